// The stand-in's drawing objects and the table their handles name, for its own sources only.
#pragma once

#include "platform/Gdi.h"
#include "platform/Window.h"

#include <mutex>
#include <string>
#include <variant>
#include <vector>

struct stBitmap
{
    LONG nLargeur = 0;
    LONG nHauteur = 0;
    WORD nBits = 0;
    std::vector<DWORD> pixels; // top-down, 0xAARRGGBB
};

struct stIcone
{
    bool bIcone = true;
    DWORD nXPoint = 0; // hot spot
    DWORD nYPoint = 0;
    stBitmap Couleur;
    stBitmap Masque;
};

struct stElementMenu
{
    UINT nDrapeaux = 0;
    UINT nId = 0;
    std::u16string sTexte;
    HMENU hSousMenu = nullptr;
};

struct stMenu
{
    std::vector<stElementMenu> elements;
};

struct stStylo
{
    int nStyle = PS_SOLID;
    int nLargeur = 1;
    COLORREF nCouleur = 0;
};

struct stPolice
{
    LOGFONTW police{};
};

// A device context: over a window's surface (hFenetre) or over the bitmap selected into it.
// Handles of objects that are deleted while selected name nothing afterwards: drawing through
// them then draws nothing.
struct stContexte
{
    HWND hFenetre = nullptr;
    HBITMAP hBitmap = nullptr;
    HPEN hStylo = nullptr;
    HFONT hPolice = nullptr;
    COLORREF nCouleurTexte = 0;
    COLORREF nCouleurFond = 0x00FFFFFF;
    int nModeFond = OPAQUE;
};

using ObjetGdi =
    std::variant<std::monostate, stBitmap, stIcone, stMenu, stStylo, stPolice, stContexte>;

// Held around every use of the objects; a thread may take it again.
std::recursive_mutex& PlatformVerrouObjets();
// Null (ERROR_NOT_ENOUGH_MEMORY) when the table is full.
HGDIOBJ PlatformAjouteObjet(ObjetGdi&& objet);
// The object a live handle names, null else; valid while the lock is held.
ObjetGdi* PlatformObjet(HGDIOBJ hObjet);
// Destroys the object of a live handle; the handle then names nothing, even once its slot
// serves again.
void PlatformRetireObjet(HGDIOBJ hObjet);

template <typename T> T* PlatformObjetDe(HGDIOBJ hObjet)
{
    ObjetGdi* pObjet = PlatformObjet(hObjet);
    return pObjet != nullptr ? std::get_if<T>(pObjet) : nullptr;
}

// What the drawing sources share; the objects' lock is held around each of these.
// A pixel of a bitmap (0x00RRGGBB) from a COLORREF (0x00BBGGRR).
inline DWORD PlatformPixelCouleur(COLORREF nCouleur)
{
    return (nCouleur & 0xFF) << 16 | (nCouleur & 0xFF00) | (nCouleur >> 16 & 0xFF);
}
// The bitmap a context draws into; null when it has none (or it was deleted).
stBitmap* PlatformCibleContexte(const stContexte& contexte);
// The font a context draws with: the selected one, else the default.
LOGFONTW PlatformPoliceContexte(const stContexte& contexte);
// Objects every context starts with: never deleted.
bool PlatformObjetInitial(HGDIOBJ hObjet);
// The screen's resolution (LOGPIXELSX/Y).
constexpr int PLATFORM_POINTS_POUCE = 96;
