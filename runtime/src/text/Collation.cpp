// Comparisons and case changes through the platform's locale functions; the option-driven
// comparison; searches ignoring case.
#include "runtime/text/Collation.h"

#include "runtime/base/Memoire.h"
#include "runtime/text/JeuCaracteres.h"
#include "runtime/text/TablesCaracteres.h"
#include "runtime/text/TransformeTable.h"

#include <platform/Locale.h>
#include <platform/Text.h>

#include <cstring>

namespace
{
// The LCID of French (France), the first locale tried by nCompareChaine.
constexpr LCID LOCALE_FRANCAIS = 1036;

// The locale a comparison runs in: the host set's with OPTION_JEU_HOTE (removed), else nDefaut.
LCID nLocale(uint32_t& nOptions, LCID nDefaut)
{
    if ((nOptions & OPTION_JEU_HOTE) == 0)
        return nDefaut;
    nOptions &= ~OPTION_JEU_HOTE;
    return pGetTablesHote()->nLocale;
}

// Maps CompareStringW's 1, 2 and 3 to -1, 0 and 1; its failure value 0 becomes COMPARAISON_ECHEC.
int32_t nResultat(int nPlateforme)
{
    return nPlateforme == 0 ? COMPARAISON_ECHEC : nPlateforme - 2;
}

int32_t nSigne(long long n)
{
    return (n > 0) - (n < 0);
}

// A working copy of a text from the heap, freed with the object.
class CTexteTravail
{
public:
    CTexteTravail() = default;
    ~CTexteTravail() { LibereMemoire(m_psz); }
    CTexteTravail(const CTexteTravail&) = delete;
    CTexteTravail& operator=(const CTexteTravail&) = delete;

