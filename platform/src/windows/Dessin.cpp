// Device contexts over window surfaces and bitmaps, pens, inversions, lines and images, and the
// PNG writer tests save surfaces with. Every drawing is clipped to its target bitmap.
#include "FenetreInterne.h"
#include "GdiInterne.h"
#include "Interne.h"
#include "platform/Window.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

namespace
{
// Largest side, in pixels, of any bitmap made here: window surfaces are clamped to it, and
// CreateCompatibleBitmap and StretchDIBits refuse anything larger.
constexpr LONG gnTailleBitmapMax = 8192;

// Screen size set by PlatformFixeEcran, where zero means unset and GetSystemMetrics then answers
// 240 by 320. The values are atomic, so readers take no lock.
std::atomic<int> gnLargeurEcran{0};
std::atomic<int> gnHauteurEcran{0};

// Window surfaces by window; under the objects' lock.
std::map<HWND, HBITMAP>& Surfaces()
{
    // Made once and never destroyed, so the map is still usable from code that runs during static
    // destruction.
    static auto* pSurfaces = new std::map<HWND, HBITMAP>;
    return *pSurfaces;
}

// Objects every new context starts with; never deleted.
struct stObjetsInitiaux
{
    HBITMAP hBitmap;
    HPEN hStylo;
    // The stock SYSTEM_FONT.
    HFONT hPoliceSysteme;
};

const stObjetsInitiaux& ObjetsInitiaux()
{
    // Built once, on the first call, under the language's guarantee for local statics. The 1x1,
    // 1-bit bitmap is what a memory context from CreateCompatibleDC holds until a bitmap is
    // selected. The default pen is a value-initialised stStylo. If PLATFORM_POINTS_POUCE were 96,
    // the font height would be -(768 + 36) / 72 = -11, where adding 36 rounds to the nearest point
    // and the negative sign asks for an em size.
    static const stObjetsInitiaux objets = [] {
        stBitmap bitmap;
        bitmap.nLargeur = 1;
        bitmap.nHauteur = 1;
        bitmap.nBits = 1;
        bitmap.pixels.assign(1, 0);
        stPolice systeme;
        // 8 points at the screen's resolution.
        systeme.police.lfHeight = -(8 * PLATFORM_POINTS_POUCE + 36) / 72;
        systeme.police.lfWeight = FW_NORMAL;
        // std::end takes in the literal's terminating zero, so the copied name is terminated.
        // FichierPolice sends this name, like any name other than Courier New or Times New Roman,
        // to LiberationSans.
        const char16_t szFace[] = u"Tahoma";
        std::copy(std::begin(szFace), std::end(szFace), systeme.police.lfFaceName);
        return stObjetsInitiaux{static_cast<HBITMAP>(PlatformAjouteObjet(std::move(bitmap))),
                                static_cast<HPEN>(PlatformAjouteObjet(stStylo{})),
                                static_cast<HFONT>(PlatformAjouteObjet(std::move(systeme)))};
    }();
    return objets;
}

// Compares against the three handles that ObjetsInitiaux makes, and makes them if this is the
// first call.
bool bInitial(HGDIOBJ hObjet)
{
    const stObjetsInitiaux& objets = ObjetsInitiaux();
    return hObjet == objets.hBitmap || hObjet == objets.hStylo || hObjet == objets.hPoliceSysteme;
}

// Pixels are 0x00RRGGBB, zeroed to black, row-major with no padding, so pixel (x, y) sits at y *
// nLargeur + x, which is how every drawing call here indexes them. The size_t product keeps the
// count exact: at the 8192 limit it is 67,108,864 pixels.
stBitmap NouveauBitmap(LONG nLargeur, LONG nHauteur)
{
    stBitmap bitmap;
    bitmap.nLargeur = nLargeur;
    bitmap.nHauteur = nHauteur;
    bitmap.nBits = 32;
    bitmap.pixels.assign(static_cast<size_t>(nLargeur) * static_cast<size_t>(nHauteur), 0);
    return bitmap;
}

// The surface of a window of this process, made or remade at the window's size.
HBITMAP hSurface(HWND hFenetre)
{
    // The window must have a procedure known to PlatformProcedureFenetre and a readable rectangle;
    // otherwise the answer is a null bitmap with ERROR_INVALID_WINDOW_HANDLE.
    DWORD nThread = 0;
    RECT rect{};
    if (PlatformProcedureFenetre(hFenetre, nThread) == nullptr || !GetWindowRect(hFenetre, &rect))
    {
        return Echec(ERROR_INVALID_WINDOW_HANDLE, HBITMAP{});
    }
    // An empty or inverted window rectangle still gets a 1-pixel side, for example width -5
    // becomes 1, and sides past 8192 are cut to 8192.
    const LONG nLargeur = std::clamp<LONG>(rect.right - rect.left, 1, gnTailleBitmapMax);
    const LONG nHauteur = std::clamp<LONG>(rect.bottom - rect.top, 1, gnTailleBitmapMax);
    std::lock_guard verrou(PlatformVerrouObjets());
    // operator[] inserts a null handle the first time a window is seen, and the null check below
    // then makes its bitmap. When the size changes, the old bitmap is dropped and a fresh black
    // one is made, so the earlier contents are lost.
    HBITMAP& hBitmap = Surfaces()[hFenetre];
    const stBitmap* pBitmap = PlatformObjetDe<stBitmap>(hBitmap);
    if (pBitmap == nullptr || pBitmap->nLargeur != nLargeur || pBitmap->nHauteur != nHauteur)
    {
        PlatformRetireObjet(hBitmap);
        hBitmap = static_cast<HBITMAP>(PlatformAjouteObjet(NouveauBitmap(nLargeur, nHauteur)));
    }
    return hBitmap;
}

// A window context keeps hBitmap null and finds its surface through Surfaces() by window on each
// call, so it always draws on the latest surface after a resize. A memory context names its bitmap
// directly.
HDC hNouveauContexte(HWND hFenetre, HBITMAP hBitmap)
{
    stContexte contexte;
    contexte.hFenetre = hFenetre;
    contexte.hBitmap = hBitmap;
    contexte.hStylo = ObjetsInitiaux().hStylo;
    return static_cast<HDC>(PlatformAjouteObjet(std::move(contexte)));
}

// Runs f on the context of a live handle under the lock; the failure value otherwise.
template <typename T, typename F> T AvecContexte(HDC hContexte, T echec, F&& f)
{
    // Every context getter and setter goes through this function, so the stContexte pointer is
    // only dereferenced while the objects' lock is held.
    std::lock_guard verrou(PlatformVerrouObjets());
    stContexte* pContexte = PlatformObjetDe<stContexte>(hContexte);
    if (pContexte == nullptr)
    {
        return Echec(ERROR_INVALID_HANDLE, echec);
    }
    return f(*pContexte);
}

// The part of [x, x + n) inside [0, nFin), as begin and end.
void Coupe(int64_t x, int64_t n, LONG nFin, LONG& nDebut, LONG& nFinCoupee)
{
    // Both ends are clamped, so the range can be empty. For example, x = -3, n = 10, nFin = 5
    // gives [0, 5), and x = 7, n = 2 gives [5, 5). The 64-bit sum x + n cannot overflow for int
    // inputs.
    nDebut = static_cast<LONG>(std::clamp<int64_t>(x, 0, nFin));
    nFinCoupee = static_cast<LONG>(std::clamp<int64_t>(x + n, 0, nFin));
}

void PoseNib(stBitmap& bitmap, LONG x, LONG y, int nLargeur, DWORD nPixel)
{
    // Paints a square nLargeur pixels wide centred on (x, y), with the extra pixel of even widths
    // on the right and below. Width 4 gives nAvant 1, so offsets run from -1 to 2; width 1 paints
    // the single pixel. Pixels off the bitmap are skipped one by one.
    const LONG nAvant = (nLargeur - 1) / 2;
    for (LONG dy = -nAvant; dy < nLargeur - nAvant; ++dy)
    {
        for (LONG dx = -nAvant; dx < nLargeur - nAvant; ++dx)
        {
            const int64_t px = int64_t{x} + dx;
            const int64_t py = int64_t{y} + dy;
            if (px >= 0 && py >= 0 && px < bitmap.nLargeur && py < bitmap.nHauteur)
            {
                bitmap.pixels[static_cast<size_t>(py) * static_cast<size_t>(bitmap.nLargeur) +
                              static_cast<size_t>(px)] = nPixel;
            }
        }
    }
}

// Bresenham from (x1, y1) towards (x2, y2), the end point left out as the device does.
void Segment(stBitmap& bitmap, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int nLargeur,
             DWORD nPixel)
{
    // Bresenham for all octants with a single error term. For (0,0) to (3,1): dx 3, dy 1, error 2.
    // The loop paints (0,0), (1,0) and (2,1), then stops on reaching (3,1) without painting it.
    const int64_t dx = x2 > x1 ? x2 - x1 : x1 - x2;
    const int64_t dy = y2 > y1 ? y2 - y1 : y1 - y2;
    const int64_t sx = x1 < x2 ? 1 : -1;
    const int64_t sy = y1 < y2 ? 1 : -1;
    int64_t nErreur = dx - dy;
    for (int64_t x = x1, y = y1; x != x2 || y != y2;)
    {
        // The casts fit because Polyline only passes ends clipped to the bitmap plus a margin of
        // at most 257 pixels.
        PoseNib(bitmap, static_cast<LONG>(x), static_cast<LONG>(y), nLargeur, nPixel);
        const int64_t n2 = 2 * nErreur;
        if (n2 > -dy)
        {
            nErreur -= dy;
            x += sx;
        }
        if (n2 < dx)
        {
            nErreur += dx;
            y += sy;
        }
    }
}

// A segment cut to a box around the bitmap a nib's width wider on each side (Liang-Barsky), so
// that far-off points cost the box's size, not their distance; false when none of it is there.
// An end moved by the cut lies in the margin, where leaving it out draws nothing less.
bool bCoupeSegment(const stBitmap& bitmap, int nMarge, double& x1, double& y1, double& x2,
                   double& y2)
{
    // The box runs from -nMarge to size + nMarge on each axis.
    const double xMin = -nMarge;
    const double yMin = -nMarge;
    const double xMax = static_cast<double>(bitmap.nLargeur) + nMarge;
    const double yMax = static_cast<double>(bitmap.nHauteur) + nMarge;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    double t0 = 0;
    double t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    // Each p/q pair is one edge: left, right, top, bottom. When p < 0 the line enters across that
    // edge and raises t0; when p > 0 it leaves and lowers t1. For a bitmap 100 wide with margin 2
    // and x going from -50 to 50, the left edge gives t = -48 / -100 = 0.48, so x1 moves to -2.
    const double q[4] = {x1 - xMin, xMax - x1, y1 - yMin, yMax - y1};
    for (int i = 0; i < 4; ++i)
    {
        // A zero p means the segment runs parallel to this edge. It is wholly outside when q < 0
        // and unaffected otherwise.
        if (p[i] == 0)
        {
            if (q[i] < 0)
            {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
        {
            t0 = std::max(t0, t);
        }
        else
        {
            t1 = std::min(t1, t);
        }
    }
    if (t0 > t1)
    {
        return false;
    }
    // x2 is moved first because it is computed from the original x1, which the next block changes.
    if (t1 < 1)
    {
        x2 = x1 + t1 * dx;
        y2 = y1 + t1 * dy;
    }
    if (t0 > 0)
    {
        x1 += t0 * dx;
        y1 += t0 * dy;
    }
    return true;
}
} // namespace

// Takes no lock itself; every shown caller already holds the objects' lock. A window context whose
// surface has been forgotten gets null, and the drawing calls then succeed without drawing
// anything.
stBitmap* PlatformCibleContexte(const stContexte& contexte)
{
    if (contexte.hFenetre != nullptr)
    {
        const auto it = Surfaces().find(contexte.hFenetre);
        return it != Surfaces().end() ? PlatformObjetDe<stBitmap>(it->second) : nullptr;
    }
    return PlatformObjetDe<stBitmap>(contexte.hBitmap);
}

// Removes the surface bitmap and its map entry. Window contexts that still exist draw nothing
// until GetDC or PlatformSurfaceFenetre makes a new surface.
void PlatformOublieSurface(HWND hFenetre)
{
    std::lock_guard verrou(PlatformVerrouObjets());
    const auto it = Surfaces().find(hFenetre);
    if (it != Surfaces().end())
    {
        PlatformRetireObjet(it->second);
        Surfaces().erase(it);
    }
}

HBITMAP PlatformSurfaceFenetre(HWND hFenetre)
{
    try
    {
        // An exception from the map insert or the pixel allocation becomes
        // ERROR_NOT_ENOUGH_MEMORY.
        return hSurface(hFenetre);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HBITMAP{});
    }
}

HDC GetDC(HWND hFenetre)
{
    try
    {
        // Makes or resizes the surface before creating the context, which stores only the window
        // and looks the surface up later.
        return hSurface(hFenetre) != nullptr ? hNouveauContexte(hFenetre, nullptr) : nullptr;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HDC{});
    }
}

