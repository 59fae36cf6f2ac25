// COM of the device stand-in: per-thread initialisation, the classes this layer serves, BSTR texts,
// VARIANTs and automation dates (through file times, so years from 1601).
#include "platform/Com.h"

#include "Interne.h"
#include "PocketOutlookInterne.h"
#include "platform/PocketOutlook.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace
{
// Count of successful CoInitializeEx calls not yet undone on this thread; CoCreateInstance
// requires it above zero.
thread_local int gnInitialisations = 0;

constexpr int64_t MS_PAR_JOUR = 86'400'000;
constexpr int64_t UNITES_PAR_MS = 10'000;
// Days from 1601-01-01 (file times) to 1899-12-30 (automation dates).
constexpr int64_t JOURS_1601_1899 = 109'205;
// 10000-01-01 as an automation date.
constexpr double DATE_FIN = 2'958'466.0;

// The length word before the text.
using LongueurBstr = uint32_t;
} // namespace

// The first success on a thread answers S_OK and later ones S_FALSE; a refused call or an armed
// failure is not counted. The threading flags are ignored.
HRESULT CoInitializeEx(void* pReserve, DWORD)
{
    if (pReserve != nullptr)
        return E_INVALIDARG;
    if (PlatformPanne(PANNE_COM))
        return E_FAIL;
    return gnInitialisations++ == 0 ? S_OK : S_FALSE;
}

// Extra calls are ignored, so the count never goes below zero.
void CoUninitialize()
{
    if (gnInitialisations > 0)
        --gnInitialisations;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* pExterieur, DWORD nContexte, REFIID iid,
                         void** ppObjet)
{
    if (ppObjet == nullptr)
        return E_POINTER;
    *ppObjet = nullptr;
    // *ppObjet is already cleared, so every failure below leaves it null. Only CLSID_Application
    // asked in process reaches the factory.
    if (gnInitialisations == 0)
        return CO_E_NOTINITIALIZED;
    if (pExterieur != nullptr)
        return CLASS_E_NOAGGREGATION;
    if (!(clsid == CLSID_Application) || !(nContexte & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    if (PlatformPanne(PANNE_COM))
        return E_FAIL;
    return PlatformCreeApplicationPOOM(iid, ppObjet);
}

// The block is a 32-bit byte count, the text, then a null unit, and the answer points at the text.
// The bound keeps the byte count within 32 bits; three characters take 4 + 8 bytes with a count of
// 6.
BSTR SysAllocStringLen(const char16_t* psz, UINT nLongueur)
{
    if (nLongueur > 0x3FFFFFF0u)
        return nullptr;
    auto* pBloc = static_cast<uint8_t*>(std::malloc(
        sizeof(LongueurBstr) + (static_cast<size_t>(nLongueur) + 1) * sizeof(char16_t)));
    if (pBloc == nullptr)
        return nullptr;
    const LongueurBstr nOctets = nLongueur * sizeof(char16_t);
    std::memcpy(pBloc, &nOctets, sizeof(nOctets));
    auto* bstr = reinterpret_cast<BSTR>(pBloc + sizeof(LongueurBstr));
    if (psz != nullptr)
        std::memcpy(bstr, psz, nOctets);
    else
        std::memset(bstr, 0, nOctets);
    bstr[nLongueur] = 0;
    return bstr;
}

BSTR SysAllocString(const char16_t* psz)
{
    return psz == nullptr ? nullptr : SysAllocStringLen(psz, static_cast<UINT>(wcslen(psz)));
}

// Frees from the length word, so only a BSTR from SysAllocStringLen may be given.
void SysFreeString(BSTR bstr)
{
    if (bstr != nullptr)
        std::free(reinterpret_cast<uint8_t*>(bstr) - sizeof(LongueurBstr));
}

UINT SysStringLen(BSTR bstr)
{
    if (bstr == nullptr)
        return 0;
    LongueurBstr nOctets;
    std::memcpy(&nOctets, reinterpret_cast<uint8_t*>(bstr) - sizeof(LongueurBstr), sizeof(nOctets));
    // The length word holds bytes, halved into characters.
    return nOctets / sizeof(char16_t);
}

void VariantInit(VARIANT* pv)
{
    if (pv != nullptr)
        std::memset(pv, 0, sizeof(*pv));
}

HRESULT VariantClear(VARIANT* pv)
{
    if (pv == nullptr)
        return E_INVALIDARG;
    // Only a VT_BSTR value is freed; the variant is then zeroed whatever its type.
    if (pv->vt == VT_BSTR)
        SysFreeString(pv->bstrVal);
    std::memset(pv, 0, sizeof(*pv));
    return S_OK;
}

// Accepts dates from 1601-01-01 (-109205) up to but excluding 10000-01-01. For a negative date,
// -1.25 gives day -1, which is 1899-12-29, and 0.25 of it, 06:00.
int VariantTimeToSystemTime(DATE dDate, SYSTEMTIME* pHeure)
{
    if (pHeure == nullptr || !std::isfinite(dDate) ||
        dDate < -static_cast<double>(JOURS_1601_1899) || dDate >= DATE_FIN)
        return 0;
    // The day is the whole part toward zero; the fraction counts forward from its midnight.
    int64_t nJour = static_cast<int64_t>(std::trunc(dDate));
    int64_t nMs = std::llround(std::fabs(dDate - static_cast<double>(nJour)) *
                               static_cast<double>(MS_PAR_JOUR));
    // Rounding can reach a whole day, as a fraction of 0.9999999999 gives 86400000 ms; that is the
    // next midnight.
    if (nMs >= MS_PAR_JOUR)
    {
        nMs -= MS_PAR_JOUR;
        ++nJour;
    }
    // Days are counted from 1601 and turned into 100 ns units: date 0 is day 109205.
    const uint64_t nUnites =
        static_cast<uint64_t>((nJour + JOURS_1601_1899) * MS_PAR_JOUR + nMs) * UNITES_PAR_MS;
    FILETIME ft{static_cast<DWORD>(nUnites), static_cast<DWORD>(nUnites >> 32)};
    return FileTimeToSystemTime(&ft, pHeure) ? 1 : 0;
}

int SystemTimeToVariantTime(SYSTEMTIME* pHeure, DATE* pdDate)
{
    FILETIME ft;
    // Years past 9999 are refused, which keeps the answer below DATE_FIN.
    if (pdDate == nullptr || pHeure == nullptr || pHeure->wYear > 9999 ||
        !SystemTimeToFileTime(pHeure, &ft))
        return 0;
    const uint64_t nUnites = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    const auto nMsTotal = static_cast<int64_t>(nUnites / UNITES_PAR_MS);
    const int64_t nJour = nMsTotal / MS_PAR_JOUR - JOURS_1601_1899;
    // Before 1899-12-30 the whole part still names the day, so the fraction is subtracted:
    // 1899-12-29 06:00 gives -1.25.
    const double dFraction =
        static_cast<double>(nMsTotal % MS_PAR_JOUR) / static_cast<double>(MS_PAR_JOUR);
    *pdDate = nJour >= 0 ? static_cast<double>(nJour) + dFraction
                         : static_cast<double>(nJour) - dFraction;
    return 1;
}
