// Class identifier of a text.
#include "ResolutionClasse.h"

#include <platform/Error.h>
#include <platform/Registry.h>

#include <cstring>
#include <initializer_list>
#include <string>

HRESULT hrClasseDeTexte(const char16_t* pszTexte, CLSID* pClsid)
{
    if (pszTexte == nullptr)
        return E_INVALIDARG;
    const size_t nLongueur = std::char_traits<char16_t>::length(pszTexte);
    // A text of 201 characters still fits in szNom with its terminator. Texts of 202 or more are
    // refused before any lookup.
    if (nLongueur > LONGUEUR_NOM_CLASSE)
        return CO_E_CLASSSTRING;
    char16_t szNom[LONGUEUR_NOM_CLASSE + 1];
    std::memcpy(szNom, pszTexte, sizeof(char16_t) * (nLongueur + 1));
    if (SUCCEEDED(CLSIDFromProgID(szNom, pClsid)))
        return S_OK;

    HKEY hCle = nullptr;
    // When the ProgID lookup fails, a key of that name with a CurVer subkey gives, in its default
    // value, the name to try instead. Without CurVer, the same name is tried a second time.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, pszTexte, 0, KEY_READ, &hCle) == ERROR_SUCCESS)
    {
        HKEY hCourant = nullptr;
        if (RegOpenKeyExW(hCle, u"CurVer", 0, KEY_READ, &hCourant) == ERROR_SUCCESS)
        {
            char16_t szCourant[LONGUEUR_NOM_CLASSE + 1] = {};
            DWORD nType = 0;
            DWORD nOctets = sizeof(char16_t) * LONGUEUR_NOM_CLASSE;
            if (RegQueryValueExW(hCourant, nullptr, nullptr, &nType,
                                 reinterpret_cast<BYTE*>(szCourant), &nOctets) == ERROR_SUCCESS &&
                nType == REG_SZ)
            {
                std::memcpy(szNom, szCourant, sizeof szNom);
                szNom[LONGUEUR_NOM_CLASSE] = 0;
            }
            RegCloseKey(hCourant);
        }
        RegCloseKey(hCle);
        if (SUCCEEDED(CLSIDFromProgID(szNom, pClsid)))
            return S_OK;
    }
    // Last, the name is read as a CLSID text. If CurVer was read, this is the CurVer text rather
    // than the input.
    return CLSIDFromString(szNom, pClsid);
}
