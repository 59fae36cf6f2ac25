// Numbers to and from wide text; wide and 8-bit texts in a code page.
#include "runtime/text/TexteNombre.h"

#include "runtime/base/Memoire.h"
#include "runtime/text/TexteSimple.h"

#include <platform/CodePage.h>
#include <platform/Text.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Number texts are cut to this many units before parsing.
constexpr int32_t MAX_TEXTE_NOMBRE = 100;

bool bEspaceC(char c)
{
    // Accepts the space and the control codes from tab through carriage return, the same set
    // isspace accepts in the C locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool bChiffre(char c)
{
    return c >= '0' && c <= '9';
}

// The number text in 8 bits (code page 1252), at most MAX_TEXTE_NOMBRE bytes, terminated.
void TexteNombre(const char16_t* psz, char (&ac)[MAX_TEXTE_NOMBRE + 1])
{
    ac[0] = 0;
    if (psz == nullptr)
        return;
    // A longer text is cut to 100 units, so digits beyond that are never seen.
    const int32_t n = nLongueurBornee(psz, MAX_TEXTE_NOMBRE);
    if (n == 0)
        return;
    const int nOctets =
        WideCharToMultiByte(CP_1252, 0, psz, n, ac, MAX_TEXTE_NOMBRE, nullptr, nullptr);
    // If the conversion fails, ac is left empty, which the parsers read as 0.
    ac[nOctets > 0 ? nOctets : 0] = 0;
}

// Length of the number at p: white space, sign, digits, point and digits, and an exponent when
// digits follow it; 0 when no digit is there. The reader then sees exactly this much, so that
// forms the device never reads (hexadecimal, infinities) read as 0 here too.
size_t nLongueurNombre(const char* p, bool bReel)
{
    // For example, "  -12.5e+3x" measures 10 characters, ending before the x. "1e" measures 1, so
    // the reader sees "1". "0x1A" measures 1, which reads as 0.
    size_t i = 0;
    while (bEspaceC(p[i]))
        ++i;
    if (p[i] == '+' || p[i] == '-')
        ++i;
    size_t nChiffres = 0;
    for (; bChiffre(p[i]); ++i)
        ++nChiffres;
    if (bReel && p[i] == '.')
        for (++i; bChiffre(p[i]); ++i)
            ++nChiffres;
    // A lone sign or point, such as "-." or "+", yields 0, and the caller parses an empty text.
    if (nChiffres == 0)
        return 0;
    if (bReel && (p[i] == 'e' || p[i] == 'E'))
    {
        size_t j = i + 1;
        if (p[j] == '+' || p[j] == '-')
            ++j;
        if (bChiffre(p[j]))
        {
            while (bChiffre(p[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

// Digits of n in the radix, most significant first, after an optional '-'.
void EcritNombre(uint64_t n, bool bNegatif, char16_t* pszSortie, int32_t nBase)
{
    if (pszSortie == nullptr)
        return;
    if (nBase < 2 || nBase > 36)
    {
        pszSortie[0] = 0;
        return;
    }
    // 64 slots cover the longest output, which is a 64-bit value in base 2. The caller's buffer
    // therefore needs up to 66 units, counting the sign and the terminator.
    char16_t acChiffres[64];
    int i = 0;
    // The do-while writes "0" when n is 0. Digits come out least significant first, so 255 in base
    // 16 is stored as f, f and then read back reversed.
    do
    {
        const auto nChiffre = static_cast<int>(n % static_cast<uint64_t>(nBase));
        acChiffres[i++] =
            static_cast<char16_t>(nChiffre < 10 ? u'0' + nChiffre : u'a' + nChiffre - 10);
        n /= static_cast<uint64_t>(nBase);
    } while (n != 0);
    if (bNegatif)
        *pszSortie++ = u'-';
    while (i > 0)
        *pszSortie++ = acChiffres[--i];
    *pszSortie = 0;
}

int32_t nSigne(long long n)
{
    // Reduces any comparison result to -1, 0 or 1.
    return (n > 0) - (n < 0);
}
} // namespace

double dTexteVersReel(const char16_t* psz)
{
    char ac[MAX_TEXTE_NOMBRE + 1];
    TexteNombre(psz, ac);
    // Cutting at the measured length keeps strtod from reading forms that nLongueurNombre rejects.
    ac[nLongueurNombre(ac, true)] = 0;
    return ac[0] != 0 ? std::strtod(ac, nullptr) : 0.0;
}

int64_t nTexteVersEntier8(const char16_t* psz)
{
    char ac[MAX_TEXTE_NOMBRE + 1];
    TexteNombre(psz, ac);
    // Integer parsing stops at the point, so "12.9" yields 12. Values out of range come back
    // clamped by strtoll.
    ac[nLongueurNombre(ac, false)] = 0;
    return ac[0] != 0 ? std::strtoll(ac, nullptr, 10) : 0;
}

void Entier8VersTexte(int64_t n, char16_t* pszSortie, int32_t nBase)
{
    // The magnitude in unsigned arithmetic: the most negative value has no positive twin.
    const uint64_t nMagnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    // For example, INT64_MIN becomes the magnitude 2^63 and is written with a leading '-'.
    EcritNombre(nMagnitude, n < 0, pszSortie, nBase);
}

void NonSigne8VersTexte(uint64_t n, char16_t* pszSortie, int32_t nBase)
{
    EcritNombre(n, false, pszSortie, nBase);
}

void ReelVersTexte(double d, int32_t nChiffres, char16_t* pszSortie, int32_t nCapacite)
{
    if (pszSortie == nullptr || nCapacite <= 0)
        return;
    char ac[64];
    // Significant digits are clamped to 1 through 17. For example, 3.14159 with 3 digits prints
    // "3.14".
    const int nChiffresBornes = nChiffres < 1 ? 1 : (nChiffres > 17 ? 17 : nChiffres);
    const int n = std::snprintf(ac, sizeof ac, "%.*g", nChiffresBornes, d);
    int32_t nEcrits = 0;
    // The output is cut to nCapacite - 1 units and always terminated. A failed snprintf leaves it
    // empty.
    for (; nEcrits < n && nEcrits < nCapacite - 1; ++nEcrits)
        pszSortie[nEcrits] = static_cast<unsigned char>(ac[nEcrits]);
    pszSortie[nEcrits] = 0;
}

char* pTexteVersAnsi(const char16_t* psz, int32_t nLongueur)
{
    if (psz == nullptr)
        return nullptr;
    const size_t n = nLongueur < 0 ? wcslen(psz) : static_cast<size_t>(nLongueur);
    if (n >= static_cast<size_t>(INT32_MAX))
        return nullptr;
    auto* pszAnsi = static_cast<char*>(pAlloue(n + 1));
    if (pszAnsi == nullptr)
        return nullptr;
    // Zeroing the whole buffer guarantees a terminator even if the conversion writes fewer bytes
    // or fails. A failure therefore gives an empty text, not null.
    std::memset(pszAnsi, 0, n + 1);
    if (n > 0)
        WideCharToMultiByte(CP_1252, 0, psz, static_cast<int>(n), pszAnsi, static_cast<int>(n),
                            nullptr, nullptr);
    return pszAnsi;
}

char16_t* pAnsiVersTexte(const char* psz, int32_t nLongueur, uint32_t nCodePage)
{
    if (psz == nullptr)
        return nullptr;
    const size_t n = nLongueur < 0 ? std::strlen(psz) : static_cast<size_t>(nLongueur);
    // No code page makes more characters than bytes.
    char16_t* pszTexte =
        pAlloueTexte(n < static_cast<size_t>(INT32_MAX) ? static_cast<int32_t>(n) : -1);
    if (pszTexte == nullptr || n == 0)
        return pszTexte;
    const int nEcrits =
        MultiByteToWideChar(nCodePage, 0, psz, static_cast<int>(n), pszTexte, static_cast<int>(n));
    pszTexte[nEcrits > 0 ? nEcrits : 0] = 0;
    return pszTexte;
}

char16_t* pDupliqueTexte(const char16_t* psz, int32_t n)
{
    if (psz == nullptr)
        return nullptr;
    // With n of 0 or less, the whole text is copied. Otherwise at most n units are copied,
    // stopping at the bounded length from nLongueurBornee.
    if (n <= 0)
        return pszCopieTas(psz);
    const int32_t nCopie = nLongueurBornee(psz, n);
    char16_t* pszCopie = pAlloueTexte(nCopie);
    if (pszCopie != nullptr)
    {
        std::memcpy(pszCopie, psz, static_cast<size_t>(nCopie) * sizeof(char16_t));
        pszCopie[nCopie] = 0;
    }
    return pszCopie;
}

// Compares the integer parts numerically, then the text after the first point as strings. So
// "1.10" sorts before "1.9", because '1' is less than '9'. Null texts read as 0 with an empty
// fraction.
int32_t nCompareNombresPointes(const char16_t* psz1, const char16_t* psz2)
{
    const int64_t n1 = nTexteVersEntier8(psz1);
    const int64_t n2 = nTexteVersEntier8(psz2);
    if (n1 != n2)
        return n1 < n2 ? -1 : 1;
    const char16_t* pszPoint1 = psz1 != nullptr ? wcschr(psz1, u'.') : nullptr;
    const char16_t* pszPoint2 = psz2 != nullptr ? wcschr(psz2, u'.') : nullptr;
    return nSigne(wcscmp(pszPoint1 != nullptr ? pszPoint1 + 1 : u"",
                         pszPoint2 != nullptr ? pszPoint2 + 1 : u""));
}

// Searches only within the first n units, bounded by nLongueurBornee, and returns the first match
// found by _wcsnicmp. An empty pattern matches at psz.
const char16_t* pChercheSansCasseN(const char16_t* psz, int32_t n, const char16_t* pszMotif)
{
    if (psz == nullptr || pszMotif == nullptr)
        return nullptr;
    const int32_t nTexte = nLongueurBornee(psz, n);
    const size_t nMotif = wcslen(pszMotif);
    if (nMotif > static_cast<size_t>(nTexte))
        return nullptr;
    for (size_t i = 0; i + nMotif <= static_cast<size_t>(nTexte); ++i)
        if (_wcsnicmp(psz + i, pszMotif, nMotif) == 0)
            return psz + i;
    return nullptr;
}
