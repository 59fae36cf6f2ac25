// Test component with resources, attached by the frame like any other component.
#include "ModuleRessources.h"
#include "FixturesRessources.h"

#include <runtime/frame/Export.h>
#include <runtime/frame/ProfilComposante.h>
#include <runtime/frame/RessourcesModule.h>

#include <iterator>

// The profile the frame reads to attach this component like any other.
const stProfilComposante gstProfilComposante = {
    .nNumero = 97,
    .nValeur = 1,
    .nDisposition = 5,
    .pszNomCourt = u"QZRess",
    .pszNomComposante = u"MODULERESSOURCES.DLL",
    .pszVersion = u"14.00Zx",
    .tabDescription = {u"Ressources", u"Resources"},
};

namespace
{
// 3 x 2, 24 bits, rows padded to 12 bytes.
const Octets gBitmap = Dib(3, 2, 24, {}, Octets(24, 0x80));
// The group's last numbers, 11 and 12, are the RT_ICON ids that the table below registers. Its
// third numbers, 4 and 8, match the second argument of the image each entry names.
const Octets gGroupe = Groupe(true, {{16, 16, 4, 11}, {32, 32, 8, 12}});
const Octets gIcone16 = ImageIcone(16, 4);
const Octets gIcone32 = ImageIcone(32, 8);
// Menu items 201 and 202 follow the "Fichier" entry.
const Octets gMenu = Menu({{0x10, 0, u"Fichier"}, {0x80, 201, u"Quitter"}, {0x80, 202, u"Aide"}});
// This block is TAILLE_CHEMINS_MODULE zero bytes.
const Octets gChemins(TAILLE_CHEMINS_MODULE, 0);

// The same bitmap is registered twice, once under a name and once under a numeric id, so both ways
// of looking it up find the same data.
const stRessourceModule gtabRessources[] = {
    Ligne(RT_BITMAP, NOM_BITMAP_MODULE, gBitmap),
    Ligne(RT_BITMAP, MAKEINTRESOURCEW(ID_BITMAP_MODULE), gBitmap),
    Ligne(RT_GROUP_ICON, MAKEINTRESOURCEW(ID_ICONE_MODULE), gGroupe),
    Ligne(RT_ICON, MAKEINTRESOURCEW(11), gIcone16),
    Ligne(RT_ICON, MAKEINTRESOURCEW(12), gIcone32),
    Ligne(RT_MENU, MAKEINTRESOURCEW(ID_MENU_MODULE), gMenu),
    Ligne(TYPE_CHEMINS_MODULE, MAKEINTRESOURCEW(ID_CHEMINS_MODULE), gChemins),
};

// This static object hands the table over when the module initialises, before any lookup.
// std::size passes the count of 7 entries.
const struct stDeclarationRessources
{
    stDeclarationRessources()
    {
        DeclareRessourcesModule(gtabRessources, static_cast<DWORD>(std::size(gtabRessources)));
    }
} gDeclarationRessources;

// Each static_cast picks one overload of an overloaded function so that the table stores its
// pointer. The order of the entries must follow the fields of stFonctionsRessources.
const stFonctionsRessources gFonctions = {
    hGetModule,
    static_cast<HBITMAP (*)(const char16_t*)>(hChargeBitmap),
    static_cast<HBITMAP (*)(uint32_t)>(hChargeBitmap),
    static_cast<HICON (*)(uint32_t)>(hChargeIcone),
    static_cast<HANDLE (*)(uint32_t, uint32_t, int32_t, int32_t, uint32_t)>(hChargeImage),
    static_cast<HMENU (*)(uint32_t)>(hChargeMenu),
    bSupprimeObjet,
};
} // namespace

// Returns the address of a static table, which stays valid as long as the module is loaded.
QZ_EXPORT const stFonctionsRessources* ModuleRessourcesFonctions()
{
    return &gFonctions;
}
