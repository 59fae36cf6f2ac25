// The replication component as the host sees it: its numbers, tables and objects, and a script
// of the functions that set the replication state, with the properties a filter procedure reads.
#include "host/FixtureBase.h"

#include <host/EntreesHote.h>
#include <host/HoteComposante.h>
#include <host/InterfaceBinaire.h>
#include <host/QKEHote.h>
#include <host/ScriptHote.h>
#include <host/Slots.h>

#include <platform/DeviceRoot.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace hote;

namespace
{
class ComposanteRPLTest : public CEssaiBase
{
protected:
    void SetUp() override
    {
        CEssaiBase::SetUp();
        // Loads the component module from the test directory, with its load error in any failure
        // message.
        ASSERT_TRUE(m_Composante.bCharge(sChemin("ZN140RPL.so"))) << m_Composante.sGetErreur();
    }
    void TearDown() override
    {
        m_Composante.Decharge();
        CEssaiBase::TearDown();
    }

    CHoteComposante m_Composante;
};

TEST_F(ComposanteRPLTest, NumbersTextsAndObjects)
{
    const PFN_INFO pfnInfo = m_Composante.Entrees().pfnInfo;
    const struct
    {
        int32_t nRequete;
        uintptr_t nAttendu;
    } tabCas[] = {{0, 5},  {1, 18},  {2, 94}, {3, 1},  {5, 0},   {13, 0}, {21, 0},
                  {22, 0}, {24, 32}, {26, 8}, {27, 0}, {34, 19}, {35, 0}};
    for (const auto& Cas : tabCas)
        EXPECT_EQ(pfnInfo(Cas.nRequete, 0), Cas.nAttendu) << Cas.nRequete;
    for (int32_t nRequete : {23, 25, 33})
        EXPECT_NE(pfnInfo(nRequete, 0), 0u) << nRequete;
    void* pComposante = m_Composante.pGetComposante();
    // The component number read through the slot equals the answer to request 1.
    EXPECT_EQ(nAppelleSlot<int32_t>(pComposante, SLOT_NUMERO_COMPOSANTE), 18);
    char16_t sz[32];
    for (const auto& [nLangue, pszTexte] :
         {std::pair{0, u"R\u00e9plication TQ"}, std::pair{1, u"TQ Replication"}})
    {
        // The language is chosen through slot 19 before the name is read through slot 12 into a
        // buffer of 32 characters.
        nAppelleSlot<int32_t>(pComposante, 19, nLangue, static_cast<const char16_t*>(nullptr));
        nAppelleSlot<int32_t>(pComposante, 12, sz, 32);
        EXPECT_EQ(std::u16string(sz), pszTexte);
    }

    // 181: three slots, the first deletes; 182: a universal replica, released with slot 6.
    void* p181 = m_Composante.Entrees().pfnQueryProxy(181);
    ASSERT_NE(p181, nullptr);
    EXPECT_EQ(nAppelleSlot<int32_t>(p181, 1), 0);
    EXPECT_EQ(nAppelleSlot<int32_t>(p181, 2), 0);
    nAppelleSlot<void>(p181, 0);
    void* p182 = m_Composante.Entrees().pfnQueryProxy(182);
    ASSERT_NE(p182, nullptr);
    EXPECT_EQ(nAppelleSlot<int32_t>(p182, 2), 18);
    nAppelleSlot<void>(p182, 6);
    // An unsupported proxy number gives null.
    EXPECT_EQ(m_Composante.Entrees().pfnQueryProxy(61), nullptr);
}

TEST_F(ComposanteRPLTest, TablesHoldTheRowsAsListed)
{
    constexpr uint32_t M = 32786;
    const struct
    {
        const char16_t* pszFrancais;
        const char16_t* pszAnglais;
        uint32_t nDrapeaux;
        std::vector<std::vector<uint32_t>> tabSignatures;
        bool bCode;
    } tabFonctions[] = {
        {u"HCr\u00e9eR\u00e9plicaMa\u00eetre",
         u"HCreateMasterReplica",
         0x28400,
         {{1}, {1, 18}},
         true},
        {u"HCr\u00e9eR\u00e9plicaAbonn\u00e9",
         u"HCreateSubscriberReplica",
         0x28400,
         {{8, 18, 18}, {8, 18, 18, M}, {8, 18, 18, M, 8}, {8, 18, 18, M, 8, 18}},
         true},
        {u"HSynchroniseR\u00e9plica",
         u"HSynchronizeReplica",
         0x28400,
         {{1, 18, 18, 8}, {1, 18, 18, 8, 67}, {1, 18, 18, 8, 8}},
         true},
        {u"HCr\u00e9eR\u00e9plicaTransportable",
         u"HCreateMoveableReplica",
         0x28400,
         {{1, 18, M, 18}, {1, 18, M, 18, 67}},
         true},
        {u"HG\u00e8reR\u00e9plication", u"HSetReplication", 0x28400, {{8, 8}}, true},
        {u"HInfoR\u00e9plica", u"HInfoReplica", 0x28600, {{31, 18, 8}, {31, 18, 8, M}}, false},
        {u"HChangeRepRpl", u"HChangeRplDir", 0x28600, {{1, 18}}, false},
        {u"HInitAbonn\u00e9", u"HInitSubscriber", 0x28600, {{1, 47, 18}}, false},
        {u"hCopieFicR\u00e9plica",
         u"hCopieFicReplica",
         0x28619,
         {{1, 18, 18}, {1, 18, 18, 18}, {1, 18, 18, 18, 18}},
         false},
        {u"HRplProc\u00e9dureFiltre", u"HRplFilterProcedure", 0x28400, {{1, 47, 18}}, true},
        {u"HRplD\u00e9clareLiaison", u"HRplDeclareLink", 0x28400, {{1, 47, 49, 47, 49}}, true},
        {u"HRplPasse", u"HRplPass", 0x28400, {{0}, {0, 18}}, true},
        {u"HRecr\u00e9eR\u00e9plicaAbonn\u00e9",
         u"HRecreateSubscriberReplica",
         0x28400,
         {{8, 18, 18, M}},
         true},
        {u"R\u00e9plicOuvre",
         u"ReplicOpen",
         0x28400,
         {{1, 18}, {1, 18, 18}, {1, 18, 18, 18, 18, 18}},
         true},
        {u"R\u00e9plicInitialise", u"ReplicInitialize", 0x28400, {{1, 18}}, true},
        {u"R\u00e9plicSynchronise", u"ReplicSynchronize", 0x28400, {{1, 18}, {1, 18, 8}}, true},
        {u"R\u00e9plicInfo", u"ReplicInfo", 0x28400, {{31, 18, 8}}, true},
        {u"HRplGestionFichier", u"HRplManageFile", 0x28400, {{0, 47, 8}, {0, 47, 8, 8}}, true},
        {u"HRplGestionRubrique", u"HRplManageItem", 0x28400, {{0, 47, 49, 8}}, true},
    };
    // Rows are compared by index, so the table's order must match the component's order.
    ASSERT_EQ(m_Composante.Fonctions().size(), std::size(tabFonctions));
    for (size_t i = 0; i < std::size(tabFonctions); ++i)
    {
        const auto& Attendu = tabFonctions[i];
        const stFonctionHote& F = m_Composante.Fonctions()[i];
        SCOPED_TRACE(PlatformVersUtf8(Attendu.pszAnglais));
        EXPECT_EQ(F.sNomFrancais, Attendu.pszFrancais);
        EXPECT_EQ(F.sNomAnglais, Attendu.pszAnglais);
        EXPECT_EQ(F.nDrapeaux, Attendu.nDrapeaux);
        // The syntax count goes in bits 24 and up, 18 in bits 16 to 23, and the row index below
        // them. For row 1, with four syntaxes, that is (4 << 24) | (18 << 16) | 1 = 0x04120001.
        EXPECT_EQ(F.nNumero, (Attendu.tabSignatures.size() << 24) | (18u << 16) | i);
        ASSERT_EQ(F.tabSyntaxes.size(), Attendu.tabSignatures.size());
        for (size_t k = 0; k < F.tabSyntaxes.size(); ++k)
        {
            // Each signature lists the return type first, then the parameter types.
            std::vector<uint32_t> tab = {F.tabSyntaxes[k].nTypeRetour};
            tab.insert(tab.end(), F.tabSyntaxes[k].tabTypes.begin(),
                       F.tabSyntaxes[k].tabTypes.end());
            EXPECT_EQ(tab, Attendu.tabSignatures[k]) << k;
            EXPECT_EQ(F.tabSyntaxes[k].pfnPointEntree != nullptr, Attendu.bCode) << k;
            // Only row 14, ReplicInitialize, has its syntax marked as repeating.
            EXPECT_EQ(F.tabSyntaxes[k].bRepete, i == 14) << k;
        }
    }

    const struct
    {
        const char16_t* pszFrancais;
        const char16_t* pszAnglais;
        uintptr_t nValeur;
        bool b210;
    } tabConstantes[] = {
        {u"rplVersMa\u00eetre", u"rplToMaster", 1, false},
        {u"rplVersAbonn\u00e9", u"rplToSubscriber", 2, false},
        {u"rplBidirectionnel", u"rplBidirectional", 3, true},
        {u"rplHAjoute", u"rplHAdd", 0, false},
        {u"rplHModifie", u"rplHModify", 16, false},
        {u"rplHSupprime", u"rplHDelete", 21, false},
        {u"rplMa\u00eetrePrioritaire", u"rplMasterFirst", 1, false},
        {u"rplAbonn\u00e9Prioritaire", u"rplSubscriberFirst", 2, false},
        {u"rplPlusR\u00e9centPrioritaire", u"rplMostRecentFirst", 3, false},
        {u"rplDateSynchroVersAbonn\u00e9", u"rplDateSynchroToSubscriber", 1, true},
        {u"rplDateSynchroDepuisAbonn\u00e9", u"rplDateSynchroFromSubscriber", 2, true},
        {u"rplAbonn\u00e9EstAJour", u"rplSubscriberIsUpToDate", 3, true},
        {u"rplDateSynchroVersMa\u00eetre", u"rplDateSynchroToMaster", 4, true},
        {u"rplDateSynchroDepuisMa\u00eetre", u"rplDateSynchroFromMaster", 5, true},
        {u"rplMa\u00eetreEstAJour", u"rplMasterIsUpToDate", 6, true},
        {u"rplConflitSuppression", u"rplDeleteConflict", 3, false},
        {u"rplPasDeConflit", u"rplNoConflict", 0, false},
        {u"rplConflitModification", u"rplModifyConflict", 2, false},
        {u"rplNumReplicaTransportable", u"rplNumMoveableReplica", 7, true},
        {u"rplR\u00e9plicationJournalis\u00e9", u"rplReplicationLogged", 1, true},
        {u"rplR\u00e9plicationH\u00e9t\u00e9rog\u00e8ne", u"rplReplicationHeterogeneous", 2, false},
        {u"rplR\u00e9plicationD\u00e9sactiv\u00e9", u"rplReplicationDisabled", 0, false},
        {u"rplR\u00e9plicationUniverselle", u"rplReplicationUniversal", 2, false},
        {u"replicExiste", u"replicExist", 1, false},
        {u"replicInitialis\u00e9e", u"replicInitialized", 2, false},
        {u"replicDateSynchronisation", u"replicSynchronizationDate", 3, false},
        {u"replicDateDemandeSynchronisation", u"replicSynchronizationRequestDate", 4, false},
        {u"ReplicaP\u00e9riodique", u"ReplicaPeriodic", 2, false},
        {u"ReplicaImm\u00e9diat", u"ReplicaImmediate", 4, false},
        {u"rplGestionConflitR\u00e9plication", u"rplReplicationConflictManagement", 0, false},
        {u"rplRubriqueR\u00e9pliqu\u00e9e", u"rplReplicatedItem", 0, false},
        {u"rplRubriqueNonR\u00e9pliqu\u00e9e", u"rplUnreplicatedItem", 1, false},
    };
    ASSERT_EQ(m_Composante.Constantes().size(), std::size(tabConstantes));
    for (size_t i = 0; i < std::size(tabConstantes); ++i)
    {
        const stConstanteHote& K = m_Composante.Constantes()[i];
        SCOPED_TRACE(PlatformVersUtf8(tabConstantes[i].pszAnglais));
        EXPECT_EQ(K.sNomFrancais, tabConstantes[i].pszFrancais);
        EXPECT_EQ(K.sNomAnglais, tabConstantes[i].pszAnglais);
        // Rows marked b210 carry flags 0x210; all other rows carry 0x10.
        EXPECT_EQ(K.nDrapeaux, tabConstantes[i].b210 ? 0x210u : 0x10u);
        EXPECT_EQ(K.nType, 8u);
        EXPECT_EQ(K.nValeur, tabConstantes[i].nValeur);
    }

    const struct
    {
        const char16_t* pszFrancais;
        const char16_t* pszAnglais;
        uint32_t nType;
    } tabProprietes[] = {
        {u"RPL.Fichier", u"RPL.File", 18},
        {u"RPL.Op\u00e9ration", u"RPL.Operation", 8},
        {u"RPL.Sens", u"RPL.Direction", 8},
        {u"RPL.Conflit", u"RPL.Conflict", 8},
        {u"RPL.AliasSource", u"RPL.SourceAlias", 18},
        {u"RPL.AliasDestination", u"RPL.TargetAlias", 18},
        {u"RPL.NumOperation", u"RPL.OperationNum", 8},
        {u"RPL.MaxOperation", u"RPL.OperationMax", 8},
    };
    ASSERT_EQ(m_Composante.Proprietes().size(), std::size(tabProprietes));
    for (size_t i = 0; i < std::size(tabProprietes); ++i)
    {
        const stProprieteHote& P = m_Composante.Proprietes()[i];
        EXPECT_EQ(P.sNomFrancais, tabProprietes[i].pszFrancais);
        EXPECT_EQ(P.sNomAnglais, tabProprietes[i].pszAnglais);
        EXPECT_EQ(P.nDrapeaux, 0x10u);
        EXPECT_EQ(P.nType, tabProprietes[i].nType);
        // Indices start at 1, matching pAdressePropriete's range of 1 to 8.
        EXPECT_EQ(P.nIndex, static_cast<int32_t>(i + 1));
    }
}

TEST_F(ComposanteRPLTest, AScriptSetsTheReplicationStateAndReadsTheProperties)
{
    // The master description goes to a folder of the test's own below the device root.
    const std::filesystem::path Dossier =
        std::filesystem::path(PlatformRacineDevice()) / "rplscript";
    // The folder is removed first so the existence check at the end proves this script created it.
    std::filesystem::remove_all(Dossier);
    CScriptHote Script(m_Composante);
    // Each line is echoed. A function's result follows " = ", and any error follows on an indented
    // line. Functions whose return type is 0, such as HRplPass, print no result.
    const std::string sSortie = Script.sExecute(R"(HCreateSubscriberReplica("m.rpm", "abo")
HCreateMasterReplica("\\rplscript\\m.RPM")
HSetReplication(2)
HSetReplication(1)
HSetReplication(0)
HSetReplication(-3)
HRplFilterProcedure("Client", "Filtre")
HRplFilterProcedure("Client", "")
HRplFilterProcedure("Inconnu", "Filtre")
HRplFilterProcedure("", "Filtre")
HRplPass("secret")
HRplPass()
HRplManageFile("Client", 2)
HRplManageFile("Commande", 3, 1)
HRplManageItem("Client", "Nom", 1)
HRplDeclareLink("Commande", "Client", "Client", "IDClient")
HRplDeclareLink("Client", "IDClient", "Commande", "Commande.Nom")
RPL.File
RPL.Operation
RPL.Direction
RPL.Conflict
RPL.SourceAlias
RPL.TargetAlias
RPL.OperationNum
RPL.OperationMax
HRplPass()
RPL.File = "ecrit"
RPL.Operation = 5
RPL.File
RPL.Operation
)");
    // HSetReplication(2) answers -1 and later values answer 0. An empty procedure name is
    // accepted, while an empty file name fails with error 0. Outside a filter procedure the
    // properties read as empty or zero, and assignments report ok without changing what is read
    // back.
    EXPECT_EQ(sSortie, R"(HCreateSubscriberReplica("m.rpm", "abo") = 0
HCreateMasterReplica("\\rplscript\\m.RPM") = true
HSetReplication(2) = -1
HSetReplication(1) = 0
HSetReplication(0) = 0
HSetReplication(-3) = 0
HRplFilterProcedure("Client", "Filtre") = true
HRplFilterProcedure("Client", "") = true
HRplFilterProcedure("Inconnu", "Filtre") = false
  error 180016 (level 3): Le fichier <Inconnu> est inconnu.
HRplFilterProcedure("", "Filtre") = false
  error 0 (level 1): 
HRplPass("secret")
HRplPass()
HRplManageFile("Client", 2)
HRplManageFile("Commande", 3, 1)
HRplManageItem("Client", "Nom", 1)
HRplDeclareLink("Commande", "Client", "Client", "IDClient") = true
HRplDeclareLink("Client", "IDClient", "Commande", "Commande.Nom") = false
  error 180040 (level 2): La rubrique <Commande.Nom> n'appartient pas au fichier <Commande>.
RPL.File = ""
RPL.Operation = 0
RPL.Direction = 0
RPL.Conflict = 0
RPL.SourceAlias = ""
RPL.TargetAlias = ""
RPL.OperationNum = 0
RPL.OperationMax = 0
HRplPass()
RPL.File = "ecrit": ok
RPL.Operation = 5: ok
RPL.File = ""
RPL.Operation = 0
)") << sSortie;
    // The error reached the database context's own error functions.
    EXPECT_EQ(hote::LitObjetErreur(C<void*>(265)).nId, 180040u);
    // The master replica call wrote its file under the device root folder.
    EXPECT_TRUE(std::filesystem::exists(Dossier / "m.RPM"));
    std::filesystem::remove_all(Dossier);
}

TEST_F(ComposanteRPLTest, WithoutADatabaseTheStateFunctionsAnswerFalse)
{
    // With the database closed, HSetReplication(2) answers 0 instead of -1.
    Base().Ferme();
    CScriptHote Script(m_Composante);
    const std::string sSortie = Script.sExecute("HSetReplication(2)\n"
                                                "HRplFilterProcedure(\"Client\", \"Filtre\")\n");
    // Only the first output line is compared exactly. The second is only required to show false
    // followed by an error line.
    EXPECT_EQ(sSortie.substr(0, sSortie.find('\n')), "HSetReplication(2) = 0");
    EXPECT_NE(sSortie.find("HRplFilterProcedure(\"Client\", \"Filtre\") = false\n  error"),
              std::string::npos)
        << sSortie;
}
// The module carries the compiled library universal replication runs: resource 105 of type
// "RT_QZL", in a form the host opens.
TEST_F(ComposanteRPLTest, CarriesTheLibraryTheHostOpens)
{
    ReinitialiseQKE();
    // Zeroed bytes with a pointer at offset 8 to offset 40 and a pointer at offset 16 to offset
    // 216, the result and error areas the host writes into.
    alignas(8) uint8_t tabContexte[300] = {};
    uint8_t* pResultat = tabContexte + 40;
    uint8_t* pErreur = tabContexte + 216;
    std::memcpy(tabContexte + 8, &pResultat, sizeof(pResultat));
    std::memcpy(tabContexte + 16, &pErreur, sizeof(pErreur));
    auto* hModule = reinterpret_cast<stModulePlateforme*>(m_Composante.hGetModule());
    // Resource 106 answers 3 and leaves the library closed. Resource 105 opens it.
    EXPECT_EQ(nQKEOuvreQZLRes(tabContexte, hModule, 106), 3);
    EXPECT_FALSE(EtatQKE().bOuverte);
    EXPECT_EQ(nQKEOuvreQZLRes(tabContexte, hModule, 105), 0);
    EXPECT_TRUE(EtatQKE().bOuverte);
    // Terminates with the same context before resetting the host state.
    QKETerm(tabContexte);
    ReinitialiseQKE();
}
} // namespace
