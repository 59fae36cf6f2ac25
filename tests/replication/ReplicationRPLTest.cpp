// Replication end to end through the host stand-in and the component's language functions: a
// master and two subscribers, each on its own SQLite database and folder, exchange files carried
// from one folder to the other; data compared row by row.
#include "SitesRPLEssai.h"

#include <platform/DeviceRoot.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace hote;
using namespace essai_rpl;
namespace fs = std::filesystem;

namespace
{

TEST_F(ReplicationRPLTest, AMasterAndTwoSubscribersStayInStep)
{
    Client(m_M, u"c1", u"Dupont");
    Client(m_M, u"c2", u"Martin");
    Commande(m_M, 10, u"c1");
    Ligne(m_M, u"10-1", 10);
    Cree({&m_S1, &m_S2});
    // The first exchange creates the subscriber's synchronisation file and brings every record.
    Echange(m_M, m_S1);
    Echange(m_M, m_S2);
    const std::string sDepart = sDonnees(m_M);
    EXPECT_EQ(sDepart, "Client: c1/Dupont c2/Martin\nCommande: 10/c1\nLigne: 10-1/10\n");
    EXPECT_EQ(sDonnees(m_S1), sDepart);
    EXPECT_EQ(sDonnees(m_S2), sDepart);
    // Only the moveable's synchronisation files remain, one per side.
    EXPECT_TRUE(fs::exists(Reel(m_S1) / "s1_A_000.syn"));
    EXPECT_TRUE(fs::exists(Reel(m_M) / "s1_M_001.syn"));
    EXPECT_FALSE(fs::exists(Reel(m_M) / "s1_M_000.syn"));

    // Edits on every side: additions, a modification, deletions.
    Client(m_S1, u"c3", u"Durand");
    Supprime(m_S1, u"Ligne", Texte(u"10-1"));
    Client(m_M, u"c2", u"Martine");
    Commande(m_S2, 11, u"c2");
    Supprime(m_M, u"Client", Texte(u"c1"));
    Supprime(m_M, u"Commande", Entier(10));
    Echange(m_S1, m_M);
    Echange(m_S2, m_M);
    Echange(m_M, m_S1);
    Echange(m_M, m_S2);
    const std::string sFin = "Client: c2/Martine c3/Durand\nCommande: 11/c2\nLigne:\n";
    EXPECT_EQ(sDonnees(m_M), sFin);
    EXPECT_EQ(sDonnees(m_S1), sFin);
    EXPECT_EQ(sDonnees(m_S2), sFin);
    // A round with nothing changed moves nothing.
    Echange(m_S1, m_M);
    Echange(m_M, m_S1);
    EXPECT_EQ(sDonnees(m_M), sFin);
    EXPECT_EQ(sDonnees(m_S1), sFin);
}

TEST_F(ReplicationRPLTest, ConflictsEachWayUnderEachPolicy)
{
    struct stCas
    {
        int32_t nPolitique;
        bool bMaitreDAbord; // the master's exchange is applied first
        bool bAbonnePlusRecent;
        const char* pszGagnant;
    };
    const stCas tabCas[] = {
        {1, true, true, "maitre"},   {1, false, true, "maitre"}, {2, true, false, "abonne"},
        {2, false, false, "abonne"}, {3, true, true, "abonne"},  {3, false, false, "maitre"},
    };
    int nCas = 0;
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE("policy " + std::to_string(Cas.nPolitique) +
                     (Cas.bMaitreDAbord ? ", master first" : ", subscriber first"));
        // Each case on a fresh pair of databases and folders.
        Repart(Cas.nPolitique);
        Client(m_M, u"c1", u"depart");
        Cree({&m_S1});
        Echange(m_M, m_S1);
        Echange(m_S1, m_M);
        if (Cas.bAbonnePlusRecent)
            Client(m_M, u"c1", u"maitre");
        Client(m_S1, u"c1", u"abonne");
        if (!Cas.bAbonnePlusRecent)
            Client(m_M, u"c1", u"maitre");
        const std::u16string sVersAbonne = Transportable(m_M, m_S1, u"s1");
        const std::u16string sVersMaitre = Transportable(m_S1, m_M, u"s1");
        ASSERT_FALSE(sVersAbonne.empty() || sVersMaitre.empty()) << sErreur();
        if (Cas.bMaitreDAbord)
        {
            ASSERT_TRUE(bSynchronise(m_S1, sVersAbonne)) << sErreur();
            ASSERT_TRUE(bSynchronise(m_M, sVersMaitre)) << sErreur();
        }
        else
        {
            ASSERT_TRUE(bSynchronise(m_M, sVersMaitre)) << sErreur();
            ASSERT_TRUE(bSynchronise(m_S1, sVersAbonne)) << sErreur();
        }
        Echange(m_M, m_S1);
        Echange(m_S1, m_M);
        const std::string sAttendu = std::string("Client: c1/") + Cas.pszGagnant + "\n";
        EXPECT_EQ(sDonnees(m_M).substr(0, sAttendu.size()), sAttendu) << sDonnees(m_M);
        EXPECT_EQ(sDonnees(m_S1), sDonnees(m_M));
        ++nCas;
    }
    EXPECT_EQ(nCas, 6);
}

