// Processes and modules over the process table, the launcher, the shell and the random source.
#include "platform/Process.h"
#include "platform/DeviceRoot.h"
#include "platform/Error.h"
#include "platform/Module.h"
#include "platform/Shell.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace
{
// A copy of the shell under the device root, to start with a command line; one per test, as
// tests of this program run side by side under one root.
std::u16string ProgrammeShell(const std::u16string& sNom)
{
    // The device path is turned into the host path the copy is written to; overwriting lets a
    // rerun of the same test start from a fresh copy.
    const std::string sNatif = PlatformCheminNatif(sNom.c_str());
    std::filesystem::copy_file("/bin/sh", sNatif,
                               std::filesystem::copy_options::overwrite_existing);
    // The copy must be executable to be started through CreateProcessW or ShellExecuteEx; the
    // result of chmod is not checked.
    chmod(sNatif.c_str(), 0755);
    return sNom;
}

TEST(Process, StatusFunctionsAnswerUnderTheirLibraryName)
{
    // The function found by name in psapi.dll must be the very one linked into this program, and
    // KERNEL32.DLL, already loaded, must resolve Process32Next.
    const HMODULE hPsapi = LoadLibraryW(u"psapi.dll");
    ASSERT_NE(hPsapi, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(hPsapi, "EnumProcesses")),
              reinterpret_cast<void*>(&EnumProcesses));
    EXPECT_NE(GetProcAddress(GetModuleHandleW(u"KERNEL32.DLL"), "Process32Next"), nullptr);
    FreeLibrary(hPsapi);
}

TEST(Process, ListsProcessesModulesAndParents)
{
    DWORD tabIds[4096];
    DWORD nOctets = 0;
    ASSERT_TRUE(EnumProcesses(tabIds, sizeof(tabIds), &nOctets));
    // nOctets counts bytes, so nOctets / 4 is the number of DWORD ids filled; the current process
    // must be one of them.
    EXPECT_NE(std::find(tabIds, tabIds + nOctets / 4, GetCurrentProcessId()), tabIds + nOctets / 4);
    // A short buffer takes what fits.
    ASSERT_TRUE(EnumProcesses(tabIds, 4, &nOctets));
    EXPECT_EQ(nOctets, 4u);

    const HANDLE hMoi = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId());
    ASSERT_NE(hMoi, nullptr);
    HMODULE tabModules[256];
    ASSERT_TRUE(EnumProcessModules(hMoi, tabModules, sizeof(tabModules), &nOctets));
    // More than one handle came back, so the program is listed together with at least one other
    // module.
    ASSERT_GT(nOctets, sizeof(HMODULE));
    WCHAR szNom[MAX_PATH];
    // tabModules[0] is the program's own module, and its base name comes back without any
    // extension.
    ASSERT_GT(GetModuleBaseNameW(hMoi, tabModules[0], szNom, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(szNom), u"test_platform");
    // A null module stands for the program; with room for 5 units the name is cut to four
    // characters plus the terminator.
    ASSERT_GT(GetModuleBaseNameW(hMoi, nullptr, szNom, 5), 0u);
    EXPECT_EQ(std::u16string(szNom), u"test");
    // Handle 8 matches no module, so the file-name lookup returns 0 units.
    EXPECT_EQ(GetModuleFileNameExW(hMoi, reinterpret_cast<HMODULE>(uintptr_t{8}), szNom, MAX_PATH),
              0u);

    DWORD nMot = 0;
    // The program's module base is readable; address 8 is not, and that read fails with
    // ERROR_PARTIAL_COPY and sets the count of bytes read from 9 to 0.
    EXPECT_TRUE(ReadProcessMemory(hMoi, tabModules[0], &nMot, 4, nullptr));
    SIZE_T nLus = 9;
    EXPECT_FALSE(ReadProcessMemory(hMoi, reinterpret_cast<void*>(uintptr_t{8}), &nMot, 4, &nLus));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PARTIAL_COPY));
    EXPECT_EQ(nLus, 0u);
    CloseHandle(hMoi);

    const HANDLE hInstantane = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(hInstantane, INVALID_HANDLE_VALUE);
    PROCESSENTRY32 entree{};
    // A dwSize of 4 is smaller than the structure and is refused; the walk below uses the full
    // size.
    entree.dwSize = 4;
    EXPECT_FALSE(Process32First(hInstantane, &entree));
    entree.dwSize = sizeof(entree);
    bool bTrouve = false;
    // The snapshot's entry for the current process must carry the host parent id and the program
    // name; the walk ends with ERROR_NO_MORE_FILES as the last error.
    for (BOOL b = Process32First(hInstantane, &entree); b; b = Process32Next(hInstantane, &entree))
    {
        if (entree.th32ProcessID == GetCurrentProcessId())
        {
            bTrouve = true;
            EXPECT_EQ(entree.th32ParentProcessID, static_cast<DWORD>(getppid()));
            EXPECT_EQ(std::u16string(entree.szExeFile), u"test_platform");
        }
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(bTrouve);
    CloseHandle(hInstantane);
}

