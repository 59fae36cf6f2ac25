// Plain NUL-terminated texts: bounded copies, heap texts, trimming, padding and abbreviation.
#include "runtime/text/TexteSimple.h"

#include "runtime/base/Memoire.h"

#include <platform/Text.h>

#include <cstring>

namespace
{
// Lets a null pointer be read as an empty text, so callers can scan it without a separate null
// check.
const char16_t* pszOuVide(const char16_t* psz)
{
    return psz != nullptr ? psz : u"";
}

// A null text counts as length 0. This keeps the two passes of pJoint and pRemplaceTout in
// agreement when an entry is null.
size_t nLongueur(const char16_t* psz)
{
    return psz != nullptr ? wcslen(psz) : 0;
}

// A heap block of n + 1 units, or null when n does not fit a text or the heap refuses.
char16_t* pBlocTexte(size_t n)
{
    // Rejecting n at or above INT32_MAX keeps n + 1 within int32_t. Every text built here can then
    // be measured and returned as an int32_t.
    if (n >= static_cast<size_t>(INT32_MAX))
        return nullptr;
    return static_cast<char16_t*>(pAlloue((n + 1) * sizeof(char16_t)));
}

// Joins the texts in two passes. The first sums their lengths, so one block of exactly the right
// size is allocated; the second copies each text in after the last. Null entries add nothing, and
// the result is null only when the block cannot be had.
char16_t* pJoint(const char16_t* const* tabTextes, size_t nTextes)
{
    size_t nTotal = 0;
    for (size_t i = 0; i < nTextes; ++i)
        nTotal += nLongueur(tabTextes[i]);
    char16_t* pszResultat = pBlocTexte(nTotal);
    if (pszResultat == nullptr)
        return nullptr;
    char16_t* p = pszResultat;
    for (size_t i = 0; i < nTextes; ++i)
    {
        const size_t n = nLongueur(tabTextes[i]);
        // memcpy with a null source is undefined even for a zero length, so a null or empty entry
        // is skipped rather than copied.
        if (n > 0)
            std::memcpy(p, tabTextes[i], n * sizeof(char16_t));
        p += n;
    }
    *p = 0;
    return pszResultat;
}

// Trims in place from the end by moving the terminator back over each trailing unit the predicate
// accepts. A text made only of such units becomes empty.
template <typename Predicat> void SupprimeFin(char16_t* psz, Predicat bSupprime)
{
    if (psz == nullptr)
        return;
    size_t n = wcslen(psz);
    while (n > 0 && bSupprime(psz[n - 1]))
        --n;
    psz[n] = 0;
}

template <typename Predicat> void SupprimeDebut(char16_t* psz, Predicat bSupprime)
{
    if (psz == nullptr)
        return;
    size_t nDebut = 0;
    // The terminator check stops the scan on a text that is all removable, so it never reads past
    // the end.
    while (psz[nDebut] != 0 && bSupprime(psz[nDebut]))
        ++nDebut;
    if (nDebut > 0)
        std::memmove(psz, psz + nDebut, (wcslen(psz + nDebut) + 1) * sizeof(char16_t));
}

bool bEspace(char16_t c)
{
    return iswspace16(c) != 0;
}

// A null or empty text passes vacuously, so bEstNumerique(u"") and bEstBlanc(nullptr) both return
// true.
template <typename Predicat> bool bTous(const char16_t* psz, Predicat bAccepte)
{
    for (psz = pszOuVide(psz); *psz != 0; ++psz)
        if (!bAccepte(*psz))
            return false;
    return true;
}
} // namespace

int32_t nCopieChaineBornee(char16_t* pszSortie, int32_t nCapacite, const char16_t* pszSource)
{
    // The argument order is swapped for nCopieTexteBornee, which takes the source first.
    return static_cast<int32_t>(nCopieTexteBornee(pszSource, pszSortie, nCapacite));
}

