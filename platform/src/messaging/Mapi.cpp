// The messaging library's functions: initialisation, logon, the block allocator whose blocks
// chain to a parent, and the controls tests use (stores, incoming mail, injected failures).
#include "platform/Mapi.h"

#include "Interne.h"
#include "MapiInterne.h"
#include "platform/DeviceRoot.h"
#include "platform/Memory.h"
#include "platform/Testing.h"

#include <atomic>
#include <filesystem>
#include <mutex>

namespace
{
// Every block starts with this header: a mark that tells it from other memory, and the chain of
// the blocks MAPIAllocateMore hung on it.
struct alignas(std::max_align_t) stEnTeteMapi
{
    // MARQUE_BLOC while the block is live, and MARQUE_LIBERE once Libere has run.
    uint32_t nMarque;
    // The next block in the chain that starts at a root block; null at its end.
    stEnTeteMapi* pSuivant;
};
constexpr uint32_t MARQUE_BLOC = 0x4D415049;
constexpr uint32_t MARQUE_LIBERE = 0x6C696272;

// Live blocks, chained ones included, as PlatformMapiBlocsVivants reports them.
std::atomic<unsigned long> gnBlocs{0};
std::atomic<unsigned long> gnObjets{0};
// The result an injected failure returns; tests set it with PlatformMapiResultatPanne.
std::atomic<HRESULT> ghrPanne{MAPI_E_CALL_FAILED};
// The MAPIInitialize calls not yet undone; MAPILogonEx needs it above 0.
std::atomic<long> gnInitialisations{0};

stEnTeteMapi* EnTete(void* p)
{
    // The header sits just before the caller's memory, and its alignas keeps that memory aligned
    // for any type.
    return static_cast<stEnTeteMapi*>(p) - 1;
}

void* pAlloue(ULONG nOctets)
{
    // LMEM_ZEROINIT zeroes the caller's bytes as well as the header.
    auto* p = static_cast<stEnTeteMapi*>(LocalAlloc(LMEM_ZEROINIT, sizeof(stEnTeteMapi) + nOctets));
    if (p == nullptr)
        return nullptr;
    p->nMarque = MARQUE_BLOC;
    p->pSuivant = nullptr;
    ++gnBlocs;
    return p + 1;
}

void Libere(stEnTeteMapi* p)
{
    // The mark changes before the memory goes back, so the header no longer reads as a live block.
    p->nMarque = MARQUE_LIBERE;
    LocalFree(p);
    --gnBlocs;
}

// Making stores and queuing mail from tests, one at a time.
std::mutex& VerrouEntrants()
{
    // Allocated and never deleted, so the mutex stays usable during static destruction.
    static auto* p = new std::mutex;
    return *p;
}
} // namespace

void MapiObjetNe()
{
    ++gnObjets;
}

void MapiObjetMort()
{
    --gnObjets;
}

bool bMapiPanne(HRESULT& hr)
{
    if (!PlatformPanne(PANNE_MAPI))
        return false;
    hr = ghrPanne.load();
    return true;
}

