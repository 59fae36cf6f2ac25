// Property writes as the host makes them: the value written into the storage slot 32 answers,
// then slot 33 with the value itself in the extra word. One sample performs the write from the
// extra word, the other commits its storage; both keep their values when they refuse.
#include "FixtureHote.h"

#include <host/InterfaceBinaire.h>
#include <host/Slots.h>

using namespace hote;

namespace
{
stValeurHote Valeur(stValeurHote::eGenre nGenre, int64_t n, std::u16string s = {})
{
    stValeurHote v;
    v.nGenre = nGenre;
    v.nEntier = n;
    v.sTexte = std::move(s);
    return v;
}

struct stCasEcriture
{
    const char* pszModule;
    const char16_t* pszPropriete;
    stValeurHote Nouvelle;
    bool bAccepte;
    // Read back after the write: a number, or the text for a text property.
    int64_t nLu;
    std::u16string sLu;
    uint32_t nIdErreur;
};

class CProprietesTest : public CEssaiHote
{
protected:
    CHoteComposante m_Composante;
};

TEST_F(CProprietesTest, WriteGoesThroughTheStorageAndTheExtraWord)
{
    using V = stValeurHote;
    const std::u16string sLong(300, u'x');
    const stCasEcriture tabCas[] = {
        // Performed from the extra word: a number, sign and all; a boolean as 0 or 1.
        {"QZEssai.so", u"TestCounter", Valeur(V::ENTIER, -7), true, -7, u"", 0},
        {"QZEssai.so", u"TestCounter", Valeur(V::TEXTE, 0, u"2147483647"), true, 2147483647, u"",
         0},
        {"QZEssai.so", u"TestActive", Valeur(V::BOOLEEN, 1), true, 1, u"", 0},
        // Refused: the component answered no storage for the write, so nothing changed.
        {"QZEssai.so", u"TestReadOnly", Valeur(V::ENTIER, 5), false, 42, u"", 990003},
        // Committed from the storage: a 64-bit number whole, a text copied before the host's goes.
        {"QZEssaiAnsi.so", u"AnsiTestTotal", Valeur(V::ENTIER, 5000000000), true, 5000000000, u"",
         0},
        {"QZEssaiAnsi.so", u"AnsiTestName", Valeur(V::TEXTE, 0, u"été"), true, 0, u"été", 0},
        {"QZEssaiAnsi.so", u"AnsiTestName", Valeur(V::TEXTE, 0, sLong), true, 0, sLong, 0},
        {"QZEssaiAnsi.so", u"AnsiTestName", Valeur(V::ENTIER, -12), true, 0, u"-12", 0},
        // Refused at the commit: the value the component holds stays.
        {"QZEssaiAnsi.so", u"AnsiTestTotal", Valeur(V::ENTIER, -3), false, 0, u"", 970002},
    };
    for (const stCasEcriture& Cas : tabCas)
    {
        SCOPED_TRACE(std::string(Cas.pszModule) + " " + PlatformVersUtf8(Cas.pszPropriete));
        ASSERT_TRUE(m_Composante.bCharge(sChemin(Cas.pszModule))) << m_Composante.sGetErreur();
        const stProprieteHote* pPropriete = m_Composante.pTrouvePropriete(Cas.pszPropriete);
        ASSERT_NE(pPropriete, nullptr);
        bool bAccepte = false;
        std::string sErreur;
        ASSERT_TRUE(m_Composante.bEcritPropriete(*pPropriete, Cas.Nouvelle, bAccepte, sErreur))
            << sErreur;
        EXPECT_EQ(bAccepte, Cas.bAccepte);
        EXPECT_EQ(m_Composante.LitErreur().nIdErreur, Cas.nIdErreur);
        stResultatHote Lu;
        ASSERT_TRUE(m_Composante.bLitPropriete(*pPropriete, Lu, sErreur)) << sErreur;
        EXPECT_EQ(Lu.nEntier, Cas.nLu);
        EXPECT_EQ(Lu.sTexte, Cas.sLu);
        m_Composante.Decharge();
    }
}

// What the component's slot 41 receives, seen by calling slot 33 as the host does with a storage
// the test watches: the extra word is the value, never an address.
TEST_F(CProprietesTest, ExtraWordCarriesTheValueItself)
{
    ASSERT_TRUE(m_Composante.bCharge(sChemin("QZEssai.so"))) << m_Composante.sGetErreur();
    void* pComposante = m_Composante.pGetComposante();
    stContexteAppel Ecriture{nullptr, 0, 1, static_cast<uintptr_t>(-5), 1};
    EXPECT_EQ(nAppelleSlot<void*>(pComposante, SLOT_LIT_PROPRIETE, &Ecriture), nullptr);
    EXPECT_EQ(nAppelleSlot<int32_t>(pComposante, SLOT_ECRIT_PROPRIETE, &Ecriture), 1);
    stContexteAppel Lecture{nullptr, 0, 1, 0, 0};
    const auto* pn =
        static_cast<const int32_t*>(nAppelleSlot<void*>(pComposante, SLOT_LIT_PROPRIETE, &Lecture));
    ASSERT_NE(pn, nullptr);
    EXPECT_EQ(*pn, -5);
}

TEST_F(CProprietesTest, PropertyTypesTheHostCannotWriteAreRefusedBeforeAnyCall)
{
    ASSERT_TRUE(m_Composante.bCharge(sChemin("QZEssai.so"))) << m_Composante.sGetErreur();
    const stProprieteHote DateHeure{u"Moment", u"Moment", 0, TYPE_DATEHEURE, 1};
    bool bAccepte = true;
    std::string sErreur;
    EXPECT_FALSE(m_Composante.bEcritPropriete(DateHeure, Valeur(stValeurHote::ENTIER, 1), bAccepte,
                                              sErreur));
    EXPECT_FALSE(bAccepte);
    EXPECT_EQ(sErreur, "writing a property of type 26 is not supported");
}
} // namespace