TEST_F(ReplicationRPLTest, ARecordWhoseKeyChangedArrivesChangedEachWayUnderEachPolicy)
{
    for (int32_t nPolitique : {1, 2, 3})
    {
        SCOPED_TRACE("policy " + std::to_string(nPolitique));
        ClientsIdentifies(nPolitique);
        Recode(m_S1, u"c1", u"c9");
        Echange(m_S1, m_M);
        EXPECT_EQ(sDonnees(m_M), "Client: c2/Martin c9/Dupont\nCommande: 10/1\nLigne:\n");
        EXPECT_EQ(sIdentifiants(m_M), "c2=2 c9=1 10>1 ");
        Recode(m_M, u"c2", u"c0");
        Echange(m_M, m_S1);
        EXPECT_EQ(sDonnees(m_S1), "Client: c0/Martin c9/Dupont\nCommande: 10/1\nLigne:\n");
        EXPECT_EQ(sIdentifiants(m_S1), "c0=2 c9=1 10>1 ");
        // Nothing left to send either way.
        Echange(m_S1, m_M);
        Echange(m_M, m_S1);
        EXPECT_EQ(sDonnees(m_M), sDonnees(m_S1));

        // A new code at the subscriber meets a new name at the master: the policy keeps one
        // version of the one record on both sides.
        Recode(m_S1, u"c9", u"c8");
        Client(m_M, u"c9", u"Dupuis");
        Echange(m_S1, m_M);
        Echange(m_M, m_S1);
        Echange(m_S1, m_M);
        const char* pszAttendu =
            nPolitique == 2 ? "Client: c0/Martin c8/Dupont\n" : "Client: c0/Martin c9/Dupuis\n";
        EXPECT_EQ(sDonnees(m_M), pszAttendu + std::string("Commande: 10/1\nLigne:\n"));
        EXPECT_EQ(sDonnees(m_S1), sDonnees(m_M));
        EXPECT_EQ(sIdentifiants(m_S1), sIdentifiants(m_M));
    }
}

TEST_F(ReplicationRPLTest, TheMasterAndItsSubscribersAddingInTurnNeverShareAnIdentifier)
{
    m_pszSchema = SCHEMA_IDENTIFIANT.c_str();
    Repart(3);
    Client(m_M, u"m0", u"avant");
    Cree({&m_S1, &m_S2});
    Echange(m_M, m_S1);
    Echange(m_M, m_S2);
    // Each side adds once the other's last addition has reached it.
    for (int i = 1; i <= 2; ++i)
    {
        const std::u16string sRang = PlatformDepuisUtf8(std::to_string(i));
        Client(m_S1, (u"a" + sRang).c_str(), u"s1");
        Echange(m_S1, m_M);
        Client(m_M, (u"m" + sRang).c_str(), u"maitre");
        Echange(m_M, m_S2);
        Client(m_S2, (u"b" + sRang).c_str(), u"s2");
        Echange(m_S2, m_M);
        Client(m_M, (u"n" + sRang).c_str(), u"maitre");
        Echange(m_M, m_S1);
    }
    Echange(m_M, m_S2);
    const std::string sMaitre = sIdentifiants(m_M);
    EXPECT_EQ(sIdentifiants(m_S1), sMaitre);
    EXPECT_EQ(sIdentifiants(m_S2), sMaitre);
    // Nine records, nine identifiers, each from the range of the side that added it.
    std::vector<int64_t> tabIdentifiants;
    std::istringstream Flux(sMaitre);
    for (std::string sMot; Flux >> sMot && sMot.find('=') != std::string::npos;)
    {
        const int64_t nId = std::stoll(sMot.substr(sMot.find('=') + 1));
        tabIdentifiants.push_back(nId);
        // The master's range is [0, 1e9), the subscribers' the next two spans.
        EXPECT_EQ(nId / 1000000000, sMot[0] == 'a' ? 1 : sMot[0] == 'b' ? 2 : 0) << sMot;
    }
    ASSERT_EQ(tabIdentifiants.size(), 9u) << sMaitre;
    std::sort(tabIdentifiants.begin(), tabIdentifiants.end());
    EXPECT_EQ(std::adjacent_find(tabIdentifiants.begin(), tabIdentifiants.end()),
              tabIdentifiants.end())
        << sMaitre;
}

TEST_F(ReplicationRPLTest, AKeyChangeInterruptedAtAnyStepIsAppliedByTheNextSynchronisation)
{
    int nEchecs = 0;
    for (int nSlot : {97, 130, 250, 260, 403})
    {
        for (long nEtape = 1; nEtape <= 3; ++nEtape)
        {
            SCOPED_TRACE("slot " + std::to_string(nSlot) + " step " + std::to_string(nEtape));
            ClientsIdentifies(3);
            Recode(m_S1, u"c1", u"c9");
            const std::u16string sEchange = Transportable(m_S1, m_M, u"s1");
            ASSERT_FALSE(sEchange.empty()) << sErreur();
            Ouvre(m_M);
            Base().ArmePanne(nSlot, nEtape, false);
            const bool bReussi = bSynchronise(m_M, sEchange);
            Base().DesarmePannes();
            // The same exchange applied again converges.
            if (!bReussi)
            {
                ++nEchecs;
                ASSERT_TRUE(bSynchronise(m_M, sEchange)) << sErreur();
            }
            EXPECT_EQ(sIdentifiants(m_M), "c2=2 c9=1 10>1 ");
        }
    }
    // The failures reached the application.
    EXPECT_GT(nEchecs, 5);
}

TEST_F(ReplicationRPLTest, ALostExchangeIsMadeGoodByTheNext)
{
    Client(m_M, u"c1", u"Dupont");
    Client(m_M, u"c2", u"Martin");
    Cree({&m_S1});
    Echange(m_M, m_S1);
    Echange(m_S1, m_M);
    Client(m_M, u"c3", u"Durand");
    Supprime(m_M, u"Client", Texte(u"c1"));
    const std::u16string sPerdu = Transportable(m_M, m_S1, u"s1");
    ASSERT_FALSE(sPerdu.empty());
    fs::remove(Reel(m_S1) / PlatformVersUtf8(sPerdu.substr(sPerdu.rfind(u'\\') + 1)));
    Client(m_M, u"c2", u"Martine");
    Echange(m_M, m_S1);
    EXPECT_EQ(sDonnees(m_S1), "Client: c2/Martine c3/Durand\nCommande:\nLigne:\n");
    EXPECT_EQ(sDonnees(m_S1), sDonnees(m_M));
}

