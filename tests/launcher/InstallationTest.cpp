// The shell's installation of cabinets against stops, and the signature check against cabinets
// made to cost: an installation killed after each of its steps in turn (a child process) leaves,
// once put right, the old runtime or the new one whole and nothing beside them; two members
// naming one place are refused; an unsigned cabinet is refused before anything is unpacked, and a
// large one is checked without holding it in memory.
#include <common/Cabinets.h>
#include <common/ChosesPlantees.h>
#include <common/RacineEssai.h>

#include <platform/Cabinet.h>
#include <platform/DeviceRoot.h>
#include <platform/Error.h>
#include <platform/Shell.h>
#include <platform/Testing.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
// Runs f in a child process (a fork: the test program has no other thread): its wait status,
// and the line it wrote to the pipe it is given.
int nEnfant(const std::function<int(int nSortie)>& f, std::string* pLigne = nullptr)
{
    int anTube[2];
    if (pipe(anTube) != 0)
        return -1;
    const pid_t nPid = fork();
    if (nPid == 0)
    {
        close(anTube[0]);
        _exit(f(anTube[1]));
    }
    close(anTube[1]);
    std::string sLigne;
    char c;
    while (read(anTube[0], &c, 1) == 1 && c != '\n')
        sLigne += c;
    close(anTube[0]);
    int nStatut = -1;
    if (nPid > 0)
        waitpid(nPid, &nStatut, 0);
    if (pLigne != nullptr)
        *pLigne = sLigne;
    return nStatut;
}

long gnEtapeArret = 0;
long gnEtapes = 0;

// The installation's step hook in the child: it dies at the step it was told.
void Etape()
{
    if (++gnEtapes == gnEtapeArret)
        raise(SIGKILL);
}

// The cabinet \.cabinets\bon.cab opened by the shell in a child killed after the given step:
// its wait status (exit 0 when the installation ended first, 1 when it failed).
int nInstalleTue(long nEtape)
{
    return nEnfant([nEtape](int) {
        gnEtapeArret = nEtape;
        PlatformInstallationEtape(Etape);
        SHELLEXECUTEINFO execution{};
        execution.cbSize = sizeof(execution);
        execution.lpFile = u"\\.cabinets\\bon.cab";
        execution.lpDirectory = u"\\";
        return ShellExecuteEx(&execution) ? 0 : 1;
    });
}

// A field of /proc/self/status, in KiB.
long nMemoire(const char* pszChamp)
{
    std::ifstream etat("/proc/self/status");
    for (std::string sLigne; std::getline(etat, sLigne);)
    {
        if (sLigne.compare(0, std::strlen(pszChamp), pszChamp) == 0)
            return std::atol(sLigne.c_str() + std::strlen(pszChamp));
    }
    return -1;
}

// Names the installation writes beside its places, anywhere below the folder.
std::vector<std::string> Restes(const std::string& sDossier)
{
    std::vector<std::string> restes;
    for (const auto& entree : fs::recursive_directory_iterator(sDossier))
    {
        const std::string sNom = entree.path().filename().string();
        for (const char* pszSuffixe : {".~cab", ".~old", ".~jnl"})
        {
            if (sNom.size() > 5 && sNom.compare(sNom.size() - 5, 5, pszSuffixe) == 0)
                restes.push_back(fs::relative(entree.path(), sDossier).string());
        }
    }
    return restes;
}

// A cabinet written field by field: one MSZIP folder of blocks of 32 KiB of zeros (a block that
// cannot be unpacked when asked), and members {name, size} one after another in it.
std::vector<uint8_t> CabinetDeZeros(uint32_t nBlocs,
                                    const std::vector<std::pair<std::string, uint32_t>>& membres,
                                    bool bBlocCorrompu = false)
{
    std::vector<uint8_t> bloc(compressBound(32768) + 2);
    {
        const std::vector<uint8_t> zeros(32768);
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = 32768;
        z.next_out = bloc.data() + 2;
        z.avail_out = static_cast<uInt>(bloc.size() - 2);
        deflate(&z, Z_FINISH);
        bloc.resize(z.total_out + 2);
        deflateEnd(&z);
    }
    bloc[0] = 'C';
    bloc[1] = 'K';
    std::vector<uint8_t> c = {'M', 'S', 'C', 'F'};
    const auto u = [&c](uint64_t n, int nOctets) {
        for (int i = 0; i < nOctets; ++i)
            c.push_back(static_cast<uint8_t>(n >> (8 * i)));
    };
    size_t nTableFichiers = 0;
    for (const auto& membre : membres)
        nTableFichiers += 16 + membre.first.size() + 1;
    const uint32_t nFichiers = 36 + 8;
    const uint32_t nDonnees = static_cast<uint32_t>(nFichiers + nTableFichiers);
    u(0, 4);
    u(0, 4); // size, not read
    u(0, 4);
    u(nFichiers, 4);
    u(0, 4);
    u(0x0103, 2);
    u(1, 2);
    u(membres.size(), 2);
    u(0, 2);
    u(0, 4);
    u(nDonnees, 4);
    u(nBlocs, 2);
    u(1, 2);
    uint32_t nDecalage = 0;
    for (const auto& [sNom, nTaille] : membres)
    {
        u(nTaille, 4);
        u(nDecalage, 4);
        u(0, 2);
        u(0, 6);
        c.insert(c.end(), sNom.begin(), sNom.end());
        c.push_back(0);
        nDecalage += nTaille;
    }
    for (uint32_t b = 0; b < nBlocs; ++b)
    {
        u(0, 4);
        u(bloc.size(), 2);
        u(32768, 2);
        c.insert(c.end(), bloc.begin(), bloc.end());
        if (bBlocCorrompu && b == 0)
            std::fill(c.end() - static_cast<std::ptrdiff_t>(bloc.size() - 2), c.end(), 0xFF);
    }
    return c;
}

class InstallationTest : public FixtureRacineEssai
{
protected:
    void SetUp() override
    {
        FixtureRacineEssai::SetUp();
        fs::create_directories(m_sRacine + "/.cabinets");
    }
};

