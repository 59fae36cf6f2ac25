// The common controls: the progress bar class, registered by InitCommonControls.
#pragma once

#include "platform/Window.h"

constexpr char16_t PROGRESS_CLASSW[] = u"msctls_progress32";

#define PBS_SMOOTH 0x01
// lParam MAKELPARAM(minimum, maximum); answers the former range the same way.
#define PBM_SETRANGE (WM_USER + 1)
// wParam the position, kept within the range; answers the former one.
#define PBM_SETPOS (WM_USER + 2)
#define PBM_GETPOS (WM_USER + 8)

extern "C"
{
PLATFORM_API void InitCommonControls();
}
