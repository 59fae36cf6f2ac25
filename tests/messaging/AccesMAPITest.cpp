// The access layer over the messaging library stand-in: property fetches, named properties, the
// row cursor's loading, filters, walk and removal, failure reports, and identifier texts.
#include "CCurseurLignes.h"
#include "CMagasinMAPI.h"
#include "IdentifiantsMAPI.h"
#include "LiaisonMAPI.h"
#include "ProprietesNommees.h"

#include <common/Messagerie.h>
#include <common/Pannes.h>

#include <runtime/errors/CXError.h>
#include <runtime/strings/CXAllocateurChaine.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
class CAccesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bInitAllocateurChaine());
        m_pDevice = std::make_unique<CDeviceMessagerie>();
        m_pErreur = new CXError;
        // The error object is reference counted; the AjouteReference here is balanced by the
        // Libere in TearDown, and every wrapper built in the tests reports into this one object.
        m_pErreur->AjouteReference();
        AjouteServiceMAPI();
        // The service must be added before binding, and bLieMAPI returning 1 fills gstLiaisonMAPI,
        // whose pfnLogonEx is the entry used on the next line.
        ASSERT_EQ(bLieMAPI(m_pErreur), 1);
        ASSERT_EQ(gstLiaisonMAPI.pfnLogonEx(0, nullptr, nullptr, MAPI_UNICODE | MAPI_EXTENDED,
                                            &m_pSession),
                  S_OK);
        IMsgStore* pMagasin = nullptr;
        ASSERT_EQ(m_pSession->OpenMsgStore(0, 0, nullptr, nullptr, MAPI_BEST_ACCESS, &pMagasin),
                  S_OK);
        m_pMagasin = std::make_unique<CMagasinMAPI>(m_pErreur);
        m_pMagasin->SetMagasin(pMagasin);
        // The local reference is released once the store is handed to SetMagasin; from here on the
        // tests reach the store only through m_pMagasin and pGetMagasin.
        pMagasin->Release();
        // The subtree folder is opened by the entry identifier read from the store record; it
        // stays a raw interface, released first in TearDown.
        m_pSousArbre = m_pMagasin->pOuvreDossier(m_pMagasin->Identifiant(ID_SOUS_ARBRE));
        ASSERT_NE(m_pSousArbre, nullptr);
    }
    void TearDown() override
    {
        if (m_pSousArbre != nullptr)
            m_pSousArbre->Release();
        // The store wrapper goes before Logoff and the session release, then the service is
        // removed, and the string allocator is ended last, after everything that may hold its
        // strings.
        m_pMagasin.reset();
        if (m_pSession != nullptr)
        {
            m_pSession->Logoff(0, 0, 0);
            m_pSession->Release();
        }
        RetireServiceMAPI();
        m_pErreur->Libere();
        m_pDevice.reset();
        TermAllocateurChaine();
    }

    // The subtree's hierarchy (Inbox to Tasks) read by a cursor.
    void Hierarchie(CCurseurLignes& Lignes, CDossierMAPI& Dossier)
    {
        Dossier.SetDossier(m_pSousArbre);
        ASSERT_TRUE(Dossier.bTableHierarchie(Lignes, false));
        // SizedSPropTagArray declares a count plus a fixed tag array, cast to SPropTagArray as the
        // library expects; only these two columns are fetched, which is what sNom and
        // bIdentifiantCourant read.
        SizedSPropTagArray(2, Colonnes) = {2, {PR_ENTRYID, PR_DISPLAY_NAME_W}};
        ASSERT_TRUE(Lignes.bColonnes(reinterpret_cast<SPropTagArray*>(&Colonnes)));
    }
    static std::u16string sNom(const CCurseurLignes& Lignes)
    {
        const char16_t* psz = CProprietesMAPI::pszTexte(Lignes.pColonne(PR_DISPLAY_NAME_W));
        // A missing column or no current row gives "(none)" rather than a null pointer, so a wrong
        // position shows up as a readable mismatch.
        return psz != nullptr ? psz : u"(none)";
    }

    std::unique_ptr<CDeviceMessagerie> m_pDevice;
    CXError* m_pErreur = nullptr;
    IMAPISession* m_pSession = nullptr;
    std::unique_ptr<CMagasinMAPI> m_pMagasin;
    IMAPIFolder* m_pSousArbre = nullptr;
};