// Each step of the installation in turn: the journal, each member staged, each rename, the mark
// "all in", each set-aside file removed. The killed installation is put right by the next start
// (RepriseInstallationCabinet) or by the next installation, in turn.
TEST_F(InstallationTest, AKillAfterAnyStepLeavesTheOldRuntimeOrTheNewOneWhole)
{
    // One file replaced, one new in a new folder.
    const tabMembres membres = {{"Runtime\\A.DLL", Aleatoire(40000)},
                                {"Runtime\\Sous\\B.txt", {'b'}}};
    ASSERT_TRUE(bEcritCabinet(m_sRacine + "/.cabinets/bon.cab", membres));
    ASSERT_TRUE(bEcritCabinet(m_sRacine + "/.cabinets/autre.cab", {{"Autre\\E.txt", {'e'}}}));
    const std::string sRuntime = m_sRacine + "/Runtime";
    const auto Ancien = [&] {
        fs::remove_all(sRuntime);
        fs::remove_all(m_sRacine + "/Autre");
        Ecrit(sRuntime + "/A.DLL", {'a'});
        Ecrit(sRuntime + "/Garde.txt", {'g'});
    };
    Ancien();
    const auto avant = Arbre(sRuntime);
    auto apres = avant;
    apres["A.DLL"] = membres[0].second;
    apres["Sous"] = {'/'};
    apres["Sous/B.txt"] = membres[1].second;

    SHELLEXECUTEINFO autre{};
    autre.cbSize = sizeof(autre);
    autre.lpFile = u"\\.cabinets\\autre.cab";
    autre.lpDirectory = u"\\";
    int nAnciens = 0;
    int nNouveaux = 0;
    int nEtape = 1;
    for (;; ++nEtape)
    {
        SCOPED_TRACE("killed after step " + std::to_string(nEtape));
        Ancien();
        const int nStatut = nInstalleTue(nEtape);
        if (WIFEXITED(nStatut))
        {
            EXPECT_EQ(WEXITSTATUS(nStatut), 0);
            EXPECT_TRUE(Arbre(sRuntime) == apres);
            EXPECT_TRUE(Restes(m_sRacine).empty());
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(nStatut) && WTERMSIG(nStatut) == SIGKILL);
        if (nEtape % 2 == 1)
        {
            EXPECT_TRUE(RepriseInstallationCabinet(u"\\", nullptr, 0));
        }
        else
        {
            EXPECT_TRUE(ShellExecuteEx(&autre));
            EXPECT_EQ(Contenu(m_sRacine + "/Autre/E.txt"), std::vector<uint8_t>{'e'});
        }
        const auto arbre = Arbre(sRuntime);
        EXPECT_TRUE(arbre == avant || arbre == apres);
        nAnciens += arbre == avant;
        nNouveaux += arbre == apres;
        EXPECT_EQ(Restes(m_sRacine), std::vector<std::string>{});
    }
    // The journal, 2 members staged, 3 renames, the mark, 1 file set aside: 8 steps, the old
    // runtime up to the mark.
    EXPECT_EQ(nEtape, 9);
    EXPECT_EQ(nAnciens, 6);
    EXPECT_EQ(nNouveaux, 2);
    // Nothing left to do: a second recovery changes nothing.
    EXPECT_TRUE(RepriseInstallationCabinet(u"\\", nullptr, 0));
    EXPECT_TRUE(Arbre(sRuntime) == apres);
}

// A runtime left torn by an undo that failed (a read-only file the undo cannot remove), then an
// installation over it killed after each of its steps in turn: a recovery after the kill ends
// with the old runtime or the new one whole, or fails with the unresolved journal back and its
// set-aside file, the last copy of the old one, kept. Never a torn runtime without a journal.
TEST_F(InstallationTest, AnInstallationOverATornRuntimeKeepsItKnownAsTorn)
{
    const std::string sRuntime = m_sRacine + "/Runtime";
    const std::string sJournal = m_sRacine + "/installation.~jnl";
    const tabMembres membres = {{"Runtime\\A.DLL", {'n', 'e', 'w'}}, {"Runtime\\B.txt", {'b'}}};
    ASSERT_TRUE(bEcritCabinet(m_sRacine + "/.cabinets/bon.cab", membres));
    const auto dechire = [&] {
        for (const char* pszNom : {"A.DLL", "A.DLL.~old", "B.txt"})
        {
            if (fs::exists(sRuntime + "/" + pszNom))
                fs::permissions(sRuntime + "/" + pszNom, fs::perms::owner_write,
                                fs::perm_options::add);
        }
        fs::remove_all(sRuntime);
        fs::remove(sJournal);
        Ecrit(sRuntime + "/A.DLL.~old", {'o', 'l', 'd'});
        Ecrit(sRuntime + "/A.DLL", {'t', 'o', 'r', 'n'});
        fs::permissions(sRuntime + "/A.DLL", fs::perms::owner_write, fs::perm_options::remove);
        Ecrit(sRuntime + "/C.txt", {'c'});
        std::ofstream(sJournal) << "QZINSTALL 1 A\nF 1 Runtime\\A.DLL\nFIN 1\n";
    };
    dechire();
    ASSERT_FALSE(RepriseInstallationCabinet(u"\\", nullptr, 0));
    const auto dechiree = Arbre(sRuntime);
    const std::map<std::string, std::vector<uint8_t>> ancien = {{"A.DLL", {'o', 'l', 'd'}},
                                                                {"C.txt", {'c'}}};
    const std::map<std::string, std::vector<uint8_t>> nouveau = {
        {"A.DLL", {'n', 'e', 'w'}}, {"B.txt", {'b'}}, {"C.txt", {'c'}}};
    int nDouteux = 0;
    int nEtape = 1;
    for (;; ++nEtape)
    {
        SCOPED_TRACE("killed after step " + std::to_string(nEtape));
        dechire();
        const int nStatut = nInstalleTue(nEtape);
        if (WIFEXITED(nStatut))
        {
            EXPECT_EQ(WEXITSTATUS(nStatut), 0);
            EXPECT_TRUE(Arbre(sRuntime) == nouveau);
            EXPECT_TRUE(Restes(m_sRacine).empty());
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(nStatut) && WTERMSIG(nStatut) == SIGKILL);
        if (RepriseInstallationCabinet(u"\\", nullptr, 0))
        {
            const auto arbre = Arbre(sRuntime);
            EXPECT_TRUE(arbre == ancien || arbre == nouveau);
            EXPECT_EQ(Restes(m_sRacine), std::vector<std::string>{});
        }
        else
        {
            // As the unresolved installation left it, its journal back.
            ++nDouteux;
            EXPECT_TRUE(Arbre(sRuntime) == dechiree);
            const std::vector<uint8_t> octets = Contenu(sJournal);
            EXPECT_EQ(std::string(octets.begin(), octets.end()),
                      "QZINSTALL 1 A\nF 1 Runtime\\A.DLL\nFIN 1\n");
        }
    }
    // The journal, 2 members staged, the torn file replaced, 1 rename, the mark, 1 file set
    // aside: killed before the first move-in (3 steps), the torn runtime stays known as such.
    EXPECT_EQ(nEtape, 8);
    EXPECT_EQ(nDouteux, 3);
    fs::permissions(sRuntime, fs::perms::owner_all, fs::perm_options::add);
}

