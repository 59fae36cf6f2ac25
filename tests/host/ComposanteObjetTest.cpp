// Every slot of the component object, called by number with the host's own signatures.
#include "FixtureHote.h"

#include <host/InterfaceBinaire.h>
#include <host/ObjetsHote.h>
#include <host/Slots.h>

#include <platform/Testing.h>

#include <cstring>

using namespace hote;

namespace
{
// Loads the test module in SetUp and keeps its component object, whose slots the tests call
// directly by number.
class CComposanteObjetTest : public CEssaiHote
{
protected:
    void SetUp() override
    {
        CEssaiHote::SetUp();
        ASSERT_TRUE(m_Composante.bCharge(sChemin("QZEssai.so"))) << m_Composante.sGetErreur();
        m_pObjet = m_Composante.pGetComposante();
    }
    void TearDown() override
    {
        m_Composante.Decharge();
        CEssaiHote::TearDown();
    }

    // The return type is given explicitly, and the argument types are deduced exactly as written.
    // That is why calls pass int32_t{...}, uintptr_t{...} or casts, so the pushed types match the
    // slot's own signature.
    template <typename R, typename... A> R Slot(int nSlot, A... a)
    {
        return nAppelleSlot<R>(m_pObjet, nSlot, a...);
    }
    // Slot 12 into a buffer pre-filled with '#'.
    std::u16string sDescription(int32_t nCapacite)
    {
        // Forty '#' characters: any character the slot writes past its capacity would show as an
        // overwritten '#'.
        std::u16string sBuffer(40, u'#');
        EXPECT_EQ(Slot<int32_t>(SLOT_COPIE_DESCRIPTION, sBuffer.data(), nCapacite), 0);
        return sBuffer;
    }
    // A call context on the fixture's VM object with the given property index and extra word; its
    // two other fields are 0.
    stContexteAppel Contexte(int32_t nIndex, uintptr_t nMotSupp = 0)
    {
        return stContexteAppel{pObjetVM(), 0, nIndex, nMotSupp, 0};
    }

