// Controls of the stand-in for tests: failure injection and a trace of the loader.
#pragma once

#include "platform/Types.h"

extern "C"
{
// After n more successful allocations (LocalAlloc, HeapAlloc, HeapReAlloc), every allocation
// fails until the switch is turned off with -1.
PLATFORM_API void PlatformEchecAllocationApres(long n);
// Number of allocations made since the process started.
PLATFORM_API unsigned long PlatformNombreAllocations();

// Receives the loader's events ("load", "attach", "detach", "unload", with the module's file
// name) and every OutputDebugStringW text (event "debug"). Null stops the trace.
using PFN_TRACE_PLATEFORME = void (*)(const char* pszEvenement, LPCWSTR pszTexte);
PLATFORM_API void PlatformTrace(PFN_TRACE_PLATEFORME pfnTrace);

// Makes every national-language call with this locale fail as for an unknown one (0: none).
PLATFORM_API void PlatformRefuseLocale(LCID nLocale);
}
