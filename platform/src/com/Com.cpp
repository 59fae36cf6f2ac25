// COM of the device stand-in: per-thread initialisation, the classes this layer serves and the
// in-process servers registered under HKEY_CLASSES_ROOT, class identifiers as text, the task
// allocator, BSTR texts and automation dates (through file times, so years from 1601).
#include "platform/Com.h"

#include "DonneesFil.h"
#include "Interne.h"
#include "PocketOutlookInterne.h"
#include "platform/Memory.h"
#include "platform/Module.h"
#include "platform/PocketOutlook.h"
#include "platform/Registry.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace
{
// Counts the BSTRs that SysAllocStringLen has handed out and SysFreeString has not yet taken back.
// PlatformBstrVivants reads it.
std::atomic<unsigned long> gnBstrVivants{0};

// A server module loaded for its classes: the table holds one reference of the loader on it.
struct stServeur
{
    // Each entry holds the one extra LoadLibraryW reference that ObjetClasseServeur kept on this
    // module.
    HMODULE hModule;
    // Null when the module exports no DllCanUnloadNow. CoFreeUnusedLibraries then never frees such
    // a module.
    PFN_DLLCANUNLOADNOW pfnPeutDecharger;
};

// Lives for the whole process: servers may be freed by static destructors of other modules.
std::mutex& VerrouServeurs()
{
    static auto* pVerrou = new std::mutex;
    return *pVerrou;
}

// Allocated and never destroyed, for the same reason as the lock above.
std::vector<stServeur>& Serveurs()
{
    static auto* pServeurs = new std::vector<stServeur>;
    return *pServeurs;
}

constexpr char16_t gszHexa[] = u"0123456789ABCDEF";

// Accepts digits in either case, so CLSIDFromString reads lowercase text too. Anything else gives
// -1.
int ValeurHexa(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// nChiffres hexadecimal digits at p; false when one is not.
bool LitHexa(const char16_t* p, int nChiffres, uint64_t& nValeur)
{
    nValeur = 0;
    for (int i = 0; i < nChiffres; ++i)
    {
        const int n = ValeurHexa(p[i]);
        if (n < 0)
            return false;
        // Digits are read most significant first. For example, "1A2B" builds 0x1, 0x1A, 0x1A2,
        // then 0x1A2B.
        nValeur = nValeur << 4 | static_cast<uint64_t>(n);
    }
    return true;
}

// Writes exactly nChiffres uppercase digits, most significant first, zero padded, and advances p
// past them. For example, 0x1A with 4 digits writes "001A".
void EcritHexa(char16_t*& p, uint64_t nValeur, int nChiffres)
{
    for (int i = nChiffres - 1; i >= 0; --i)
    {
        *p++ = gszHexa[(nValeur >> (4 * i)) & 0xF];
    }
}

// The default value of a key under HKEY_CLASSES_ROOT as text; false when it cannot be read.
bool LitValeurClasses(const std::u16string& sCle, std::u16string& sValeur)
{
    HKEY hCle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, sCle.c_str(), 0, KEY_QUERY_VALUE, &hCle) != ERROR_SUCCESS)
        return false;
    char16_t szValeur[MAX_PATH + 1] = {};
    DWORD nType = 0;
    // One character is kept out of the size given to the registry, so the terminator written below
    // always falls inside the buffer, even for a value of the full size.
    DWORD nTaille = sizeof(szValeur) - sizeof(char16_t);
    const LONG nErreur = RegQueryValueExW(hCle, nullptr, nullptr, &nType,
                                          reinterpret_cast<BYTE*>(szValeur), &nTaille);
    RegCloseKey(hCle);
    if (nErreur != ERROR_SUCCESS || (nType != REG_SZ && nType != REG_EXPAND_SZ))
        return false;
    // The stored text may lack its own terminator. nTaille is the byte count actually returned.
    szValeur[nTaille / sizeof(char16_t)] = 0;
    sValeur = szValeur;
    return true;
}

