// Owned strings of both widths, written once: exact-size blocks, in-place cuts and trims, searches,
// replacement and printf-style formatting.
#include "runtime/strings/CXChaineT.h"

#include "runtime/base/Memoire.h"
#include "runtime/strings/CXChaineA.h"
#include "runtime/strings/CXChaineW.h"
#include "runtime/text/Collation.h"
#include "runtime/text/TexteSimple.h"

#include <platform/Printf.h>
#include <platform/Text.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{
// What differs between the widths: the C runtime's functions of each.
template <typename C> struct stUnites;

template <> struct stUnites<char16_t>
{
    static constexpr uint64_t LITTERAL = 2; // what the format bound counts per literal unit
    static size_t nLongueur(const char16_t* p) { return wcslen(p); }
    static char16_t cMajuscule(char16_t c) { return towupper16(c); }
    static void SupprimeEspaces(char16_t* p) { SupprimeEspacesTexte(p); }
    static void SupprimeFin(char16_t* p, char16_t c) { SupprimeCaractereFin(p, c); }
    static void SupprimeDebut(char16_t* p, char16_t c) { SupprimeCaractereDebutTexte(p, c); }
    static void Majuscules(char16_t* p) { ::Majuscules(p); }
    static void Minuscules(char16_t* p) { ::Minuscules(p); }
    static int nFormate(char16_t* p, size_t n, const char16_t* pszFormat, va_list Arguments)
    {
        return vswprintf(p, n, pszFormat, Arguments);
    }
};