HDC GetWindowDC(HWND hFenetre)
{
    // Window and client contexts share the one surface, starting at the same origin.
    return GetDC(hFenetre);
}

HGDIOBJ GetStockObject(int nIndex)
{
    try
    {
        // SYSTEM_FONT is the only stock object answered; every other index is invalid.
        return nIndex == SYSTEM_FONT ? ObjetsInitiaux().hPoliceSysteme
                                     : Echec(ERROR_INVALID_PARAMETER, HGDIOBJ{});
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HGDIOBJ{});
    }
}

COLORREF GetTextColor(HDC hContexte)
{
    // 0xFFFFFFFF is the failure answer. No stored colour can equal it, because the setters keep
    // only the low 24 bits.
    return AvecContexte(hContexte, COLORREF{0xFFFFFFFF},
                        [&](stContexte& contexte) { return contexte.nCouleurTexte; });
}

COLORREF GetBkColor(HDC hContexte)
{
    return AvecContexte(hContexte, COLORREF{0xFFFFFFFF},
                        [&](stContexte& contexte) { return contexte.nCouleurFond; });
}

int ReleaseDC(HWND, HDC hContexte)
{
    // The window argument is not used; the context handle alone decides.
    return DeleteDC(hContexte);
}

HDC CreateCompatibleDC(HDC)
{
    try
    {
        // The argument is ignored. The new context starts on the shared 1x1 bitmap, so a caller
        // selects its own bitmap before drawing.
        return hNouveauContexte(nullptr, ObjetsInitiaux().hBitmap);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HDC{});
    }
}

