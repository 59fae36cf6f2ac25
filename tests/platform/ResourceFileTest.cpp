// Tests of resource files beside modules: files the resource compiler wrote read back exactly,
// version queries over them, malformed files refused.
#include "FixturesRessources.h"

#include "platform/DeviceRoot.h"
#include "platform/Error.h"
#include "platform/Module.h"
#include "platform/Resource.h"
#include "platform/ResourceFile.h"
#include "platform/Version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace
{
// The file's bytes, read whole; empty when the file cannot be opened.
Octets Lit(const std::string& sChemin)
{
    std::ifstream flux(sChemin, std::ios::binary);
    return Octets(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
}

// The compiled resource file built beside the test programs, read whole by two of the tests below.
const std::string gsFichierWindres = std::string(QZ_BIN_DIR) + "/ModuleVide.res";

// The data of one resource, empty when it is not found; the pointer from LockResource spans
// SizeofResource bytes.
Octets Donnees(HMODULE hModule, LPCWSTR pszNom, LPCWSTR pszType)
{
    HRSRC hRessource = FindResourceW(hModule, pszNom, pszType);
    if (hRessource == nullptr)
    {
        return {};
    }
    const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(hModule, hRessource)));
    return Octets(p, p + SizeofResource(hModule, hRessource));
}

// A resource file of our own: the empty entry, then each entry as {type id, name id, data}.
Octets Fichier(std::initializer_list<std::pair<WORD, Octets>> entrees)
{
    Octets octets;
    // Each entry: data size, header size 32, type and name each as a 0xFFFF marker and a 16-bit
    // id, four zero 32-bit fields, the data, then zeros up to a multiple of 4; 4 + 4 + 8 + 16
    // makes the 32 header bytes.
    const auto Entree = [&octets](WORD nType, WORD nNom, const Octets& donnees) {
        Ajoute32(octets, static_cast<uint32_t>(donnees.size()));
        Ajoute32(octets, 32);
        for (uint32_t n : {0xFFFFu, uint32_t{nType}, 0xFFFFu, uint32_t{nNom}})
        {
            Ajoute16(octets, n);
        }
        for (int i = 0; i < 4; ++i)
        {
            Ajoute32(octets, 0);
        }
        octets.insert(octets.end(), donnees.begin(), donnees.end());
        while (octets.size() % 4 != 0)
        {
            octets.push_back(0);
        }
    };
    // The leading empty entry: no data, type 0, name 0, 32 bytes in all.
    Entree(0, 0, {});
    for (const auto& [nNom, donnees] : entrees)
    {
        // Every entry gets type 10, RT_RCDATA; the first member of each pair becomes its name id.
        Entree(10, nNom, donnees);
    }
    return octets;
}

