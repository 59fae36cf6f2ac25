// The library-call client against the host's interface in process: binding, the module-wide use
// of the embedded library, and procedures called with pushed values, their results and errors.
#include "ServeurQKEEssai.h"
#include "common/Pannes.h"

#include <CBibliothequeRPL.h>
#include <ClientQKE.h>

#include <runtime/errors/CXError.h>
#include <runtime/frame/CXServicesHote.h>
#include <runtime/frame/ModuleComposante.h>

#include <host/QKEHote.h>
#include <host/VMHote.h>

#include <platform/Module.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using hote::stValeurHote;

// A procedure of the test library answering a fixed value and keeping its arguments.
void Procedure(const std::u16string& sNom, std::optional<stValeurHote> Reponse,
               std::vector<stValeurHote>* pArguments = nullptr)
{
    // The lambda captures Reponse and pArguments by value, so the vector pointed to must outlive
    // every call. An empty Reponse leaves Retour empty. Tests declare a name again to change its
    // answer.
    hote::DeclareProcedureQZL(sNom, [=](const std::vector<stValeurHote>& tab,
                                        std::optional<stValeurHote>& Retour, std::u16string&) {
        if (pArguments != nullptr)
            *pArguments = tab;
        Retour = Reponse;
        return true;
    });
}

class ClientQKETest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Host library state and the journal are cleared so each test's traces and counters start
        // from zero.
        hote::ReinitialiseQKE();
        Journal().clear();
        // The host services the component would get from Execution 3985: this program is the
        // host module here.
        m_pServices = new CXServicesHote;
        // GetModuleHandleW(nullptr) is the running executable's module. The services bind to entry
        // points in this test program.
        ASSERT_TRUE(m_pServices->bLie(GetModuleHandleW(nullptr)));
        // The previous services pointer is kept so TearDown can restore it.
        m_pAncien = gstModule.pServicesHote;
        gstModule.pServicesHote = m_pServices;
    }
    void TearDown() override
    {
        // Returns the fixture's own use. A flag still false gives nothing back, as the repeated
        // give-back in the two-users test shows.
        RendUsageBibliotheque(m_bUsage);
        TermineQKE();
        gstModule.pServicesHote = m_pAncien;
        delete m_pServices;
        hote::ReinitialiseQKE();
    }
    static std::vector<std::string>& Journal() { return hote::CVMHote::Instance().Journal(); }
    // Keeps only journal lines that begin with "QKE " or "QK_SetParam". rfind with position 0 is a
    // prefix test.
    static std::vector<std::string> LignesQKE()
    {
        std::vector<std::string> tab;
        for (const std::string& s : Journal())
        {
            if (s.rfind("QKE ", 0) == 0 || s.rfind("QK_SetParam", 0) == 0)
                tab.push_back(s);
        }
        return tab;
    }

    CXServicesHote* m_pServices = nullptr;
    CXServicesHote* m_pAncien = nullptr;
    bool m_bUsage = false;
};

TEST_F(ClientQKETest, BindsTheHostEntryPointsOrSaysWhatIsMissing)
{
    struct stCas
    {
        const char* pszCas;
        // Names the entry-point lookup made to fail; 0 means no failure.
        long nSymbole; // the lookup that fails (1: nQKEInitEx), 0 none
        eModePanne nMode;
        // The value the host's nQKEInitEx answers in this case.
        int32_t nReponseInit;
        int32_t nAttendu;
        // How many times the host saw initialisation, and how many times termination.
        int nInits;
        int nTermes;
    };
    // A missing nQKESetPECallback still gets one init and then one termination. A missing
    // nQKEEmpile gets an init but no termination. A refusal code, 7, is passed back unchanged.
    const stCas tabCas[] = {
        {"everything there", 0, PANNE_UNE_FOIS, 0, 0, 1, 0},
        {"no nQKEInitEx", 1, PANNE_UNE_FOIS, 0, 1, 0, 0},
        {"no nQKESetPECallback, the last required", 40, PANNE_UNE_FOIS, 0, 1, 1, 1},
        {"no nQKEEmpile", 14, PANNE_UNE_FOIS, 0, 1, 1, 0},
        {"neither optional name", 41, PANNE_PERSISTANTE, 0, 0, 1, 0},
        {"nQKEInitEx refuses", 0, PANNE_UNE_FOIS, 7, 7, 1, 0},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        hote::ReinitialiseQKE();
        hote::FixeReponseInitQKE(Cas.nReponseInit);
        int32_t nReponse;
        {
            // The guard lives in this block, so the induced failure ends before TermineQKE and the
            // next case.
            std::unique_ptr<CGardePanne> pPanne;
            if (Cas.nSymbole != 0)
                pPanne = std::make_unique<CGardePanne>(PANNE_SYMBOLE, Cas.nSymbole, Cas.nMode);
            nReponse = nLieQKE(GetModuleHandleW(nullptr), 0, u"\\Program Files\\App\\a.qzl", 0);
        }
        EXPECT_EQ(nReponse, Cas.nAttendu);
        EXPECT_EQ(bQKELie(), Cas.nAttendu == 0);
        EXPECT_EQ(hote::EtatQKE().nInits, Cas.nInits);
        EXPECT_EQ(hote::EtatQKE().nTermes, Cas.nTermes);
        const stContexteQKE& C = ContexteQKE();
        // In every case, failed ones included, the result and error pointers point at the
        // context's own arrays.
        EXPECT_EQ(C.pResultat, C.tabResultat);
        EXPECT_EQ(C.pErreur, C.tabErreur);
        if (Cas.nAttendu == 0)
        {
            // Markers and version are only checked when binding succeeded.
            EXPECT_EQ(C.nMarqueur, 0xDEDE);
            EXPECT_EQ(C.nVersion, 14);
            EXPECT_EQ(C.nMarqueurFin, 0xF1F1);
        }
        TermineQKE();
    }
    // A null module answers 2.
    EXPECT_EQ(nLieQKE(nullptr, 0, nullptr, 0), 2);
    const auto& J = Journal();
    // The initialisation received the folder of the path given to nLieQKE, without "a.qzl".
    EXPECT_NE(std::find(J.begin(), J.end(), "QKE nQKEInitEx \"\\Program Files\\App\""), J.end());
}

