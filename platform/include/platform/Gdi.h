// Drawing objects made from a module's resources: bitmaps, icons and cursors, menus.
#pragma once

#include "platform/Resource.h"
#include "platform/Types.h"

// Handles name entries of the stand-in's object table; they are never addresses.
using HGDIOBJ = void*;
using HBITMAP = struct stHandleBitmap*;
using HICON = struct stHandleIcone*;
using HCURSOR = HICON;
using HMENU = struct stHandleMenu*;

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

#define MF_BYCOMMAND 0x0000
#define MF_STRING 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_CHECKED 0x0008
#define MF_POPUP 0x0010
#define MF_END 0x0080
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800

struct BITMAP
{
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

struct ICONINFO
{
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};

extern "C"
{
// Null module: the program. A malformed resource answers null with ERROR_INVALID_DATA; a missing
// one the resource lookup's error.
PLATFORM_API HBITMAP LoadBitmapW(HINSTANCE hModule, LPCWSTR pszNom);
// The icon of the group nearest the default icon size (32 x 32).
PLATFORM_API HICON LoadIconW(HINSTANCE hModule, LPCWSTR pszNom);
// Icons and cursors: the group's entry nearest cx x cy (0: 32), then the one with the most
// colours, then the first. Bitmaps keep their own size, and the flags are taken and not read:
// nothing is stretched or converted here.
PLATFORM_API HANDLE LoadImageW(HINSTANCE hModule, LPCWSTR pszNom, UINT nType, int cx, int cy,
                               UINT nDrapeaux);
PLATFORM_API HMENU LoadMenuW(HINSTANCE hModule, LPCWSTR pszNom);

// Bitmaps only; any other handle answers FALSE with ERROR_INVALID_HANDLE.
PLATFORM_API BOOL DeleteObject(HGDIOBJ hObjet);
// Icons and cursors.
PLATFORM_API BOOL DestroyIcon(HICON hIcone);
// The menu and every menu below it.
PLATFORM_API BOOL DestroyMenu(HMENU hMenu);

// A bitmap's BITMAP (bits per pixel of the resource it came from, no bits pointer): bytes
// written, or the size needed when pObjet is null; 0 on failure.
PLATFORM_API int GetObjectW(HGDIOBJ hObjet, int nTaille, LPVOID pObjet);
// Two new bitmaps the caller deletes: colour (bits per pixel of the image) and mask (1).
PLATFORM_API BOOL GetIconInfo(HICON hIcone, ICONINFO* pInfos);

PLATFORM_API int GetMenuItemCount(HMENU hMenu);
// 0xFFFFFFFF for a submenu or a bad position.
PLATFORM_API UINT GetMenuItemID(HMENU hMenu, int nPosition);
PLATFORM_API HMENU GetSubMenu(HMENU hMenu, int nPosition);
// MF_BYCOMMAND searches the submenus too. Characters copied (the text's length when the buffer is
// null), 0 when there is no such item.
PLATFORM_API int GetMenuStringW(HMENU hMenu, UINT nElement, LPWSTR pszTexte, int nCapacite,
                                UINT nDrapeaux);

// The stand-in's own: a bitmap's pixels, rows top-down, 0xAARRGGBB (alpha 0 for plain bitmaps);
// valid until the bitmap is deleted. Null for a bad handle.
PLATFORM_API const DWORD* PlatformPixelsBitmap(HBITMAP hBitmap);
}
