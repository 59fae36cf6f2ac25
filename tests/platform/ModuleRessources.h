// Resources of the test component ModuleRessources, and the runtime functions it lends the tests.
#pragma once

#include <platform/Gdi.h>

#include <cstdint>

// The bitmap can be looked up by this text through pfnBitmapNom, or by ID_BITMAP_MODULE through
// pfnBitmapId.
constexpr const char16_t* NOM_BITMAP_MODULE = u"Drapeau";
constexpr uint16_t ID_BITMAP_MODULE = 301;
constexpr uint16_t ID_ICONE_MODULE = 302;
constexpr uint16_t ID_MENU_MODULE = 303;
constexpr const char16_t* TYPE_CHEMINS_MODULE = u"FILEPATH";
constexpr uint16_t ID_CHEMINS_MODULE = 109;
constexpr uint32_t TAILLE_CHEMINS_MODULE = 720;

using PFN_CHARGE_IMAGE = HANDLE (*)(uint32_t nId, uint32_t nType, int32_t nLargeur,
                                    int32_t nHauteur, uint32_t nDrapeaux);

// Function table the export declared below hands out as a const pointer; a test calls these
// pointers instead of linking the functions itself.
struct stFonctionsRessources
{
    HINSTANCE (*pfnModule)();
    HBITMAP (*pfnBitmapNom)(const char16_t* pszNom);
    HBITMAP (*pfnBitmapId)(uint32_t nId);
    HICON (*pfnIconeId)(uint32_t nId);
    // Takes the resource number, the image type, the wanted width and height, and flags, in that
    // order.
    PFN_CHARGE_IMAGE pfnImageId;
    HMENU (*pfnMenuId)(uint32_t nId);
    bool (*pfnSupprimeObjet)(HGDIOBJ hObjet);
};

// Export "ModuleRessourcesFonctions".
using PFN_FONCTIONS_RESSOURCES = const stFonctionsRessources* (*)();