// The class object of a registered in-process server.
HRESULT ObjetClasseServeur(REFCLSID clsid, REFIID iid, void** ppObjet)
{
    char16_t szClasse[CHARS_IN_GUID];
    StringFromGUID2(clsid, szClasse, CHARS_IN_GUID);
    std::u16string sModule;
    // The registry key looks like CLSID\{...}\InprocServer32, using the braced text that
    // StringFromGUID2 produces. A missing or empty value means the class is not registered.
    if (!LitValeurClasses(std::u16string(u"CLSID\\") + szClasse + u"\\InprocServer32", sModule) ||
        sModule.empty())
        return REGDB_E_CLASSNOTREG;
    // Each LoadLibraryW adds a reference to the module. The rest of this function decides whether
    // the table keeps this one.
    HMODULE hModule = LoadLibraryW(sModule.c_str());
    if (hModule == nullptr)
        return CO_E_DLLNOTFOUND;
    auto pfnObjet =
        reinterpret_cast<PFN_DLLGETCLASSOBJECT>(GetProcAddress(hModule, "DllGetClassObject"));
    if (pfnObjet == nullptr)
    {
        FreeLibrary(hModule);
        return CO_E_ERRORINDLL;
    }
    const HRESULT hr = pfnObjet(clsid, iid, ppObjet);
    // A module already in the table keeps its single table reference, so this call's reference is
    // dropped below.
    bool bNouveau = true;
    {
        std::lock_guard<std::mutex> verrou(VerrouServeurs());
        for (const stServeur& serveur : Serveurs())
        {
            bNouveau = bNouveau && serveur.hModule != hModule;
        }
        if (bNouveau && SUCCEEDED(hr))
        {
            try
            {
                Serveurs().push_back(
                    stServeur{hModule, reinterpret_cast<PFN_DLLCANUNLOADNOW>(
                                           GetProcAddress(hModule, "DllCanUnloadNow"))});
                return hr;
            }
            catch (const std::bad_alloc&)
            {
                // The module stays loaded for the object handed out, never unloaded.
                return hr;
            }
        }
    }
    // The table already holds the module, or the server gave nothing: this call's reference goes.
    FreeLibrary(hModule);
    return hr;
}

// The checks run in this order: the output pointer, COM initialised on this thread, an in-process
// context, then PlatformPanne. Only after that is the class looked up. CLSID_Application is
// answered by setting bInterne with S_OK, and *ppObjet stays null.
HRESULT ObjetClasse(REFCLSID clsid, DWORD nContexte, REFIID iid, void** ppObjet, bool& bInterne)
{
    bInterne = false;
    if (ppObjet == nullptr)
        return E_POINTER;
    *ppObjet = nullptr;
    const stDonneesFil* pDonnees = PlatformDonneesFilLues();
    if (pDonnees == nullptr || pDonnees->nInitialisationsCom == 0)
        return CO_E_NOTINITIALIZED;
    if (!(nContexte & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)))
        return REGDB_E_CLASSNOTREG;
    if (PlatformPanne(PANNE_COM))
        return E_FAIL;
    if (clsid == CLSID_Application)
    {
        bInterne = true;
        return S_OK;
    }
    return ObjetClasseServeur(clsid, iid, ppObjet);
}

constexpr int64_t MS_PAR_JOUR = 86'400'000;
constexpr int64_t UNITES_PAR_MS = 10'000;
// Days from 1601-01-01 (file times) to 1899-12-30 (automation dates).
constexpr int64_t JOURS_1601_1899 = 109'205;
// 10000-01-01 as an automation date.
constexpr double DATE_FIN = 2'958'466.0;

// The length word before the text.
using LongueurBstr = uint32_t;
} // namespace