// An installation over a chain of unresolved installations (each begun over the next, the first
// one's undo failing on a read-only file) carries the chain as long as a recovery reads the
// journal it writes, and is refused before writing anything past that: a kill after its journal
// is written leaves the chain back, the runtime still known as torn, never a journal a recovery
// drops.
TEST_F(InstallationTest, AChainOfUnresolvedInstallationsIsCarriedWhileItCanBeRead)
{
    const CCleEssai cle;
    ASSERT_TRUE(bEcritCabinet(m_sRacine + "/.cabinets/bon.cab",
                              MembresSignes({{"Runtime\\A.DLL", {'a'}}}, cle)));
    const std::string sJournal = m_sRacine + "/installation.~jnl";
    const std::string sBloque = m_sRacine + "/Runtime/Y";
    // The journal and the 14 it carries are read; the 16th past the bound is not.
    for (const int nJournaux : {15, 16})
    {
        SCOPED_TRACE(std::to_string(nJournaux) + " journals");
        fs::remove_all(m_sRacine + "/Runtime");
        Ecrit(sBloque, {'y'});
        fs::permissions(sBloque, fs::perms::owner_write, fs::perm_options::remove);
        std::string sChaine;
        for (int i = 0; i < nJournaux; ++i)
            sChaine += "QZINSTALL 1 A\nF 0 Runtime\\" + (i == 0 ? "Y" : "Z" + std::to_string(i)) +
                       "\nFIN 1\n";
        std::ofstream(sJournal, std::ios::binary) << sChaine;
        const bool bPorte = nJournaux == 15;
        // Killed once its journal is written (the signature checked, then the journal).
        const int nStatut = nEnfant([&](int) {
            gnEtapeArret = 2;
            PlatformInstallationEtape(Etape);
            return InstalleCabinetSigne(u"\\.cabinets\\bon.cab", u"\\", u"\\Runtime",
                                        cle.Publique().data(), TAILLE_CLE_CABINET, nullptr)
                       ? 0
                       : 1;
        });
        EXPECT_TRUE(bPorte ? WIFSIGNALED(nStatut)
                           : WIFEXITED(nStatut) && WEXITSTATUS(nStatut) == 1);
        EXPECT_FALSE(RepriseInstallationCabinet(u"\\", nullptr, 0));
        const std::vector<uint8_t> octets = Contenu(sJournal);
        EXPECT_EQ(std::string(octets.begin(), octets.end()), sChaine);
        EXPECT_EQ(InstalleCabinetSigne(u"\\.cabinets\\bon.cab", u"\\", u"\\Runtime",
                                       cle.Publique().data(), TAILLE_CLE_CABINET, nullptr),
                  bPorte ? TRUE : FALSE);
        fs::permissions(sBloque, fs::perms::owner_write, fs::perm_options::add);
    }
    fs::remove(sJournal);
}

// What else writes the download folder, once the check is over (the installation's first step):
// another cabinet renamed onto the checked one, or bytes written into it where it lies. Only the
// checked bytes are installed, or nothing.
std::function<void()> gApresVerification;

void ApresVerification()
{
    if (gApresVerification)
        gApresVerification();
    gApresVerification = nullptr;
}

TEST_F(InstallationTest, TheBytesCheckedAreTheBytesInstalled)
{
    const CCleEssai cle;
    const std::vector<uint8_t> clePublique = cle.Publique();
    const tabMembres membres = {{"Runtime\\A.DLL", Aleatoire(40000)}};
    const std::string sVerifie = m_sRacine + "/.cabinets/recu.cab";
    const std::string sAutre = m_sRacine + "/.cabinets/autre.cab";
    const auto installe = [&](BOOL& bSigne) {
        PlatformInstallationEtape(ApresVerification);
        const BOOL bInstalle =
            InstalleCabinetSigne(u"\\.cabinets\\recu.cab", u"\\", u"\\Runtime", clePublique.data(),
                                 TAILLE_CLE_CABINET, &bSigne);
        PlatformInstallationEtape(nullptr);
        EXPECT_FALSE(gApresVerification) << "the step hook never ran";
        return bInstalle;
    };

    // Renamed onto it: the open file is the checked one.
    ASSERT_TRUE(bEcritCabinet(sVerifie, MembresSignes(membres, cle)));
    ASSERT_TRUE(bEcritCabinet(sAutre, {{"Runtime\\A.DLL", {'x'}}, {"Runtime\\B.DLL", {'x'}}}));
    gApresVerification = [&] { fs::rename(sAutre, sVerifie); };
    BOOL bSigne = FALSE;
    EXPECT_TRUE(installe(bSigne));
    EXPECT_TRUE(bSigne);
    EXPECT_EQ(Contenu(m_sRacine + "/Runtime/A.DLL"), membres[0].second);
    EXPECT_FALSE(fs::exists(m_sRacine + "/Runtime/B.DLL"));
    // The cabinet under that name now is the other one, and is refused as unsigned.
    EXPECT_FALSE(installe(bSigne));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(TRUST_E_NOSIGNATURE));
    EXPECT_FALSE(bSigne);
    EXPECT_FALSE(fs::exists(m_sRacine + "/Runtime/B.DLL"));

    // Written into where it lies (members stored, so the change unpacks; past what the check's
    // reads keep at hand): the staged bytes are checked again before they are moved in, and the
    // runtime stays as it was.
    const tabMembres nouveaux = {{"Runtime\\A.DLL", Aleatoire(200000)}};
    ASSERT_TRUE(bEcritCabinet(sVerifie, MembresSignes(nouveaux, cle), GCAB_COMPRESSION_NONE));
    gApresVerification = [&] {
        const std::vector<uint8_t> octets = Contenu(sVerifie);
        const auto it = std::search(octets.begin(), octets.end(), nouveaux[0].second.begin(),
                                    nouveaux[0].second.begin() + 16);
        ASSERT_NE(it, octets.end());
        std::fstream f(sVerifie, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(it - octets.begin() + 150000);
        f.put(static_cast<char>(~nouveaux[0].second[150000]));
    };
    EXPECT_FALSE(installe(bSigne));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(TRUST_E_BAD_DIGEST));
    EXPECT_TRUE(bSigne);
    EXPECT_EQ(Contenu(m_sRacine + "/Runtime/A.DLL"), membres[0].second);
    EXPECT_EQ(Restes(m_sRacine), std::vector<std::string>{});

    // A pipe under the name is refused at once, never waited on.
    fs::remove(sVerifie);
    ASSERT_EQ(mkfifo(sVerifie.c_str(), 0600), 0);
    const int nStatut = nEnfant([&](int) {
        alarm(5);
        BOOL bSigneTube = FALSE;
        return !installe(bSigneTube) && GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(nStatut) && WEXITSTATUS(nStatut) == 0) << nStatut;
    fs::remove(sVerifie);
}

