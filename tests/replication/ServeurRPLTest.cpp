// The stand-in replication server alone, over its wire: the sessions it gives and asks for, what
// a session reaches, the names it takes for uploads, the scripting requests it takes only in test
// mode, and clients served side by side.
#include "ServeurRPLEssai.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using hote::ChampsRPL;

namespace
{
class ServeurRPLTest : public ::testing::Test
{
protected:
    // The server with jean's account and, when asked, paul's; bReprend: over the folder the
    // server stopped before left.
    void Demarre(bool bEssai = true, std::vector<std::string> tabAutres = {}, bool bReprend = false)
    {
        m_Dossier = fs::path(QZ_BIN_DIR) /
                    ("serveur-R-" +
                     std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        m_pServeur = std::make_unique<CServeurRPL>(
            m_Dossier, "fichier Client 51\nrubrique Code 18 taille 10 unique\n", "Client", "jean",
            "pw", bEssai, tabAutres, bReprend);
        ASSERT_FALSE(m_pServeur->sAdresse().empty());
    }
    // A connection of our own to the server; -1 when refused.
    int nConnecte() const
    {
        const int n = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in Adresse{};
        Adresse.sin_family = AF_INET;
        Adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Adresse.sin_port = htons(m_pServeur->nPort());
        if (n >= 0 && connect(n, reinterpret_cast<const sockaddr*>(&Adresse), sizeof(Adresse)) == 0)
            return n;
        if (n >= 0)
            close(n);
        return -1;
    }
    // A figure of the server's /proc status in kB ("VmRSS:", "VmHWM:"); -1 when not found.
    long nMemoireKo(const char* pszCle) const
    {
        std::ifstream Statut("/proc/" + std::to_string(m_pServeur->nPid()) + "/status");
        for (std::string sLigne; std::getline(Statut, sLigne);)
        {
            if (sLigne.rfind(pszCle, 0) == 0)
                return std::stol(sLigne.substr(std::strlen(pszCle)));
        }
        return -1L;
    }
    void TearDown() override
    {
        m_pServeur.reset();
        fs::remove_all(m_Dossier);
    }
    ChampsRPL Demande(const ChampsRPL& R) const { return m_pServeur->Demande(R); }
    // A new session of that user; empty when refused.
    std::string sSession(const std::string& sUtilisateur, const std::string& sMotDePasse) const
    {
        const ChampsRPL R = Demande({"bInit", sUtilisateur, sMotDePasse});
        return R.size() >= 2 && R[0] == "0" ? R[1] : std::string();
    }
    // The header of an exchange file a subscriber made, without entries, for that subscriber
    // number; nEntete: the size its record header gives itself (more than 12: zeros follow).
    static std::string sEntete(uint32_t nAbonne, uint32_t nEntete = 12)
    {
        std::vector<uint32_t> tab = {nEntete, 1, 1};
        tab.resize(nEntete / 4);
        tab.insert(tab.end(), {32, nAbonne, 1, 1, 0, 0, 0, 0});
        std::string s;
        for (const uint32_t n : tab)
            s += sMot(n);
        return sMot(static_cast<uint32_t>(s.size())) + s;
    }
    static std::string sMot(uint32_t n)
    {
        return {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                static_cast<char>(n >> 24)};
    }
    static std::string sPose(std::string s, size_t nPosition, uint32_t n)
    {
        return s.replace(nPosition, 4, sMot(n));
    }

    fs::path m_Dossier;
    std::unique_ptr<CServeurRPL> m_pServeur;
};

TEST_F(ServeurRPLTest, SessionsAreUnguessableAndEveryRequestNeedsOne)
{
    Demarre();
    const std::string sPremiere = sSession("jean", "pw");
    const std::string sSeconde = sSession("jean", "pw");
    for (const std::string& s : {sPremiere, sSeconde})
    {
        EXPECT_EQ(s.size(), 32u) << s;
        EXPECT_EQ(s.find_first_not_of("0123456789abcdef"), std::string::npos) << s;
    }
    EXPECT_NE(sPremiere, sSeconde);
    for (const ChampsRPL& R : {ChampsRPL{"bInit", "jean", "faux"}, ChampsRPL{"bInit", "paul", "pw"},
                               ChampsRPL{"bInit", "jean"}, ChampsRPL{"bInit", "jean", "pw "}})
        EXPECT_EQ(Demande(R).at(0), "7") << R.back();

    // A token nobody was given: the server's own counting, a neighbour, a longer one, none.
    std::string sVoisin = sPremiere;
    sVoisin[31] = sVoisin[31] == '0' ? '1' : '0';
    for (const std::string& sJeton :
         {std::string("1"), std::string("2"), sVoisin, sPremiere + "0", std::string()})
    {
        for (const char* pszProcedure :
             {"nAbonne", "GetRPL", "GenererRPA", "VerifieRPA", "sGetRPA", "VideParametreFiltre"})
            EXPECT_EQ(Demande({pszProcedure, sJeton, "Clients"}).at(0), "20")
                << pszProcedure << " " << sJeton;
    }
    EXPECT_EQ(Demande({"nAbonne"}).at(0), "20");
    EXPECT_EQ(Demande({"nAbonne", sSeconde, "Clients"}).at(0), "0");
}

// Each user's subscribers are reached only by that user's sessions, by number or by name; a
// subscription under a name taken makes a subscriber of its own.
TEST_F(ServeurRPLTest, ASessionReachesOnlyItsOwnUsersSubscribers)
{
    Demarre(true, {"paul", "pp"});
    const std::string sJean = sSession("jean", "pw");
    const std::string sPaul = sSession("paul", "pp");
    const ChampsRPL Abonnement = Demande({"nAbonne", sJean, "Clients"});
    ASSERT_EQ(Abonnement.at(0), "0");
    const std::string sNumero = Abonnement.at(1);
    ASSERT_EQ(Demande({"GenererRPA", sJean, sNumero}).at(0), "0");
    for (const std::string& sQui : {sNumero, std::string("Clients")})
    {
        for (const char* pszProcedure : {"GetRPL", "GenererRPA", "VerifieRPA", "sGetRPA"})
            EXPECT_EQ(Demande({pszProcedure, sPaul, sQui}).at(0), "22")
                << pszProcedure << " " << sQui;
        EXPECT_EQ(Demande({"UploadRPA", sPaul, sQui, "a.RPA", "octets"}).at(0), "22");
    }
    // Paul's requests took nothing of jean's.
    EXPECT_EQ(Demande({"VerifieRPA", sJean, "Clients"}), (ChampsRPL{"0", "1", ""}));
    EXPECT_EQ(Demande({"sGetRPA", sJean, "Clients"}).at(0), "0");

    // Paul subscribing under the same name has a subscriber of his own, named apart.
    const ChampsRPL Autre = Demande({"nAbonne", sPaul, "Clients"});
    ASSERT_EQ(Autre.at(0), "0");
    EXPECT_NE(Autre.at(1), sNumero);
    const ChampsRPL RPL = Demande({"GetRPL", sPaul, Autre.at(1)});
    ASSERT_EQ(RPL.at(0), "0");
    EXPECT_NE(RPL.at(2).find("IDUser = Clients-2\r\n"), std::string::npos) << RPL.at(2);
    EXPECT_EQ(Demande({"GetRPL", sJean, "Clients-2"}).at(0), "22");
}

TEST_F(ServeurRPLTest, ScriptingRequestsExistOnlyInTestMode)
{
    Demarre(false);
    const ChampsRPL tabControles[] = {
        {"@etats", "2"},
        {"@refus", "bInit", "9", "refused", "-1"},
        {"@delai", "bInit", "5000"},
        {"@chemin", "x.RPA"},
        {"@journal"},
        {"@ecrit", "Client", "Code", "c1"},
        {"@lignes", "Client", "Code"},
    };
    for (const ChampsRPL& R : tabControles)
    {
        const ChampsRPL Reponse = Demande(R);
        EXPECT_EQ(Reponse.at(0), "21") << R[0];
        EXPECT_EQ(Reponse.at(1), "unknown request " + R[0]);
    }
    // Neither the refusal nor the delay was taken.
    const auto Debut = std::chrono::steady_clock::now();
    EXPECT_FALSE(sSession("jean", "pw").empty());
    EXPECT_LT(std::chrono::steady_clock::now() - Debut, std::chrono::seconds(2));
}

TEST_F(ServeurRPLTest, UploadsTakeOnlyAPlainExchangeFileName)
{
    Demarre();
    const std::string sJean = sSession("jean", "pw");
    const std::string sNumero = Demande({"nAbonne", sJean, "Clients"}).at(1);
    for (const char* pszNom : {"../x.RPA", "..\\x.RPA", "sous/x.RPA", "sous\\x.RPA", "\\x.RPA",
                               "/x.RPA", "x..RPA", "c:x.RPA", "x.RPL", "x.rpa", ".RPA", "", "x"})
    {
        const ChampsRPL R = Demande({"UploadRPA", sJean, "Clients", pszNom, "octets"});
        EXPECT_EQ(R.at(0), "21") << pszNom;
        EXPECT_EQ(R.at(1), std::string("not an exchange file name: ") + pszNom);
    }
    // A plain name with the subscriber's header reaches the engine, which refuses a header alone.
    EXPECT_EQ(Demande({"UploadRPA", sJean, "Clients", "x.RPA",
                       sEntete(static_cast<uint32_t>(std::stoul(sNumero)))})
                  .at(0),
              "30");
    // Nothing was written outside the folder of received files.
    for (const auto& f : fs::recursive_directory_iterator(m_Dossier))
    {
        const bool bEnvoye = f.path().filename().string().find("x.") != std::string::npos;
        EXPECT_TRUE(!bEnvoye || f.path().parent_path().filename() == "Recus") << f.path();
    }
}

// An upload is applied only when its header names the subscriber the request names, which the
// session reaches: neither another user's subscriber nor another of the same user's; bytes that
// hold no header are refused too. A refused upload leaves no file behind.
TEST_F(ServeurRPLTest, AnUploadCarriesOnlyTheNamedSubscribersChanges)
{
    Demarre(true, {"paul", "pp"});
    const std::string sJean = sSession("jean", "pw");
    const std::string sPaul = sSession("paul", "pp");
    const auto nNumero = [&](const std::string& sSession, const char* pszReplica) {
        return static_cast<uint32_t>(std::stoul(Demande({"nAbonne", sSession, pszReplica}).at(1)));
    };
    const uint32_t nClients = nNumero(sJean, "Clients");
    const uint32_t nAutres = nNumero(sJean, "Autres");
    const uint32_t nStock = nNumero(sPaul, "Stock");
    const std::string sClients = sEntete(nClients);
    const size_t nTaille = sClients.size();
    struct stCas
    {
        const char* pszCas;
        std::string sSession;
        std::string sAbonne;
        std::string sOctets;
        const char* pszCode;
    };
    const stCas tabCas[] = {
        {"the same user's other subscriber", sJean, "Clients", sEntete(nAutres), "22"},
        {"another user's subscriber", sJean, "Clients", sEntete(nStock), "22"},
        {"another user's subscriber, named by number", sPaul, std::to_string(nStock), sClients,
         "22"},
        {"a number never given", sJean, "Clients", sEntete(nClients + nAutres + nStock), "22"},
        {"after a longer record header", sJean, "Clients", sPose(sEntete(nStock, 16), 16, nClients),
         "22"},
        {"nothing", sJean, "Clients", "", "21"},
        {"less than a size", sJean, "Clients", sClients.substr(0, 3), "21"},
        {"cut short", sJean, "Clients", sClients.substr(0, nTaille - 1), "21"},
        {"a header size past the file", sJean, "Clients", sPose(sClients, 0, 0xFFFFFFFF), "21"},
        {"a record header below 12", sJean, "Clients", sPose(sClients, 4, 11), "21"},
        {"a record header past the record", sJean, "Clients", sPose(sClients, 4, 0xFFFFFFF0), "21"},
        {"a lowest version of 2", sJean, "Clients", sPose(sClients, 12, 2), "21"},
        {"a record length without the number", sJean, "Clients", sPose(sClients, 16, 7), "21"},
        {"a record length past the record", sJean, "Clients", sPose(sClients, 16, 33), "21"},
    };
    for (const stCas& Cas : tabCas)
    {
        const ChampsRPL R =
            Demande({"UploadRPA", Cas.sSession, Cas.sAbonne, "From_Clients_000.RPA", Cas.sOctets});
        EXPECT_EQ(R.at(0), Cas.pszCode) << Cas.pszCas << ": " << R.at(1);
    }
    EXPECT_FALSE(fs::exists(m_Dossier / "Recus")) << "a refused upload left a file";
    // The subscriber's own header reaches the engine, also after a longer record header; what
    // the engine refuses is not kept either.
    for (const std::string& sOctets : {sClients, sPose(sEntete(nClients, 16), 16, nStock)})
        EXPECT_EQ(Demande({"UploadRPA", sJean, "Clients", "From_Clients_000.RPA", sOctets}).at(0),
                  "30");
    EXPECT_TRUE(fs::is_empty(m_Dossier / "Recus"));
}

// Who owns which subscriber is kept beside it: after a restart each user reaches its own
// subscribers again, by number and by name, and nobody else's; their names stay taken. A kept
// owner that does not read as one leaves its subscriber refused and the others served.
TEST_F(ServeurRPLTest, SubscribersKeepTheirOwnersAcrossARestart)
{
    Demarre(true, {"paul", "pp"});
    std::string sJean = sSession("jean", "pw");
    const std::string sNumero = Demande({"nAbonne", sJean, "Clients"}).at(1);
    const std::string sStock = Demande({"nAbonne", sJean, "Stock"}).at(1);
    const std::string sDescription = Demande({"GetRPL", sJean, sNumero}).at(2);
    m_pServeur.reset();
    std::ofstream(m_Dossier / "Abonnes" / "Stock.titulaire") << "jean\n12x\n";
    // Owner files of other kinds are read no further than a file of ours may be, and never wait:
    // a pipe, a link to an endless file, a line without end.
    const fs::path Abonnes = m_Dossier / "Abonnes";
    ASSERT_EQ(mkfifo((Abonnes / "Tube.titulaire").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", Abonnes / "Zero.titulaire");
    std::ofstream(Abonnes / "Long.titulaire") << std::string(8u << 20, 'j');
    const auto Debut = std::chrono::steady_clock::now();
    Demarre(true, {"paul", "pp"}, true);
    EXPECT_LT(std::chrono::steady_clock::now() - Debut, std::chrono::seconds(10));

    sJean = sSession("jean", "pw");
    const std::string sPaul = sSession("paul", "pp");
    for (const std::string& sQui : {sNumero, std::string("Clients")})
    {
        const ChampsRPL R = Demande({"GetRPL", sJean, sQui});
        ASSERT_EQ(R.at(0), "0") << sQui << ": " << R.at(1);
        EXPECT_EQ(R.at(2), sDescription);
        EXPECT_EQ(Demande({"GetRPL", sPaul, sQui}).at(0), "22") << sQui;
    }
    EXPECT_EQ(Demande({"GenererRPA", sJean, "Clients"}).at(0), "0");
    EXPECT_EQ(Demande({"sGetRPA", sJean, sNumero}).at(0), "0");
    for (const std::string& sQui : {sStock, std::string("Stock")})
        EXPECT_EQ(Demande({"GetRPL", sJean, sQui}).at(0), "22") << sQui;
    const std::string sAutre = Demande({"nAbonne", sPaul, "Clients"}).at(1);
    EXPECT_NE(Demande({"GetRPL", sPaul, sAutre}).at(2).find("IDUser = Clients-2\r\n"),
              std::string::npos);
}

// A client sending a byte now and then holds its own connection only.
TEST_F(ServeurRPLTest, ASlowClientDoesNotHoldTheOthers)
{
    Demarre();
    const int nLent = nConnecte();
    ASSERT_GE(nLent, 0);
    std::atomic<bool> bFin{false};
    std::thread Goutte([&] {
        const std::string sTrame = hote::sTrameRPL({"bInit", "jean", "pw"});
        for (size_t i = 0; i < sTrame.size() - 1 && !bFin; ++i)
        {
            send(nLent, &sTrame[i], 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto Debut = std::chrono::steady_clock::now();
    EXPECT_FALSE(sSession("jean", "pw").empty());
    EXPECT_LT(std::chrono::steady_clock::now() - Debut, std::chrono::seconds(1));
    bFin = true;
    Goutte.join();
    close(nLent);
}

// A client in the middle of sending its request keeps its place when strangers who have sent
// nothing fill the others and more come: they take each other's places, not its.
TEST_F(ServeurRPLTest, AClientSendingItsRequestIsNotLetGoForStrangers)
{
    Demarre();
    const int nClient = nConnecte();
    ASSERT_GE(nClient, 0);
    const std::string sTrame = hote::sTrameRPL({"bInit", "jean", "pw"});
    ASSERT_EQ(send(nClient, sTrame.data(), sTrame.size() - 1, MSG_NOSIGNAL),
              static_cast<ssize_t>(sTrame.size() - 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<int> tabEtrangers;
    for (int i = 0; i < 40; ++i)
        tabEtrangers.push_back(nConnecte());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(send(nClient, &sTrame.back(), 1, MSG_NOSIGNAL), 1);
    ChampsRPL R;
    EXPECT_TRUE(hote::bRecoitTrameRPL(nClient, R, hote::RPL_DELAI_MS));
    EXPECT_TRUE(R.size() >= 2 && R[0] == "0");
    close(nClient);
    for (const int n : tabEtrangers)
    {
        if (n >= 0)
            close(n);
    }
}

// Strangers holding connections open or announcing the largest bodies without sending them lock
// nobody out and cost the server no memory they did not send (announced, 2 GiB). The server's
// peak is measured against its size before they came: the sanitizers' own memory alone is some
// 90 MB.
TEST_F(ServeurRPLTest, StrangersNeitherHoldTheServerNorFillItsMemory)
{
    Demarre();
    const long nAvantKo = nMemoireKo("VmRSS:");
    ASSERT_GT(nAvantKo, 0);
    std::vector<int> tabConnexions;
    for (int i = 0; i < 40; ++i)
        tabConnexions.push_back(nConnecte());
    const std::string sTete = "QRS1" + sMot(hote::RPL_TAILLE_MAX) + sMot(1);
    for (int i = 0; i < 32; ++i)
    {
        const int n = nConnecte();
        tabConnexions.push_back(n);
        EXPECT_EQ(send(n, sTete.data(), sTete.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(sTete.size()));
    }
    for (const int n : tabConnexions)
        EXPECT_GE(n, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const auto Debut = std::chrono::steady_clock::now();
    EXPECT_FALSE(sSession("jean", "pw").empty());
    EXPECT_LT(std::chrono::steady_clock::now() - Debut, std::chrono::seconds(2));
    EXPECT_LT(nMemoireKo("VmHWM:") - nAvantKo, 100 * 1024);
    for (const int n : tabConnexions)
    {
        if (n >= 0)
            close(n);
    }
}

// A client sending a large request at a client's pace keeps its place among 32 strangers that
// each trickle a byte every 20 ms into a head announcing a large body, and that come back as soon
// as they are let go: the place goes to whoever would take longest over its frame, not to whoever
// sent a byte last.
TEST_F(ServeurRPLTest, AProgressingClientIsAnsweredAmongTricklingStrangers)
{
    Demarre();
    const std::string sJean = sSession("jean", "pw");
    ASSERT_EQ(Demande({"nAbonne", sJean, "Clients"}).at(0), "0");
    const int nClient = nConnecte();
    ASSERT_GE(nClient, 0);
    // An upload of 1 MiB, 64 KiB every 100 ms: some 1.6 s.
    const std::string sTrame =
        hote::sTrameRPL({"UploadRPA", sJean, "Clients", "x.RPA", std::string(1u << 20, 'x')});
    constexpr size_t MORCEAU = 64u << 10;
    ASSERT_EQ(send(nClient, sTrame.data(), MORCEAU, MSG_NOSIGNAL), static_cast<ssize_t>(MORCEAU));

    std::atomic<bool> bFin{false};
    std::atomic<int> nVenues{0};
    std::thread Etrangers([&] {
        const std::string sTete = "QRS1" + sMot(1u << 20) + sMot(1);
        std::vector<int> tab(32, -1);
        const auto Limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!bFin && std::chrono::steady_clock::now() < Limite)
        {
            for (int& n : tab)
            {
                if (n >= 0 && send(n, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1)
                    continue;
                if (n >= 0)
                    close(n);
                n = nConnecte();
                if (n >= 0 && send(n, sTete.data(), sTete.size(), MSG_NOSIGNAL) > 0)
                    ++nVenues;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (const int n : tab)
        {
            if (n >= 0)
                close(n);
        }
    });
    bool bEnvoyee = true;
    for (size_t n = MORCEAU; n < sTrame.size() && bEnvoyee; n += MORCEAU)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const size_t nMorceau = std::min(MORCEAU, sTrame.size() - n);
        bEnvoyee = send(nClient, sTrame.data() + n, nMorceau, MSG_NOSIGNAL) ==
                   static_cast<ssize_t>(nMorceau);
    }
    ChampsRPL R;
    const bool bReponse = bEnvoyee && hote::bRecoitTrameRPL(nClient, R, hote::RPL_DELAI_MS);
    bFin = true;
    Etrangers.join();
    close(nClient);
    EXPECT_TRUE(bEnvoyee) << "the client was let go";
    ASSERT_TRUE(bReponse);
    // Its whole request was read: the server looked for an exchange file header in its bytes.
    EXPECT_EQ(R, (ChampsRPL{"21", "no exchange file header in x.RPA"}));
    // Strangers were let go in its stead, and came back.
    EXPECT_GT(nVenues.load(), 33);
}

// A client sending a large request keeps its place among 40 strangers that each send all but the
// last byte of the smallest frame and come back as soon as they are let go: one nearly done with a
// tiny frame is let go before a client that is sending. Each piece of the request waits for the
// server's system to have taken it and for strangers to have been let go meanwhile.
TEST_F(ServeurRPLTest, AProgressingClientIsAnsweredAmongStrangersNearlyDoneWithATinyFrame)
{
    Demarre();
    const std::string sJean = sSession("jean", "pw");
    ASSERT_EQ(Demande({"nAbonne", sJean, "Clients"}).at(0), "0");
    const std::string sTrame =
        hote::sTrameRPL({"UploadRPA", sJean, "Clients", "x.RPA", std::string(512u << 10, 'x')});
    const std::string sMinimale = hote::sTrameRPL({"x"});
    const std::string sPresque = sMinimale.substr(0, sMinimale.size() - 1);
    const int nClient = nConnecte();
    ASSERT_GE(nClient, 0);

    std::atomic<bool> bFin{false};
    std::atomic<int> nLaches{0};
    const auto Etrangers = [&] {
        // The server never answers them: anything that comes is their connection's end.
        std::vector<pollfd> tab(40, pollfd{-1, POLLIN, 0});
        while (!bFin)
        {
            for (pollfd& p : tab)
            {
                if (p.fd >= 0 && p.revents == 0)
                    continue;
                if (p.fd >= 0)
                {
                    close(p.fd);
                    ++nLaches;
                }
                p.fd = nConnecte();
                p.revents = 0;
                if (p.fd >= 0)
                    send(p.fd, sPresque.data(), sPresque.size(), MSG_NOSIGNAL);
            }
            poll(tab.data(), tab.size(), 10);
        }
        for (const pollfd& p : tab)
        {
            if (p.fd >= 0)
                close(p.fd);
        }
    };
    // Every wait is bounded; false when it ran out or the client was let go (the server sends it
    // nothing before its whole request is read).
    const auto bAttend = [&](const auto& bFait) {
        const auto Limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;)
        {
            pollfd Client = {nClient, POLLRDHUP, 0};
            if (poll(&Client, 1, 0) != 0)
                return false;
            if (bFait())
                return true;
            if (std::chrono::steady_clock::now() > Limite)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    // Each piece but the last, then the last, which the answer follows.
    std::thread Foule;
    bool bEnvoyee = true;
    constexpr size_t MORCEAU = 64u << 10;
    size_t n = 0;
    for (; sTrame.size() - n > MORCEAU && bEnvoyee; n += MORCEAU)
    {
        const int nAvant = nLaches;
        bEnvoyee = send(nClient, sTrame.data() + n, MORCEAU, MSG_NOSIGNAL) ==
                       static_cast<ssize_t>(MORCEAU) &&
                   bAttend([&] {
                       int nEnAttente = 0;
                       return ioctl(nClient, SIOCOUTQ, &nEnAttente) == 0 && nEnAttente == 0;
                   });
        if (!Foule.joinable())
            Foule = std::thread(Etrangers);
        bEnvoyee = bEnvoyee && bAttend([&] { return nLaches >= nAvant + 8; });
    }
    bEnvoyee = bEnvoyee && send(nClient, sTrame.data() + n, sTrame.size() - n, MSG_NOSIGNAL) ==
                               static_cast<ssize_t>(sTrame.size() - n);
    ChampsRPL R;
    const bool bReponse = bEnvoyee && hote::bRecoitTrameRPL(nClient, R, hote::RPL_DELAI_MS);
    bFin = true;
    Foule.join();
    close(nClient);
    EXPECT_TRUE(bEnvoyee) << "the client was let go or a wait ran out; strangers let go: "
                          << nLaches;
    ASSERT_TRUE(bReponse);
    // Its whole request was read: the server looked for an exchange file header in its bytes.
    EXPECT_EQ(R, (ChampsRPL{"21", "no exchange file header in x.RPA"}));
}

// 32 strangers each sending a whole request of 64 MiB without a session (2 GiB in all) cost the
// server little: a request holds 64 KiB at most until its session is checked, and only an upload
// of a live session is read further. Each is answered with its refusal, and a client is served.
TEST_F(ServeurRPLTest, LargeRequestsWithoutASessionStayWithinABoundOfMemory)
{
    Demarre();
    const long nAvantKo = nMemoireKo("VmRSS:");
    ASSERT_GT(nAvantKo, 0);
    // Each frame's small fields, then the size of a last field of 64 MiB less a little, whose
    // bytes are sent from one piece of 1 MiB over and over.
    constexpr uint32_t GRAND = hote::RPL_TAILLE_MAX - 4096;
    const auto sDebut = [](const ChampsRPL& tabPetits) {
        const std::string s = hote::sTrameRPL(tabPetits);
        const auto nCorps = static_cast<uint32_t>(s.size() - hote::RPL_TETE + 4 + GRAND);
        return sPose(sPose(s, 4, nCorps), 8, static_cast<uint32_t>(tabPetits.size() + 1)) +
               sMot(GRAND);
    };
    const std::string sInconnue(32, 'a');
    const struct
    {
        std::string sDebut;
        ChampsRPL Reponse;
    } tabCas[] = {
        {sDebut({"UploadRPA", sInconnue, "Clients", "x.RPA"}), {"20", "no such session"}},
        {sDebut({"UploadRPA"}), {"20", "no such session"}},
        {sDebut({"bInit", "jean"}), {"21", "request too large"}},
        {sDebut({}), {"21", "request too large"}},
    };
    const std::string sMorceau(1u << 20, 'x');
    std::vector<ChampsRPL> tabReponses(32);
    std::vector<std::thread> tabEtrangers;
    for (size_t i = 0; i < tabReponses.size(); ++i)
    {
        tabEtrangers.emplace_back([&, i] {
            const int n = nConnecte();
            const std::string& s = tabCas[i % std::size(tabCas)].sDebut;
            bool bEnvoyee = n >= 0 && send(n, s.data(), s.size(), MSG_NOSIGNAL) ==
                                          static_cast<ssize_t>(s.size());
            for (size_t nFait = 0; nFait < GRAND && bEnvoyee; nFait += sMorceau.size())
            {
                const size_t nMorceau = std::min<size_t>(sMorceau.size(), GRAND - nFait);
                bEnvoyee = send(n, sMorceau.data(), nMorceau, MSG_NOSIGNAL) ==
                           static_cast<ssize_t>(nMorceau);
            }
            if (bEnvoyee)
                hote::bRecoitTrameRPL(n, tabReponses[i], hote::RPL_DELAI_MS);
            if (n >= 0)
                close(n);
        });
    }
    for (std::thread& Etranger : tabEtrangers)
        Etranger.join();
    for (size_t i = 0; i < tabReponses.size(); ++i)
        EXPECT_EQ(tabReponses[i], tabCas[i % std::size(tabCas)].Reponse) << i;
    // A signed-in client's uploads too grow only as their bytes come.
    const std::string sJean = sSession("jean", "pw");
    ASSERT_FALSE(sJean.empty());
    std::vector<int> tabEnvois;
    for (int i = 0; i < 8; ++i)
    {
        tabEnvois.push_back(nConnecte());
        const std::string s = sDebut({"UploadRPA", sJean, "Clients", "x.RPA"});
        EXPECT_EQ(send(tabEnvois.back(), s.data(), s.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(s.size()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long nCroissanceKo = nMemoireKo("VmHWM:") - nAvantKo;
    EXPECT_LT(nCroissanceKo, 48 * 1024);
    std::printf("server peak growth over 2 GiB of strangers' requests and 512 MiB of uploads "
                "announced: %ld kB\n",
                nCroissanceKo);
    for (const int n : tabEnvois)
        close(n);
}

// A signed-in client asking again and again for an exchange file it never fetches leaves one on
// the server, the newest, which is what it fetches; and its subscriptions are bounded.
TEST_F(ServeurRPLTest, ASignedInClientLeavesBoundedFilesAndSubscribers)
{
    Demarre(true, {"paul", "pp"});
    const std::string sJean = sSession("jean", "pw");
    ASSERT_EQ(Demande({"nAbonne", sJean, "Clients"}).at(0), "0");
    const auto tabEchanges = [this] {
        std::vector<std::string> tab;
        for (const auto& f : fs::directory_iterator(m_Dossier / "Maitre"))
        {
            if (f.path().extension() == ".RPA")
                tab.push_back(f.path().filename().string());
        }
        return tab;
    };
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_EQ(Demande({"GenererRPA", sJean, "Clients"}).at(0), "0");
        EXPECT_EQ(tabEchanges().size(), 1u) << i;
    }
    const std::vector<std::string> tabDernier = tabEchanges();
    const ChampsRPL R = Demande({"sGetRPA", sJean, "Clients"});
    ASSERT_EQ(R.at(0), "0");
    EXPECT_EQ(std::vector<std::string>{R.at(1)}, tabDernier);
    EXPECT_TRUE(tabEchanges().empty());

    // 64 subscribers a user, those read back at a restart counted: 62 more are kept beside
    // folders (whose making the bound is about) and the server started again over them.
    constexpr int ABONNES_MAX = 64;
    m_pServeur.reset();
    for (int i = 2; i < ABONNES_MAX; ++i)
        std::ofstream(m_Dossier / "Abonnes" / ("Ancien" + std::to_string(i) + ".titulaire"))
            << "jean\n"
            << 1000 + i << "\n";
    Demarre(true, {"paul", "pp"}, true);
    const std::string sReprise = sSession("jean", "pw");
    EXPECT_EQ(Demande({"nAbonne", sReprise, "Autres"}).at(0), "0");
    EXPECT_EQ(Demande({"nAbonne", sReprise, "Autres"}),
              (ChampsRPL{"21", "too many subscribers for jean"}));
    EXPECT_FALSE(fs::exists(m_Dossier / "Abonnes" / "Autres-2"));
    EXPECT_EQ(Demande({"nAbonne", sSession("paul", "pp"), "Clients"}).at(0), "0");
}
} // namespace
