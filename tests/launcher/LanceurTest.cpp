// Packed launchers run as real processes under a device root of their own: the runtime found,
// too old or missing, the calls the host stand-in records, a malformed settings resource, and
// the single-instance check between two launchers, the update offer, the runtime download and
// the splash window.
#include <common/Cabinets.h>
#include <common/ChosesPlantees.h>
#include <common/Png.h>
#include <common/ServeurFtp.h>

#include <platform/DeviceRoot.h>
#include <platform/Gdi.h>
#include <platform/Kernel.h>
#include <platform/MessageBox.h>
#include <platform/Registry.h>
#include <platform/Window.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace
{
const std::string gsBin = QZ_BIN_DIR;
const char* const gpszInstanceMultiple =
    "Cette application ne peut pas être lancée plusieurs fois.\r\nThis application cannot be "
    "launched several times.";
const char* const gpszVMAbsente =
    "Impossible de trouver la DLL ZN140VM.DLL.\r\nUnable to find ZN140VM.DLL DLL.";

// A process with its standard output on a pipe.
class CXProcessus
{
public:
    CXProcessus(const std::vector<std::string>& arguments, const std::vector<std::string>& env)
    {
        int anTube[2];
        if (pipe2(anTube, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, anTube[1], 1);
        std::vector<std::string> tout = arguments;
        std::vector<char*> argv;
        for (std::string& s : tout)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        std::vector<std::string> environnement = env;
        for (char** p = environ; *p != nullptr; ++p)
            environnement.emplace_back(*p);
        std::vector<char*> envp;
        for (std::string& s : environnement)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        if (posix_spawn(&m_nPid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_nPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(anTube[1]);
        m_nSortie = anTube[0];
    }
    ~CXProcessus()
    {
        if (m_nPid > 0)
        {
            kill(m_nPid, SIGKILL);
            nAttend();
        }
        if (m_nSortie >= 0)
            close(m_nSortie);
    }

    std::string Ligne(int nMillisecondes = 30000)
    {
        std::string sLigne;
        for (;;)
        {
            pollfd attente{m_nSortie, POLLIN, 0};
            char c;
            if (poll(&attente, 1, nMillisecondes) <= 0 || read(m_nSortie, &c, 1) != 1)
                return sLigne;
            if (c == '\n')
                return sLigne;
            sLigne += c;
        }
    }

    std::string Tout()
    {
        std::string s;
        char ac[4096];
        ssize_t n;
        while ((n = read(m_nSortie, ac, sizeof ac)) > 0)
            s.append(ac, static_cast<size_t>(n));
        return s;
    }

    // The exit code (0 to 255), -1 when killed.
    int nAttend()
    {
        int nStatut = -1;
        if (m_nPid > 0)
            waitpid(m_nPid, &nStatut, 0);
        m_nPid = -1;
        return WIFEXITED(nStatut) ? WEXITSTATUS(nStatut) : -1;
    }

private:
    pid_t m_nPid = -1;
    int m_nSortie = -1;
};

class LanceurTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const std::string gsRacineProgramme = PlatformRacineDevice();
        const auto* pInfos = ::testing::UnitTest::GetInstance()->current_test_info();
        m_sRacine = gsRacineProgramme + "/" + pInfos->name();
        fs::remove_all(m_sRacine);
        fs::create_directories(m_sRacine + "/Program Files/Essai");
        setenv("QZ_DEVICE_ROOT", m_sRacine.c_str(), 1);
        m_sJournal = m_sRacine + "/journal.txt";
    }

    void InstalleRuntime()
    {
        const std::string sRuntime = m_sRacine + "/Windows/KESTRAL/QZ14.0";
        fs::create_directories(sRuntime);
        for (const char* pszFichier : {"ZN140VM.so", "ZN140VM.res", "QZEssai.so"})
            fs::copy_file(gsBin + "/" + pszFichier, sRuntime + "/" + pszFichier);
    }

    std::string Emballe(const std::string& sNom, const std::string& sScript,
                        std::vector<std::string> options = {},
                        const std::string& sDossier = "/Program Files/Essai/")
    {
        const std::string sLanceur = m_sRacine + sDossier + sNom;
        const std::string sFichierScript = m_sRacine + "/" + sNom + ".qzs";
        std::ofstream(sFichierScript) << sScript;
        std::vector<std::string> arguments = {gsBin + "/QZPack", gsBin + "/QZExe", sLanceur,
                                              sFichierScript,    "--component",    "QZEssai.dll"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        CXProcessus Pack(arguments, {});
        EXPECT_EQ(Pack.nAttend(), 0);
        return sLanceur;
    }

    std::vector<std::string> Env(const std::string& sPause = "",
                                 const std::string& sReponses = "") const
    {
        std::vector<std::string> env = {"QZ_DEVICE_ROOT=" + m_sRacine,
                                        "QZ_HOST_JOURNAL=" + m_sJournal};
        if (m_bJournalLanceur)
            env.push_back("QZ_DEBUG_OUTPUT=" + m_sJournal);
        if (!sPause.empty())
            env.push_back("QZ_HOST_PAUSE=" + sPause);
        if (!sReponses.empty())
            env.push_back("QZ_MESSAGEBOX_ANSWERS=" + sReponses);
        return env;
    }

    // The download settings: the loopback server and the trusted key, and DWORD values.
    void Reglages(uint16_t nPort, const std::vector<uint8_t>& cle,
                  const std::u16string& sMotDePasse,
                  const std::vector<std::pair<std::u16string, DWORD>>& mots = {})
    {
        HKEY hCle = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                                  u"Software\\KESTRAL\\Orvane Mobile\\14.0\\Telechargement", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &hCle, nullptr),
                  ERROR_SUCCESS);
        const auto texte = [hCle](const char16_t* pszNom, const std::u16string& s) {
            RegSetValueExW(hCle, pszNom, 0, REG_SZ, reinterpret_cast<const BYTE*>(s.c_str()),
                           static_cast<DWORD>((s.size() + 1) * sizeof(char16_t)));
        };
        texte(u"SERVEUR", u"127.0.0.1");
        texte(u"MOT_DE_PASSE", sMotDePasse);
        const DWORD nPortMot = nPort;
        RegSetValueExW(hCle, u"PORT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&nPortMot),
                       sizeof(nPortMot));
        RegSetValueExW(hCle, u"CLE_PUBLIQUE", 0, REG_BINARY, cle.data(),
                       static_cast<DWORD>(cle.size()));
        for (const auto& [sNom, nValeur] : mots)
            RegSetValueExW(hCle, sNom.c_str(), 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&nValeur), sizeof(nValeur));
        RegCloseKey(hCle);
    }

    // The runtime as an installation cabinet on the server, signed or not; extra bytes make the
    // transfer longer. With bFactice its files are stand-ins of a few bytes, which cost nothing
    // to pack: enough for a case that ends before anything is installed or run.
    void PublieRuntime(const CCleEssai* pCle, size_t nRemplissage = 0,
                       const std::string& sPlace = "Windows\\KESTRAL\\QZ14.0\\",
                       const std::string& sDistant = "DLL/14.0/InstallFramework_ARM.cab",
                       const tabMembres& autres = {}, bool bFactice = false)
    {
        tabMembres membres;
        for (const char* pszFichier : {"ZN140VM.so", "ZN140VM.res", "QZEssai.so"})
            membres.emplace_back(sPlace + pszFichier,
                                 bFactice ? std::vector<uint8_t>(pszFichier, pszFichier + 4)
                                          : Contenu(gsBin + "/" + pszFichier));
        if (nRemplissage > 0)
        {
            std::vector<uint8_t> octets(nRemplissage);
            uint32_t n = 12345;
            for (uint8_t& b : octets)
                b = static_cast<uint8_t>((n = n * 1103515245 + 12345) >> 16);
            membres.emplace_back(sPlace + "Remplissage.bin", octets);
        }
        membres.emplace_back(sPlace + "ZN140ZIP.DLL", std::vector<uint8_t>{'1'});
        membres.insert(membres.end(), autres.begin(), autres.end());
        fs::create_directories(fs::path(m_sRacine + "/.serveur/" + sDistant).parent_path());
        ASSERT_TRUE(bEcritCabinet(m_sRacine + "/.serveur/" + sDistant,
                                  pCle != nullptr ? MembresSignes(membres, *pCle) : membres));
    }

    // The files left in the download folder.
    std::vector<std::string> Telecharges() const
    {
        std::vector<std::string> noms;
        std::error_code ec;
        for (const auto& entree : fs::directory_iterator(m_sRacine + "/KESTRAL/Telechargement", ec))
            noms.push_back(entree.path().filename().string());
        return noms;
    }

    std::vector<std::string> Journal() const
    {
        std::ifstream f(m_sJournal);
        std::vector<std::string> lignes;
        for (std::string s; std::getline(f, s);)
            lignes.push_back(s);
        return lignes;
    }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> textes;
        for (const stMessageBoxAffichee& Boite : PlatformMessageBoxesAffichees())
            textes.push_back(PlatformVersUtf8(Boite.sTexte));
        return textes;
    }

    std::string m_sRacine;
    std::string m_sJournal;
    // The launcher's own lines go to the journal too.
    bool m_bJournalLanceur = false;
};

