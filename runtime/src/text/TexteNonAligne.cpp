// Wide texts at any address, read and written byte by byte.
#include "runtime/text/TexteNonAligne.h"

#include "runtime/base/Memoire.h"

#include <platform/CodePage.h>

#include <cstring>

namespace
{
// Copying through memcpy lets the unit be read at any address without an aligned load.
char16_t cLit(const void* p, size_t i)
{
    char16_t c;
    std::memcpy(&c, static_cast<const unsigned char*>(p) + i * sizeof(char16_t), sizeof c);
    return c;
}

void Ecrit(void* p, size_t i, char16_t c)
{
    std::memcpy(static_cast<unsigned char*>(p) + i * sizeof(char16_t), &c, sizeof c);
}

bool bAligne(const void* p)
{
    // A text counts as aligned when its address is a multiple of the alignment of char16_t.
    return reinterpret_cast<uintptr_t>(p) % alignof(char16_t) == 0;
}

// A buffer of n units: on the stack up to 256 bytes, else from the heap.
class CTamponTexte
{
public:
    // 128 inline units make up the 256 bytes kept on the stack. If the heap allocation fails, p()
    // returns null, which callers check.
    explicit CTamponTexte(size_t n)
        : m_p(n * sizeof(char16_t) <= sizeof m_ac
                  ? m_ac
                  : static_cast<char16_t*>(pAlloue(n * sizeof(char16_t))))
    {
    }
    ~CTamponTexte()
    {
        // Only a heap buffer is freed. Copying is deleted so that the same heap buffer cannot be
        // freed twice.
        if (m_p != m_ac)
            LibereMemoire(m_p);
    }
    CTamponTexte(const CTamponTexte&) = delete;
    CTamponTexte& operator=(const CTamponTexte&) = delete;
    char16_t* p() const { return m_p; }

private:
    char16_t m_ac[128];
    char16_t* m_p;
};
} // namespace

int32_t nLongueurTexteNonAligne(const void* psz)
{
    // A null text has length 0.
    if (psz == nullptr)
        return 0;
    size_t n = 0;
    while (cLit(psz, n) != 0)
        ++n;
    return static_cast<int32_t>(n);
}

void CopieTexteNonAligne(void* pszSortie, const void* pszSource, int32_t n)
{
    if (pszSortie == nullptr || n <= 0)
        return;
    // Exactly n units are always written. The source is copied up to its terminator and the rest
    // is filled with zeros, so "ab" with n = 5 gives a, b, 0, 0, 0. If the source has n or more
    // characters, no terminator is written. A null source gives n zeros.
    int32_t i = 0;
    if (pszSource != nullptr)
        for (char16_t c; i < n && (c = cLit(pszSource, static_cast<size_t>(i))) != 0; ++i)
            Ecrit(pszSortie, static_cast<size_t>(i), c);
    for (; i < n; ++i)
        Ecrit(pszSortie, static_cast<size_t>(i), 0);
}

void CopieTexteQuelconque(void* pszSortie, const void* pszSource)
{
    if (pszSortie == nullptr || pszSource == nullptr)
        return;
    // memmove allows the source and destination to overlap. The terminator is copied too.
    std::memmove(pszSortie, pszSource,
                 (static_cast<size_t>(nLongueurTexteNonAligne(pszSource)) + 1) * sizeof(char16_t));
}

int32_t nCopieTexteCapacite(void* pszSortie, int32_t nCapacite, const void* pszSource, int32_t n)
{
    if (pszSource == nullptr || nCapacite < 0)
        return 0;
    // A negative n means the whole text including its terminator.
    const int32_t nVoulu = n < 0 ? nLongueurTexteNonAligne(pszSource) + 1 : n;
    // A capacity of 0 reports the number of units needed and writes nothing.
    if (nCapacite == 0)
        return nVoulu;
    if (pszSortie == nullptr)
        return 0;
    // Copies the smaller of the wanted count and the capacity without adding a terminator. For
    // example, "abc" with n = -1 and capacity 2 copies a and b and returns 2.
    const int32_t nCopie = nVoulu < nCapacite ? nVoulu : nCapacite;
    std::memmove(pszSortie, pszSource, static_cast<size_t>(nCopie) * sizeof(char16_t));
    return nCopie;
}

int32_t nMultiOctetVersTexteNonAligne(uint32_t nCodePage, uint32_t nOptions, const char* psz,
                                      int32_t nOctets, void* pszSortie, int32_t nCapacite)
{
    // A size query, a null output or an aligned output goes straight to the platform.
    if (nCapacite <= 0 || pszSortie == nullptr || bAligne(pszSortie))
        return MultiByteToWideChar(nCodePage, nOptions, psz, nOctets,
                                   static_cast<char16_t*>(pszSortie), nCapacite);
    // A misaligned output is converted into an aligned buffer of the full capacity, then the
    // produced units are copied out byte by byte.
    CTamponTexte Tampon(static_cast<size_t>(nCapacite));
    if (Tampon.p() == nullptr)
        return 0;
    const int n = MultiByteToWideChar(nCodePage, nOptions, psz, nOctets, Tampon.p(), nCapacite);
    if (n > 0)
        std::memcpy(pszSortie, Tampon.p(), static_cast<size_t>(n) * sizeof(char16_t));
    return n;
}

int32_t nTexteNonAligneVersMultiOctet(uint32_t nCodePage, const void* psz, int32_t nCaracteres,
                                      char* pszSortie, int32_t nCapacite)
{
    if (psz == nullptr || bAligne(psz))
        return WideCharToMultiByte(nCodePage, 0, static_cast<const char16_t*>(psz), nCaracteres,
                                   pszSortie, nCapacite, nullptr, nullptr);
    // With a negative count, the terminator is included in the copied units so the converter still
    // sees it. At least one unit is reserved for the buffer.
    const size_t n = nCaracteres < 0 ? static_cast<size_t>(nLongueurTexteNonAligne(psz)) + 1
                                     : static_cast<size_t>(nCaracteres);
    CTamponTexte Tampon(n > 0 ? n : 1);
    if (Tampon.p() == nullptr)
        return 0;
    std::memcpy(Tampon.p(), psz, n * sizeof(char16_t));
    return WideCharToMultiByte(nCodePage, 0, Tampon.p(), static_cast<int>(n), pszSortie, nCapacite,
                               nullptr, nullptr);
}
