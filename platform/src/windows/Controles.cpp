// The system's button class, the common controls' progress bar, timers' neighbours among the
// small window functions, and the screen the stand-in reports. Nothing is drawn: a progress bar
// keeps its range and position for whoever asks.
#include "Interne.h"
#include "platform/CommCtrl.h"
#include "platform/Window.h"

#include <map>
#include <mutex>

namespace
{
struct stProgression
{
    // A bar starts with the range 0 to 100 and position 0.
    int nMin = 0;
    int nMax = 100;
    int nPos = 0;
};

struct stProgressions
{
    std::mutex verrou;
    std::map<HWND, stProgression> barres;
};

stProgressions& Progressions()
{
    static auto* p = new stProgressions;
    return *p;
}

LRESULT ProcedureProgression(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    stProgressions& progressions = Progressions();
    std::lock_guard verrou(progressions.verrou);
    switch (nMessage)
    {
    case WM_CREATE:
        // Creation resets the state; messages for a window not created here get a default entry
        // through operator[].
        progressions.barres[hFenetre] = stProgression{};
        return 0;
    case WM_DESTROY:
        progressions.barres.erase(hFenetre);
        return 0;
    case PBM_SETRANGE:
    {
        stProgression& barre = progressions.barres[hFenetre];
        // The previous range is returned with the minimum in the low word and the maximum in the
        // high word.
        const LRESULT nAvant = MAKELPARAM(barre.nMin, barre.nMax);
        // The new bounds are the signed 16-bit halves of lParam, and the position is pulled into
        // them: position 0 with range 10 to 50 becomes 10.
        barre.nMin = static_cast<int16_t>(LOWORD(lParam));
        barre.nMax = static_cast<int16_t>(HIWORD(lParam));
        barre.nPos = std::min(std::max(barre.nPos, barre.nMin), barre.nMax);
        return nAvant;
    }
    case PBM_SETPOS:
    {
        stProgression& barre = progressions.barres[hFenetre];
        const int nAvant = barre.nPos;
        // Clamped to the range, so 150 in 0 to 100 gives 100; the previous position is returned.
        barre.nPos = std::min(std::max(static_cast<int>(wParam), barre.nMin), barre.nMax);
        return nAvant;
    }
    case PBM_GETPOS:
        return progressions.barres[hFenetre].nPos;
    default:
        return DefWindowProcW(hFenetre, nMessage, wParam, lParam);
    }
}

LRESULT ProcedureBouton(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hFenetre, nMessage, wParam, lParam);
}

// The button class is the system's: it exists in every process from the start.
[[maybe_unused]] const bool gbBouton = [] {
    WNDCLASSW classe{};
    // Registered during static initialisation, before main runs.
    classe.lpfnWndProc = ProcedureBouton;
    classe.lpszClassName = u"BUTTON";
    return RegisterClassW(&classe) != 0;
}();

bool bFenetre(HWND hFenetre)
{
    return IsWindow(hFenetre) ? true : Echec(ERROR_INVALID_WINDOW_HANDLE, false);
}
} // namespace

void InitCommonControls()
{
    WNDCLASSW classe{};
    classe.lpfnWndProc = ProcedureProgression;
    classe.lpszClassName = PROGRESS_CLASSW;
    WNDCLASSW existante{};
    // Registers only when the class is unknown, so repeated calls change nothing.
    if (!GetClassInfoW(nullptr, PROGRESS_CLASSW, &existante))
        RegisterClassW(&classe);
}

BOOL EnableWindow(HWND hFenetre, BOOL bActive)
{
    if (!bFenetre(hFenetre))
        return FALSE;
    const LONG nStyle = GetWindowLongW(hFenetre, GWL_STYLE);
    SetWindowLongW(hFenetre, GWL_STYLE,
                   bActive ? nStyle & ~static_cast<LONG>(WS_DISABLED) : nStyle | WS_DISABLED);
    // Tells whether the window was disabled before the call, not whether anything changed.
    return (nStyle & WS_DISABLED) != 0 ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hFenetre)
{
    // Nothing is painted; only the handle is checked.
    return bFenetre(hFenetre) ? TRUE : FALSE;
}

BOOL BringWindowToTop(HWND hFenetre)
{
    // Changes only the z-order, keeping place and size.
    return SetWindowPos(hFenetre, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}