TEST_F(LanceurTest, RuntimeFoundRunsTheApplicationThroughEveryCallInOrder)
{
    InstalleRuntime();
    const std::string sLanceur = Emballe("Essai", "TestAdd(2, 3)\n", {"--language", "9"});
    CXProcessus Lanceur({sLanceur, "un", "deux"}, Env());
    EXPECT_EQ(Lanceur.Tout(), "TestAdd(2, 3) = 5\n");
    EXPECT_EQ(Lanceur.nAttend(), 0);
    const std::vector<std::string> attendu = {
        "QK_ListeDLL \\Windows\\KESTRAL\\QZ14.0 QZEssai.dll",
        "QK_ListeQZL \\Windows\\KESTRAL\\QZ14.0 13",
        "QK_DonneQZL \\Program Files\\Essai\\Essai " +
            std::to_string(fs::file_size(gsBin + "/QZExe")),
        "QK_DonneREP block same",
        "QK_DonneFinInit",
        "QK_SetParam 1001 9",
        "QK_SetParam 1028 14",
        "QK_Run_Res 5 Essai.ZNP [un deux]",
        "FinInitialisationVM 0",
        "QK_Run_Res end 0",
        "QK_SetParam 1012 0",
        "detach",
    };
    EXPECT_EQ(Journal(), attendu);
    EXPECT_TRUE(Messages().empty());
}

// An application whose script has errors of its own runs to its end and exits with status 1.
TEST_F(LanceurTest, AnApplicationWithScriptErrorsEndsWithStatusOne)
{
    InstalleRuntime();
    const std::string sLanceur = Emballe("Essai", "TestAdd(2, 3)\nInconnue(1)\nTestAdd(1, 1)\n");
    CXProcessus Lanceur({sLanceur}, Env());
    EXPECT_EQ(Lanceur.Tout(), "TestAdd(2, 3) = 5\n"
                              "line 2: Inconnue: unknown function or property\n"
                              "TestAdd(1, 1) = 2\n");
    EXPECT_EQ(Lanceur.nAttend(), 1);
}

TEST_F(LanceurTest, RuntimeBesideTheLauncherAndAnEmptyList)
{
    // Beside the launcher the runtime directory is the launcher's folder; with an empty list
    // neither list call is made.
    const std::string sDossier = m_sRacine + "/Program Files/Essai";
    for (const char* pszFichier : {"ZN140VM.so", "ZN140VM.res", "QZEssai.so"})
        fs::copy_file(gsBin + "/" + pszFichier, sDossier + "/" + pszFichier);
    const std::string sLanceur = Emballe("Essai", "TestAdd(2, 3)\n", {"--next-only"});
    CXProcessus Lanceur({sLanceur}, Env());
    EXPECT_EQ(Lanceur.Tout(), "TestAdd(2, 3) = 5\n");
    EXPECT_EQ(Lanceur.nAttend(), 0);
    ASSERT_FALSE(Journal().empty());
    EXPECT_EQ(Journal()[0], "QK_ListeDLL \\Program Files\\Essai QZEssai.dll");

    fs::remove(m_sJournal);
    const std::string sSansListe = Emballe("SansListe", "TestAdd(2, 3)\n", {"--no-list"});
    CXProcessus SansListe({sSansListe}, Env());
    EXPECT_EQ(SansListe.Tout(), "");
    EXPECT_EQ(SansListe.nAttend(), 0);
    ASSERT_FALSE(Journal().empty());
    EXPECT_EQ(Journal()[0].rfind("QK_DonneQZL ", 0), 0u);
}

TEST_F(LanceurTest, MissingOrOldRuntimeEndsWithTheMessage)
{
    // Missing: nowhere beside the launcher, in the runtime directory or in \Windows.
    // The download offered each time is declined.
    const std::string sAbsent = Emballe("Absent", "TestAdd(2, 3)\n");
    CXProcessus Absent({sAbsent}, Env("", "7"));
    EXPECT_EQ(Absent.Tout(), "");
    EXPECT_EQ(Absent.nAttend(), 255);
    // Older than required: "###" then the version, compared from its fourth character.
    InstalleRuntime();
    const std::string sAncien =
        Emballe("Ancien", "TestAdd(2, 3)\n", {"--required", "###06F140022a"});
    CXProcessus Ancien({sAncien}, Env("", "7"));
    EXPECT_EQ(Ancien.Tout(), "");
    EXPECT_EQ(Ancien.nAttend(), 255);
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].rfind("Cette application a besoin du runtime Orvane", 0), 0u);
    EXPECT_EQ(messages[1], gpszVMAbsente);
    EXPECT_EQ(messages[2].rfind("Ce programme a été réalisé avec une version du runtime", 0), 0u);
    EXPECT_EQ(messages[3], gpszVMAbsente);
    EXPECT_TRUE(Telecharges().empty());
    // The old runtime was loaded, then freed without a call.
    EXPECT_EQ(Journal(), std::vector<std::string>{"detach"});
    // A version offered once already is not offered again: the old runtime is used.
    HKEY hCle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                              u"SOFTWARE\\KESTRAL\\Orvane Mobile\\14.0\\APPLI\\Ancien", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &hCle, nullptr),
              ERROR_SUCCESS);
    const std::u16string sProposee = u"06f140022A";
    RegSetValueExW(hCle, u"LAST_FRAMEWORK", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(sProposee.c_str()),
                   static_cast<DWORD>((sProposee.size() + 1) * sizeof(char16_t)));
    RegCloseKey(hCle);
    CXProcessus Propose({sAncien}, Env());
    EXPECT_EQ(Propose.Tout(), "TestAdd(2, 3) = 5\n");
    EXPECT_EQ(Propose.nAttend(), 0);
    // The same version is enough.
    const std::string sAJour = Emballe("AJour", "TestAdd(1, 1)\n", {"--required", "###06F140021E"});
    CXProcessus AJour({sAJour}, Env());
    EXPECT_EQ(AJour.Tout(), "TestAdd(1, 1) = 2\n");
    EXPECT_EQ(AJour.nAttend(), 0);
}

// An installation killed once the library was set aside and its new version staged: the start
// undoes it first, so the old runtime is found whole and nothing of the installation stays.
TEST_F(LanceurTest, AStartUndoesAnInstallationAKillInterrupted)
{
    InstalleRuntime();
    const std::string sRuntime = m_sRacine + "/Windows/KESTRAL/QZ14.0/";
    fs::rename(sRuntime + "ZN140VM.so", sRuntime + "ZN140VM.so.~old");
    std::ofstream(sRuntime + "ZN140VM.so.~cab") << "half";
    std::ofstream(m_sRacine + "/installation.~jnl")
        << "QZINSTALL 1 A\nF 1 Windows\\KESTRAL\\QZ14.0\\ZN140VM.so\nFIN 1\n";
    const std::string sLanceur = Emballe("Essai", "TestAdd(2, 3)\n");
    CXProcessus Lanceur({sLanceur}, Env("", "7"));
    EXPECT_EQ(Lanceur.Tout(), "TestAdd(2, 3) = 5\n");
    EXPECT_EQ(Lanceur.nAttend(), 0);
    EXPECT_EQ(fs::file_size(sRuntime + "ZN140VM.so"), fs::file_size(gsBin + "/ZN140VM.so"));
    for (const char* pszReste : {"ZN140VM.so.~old", "ZN140VM.so.~cab"})
        EXPECT_FALSE(fs::exists(sRuntime + pszReste)) << pszReste;
    EXPECT_FALSE(fs::exists(m_sRacine + "/installation.~jnl"));
}

// What anyone may leave in the runtime directory never stops a device for good. A journal whose
// undo fails (a read-only file, a folder where the library goes back) means a runtime that may be
// torn: it is not run but treated as missing, a "no" ends the start with a message naming the
// journal, and the next signed installation replaces the journal. An empty folder or a link where
// a member of the new cabinet goes is removed by the installation. Each time the application
// then runs.
TEST_F(LanceurTest, WhatIsLeftInTheRuntimeDirectoryIsGotPast)
{
    const std::string sRuntime = m_sRacine + "/Windows/KESTRAL/QZ14.0/";
    const std::string sDehors = m_sRacine + "-dehors";
    const std::string sJournal = m_sRacine + "/installation.~jnl";
    const auto journal = [&](const std::string& sLigne) {
        std::ofstream(sJournal) << "QZINSTALL 1 A\n" << sLigne << "\nFIN 1\n";
    };
    struct stCas
    {
        const char* pszNom;
        std::function<void()> prepare;
        // The runtime in place may be torn: asked as missing.
        bool bDouteux;
    };
    const stCas cas[] = {
        {"an undo that fails on a read-only file",
         [&] {
             fs::permissions(sRuntime + "ZN140VM.so",
                             fs::perms::owner_write | fs::perms::group_write |
                                 fs::perms::others_write,
                             fs::perm_options::remove);
             journal("F 0 Windows\\KESTRAL\\QZ14.0\\ZN140VM.so");
         },
         true},
        {"an undo that fails on a folder",
         [&] {
             fs::rename(sRuntime + "ZN140VM.so", sRuntime + "ZN140VM.so.~old");
             fs::create_directory(sRuntime + "ZN140VM.so");
             journal("F 1 Windows\\KESTRAL\\QZ14.0\\ZN140VM.so");
         },
         true},
        {"a folder where a new member goes",
         [&] { fs::create_directory(sRuntime + "ZN140ZIP.DLL"); }, false},
        {"a link where a new member goes",
         [&] {
             fs::create_directories(sDehors);
             Ecrit(sDehors + "/victime.txt", {'v'});
             fs::create_directory_symlink(sDehors, sRuntime + "ZN140ZIP.DLL");
         },
         false},
    };
    const CCleEssai cle;
    PublieRuntime(&cle);
    CServeurFtp serveur(m_sRacine + "/.serveur", "zivazavad", "zivazavad");
    ASSERT_NE(serveur.nPort(), 0);
    Reglages(serveur.nPort(), cle.Publique(), u"zivazavad");
    // The runtime in place is too old for it: a start offers the download.
    const std::string sLanceur =
        Emballe("Essai", "TestAdd(2, 3)\n", {"--required", "###06F140022a"});
    for (const stCas& c : cas)
    {
        SCOPED_TRACE(c.pszNom);
        fs::remove_all(m_sRacine + "/Windows");
        fs::remove_all(sDehors);
        fs::remove(sJournal);
        InstalleRuntime();
        c.prepare();
        const std::string sQuestion =
            c.bDouteux ? "Cette application a besoin du runtime Orvane"
                       : "Ce programme a été réalisé avec une version du runtime";
        if (c.bDouteux)
        {
            // Declined: nothing moves, and the message names the journal.
            fs::remove_all(m_sRacine + "/.platform/messagebox");
            const auto avant = Arbre(m_sRacine + "/Windows");
            CXProcessus Refus({sLanceur}, Env("", "7"));
            EXPECT_EQ(Refus.Tout(), "");
            EXPECT_EQ(Refus.nAttend(), 255);
            const std::vector<std::string> messages = Messages();
            ASSERT_EQ(messages.size(), 2u);
            EXPECT_EQ(messages[0].rfind(sQuestion, 0), 0u);
            EXPECT_NE(messages[1].find("could not be put right (error "), std::string::npos);
            EXPECT_NE(messages[1].find("): \\installation.~jnl."), std::string::npos)
                << messages[1];
            EXPECT_TRUE(Arbre(m_sRacine + "/Windows") == avant);
            EXPECT_TRUE(fs::exists(sJournal));
        }
        fs::remove_all(m_sRacine + "/.platform/messagebox");
        CXProcessus Lanceur({sLanceur}, Env("", "6"));
        EXPECT_EQ(Lanceur.Tout(), "TestAdd(2, 3) = 5\n");
        EXPECT_EQ(Lanceur.nAttend(), 0);
        const std::vector<std::string> messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind(sQuestion, 0), 0u);
        EXPECT_FALSE(fs::exists(sJournal));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(sRuntime + "ZN140ZIP.DLL")));
        EXPECT_EQ(Contenu(sRuntime + "ZN140VM.so"), Contenu(gsBin + "/ZN140VM.so"));
        for (const char* pszReste : {"ZN140VM.so.~old", "ZN140VM.so.~cab"})
            EXPECT_FALSE(fs::exists(sRuntime + pszReste)) << pszReste;
        EXPECT_EQ(Arbre(sDehors),
                  (fs::exists(sDehors)
                       ? std::map<std::string, std::vector<uint8_t>>{{"victime.txt", {'v'}}}
                       : std::map<std::string, std::vector<uint8_t>>{}));
    }
    fs::remove_all(sDehors);
}