HRESULT CoInitializeEx(void* pReserve, DWORD)
{
    if (pReserve != nullptr)
        return E_INVALIDARG;
    if (PlatformPanne(PANNE_COM))
        return E_FAIL;
    // The count is per thread. The first call on a thread gives S_OK and each later one gives
    // S_FALSE. ObjetClasse refuses to work while the count is zero.
    return PlatformDonneesFil().nInitialisationsCom++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // The count never goes below zero, so an extra CoUninitialize has no effect.
    int& nInitialisations = PlatformDonneesFil().nInitialisationsCom;
    if (nInitialisations > 0)
        --nInitialisations;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD nContexte, void*, REFIID iid, void** ppObjet)
{
    bool bInterne = false;
    const HRESULT hr = ObjetClasse(clsid, nContexte, iid, ppObjet, bInterne);
    // The application object of the object model is made by this layer, without a factory.
    return bInterne ? REGDB_E_CLASSNOTREG : hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* pExterieur, DWORD nContexte, REFIID iid,
                         void** ppObjet)
{
    if (ppObjet == nullptr)
        return E_POINTER;
    *ppObjet = nullptr;
    bool bInterne = false;
    IClassFactory* pFabrique = nullptr;
    // A class factory is requested even for the internal class. In that case ObjetClasse returns
    // S_OK with no factory, and bInterne selects the built-in creation instead.
    HRESULT hr = ObjetClasse(clsid, nContexte, IID_IClassFactory,
                             reinterpret_cast<void**>(&pFabrique), bInterne);
    if (FAILED(hr))
        return hr;
    if (bInterne)
        return pExterieur != nullptr ? CLASS_E_NOAGGREGATION
                                     : PlatformCreeApplicationPOOM(iid, ppObjet);
    // This covers a server that reported success but gave no factory.
    if (pFabrique == nullptr)
        return E_NOINTERFACE;
    hr = pFabrique->CreateInstance(pExterieur, iid, ppObjet);
    // The factory's reference goes as soon as the instance is made. The module stays loaded
    // through the table.
    pFabrique->Release();
    return hr;
}

void CoFreeUnusedLibraries()
{
    std::vector<HMODULE> aLiberer;
    {
        // Modules are chosen and removed from the table under the lock. They are freed after it is
        // released, so the lock is not held while a module's unload code runs.
        std::lock_guard<std::mutex> verrou(VerrouServeurs());
        std::vector<stServeur>& serveurs = Serveurs();
        for (size_t i = 0; i < serveurs.size();)
        {
            if (serveurs[i].pfnPeutDecharger != nullptr && serveurs[i].pfnPeutDecharger() == S_OK)
            {
                aLiberer.push_back(serveurs[i].hModule);
                // The index is not advanced after an erase, because the next entry has moved into
                // position i.
                serveurs.erase(serveurs.begin() + static_cast<std::ptrdiff_t>(i));
            }
            else
            {
                ++i;
            }
        }
    }
    for (HMODULE hModule : aLiberer)
    {
        FreeLibrary(hModule);
    }
}

HRESULT CLSIDFromString(LPCWSTR pszTexte, CLSID* pClsid)
{
    if (pszTexte == nullptr || pClsid == nullptr)
        return CO_E_CLASSSTRING;
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    const char16_t* p = pszTexte;
    // Only the 38-character braced form is accepted: braces at 0 and 37, dashes at 9, 14, 19 and
    // 24. The length check comes first, so every index read below is within the text.
    if (wcslen(p) != CHARS_IN_GUID - 1 || p[0] != u'{' || p[9] != u'-' || p[14] != u'-' ||
        p[19] != u'-' || p[24] != u'-' || p[37] != u'}')
        return CO_E_CLASSSTRING;
    CLSID clsid{};
    uint64_t n = 0;
    if (!LitHexa(p + 1, 8, n))
        return CO_E_CLASSSTRING;
    clsid.Data1 = static_cast<DWORD>(n);
    if (!LitHexa(p + 10, 4, n))
        return CO_E_CLASSSTRING;
    clsid.Data2 = static_cast<WORD>(n);
    if (!LitHexa(p + 15, 4, n))
        return CO_E_CLASSSTRING;
    clsid.Data3 = static_cast<WORD>(n);
    for (int i = 0; i < 8; ++i)
    {
        // The eight Data4 bytes are read as pairs at 20 and 22, before the last dash, then at 25,
        // 27, 29, 31, 33 and 35.
        const int nPosition = i < 2 ? 20 + 2 * i : 25 + 2 * (i - 2);
        if (!LitHexa(p + nPosition, 2, n))
            return CO_E_CLASSSTRING;
        clsid.Data4[i] = static_cast<BYTE>(n);
    }
    *pClsid = clsid;
    return S_OK;
}

