// Tests of the module loader: search order, entry order, reference counts, symbols, file names.
#include "platform/Module.h"
#include "platform/DeviceRoot.h"
#include "platform/Error.h"
#include "platform/Locale.h"
#include "platform/Testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Evenements = std::vector<std::string>;

namespace
{
// Events the platform trace reports during one test; SetUp clears it, so each test compares only
// the sequence of its own calls.
Evenements gEvenements;

// Trace callback: stores "kind:text" with the text converted to UTF-8, for example
// "load:ModuleEssai.so", so expected sequences are plain strings.
void Enregistre(const char* pszEvenement, LPCWSTR pszTexte)
{
    gEvenements.push_back(std::string(pszEvenement) + ":" + PlatformVersUtf8(pszTexte));
}

// The count the call returns bounds the string, so a truncated name is never read past what was
// written.
std::u16string NomDeFichier(HMODULE hModule)
{
    char16_t acChemin[MAX_PATH];
    const DWORD n = GetModuleFileNameW(hModule, acChemin, MAX_PATH);
    return std::u16string(acChemin, n);
}

class ModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gEvenements.clear();
        // TearDown removes the recorder again, so no later test writes into gEvenements.
        PlatformTrace(Enregistre);
    }
    void TearDown() override { PlatformTrace(nullptr); }
};

