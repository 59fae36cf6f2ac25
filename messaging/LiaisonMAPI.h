// The module-wide binding of the device's messaging library: its handle and the six functions
// every other part of the component calls it through. Service objects count themselves in, so
// the binding stays while any of them lives.
#pragma once

#include <platform/Mapi.h>

#include <cstdint>

class CXError;

using PFN_MAPI_INITIALIZE = HRESULT (*)(LPVOID);
using PFN_MAPI_UNINITIALIZE = void (*)();
using PFN_MAPI_LOGON_EX = HRESULT (*)(ULONG_PTR, LPWSTR, LPWSTR, ULONG, LPMAPISESSION*);
using PFN_FREE_PROWS = void (*)(LPSRowSet);
using PFN_MAPI_FREE_BUFFER = ULONG (*)(LPVOID);
using PFN_MAPI_ALLOCATE_BUFFER = SCODE (*)(ULONG, LPVOID*);

struct stLiaisonMAPI
{
    HMODULE hBibliotheque = nullptr;
    int32_t bLie = 0;
    PFN_MAPI_INITIALIZE pfnInitialize = nullptr;
    PFN_MAPI_UNINITIALIZE pfnUninitialize = nullptr;
    PFN_MAPI_LOGON_EX pfnLogonEx = nullptr;
    PFN_FREE_PROWS pfnFreeProws = nullptr;
    PFN_MAPI_FREE_BUFFER pfnFreeBuffer = nullptr;
    PFN_MAPI_ALLOCATE_BUFFER pfnAllocateBuffer = nullptr;
    int32_t nServices = 0; // live service objects
};

extern stLiaisonMAPI gstLiaisonMAPI;

// Binds once: 1 when bound; 0 with 520165 and the system code on pErreur (when given).
int32_t bLieMAPI(CXError* pErreur);
// A service object's life: the last one to go unbinds and frees the library.
void AjouteServiceMAPI();
void RetireServiceMAPI();

// Blocks the library handed out; null is accepted.
inline void LibereMAPI(void* p)
{
    if (p != nullptr && gstLiaisonMAPI.pfnFreeBuffer != nullptr)
        gstLiaisonMAPI.pfnFreeBuffer(p);
}
inline void LibereLignesMAPI(SRowSet* p)
{
    if (p != nullptr && gstLiaisonMAPI.pfnFreeProws != nullptr)
        gstLiaisonMAPI.pfnFreeProws(p);
}
// A block the library may free: null when it refuses or is not bound.
inline void* pAlloueMAPI(ULONG nTaille)
{
    void* p = nullptr;
    if (gstLiaisonMAPI.pfnAllocateBuffer == nullptr ||
        gstLiaisonMAPI.pfnAllocateBuffer(nTaille, &p) != S_OK)
        return nullptr;
    return p;
}