// Writes the braced uppercase form plus a terminator and returns CHARS_IN_GUID. It returns 0 and
// writes nothing when the buffer is smaller than that.
int StringFromGUID2(REFGUID guid, LPWSTR pszTexte, int nCapacite)
{
    if (pszTexte == nullptr || nCapacite < CHARS_IN_GUID)
        return 0;
    char16_t* p = pszTexte;
    *p++ = u'{';
    EcritHexa(p, guid.Data1, 8);
    *p++ = u'-';
    EcritHexa(p, guid.Data2, 4);
    *p++ = u'-';
    EcritHexa(p, guid.Data3, 4);
    *p++ = u'-';
    for (int i = 0; i < 8; ++i)
    {
        // The dash between the second and third Data4 bytes matches the layout that
        // CLSIDFromString reads back.
        if (i == 2)
            *p++ = u'-';
        EcritHexa(p, guid.Data4[i], 2);
    }
    *p++ = u'}';
    *p = 0;
    return CHARS_IN_GUID;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPWSTR* ppszTexte)
{
    if (ppszTexte == nullptr)
        return E_INVALIDARG;
    *ppszTexte = static_cast<LPWSTR>(CoTaskMemAlloc(CHARS_IN_GUID * sizeof(char16_t)));
    if (*ppszTexte == nullptr)
        return E_OUTOFMEMORY;
    StringFromGUID2(clsid, *ppszTexte, CHARS_IN_GUID);
    return S_OK;
}

HRESULT CLSIDFromProgID(LPCWSTR pszProgID, CLSID* pClsid)
{
    if (pszProgID == nullptr || pClsid == nullptr)
        return E_INVALIDARG;
    const size_t nLongueur = wcslen(pszProgID);
    std::u16string sClasse;
    // An empty name or one longer than 255 characters is refused before the registry is read. The
    // key read is the name followed by \CLSID, and its text must be in the braced form.
    if (nLongueur == 0 || nLongueur > 255 ||
        !LitValeurClasses(std::u16string(pszProgID, nLongueur) + u"\\CLSID", sClasse))
        return CO_E_CLASSSTRING;
    return CLSIDFromString(sClasse.c_str(), pClsid);
}

void* CoTaskMemAlloc(SIZE_T nOctets)
{
    return LocalAlloc(LMEM_FIXED, nOctets);
}

void* CoTaskMemRealloc(void* pBloc, SIZE_T nOctets)
{
    // A null block behaves like an allocation, and a size of zero frees the block and returns
    // null.
    if (pBloc == nullptr)
        return CoTaskMemAlloc(nOctets);
    if (nOctets == 0)
    {
        LocalFree(pBloc);
        return nullptr;
    }
    return LocalReAlloc(pBloc, nOctets, LMEM_MOVEABLE);
}

void CoTaskMemFree(void* pBloc)
{
    LocalFree(pBloc);
}