BOOL DeleteDC(HDC hContexte)
{
    // Removes only the context. The bitmap, pen and font selected into it remain as separate
    // objects.
    std::lock_guard verrou(PlatformVerrouObjets());
    if (PlatformObjetDe<stContexte>(hContexte) == nullptr)
    {
        return Echec(ERROR_INVALID_HANDLE, FALSE);
    }
    PlatformRetireObjet(hContexte);
    return TRUE;
}

// The context argument is ignored; the bitmap is always 32 bits and black.
HBITMAP CreateCompatibleBitmap(HDC, int nLargeur, int nHauteur)
{
    if (nLargeur < 1 || nHauteur < 1 || nLargeur > gnTailleBitmapMax ||
        nHauteur > gnTailleBitmapMax)
    {
        return Echec(ERROR_INVALID_PARAMETER, HBITMAP{});
    }
    try
    {
        return static_cast<HBITMAP>(PlatformAjouteObjet(NouveauBitmap(nLargeur, nHauteur)));
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HBITMAP{});
    }
}

HPEN CreatePen(int nStyle, int nLargeur, COLORREF nCouleur)
{
    // The width is clamped to 1..256, so 0 becomes 1 and 1000 becomes 256, and the colour keeps
    // its low 24 bits. The style is stored as given; Polyline treats only PS_NULL specially.
    return static_cast<HPEN>(
        PlatformAjouteObjet(stStylo{nStyle, std::clamp(nLargeur, 1, 256), nCouleur & 0xFFFFFF}));
}

