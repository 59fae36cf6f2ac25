// The 16-bit text functions of the device's C runtime, for char16_t. Case-insensitive forms
// fold ASCII and Latin-1 letters only.
#pragma once

#include "platform/Types.h"

PLATFORM_API size_t wcslen(const char16_t* psz);
PLATFORM_API size_t wcsnlen(const char16_t* psz, size_t nMax);
PLATFORM_API int wcscmp(const char16_t* psz1, const char16_t* psz2);
PLATFORM_API int wcsncmp(const char16_t* psz1, const char16_t* psz2, size_t n);
PLATFORM_API int _wcsicmp(const char16_t* psz1, const char16_t* psz2);
PLATFORM_API int _wcsnicmp(const char16_t* psz1, const char16_t* psz2, size_t n);
PLATFORM_API char16_t* wcscpy(char16_t* pszDest, const char16_t* pszSource);
// Copies at most n characters and pads with zeros; no terminator when the source is longer.
PLATFORM_API char16_t* wcsncpy(char16_t* pszDest, const char16_t* pszSource, size_t n);
PLATFORM_API char16_t* wcscat(char16_t* pszDest, const char16_t* pszSource);
PLATFORM_API const char16_t* wcschr(const char16_t* psz, char16_t c);
PLATFORM_API const char16_t* wcsrchr(const char16_t* psz, char16_t c);
PLATFORM_API const char16_t* wcsstr(const char16_t* psz, const char16_t* pszCherche);
PLATFORM_API char16_t towlower16(char16_t c);
PLATFORM_API char16_t towupper16(char16_t c);
// The wide white-space class: tab to carriage return, space and the Unicode spaces (no-break
// space, the general-punctuation spaces, line and paragraph separators, ideographic space).
PLATFORM_API int iswspace16(char16_t c);
