// The download's pieces in the test program: the FTP client against a loopback server, the
// cabinet signature check and the shell's installation, and the renaming after an installation.
#include <common/Cabinets.h>
#include <common/Pannes.h>
#include <common/RacineEssai.h>
#include <common/ServeurFtp.h>

#include "launcher/ClientFTP.h"
#include "launcher/InfoExe.h"
#include "launcher/TelechargementRuntime.h"

#include <platform/Cabinet.h>
#include <platform/DeviceRoot.h>
#include <platform/Error.h>
#include <platform/Gdi.h>
#include <platform/MessageBox.h>
#include <platform/Registry.h>
#include <platform/Shell.h>
#include <platform/Testing.h>
#include <platform/Thread.h>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace
{
class TelechargementTest : public FixtureRacineEssai
{
protected:
    void SetUp() override
    {
        FixtureRacineEssai::SetUp();
        m_sServeur = m_sRacine + "/.serveur";
        Ecrit(m_sServeur + "/DLL/14.0/fichier.bin", m_Fichier);
        Ecrit(m_sServeur + "/DLL/14.0/vide.bin", {});
    }
    void TearDown() override { CClientFTP().bFerme(); }

    std::string m_sServeur;
    const std::vector<uint8_t> m_Fichier = Aleatoire(300000);
};

struct stSuivi
{
    uint32_t nTaille = 0;
    uint32_t nAppels = 0;
    uint32_t nArretApres = 0;
};

int32_t nSuit(uint32_t, uint32_t nTaille, void* pObjet)
{
    auto& suivi = *static_cast<stSuivi*>(pObjet);
    suivi.nTaille = nTaille;
    ++suivi.nAppels;
    return suivi.nArretApres == 0 || suivi.nAppels < suivi.nArretApres ? 1 : 0;
}

TEST_F(TelechargementTest, ClientReceivesWholeFilesAndReusesConnectionNumbers)
{
    CServeurFtp serveur(m_sServeur, "zivazavad", "secret");
    ASSERT_NE(serveur.nPort(), 0);
    CClientFTP client;
    // A host with a folder starts there.
    const int32_t n =
        client.nConnecte(u"127.0.0.1/DLL/14.0", u"zivazavad", u"secret", serveur.nPort(), true, 5);
    ASSERT_EQ(n, 0);
    char16_t acDossier[MAX_PATH + 1] = {};
    ASSERT_TRUE(client.bRepertoireCourant(n, acDossier));
    EXPECT_EQ(std::u16string(acDossier), u"/DLL/14.0");

    stSuivi suivi;
    ASSERT_TRUE(client.bRecupereFichier(n, u"fichier.bin", u"\\recu.bin", nSuit, 2, &suivi));
    EXPECT_EQ(Contenu(m_sRacine + "/recu.bin"), m_Fichier);
    EXPECT_EQ(suivi.nTaille, m_Fichier.size());
    EXPECT_EQ(suivi.nAppels, 5u); // 64,000-byte chunks
    // An empty remote file is an empty local file; a path from the root works from anywhere.
    ASSERT_TRUE(
        client.bRecupereFichier(n, u"/DLL/14.0/vide.bin", u"\\vide.bin", nullptr, 2, nullptr));
    EXPECT_TRUE(fs::exists(m_sRacine + "/vide.bin"));
    EXPECT_EQ(fs::file_size(m_sRacine + "/vide.bin"), 0u);

    EXPECT_TRUE(client.bChercheFichier(n, u"/"));
    EXPECT_TRUE(client.bChercheFichier(n, u"/DLL/14.0/"));
    EXPECT_EQ(client.DonneesRecherche().dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(client.bChercheFichier(n, u"fichier"));
    // Wildcards are refused before anything is asked.
    for (const char16_t* pszNom : {u"*.bin", u"fichier.bi?"})
    {
        EXPECT_FALSE(client.bChercheFichier(n, pszNom));
        EXPECT_FALSE(client.bRecupereFichier(n, pszNom, u"\\joker.bin", nullptr, 2, nullptr));
    }
    EXPECT_FALSE(fs::exists(m_sRacine + "/joker.bin"));

    // Numbers are reused; a missing start folder ends the connection.
    EXPECT_EQ(client.nConnecte(u"127.0.0.1", u"zivazavad", u"secret", serveur.nPort(), true, 5), 1);
    EXPECT_TRUE(client.bDeconnecte(n));
    EXPECT_FALSE(client.bDeconnecte(n));
    EXPECT_EQ(client.nConnecte(u"127.0.0.1", u"zivazavad", u"secret", serveur.nPort(), true, 5), 0);
    EXPECT_EQ(
        client.nConnecte(u"127.0.0.1/absent", u"zivazavad", u"secret", serveur.nPort(), true, 5),
        -1);
    EXPECT_TRUE(client.bFerme());
}

TEST_F(TelechargementTest, FailedTransfersLeaveNoLocalFile)
{
    {
        CServeurFtp serveur(m_sServeur, "zivazavad", "secret");
        ASSERT_NE(serveur.nPort(), 0);
        CClientFTP client;
        EXPECT_EQ(client.nConnecte(u"127.0.0.1", u"zivazavad", u"autre", serveur.nPort(), true, 5),
                  -1);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_LOGIN_FAILURE));
        const int32_t n =
            client.nConnecte(u"127.0.0.1", u"zivazavad", u"secret", serveur.nPort(), true, 5);
        ASSERT_GE(n, 0);
        // Stopped by the callback, then a missing file: the connection stays usable.
        stSuivi suivi;
        suivi.nArretApres = 2;
        EXPECT_FALSE(
            client.bRecupereFichier(n, u"/DLL/14.0/fichier.bin", u"\\arret.bin", nSuit, 2, &suivi));
        EXPECT_FALSE(
            client.bRecupereFichier(n, u"absent.bin", u"\\absent.bin", nullptr, 2, nullptr));
        EXPECT_TRUE(
            client.bRecupereFichier(n, u"/DLL/14.0/vide.bin", u"\\vide.bin", nullptr, 2, nullptr));
        EXPECT_FALSE(fs::exists(m_sRacine + "/arret.bin"));
        EXPECT_FALSE(fs::exists(m_sRacine + "/absent.bin"));
    }
    {
        // The session dropped in the middle of the file.
        CServeurFtp serveur(m_sServeur, "zivazavad", "secret", {"--drop-after", "100000"});
        ASSERT_NE(serveur.nPort(), 0);
        CClientFTP client;
        const int32_t n =
            client.nConnecte(u"127.0.0.1", u"zivazavad", u"secret", serveur.nPort(), true, 5);
        ASSERT_GE(n, 0);
        EXPECT_FALSE(client.bRecupereFichier(n, u"/DLL/14.0/fichier.bin", u"\\coupe.bin", nullptr,
                                             2, nullptr));
        EXPECT_FALSE(fs::exists(m_sRacine + "/coupe.bin"));
    }
    {
        // A server that accepts and never answers: the time-out ends the connection.
        const int nEcoute = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t nTaille = sizeof(adresse);
        ASSERT_EQ(bind(nEcoute, reinterpret_cast<sockaddr*>(&adresse), sizeof(adresse)), 0);
        ASSERT_EQ(listen(nEcoute, 4), 0);
        getsockname(nEcoute, reinterpret_cast<sockaddr*>(&adresse), &nTaille);
        CClientFTP client;
        const auto debut = std::chrono::steady_clock::now();
        EXPECT_EQ(client.nConnecte(u"127.0.0.1", u"u", u"p", ntohs(adresse.sin_port), true, 1), -1);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
        EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(4));
        close(nEcoute);
    }
    {
        // A server that only ever says "wait": each reply comes within the time-out, yet the
        // connection is refused long before the server gives up.
        const int nEcoute = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t nTaille = sizeof(adresse);
        ASSERT_EQ(bind(nEcoute, reinterpret_cast<sockaddr*>(&adresse), sizeof(adresse)), 0);
        ASSERT_EQ(listen(nEcoute, 4), 0);
        getsockname(nEcoute, reinterpret_cast<sockaddr*>(&adresse), &nTaille);
        std::thread serveur([nEcoute] {
            const int nClient = accept(nEcoute, nullptr, nullptr);
            if (nClient < 0)
                return;
            const char acAttente[] = "120 Ready in a moment.\r\n";
            for (int i = 0; i < 200; ++i)
            {
                if (send(nClient, acAttente, sizeof(acAttente) - 1, MSG_NOSIGNAL) < 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            close(nClient);
        });
        CClientFTP client;
        const auto debut = std::chrono::steady_clock::now();
        EXPECT_EQ(client.nConnecte(u"127.0.0.1", u"u", u"p", ntohs(adresse.sin_port), true, 1), -1);
        EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(4));
        serveur.join();
        close(nEcoute);
    }
}