HGDIOBJ SelectObject(HDC hContexte, HGDIOBJ hObjet)
{
    // Answers the handle that was selected before. For a font this may be null when none was
    // selected yet.
    return AvecContexte(hContexte, HGDIOBJ{}, [&](stContexte& contexte) -> HGDIOBJ {
        ObjetGdi* pObjet = PlatformObjet(hObjet);
        HGDIOBJ hAvant = nullptr;
        // Bitmaps can only be selected into memory contexts. For a window context a bitmap falls
        // through to the failure branch, as do null and unknown handles.
        if (pObjet != nullptr && std::holds_alternative<stBitmap>(*pObjet) &&
            contexte.hFenetre == nullptr)
        {
            hAvant = contexte.hBitmap;
            contexte.hBitmap = static_cast<HBITMAP>(hObjet);
        }
        else if (pObjet != nullptr && std::holds_alternative<stStylo>(*pObjet))
        {
            hAvant = contexte.hStylo;
            contexte.hStylo = static_cast<HPEN>(hObjet);
        }
        else if (pObjet != nullptr && std::holds_alternative<stPolice>(*pObjet))
        {
            hAvant = contexte.hPolice;
            contexte.hPolice = static_cast<HFONT>(hObjet);
        }
        else
        {
            return Echec(ERROR_INVALID_HANDLE, HGDIOBJ{});
        }
        return hAvant;
    });
}