// Journals anyone may write: recovery acts only below the runtime directory and on the runtime's
// own files in the launcher's folder (never the launcher, its data, or anything when the launcher
// is at the device root), never through a link, reads only a regular file within the journal's
// bound, and keeps a journal whose undo fails, or that names places elsewhere (another launcher's,
// for its own recovery).
// Each is left alone or refused at once (the child's time and memory), the files around it as
// they were; an installation whose member lies elsewhere is refused before its journal.
TEST_F(InstallationTest, RecoveryTrustsNoJournal)
{
    const std::string sRuntime = m_sRacine + "/Windows/KESTRAL/QZ14.0";
    const std::string sDehors = m_sRacine + "-dehors";
    const std::string sJournal = m_sRacine + "/installation.~jnl";
    const auto texte = [&](const std::string& s) {
        return [&, s] { std::ofstream(sJournal, std::ios::binary) << s; };
    };
    const auto lien = [&](const std::string& sCible) {
        return [&, sCible] { fs::create_symlink(sCible, sJournal); };
    };
    // A journal that would remove a runtime file, one line short of the bound (1 MiB) or past it.
    const auto borne = [&](size_t nEnPlus) {
        return [&, nEnPlus] {
            const std::string sLigne = "F 0 Windows\\KESTRAL\\QZ14.0\\QZEssai.so\n";
            std::string s = "QZINSTALL 1 A\n";
            size_t n = 0;
            for (; s.size() + sLigne.size() + 16 <= (1u << 20); ++n)
                s += sLigne;
            s += "FIN " + std::to_string(n) + "\n";
            s += std::string(nEnPlus, '\n');
            std::ofstream(sJournal, std::ios::binary) << s;
        };
    };
    // An installation into another launcher's folder, stopped after its file was moved in.
    const std::string sAutre = m_sRacine + "/Program Files/Autre";
    const auto autre = [&] {
        Ecrit(sAutre + "/ZN140VM.so", {'n'});
        Ecrit(sAutre + "/ZN140VM.so.~old", {'a'});
        std::ofstream(sJournal) << "QZINSTALL 1 A\nF 1 Program Files\\Autre\\ZN140VM.so\nFIN 1\n";
    };
    struct stCas
    {
        const char* pszNom;
        std::function<void()> prepare;
        bool bReprise = true;
        bool bJournalGarde = false;
        // The launcher's folder: "\Program Files\Essai", or the device root, which the start
        // of an earlier version also gave as a root.
        bool bLanceurALaRacine = false;
    };
    const stCas cas[] = {
        {"a user's file", texte("QZINSTALL 1 A\nF 0 My Documents\\notes.txt\nFIN 1\n"), true, true},
        {"a user's file set aside", texte("QZINSTALL 1 P\nF 1 My Documents\\notes.txt\nFIN 1\n"),
         true, true},
        {"a user's empty folder", texte("QZINSTALL 1 A\nD My Documents\\Vide\nFIN 1\n"), true,
         true},
        {"a place through a link",
         texte("QZINSTALL 1 A\nF 0 Windows\\KESTRAL\\QZ14.0\\Lien\\victime.txt\nFIN 1\n")},
        {"a journal that is a link", lien(sDehors + "/journal.txt")},
        {"a device", lien("/dev/zero")},
        {"a FIFO", [&] { mkfifo(sJournal.c_str(), 0600); }},
        {"just over the bound", borne(1 << 10)},
        // Installations each begun over one that could not be undone, past the bound of 15.
        {"a chain of 17 journals",
         [&] {
             std::ofstream journal(sJournal, std::ios::binary);
             for (int i = 0; i < 17; ++i)
                 journal << "QZINSTALL 1 A\nF 0 Windows\\KESTRAL\\QZ14.0\\QZEssai.so\nFIN 1\n";
         }},
        // Another launcher's installation, killed: its own recovery puts it right (below).
        {"another launcher's runtime", autre, true, true},
        {"a place in the launcher's folder",
         texte("QZINSTALL 1 A\nF 0 Program Files\\Essai\\Donnees.fic\nFIN 1\n"), true, true},
        {"the launcher itself, set aside",
         texte("QZINSTALL 1 A\nF 1 Program Files\\Essai\\Essai\nFIN 1\n"), true, true},
        {"below the launcher's folder",
         texte("QZINSTALL 1 A\nD Program Files\\Essai\\Vide\nFIN 1\n"), true, true},
        {"a launcher at the device root, a user's file",
         texte("QZINSTALL 1 A\nF 0 My Documents\\notes.txt\nFIN 1\n"), true, true, true},
        {"a launcher at the device root, a user's folder",
         texte("QZINSTALL 1 A\nD My Documents\\Vide\nFIN 1\n"), true, true, true},
        {"an undo that fails",
         [&] {
             fs::rename(sRuntime + "/ZN140VM.so", sRuntime + "/ZN140VM.so.~old");
             fs::create_directory(sRuntime + "/ZN140VM.so");
             std::ofstream(sJournal) << "QZINSTALL 1 A\nF 1 Windows\\KESTRAL\\QZ14.0\\ZN140VM.so\n"
                                        "FIN 1\n";
         },
         false, true},
    };
    for (const stCas& c : cas)
    {
        SCOPED_TRACE(c.pszNom);
        fs::remove_all(m_sRacine);
        fs::remove_all(sDehors);
        Ecrit(sRuntime + "/ZN140VM.so", {'v', 'm'});
        Ecrit(sRuntime + "/QZEssai.so", {'e'});
        Ecrit(m_sRacine + "/My Documents/notes.txt", {'n'});
        Ecrit(m_sRacine + "/My Documents/notes.txt.~old", {'o'});
        fs::create_directories(m_sRacine + "/My Documents/Vide");
        Ecrit(sDehors + "/victime.txt", {'v'});
        Ecrit(m_sRacine + "/Program Files/Essai/Essai", {'l'});
        Ecrit(m_sRacine + "/Program Files/Essai/Essai.~old", {'p'});
        Ecrit(m_sRacine + "/Program Files/Essai/Donnees.fic", {'d'});
        fs::create_directories(m_sRacine + "/Program Files/Essai/Vide");
        std::ofstream(sDehors + "/journal.txt")
            << "QZINSTALL 1 A\nF 0 Windows\\KESTRAL\\QZ14.0\\QZEssai.so\nFIN 1\n";
        fs::create_directory_symlink(sDehors, sRuntime + "/Lien");
        c.prepare();
        const auto avant =
            std::make_pair(Arbre(m_sRacine + "/Windows"), Arbre(m_sRacine + "/My Documents"));
        const auto autres = Arbre(m_sRacine + "/Program Files");
        const auto dehors = Arbre(sDehors);
        std::string sSortie;
        const int nStatut = nEnfant(
            [&c](int nSortie) {
                alarm(20);
                std::ofstream("/proc/self/clear_refs") << "5";
                const long nAvant = nMemoire("VmHWM:");
                const auto debut = std::chrono::steady_clock::now();
                const LPCWSTR pszLanceur = c.bLanceurALaRacine ? u"\\" : u"\\Program Files\\Essai";
                const LPCWSTR apszRacines[] = {u"\\Windows\\KESTRAL\\QZ14.0", pszLanceur, u""};
                const LPCWSTR apszFichiers[] = {u"ZN140VM.DLL", u"ZN140ZIP.DLL", u"QZEssai.dll"};
                const PERIMETRE_INSTALLATION perimetre{apszRacines, 3, pszLanceur, apszFichiers, 3};
                const BOOL bReprise = RepriseInstallationPerimetre(u"\\", &perimetre);
                const auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - debut)
                                     .count();
                const std::string sLigne = std::to_string(bReprise) + " " + std::to_string(nMs) +
                                           " " + std::to_string(nMemoire("VmHWM:") - nAvant) + "\n";
                return write(nSortie, sLigne.data(), sLigne.size()) > 0 ? 0 : 1;
            },
            &sSortie);
        ASSERT_TRUE(WIFEXITED(nStatut) && WEXITSTATUS(nStatut) == 0);
        std::istringstream lecture(sSortie);
        int nReprise = -1;
        long nMs = -1;
        long nCroissance = -1;
        lecture >> nReprise >> nMs >> nCroissance;
        EXPECT_EQ(nReprise, c.bReprise ? 1 : 0);
        EXPECT_LT(nMs, 1000);
        EXPECT_LT(nCroissance, 8 * 1024) << "KiB";
        EXPECT_EQ(fs::exists(fs::symlink_status(sJournal)), c.bJournalGarde);
        EXPECT_TRUE(std::make_pair(Arbre(m_sRacine + "/Windows"),
                                   Arbre(m_sRacine + "/My Documents")) == avant);
        EXPECT_TRUE(Arbre(sDehors) == dehors);
        EXPECT_TRUE(Arbre(m_sRacine + "/Program Files") == autres);
    }
    fs::remove_all(sDehors);
    // The other launcher's start undoes what its own installation left.
    fs::remove(sJournal);
    fs::remove_all(m_sRacine + "/Program Files");
    autre();
    const LPCWSTR pszAutre = u"\\Program Files\\Autre";
    EXPECT_TRUE(RepriseInstallationCabinet(u"\\", &pszAutre, 1));
    EXPECT_EQ(Arbre(sAutre), (std::map<std::string, std::vector<uint8_t>>{{"ZN140VM.so", {'a'}}}));
    EXPECT_FALSE(fs::exists(sJournal));
    // A runtime beside its launcher: its own files there are put right, by their names.
    const std::string sEssai = m_sRacine + "/Program Files/Essai";
    Ecrit(sEssai + "/Essai", {'l'});
    Ecrit(sEssai + "/ZN140VM.res", {'n'});
    Ecrit(sEssai + "/ZN140VM.res.~old", {'a'});
    std::ofstream(sJournal) << "QZINSTALL 1 A\nF 1 Program Files\\Essai\\ZN140VM.res\nFIN 1\n";
    const LPCWSTR pszEssai = u"\\Program Files\\Essai";
    const LPCWSTR pszVM = u"ZN140VM.DLL";
    const PERIMETRE_INSTALLATION aCote{&pszEssai, 1, pszEssai, &pszVM, 1};
    EXPECT_TRUE(RepriseInstallationPerimetre(u"\\", &aCote));
    EXPECT_EQ(Arbre(sEssai), (std::map<std::string, std::vector<uint8_t>>{{"Essai", {'l'}},
                                                                          {"ZN140VM.res", {'a'}}}));
    EXPECT_FALSE(fs::exists(sJournal));

    // An installation with a member elsewhere writes nothing, not even its journal.
    fs::remove_all(m_sRacine + "/Windows");
    fs::create_directories(m_sRacine + "/.cabinets");
    gnEtapes = 0;
    PlatformInstallationEtape([] { ++gnEtapes; });
    const CCleEssai cle;
    ASSERT_TRUE(bEcritCabinet(m_sRacine + "/.cabinets/ailleurs.cab",
                              MembresSignes({{"Windows\\KESTRAL\\QZ14.0\\A.DLL", {'a'}},
                                             {"My Documents\\notes.txt", {'x'}}},
                                            cle)));
    BOOL bSigne = FALSE;
    EXPECT_FALSE(InstalleCabinetSigne(u"\\.cabinets\\ailleurs.cab", u"\\",
                                      u"\\Windows\\KESTRAL\\QZ14.0", cle.Publique().data(),
                                      TAILLE_CLE_CABINET, &bSigne));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    PlatformInstallationEtape(nullptr);
    EXPECT_EQ(gnEtapes, 1) << "the step after the check only";
    EXPECT_FALSE(fs::exists(sJournal));
    EXPECT_FALSE(fs::exists(m_sRacine + "/Windows"));
    EXPECT_EQ(Contenu(m_sRacine + "/My Documents/notes.txt"), std::vector<uint8_t>{'n'});
}

