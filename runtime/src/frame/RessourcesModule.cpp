// The component module's own resources, loaded with the module handle kept at attach.
#include "runtime/frame/RessourcesModule.h"

#include "runtime/frame/ModuleComposante.h"

namespace
{
LPCWSTR pszId(uint32_t nId)
{
    // Only the low 16 bits are kept, as an integer resource id holds no more: 0x10005 and 5 load
    // the same resource.
    return MAKEINTRESOURCEW(nId & 0xFFFF);
}
} // namespace

HBITMAP hChargeBitmap(const char16_t* pszNom)
{
    // Every loader here reads from the module handle bAttacheModule stored, so resources come from
    // this component, not the host.
    return LoadBitmapW(gstModule.hModule, pszNom);
}

HBITMAP hChargeBitmap(uint32_t nId)
{
    // The id overloads only turn the number into a resource name and call the name overload.
    return hChargeBitmap(pszId(nId));
}

HICON hChargeIcone(const char16_t* pszNom)
{
    return LoadIconW(gstModule.hModule, pszNom);
}

HICON hChargeIcone(uint32_t nId)
{
    return hChargeIcone(pszId(nId));
}

HANDLE hChargeImage(const char16_t* pszNom, uint32_t nType, int32_t nLargeur, int32_t nHauteur,
                    uint32_t nDrapeaux)
{
    return LoadImageW(gstModule.hModule, pszNom, nType, nLargeur, nHauteur, nDrapeaux);
}

HANDLE hChargeImage(uint32_t nId, uint32_t nType, int32_t nLargeur, int32_t nHauteur,
                    uint32_t nDrapeaux)
{
    return hChargeImage(pszId(nId), nType, nLargeur, nHauteur, nDrapeaux);
}

HMENU hChargeMenu(const char16_t* pszNom)
{
    return LoadMenuW(gstModule.hModule, pszNom);
}

HMENU hChargeMenu(uint32_t nId)
{
    return hChargeMenu(pszId(nId));
}

bool bSupprimeObjet(HGDIOBJ hObjet)
{
    // True only when DeleteObject reports success.
    return DeleteObject(hObjet) != FALSE;
}

HINSTANCE hGetModule()
{
    // The handle bAttacheModule stored; DetacheModule leaves it in place.
    return gstModule.hModule;
}
