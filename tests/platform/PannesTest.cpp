// Injected failures: each kind fails at the armed step, once or from then on, with its last
// error, and counts what it injected; the walk over the steps catches a sequence that leaks.
#include "platform/Com.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/Mapi.h"
#include "platform/Memory.h"
#include "platform/Module.h"
#include "platform/Resource.h"
#include "platform/Testing.h"

#include <common/Pannes.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// One call of each kind that can fail; true when it succeeded.
bool bAppel(ePanne nGenre)
{
    switch (nGenre)
    {
    case PANNE_MEMOIRE:
    {
        void* p = LocalAlloc(LPTR, 8);
        LocalFree(p);
        return p != nullptr;
    }
    case PANNE_MODULE:
    {
        HMODULE hModule = LoadLibraryW(u"ModuleEssai");
        return hModule != nullptr && FreeLibrary(hModule);
    }
    case PANNE_SYMBOLE:
    {
        HMODULE hModule = LoadLibraryW(u"ModuleEssai");
        const bool bTrouve = GetProcAddress(hModule, "ModuleEssaiInstance") != nullptr;
        FreeLibrary(hModule);
        return bTrouve;
    }
    case PANNE_RESSOURCE:
        return FindResourceW(nullptr, u"DONNEES", RT_RCDATA) != nullptr;
    case PANNE_LECTURE:
    case PANNE_ECRITURE:
    {
        HANDLE h = CreateFileW(u"\\Pannes.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_ALWAYS, 0, nullptr);
        char c = 'x';
        DWORD n = 0;
        const bool bReussi = nGenre == PANNE_LECTURE ? ReadFile(h, &c, 1, &n, nullptr)
                                                     : WriteFile(h, &c, 1, &n, nullptr);
        CloseHandle(h);
        return bReussi;
    }
    case PANNE_COM:
    {
        const bool bReussi = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        if (bReussi)
            CoUninitialize();
        return bReussi;
    }
    case PANNE_MAPI:
    {
        // The last error is the kind's; the call answers its own result.
        void* p = nullptr;
        const bool bReussi = MAPIAllocateBuffer(8, &p) == S_OK;
        MAPIFreeBuffer(p);
        return bReussi;
    }
    default:
        return false;
    }
}

TEST(Pannes, EachKindFailsAtItsStepOnceOrFromThenOn)
{
    const DWORD tabErreurs[] = {ERROR_NOT_ENOUGH_MEMORY, ERROR_MOD_NOT_FOUND,
                                ERROR_PROC_NOT_FOUND,    ERROR_RESOURCE_DATA_NOT_FOUND,
                                ERROR_READ_FAULT,        ERROR_WRITE_FAULT,
                                ERROR_GEN_FAILURE,       ERROR_GEN_FAILURE};
    static_assert(std::size(tabErreurs) == PANNE_NOMBRE);
    for (int n = 0; n < PANNE_NOMBRE; ++n)
    {
        const auto nGenre = static_cast<ePanne>(n);
        // The call must succeed before anything is armed, so any later failure comes from the
        // injection and not from the environment.
        ASSERT_TRUE(bAppel(nGenre)) << PlatformNomPanne(n);
        for (eModePanne nMode : {PANNE_UNE_FOIS, PANNE_PERSISTANTE})
        {
            SCOPED_TRACE(std::string(PlatformNomPanne(n)) +
                         (nMode == PANNE_UNE_FOIS ? " once" : ""));
            CGardePanne Garde(nGenre, 2, nMode);
            std::string sIssues;
            for (int i = 0; i < 4; ++i)
            {
                SetLastError(0);
                const bool bReussi = bAppel(nGenre);
                sIssues += bReussi ? '+' : '-';
                if (!bReussi)
                {
                    EXPECT_EQ(GetLastError(), tabErreurs[n]);
                }
            }
            EXPECT_EQ(sIssues, nMode == PANNE_UNE_FOIS ? "+-++" : "+---");
            EXPECT_EQ(PlatformPannesInjectees(n), nMode == PANNE_UNE_FOIS ? 1u : 3u);
            EXPECT_EQ(Garde.nDesarme(), nMode == PANNE_UNE_FOIS ? 1u : 3u);
            // After nDesarme the call is expected to succeed again, even though Garde is still in
            // scope.
            EXPECT_TRUE(bAppel(nGenre));
        }
    }
    // Asking for the name of the kind one past the last gives null.
    EXPECT_EQ(PlatformNomPanne(PANNE_NOMBRE), nullptr);
}

// Takes two blocks; when the second is refused the first is kept: a leak on the failure path.
std::vector<void*> gtabFuites;
// The block kept on failure is stored in gtabFuites, so the test can free it at its end.
bool bSequenceQuiFuit()
{
    void* p1 = LocalAlloc(LPTR, 8);
    void* p2 = LocalAlloc(LPTR, 8);
    if (p1 == nullptr || p2 == nullptr)
    {
        LocalFree(p2);
        gtabFuites.push_back(p1);
        return false;
    }
    LocalFree(p1);
    LocalFree(p2);
    return true;
}

TEST(Pannes, WalkSeesEveryStepInBothModesAndCatchesALeak)
{
    std::vector<std::string> tabPas;
    // The callback returns false when a run fails. Tracing the expected tabPas, once mode gives
    // "++" unarmed, "-+" with step 1 armed, "+-" with step 2 armed, and "++" when step 3 is never
    // reached. Persistent mode gives "++", "--", "+-", "++". The four failing runs make nEchecs
    // equal 4.
    const long nEchecs = ParcoursPannes(PANNE_MEMOIRE, [&] {
        void* p1 = LocalAlloc(LPTR, 8);
        void* p2 = LocalAlloc(LPTR, 8);
        tabPas.push_back(std::string(p1 ? "+" : "-") + (p2 ? "+" : "-"));
        LocalFree(p1);
        LocalFree(p2);
        return p1 != nullptr && p2 != nullptr;
    });
    EXPECT_EQ(nEchecs, 4);
    // Each mode starts with a run with nothing armed.
    EXPECT_EQ(tabPas, (std::vector<std::string>{"++", "-+", "+-", "++", "++", "--", "+-", "++"}));

    ::testing::TestPartResultArray tabResultats;
    {
        ::testing::ScopedFakeTestPartResultReporter Rapporteur(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
            &tabResultats);
        // The fake reporter catches the walk's failures in tabResultats instead of failing this
        // test. In each mode only step 2 leaves a block behind, because the first allocation
        // succeeded and the second did not.
        ParcoursPannes(PANNE_MEMOIRE, &bSequenceQuiFuit);
    }
    // Step 2 keeps the first block, in each mode.
    ASSERT_EQ(tabResultats.size(), 2);
    for (int i = 0; i < tabResultats.size(); ++i)
        EXPECT_NE(
            std::string(tabResultats.GetTestPartResult(i).message()).find("blocks left behind"),
            std::string::npos);
    // These are the blocks the sequence kept. Freeing them stops the leak from outlasting the
    // test.
    for (void* p : gtabFuites)
        LocalFree(p);
}
} // namespace