// On the 8-bit side the case functions cast each byte to unsigned char before the ctype call, so
// bytes above 127 stay defined.
template <> struct stUnites<char>
{
    static constexpr uint64_t LITTERAL = 1;
    static size_t nLongueur(const char* p) { return std::strlen(p); }
    static char cMajuscule(char c)
    {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    static void SupprimeEspaces(char* p)
    {
        SupprimeEspacesFinA(p);
        SupprimeEspacesDebutA(p);
    }
    static void SupprimeFin(char* p, char c)
    {
        size_t n = std::strlen(p);
        while (n > 0 && p[n - 1] == c)
            p[--n] = 0;
    }
    // The c != 0 test keeps the count from running past the terminator when c is zero. For
    // example, "xxab" with 'x' gives n = 2 and leaves "ab".
    static void SupprimeDebut(char* p, char c)
    {
        size_t n = 0;
        while (p[n] == c && c != 0)
            ++n;
        std::memmove(p, p + n, std::strlen(p + n) + 1);
    }
    static void Majuscules(char* p)
    {
        for (; *p; ++p)
            *p = cMajuscule(*p);
    }
    static void Minuscules(char* p)
    {
        for (; *p; ++p)
            *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    static int nFormate(char* p, size_t n, const char* pszFormat, va_list Arguments)
    {
        return _vsnprintf(p, n, pszFormat, Arguments);
    }
};

// Linear membership test. A null set contains nothing, and the terminator is never found, because
// the loop ends on it.
template <typename C> bool bDans(const C* pszEnsemble, C c)
{
    if (pszEnsemble == nullptr)
        return false;
    for (; *pszEnsemble; ++pszEnsemble)
        if (*pszEnsemble == c)
            return true;
    return false;
}

// RemplaceTout builds results of up to this many units in a stack array, which has one extra unit
// for the terminator.
constexpr size_t REMPLACE_SUR_PILE = 1024;
// Bounds beyond this are formats no buffer should be made for.
constexpr uint64_t BORNE_FORMAT_MAX = 0x7fffffff;

// An upper bound of a printf output, walking the arguments by their type. False for %n.
template <typename C> bool bBorneFormat(const C* pszFormat, va_list Arguments, uint64_t& nBorne)
{
    using U = stUnites<C>;
    // The walk consumes its own copy of the list, so the caller's list still starts at the first
    // argument when FormateListe hands it to the formatter.
    va_list Liste;
    va_copy(Liste, Arguments);
    uint64_t n = 0;
    bool bOk = true;
    // The walk stops as soon as the running bound passes BORNE_FORMAT_MAX, and the final check
    // then rejects the format.
    for (const C* p = pszFormat; *p && bOk && n <= BORNE_FORMAT_MAX;)
    {
        if (*p++ != '%')
        {
            n += U::LITTERAL;
            continue;
        }
        uint64_t nLargeur = 0;
        int64_t nPrecision = -1;
        // A '#' flag may add a two-unit prefix such as 0x, so two units are reserved for it.
        for (; *p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0'; ++p)
            n += *p == '#' ? 2 : 0;
        if (*p == '*')
        {
            ++p;
            // The argument is negated in 64 bits, so INT_MIN does not overflow. A negative width
            // still pads by its magnitude.
            const int64_t nArgument = va_arg(Liste, int);
            nLargeur = static_cast<uint64_t>(nArgument < 0 ? -nArgument : nArgument);
        }
        else
            for (; *p >= '0' && *p <= '9'; ++p)
                nLargeur = nLargeur > BORNE_FORMAT_MAX ? nLargeur : nLargeur * 10 + (*p - '0');
        // Digits stop accumulating once the value is past BORNE_FORMAT_MAX, so a long run of
        // digits cannot wrap the 64-bit counter.
        if (*p == '.')
        {
            ++p;
            nPrecision = 0;
            if (*p == '*')
            {
                ++p;
                const int nArgument = va_arg(Liste, int);
                // A negative precision taken from the arguments counts as no precision at all
                // (-1).
                nPrecision = nArgument < 0 ? -1 : nArgument;
            }
            else
                for (; *p >= '0' && *p <= '9'; ++p)
                    nPrecision = nPrecision > static_cast<int64_t>(BORNE_FORMAT_MAX)
                                     ? nPrecision
                                     : nPrecision * 10 + (*p - '0');
        }
        bool b64 = false;
        int nTexte = 0; // 1 forces 8-bit, 2 wide
        // The length modifiers decide which argument type is consumed. I64 and ll read a long
        // long, while l or w force wide text and h forces 8-bit text for %s and %c.
        for (bool bSuite = true; bSuite;)
        {
            if (p[0] == 'I' && p[1] == '6' && p[2] == '4')
                p += 3, b64 = true;
            else if (p[0] == 'I' && p[1] == '3' && p[2] == '2')
                p += 3;
            else if (p[0] == 'l' && p[1] == 'l')
                p += 2, b64 = true;
            else if (*p == 'l' || *p == 'w')
                ++p, nTexte = 2;
            else if (*p == 'h')
                ++p, nTexte = 1;
            else if (*p == 'F' || *p == 'L' || *p == 'N')
                ++p;
            else
                bSuite = false;
        }
        // No precision (-1) and precision 0 both add nothing to the bound.
        const uint64_t nPrecisionPositive = nPrecision > 0 ? static_cast<uint64_t>(nPrecision) : 0;
        const C cType = *p;
        // A format that ends in the middle of a directive ends the walk there.
        if (cType == 0)
            break;
        ++p;
        switch (cType)
        {
        // A %n directive makes the whole bound fail, so FormateListe empties the string instead of
        // formatting.
        case 'n':
            bOk = false;
            break;
        case 's':
        case 'S':
        {
            // Without h or l, 's' is text of the string's own width and 'S' is text of the other
            // width. For example, in a char16_t string, 's' gives bLarge = true.
            const bool bLarge =
                nTexte != 0 ? nTexte == 2 : (cType == 's') == (sizeof(C) == sizeof(char16_t));
            const void* pTexte = va_arg(Liste, const void*);
            // A null text pointer is given room for six units. A precision shortens the counted
            // length, as it shortens the printed text.
            uint64_t nTexteLongueur =
                pTexte == nullptr ? 6
                                  : (bLarge ? wcslen(static_cast<const char16_t*>(pTexte))
                                            : std::strlen(static_cast<const char*>(pTexte)));
            if (nPrecision >= 0 && nTexteLongueur > static_cast<uint64_t>(nPrecision))
                nTexteLongueur = static_cast<uint64_t>(nPrecision);
            // Text takes the larger of its length and the width, and at least one unit.
            n += std::max<uint64_t>({nTexteLongueur, nLargeur, 1});
            break;
        }
        case 'c':
        case 'C':
            // A character argument arrives promoted to int, so an int is consumed to keep the walk
            // aligned with later arguments.
            va_arg(Liste, int);
            n += std::max<uint64_t>(nLargeur, 2);
            break;
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            if (b64)
                va_arg(Liste, long long);
            else
                va_arg(Liste, int);
            // The 32 extra units exceed the longest 64-bit integer in decimal, octal or hex, sign
            // included. Width and precision are added on top.
            n += nLargeur + nPrecisionPositive + 32;
            break;
        case 'p':
            va_arg(Liste, void*);
            n += nLargeur + nPrecisionPositive + 32;
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            va_arg(Liste, double);
            // The 512 extra units cover %f of the largest double (309 integer digits) plus sign
            // and point. The requested precision is added separately.
            n += nLargeur + nPrecisionPositive + 512;
            break;
        default:
            // %% and unknown letters print themselves.
            n += U::LITTERAL;
            break;
        }
    }
    va_end(Liste);
    nBorne = n;
    return bOk && n <= BORNE_FORMAT_MAX;
}
} // namespace

// ---- Buffer management ----

template <typename D, typename C> const C* CXChaineT<D, C>::pszGet() const
{
    // A null block reads as this static empty text, so callers never receive a null pointer.
    static constexpr C szVide[1] = {0};
    return m_psz != nullptr ? m_psz : szVide;
}

template <typename D, typename C> size_t CXChaineT<D, C>::nLongueur() const
{
    return m_psz != nullptr ? stUnites<C>::nLongueur(m_psz) : 0;
}

// The block holds n units plus a terminator. An n whose byte size would overflow is refused, and
// any failure leaves the string empty and returns null.
template <typename D, typename C> C* CXChaineT<D, C>::Alloue(size_t n)
{
    if (n >= SIZE_MAX / sizeof(C))
    {
        Vide();
        return nullptr;
    }
    const bool bNeuf = m_psz == nullptr;
    auto* p = static_cast<C*>(pRealloue(m_psz, (n + 1) * sizeof(C)));
    if (p == nullptr)
    {
        Vide();
        return nullptr;
    }
    // A new block reads as empty, and a shortened one stays terminated.
    if (bNeuf)
        p[0] = 0;
    p[n] = 0;
    m_psz = p;
    return p;
}

// The string takes ownership of the buffer. Adopting its own pointer is a no-op, so Vide does not
// free the block being adopted.
template <typename D, typename C> void CXChaineT<D, C>::Adopte(C* pszBuffer)
{
    if (pszBuffer == m_psz)
        return;
    Vide();
    m_psz = pszBuffer;
}

// The caller now owns the returned block, and this string becomes null.
template <typename D, typename C> C* CXChaineT<D, C>::pszAbandonne()
{
    C* p = m_psz;
    m_psz = nullptr;
    return p;
}

template <typename D, typename C> void CXChaineT<D, C>::Vide()
{
    LibereMemoire(m_psz);
    m_psz = nullptr;
}

// ---- Assignment and appends ----

template <typename D, typename C> void CXChaineT<D, C>::Affecte(const C* psz)
{
    if (psz == nullptr)
    {
        Vide();
        return;
    }
    // Assigning the string's own text changes nothing.
    if (psz == m_psz)
        return;
    AffecteN_(psz, stUnites<C>::nLongueur(psz));
}

template <typename D, typename C> void CXChaineT<D, C>::AffecteN(const C* psz, size_t n)
{
    if (psz == nullptr)
    {
        Vide();
        return;
    }
    // At most n units are copied, and an earlier terminator ends the copy. For example, "abc" with
    // n = 5 copies 3 units.
    size_t nTexte = 0;
    while (nTexte < n && psz[nTexte] != 0)
        ++nTexte;
    AffecteN_(psz, nTexte);
}

template <typename D, typename C> void CXChaineT<D, C>::AffecteN_(const C* pBuffer, size_t n)
{
    if (pBuffer == nullptr)
    {
        Vide();
        return;
    }
    const size_t nAncien = nLongueur();
    if (bDansBlocOctets(m_psz, (nAncien + 1) * sizeof(C), pBuffer))
    {
        // A part of the string's own text: it moves to the front, then the block shrinks.
        std::memmove(m_psz, pBuffer, n * sizeof(C));
        Alloue(n);
        return;
    }
    // A block of the same length is reused in place, so only a length change or a missing block
    // reallocates.
    if (m_psz == nullptr || nAncien != n)
    {
        if (Alloue(n) == nullptr)
            return;
    }
    std::memcpy(m_psz, pBuffer, n * sizeof(C));
    m_psz[n] = 0;
}

// Null parts count as empty. For example, a = "ab", b = null, c = "c" gives "abc". Alloue has
// already terminated the result at nTotal, so the copies write no terminator.
template <typename D, typename C> void CXChaineT<D, C>::Affecte3(const C* a, const C* b, const C* c)
{
    const C* tab[3] = {a, b, c};
    size_t tabN[3];
    size_t nTotal = 0;
    for (int i = 0; i < 3; ++i)
    {
        tabN[i] = tab[i] != nullptr ? stUnites<C>::nLongueur(tab[i]) : 0;
        nTotal += tabN[i];
    }
    // The parts may be this string's own text: built apart, then adopted.
    D Resultat;
    C* p = Resultat.Alloue(nTotal);
    // If the combined block cannot be had, this string is emptied as well.
    if (p == nullptr)
    {
        Vide();
        return;
    }
    for (int i = 0; i < 3; ++i)
    {
        if (tabN[i] != 0)
            std::memcpy(p, tab[i], tabN[i] * sizeof(C));
        p += tabN[i];
    }
    Adopte(Resultat.pszAbandonne());
}

template <typename D, typename C> void CXChaineT<D, C>::AffecteCaractere(C c)
{
    // A zero character would be text of length zero, so assigning it empties the string.
    if (c == 0)
    {
        Vide();
        return;
    }
    const C sz[2] = {c, 0};
    AffecteN_(sz, 1);
}

template <typename D, typename C> void CXChaineT<D, C>::Ajoute(const C* psz)
{
    if (psz == nullptr)
        return;
    AjouteN(psz, stUnites<C>::nLongueur(psz));
}

template <typename D, typename C> void CXChaineT<D, C>::AjouteN(const C* pBuffer, size_t n)
{
    if (pBuffer == nullptr || n == 0)
        return;
    // Only a terminator in the last counted unit is dropped. For example, AjouteN("ab", 3) appends
    // two units.
    if (pBuffer[n - 1] == 0)
        --n;
    if (n == 0)
        return;
    if (bEstVide())
    {
        AffecteN_(pBuffer, n);
        return;
    }
    const size_t nAncien = nLongueur();
    const bool bInterne = bDansBlocOctets(m_psz, (nAncien + 1) * sizeof(C), pBuffer);
    // The offset is taken before Alloue because the reallocation may move the block, and the
    // source is then recomputed from the new m_psz.
    const size_t nDecalage = bInterne ? static_cast<size_t>(pBuffer - m_psz) : 0;
    if (Alloue(nAncien + n) == nullptr)
        return;
    const C* pSource = bInterne ? m_psz + nDecalage : pBuffer;
    std::memmove(m_psz + nAncien, pSource, n * sizeof(C));
    m_psz[nAncien + n] = 0;
}

template <typename D, typename C> void CXChaineT<D, C>::AjouteCaractere(C c)
{
    // A zero character appends nothing, because AjouteN drops the trailing terminator and n
    // becomes 0.
    const C sz[2] = {c, 0};
    AjouteN(sz, 1);
}

template <typename D, typename C> void CXChaineT<D, C>::Prefixe(const C* psz)
{
    if (psz == nullptr || psz[0] == 0)
        return;
    if (bEstVide())
    {
        Affecte(psz);
        return;
    }
    // The prefix and the current text are joined apart in Affecte3, so the string's own text is
    // read before it is replaced.
    Affecte3(psz, m_psz, nullptr);
}

template <typename D, typename C> void CXChaineT<D, C>::PrefixeCaractere(C c)
{
    const C sz[2] = {c, 0};
    Prefixe(sz);
}

// This string is left unchanged, and a null psz adds nothing.
template <typename D, typename C> D CXChaineT<D, C>::Concatene(const C* psz) const
{
    D Resultat;
    Resultat.Affecte3(m_psz, psz, nullptr);
    return Resultat;
}

// ---- In-place changes ----

template <typename D, typename C> void CXChaineT<D, C>::Tronque(size_t n)
{
    // Only shortens the text. The block keeps its size and n past the end does nothing.
    if (n < nLongueur())
        m_psz[n] = 0;
}

template <typename D, typename C> void CXChaineT<D, C>::Supprime(size_t nPosition, size_t n)
{
    const size_t nTotal = nLongueur();
    if (nPosition >= nTotal)
        return;
    if (n >= nTotal - nPosition)
    {
        m_psz[nPosition] = 0;
        return;
    }
    // The tail moves down with its terminator. For example, "abcdef" with Supprime(1, 2) moves
    // "def" plus the terminator (4 units) and gives "adef".
    std::memmove(m_psz + nPosition, m_psz + nPosition + n,
                 (nTotal - nPosition - n + 1) * sizeof(C));
}

template <typename D, typename C> void CXChaineT<D, C>::SupprimeDebut(size_t n)
{
    Supprime(0, n);
}

// Only the space character is trimmed here, not other whitespace.
template <typename D, typename C> void CXChaineT<D, C>::SupprimeBlancsFin()
{
    if (m_psz != nullptr)
        stUnites<C>::SupprimeFin(m_psz, C{' '});
}

template <typename D, typename C> void CXChaineT<D, C>::SupprimeEspaces()
{
    if (m_psz != nullptr)
        stUnites<C>::SupprimeEspaces(m_psz);
}

// The character is trimmed from both ends, the end first and then the start.
template <typename D, typename C> void CXChaineT<D, C>::SupprimeCaractere(C c)
{
    if (m_psz == nullptr)
        return;
    stUnites<C>::SupprimeFin(m_psz, c);
    stUnites<C>::SupprimeDebut(m_psz, c);
}

template <typename D, typename C> void CXChaineT<D, C>::SupprimeCaractereDebut(C c)
{
    if (m_psz != nullptr)
        stUnites<C>::SupprimeDebut(m_psz, c);
}

template <typename D, typename C> void CXChaineT<D, C>::Majuscules()
{
    if (m_psz != nullptr)
        stUnites<C>::Majuscules(m_psz);
}

template <typename D, typename C> void CXChaineT<D, C>::Minuscules()
{
    if (m_psz != nullptr)
        stUnites<C>::Minuscules(m_psz);
}

template <typename D, typename C> void CXChaineT<D, C>::Inverse()
{
    const size_t n = nLongueur();
    // Units are swapped pairwise from both ends, and the middle unit of an odd length stays in
    // place.
    for (size_t i = 0; n >= 2 && i < n / 2; ++i)
    {
        const C c = m_psz[i];
        m_psz[i] = m_psz[n - 1 - i];
        m_psz[n - 1 - i] = c;
    }
}

template <typename D, typename C> void CXChaineT<D, C>::AjusteLongueur(size_t n, C c)
{
    const size_t nAncien = nLongueur();
    if (n == nAncien && m_psz != nullptr)
        return;
    // Alloue terminates at n, which shortens a longer text. The loop then pads the new units with
    // c, so "ab" with n = 4 and '*' gives "ab**".
    if (Alloue(n) == nullptr)
        return;
    for (size_t i = nAncien; i < n; ++i)
        m_psz[i] = c;
}

template <typename D, typename C>
void CXChaineT<D, C>::RemplaceCaractere(C cAncien, C cNouveau, size_t nDebut)
{
    const size_t n = nLongueur();
    // Replacement starts at nDebut, and a start past the end changes nothing.
    for (size_t i = nDebut; i < n; ++i)
        if (m_psz[i] == cAncien)
            m_psz[i] = cNouveau;
}

template <typename D, typename C>
void CXChaineT<D, C>::RemplacePartie(size_t nPosition, size_t n, const C* psz)
{
    const size_t nTotal = nLongueur();
    if (nTotal == 0)
        return;
    // The position and count are clamped to the text. For example, "abcdef" with (2, 10, "X")
    // clamps n to 4 and gives "abX". An empty string is left unchanged.
    if (nPosition > nTotal)
        nPosition = nTotal;
    if (n > nTotal - nPosition)
        n = nTotal - nPosition;
    // Built apart: the replacement may be this string's own text.
    const D Fin(m_psz + nPosition + n);
    D Resultat;
    Resultat.AffecteN_(m_psz, nPosition);
    // If a non-empty head could not be copied, the whole string is emptied rather than left
    // half-built.
    if (nPosition != 0 && Resultat.m_psz == nullptr)
    {
        Vide();
        return;
    }
    Resultat.Affecte3(Resultat.m_psz, psz, Fin.m_psz);
    Adopte(Resultat.pszAbandonne());
}

// ---- Extracts ----

template <typename D, typename C> D CXChaineT<D, C>::Milieu(size_t nDebut, size_t nNombre) const
{
    D Resultat;
    const size_t nTotal = nLongueur();
    // A start past the end gives an empty result, and the count is clamped to the rest of the
    // text. For example, "hello" with Milieu(3, 10) gives "lo".
    if (nDebut < nTotal)
        Resultat.AffecteN_(m_psz + nDebut, nNombre < nTotal - nDebut ? nNombre : nTotal - nDebut);
    return Resultat;
}

template <typename D, typename C> D CXChaineT<D, C>::Gauche(size_t n) const
{
    return Milieu(0, n);
}

template <typename D, typename C> D CXChaineT<D, C>::Droite(size_t n) const
{
    const size_t nTotal = nLongueur();
    // An n of at least the length returns the whole text.
    return Milieu(n < nTotal ? nTotal - n : 0, n);
}

template <typename D, typename C> D CXChaineT<D, C>::Suite(size_t n) const
{
    return Milieu(n, SIZE_MAX);
}

template <typename D, typename C> D CXChaineT<D, C>::PrefixeDe(const C* pszEnsemble) const
{
    size_t n = 0;
    // The result is the longest leading run of units in the set, so a null set gives an empty
    // result.
    while (m_psz != nullptr && m_psz[n] != 0 && bDans(pszEnsemble, m_psz[n]))
        ++n;
    return Milieu(0, n);
}

template <typename D, typename C> D CXChaineT<D, C>::PrefixeHors(const C* pszEnsemble) const
{
    size_t n = 0;
    // The result is the longest leading run of units outside the set, so a null set gives the
    // whole text.
    while (m_psz != nullptr && m_psz[n] != 0 && !bDans(pszEnsemble, m_psz[n]))
        ++n;
    return Milieu(0, n);
}

// ---- Searches ----

template <typename D, typename C>
int32_t CXChaineT<D, C>::nChercheDe(const C* psz, size_t nDebut, bool bSansCasse) const
{
    const size_t nTotal = nLongueur();
    const size_t nMotif = psz != nullptr ? stUnites<C>::nLongueur(psz) : 0;
    // The search returns -1 for an empty or null pattern, a pattern longer than the text, or a
    // start too late to fit it. nTotal < nMotif is tested first so the subtraction cannot wrap.
    if (nMotif == 0 || nTotal < nMotif || nDebut > nTotal - nMotif)
        return -1;
    // The search is naive, comparing at every start. Without case, units are compared after
    // cMajuscule, one unit at a time.
    for (size_t i = nDebut; i <= nTotal - nMotif; ++i)
    {
        size_t k = 0;
        while (k < nMotif && (bSansCasse ? stUnites<C>::cMajuscule(m_psz[i + k]) ==
                                               stUnites<C>::cMajuscule(psz[k])
                                         : m_psz[i + k] == psz[k]))
            ++k;
        if (k == nMotif)
            return static_cast<int32_t>(i);
    }
    return -1;
}

template <typename D, typename C>
int32_t CXChaineT<D, C>::nCherche(const C* psz, size_t nDebut) const
{
    return nChercheDe(psz, nDebut, false);
}

template <typename D, typename C>
int32_t CXChaineT<D, C>::nChercheSansCasse(const C* psz, size_t nDebut) const
{
    return nChercheDe(psz, nDebut, true);
}

template <typename D, typename C>
int32_t CXChaineT<D, C>::nChercheCaractere(C c, size_t nDebut) const
{
    const size_t nTotal = nLongueur();
    for (size_t i = nDebut; i < nTotal; ++i)
        if (m_psz[i] == c)
            return static_cast<int32_t>(i);
    return -1;
}

template <typename D, typename C> int32_t CXChaineT<D, C>::nChercheDernier(const C* psz) const
{
    int32_t nDernier = -1;
    // Each new search starts one past the previous hit, so overlapping matches are found. For
    // example, "aaa" searched for "aa" ends at 1.
    for (int32_t i = nCherche(psz, 0); i >= 0; i = nCherche(psz, static_cast<size_t>(i) + 1))
        nDernier = i;
    return nDernier;
}

template <typename D, typename C> int32_t CXChaineT<D, C>::nChercheDernierCaractere(C c) const
{
    // The scan runs backwards from the end, so the first hit is the last occurrence.
    for (size_t i = nLongueur(); i > 0; --i)
        if (m_psz[i - 1] == c)
            return static_cast<int32_t>(i - 1);
    return -1;
}

template <typename D, typename C> int32_t CXChaineT<D, C>::nChercheUnDe(const C* pszEnsemble) const
{
    const size_t nTotal = nLongueur();
    for (size_t i = 0; i < nTotal; ++i)
        if (bDans(pszEnsemble, m_psz[i]))
            return static_cast<int32_t>(i);
    return -1;
}

template <typename D, typename C> int32_t CXChaineT<D, C>::nCompteOccurrences(const C* psz) const
{
    const size_t nMotif = psz != nullptr ? stUnites<C>::nLongueur(psz) : 0;
    int32_t n = 0;
    // Each new search starts after the whole match, so overlaps are not counted. For example,
    // "aaaa" with "aa" counts 2.
    for (int32_t i = nCherche(psz, 0); i >= 0 && nMotif != 0;
         i = nCherche(psz, static_cast<size_t>(i) + nMotif))
        ++n;
    return n;
}

template <typename D, typename C> bool CXChaineT<D, C>::bCommencePar(const C* psz) const
{
    const size_t n = psz != nullptr ? stUnites<C>::nLongueur(psz) : 0;
    // A null or empty prefix always matches. The units are compared as raw bytes.
    return n <= nLongueur() &&
           std::memcmp(pszGet(), psz != nullptr ? psz : pszGet(), n * sizeof(C)) == 0;
}

template <typename D, typename C> bool CXChaineT<D, C>::bEgal(const C* psz) const
{
    const C* p1 = pszGet();
    // A null argument is compared as empty, by pointing it at this string's own terminator.
    const C* p2 = psz != nullptr ? psz : pszGet() + nLongueur();
    for (; *p1 != 0 && *p1 == *p2; ++p1, ++p2)
    {
    }
    return *p1 == *p2;
}

// ---- Replacement ----

template <typename D, typename C>
void CXChaineT<D, C>::RemplaceTout(const C* pszCherche, const C* pszRemplace, size_t nDebut,
                                   bool bSansCasse)
{
    const size_t nCherche = pszCherche != nullptr ? stUnites<C>::nLongueur(pszCherche) : 0;
    const size_t nRemplace = pszRemplace != nullptr ? stUnites<C>::nLongueur(pszRemplace) : 0;
    if (nCherche == 0 || bEstVide())
        return;
    // The result's length first, so that the string is reallocated once.
    size_t nResultat = nLongueur();
    size_t nOccurrences = 0;
    // A first pass counts the non-overlapping matches from nDebut, so the result's exact length is
    // known before anything is copied.
    for (int32_t i = nChercheDe(pszCherche, nDebut, bSansCasse); i >= 0;
         i = nChercheDe(pszCherche, static_cast<size_t>(i) + nCherche, bSansCasse))
        ++nOccurrences;
    if (nOccurrences == 0)
        return;
    // For example, "aXbX" with "X" replaced by "YY" gives 4 - 2 + 4 = 6 units.
    nResultat = nResultat - nOccurrences * nCherche + nOccurrences * nRemplace;
    C tabPile[REMPLACE_SUR_PILE + 1];
    C* pResultat = nResultat <= REMPLACE_SUR_PILE
                       ? tabPile
                       : static_cast<C*>(pAlloue((nResultat + 1) * sizeof(C)));
    if (pResultat == nullptr)
    {
        Vide();
        return;
    }
    size_t nLu = 0;
    size_t nEcrit = 0;
    // nLu is the first unread unit. Each match copies the gap before it, then the replacement,
    // then skips the matched text.
    for (int32_t i = nChercheDe(pszCherche, nDebut, bSansCasse); i >= 0;
         i = nChercheDe(pszCherche, static_cast<size_t>(i) + nCherche, bSansCasse))
    {
        const auto nTrouve = static_cast<size_t>(i);
        std::memcpy(pResultat + nEcrit, m_psz + nLu, (nTrouve - nLu) * sizeof(C));
        nEcrit += nTrouve - nLu;
        if (nRemplace != 0)
            std::memcpy(pResultat + nEcrit, pszRemplace, nRemplace * sizeof(C));
        nEcrit += nRemplace;
        nLu = nTrouve + nCherche;
    }
    // The text after the last match is copied. The length is read again here, since m_psz is still
    // untouched.
    std::memcpy(pResultat + nEcrit, m_psz + nLu, (nLongueur() - nLu) * sizeof(C));
    // A heap result is terminated and adopted directly, while a stack result is copied into the
    // string's block by AffecteN_, which writes the terminator.
    if (pResultat != tabPile)
    {
        pResultat[nResultat] = 0;
        Adopte(pResultat);
        return;
    }
    AffecteN_(pResultat, nResultat);
}

// ---- Formatting ----

template <typename D, typename C> void CXChaineT<D, C>::Formate(const C* pszFormat, ...)
{
    va_list Arguments;
    va_start(Arguments, pszFormat);
    FormateListe(pszFormat, Arguments);
    va_end(Arguments);
}

template <typename D, typename C>
void CXChaineT<D, C>::FormateListe(const C* pszFormat, va_list Arguments)
{
    uint64_t nBorne = 0;
    // A null format, a %n directive or a bound past BORNE_FORMAT_MAX leaves the string empty.
    if (pszFormat == nullptr || !bBorneFormat(pszFormat, Arguments, nBorne))
    {
        Vide();
        return;
    }
    D Resultat;
    // Alloue adds the terminator's unit, so the formatter is given nBorne + 1 units.
    if (Resultat.Alloue(static_cast<size_t>(nBorne)) == nullptr)
    {
        Vide();
        return;
    }
    // The caller's list is consumed here for the first time, since the bound walked its own copy.
    const int n = stUnites<C>::nFormate(Resultat.m_psz, static_cast<size_t>(nBorne) + 1, pszFormat,
                                        Arguments);
    if (n < 0)
    {
        Vide();
        return;
    }
    // The block is shrunk to the n units actually written, then adopted.
    Resultat.Alloue(static_cast<size_t>(n));
    Adopte(Resultat.pszAbandonne());
}

// Both widths are instantiated here, so only these two pairings link.
template class CXChaineT<CXChaineW, char16_t>;
template class CXChaineT<CXChaineA, char>;