    // The buffer holds n + 1 units and is always terminated, so an empty text still gets a valid
    // empty string.
    bool bCopie(const char16_t* psz, size_t n)
    {
        m_psz = static_cast<char16_t*>(pAlloue((n + 1) * sizeof(char16_t)));
        if (m_psz == nullptr)
            return false;
        if (n > 0)
            std::memcpy(m_psz, psz, n * sizeof(char16_t));
        m_psz[n] = 0;
        m_n = n;
        return true;
    }
    // Through LCMapStringW (system default locale); a failed mapping keeps the text.
    void Mappe(DWORD nDrapeaux)
    {
        if (m_n == 0)
            return;
        const int n = LCMapStringW(LOCALE_SYSTEM_DEFAULT, nDrapeaux, m_psz, static_cast<int>(m_n),
                                   nullptr, 0);
        auto* pszNouveau =
            n > 0 ? static_cast<char16_t*>(pAlloue((static_cast<size_t>(n) + 1) * 2)) : nullptr;
        if (pszNouveau == nullptr)
            return;
        if (LCMapStringW(LOCALE_SYSTEM_DEFAULT, nDrapeaux, m_psz, static_cast<int>(m_n), pszNouveau,
                         n) != n)
        {
            LibereMemoire(pszNouveau);
            return;
        }
        pszNouveau[n] = 0;
        LibereMemoire(m_psz);
        m_psz = pszNouveau;
        m_n = static_cast<size_t>(n);
    }
    const char16_t* psz() const { return m_psz; }
    size_t n() const { return m_n; }

private:
    char16_t* m_psz = nullptr;
    size_t m_n = 0;
};

// Space and the codes 9 to 13 count as edge white space.
bool bEspaceBord(char16_t c)
{
    return c == u' ' || (c >= 9 && c <= 13);
}

// Prepares one text of nCompareOptions: trimmed, symbols or accents removed, case folded.
bool bPrepare(CTexteTravail& Texte, const char16_t* psz, int32_t n, uint32_t nOptions)
{
    if (psz == nullptr)
        psz = u"";
    size_t nDebut = 0;
    size_t nFin = n < 0 ? wcslen(psz) : static_cast<size_t>(n);
    if ((nOptions & COMPARE_SANS_ESPACES_BORDS) != 0)
    {
        while (nDebut < nFin && bEspaceBord(psz[nDebut]))
            ++nDebut;
        while (nFin > nDebut && bEspaceBord(psz[nFin - 1]))
            --nFin;
    }
    if (!Texte.bCopie(psz + nDebut, nFin - nDebut))
        return false;
    DWORD nDrapeaux = 0;
    if ((nOptions & COMPARE_SANS_SYMBOLES) != 0)
        nDrapeaux |= NORM_IGNORESYMBOLS;
    if ((nOptions & COMPARE_SANS_ACCENTS) != 0)
        nDrapeaux |= NORM_IGNORENONSPACE;
    if (nDrapeaux != 0)
        Texte.Mappe(nDrapeaux);
    if ((nOptions & COMPARE_SANS_CASSE_MINUSCULES) != 0)
        Texte.Mappe(LCMAP_LOWERCASE);
    else if ((nOptions & (COMPARE_SANS_CASSE | 32)) != 0)
        Texte.Mappe(LCMAP_UPPERCASE);
    return true;
}

bool bChiffre(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Natural order: runs of digits compare as numbers, the first run that differed only in leading
// zeros breaking a tie (the one with more zeros first).
int32_t nCompareNaturel(const char16_t* a, size_t na, const char16_t* b, size_t nb, bool bPoids)
{
    size_t i = 0;
    size_t j = 0;
    int32_t nDepartage = 0;
    for (;;)
    {
        // When a ends first it sorts before a longer b. When both end together, the pending
        // tie-breaker decides.
        if (i == na)
            return j < nb ? -1 : nDepartage;
        if (j == nb)
            return 1;
        if (bChiffre(a[i]) && bChiffre(b[j]))
        {
            size_t ra = 0;
            size_t rb = 0;
            while (i + ra < na && bChiffre(a[i + ra]))
                ++ra;
            while (j + rb < nb && bChiffre(b[j + rb]))
                ++rb;
            // Digits beyond the shorter run's length must be zeros.
            for (size_t k = 0; ra > rb && k < ra - rb; ++k)
                if (a[i + k] != u'0')
                    return 1;
            for (size_t k = 0; rb > ra && k < rb - ra; ++k)
                if (b[j + k] != u'0')
                    return -1;
            const size_t n = ra < rb ? ra : rb;
            const char16_t* pa = a + i + ra - n;
            const char16_t* pb = b + j + rb - n;
            for (size_t k = 0; k < n; ++k)
                if (pa[k] != pb[k])
                    return pa[k] > pb[k] ? 1 : -1;
            if (ra != rb && nDepartage == 0)
                nDepartage = ra > rb ? -1 : 1;
            i += ra;
            j += rb;
            continue;
        }
        // Outside digit runs, units compare either by host collation weight or by raw code value.
        const int32_t nDifference = bPoids ? nComparePoids(a[i], b[j], OPTION_JEU_HOTE)
                                           : nSigne(static_cast<int32_t>(a[i]) - b[j]);
        if (nDifference != 0)
            return nDifference;
        ++i;
        ++j;
    }
}

// n <= 0 gives length 0; otherwise the length is bounded by n and by the terminator.
size_t nLongueurBorneeN(const char16_t* psz, int32_t n)
{
    return n <= 0 ? 0 : wcsnlen(psz, static_cast<size_t>(n));
}

// CharUpperW treats a pointer-sized argument whose high word is zero as a single character, so the
// converted unit comes back in the return value.
char16_t cMajuscule(char16_t c)
{
    return static_cast<char16_t>(reinterpret_cast<uintptr_t>(
        CharUpperW(reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(c)))));
}

unsigned char cMinusculeAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 0x20) : c;
}

