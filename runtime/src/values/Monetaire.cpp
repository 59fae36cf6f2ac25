// Currency: the 80-bit count of millionths is worked on as a 128-bit magnitude and a sign, which
// gives the same answers as long arithmetic on the five words and leaves room for the 100-bit
// intermediate products and dividends that fit at all.
#include "runtime/values/Monetaire.h"

#include "runtime/text/TexteNombre.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// The GCC/Clang 128-bit type holds the 80-bit raw value with room for products and scaled
// dividends.
__extension__ typedef unsigned __int128 u128;

// MASQUE keeps the 80 raw bits and BIT_SIGNE is bit 79, so MAX_POSITIF is 2^79 - 1 millionths.
constexpr u128 UN = MONETAIRE_UN;
constexpr u128 MASQUE = (u128{1} << 80) - 1;
constexpr u128 BIT_SIGNE = u128{1} << 79;
constexpr u128 MAX_POSITIF = BIT_SIGNE - 1;

// tabMots[4] is the most significant word, and its bit 15 is the sign.
u128 nBrut(const MONETAIRE& m)
{
    u128 n = 0;
    for (int i = 4; i >= 0; --i)
        n = n << 16 | m.tabMots[i];
    return n;
}

// Only the low 80 bits are written; anything above is dropped.
void Ecrit(MONETAIRE& m, u128 n)
{
    for (int i = 0; i < 5; ++i)
    {
        m.tabMots[i] = static_cast<uint16_t>(n);
        n >>= 16;
    }
}

bool bNegatif(const MONETAIRE& m)
{
    return (m.tabMots[4] & 0x8000) != 0;
}

// Magnitude of a raw value (2^79 for the smallest one).
u128 nMagnitude(u128 nRaw)
{
    // A raw value of 2^80 - 1, which is -1 millionth, gives magnitude 1.
    return (nRaw & BIT_SIGNE) != 0 ? (u128{1} << 80) - nRaw : nRaw;
}

// The signed value of a magnitude; false when it does not fit (the smallest value is allowed
// for a negative result).
bool bDepuisMagnitude(MONETAIRE& m, u128 nMag, bool bNeg)
{
    if (nMag > MAX_POSITIF + (bNeg ? 1 : 0))
        return false;
    // A negative result is written as the two's complement of the magnitude within 80 bits. A
    // magnitude of 2^79 becomes raw 2^79, the smallest value.
    Ecrit(m, bNeg ? (0 - nMag) & MASQUE : nMag);
    return true;
}

// Rounded quotient: one more when twice the remainder reaches the divisor.
u128 nQuotientArrondi(u128 a, u128 b)
{
    // With 7 / 2, q = 3 and r = 1. Since 1 >= 2 - 1, the result is 4: halves round up.
    const u128 q = a / b, r = a % b;
    return r >= b - r ? q + 1 : q;
}

int nTexteDecimal(char16_t* p, u128 n)
{
    // 40 places are enough for any 128-bit number, which has at most 39 digits. The digits are
    // built from the end, and no terminator is written.
    char16_t sz[40];
    int i = 40;
    do
    {
        sz[--i] = static_cast<char16_t>(u'0' + static_cast<int>(n % 10));
        n /= 10;
    } while (n != 0);
    std::memcpy(p, sz + i, static_cast<size_t>(40 - i) * sizeof(char16_t));
    return 40 - i;
}

// Text with the smallest value's magnitude included.
int32_t nEcritTexte(char16_t* psz, u128 nMag, bool bNeg)
{
    int n = 0;
    if (bNeg)
        psz[n++] = u'-';
    n += nTexteDecimal(psz + n, nMag / UN);
    u128 nDecimales = nMag % UN;
    if (nDecimales != 0)
    {
        // Trailing zeros are dropped, but inner zeros are kept. For 0.05, nDecimales is 50000;
        // four divisions leave 5 with nChiffres 2, which writes ".05".
        int nChiffres = 6;
        while (nDecimales % 10 == 0)
        {
            nDecimales /= 10;
            --nChiffres;
        }
        psz[n++] = u'.';
        for (int i = nChiffres - 1; i >= 0; --i)
        {
            psz[n + i] = static_cast<char16_t>(u'0' + static_cast<int>(nDecimales % 10));
            nDecimales /= 10;
        }
        n += nChiffres;
    }
    psz[n] = 0;
    return n;
}

