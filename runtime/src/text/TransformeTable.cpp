// Text operations driven by a character-table set.
#include "runtime/text/TransformeTable.h"

#include "runtime/base/Memoire.h"
#include "runtime/text/Collation.h"
#include "runtime/text/JeuCaracteres.h"
#include "runtime/text/TablesCaracteres.h"

#include <climits>
#include <cstring>

namespace
{
// The set a mode asks for, the host bit removed from the mode.
const stTablesCaracteres& Tables(uint32_t& nMode)
{
    // Without the host bit the library's own table set is used.
    if ((nMode & OPTION_JEU_HOTE) == 0)
        return gstTablesBibliotheque;
    // The host bit is cleared from the caller's variable, so later checks such as nMode <= 7 and
    // the mode masks see only the mode bits.
    nMode &= ~OPTION_JEU_HOTE;
    return *pGetTablesHote();
}

// Characters above U+00FF are outside the tables.
char16_t cCarte(const uint16_t* pCarte, char16_t c)
{
    // The tables have 256 entries, so code units from U+0100 upward pass through unchanged.
    return c < 256 ? pCarte[c] : c;
}

uint8_t nClasse(const stTablesCaracteres& t, char16_t c)
{
    // Characters above U+00FF have class 0, so they are never ignorable or blank.
    return c < 256 ? t.pClasses[c] : 0;
}

uint16_t nPoids(const stTablesCaracteres& t, char16_t c)
{
    // Above U+00FF the weight is the code unit itself, which sorts those characters after the
    // table range by code order.
    return c < 256 ? t.pPoids[c] : c;
}

bool bIgnorable(const stTablesCaracteres& t, char16_t c)
{
    return (nClasse(t, c) & CLASSE_IGNORABLE) != 0;
}

// c through the maps of mode bits 1 and 2.
char16_t cTransforme(const stTablesCaracteres& t, uint32_t nMode, char16_t c,
                     const uint16_t* pCasse)
{
    if ((nMode & MODE_SANS_ACCENTS) != 0)
        c = cCarte(t.pSansAccents, c);
    if ((nMode & MODE_CASSE) != 0)
        c = cCarte(pCasse, c);
    return c;
}

// An 8-bit character through a map: the low byte of the entry.
char cTransformeA(const stTablesCaracteres& t, uint32_t nMode, char c)
{
    const auto n = static_cast<unsigned char>(c);
    // The 8-bit form always uses the uppercase map when the case bit is set.
    return static_cast<char>(cTransforme(t, nMode, n, t.pMajuscules) & 0xFF);
}

// A character of either width as a table index.
char16_t cUnite(char16_t c)
{
    return c;
}
char16_t cUnite(char c)
{
    return static_cast<unsigned char>(c);
}

size_t nLimite(int32_t nLongueur)
{
    // A negative length means no limit other than the terminator.
    return nLongueur < 0 ? SIZE_MAX : static_cast<size_t>(nLongueur);
}

// The loop of both widths: Sortie is char16_t or char, f maps one character.
template <typename Caractere, typename Fonction>
int32_t nTransforme(uint32_t nMode, Caractere* pszSortie, int32_t nCapacite,
                    const Caractere* pszSource, int32_t nLongueur, const stTablesCaracteres& t,
                    Fonction f)
{
    // A mode above 7, after the host bit has been stripped, copies nothing and leaves an empty
    // text.
    if (pszSortie == nullptr || nCapacite <= 0)
        return 0;
    size_t nEcrits = 0;
    if (nMode <= 7 && pszSource != nullptr)
    {
        const size_t nMaximum = nLimite(nLongueur);
        if ((nMode & MODE_SANS_IGNORABLES) == 0)
        {
            // One unit is kept back for the terminator.
            const size_t nPlace = static_cast<size_t>(nCapacite) - 1;
            for (size_t i = 0; i < nMaximum && i < nPlace && pszSource[i] != 0; ++i)
                pszSortie[nEcrits++] = f(pszSource[i]);
        }
        else
        {
            for (size_t i = 0;
                 i < nMaximum && pszSource[i] != 0 && nEcrits < static_cast<size_t>(nCapacite); ++i)
            {
                if (!bIgnorable(t, cUnite(pszSource[i])))
                    pszSortie[nEcrits++] = f(pszSource[i]);
            }
        }
    }
    // A result filling the whole buffer loses its last character to the terminator.
    const size_t nFin = nEcrits < static_cast<size_t>(nCapacite) ? nEcrits : nCapacite - 1;
    pszSortie[nFin] = 0;
    return static_cast<int32_t>(nFin);
}

int32_t nSigne(int32_t n)
{
    // Reduces a difference to −1, 0 or 1.
    return (n > 0) - (n < 0);
}

// A value below 0x10000 is taken as one character and returned mapped. Any larger value is used as
// the address of an 8-bit text, which is mapped in place through the low byte of each entry and
// returned as the same value.
uintptr_t MappeCaractereOuTexte(uintptr_t n, const uint16_t* pCarte)
{
    if (n < 0x10000)
        return cCarte(pCarte, static_cast<char16_t>(n));
    for (auto* p = reinterpret_cast<unsigned char*>(n); *p != 0; ++p)
        *p = static_cast<unsigned char>(pCarte[*p] & 0xFF);
    return n;
}

// Weights of the source (8 or 16 bits) into the key, the rest of the capacity zeroed.
template <typename Cle, typename Caractere>
int32_t nCle(Cle* pSortie, int32_t nCapacite, const Caractere* pszSource, int32_t nLongueur,
             bool bHote)
{
    if (pSortie == nullptr || nCapacite <= 0)
        return 0;
    // Keys are built from the weight table of the library set or the host set, as bHote selects.
    const stTablesCaracteres& t = bHote ? *pGetTablesHote() : gstTablesBibliotheque;
    const size_t nMaximum = nLimite(nLongueur);
    size_t n = 0;
    if (pszSource != nullptr)
        for (; n < nMaximum && n < static_cast<size_t>(nCapacite) && pszSource[n] != 0; ++n)
            pSortie[n] = static_cast<Cle>(nPoids(t, cUnite(pszSource[n])));
    // When the source fills the capacity, the key has no zero entry after it. For example,
    // capacity 5 and "ab" give 2 weights, then 3 zeros, and the call returns 2.
    std::memset(pSortie + n, 0, (static_cast<size_t>(nCapacite) - n) * sizeof(Cle));
    return static_cast<int32_t>(n);
}
} // namespace