    CHoteComposante m_Composante;
    void* m_pObjet = nullptr;
};

// Each numbered slot answers a fixed value; the component number is 99 in both the number slot and
// the info-number slot.
TEST_F(CComposanteObjetTest, NumberSlotsAnswerTheComponentsConstants)
{
    const struct
    {
        int nSlot;
        int32_t nAttendu;
    } tabCas[] = {
        {SLOT_NUMERO_INTERFACE, 6},
        {SLOT_VERSION_INTERFACE, 2},
        {SLOT_NUMERO_COMPOSANTE, 99},
        {SLOT_RESERVE_7, 0},
        {SLOT_INFO_NUMERO, 99},
        {SLOT_INFO_2, 200},
        {SLOT_INFO_3, 1},
        {SLOT_RELAIS_CROCHET, 0},
        {22, 0},
        {23, 0},
        {24, 0},
        {27, 0},
        {28, 0},
        {SLOT_APRES_LIBSHOP, 1},
        {SLOT_CROCHET, 0},
    };
    // The slot number is streamed with each failure, since the table holds both named and bare
    // numbers.
    for (const auto& Cas : tabCas)
        EXPECT_EQ(Slot<int32_t>(Cas.nSlot), Cas.nAttendu) << "slot " << Cas.nSlot;
    // Reserved slots without an answer only have to be callable.
    for (int nSlot : {3, 4, 5, 8, 29, 34, 35, 36})
        Slot<void>(nSlot);
}

// For every request, including ones the component may not list, the slot's answer must equal the
// component's own info entry called with second argument 0.
TEST_F(CComposanteObjetTest, InfoSlotForwardsToInfoComposante)
{
    for (int32_t nRequete : {0, 1, 2, 3, 4, 5, 23, 24, 25, 26, 33, 34, 99})
        EXPECT_EQ(Slot<uintptr_t>(SLOT_INFO_COMPOSANTE, nRequete, int32_t{0}),
                  m_Composante.Entrees().pfnInfo(nRequete, 0))
            << nRequete;
}

TEST_F(CComposanteObjetTest, DescriptionFollowsTheComponentLanguageAndCapacity)
{
    // Comparing through c_str stops at the terminator, so the '#' tail left in the buffer is
    // ignored.
    EXPECT_EQ(sDescription(40).c_str(), std::u16string(u"Fonctions d'essai"));
    // Capacity counts the terminator; nothing is written past it, nothing at all for 0.
    EXPECT_EQ(sDescription(5).substr(0, 6), std::u16string(u"Fonc\0#", 6));
    EXPECT_EQ(sDescription(0), std::u16string(40, u'#'));

    const struct
    {
        int32_t nLangue;
        const char16_t* pszAttendu;
    } tabLangues[] = {{1, u"Test functions"}, {0, u"Fonctions d'essai"}, {7, u"Test functions"}};
    // Languages 1 and 7 both give English and 0 gives French, the same split as the nLangue != 0
    // mapping used below.
    for (const auto& Cas : tabLangues)
    {
        EXPECT_EQ(
            Slot<int32_t>(SLOT_SET_LANGUE, Cas.nLangue, static_cast<const char16_t*>(nullptr)), 1);
        EXPECT_EQ(sDescription(40).c_str(), std::u16string(Cas.pszAttendu)) << Cas.nLangue;
        // Slot 14: the information text of the same language (empty in this component).
        const auto* psz = Slot<const char16_t*>(SLOT_TEXTE_LANGUE);
        // Slot 14 must return the very pointer the info entry gives for the mapped language, not
        // merely an equal text.
        EXPECT_EQ(psz, reinterpret_cast<const char16_t*>(
                           m_Composante.Entrees().pfnInfo(INFO_TEXTE, Cas.nLangue != 0 ? 1 : 0)));
    }
}

TEST_F(CComposanteObjetTest, LanguageTextIsAcceptedWithoutChangingTheLanguage)
{
    // Each call with a text answers 1, yet the description stays French, so passing a text does
    // not change the language.
    for (const char16_t* psz : {u"Hôte", u"HOTE", u"Autre"})
        EXPECT_EQ(Slot<int32_t>(SLOT_SET_LANGUE, int32_t{1}, psz), 1);
    EXPECT_EQ(sDescription(40).c_str(), std::u16string(u"Fonctions d'essai"));
}

TEST_F(CComposanteObjetTest, SecondLanguageTextIsEmpty)
{
    std::u16string sBuffer(8, u'#');
    // Only a terminator is written: the first character becomes 0 and the second keeps its '#'.
    EXPECT_EQ(Slot<int32_t>(SLOT_COPIE_TEXTE_LANGUE, sBuffer.data(), int32_t{8}), 0);
    EXPECT_EQ(sBuffer[0], u'\0');
    EXPECT_EQ(sBuffer[1], u'#');
}

TEST_F(CComposanteObjetTest, EmptyPairSlotsClearEveryPair)
{
    // Each pointer starts non-null and each count at 7, so any cleared pair shows. The two-pair
    // slot takes four arguments, and its third pair must stay untouched.
    for (int nSlot : {SLOT_PAIRES_VIDES_3, SLOT_PAIRES_VIDES_2, SLOT_PAIRES_VIDES_3_BIS})
    {
        void* tabPointeurs[3] = {&nSlot, &nSlot, &nSlot};
        uint16_t tabNombres[3] = {7, 7, 7};
        if (nSlot == SLOT_PAIRES_VIDES_2)
            Slot<void>(nSlot, &tabPointeurs[0], &tabNombres[0], &tabPointeurs[1], &tabNombres[1]);
        else
            Slot<void>(nSlot, &tabPointeurs[0], &tabNombres[0], &tabPointeurs[1], &tabNombres[1],
                       &tabPointeurs[2], &tabNombres[2]);
        const int nPaires = nSlot == SLOT_PAIRES_VIDES_2 ? 2 : 3;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(tabPointeurs[i] == nullptr, i < nPaires) << nSlot << " pair " << i;
            EXPECT_EQ(tabNombres[i] == 0, i < nPaires) << nSlot << " pair " << i;
        }
    }
}