TEST_F(CAccesTest, StoreRecordKnowsItsStandardFoldersAndName)
{
    EXPECT_EQ(std::u16string(m_pMagasin->Nom().pszGet()), CDeviceMessagerie::MAGASIN_DEFAUT);
    for (int32_t n :
         {ID_MAGASIN, ID_SOUS_ARBRE, ID_RECEPTION, ID_BOITE_ENVOI, ID_ELEMENTS_SUPPRIMES,
          ID_CREATION, ID_ELEMENTS_ENVOYES, ID_TACHES, ID_RENDEZ_VOUS, ID_CONTACTS})
        EXPECT_EQ(m_pMagasin->Identifiant(static_cast<eIdentifiantMagasin>(n)).nLongueur(), 24u)
            << n;
    // The stand-in's inbox has no journal or notes folder: no error for them.
    EXPECT_TRUE(m_pMagasin->Identifiant(ID_JOURNAL).bEstVide());
    EXPECT_EQ(m_pErreur->nGetNiveau(), 1);
    EXPECT_EQ(m_pMagasin->nGenreDossier(m_pMagasin->Identifiant(ID_ELEMENTS_ENVOYES)), 10);
    EXPECT_EQ(m_pMagasin->nGenreDossier(m_pMagasin->Identifiant(ID_MAGASIN)), 2);
}

TEST_F(CAccesTest, NonStrictFetchLeavesUnresolvedTagsOutOfACopy)
{
    CProprietesMAPI Magasin(m_pErreur);
    Magasin.SetInterface(m_pMagasin->pGetMagasin());
    // The middle tag cannot be resolved; a non-strict read drops it from a copy, so two values
    // come back with the display name at index 1.
    SizedSPropTagArray(3, Tags) = {3, {PR_ENTRYID, PT_ERROR_TAG_NON_RESOLU, PR_DISPLAY_NAME_W}};
    ASSERT_TRUE(Magasin.bLit(reinterpret_cast<SPropTagArray*>(&Tags), false));
    ASSERT_EQ(Magasin.nGetNbValeurs(), 2u);
    EXPECT_EQ(Magasin.pValeur(1)->ulPropTag, PR_DISPLAY_NAME_W);
    // pValeur past the last value returns null instead of reading beyond it.
    EXPECT_EQ(Magasin.pValeur(2), nullptr);
    // The caller's tag array keeps its unresolved tag and its count of 3, since the filtering
    // works only on the copy.
    EXPECT_EQ(Tags.aulPropTag[1], PT_ERROR_TAG_NON_RESOLU);
    EXPECT_EQ(Tags.cValues, 3u);
    // A missing value is an error value, not a failure, and reads as no binary.
    SizedSPropTagArray(1, Absent) = {1, {PROP_TAG(PT_BINARY, 0x6700)}};
    ASSERT_TRUE(Magasin.bLit(reinterpret_cast<SPropTagArray*>(&Absent), false));
    // s starts with one byte so that bBinaire is seen to empty it when the value is an error
    // value.
    CXChaineVMOctets s(reinterpret_cast<const uint8_t*>("x"), 1);
    EXPECT_FALSE(CProprietesMAPI::bBinaire(Magasin.pValeur(0), s));
    EXPECT_TRUE(s.bEstVide());
    // The same absent tag makes a strict read fail where the non-strict one succeeded.
    EXPECT_FALSE(Magasin.bLit(reinterpret_cast<SPropTagArray*>(&Absent), true));
    Magasin.SetInterface(nullptr);
}

