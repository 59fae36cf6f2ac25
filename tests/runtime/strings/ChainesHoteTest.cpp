// Strings travelling between the host stand-in and a component's holders across the two
// allocators, with the host's per-thread caches off and on: reference counts, copies before
// change, growth and release each through the allocator named in the block.
#include <runtime/containers/CXTableauChaineVM.h>
#include <runtime/frame/ExportsComposante.h>
#include <runtime/frame/ModuleComposante.h>
#include <runtime/strings/CXChaineVM.h>

#include <host/ObjetsHote.h>
#include <host/VMHote.h>

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace
{
std::u16string Texte(const CXChaineVM& s)
{
    return std::u16string(s.pszGet(), s.nLongueur());
}

void* pAllocateurDe(const void* pTexte)
{
    return pEnteteChaine(const_cast<void*>(pTexte))->pAllocateur;
}

class ChainesHote : public testing::TestWithParam<int32_t>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bInitAllocateurChaine());
        hote::pCacheFilHote();
        hote::FixeInterrupteurAllocateurs(GetParam());
        ASSERT_EQ(GeneralParam(2005, hote::nIndexTlsAllocateurs()), 1);
        ASSERT_EQ(GeneralParam(2006, reinterpret_cast<uintptr_t>(hote::pInterrupteurAllocateurs())),
                  1);
        m_pComposante = pGetAllocateurChaine();
    }
    void TearDown() override
    {
        hote::VideCachesHote();
        TermAllocateurChaine();
        gstModule.pnInterrupteurAllocateurs = nullptr;
        gstModule.bIndexTlsDonne = false;
        hote::FixeInterrupteurAllocateurs(0);
        EXPECT_EQ(hote::CVMHote::Instance().Compteurs().nBlocsChaines, 0)
            << "every host block went back to the host";
    }

    IXAllocateurChaine* m_pComposante = nullptr;
};
} // namespace