TEST_F(CComposanteObjetTest, LibShopAsksTheHostAndHonoursARefusal)
{
    void* pErreur = Slot<void*>(SLOT_ERREUR);
    ASSERT_NE(pErreur, nullptr);
    // The host's reply to the LibShop request is configured before the slot runs; 0 makes the host
    // refuse.
    VM().Config().nReponseLibShop = 0;
    EXPECT_EQ(Slot<int32_t>(SLOT_LIBSHOP), 0);
    // The recorded request shows what the slot passed: the host object twice, component 99, the
    // name "LibShop", and the same error object that SLOT_ERREUR returns.
    const stDemandeLibShop& Demande = VM().LibShop();
    EXPECT_EQ(Demande.nAppels, 1);
    EXPECT_EQ(Demande.pHote, pObjetHote());
    EXPECT_EQ(Demande.pHoteArgument, pObjetHote());
    EXPECT_EQ(Demande.nComposante, 99);
    EXPECT_EQ(Demande.k, 9);
    EXPECT_EQ(Demande.nUn, 1);
    EXPECT_EQ(Demande.sNom, u"LibShop");
    EXPECT_EQ(Demande.pErreur, pErreur);
    // The refusal stays as the host set it.
    const stErreurComposante Erreur = m_Composante.LitErreur();
    EXPECT_EQ(Erreur.nNiveau, 3);
    EXPECT_EQ(Erreur.sMessage, u"The host refuses the object LibShop.");

    // With a non-zero reply the slot now answers 1.
    VM().Config().nReponseLibShop = 5;
    EXPECT_EQ(Slot<int32_t>(SLOT_LIBSHOP), 1); // slot 38's answer
}

TEST_F(CComposanteObjetTest, CharacterSetSlotInstallsTheHostTables)
{
    const stFonctionHote* pFonction = m_Composante.pTrouveFonction(u"TestCompareTables");
    ASSERT_NE(pFonction, nullptr);
    const auto nCompare = [&](const char16_t* psz1, const char16_t* psz2) {
        stResultatHote Resultat;
        std::string sErreur;
        EXPECT_TRUE(m_Composante.bAppelle(*pFonction, {ValeurTexte(psz1), ValeurTexte(psz2)},
                                          Resultat, sErreur))
            << sErreur;
        return Resultat.nEntier;
    };
    // The library's own set ignores '-'; the host's, once installed, ignores blanks only.
    EXPECT_EQ(nCompare(u"a-b", u"AB"), 2);
    // The slot takes the host's own set id and tables and answers 1; the comparison right after
    // shows the set in use.
    EXPECT_EQ(Slot<int32_t>(SLOT_JEU_CARACTERES, JEU_CARACTERES_HOTE, pTablesCaracteres()), 1);
    EXPECT_EQ(nCompare(u"a-b", u"AB"), 1);
}

// Each set returns the context it replaces: null first, then A, then B when null is set.
TEST_F(CComposanteObjetTest, ContextSlotAnswersThePreviousContext)
{
    stContexteAppel A = Contexte(0);
    stContexteAppel B = Contexte(1);
    EXPECT_EQ(Slot<stContexteAppel*>(SLOT_SET_CONTEXTE, &A), nullptr);
    EXPECT_EQ(Slot<stContexteAppel*>(SLOT_SET_CONTEXTE, &B), &A);
    EXPECT_EQ(Slot<stContexteAppel*>(SLOT_SET_CONTEXTE, static_cast<stContexteAppel*>(nullptr)),
              &B);
}