// A lock on the installation (its file's, or the folder's a launcher of the earlier version
// takes) held by another program: a start with no journal has nothing to put right and does not
// wait for it (30 s of real ticks if it did); one with a journal pending waits within the bound
// (in ticks made to pass faster here), then ends with a message naming the lock and uses no
// runtime; once the lock goes, the next start puts it right.
TEST_F(LanceurTest, AHeldInstallationLockStopsNoStartForEver)
{
    InstalleRuntime();
    const std::string sRuntime = m_sRacine + "/Windows/KESTRAL/QZ14.0/";
    const std::string sJournal = m_sRacine + "/installation.~jnl";
    const std::string sLanceur = Emballe("Essai", "TestAdd(2, 3)\n");
    std::vector<std::string> env = Env("", "7");
    env.push_back("QZ_TICK_SCALE=1000");
    for (const char* pszTenu : {"", "/installation.~lck"})
    {
        SCOPED_TRACE(pszTenu);
        const std::string sTenu = m_sRacine + pszTenu;
        std::ofstream(m_sRacine + "/installation.~lck");
        const int nTenu = open(sTenu.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(flock(nTenu, LOCK_EX), 0);
        fs::remove(m_sJournal);
        const auto debut = std::chrono::steady_clock::now();
        CXProcessus Libre({sLanceur}, Env("", "7"));
        EXPECT_EQ(Libre.Tout(), "TestAdd(2, 3) = 5\n");
        EXPECT_EQ(Libre.nAttend(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(30));

        fs::remove_all(m_sRacine + "/.platform/messagebox");
        fs::remove(m_sJournal);
        fs::copy_file(sRuntime + "ZN140VM.so", sRuntime + "ZN140VM.so.~old");
        std::ofstream(sJournal)
            << "QZINSTALL 1 A\nF 1 Windows\\KESTRAL\\QZ14.0\\ZN140VM.so\nFIN 1\n";
        const auto avant = Arbre(m_sRacine + "/Windows");
        CXProcessus EnSuspens({sLanceur}, env);
        EXPECT_EQ(EnSuspens.Tout(), "");
        EXPECT_EQ(EnSuspens.nAttend(), 255);
        EXPECT_EQ(Messages(), std::vector<std::string>{
                                  "Le verrou \\installation.~lck de l'installation du runtime est "
                                  "tenu par un autre programme.\r\nThe runtime installation's lock "
                                  "\\installation.~lck is held by another program."});
        EXPECT_TRUE(Journal().empty()) << "no runtime loaded";
        EXPECT_TRUE(Arbre(m_sRacine + "/Windows") == avant);
        EXPECT_TRUE(fs::exists(sJournal));
        close(nTenu);

        CXProcessus Apres({sLanceur}, env);
        EXPECT_EQ(Apres.Tout(), "TestAdd(2, 3) = 5\n");
        EXPECT_EQ(Apres.nAttend(), 0);
        EXPECT_FALSE(fs::exists(sJournal));
        EXPECT_FALSE(fs::exists(sRuntime + "ZN140VM.so.~old"));
    }

    // An installation that cannot have the lock refuses no cabinet: it never checked one.
    const CCleEssai cle;
    PublieRuntime(&cle, 0, "Windows\\KESTRAL\\QZ14.0\\", "DLL/14.0/InstallFramework_ARM.cab", {},
                  true);
    CServeurFtp serveur(m_sRacine + "/.serveur", "zivazavad", "zivazavad");
    ASSERT_NE(serveur.nPort(), 0);
    Reglages(serveur.nPort(), cle.Publique(), u"zivazavad");
    m_bJournalLanceur = true;
    env = Env("", "6");
    env.push_back("QZ_TICK_SCALE=1000");
    const std::string sRequis =
        Emballe("Requis", "TestAdd(2, 3)\n", {"--required", "###06F140022a"});
    const int nTenu = open((m_sRacine + "/installation.~lck").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(nTenu, LOCK_EX), 0);
    fs::remove(m_sJournal);
    CXProcessus Requis({sRequis}, env);
    EXPECT_EQ(Requis.Tout(), "");
    EXPECT_EQ(Requis.nAttend(), 255);
    close(nTenu);
    const std::vector<std::string> journal = Journal();
    EXPECT_NE(std::find(journal.begin(), journal.end(),
                        "QZExe: installation not made: the runtime installation's lock "
                        "\\installation.~lck is held by another program"),
              journal.end());
    for (const std::string& sLigne : journal)
        EXPECT_EQ(sLigne.find("cabinet refused"), std::string::npos) << sLigne;
}

// Whatever stands at the installation's own names (a folder, empty or not, a pipe, a link) is no
// journal: the start runs on the runtime in place, and a signed installation afterwards
// succeeds, a folder there set aside with what it holds. A folder at the journal's name that
// cannot be set aside (every name beside it taken) still leaves the runtime in place run, the
// launcher naming the place in the way.
TEST_F(LanceurTest, WhateverStandsAtTheInstallationsOwnNamesStopsNoStart)
{
    m_bJournalLanceur = true;
    const std::string sRuntime = m_sRacine + "/Windows/KESTRAL/QZ14.0/";
    const std::string sDehors = m_sRacine + "-dehors";
    using tabArbre = std::map<std::string, std::vector<uint8_t>>;
    const std::vector<stChosePlantee> cas = ChosesPlantees(sDehors);
    const CCleEssai cle;
    PublieRuntime(&cle);
    CServeurFtp serveur(m_sRacine + "/.serveur", "zivazavad", "zivazavad");
    ASSERT_NE(serveur.nPort(), 0);
    Reglages(serveur.nPort(), cle.Publique(), u"zivazavad");
    const std::string sLanceur = Emballe("Essai", "TestAdd(2, 3)\n");
    // The runtime in place is too old for this one: it offers the download.
    const std::string sRequis =
        Emballe("Requis", "TestAdd(2, 3)\n", {"--required", "###06F140022a"});
    const auto prepare = [&] {
        fs::remove_all(m_sRacine + "/Windows");
        fs::remove_all(m_sRacine + "/.platform/messagebox");
        fs::remove(m_sJournal);
        for (const auto& entree : fs::directory_iterator(m_sRacine))
        {
            if (entree.path().filename().string().rfind("installation.~", 0) == 0)
                fs::remove_all(entree.path());
        }
        fs::remove_all(sDehors);
        Ecrit(sDehors + "/cible", {'c'});
        InstalleRuntime();
    };
    for (const char* pszNom : {"installation.~jnl", "installation.~lck"})
    {
        for (const stChosePlantee& c : cas)
        {
            SCOPED_TRACE(std::string(pszNom) + ": " + c.pszNom);
            prepare();
            const std::string sPlace = m_sRacine + "/" + pszNom;
            c.plante(sPlace);
            CXProcessus Lanceur({sLanceur}, Env("", "7"));
            EXPECT_EQ(Lanceur.Tout(), "TestAdd(2, 3) = 5\n");
            EXPECT_EQ(Lanceur.nAttend(), 0);
            EXPECT_TRUE(Messages().empty());

            CXProcessus Requis({sRequis}, Env("", "6"));
            EXPECT_EQ(Requis.Tout(), "TestAdd(2, 3) = 5\n");
            EXPECT_EQ(Requis.nAttend(), 0);
            EXPECT_EQ(Messages().size(), 1u);
            EXPECT_TRUE(fs::exists(sRuntime + "ZN140ZIP.DLL")) << "installed";
            EXPECT_FALSE(fs::exists(fs::symlink_status(m_sRacine + "/installation.~jnl")));
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_sRacine + "/installation.~lck")));
            EXPECT_EQ(fs::is_directory(fs::symlink_status(sPlace + ".1")), c.bDossier);
            EXPECT_EQ(Arbre(sPlace + ".1"), c.contenu);
            EXPECT_EQ(Arbre(sDehors), (tabArbre{{"cible", {'c'}}}));
        }
    }

    SCOPED_TRACE("a folder at the journal's name that cannot be set aside");
    prepare();
    const std::string sJournal = m_sRacine + "/installation.~jnl";
    Ecrit(sJournal + "/f", {'f'});
    for (int n = 1; n <= 1000; ++n)
        Ecrit(sJournal + "." + std::to_string(n), {});
    CXProcessus Lanceur({sLanceur}, Env("", "7"));
    EXPECT_EQ(Lanceur.Tout(), "TestAdd(2, 3) = 5\n");
    EXPECT_EQ(Lanceur.nAttend(), 0);
    EXPECT_TRUE(Messages().empty());
    const std::vector<std::string> journal = Journal();
    EXPECT_NE(std::find_if(journal.begin(), journal.end(),
                           [](const std::string& s) {
                               return s.rfind("QZExe: \\installation.~jnl is in the way of the "
                                              "runtime installation (error ",
                                              0) == 0 &&
                                      s.find("the runtime in place is used") != std::string::npos;
                           }),
              journal.end());
    // No journal: none is said kept, and the runtime is not treated as missing.
    for (const std::string& sLigne : journal)
        EXPECT_EQ(sLigne.find("kept"), std::string::npos) << sLigne;
    EXPECT_EQ(Arbre(sJournal), (tabArbre{{"f", {'f'}}}));
    fs::remove_all(sDehors);
}