int GetDeviceCaps(HDC hContexte, int nIndex)
{
    // Resolution is the fixed PLATFORM_POINTS_POUCE and depth is always 32. HORZRES and VERTRES
    // give the screen size for a window context and the selected bitmap's size for a memory
    // context. Other indices answer 0.
    return AvecContexte(hContexte, 0, [&](stContexte& contexte) {
        const stBitmap* pCible = PlatformCibleContexte(contexte);
        switch (nIndex)
        {
        case LOGPIXELSX:
        case LOGPIXELSY:
            return PLATFORM_POINTS_POUCE;
        case BITSPIXEL:
            return 32;
        case HORZRES:
            return contexte.hFenetre != nullptr ? GetSystemMetrics(SM_CXSCREEN)
                   : pCible != nullptr          ? static_cast<int>(pCible->nLargeur)
                                                : 0;
        case VERTRES:
            return contexte.hFenetre != nullptr ? GetSystemMetrics(SM_CYSCREEN)
                   : pCible != nullptr          ? static_cast<int>(pCible->nHauteur)
                                                : 0;
        default:
            return 0;
        }
    });
}

BOOL PatBlt(HDC hContexte, int x, int y, int nLargeur, int nHauteur, DWORD nOperation)
{
    // Only three raster operations are supported. DSTINVERT flips the 24 colour bits of each
    // pixel; BLACKNESS and WHITENESS overwrite them.
    if (nOperation != DSTINVERT && nOperation != BLACKNESS && nOperation != WHITENESS)
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    return AvecContexte(hContexte, FALSE, [&](stContexte& contexte) {
        stBitmap* pCible = PlatformCibleContexte(contexte);
        if (pCible == nullptr)
        {
            // A window whose surface is gone still reports success.
            return TRUE;
        }
        // Negative extents count from the other side, as on the device.
        int64_t x1 = x;
        int64_t y1 = y;
        int64_t nL = nLargeur;
        int64_t nH = nHauteur;
        // For example, x = 10 and nLargeur = -4 give x1 = 6 and nL = 4, covering columns 6 to 9.
        // Column 10 itself is left out.
        if (nL < 0)
        {
            x1 += nL;
            nL = -nL;
        }
        if (nH < 0)
        {
            y1 += nH;
            nH = -nH;
        }
        LONG xDebut, xFin, yDebut, yFin;
        Coupe(x1, nL, pCible->nLargeur, xDebut, xFin);
        Coupe(y1, nH, pCible->nHauteur, yDebut, yFin);
        // Coupe can give empty ranges, so a rectangle wholly off the bitmap paints nothing and
        // still answers TRUE.
        for (LONG py = yDebut; py < yFin; ++py)
        {
            DWORD* pLigne = pCible->pixels.data() +
                            static_cast<size_t>(py) * static_cast<size_t>(pCible->nLargeur);
            for (LONG px = xDebut; px < xFin; ++px)
            {
                pLigne[px] = nOperation == DSTINVERT   ? pLigne[px] ^ 0x00FFFFFF
                             : nOperation == BLACKNESS ? 0
                                                       : 0x00FFFFFF;
            }
        }
        return TRUE;
    });
}

