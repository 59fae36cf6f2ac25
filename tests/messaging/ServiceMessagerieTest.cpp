// The messaging component through the host stand-in: its tables and errors, the service object's
// life and slots, the binding of the messaging library and sessions.
#include "EssaiMessagerie.h"

#include <common/Pannes.h>

#include <platform/Module.h>

#include <vector>

namespace
{
using CServiceTest = CEssaiMessagerie;

// The component's tables are read back without running any of its code.
TEST_F(CServiceTest, TablesAnswerTheComponentsRowsWithoutCode)
{
    EXPECT_EQ(m_Composante.nGetNumero(), 52);
    EXPECT_EQ(m_Composante.nGetDisposition(), 6);
    EXPECT_EQ(m_Composante.Entrees().pfnInfo(2, 0), 68u);
    // These are ASSERTs because the checks below index row 36, constant 4 and property 2, which a
    // shorter table would put out of range.
    ASSERT_EQ(m_Composante.Fonctions().size(), 37u);
    ASSERT_EQ(m_Composante.Constantes().size(), 16u);
    ASSERT_EQ(m_Composante.Proprietes().size(), 8u);
    for (const hote::stFonctionHote& Fonction : m_Composante.Fonctions())
    {
        // Every function carries bit 0x200, and none of its syntaxes has an entry point.
        EXPECT_NE(Fonction.nDrapeaux & 0x200, 0u);
        for (const hote::stSyntaxeHote& Syntaxe : Fonction.tabSyntaxes)
            EXPECT_EQ(Syntaxe.pfnPointEntree, nullptr);
    }
    // Each syntax: the return type, then the parameter types; a repeated last one is marked 0.
    struct stCas
    {
        // nLigne indexes Fonctions() by position, so only the rows listed in tabCas are compared
        // field by field.
        size_t nLigne;
        const char16_t* pszFrancais;
        uint32_t nDrapeaux;
        uint32_t nNumero;
        // Each inner vector holds the return type followed by the parameter types, with 0 appended
        // when the last parameter repeats.
        std::vector<std::vector<uint32_t>> tabSyntaxes;
    };
    // Row 20's {1, 8, 8, 31, 0} means return type 1, parameters 8, 8 and 31, and a repeatable last
    // one. Row 6 has three syntaxes; its second adds a parameter of type 8 to the first.
    const stCas tabCas[] = {
        {2, u"NotesDocumentPrécédent", 0x28600, 0x1340002, {{1, 8}}},
        {6, u"NotesChamp", 0x28600, 0x3340006, {{31, 8, 18}, {31, 8, 18, 8}, {1, 8, 18, 100}}},
        {11, u"NotesListeChamp", 0x28600, 0x234000b, {{19, 8}, {19, 8, 8}}},
        {19, u"NotesDésactiveVue", 0x20600, 0x1340013, {{1, 8, 18}}},
        {20, u"NotesVueCherchePremier", 0x28600, 0x1340014, {{1, 8, 8, 31, 0}}},
        {22, u"NotesListeFichierAttaché", 0x28600, 0x1340016, {{19, 8, 18}}},
        {23, u"NotesNbFichierAttaché", 0x28600, 0x1340017, {{8, 8, 18}}},
        {25, u"NotesDimensionPropriété", 0x428601, 0x1340007, {{8, 8, 18}}},
        {34, u"SAPConnecte", 0x28600, 0x1340022, {{8}}},
        {36, u"SAPExécute", 0x28600, 0x1340024, {{1, 8, 18, 18, 0}}},
    };
    for (const stCas& Cas : tabCas)
    {
        const hote::stFonctionHote& Fonction = m_Composante.Fonctions()[Cas.nLigne];
        EXPECT_EQ(Fonction.sNomFrancais, Cas.pszFrancais);
        EXPECT_EQ(Fonction.nDrapeaux, Cas.nDrapeaux);
        EXPECT_EQ(Fonction.nNumero, Cas.nNumero);
        std::vector<std::vector<uint32_t>> tabSyntaxes;
        for (const hote::stSyntaxeHote& Syntaxe : Fonction.tabSyntaxes)
        {
            // The table's rows are rebuilt in the same shape as Cas.tabSyntaxes; for row 20,
            // return 1 plus types {8, 8, 31} with bRepete set gives {1, 8, 8, 31, 0}.
            std::vector<uint32_t> tab = {Syntaxe.nTypeRetour};
            tab.insert(tab.end(), Syntaxe.tabTypes.begin(), Syntaxe.tabTypes.end());
            if (Syntaxe.bRepete)
                tab.push_back(0);
            tabSyntaxes.push_back(tab);
        }
        // The row index is streamed so that a failing comparison names its row.
        EXPECT_EQ(tabSyntaxes, Cas.tabSyntaxes) << Cas.nLigne;
    }
    // Constants and properties are also checked by position, so reordering a table breaks these
    // indexes.
    const hote::stConstanteHote& Journal = m_Composante.Constantes()[4];
    EXPECT_EQ(Journal.sNomAnglais, u"folderLog");
    EXPECT_EQ(Journal.nType, 8u);
    EXPECT_EQ(Journal.nValeur, 11u);
    EXPECT_EQ(m_Composante.Constantes()[0].nType, 0u);
    EXPECT_EQ(m_Composante.Proprietes()[1].sNomFrancais, u"SAP.NuméroSystème");
    EXPECT_EQ(m_Composante.Proprietes()[1].nType, 8u);
    EXPECT_EQ(m_Composante.Proprietes()[2].nDrapeaux, 0x211u);
}

TEST_F(CServiceTest, EachQueryOf522MakesAServiceObjectCountedByTheHost)
{
    // Only identifier 522 answers; its neighbours 521 and 523 give null.
    EXPECT_EQ(pService(521), nullptr);
    EXPECT_EQ(pService(523), nullptr);
    // The live block count is taken before either object exists, so both must be freed by the
    // test's end.
    const unsigned long nBlocs = PlatformBlocsVivants();
    void* p1 = pService();
    void* p2 = pService();
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    EXPECT_NE(p1, p2);
    // Slots 0 to 2 answer 1, 1 and 52; the last matches nGetNumero.
    EXPECT_EQ(nSlot<int32_t>(p1, 0), 1);
    EXPECT_EQ(nSlot<int32_t>(p1, 1), 1);
    EXPECT_EQ(nSlot<int32_t>(p1, 2), 52);
    // Slots 4 and 73 are called only for their effect, and afterwards the service's error object
    // still reads level 1, the level of a reset object.
    nSlot<void>(p1, 4);
    nSlot<void>(p1, 73);
    EXPECT_EQ(ErreurService(p1).nNiveau, 1);
    // Counts are reported before the change: adding from 0 and from 1 answers 0 then 1, and
    // releasing from 2 and from 1 answers 2 then 1, the second release destroying p1.
    EXPECT_EQ(nSlot<int32_t>(p1, SERVICE_AJOUTE_REFERENCE), 0);
    EXPECT_EQ(nSlot<int32_t>(p1, SERVICE_AJOUTE_REFERENCE), 1);
    EXPECT_EQ(nSlot<int32_t>(p1, SERVICE_RELACHE), 2);
    EXPECT_EQ(nSlot<int32_t>(p1, SERVICE_RELACHE), 1); // destroyed
    // p2 never took a reference; slot 78 frees it directly, which lets the block count return to
    // its starting value.
    nSlot<void*>(p2, SERVICE_DETRUIT, 1u);
    EXPECT_EQ(PlatformBlocsVivants(), nBlocs);
}

TEST_F(CServiceTest, BindingFailsWithoutTheLibraryAndThenHoldsUntilTheLastServiceGoes)
{
    void* pService = pServiceTenu();
    // While the library is marked absent, binding answers 0 and records 520165 with system code 1
    // in the caller's error object.
    PlatformBibliothequeAbsente(u"CeMapi.dll", TRUE);
    EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_LIE, m_pErreurAppelant), 0);
    EXPECT_EQ(ErreurAppelant().nId, 520165u);
    EXPECT_EQ(ErreurAppelant().nCodeSysteme, 1);
    // A null error object is accepted, and the binding still answers 0.
    EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_LIE, nullptr), 0);
    PlatformBibliothequeAbsente(u"CeMapi.dll", FALSE);

    // Once the library is back, binding succeeds, and binding again also answers 1.
    EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_LIE, nullptr), 1);
    EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_LIE, nullptr), 1);
    // A second service object shares the binding; the first one's end leaves it in place.
    void* pAutre = pServiceTenu();
    const int32_t nId = nOuvre(pAutre, u"", nullptr);
    EXPECT_NE(nId, 0);
    // Releasing the first object leaves the binding to the second, so the folder list below still
    // reads the open store.
    Relache(pService);
    EXPECT_FALSE(sListe(pAutre, nId, 0).empty());
    EXPECT_EQ(nSlot<int32_t>(pAutre, SERVICE_FERME, nId, nullptr), 1);
    // This releases the last service object; TearDown then checks that no messaging objects or
    // blocks outlive it.
    Relache(pAutre);
}

