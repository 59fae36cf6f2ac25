// printf-style formatting of the device's C runtime, for UTF-16 (char16_t) and 8-bit text.
//
// Conversions: d i o u x X p, c C s S, e E f g G a A, and %%. In the wide form %s and %c take a
// wide text and character, %S and %C 8-bit ones; in the 8-bit form the other way round. The size
// h forces 8-bit and l (or w) wide text whatever the letter's case. Integers read a 32-bit
// argument unless ll or I64 asks for a 64-bit one (I32, h and l keep 32 bits; h prints the low 16);
// p reads a pointer; F, L and N are accepted and ignored (floating arguments are doubles). A null
// text prints "(null)". 8-bit texts are code page 1252; wide characters it lacks print as '?'.
// A width or precision * takes an int argument; a negative width means left-justified, a negative
// precision none.
//
// Unlike the device's functions they are bounded: at most nTaille units are written, terminator
// included. They answer the length without the terminator, or -1 when the output does not fit (the
// buffer then holds what fitted, terminated) or the format holds %n, which is refused (nothing
// ever writes through an argument). An unknown conversion prints its letter.
#pragma once

#include "platform/Types.h"

#include <cstdarg>

PLATFORM_API int vswprintf(char16_t* pszBuffer, size_t nTaille, const char16_t* pszFormat,
                           va_list Arguments);
PLATFORM_API int swprintf(char16_t* pszBuffer, size_t nTaille, const char16_t* pszFormat, ...);

extern "C"
{
PLATFORM_API int _vsnprintf(char* pszBuffer, size_t nTaille, const char* pszFormat,
                            va_list Arguments);
PLATFORM_API int _snprintf(char* pszBuffer, size_t nTaille, const char* pszFormat, ...);
}