// Short scripts of edits and exchanges between the master and a subscriber, from a subscriber
// that received the master's c1: "M+c2=b" writes client c2 named b at the master, "S-c2"
// deletes it at the subscriber, "M>c2=c9" gives it the code c9, "MS" is an exchange from the
// master applied at the subscriber, "MS~" one made and lost. Three closing rounds follow; both
// sides must then hold what the script leads to.
TEST_F(ReplicationRPLTest, ScriptedSequencesLoseNoChangeAndBringNothingBack)
{
    struct stCas
    {
        int32_t nPolitique;
        const char* pszEtapes;
        const char* pszClients;
    };
    const stCas tabCas[] = {
        // A deletion after the partner received the record but before it acknowledged it.
        {1, "S+c2=b SM S-c2 SM", " c1/a"},
        {3, "SM M+c2=b MS M>c2=c9 MS", " c1/a c9/b"},
        // Deletions made before the subscriber's first exchange.
        {1, "M+c2=b MS M-c2 MS", " c1/a"},
        {2, "M-c1 MS~ M+c2=b MS", " c2/b"},
        // A record sent twice: the change made in between at the receiver stays.
        {1, "SM M+c1=m MS S+c1=s MS", " c1/s"},
        {2, "SM S+c1=s SM M+c1=m SM", " c1/m"},
        // ... and a record deleted in between does not come back.
        {1, "SM M+c2=b MS S-c2 MS", " c1/a"},
        {2, "SM M+c2=b MS S-c2 MS", " c1/a"},
        {3, "SM M+c2=b MS S-c2 MS", " c1/a"},
        {1, "SM S+c2=b SM M-c2 SM", " c1/a"},
        {2, "SM S+c2=b SM M-c2 SM", " c1/a"},
        {3, "SM S+c2=b SM M-c2 SM", " c1/a"},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE("policy " + std::to_string(Cas.nPolitique) + ": " + Cas.pszEtapes);
        Repart(Cas.nPolitique);
        Client(m_M, u"c1", u"a");
        Cree({&m_S1});
        Echange(m_M, m_S1);
        std::string sEtapes = Cas.pszEtapes;
        for (int i = 0; i < 3; ++i)
            sEtapes += " SM MS";
        size_t n = 0;
        while (n < sEtapes.size())
        {
            const size_t nFin = std::min(sEtapes.find(' ', n), sEtapes.size());
            const std::string e = sEtapes.substr(n, nFin - n);
            n = nFin + 1;
            stSite& Site = e[0] == 'M' ? m_M : m_S1;
            stSite& Autre = e[0] == 'M' ? m_S1 : m_M;
            const std::u16string sCle = PlatformDepuisUtf8(e.substr(2, 2));
            const std::u16string sValeur = e.size() > 5 ? PlatformDepuisUtf8(e.substr(5)) : u"";
            if (e == "MS" || e == "SM")
                Echange(Site, Autre);
            else if (e == "MS~" || e == "SM~")
                ASSERT_FALSE(Transportable(Site, Autre, u"s1").empty()) << sErreur();
            else if (e[1] == '+')
                Client(Site, sCle.c_str(), sValeur.c_str());
            else if (e[1] == '-')
                Supprime(Site, u"Client", Texte(sCle.c_str()));
            else if (e[1] == '>')
                Recode(Site, sCle.c_str(), sValeur.c_str());
            if (e.back() == '~')
            {
                // Lost on the way.
                for (const auto& f : fs::directory_iterator(Reel(Autre)))
                {
                    if (f.path().extension() == ".RPA")
                        fs::remove(f.path());
                }
            }
        }
        const std::string sAttendu =
            std::string("Client:") + Cas.pszClients + "\nCommande:\nLigne:\n";
        EXPECT_EQ(sDonnees(m_M), sAttendu);
        EXPECT_EQ(sDonnees(m_S1), sAttendu);
    }
}

