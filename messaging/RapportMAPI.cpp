/*
 * Stores the result as a system error, then attaches the library's own text for it when
 * GetLastError gives a non-empty one; that text is freed either way.
 */
#include "RapportMAPI.h"

#include "LiaisonMAPI.h"

void TexteEchecMAPI(CXError& Erreur, IMAPIProp* pInterface, HRESULT nResultat)
{
    Erreur.SetErreurSysteme(nResultat);
    if (pInterface == nullptr)
        return;
    MAPIERROR* pTexte = nullptr;
    if (pInterface->GetLastError(nResultat, MAPI_UNICODE, &pTexte) == S_OK && pTexte != nullptr &&
        pTexte->lpszError != nullptr && pTexte->lpszError[0] != 0)
        Erreur.SetMessageSysteme(nResultat, u"%1", pTexte->lpszError);
    LibereMAPI(pTexte);
}