int32_t nTransformeChaine(uint32_t nMode, char16_t* pszSortie, int32_t nCapacite,
                          const char16_t* pszSource, int32_t nLongueur, bool bMajuscules)
{
    // Tables must run before nTransforme and the lambda use nMode, because it strips the host bit
    // from nMode; the lambda captures nMode by reference.
    const stTablesCaracteres& t = Tables(nMode);
    const uint16_t* pCasse = bMajuscules ? t.pMajuscules : t.pMinuscules;
    return nTransforme(nMode, pszSortie, nCapacite, pszSource, nLongueur, t,
                       [&](char16_t c) { return cTransforme(t, nMode, c, pCasse); });
}

int32_t nTransformeChaineA(uint32_t nMode, char* pszSortie, int32_t nCapacite,
                           const char* pszSource, int32_t nLongueur)
{
    const stTablesCaracteres& t = Tables(nMode);
    return nTransforme(nMode, pszSortie, nCapacite, pszSource, nLongueur, t,
                       [&](char c) { return cTransformeA(t, nMode, c); });
}

// Returns the size in units needed for the result, terminator included, so it is at least 1, even
// for a null source. For example, "a-b" with '-' ignorable and the ignorable bit set gives 2 + 1 =
// 3.
int32_t nTailleTransformee(uint32_t nMode, const char16_t* pszSource, int32_t nLongueur)
{
    const stTablesCaracteres& t = Tables(nMode);
    if (pszSource == nullptr)
        return 1;
    const size_t nMaximum = nLimite(nLongueur);
    int32_t nGardes = 0;
    for (size_t i = 0; i < nMaximum && pszSource[i] != 0 && nGardes < INT32_MAX - 1; ++i)
        if ((nMode & MODE_SANS_IGNORABLES) == 0 || !bIgnorable(t, pszSource[i]))
            ++nGardes;
    return nGardes + 1;
}