TEST_F(ReplicationRPLTest, ARecreatedSubscriberStartsAgainFromTheMaster)
{
    Client(m_M, u"c1", u"Dupont");
    Cree({&m_S1, &m_S2});
    Echange(m_M, m_S2);
    Echange(m_S2, m_M);
    // s1 never received anything: its synchronisation file stays.
    Ouvre(m_M);
    fs::remove(Reel(m_S1) / "Replica_s1.RPL");
    EXPECT_GT(Appel(u"HRecreateSubscriberReplica",
                    {Texte(m_M.sDescription.c_str()), Texte(sDevice(m_S1).c_str()), Texte(u"s1")})
                  .nEntier,
              0)
        << sErreur();
    EXPECT_TRUE(fs::exists(Reel(m_M) / "s1_M_000.syn"));
    // ... and its description is a new subscriber's: its first exchange is checked as one.
    {
        std::ifstream Description(Reel(m_S1) / "Replica_s1.RPL", std::ios::binary);
        const std::string s((std::istreambuf_iterator<char>(Description)),
                            std::istreambuf_iterator<char>());
        EXPECT_EQ(s.find("RECREE ="), std::string::npos) << s;
    }
    // s2's device is lost: recreated over an empty database, it receives everything again.
    Client(m_M, u"c2", u"Martin");
    Base().Ferme();
    m_pOuvert = nullptr;
    std::remove(m_S2.sBase.c_str());
    fs::remove_all(Reel(m_S2));
    fs::create_directories(Reel(m_S2));
    Ouvre(m_M);
    const auto R =
        Appel(u"HRecreateSubscriberReplica",
              {Texte(m_M.sDescription.c_str()), Texte(sDevice(m_S2).c_str()), Texte(u"s2")});
    EXPECT_GT(R.nEntier, 0) << sErreur();
    EXPECT_TRUE(fs::exists(Reel(m_M) / "s2_M_000.syn"));
    EXPECT_FALSE(fs::exists(Reel(m_M) / "s2_M_002.syn"));
    // The description keeps the rebuilt file's time, which the master's next exchanges
    // acknowledge: the clock's time at the call.
    std::ifstream Description(Reel(m_S2) / "Replica_s2.RPL", std::ios::binary);
    const std::string sDescription((std::istreambuf_iterator<char>(Description)),
                                   std::istreambuf_iterator<char>());
    EXPECT_NE(sDescription.find("RECREE = 1\r\nRECREETEMPS = " + std::to_string(m_nHeure) + "\r\n"),
              std::string::npos)
        << sDescription;
    Echange(m_M, m_S2);
    EXPECT_EQ(sDonnees(m_S2), sDonnees(m_M));
    EXPECT_EQ(Appel(u"HRecreateSubscriberReplica",
                    {Texte(m_M.sDescription.c_str()), Texte(sDevice(m_S2).c_str()), Texte(u"x")})
                  .nEntier,
              0);
    EXPECT_EQ(nErreur(), 180015u);
}

TEST_F(ReplicationRPLTest, LinkedFilesSendTheRecordsOfTheRecordsSentOverTwoExchanges)
{
    Client(m_M, u"c1", u"Dupont");
    Client(m_M, u"c2", u"Martin");
    Commande(m_M, 10, u"c1");
    Commande(m_M, 11, u"c2");
    Commande(m_M, 12, u"zz"); // refers to no client: never sent
    Ligne(m_M, u"10-1", 10);
    Ligne(m_M, u"11-1", 11);
    Ligne(m_M, u"12-1", 12);
    Cree({&m_S1});
    Ouvre(m_M);
    ASSERT_EQ(Appel(u"HRplDeclareLink",
                    {Texte(u"Commande"), Texte(u"Numero"), Texte(u"Ligne"), Texte(u"Numero")})
                  .nEntier,
              1);
    ASSERT_EQ(Appel(u"HRplDeclareLink",
                    {Texte(u"Client"), Texte(u"Code"), Texte(u"Commande"), Texte(u"Client")})
                  .nEntier,
              1);
    const std::string sLies =
        "Client: c1/Dupont c2/Martin\nCommande: 10/c1 11/c2\nLigne: 10-1/10 11-1/11\n";
    Echange(m_M, m_S1);
    EXPECT_EQ(sDonnees(m_S1), sLies);
    // The second exchange sends what changed and deletes nothing of the lines.
    Ligne(m_M, u"10-2", 10);
    Echange(m_M, m_S1);
    EXPECT_EQ(
        sDonnees(m_S1),
        "Client: c1/Dupont c2/Martin\nCommande: 10/c1 11/c2\nLigne: 10-1/10 10-2/10 11-1/11\n");
}

TEST_F(ReplicationRPLTest, FilterProceduresSkipRecordsAndCannotChangeTheState)
{
    Client(m_M, u"c1", u"Dupont");
    Client(m_M, u"c2", u"Martin");
    Cree({&m_S1});
    std::vector<int64_t> tabModes;
    DeclareProcedure(u"SansC2", [&](const std::vector<stValeurHote>&,
                                    std::optional<stValeurHote>& Retour, std::u16string&) {
        // The procedure tries to change the replication state: refused, the walk goes on.
        tabModes.push_back(AppelleFonction(m_Composante, u"HSetReplication", {Entier(2)}).nEntier);
        stValeurHote v;
        v.nGenre = stValeurHote::BOOLEEN;
        v.nEntier = sLit(u"Client", u"Code") != "c2" ? 1 : 0;
        Retour = v;
        return true;
    });
    Ouvre(m_M);
    ASSERT_EQ(Appel(u"HRplFilterProcedure", {Texte(u"Client"), Texte(u"SansC2")}).nEntier, 1);
    Echange(m_M, m_S1);
    // Two records collected on the master, the one sent applied on the subscriber.
    EXPECT_EQ(tabModes, (std::vector<int64_t>{0, 0, 0}));
    EXPECT_EQ(sDonnees(m_S1), "Client: c1/Dupont\nCommande:\nLigne:\n");
    // The skipped record comes once the procedure lets it through.
    Ouvre(m_M);
    ASSERT_EQ(Appel(u"HRplFilterProcedure", {Texte(u"Client"), Texte(u"")}).nEntier, 1);
    Echange(m_M, m_S1);
    EXPECT_EQ(sDonnees(m_S1), sDonnees(m_M));
}