TEST_F(CServiceTest, SessionsOpenOnTheDefaultStoreOrByNameAndCloseByIdentifier)
{
    void* pService = pServiceTenu();
    // An empty store name opens the default store; the identifier is neither 0 nor -1, and the
    // caller's object stays at reset level 1.
    const int32_t nId = nOuvre(pService, u"", m_pErreurAppelant);
    ASSERT_NE(nId, 0);
    EXPECT_NE(nId, -1);
    EXPECT_EQ(ErreurAppelant().nNiveau, 1);
    // Slot 11 opens under the caller's chosen identifier 7; its name and its current folder, the
    // store's Inbox, then follow that store.
    EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_OUVRE_IDENTIFIANT, 7,
                             CDeviceMessagerie::MAGASIN_SECOND, m_pErreurAppelant),
              1);
    EXPECT_EQ(std::u16string(nSlot<const char16_t*>(pService, SERVICE_NOM_MAGASIN, 7)),
              CDeviceMessagerie::MAGASIN_SECOND);
    CChaineResultat Chemin;
    EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_DOSSIER_COURANT, 7, Chemin.pDetenteur()), 1);
    EXPECT_EQ(Chemin.sTexte(), std::u16string(CDeviceMessagerie::MAGASIN_SECOND) + u"\\Inbox");
    EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_FERME, 7, m_pErreurAppelant), 1);
    // Once session 7 is closed, its name reads null and the service's own error object holds
    // 520058.
    EXPECT_EQ(nSlot<const char16_t*>(pService, SERVICE_NOM_MAGASIN, 7), nullptr);
    EXPECT_EQ(ErreurService(pService).nId, 520058u);
    // Identifiers are never those of a live session.
    const int32_t nSecond = nOuvre(pService, S, nullptr);
    EXPECT_NE(nSecond, 0);
    EXPECT_NE(nSecond, nId);
    EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_FERME, nSecond, nullptr), 1);
    EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_FERME, nId, nullptr), 1);
    Relache(pService);
}