// Scans until nTaille or the zone's first zero byte, and a match may not run past nTaille. An
// empty pattern matches at the zone's start, and a null argument returns nullptr.
template <typename Egal>
const char* pChercheOctetsSelon(const char* pZone, const char* pszMotif, int32_t nTaille,
                                Egal bEgal)
{
    if (pZone == nullptr || pszMotif == nullptr)
        return nullptr;
    if (*pszMotif == 0)
        return pZone;
    const size_t nMotif = std::strlen(pszMotif);
    for (int32_t i = 0; i < nTaille && pZone[i] != 0; ++i)
    {
        size_t k = 0;
        while (k < nMotif && static_cast<size_t>(i) + k < static_cast<size_t>(nTaille) &&
               bEgal(static_cast<unsigned char>(pZone[i + static_cast<int32_t>(k)]),
                     static_cast<unsigned char>(pszMotif[k])))
            ++k;
        if (k == nMotif)
            return pZone + i;
    }
    return nullptr;
}
} // namespace

// Compares the whole strings in French, or in the host locale when OPTION_JEU_HOTE is set. If that
// call fails, it retries in the user's default locale.
int32_t nCompareChaine(const char16_t* psz1, const char16_t* psz2, uint32_t nOptions)
{
    const LCID nPremiere = nLocale(nOptions, LOCALE_FRANCAIS);
    int n = CompareStringW(nPremiere, nOptions, psz1, -1, psz2, -1);
    if (n == 0)
        n = CompareStringW(LOCALE_USER_DEFAULT, nOptions, psz1, -1, psz2, -1);
    return nResultat(n);
}

// The host flag is stripped before the null test. Each string is cut to n units or to its
// terminator, whichever comes first.
int32_t nCompareChaineN(const char16_t* psz1, const char16_t* psz2, int32_t n, uint32_t nOptions)
{
    const LCID nLoc = nLocale(nOptions, LOCALE_USER_DEFAULT);
    if (psz1 == nullptr || psz2 == nullptr)
        return COMPARAISON_ECHEC;
    return nResultat(CompareStringW(nLoc, nOptions, psz1,
                                    static_cast<int>(nLongueurBorneeN(psz1, n)), psz2,
                                    static_cast<int>(nLongueurBorneeN(psz2, n))));
}

// A null string sorts before a non-null one, and two nulls are equal.
int32_t nCompareChaineNul(const char16_t* psz1, const char16_t* psz2, uint32_t nOptions)
{
    if (psz1 == nullptr || psz2 == nullptr)
        return (psz1 != nullptr) - (psz2 != nullptr);
    return nCompareChaine(psz1, psz2, nOptions);
}

int32_t nCompareChaineNNul(const char16_t* psz1, const char16_t* psz2, int32_t n, uint32_t nOptions)
{
    if (psz1 == nullptr || psz2 == nullptr)
        return (psz1 != nullptr) - (psz2 != nullptr);
    return nCompareChaineN(psz1, psz2, n, nOptions);
}

// Null and "" both count as empty and sort before any other string; two empties are equal.
int32_t nCompareChaineVide(const char16_t* psz1, const char16_t* psz2, uint32_t nOptions)
{
    const bool bVide1 = psz1 == nullptr || *psz1 == 0;
    const bool bVide2 = psz2 == nullptr || *psz2 == 0;
    if (bVide1 || bVide2)
        return static_cast<int32_t>(!bVide1) - static_cast<int32_t>(!bVide2);
    return nCompareChaine(psz1, psz2, nOptions);
}

int32_t nCompareChaineSansAccent(const char16_t* psz1, const char16_t* psz2, uint32_t nOptions)
{
    return nCompareChaine(psz1, psz2, nOptions | NORM_IGNORENONSPACE);
}

int32_t nCompareChaineSansCasse(const char16_t* psz1, const char16_t* psz2, uint32_t nOptions)
{
    return nCompareChaine(psz1, psz2, nOptions | NORM_IGNORECASE);
}

// psz must hold at least as many units as the prefix. Only that many units are compared, ignoring
// case and accents.
bool bDebutSansCasse(const char16_t* pszPrefixe, const char16_t* psz)
{
    if (pszPrefixe == nullptr || psz == nullptr)
        return false;
    const size_t nPrefixe = wcslen(pszPrefixe);
    if (wcsnlen(psz, nPrefixe) < nPrefixe || nPrefixe > static_cast<size_t>(INT32_MAX))
        return false;
    return nCompareChaineN(pszPrefixe, psz, static_cast<int32_t>(nPrefixe),
                           NORM_IGNORECASE | NORM_IGNORENONSPACE) == 0;
}