// A write fault at each write of a transfer in turn, the very first (the local file emptied)
// included: the transfer fails and leaves no local file, or it succeeds whole.
TEST_F(TelechargementTest, AWriteFaultAnywhereInATransferLeavesNoFile)
{
    CServeurFtp serveur(m_sServeur, "zivazavad", "secret");
    ASSERT_NE(serveur.nPort(), 0);
    CClientFTP client;
    const int32_t n =
        client.nConnecte(u"127.0.0.1/DLL/14.0", u"zivazavad", u"secret", serveur.nPort(), true, 5);
    ASSERT_GE(n, 0);
    const long nEchecs = ParcoursPannes(PANNE_ECRITURE, [&] {
        fs::remove(m_sRacine + "/recu.bin");
        if (!client.bRecupereFichier(n, u"fichier.bin", u"\\recu.bin", nullptr, 2, nullptr))
        {
            EXPECT_FALSE(fs::exists(m_sRacine + "/recu.bin"));
            return false;
        }
        EXPECT_EQ(Contenu(m_sRacine + "/recu.bin"), m_Fichier);
        return true;
    });
    EXPECT_GT(nEchecs, 0);
}

// A server that sends more than its listing said, or more than the ceiling: the transfer stops
// there and leaves no file.
TEST_F(TelechargementTest, ATransferStopsWhereItPassesItsSizeOrTheCeiling)
{
    CServeurFtp menteur(CServeurFtp::stHostile{"lying-size", 300000});
    ASSERT_NE(menteur.nPort(), 0);
    CClientFTP client;
    int32_t n = client.nConnecte(u"127.0.0.1", u"u", u"p", menteur.nPort(), true, 5);
    ASSERT_GE(n, 0);
    EXPECT_FALSE(client.bRecupereFichier(n, u"InstallFramework_ARM.cab", u"\\trop.bin", nullptr, 2,
                                         nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    EXPECT_EQ(client.nRecus(), 0u);
    EXPECT_FALSE(fs::exists(m_sRacine + "/trop.bin"));
    EXPECT_TRUE(client.bFerme());

    // No size listed: the ceiling bounds a transfer that never ends.
    CServeurFtp infini(CServeurFtp::stHostile{"endless", 0});
    ASSERT_NE(infini.nPort(), 0);
    CClientFTP borne;
    borne.DefinitPlafond(200000);
    n = borne.nConnecte(u"127.0.0.1", u"u", u"p", infini.nPort(), true, 5);
    ASSERT_GE(n, 0);
    EXPECT_FALSE(borne.bRecupereFichier(n, u"InstallFramework_ARM.cab", u"\\infini.bin", nullptr, 2,
                                        nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    EXPECT_LE(borne.nRecus(), 200000u);
    EXPECT_FALSE(fs::exists(m_sRacine + "/infini.bin"));
}

// A transfer is what the listing promised: one that ends short of the listed size fails, and a
// file listed larger than the ceiling, or at 4 GiB and more, is not asked for.
TEST_F(TelechargementTest, ATransferBringsTheListedSizeWithinTheCeiling)
{
    struct stCas
    {
        uint64_t nListee; // the server sends 1000 bytes
        uint32_t nPlafond;
        DWORD nErreur; // ERROR_SUCCESS: received whole
    };
    const stCas cas[] = {
        {1000, 1000, ERROR_SUCCESS},
        {2000, 0xFFFFFFFF, ERROR_INTERNET_CONNECTION_ABORTED},
        {1001, 1000, ERROR_FILE_TOO_LARGE},
        {uint64_t{1} << 32, 0xFFFFFFFF, ERROR_FILE_TOO_LARGE},
        {(uint64_t{1} << 32) + 1000, 0xFFFFFFFF, ERROR_FILE_TOO_LARGE},
    };
    for (const stCas& c : cas)
    {
        SCOPED_TRACE(std::to_string(c.nListee) + " listed, ceiling " + std::to_string(c.nPlafond));
        CServeurFtp serveur(CServeurFtp::stHostile{"short", c.nListee});
        ASSERT_NE(serveur.nPort(), 0);
        CClientFTP client;
        client.DefinitPlafond(c.nPlafond);
        const int32_t n = client.nConnecte(u"127.0.0.1", u"u", u"p", serveur.nPort(), true, 5);
        ASSERT_GE(n, 0);
        const bool bRecu = client.bRecupereFichier(n, u"InstallFramework_ARM.cab", u"\\recu.bin",
                                                   nullptr, 2, nullptr);
        EXPECT_EQ(bRecu, c.nErreur == ERROR_SUCCESS);
        EXPECT_EQ(bRecu ? ERROR_SUCCESS : GetLastError(), c.nErreur);
        EXPECT_EQ(fs::exists(m_sRacine + "/recu.bin"), bRecu);
        // Refused before the transfer: nothing came.
        EXPECT_EQ(client.nRecus(), c.nErreur == ERROR_FILE_TOO_LARGE ? 0u : 1000u);
        EXPECT_TRUE(client.bFerme());
    }
}

// DUREE_MAX is taken from 1 to DUREE_MAX_PERMISE seconds; any other value leaves the default.
TEST_F(TelechargementTest, DureeMaxIsTakenWithinItsRange)
{
    const std::pair<DWORD, uint32_t> cas[] = {
        {0, DUREE_MAX_TELECHARGEMENT},          {1, 1},
        {DUREE_MAX_PERMISE, DUREE_MAX_PERMISE}, {DUREE_MAX_PERMISE + 1, DUREE_MAX_TELECHARGEMENT},
        {0xFFFFFFFF, DUREE_MAX_TELECHARGEMENT},
    };
    for (const auto& [nValeur, nAttendu] : cas)
    {
        SCOPED_TRACE(nValeur);
        HKEY hCle = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, CLE_TELECHARGEMENT, 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &hCle, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(hCle, u"DUREE_MAX", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&nValeur),
                       sizeof(nValeur));
        RegCloseKey(hCle);
        EXPECT_EQ(LitReglagesTelechargement().nDureeMax, nAttendu);
    }
}

// The rate rule of the waiting window: after DELAI seconds, DEBIT_MIN bytes per second on
// average, one transfer buffer of grace.
TEST(TelechargementRegle, ADownloadIsTooSlowOnceItFallsBelowTheMinimumRate)
{
    struct stCas
    {
        uint32_t nRecus;
        DWORD nEcouleMs;
        bool bTropLent;
    };
    // DELAI 5 s, 1,000 bytes per second: 5 s plus 64 s for the first buffer.
    const stCas cas[] = {
        {0, 69000, false},     {0, 69001, true},          {64000, 133000, false},
        {64000, 133001, true}, {4000000, 4069000, false}, {0xFFFFFFFF, 0xFFFFFFFF, false},
    };
    for (const stCas& c : cas)
        EXPECT_EQ(bTelechargementTropLent(c.nRecus, c.nEcouleMs, 5, 1000), c.bTropLent)
            << c.nRecus << " bytes in " << c.nEcouleMs << " ms";
}

// Servers whose other answers would make the listed size go: one that accepts CWD into the file's
// name (a folder is never fetched), one whose current folder is too long to read (the name is
// looked up all the same, from here or with its folder).
TEST_F(TelechargementTest, TheListedSizeHoldsWhateverElseTheServerAnswers)
{
    struct stCas
    {
        const char* pszMode;
        const char16_t* pszNom;
        DWORD nErreur;
    };
    const stCas cas[] = {
        {"lying-size-cwd", u"InstallFramework_ARM.cab", ERROR_DIRECTORY},
        {"lying-size-pwd", u"InstallFramework_ARM.cab", ERROR_FILE_TOO_LARGE},
        {"lying-size-pwd", u"/DLL/14.0/InstallFramework_ARM.cab", ERROR_FILE_TOO_LARGE},
    };
    for (const stCas& c : cas)
    {
        SCOPED_TRACE(c.pszMode);
        CServeurFtp serveur(CServeurFtp::stHostile{c.pszMode, 300000});
        ASSERT_NE(serveur.nPort(), 0);
        CClientFTP client;
        const int32_t n = client.nConnecte(u"127.0.0.1", u"u", u"p", serveur.nPort(), true, 5);
        ASSERT_GE(n, 0);
        EXPECT_FALSE(client.bRecupereFichier(n, c.pszNom, u"\\recu.bin", nullptr, 2, nullptr));
        EXPECT_EQ(GetLastError(), c.nErreur);
        EXPECT_EQ(client.nRecus(), 0u);
        EXPECT_FALSE(fs::exists(m_sRacine + "/recu.bin"));
        EXPECT_TRUE(client.bFerme());
    }
}

// The deadline of a whole download: the size it may bring at the minimum rate after DELAI, never
// past DUREE_MAX, whatever the numbers.
TEST(TelechargementRegle, AWholeDownloadHasADeadline)
{
    struct stCas
    {
        uint32_t nTaille, nTailleMax, nDebitMin, nDureeMax;
        uint64_t nEcheanceMs;
    };
    const stCas cas[] = {
        // 5 s, then 100,000 listed bytes and a buffer at 1,000 bytes per second.
        {100000, 1u << 20, 1000, 3600, 5000 + 164000},
        // No size listed, or more than the ceiling: the ceiling's time.
        {0, 936000, 1000, 3600, 5000 + 1000000},
        {0xFFFFFFFF, 936000, 1000, 3600, 5000 + 1000000},
        // Capped by DUREE_MAX, also where the product would not fit 32 bits.
        {0xFFFFFFFF, 0xFFFFFFFF, 1, 3600, 3600000},
        {0xFFFFFFFF, 0xFFFFFFFF, 1, DUREE_MAX_PERMISE, uint64_t{DUREE_MAX_PERMISE} * 1000},
    };
    for (const stCas& c : cas)
        EXPECT_EQ(nEcheanceTelechargementMs(c.nTaille, c.nTailleMax, 5, c.nDebitMin, c.nDureeMax),
                  c.nEcheanceMs)
            << c.nTaille << " bytes, ceiling " << c.nTailleMax;
}

// A server that keeps above the minimum rate, for longer than a download may last: the waiting
// window stops it at its deadline (the tick count made to jump an hour once bytes come), and
// nothing of it stays.
TEST_F(TelechargementTest, AServerKeepingThePaceIsStoppedAtTheDeadline)
{
    Ecrit(m_sServeur + "/DLL/14.0/InstallFramework_ARM.cab", Aleatoire(1000000));
    CServeurFtp serveur(m_sServeur, "zivazavad", "secret", {"--rate", "200000"});
    ASSERT_NE(serveur.nPort(), 0);
    CTelechargementRuntime Telechargement;
    Telechargement.sTitre = u"Essai";
    Telechargement.sQuestion = u"Télécharger ?";
    Telechargement.sServeur = u"127.0.0.1";
    Telechargement.sDossier = u"/DLL/14.0";
    Telechargement.sFichier = u"InstallFramework_ARM.cab";
    Telechargement.sUtilisateur = u"zivazavad";
    Telechargement.sMotDePasse = u"secret";
    Telechargement.nPort = serveur.nPort();
    Telechargement.sLocal = u"\\FWK0001.tmp";
    // One byte a second is enough pace; the deadline is DUREE_MAX's hour.
    Telechargement.nDebitMin = 1;
    const int anReponses[] = {IDYES};
    PlatformReponsesMessageBox(anReponses, 1);
    std::thread horloge([&Telechargement] {
        for (int i = 0; i < 1000 && Telechargement.nRecus == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        PlatformAvanceTicks(DUREE_MAX_TELECHARGEMENT * 1000 + 1000);
    });
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_EQ(nFenetreTelechargement(Telechargement), 0);
    horloge.join();
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(4));
    EXPECT_EQ(Telechargement.nCodeThread, CODE_ECHEC_TELECHARGEMENT);
    EXPECT_TRUE(Telechargement.bTropLong);
    EXPECT_FALSE(Telechargement.bTropLent);
    EXPECT_GT(Telechargement.nRecus, 0u);
    EXPECT_LT(Telechargement.nRecus, 1000000u);
    EXPECT_FALSE(fs::exists(m_sRacine + "/FWK0001.tmp"));
}

TEST_F(TelechargementTest, OnlyCabinetsSignedWithTheTrustedKeyVerify)
{
    const CCleEssai cle;
    const CCleEssai autre;
    const tabMembres membres = {{"Runtime\\A.DLL", Aleatoire(1000)}, {"Runtime\\B.txt", {'b'}}};
    const std::vector<uint8_t> publique = cle.Publique();
    struct stCas
    {
        const char* pszNom;
        tabMembres membres;
        DWORD nErreur;
    };
    tabMembres modifies = MembresSignes(membres, cle);
    modifies[1].second[0] ^= 1;
    tabMembres deplaces = MembresSignes(membres, cle);
    deplaces[0].first = "Runtime\\C.DLL";
    const stCas cas[] = {
        {"signed", MembresSignes(membres, cle), ERROR_SUCCESS},
        {"unsigned", membres, TRUST_E_NOSIGNATURE},
        {"other key", MembresSignes(membres, autre), TRUST_E_BAD_DIGEST},
        {"member changed", modifies, TRUST_E_BAD_DIGEST},
        {"member renamed", deplaces, TRUST_E_BAD_DIGEST},
        {"unsafe name", MembresSignes({{"..\\evade.txt", {'x'}}}, cle), ERROR_BAD_FORMAT},
    };
    for (const stCas& c : cas)
    {
        SCOPED_TRACE(c.pszNom);
        ASSERT_TRUE(bEcritCabinet(m_sRacine + "/essai.cab", c.membres));
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(VerifieSignatureCabinet(u"\\essai.cab", publique.data(), 32),
                  c.nErreur == ERROR_SUCCESS ? TRUE : FALSE);
        EXPECT_EQ(GetLastError(), c.nErreur);
    }
    Ecrit(m_sRacine + "/pas.cab", Aleatoire(500));
    EXPECT_FALSE(VerifieSignatureCabinet(u"\\pas.cab", publique.data(), 32));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT));
}

TEST_F(TelechargementTest, TheShellInstallsEveryMemberOrNone)
{
    const CCleEssai cle;
    // Compressed over several blocks, or stored.
    const tabMembres membres = {{"Runtime\\A.DLL", Aleatoire(70000)},
                                {"Runtime\\Sous\\B.txt", std::vector<uint8_t>(50000, 'b')}};
    SHELLEXECUTEINFO execution{};
    execution.cbSize = sizeof(execution);
    execution.lpFile = u"\\bon.cab";
    execution.lpDirectory = u"\\";
    for (GCabCompression nCompression : {GCAB_COMPRESSION_MSZIP, GCAB_COMPRESSION_NONE})
    {
        fs::remove_all(m_sRacine + "/Runtime");
        ASSERT_TRUE(
            bEcritCabinet(m_sRacine + "/bon.cab", MembresSignes(membres, cle), nCompression));
        ASSERT_TRUE(ShellExecuteEx(&execution));
        EXPECT_EQ(Contenu(m_sRacine + "/Runtime/A.DLL"), membres[0].second);
        EXPECT_EQ(Contenu(m_sRacine + "/Runtime/Sous/B.txt"), membres[1].second);
        EXPECT_FALSE(fs::exists(m_sRacine + "/SIGNATURE.ED25519"));
    }

    // A member that would leave the folder: nothing of the cabinet is written.
    ASSERT_TRUE(bEcritCabinet(m_sRacine + "/mauvais.cab",
                              {{"Autre\\C.txt", {'c'}}, {"Autre\\..\\..\\D.txt", {'d'}}}));
    execution.lpFile = u"\\mauvais.cab";
    EXPECT_FALSE(ShellExecuteEx(&execution));
    EXPECT_FALSE(fs::exists(m_sRacine + "/Autre"));
    // Nor one named as what the installation sets aside.
    ASSERT_TRUE(bEcritCabinet(m_sRacine + "/mauvais.cab",
                              {{"Autre\\C.txt", {'c'}}, {"Autre\\C.txt.~OLD", {'d'}}}));
    EXPECT_FALSE(ShellExecuteEx(&execution));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT));
    EXPECT_FALSE(fs::exists(m_sRacine + "/Autre"));

    // The second member cannot be moved in (a folder holds its place): the first, already in,
    // goes back to what it was, and no staging file, set-aside file or new folder stays.
    Ecrit(m_sRacine + "/Runtime/B.txt/garde", {'g'});
    const auto avant = Arbre(m_sRacine);
    ASSERT_TRUE(bEcritCabinet(m_sRacine + "/refuse.cab", {{"Runtime\\A.DLL", {'n', 'e', 'w'}},
                                                          {"Runtime\\B.txt", {'b'}},
                                                          {"Runtime\\Neuf\\C.txt", {'c'}}}));
    execution.lpFile = u"\\refuse.cab";
    EXPECT_FALSE(ShellExecuteEx(&execution));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    auto apres = Arbre(m_sRacine);
    apres.erase("refuse.cab");
    EXPECT_TRUE(apres == avant);
}

