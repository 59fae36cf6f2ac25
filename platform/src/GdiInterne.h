// The stand-in's drawing objects and the table their handles name, for its own sources only.
#pragma once

#include "platform/Gdi.h"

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

using ObjetGdi = std::variant<std::monostate, stBitmap, stIcone, stMenu>;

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