HRESULT hrErreurMapi(HRESULT hr, const std::u16string& sTexte, ULONG nDrapeaux,
                     LPMAPIERROR* ppErreur)
{
    if (ppErreur == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *ppErreur = nullptr;
    if ((nDrapeaux & ~MAPI_UNICODE) != 0)
        return MAPI_E_UNKNOWN_FLAGS;
    HRESULT hrPanne;
    if (bMapiPanne(hrPanne))
        return hrPanne;
    std::u16string sErreur = sTexte;
    if (sErreur.empty())
    {
        char szCode[16];
        // Example: hr 0x80004005 with no text gives the message "Messaging error 0x80004005".
        std::snprintf(szCode, sizeof szCode, "%08X", static_cast<unsigned>(hr));
        sErreur = u"Messaging error 0x" + PlatformDepuisUtf8(szCode);
    }
    constexpr std::u16string_view COMPOSANT = u"CeMapi";
    void* p = nullptr;
    if (MapiAlloue(sizeof(MAPIERROR), &p) != S_OK)
        return MAPI_E_NOT_ENOUGH_MEMORY;
    auto* pErreur = static_cast<MAPIERROR*>(p);
    void* pTexte = nullptr;
    void* pComposant = nullptr;
    // Both strings are children of the MAPIERROR block, so one MAPIFreeBuffer on it frees all
    // three. Sizes are in bytes: two per char16_t, plus the terminator.
    if (MapiAlloueEncore(static_cast<ULONG>((sErreur.size() + 1) * 2), p, &pTexte) != S_OK ||
        MapiAlloueEncore(static_cast<ULONG>((COMPOSANT.size() + 1) * 2), p, &pComposant) != S_OK)
    {
        MAPIFreeBuffer(p);
        return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    pErreur->ulVersion = 0;
    pErreur->lpszError = static_cast<LPWSTR>(pTexte);
    // copy writes no terminator; the zeroed allocation supplies it.
    sErreur.copy(pErreur->lpszError, sErreur.size());
    pErreur->lpszComponent = static_cast<LPWSTR>(pComposant);
    COMPOSANT.copy(pErreur->lpszComponent, COMPOSANT.size());
    pErreur->ulLowLevelError = static_cast<ULONG>(hr);
    *ppErreur = pErreur;
    return S_OK;
}

HRESULT MAPIInitialize(LPVOID)
{
    HRESULT hr;
    if (bMapiPanne(hr))
        return hr;
    ++gnInitialisations;
    return S_OK;
}

void MAPIUninitialize()
{
    long n = gnInitialisations.load();
    // A failed compare_exchange_weak reloads n, so the count drops by one without going below
    // zero, even when calls race.
    while (n > 0 && !gnInitialisations.compare_exchange_weak(n, n - 1))
    {
    }
}

HRESULT MAPILogonEx(ULONG_PTR, LPWSTR, LPWSTR, ULONG nDrapeaux, LPMAPISESSION* ppSession)
{
    if (ppSession == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *ppSession = nullptr;
    if (gnInitialisations.load() <= 0)
        return MAPI_E_NOT_INITIALIZED;
    HRESULT hr;
    if (bMapiPanne(hr))
        return hr;
    return hrOuvreSessionMapi(nDrapeaux, ppSession);
}

// No injected failure applies here, unlike MAPIAllocateBuffer.
SCODE MapiAlloue(ULONG nOctets, LPVOID* ppBloc)
{
    if (ppBloc == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *ppBloc = pAlloue(nOctets);
    return *ppBloc != nullptr ? S_OK : MAPI_E_NOT_ENOUGH_MEMORY;
}

SCODE MapiAlloueEncore(ULONG nOctets, LPVOID pParent, LPVOID* ppBloc)
{
    if (ppBloc == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *ppBloc = nullptr;
    if (pParent == nullptr || EnTete(pParent)->nMarque != MARQUE_BLOC)
        return MAPI_E_INVALID_PARAMETER;
    void* p = pAlloue(nOctets);
    if (p == nullptr)
        return MAPI_E_NOT_ENOUGH_MEMORY;
    stEnTeteMapi* pParentEnTete = EnTete(pParent);
    // The new block goes right after the parent in the chain, so every block hung on a root, or on
    // one of its children, can be reached from the root.
    EnTete(p)->pSuivant = pParentEnTete->pSuivant;
    pParentEnTete->pSuivant = EnTete(p);
    *ppBloc = p;
    return S_OK;
}

SCODE MAPIAllocateBuffer(ULONG nOctets, LPVOID* ppBloc)
{
    if (ppBloc == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *ppBloc = nullptr;
    HRESULT hr;
    if (bMapiPanne(hr))
        return hr;
    return MapiAlloue(nOctets, ppBloc);
}

SCODE MAPIAllocateMore(ULONG nOctets, LPVOID pParent, LPVOID* ppBloc)
{
    if (ppBloc == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *ppBloc = nullptr;
    // The parent is checked before failure injection, so a bad parent is reported even while
    // failures are being injected.
    if (pParent == nullptr || EnTete(pParent)->nMarque != MARQUE_BLOC)
        return MAPI_E_INVALID_PARAMETER;
    HRESULT hr;
    if (bMapiPanne(hr))
        return hr;
    return MapiAlloueEncore(nOctets, pParent, ppBloc);
}

ULONG MAPIFreeBuffer(LPVOID pBloc)
{
    if (pBloc == nullptr)
        return S_OK;
    stEnTeteMapi* p = EnTete(pBloc);
    // A block whose mark is not a live block's is left alone rather than freed again.
    if (p->nMarque != MARQUE_BLOC)
        return static_cast<ULONG>(MAPI_E_INVALID_PARAMETER);
    // Frees the block and every block after it in its chain.
    while (p != nullptr)
    {
        stEnTeteMapi* pSuivant = p->pSuivant;
        Libere(p);
        p = pSuivant;
    }
    return S_OK;
}

void FreeProws(LPSRowSet pLignes)
{
    if (pLignes == nullptr)
        return;
    // Each row's property array is freed before the row set itself.
    for (ULONG i = 0; i < pLignes->cRows; ++i)
        MAPIFreeBuffer(pLignes->aRow[i].lpProps);
    MAPIFreeBuffer(pLignes);
}

void PlatformMapiResultatPanne(HRESULT nResultat)
{
    ghrPanne = nResultat;
}

unsigned long PlatformMapiBlocsVivants()
{
    return gnBlocs.load();
}

unsigned long PlatformMapiObjetsVivants()
{
    return gnObjets.load();
}

void PlatformMapiEfface()
{
    std::error_code ec;
    // The error_code overload throws nothing; a folder that is missing or cannot be deleted is
    // ignored.
    std::filesystem::remove_all(CMagasinSql::sDossier(), ec);
}

BOOL PlatformMapiCreeMagasin(LPCWSTR pszNom)
{
    if (pszNom == nullptr)
        return FALSE;
    std::lock_guard verrou(VerrouEntrants());
    return CMagasinSql::bNouveau(pszNom, false) ? TRUE : FALSE;
}

BOOL PlatformMapiCourrierEntrant(const stCourrierEntrant* pCourrier)
{
    if (pCourrier == nullptr)
        return FALSE;
    std::lock_guard verrou(VerrouEntrants());
    // Mail goes to the first store whose bDefaut() is true; if there is none, the result is FALSE.
    for (const std::string& sFichier : CMagasinSql::Fichiers())
    {
        HRESULT hr;
        const auto pMagasin = CMagasinSql::pOuvre(sFichier, hr);
        if (pMagasin == nullptr || !pMagasin->bDefaut())
            continue;
        return bDeposeCourrierEntrant(*pMagasin, *pCourrier) ? TRUE : FALSE;
    }
    return FALSE;
}
