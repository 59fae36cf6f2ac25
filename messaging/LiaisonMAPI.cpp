// Binding of "CeMapi.dll". A failed binding keeps the library it loaded, so that a retry does not
// load it again; the handle goes with the last service object.
#include "LiaisonMAPI.h"

#include "ErreursMessagerie.h"

#include <runtime/errors/CXError.h>

#include <platform/Module.h>

// The one binding shared by the whole module; the header's inline wrappers test its pointers, so
// they do nothing once those pointers are cleared.
stLiaisonMAPI gstLiaisonMAPI;

namespace
{
template <typename PFN> bool bTrouve(const char* pszNom, PFN& pfn)
{
    // Looks the export up in the handle already loaded; in bLieMAPI the && chain stops at the
    // first missing name and leaves the later pointers as they were until OublieFonctions clears
    // them.
    pfn = reinterpret_cast<PFN>(GetProcAddress(gstLiaisonMAPI.hBibliotheque, pszNom));
    return pfn != nullptr;
}

void OublieFonctions()
{
    stLiaisonMAPI& L = gstLiaisonMAPI;
    L.pfnInitialize = nullptr;
    L.pfnUninitialize = nullptr;
    L.pfnLogonEx = nullptr;
    L.pfnFreeProws = nullptr;
    L.pfnFreeBuffer = nullptr;
    L.pfnAllocateBuffer = nullptr;
}
} // namespace

int32_t bLieMAPI(CXError* pErreur)
{
    stLiaisonMAPI& L = gstLiaisonMAPI;
    if (L.bLie)
        return 1;
    // Starts at a value other than S_OK so that a missing library or export still hands a
    // non-success code to SetErreurSysteme.
    HRESULT nResultat = 1;
    if (L.hBibliotheque == nullptr)
        L.hBibliotheque = LoadLibraryW(u"CeMapi.dll");
    if (L.hBibliotheque != nullptr && bTrouve("MAPIInitialize", L.pfnInitialize) &&
        bTrouve("MAPIUninitialize", L.pfnUninitialize) && bTrouve("MAPILogonEx", L.pfnLogonEx) &&
        bTrouve("FreeProws", L.pfnFreeProws) && bTrouve("MAPIFreeBuffer", L.pfnFreeBuffer) &&
        bTrouve("MAPIAllocateBuffer", L.pfnAllocateBuffer))
    {
        nResultat = L.pfnInitialize(nullptr);
        if (nResultat == S_OK)
        {
            L.bLie = 1;
            return 1;
        }
    }
    OublieFonctions();
    if (pErreur != nullptr)
    {
        pErreur->SetErreur(ERREUR_MESS_LIAISON);
        pErreur->SetErreurSysteme(nResultat);
    }
    return 0;
}

void AjouteServiceMAPI()
{
    ++gstLiaisonMAPI.nServices;
}

void RetireServiceMAPI()
{
    stLiaisonMAPI& L = gstLiaisonMAPI;
    // Only the call that brings the count to zero or below unbinds; the reset keeps an unmatched
    // extra call from leaving the count negative.
    if (--L.nServices > 0)
        return;
    L.nServices = 0;
    if (L.bLie && L.pfnUninitialize != nullptr)
        L.pfnUninitialize();
    L.bLie = 0;
    OublieFonctions();
    if (L.hBibliotheque != nullptr)
        FreeLibrary(L.hBibliotheque);
    L.hBibliotheque = nullptr;
}