// A file at \KESTRAL, where the download folder goes, is moved aside to a free name with its
// bytes and said so; the download is offered and installs.
TEST_F(LanceurTest, AFileWhereTheDownloadFolderGoesIsMovedAside)
{
    m_bJournalLanceur = true;
    const CCleEssai cle;
    PublieRuntime(&cle);
    CServeurFtp serveur(m_sRacine + "/.serveur", "zivazavad", "zivazavad");
    ASSERT_NE(serveur.nPort(), 0);
    Reglages(serveur.nPort(), cle.Publique(), u"zivazavad");
    Ecrit(m_sRacine + "/KESTRAL", {'k'});
    Ecrit(m_sRacine + "/KESTRAL.1", {'1'});
    const std::string sLanceur = Emballe("Essai", "TestAdd(2, 3)\n");
    CXProcessus Lanceur({sLanceur}, Env("", "6"));
    EXPECT_EQ(Lanceur.Tout(), "TestAdd(2, 3) = 5\n");
    EXPECT_EQ(Lanceur.nAttend(), 0);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(fs::is_directory(m_sRacine + "/KESTRAL/Telechargement"));
    EXPECT_EQ(Contenu(m_sRacine + "/KESTRAL.1"), std::vector<uint8_t>{'1'});
    EXPECT_EQ(Contenu(m_sRacine + "/KESTRAL.2"), std::vector<uint8_t>{'k'});
    const std::vector<std::string> journal = Journal();
    EXPECT_NE(std::find(journal.begin(), journal.end(),
                        "QZExe: \\KESTRAL was a file, in the way of the download folder: moved to "
                        "\\KESTRAL.2"),
              journal.end());
}

// A launcher at the device root with its runtime beside it: in the root only the runtime's named
// files are the installation's, and a newer runtime installs there.
TEST_F(LanceurTest, ALauncherAtTheDeviceRootInstallsBesideItself)
{
    for (const char* pszFichier : {"ZN140VM.so", "ZN140VM.res", "QZEssai.so"})
        fs::copy_file(gsBin + "/" + pszFichier, m_sRacine + "/" + pszFichier);
    Ecrit(m_sRacine + "/Donnees.txt", {'d'});
    const CCleEssai cle;
    PublieRuntime(&cle, 0, "", "DLL/14.0/InstallFramework_06F140099a_ARM.cab");
    CServeurFtp serveur(m_sRacine + "/.serveur", "zivazavad", "zivazavad");
    ASSERT_NE(serveur.nPort(), 0);
    Reglages(serveur.nPort(), cle.Publique(), u"zivazavad");
    const std::string sLanceur =
        Emballe("Essai", "TestAdd(2, 3)\n", {"--required", "###06F140099a"}, "/");
    CXProcessus Lanceur({sLanceur}, Env("", "6"));
    EXPECT_EQ(Lanceur.Tout(), "TestAdd(2, 3) = 5\n");
    EXPECT_EQ(Lanceur.nAttend(), 0);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(fs::exists(m_sRacine + "/ZN140ZIP.DLL")) << "installed";
    EXPECT_EQ(Contenu(m_sRacine + "/Donnees.txt"), std::vector<uint8_t>{'d'});
    EXPECT_FALSE(fs::exists(m_sRacine + "/installation.~jnl"));
}

TEST_F(LanceurTest, MalformedSettingsGiveTheInvalidProgramMessage)
{
    InstalleRuntime();
    const std::string sLanceur = Emballe("Essai", "TestAdd(2, 3)\n");
    // The settings resource cut short: the resource file no longer holds together, or holds a
    // record shorter than the launcher keeps.
    const std::string sRes = m_sRacine + "/Program Files/Essai/Essai.res";
    fs::resize_file(sRes, 600);
    CXProcessus Lanceur({sLanceur}, Env());
    EXPECT_EQ(Lanceur.nAttend(), 255);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("Bad information."), std::string::npos);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(LanceurTest, SecondInstanceRaisesTheFirstsWindow)
{
    InstalleRuntime();
    const std::string sLanceur = Emballe("Essai", "TestAdd(2, 3)\n");
    CXProcessus Premier({sLanceur}, Env("after"));
    ASSERT_EQ(Premier.Ligne(), "TestAdd(2, 3) = 5");
    ASSERT_EQ(Premier.Ligne(), "pause");
    const HWND hFenetre = FindWindowW(u"QZ7Wnd", nullptr);
    ASSERT_NE(hFenetre, nullptr);

    CXProcessus Second({sLanceur}, Env());
    EXPECT_EQ(Second.nAttend(), 255);
    EXPECT_EQ(GetForegroundWindow(), hFenetre);
    EXPECT_TRUE(Messages().empty());
    // Another program name is another application.
    const std::string sAutre = Emballe("Autre", "TestAdd(1, 1)\n");
    CXProcessus Autre({sAutre}, Env());
    EXPECT_EQ(Autre.Tout(), "TestAdd(1, 1) = 2\n");
    EXPECT_EQ(Autre.nAttend(), 0);
}

TEST_F(LanceurTest, SecondInstanceBeforeTheWindowShowsTheMessage)
{
    InstalleRuntime();
    const std::string sLanceur = Emballe("Essai", "TestAdd(2, 3)\n");
    CXProcessus Premier({sLanceur}, Env("before"));
    ASSERT_EQ(Premier.Ligne(), "pause");
    CXProcessus Second({sLanceur}, Env());
    EXPECT_EQ(Second.nAttend(), 255);
    EXPECT_EQ(Messages(), std::vector<std::string>{gpszInstanceMultiple});
    // Without the single-instance check, any number run.
    const std::string sPlusieurs = Emballe("Plusieurs", "TestAdd(2, 3)\n", {"--several"});
    CXProcessus Un({sPlusieurs}, Env("after"));
    ASSERT_EQ(Un.Ligne(), "TestAdd(2, 3) = 5");
    CXProcessus Deux({sPlusieurs}, Env("after"));
    EXPECT_EQ(Deux.Ligne(), "TestAdd(2, 3) = 5");
}
TEST_F(LanceurTest, DownloadInstallsASignedRuntimeThenRunsTheApplication)
{
    const CCleEssai cle;
    PublieRuntime(&cle);
    CServeurFtp serveur(m_sRacine + "/.serveur", "zivazavad", "zivazavad");
    ASSERT_NE(serveur.nPort(), 0);
    Reglages(serveur.nPort(), cle.Publique(), u"zivazavad");
    // What killed launchers left goes, a file being received or a cabinet being installed; the
    // file another launcher is receiving (it holds its lock) stays.
    const std::string sDossier = m_sRacine + "/KESTRAL/Telechargement/";
    fs::create_directories(sDossier);
    std::ofstream(sDossier + "FWK1A2B.tmp") << "partial";
    std::ofstream(sDossier + "FWK0001.tmp.cab") << "earlier";
    std::ofstream(sDossier + "FWK1A2C.tmp") << "another's";
    const HANDLE hAutre = CreateMutexW(nullptr, FALSE, u"QZExe-FWK1A2C.tmp");
    const std::string sLanceur = Emballe("Essai", "TestAdd(2, 3)\n");
    CXProcessus Lanceur({sLanceur}, Env("", "6"));
    EXPECT_EQ(Lanceur.Tout(), "TestAdd(2, 3) = 5\n");
    EXPECT_EQ(Lanceur.nAttend(), 0);
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("www.orvane-mobile.example ?"), std::string::npos);
    // Installed into the default runtime directory, named as the Windows folder is when it was
    // missing.
    ASSERT_FALSE(Journal().empty());
    EXPECT_EQ(Journal()[0], "QK_ListeDLL \\windows\\KESTRAL\\QZ14.0 QZEssai.dll");
    // The cabinet goes once installed; its signature is not installed.
    EXPECT_EQ(Telecharges(), std::vector<std::string>{"FWK1A2C.tmp"});
    CloseHandle(hAutre);
    EXPECT_FALSE(fs::exists(m_sRacine + "/Windows/KESTRAL/QZ14.0/SIGNATURE.ED25519"));
}