TEST_F(CAccesTest, NamedPropertiesResolveByNumberOrNameAndUnknownOnesDoNot)
{
    CProprietesMAPI Magasin(m_pErreur);
    Magasin.SetInterface(m_pMagasin->pGetMagasin());
    for (const stProprieteNommee& Propriete : gtabProprietesNommees)
    {
        const ULONG nTag = Magasin.nTagNomme(Propriete);
        EXPECT_NE(nTag, PT_ERROR_TAG_NON_RESOLU) << std::hex << Propriete.nIdentifiant;
        // Each resolved tag comes back with a zero type word, PROP_TAG keeping the type in the low
        // 16 bits.
        EXPECT_EQ(nTag & 0xFFFF, 0u);
    }
    const stProprieteNommee Inconnue{&PSETID_Task, 0x8FFF, u""};
    EXPECT_EQ(Magasin.nTagNomme(Inconnue), PT_ERROR_TAG_NON_RESOLU);
    Magasin.SetInterface(nullptr);
}

TEST_F(CAccesTest, CursorWalksAndStopsAtBothEndsWithoutACurrentRow)
{
    CCurseurLignes Lignes(m_pErreur);
    CDossierMAPI Dossier(m_pErreur);
    Hierarchie(Lignes, Dossier);
    ASSERT_TRUE(Lignes.bCharge(0));
    ASSERT_EQ(Lignes.nGetNbLignes(), 8u);
    EXPECT_EQ(sNom(Lignes), u"Inbox");
    // Stepping before the first row leaves the end state rather than wrapping; the extra Precedent
    // below does not add up, since one Suivant brings back Inbox.
    Lignes.Precedent();
    EXPECT_TRUE(Lignes.bEnFin());
    EXPECT_EQ(Lignes.pLigneCourante(), nullptr);
    CXChaineVMOctets sId;
    EXPECT_FALSE(Lignes.bIdentifiantCourant(sId));
    Lignes.Precedent();
    Lignes.Suivant();
    EXPECT_EQ(sNom(Lignes), u"Inbox");
    Lignes.Dernier();
    EXPECT_EQ(sNom(Lignes), u"Tasks");
    // Two Suivant from the last row still end in the end state, and a single Precedent returns to
    // Tasks.
    Lignes.Suivant();
    Lignes.Suivant();
    EXPECT_TRUE(Lignes.bEnFin());
    Lignes.Precedent();
    EXPECT_EQ(sNom(Lignes), u"Tasks");

    // Removing the current row makes the next one current; removing the last leaves the end.
    Lignes.Premier();
    ASSERT_TRUE(Lignes.bIdentifiantCourant(sId));
    Lignes.Epingle(sId);
    Lignes.RetireLigne(sId);
    // The count drops from 8 to 7, and Premier now finds Outbox, so the removed row is gone from
    // the loaded rows.
    EXPECT_EQ(Lignes.nGetNbLignes(), 7u);
    CXChaineVMOctets sEpingle;
    ASSERT_TRUE(Lignes.bIdentifiantCourant(sEpingle));
    EXPECT_TRUE(bMemesOctets(sEpingle, sId));
    Lignes.Premier();
    EXPECT_EQ(sNom(Lignes), u"Outbox");
    Lignes.Dernier();
    ASSERT_TRUE(Lignes.bIdentifiantCourant(sId));
    // Removing the last row leaves no row to move on to, so the cursor ends in the end state with
    // 6 rows.
    Lignes.RetireLigne(sId);
    EXPECT_TRUE(Lignes.bEnFin());
    EXPECT_EQ(Lignes.nGetNbLignes(), 6u);
}