// Text of a 128-bit number in a radix, leading zeros removed.
void EcritRadix(char16_t* psz, u128 n, int nBitsChiffre, int nChiffres)
{
    // Digits are read from the most significant end. Leading zeros are skipped, but the last digit
    // is always written, so 0 prints as "0".
    static constexpr char16_t szChiffres[] = u"0123456789ABCDEF";
    int k = 0;
    bool bDebut = false;
    for (int i = nChiffres - 1; i >= 0; --i)
    {
        const unsigned c =
            static_cast<unsigned>(n >> (i * nBitsChiffre)) & ((1u << nBitsChiffre) - 1);
        if (c != 0 || bDebut || i == 0)
        {
            bDebut = true;
            psz[k++] = szChiffres[c];
        }
    }
    psz[k] = 0;
}
} // namespace

// The parser skips leading spaces and reads an optional sign, digits, and one '.' only when a
// digit follows it. It stops at any other character or after six decimals; further digits are
// dropped, not rounded. A null text gives 0, and a magnitude above MAX_POSITIF gives null for
// either sign.
MONETAIRE* pMonetaireDepuisTexte(MONETAIRE* pValeur, const char16_t* psz)
{
    if (pValeur == nullptr)
        return nullptr;
    u128 n = 0;
    bool bNeg = false;
    int nDecimales = 0;
    if (psz != nullptr)
    {
        while (*psz == u' ')
            ++psz;
        if (*psz == u'+' || *psz == u'-')
            bNeg = *psz++ == u'-';
        bool bDecimales = false;
        for (;; ++psz)
        {
            const char16_t c = *psz;
            if (c == u'.' && !bDecimales && psz[1] >= u'0' && psz[1] <= u'9')
            {
                bDecimales = true;
                continue;
            }
            if (c < u'0' || c > u'9' || nDecimales == 6)
                break;
            n = n * 10 + static_cast<unsigned>(c - u'0');
            if (n > MAX_POSITIF)
                return nullptr;
            nDecimales += bDecimales ? 1 : 0;
        }
    }
    // The number is scaled to millionths. For "12.5", n is 125 with one decimal, and five more
    // factors of ten give 12500000.
    for (; nDecimales < 6; ++nDecimales)
    {
        n *= 10;
        if (n > MAX_POSITIF)
            return nullptr;
    }
    // n is at most MAX_POSITIF here, so the conversion always fits.
    bDepuisMagnitude(*pValeur, n, bNeg);
    return pValeur;
}

int32_t MonetaireVersTexte(char16_t* pszBuffer, const MONETAIRE* pValeur)
{
    return nEcritTexte(pszBuffer, nMagnitude(nBrut(*pValeur)), bNegatif(*pValeur));
}

MONETAIRE* pMonetaireDepuisReel(MONETAIRE* pValeur, double d)
{
    // 2^79 millionths is about 6.04e17; anything at 1e18 or above cannot fit.
    if (pValeur == nullptr || !std::isfinite(d) || std::fabs(d) >= 1e18)
        return nullptr;
    char szOctets[64];
    // "%.6f" rounds to six decimals. Below 1e18 the text stays far under 64 bytes; it is then
    // widened byte by byte and parsed.
    const int n = std::snprintf(szOctets, sizeof(szOctets), "%.6f", d);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof(szOctets))
        return nullptr;
    char16_t szTexte[64];
    for (int i = 0; i <= n; ++i)
        szTexte[i] = static_cast<unsigned char>(szOctets[i]);
    MONETAIRE m;
    if (pMonetaireDepuisTexte(&m, szTexte) == nullptr)
        return nullptr;
    *pValeur = m;
    return pValeur;
}