// One installation at a time holds the lock of a file of its own, then the folder's, which keeps
// out a launcher of the earlier version.
TEST_F(InstallationTest, TheLockIsAFileOfTheInstallationsOwnAndTheFolders)
{
    const std::string sVerrou = m_sRacine + "/installation.~lck";
    const auto tenu = [](const std::string& sChemin) {
        const int n = open(sChemin.c_str(), O_RDONLY | O_CLOEXEC);
        const bool bTenu = n >= 0 && flock(n, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (n >= 0)
            close(n);
        return bTenu;
    };
    const CCleEssai cle;
    ASSERT_TRUE(bEcritCabinet(m_sRacine + "/.cabinets/bon.cab",
                              MembresSignes({{"Runtime\\A.DLL", {'a'}}}, cle)));
    bool bVerrou = false;
    bool bDossier = false;
    gApresVerification = [&] {
        bVerrou = tenu(sVerrou);
        bDossier = tenu(m_sRacine);
    };
    PlatformInstallationEtape(ApresVerification);
    EXPECT_TRUE(InstalleCabinetSigne(u"\\.cabinets\\bon.cab", u"\\", u"\\Runtime",
                                     cle.Publique().data(), TAILLE_CLE_CABINET, nullptr));
    PlatformInstallationEtape(nullptr);
    EXPECT_TRUE(bVerrou);
    EXPECT_TRUE(bDossier);
    EXPECT_FALSE(tenu(sVerrou));
}

// The journal's and the lock's names are the installation's alone: whatever stands there stops
// nothing. A folder, empty or not, is set aside beside it ("<name>.<n>", a free name) with what
// it holds; a pipe or a link goes, nothing it leads to touched. With nothing at the journal's
// name a recovery has nothing to do and touches neither name.
TEST_F(InstallationTest, WhateverStandsAtTheInstallationsOwnNamesStopsNothing)
{
    const std::string sDehors = m_sRacine + "-dehors";
    const CCleEssai cle;
    ASSERT_TRUE(bEcritCabinet(m_sRacine + "/.cabinets/bon.cab",
                              MembresSignes({{"Runtime\\A.DLL", {'a'}}}, cle)));
    using tabArbre = std::map<std::string, std::vector<uint8_t>>;
    const std::vector<stChosePlantee> cas = ChosesPlantees(sDehors);
    for (const char* pszNom : {"installation.~jnl", "installation.~lck"})
    {
        for (const stChosePlantee& c : cas)
        {
            SCOPED_TRACE(std::string(pszNom) + ": " + c.pszNom);
            const std::string sPlace = m_sRacine + "/" + pszNom;
            for (const char* pszReste : {"installation.~jnl", "installation.~jnl.1",
                                         "installation.~lck", "installation.~lck.1", "Runtime"})
                fs::remove_all(m_sRacine + "/" + pszReste);
            fs::remove_all(sDehors);
            Ecrit(sDehors + "/cible", {'c'});
            // Taken already: the next free name is chosen.
            Ecrit(sPlace + ".1", {'1'});
            c.plante(sPlace);
            const fs::file_type nType = fs::symlink_status(sPlace).type();
            EXPECT_TRUE(RepriseInstallationCabinet(u"\\", nullptr, 0));
            EXPECT_EQ(fs::symlink_status(sPlace).type(), pszNom == std::string("installation.~lck")
                                                             ? nType
                                                             : fs::file_type::not_found);

            EXPECT_TRUE(InstalleCabinetSigne(u"\\.cabinets\\bon.cab", u"\\", u"\\Runtime",
                                             cle.Publique().data(), TAILLE_CLE_CABINET, nullptr));
            EXPECT_EQ(Contenu(m_sRacine + "/Runtime/A.DLL"), std::vector<uint8_t>{'a'});
            EXPECT_FALSE(fs::exists(fs::symlink_status(m_sRacine + "/installation.~jnl")));
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_sRacine + "/installation.~lck")));
            EXPECT_EQ(Contenu(sPlace + ".1"), std::vector<uint8_t>{'1'});
            EXPECT_EQ(fs::is_directory(fs::symlink_status(sPlace + ".2")), c.bDossier);
            EXPECT_EQ(Arbre(sPlace + ".2"), c.contenu);
            EXPECT_EQ(Arbre(sDehors), (tabArbre{{"cible", {'c'}}}));
            fs::remove_all(sPlace + ".2");
        }
    }
    fs::remove_all(sDehors);
}

