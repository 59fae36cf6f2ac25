// Menus from a module's menu templates, and the few questions asked of them.
#include "GdiInterne.h"
#include "Interne.h"
#include "RessourceInterne.h"
#include "platform/Error.h"

#include <algorithm>
#include <cstdint>

namespace
{
// Deeper than any real menu; keeps a hostile template from exhausting the stack.
constexpr int gnProfondeurMax = 16;

// A parsed menu item, with its submenu's items held by value until Enregistre turns them into
// handles.
struct stElementLu
{
    UINT nDrapeaux = 0;
    UINT nId = 0;
    std::u16string sTexte;
    std::vector<stElementLu> enfants;
};

// Reads 16-bit units up to a 0. Text that runs to the end of the bytes without one fails the whole
// template.
bool bLitTexte(CXLecteurOctets& lecteur, std::u16string& sTexte)
{
    uint16_t c = 0;
    while (lecteur.bLit16(c))
    {
        if (c == 0)
        {
            return true;
        }
        sTexte += static_cast<char16_t>(c);
    }
    return false;
}

// Items up to the one flagged MF_END. A submenu has no id: its items follow its text.
bool bLitElements(CXLecteurOctets& lecteur, int nProfondeur, std::vector<stElementLu>& elements)
{
    // The top level is depth 0, so at most 17 levels nest.
    if (nProfondeur > gnProfondeurMax)
    {
        return false;
    }
    for (;;)
    {
        uint16_t nOption = 0;
        uint16_t nId = 0;
        stElementLu element;
        // A plain item is option, id, then text. A popup has no id word, so its nId stays 0.
        if (!lecteur.bLit16(nOption) || ((nOption & MF_POPUP) == 0 && !lecteur.bLit16(nId)) ||
            !bLitTexte(lecteur, element.sTexte))
        {
            return false;
        }
        // A popup's items are read recursively right after its text, before the next sibling.
        if ((nOption & MF_POPUP) != 0 && !bLitElements(lecteur, nProfondeur + 1, element.enfants))
        {
            return false;
        }
        // MF_END only marks the last item of a level, so it is not kept.
        element.nDrapeaux = nOption & ~MF_END;
        element.nId = nId;
        // The template writes a separator as an empty item of id 0.
        if (element.nDrapeaux == 0 && nId == 0 && element.sTexte.empty())
        {
            element.nDrapeaux = MF_SEPARATOR;
        }
        elements.push_back(std::move(element));
        if ((nOption & MF_END) != 0)
        {
            return true;
        }
    }
}

void Detruit(HMENU hMenu)
{
    stMenu* pMenu = PlatformObjetDe<stMenu>(hMenu);
    if (pMenu == nullptr)
    {
        return;
    }
    // The items are moved out first, because removing the object destroys the stMenu and its
    // vector. Submenus are then destroyed recursively, and a handle already gone is skipped.
    const std::vector<stElementMenu> elements = std::move(pMenu->elements);
    PlatformRetireObjet(hMenu);
    for (const stElementMenu& element : elements)
    {
        Detruit(element.hSousMenu);
    }
}

// Submenus first, so that each menu holds its submenus' handles; on failure nothing stays.
HMENU Enregistre(std::vector<stElementLu>& lus)
{
    stMenu menu;
    std::vector<HMENU> sousMenus;
    // Reserved now, so that no allocation fails once a submenu is made.
    menu.elements.reserve(lus.size());
    sousMenus.reserve(lus.size());
    for (stElementLu& lu : lus)
    {
        stElementMenu element{lu.nDrapeaux, lu.nId, std::move(lu.sTexte), nullptr};
        if ((lu.nDrapeaux & MF_POPUP) != 0)
        {
            element.hSousMenu = Enregistre(lu.enfants);
            if (element.hSousMenu == nullptr)
            {
                // Stopping early leaves menu.elements shorter than lus, and that difference is the
                // failure test below.
                break;
            }
            sousMenus.push_back(element.hSousMenu);
        }
        menu.elements.push_back(std::move(element));
    }
    HMENU hMenu = menu.elements.size() == lus.size()
                      ? static_cast<HMENU>(PlatformAjouteObjet(std::move(menu)))
                      : nullptr;
    if (hMenu == nullptr)
    {
        // Submenus already made are destroyed, each with its own submenus, so a failed load leaves
        // no menu behind.
        for (HMENU hSousMenu : sousMenus)
        {
            Detruit(hSousMenu);
        }
    }
    return hMenu;
}

// Searches depth-first in item order and returns the first match. Items with a submenu are never
// matched by id, only searched.
const stElementMenu* ElementParId(const stMenu& menu, UINT nId)
{
    for (const stElementMenu& element : menu.elements)
    {
        if (element.hSousMenu == nullptr && element.nId == nId)
        {
            return &element;
        }
        const stMenu* pSousMenu = PlatformObjetDe<stMenu>(element.hSousMenu);
        const stElementMenu* pTrouve =
            pSousMenu != nullptr ? ElementParId(*pSousMenu, nId) : nullptr;
        if (pTrouve != nullptr)
        {
            return pTrouve;
        }
    }
    return nullptr;
}

const stElementMenu* ElementA(const stMenu& menu, int nPosition)
{
    // Returns null for a negative or past-the-end position.
    return nPosition >= 0 && static_cast<size_t>(nPosition) < menu.elements.size()
               ? &menu.elements[static_cast<size_t>(nPosition)]
               : nullptr;
}
} // namespace

