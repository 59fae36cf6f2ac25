// Conversions between 8-bit code pages and UTF-16. The device's ANSI code page is 1252.
#pragma once

#include "platform/Types.h"

#define CP_ACP 0
#define CP_1252 1252
#define CP_UTF8 65001

extern "C"
{
// nOctets / nCaracteres -1: the source is NUL-terminated and the terminator is converted too.
// A destination size of 0 asks for the size needed. Answers the units written, 0 on failure
// (ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER, ERROR_NO_UNICODE_TRANSLATION).
PLATFORM_API int MultiByteToWideChar(UINT nPage, DWORD nDrapeaux, LPCSTR psz, int nOctets,
                                     LPWSTR pszDest, int nTailleDest);
PLATFORM_API int WideCharToMultiByte(UINT nPage, DWORD nDrapeaux, LPCWSTR psz, int nCaracteres,
                                     LPSTR pszDest, int nTailleDest, LPCSTR pszDefaut,
                                     BOOL* pbDefautUtilise);
}