TEST_F(CComposanteObjetTest, PropertySlotsRunTheHooksAndRestoreTheContext)
{
    // A previous context is installed first, so the final reset can show that every property slot
    // left it in place.
    stContexteAppel Precedent = Contexte(0);
    Slot<stContexteAppel*>(SLOT_SET_CONTEXTE, &Precedent);

    // Read: slot 40's address of the property's storage; 42 is the read-only property's value.
    stContexteAppel Lecture = Contexte(3);
    // A read returns the address of the property's storage, the same address slot 40 gives for
    // index 3.
    const auto* pnLecture = Slot<const int32_t*>(SLOT_LIT_PROPRIETE, &Lecture);
    ASSERT_NE(pnLecture, nullptr);
    EXPECT_EQ(pnLecture, Slot<const int32_t*>(SLOT_ADRESSE_PROPRIETE, int32_t{3}));
    EXPECT_EQ(*pnLecture, 42);
    // Index 9 has no property, so the read answers null.
    stContexteAppel Inconnue = Contexte(9);
    EXPECT_EQ(Slot<void*>(SLOT_LIT_PROPRIETE, &Inconnue), nullptr);

    // Write: the extra word carries the value itself; this component's slot 41 does the work.
    stContexteAppel Ecriture = Contexte(1, 17);
    // Writing index 1 with extra word 17 stores 17 and leaves the error object at level 1.
    EXPECT_EQ(Slot<int32_t>(SLOT_ECRIT_PROPRIETE, &Ecriture), 1);
    EXPECT_EQ(*Slot<const int32_t*>(SLOT_ADRESSE_PROPRIETE, int32_t{1}), 17);
    EXPECT_EQ(m_Composante.LitErreur().nNiveau, 1);

    // A refused write: answer 0, the detail in the error object.
    stContexteAppel Refus = Contexte(3, 17);
    // Index 3 is read-only: the write answers 0, sets id 990003 at level 2, and leaves the stored
    // 42 as it was.
    EXPECT_EQ(Slot<int32_t>(SLOT_ECRIT_PROPRIETE, &Refus), 0);
    const stErreurComposante Erreur = m_Composante.LitErreur();
    EXPECT_EQ(Erreur.nIdErreur, 990003u);
    EXPECT_EQ(Erreur.nNiveau, 2);
    EXPECT_EQ(Erreur.sMessage, u"La propriété EssaiLecture est en lecture seule.");
    EXPECT_EQ(*pnLecture, 42);

    // Slot 41 called directly, as slot 33 does.
    Slot<void>(SLOT_ECRIT_PROPRIETE_INDEX, int32_t{2}, uintptr_t{1});
    EXPECT_EQ(*Slot<const int32_t*>(SLOT_ADRESSE_PROPRIETE, int32_t{2}), 1);

    // Clearing the context returns Precedent, so the reads and writes above restored it after each
    // call.
    EXPECT_EQ(Slot<stContexteAppel*>(SLOT_SET_CONTEXTE, static_cast<stContexteAppel*>(nullptr)),
              &Precedent);
}

TEST_F(CComposanteObjetTest, ErrorObjectStartsEmptyAndIsCounted)
{
    // The error object is read raw: a 32-bit count at byte 8 and the level and id at their named
    // offsets. memcpy avoids any alignment requirement at those offsets.
    const void* pErreur = Slot<void*>(SLOT_ERREUR);
    ASSERT_NE(pErreur, nullptr);
    int32_t nCompteur, nNiveau;
    uint32_t nId;
    std::memcpy(&nCompteur, static_cast<const uint8_t*>(pErreur) + 8, sizeof(nCompteur));
    std::memcpy(&nNiveau, static_cast<const uint8_t*>(pErreur) + erreur::NIVEAU, sizeof(nNiveau));
    std::memcpy(&nId, static_cast<const uint8_t*>(pErreur) + erreur::ID, sizeof(nId));
    // A fresh error object holds level 1, id 0 and an empty message.
    EXPECT_EQ(nCompteur, 1); // the component object's reference
    EXPECT_EQ(nNiveau, 1);
    EXPECT_EQ(nId, 0u);
    EXPECT_EQ(m_Composante.LitErreur().sMessage, u"");
}

TEST_F(CComposanteObjetTest, DeletingDestructorDestroysAnotherObject)
{
    // Counts live memory blocks before the proxy is created, to show its destruction gives back
    // exactly what it took.
    const unsigned long nBlocs = PlatformBlocsVivants();
    void* pAutre = m_Composante.Entrees().pfnQueryProxy(PROXY_COMPOSANTE);
    ASSERT_NE(pAutre, nullptr);
    EXPECT_GT(PlatformBlocsVivants(), nBlocs);
    // Deleting destructor with flag 1 on the other object; the block count returns to its starting
    // value and this object still answers 99.
    nAppelleSlot<void>(pAutre, SLOT_DETRUIT, uint32_t{1});
    // The other object's blocks are given back; this one still answers.
    EXPECT_EQ(PlatformBlocsVivants(), nBlocs);
    EXPECT_EQ(Slot<int32_t>(SLOT_NUMERO_COMPOSANTE), 99);
}
} // namespace
