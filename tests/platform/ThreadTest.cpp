// Tests of the thread-local slots.
#include "platform/Thread.h"
#include "platform/Error.h"
#include "platform/Kernel.h"
#include "platform/Locale.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
TEST(ThreadTest, EachThreadSeesItsOwnValue)
{
    const DWORD nSlot = TlsAlloc();
    ASSERT_NE(nSlot, static_cast<DWORD>(TLS_OUT_OF_INDEXES));
    int nPrincipal = 0;
    int nAutre = 0;
    ASSERT_TRUE(TlsSetValue(nSlot, &nPrincipal));
    LPVOID pVuAvant = &nAutre;
    LPVOID pVuApres = nullptr;
    std::thread autre([&] {
        pVuAvant = TlsGetValue(nSlot);
        TlsSetValue(nSlot, &nAutre);
        pVuApres = TlsGetValue(nSlot);
    });
    autre.join();
    EXPECT_EQ(pVuAvant, nullptr);
    EXPECT_EQ(pVuApres, &nAutre);
    EXPECT_EQ(TlsGetValue(nSlot), &nPrincipal);
    EXPECT_TRUE(TlsFree(nSlot));
}

TEST(ThreadTest, AReallocatedSlotStartsEmptyAndFreedSlotsAreRefused)
{
    const DWORD nSlot = TlsAlloc();
    int nValeur = 0;
    TlsSetValue(nSlot, &nValeur);
    TlsFree(nSlot);
    SetLastError(0);
    EXPECT_EQ(TlsGetValue(nSlot), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(TlsSetValue(nSlot, &nValeur));
    EXPECT_FALSE(TlsFree(TLS_MINIMUM_AVAILABLE));

    // Take every slot, so the freed index is necessarily handed out again.
    std::vector<DWORD> slots;
    for (DWORD n; (n = TlsAlloc()) != TLS_OUT_OF_INDEXES;)
    {
        slots.push_back(n);
    }
    EXPECT_LE(slots.size(), static_cast<size_t>(TLS_MINIMUM_AVAILABLE));
    EXPECT_NE(std::find(slots.begin(), slots.end(), nSlot), slots.end());
    EXPECT_EQ(TlsGetValue(nSlot), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    for (DWORD n : slots)
    {
        TlsFree(n);
    }
}

// A C++ thread variable made before the thread's first call of the layer is destroyed after the
// layer's data of that thread are gone: what it calls then finds data of its own (never the freed
// ones, as the sanitizers would see), freed in turn (as the leak checker would see).
TEST(ThreadTest, CallsAtAThreadsEndAfterItsDataWentFindFreshOnes)
{
    static std::atomic<LPVOID> pLuALaFin;
    static std::atomic<LCID> nLocaleALaFin;
    struct stALaFin
    {
        DWORD nSlot = TLS_OUT_OF_INDEXES;
        ~stALaFin()
        {
            pLuALaFin = TlsGetValue(nSlot);
            nLocaleALaFin = GetThreadLocale();
            TlsSetValue(nSlot, this);
            SetThreadLocale(0x0409);
            CompareStringW(0x0409, NORM_IGNORECASE, u"a", -1, u"A", -1);
        }
    };
    const DWORD nSlot = TlsAlloc();
    ASSERT_NE(nSlot, static_cast<DWORD>(TLS_OUT_OF_INDEXES));
    int nValeur = 0;
    pLuALaFin = &nValeur;
    std::thread([&] {
        thread_local stALaFin ALaFin;
        ALaFin.nSlot = nSlot;
        TlsSetValue(nSlot, &nValeur);
        SetThreadLocale(0x0411);
        CompareStringW(0x0411, 0, u"a", -1, u"b", -1);
    }).join();
    EXPECT_EQ(pLuALaFin.load(), nullptr);
    EXPECT_EQ(nLocaleALaFin.load(), 0x040Cu);
    EXPECT_TRUE(TlsFree(nSlot));
}

TEST(ThreadTest, CriticalSectionLetsOneThreadInAndItsOwnerEnterAgain)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    int nCompte = 0;
    auto Travail = [&] {
        for (int i = 0; i < 10000; ++i)
        {
            EnterCriticalSection(&section);
            EnterCriticalSection(&section);
            const int n = nCompte;
            LeaveCriticalSection(&section);
            nCompte = n + 1;
            LeaveCriticalSection(&section);
        }
    };
    std::thread autre(Travail);
    Travail();
    autre.join();
    EXPECT_EQ(nCompte, 20000);
    DeleteCriticalSection(&section);
}
} // namespace

namespace
{
DWORD Compte(LPVOID p)
{
    ++*static_cast<int*>(p);
    return 17;
}

// The threads of this process, as the system counts them.
int nThreads()
{
    std::ifstream f("/proc/self/status");
    for (std::string s; std::getline(f, s);)
        if (s.rfind("Threads:", 0) == 0)
            return std::stoi(s.substr(8));
    return -1;
}

TEST(ThreadTest, HeldThreadsRunOnceResumedAndNeverWhenAbandoned)
{
    // Closed while held: the thread ends without running the function. First, while no thread
    // of an earlier case may still be ending.
    int nJamais = 0;
    const int nAvant = nThreads();
    ASSERT_GT(nAvant, 0);
    HANDLE hThread = CreateThread(nullptr, 0, Compte, &nJamais, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(hThread, nullptr);
    EXPECT_EQ(nThreads(), nAvant + 1);
    CloseHandle(hThread);
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (nThreads() > nAvant && std::chrono::steady_clock::now() < limite)
        std::this_thread::yield();
    EXPECT_EQ(nThreads(), nAvant);
    EXPECT_EQ(nJamais, 0);

    int nAppels = 0;
    hThread = CreateThread(nullptr, 0, Compte, &nAppels, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(hThread, nullptr);
    EXPECT_EQ(WaitForSingleObject(hThread, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    DWORD nCode = 0;
    EXPECT_TRUE(GetExitCodeThread(hThread, &nCode));
    EXPECT_EQ(nCode, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(ResumeThread(hThread), 1u);
    EXPECT_EQ(WaitForSingleObject(hThread, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(GetExitCodeThread(hThread, &nCode));
    EXPECT_EQ(nCode, 17u);
    EXPECT_EQ(nAppels, 1);
    CloseHandle(hThread);
}
} // namespace