char16_t* Majuscules(char16_t* psz)
{
    return psz != nullptr ? CharUpperW(psz) : nullptr;
}

char16_t* Minuscules(char16_t* psz)
{
    return psz != nullptr ? CharLowerW(psz) : nullptr;
}

// Prepares both texts, then compares them in natural, weighted, or ordinal order. When the shared
// part is equal, the shorter text comes first: "ab" against "abc" gives -1. A failed allocation
// gives COMPARAISON_ECHEC.
int32_t nCompareOptions(const char16_t* psz1, int32_t n1, const char16_t* psz2, int32_t n2,
                        uint32_t nOptions)
{
    CTexteTravail Texte1;
    CTexteTravail Texte2;
    if (!bPrepare(Texte1, psz1, n1, nOptions) || !bPrepare(Texte2, psz2, n2, nOptions))
        return COMPARAISON_ECHEC;
    const char16_t* a = Texte1.psz();
    const char16_t* b = Texte2.psz();
    const bool bPoids = (nOptions & COMPARE_POIDS) != 0;
    if ((nOptions & COMPARE_NATUREL) != 0)
        return nCompareNaturel(a, Texte1.n(), b, Texte2.n(), bPoids);
    const size_t n = Texte1.n() < Texte2.n() ? Texte1.n() : Texte2.n();
    int32_t nDifference = 0;
    if (bPoids)
    {
        for (size_t i = 0; i < n && nDifference == 0; ++i)
            nDifference = nComparePoids(a[i], b[i], OPTION_JEU_HOTE);
    }
    else
    {
        // Ordinal order: the units' bytes as they lie in memory.
        nDifference = nSigne(std::memcmp(a, b, n * sizeof(char16_t)));
    }
    if (nDifference != 0)
        return nDifference;
    return nSigne(static_cast<long long>(Texte1.n()) - static_cast<long long>(Texte2.n()));
}

// Returns the units written, not counting the terminator; the output is always started empty.
// nMode bit 1 adds an upper-case pass. Bit 4 lets a long source be kept whole when the removals
// make it fit. With nLongueur < 0 the terminator is counted in the source.
int32_t nTransformeLCMap(uint32_t nMode, char16_t* pszSortie, int32_t nCapacite,
                         const char16_t* pszSource, int32_t nLongueur)
{
    if (pszSortie == nullptr || nCapacite <= 0)
        return 0;
    pszSortie[0] = 0;
    if (pszSource == nullptr || *pszSource == 0 || nLongueur == 0)
        return 0;
    size_t nSource = nLongueur < 0 ? wcslen(pszSource) + 1 : static_cast<size_t>(nLongueur);
    if (nSource > static_cast<size_t>(INT32_MAX))
        return 0;
    const DWORD nRetraits = nMode & (NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS);
    // Example: capacity 5 and a 7-unit source. Unless bit 4 applies, the source is cut to 4 units,
    // leaving room for the terminator.
    if (nSource > static_cast<size_t>(nCapacite))
    {
        // Symbols removed may make it fit after all.
        const bool bTient =
            (nMode & 4) != 0 && LCMapStringW(LOCALE_USER_DEFAULT, nRetraits, pszSource,
                                             static_cast<int>(nSource), nullptr, 0) <= nCapacite;
        if (!bTient)
            nSource = static_cast<size_t>(nCapacite) - 1;
        if (nSource == 0)
            return 0;
    }
    int n = 0;
    if (nRetraits != 0)
    {
        n = LCMapStringW(LOCALE_USER_DEFAULT, nRetraits, pszSource, static_cast<int>(nSource),
                         pszSortie, nCapacite);
        // A failed removal leaves an empty output, counted as one unit for the terminator check
        // below.
        if (n == 0)
        {
            pszSortie[0] = 0;
            n = 1;
        }
    }
    if ((nMode & 1) != 0)
    {
        CTexteTravail Copie;
        const char16_t* pszCasse = pszSource;
        int nCasse = static_cast<int>(nSource);
        // The removal result is already in pszSortie, so it is copied before being upper-cased
        // back into that same buffer.
        if (nRetraits != 0)
        {
            if (!Copie.bCopie(pszSortie, static_cast<size_t>(n)))
                return 0;
            pszCasse = Copie.psz();
            nCasse = n;
        }
        n = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, pszCasse, nCasse, pszSortie,
                         nCapacite);
    }
    else if (nRetraits == 0)
    {
        n = static_cast<int>(nSource);
        std::memmove(pszSortie, pszSource, nSource * sizeof(char16_t));
    }
    if (n <= 0)
    {
        pszSortie[0] = 0;
        return 0;
    }
    // A trailing terminator is not counted. Example: "abc" with nLongueur -1 copies 4 units and
    // returns 3. Otherwise the output is terminated only when there is room.
    if (pszSortie[n - 1] == 0)
        return n - 1;
    if (n < nCapacite)
        pszSortie[n] = 0;
    return n;
}