// The block has exactly the measured size, and the text is always in uppercase. The return is the
// number of units written; 0 with *ppszSortie null means the allocation failed.
int32_t nTransformeAlloue(uint32_t nMode, char16_t** ppszSortie, const char16_t* pszSource)
{
    if (ppszSortie == nullptr)
        return 0;
    *ppszSortie = nullptr;
    const int32_t nTaille = nTailleTransformee(nMode, pszSource, -1);
    auto* psz = static_cast<char16_t*>(pAlloue(static_cast<size_t>(nTaille) * sizeof(char16_t)));
    if (psz == nullptr)
        return 0;
    *ppszSortie = psz;
    return nTransformeChaine(nMode, psz, nTaille, pszSource, -1, true);
}

char16_t* pDupliqueMajSansAccents(const char16_t* psz)
{
    char16_t* pszResultat = nullptr;
    // The caller owns the returned block, which is null when the allocation fails.
    nTransformeAlloue(MODE_CASSE | MODE_SANS_ACCENTS, &pszResultat, psz);
    return pszResultat;
}

int32_t nTransformeSansBlancs(uint32_t nMode, char16_t* pszSortie, int32_t nCapacite,
                              const char16_t* pszSource, int32_t nLongueur)
{
    // Modes outside the four that drop blanks are handled as ordinary transforms.
    if (nMode < MODE_SANS_BLANCS || nMode > MODE_SANS_BLANCS + 3)
        return nTransformeChaine(nMode, pszSortie, nCapacite, pszSource, nLongueur, true);
    const stTablesCaracteres& t = gstTablesBibliotheque;
    // The offset from MODE_SANS_BLANCS is passed on as the case and accent map bits.
    const uint32_t nMaps = nMode - MODE_SANS_BLANCS;
    if (pszSortie == nullptr || nCapacite <= 0)
        return 0;
    int32_t nEcrits = 0;
    if (pszSource != nullptr)
    {
        const size_t nMaximum = nLimite(nLongueur);
        for (size_t i = 0; i < nMaximum && pszSource[i] != 0 && nEcrits < nCapacite - 1; ++i)
            if ((nClasse(t, pszSource[i]) & CLASSE_BLANC) == 0)
                pszSortie[nEcrits++] = cTransforme(t, nMaps, pszSource[i], t.pMajuscules);
    }
    pszSortie[nEcrits] = 0;
    return nEcrits;
}

// Returns 0 when the character would be dropped as ignorable, and 1 otherwise. pcSortie may be
// null to ask only whether it is kept.
int32_t nTransformeCaractere(uint32_t nMode, char16_t* pcSortie, char16_t c, bool bMajuscules)
{
    const stTablesCaracteres& t = Tables(nMode);
    if ((nMode & MODE_SANS_IGNORABLES) != 0 && bIgnorable(t, c))
        return 0;
    if (pcSortie != nullptr)
        *pcSortie = cTransforme(t, nMode, c, bMajuscules ? t.pMajuscules : t.pMinuscules);
    return 1;
}

int32_t nTransformeCaractereA(uint32_t nMode, char* pcSortie, char c)
{
    const stTablesCaracteres& t = gstTablesBibliotheque;
    nMode &= ~OPTION_JEU_HOTE;
    // Unlike the 16-bit form, this always uses the library tables and ignores the host bit.
    if ((nMode & MODE_SANS_IGNORABLES) != 0 && bIgnorable(t, static_cast<unsigned char>(c)))
        return 0;
    if (pcSortie != nullptr)
        *pcSortie = cTransformeA(t, nMode, c);
    return 1;
}