double dMonetaireVersReel(const MONETAIRE* pValeur)
{
    char16_t szTexte[TAILLE_TEXTE_MONETAIRE];
    MonetaireVersTexte(szTexte, pValeur);
    return dTexteVersReel(szTexte);
}

// The text gives up to 20 hex digits of raw two's-complement bits, with no sign, and stops at the
// first non-hex character. (c | 0x20) folds ASCII letters to lower case.
MONETAIRE* pMonetaireDepuisTexteHexa(MONETAIRE* pValeur, const char16_t* psz)
{
    u128 n = 0;
    if (psz != nullptr)
    {
        while (*psz == u' ')
            ++psz;
        for (int i = 0; i < 20; ++i, ++psz)
        {
            const char16_t c = *psz;
            unsigned v;
            if (c >= u'0' && c <= u'9')
                v = c - u'0';
            else if ((c | 0x20) >= u'a' && (c | 0x20) <= u'f')
                v = (c | 0x20) - u'a' + 10;
            else
                break;
            n = n << 4 | v;
        }
    }
    Ecrit(*pValeur, n);
    return pValeur;
}

void MonetaireVersTexteHexa(char16_t* pszBuffer, const MONETAIRE* pValeur)
{
    EcritRadix(pszBuffer, nBrut(*pValeur), 4, 20);
}

void MonetaireVersTexteOctal(char16_t* pszBuffer, const MONETAIRE* pValeur)
{
    u128 n = nBrut(*pValeur);
    // Bit 80 is set for negative values so that the 27 octal digits (81 bits) show the sign
    // extended. For -1, raw 2^80 - 1 becomes 27 sevens.
    if (bNegatif(*pValeur))
        n |= u128{1} << 80;
    EcritRadix(pszBuffer, n, 3, 27);
}

// Only the low nMots words are negated as two's complement, and the higher words are kept. With
// nMots 1 and word 0 equal to 1, word 0 becomes 0xFFFF. For all five words, the smallest value has
// no opposite and is refused.
bool MonetaireNegatif(MONETAIRE* pValeur, int32_t nMots)
{
    if (nMots < 1 || nMots > 5)
        return false;
    const int nBits = 16 * nMots;
    const u128 nMasque = (u128{1} << nBits) - 1;
    const u128 n = nBrut(*pValeur);
    if (nMots == 5 && n == BIT_SIGNE)
        return false;
    Ecrit(*pValeur, (n & ~nMasque) | ((0 - (n & nMasque)) & nMasque));
    return true;
}

MONETAIRE* pMonetaireAbsolu(MONETAIRE* pValeur)
{
    // The smallest value has no positive counterpart, so it gives null.
    if (bNegatif(*pValeur) && !MonetaireNegatif(pValeur))
        return nullptr;
    return pValeur;
}

MONETAIRE* pMonetaireAjoute(MONETAIRE* a, const MONETAIRE* b)
{
    const bool bNegA = bNegatif(*a), bNegB = bNegatif(*b);
    // The sum is written into a before the checks, so after an overflow a holds the wrapped
    // result. Operands of different signs cannot overflow.
    Ecrit(*a, (nBrut(*a) + nBrut(*b)) & MASQUE);
    if (bNegA != bNegB)
        return a;
    const bool bNegSomme = bNegatif(*a);
    if (!bNegA && bNegSomme)
        return nullptr;
    // Two negatives overflow when the sum is not negative, or when it is exactly the smallest
    // value, which this check also treats as out of range.
    if (bNegA && (!bNegSomme || nBrut(*a) == BIT_SIGNE))
        return nullptr;
    return a;
}

MONETAIRE* pMonetaireSoustrait(MONETAIRE* a, const MONETAIRE* b)
{
    MONETAIRE Oppose = *b;
    // The negation works on a copy; when b is the smallest value, a is left unchanged and null is
    // returned.
    if (!MonetaireNegatif(&Oppose))
        return nullptr;
    return pMonetaireAjoute(a, &Oppose);
}