// The device's names differ by case only: a folder at the journal's name spelt otherwise is in
// its way all the same, and is set aside with what it holds.
TEST_F(InstallationTest, AFolderAtTheJournalsNameSpeltOtherwiseStopsNothing)
{
    const CCleEssai cle;
    ASSERT_TRUE(bEcritCabinet(m_sRacine + "/.cabinets/bon.cab",
                              MembresSignes({{"Runtime\\A.DLL", {'a'}}}, cle)));
    const std::string sPlace = m_sRacine + "/INSTALLATION.~JNL";
    Ecrit(sPlace + "/f", {'f'});
    EXPECT_TRUE(RepriseInstallationCabinet(u"\\", nullptr, 0));
    EXPECT_TRUE(InstalleCabinetSigne(u"\\.cabinets\\bon.cab", u"\\", u"\\Runtime",
                                     cle.Publique().data(), TAILLE_CLE_CABINET, nullptr));
    EXPECT_EQ(Contenu(m_sRacine + "/Runtime/A.DLL"), std::vector<uint8_t>{'a'});
    EXPECT_FALSE(fs::exists(fs::symlink_status(sPlace)));
    EXPECT_EQ(Arbre(sPlace + ".1"), (std::map<std::string, std::vector<uint8_t>>{{"f", {'f'}}}));
}

