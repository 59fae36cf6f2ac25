// Tests of module resources: lookup, program and module kept apart, strings, runtime loaders.
#include "FixturesRessources.h"
#include "ModuleRessources.h"

#include "platform/DeviceRoot.h"
#include "platform/Error.h"
#include "platform/Gdi.h"
#include "platform/Module.h"
#include "platform/Resource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace
{
// Each payload is its own object, so a lookup can be checked against the exact address of these
// bytes: LockResource must return the data() pointer of the declared array.
const Octets gInfoExe(2328, 0x24);
const Octets gListe = {'*', '*', '*', 'Q', 'K', 'L'};
const Octets gDonnees = {1, 2, 3};
const Octets gSept = {7};
// Ids 0 to 15; id 2 left empty, as a block writes a missing string.
const Octets gTextes0 = BlocTextes({u"Zéro", u"Un", u"", u"Trois", u"", u"", u"", u"", u"", u"",
                                    u"", u"", u"", u"", u"", u"Quinze"});
// Ids 32 to 47.
const Octets gTextes32 = BlocTextes({u"Trente-deux"});
// Ids 64 to 79: the second string claims more characters than the block holds.
const Octets gTextesCoupes = {1, 0, 'A', 0, 50, 0, 'B', 0};
// Named as the test module's bitmap (3 x 2), but 1 x 1.
const Octets gDrapeau = Dib(1, 1, 24, {}, Octets(4, 0));

// Types are given either by text ("INFOEXE") or by a predefined id, and names either by id or by
// text. RT_STRING name n is the block of ids (n - 1) * 16 to n * 16 - 1, so blocks 1, 3 and 5 hold
// ids 0-15, 32-47 and 64-79. No block 2 is declared.
const stRessourceModule gtabProgramme[] = {
    Ligne(u"INFOEXE", MAKEINTRESOURCEW(124), gInfoExe),
    Ligne(u"INFOEXE", MAKEINTRESOURCEW(125), gListe),
    Ligne(RT_RCDATA, u"Donnees", gDonnees),
    Ligne(RT_RCDATA, MAKEINTRESOURCEW(7), gSept),
    Ligne(RT_STRING, MAKEINTRESOURCEW(1), gTextes0),
    Ligne(RT_STRING, MAKEINTRESOURCEW(3), gTextes32),
    Ligne(RT_STRING, MAKEINTRESOURCEW(5), gTextesCoupes),
    Ligne(RT_BITMAP, NOM_BITMAP_MODULE, gDrapeau),
};

// The test program declares its resources as any program does, before main.
const struct stDeclaration
{
    // The constructor of the namespace-scope object gDeclaration runs during static
    // initialization. Every test therefore finds the table declared. The entry count comes from
    // std::size and is narrowed to DWORD.
    stDeclaration()
    {
        DeclareRessourcesModule(gtabProgramme, static_cast<DWORD>(std::size(gtabProgramme)));
    }
} gDeclaration;

// Formats a type or name for trace output. An integer resource prints as "#" and its number, so
// MAKEINTRESOURCEW(7) gives "#7". A text pointer is copied as it is.
std::u16string Texte(LPCWSTR psz)
{
    return IS_INTRESOURCE(psz)
               ? u"#" + PlatformDepuisUtf8(std::to_string(reinterpret_cast<uintptr_t>(psz)))
               : std::u16string(psz);
}

TEST(ResourceTest, FindsByIdOrNameIgnoringCase)
{
    struct stCas
    {
        LPCWSTR pszType;
        LPCWSTR pszNom;
        const Octets* pAttendu; // null: not found
        DWORD nErreur;
    };
    // Type and name texts match without regard to case, so "infoExe" and "DONNEES" are found. A
    // missing name in a known type reports the name error. An unknown type reports the type error,
    // whether it is a near-miss text or an id.
    const stCas aCas[] = {
        {u"INFOEXE", MAKEINTRESOURCEW(124), &gInfoExe, 0},
        {u"infoExe", MAKEINTRESOURCEW(125), &gListe, 0},
        {RT_RCDATA, u"DONNEES", &gDonnees, 0},
        {RT_RCDATA, MAKEINTRESOURCEW(7), &gSept, 0},
        // An id and a text never match, whatever the text says.
        {RT_RCDATA, u"7", nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
        {u"INFOEXE", MAKEINTRESOURCEW(126), nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
        {u"INFOEX", MAKEINTRESOURCEW(124), nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {MAKEINTRESOURCEW(124), MAKEINTRESOURCEW(124), nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    // A null handle and the program's own handle must both reach the program's table.
    for (HMODULE hProgramme : {HMODULE{}, GetModuleHandleW(nullptr)})
    {
        for (const stCas& cas : aCas)
        {
            SCOPED_TRACE(PlatformVersUtf8(Texte(cas.pszType) + u"/" + Texte(cas.pszNom)));
            // The error is cleared first, so the expected code must come from this lookup and not
            // from an earlier case.
            SetLastError(0);
            HRSRC hRessource = FindResourceW(hProgramme, cas.pszNom, cas.pszType);
            if (cas.pAttendu == nullptr)
            {
                EXPECT_EQ(hRessource, nullptr);
                EXPECT_EQ(GetLastError(), cas.nErreur);
                continue;
            }
            ASSERT_NE(hRessource, nullptr);
            // The loaded data must be the declared array itself, and its size must be that array's
            // size.
            EXPECT_EQ(LockResource(LoadResource(hProgramme, hRessource)), cas.pAttendu->data());
            EXPECT_EQ(SizeofResource(hProgramme, hRessource), cas.pAttendu->size());
        }
    }
}

TEST(ResourceTest, LoadsStringsFromBlocksOfSixteen)
{
    struct stCas
    {
        UINT nId;
        int nCapacite;
        std::u16string sAttendu;
        DWORD nErreur; // when nothing is copied
    };
    // Id 16 falls in the undeclared block 2, and id 33 is an empty entry of block 3. Both are not
    // found, as is 0x10000, beyond 16-bit ids. Capacity 4 fits "Qui" plus the terminator and
    // returns 3. Capacity 1 fits only the terminator: it returns 0 and sets no error. Ids 65 and
    // 66 sit in the cut block and report invalid data.
    const stCas aCas[] = {
        {0, 32, u"Zéro", 0},
        {3, 32, u"Trois", 0},
        {15, 32, u"Quinze", 0},
        {32, 32, u"Trente-deux", 0},
        {15, 4, u"Qui", 0},
        {15, 1, u"", 0},
        {64, 32, u"A", 0},
        {2, 32, u"", ERROR_RESOURCE_NAME_NOT_FOUND},
        {33, 32, u"", ERROR_RESOURCE_NAME_NOT_FOUND},
        {16, 32, u"", ERROR_RESOURCE_NAME_NOT_FOUND},
        {0x10000, 32, u"", ERROR_RESOURCE_NAME_NOT_FOUND},
        {65, 32, u"", ERROR_INVALID_DATA},
        {66, 32, u"", ERROR_INVALID_DATA},
    };
    for (const stCas& cas : aCas)
    {
        SCOPED_TRACE(cas.nId);
        char16_t acTexte[32];
        // With the buffer pre-filled with '?', a missing terminator shows up as stray characters
        // in the compared string. Even failed loads must write an empty string.
        std::fill(std::begin(acTexte), std::end(acTexte), u'?');
        SetLastError(0);
        const int n = LoadStringW(nullptr, cas.nId, acTexte, cas.nCapacite);
        EXPECT_EQ(n, static_cast<int>(cas.sAttendu.size()));
        EXPECT_EQ(std::u16string(acTexte), cas.sAttendu);
        if (cas.sAttendu.empty())
        {
            EXPECT_EQ(GetLastError(), cas.nErreur);
        }
    }
    // With zero capacity nothing can be written, so the call is refused as an invalid parameter.
    char16_t c = u'?';
    EXPECT_EQ(LoadStringW(nullptr, 0, &c, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(ResourceTest, ModuleAndProgramKeepTheirOwnResources)
{
    HMODULE hModule = LoadLibraryW(u"ModuleRessources");
    ASSERT_NE(hModule, nullptr);
    HRSRC hChemins =
        FindResourceW(hModule, MAKEINTRESOURCEW(ID_CHEMINS_MODULE), TYPE_CHEMINS_MODULE);
    ASSERT_NE(hChemins, nullptr);
    EXPECT_EQ(SizeofResource(hModule, hChemins), TAILLE_CHEMINS_MODULE);

    // Neither side sees the other's table: the program lacks the module's resource, and the module
    // has no INFOEXE type.
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(ID_CHEMINS_MODULE), TYPE_CHEMINS_MODULE),
              nullptr);
    EXPECT_EQ(FindResourceW(hModule, MAKEINTRESOURCEW(124), u"INFOEXE"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    // A found resource answers only to its own module.
    HRSRC hProgramme = FindResourceW(nullptr, MAKEINTRESOURCEW(124), u"INFOEXE");
    // Pairing a resource handle with another module's handle is rejected as an invalid handle, and
    // no size or data is returned.
    EXPECT_EQ(SizeofResource(hModule, hProgramme), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(LoadResource(nullptr, hChemins), nullptr);

    // Unloaded, the module has nothing; loaded again, its resources are back.
    EXPECT_TRUE(FreeLibrary(hModule));
    // Once freed, the old module handle is invalid rather than merely empty.
    EXPECT_EQ(FindResourceW(hModule, MAKEINTRESOURCEW(ID_CHEMINS_MODULE), TYPE_CHEMINS_MODULE),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    hModule = LoadLibraryW(u"ModuleRessources");
    ASSERT_NE(hModule, nullptr);
    hChemins = FindResourceW(hModule, MAKEINTRESOURCEW(ID_CHEMINS_MODULE), u"filepath");
    ASSERT_NE(hChemins, nullptr);
    const auto* pChemins = static_cast<const uint8_t*>(LoadResource(hModule, hChemins));
    ASSERT_NE(pChemins, nullptr);
    EXPECT_EQ(pChemins[TAILLE_CHEMINS_MODULE - 1], 0);
    EXPECT_TRUE(FreeLibrary(hModule));
}

// A module stays what it was loaded as: moving the device root afterwards must not cut it off
// from its resources.
TEST(ResourceTest, ModuleFromADevicePathKeepsItsResourcesWhenTheRootChanges)
{
    // The built library is copied under the device root and then loaded through a backslash device
    // path ending in .dll. The test expects that path to reach the copied .so.
    const fs::path racine = PlatformRacineDevice();
    fs::create_directories(racine / "ResourceTest");
    fs::copy_file(fs::path(QZ_BIN_DIR) / "ModuleRessources.so",
                  racine / "ResourceTest" / "ModuleRessources.so",
                  fs::copy_options::overwrite_existing);
    HMODULE hModule = LoadLibraryW(u"\\ResourceTest\\ModuleRessources.dll");
    ASSERT_NE(hModule, nullptr);

    // Points QZ_DEVICE_ROOT at another directory for one scope. When the scope ends, the
    // destructor puts back the earlier value, or removes the variable if there was none.
    struct stRacineChangee
    {
        std::optional<std::string> sAvant;
        explicit stRacineChangee(const fs::path& autre)
        {
            if (const char* psz = std::getenv("QZ_DEVICE_ROOT"))
            {
                sAvant = psz;
            }
            setenv("QZ_DEVICE_ROOT", autre.c_str(), 1);
        }
        ~stRacineChangee()
        {
            if (sAvant)
            {
                setenv("QZ_DEVICE_ROOT", sAvant->c_str(), 1);
            }
            else
            {
                unsetenv("QZ_DEVICE_ROOT");
            }
        }
    };
    {
        const stRacineChangee changee(racine / "Autre racine");
        SetLastError(0);
        HRSRC hChemins =
            FindResourceW(hModule, MAKEINTRESOURCEW(ID_CHEMINS_MODULE), TYPE_CHEMINS_MODULE);
        // The error code is streamed into the failure message so a failed lookup shows why.
        EXPECT_NE(hChemins, nullptr) << GetLastError();
        EXPECT_EQ(SizeofResource(hModule, hChemins), TAILLE_CHEMINS_MODULE);
    }
    // Checks that the guard restored the root used to load the module.
    EXPECT_EQ(PlatformRacineDevice(), racine.string());
    EXPECT_TRUE(FreeLibrary(hModule));
}

TEST(ResourceTest, ModuleWithoutResourcesAndUnknownModule)
{
    HMODULE hModule = LoadLibraryW(u"ModuleEssai");
    ASSERT_NE(hModule, nullptr);
    // A module with no resources reports a data error, not the type error that a module with other
    // resources gives.
    EXPECT_EQ(FindResourceW(hModule, MAKEINTRESOURCEW(1), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(hModule));

    int nPasUnModule = 0;
    // The address of a local int is not a loaded module, so the lookup fails with an invalid
    // handle.
    EXPECT_EQ(
        FindResourceW(reinterpret_cast<HMODULE>(&nPasUnModule), MAKEINTRESOURCEW(7), RT_RCDATA),
        nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// The runtime's loaders read the component's own module, by name or by the low 16 bits of an id.
TEST(ResourceTest, RuntimeLoadersUseTheComponentModule)
{
    HMODULE hModule = LoadLibraryW(u"ModuleRessources");
    ASSERT_NE(hModule, nullptr);
    // The exported function returns a table of loaders built inside the module. Calls through it
    // therefore act for the module as the calling component.
    auto pfnFonctions = reinterpret_cast<PFN_FONCTIONS_RESSOURCES>(
        GetProcAddress(hModule, "ModuleRessourcesFonctions"));
    ASSERT_NE(pfnFonctions, nullptr);
    const stFonctionsRessources& f = *pfnFonctions();
    EXPECT_EQ(f.pfnModule(), hModule);

    // The program has a bitmap of the same name, one pixel wide.
    BITMAP infos{};
    // The id has 0xABCD set in its high 16 bits, which must be ignored. Both calls must load the
    // module's 3-pixel bitmap, not the program's 1-pixel bitmap of the same name.
    for (HBITMAP hBitmap :
         {f.pfnBitmapNom(u"DRAPEAU"), f.pfnBitmapId(0xABCD0000u | ID_BITMAP_MODULE)})
    {
        ASSERT_NE(hBitmap, nullptr);
        EXPECT_EQ(GetObjectW(hBitmap, sizeof(infos), &infos), static_cast<int>(sizeof(infos)));
        EXPECT_EQ(infos.bmWidth, 3);
        EXPECT_TRUE(f.pfnSupprimeObjet(hBitmap));
        // The second delete must fail because the first one already destroyed the handle.
        EXPECT_FALSE(f.pfnSupprimeObjet(hBitmap));
    }

    struct stCasIcone
    {
        HICON hIcone;
        LONG nCote;
    };
    // Loading by id alone gives 32 pixels. The image loader, asked for 16 by 16, gives 16.
    const stCasIcone aIcones[] = {
        {f.pfnIconeId(ID_ICONE_MODULE), 32},
        {static_cast<HICON>(f.pfnImageId(ID_ICONE_MODULE, IMAGE_ICON, 16, 16, 0)), 16},
    };
    for (const stCasIcone& cas : aIcones)
    {
        ICONINFO icone{};
        // GetIconInfo hands back colour and mask bitmaps that the caller owns, hence the two
        // DeleteObject calls before DestroyIcon.
        ASSERT_TRUE(GetIconInfo(cas.hIcone, &icone));
        EXPECT_EQ(GetObjectW(icone.hbmColor, sizeof(infos), &infos),
                  static_cast<int>(sizeof(infos)));
        EXPECT_EQ(infos.bmWidth, cas.nCote);
        EXPECT_TRUE(DeleteObject(icone.hbmColor));
        EXPECT_TRUE(DeleteObject(icone.hbmMask));
        EXPECT_TRUE(DestroyIcon(cas.hIcone));
    }

    HMENU hMenu = f.pfnMenuId(ID_MENU_MODULE);
    // The module's menu has two items, and the one at position 1 carries command id 202.
    EXPECT_EQ(GetMenuItemCount(hMenu), 2);
    EXPECT_EQ(GetMenuItemID(hMenu, 1), 202u);
    EXPECT_TRUE(DestroyMenu(hMenu));
    EXPECT_TRUE(FreeLibrary(hModule));
}
} // namespace