BOOL Polyline(HDC hContexte, const POINT* pPoints, int nPoints)
{
    // At least one segment is needed.
    if (pPoints == nullptr || nPoints < 2)
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    return AvecContexte(hContexte, FALSE, [&](stContexte& contexte) {
        stBitmap* pCible = PlatformCibleContexte(contexte);
        const stStylo* pStylo = PlatformObjetDe<stStylo>(contexte.hStylo);
        if (pCible == nullptr || pStylo == nullptr || pStylo->nStyle == PS_NULL)
        {
            return TRUE;
        }
        const DWORD nPixel = PlatformPixelCouleur(pStylo->nCouleur);
        // Segments are drawn one after another. Since Segment leaves out its end point, each inner
        // vertex is painted once, as the start of the next segment, and the last point of the line
        // is never painted.
        for (int i = 0; i + 1 < nPoints; ++i)
        {
            double x1 = pPoints[i].x;
            double y1 = pPoints[i].y;
            double x2 = pPoints[i + 1].x;
            double y2 = pPoints[i + 1].y;
            // The ends are doubles so the clip keeps fractions; llround then takes them to the
            // nearest pixel, with halves rounded away from zero, so -2.5 becomes -3.
            if (bCoupeSegment(*pCible, pStylo->nLargeur + 1, x1, y1, x2, y2))
            {
                Segment(*pCible, std::llround(x1), std::llround(y1), std::llround(x2),
                        std::llround(y2), pStylo->nLargeur, nPixel);
            }
        }
        return TRUE;
    });
}

