// Digit fields of date, time and duration texts: bounded reads and zero-padded writes.
#pragma once

#include <cstddef>
#include <cstdint>

// Length of a text, null reading as empty.
size_t nLongueurTexteDate(const char16_t* psz);

// The number in nNombre characters from nPosition, read up to the first non-digit. When the
// field passes the text's end: 0, unless bPartiel and the position is inside the text, and then
// the digits present are scaled by 10 for each one missing.
int64_t nLitChiffres(const char16_t* psz, size_t nLongueur, size_t nPosition, size_t nNombre,
                     bool bPartiel);
// Whether the nNombre characters from nPosition are all digits.
bool bChiffres(const char16_t* psz, size_t nPosition, size_t nNombre);

// nChiffres decimal digits of n, zero-padded (the low digits when n is longer).
void EcritChiffres(char16_t* p, uint64_t n, int nChiffres);
// Decimal digits of n without padding; answers the count written (at most 20).
int EcritNombre(char16_t* p, uint64_t n);

// Copies a text into a caller's buffer of nCapacite characters (terminator included), cut to
// fit; the buffer may sit at any address.
void CopieVersTampon(char16_t* pszBuffer, int32_t nCapacite, const char16_t* psz, size_t n);
// Reads a caller's text that may sit at any address into an aligned buffer of nMax characters
// and a terminator; answers the characters read.
size_t nLitTampon(const char16_t* psz, char16_t* pszCopie, size_t nMax);