TEST_F(ClientQKETest, TwoUsersOpenTheLibraryOnceAndTheLastEndsIt)
{
    bool bPremier = false;
    bool bSecond = false;
    PrendUsageBibliotheque(bPremier);
    // Taking a second use with the same flag does not add one; the count below is 2, not 3.
    PrendUsageBibliotheque(bPremier); // a user holds one use only
    PrendUsageBibliotheque(bSecond);
    EXPECT_EQ(nUsagesBibliotheque(), 2);
    // Only the first use binds and opens: one init with an empty path, one parameter set, and
    // resource 105 opened.
    const std::vector<std::string> tabOuverture = {"QKE nQKEInitEx \"\"", "QK_SetParam 1015 1",
                                                   "QKE nQKEOuvreQZLRes 105"};
    EXPECT_EQ(LignesQKE(), tabOuverture);
    EXPECT_TRUE(hote::EtatQKE().bOuverte);

    // Releasing the first of two uses does not terminate the library.
    RendUsageBibliotheque(bPremier);
    EXPECT_EQ(hote::EtatQKE().nTermes, 0);
    RendUsageBibliotheque(bSecond);
    // The second give-back with the same flag does nothing, so terminations stay at 1.
    RendUsageBibliotheque(bSecond);
    EXPECT_EQ(hote::EtatQKE().nTermes, 1);
    EXPECT_FALSE(bQKELie());

    // The next use binds and opens again.
    PrendUsageBibliotheque(m_bUsage);
    // A use taken after the last one ended binds and opens a second time.
    EXPECT_EQ(hote::EtatQKE().nInits, 2);
    EXPECT_EQ(hote::EtatQKE().nOuvertures, 2);
}

TEST_F(ClientQKETest, ProceduresReceiveTheirValuesInOrderAndTheCountOfThem)
{
    PrendUsageBibliotheque(m_bUsage);
    std::vector<stValeurHote> tabArguments;
    Procedure(u"GetRPL", hote::ValeurEntier(1), &tabArguments);
    CBibliothequeRPL Bibliotheque;
    Bibliotheque.m_nHandle = 7;
    // The journal is cleared so the trace holds only this call's pushes.
    Journal().clear();
    CXError* pErreur = new CXError;
    // One reference is taken here and dropped by the Libere at the end.
    pErreur->AjouteReference();
    EXPECT_TRUE(Bibliotheque.bGetRPL(u"12", u"\\Rep\\", u"Clients", pErreur));
    // The procedure name and 10 are pushed before the handle and the three texts. nQKEAppelle
    // receives 6, the number of pushes, while the procedure itself sees only four values, handle
    // first.
    const std::vector<std::string> tabTrace = {
        "QKE nQKEEmpile 5 GetRPL", "QKE nQKEEmpile 2 10",      "QKE nQKEEmpile 2 7",
        "QKE nQKEEmpile 5 12",     "QKE nQKEEmpile 5 \\Rep\\", "QKE nQKEEmpile 5 Clients",
        "QKE nQKEAppelle 6"};
    EXPECT_EQ(LignesQKE(), tabTrace);
    ASSERT_EQ(tabArguments.size(), 4u);
    EXPECT_EQ(tabArguments[0].nEntier, 7);
    EXPECT_EQ(tabArguments[3].sTexte, u"Clients");

    // nNew has no handle: the name, 10 and nothing else.
    Procedure(u"nNew", hote::ValeurEntier(5));
    Journal().clear();
    EXPECT_TRUE(Bibliotheque.bNew(pErreur));
    // nNew's answer becomes the handle used by later calls.
    EXPECT_EQ(Bibliotheque.m_nHandle, 5);
    EXPECT_EQ(LignesQKE().back(), "QKE nQKEAppelle 2");

    // The subscriber number is written from the low 32 bits of the 8-byte answer.
    Procedure(u"nAbonne", hote::ValeurEntier(0x10000002All));
    CXChaineW sNumero;
    EXPECT_TRUE(Bibliotheque.bAbonne(u"Clients", sNumero, pErreur));
    EXPECT_EQ(std::u16string(sNumero.pszGet()), u"42");

    Procedure(u"sGetRPA", hote::ValeurTexte(u"\\Rep\\a.RPA"));
    CXChaineW sChemin;
    EXPECT_TRUE(Bibliotheque.bGetRPA(u"u1", u"\\Rep\\", sChemin, pErreur));
    EXPECT_EQ(std::u16string(sChemin.pszGet()), u"\\Rep\\a.RPA");
    pErreur->Libere();
}