TEST_F(ReplicationRPLTest, RefusedCallsAnswerFalseWithTheirErrors)
{
    Client(m_M, u"c1", u"Dupont");
    Cree({&m_S1});
    // A subscriber that never received an exchange has nothing to build one from.
    EXPECT_TRUE(Transportable(m_S1, m_M, u"s1").empty());
    struct stCas
    {
        const char* pszCas;
        const char16_t* pszFonction;
        std::vector<stValeurHote> tab;
        uint32_t nErreur;
        bool bModeUn = false; // HSetReplication(1) first, which stays: the last row
    };
    const stCas tabCas[] = {
        {"exchange file without .RPA",
         u"HSynchronizeReplica",
         {Texte(m_M.sDescription.c_str()), Texte(u"\\x.rpa"), Entier(VERS_MAITRE)},
         180021},
        {"direction neither 1 nor 2",
         u"HSynchronizeReplica",
         {Texte(m_M.sDescription.c_str()), Texte(u"\\x.RPA"), Entier(3)},
         180008},
        // A list that begins with an asterisk stands for every file, the span -1 for the
        // default: the orders have no engine stamp, so every file cannot be described.
        {"every file, one without stamp",
         u"HCreateSubscriberReplica",
         {Texte(m_M.sDescription.c_str()), Texte(sDevice(m_S2).c_str()), Texte(u"s2"), Entier(-1),
          Texte(u"*tout")},
         180039},
        {"file list with an empty name",
         u"HCreateSubscriberReplica",
         {Texte(m_M.sDescription.c_str()), Texte(sDevice(m_S2).c_str()), Texte(u"s3"), Entier(-1),
          Texte(u"Client\t\tx")},
         180043},
        {"outside mode 2",
         u"HCreateSubscriberReplica",
         {Texte(m_M.sDescription.c_str()), Texte(sDevice(m_S2).c_str()), Texte(u"s4"), Entier(-1),
          Texte(LISTE)},
         180038,
         true},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        Ouvre(m_M);
        if (Cas.bModeUn)
        {
            ASSERT_EQ(Appel(u"HSetReplication", {Entier(1)}).nEntier, 0);
        }
        EXPECT_EQ(Appel(Cas.pszFonction, Cas.tab).nEntier, 0);
        EXPECT_EQ(nErreur(), Cas.nErreur);
    }
}

TEST_F(ReplicationRPLTest, ARefusedSubscriberLeavesNoFileBehindAndItsNameCanBeTakenAgain)
{
    Cree({&m_S1});
    // The new subscriber's description goes into a folder of its own that is not there yet.
    const std::u16string sLieu = sDevice(m_S2, "neuf");
    const auto Fichiers = [&] {
        std::vector<std::string> tab;
        for (const stSite* p : {&m_M, &m_S2})
            for (const auto& e : fs::recursive_directory_iterator(Reel(*p)))
                tab.push_back(e.path().string() + " " +
                              (e.is_directory() ? std::string("/") : Lit(e.path())));
        std::sort(tab.begin(), tab.end());
        return tab;
    };
    // A file of the name the first synchronisation file takes, which no entry names: a refusal
    // puts it back as it was.
    {
        std::ofstream f(Reel(m_M) / "s2_M_000.syn", std::ios::binary);
        f << "ancien";
    }
    const std::vector<std::string> tabAvant = Fichiers();
    // Each is refused after the subscriber's description, its entry in the master's and the
    // first synchronisation file may have been written.
    struct stCas
    {
        const char* pszCas;
        const char16_t* pszListe;
        uint32_t nErreur;
        const char* pszTexte; // in the error's text (the list's error has none)
    };
    const stCas tabCas[] = {
        {"a file without stamp", u"Client\r\nCommande", 180039, "Commande"},
        {"every file, one without stamp", u"*", 180039, "Commande"},
        {"a file without stamp after a good one", u"Commande\tMaj\r\nLigne", 180039, "Ligne"},
        {"an empty file name", u"Client\r\n\tMaj", 180043, nullptr},
        {"a third field", u"Client\r\nCommande\tMaj\tx", 180043, nullptr},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        Ouvre(m_M);
        EXPECT_EQ(Appel(u"HCreateSubscriberReplica",
                        {Texte(m_M.sDescription.c_str()), Texte(sLieu.c_str()), Texte(u"s2"),
                         Entier(-1), Texte(Cas.pszListe)})
                      .nEntier,
                  0);
        EXPECT_EQ(nErreur(), Cas.nErreur);
        if (Cas.pszTexte != nullptr)
        {
            EXPECT_NE(sDerniereErreur().find(Cas.pszTexte), std::string::npos) << sErreur();
        }
        EXPECT_EQ(Fichiers(), tabAvant);
    }
    // Each write failing in turn: a creation that fails leaves the same.
    const fs::path Copie(m_sChemin + ".M.dossier");
    fs::remove_all(Copie);
    fs::copy(Reel(m_M), Copie, fs::copy_options::recursive);
    bool bReussi = false;
    const auto Essai = [&] {
        bReussi = AppelleFonction(m_Composante, u"HCreateSubscriberReplica",
                                  {Texte(m_M.sDescription.c_str()), Texte(sLieu.c_str()),
                                   Texte(u"s2"), Entier(-1), Texte(LISTE)})
                      .nEntier > 0;
    };
    const auto Apres = [&] {
        const std::vector<std::string> tabApres = Fichiers();
        if (!bReussi)
        {
            EXPECT_EQ(tabApres, tabAvant) << sErreur();
        }
        if (tabApres != tabAvant)
        {
            fs::remove_all(Reel(m_S2) / "neuf");
            fs::remove_all(Reel(m_M));
            fs::copy(Copie, Reel(m_M), fs::copy_options::recursive);
        }
        hote::VideErreurHote(static_cast<void**>(m_Composante.pGetComposante())[2]);
        hote::VideErreurHote(Base().pDerniereErreur());
        hote::VideCachesHote();
    };
    // Once only: a device that writes nothing more cannot have its master description put back.
    Essai();
    EXPECT_TRUE(bReussi) << sErreur();
    Apres();
    int nEchecs = 0;
    for (long nEtape = 1; nEtape < 1000; ++nEtape)
    {
        SCOPED_TRACE("write " + std::to_string(nEtape));
        CGardePanne Garde(PANNE_ECRITURE, nEtape, PANNE_UNE_FOIS);
        Essai();
        const unsigned long nInjectees = Garde.nDesarme();
        Apres();
        if (nInjectees == 0)
        {
            EXPECT_TRUE(bReussi) << sErreur();
            break;
        }
        nEchecs += bReussi ? 0 : 1;
    }
    EXPECT_GT(nEchecs, 0);
    fs::remove_all(Copie);
    // The name is free: the subscriber is made under it and synchronises.
    Client(m_M, u"c1", u"Dupont");
    Ouvre(m_M);
    ASSERT_GT(
        Appel(u"HCreateSubscriberReplica", {Texte(m_M.sDescription.c_str()), Texte(sLieu.c_str()),
                                            Texte(u"s2"), Entier(-1), Texte(LISTE)})
            .nEntier,
        0)
        << sErreur();
    fs::rename(Reel(m_S2) / "neuf" / "Replica_s2.RPL", Reel(m_S2) / "Replica_s2.RPL");
    Echange(m_M, m_S2);
    EXPECT_EQ(sDonnees(m_S2), sDonnees(m_M));
}