// Tries each start position, comparing the units upper-cased one by one; an empty pattern matches
// at the start.
const char16_t* pChercheSansCasse(const char16_t* psz, const char16_t* pszMotif)
{
    if (psz == nullptr || pszMotif == nullptr)
        return nullptr;
    const size_t nTexte = wcslen(psz);
    const size_t nMotif = wcslen(pszMotif);
    for (size_t i = 0; nMotif <= nTexte && i <= nTexte - nMotif; ++i)
    {
        size_t k = 0;
        while (k < nMotif && cMajuscule(psz[i + k]) == cMajuscule(pszMotif[k]))
            ++k;
        if (k == nMotif)
            return psz + i;
    }
    return nullptr;
}

// Returns the last unit of psz found in the set, or nullptr when none is found or the set is
// empty.
const char16_t* pDernierDe(const char16_t* psz, const char16_t* pszEnsemble)
{
    if (psz == nullptr || pszEnsemble == nullptr || *pszEnsemble == 0)
        return nullptr;
    const char16_t* pDernier = nullptr;
    for (; *psz != 0; ++psz)
        if (wcschr(pszEnsemble, *psz) != nullptr)
            pDernier = psz;
    return pDernier;
}

// The start is clamped to the last place where the pattern still fits, then positions are tried
// down to 1. Example: "abcabc" with "bc" and nPosition 10 clamps to 4 and matches there.
const char16_t* pChercheArriere(const char16_t* psz, int32_t nPosition, const char16_t* pszMotif)
{
    if (psz == nullptr || pszMotif == nullptr || nPosition < 1)
        return nullptr;
    const size_t nTexte = wcslen(psz);
    const size_t nMotif = wcslen(pszMotif);
    if (nMotif > nTexte)
        return nullptr;
    size_t i = static_cast<size_t>(nPosition);
    if (i > nTexte - nMotif)
        i = nTexte - nMotif;
    for (; i >= 1; --i)
        if (wcsncmp(psz + i, pszMotif, nMotif) == 0)
            return psz + i;
    return nullptr;
}

// A byte-for-byte match.
const char* pChercheOctets(const char* pZone, const char* pszMotif, int32_t nTaille)
{
    return pChercheOctetsSelon(pZone, pszMotif, nTaille,
                               [](unsigned char a, unsigned char b) { return a == b; });
}

// Only ASCII letters fold, so bytes outside A to Z must match exactly.
const char* pChercheOctetsSansCasse(const char* pZone, const char* pszMotif, int32_t nTaille)
{
    return pChercheOctetsSelon(pZone, pszMotif, nTaille, [](unsigned char a, unsigned char b) {
        return cMinusculeAscii(a) == cMinusculeAscii(b);
    });
}

// Recognises either of two openings in the first six units, ignoring case.
bool bEstRTF(const char16_t* psz)
{
    if (psz == nullptr)
        return false;
    return _wcsnicmp(psz, u"{\\rtf1", 6) == 0 || _wcsnicmp(psz, u"{\\rtf{", 6) == 0;
}
