// Small platform helpers: a rounding multiply-divide, time-based unique identifiers and the shell
// execution wrapper.
#pragma once

#include <platform/Window.h>

#include <cstdint>

// a x b / c in 64 bits, rounded half away from zero; -1 when c is 0 or the result does not fit
// in -2147483647..2147483647.
int32_t nMulDiv(int32_t a, int32_t b, int32_t c);

// A version-1 identifier (16 bytes, fields big-endian) from the current time, with a random
// clock sequence and a random multicast node from the system's cryptographic source. Answers 0;
// -1 when that source fails (the place is then left zeroed).
int GenereUUID(uint8_t* pUUID);

// Runs or opens a file through the shell. 0 on failure; otherwise above 32: the instance value
// the shell answered, or 33 when it answered none.
intptr_t nShellExecute(HWND hFenetre, const char16_t* pszVerbe, const char16_t* pszFichier,
                       const char16_t* pszParametres, const char16_t* pszDossier, int nAffichage);