int32_t nLongueurBornee(const char16_t* psz, int32_t nMaximum)
{
    if (psz == nullptr || nMaximum <= 0)
        return 0;
    // wcsnlen never reads beyond nMaximum units, so this is safe on a buffer that has no
    // terminator within that range. It returns min(actual length, nMaximum).
    return static_cast<int32_t>(wcsnlen(psz, static_cast<size_t>(nMaximum)));
}

// Copies at most n units, and never more than nCapacite − 1, then always terminates. A negative n
// means the capacity alone limits the copy. For example, with capacity 5, n = 10 and source
// "abcdefg", nMaximum is 4 and the output is "abcd".
int32_t nCopieChaineN(char16_t* pszSortie, int32_t nCapacite, const char16_t* pszSource, int32_t n)
{
    if (pszSortie == nullptr || nCapacite <= 0)
        return 0;
    int32_t nMaximum = nCapacite - 1;
    if (n >= 0 && n < nMaximum)
        nMaximum = n;
    const int32_t nCopie = nLongueurBornee(pszSource, nMaximum);
    if (nCopie > 0)
        std::memcpy(pszSortie, pszSource, static_cast<size_t>(nCopie) * sizeof(char16_t));
    pszSortie[nCopie] = 0;
    return nCopie;
}

int32_t nConcateneChaineN(char16_t* pszSortie, int32_t nCapacite, const char16_t* pszSource,
                          int32_t n)
{
    // When no terminator is found within the capacity, the existing content fills the buffer, and
    // the call returns 0 without writing. Otherwise the copy starts at that terminator; for
    // example, capacity 8 holding "abc" leaves capacity 5 for the appended part.
    const int32_t nDebut = nLongueurBornee(pszSortie, nCapacite);
    if (nDebut >= nCapacite)
        return 0;
    return nCopieChaineN(pszSortie + nDebut, nCapacite - nDebut, pszSource, n);
}

int32_t nConcateneChaineBornee(char16_t* pszSortie, int32_t nCapacite, const char16_t* pszSource)
{
    return nConcateneChaineN(pszSortie, nCapacite, pszSource, -1);
}

char16_t* pAlloueTexte(int32_t n)
{
    // The block holds n + 1 units and starts as an empty text. A negative n yields null.
    char16_t* psz = n >= 0 ? pBlocTexte(static_cast<size_t>(n)) : nullptr;
    if (psz != nullptr)
        psz[0] = 0;
    return psz;
}

char16_t* pDupliqueChaine(const char16_t* psz)
{
    return pszCopieTas(psz);
}

char* pDupliqueChaineA(const char* psz)
{
    if (psz == nullptr)
        return nullptr;
    // The + 1 copies the terminator together with the bytes.
    const size_t nOctets = std::strlen(psz) + 1;
    auto* pszCopie = static_cast<char*>(pAlloue(nOctets));
    if (pszCopie != nullptr)
        std::memcpy(pszCopie, psz, nOctets);
    return pszCopie;
}

// The whole block of n + 1 units is defined. After the copied prefix, every unit up to and
// including index n is zeroed. For example, n = 5 and "ab" give 'a', 'b' and then 4 zero units.
char16_t* pDupliqueChaineN(int32_t n, const char16_t* psz)
{
    if (n < 0)
        return nullptr;
    char16_t* pszCopie = pBlocTexte(static_cast<size_t>(n));
    if (pszCopie == nullptr)
        return nullptr;
    const int32_t nCopie = nLongueurBornee(psz, n);
    if (nCopie > 0)
        std::memcpy(pszCopie, psz, static_cast<size_t>(nCopie) * sizeof(char16_t));
    std::memset(pszCopie + nCopie, 0, static_cast<size_t>(n - nCopie + 1) * sizeof(char16_t));
    return pszCopie;
}

char16_t* pConcatene2(const char16_t* psz1, const char16_t* psz2)
{
    const char16_t* tabTextes[] = {psz1, psz2};
    return pJoint(tabTextes, 2);
}

char16_t* pConcatene3(const char16_t* psz1, const char16_t* psz2, const char16_t* psz3)
{
    const char16_t* tabTextes[] = {psz1, psz2, psz3};
    return pJoint(tabTextes, 3);
}