TEST_F(CAccesTest, EmptyTableLoadsAtItsEndAndClientFiltersKeepMatchingTexts)
{
    IMAPIFolder* pVide = nullptr;
    CDossierMAPI Sous(m_pErreur);
    Sous.SetDossier(m_pSousArbre);
    ASSERT_TRUE(Sous.bCreeDossier(u"Vide", &pVide));
    CCurseurLignes Lignes(m_pErreur);
    CDossierMAPI Dossier(m_pErreur);
    Dossier.SetDossier(pVide);
    pVide->Release();
    ASSERT_TRUE(Dossier.bTableHierarchie(Lignes, false));
    ASSERT_TRUE(Lignes.bCharge(0));
    // On a table with no rows every move, in either direction, leaves the end state with no
    // identifier.
    for (void (CCurseurLignes::*pfn)() : {&CCurseurLignes::Premier, &CCurseurLignes::Dernier,
                                          &CCurseurLignes::Suivant, &CCurseurLignes::Precedent})
    {
        (Lignes.*pfn)();
        EXPECT_TRUE(Lignes.bEnFin());
        CXChaineVMOctets sId;
        EXPECT_FALSE(Lignes.bIdentifiantCourant(sId));
    }

    Hierarchie(Lignes, Dossier);
    SPropValue Filtre{};
    Filtre.ulPropTag = PR_DISPLAY_NAME_W;
    Filtre.Value.lpszW = const_cast<LPWSTR>(u"SENT ITEMS");
    // The filter text is upper case and still matches "Sent Items", so matching ignores case.
    ASSERT_TRUE(Lignes.bAjouteFiltre(Filtre));
    ASSERT_TRUE(Lignes.bCharge(0));
    ASSERT_EQ(Lignes.nGetNbLignes(), 1u);
    EXPECT_EQ(sNom(Lignes), u"Sent Items");
    // Loading n rows stops there.
    Hierarchie(Lignes, Dossier);
    // A limit of 3 loads only the first 3 of the 8 rows.
    ASSERT_TRUE(Lignes.bCharge(3));
    EXPECT_EQ(Lignes.nGetNbLignes(), 3u);
}

TEST_F(CAccesTest, FailedCallsReportTheResultWithTheLibrarysText)
{
    CCurseurLignes Lignes(m_pErreur);
    CDossierMAPI Dossier(m_pErreur);
    Hierarchie(Lignes, Dossier);
    {
        // The result code is set before the one-shot MAPI fault fires inside bCharge, and it is
        // put back to MAPI_E_CALL_FAILED before the guard's scope ends.
        PlatformMapiResultatPanne(MAPI_E_NO_ACCESS);
        CGardePanne Panne(PANNE_MAPI, 1, PANNE_UNE_FOIS);
        EXPECT_FALSE(Lignes.bCharge(0));
        PlatformMapiResultatPanne(MAPI_E_CALL_FAILED);
    }
    // The failure records the error id, the library's result code and a non-empty system text, and
    // the cursor keeps no rows.
    EXPECT_EQ(m_pErreur->nGetIdErreur(), 520034u);
    EXPECT_EQ(m_pErreur->nGetErreurSysteme(), MAPI_E_NO_ACCESS);
    EXPECT_STRNE(reinterpret_cast<const char*>(m_pErreur->pszGetTexteSysteme()), "");
    EXPECT_EQ(Lignes.nGetNbLignes(), 0u);
}

TEST_F(CAccesTest, IdentifierTextIsTwoUpperCaseDigitsAByte)
{
    const uint8_t tab[] = {0x00, 0xAB, 0x1F, 0xF0};
    CXChaineW sTexte;
    ASSERT_TRUE(bTexteIdentifiant(CXChaineVMOctets(tab, 4), sTexte));
    // Each byte gives two upper-case hex digits in order, for example 0x1F becomes "1F"; an empty
    // identifier succeeds with an empty text.
    EXPECT_EQ(std::u16string(sTexte.pszGet()), u"00AB1FF0");
    ASSERT_TRUE(bTexteIdentifiant(CXChaineVMOctets(), sTexte));
    EXPECT_TRUE(sTexte.bEstVide());
}
} // namespace
