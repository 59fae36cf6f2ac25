// Scroll bars of this process's windows: their state lives here, the shown bars in the style.
#include "FenetreInterne.h"
#include "Interne.h"
#include "platform/Error.h"
#include "platform/Window.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace
{
// One bar's values: nMax is never below nMin, and nPos stays where a full page still fits.
struct stBarre
{
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    bool bDesactivee = false;
};

struct stBarres
{
    // Indexed by SB_HORZ and SB_VERT, to which bValide limits nBarre; bPosee records that
    // SetScrollInfo has been called for that bar.
    stBarre tab[2];
    bool bPosee[2] = {false, false};
};

std::mutex& Verrou()
{
    // Allocated and never freed, so the state outlives static destructors.
    static auto* p = new std::mutex;
    return *p;
}

std::map<HWND, stBarres>& Barres()
{
    static auto* p = new std::map<HWND, stBarres>;
    return *p;
}

DWORD BitStyle(int nBarre)
{
    return nBarre == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
}

bool bValide(HWND hFenetre, int nBarre)
{
    DWORD nThread = 0;
    if ((nBarre != SB_HORZ && nBarre != SB_VERT) || !IsWindow(hFenetre))
    {
        return false;
    }
    // Bars are drawn by the window's own process.
    return PlatformProcedureFenetre(hFenetre, nThread) != nullptr;
}
} // namespace

// The redraw flag is ignored, since nothing is drawn.
int SetScrollInfo(HWND hFenetre, int nBarre, const SCROLLINFO* pInfos, BOOL)
{
    if (pInfos == nullptr || !bValide(hFenetre, nBarre))
    {
        return Echec(ERROR_INVALID_PARAMETER, 0);
    }
    bool bVisible = false;
    int nPos = 0;
    {
        std::lock_guard verrou(Verrou());
        stBarres& barres = Barres()[hFenetre];
        stBarre& barre = barres.tab[nBarre];
        barres.bPosee[nBarre] = true;
        if ((pInfos->fMask & SIF_RANGE) != 0)
        {
            barre.nMin = pInfos->nMin;
            // A maximum below the minimum is raised to it.
            barre.nMax = std::max(pInfos->nMin, pInfos->nMax);
        }
        const long long nEtendue = static_cast<long long>(barre.nMax) - barre.nMin + 1;
        if ((pInfos->fMask & SIF_PAGE) != 0)
        {
            // The page is capped at the range's extent: range 0 to 9 with page 20 keeps page 10.
            barre.nPage = static_cast<UINT>(std::min<long long>(pInfos->nPage, nEtendue));
        }
        if ((pInfos->fMask & SIF_POS) != 0)
        {
            barre.nPos = pInfos->nPos;
        }
        // The highest position keeps a full page in view: range 0 to 99 with page 10 gives 90, so
        // a position of 120 becomes 90.
        const long long nPosMax =
            barre.nMax - std::max<long long>(static_cast<long long>(barre.nPage) - 1, 0);
        barre.nPos = static_cast<int>(std::clamp<long long>(
            barre.nPos, barre.nMin, std::max<long long>(nPosMax, barre.nMin)));
        nPos = barre.nPos;
        // The bar is needed when the page shows less than the range, or, with no page, when the
        // range holds more than one value.
        const bool bUtile = barre.nPage == 0 ? barre.nMax > barre.nMin : nEtendue > barre.nPage;
        // A position-only change returns here and leaves the style alone.
        if ((pInfos->fMask & (SIF_RANGE | SIF_PAGE)) == 0)
        {
            return nPos;
        }
        // SIF_DISABLENOSCROLL keeps an unneeded bar shown but disabled.
        bVisible = bUtile || (pInfos->fMask & SIF_DISABLENOSCROLL) != 0;
        barre.bDesactivee = !bUtile && bVisible;
    }
    // The style is read and written after the lock is released.
    const LONG nStyle = GetWindowLongW(hFenetre, GWL_STYLE);
    const LONG nNouveau = bVisible ? nStyle | static_cast<LONG>(BitStyle(nBarre))
                                   : nStyle & ~static_cast<LONG>(BitStyle(nBarre));
    if (nNouveau != nStyle)
    {
        SetWindowLongW(hFenetre, GWL_STYLE, nNouveau);
    }
    return nPos;
}

BOOL GetScrollInfo(HWND hFenetre, int nBarre, SCROLLINFO* pInfos)
{
    if (pInfos == nullptr || !bValide(hFenetre, nBarre))
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    const bool bStyle =
        (static_cast<DWORD>(GetWindowLongW(hFenetre, GWL_STYLE)) & BitStyle(nBarre)) != 0;
    std::lock_guard verrou(Verrou());
    const auto it = Barres().find(hFenetre);
    const bool bPosee = it != Barres().end() && it->second.bPosee[nBarre];
    // A bar shown by the style but never set reports zeros.
    if (!bPosee && !bStyle)
    {
        return Echec(ERROR_NO_SCROLLBARS, FALSE);
    }
    const stBarre barre = bPosee ? it->second.tab[nBarre] : stBarre{};
    if ((pInfos->fMask & SIF_RANGE) != 0)
    {
        pInfos->nMin = barre.nMin;
        pInfos->nMax = barre.nMax;
    }
    if ((pInfos->fMask & SIF_PAGE) != 0)
    {
        pInfos->nPage = barre.nPage;
    }
    if ((pInfos->fMask & SIF_POS) != 0)
    {
        pInfos->nPos = barre.nPos;
    }
    if ((pInfos->fMask & SIF_TRACKPOS) != 0)
    {
        // Nothing is dragged, so the track position is the position.
        pInfos->nTrackPos = barre.nPos;
    }
    return TRUE;
}

int GetScrollPos(HWND hFenetre, int nBarre)
{
    SCROLLINFO infos{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    // A failure reads as position 0.
    return GetScrollInfo(hFenetre, nBarre, &infos) ? infos.nPos : 0;
}

BOOL PlatformBarreDesactivee(HWND hFenetre, int nBarre)
{
    if (!bValide(hFenetre, nBarre))
    {
        return FALSE;
    }
    std::lock_guard verrou(Verrou());
    const auto it = Barres().find(hFenetre);
    return it != Barres().end() && it->second.tab[nBarre].bDesactivee;
}

void PlatformOublieBarres(HWND hFenetre)
{
    std::lock_guard verrou(Verrou());
    // Forgets both bars of the window.
    Barres().erase(hFenetre);
}
