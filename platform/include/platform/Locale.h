// National-language functions: thread locale, locale-aware comparison and mapping of texts,
// and case changes. Locales are identified by LCID; the user and system defaults (1024, 2048)
// are one fixed locale, French (France).
#pragma once

#include "platform/Time.h"
#include "platform/Types.h"

#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800

// Comparison flags (also accepted by LCMapStringW where said).
#define NORM_IGNORECASE 0x00000001
#define NORM_IGNORENONSPACE 0x00000002 // also LCMapStringW: accents removed
#define NORM_IGNORESYMBOLS 0x00000004  // also LCMapStringW: symbols, punctuation, spaces removed
#define SORT_STRINGSORT 0x00001000
#define LCMAP_LOWERCASE 0x00000100
#define LCMAP_UPPERCASE 0x00000200

// Date and time format flags.
#define DATE_SHORTDATE 0x00000001
#define DATE_LONGDATE 0x00000002
#define TIME_NOSECONDS 0x00000002

#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

extern "C"
{
// The calling thread's locale (initially the user default's, 1036).
PLATFORM_API LCID GetThreadLocale();
// FALSE with ERROR_INVALID_PARAMETER for a locale the layer does not know.
PLATFORM_API BOOL SetThreadLocale(LCID nLocale);
// The language of the user's default locale, French (France): 1036.
PLATFORM_API WORD GetUserDefaultLangID();

// Lengths -1: up to the terminator. Answers CSTR_*, 0 on failure (ERROR_INVALID_PARAMETER for
// an unknown locale or a null text, ERROR_INVALID_FLAGS).
PLATFORM_API int CompareStringW(LCID nLocale, DWORD nDrapeaux, LPCWSTR psz1, int n1, LPCWSTR psz2,
                                int n2);
// Case change (LCMAP_UPPERCASE or LCMAP_LOWERCASE, one code point for one), accent removal and
// symbol removal, in any combination. nSource -1: up to and including the terminator. A
// destination size of 0 asks for the units needed. 0 on failure (ERROR_INVALID_PARAMETER,
// ERROR_INVALID_FLAGS, ERROR_INSUFFICIENT_BUFFER).
PLATFORM_API int LCMapStringW(LCID nLocale, DWORD nDrapeaux, LPCWSTR pszSource, int nSource,
                              LPWSTR pszDest, int nDest);
// In place up to the terminator; answers the text. An address below 0x10000 is one character,
// answered changed in the low word.
PLATFORM_API LPWSTR CharUpperW(LPWSTR psz);
PLATFORM_API LPWSTR CharLowerW(LPWSTR psz);
// A date or time in the locale's form: the user and system defaults and French (France) write
// the short date dd/MM/yyyy and the time HH:mm:ss (HH:mm with TIME_NOSECONDS); pSysteme null is
// now (local). No format string (ERROR_INVALID_PARAMETER for one), and no other locale
// (ERROR_INVALID_PARAMETER). A size of 0 asks for the units needed with the terminator; answers
// the units written with it, 0 on failure (ERROR_INSUFFICIENT_BUFFER).
PLATFORM_API int GetDateFormatW(LCID nLocale, DWORD nDrapeaux, const SYSTEMTIME* pSysteme,
                                LPCWSTR pszFormat, LPWSTR pszDate, int nDate);
PLATFORM_API int GetTimeFormatW(LCID nLocale, DWORD nDrapeaux, const SYSTEMTIME* pSysteme,
                                LPCWSTR pszFormat, LPWSTR pszHeure, int nHeure);
}