// A second name of a file outside the device root at the name the journal is written under is
// no file of the installation's: it goes, and the file it names is never written.
TEST_F(InstallationTest, TheJournalIsNeverWrittenIntoAnotherFilesName)
{
    const std::string sDehors = m_sRacine + "-dehors";
    const CCleEssai cle;
    ASSERT_TRUE(bEcritCabinet(m_sRacine + "/.cabinets/bon.cab",
                              MembresSignes({{"Runtime\\A.DLL", {'a'}}}, cle)));
    Ecrit(sDehors + "/cible", {'c'});
    ASSERT_EQ(link((sDehors + "/cible").c_str(), (m_sRacine + "/installation.~jnl.~new").c_str()),
              0);
    EXPECT_TRUE(InstalleCabinetSigne(u"\\.cabinets\\bon.cab", u"\\", u"\\Runtime",
                                     cle.Publique().data(), TAILLE_CLE_CABINET, nullptr));
    EXPECT_EQ(Contenu(m_sRacine + "/Runtime/A.DLL"), std::vector<uint8_t>{'a'});
    EXPECT_EQ(Arbre(sDehors), (std::map<std::string, std::vector<uint8_t>>{{"cible", {'c'}}}));
    fs::remove_all(sDehors);
}

// A folder swapped for a link between the recovery's check and its act: each act is done in
// folders opened without following links, so nothing outside changes, and the journal stays.
TEST_F(InstallationTest, AFolderSwappedForALinkMeanwhileIsNeverEntered)
{
    const std::string sRuntime = m_sRacine + "/Windows/KESTRAL/QZ14.0";
    const std::string sDehors = m_sRacine + "-dehors";
    const std::string sJournal = m_sRacine + "/installation.~jnl";
    Ecrit(sRuntime + "/A.txt", {'a'});
    Ecrit(sRuntime + "/A.txt.~old", {'o'});
    Ecrit(sRuntime + "/Sous/B.txt", {'b'});
    Ecrit(sRuntime + "/Sous/B.txt.~old", {'o'});
    Ecrit(sDehors + "/B.txt.~old", {'v'});
    std::ofstream(sJournal) << "QZINSTALL 1 P\nF 1 Windows\\KESTRAL\\QZ14.0\\A.txt\n"
                               "F 1 Windows\\KESTRAL\\QZ14.0\\Sous\\B.txt\nFIN 2\n";
    // Once the first set-aside file is gone.
    gApresVerification = [&] {
        fs::rename(sRuntime + "/Sous", sRuntime + "/Sous.vrai");
        fs::create_directory_symlink(sDehors, sRuntime + "/Sous");
    };
    PlatformInstallationEtape(ApresVerification);
    const LPCWSTR pszRacine = u"\\Windows\\KESTRAL\\QZ14.0";
    EXPECT_FALSE(RepriseInstallationCabinet(u"\\", &pszRacine, 1));
    PlatformInstallationEtape(nullptr);
    EXPECT_FALSE(gApresVerification) << "the step hook never ran";
    EXPECT_EQ(Arbre(sDehors), (std::map<std::string, std::vector<uint8_t>>{{"B.txt.~old", {'v'}}}));
    EXPECT_FALSE(fs::exists(sRuntime + "/A.txt.~old"));
    EXPECT_TRUE(fs::exists(sJournal));
    fs::remove_all(sDehors);
}

// The runtime's folder swapped for a link to a folder outside the device root at each step of an
// installation in turn: every act after the check (the sweep, staging, moving in, the undo and the
// tidying up) is done in folders opened part by part, so nothing outside changes.
std::string gsBascule;
std::string gsCible;
long gnEtapeBascule = 0;

void Bascule()
{
    if (++gnEtapes != gnEtapeBascule)
        return;
    fs::rename(gsBascule, gsBascule + ".vrai");
    fs::create_directory_symlink(gsCible, gsBascule);
}

TEST_F(InstallationTest, AFolderSwappedForALinkAtAnyStepOfAnInstallationIsNeverEntered)
{
    const std::string sRuntime = m_sRacine + "/Runtime";
    const std::string sDehors = m_sRacine + "-dehors";
    gsBascule = sRuntime;
    gsCible = sDehors;
    const CCleEssai cle;
    ASSERT_TRUE(bEcritCabinet(
        m_sRacine + "/.cabinets/bon.cab",
        MembresSignes({{"Runtime\\A.DLL", {'n'}}, {"Runtime\\Sous\\B.txt", {'b'}}}, cle)));
    for (gnEtapeBascule = 1;; ++gnEtapeBascule)
    {
        SCOPED_TRACE("swapped at step " + std::to_string(gnEtapeBascule));
        fs::remove_all(sRuntime);
        fs::remove_all(sRuntime + ".vrai");
        fs::remove_all(sDehors);
        fs::remove(m_sRacine + "/installation.~jnl");
        Ecrit(sRuntime + "/A.DLL", {'a'});
        Ecrit(sRuntime + "/Sous/B.txt", {'o'});
        for (const char* pszNom :
             {"A.DLL", "A.DLL.~old", "A.DLL.~cab", "Perdu.~old", "Sous/B.txt", "Sous/B.txt.~old"})
            Ecrit(sDehors + "/" + pszNom, {'v'});
        const auto dehors = Arbre(sDehors);
        gnEtapes = 0;
        PlatformInstallationEtape(Bascule);
        const BOOL bInstalle =
            InstalleCabinetSigne(u"\\.cabinets\\bon.cab", u"\\", u"\\Runtime",
                                 cle.Publique().data(), TAILLE_CLE_CABINET, nullptr);
        PlatformInstallationEtape(nullptr);
        EXPECT_TRUE(Arbre(sDehors) == dehors);
        if (gnEtapes < gnEtapeBascule)
        {
            EXPECT_TRUE(bInstalle);
            break;
        }
    }
    EXPECT_GT(gnEtapeBascule, 5);
    fs::remove_all(sDehors);
}