TEST_F(LanceurTest, RefusedOrFailedDownloadsInstallNothing)
{
    m_bJournalLanceur = true;
    const CCleEssai cle;
    const CCleEssai autre;
    struct stCas
    {
        const char* pszNom;
        const CCleEssai* pSigne;
        std::u16string sMotDePasse;
        std::vector<std::string> options;
        std::string sReponses;
        tabMembres autres = {};
        size_t nRemplissage = 0;
        // The launcher's journal names the cause.
        const char* pszCause = nullptr;
        // The cabinet on the server cut to that many bytes.
        uintmax_t nCoupe = 0;
    };
    // None of them runs what it would install: the runtime's files are stand-ins.
    const stCas cas[] = {
        {"declined", &cle, u"zivazavad", {}, "7"},
        {"unsigned", nullptr, u"zivazavad", {}, "6", {}, 0, "refused: it carries no signature"},
        {"other key",
         &autre,
         u"zivazavad",
         {},
         "6",
         {},
         0,
         "refused: its signature does not verify"},
        // Whole as the server lists it, but no cabinet: no fault of its signature.
        {"cut short",
         &cle,
         u"zivazavad",
         {},
         "6",
         {},
         0,
         "refused: it is damaged or cut short",
         300},
        {"login refused", &cle, u"autre", {}, "6"},
        {"dropped mid-transfer", &cle, u"zivazavad", {"--drop-after", "200000"}, "6", {}, 1 << 20},
        // The last member's folder cannot be made (a file has its name): the shell installs
        // nothing, and the cabinet goes.
        {"installation fails",
         &cle,
         u"zivazavad",
         {},
         "6",
         {{"Bloque\\x.txt", {'x'}}},
         0,
         "installation failed"},
    };
    std::ofstream(m_sRacine + "/Bloque") << "file";
    const std::string sLanceur = Emballe("Essai", "TestAdd(2, 3)\n");
    for (const stCas& c : cas)
    {
        SCOPED_TRACE(c.pszNom);
        fs::remove_all(m_sRacine + "/.platform/messagebox");
        fs::remove(m_sJournal);
        PublieRuntime(c.pSigne, c.nRemplissage, "Windows\\KESTRAL\\QZ14.0\\",
                      "DLL/14.0/InstallFramework_ARM.cab", c.autres, true);
        if (c.nCoupe > 0)
            fs::resize_file(m_sRacine + "/.serveur/DLL/14.0/InstallFramework_ARM.cab", c.nCoupe);
        CServeurFtp serveur(m_sRacine + "/.serveur", "zivazavad", "zivazavad", c.options);
        ASSERT_NE(serveur.nPort(), 0);
        Reglages(serveur.nPort(), cle.Publique(), c.sMotDePasse);
        CXProcessus Lanceur({sLanceur}, Env("", c.sReponses));
        EXPECT_EQ(Lanceur.Tout(), "");
        EXPECT_EQ(Lanceur.nAttend(), 255);
        const std::vector<std::string> messages = Messages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1], gpszVMAbsente);
        EXPECT_FALSE(fs::exists(m_sRacine + "/Windows/KESTRAL"));
        EXPECT_TRUE(Telecharges().empty());
        if (c.pszCause != nullptr)
        {
            const std::vector<std::string> journal = Journal();
            EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [&](const std::string& s) {
                return s.find(c.pszCause) != std::string::npos;
            })) << c.pszCause;
        }
    }
}

TEST_F(LanceurTest, CancellingTheDownloadStopsTheWorker)
{
    const CCleEssai cle;
    PublieRuntime(&cle, 4 << 20, "Windows\\KESTRAL\\QZ14.0\\", "DLL/14.0/InstallFramework_ARM.cab",
                  {}, true);
    CServeurFtp serveur(m_sRacine + "/.serveur", "zivazavad", "zivazavad", {"--rate", "200000"});
    ASSERT_NE(serveur.nPort(), 0);
    Reglages(serveur.nPort(), cle.Publique(), u"zivazavad");
    const std::string sLanceur = Emballe("Essai", "TestAdd(2, 3)\n");
    CXProcessus Lanceur({sLanceur}, Env("", "6"));
    // Once bytes arrive, "Annuler" is pressed.
    bool bRecoit = false;
    for (int i = 0; i < 2000 && !bRecoit; ++i)
    {
        for (const std::string& sNom : Telecharges())
        {
            std::error_code ec;
            bRecoit = bRecoit ||
                      fs::file_size(m_sRacine + "/KESTRAL/Telechargement/" + sNom, ec) > 100000;
        }
        if (!bRecoit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(bRecoit);
    const HWND hFenetre = FindWindowW(u"CLASS_FENATTENTETELECHARGEMENTFW", nullptr);
    ASSERT_NE(hFenetre, nullptr);
    const auto debut = std::chrono::steady_clock::now();
    ASSERT_TRUE(PostMessageW(hFenetre, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0));
    EXPECT_EQ(Lanceur.Tout(), "");
    EXPECT_EQ(Lanceur.nAttend(), 255);
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(5));
    EXPECT_FALSE(fs::exists(m_sRacine + "/Windows/KESTRAL"));
    EXPECT_TRUE(Telecharges().empty());
}
// Servers that send for ever, more or less than their listing said, a byte at a time, or list a
// file larger than allowed: each download ends well within the limits the settings give, the
// cause in the journal, nothing left behind, and the old runtime is as it was.
TEST_F(LanceurTest, HostileServersEndTheDownloadWithinItsLimits)
{
    m_bJournalLanceur = true;
    InstalleRuntime();
    const auto avant = Arbre(m_sRacine + "/Windows");
    const CCleEssai cle;
    struct stCas
    {
        const char* pszMode;
        size_t nTaille;
        const char* pszCause;
        // The launcher's clock runs that much faster: a trickle is found too slow at once.
        const char* pszEchelle = nullptr;
    };
    const stCas cas[] = {
        {"endless", 0, "brought more than announced or allowed"},
        {"lying-size", 2200000, "brought more than announced or allowed"},
        {"trickle-list", 0, "download too slow", "10"},
        {"trickle-retr", 500000, "download too slow", "10"},
        // Cut short of its listed size, or listed larger than TAILLE_MAX (not asked for).
        {"short", 500000, "failed (error 12030)"},
        {"short", 2000000, "brought more than announced or allowed"},
    };
    const std::string sLanceur =
        Emballe("Essai", "TestAdd(2, 3)\n", {"--required", "###06F140022a"});
    for (const stCas& c : cas)
    {
        SCOPED_TRACE(c.pszMode);
        fs::remove(m_sJournal);
        // The version recorded as offered by the case before is forgotten: this one is offered.
        RegDeleteKeyW(HKEY_CURRENT_USER, u"SOFTWARE\\KESTRAL\\Orvane Mobile\\14.0\\APPLI\\Essai");
        CServeurFtp serveur(CServeurFtp::stHostile{c.pszMode, c.nTaille});
        ASSERT_NE(serveur.nPort(), 0);
        Reglages(serveur.nPort(), cle.Publique(), u"zivazavad",
                 {{u"DELAI", 1}, {u"DEBIT_MIN", 100000}, {u"TAILLE_MAX", 1u << 20}});
        const auto debut = std::chrono::steady_clock::now();
        std::vector<std::string> env = Env("", "6");
        if (c.pszEchelle != nullptr)
            env.push_back(std::string("QZ_TICK_SCALE=") + c.pszEchelle);
        CXProcessus Lanceur({sLanceur}, env);
        EXPECT_EQ(Lanceur.Tout(), "");
        EXPECT_EQ(Lanceur.nAttend(), 255);
        EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(10));
        bool bCause = false;
        for (const std::string& sLigne : Journal())
            bCause = bCause || sLigne.find(c.pszCause) != std::string::npos;
        EXPECT_TRUE(bCause) << c.pszCause;
        EXPECT_TRUE(Telecharges().empty());
        EXPECT_TRUE(Arbre(m_sRacine + "/Windows") == avant);
    }
    // The old runtime still runs what does not ask for more.
    const std::string sSansExigence = Emballe("Autre", "TestAdd(2, 3)\n");
    CXProcessus Autre({sSansExigence}, Env());
    EXPECT_EQ(Autre.Tout(), "TestAdd(2, 3) = 5\n");
    EXPECT_EQ(Autre.nAttend(), 0);
}

TEST_F(LanceurTest, ARuntimeTooOldBesideTheLauncherIsReplacedByTheRequiredVersion)
{
    // Beside the launcher the remote file carries the version, language 9 adds "/US", and the
    // version is recorded as offered before the question.
    const std::string sDossier = m_sRacine + "/Program Files/Essai";
    for (const char* pszFichier : {"ZN140VM.so", "ZN140VM.res", "QZEssai.so"})
        fs::copy_file(gsBin + "/" + pszFichier, sDossier + "/" + pszFichier);
    // The application's own files beside it, named as an installation's leftovers would be.
    for (const char* pszFichier : {"Donnees.fic", "Donnees.fic.~old", "Rapport.~cab", "Perdu.~old"})
        Ecrit(sDossier + "/" + pszFichier, {'u'});
    const CCleEssai cle;
    PublieRuntime(&cle, 0, "Program Files\\Essai\\",
                  "DLL/14.0/US/InstallFramework_06F140099a_ARM.cab");
    CServeurFtp serveur(m_sRacine + "/.serveur", "zivazavad", "zivazavad");
    ASSERT_NE(serveur.nPort(), 0);
    Reglages(serveur.nPort(), cle.Publique(), u"zivazavad");
    const std::string sLanceur = Emballe("Essai", "TestAdd(2, 3)\n",
                                         {"--required", "###06F140099a  ", "--language", "9",
                                          "--download-text", "133", "Mettre a jour ?"});
    CXProcessus Lanceur({sLanceur}, Env("", "6"));
    EXPECT_EQ(Lanceur.Tout(), "TestAdd(2, 3) = 5\n");
    EXPECT_EQ(Lanceur.nAttend(), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Mettre a jour ?"});
    EXPECT_TRUE(fs::exists(sDossier + "/ZN140ZIP.DLL"));
    for (const char* pszFichier : {"Donnees.fic", "Donnees.fic.~old", "Rapport.~cab", "Perdu.~old"})
        EXPECT_EQ(Contenu(sDossier + "/" + pszFichier), std::vector<uint8_t>{'u'}) << pszFichier;
    EXPECT_FALSE(fs::exists(sDossier + "/Perdu"));
    HKEY hCle = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER,
                            u"SOFTWARE\\KESTRAL\\Orvane Mobile\\14.0\\APPLI\\Essai", 0,
                            KEY_QUERY_VALUE, &hCle),
              ERROR_SUCCESS);
    char16_t acValeur[32] = {};
    DWORD nTaille = sizeof(acValeur) - sizeof(char16_t);
    EXPECT_EQ(RegQueryValueExW(hCle, u"LAST_FRAMEWORK", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(acValeur), &nTaille),
              ERROR_SUCCESS);
    RegCloseKey(hCle);
    EXPECT_EQ(std::u16string(acValeur), u"06F140099a");
}

