// A failed call of the messaging library into an error object: the component's error (520034
// with the result, unless the caller names its own), the result as system code, and the
// library's own text of the failure when the interface can tell it.
#pragma once

#include "ErreursMessagerie.h"

#include <runtime/errors/CXError.h>

#include <platform/Mapi.h>

// Null interface: no text asked for. Any interface with GetLastError first after IUnknown.
void TexteEchecMAPI(CXError& Erreur, IMAPIProp* pInterface, HRESULT nResultat);

template <typename I, typename... T>
void RapporteEchecMAPI(CXError* pErreur, I* pInterface, HRESULT nResultat, uint32_t nIdErreur,
                       const T&... tab)
{
    if (pErreur == nullptr)
        return;
    if (nIdErreur != 0)
        pErreur->SetErreur(nIdErreur, tab...);
    else
        pErreur->SetErreur(ERREUR_MESS_APPEL_MAPI, static_cast<int32_t>(nResultat), 0);
    // Every interface of the library that has GetLastError declares it first after IUnknown.
    TexteEchecMAPI(*pErreur, reinterpret_cast<IMAPIProp*>(pInterface), nResultat);
}
