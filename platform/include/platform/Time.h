// The device's clock and time zone: system (UTC) and local time, file times, time-zone
// information. Tests set the clock and the zone through Testing.h.
#pragma once

#include "platform/Types.h"

struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;     // 1-12
    WORD wDayOfWeek; // 0 Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);

// 100-nanosecond intervals since 1601-01-01 00:00.
struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
static_assert(sizeof(FILETIME) == 8);

// Local time = UTC - bias minutes. A transition date with wYear 0 is a rule: wDay (1-5, 5 the
// last) occurrence of weekday wDayOfWeek in month wMonth at wHour:wMinute.
struct TIME_ZONE_INFORMATION
{
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
static_assert(sizeof(TIME_ZONE_INFORMATION) == 172);

#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2
#define TIME_ZONE_ID_INVALID 0xFFFFFFFF

extern "C"
{
// Milliseconds since the machine started, wrapping after 49.7 days; the fixed clock of tests
// does not stop it.
PLATFORM_API DWORD GetTickCount();
PLATFORM_API void GetSystemTime(SYSTEMTIME* pHeure);
// The system time moved into the current zone, daylight saving applied.
PLATFORM_API void GetLocalTime(SYSTEMTIME* pHeure);
// FALSE with ERROR_INVALID_PARAMETER for a field out of range (year 1601-30827) or null pointers.
PLATFORM_API BOOL SystemTimeToFileTime(const SYSTEMTIME* pHeure, FILETIME* pFichier);
// FALSE with ERROR_INVALID_PARAMETER past year 30827 or for null pointers.
PLATFORM_API BOOL FileTimeToSystemTime(const FILETIME* pFichier, SYSTEMTIME* pHeure);
// With the zone's bias at the current time (as the device does); FALSE with
// ERROR_INVALID_PARAMETER when the result leaves the range of file times.
PLATFORM_API BOOL FileTimeToLocalFileTime(const FILETIME* pFichier, FILETIME* pLocal);
PLATFORM_API BOOL LocalFileTimeToFileTime(const FILETIME* pLocal, FILETIME* pFichier);
// TIME_ZONE_ID_STANDARD / _DAYLIGHT for a zone with daylight saving, _UNKNOWN without;
// TIME_ZONE_ID_INVALID (last error ERROR_INVALID_DATA) when the test made the zone unavailable.
PLATFORM_API DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* pZone);
}
