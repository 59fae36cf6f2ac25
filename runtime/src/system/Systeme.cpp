/*
 * Small system helpers: a rounded 32-bit scaling with 64-bit intermediates, time-based UUIDs whose
 * clock-sequence and node bytes come from random data, and a shell launch that returns an
 * instance-style code.
 */
#include "runtime/system/Systeme.h"

#include <platform/Process.h>
#include <platform/Shell.h>
#include <platform/Time.h>

#include <cstring>

// Computes a times b over c, rounding half away from zero. For example 7, 1, 2 gives (14 + 2) / 4
// = 4, and -7, 1, 2 gives -4. A zero divisor or an overflowing result both return -1.
int32_t nMulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
    {
        return -1;
    }
    // |a x b| < 2^62 and |c| >= 1: the sums below stay within 64 bits.
    const int64_t nProduit = static_cast<int64_t>(a) * b;
    const bool bNegatif = (nProduit < 0) != (c < 0);
    const uint64_t nNumerateur =
        nProduit < 0 ? 0 - static_cast<uint64_t>(nProduit) : static_cast<uint64_t>(nProduit);
    const uint64_t nDiviseur =
        c < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(c)) : static_cast<uint64_t>(c);
    const uint64_t nQuotient = (2 * nNumerateur + nDiviseur) / (2 * nDiviseur);
    // Magnitudes above INT32_MAX are rejected, so INT32_MIN is never produced.
    if (nQuotient > 2147483647u)
    {
        return -1;
    }
    return bNegatif ? -static_cast<int32_t>(nQuotient) : static_cast<int32_t>(nQuotient);
}

int GenereUUID(uint8_t* pUUID)
{
    // 100-nanosecond steps from 1582-10-15 to 1970-01-01.
    constexpr uint64_t nDebutGregorien = 0x01B21DD213814000ull;
    std::memset(pUUID, 0, 16);
    SYSTEMTIME maintenant{};
    GetSystemTime(&maintenant);
    FILETIME heure{};
    SystemTimeToFileTime(&maintenant, &heure);
    // FILETIME counts from 1601; 1601 to 1970 is 116444736000000000 steps.
    const uint64_t nFichier =
        (static_cast<uint64_t>(heure.dwHighDateTime) << 32) | heure.dwLowDateTime;
    // Moves the FILETIME count to the Unix epoch and then onto the Gregorian start that the UUID
    // time field counts from.
    const uint64_t nTemps = nFichier - 116444736000000000ull + nDebutGregorien;
    uint8_t tabHasard[8];
    if (!CeGenRandom(sizeof(tabHasard), tabHasard))
    {
        return -1;
    }
    const uint32_t nBas = static_cast<uint32_t>(nTemps);
    const uint16_t nMilieu = static_cast<uint16_t>(nTemps >> 32);
    // The top nibble of the high time field carries version 1.
    const uint16_t nHaut = static_cast<uint16_t>(((nTemps >> 48) & 0x0FFF) | 0x1000);
    for (int i = 0; i < 4; ++i)
    {
        pUUID[i] = static_cast<uint8_t>(nBas >> (24 - 8 * i));
    }
    pUUID[4] = static_cast<uint8_t>(nMilieu >> 8);
    pUUID[5] = static_cast<uint8_t>(nMilieu);
    pUUID[6] = static_cast<uint8_t>(nHaut >> 8);
    pUUID[7] = static_cast<uint8_t>(nHaut);
    // The two top bits of the clock-sequence byte are set to the variant 10.
    pUUID[8] = static_cast<uint8_t>((tabHasard[0] & 0x3F) | 0x80);
    pUUID[9] = tabHasard[1];
    std::memcpy(pUUID + 10, tabHasard + 2, 6);
    // Sets the low bit of the first node byte, which marks a node ID that is not a hardware
    // address.
    pUUID[10] |= 0x01;
    return 0;
}

intptr_t nShellExecute(HWND hFenetre, const char16_t* pszVerbe, const char16_t* pszFichier,
                       const char16_t* pszParametres, const char16_t* pszDossier, int nAffichage)
{
    SHELLEXECUTEINFO infos{};
    infos.cbSize = sizeof(infos);
    infos.hwnd = hFenetre;
    infos.lpVerb = pszVerbe;
    infos.lpFile = pszFichier;
    infos.lpParameters = pszParametres;
    infos.lpDirectory = pszDossier;
    infos.nShow = nAffichage;
    // A failed launch returns 0, and a success whose hInstApp is 0 returns 33. Callers can
    // therefore read any value above 32 as success.
    if (!ShellExecuteEx(&infos))
    {
        return 0;
    }
    const intptr_t nInstance = reinterpret_cast<intptr_t>(infos.hInstApp);
    return nInstance != 0 ? nInstance : 33;
}
