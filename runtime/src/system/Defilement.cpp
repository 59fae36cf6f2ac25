/*
 * Scroll-bar helpers for a window's standard bars. Changing the range compares the window's scroll
 * style bit before and after SetScrollInfo, so that a bar hidden before the call stays hidden.
 * Hiding sets an empty range first and then clears the bit.
 */
#include "runtime/system/Defilement.h"

namespace
{
// Any bar other than SB_HORZ maps to the vertical style bit.
DWORD BitStyle(int nBarre)
{
    return nBarre == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
}

bool bStyle(HWND hFenetre, int nBarre)
{
    return (static_cast<DWORD>(GetWindowLongW(hFenetre, GWL_STYLE)) & BitStyle(nBarre)) != 0;
}

void EnleveStyle(HWND hFenetre, int nBarre)
{
    const DWORD nStyle = static_cast<DWORD>(GetWindowLongW(hFenetre, GWL_STYLE));
    if ((nStyle & BitStyle(nBarre)) != 0)
    {
        SetWindowLongW(hFenetre, GWL_STYLE, static_cast<LONG>(nStyle & ~BitStyle(nBarre)));
    }
}

// A range of 0 to 1 with a page of 2: nothing to scroll.
void PlageVide(HWND hFenetre, int nBarre, UINT nMasque)
{
    SCROLLINFO infos{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | nMasque, 0, 1, 2, 0, 0};
    SetScrollInfo(hFenetre, nBarre, &infos, TRUE);
}
} // namespace

// The current values are read first, and only the range and page are replaced, so the position is
// left alone. If SetScrollInfo turned the style bit on where it was off before, the bit is removed
// again.
void SetPlageDefilement(HWND hFenetre, int nBarre, int nMinimum, int nMaximum, UINT nPage)
{
    SCROLLINFO infos{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
    GetScrollInfo(hFenetre, nBarre, &infos);
    const bool bAvant = bStyle(hFenetre, nBarre);
    infos.nMin = nMinimum;
    infos.nMax = nMaximum;
    infos.nPage = nPage;
    SetScrollInfo(hFenetre, nBarre, &infos, TRUE);
    if (!bAvant && bStyle(hFenetre, nBarre))
    {
        EnleveStyle(hFenetre, nBarre);
    }
}

// Nothing happens unless the bar's style bit is set.
void CacheDefilement(HWND hFenetre, int nBarre)
{
    if (bStyle(hFenetre, nBarre))
    {
        PlageVide(hFenetre, nBarre, 0);
        EnleveStyle(hFenetre, nBarre);
    }
}

void DesactiveDefilement(HWND hFenetre, int nBarre)
{
    // Sets the empty range with SIF_DISABLENOSCROLL, so the bar stays visible but disabled rather
    // than hidden.
    PlageVide(hFenetre, nBarre, SIF_DISABLENOSCROLL);
}

int nGetPositionDefilement(HWND hFenetre, int nBarre)
{
    return GetScrollPos(hFenetre, nBarre);
}

// On failure the output pointers are left untouched and false is returned.
bool bGetPlageDefilement(HWND hFenetre, int nBarre, int* pnMinimum, int* pnMaximum)
{
    SCROLLINFO infos{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hFenetre, nBarre, &infos))
    {
        return false;
    }
    *pnMinimum = infos.nMin;
    *pnMaximum = infos.nMax;
    return true;
}