TEST_F(ClientQKETest, FailuresBecomeErrorsAndNoStaleResultIsRead)
{
    CBibliothequeRPL Bibliotheque;
    Bibliotheque.m_nHandle = 3;
    CXError* pErreur = new CXError;
    pErreur->AjouteReference();
    // Every failure is expected at the grave level, and only the beginning of the message is
    // compared.
    const auto Verifie = [&](uint32_t nId, const std::u16string& sDebutMessage) {
        EXPECT_EQ(pErreur->nGetIdErreur(), nId);
        EXPECT_EQ(pErreur->nGetNiveau(), NIVEAU_ERREUR_GRAVE);
        EXPECT_EQ(std::u16string(pErreur->pszGetMessage()).substr(0, sDebutMessage.size()),
                  sDebutMessage);
    };

    // Not bound: a failed call with our own text, nothing reaches the host.
    Procedure(u"bInit", hote::ValeurEntier(1));
    // No use of the library has been taken yet, so the call fails locally and nothing is
    // journaled.
    EXPECT_FALSE(Bibliotheque.bInit(pErreur));
    Verifie(QKE_NON_LIE, u"La bibliothèque de réplication");
    EXPECT_TRUE(LignesQKE().empty());

    // Bound, but the library could not be opened: the same.
    {
        // Opening the resource fails during the take. Binding happens but the library stays
        // closed, which gives the same error as being unbound.
        CGardePanne Panne(PANNE_RESSOURCE, 1);
        PrendUsageBibliotheque(m_bUsage);
    }
    EXPECT_FALSE(Bibliotheque.bInit(pErreur));
    Verifie(QKE_NON_LIE, u"La bibliothèque de réplication");
    RendUsageBibliotheque(m_bUsage);

    // A normal use is taken, so the remaining calls reach the procedures.
    PrendUsageBibliotheque(m_bUsage);
    // A procedure answering its failure value: the library's own error is loaded.
    Procedure(u"bInit", hote::ValeurEntier(0));
    Procedure(u"nGetCodeErreur", hote::ValeurEntier(4711));
    Procedure(u"sGetMessageErreur", hote::ValeurTexte(u"Utilisateur inconnu"));
    // A false answer makes the client fetch the library's error code and message through two
    // further procedures.
    EXPECT_FALSE(Bibliotheque.bInit(pErreur));
    Verifie(4711, u"Utilisateur inconnu");
    Procedure(u"VerifieRPA", hote::ValeurEntier(0));
    // A zero answer from VerifieRPA loads the same library error, and the 0 is returned.
    EXPECT_EQ(Bibliotheque.nVerifieRPA(u"u1", pErreur), 0);
    Verifie(4711, u"Utilisateur inconnu");

    // A call that fails as a call: the error record's code and text, then the interface resumes.
    hote::DeclareProcedureQZL(u"UploadRPA", [](const std::vector<stValeurHote>&,
                                               std::optional<stValeurHote>&, std::u16string& s) {
        s = u"server gone";
        return false;
    });
    // A call that fails as a call gives error 1, with the procedure name before the host's text.
    EXPECT_FALSE(Bibliotheque.bUploadRPA(u"u1", u"\\Rep\\b.RPA", pErreur));
    Verifie(1, u"UploadRPA: server gone");
    // The interface is resumed once, and its error code is back to 0 afterwards.
    EXPECT_EQ(hote::EtatQKE().nReprises, 1);
    EXPECT_EQ(nCodeErreurQKE(), 0);
    EXPECT_EQ(Bibliotheque.nVerifieRPA(u"u1", pErreur), 0); // the interface works again

    // An unknown procedure, and a failed call of the error loader.
    EXPECT_FALSE(Bibliotheque.bVideParametreFiltre(pErreur));
    Verifie(2, u"unknown procedure VideParametreFiltre");
    Procedure(u"GenererRPA", hote::ValeurEntier(0));
    // A null handler removes nGetCodeErreur. GenererRPA's failure answer then makes the error
    // loader fail, and it is the loader's own error that is reported.
    hote::DeclareProcedureQZL(u"nGetCodeErreur", nullptr);
    EXPECT_FALSE(Bibliotheque.bGenererRPA(u"u1", pErreur));
    Verifie(2, u"unknown procedure nGetCodeErreur");
    pErreur->Libere();
}
TEST_F(ClientQKETest, TheServerSeesEachProcedureWithItsArgumentsInOrder)
{
    essai::stServeurEssai Serveur;
    // The test server answers the procedures and records each call with its arguments.
    Serveur.Declare();
    PrendUsageBibliotheque(m_bUsage);
    CXError* pErreur = new CXError;
    pErreur->AjouteReference();
    CBibliothequeRPL B;
    // The three texts are sent by bInit after the handle, as the recorded call shows.
    B.m_sTexte1 = u"http://srv";
    B.m_sTexte2 = u"jean";
    B.m_sTexte3 = u"pw";
    const char16_t* pszRep = u"\\Rep\\Clients\\";
    CXChaineW sNumero;
    CXChaineW sChemin;
    ASSERT_TRUE(B.bNew(pErreur));
    // The handle returned by the server's nNew, prefixed with # in every later recorded call.
    EXPECT_EQ(B.m_nHandle, 1);
    EXPECT_TRUE(B.bInit(pErreur));
    EXPECT_TRUE(B.bVideParametreFiltre(pErreur));
    EXPECT_TRUE(B.bAjouteParametreFiltre(u"<>", u"Lyon", pErreur));
    EXPECT_TRUE(B.bAjouteParametreFiltre(u"<>", u"Paris", pErreur));
    EXPECT_TRUE(B.bAbonne(u"Clients", sNumero, pErreur));
    // The subscriber number 42 obtained from nAbonne is passed on as text.
    EXPECT_TRUE(B.bGetRPL(sNumero, pszRep, u"Clients", pErreur));
    EXPECT_TRUE(B.bGenererRPA(sNumero, pErreur));
    EXPECT_EQ(B.nVerifieRPA(u"jean", pErreur), 1);
    EXPECT_TRUE(B.bGetRPA(u"jean", pszRep, sChemin, pErreur));
    EXPECT_EQ(std::u16string(sChemin.pszGet()), u"\\Rep\\Clients\\serveur.RPA");
    EXPECT_TRUE(B.bUploadRPA(u"jean", u"\\Rep\\Clients\\abonne.RPA", pErreur));
    // Each line records the procedure name, then the handle, then its own arguments in the order
    // given.
    const std::vector<std::u16string> tabAttendus = {
        u"nNew()",
        u"bInit(#1|http://srv|jean|pw)",
        u"VideParametreFiltre(#1)",
        u"AjouteParametreFiltre(#1|<>|Lyon)",
        u"AjouteParametreFiltre(#1|<>|Paris)",
        u"nAbonne(#1|Clients)",
        u"GetRPL(#1|42|\\Rep\\Clients\\|Clients)",
        u"GenererRPA(#1|42)",
        u"VerifieRPA(#1|jean)",
        u"sGetRPA(#1|jean|\\Rep\\Clients\\)",
        u"UploadRPA(#1|jean|\\Rep\\Clients\\abonne.RPA)",
    };
    EXPECT_EQ(Serveur.tabAppels, tabAttendus);
    // Filter parameters are recorded as operator=value, in the order they were added.
    EXPECT_EQ(Serveur.tabFiltres, (std::vector<std::u16string>{u"<>=Lyon", u"<>=Paris"}));

    // Another user: bInit answers false and the server's own error is loaded.
    B.m_sTexte2 = u"paul";
    // The server refuses this user. Its own error code, 7, and its message are loaded.
    EXPECT_FALSE(B.bInit(pErreur));
    EXPECT_EQ(pErreur->nGetIdErreur(), 7u);
    EXPECT_EQ(std::u16string(pErreur->pszGetMessage()), u"unknown user");
    pErreur->Libere();
}
} // namespace
