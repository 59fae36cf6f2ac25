// Process and module lists from both sources, and the parent of a process.
#include <runtime/system/CXListeProcessus.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace
{
// Walks the list for the given source from its first entry (true) through each next one (false).
// It returns the entry whose id matches, or nullptr once the walk runs out.
CXProcessus* Trouve(CXListeProcessus& liste, int nSource, DWORD nId)
{
    for (CXProcessus* p = liste.pProcessusSuivant(true, nSource); p != nullptr;
         p = liste.pProcessusSuivant(false, nSource))
    {
        if (p->nId() == nId)
        {
            return p;
        }
    }
    return nullptr;
}

TEST(CXListeProcessus, StatusLibraryListsThisProcessWithItsModules)
{
    CXListeProcessus liste;
    CXProcessus* pMoi = Trouve(liste, CXListeProcessus::SOURCE_PSAPI, GetCurrentProcessId());
    ASSERT_NE(pMoi, nullptr);
    // The status-library source leaves the parent at 0; the snapshot source fills it in, as the
    // next test checks.
    EXPECT_EQ(pMoi->nParent(), 0u);
    EXPECT_EQ(std::u16string(pMoi->pszGetNom()), u"test_system");

    CXModule* pPremier = pMoi->pModuleSuivant(true);
    ASSERT_NE(pPremier, nullptr);
    EXPECT_NE(pPremier->hModule(), nullptr);
    const std::u16string sProgramme = pPremier->pszGetNomFichier();
    // The first module is the program itself, so its file name ends with the 11 characters of
    // "test_system".
    EXPECT_EQ(sProgramme.substr(sProgramme.size() - 11), u"test_system");
    bool bPlateforme = false;
    int nModules = 1;
    for (CXModule* p = pMoi->pModuleSuivant(false); p != nullptr; p = pMoi->pModuleSuivant(false))
    {
        // The remaining modules are searched for the platform library's name and counted together
        // with the first one.
        bPlateforme |=
            std::u16string(p->pszGetNomFichier()).find(u"libqzplatform") != std::u16string::npos;
        ++nModules;
    }
    EXPECT_TRUE(bPlateforme);
    EXPECT_GT(nModules, 2);
    // Read again from the start.
    const HMODULE hPremier = pPremier->hModule();
    // A new walk started with true gives the first module again, with the same handle.
    CXModule* pDeNouveau = pMoi->pModuleSuivant(true);
    ASSERT_NE(pDeNouveau, nullptr);
    EXPECT_EQ(pDeNouveau->hModule(), hPremier);
}

TEST(CXListeProcessus, SnapshotGivesParentsAndModulesNeedTheStatusLibrary)
{
    CXListeProcessus liste;
    CXProcessus* pMoi = Trouve(liste, CXListeProcessus::SOURCE_TOOLHELP, GetCurrentProcessId());
    ASSERT_NE(pMoi, nullptr);
    EXPECT_EQ(pMoi->nParent(), static_cast<DWORD>(getppid()));
    // An unknown source, 7, gives nullptr, and going on with the snapshot walk afterwards also
    // gives nullptr, so the refused start leaves no walk to continue.
    EXPECT_EQ(liste.pProcessusSuivant(true, 7), nullptr);
    EXPECT_EQ(liste.pProcessusSuivant(false, CXListeProcessus::SOURCE_TOOLHELP), nullptr);
}

TEST(nGetProcessusParent, ParentOfALiveProcessAndZeroForOneThatIsGone)
{
    EXPECT_EQ(nGetProcessusParent(GetCurrentProcessId()), static_cast<DWORD>(getppid()));
    // The child exits at once. Once waitpid has reaped it, its id names no process, so the parent
    // lookup answers 0.
    const pid_t nEnfant = fork();
    if (nEnfant == 0)
    {
        _exit(0);
    }
    ASSERT_GT(nEnfant, 0);
    int nEtat = 0;
    ASSERT_EQ(waitpid(nEnfant, &nEtat, 0), nEnfant);
    EXPECT_EQ(nGetProcessusParent(static_cast<DWORD>(nEnfant)), 0u);
}
} // namespace