char16_t* pJoindreExtension(const char16_t* pszNom, const char16_t* pszExtension)
{
    // The dot is always inserted, so an empty or null extension still gives "name.".
    return pConcatene3(pszNom, u".", pszExtension);
}

// Returns null, not a copy, for a null or empty text or pattern. A null replacement removes each
// match. Matches are found left to right without overlap: "aaa" with "aa" replaced by "b" has one
// match, so nTotal is 3 − 2 + 1 = 2 and the result is "ba".
char16_t* pRemplaceTout(const char16_t* psz, const char16_t* pszCherche,
                        const char16_t* pszRemplace)
{
    if (psz == nullptr || *psz == 0 || pszCherche == nullptr || *pszCherche == 0)
        return nullptr;
    const size_t nCherche = wcslen(pszCherche);
    const size_t nRemplace = nLongueur(pszRemplace);
    size_t nTotal = wcslen(psz);
    // This sizing pass must advance exactly as the copy pass below does, by nCherche past each
    // match; otherwise the block would be too small.
    for (const char16_t* p = wcsstr(psz, pszCherche); p != nullptr;
         p = wcsstr(p + nCherche, pszCherche))
        nTotal = nTotal - nCherche + nRemplace;
    char16_t* pszResultat = pBlocTexte(nTotal);
    if (pszResultat == nullptr)
        return nullptr;
    char16_t* pEcrit = pszResultat;
    const char16_t* pLu = psz;
    for (const char16_t* p = wcsstr(pLu, pszCherche); p != nullptr; p = wcsstr(pLu, pszCherche))
    {
        const size_t nAvant = static_cast<size_t>(p - pLu);
        std::memcpy(pEcrit, pLu, nAvant * sizeof(char16_t));
        pEcrit += nAvant;
        if (nRemplace > 0)
            std::memcpy(pEcrit, pszRemplace, nRemplace * sizeof(char16_t));
        pEcrit += nRemplace;
        pLu = p + nCherche;
    }
    // Copies the tail after the last match, including its terminator.
    std::memcpy(pEcrit, pLu, (wcslen(pLu) + 1) * sizeof(char16_t));
    return pszResultat;
}

// Resizes the block to hold n units plus a terminator. Only a block that was null before the call
// is given an empty text; an existing block is left as pRealloue returns it. On failure *ppsz
// keeps its old value.
bool bRealloueTexte(char16_t** ppsz, int32_t n)
{
    if (ppsz == nullptr || n < 0 || n >= INT32_MAX)
        return false;
    void* p = pRealloue(*ppsz, (static_cast<size_t>(n) + 1) * sizeof(char16_t));
    if (p == nullptr)
        return false;
    const bool bNouveau = *ppsz == nullptr;
    *ppsz = static_cast<char16_t*>(p);
    if (bNouveau)
        (*ppsz)[0] = 0;
    return true;
}

bool bRemplaceTexte(char16_t** ppsz, const char16_t* pszNouveau)
{
    if (ppsz == nullptr)
        return false;
    // The copy is made before the old text is freed. A failure then leaves *ppsz untouched, and
    // pszNouveau may point into *ppsz. A null pszNouveau stores an empty text.
    char16_t* pszCopie = pszCopieTas(pszOuVide(pszNouveau));
    if (pszCopie == nullptr)
        return false;
    LibereMemoire(*ppsz);
    *ppsz = pszCopie;
    return true;
}

void LibereChaine(void* psz)
{
    LibereMemoire(psz);
}

void SupprimeEspacesFin(char16_t* psz)
{
    SupprimeFin(psz, bEspace);
}

void SupprimeEspacesDebut(char16_t* psz)
{
    SupprimeDebut(psz, bEspace);
}

void SupprimeEspacesTexte(char16_t* psz)
{
    // Trimming the end first shortens the text that SupprimeDebut then has to move.
    SupprimeFin(psz, bEspace);
    SupprimeDebut(psz, bEspace);
}