int StretchDIBits(HDC hContexte, int xDest, int yDest, int nLargeurDest, int nHauteurDest,
                  int xSource, int ySource, int nLargeurSource, int nHauteurSource,
                  const void* pBits, const BITMAPINFO* pInfos, UINT nUsage, DWORD nOperation)
{
    // Only top-down DIBs are accepted (negative biHeight), with 32 bits per pixel, BI_RGB, SRCCOPY
    // and DIB_RGB_COLORS, and the source rectangle must lie inside the image. Everything is
    // checked before the lock is taken.
    if (pBits == nullptr || pInfos == nullptr || nUsage != DIB_RGB_COLORS ||
        nOperation != SRCCOPY || pInfos->bmiHeader.biBitCount != 32 ||
        pInfos->bmiHeader.biCompression != BI_RGB || pInfos->bmiHeader.biWidth <= 0 ||
        pInfos->bmiHeader.biHeight >= 0 || pInfos->bmiHeader.biHeight < -gnTailleBitmapMax ||
        pInfos->bmiHeader.biWidth > gnTailleBitmapMax || nLargeurDest <= 0 || nHauteurDest <= 0 ||
        nLargeurSource <= 0 || nHauteurSource <= 0 || xSource < 0 || ySource < 0 ||
        int64_t{xSource} + nLargeurSource > pInfos->bmiHeader.biWidth ||
        int64_t{ySource} + nHauteurSource > -int64_t{pInfos->bmiHeader.biHeight})
    {
        return Echec(ERROR_INVALID_PARAMETER, 0);
    }
    const auto* pOctets = static_cast<const uint8_t*>(pBits);
    // 32-bit rows are always a multiple of four bytes, so each row is exactly biWidth * 4 bytes.
    const size_t nPas = static_cast<size_t>(pInfos->bmiHeader.biWidth) * 4;
    return AvecContexte(hContexte, 0, [&](stContexte& contexte) {
        stBitmap* pCible = PlatformCibleContexte(contexte);
        if (pCible == nullptr)
        {
            // With no target, the answer is the same row count as when drawing.
            return nHauteurSource;
        }
        LONG xDebut, xFin, yDebut, yFin;
        Coupe(xDest, nLargeurDest, pCible->nLargeur, xDebut, xFin);
        Coupe(yDest, nHauteurDest, pCible->nHauteur, yDebut, yFin);
        for (LONG py = yDebut; py < yFin; ++py)
        {
            // Nearest-neighbour scaling by integer division. Stretching source rows 0..1 over 4
            // destination rows from yDest 0 maps rows 0 and 1 to 0, and rows 2 and 3 to 1. Because
            // py lies in [yDest, yDest + nHauteurDest), sy stays inside the source rectangle; the
            // same holds for sx below.
            const int64_t sy = ySource + (int64_t{py} - yDest) * nHauteurSource / nHauteurDest;
            const uint8_t* pLigne = pOctets + static_cast<size_t>(sy) * nPas;
            for (LONG px = xDebut; px < xFin; ++px)
            {
                const int64_t sx = xSource + (int64_t{px} - xDest) * nLargeurSource / nLargeurDest;
                const uint8_t* p = pLigne + static_cast<size_t>(sx) * 4;
                // Source bytes are blue, green, red and a fourth that is ignored; they are stored
                // as 0x00RRGGBB.
                pCible->pixels[static_cast<size_t>(py) * static_cast<size_t>(pCible->nLargeur) +
                               static_cast<size_t>(px)] =
                    DWORD{p[2]} << 16 | DWORD{p[1]} << 8 | p[0];
            }
        }
        return nHauteurSource;
    });
}

COLORREF SetTextColor(HDC hContexte, COLORREF nCouleur)
{
    return AvecContexte(hContexte, COLORREF{0xFFFFFFFF}, [&](stContexte& contexte) {
        // Answers the previous colour and stores only the low 24 bits of the new one.
        return std::exchange(contexte.nCouleurTexte, nCouleur & 0xFFFFFF);
    });
}

COLORREF SetBkColor(HDC hContexte, COLORREF nCouleur)
{
    return AvecContexte(hContexte, COLORREF{0xFFFFFFFF}, [&](stContexte& contexte) {
        return std::exchange(contexte.nCouleurFond, nCouleur & 0xFFFFFF);
    });
}

int SetBkMode(HDC hContexte, int nMode)
{
    // The mode is checked before the lock. The answer is the previous mode, or 0 on failure.
    if (nMode != TRANSPARENT && nMode != OPAQUE)
    {
        return Echec(ERROR_INVALID_PARAMETER, 0);
    }
    return AvecContexte(hContexte, 0, [&](stContexte& contexte) {
        return std::exchange(contexte.nModeFond, nMode);
    });
}

