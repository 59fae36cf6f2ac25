// Drawing objects made from a module's resources (bitmaps, icons and cursors, menus), and drawing:
// device contexts over windows or bitmaps, pens, fonts, lines, inversions, text and images.
#pragma once

#include "platform/Resource.h"
#include "platform/Types.h"

// Handles name entries of the stand-in's object table; they are never addresses.
using HGDIOBJ = void*;
using HBITMAP = struct stHandleBitmap*;
using HICON = struct stHandleIcone*;
using HCURSOR = HICON;
using HMENU = struct stHandleMenu*;
using HDC = struct stHandleContexte*;
using HPEN = struct stHandleStylo*;
using HFONT = struct stHandlePolice*;
using HPALETTE = struct stHandlePalette*;
// 0x00BBGGRR.
using COLORREF = DWORD;

#define RGB(r, g, b) (static_cast<COLORREF>((r) | ((g) << 8) | ((b) << 16)))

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

struct POINT
{
    LONG x;
    LONG y;
};

struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

#define LF_FACESIZE 32

struct LOGFONTW
{
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};

#define SYSTEM_FONT 13

#define FW_NORMAL 400
#define FW_BOLD 700

#define PS_SOLID 0
#define PS_NULL 5

#define TRANSPARENT 1
#define OPAQUE 2

#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
#define SRCCOPY 0x00CC0020

#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define LOGPIXELSX 88
#define LOGPIXELSY 90

#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_NOCLIP 0x0100
#define DT_CALCRECT 0x0400

#define BI_RGB 0
#define DIB_RGB_COLORS 0

struct BITMAPINFOHEADER
{
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD
{
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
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

// Bitmaps, pens and fonts; any other handle answers FALSE with ERROR_INVALID_HANDLE. A context
// whose bitmap, pen or font is deleted draws nothing with it.
PLATFORM_API BOOL DeleteObject(HGDIOBJ hObjet);
// Icons and cursors.
PLATFORM_API BOOL DestroyIcon(HICON hIcone);
// The menu and every menu below it.
PLATFORM_API BOOL DestroyMenu(HMENU hMenu);

// A bitmap's BITMAP (bits per pixel of the resource it came from, no bits pointer) or a font's
// LOGFONTW: bytes written, or the size needed when pObjet is null; 0 on failure.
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

// Device contexts. A window's context (GetDC, BeginPaint in Window.h) draws into the window's
// surface, a bitmap of its size; a memory context into the bitmap selected into it (nothing is
// drawn before one is). Every context starts with a black solid pen one pixel wide, the default
// font (8 points Liberation Sans), black text on an opaque white background. Drawing outside the
// target is clipped. A bad context answers the failure value with ERROR_INVALID_HANDLE.
PLATFORM_API HDC CreateCompatibleDC(HDC hContexte);
PLATFORM_API BOOL DeleteDC(HDC hContexte);
// A 32-bit bitmap, black; width and height from 1 to 8192 (else ERROR_INVALID_PARAMETER).
PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC hContexte, int nLargeur, int nHauteur);
// Bitmaps (memory contexts only, one context at a time), pens and fonts; answers the object it
// replaces, null on failure.
PLATFORM_API HGDIOBJ SelectObject(HDC hContexte, HGDIOBJ hObjet);
// LOGPIXELSX/Y 96, HORZRES/VERTRES of the screen (window contexts) or the bitmap, BITSPIXEL 32;
// anything else 0.
PLATFORM_API int GetDeviceCaps(HDC hContexte, int nIndex);

// DSTINVERT, BLACKNESS and WHITENESS; any other operation is ERROR_INVALID_PARAMETER.
PLATFORM_API BOOL PatBlt(HDC hContexte, int x, int y, int nLargeur, int nHauteur, DWORD nOperation);
// PS_SOLID (a square nib of the pen's width, at least 1) and PS_NULL; other styles draw solid.
PLATFORM_API HPEN CreatePen(int nStyle, int nLargeur, COLORREF nCouleur);
// Segments between the points with the selected pen, the last point not drawn; at least 2 points.
PLATFORM_API BOOL Polyline(HDC hContexte, const POINT* pPoints, int nPoints);
// 32-bit top-down or bottom-up BI_RGB bits only, SRCCOPY, scaled by the nearest pixel; the fourth
// byte is not drawn. Answers the rows drawn, 0 on failure.
PLATFORM_API int StretchDIBits(HDC hContexte, int xDest, int yDest, int nLargeurDest,
                               int nHauteurDest, int xSource, int ySource, int nLargeurSource,
                               int nHauteurSource, const void* pBits, const BITMAPINFO* pInfos,
                               UINT nUsage, DWORD nOperation);

// Faces: "Arial" (or empty) and every face not known here is Liberation Sans, "Courier New"
// Liberation Mono, "Times New Roman" Liberation Serif; weight 600 or more is bold. A negative
// height is the character height in pixels, a positive one the cell height, 0 the default.
PLATFORM_API HFONT CreateFontIndirectW(const LOGFONTW* pPolice);
// SYSTEM_FONT: a font of the default face, 8 points, never deleted (DeleteObject answers TRUE
// and keeps it); any other index null with ERROR_INVALID_PARAMETER.
PLATFORM_API HGDIOBJ GetStockObject(int nIndex);
// The colours in force; CLR_INVALID (0xFFFFFFFF) for a bad context.
PLATFORM_API COLORREF GetTextColor(HDC hContexte);
PLATFORM_API COLORREF GetBkColor(HDC hContexte);
// Previous value each.
PLATFORM_API COLORREF SetTextColor(HDC hContexte, COLORREF nCouleur);
PLATFORM_API COLORREF SetBkColor(HDC hContexte, COLORREF nCouleur);
PLATFORM_API int SetBkMode(HDC hContexte, int nMode);
// nLongueur -1: up to the terminator. Lines break at CR LF (or either alone) unless
// DT_SINGLELINE; with DT_WORDBREAK also between words where a line would pass the right edge (a
// word longer than the width keeps its line). DT_LEFT, DT_CENTER or DT_RIGHT within the
// rectangle; clipped to it unless DT_NOCLIP; DT_CALCRECT draws nothing and sets the rectangle's
// right and bottom to what the text needs. Answers the height of the text, 0 on failure
// (ERROR_FILE_NOT_FOUND when the font's file is missing).
PLATFORM_API int DrawTextW(HDC hContexte, LPCWSTR pszTexte, int nLongueur, RECT* pRect,
                           UINT nFormat);

// The stand-in's own: a bitmap's pixels, rows top-down, 0xAARRGGBB (alpha 0 for plain bitmaps);
// valid until the bitmap is deleted. Null for a bad handle.
PLATFORM_API const DWORD* PlatformPixelsBitmap(HBITMAP hBitmap);
// The stand-in's own: writes a bitmap as an 8-bit RGB PNG picture at a path of this machine.
PLATFORM_API BOOL PlatformSauvePng(HBITMAP hBitmap, const char* pszChemin);
}