TEST(Process, AProcessThatIsGoneCannotBeOpened)
{
    // The child exits at once; once waitpid has reaped it, its id names no process and OpenProcess
    // fails with ERROR_INVALID_PARAMETER.
    const pid_t nEnfant = fork();
    if (nEnfant == 0)
    {
        _exit(0);
    }
    int nEtat = 0;
    ASSERT_EQ(waitpid(nEnfant, &nEtat, 0), nEnfant);
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(nEnfant)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Process, LauncherSplitsTheCommandLineWithoutAShell)
{
    // The launcher turns \" into a quote, so the script is: test "$0" = 'a b;touch x' && exit 7.
    // The second quoted group becomes $0; exit code 7 shows it arrived as one argument, with its
    // space and semicolon untouched.
    const std::u16string sShell = ProgrammeShell(u"\\lance.exe");
    // Quotes group, \" is a quote, and the text is never read by a shell of its own.
    const std::u16string sLigne =
        u"-c \"test \\\"$0\\\" = 'a b;touch x' && exit 7\" \"a b;touch x\"";
    PROCESS_INFORMATION infos{};
    ASSERT_TRUE(CreateProcessW(sShell.c_str(), sLigne.c_str(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, nullptr, &infos));
    // Waits at most 5000 milliseconds for the child to end.
    EXPECT_EQ(WaitForSingleObject(infos.hProcess, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD nCode = 0;
    ASSERT_TRUE(GetExitCodeProcess(infos.hProcess, &nCode));
    EXPECT_EQ(nCode, 7u);
    CloseHandle(infos.hThread);
    CloseHandle(infos.hProcess);
    // A program that does not exist cannot be started.
    EXPECT_FALSE(CreateProcessW(u"\\absent.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                                nullptr, nullptr, &infos));
}

TEST(Process, ShellRunsProgramsOnly)
{
    const std::u16string sShell = ProgrammeShell(u"\\shell.exe");
    SHELLEXECUTEINFO infos{};
    infos.cbSize = sizeof(infos);
    // SEE_MASK_NOCLOSEPROCESS asks for the process handle in hProcess, which the test waits on and
    // then closes; hInstApp stays null on success.
    infos.fMask = SEE_MASK_NOCLOSEPROCESS;
    infos.lpFile = sShell.c_str();
    infos.lpParameters = u"-c \"exit 3\"";
    ASSERT_TRUE(ShellExecuteEx(&infos));
    EXPECT_EQ(infos.hInstApp, nullptr);
    ASSERT_NE(infos.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(infos.hProcess, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD nCode = 0;
    GetExitCodeProcess(infos.hProcess, &nCode);
    EXPECT_EQ(nCode, 3u);
    CloseHandle(infos.hProcess);

    // Any earlier copy is removed, then an empty text file is created: a file that exists but is
    // not a program.
    const std::string sTexte = PlatformCheminNatif(u"\\lisez.txt");
    std::filesystem::remove(sTexte);
    FILE* pFichier = fopen(sTexte.c_str(), "w");
    ASSERT_NE(pFichier, nullptr);
    fclose(pFichier);
    struct stCas
    {
        const char16_t* pszVerbe;
        const char16_t* pszFichier;
        DWORD nErreur;
        uintptr_t nInstance;
    };
    // Each refusal sets both the last error and an SE_ERR_ code in hInstApp: a missing file, a
    // file that is not a program, and the verb print on a program.
    const stCas aCas[] = {
        {nullptr, u"\\absent.exe", ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
        {nullptr, u"\\lisez.txt", ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC},
        {u"print", sShell.c_str(), ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC},
    };
    for (const stCas& cas : aCas)
    {
        SHELLEXECUTEINFO refus{};
        refus.cbSize = sizeof(refus);
        refus.lpVerb = cas.pszVerbe;
        refus.lpFile = cas.pszFichier;
        EXPECT_FALSE(ShellExecuteEx(&refus));
        EXPECT_EQ(GetLastError(), cas.nErreur);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(refus.hInstApp), cas.nInstance);
    }
}

TEST(Process, RandomSourceFillsWhatIsAsked)
{
    BYTE a[64] = {}, b[64] = {};
    // Two 64-byte buffers, both starting as zeros, must come back different; a null buffer is
    // refused.
    ASSERT_TRUE(CeGenRandom(sizeof(a), a));
    ASSERT_TRUE(CeGenRandom(sizeof(b), b));
    EXPECT_NE(std::string(a, a + 64), std::string(b, b + 64));
    EXPECT_FALSE(CeGenRandom(4, nullptr));
}
} // namespace