TEST_F(CServiceTest, UnknownIdentifiersAreReportedAsEachWrapperKindSays)
{
    void* pService = pServiceTenu();
    // A: the caller's error object, and 520058 is found by its first row.
    EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_FERME, 99, m_pErreurAppelant), 0);
    EXPECT_EQ(ErreurAppelant().nId, 520058u);
    EXPECT_EQ(ErreurAppelant().nNiveau, 2);
    EXPECT_EQ(ErreurAppelant().sMessage, u"La session de messagerie demandée n'existe pas.");
    EXPECT_EQ(ErreurService(pService).nNiveau, 1);
    EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_FERME, 99, nullptr), 0);
    // C: the service's own.
    EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_ENVOIE_RECOIT, 99), 0);
    EXPECT_EQ(ErreurService(pService).nId, 520058u);
    // B: nothing recorded, and the service's error object is reset.
    EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_PREMIER_CONTACT, 99, nullptr), 0);
    EXPECT_EQ(ErreurService(pService).nNiveau, 1);
    // Language 1 switches the same message to English.
    m_Composante.SetLangue(1);
    EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_FERME, 99, m_pErreurAppelant), 0);
    EXPECT_EQ(ErreurAppelant().sMessage, u"The requested messaging session does not exist.");
    Relache(pService);
}