MONETAIRE* pMonetaireMultiplie(MONETAIRE* a, const MONETAIRE* b)
{
    const u128 ma = nMagnitude(nBrut(*a)), mb = nMagnitude(nBrut(*b));
    u128 p;
    // The product of magnitudes can reach about 2^158, so a 128-bit overflow is refused. Otherwise
    // the product is divided by one unit with rounding. On any failure a is unchanged.
    if (__builtin_mul_overflow(ma, mb, &p))
        return nullptr;
    MONETAIRE r;
    if (!bDepuisMagnitude(r, nQuotientArrondi(p, UN), bNegatif(*a) != bNegatif(*b)) ||
        (bNegatif(r) && nBrut(r) == BIT_SIGNE))
        return nullptr;
    *a = r;
    return a;
}

MONETAIRE* pMonetaireDivise(MONETAIRE* a, const MONETAIRE* b)
{
    const u128 mb = nMagnitude(nBrut(*b));
    if (mb == 0)
        return nullptr;
    // At most 2^79 x 10^6, below 2^100.
    const u128 ma = nMagnitude(nBrut(*a)) * UN;
    MONETAIRE r;
    if (!bDepuisMagnitude(r, nQuotientArrondi(ma, mb), bNegatif(*a) != bNegatif(*b)) ||
        (bNegatif(r) && nBrut(r) == BIT_SIGNE))
        return nullptr;
    *a = r;
    return a;
}

int32_t bMonetairePlusUn(MONETAIRE* a)
{
    // The step wraps within 80 bits with no overflow check, and the result is always 1.
    Ecrit(*a, (nBrut(*a) + UN) & MASQUE);
    return 1;
}

int32_t bMonetaireMoinsUn(MONETAIRE* a)
{
    Ecrit(*a, (nBrut(*a) - UN) & MASQUE);
    return 1;
}

MONETAIRE* pMonetaireArrondi(MONETAIRE* a, int32_t nDecimales)
{
    if (nDecimales >= 6)
        return a;
    if (nDecimales < 0)
        return nullptr;
    // The rounding is half away from zero on the magnitude. For 1.234567 to 2 decimals, nPas is
    // 10^4: 1234567 + 5000 = 1239567, and subtracting 9567 leaves 1.23.
    u128 nPas = 1;
    for (int32_t i = nDecimales; i < 6; ++i)
        nPas *= 10;
    u128 nMag = nMagnitude(nBrut(*a)) + nPas / 2;
    nMag -= nMag % nPas;
    MONETAIRE r;
    if (!bDepuisMagnitude(r, nMag, bNegatif(*a)))
        return nullptr;
    *a = r;
    return a;
}

MONETAIRE* pMonetairePartieEntiere(MONETAIRE* a)
{
    const bool bNeg = bNegatif(*a);
    u128 nMag = nMagnitude(nBrut(*a));
    const bool bFraction = nMag % UN != 0;
    nMag -= nMag % UN;
    // Negative values with a fraction move away from zero, so -1.5 becomes -2 and the result is
    // the floor.
    if (bNeg && bFraction)
        nMag += UN;
    MONETAIRE r;
    if (!bDepuisMagnitude(r, nMag, bNeg))
        return nullptr;
    *a = r;
    return a;
}

MONETAIRE* pMonetairePartieDecimale(MONETAIRE* a)
{
    // The sign is dropped, so -1.25 gives 0.25.
    Ecrit(*a, nMagnitude(nBrut(*a)) % UN);
    return a;
}

MONETAIRE* pMonetaireDepuisEntier4(MONETAIRE* pValeur, int32_t n)
{
    return pMonetaireDepuisEntier8(pValeur, n);
}

MONETAIRE* pMonetaireDepuisEntier8(MONETAIRE* pValeur, int64_t n)
{
    // Negating through uint64_t keeps INT64_MIN defined. Any magnitude above about 6.04e11 units
    // then fails in bDepuisMagnitude.
    const u128 nMag = n < 0 ? u128{0 - static_cast<uint64_t>(n)} : u128{static_cast<uint64_t>(n)};
    MONETAIRE r;
    if (!bDepuisMagnitude(r, nMag * UN, n < 0))
        return nullptr;
    *pValeur = r;
    return pValeur;
}

