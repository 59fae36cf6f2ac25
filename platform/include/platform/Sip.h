// The soft input panel and its input methods (core library), and the shell's preference for the
// panel ("AYGSHELL.DLL"). Callers bind both by name.
#pragma once

#include "platform/Window.h"

#include <cstddef>

// Panel state flags.
#define SIPF_OFF 0x00000000
#define SIPF_ON 0x00000001

// SHSipPreference's requests.
#define SIP_UP 0
#define SIP_DOWN 1
#define SIP_FORCEDOWN 2
#define SIP_UNCHANGED 3
#define SIP_INPUTDIALOG 4

struct IMENUMINFO
{
    WCHAR szName[MAX_PATH];
    CLSID clsid;
};
static_assert(sizeof(IMENUMINFO) == 536);

struct SIPINFO
{
    DWORD cbSize; // sizeof(SIPINFO): 56 here, 48 on the device
    DWORD fdwFlags;
    RECT rcVisibleDesktop;
    RECT rcSipRect;
    DWORD dwImDataSize;
    void* pvImData;
};
static_assert(offsetof(SIPINFO, pvImData) == 48); // 44 on the device
static_assert(sizeof(SIPINFO) == 56);

// Called once per input method; non-zero goes on.
using IMENUMPROC = int (*)(IMENUMINFO* pInfo);

extern "C"
{
// Calls back once per installed input method, in order, until the callback answers 0; answers
// the number of calls, 0 with ERROR_INVALID_PARAMETER for a null callback.
PLATFORM_API int SipEnumIM(IMENUMPROC pfnRappel);
// The identifier of the current input method; FALSE with ERROR_INVALID_PARAMETER for null.
PLATFORM_API BOOL SipGetCurrentIM(CLSID* pIdentifiant);
// Makes an installed input method current; FALSE with ERROR_INVALID_PARAMETER for another one.
PLATFORM_API BOOL SipSetCurrentIM(CLSID* pIdentifiant);
// The panel's state (SIPF_ON when shown) and rectangles; FALSE with ERROR_INVALID_PARAMETER
// unless cbSize is sizeof(SIPINFO).
PLATFORM_API BOOL SipGetInfo(SIPINFO* pInfo);
// SIPF_ON shows the panel, SIPF_OFF hides it; FALSE with ERROR_INVALID_PARAMETER otherwise.
PLATFORM_API BOOL SipShowIM(DWORD nDrapeaux);
// Records the window's preference (SIP_UP to SIP_INPUTDIALOG); FALSE with
// ERROR_INVALID_PARAMETER for a null window or another request. Changes nothing else.
PLATFORM_API BOOL SHSipPreference(HWND hFenetre, int nEtat);
}