TEST_P(ChainesHote, FromTheHostToAComponentAndBack)
{
    void* const pAllocateurHote = hote::pAllocateurHote(0);

    // The host passes a string in a packed record; the component shares it.
    alignas(8) uint8_t tabRecord[1 + sizeof(CXChaineVM)] = {};
    void* pHote = hote::pChaineHote(u"from host");
    ASSERT_NE(pHote, nullptr);
    EcritDetenteur(tabRecord + 1, pHote);
    auto& Argument = *std::launder(reinterpret_cast<CXChaineVM*>(tabRecord + 1));
    {
        CXChaineVM Garde(Argument);
        EXPECT_EQ(pEnteteChaine(pHote)->nCompteur, 2);
        // Changing a shared host block: the component's copy comes from its own allocator.
        ASSERT_EQ(Garde.nAjoute(u"!", 1), 0);
        EXPECT_EQ(Texte(Garde), u"from host!");
        EXPECT_EQ(pAllocateurDe(Garde.pGetBloc()), m_pComposante);
        EXPECT_EQ(pEnteteChaine(pHote)->nCompteur, 1);
        EXPECT_EQ(Texte(Argument), u"from host");
    }
    // Held alone, the host block grows through the host's allocator.
    CXChaineVM Seul;
    Seul.Adopte(Argument);
    EXPECT_EQ(pLitDetenteur(tabRecord + 1), nullptr);
    ASSERT_EQ(Seul.nAjoute(std::u16string(600, u'x').c_str(), 600), 0);
    EXPECT_EQ(pAllocateurDe(Seul.pGetBloc()), pAllocateurHote);
    EXPECT_EQ(Texte(Seul).substr(0, 10), u"from hostx");
    Seul.Libere(); // the last reference: back to the host's allocator

    // A component result the host keeps (as it copies a result) after the component drops it.
    void* pResultat;
    {
        CXChaineVM Resultat(u"to host");
        pResultat = Resultat.pGetBloc();
        ++pEnteteChaine(pResultat)->nCompteur;
    }
    EXPECT_EQ(pEnteteChaine(pResultat)->nCompteur, 1);
    // The host grows it in place through the component's allocator named in the block.
    alignas(8) uint8_t tabDetenteurHote[3 + sizeof(void*)] = {};
    EcritDetenteur(tabDetenteurHote + 3, pResultat);
    ASSERT_EQ(hote::nAjouteChaineHote(tabDetenteurHote + 3, std::u16string(200, u'y')), 0);
    void* pGrandi = pLitDetenteur(tabDetenteurHote + 3);
    EXPECT_EQ(pAllocateurDe(pGrandi), m_pComposante);
    EXPECT_EQ(pEnteteChaine(pGrandi)->nLongueur, 207u);
    // Shared again with the component, the host copies before changing.
    {
        CXChaineVM Partage(*std::launder(reinterpret_cast<CXChaineVM*>(tabDetenteurHote + 3)));
        ASSERT_EQ(hote::nAjouteChaineHote(tabDetenteurHote + 3, u"?"), 0);
        EXPECT_EQ(Partage.nLongueur(), 207u);
        EXPECT_EQ(Partage.nCompteur(), 1);
        EXPECT_EQ(pAllocateurDe(pLitDetenteur(tabDetenteurHote + 3)), pAllocateurHote);
    } // the component drops the last reference of its block
    hote::LibereChaineHote(pLitDetenteur(tabDetenteurHote + 3));

    // With the switch on, blocks of both allocators meet in the thread's cache: a host request
    // may get a component block, which still goes back through the component's allocator.
    CXChaineVM Petit(u"small");
    void* pPetit = Petit.pGetBloc();
    Petit.Libere();
    void* pRecycle = hote::pChaineHote(u"recycled");
    if (GetParam() != 0)
    {
        EXPECT_EQ(pRecycle, pPetit);
        EXPECT_EQ(pAllocateurDe(pRecycle), m_pComposante);
    }
    else
        EXPECT_EQ(pAllocateurDe(pRecycle), pAllocateurHote);
    hote::LibereChaineHote(pRecycle);
}

INSTANTIATE_TEST_SUITE_P(Interrupteur, ChainesHote, testing::Values(0, 1));

TEST_P(ChainesHote, HostStringArrayGrownByAComponentAndReadBack)
{
    hote::stTableauChaineVM* pHote = hote::pTableauChainesHote(2, {u"un", u"deux"});
    ASSERT_NE(pHote, nullptr);
    const int nAvant = hote::nAgrandissementsTableauxHote();

    // The component works on the host's record through its own class: growth runs the host's
    // slots, strings it adds come from its allocator and go back to it when the host frees them.
    auto* pTableau = reinterpret_cast<CXTableauChaineVM*>(pHote);
    EXPECT_EQ(pTableau->nGetNombre(), 2);
    EXPECT_EQ(Texte((*pTableau)[1]), u"deux");
    EXPECT_EQ(pTableau->bAjouteTexte(u"trois"), 1);
    CXChaineVM Partagee(u"quatre");
    EXPECT_EQ(pTableau->nAjoute(Partagee), 1);
    ASSERT_TRUE(pTableau->FixeElement(6, Partagee.pGetBloc()));
    pTableau->Supprime(0);
    EXPECT_GT(hote::nAgrandissementsTableauxHote(), nAvant) << "grown through the host's slots";

    std::vector<std::u16string> Textes;
    ASSERT_TRUE(hote::bLitTableauChaines(pHote, Textes));
    EXPECT_EQ(Textes,
              (std::vector<std::u16string>{u"deux", u"trois", u"quatre", u"", u"", u"quatre"}));
    EXPECT_EQ(Partagee.nCompteur(), 3);
    hote::DetruitTableauChainesHote(pHote);
    EXPECT_EQ(Partagee.nCompteur(), 1);
}
