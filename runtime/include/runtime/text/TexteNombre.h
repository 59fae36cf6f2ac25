// Numbers to and from wide text, and wide texts to and from 8-bit texts in a code page. 8-bit
// number texts are in code page 1252. New texts come from the process heap (LibereChaine).
#pragma once

#include <cstdint>

// Decimal reader: leading white space, sign, digits, point, exponent; 0 when nothing is read.
// Only the first 100 characters count.
double dTexteVersReel(const char16_t* psz);
// Leading white space, sign and decimal digits; beyond the 64-bit range the nearest limit.
int64_t nTexteVersEntier8(const char16_t* psz);
// Digits 0-9 then a-z, most significant first, '-' before a negative value's magnitude. The
// buffer needs room for 65 characters and the terminator in radix 2; a radix outside 2-36
// writes an empty text.
void Entier8VersTexte(int64_t n, char16_t* pszSortie, int32_t nBase);
void NonSigne8VersTexte(uint64_t n, char16_t* pszSortie, int32_t nBase);
// A double with nChiffres significant digits into a buffer of nCapacite units (cut to fit).
void ReelVersTexte(double d, int32_t nChiffres, char16_t* pszSortie, int32_t nCapacite);

// New 8-bit text (code page 1252) of nLongueur characters (-1: up to the terminator), zero-filled
// beyond what converts; null for a null text or when the heap refuses.
char* pTexteVersAnsi(const char16_t* psz, int32_t nLongueur);
// New wide text of an 8-bit text in a code page (-1: up to the terminator); an explicit length
// is terminated after that many characters. Null for a null text or when the heap refuses.
char16_t* pAnsiVersTexte(const char* psz, int32_t nLongueur, uint32_t nCodePage);
// New copy of the first n characters when n > 0 (stopping at the terminator), else of the text.
char16_t* pDupliqueTexte(const char16_t* psz, int32_t n);

// Dotted number texts ("12.5", "3.10"): the parts before the point compare as integers, equal
// ones are decided by the parts after it compared as texts. -1, 0 or 1.
int32_t nCompareNombresPointes(const char16_t* psz1, const char16_t* psz2);

// The first position in the first n characters of psz where pszMotif occurs whole, ignoring
// case; null when none. The comparison of n characters ignoring case is _wcsnicmp.
const char16_t* pChercheSansCasseN(const char16_t* psz, int32_t n, const char16_t* pszMotif);
