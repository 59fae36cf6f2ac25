// Controls of the stand-in for tests: failure injection and a trace of the loader.
#pragma once

#include "platform/Time.h"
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

// The clock: fixed at a UTC time from now on (null: the machine's clock again).
PLATFORM_API void PlatformFixeHorloge(const SYSTEMTIME* pUTC);
// The time zone (null: the default, UTC without daylight saving).
PLATFORM_API void PlatformFixeFuseau(const TIME_ZONE_INFORMATION* pZone);
// While on, GetTimeZoneInformation fails.
PLATFORM_API void PlatformFuseauIndisponible(BOOL bIndisponible);
}