void SupprimeCaractereFin(char16_t* psz, char16_t c)
{
    SupprimeFin(psz, [c](char16_t x) { return x == c; });
}

void SupprimeCaractereDebutTexte(char16_t* psz, char16_t c)
{
    SupprimeDebut(psz, [c](char16_t x) { return x == c; });
}

void SupprimeCaractereTexte(char16_t* psz, char16_t c)
{
    SupprimeCaractereFin(psz, c);
    SupprimeCaractereDebutTexte(psz, c);
}

void SupprimeTousEspaces(char16_t* psz)
{
    // Compacts in place. pEcrit never passes p, so no unit is overwritten before it is read.
    if (psz == nullptr)
        return;
    char16_t* pEcrit = psz;
    for (const char16_t* p = psz; *p != 0; ++p)
        if (!bEspace(*p))
            *pEcrit++ = *p;
    *pEcrit = 0;
}

namespace
{
// Pads the text with c up to n − 1 units and terminates it at index n − 1; a longer text is cut
// there. For example, n = 6, "ab" and '*' give "ab***".
template <typename Caractere> void Complete(Caractere* psz, int32_t n, Caractere c)
{
    if (psz == nullptr || n < 1)
        return;
    int32_t i = 0;
    while (i < n - 1 && psz[i] != 0)
        ++i;
    for (; i < n - 1; ++i)
        psz[i] = c;
    psz[n - 1] = 0;
}
} // namespace

void CompleteTexte(char16_t* psz, int32_t n, char16_t c)
{
    Complete(psz, n, c);
}

void CompleteTexteA(char* psz, int32_t n, char c)
{
    Complete(psz, n, c);
}

// The output must hold n + 1 units. Mode 0 keeps the start, mode 1 keeps both ends and mode 2
// keeps the end, always with "..." inside n units in all. For example, n = 10 and mode 1 give r =
// 7, so 3 leading and 4 trailing units: "abc...wxyz". When n < 3 or the mode is unknown, the
// output is left empty.
void Abrege(char16_t* pszSortie, const char16_t* psz, int32_t n, int32_t nMode)
{
    if (pszSortie == nullptr || n < 0)
        return;
    pszSortie[0] = 0;
    if (n < 3)
        return;
    psz = pszOuVide(psz);
    // Bounding the count at n + 1 tells whether the text fits within n without scanning a long
    // text to its end.
    const int32_t nTexte = nLongueurBornee(psz, n + 1);
    if (nTexte <= n)
    {
        std::memcpy(pszSortie, psz, (static_cast<size_t>(nTexte) + 1) * sizeof(char16_t));
        return;
    }
    const size_t nTotal = wcslen(psz);
    const int32_t r = n - 3;
    int32_t nDebut;
    int32_t nFin;
    switch (nMode)
    {
    case 0:
        nDebut = r;
        nFin = 0;
        break;
    case 1:
        nDebut = r / 2;
        nFin = (r + 1) / 2;
        break;
    case 2:
        nDebut = 0;
        nFin = r;
        break;
    default:
        return;
    }
    char16_t* p = pszSortie;
    std::memcpy(p, psz, static_cast<size_t>(nDebut) * sizeof(char16_t));
    p += nDebut;
    std::memcpy(p, u"...", 3 * sizeof(char16_t));
    p += 3;
    std::memcpy(p, psz + nTotal - static_cast<size_t>(nFin), static_cast<size_t>(nFin) * 2);
    p[nFin] = 0;
}

bool bEstNumerique(const char16_t* psz)
{
    return bTous(psz, bEstChiffre);
}

bool bEstBlanc(const char16_t* psz)
{
    // Only tab, line feed, carriage return and space count here, unlike the iswspace16 test used
    // for trimming.
    return bTous(psz,
                 [](char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; });
}

bool bContientEspace(const char16_t* psz)
{
    // Only U+0020 counts; a tab alone does not.
    return psz != nullptr && wcschr(psz, u' ') != nullptr;
}
