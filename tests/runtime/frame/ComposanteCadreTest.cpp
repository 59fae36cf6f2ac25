// The export frame and the component object in-process: base slots no sample overrides, the
// module state behind the entry points, and the host values read from a host module.
#include <runtime/errors/CXError.h>
#include <runtime/frame/CXComposante.h>
#include <runtime/frame/CXServicesHote.h>
#include <runtime/frame/ExportsComposante.h>
#include <runtime/frame/ModuleComposante.h>
#include <runtime/strings/CXAllocateurChaine.h>

#include <runtime/base/Memoire.h>

#include <platform/DeviceRoot.h>
#include <platform/Module.h>

#include <common/AppelSlot.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace
{
class CCadre : public testing::Test
{
protected:
    void TearDown() override
    {
        delete gstModule.pServicesHote;
        LibereMemoire(gstModule.pszTexteHote);
        gstModule = stModuleComposante();
        TermAllocateurChaine();
    }

    static CXComposante* pNouvelle()
    {
        auto* p = static_cast<CXComposante*>(pQueryProxy(60));
        EXPECT_NE(p, nullptr);
        return p;
    }
};

// Slots every component has and no sample overrides, called by number as the host does.
TEST_F(CCadre, SlotsAClassDoesNotOverrideKeepTheirBaseAnswers)
{
    CXComposante* p = pNouvelle();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(nSlot<void*>(p, 40, int32_t{1}), nullptr);
    int32_t nValeur = 5;
    stContexteAppel Contexte{nullptr, 0, 1, reinterpret_cast<uintptr_t>(&nValeur), 1};
    EXPECT_EQ(nSlot<void*>(p, 32, &Contexte), nullptr);
    // Slot 41 does nothing: slot 33 reports the error level as it found it.
    nSlot<void>(p, 41, int32_t{1}, reinterpret_cast<uintptr_t>(&nValeur));
    EXPECT_EQ(nSlot<int32_t>(p, 33, &Contexte), 1);
    p->pGetErreur()->SetNiveau(NIVEAU_ERREUR_GRAVE);
    EXPECT_EQ(nSlot<int32_t>(p, 33, &Contexte), 0);
    EXPECT_EQ(p->pGetErreur()->nGetNiveau(), NIVEAU_ERREUR_GRAVE);
    EXPECT_EQ(nValeur, 5);
    EXPECT_EQ(p->pGetContexte(), nullptr);

    char16_t tab[2] = {u'#', u'#'};
    EXPECT_EQ(nSlot<int32_t>(p, 13, tab, int32_t{0}), 0);
    EXPECT_EQ(tab[0], u'#');
    // No host was given: "LibShop" is refused without asking anyone.
    EXPECT_EQ(nSlot<int32_t>(p, 20), 0);
    EXPECT_EQ(nSlot<int32_t>(p, 6), 0);
}

TEST_F(CCadre, DeletingDestructorFreesOnlyWithBitZero)
{
    CXComposante* p = pNouvelle();
    ASSERT_NE(p, nullptr);
    CXError* pErreur = p->pGetErreur();
    pErreur->AjouteReference();
    EXPECT_EQ(p->SetLangue(0, u"texte"), 1);
    ASSERT_NE(gstModule.pszTexteHote, nullptr);
    nSlot<void>(p, 37, uint32_t{0});
    // Destroyed: its error reference and the kept host text are gone.
    EXPECT_EQ(pErreur->nGetCompteur(), 1);
    EXPECT_EQ(gstModule.pszTexteHote, nullptr);
    // Not freed: the memory is still the caller's to give back (ASan would see a double free).
    IXProxy::operator delete(p);
    pErreur->Libere();
}

TEST_F(CCadre, HostTextIsReplacedOnlyWhenALetterDiffers)
{
    CXComposante* p = pNouvelle();
    ASSERT_NE(p, nullptr);
    const struct
    {
        const char16_t* pszTexte;
        const char16_t* pszGarde;
        bool bRemplace;
    } tabCas[] = {
        {u"Hôte", u"Hôte", true},   {u"HOTE", u"Hôte", false}, {u"hote", u"Hôte", false},
        {u"Hota", u"Hota", true},   {u"HÔTA", u"Hota", false}, {u"Hot", u"Hot", true},
        {u"Hôtel", u"Hôtel", true},
    };
    for (const auto& Cas : tabCas)
    {
        const char16_t* pAvant = gstModule.pszTexteHote;
        EXPECT_EQ(p->SetLangue(1, Cas.pszTexte), 1);
        ASSERT_NE(gstModule.pszTexteHote, nullptr);
        EXPECT_NE(gstModule.pszTexteHote, Cas.pszTexte) << "a copy";
        EXPECT_EQ(std::u16string(gstModule.pszTexteHote), Cas.pszGarde);
        EXPECT_EQ(gstModule.pszTexteHote != pAvant, Cas.bRemplace)
            << PlatformVersUtf8(Cas.pszTexte);
    }
    // A text is no language.
    EXPECT_EQ(gstModule.nLangueComposante, 0);
    p->Libere();
}

TEST_F(CCadre, CharacterSetsAreInstalledByExecutionAndSlot25)
{
    CXComposante* p = pNouvelle();
    ASSERT_NE(p, nullptr);
    // Never read here: only their addresses travel.
    alignas(8) uint8_t tabTables[3][48] = {};
    int32_t tabJeux[2] = {};
    const auto pTables = [&](int i) {
        return reinterpret_cast<const stTablesCaracteres*>(tabTables[i]);
    };
    const auto pJeu = [&](int i) { return reinterpret_cast<IXJeuCaracteres*>(&tabJeux[i]); };
    const auto Installe = [] {
        return std::make_tuple(gstModule.nJeuCaracteres, gstModule.pTablesCaracteres,
                               gstModule.pJeuCaracteres);
    };

    stBlocJeuCaracteres Bloc{5, pTables(0), pJeu(0)};
    EXPECT_EQ(Execution(EXECUTION_JEU_CARACTERES_EX, &Bloc), 1);
    EXPECT_EQ(Installe(), std::make_tuple(5, pTables(0), pJeu(0)));
    // Slot 25 gives no interface: the one installed stays.
    EXPECT_EQ(nSlot<int32_t>(p, 25, int32_t{6}, pTables(1)), 1);
    EXPECT_EQ(Installe(), std::make_tuple(6, pTables(1), pJeu(0)));
    // 4876 reads two fields: the third word of its block is not an interface.
    Bloc = {7, pTables(2), pJeu(1)};
    EXPECT_EQ(Execution(EXECUTION_JEU_CARACTERES, &Bloc), 1);
    EXPECT_EQ(Installe(), std::make_tuple(7, pTables(2), static_cast<IXJeuCaracteres*>(nullptr)));
    for (int32_t nCode : {EXECUTION_JEU_CARACTERES, EXECUTION_JEU_CARACTERES_EX})
    {
        EXPECT_EQ(Execution(nCode, nullptr), 1);
        EXPECT_EQ(Installe(),
                  std::make_tuple(7, pTables(2), static_cast<IXJeuCaracteres*>(nullptr)));
    }
    p->Libere();
}

TEST_F(CCadre, ErrorHelpersClearOnNullAndTakeOverOrCopyOtherwise)
{
    CXComposante* p = pNouvelle();
    ASSERT_NE(p, nullptr);
    for (bool bTransfert : {false, true})
    {
        SCOPED_TRACE(bTransfert ? "transfer" : "copy");
        // No row in this profile's table: level 3 and a debug text.
        p->SetErreur(960001u);
        ASSERT_EQ(p->pGetErreur()->nGetNiveau(), NIVEAU_ERREUR_GRAVE);
        bTransfert ? p->TransfereErreur(nullptr) : p->CopieErreur(nullptr);
        EXPECT_EQ(p->pGetErreur()->nGetNiveau(), NIVEAU_AUCUNE_ERREUR);
        EXPECT_EQ(std::u16string(p->pGetErreur()->pszGetInfoDebug()), u"");

        CXError* pAutre = new CXError(960002u);
        ASSERT_NE(pAutre, nullptr);
        const std::u16string sDebug = pAutre->pszGetInfoDebug();
        bTransfert ? p->TransfereErreur(pAutre) : p->CopieErreur(pAutre);
        EXPECT_EQ(std::u16string(p->pGetErreur()->pszGetInfoDebug()), sDebug);
        EXPECT_EQ(std::u16string(pAutre->pszGetInfoDebug()), bTransfert ? u"" : sDebug);
        pAutre->Detruit(1);
        p->EffaceErreur();
    }
    p->Libere();
}

// Host values come from a host module's Execution; the fake one answers what each case sets.
class CCadreHote : public CCadre
{
protected:
    void SetUp() override
    {
        m_hVM = LoadLibraryW(PlatformDepuisUtf8(QZ_BIN_DIR "/VMFactice.so").c_str());
        ASSERT_NE(m_hVM, nullptr);
        m_pfnFixe = reinterpret_cast<void (*)(uintptr_t, uintptr_t)>(
            GetProcAddress(m_hVM, "FixeValeurHoteFactice"));
        m_pfnDetaches = reinterpret_cast<int (*)()>(GetProcAddress(m_hVM, "nDetachesFactice"));
        ASSERT_NE(m_pfnFixe, nullptr);
        ASSERT_NE(m_pfnDetaches, nullptr);
        // Distinct answers, so that a value stored in the wrong field shows.
        for (uintptr_t k : {1, 2, 4, 5, 8})
            m_pfnFixe(k, 100 + k);
        m_pfnFixe(3, reinterpret_cast<uintptr_t>(PRODUIT));
        m_pfnFixe(7, reinterpret_cast<uintptr_t>(&m_nFabrique));
        m_pfnFixe(9, reinterpret_cast<uintptr_t>(&m_nService));
    }
    void TearDown() override
    {
        CCadre::TearDown();
        if (m_hVM != nullptr)
            FreeLibrary(m_hVM);
    }

    int32_t nServices()
    {
        stBlocServicesHote Bloc{16, m_hVM, 4, 0};
        return Execution(EXECUTION_SERVICES_HOTE, &Bloc);
    }
    static void VerifieDefauts()
    {
        const stValeursHote& V = gstModule.ValeursHote;
        EXPECT_EQ(V.n1, 6u);
        EXPECT_EQ(V.n5, 6u);
        EXPECT_EQ(V.n2, 12u);
        ASSERT_NE(V.pszProduit, nullptr);
        EXPECT_EQ(std::u16string(V.pszProduit), u"Orvane");
        EXPECT_EQ(V.n4, 0u);
        EXPECT_EQ(V.pFabriqueHote, nullptr);
        EXPECT_EQ(V.pServiceHote, nullptr);
        EXPECT_EQ(V.n8, 14u);
    }

    static constexpr const char16_t* PRODUIT = u"Produit d'essai";
    HMODULE m_hVM = nullptr;
    void (*m_pfnFixe)(uintptr_t, uintptr_t) = nullptr;
    int (*m_pfnDetaches)() = nullptr;
    int32_t m_nFabrique = 0;
    int32_t m_nService = 0;
};

TEST_F(CCadreHote, EachHostValueGoesToItsFieldUntilTheServicesEnd)
{
    const struct
    {
        uintptr_t nReponse;
        uintptr_t nAttendu;
    } tabCas[] = {
        {3, 14},
        {14, 14},
        {15, 15},
        // Compared unsigned: a value with the top bit set is the larger one.
        {0xfffffff0u, 0xfffffff0u},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.nReponse);
        m_pfnFixe(8, Cas.nReponse);
        ASSERT_EQ(nServices(), 1);
        const stValeursHote& V = gstModule.ValeursHote;
        EXPECT_EQ(V.n1, 101u);
        EXPECT_EQ(V.n5, 105u);
        EXPECT_EQ(V.n2, 102u);
        EXPECT_EQ(V.pszProduit, PRODUIT);
        EXPECT_EQ(V.n4, 104u);
        EXPECT_EQ(V.pFabriqueHote, reinterpret_cast<IXFabriqueHote*>(&m_nFabrique));
        EXPECT_EQ(V.pServiceHote, reinterpret_cast<IXServiceHote*>(&m_nService));
        EXPECT_EQ(V.n8, Cas.nAttendu);
        EXPECT_EQ(Execution(EXECUTION_FIN_SERVICES, nullptr), 1);
        EXPECT_EQ(gstModule.pServicesHote, nullptr);
        VerifieDefauts();
    }
    EXPECT_EQ(m_pfnDetaches(), 0);
}

TEST_F(CCadreHote, DetachTellsTheHostOnceAndForgetsItsValues)
{
    ASSERT_EQ(nServices(), 1);
    ASSERT_EQ(nServices(), 1);
    DetacheModule();
    EXPECT_EQ(m_pfnDetaches(), 1);
    EXPECT_EQ(gstModule.pServicesHote, nullptr);
    VerifieDefauts();
}

TEST_F(CCadre, NullHostAllocatorIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(bInitAllocateurChaine());
    IXAllocateurChaine* pDefaut = pGetAllocateurChaine();
    EXPECT_EQ(GeneralParam(PARAM_ALLOCATEUR_HOTE, 0), 0);
    EXPECT_EQ(pGetAllocateurChaine(), pDefaut);
    EXPECT_FALSE(bAllocateurFourniParHote());
    // Still alive and current (ASan would see a destroyed one).
    void* pTexte = nullptr;
    EXPECT_EQ(pDefaut->nAlloue(&pTexte, 10), 0);
    EXPECT_EQ(pEnteteChaine(pTexte)->pAllocateur, pDefaut);
    pDefaut->Libere(pTexte);
}
} // namespace