TEST_F(ReplicationRPLTest, AMoveableReplicaThatFailsLeavesNoFileOfItsOwn)
{
    Client(m_M, u"c1", u"Dupont");
    Client(m_M, u"c2", u"Martin");
    Cree({&m_S1});
    Echange(m_M, m_S1);
    Client(m_M, u"c3", u"Durand");
    Supprime(m_M, u"Client", Texte(u"c1"));
    Base().Ferme();
    m_pOuvert = nullptr;
    const fs::path Copie(m_sChemin + ".M.dossier");
    fs::remove_all(Copie);
    fs::copy(Reel(m_M), Copie, fs::copy_options::recursive);
    const auto Fichiers = [&] {
        std::vector<std::string> tab;
        for (const auto& e : fs::directory_iterator(Reel(m_M)))
            tab.push_back(e.path().filename().string() + " " +
                          std::to_string(Lit(e.path()).size()));
        std::sort(tab.begin(), tab.end());
        return tab;
    };
    const std::vector<std::string> tabAvant = Fichiers();
    Ouvre(m_M);
    // A failed run leaves the folder as it was: no exchange, whole or not, no next
    // synchronisation file; a run that succeeds is undone for the next.
    const auto Essai = [&] {
        const bool bReussi =
            AppelleFonction(m_Composante, u"HCreateMoveableReplica",
                            {Texte(m_M.sDescription.c_str()), Texte(u"s1"), Texte(u"")})
                .nEntier == 1;
        // Unless the description names the new synchronisation file already (a key after it
        // failed to be written): then the exchange is there whole with it.
        const std::string sDescription = Lit(Reel(m_M) / "ReplicaMaitre.RPM");
        if (!bReussi && sDescription.find("s1_M_002.syn") == std::string::npos)
        {
            EXPECT_EQ(Fichiers(), tabAvant);
        }
        else if (!bReussi)
        {
            EXPECT_TRUE(fs::exists(Reel(m_M) / "To_s1_002.RPA"));
            EXPECT_TRUE(fs::exists(Reel(m_M) / "s1_M_002.syn"));
        }
        fs::remove_all(Reel(m_M));
        fs::copy(Copie, Reel(m_M), fs::copy_options::recursive);
        hote::VideErreurHote(static_cast<void**>(m_Composante.pGetComposante())[2]);
        hote::VideErreurHote(Base().pDerniereErreur());
        hote::VideCachesHote();
        return bReussi;
    };
    EXPECT_GT(ParcoursPannes(PANNE_ECRITURE, Essai), 0);
    // The database failing while the records are collected.
    for (int nSlot : {92, 95, 292, 30})
    {
        SCOPED_TRACE("slot " + std::to_string(nSlot));
        Base().ArmePanne(nSlot, 1, false);
        Essai();
        Base().DesarmePannes();
    }
    fs::remove_all(Copie);
}