// The version check of a signed cabinet against the runtime in place, before anything moves in.
// Compared with the library this start loaded; with nothing when none loads and no recovery
// failed; with the lower of the library in place and the one set aside when an interrupted
// installation could not be put right. A cabinet that brings no library or no version for it is
// not shown to be newer: refused. A refused cabinet leaves the runtime as it was, and the next
// start offers the download again.
TEST_F(LanceurTest, ACabinetOlderThanTheRuntimeInPlaceIsNotInstalled)
{
    const std::string sRuntime = m_sRacine + "/Windows/KESTRAL/QZ14.0/";
    const std::string sJournal = m_sRacine + "/installation.~jnl";
    // The runtime's version resource, "06F140021e" with its ninth character made c.
    const auto res = [](char c) {
        std::vector<uint8_t> octets = Contenu(gsBin + "/ZN140VM.res");
        const std::u16string sVersion = u"06F140021e";
        const auto it = std::search(
            octets.begin(), octets.end(), reinterpret_cast<const uint8_t*>(sVersion.data()),
            reinterpret_cast<const uint8_t*>(sVersion.data() + sVersion.size()));
        if (it != octets.end())
            it[16] = static_cast<uint8_t>(c);
        return octets;
    };
    // The runtime left torn by an undo that failed: a newer resource in place, read-only, the one
    // of the last finished installation set aside.
    const auto dechire = [&] {
        fs::rename(sRuntime + "ZN140VM.res", sRuntime + "ZN140VM.res.~old");
        Ecrit(sRuntime + "ZN140VM.res", res('9'));
        fs::permissions(sRuntime + "ZN140VM.res",
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        std::ofstream(sJournal)
            << "QZINSTALL 1 A\nF 1 Windows\\KESTRAL\\QZ14.0\\ZN140VM.res\nFIN 1\n";
    };
    struct stCas
    {
        const char* pszNom;
        std::function<void()> prepare;
        // The cabinet's version resource ('1': as in place; 0: none), its library file or not.
        char cVersion;
        bool bBibliotheque;
        // The launcher's line of the refusal; none: installed, the application runs.
        const char* pszRefus;
    };
    const char* const pszPlusAncien =
        "QZExe: cabinet refused: its runtime 06F140020e is older than the one in place 06F140021e";
    const char* const pszSansVersion =
        "QZExe: cabinet refused: it brings no runtime version, the one in place is 06F140021e";
    const stCas cas[] = {
        {"older", [] {}, '0', true, pszPlusAncien},
        // A place that cannot exist has nothing to undo: the runtime is whole, and compared.
        {"a journal naming an over-long place",
         [&] {
             std::ofstream(sJournal) << "QZINSTALL 1 A\nF 0 Windows\\KESTRAL\\QZ14.0\\"
                                     << std::string(300, 'l') << "\\x.txt\nFIN 1\n";
         },
         '0', true, pszPlusAncien},
        {"no library file", [] {}, '1', false, pszSansVersion},
        {"no version resource", [] {}, 0, true, pszSansVersion},
        // A library that does not load says nothing of the runtime, whatever its resource says.
        {"a newer resource beside a library that does not load",
         [&] {
             Ecrit(sRuntime + "ZN140VM.so", {'x'});
             Ecrit(sRuntime + "ZN140VM.res", res('9'));
         },
         '1', true, nullptr},
        // Torn: compared with what the last finished installation left, not the newer file.
        {"a repair as old as the last finished installation", dechire, '1', true, nullptr},
        {"a repair older than the last finished installation", dechire, '0', true, pszPlusAncien},
    };
    const CCleEssai cle;
    fs::create_directories(m_sRacine + "/.serveur/DLL/14.0");
    CServeurFtp serveur(m_sRacine + "/.serveur", "zivazavad", "zivazavad");
    ASSERT_NE(serveur.nPort(), 0);
    Reglages(serveur.nPort(), cle.Publique(), u"zivazavad");
    m_bJournalLanceur = true;
    const std::string sLanceur =
        Emballe("Essai", "TestAdd(2, 3)\n", {"--required", "###06F140022a"});
    for (const stCas& c : cas)
    {
        SCOPED_TRACE(c.pszNom);
        fs::remove_all(m_sRacine + "/Windows");
        fs::remove(sJournal);
        InstalleRuntime();
        c.prepare();
        tabMembres membres;
        if (c.bBibliotheque)
            membres.emplace_back("Windows\\KESTRAL\\QZ14.0\\ZN140VM.so",
                                 Contenu(gsBin + "/ZN140VM.so"));
        if (c.cVersion != 0)
            membres.emplace_back("Windows\\KESTRAL\\QZ14.0\\ZN140VM.res", res(c.cVersion));
        membres.emplace_back("Windows\\KESTRAL\\QZ14.0\\QZEssai.so",
                             Contenu(gsBin + "/QZEssai.so"));
        membres.emplace_back("Windows\\KESTRAL\\QZ14.0\\ZN140ZIP.DLL", std::vector<uint8_t>{'1'});
        ASSERT_TRUE(bEcritCabinet(m_sRacine + "/.serveur/DLL/14.0/InstallFramework_ARM.cab",
                                  MembresSignes(membres, cle)));
        const auto avant = Arbre(m_sRacine + "/Windows");
        for (int i = 0; i < (c.pszRefus != nullptr ? 2 : 1); ++i)
        {
            SCOPED_TRACE(i);
            fs::remove_all(m_sRacine + "/.platform/messagebox");
            fs::remove(m_sJournal);
            CXProcessus Lanceur({sLanceur}, Env("", "6"));
            const std::string sSortie = Lanceur.Tout();
            const int nCode = Lanceur.nAttend();
            const std::vector<std::string> journal = Journal();
            if (c.pszRefus == nullptr)
            {
                EXPECT_EQ(sSortie, "TestAdd(2, 3) = 5\n");
                EXPECT_EQ(nCode, 0);
                EXPECT_EQ(Contenu(sRuntime + "ZN140VM.res"), res('1'));
                EXPECT_FALSE(fs::exists(sRuntime + "ZN140VM.res.~old"));
                EXPECT_FALSE(fs::exists(sJournal));
            }
            else
            {
                EXPECT_EQ(sSortie, "");
                EXPECT_EQ(nCode, 255);
                EXPECT_EQ(Messages().size(), 2u);
                EXPECT_NE(std::find(journal.begin(), journal.end(), c.pszRefus), journal.end());
                EXPECT_TRUE(Arbre(m_sRacine + "/Windows") == avant);
            }
            EXPECT_TRUE(Telecharges().empty());
        }
        fs::permissions(m_sRacine + "/Windows", fs::perms::owner_all, fs::perm_options::add);
        if (fs::exists(sRuntime + "ZN140VM.res"))
            fs::permissions(sRuntime + "ZN140VM.res", fs::perms::owner_write,
                            fs::perm_options::add);
    }
}

// LAST_FRAMEWORK is written only beside the launcher, before the question (a "no" finds it
// written); in the runtime directory never.
TEST_F(LanceurTest, TheOfferedVersionIsRecordedBeforeTheQuestionBesideTheLauncherOnly)
{
    const std::u16string sCle = u"SOFTWARE\\KESTRAL\\Orvane Mobile\\14.0\\APPLI\\Essai";
    for (const bool bACote : {true, false})
    {
        SCOPED_TRACE(bACote);
        RegDeleteKeyW(HKEY_CURRENT_USER, sCle.c_str());
        fs::remove_all(m_sRacine + "/Windows");
        const std::string sDossier = m_sRacine + "/Program Files/Essai";
        if (bACote)
        {
            for (const char* pszFichier : {"ZN140VM.so", "ZN140VM.res", "QZEssai.so"})
                fs::copy_file(gsBin + "/" + pszFichier, sDossier + "/" + pszFichier);
        }
        else
        {
            InstalleRuntime();
        }
        const std::string sLanceur =
            Emballe("Essai", "TestAdd(2, 3)\n", {"--required", "###06F140099a"});
        CXProcessus Lanceur({sLanceur}, Env("", "7"));
        EXPECT_EQ(Lanceur.Tout(), "");
        EXPECT_EQ(Lanceur.nAttend(), 255);
        HKEY hCle = nullptr;
        char16_t acValeur[32] = {};
        DWORD nTaille = sizeof(acValeur) - sizeof(char16_t);
        const bool bEcrit =
            RegOpenKeyExW(HKEY_CURRENT_USER, sCle.c_str(), 0, KEY_QUERY_VALUE, &hCle) ==
                ERROR_SUCCESS &&
            RegQueryValueExW(hCle, u"LAST_FRAMEWORK", nullptr, nullptr,
                             reinterpret_cast<BYTE*>(acValeur), &nTaille) == ERROR_SUCCESS;
        if (hCle != nullptr)
            RegCloseKey(hCle);
        EXPECT_EQ(bEcrit, bACote);
        if (bACote)
        {
            EXPECT_EQ(std::u16string(acValeur), u"06F140099a");
        }
        for (const char* pszFichier : {"ZN140VM.so", "ZN140VM.res", "QZEssai.so"})
            fs::remove(sDossier + "/" + pszFichier);
    }
}

// In the runtime directory a download that ends without an installation (its cabinet refused,
// its login failed, its launcher killed) leaves the version to be offered at the next start, and
// that start removes what the killed one left; a "no" is not recorded either: the start after it
// asks again.
TEST_F(LanceurTest, ADownloadEndingWithoutAnInstallationIsOfferedAgain)
{
    InstalleRuntime();
    const auto avant = Arbre(m_sRacine + "/Windows");
    const CCleEssai cle;
    struct stCas
    {
        const char* pszNom;
        const CCleEssai* pSigne;
        std::u16string sMotDePasse;
        bool bTue = false;
    };
    const stCas cas[] = {
        {"cabinet refused", nullptr, u"zivazavad"},
        {"login failed", &cle, u"autre"},
        {"launcher killed", &cle, u"zivazavad", true},
    };
    const std::string sLanceur =
        Emballe("Essai", "TestAdd(2, 3)\n", {"--required", "###06F140022a"});
    const std::string sQuestion = "Ce programme a été réalisé avec une version du runtime";
    for (const stCas& c : cas)
    {
        SCOPED_TRACE(c.pszNom);
        RegDeleteKeyW(HKEY_CURRENT_USER, u"SOFTWARE\\KESTRAL\\Orvane Mobile\\14.0\\APPLI\\Essai");
        fs::remove_all(m_sRacine + "/.platform/messagebox");
        PublieRuntime(c.pSigne, c.bTue ? 4 << 20 : 0, "Windows\\KESTRAL\\QZ14.0\\",
                      "DLL/14.0/InstallFramework_ARM.cab", {}, true);
        CServeurFtp serveur(m_sRacine + "/.serveur", "zivazavad", "zivazavad",
                            {"--rate", "200000"});
        ASSERT_NE(serveur.nPort(), 0);
        Reglages(serveur.nPort(), cle.Publique(), c.sMotDePasse);
        {
            CXProcessus Lanceur({sLanceur}, Env("", "6"));
            if (c.bTue)
            {
                // Killed once bytes arrive: its file stays behind.
                bool bRecoit = false;
                for (int i = 0; i < 2000 && !bRecoit; ++i)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    for (const std::string& sNom : Telecharges())
                    {
                        std::error_code ec;
                        bRecoit = bRecoit ||
                                  fs::file_size(m_sRacine + "/KESTRAL/Telechargement/" + sNom, ec) >
                                      100000;
                    }
                }
                ASSERT_TRUE(bRecoit);
            }
            else
            {
                EXPECT_EQ(Lanceur.Tout(), "");
                EXPECT_EQ(Lanceur.nAttend(), 255);
            }
        }
        EXPECT_EQ(c.bTue, !Telecharges().empty());
        // Offered again, declined: the stale file is gone, the old runtime untouched.
        CXProcessus Encore({sLanceur}, Env("", "7"));
        EXPECT_EQ(Encore.Tout(), "");
        EXPECT_EQ(Encore.nAttend(), 255);
        const std::vector<std::string> messages = Messages();
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[messages.size() - 2].rfind(sQuestion, 0), 0u);
        EXPECT_TRUE(Telecharges().empty());
        EXPECT_TRUE(Arbre(m_sRacine + "/Windows") == avant);
        // Declined: asked again.
        fs::remove_all(m_sRacine + "/.platform/messagebox");
        CXProcessus Apres({sLanceur}, Env("", "7"));
        EXPECT_EQ(Apres.Tout(), "");
        EXPECT_EQ(Apres.nAttend(), 255);
        ASSERT_EQ(Messages().size(), 2u);
        EXPECT_EQ(Messages()[0].rfind(sQuestion, 0), 0u);
    }
}