TEST_F(ModuleTest, EntryRunsAfterStaticInitialisersAndOnlyOnceAcrossReferences)
{
    HMODULE hModule = LoadLibraryW(u"ModuleEssai");
    ASSERT_NE(hModule, nullptr);
    // A second load, by another case and with a .dll suffix, gives the same handle and adds a
    // reference; the lookup below adds none.
    EXPECT_EQ(LoadLibraryW(u"MODULEESSAI.DLL"), hModule);
    EXPECT_EQ(GetModuleHandleW(u"moduleessai.dll"), hModule);
    auto pfnInstance =
        reinterpret_cast<HINSTANCE (*)()>(GetProcAddress(hModule, "ModuleEssaiInstance"));
    ASSERT_NE(pfnInstance, nullptr);
    EXPECT_EQ(pfnInstance(), hModule);

    // The static initialiser's "init" comes before the loader's load event, and the module's own
    // attach message follows the loader's attach.
    const Evenements chargement = {"debug:ModuleEssai init", "load:ModuleEssai.so",
                                   "attach:ModuleEssai.so", "debug:ModuleEssai attach"};
    // This free only drops the reference the second load added, so no event is logged yet.
    EXPECT_TRUE(FreeLibrary(hModule));
    EXPECT_EQ(gEvenements, chargement);

    EXPECT_TRUE(FreeLibrary(hModule));
    Evenements complet = chargement;
    complet.insert(complet.end(), {"detach:ModuleEssai.so", "debug:ModuleEssai detach",
                                   "debug:ModuleEssai fini", "unload:ModuleEssai.so"});
    EXPECT_EQ(gEvenements, complet);
    EXPECT_EQ(GetModuleHandleW(u"ModuleEssai"), nullptr);
    // Once the count reached zero the loader no longer knows the handle.
    EXPECT_FALSE(FreeLibrary(hModule));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ModuleTest, RefusedAttachUnloadsTheModule)
{
    // The module refuses its attach: the load fails, and the events show it unloaded with no
    // detach.
    EXPECT_EQ(LoadLibraryW(u"ModuleRefus"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    const Evenements attendus = {"load:ModuleRefus.so", "attach:ModuleRefus.so",
                                 "debug:ModuleRefus attach", "unload:ModuleRefus.so"};
    EXPECT_EQ(gEvenements, attendus);
    EXPECT_EQ(GetModuleHandleW(u"ModuleRefus"), nullptr);
}

TEST_F(ModuleTest, ModuleLeftMappedIsAttachedAgainOnReload)
{
    // The second round must log the full attach and detach sequence again.
    for (int nFois = 0; nFois < 2; ++nFois)
    {
        gEvenements.clear();
        HMODULE hModule = LoadLibraryW(u"ModuleResident");
        ASSERT_NE(hModule, nullptr);
        EXPECT_TRUE(FreeLibrary(hModule));
        const Evenements attendus = {"load:ModuleResident.so",      "attach:ModuleResident.so",
                                     "debug:ModuleResident attach", "detach:ModuleResident.so",
                                     "debug:ModuleResident detach", "unload:ModuleResident.so"};
        EXPECT_EQ(gEvenements, attendus) << nFois;
    }
}

// While its detach runs the module is gone for the loader: freeing, finding or loading it then
// must neither detach it twice nor hand out a handle to what is about to be unmapped.
TEST_F(ModuleTest, DetachingModuleCannotBeFreedFoundOrLoadedAgain)
{
    for (int nFois = 0; nFois < 2; ++nFois)
    {
        gEvenements.clear();
        HMODULE hModule = LoadLibraryW(u"ModuleLibere");
        ASSERT_NE(hModule, nullptr);
        EXPECT_TRUE(FreeLibrary(hModule));
        // Messages the module's detach logs, each with the error its call got while detaching: 6
        // is ERROR_INVALID_HANDLE, 126 ERROR_MOD_NOT_FOUND, 1114 ERROR_DLL_INIT_FAILED.
        const Evenements attendus = {"load:ModuleLibere.so",
                                     "attach:ModuleLibere.so",
                                     "detach:ModuleLibere.so",
                                     "debug:FreeLibrary failed 6",
                                     "debug:GetModuleHandleW failed 126",
                                     "debug:GetProcAddress failed 6",
                                     "debug:LoadLibraryW failed 1114",
                                     "unload:ModuleLibere.so"};
        EXPECT_EQ(gEvenements, attendus) << nFois;
        EXPECT_EQ(GetModuleHandleW(u"ModuleLibere"), nullptr);
        EXPECT_FALSE(FreeLibrary(hModule));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
}

TEST_F(ModuleTest, ResolvesDevicePathsBareNamesAndNativePaths)
{
    const fs::path racine = PlatformRacineDevice();
    const fs::path module = fs::path(QZ_BIN_DIR) / "ModuleEssai.so";
    // Copies from an earlier run are removed first, so each run starts from the same tree.
    fs::remove_all(racine / "ModuleTest");
    struct stCas
    {
        const char* pszCopie; // below the device root; null: load from the build folder
        std::u16string sCharge;
        std::u16string sNomFichier;
    };
    // A device path in other case with .dll resolves to the copied .so and is reported in the
    // file's own case; a bare name is found under \Windows of the device root; a native path is
    // reported unchanged.
    const stCas aCas[] = {
        {"ModuleTest/Sous Dossier/ModuleEssai.so", u"\\MODULETEST\\sous dossier\\moduleessai.dll",
         u"\\ModuleTest\\Sous Dossier\\ModuleEssai.so"},
        {"Windows/EssaiWindows.so", u"essaiwindows", u"\\Windows\\EssaiWindows.so"},
        {nullptr, PlatformDepuisUtf8(module.string()), PlatformDepuisUtf8(module.string())},
    };
    for (const stCas& cas : aCas)
    {
        SCOPED_TRACE(PlatformVersUtf8(cas.sCharge));
        if (cas.pszCopie != nullptr)
        {
            fs::create_directories((racine / cas.pszCopie).parent_path());
            // The \Windows copy lies outside the folder removed above, so a rerun must overwrite
            // it.
            fs::copy_file(module, racine / cas.pszCopie, fs::copy_options::overwrite_existing);
        }
        HMODULE hModule = LoadLibraryW(cas.sCharge.c_str());
        ASSERT_NE(hModule, nullptr);
        EXPECT_EQ(NomDeFichier(hModule), cas.sNomFichier);
        EXPECT_NE(GetProcAddress(hModule, "ModuleEssaiInstance"), nullptr);
        EXPECT_TRUE(FreeLibrary(hModule));
    }
}

TEST_F(ModuleTest, SymbolsComeFromTheModuleItselfOnly)
{
    HMODULE hModule = LoadLibraryW(u"ModuleEssai.so");
    ASSERT_NE(hModule, nullptr);
    // Absent everywhere, then present only in the stand-in the module links against.
    for (const char* pszNom : {"Absente", "LocalAlloc"})
    {
        // The error is cleared first, so the check proves GetProcAddress set ERROR_PROC_NOT_FOUND
        // itself.
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(hModule, pszNom), nullptr) << pszNom;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
    // The program's own handle does not resolve the platform's functions by name either.
    EXPECT_EQ(GetProcAddress(GetModuleHandleW(nullptr), "LoadLibraryW"), nullptr);
    EXPECT_TRUE(FreeLibrary(hModule));
}

TEST_F(ModuleTest, FileNameOfTheProgramAndTruncation)
{
    // Expected: the running executable's real path, read from /proc/self/exe.
    const std::u16string sProgramme =
        PlatformDepuisUtf8(fs::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(NomDeFichier(nullptr), sProgramme);
    EXPECT_EQ(NomDeFichier(GetModuleHandleW(nullptr)), sProgramme);

    // Prefilled with 'x', so the comparison below sees what the call wrote.
    char16_t acCourt[5] = {u'x', u'x', u'x', u'x', u'x'};
    SetLastError(0);
    // With room for 5 the name is cut to 4 characters and terminated in the fifth slot; the call
    // returns 4 and sets ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(GetModuleFileNameW(nullptr, acCourt, 5), 4u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(acCourt), sProgramme.substr(0, 4));
}

TEST_F(ModuleTest, ReportsFailures)
{
    struct stCas
    {
        const char16_t* pszChemin;
        DWORD nErreur;
    };
    // A path climbing above the device root is not found rather than resolved outside it; an empty
    // or null name is a parameter error.
    const stCas aCas[] = {
        {u"Absent", ERROR_MOD_NOT_FOUND},
        {u"\\..\\ModuleEssai.so", ERROR_MOD_NOT_FOUND},
        {u"", ERROR_INVALID_PARAMETER},
        {nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const stCas& cas : aCas)
    {
        EXPECT_EQ(LoadLibraryW(cas.pszChemin), nullptr);
        EXPECT_EQ(GetLastError(), cas.nErreur);
    }
    int nPasUnModule = 0;
    // The address of a local int is a handle the loader never issued, and each call below must
    // reject it.
    auto hFaux = reinterpret_cast<HMODULE>(&nPasUnModule);
    EXPECT_FALSE(FreeLibrary(hFaux));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    char16_t acChemin[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameW(hFaux, acChemin, MAX_PATH), 0u);
    EXPECT_EQ(GetModuleHandleW(u"Absent"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // No failure here got far enough to log an event.
    EXPECT_TRUE(gEvenements.empty());
}

TEST_F(ModuleTest, SystemLibrariesAreThePlatformItselfByNameIgnoringCase)
{
    // A file of that name beside the program must not win.
    HMODULE hNoyau = LoadLibraryW(u"KERNEL32.DLL");
    ASSERT_NE(hNoyau, nullptr);
    // Any case, with or without .DLL, and the COREDLL names too, all give the one platform module.
    for (const char16_t* pszNom : {u"kernel32.dll", u"Kernel32", u"COREDLL.DLL", u"coredll"})
    {
        EXPECT_EQ(LoadLibraryW(pszNom), hNoyau) << PlatformVersUtf8(pszNom);
        EXPECT_EQ(GetModuleHandleW(pszNom), hNoyau);
    }
    // Its exports are the platform's own functions at their own addresses.
    EXPECT_EQ(GetProcAddress(hNoyau, "SetThreadLocale"),
              reinterpret_cast<FARPROC>(&SetThreadLocale));
    EXPECT_EQ(GetProcAddress(hNoyau, "SetLastError"), reinterpret_cast<FARPROC>(&SetLastError));
    EXPECT_EQ(GetProcAddress(hNoyau, "NoSuchFunction"), nullptr);
    // Reported under \Windows in upper case, whatever name was asked.
    EXPECT_EQ(NomDeFichier(hNoyau), u"\\Windows\\KERNEL32.DLL");
    // Never counted: freeing it any number of times keeps it.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(FreeLibrary(hNoyau));
    // Still resolving after the six frees above.
    EXPECT_EQ(GetProcAddress(hNoyau, "SetLastError"), reinterpret_cast<FARPROC>(&SetLastError));
    // A path is not a system name.
    EXPECT_EQ(LoadLibraryW(u"\\Windows\\NoSuchDir\\KERNEL32.DLL"), nullptr);
    // Loading and freeing the platform module logs no load, attach, detach or unload events.
    EXPECT_TRUE(gEvenements.empty());
}
} // namespace