// A write fault at each write of an installation in turn: the installation fails and finds the
// old runtime whole, with nothing of the cabinet left, or it succeeds whole.
TEST_F(TelechargementTest, AWriteFaultAnywhereInAnInstallationLeavesTheOldRuntime)
{
    const tabMembres membres = {{"Runtime\\A.DLL", Aleatoire(70000)},
                                {"Runtime\\Sous\\B.txt", std::vector<uint8_t>(3000, 'b')},
                                {"Runtime\\C.txt", {'c'}}};
    fs::create_directories(m_sRacine + "/.cabinets");
    ASSERT_TRUE(bEcritCabinet(m_sRacine + "/.cabinets/bon.cab", membres));
    const auto Ancien = [this] {
        fs::remove_all(m_sRacine + "/Runtime");
        Ecrit(m_sRacine + "/Runtime/A.DLL", {'a'});
        Ecrit(m_sRacine + "/Runtime/C.txt", {'o', 'l', 'd'});
    };
    Ancien();
    const auto avant = Arbre(m_sRacine + "/Runtime");
    SHELLEXECUTEINFO execution{};
    execution.cbSize = sizeof(execution);
    execution.lpFile = u"\\.cabinets\\bon.cab";
    execution.lpDirectory = u"\\";
    const long nEchecs = ParcoursPannes(PANNE_ECRITURE, [&] {
        Ancien();
        if (!ShellExecuteEx(&execution))
        {
            EXPECT_TRUE(Arbre(m_sRacine + "/Runtime") == avant);
            return false;
        }
        EXPECT_EQ(Contenu(m_sRacine + "/Runtime/A.DLL"), membres[0].second);
        EXPECT_EQ(Contenu(m_sRacine + "/Runtime/Sous/B.txt"), membres[1].second);
        EXPECT_EQ(Arbre(m_sRacine + "/Runtime").size(), 4u);
        return true;
    });
    EXPECT_GT(nEchecs, 0);
}

