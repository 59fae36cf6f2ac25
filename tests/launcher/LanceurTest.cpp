// Packed launchers run as real processes under a device root of their own: the runtime found,
// too old or missing, the calls the host stand-in records, a malformed settings resource, and
// the single-instance check between two launchers, and the update offer.
#include <platform/DeviceRoot.h>
#include <platform/MessageBox.h>
#include <platform/Registry.h>
#include <platform/Window.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
                        std::vector<std::string> options = {})
    {
        const std::string sLanceur = m_sRacine + "/Program Files/Essai/" + sNom;
        const std::string sFichierScript = m_sRacine + "/" + sNom + ".qzs";
        std::ofstream(sFichierScript) << sScript;
        std::vector<std::string> arguments = {gsBin + "/QZPack", gsBin + "/QZExe", sLanceur,
                                              sFichierScript,    "--component",    "QZEssai.dll"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        CXProcessus Pack(arguments, {});
        EXPECT_EQ(Pack.nAttend(), 0);
        return sLanceur;
    }

    std::vector<std::string> Env(const std::string& sPause = "") const
    {
        std::vector<std::string> env = {"QZ_DEVICE_ROOT=" + m_sRacine,
                                        "QZ_HOST_JOURNAL=" + m_sJournal};
        if (!sPause.empty())
            env.push_back("QZ_HOST_PAUSE=" + sPause);
        return env;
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
    const std::string sAbsent = Emballe("Absent", "TestAdd(2, 3)\n");
    CXProcessus Absent({sAbsent}, Env());
    EXPECT_EQ(Absent.Tout(), "");
    EXPECT_EQ(Absent.nAttend(), 255);
    // Older than required: "###" then the version, compared from its fourth character.
    InstalleRuntime();
    const std::string sAncien =
        Emballe("Ancien", "TestAdd(2, 3)\n", {"--required", "###06F140022a"});
    CXProcessus Ancien({sAncien}, Env());
    EXPECT_EQ(Ancien.Tout(), "");
    EXPECT_EQ(Ancien.nAttend(), 255);
    EXPECT_EQ(Messages(), (std::vector<std::string>{gpszVMAbsente, gpszVMAbsente}));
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