// The walk runs as five tests, each from the same start: memory failing in four parts
// (TranchePannes), then reading and writing failing and the database context failing.
class CPannesRPLTest : public ReplicationRPLTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(CPannesRPLTest, AFailureAtAnyStepLosesNothingAndTheNextSynchronisationRecovers)
{
    Client(m_M, u"c1", u"Dupont");
    Client(m_M, u"c2", u"Martin");
    Commande(m_M, 10, u"c1");
    Cree({&m_S1});
    Echange(m_M, m_S1);
    Echange(m_S1, m_M);
    Client(m_M, u"c3", u"Durand");
    Client(m_M, u"c2", u"Martine");
    Supprime(m_M, u"Client", Texte(u"c1"));
    Supprime(m_M, u"Commande", Entier(10));
    const std::u16string sEchange = Transportable(m_M, m_S1, u"s1");
    ASSERT_FALSE(sEchange.empty()) << sErreur();
    const std::string sAttendu = sDonnees(m_M);
    const stCopieSite Copie = CopieSite();
    std::string sEchangeSeul = PlatformVersUtf8(sEchange.substr(sEchange.rfind(u'\\') + 1));
    ASSERT_TRUE(fs::exists(Copie.Dossier / sEchangeSeul));
    // The folder comes back before each run; the database keeps what a failed run applied, so
    // that applying the same exchange again is what recovers.
    const auto RestaureDossier = [&] { Restaure(m_S1, Copie, false); };
    const auto Fichiers = [&] {
        std::vector<std::string> tab;
        for (const auto& e : fs::directory_iterator(Reel(m_S1)))
            tab.push_back(e.path().filename().string());
        std::sort(tab.begin(), tab.end());
        return tab;
    };
    const std::vector<std::string> tabAvant = Fichiers();
    const std::string sDescriptionAvant = Lit(Reel(m_S1) / "Replica_s1.RPL");
    // A failed run leaves the exchange, the previous synchronisation file and the description
    // as they were, or, when only a deletion failed, a description naming the new file.
    const auto Verifie = [&](bool bReussi) {
        if (bReussi)
            return;
        const std::vector<std::string> tab = Fichiers();
        const std::string sDescription = Lit(Reel(m_S1) / "Replica_s1.RPL");
        if (sDescription == sDescriptionAvant)
        {
            for (const std::string& sNom : tabAvant)
                EXPECT_NE(std::find(tab.begin(), tab.end(), sNom), tab.end()) << sNom;
        }
        else
            EXPECT_NE(sDescription.find("s1_A_002.syn"), std::string::npos) << sDescription;
    };
    Ouvre(m_S1);
    const auto Essai = [&] {
        RestaureDossier();
        const bool bReussi = bSynchronise(m_S1, sEchange);
        Verifie(bReussi);
        // The failure's texts stay in both error objects until cleared: they are no blocks
        // the engine lost.
        // The component object's third word is its error object.
        hote::VideErreurHote(static_cast<void**>(m_Composante.pGetComposante())[2]);
        hote::VideErreurHote(Base().pDerniereErreur());
        hote::VideCachesHote();
        return bReussi;
    };
    const bool bMemoire = GetParam() < 4;
    for (ePanne nGenre : bMemoire ? std::vector<ePanne>{PANNE_MEMOIRE}
                                  : std::vector<ePanne>{PANNE_LECTURE, PANNE_ECRITURE})
    {
        if (bMemoire)
            ParcoursTranchePannesPuis(nGenre, TranchePannes(GetParam(), 330), Essai, [] {});
        else
            ParcoursPannes(nGenre, Essai);
        RestaureDossier();
        ASSERT_TRUE(bSynchronise(m_S1, sEchange)) << sErreur();
        EXPECT_EQ(sDonnees(m_S1), sAttendu);
    }
    if (!bMemoire)
    {
        // The database context failing at each call of a slot, once, from the state before.
        for (int nSlot : {12, 13, 16, 30, 34, 41, 45, 97, 110, 128, 130, 250, 260, 261, 292, 403})
        {
            for (long nEtape = 1; nEtape <= 3; ++nEtape)
            {
                SCOPED_TRACE("slot " + std::to_string(nSlot) + " step " + std::to_string(nEtape));
                Restaure(m_S1, Copie, true);
                Ouvre(m_S1);
                Base().ArmePanne(nSlot, nEtape, false);
                const bool bReussi = bSynchronise(m_S1, sEchange);
                Base().DesarmePannes();
                Verifie(bReussi);
                if (!bReussi)
                {
                    RestaureDossier();
                    ASSERT_TRUE(bSynchronise(m_S1, sEchange)) << sErreur();
                }
                EXPECT_EQ(sDonnees(m_S1), sAttendu);
            }
        }
    }
    fs::remove_all(Copie.Dossier);
    fs::remove(Copie.Base);
}

INSTANTIATE_TEST_SUITE_P(Parties, CPannesRPLTest, ::testing::Range(0, 5), [](const auto& Info) {
    return Info.param < 4 ? "memory_" + NomTranchePannes(Info.param) : std::string("others");
});

