// Tests of mutexes and file mappings, named ones between real processes.
#include "ProcessusEssai.h"

#include "platform/Error.h"
#include "platform/Kernel.h"
#include "platform/Text.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

namespace
{
// The fixture adds no members or setup of its own; each test relies on what its base
// ProcessusEssai supplies.
class KernelTest : public ProcessusEssai
{
};

// What the launcher's second instance does: the first visible "QZ7Wnd" window of that process,
// walking the top-level windows from the first one.
HWND FenetreInstance(DWORD nPid)
{
    // FindWindowW with no class and no title yields some top-level window. Asking GW_HWNDFIRST
    // from it moves to the first top-level window in Z order, so the GW_HWNDNEXT walk covers every
    // one of them, topmost first.
    for (HWND h = GetWindow(FindWindowW(nullptr, nullptr), GW_HWNDFIRST); h != nullptr;
         h = GetWindow(h, GW_HWNDNEXT))
    {
        DWORD nProcessus = 0;
        // A window whose process cannot be read (GetWindowThreadProcessId answering 0) is skipped,
        // like one that belongs to another process.
        if (GetWindowThreadProcessId(h, &nProcessus) == 0 || nProcessus != nPid)
        {
            continue;
        }
        // An owned window stands for its owner, so a dialog or tool window of the instance leads
        // back to the window that owns it.
        HWND hCandidate = GetWindow(h, GW_OWNER) != nullptr ? GetWindow(h, GW_OWNER) : h;
        // The buffer keeps one element beyond the 261 that GetClassNameW is allowed to fill,
        // terminator included.
        char16_t acClasse[262];
        // Visibility and class are checked on the candidate, not on the walked window. The class
        // compares without case, so "QZ7Wnd" as registered matches "qz7wnd".
        if ((GetWindowLongW(hCandidate, GWL_STYLE) & WS_VISIBLE) != 0 &&
            GetClassNameW(hCandidate, acClasse, 261) > 0 && _wcsicmp(acClasse, u"qz7wnd") == 0)
        {
            return hCandidate;
        }
    }
    return nullptr;
}

// A window procedure that hands every message to DefWindowProcW, which is all the decoy class
// needs to be registered.
LRESULT ProcedureVide(HWND h, UINT n, WPARAM w, LPARAM l)
{
    return DefWindowProcW(h, n, w, l);
}

TEST_F(KernelTest, SecondInstanceFindsTheFirstThroughMutexAndMappingAndRaisesItsWindow)
{
    // The first instance is a helper child process. Waiting for its "pret" line makes sure it has
    // set up its named objects before this process opens them by name below.
    CXEnfant premiere({"premiere-instance", "QZEXE.EXE"});
    ASSERT_EQ(premiere.Ligne(), "pret");

    // A window of the same class in another process must not be taken for the first instance's.
    WNDCLASSW classe{};
    classe.lpfnWndProc = ProcedureVide;
    classe.lpszClassName = u"QZ7Wnd";
    ASSERT_NE(RegisterClassW(&classe), 0);
    // The decoy is visible and in this process, so only the pid check in FenetreInstance tells it
    // apart from the child's window.
    HWND hLeurre = CreateWindowExW(0, u"QZ7Wnd", u"", WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(hLeurre, nullptr);

    // Creating a named mutex that already exists opens it and sets ERROR_ALREADY_EXISTS; that is
    // how a second instance learns there is a first.
    HANDLE hMutex = CreateMutexW(nullptr, FALSE, u"QZEXE.EXE");
    ASSERT_NE(hMutex, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The mapping is asked with 4 bytes, enough for the process id the first instance keeps in it.
    HANDLE hMapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, u"QZEXE_EXE");
    ASSERT_NE(hMapping, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    const auto* pVue =
        static_cast<const uint8_t*>(MapViewOfFile(hMapping, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(pVue, nullptr);
    // The id is read only while this process owns the mutex, so it is never seen half written. The
    // mutex is released right after.
    ASSERT_EQ(WaitForSingleObject(hMutex, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    // The id is little-endian: bytes 0x39, 0x30, 0, 0 give 0x3039, that is 12345. The top byte is
    // widened to DWORD before its shift by 24, because a byte of 0x80 or more promoted to int
    // would shift into the sign bit.
    const DWORD nPid = pVue[0] | pVue[1] << 8 | pVue[2] << 16 | static_cast<DWORD>(pVue[3]) << 24;
    EXPECT_TRUE(ReleaseMutex(hMutex));
    EXPECT_EQ(nPid, static_cast<DWORD>(premiere.nPid()));

    // The walk by pid must pass over the decoy, whose class is the same.
    HWND hFenetre = FenetreInstance(nPid);
    ASSERT_NE(hFenetre, nullptr);
    EXPECT_NE(hFenetre, hLeurre);
    // These three calls are what a second instance makes to bring the first one's window to the
    // front and restore it.
    EXPECT_TRUE(SetForegroundWindow(hFenetre));
    EXPECT_TRUE(SetWindowPos(hFenetre, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE));
    EXPECT_TRUE(ShowWindow(hFenetre, SW_RESTORE));
    // The child writes "active" once its window has been activated, so this read also waits until
    // the activation has reached the other process.
    EXPECT_EQ(premiere.Ligne(), "active");
    EXPECT_EQ(GetForegroundWindow(), hFenetre);
    // GW_HWNDFIRST from any top-level window answers the top of the Z order, so this shows the
    // raised window now stands above the decoy.
    EXPECT_EQ(GetWindow(hLeurre, GW_HWNDFIRST), hFenetre);

    EXPECT_TRUE(UnmapViewOfFile(pVue));
    EXPECT_TRUE(CloseHandle(hMapping));
    EXPECT_TRUE(CloseHandle(hMutex));
}

TEST_F(KernelTest, AnOwnerKilledWhileHoldingTheMutexBlocksNobody)
{
    // Nobody else holds the mutex: it ends with its owner, and the next process creates it anew.
    {
        // The child takes the mutex named "Seul" and reports "tenu". Killing it removes the only
        // handle, so the named object goes with it.
        CXEnfant enfant({"tient-mutex", "Seul"});
        ASSERT_EQ(enfant.Ligne(), "tenu");
        enfant.Tue();
        HANDLE hMutex = CreateMutexW(nullptr, FALSE, u"Seul");
        ASSERT_NE(hMutex, nullptr);
        // ERROR_SUCCESS rather than ERROR_ALREADY_EXISTS shows the mutex is a new one, so the wait
        // below succeeds plainly instead of answering WAIT_ABANDONED.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(WaitForSingleObject(hMutex, 1000), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_TRUE(ReleaseMutex(hMutex));
        CloseHandle(hMutex);
    }
    // Another process holds it open: the waiter hears that it was abandoned and owns it.
    HANDLE hMutex = CreateMutexW(nullptr, FALSE, u"Partage");
    // Here the parent opens its handle before the child starts, and that handle keeps the object
    // alive through the kill.
    ASSERT_NE(hMutex, nullptr);
    CXEnfant enfant({"tient-mutex", "Partage"});
    ASSERT_EQ(enfant.Ligne(), "tenu");
    // The 50 ms wait times out because the child owns the mutex.
    EXPECT_EQ(WaitForSingleObject(hMutex, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    enfant.Tue();
    // Once the owner dies, the next wait is told WAIT_ABANDONED and still gets ownership, which it
    // must release like any other.
    EXPECT_EQ(WaitForSingleObject(hMutex, 5000), static_cast<DWORD>(WAIT_ABANDONED));
    EXPECT_TRUE(ReleaseMutex(hMutex));
    // The abandoned state is reported only once: the next wait answers WAIT_OBJECT_0.
    EXPECT_EQ(WaitForSingleObject(hMutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(ReleaseMutex(hMutex));
    CloseHandle(hMutex);
}

TEST_F(KernelTest, MutexBelongsToTheThreadThatWaitedAsManyTimesAsItWaited)
{
    // Created with initial ownership, the mutex is owned once by this thread; the wait below makes
    // that twice, as a recursive owner.
    HANDLE hMutex = CreateMutexW(nullptr, TRUE, u"Recursif");
    ASSERT_NE(hMutex, nullptr);
    ASSERT_EQ(WaitForSingleObject(hMutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // Each call tries the mutex from a new thread without waiting. If that thread gets it, it
    // releases it at once; if it does not, it checks that a thread not owning the mutex cannot
    // release it.
    const auto nAttenteAutreThread = [hMutex] {
        DWORD nResultat = 0;
        std::thread([&] {
            nResultat = WaitForSingleObject(hMutex, 0);
            if (nResultat == WAIT_OBJECT_0)
            {
                ReleaseMutex(hMutex);
            }
            else
            {
                // The error is cleared first so that ERROR_NOT_OWNER is known to come from this
                // ReleaseMutex.
                SetLastError(0);
                EXPECT_FALSE(ReleaseMutex(hMutex));
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
            }
        }).join();
        return nResultat;
    };
    // Owned twice, the mutex times out for another thread. After one release it is still owned
    // once, so the second try also times out; after the second release the other thread gets it.
    EXPECT_EQ(nAttenteAutreThread(), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(ReleaseMutex(hMutex));
    EXPECT_EQ(nAttenteAutreThread(), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(ReleaseMutex(hMutex));
    EXPECT_EQ(nAttenteAutreThread(), static_cast<DWORD>(WAIT_OBJECT_0));
    // The other thread released what it took, so this thread owns nothing and its release fails
    // with ERROR_NOT_OWNER.
    EXPECT_FALSE(ReleaseMutex(hMutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    CloseHandle(hMutex);

    // The last handle closed while its thread owns it, then another mutex of that thread used.
    HANDLE hPremier = CreateMutexW(nullptr, TRUE, u"Premier");
    HANDLE hSecond = CreateMutexW(nullptr, TRUE, u"Second");
    ASSERT_TRUE(hPremier != nullptr && hSecond != nullptr);
    // Closing the last handle of a mutex this thread owns succeeds.
    EXPECT_TRUE(CloseHandle(hPremier));
    // That close leaves this thread's ownership of the other mutex intact: it can still release it
    // and take it again.
    EXPECT_TRUE(ReleaseMutex(hSecond));
    EXPECT_EQ(WaitForSingleObject(hSecond, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(ReleaseMutex(hSecond));
    CloseHandle(hSecond);
}

TEST_F(KernelTest, NamedMappingsShareTheirBytesAndStartFromZeros)
{
    HANDLE hPremier =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, u"Zone");
    ASSERT_NE(hPremier, nullptr);
    // ERROR_SUCCESS shows the name "Zone" was new.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // Opened again, whatever size is asked; the name of a mutex is another name.
    HANDLE hSecond =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, u"Zone");
    // The second creation asks for 64 bytes but only opens the existing 8-byte mapping; the read
    // view below maps just those 8 bytes.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    HANDLE hMutex = CreateMutexW(nullptr, FALSE, u"Zone");
    // Mutexes and mappings do not share names here: a mutex called "Zone" is created new, with no
    // error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // A size of 0 maps the whole mapping. The second view is read-only and asks for exactly its 8
    // bytes.
    auto* pEcriture = static_cast<char*>(MapViewOfFile(hPremier, FILE_MAP_WRITE, 0, 0, 0));
    auto* pLecture = static_cast<const char*>(MapViewOfFile(hSecond, FILE_MAP_READ, 0, 0, 8));
    ASSERT_NE(pEcriture, nullptr);
    ASSERT_NE(pLecture, nullptr);
    // The 8 bytes copied are seven digits and their terminator, so the read view holds a C string.
    std::memcpy(pEcriture, "1234567", 8);
    // The view outlives both handles.
    EXPECT_TRUE(CloseHandle(hPremier));
    EXPECT_TRUE(CloseHandle(hSecond));
    // With both handles closed, the views still reach the same bytes.
    EXPECT_STREQ(pLecture, "1234567");
    EXPECT_TRUE(UnmapViewOfFile(pEcriture));
    EXPECT_TRUE(UnmapViewOfFile(pLecture));
    EXPECT_FALSE(UnmapViewOfFile(pLecture));

    // Nobody holds it any more: it starts again, empty.
    HANDLE hNouveau =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, u"Zone");
    // With every view and handle gone, the name is free again and the same creation makes a new
    // mapping.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    auto* pNouvelle = static_cast<const char*>(MapViewOfFile(hNouveau, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(pNouvelle, nullptr);
    // The new mapping starts as 8 zero bytes, not with the bytes of the one that had the name
    // before.
    EXPECT_EQ(std::memcmp(pNouvelle, "\0\0\0\0\0\0\0\0", 8), 0);
    UnmapViewOfFile(pNouvelle);
    CloseHandle(hNouveau);
    CloseHandle(hMutex);
}

TEST_F(KernelTest, CommandLineHoldsTheArgumentsAfterTheProgram)
{
    CXEnfant enfant({"ligne-commande", "a b", "", "say \"hi\"", "/UPDATE=x"});
    // Arguments that hold a space, or are empty, are quoted; quotes inside them are escaped with a
    // backslash; the rest stay bare. For example, say "hi" becomes "say \"hi\"".
    EXPECT_EQ(enfant.Ligne(), "ligne-commande \"a b\" \"\" \"say \\\"hi\\\"\" /UPDATE=x");
}

TEST_F(KernelTest, ProgramStartedWithALineReadsThatLineUnchanged)
{
    // A program under the device root standing for the helper, as CreateProcessW takes them.
    const std::string sScript = m_sRacine + "/aide.exe";
    // A shell script at the device root stands for the program and hands its arguments unchanged
    // to the helper binary; owner_all then makes it executable.
    std::ofstream(sScript) << "#!/bin/sh\nexec '" << QZ_BIN_DIR << "/AideProcessus' \"$@\"\n";
    std::filesystem::permissions(sScript, std::filesystem::perms::owner_all);
    // Two spaces, a tab, quoted parts and an empty argument: spacing that rebuilding a line from
    // separate arguments would lose.
    const std::string sLigne = "ligne-commande  /UPDATE=\"x\" \"a b\"\t\"\"";
    // The "lance" helper starts "\aide.exe", a path under the device root, with sLigne as the new
    // process's command line, and the started program must read that line back byte for byte.
    CXEnfant lanceur({"lance", "\\aide.exe", sLigne});
    EXPECT_EQ(lanceur.Ligne(), sLigne);
    // A line handed down from further up, whose arguments are not this program's, is not taken.
    setenv("QZ_COMMAND_LINE", "ligne-commande autre", 1);
    // The child starts while QZ_COMMAND_LINE is set and inherits it. That line's arguments
    // ("autre") are not its own ("x"), so the child rebuilds its line from its own arguments. The
    // variable is unset right after, so no later process inherits it.
    CXEnfant herite({"ligne-commande", "x"});
    unsetenv("QZ_COMMAND_LINE");
    EXPECT_EQ(herite.Ligne(), "ligne-commande x");
}

TEST_F(KernelTest, WrongHandlesAndArgumentsFail)
{
    // Unnamed objects, a mutex and a 16-byte read-only mapping, used below as handles of the wrong
    // kind.
    HANDLE hMutex = CreateMutexW(nullptr, FALSE, nullptr);
    HANDLE hLecture =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 16, nullptr);
    ASSERT_NE(hMutex, nullptr);
    ASSERT_NE(hLecture, nullptr);
    HANDLE hFerme = CreateMutexW(nullptr, FALSE, nullptr);
    CloseHandle(hFerme);
    struct stCas
    {
        const char* pszCas;
        std::function<bool()> fnAppel; // true: the call succeeded
        DWORD nErreur;
    };
    // Every call must fail with its listed error. A view of 17 bytes runs one past the mapping's
    // 16. An offset of 4 is not a multiple of the allocation granularity.
    const stCas aCas[] = {
        {"wait on a mapping", [&] { return WaitForSingleObject(hLecture, 0) != WAIT_FAILED; },
         ERROR_INVALID_HANDLE},
        {"wait on a closed handle", [&] { return WaitForSingleObject(hFerme, 0) != WAIT_FAILED; },
         ERROR_INVALID_HANDLE},
        {"view of a mutex",
         [&] { return MapViewOfFile(hMutex, FILE_MAP_READ, 0, 0, 0) != nullptr; },
         ERROR_INVALID_HANDLE},
        {"writable view of a read-only mapping",
         [&] { return MapViewOfFile(hLecture, FILE_MAP_WRITE, 0, 0, 0) != nullptr; },
         ERROR_ACCESS_DENIED},
        {"view past the end",
         [&] { return MapViewOfFile(hLecture, FILE_MAP_READ, 0, 0, 17) != nullptr; },
         ERROR_INVALID_PARAMETER},
        {"view at an unaligned offset",
         [&] { return MapViewOfFile(hLecture, FILE_MAP_READ, 0, 4, 4) != nullptr; },
         ERROR_INVALID_PARAMETER},
        {"release of a mapping", [&] { return ReleaseMutex(hLecture) != FALSE; },
         ERROR_INVALID_HANDLE},
        {"mapping of size 0",
         [] {
             // A mapping with no file behind it needs a size, so 0 is refused even with a name.
             return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0,
                                       u"Vide") != nullptr;
         },
         ERROR_INVALID_PARAMETER},
        {"mapping of a file handle",
         [&] {
             // A mutex handle passed where a file handle is expected is refused with
             // ERROR_INVALID_PARAMETER.
             return CreateFileMappingW(hMutex, nullptr, PAGE_READWRITE, 0, 4, nullptr) != nullptr;
         },
         ERROR_INVALID_PARAMETER},
        {"empty name", [] { return CreateMutexW(nullptr, FALSE, u"") != nullptr; },
         ERROR_INVALID_NAME},
        {"second close", [&] { return CloseHandle(hFerme) != FALSE; }, ERROR_INVALID_HANDLE},
    };
    // The cases run in order, so "second close" comes after every use of hFerme as a closed
    // handle.
    for (const stCas& cas : aCas)
    {
        // Cleared before each call, so the error read below is the one that call set, not one left
        // by the previous case.
        SetLastError(0);
        EXPECT_FALSE(cas.fnAppel()) << cas.pszCas;
        EXPECT_EQ(GetLastError(), cas.nErreur) << cas.pszCas;
    }
    CloseHandle(hMutex);
    CloseHandle(hLecture);
}
} // namespace