HMENU LoadMenuW(HINSTANCE hModule, LPCWSTR pszNom)
{
    try
    {
        const uint8_t* pOctets = nullptr;
        size_t nTaille = 0;
        if (!PlatformOctetsRessource(hModule, pszNom, RT_MENU, pOctets, nTaille))
        {
            return nullptr;
        }
        // Header: version 0, then the bytes between the header and the first item.
        CXLecteurOctets lecteur(pOctets, nTaille);
        uint16_t nVersion = 1;
        uint16_t nDecalage = 0;
        std::vector<stElementLu> elements;
        // nDecalage bytes are skipped to reach the first item.
        if (!lecteur.bLit16(nVersion) || !lecteur.bLit16(nDecalage) || nVersion != 0 ||
            !lecteur.bSaute(nDecalage) || !bLitElements(lecteur, 0, elements))
        {
            return Echec(ERROR_INVALID_DATA, HMENU{});
        }
        // The whole tree is registered under one hold of the lock.
        std::lock_guard verrou(PlatformVerrouObjets());
        return Enregistre(elements);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HMENU{});
    }
}

BOOL DestroyMenu(HMENU hMenu)
{
    std::lock_guard verrou(PlatformVerrouObjets());
    if (PlatformObjetDe<stMenu>(hMenu) == nullptr)
    {
        return Echec(ERROR_INVALID_HANDLE, FALSE);
    }
    Detruit(hMenu);
    return TRUE;
}

int GetMenuItemCount(HMENU hMenu)
{
    std::lock_guard verrou(PlatformVerrouObjets());
    const stMenu* pMenu = PlatformObjetDe<stMenu>(hMenu);
    // Returns -1 for an unknown handle.
    return pMenu != nullptr ? static_cast<int>(pMenu->elements.size())
                            : Echec(ERROR_INVALID_HANDLE, -1);
}

UINT GetMenuItemID(HMENU hMenu, int nPosition)
{
    std::lock_guard verrou(PlatformVerrouObjets());
    const stMenu* pMenu = PlatformObjetDe<stMenu>(hMenu);
    if (pMenu == nullptr)
    {
        return Echec(ERROR_INVALID_HANDLE, UINT{0xFFFFFFFF});
    }
    const stElementMenu* pElement = ElementA(*pMenu, nPosition);
    // 0xFFFFFFFF answers both a position out of range and an item that opens a submenu, the latter
    // with no error set.
    return pElement != nullptr && pElement->hSousMenu == nullptr ? pElement->nId : 0xFFFFFFFF;
}

HMENU GetSubMenu(HMENU hMenu, int nPosition)
{
    std::lock_guard verrou(PlatformVerrouObjets());
    const stMenu* pMenu = PlatformObjetDe<stMenu>(hMenu);
    if (pMenu == nullptr)
    {
        return Echec(ERROR_INVALID_HANDLE, HMENU{});
    }
    const stElementMenu* pElement = ElementA(*pMenu, nPosition);
    // Null answers both a position out of range and a plain item, with no error set.
    return pElement != nullptr ? pElement->hSousMenu : nullptr;
}

int GetMenuStringW(HMENU hMenu, UINT nElement, LPWSTR pszTexte, int nCapacite, UINT nDrapeaux)
{
    try
    {
        std::lock_guard verrou(PlatformVerrouObjets());
        const stMenu* pMenu = PlatformObjetDe<stMenu>(hMenu);
        if (pMenu == nullptr)
        {
            return Echec(ERROR_INVALID_HANDLE, 0);
        }
        const stElementMenu* pElement =
            (nDrapeaux & MF_BYPOSITION) != 0
                ? ElementA(*pMenu, nElement <= 0x7FFFFFFF ? static_cast<int>(nElement) : -1)
                : ElementParId(*pMenu, nElement);
        if (pElement == nullptr)
        {
            // An item not found returns 0 with no error set.
            return 0;
        }
        const std::u16string& sTexte = pElement->sTexte;
        if (pszTexte == nullptr)
        {
            // A null buffer gets the text length in 16-bit units, without the terminator.
            return static_cast<int>(sTexte.size());
        }
        if (nCapacite <= 0)
        {
            return 0;
        }
        // One unit is kept for the terminator. For example, "Open" with capacity 3 copies "Op" and
        // returns 2.
        const size_t nCopie = std::min(sTexte.size(), static_cast<size_t>(nCapacite) - 1);
        sTexte.copy(pszTexte, nCopie);
        pszTexte[nCopie] = 0;
        return static_cast<int>(nCopie);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, 0);
    }
}