TEST_F(ReplicationRPLTest, ADamagedExchangeOrSynchronisationFileChangesNothingOrIsAppliedWhole)
{
    Client(m_M, u"c1", u"Dupont");
    Client(m_M, u"c2", u"Martin");
    Commande(m_M, 10, u"c1");
    Ligne(m_M, u"10-1", 10);
    Cree({&m_S1, &m_S2});
    Echange(m_M, m_S1);
    Echange(m_S1, m_M);
    // Changes in every file, so that the last entries and snapshot blocks hold some.
    Client(m_M, u"c3", u"Durand");
    Client(m_M, u"c2", u"Martine");
    Commande(m_M, 11, u"c3");
    Ligne(m_M, u"11-1", 11);
    Ligne(m_M, u"10-2", 10);
    Supprime(m_M, u"Ligne", Texte(u"10-1"));
    // An exchange to the first subscriber with its synchronisation file, and the second
    // subscriber's first exchange.
    const std::u16string sEchange = Transportable(m_M, m_S1, u"s1");
    const std::u16string sPremier = Transportable(m_M, m_S2, u"s2");
    ASSERT_FALSE(sEchange.empty() || sPremier.empty()) << sErreur();
    const auto Nom = [](const std::u16string& s) {
        return PlatformVersUtf8(s.substr(s.rfind(u'\\') + 1));
    };
    const std::string tabAvant[] = {sDonnees(m_S1), sDonnees(m_S2)};
    const stCopieSite tabCopies[] = {CopieSite(&m_S1), CopieSite(&m_S2)};
    std::string sNomSynchro;
    for (const auto& e : fs::directory_iterator(tabCopies[0].Dossier))
        if (e.path().extension() == ".syn")
            sNomSynchro = e.path().filename().string();
    const struct
    {
        int nSite;
        std::string sFichier;
        const std::u16string& sEchange;
    } tabCas[] = {
        {0, Nom(sEchange), sEchange}, {0, sNomSynchro, sEchange}, {1, Nom(sPremier), sPremier}};
    // Damaged copies of each file: cut at, or with one bit flipped at, positions spread over it.
    const char* pszTours = std::getenv("QZ_RPL_DOMMAGES");
    const int nPositions = pszTours != nullptr ? std::max(1, std::atoi(pszTours)) : 16;
    int nRefus = 0;
    int nAppliques = 0;
    for (const auto& Cas : tabCas)
    {
        const stSite& Site = Cas.nSite == 0 ? m_S1 : m_S2;
        const stCopieSite& Copie = tabCopies[Cas.nSite];
        const std::string sBon = Lit(Copie.Dossier / Cas.sFichier);
        ASSERT_FALSE(sBon.empty()) << Cas.sFichier;
        for (int i = 0; i < 2 * nPositions; ++i)
        {
            const bool bCoupe = i % 2 == 0;
            const size_t nPosition =
                sBon.size() * static_cast<size_t>(i / 2) / static_cast<size_t>(nPositions) +
                static_cast<size_t>(i % 7);
            if (nPosition >= sBon.size())
                continue;
            SCOPED_TRACE(Cas.sFichier + (bCoupe ? " cut at " : " bit flipped at ") +
                         std::to_string(nPosition));
            std::string sAbime = bCoupe ? sBon.substr(0, nPosition) : sBon;
            if (!bCoupe)
                sAbime[nPosition] = static_cast<char>(sAbime[nPosition] ^ (1 << (i % 8)));
            {
                std::ofstream f(Reel(Site) / Cas.sFichier, std::ios::binary | std::ios::trunc);
                f << sAbime;
            }
            const bool bReussi = bSynchronise(Site, Cas.sEchange);
            const std::string sApres = sDonnees(Site);
            if (bReussi)
                ++nAppliques;
            else
            {
                ++nRefus;
                EXPECT_EQ(sApres, tabAvant[Cas.nSite])
                    << "refused after a part was written: " << sErreur();
            }
            Restaure(Site, Copie, sApres != tabAvant[Cas.nSite]);
        }
    }
    EXPECT_GT(nRefus, nPositions);
    EXPECT_GT(nAppliques, 0);
    for (const stCopieSite& Copie : tabCopies)
    {
        fs::remove_all(Copie.Dossier);
        fs::remove(Copie.Base);
    }
}
// A first exchange damaged anywhere is refused before the identifier ranges it brings are given:
// the subscriber's database still numbers its records itself.
TEST_F(ReplicationRPLTest, ARefusedFirstExchangeGivesNoRange)
{
    m_pszSchema = SCHEMA_IDENTIFIANT.c_str();
    Repart(3);
    Client(m_M, u"c1", u"Dupont");
    Client(m_M, u"c2", u"Martin");
    Ecrit(m_M, u"Commande", {{u"Numero", Entier(10)}, {u"Client", Entier(1)}});
    Ligne(m_M, u"10-1", 10);
    Cree({&m_S1});
    const std::u16string sPremier = Transportable(m_M, m_S1, u"s1");
    ASSERT_FALSE(sPremier.empty()) << sErreur();
    const std::string sNom = PlatformVersUtf8(sPremier.substr(sPremier.rfind(u'\\') + 1));
    Ouvre(m_S1);
    const stCopieSite Copie = CopieSite(&m_S1);
    const std::string sBon = Lit(Copie.Dossier / sNom);
    int nRefus = 0;
    for (int i = 1; i < 16; ++i)
    {
        const size_t nPosition = sBon.size() * static_cast<size_t>(i) / 16;
        SCOPED_TRACE("cut at " + std::to_string(nPosition));
        {
            std::ofstream f(Reel(m_S1) / sNom, std::ios::binary | std::ios::trunc);
            f << sBon.substr(0, nPosition);
        }
        if (!bSynchronise(m_S1, sPremier))
        {
            ++nRefus;
            Client(m_S1, u"c7", u"Durand");
            EXPECT_LT(std::stoll(sLit(u"Client", u"ID")), 1000000000LL);
        }
        Restaure(m_S1, Copie, true);
    }
    EXPECT_GT(nRefus, 8);
    fs::remove_all(Copie.Dossier);
    fs::remove(Copie.Base);
}

// A deletion whose key cannot be read is refused with the exchange's other operations unwritten.
TEST_F(ReplicationRPLTest, ADeletionKeyThatCannotBeReadIsRefusedBeforeAnyWrite)
{
    Client(m_M, u"c1", u"Dupont");
    Client(m_M, u"c2", u"Martin");
    Cree({&m_S1});
    Echange(m_M, m_S1);
    Echange(m_S1, m_M);
    Client(m_S1, u"c5", u"Durand");
    Supprime(m_S1, u"Client", Texte(u"c1"));
    const std::u16string sEchange = Transportable(m_S1, m_M, u"s1");
    ASSERT_FALSE(sEchange.empty()) << sErreur();
    const fs::path Chemin =
        Reel(m_M) / PlatformVersUtf8(sEchange.substr(sEchange.rfind(u'\\') + 1));
    std::string sOctets = Lit(Chemin);
    // The deleted code's value: its length word, then its characters and their end; the length
    // made to run past the entry.
    const std::string sCode("\x03\0\0\0c1\0", 7);
    const size_t nPosition = sOctets.find(sCode);
    ASSERT_NE(nPosition, std::string::npos);
    ASSERT_EQ(sOctets.find(sCode, nPosition + 1), std::string::npos);
    sOctets.replace(nPosition, 4, "\xff\xff\xff\x7f");
    {
        std::ofstream f(Chemin, std::ios::binary | std::ios::trunc);
        f << sOctets;
    }
    const std::string sAvant = sDonnees(m_M);
    EXPECT_FALSE(bSynchronise(m_M, sEchange));
    EXPECT_EQ(nErreur(), 180034u) << sErreur();
    EXPECT_EQ(sDonnees(m_M), sAvant);
}
} // namespace