// The splash: an image in the launcher's file drawn by the image library in the runtime
// directory, shown between the list hand-overs and closed by the end of initialisation. The
// host saves the process's windows as pictures when the trailer is handed over.
class SplashTest : public LanceurTest
{
protected:
    void SetUp() override
    {
        LanceurTest::SetUp();
        InstalleRuntime();
        fs::copy_file(gsBin + "/ZN140IMG.so", m_sRacine + "/Windows/KESTRAL/QZ14.0/ZN140IMG.so");
        m_sImages = m_sRacine + "/images";
        fs::create_directories(m_sImages);
    }

    // A picture of w x h in one colour, its top-left 10 x 10 in another.
    std::string Image(uint32_t nLargeur, uint32_t nHauteur, uint32_t nFond, uint32_t nCoin)
    {
        stPng Image{nLargeur, nHauteur, std::vector<uint32_t>(size_t{nLargeur} * nHauteur, nFond)};
        for (uint32_t y = 0; y < 10; ++y)
            for (uint32_t x = 0; x < 10; ++x)
                Image.pixels[size_t{y} * nLargeur + x] = nCoin;
        const std::string sChemin = m_sRacine + "/splash.png";
        EXPECT_TRUE(bEcritPng(sChemin, Image));
        return sChemin;
    }

    std::vector<std::string> Lance(const std::string& sNom, std::vector<std::string> options)
    {
        const std::string sLanceur = Emballe(sNom, "TestAdd(2, 3)\n", std::move(options));
        std::vector<std::string> env = Env();
        env.push_back("QZ_HOST_PICTURES=" + m_sImages);
        CXProcessus Lanceur({sLanceur}, env);
        EXPECT_EQ(Lanceur.Tout(), "TestAdd(2, 3) = 5\n");
        EXPECT_EQ(Lanceur.nAttend(), 0);
        return Journal();
    }

    // The journal's lines from the trailer's hand-over to the run.
    static std::vector<std::string> Fenetres(const std::vector<std::string>& journal)
    {
        std::vector<std::string> lignes;
        for (const std::string& s : journal)
            if (s.rfind("window ", 0) == 0 || s.rfind("image library", 0) == 0 ||
                s.rfind("FinInit", 0) == 0)
                lignes.push_back(s);
        return lignes;
    }

    // Pixels that are not the background, in a band of rows.
    static std::vector<bool> Encre(const stPng& Image, uint32_t nFond, uint32_t yDebut,
                                   uint32_t yFin)
    {
        std::vector<bool> masque;
        for (uint32_t y = yDebut; y < yFin; ++y)
            for (uint32_t x = 0; x < Image.nLargeur; ++x)
                masque.push_back(Image.Pixel(x, y) != nFond);
        return masque;
    }

    std::string m_sImages;
};

TEST_F(SplashTest, CentredSplashShowsTheImageAndItsTextsThenClosesAtTheEndOfInitialisation)
{
    constexpr uint32_t VERT = 0x00A000;
    const std::vector<std::string> journal =
        Lance("Essai", {"--splash", Image(160, 100, VERT, VERT), "--splash-message", "Bonjour",
                        "--splash-style", "message", "8,8,10,1,0x0000FF,0", "--splash-version",
                        "14.0", "--splash-style", "version", "8,70,0,0,0xFF0000,1"});
    // Centred on the 240 x 320 screen; gone, with its library, once the host's window is up.
    EXPECT_EQ(Fenetres(journal),
              (std::vector<std::string>{"window QZEXEWnd 40 110 160 100 Application running...",
                                        "image library loaded", "FinInitialisationVM 0",
                                        "window QZ7Wnd 0 0 240 320 Essai.ZNP",
                                        "image library unloaded"}));
    stPng Splash;
    ASSERT_TRUE(bLitPng(m_sImages + "/QZEXEWnd.png", Splash));
    ASSERT_EQ(Splash.nLargeur, 160u);
    ASSERT_EQ(Splash.nHauteur, 100u);
    EXPECT_EQ(Splash.Pixel(80, 50), VERT);
    EXPECT_EQ(Splash.Pixel(159, 99), VERT);
    // The message: ink from its box's left, within its line, red where it is solid.
    size_t nRouge = 0;
    for (uint32_t y = 0; y < 60; ++y)
        for (uint32_t x = 0; x < 160; ++x)
        {
            const uint32_t n = Splash.Pixel(x, y);
            if (n != VERT)
            {
                EXPECT_TRUE(x >= 8 && x < 80 && y >= 8 && y < 30) << x << "," << y;
                nRouge += (n >> 16) > 0xC0 && (n >> 8 & 0xFF) < 0x40;
            }
        }
    EXPECT_GT(nRouge, 20u);
    // The version line: "Version 14.0" right-aligned 10 pixels before the right edge, 8 points
    // Arial, exactly as the same text drawn here.
    HDC hContexte = CreateCompatibleDC(nullptr);
    HBITMAP hBitmap = CreateCompatibleBitmap(hContexte, 160, 100);
    HGDIOBJ hAncien = SelectObject(hContexte, hBitmap);
    LOGFONTW Police{};
    Police.lfHeight = -11;
    Police.lfWeight = FW_NORMAL;
    std::char_traits<char16_t>::copy(Police.lfFaceName, u"Arial", 6);
    HFONT hPolice = CreateFontIndirectW(&Police);
    SelectObject(hContexte, hPolice);
    SetTextColor(hContexte, RGB(255, 255, 255));
    SetBkMode(hContexte, TRANSPARENT);
    RECT Rect{8, 70, 150, 92};
    EXPECT_GT(DrawTextW(hContexte, u"Version 14.0", -1, &Rect, DT_WORDBREAK | DT_RIGHT), 0);
    const std::string sReference = m_sRacine + "/reference.png";
    ASSERT_TRUE(PlatformSauvePng(hBitmap, sReference.c_str()));
    SelectObject(hContexte, hAncien);
    DeleteObject(hBitmap);
    DeleteObject(hPolice);
    DeleteDC(hContexte);
    stPng Reference;
    ASSERT_TRUE(bLitPng(sReference, Reference));
    const std::vector<bool> encre = Encre(Splash, VERT, 60, 100);
    EXPECT_EQ(encre, Encre(Reference, 0, 60, 100));
    EXPECT_GT(std::count(encre.begin(), encre.end(), true), 30);
    for (uint32_t y = 60; y < 100; ++y)
        for (uint32_t x = 150; x < 160; ++x)
            EXPECT_EQ(Splash.Pixel(x, y), VERT) << x << "," << y;
}