MONETAIRE* pMonetaireDepuisNonSigne8(MONETAIRE* pValeur, uint64_t n)
{
    MONETAIRE r;
    if (!bDepuisMagnitude(r, u128{n} * UN, false))
        return nullptr;
    *pValeur = r;
    return pValeur;
}

namespace
{
// The quotient by one rounded half away from zero, as an 80-bit two's-complement number.
u128 nQuotientSigne(const MONETAIRE& m)
{
    const u128 q = nQuotientArrondi(nMagnitude(nBrut(m)), UN);
    return bNegatif(m) ? (0 - q) & MASQUE : q;
}
} // namespace

int32_t nMonetaireVersEntier4(const MONETAIRE* pValeur)
{
    // These return the low 32 or 64 bits of the rounded 80-bit result, with no range check.
    return static_cast<int32_t>(static_cast<uint32_t>(nQuotientSigne(*pValeur)));
}

int64_t nMonetaireVersEntier8(const MONETAIRE* pValeur)
{
    return static_cast<int64_t>(static_cast<uint64_t>(nQuotientSigne(*pValeur)));
}

uint64_t nMonetaireVersNonSigne8(const MONETAIRE* pValeur)
{
    return static_cast<uint64_t>(nQuotientSigne(*pValeur));
}

int32_t bMonetaireVersEntier4(const MONETAIRE* pValeur, int32_t* pn)
{
    // The value is rounded to 1/65536 steps and the fraction bits are dropped. That truncates
    // toward zero unless the value is within 1/131072 of the next integer: 2.75 gives 2, but
    // 2.999999 gives 3.
    const u128 n65536 = (nMagnitude(nBrut(*pValeur)) * 65536 + UN / 2) / UN;
    const u128 nEntier = n65536 >> 16;
    const bool bNeg = bNegatif(*pValeur);
    // A negative value may reach INT32_MIN.
    if (nEntier > static_cast<u128>(INT32_MAX) + (bNeg ? 1 : 0))
        return 0;
    const uint32_t nBits = static_cast<uint32_t>(nEntier);
    *pn = static_cast<int32_t>(bNeg ? 0 - nBits : nBits);
    return 1;
}

int32_t bMonetaireVersEntier8(const MONETAIRE* pValeur, int64_t* pn)
{
    const u128 q = nQuotientSigne(*pValeur);
    *pn = static_cast<int64_t>(static_cast<uint64_t>(q));
    // Success means bits 64 to 79 of the 80-bit result are all zero or all one.
    const unsigned nHaut = static_cast<unsigned>(q >> 64) & 0xFFFF;
    return nHaut == 0 || nHaut == 0xFFFF ? 1 : 0;
}

int32_t nMonetaireCompare(const MONETAIRE* a, const MONETAIRE* b)
{
    // A null sorts after any value.
    if (a == nullptr)
        return 1;
    if (b == nullptr)
        return -1;
    if (std::memcmp(a, b, sizeof(MONETAIRE)) == 0)
        return 0;
    if (bNegatif(*a) != bNegatif(*b))
        return bNegatif(*a) ? -1 : 1;
    // With equal signs, raw two's-complement order matches numeric order.
    return nBrut(*a) < nBrut(*b) ? -1 : 1;
}

int32_t nMonetaireCompareEntier4(const MONETAIRE* a, int32_t n)
{
    MONETAIRE b;
    pMonetaireDepuisEntier4(&b, n);
    return nMonetaireCompare(a, &b);
}

void MonetaireCle(uint8_t (&tabCle)[10], const MONETAIRE* pValeur)
{
    for (int i = 0; i < 5; ++i)
    {
        // Bytes are emitted most significant first and the sign bit is flipped, so comparing keys
        // as unsigned bytes orders them by value: -1 starts with 0x7F and 0 with 0x80.
        tabCle[2 * i] = static_cast<uint8_t>(pValeur->tabMots[4 - i] >> 8);
        tabCle[2 * i + 1] = static_cast<uint8_t>(pValeur->tabMots[4 - i]);
    }
    tabCle[0] ^= 0x80;
}
