// Fuzz target of the registry file, which other programs write: any bytes as the device's
// registry, then keys opened under two roots, their values listed and read into buffers too
// small and large enough, one value written and read back, and a key deleted. Whatever the file
// holds, every call answers a code and reads nothing outside what it was given.
#include "DeviceEnMemoire.h"
#include "FichierDevice.h"

#include "platform/DeviceRoot.h"
#include "platform/Error.h"
#include "platform/Registry.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
// Every root reads the file the same way: two of them are enough.
const HKEY gtabRacines[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
constexpr const char16_t* gtabChemins[] = {u"", u"Software\\Orvane", u"Software\\Orvane\\Reglages"};
// A bound on the values one key lists. Each call reads the whole file again: the values are
// listed once each, and only the first is also read by its name.
constexpr DWORD VALEURS_MAX = 16;

void LitValeurs(HKEY hCle)
{
    for (DWORD i = 0; i < VALEURS_MAX; ++i)
    {
        char16_t szNom[300];
        DWORD nNom = static_cast<DWORD>(std::size(szNom));
        DWORD nType = 0;
        BYTE tabOctets[64];
        DWORD nTaille = sizeof(tabOctets);
        const LONG n = RegEnumValueW(hCle, i, szNom, &nNom, nullptr, &nType, tabOctets, &nTaille);
        if (n == ERROR_NO_MORE_ITEMS || n == ERROR_BADDB)
            return;
        if (n != ERROR_SUCCESS || i > 0)
            continue;
        Verifie(nNom < std::size(szNom) && nTaille <= sizeof(tabOctets));
        // The first value by its name: the size first, then into a buffer of that size, then
        // into one a byte too small.
        DWORD nTout = 0;
        if (RegQueryValueExW(hCle, szNom, nullptr, &nType, nullptr, &nTout) != ERROR_SUCCESS)
            continue;
        std::basic_string<BYTE> Tout(nTout, 0);
        DWORD nLu = nTout;
        Verifie(RegQueryValueExW(hCle, szNom, nullptr, &nType, Tout.data(), &nLu) ==
                    ERROR_SUCCESS &&
                nLu == nTout);
        if (nTout > 0)
        {
            nLu = nTout - 1;
            Verifie(RegQueryValueExW(hCle, szNom, nullptr, &nType, Tout.data(), &nLu) ==
                    ERROR_MORE_DATA);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille > (1u << 16))
        return 0;
    // Where the platform keeps the registry under the device root.
    EcritFichierNatif(PlatformRacineDevice() + "/.platform/registry", "registry", pDonnees,
                      nTaille);

    for (HKEY hRacine : gtabRacines)
    {
        for (const char16_t* pszChemin : gtabChemins)
        {
            HKEY hCle = nullptr;
            if (RegOpenKeyExW(hRacine, pszChemin, 0, KEY_ALL_ACCESS, &hCle) != ERROR_SUCCESS)
                continue;
            LitValeurs(hCle);
            RegCloseKey(hCle);
        }
    }
    // A change keeps what the file held beside it, or is refused with the file left alone.
    HKEY hCle = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Orvane", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &hCle, nullptr) == ERROR_SUCCESS)
    {
        const DWORD nValeur = 7;
        if (RegSetValueExW(hCle, u"Essai", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&nValeur),
                           sizeof(nValeur)) == ERROR_SUCCESS)
        {
            DWORD nLu = 0;
            DWORD nOctets = sizeof(nLu);
            Verifie(RegQueryValueExW(hCle, u"Essai", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(&nLu), &nOctets) == ERROR_SUCCESS &&
                    nLu == nValeur);
        }
        RegCloseKey(hCle);
    }
    RegDeleteKeyW(HKEY_CURRENT_USER, u"Software");
    return 0;
}