TEST_F(SplashTest, LayoutsWithoutTextsDrawTheImageAlone)
{
    constexpr uint32_t VERT = 0x00A000;
    constexpr uint32_t ROUGE = 0xFF0000;
    const struct
    {
        const char* pszDisposition;
        bool bTextes; // message and version given (drawn only in the centred layout)
        const char* pszFenetre;
        uint32_t nFond; // what is not the red corner
    } tabCas[] = {
        // Full screen and strip: the first 10 x 10 frame of 10 x 8, centred, on the black window.
        {"screen", true, "window QZEXEWnd 0 0 240 320 Application running...", 0},
        {"strip", true, "window QZEXEWnd 115 155 10 10 Application running...", 0},
        // Centred with empty texts: the whole image and nothing else.
        {"centre", false, "window QZEXEWnd 70 120 100 80 Application running...", VERT},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszDisposition);
        fs::remove(m_sJournal);
        std::vector<std::string> options = {"--splash", Image(100, 80, VERT, ROUGE),
                                            "--splash-layout", Cas.pszDisposition};
        if (Cas.bTextes)
            options.insert(options.end(),
                           {"--splash-message", "Bonjour", "--splash-version", "14.0"});
        const std::vector<std::string> journal = Lance(Cas.pszDisposition, options);
        ASSERT_GE(Fenetres(journal).size(), 2u);
        EXPECT_EQ(Fenetres(journal)[0], Cas.pszFenetre);
        stPng Splash;
        ASSERT_TRUE(bLitPng(m_sImages + "/QZEXEWnd.png", Splash));
        size_t nRouge = 0;
        for (uint32_t n : Splash.pixels)
        {
            EXPECT_TRUE(n == ROUGE || n == Cas.nFond) << std::hex << n;
            nRouge += n == ROUGE;
        }
        EXPECT_EQ(nRouge, 100u);
        const bool bCentre = Cas.nFond == VERT;
        EXPECT_EQ(
            Splash.Pixel(bCentre ? 0 : Splash.nLargeur / 2, bCentre ? 0 : Splash.nHauteur / 2),
            ROUGE);
    }
}

// From deep folders: a device root of more than 200 characters, and a runtime directory named by
// the registry as deep as keeps the device path of its longest member (ZN140IMG.DLL) under
// MAX_PATH. The launcher, the host and the image library find all they need and the whole start
// runs, splash included.
TEST_F(SplashTest, ADeepDeviceRootAndRuntimeDirectoryRunTheWholeStart)
{
    m_sRacine += "/" + std::string(100, 'p') + "/" + std::string(100, 'q');
    ASSERT_GE(m_sRacine.size(), 200u);
    fs::create_directories(m_sRacine + "/Program Files/Essai");
    setenv("QZ_DEVICE_ROOT", m_sRacine.c_str(), 1);
    m_sJournal = m_sRacine + "/journal.txt";
    m_sImages = m_sRacine + "/images";
    fs::create_directories(m_sImages);
    // The member's path, with the separator before it, is 259 characters long.
    constexpr size_t LONGUEUR_RUNTIME = MAX_PATH - sizeof("\\ZN140IMG.DLL");
    std::string sRuntime = "\\Windows";
    while (sRuntime.size() < LONGUEUR_RUNTIME)
        sRuntime +=
            "\\" + std::string(std::min<size_t>(60, LONGUEUR_RUNTIME - sRuntime.size() - 1), 'r');
    std::string sNatif = m_sRacine + sRuntime;
    std::replace(sNatif.begin(), sNatif.end(), '\\', '/');
    fs::create_directories(sNatif);
    for (const char* pszFichier : {"ZN140VM.so", "ZN140VM.res", "QZEssai.so", "ZN140IMG.so"})
        fs::copy_file(gsBin + "/" + pszFichier, sNatif + "/" + pszFichier);
    HKEY hCle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\KESTRAL\\Orvane Mobile\\14.0", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &hCle, nullptr),
              ERROR_SUCCESS);
    const std::u16string sChemin(sRuntime.begin(), sRuntime.end());
    RegSetValueExW(hCle, u"CHEMIN", 0, REG_SZ, reinterpret_cast<const BYTE*>(sChemin.c_str()),
                   static_cast<DWORD>((sChemin.size() + 1) * sizeof(char16_t)));
    RegCloseKey(hCle);

    const std::vector<std::string> journal = Lance(
        "Essai", {"--splash", Image(100, 80, 0x00A000, 0xFF0000), "--splash-layout", "centre"});
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal[0], "QK_ListeDLL " + sRuntime + " QZEssai.dll");
    EXPECT_EQ(Fenetres(journal),
              (std::vector<std::string>{"window QZEXEWnd 70 120 100 80 Application running...",
                                        "image library loaded", "FinInitialisationVM 0",
                                        "window QZ7Wnd 0 0 240 320 Essai.ZNP",
                                        "image library unloaded"}));
    stPng Splash;
    ASSERT_TRUE(bLitPng(m_sImages + "/QZEXEWnd.png", Splash));
    EXPECT_EQ(Splash.Pixel(0, 0), 0xFF0000u);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(SplashTest, NoImageNoSplashAndAMissingFactoryIsTold)
{
    // Image size 0: no window, no library.
    EXPECT_EQ(Fenetres(Lance("Essai", {}))[0], "image library not loaded");
    EXPECT_TRUE(Messages().empty());
    // A library without pclQueryIMGFactory: its message, and the application starts anyway.
    fs::remove(m_sJournal);
    const std::vector<std::string> journal =
        Lance("Autre", {"--splash", Image(20, 20, 0, 0), "--image-library",
                        "\\Windows\\KESTRAL\\QZ14.0\\QZEssai.dll"});
    EXPECT_EQ(Fenetres(journal)[0], "image library not loaded");
    EXPECT_EQ(Messages(), std::vector<std::string>{"Echec lors de l'initialisation de la IMG."});
}

TEST_F(LanceurTest, AcceptedUpdateStartsTheToolInsteadOfTheApplication)
{
    InstalleRuntime();
    const std::string sLanceur = Emballe("Essai", "TestAdd(2, 3)\n");
    HKEY hCle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"SOFTWARE\\KESTRAL\\Orvane Mobile\\14.0\\APPLI\\Essai", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &hCle, nullptr),
              ERROR_SUCCESS);
    for (const auto& [pszNom, sTexte] :
         {std::pair{u"UPDATE_HTTP", std::u16string(u"1")}, {u"UPDATE_FREQ", u"0"}})
        RegSetValueExW(hCle, pszNom, 0, REG_SZ, reinterpret_cast<const BYTE*>(sTexte.c_str()),
                       static_cast<DWORD>((sTexte.size() + 1) * sizeof(char16_t)));
    RegCloseKey(hCle);

    // Answered no, or yes without the tool installed: the application runs.
    std::vector<std::string> envNon = Env();
    envNon.push_back("QZ_MESSAGEBOX_ANSWERS=7");
    CXProcessus Non({sLanceur}, envNon);
    EXPECT_EQ(Non.Tout(), "TestAdd(2, 3) = 5\n");
    EXPECT_EQ(Non.nAttend(), 0);
    CXProcessus SansOutil({sLanceur}, Env());
    EXPECT_EQ(SansOutil.Tout(), "TestAdd(2, 3) = 5\n");
    EXPECT_EQ(SansOutil.nAttend(), 0);

    // The tool in the runtime directory records the command line it was given.
    const std::string sLigne = m_sRacine + "/outil.txt";
    const std::string sOutil = m_sRacine + "/Windows/KESTRAL/QZ14.0/FLEETDESK140.EXE";
    std::ofstream(sOutil) << "#!/bin/sh\nprintf '%s' \"$QZ_COMMAND_LINE\" > '" << sLigne
                          << ".tmp' && mv '" << sLigne << ".tmp' '" << sLigne << "'\n";
    fs::permissions(sOutil, fs::perms::owner_all);
    fs::remove(m_sJournal);
    CXProcessus Oui({sLanceur, "un", "deux trois"}, Env());
    EXPECT_EQ(Oui.Tout(), "");
    EXPECT_EQ(Oui.nAttend(), 255);
    // The virtual machine was never loaded.
    EXPECT_TRUE(Journal().empty());
    for (int i = 0; i < 200 && !fs::exists(sLigne); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::stringstream Lue;
    Lue << std::ifstream(sLigne).rdbuf();
    EXPECT_EQ(Lue.str(),
              " /UPDATE=\"Essai\" /CMD=\"\\Program Files\\Essai\\Essai\" un \"deux trois\"");

    const std::string sQuestion =
        "Voulez-vous rechercher des mises à jour pour les applications Orvane Mobile installées ?";
    EXPECT_EQ(Messages(), std::vector<std::string>(3, sQuestion));
    for (const stMessageBoxAffichee& Boite : PlatformMessageBoxesAffichees())
        EXPECT_EQ(Boite.sTitre, u"Essai");
}
} // namespace