// What an installation without a journal left: a file set aside whose place stayed empty comes
// back, staging files go, in every folder the next installation writes to; a journal cut short
// was written before anything else and is dropped.
TEST_F(InstallationTest, LeftoversWithoutAJournalArePutRightByTheNextInstallation)
{
    Ecrit(m_sRacine + "/Runtime/A.DLL.~old", {'a'});
    Ecrit(m_sRacine + "/Runtime/C.txt.~cab", {'h', 'a', 'l', 'f'});
    Ecrit(m_sRacine + "/Runtime/C.txt", {'o', 'l', 'd'});
    std::ofstream(m_sRacine + "/installation.~jnl") << "QZINSTALL 1 A\nF 0 Runtime\\C.t";
    ASSERT_TRUE(RepriseInstallationCabinet(u"\\", nullptr, 0));
    EXPECT_EQ(Contenu(m_sRacine + "/Runtime/C.txt"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_FALSE(fs::exists(m_sRacine + "/installation.~jnl"));

    ASSERT_TRUE(bEcritCabinet(m_sRacine + "/.cabinets/bon.cab", {{"Runtime\\B.txt", {'b'}}}));
    ASSERT_TRUE(bEcritCabinet(m_sRacine + "/.cabinets/refus.cab",
                              {{"Runtime\\A.DLL", {'x'}}, {"Runtime\\C.txt\\D", {'d'}}}));
    SHELLEXECUTEINFO execution{};
    execution.cbSize = sizeof(execution);
    execution.lpFile = u"\\.cabinets\\refus.cab";
    execution.lpDirectory = u"\\";
    // Refused before anything is written: the leftovers stay for an installation that runs.
    EXPECT_FALSE(ShellExecuteEx(&execution));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    execution.lpFile = u"\\.cabinets\\bon.cab";
    ASSERT_TRUE(ShellExecuteEx(&execution));
    EXPECT_EQ(Contenu(m_sRacine + "/Runtime/B.txt"), std::vector<uint8_t>{'b'});
    EXPECT_EQ(Contenu(m_sRacine + "/Runtime/A.DLL"), std::vector<uint8_t>{'a'});
    EXPECT_EQ(Contenu(m_sRacine + "/Runtime/C.txt"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(Restes(m_sRacine), std::vector<std::string>{});
}

// Written field by field: the cabinet library makes every separator a backslash.
TEST_F(InstallationTest, MembersNamingOnePlaceAreRefused)
{
    SHELLEXECUTEINFO execution{};
    execution.cbSize = sizeof(execution);
    execution.lpFile = u"\\.cabinets\\double.cab";
    execution.lpDirectory = u"\\";
    const BYTE abCle[32] = {};
    const std::vector<std::pair<const char*, const char*>> cas = {
        {"Runtime\\A.DLL", "Runtime/A.DLL"},
        {"Runtime\\A.DLL", "RUNTIME/a.dll"},
        {"Runtime/Sous\\B.txt", "runtime\\SOUS/b.TXT"},
    };
    for (const auto& [pszPremier, pszSecond] : cas)
    {
        SCOPED_TRACE(std::string(pszPremier) + " and " + pszSecond);
        fs::remove_all(m_sRacine + "/Runtime");
        Ecrit(m_sRacine + "/Runtime/A.DLL", {'o', 'l', 'd'});
        Ecrit(m_sRacine + "/Runtime/Sous/B.txt", {'o', 'l', 'd'});
        const auto avant = Arbre(m_sRacine + "/Runtime");
        Ecrit(m_sRacine + "/.cabinets/double.cab",
              CabinetDeZeros(1, {{pszPremier, 10}, {pszSecond, 10}, {"SIGNATURE.ED25519", 64}}));
        EXPECT_FALSE(VerifieSignatureCabinet(execution.lpFile, abCle, 32));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT));
        EXPECT_FALSE(ShellExecuteEx(&execution));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT));
        EXPECT_TRUE(Arbre(m_sRacine + "/Runtime") == avant);
    }
}

// The refusals that need no unpacking come first, whatever the blocks hold; a signature is checked
// one block at a time, so a cabinet unpacking to 96 MiB costs the helper a few MiB at most.
TEST_F(InstallationTest, ASignatureIsCheckedWithoutUnpackingTheCabinetWhole)
{
    struct stCas
    {
        const char* pszNom;
        std::vector<uint8_t> cabinet;
        DWORD nErreur;
    };
    constexpr uint32_t MIO = 1u << 20;
    const stCas cas[] = {
        {"unsigned, a block that cannot be unpacked", CabinetDeZeros(2, {{"A.DLL", 65536}}, true),
         TRUST_E_NOSIGNATURE},
        {"a signature of 10 bytes",
         CabinetDeZeros(2, {{"A.DLL", 100}, {"SIGNATURE.ED25519", 10}}, true), TRUST_E_BAD_DIGEST},
        {"blocks unpacking past 512 MiB",
         CabinetDeZeros(16385, {{"A.DLL", 100}, {"SIGNATURE.ED25519", 64}}), ERROR_BAD_FORMAT},
        {"96 MiB, signed by no key",
         CabinetDeZeros(96 * 32, {{"A.DLL", 96 * MIO - 64}, {"SIGNATURE.ED25519", 64}}),
         TRUST_E_BAD_DIGEST},
    };
    for (const stCas& c : cas)
    {
        SCOPED_TRACE(c.pszNom);
        Ecrit(m_sRacine + "/.cabinets/essai.cab", c.cabinet);
        // The peak of a child from the check on.
        std::string sSortie;
        const int nStatut = nEnfant(
            [](int nSortie) {
                std::ofstream("/proc/self/clear_refs") << "5";
                const long nAvant = nMemoire("VmRSS:");
                const BYTE abCle[TAILLE_CLE_CABINET] = {};
                SetLastError(ERROR_SUCCESS);
                VerifieSignatureCabinet(u"\\.cabinets\\essai.cab", abCle, TAILLE_CLE_CABINET);
                const std::string sLigne = std::to_string(GetLastError()) + " " +
                                           std::to_string(nMemoire("VmHWM:") - nAvant) + "\n";
                return write(nSortie, sLigne.data(), sLigne.size()) > 0 ? 0 : 1;
            },
            &sSortie);
        ASSERT_TRUE(WIFEXITED(nStatut) && WEXITSTATUS(nStatut) == 0);
        std::istringstream lecture(sSortie);
        DWORD nErreur = 0;
        long nCroissance = -1;
        lecture >> nErreur >> nCroissance;
        EXPECT_EQ(nErreur, c.nErreur);
        EXPECT_GE(nCroissance, 0);
        EXPECT_LT(nCroissance, 16 * 1024) << "KiB";
    }
}
} // namespace
