// Fuzz target of the resource loaders: any bytes as a bitmap, a menu template, a string block,
// and split in two, as an icon or cursor group and the image its entries name (id 1).
//
// Input: one control byte (bits 0-5: size asked of the icon, 0 for the default; bit 6: a cursor
// instead), one byte giving the group's length, then the bytes.
#include "platform/Resource.h"
#include "platform/Error.h"
#include "platform/Gdi.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace
{
// The program's resources, pointed at each input's bytes in turn.
stRessourceModule gtabRessources[] = {
    {RT_BITMAP, MAKEINTRESOURCEW(1), nullptr, 0},
    {RT_MENU, MAKEINTRESOURCEW(1), nullptr, 0},
    {RT_STRING, MAKEINTRESOURCEW(1), nullptr, 0},
    {RT_GROUP_ICON, MAKEINTRESOURCEW(1), nullptr, 0},
    {RT_ICON, MAKEINTRESOURCEW(1), nullptr, 0},
    {RT_GROUP_CURSOR, MAKEINTRESOURCEW(1), nullptr, 0},
    {RT_CURSOR, MAKEINTRESOURCEW(1), nullptr, 0},
};

const struct stDeclaration
{
    stDeclaration()
    {
        DeclareRessourcesModule(gtabRessources, static_cast<DWORD>(std::size(gtabRessources)));
    }
} gDeclaration;

// Keeps the pixel reads from being optimised away.
volatile DWORD gnPuits = 0;

void Verifie(bool bCondition)
{
    if (!bCondition)
    {
        std::abort();
    }
}

void Pose(LPCWSTR pszType, const std::vector<uint8_t>& octets)
{
    for (stRessourceModule& ligne : gtabRessources)
    {
        if (ligne.pszType == pszType)
        {
            ligne.pDonnees = octets.data();
            ligne.nTaille = static_cast<DWORD>(octets.size());
        }
    }
}

// Every pixel is read, so that a short pixel copy shows; a bitmap never holds more pixels than
// its bytes can describe.
void VerifieBitmap(HBITMAP hBitmap, size_t nOctets)
{
    BITMAP infos{};
    Verifie(GetObjectW(hBitmap, sizeof(infos), &infos) == static_cast<int>(sizeof(infos)));
    Verifie(infos.bmWidth > 0 && infos.bmHeight > 0);
    Verifie(static_cast<uint64_t>(infos.bmWidth) * static_cast<uint64_t>(infos.bmHeight) *
                infos.bmBitsPixel <=
            uint64_t{nOctets} * 8);
    const DWORD* pPixels = PlatformPixelsBitmap(hBitmap);
    DWORD nCumul = 0;
    for (size_t i = 0; i < static_cast<size_t>(infos.bmWidth) * static_cast<size_t>(infos.bmHeight);
         ++i)
    {
        nCumul ^= pPixels[i];
    }
    gnPuits = nCumul;
    Verifie(DeleteObject(hBitmap));
}

void ParcourtMenu(HMENU hMenu)
{
    const int nElements = GetMenuItemCount(hMenu);
    Verifie(nElements > 0);
    for (int i = 0; i < nElements; ++i)
    {
        const int nLongueur =
            GetMenuStringW(hMenu, static_cast<UINT>(i), nullptr, 0, MF_BYPOSITION);
        std::vector<char16_t> texte(static_cast<size_t>(nLongueur) + 1);
        Verifie(GetMenuStringW(hMenu, static_cast<UINT>(i), texte.data(), nLongueur + 1,
                               MF_BYPOSITION) == nLongueur);
        Verifie(texte[static_cast<size_t>(nLongueur)] == 0);
        HMENU hSousMenu = GetSubMenu(hMenu, i);
        Verifie((hSousMenu != nullptr) ==
                (GetMenuItemID(hMenu, i) == 0xFFFFFFFF && GetMenuItemCount(hSousMenu) > 0));
        if (hSousMenu != nullptr)
        {
            ParcourtMenu(hSousMenu);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 2)
    {
        return 0;
    }
    const int nCote = pDonnees[0] & 0x3F;
    const bool bCurseur = (pDonnees[0] & 0x40) != 0;
    const size_t nGroupe = std::min<size_t>(pDonnees[1], nTaille - 2);
    // Each part in a block of its exact size, so that reading past one is caught.
    const std::vector<uint8_t> tout(pDonnees + 2, pDonnees + nTaille);
    const std::vector<uint8_t> groupe(tout.begin(), tout.begin() + static_cast<long>(nGroupe));
    const std::vector<uint8_t> image(tout.begin() + static_cast<long>(nGroupe), tout.end());
    for (LPCWSTR pszType : {RT_BITMAP, RT_MENU, RT_STRING})
    {
        Pose(pszType, tout);
    }
    Pose(bCurseur ? RT_GROUP_CURSOR : RT_GROUP_ICON, groupe);
    Pose(bCurseur ? RT_CURSOR : RT_ICON, image);

    if (HBITMAP hBitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(1)))
    {
        VerifieBitmap(hBitmap, tout.size());
    }
    else
    {
        Verifie(GetLastError() == ERROR_INVALID_DATA);
    }

    auto hIcone = static_cast<HICON>(LoadImageW(
        nullptr, MAKEINTRESOURCEW(1), bCurseur ? IMAGE_CURSOR : IMAGE_ICON, nCote, nCote, 0));
    if (hIcone != nullptr)
    {
        ICONINFO infos{};
        Verifie(GetIconInfo(hIcone, &infos) != FALSE);
        VerifieBitmap(infos.hbmColor, image.size());
        VerifieBitmap(infos.hbmMask, image.size());
        Verifie(DestroyIcon(hIcone));
    }

    if (HMENU hMenu = LoadMenuW(nullptr, MAKEINTRESOURCEW(1)))
    {
        ParcourtMenu(hMenu);
        Verifie(DestroyMenu(hMenu));
    }
    else
    {
        Verifie(GetLastError() == ERROR_INVALID_DATA);
    }

    for (UINT nId = 0; nId < 16; ++nId)
    {
        char16_t acTexte[8];
        const int n = LoadStringW(nullptr, nId, acTexte, 8);
        Verifie(n >= 0 && n < 8 && acTexte[n] == 0);
    }
    return 0;
}