TEST_F(CServiceTest, RegisteredSessionsLogOnWhenTheyFirstNeedTheirStore)
{
    void* pService = pServiceTenu();
    // The two registrations under identifier 5 stack: the name reads the first one, the second
    // store.
    nSlot<void>(pService, SERVICE_ENREGISTRE, 5, CDeviceMessagerie::MAGASIN_SECOND);
    nSlot<void>(pService, SERVICE_ENREGISTRE, 5, S);
    EXPECT_EQ(std::u16string(nSlot<const char16_t*>(pService, SERVICE_NOM_MAGASIN, 5)),
              CDeviceMessagerie::MAGASIN_SECOND);
    // Nothing is bound yet; the folder list logs on and opens the store.
    EXPECT_EQ(sListe(pService, 5, 0), std::u16string(CDeviceMessagerie::MAGASIN_SECOND) + u"\r\n" +
                                          CDeviceMessagerie::MAGASIN_SECOND + u"\\Inbox\r\n" +
                                          CDeviceMessagerie::MAGASIN_SECOND + u"\\Outbox\r\n" +
                                          CDeviceMessagerie::MAGASIN_SECOND + u"\\Sent Items\r\n" +
                                          CDeviceMessagerie::MAGASIN_SECOND +
                                          u"\\Deleted Items\r\n" +
                                          CDeviceMessagerie::MAGASIN_SECOND + u"\\Drafts");
    // Closing the first registration exposes the second, on the default store; a second close
    // leaves nothing under identifier 5.
    EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_FERME, 5, nullptr), 1);
    EXPECT_EQ(std::u16string(nSlot<const char16_t*>(pService, SERVICE_NOM_MAGASIN, 5)), S);
    EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_FERME, 5, nullptr), 1);
    EXPECT_EQ(nSlot<const char16_t*>(pService, SERVICE_NOM_MAGASIN, 5), nullptr);
    Relache(pService);
}

TEST_F(CServiceTest, RefusedLogonAndMissingStoreAnswerZeroWithTheirErrorsInTheCallersObject)
{
    void* pService = pServiceTenu();
    ASSERT_EQ(nSlot<int32_t>(pService, SERVICE_LIE, nullptr), 1);
    {
        // The injected fault answers MAPI_E_LOGON_FAILED exactly once. The result is set back
        // inside the scope, before the guard is destroyed.
        PlatformMapiResultatPanne(MAPI_E_LOGON_FAILED);
        CGardePanne Panne(PANNE_MAPI, 1, PANNE_UNE_FOIS);
        EXPECT_EQ(nOuvre(pService, u"", m_pErreurAppelant), 0);
        PlatformMapiResultatPanne(MAPI_E_CALL_FAILED);
    }
    // The refused logon leaves 520045 in the caller's object, with the MAPI result as its system
    // code.
    EXPECT_EQ(ErreurAppelant().nId, 520045u);
    EXPECT_EQ(ErreurAppelant().nCodeSysteme, MAPI_E_LOGON_FAILED);

    // A store that cannot be opened is the caller's error too, as a refused logon is.
    EXPECT_EQ(nOuvre(pService, u"Nulle part", m_pErreurAppelant), 0);
    // An unknown store writes 520172 to both the service's object and the caller's, with the count
    // of open stores in the message.
    for (const stErreurLue& Erreur : {ErreurService(pService), ErreurAppelant()})
    {
        EXPECT_EQ(Erreur.nId, 520172u);
        EXPECT_EQ(Erreur.sMessage,
                  u"Le magasin de messages 'Nulle part' est introuvable (0 magasin(s) ouvert(s)).");
    }
    // Store names are exact when a session opens its store.
    EXPECT_EQ(nOuvre(pService, u"boîte locale", nullptr), 0);
    Relache(pService);
}
} // namespace