TEST_F(TelechargementTest, RenamingTakesBareNamesFromTheList)
{
    const std::string sRepertoire = m_sRacine + "/Runtime";
    for (const char* pszFichier : {"ZN140VM.DLL", "ZN140GPU", "ZN140RTF", "ZN140JAV"})
        Ecrit(sRepertoire + "/" + pszFichier, {'x'});
    // Entries of version 0x5901: flags, name, number twice, two u32.
    std::vector<uint8_t> liste(ENTETE_LISTE_QKL, ENTETE_LISTE_QKL + 14);
    liste.insert(liste.end(), {0x01, 0x59, 0, 0});
    const auto entree = [&liste](uint8_t nDrapeaux, const std::string& sNom, uint8_t nNumero) {
        liste.push_back(nDrapeaux);
        liste.insert(liste.end(), sNom.begin(), sNom.end());
        liste.insert(liste.end(), {0, nNumero, 0, nNumero, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    };
    entree(0x27, "AUTREVM.DLL", 0);
    entree(0x04, "AUTREGPU", 2);  // renamed
    entree(0x01, "AUTRERTF", 5);  // not marked
    entree(0x04, "AUTREJAV", 99); // no such component
    liste.push_back(0x80);
    RenommeComposantsListe(PlatformCheminDevice(sRepertoire).c_str(), u"AUTREVM.DLL", liste.data(),
                           liste.size());
    for (const char* pszFichier : {"AUTREVM.DLL", "AUTREGPU", "ZN140RTF", "ZN140JAV"})
        EXPECT_TRUE(fs::exists(sRepertoire + "/" + pszFichier)) << pszFichier;

    // A name that is not a bare file name stops the walk: nothing but the library is renamed.
    std::vector<uint8_t> evade(ENTETE_LISTE_QKL, ENTETE_LISTE_QKL + 14);
    evade.insert(evade.end(), {0x01, 0x59, 0, 0, 0x04});
    const std::string sNom = "..\\ZN140RTF";
    evade.insert(evade.end(), sNom.begin(), sNom.end());
    evade.insert(evade.end(), {0, 5, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80});
    RenommeComposantsListe(PlatformCheminDevice(sRepertoire).c_str(), u"AUTREVM.DLL", evade.data(),
                           evade.size());
    EXPECT_TRUE(fs::exists(sRepertoire + "/ZN140RTF"));
}

// The waiting window on a 240 x 80 client area (progress bar at 30 to 50): the current text is
// drawn above the bar on light grey, a short question on one line, and "OK" repaints it with the
// introduction, wrapped onto a second line.
TEST_F(TelechargementTest, WaitingWindowDrawsItsCurrentText)
{
    constexpr uint32_t GRIS = 0xC0C0C0;
    CTelechargementRuntime Telechargement;
    Telechargement.sQuestion = u"Télécharger ?";
    Telechargement.sIntroduction = u"Recherche et installation du runtime en cours, une "
                                   u"connexion Internet est nécessaire.";
    Telechargement.sTexteCourant = Telechargement.sQuestion;
    Telechargement.hThread = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(Telechargement.hThread, nullptr);
    WNDCLASSW Classe{};
    Classe.lpfnWndProc = ProcedureFenetreTelechargement;
    Classe.lpszClassName = CLASSE_FENETRE_TELECHARGEMENT;
    ASSERT_NE(RegisterClassW(&Classe), 0);
    const HWND hFenetre =
        CreateWindowExW(0, CLASSE_FENETRE_TELECHARGEMENT, u"Essai", WS_VISIBLE | WS_CAPTION, 0, 0,
                        240, 80, nullptr, nullptr, nullptr, &Telechargement);
    ASSERT_NE(hFenetre, nullptr);
    // Paints what is due; the ink of rows [yDebut, yFin), every other pixel of them grey.
    const auto Encre = [hFenetre](LONG yDebut, LONG yFin) {
        MSG Message;
        while (PeekMessageW(&Message, hFenetre, WM_PAINT, WM_PAINT, PM_REMOVE))
            DispatchMessageW(&Message);
        const DWORD* pPixels = PlatformPixelsBitmap(PlatformSurfaceFenetre(hFenetre));
        std::vector<bool> masque;
        for (LONG y = yDebut; y < yFin; ++y)
            for (LONG x = 0; x < 240; ++x)
                masque.push_back((pPixels[y * 240 + x] & 0xFFFFFF) != GRIS);
        return masque;
    };
    const auto nEncre = [](const std::vector<bool>& masque) {
        return std::count(masque.begin(), masque.end(), true);
    };
    const std::vector<bool> question = Encre(2, 15);
    EXPECT_GT(nEncre(question), 30);
    EXPECT_EQ(nEncre(Encre(15, 30)), 0);
    EXPECT_EQ(nEncre(Encre(50, 80)), 0);

    SendMessageW(hFenetre, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Telechargement.hOK));
    const std::vector<bool> introduction = Encre(2, 15);
    EXPECT_NE(introduction, question);
    EXPECT_GT(nEncre(introduction), nEncre(question));
    EXPECT_GT(nEncre(Encre(15, 30)), 30);
    EXPECT_EQ(nEncre(Encre(50, 80)), 0);

    DestroyWindow(hFenetre);
    MSG Message;
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE))
    {
    }
    UnregisterClassW(CLASSE_FENETRE_TELECHARGEMENT, nullptr);
    WaitForSingleObject(Telechargement.hThread, INFINITE);
    CloseHandle(Telechargement.hThread);
}
} // namespace
