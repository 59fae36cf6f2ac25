// Durations as digit texts.
#include "runtime/dates/Duree.h"

#include "ChiffresTexte.h"
#include "runtime/dates/DateHeure.h"
#include "runtime/strings/CXChaineVM.h"
#include "runtime/strings/CXChaineW.h"

namespace
{
// Writes and reads durations as digit texts: an optional sign, the whole days in as many digits as
// they need, then HHMMSS and either 3 digits of milliseconds or 2 of hundredths. nEcrit builds the
// text in a local buffer and copies it to the caller's. nLit copies the caller's text, checks that
// it is all digits, takes the time fields at fixed places counted back from the end and the days
// from what stands before them, and refuses any field or total out of range. The public calls pick
// the fraction width and the kind of string.
int32_t nEcrit(int64_t nMs, bool bCentiemes, char16_t* pszBuffer, int32_t nCapacite)
{
    char16_t sz[TAILLE_TEXTE_DUREE];
    int n = 0;
    uint64_t nMagnitude = static_cast<uint64_t>(nMs);
    if (nMs < 0)
    {
        sz[n++] = u'-';
        // Negates in unsigned arithmetic so that INT64_MIN gets its magnitude too. For -90061001:
        // 1 day and 3661001 ms, written -1010101001.
        nMagnitude = 0 - nMagnitude;
    }
    n += EcritNombre(sz + n, nMagnitude / MS_PAR_JOUR);
    uint64_t nReste = nMagnitude % MS_PAR_JOUR;
    EcritChiffres(sz + n, nReste / 3'600'000, 2);
    EcritChiffres(sz + n + 2, nReste / 60'000 % 60, 2);
    EcritChiffres(sz + n + 4, nReste / 1000 % 60, 2);
    n += 6;
    nReste %= 1000;
    if (bCentiemes)
    {
        // Hundredths drop the last millisecond digit: 999 ms writes 99.
        EcritChiffres(sz + n, nReste / 10, 2);
        n += 2;
    }
    else
    {
        EcritChiffres(sz + n, nReste, 3);
        n += 3;
    }
    CopieVersTampon(pszBuffer, nCapacite, sz, static_cast<size_t>(n));
    return n;
}

int32_t nLit(const char16_t* psz, bool bCentiemes, int64_t& nMs)
{
    char16_t sz[LONGUEUR_MAX_TEXTE_DUREE + 1];
    const size_t nLongueur = nLitTampon(psz, sz, LONGUEUR_MAX_TEXTE_DUREE);
    size_t i = 0;
    const bool bNegatif = nLongueur > 0 && sz[0] == u'-';
    if (nLongueur > 0 && (sz[0] == u'-' || sz[0] == u'+'))
        ++i;
    const size_t nFraction = bCentiemes ? 2 : 3;
    const size_t nChiffres = nLongueur - i;
    // At least one day digit is required besides the time and the fraction, so "0123000500" is the
    // shortest millisecond form; a sign alone is short too.
    if (nChiffres < 6 + nFraction + 1)
        return STATUT_DUREE_COURTE;
    if (!bChiffres(sz, i, nChiffres))
        return STATUT_DATE_INVALIDE;
    // The days take whatever stands before the last 6 + nFraction digits: "12000000000" gives 12
    // days.
    const size_t nJours = nChiffres - 6 - nFraction;
    const char16_t* p = sz + i;
    const int64_t h = nLitChiffres(p, nChiffres, nJours, 2, false);
    const int64_t m = nLitChiffres(p, nChiffres, nJours + 2, 2, false);
    const int64_t s = nLitChiffres(p, nChiffres, nJours + 4, 2, false);
    int64_t f = nLitChiffres(p, nChiffres, nJours + 6, nFraction, false);
    if (h > 23 || m > 59 || s > 59)
        return STATUT_DATE_INVALIDE;
    // Hundredths become milliseconds: 50 reads as 500.
    if (bCentiemes)
        f *= 10;
    uint64_t j = 0;
    for (size_t k = 0; k < nJours; ++k)
    {
        // Each step is checked, so a day count too large for 64 bits is refused rather than
        // wrapped.
        if (__builtin_mul_overflow(j, 10u, &j) || __builtin_add_overflow(j, p[k] - u'0', &j))
            return STATUT_DATE_INVALIDE;
    }
    uint64_t nMagnitude;
    if (__builtin_mul_overflow(j, static_cast<uint64_t>(MS_PAR_JOUR), &nMagnitude) ||
        __builtin_add_overflow(
            nMagnitude, static_cast<uint64_t>(((h * 60 + m) * 60 + s) * 1000 + f), &nMagnitude))
        return STATUT_DATE_INVALIDE;
    // The most negative count has a magnitude one past the largest positive one.
    if (nMagnitude > static_cast<uint64_t>(INT64_MAX) + (bNegatif ? 1 : 0))
        return STATUT_DATE_INVALIDE;
    nMs = bNegatif ? static_cast<int64_t>(0 - nMagnitude) : static_cast<int64_t>(nMagnitude);
    return 0;
}
} // namespace

int32_t nDureeVersTexte(int64_t nMs, char16_t* pszBuffer, int32_t nCapacite)
{
    return nEcrit(nMs, false, pszBuffer, nCapacite);
}

int32_t nDureeVersTexteCentiemes(int64_t nMs, char16_t* pszBuffer, int32_t nCapacite)
{
    return nEcrit(nMs, true, pszBuffer, nCapacite);
}

int32_t nDureeVersChaineW(int64_t nMs, CXChaineW& s)
{
    char16_t sz[TAILLE_TEXTE_DUREE];
    nEcrit(nMs, false, sz, TAILLE_TEXTE_DUREE);
    s = sz;
    return s.pszGetBuffer() != nullptr ? 0 : 100;
}

int32_t nDureeVersChaineVM(int64_t nMs, CXChaineVM& s)
{
    char16_t sz[TAILLE_TEXTE_DUREE];
    const int32_t n = nEcrit(nMs, false, sz, TAILLE_TEXTE_DUREE);
    return s.nAffecte(sz, static_cast<uint32_t>(n));
}

int32_t nDureeVersOctets(int64_t nMs, CXChaineVMOctets& s)
{
    char16_t sz[TAILLE_TEXTE_DUREE];
    const int32_t n = nEcrit(nMs, false, sz, TAILLE_TEXTE_DUREE);
    return s.nAffecte(reinterpret_cast<const uint8_t*>(sz),
                      static_cast<uint32_t>(n) * sizeof(char16_t));
}

int32_t nDureeDepuisChaineVM(const CXChaineVM& s, int64_t& nMs)
{
    char16_t sz[LONGUEUR_MAX_TEXTE_DUREE + 1] = {};
    const uint32_t n =
        s.nLongueur() < LONGUEUR_MAX_TEXTE_DUREE ? s.nLongueur() : LONGUEUR_MAX_TEXTE_DUREE;
    CopieVersTampon(sz, LONGUEUR_MAX_TEXTE_DUREE + 1, s.pszGet(), n);
    return nLit(sz, false, nMs);
}

int32_t nDureeDepuisTexte(const char16_t* psz, int64_t& nMs)
{
    return nLit(psz, false, nMs);
}

int32_t nDureeDepuisTexteCentiemes(const char16_t* psz, int64_t& nMs)
{
    return nLit(psz, true, nMs);
}
