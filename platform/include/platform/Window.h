// Windows and their messages. Top-level windows are listed across processes (a table under the
// device root), so one process can find another's window and bring it forward; each thread that
// creates a window has a message queue.
#pragma once

#include "platform/Gdi.h"
#include "platform/Types.h"

using HWND = struct stHandleFenetre*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LONG_PTR = intptr_t;
using ATOM = WORD;
using WNDPROC = LRESULT (*)(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam);

struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASSW
{
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HGDIOBJ hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

struct CREATESTRUCTW
{
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

#define WS_CHILD 0x40000000
#define WS_HSCROLL 0x00100000
#define WS_VSCROLL 0x00200000
#define WS_MINIMIZE 0x20000000
#define WS_VISIBLE 0x10000000
#define WS_POPUP 0x80000000
#define WS_CAPTION 0x00C00000
#define WS_DISABLED 0x08000000

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define COLOR_WINDOW 5
#define CW_USEDEFAULT (static_cast<int>(0x80000000))

// Buttons: their WM_COMMAND carries MAKEWPARAM(control id, BN_CLICKED) and the button.
#define BS_PUSHBUTTON 0x00000000
#define BN_CLICKED 0
#define IDOK 1
#define IDCANCEL 2
#define MAKEWPARAM(l, h)                                                                           \
    (static_cast<WPARAM>((static_cast<DWORD>(l) & 0xFFFF) | (static_cast<DWORD>(h) & 0xFFFF) << 16))
#define MAKELPARAM(l, h)                                                                           \
    (static_cast<LPARAM>((static_cast<DWORD>(l) & 0xFFFF) | (static_cast<DWORD>(h) & 0xFFFF) << 16))
#define LOWORD(n) (static_cast<WORD>(static_cast<DWORD_PTR>(n) & 0xFFFF))
#define HIWORD(n) (static_cast<WORD>(static_cast<DWORD_PTR>(n) >> 16 & 0xFFFF))

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ACTIVATE 0x0006
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_COMPAREITEM 0x0039
#define WM_NOTIFY 0x004E
#define WM_SHOWWINDOW 0x0018
#define WM_KEYUP 0x0101
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLORSTATIC 0x0138
#define WM_LBUTTONUP 0x0202
#define WM_USER 0x0400

// What the notification messages a parent receives about a child carry in lParam.
#define ODT_MENU 1
struct NMHDR
{
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
struct DRAWITEMSTRUCT
{
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    UINT_PTR itemData;
};
struct MEASUREITEMSTRUCT
{
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    UINT_PTR itemData;
};
struct DELETEITEMSTRUCT
{
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    HWND hwndItem;
    UINT_PTR itemData;
};
struct COMPAREITEMSTRUCT
{
    UINT CtlType;
    UINT CtlID;
    HWND hwndItem;
    UINT itemID1;
    UINT_PTR itemData1;
    UINT itemID2;
    UINT_PTR itemData2;
    DWORD dwLocaleId;
};

#define MAKEINTATOM(n) (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(static_cast<WORD>(n))))

#define WS_EX_TOOLWINDOW 0x00000080

#define CS_DBLCLKS 0x0008

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

struct PAINTSTRUCT
{
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

#define WA_INACTIVE 0
#define WA_ACTIVE 1

#define SB_HORZ 0
#define SB_VERT 1

#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

struct SCROLLINFO
{
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};

#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_WNDPROC (-4)
#define GWLP_USERDATA (-21)

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWNA 8
#define SW_RESTORE 13

#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_WAIT MAKEINTRESOURCEW(32514)

extern "C"
{
// Classes are the process's own; names compare ignoring case.
PLATFORM_API ATOM RegisterClassW(const WNDCLASSW* pClasse);
PLATFORM_API BOOL UnregisterClassW(LPCWSTR pszClasse, HINSTANCE hInstance);
PLATFORM_API BOOL GetClassInfoW(HINSTANCE hInstance, LPCWSTR pszClasse, WNDCLASSW* pClasse);

// WM_CREATE is sent before the call returns (-1 from the procedure destroys the window and
// answers null). WS_CHILD with a parent: a child window, known to this process only; otherwise a
// top-level window (owned by the parent's top-level window when a parent is given), listed for
// every process, on top of the others.
PLATFORM_API HWND CreateWindowExW(DWORD nStyleEtendu, LPCWSTR pszClasse, LPCWSTR pszTitre,
                                  DWORD nStyle, int x, int y, int nLargeur, int nHauteur,
                                  HWND hParent, HMENU hMenu, HINSTANCE hInstance, LPVOID pParam);
// Only the creating thread may destroy a window; its children go with it (WM_DESTROY to each).
PLATFORM_API BOOL DestroyWindow(HWND hFenetre);
// WM_CLOSE destroys the window; everything else answers 0.
PLATFORM_API LRESULT DefWindowProcW(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam);
PLATFORM_API LRESULT CallWindowProcW(WNDPROC pfnProc, HWND hFenetre, UINT nMessage, WPARAM wParam,
                                     LPARAM lParam);

// Waits for a posted message of the thread's windows (or for the thread); FALSE for WM_QUIT.
// Notices from other processes (WM_SHOWWINDOW, WM_ACTIVATE after they showed or raised one of
// the thread's windows) are handed to the window procedures while it waits.
PLATFORM_API BOOL GetMessageW(MSG* pMessage, HWND hFenetre, UINT nPremier, UINT nDernier);
PLATFORM_API BOOL PeekMessageW(MSG* pMessage, HWND hFenetre, UINT nPremier, UINT nDernier,
                               UINT nRetrait);
PLATFORM_API BOOL TranslateMessage(const MSG* pMessage);
PLATFORM_API LRESULT DispatchMessageW(const MSG* pMessage);
// To a window of any thread or process (only values: a pointer means nothing elsewhere).
PLATFORM_API BOOL PostMessageW(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam);
// Only to windows of the calling thread: anything else answers 0 with ERROR_ACCESS_DENIED.
PLATFORM_API LRESULT SendMessageW(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam);
PLATFORM_API void PostQuitMessage(int nCode);

// Top-level windows of every process, in z-order (top first). Class and title compare ignoring
// case; null matches anything.
PLATFORM_API HWND FindWindowW(LPCWSTR pszClasse, LPCWSTR pszTitre);
PLATFORM_API HWND GetWindow(HWND hFenetre, UINT nCommande);
PLATFORM_API DWORD GetWindowThreadProcessId(HWND hFenetre, DWORD* pnProcessus);
PLATFORM_API int GetClassNameW(HWND hFenetre, LPWSTR pszClasse, int nCapacite);
PLATFORM_API BOOL IsWindow(HWND hFenetre);
PLATFORM_API BOOL IsWindowVisible(HWND hFenetre);
PLATFORM_API BOOL GetWindowRect(HWND hFenetre, RECT* pRect);
// GWL_STYLE and GWL_EXSTYLE of any window; GWLP_WNDPROC and GWLP_USERDATA of this process's.
PLATFORM_API LONG GetWindowLongW(HWND hFenetre, int nIndex);
PLATFORM_API LONG SetWindowLongW(HWND hFenetre, int nIndex, LONG nValeur);
PLATFORM_API LONG_PTR GetWindowLongPtrW(HWND hFenetre, int nIndex);
PLATFORM_API LONG_PTR SetWindowLongPtrW(HWND hFenetre, int nIndex, LONG_PTR nValeur);

// These work on a window of any process: the change is made at once, and the window's thread is
// told (WM_SHOWWINDOW, WM_ACTIVATE) when it next waits for messages.
// Answers whether the window was visible before. SW_HIDE hides; SW_MINIMIZE shows minimised;
// SW_SHOW, SW_SHOWNORMAL, SW_SHOWNA and SW_RESTORE (13) show it not minimised. No activation.
PLATFORM_API BOOL ShowWindow(HWND hFenetre, int nCommande);
// Top-level windows only: the window goes on top of the z-order and becomes the foreground one.
PLATFORM_API BOOL SetForegroundWindow(HWND hFenetre);
PLATFORM_API HWND GetForegroundWindow();
// HWND_TOP / HWND_BOTTOM or a window to go after (top-level windows); SWP_ flags above.
PLATFORM_API BOOL SetWindowPos(HWND hFenetre, HWND hApres, int x, int y, int nLargeur, int nHauteur,
                               UINT nDrapeaux);

// System cursors only (IDC_ARROW, IDC_WAIT, ... with a null instance); a module's cursors come
// from LoadImageW. The cursor in force is the process's.
PLATFORM_API HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR pszNom);
PLATFORM_API HCURSOR SetCursor(HCURSOR hCurseur);
PLATFORM_API HCURSOR GetCursor();

// Painting, for windows of this process. A window needs painting once it is shown (created
// with WS_VISIBLE, or by ShowWindow) or invalidated; the thread's GetMessageW / PeekMessageW then
// answer WM_PAINT for it when no posted message is waiting, until BeginPaint (or DefWindowProcW,
// which paints nothing) validates it. rcPaint is the union of what was invalidated.
PLATFORM_API HDC BeginPaint(HWND hFenetre, PAINTSTRUCT* pPeinture);
PLATFORM_API BOOL EndPaint(HWND hFenetre, const PAINTSTRUCT* pPeinture);
// A context over the window's surface, given back with ReleaseDC.
PLATFORM_API HDC GetDC(HWND hFenetre);
PLATFORM_API int ReleaseDC(HWND hFenetre, HDC hContexte);
// Null rectangle: the whole client area. The erase flag is not read (nothing is erased).
PLATFORM_API BOOL InvalidateRect(HWND hFenetre, const RECT* pRect, BOOL bEfface);
// Windows have no frame here: the client area is the window's size, at 0, 0.
PLATFORM_API BOOL GetClientRect(HWND hFenetre, RECT* pRect);
PLATFORM_API BOOL SetWindowTextW(HWND hFenetre, LPCWSTR pszTexte);
PLATFORM_API int GetWindowTextW(HWND hFenetre, LPWSTR pszTexte, int nCapacite);
// SM_CXSCREEN, SM_CYSCREEN: the screen, 240 x 320 unless a test sets another; anything else 0.
PLATFORM_API int GetSystemMetrics(int nIndex);
// The stand-in's own: sets the screen's size (0, 0: back to 240 x 320).
PLATFORM_API void PlatformFixeEcran(int nLargeur, int nHauteur);
// The stand-in's own: the bitmap a window of this process is drawn into (made at its size on
// first use, black); null for another window. It goes with the window.
PLATFORM_API HBITMAP PlatformSurfaceFenetre(HWND hFenetre);

// Scroll bars of this process's windows. Setting the range or page shows the bar (WS_HSCROLL,
// WS_VSCROLL) when the range is more than a page and hides it otherwise, unless
// SIF_DISABLENOSCROLL keeps it shown, disabled. The page is cut to the range, the position to
// what the page leaves. Answers the position.
PLATFORM_API int SetScrollInfo(HWND hFenetre, int nBarre, const SCROLLINFO* pInfos,
                               BOOL bRedessine);
// FALSE with ERROR_NO_SCROLLBARS when the bar was never set and its style bit is clear.
PLATFORM_API BOOL GetScrollInfo(HWND hFenetre, int nBarre, SCROLLINFO* pInfos);
PLATFORM_API int GetScrollPos(HWND hFenetre, int nBarre);
// The stand-in's own: whether the bar is shown disabled.
PLATFORM_API BOOL PlatformBarreDesactivee(HWND hFenetre, int nBarre);

// Timers of a window of the calling thread: WM_TIMER (wParam the identifier) comes from
// GetMessageW when nothing else is queued, at most once per interval; a timer set again with
// the same identifier restarts. No timer procedures (null only). 0 on failure.
PLATFORM_API UINT_PTR SetTimer(HWND hFenetre, UINT_PTR nIdentifiant, UINT nMillisecondes,
                               void* pfnProcedure);
PLATFORM_API BOOL KillTimer(HWND hFenetre, UINT_PTR nIdentifiant);

// A disabled window (WS_DISABLED) keeps its messages; answers whether it was disabled.
PLATFORM_API BOOL EnableWindow(HWND hFenetre, BOOL bActive);
// Only checks the window: painting comes from the message queue when it is due.
PLATFORM_API BOOL UpdateWindow(HWND hFenetre);
// Raises a top-level window to the top of the z-order, as SetWindowPos(HWND_TOP) does.
PLATFORM_API BOOL BringWindowToTop(HWND hFenetre);

// The child of a window of this process created with that control identifier (its menu
// argument); null with ERROR_CONTROL_ID_NOT_FOUND, or ERROR_INVALID_WINDOW_HANDLE for a window
// that is not one of this process.
PLATFORM_API HWND GetDlgItem(HWND hFenetre, int nIdentifiant);
// A child's parent; null for a top-level window (and ERROR_INVALID_WINDOW_HANDLE for a window that
// is not one of this process).
PLATFORM_API HWND GetParent(HWND hFenetre);
// SetWindowPos without z-order change; bRedessine invalidates the whole window.
PLATFORM_API BOOL MoveWindow(HWND hFenetre, int x, int y, int nLargeur, int nHauteur,
                             BOOL bRedessine);
// Windows have no frame here: the same context as GetDC.
PLATFORM_API HDC GetWindowDC(HWND hFenetre);

// Global atoms: names (ignoring case, 1 to 255 characters) counted by their users, numbered from
// 0xC000; "#n" with n below 0xC000 is the integer atom n, never counted. The table is the
// process's (the device's is the system's). 0 on failure (ERROR_INVALID_PARAMETER).
PLATFORM_API ATOM GlobalAddAtomW(LPCWSTR pszNom);
// One user less; the atom goes with its last one. 0 on success, the atom back when unknown.
PLATFORM_API ATOM GlobalDeleteAtom(ATOM nAtome);
PLATFORM_API ATOM GlobalFindAtomW(LPCWSTR pszNom);
// Characters copied without the terminator, 0 for an unknown atom.
PLATFORM_API UINT GlobalGetAtomNameW(ATOM nAtome, LPWSTR pszNom, int nCapacite);

// Window properties of this process's windows, named by a text (ignoring case) or by an atom as
// MAKEINTATOM; they go with the window. SetPropW answers FALSE for another window
// (ERROR_INVALID_WINDOW_HANDLE) or an atom that names nothing (ERROR_INVALID_PARAMETER).
PLATFORM_API BOOL SetPropW(HWND hFenetre, LPCWSTR pszNom, HANDLE hDonnee);
// Null when the window has no such property.
PLATFORM_API HANDLE GetPropW(HWND hFenetre, LPCWSTR pszNom);
// The value taken off, null when there was none.
PLATFORM_API HANDLE RemovePropW(HWND hFenetre, LPCWSTR pszNom);

// The message number of a name (ignoring case): the same for every caller, from 0xC000; 0 for an
// empty or null name.
PLATFORM_API UINT RegisterWindowMessageW(LPCWSTR pszNom);

// The stand-in's own: global atoms in use.
PLATFORM_API unsigned long PlatformAtomesVivants();
}