BSTR SysAllocStringLen(const char16_t* psz, UINT nLongueur)
{
    // This limit keeps the byte count, at two bytes per character, within the 32-bit length word.
    // It also keeps the allocation size from overflowing.
    if (nLongueur > 0x3FFFFFF0u)
        return nullptr;
    auto* pBloc = static_cast<uint8_t*>(std::malloc(
        sizeof(LongueurBstr) + (static_cast<size_t>(nLongueur) + 1) * sizeof(char16_t)));
    if (pBloc == nullptr)
        return nullptr;
    // The length word stores bytes, not characters. SysStringLen divides by two, and the
    // terminator written below is not counted.
    const LongueurBstr nOctets = nLongueur * sizeof(char16_t);
    std::memcpy(pBloc, &nOctets, sizeof(nOctets));
    auto* bstr = reinterpret_cast<BSTR>(pBloc + sizeof(LongueurBstr));
    if (psz != nullptr)
        std::memcpy(bstr, psz, nOctets);
    else
        std::memset(bstr, 0, nOctets);
    bstr[nLongueur] = 0;
    ++gnBstrVivants;
    return bstr;
}

BSTR SysAllocString(const char16_t* psz)
{
    return psz == nullptr ? nullptr : SysAllocStringLen(psz, static_cast<UINT>(wcslen(psz)));
}

void SysFreeString(BSTR bstr)
{
    if (bstr != nullptr)
    {
        // The block begins at the length word, which sits just before the pointer that was handed
        // out.
        std::free(reinterpret_cast<uint8_t*>(bstr) - sizeof(LongueurBstr));
        --gnBstrVivants;
    }
}

unsigned long PlatformBstrVivants()
{
    return gnBstrVivants.load();
}

UINT SysStringLen(BSTR bstr)
{
    if (bstr == nullptr)
        return 0;
    LongueurBstr nOctets;
    std::memcpy(&nOctets, reinterpret_cast<uint8_t*>(bstr) - sizeof(LongueurBstr), sizeof(nOctets));
    return nOctets / sizeof(char16_t);
}

int VariantTimeToSystemTime(DATE dDate, SYSTEMTIME* pHeure)
{
    if (pHeure == nullptr || !std::isfinite(dDate) ||
        dDate < -static_cast<double>(JOURS_1601_1899) || dDate >= DATE_FIN)
        return 0;
    // The day is the whole part toward zero; the fraction counts forward from its midnight.
    int64_t nJour = static_cast<int64_t>(std::trunc(dDate));
    // For example, -1.25 has a day of -1 and a fraction of 0.25, which is 06:00 on 1899-12-29.
    int64_t nMs = std::llround(std::fabs(dDate - static_cast<double>(nJour)) *
                               static_cast<double>(MS_PAR_JOUR));
    // A fraction that rounds to a whole day, such as 0.9999999999, becomes midnight of the next
    // day.
    if (nMs >= MS_PAR_JOUR)
    {
        nMs -= MS_PAR_JOUR;
        ++nJour;
    }
    // The range check above keeps nJour plus JOURS_1601_1899 non-negative, so the count of
    // 100-nanosecond units is never negative.
    const uint64_t nUnites =
        static_cast<uint64_t>((nJour + JOURS_1601_1899) * MS_PAR_JOUR + nMs) * UNITES_PAR_MS;
    FILETIME ft{static_cast<DWORD>(nUnites), static_cast<DWORD>(nUnites >> 32)};
    return FileTimeToSystemTime(&ft, pHeure) ? 1 : 0;
}

int SystemTimeToVariantTime(SYSTEMTIME* pHeure, DATE* pdDate)
{
    FILETIME ft;
    // Years above 9999 are refused, matching DATE_FIN on the other conversion.
    if (pdDate == nullptr || pHeure == nullptr || pHeure->wYear > 9999 ||
        !SystemTimeToFileTime(pHeure, &ft))
        return 0;
    const uint64_t nUnites = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    const auto nMsTotal = static_cast<int64_t>(nUnites / UNITES_PAR_MS);
    const int64_t nJour = nMsTotal / MS_PAR_JOUR - JOURS_1601_1899;
    const double dFraction =
        static_cast<double>(nMsTotal % MS_PAR_JOUR) / static_cast<double>(MS_PAR_JOUR);
    *pdDate = nJour >= 0 ? static_cast<double>(nJour) + dFraction
                         : static_cast<double>(nJour) - dFraction;
    return 1;
}
