// The currency type: an exact fixed-point number of millionths in 80 bits, read from and written
// as text and doubles, with checked arithmetic, rounding, integer forms, order and raw dumps.
#pragma once

#include <cstdint>

// Five little-endian 16-bit words of a two's-complement count of millionths; the sign is the top
// bit of the fifth word. The same 10 bytes on the device.
struct MONETAIRE
{
    uint16_t tabMots[5];
};
static_assert(sizeof(MONETAIRE) == 10);

constexpr int64_t MONETAIRE_UN = 1'000'000;
// Room for the decimal text of any value and its terminator.
constexpr int32_t TAILLE_TEXTE_MONETAIRE = 32;

// Operations answer the target, or null when the result does not fit or the input is invalid.

// Spaces, one sign, digits, and at most 6 decimals after a point; reading stops at any other
// character. The value is unchanged on failure.
MONETAIRE* pMonetaireDepuisTexte(MONETAIRE* pValeur, const char16_t* psz);
// '-', the integer digits, then a point and the decimals without trailing zeros (none left: no
// point); answers the length.
int32_t MonetaireVersTexte(char16_t* pszBuffer, const MONETAIRE* pValeur);
// Through the fixed-point text with 6 decimals; NaN, infinities and magnitudes that do not fit
// answer null.
MONETAIRE* pMonetaireDepuisReel(MONETAIRE* pValeur, double d);
double dMonetaireVersReel(const MONETAIRE* pValeur);

// Raw 80-bit number: up to 20 hexadecimal digits after spaces (0 when none), and the dumps.
MONETAIRE* pMonetaireDepuisTexteHexa(MONETAIRE* pValeur, const char16_t* psz);
void MonetaireVersTexteHexa(char16_t* pszBuffer, const MONETAIRE* pValeur);
// 27 octal digits, the top one carrying the sign twice (as an 81-bit number); leading zeros go.
void MonetaireVersTexteOctal(char16_t* pszBuffer, const MONETAIRE* pValeur);

// Two's-complement negation of n words (1 to 5); false, and nothing changed, for the smallest
// 5-word value, whose negation does not exist.
bool MonetaireNegatif(MONETAIRE* pValeur, int32_t nMots = 5);
MONETAIRE* pMonetaireAbsolu(MONETAIRE* pValeur);
// a + b and a - b: the wrapped result is stored in a in every case; null on overflow, and the
// smallest value as the sum of two negatives is an overflow too.
MONETAIRE* pMonetaireAjoute(MONETAIRE* a, const MONETAIRE* b);
MONETAIRE* pMonetaireSoustrait(MONETAIRE* a, const MONETAIRE* b);
// a x b and a / b, rounded half away from zero; a is unchanged when the answer is null.
MONETAIRE* pMonetaireMultiplie(MONETAIRE* a, const MONETAIRE* b);
MONETAIRE* pMonetaireDivise(MONETAIRE* a, const MONETAIRE* b);
// a + 1 and a - 1, wrapping; 1.
int32_t bMonetairePlusUn(MONETAIRE* a);
int32_t bMonetaireMoinsUn(MONETAIRE* a);
// Half away from zero to n decimals (0 to 5; 6 or more change nothing).
MONETAIRE* pMonetaireArrondi(MONETAIRE* a, int32_t nDecimales);
// Floor, and the decimals of the magnitude.
MONETAIRE* pMonetairePartieEntiere(MONETAIRE* a);
MONETAIRE* pMonetairePartieDecimale(MONETAIRE* a);

MONETAIRE* pMonetaireDepuisEntier4(MONETAIRE* pValeur, int32_t n);
MONETAIRE* pMonetaireDepuisEntier8(MONETAIRE* pValeur, int64_t n);
MONETAIRE* pMonetaireDepuisNonSigne8(MONETAIRE* pValeur, uint64_t n);
// Rounded half away from zero, low 32 / 64 bits.
int32_t nMonetaireVersEntier4(const MONETAIRE* pValeur);
int64_t nMonetaireVersEntier8(const MONETAIRE* pValeur);
uint64_t nMonetaireVersNonSigne8(const MONETAIRE* pValeur);
// The magnitude's integer part counted in 65536ths (so it rounds up from less than half a 65536th
// below), the sign restored; 1 when it fits in 32 bits.
int32_t bMonetaireVersEntier4(const MONETAIRE* pValeur, int32_t* pn);
// The rounded quotient's low 64 bits; 1 when its top word is 0 or 0xFFFF.
int32_t bMonetaireVersEntier8(const MONETAIRE* pValeur, int64_t* pn);

// -1, 0, 1; a null first operand is greater, a null second smaller.
int32_t nMonetaireCompare(const MONETAIRE* a, const MONETAIRE* b);
int32_t nMonetaireCompareEntier4(const MONETAIRE* a, int32_t n);
// 10 bytes, most significant first with the sign bit inverted: byte order is value order.
void MonetaireCle(uint8_t (&tabCle)[10], const MONETAIRE* pValeur);