void CaractereMajSansAccent(char16_t* pcSortie, char16_t c)
{
    if (pcSortie != nullptr)
        *pcSortie = cTransforme(gstTablesBibliotheque, MODE_CASSE | MODE_SANS_ACCENTS, c,
                                gstTablesBibliotheque.pMajuscules);
}

uintptr_t CaractereMajuscule(uintptr_t nCaractereOuTexte)
{
    return MappeCaractereOuTexte(nCaractereOuTexte, gstTablesBibliotheque.pMajuscules);
}

uintptr_t CaractereMinuscule(uintptr_t nCaractereOuTexte)
{
    return MappeCaractereOuTexte(nCaractereOuTexte, gstTablesBibliotheque.pMinuscules);
}

bool bEstIgnorable(char16_t c)
{
    return bIgnorable(gstTablesBibliotheque, c);
}

int32_t nCompareCaractere(char16_t c1, char16_t c2)
{
    char16_t c1Plie;
    char16_t c2Plie;
    CaractereMajSansAccent(&c1Plie, c1);
    CaractereMajSansAccent(&c2Plie, c2);
    // The result is the difference of the folded code units, not only its sign.
    return static_cast<int32_t>(c1Plie) - static_cast<int32_t>(c2Plie);
}

int32_t nComparePoids(char16_t c1, char16_t c2, uint32_t nOptions)
{
    const stTablesCaracteres& t = Tables(nOptions);
    return nSigne(static_cast<int32_t>(nPoids(t, c1)) - static_cast<int32_t>(nPoids(t, c2)));
}

// Returns 1, 2 or 3 when the first text sorts before, equal to or after the second. For example,
// "ab" against "abc" matches 2 units, then only the second has more, so the result is 1.
int32_t nCompareTable(uint32_t nMode, const char16_t* psz1, int32_t n1, const char16_t* psz2,
                      int32_t n2)
{
    const stTablesCaracteres& t = Tables(nMode);
    // Only the case and accent bits reach cTransforme, and case always folds to uppercase.
    const uint32_t nMaps = nMode & (MODE_CASSE | MODE_SANS_ACCENTS);
    const bool bSaute = (nMode & MODE_SANS_IGNORABLES) != 0;
    if (psz1 == nullptr)
        psz1 = u"";
    if (psz2 == nullptr)
        psz2 = u"";
    const size_t nFin1 = nLimite(n1);
    const size_t nFin2 = nLimite(n2);
    size_t i = 0;
    size_t j = 0;
    const auto bReste1 = [&] { return i < nFin1 && psz1[i] != 0; };
    const auto bReste2 = [&] { return j < nFin2 && psz2[j] != 0; };
    for (;;)
    {
        if (bSaute)
        {
            while (bReste1() && bIgnorable(t, psz1[i]))
                ++i;
            while (bReste2() && bIgnorable(t, psz2[j]))
                ++j;
        }
        if (!bReste1() || !bReste2())
            break;
        const char16_t c1 = cTransforme(t, nMaps, psz1[i], t.pMajuscules);
        const char16_t c2 = cTransforme(t, nMaps, psz2[j], t.pMajuscules);
        if (c1 != c2)
            return c1 > c2 ? 3 : 1;
        ++i;
        ++j;
    }
    if (bReste1())
        return 3;
    return bReste2() ? 1 : 2;
}

int32_t nCleTri(uint16_t* pSortie, int32_t nCapacite, const char16_t* pszSource, int32_t nLongueur,
                bool bHote)
{
    return nCle(pSortie, nCapacite, pszSource, nLongueur, bHote);
}

int32_t nCleTriA(uint8_t* pSortie, int32_t nCapacite, const char* pszSource, int32_t nLongueur,
                 bool bHote)
{
    // Each 16-bit weight is narrowed by static_cast to its low byte for an 8-bit key.
    return nCle(pSortie, nCapacite, pszSource, nLongueur, bHote);
}