TEST(ResourceFileTest, FilesOfTheResourceCompilerReadBackExactly)
{
    HMODULE hModule = LoadLibraryW(u"ModuleVide.dll");
    ASSERT_NE(hModule, nullptr);
    // Integer name 124 is found under the text type "infoexe", and the named entry DONNEES under
    // RT_RCDATA, each with its exact bytes.
    EXPECT_EQ(Donnees(hModule, MAKEINTRESOURCEW(124), u"infoexe"),
              (Octets{'a', 'b', 'c', 1, 0, 0, 0, 2, 1}));
    EXPECT_EQ(Donnees(hModule, u"DONNEES", RT_RCDATA), (Octets{'x', 'y', 0, 'z'}));
    char16_t acTexte[16];
    // LoadStringW returns the length in units without the terminator: 4 for "Zéro", 8 for
    // "Dix-sept"; string 2 does not exist and gives 0.
    EXPECT_EQ(LoadStringW(hModule, 1, acTexte, 16), 4);
    EXPECT_EQ(std::u16string(acTexte), u"Zéro");
    EXPECT_EQ(LoadStringW(hModule, 17, acTexte, 16), 8);
    EXPECT_EQ(std::u16string(acTexte), u"Dix-sept");
    EXPECT_EQ(LoadStringW(hModule, 2, acTexte, 16), 0);
    // Name 125 under "INFOEXE" reports the name, not the type, as missing: the type is found
    // whatever its case.
    EXPECT_EQ(FindResourceW(hModule, MAKEINTRESOURCEW(125), u"INFOEXE"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // The module has no RT_BITMAP resource at all, so the type is reported missing.
    EXPECT_EQ(FindResourceW(hModule, MAKEINTRESOURCEW(1), RT_BITMAP), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    FreeLibrary(hModule);
}

TEST(ResourceFileTest, VersionQueriesOverAFileVersion)
{
    DWORD nHandle = 1;
    // The size call sets nHandle to 0 from its starting 1.
    const DWORD nTaille = GetFileVersionInfoSizeW(u"ModuleVide.dll", &nHandle);
    ASSERT_GT(nTaille, 0u);
    EXPECT_EQ(nHandle, 0u);
    std::vector<uint8_t> bloc(nTaille);
    // A block one byte smaller than the size reported is refused with ERROR_INSUFFICIENT_BUFFER.
    EXPECT_FALSE(GetFileVersionInfoW(u"ModuleVide.dll", 0, nTaille - 1, bloc.data()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_TRUE(GetFileVersionInfoW(u"ModuleVide.dll", 0, nTaille, bloc.data()));

    void* pValeur = nullptr;
    UINT nLongueur = 0;
    // Four bytes hold one little-endian pair: language 0x0409 and code page 1252, which is 0x04E4;
    // together they make the 040904e4 block queried next.
    ASSERT_TRUE(VerQueryValueW(bloc.data(), u"\\VarFileInfo\\Translation", &pValeur, &nLongueur));
    ASSERT_EQ(nLongueur, 4u);
    const auto* pLangue = static_cast<const uint8_t*>(pValeur);
    EXPECT_EQ(pLangue[0] | pLangue[1] << 8, 0x0409);
    EXPECT_EQ(pLangue[2] | pLangue[3] << 8, 1252);
    ASSERT_TRUE(VerQueryValueW(bloc.data(), u"\\StringFileInfo\\040904e4\\versionvi", &pValeur,
                               &nLongueur));
    // 11 units: the 10 of "06F140021e" plus its terminator.
    EXPECT_EQ(nLongueur, 11u);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(pValeur)), u"06F140021e");
    ASSERT_TRUE(VerQueryValueW(bloc.data(), u"\\", &pValeur, &nLongueur));
    ASSERT_EQ(nLongueur, sizeof(VS_FIXEDFILEINFO));
    const auto* pFixe = static_cast<const VS_FIXEDFILEINFO*>(pValeur);
    EXPECT_EQ(pFixe->dwSignature, 0xFEEF04BDu);
    // 0x000E0000 and 0x00150005 read as the 16-bit parts 14, 0, 21 and 5.
    EXPECT_EQ(pFixe->dwFileVersionMS, 0x000E0000u);
    EXPECT_EQ(pFixe->dwFileVersionLS, 0x00150005u);
    // The block 040C04E4 is not found: the Translation entry above lists only 0409 with 1252.
    EXPECT_FALSE(VerQueryValueW(bloc.data(), u"\\StringFileInfo\\040C04E4\\VersionVI", &pValeur,
                                &nLongueur));
    // A module without version data gives a size of 0 and ERROR_RESOURCE_DATA_NOT_FOUND.
    EXPECT_EQ(GetFileVersionInfoSizeW(u"ModuleEssai.dll", &nHandle), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
}

TEST(ResourceFileTest, MalformedFilesAreRefused)
{
    // 100 bytes: the 32-byte empty entry, entry 7 with 3 data bytes and 1 of padding (36 bytes),
    // then entry 8 with no data (32); the empty entry is not among the two resources read.
    const Octets bon = Fichier({{7, {1, 2, 3}}, {8, {}}});
    CXFichierRessources fichier;
    ASSERT_TRUE(fichier.bLit(bon.data(), bon.size()));
    ASSERT_EQ(fichier.Ressources().size(), 2u);
    EXPECT_EQ(fichier.Ressources()[0].nTaille, 3u);
    // The last entry's padding may be missing.
    ASSERT_TRUE(fichier.bLit(bon.data(), bon.size() - 1 - 32));

    // A copy of bon with the 32-bit field at one byte offset replaced.
    const auto Change = [&bon](size_t nPosition, uint32_t n) {
        Octets octets = bon;
        Pose32(octets, nPosition, n);
        return octets;
    };
    // The second entry begins at byte 32; its data size is at +0, its header size at +4, its name
    // at +12.
    const size_t nSeconde = 32;
    const std::pair<const char*, Octets> aCas[] = {
        {"empty", {}},
        {"no leading empty entry", Octets(bon.begin() + nSeconde, bon.end())},
        {"data past the end", Change(nSeconde, 1000)},
        {"header past the end", Change(nSeconde + 4, 1000)},
        {"header shorter than its fields", Change(nSeconde + 4, 20)},
        {"header shorter than its sizes", Change(nSeconde + 4, 4)},
        {"name running past its header", Change(nSeconde + 12, 0x00410041)},
        {"cut in a header", Octets(bon.begin(), bon.begin() + nSeconde + 20)},
        {"cut in the data", Octets(bon.begin(), bon.begin() + nSeconde + 33)},
    };
    for (const auto& [pszCas, octets] : aCas)
    {
        // Cleared so that the expected error must come from this call; each refused file also
        // leaves no resources from the file read before.
        SetLastError(0);
        EXPECT_FALSE(fichier.bLit(octets.data(), octets.size())) << pszCas;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << pszCas;
        EXPECT_TRUE(fichier.Ressources().empty()) << pszCas;
    }

    // Every cut of a real file ends on an entry or is refused, never read past.
    const Octets windres = Lit(gsFichierWindres);
    ASSERT_FALSE(windres.empty());
    // Each prefix length from 0 up to one byte short of the whole, 0 being the empty input.
    for (size_t n = 0; n < windres.size(); ++n)
    {
        const std::vector<uint8_t> coupe(windres.begin(), windres.begin() + static_cast<long>(n));
        if (!fichier.bLit(coupe.data(), coupe.size()))
        {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << n;
        }
    }
    EXPECT_TRUE(fichier.bLit(windres.data(), windres.size()));
    EXPECT_EQ(fichier.Ressources().size(), 5u);
}

TEST(ResourceFileTest, AMalformedFileBesideAModuleFailsItsLookups)
{
    // A copy of the module in a folder of its own, with a damaged resource file beside it whose
    // name differs only in case.
    const fs::path dossier = fs::path(PlatformRacineDevice()) / "ResourceFileTest";
    fs::create_directories(dossier);
    fs::copy_file(fs::path(QZ_BIN_DIR) / "ModuleVide.so", dossier / "Abime.so",
                  fs::copy_options::overwrite_existing);
    Octets abime = Lit(gsFichierWindres);
    // Byte 36 is the header size of the second entry, 32 + 4; 0x7FFFFFFF runs far past the end of
    // the file.
    Pose32(abime, 32 + 4, 0x7FFFFFFF);
    std::ofstream(dossier / "abime.RES", std::ios::binary)
        .write(reinterpret_cast<const char*>(abime.data()), static_cast<long>(abime.size()));

    // The .dll name loads the .so copy, the only file of that name.
    HMODULE hModule = LoadLibraryW(u"\\ResourceFileTest\\Abime.dll");
    ASSERT_NE(hModule, nullptr);
    // The module loads, but resource lookups, strings and version data all fail because of the
    // damaged file, two of them with ERROR_INVALID_DATA.
    EXPECT_EQ(FindResourceW(hModule, MAKEINTRESOURCEW(124), u"INFOEXE"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    char16_t acTexte[8];
    EXPECT_EQ(LoadStringW(hModule, 1, acTexte, 8), 0);
    DWORD nHandle = 0;
    EXPECT_EQ(GetFileVersionInfoSizeW(u"\\ResourceFileTest\\Abime.dll", &nHandle), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    FreeLibrary(hModule);
}
} // namespace