bool PlatformObjetInitial(HGDIOBJ hObjet)
{
    // Lets other files ask whether a handle is one of the shared initial objects.
    return bInitial(hObjet);
}

int GetSystemMetrics(int nIndex)
{
    const int nLargeur = gnLargeurEcran.load();
    const int nHauteur = gnHauteurEcran.load();
    switch (nIndex)
    {
    case SM_CXSCREEN:
        // A width or height that is unset or zero falls back to a 240 by 320 screen.
        return nLargeur > 0 ? nLargeur : 240;
    case SM_CYSCREEN:
        return nHauteur > 0 ? nHauteur : 320;
    default:
        return 0;
    }
}

void PlatformFixeEcran(int nLargeur, int nHauteur)
{
    // Negative sizes are stored as 0, which brings back the default screen size.
    gnLargeurEcran = std::max(nLargeur, 0);
    gnHauteurEcran = std::max(nHauteur, 0);
}

BOOL PlatformSauvePng(HBITMAP hBitmap, const char* pszChemin)
{
    if (pszChemin == nullptr)
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    std::vector<uint8_t> tabOctets;
    LONG nLargeur = 0;
    LONG nHauteur = 0;
    try
    {
        // Pixels are copied out under the lock, and the file is written after it is released.
        // Later changes to the bitmap, or its deletion, cannot affect the image being written.
        std::lock_guard verrou(PlatformVerrouObjets());
        const stBitmap* pBitmap = PlatformObjetDe<stBitmap>(hBitmap);
        if (pBitmap == nullptr)
        {
            return Echec(ERROR_INVALID_HANDLE, FALSE);
        }
        nLargeur = pBitmap->nLargeur;
        nHauteur = pBitmap->nHauteur;
        tabOctets.reserve(pBitmap->pixels.size() * 3);
        for (DWORD nPixel : pBitmap->pixels)
        {
            // Splits each 0x00RRGGBB pixel into red, green and blue bytes, the order
            // PNG_COLOR_TYPE_RGB expects.
            tabOctets.push_back(static_cast<uint8_t>(nPixel >> 16));
            tabOctets.push_back(static_cast<uint8_t>(nPixel >> 8));
            tabOctets.push_back(static_cast<uint8_t>(nPixel));
        }
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
    // wb truncates any existing file. Every open failure is reported as ERROR_PATH_NOT_FOUND.
    FILE* pFichier = std::fopen(pszChemin, "wb");
    if (pFichier == nullptr)
    {
        return Echec(ERROR_PATH_NOT_FOUND, FALSE);
    }
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = pPng != nullptr ? png_create_info_struct(pPng) : nullptr;
    // On a libpng error, control comes back through longjmp to setjmp with a nonzero answer. The
    // flag is volatile so its value is defined at that point, and the writing block is skipped,
    // leaving it false.
    volatile bool bEcrit = false;
    if (pInfo != nullptr && setjmp(png_jmpbuf(pPng)) == 0)
    {
        png_init_io(pPng, pFichier);
        png_set_IHDR(pPng, pInfo, static_cast<png_uint_32>(nLargeur),
                     static_cast<png_uint_32>(nHauteur), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(pPng, pInfo);
        for (LONG y = 0; y < nHauteur; ++y)
        {
            png_write_row(pPng, tabOctets.data() +
                                    static_cast<size_t>(y) * static_cast<size_t>(nLargeur) * 3);
        }
        png_write_end(pPng, nullptr);
        bEcrit = true;
    }
    png_destroy_write_struct(&pPng, &pInfo);
    // A failure to close the file also fails the save, even when libpng finished writing.
    bEcrit = std::fclose(pFichier) == 0 && bEcrit;
    return bEcrit ? TRUE : Echec(ERROR_WRITE_FAULT, FALSE);
}
