// Conversions between the device's 8-bit code pages and UTF-16: 1252 and UTF-8 written here for
// speed, the other pages of the device's character sets (single-byte and double-byte) through
// iconv.
#include "platform/CodePage.h"
#include "DonneesFil.h"
#include "Interne.h"
#include "platform/Error.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace
{
// Bytes 0x80-0x9F of code page 1252; the five it leaves undefined stand for the code point of the
// same value, so that every byte survives a round trip.
constexpr char16_t gac1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

int PlatformOctet1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
    {
        return c;
    }
    for (int i = 0; i < 32; ++i)
    {
        if (gac1252[i] == c)
        {
            return 0x80 + i;
        }
    }
    return -1;
}

namespace
{

bool EstUtf8(UINT nPage)
{
    return nPage == CP_UTF8;
}

// Pages converted by iconv, by the name it knows them by.
struct stPageIconv
{
    UINT nPage;
    const char* pszNom;
};
constexpr stPageIconv gtabPagesIconv[] = {
    {874, "CP874"},   {932, "CP932"},   {936, "CP936"},   {949, "CP949"},   {950, "CP950"},
    {1250, "CP1250"}, {1251, "CP1251"}, {1253, "CP1253"}, {1254, "CP1254"}, {1255, "CP1255"},
    {1256, "CP1256"}, {1257, "CP1257"}, {1258, "CP1258"}, {1361, "JOHAB"},
};

const char* NomIconv(UINT nPage)
{
    for (const stPageIconv& Page : gtabPagesIconv)
    {
        if (Page.nPage == nPage)
        {
            return Page.pszNom;
        }
    }
    return nullptr;
}

bool Est1252(UINT nPage)
{
    return nPage == CP_ACP || nPage == CP_1252;
}

bool PageConnue(UINT nPage)
{
    return Est1252(nPage) || EstUtf8(nPage) || NomIconv(nPage) != nullptr;
}

// Whether the 16 bytes at p are all ASCII.
bool BlocAscii(const unsigned char* p)
{
    uint64_t a;
    uint64_t b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    return ((a | b) & 0x8080808080808080ULL) == 0;
}

// Whether the 8 units at p are all ASCII.
bool BlocAscii(const char16_t* p)
{
    uint64_t a;
    uint64_t b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 4, 8);
    return ((a | b) & 0xFF80FF80FF80FF80ULL) == 0;
}

// 16 bytes widened to 16 units. Through a local copy: the compiler must otherwise assume the
// stores may change the bytes, and would widen them one at a time.
inline void Elargit16(const unsigned char* p, char16_t* pDest)
{
    unsigned char ac[16];
    std::memcpy(ac, p, 16);
    char16_t acLarges[16];
    for (size_t k = 0; k < 16; ++k)
    {
        acLarges[k] = ac[k];
    }
    std::memcpy(pDest, acLarges, sizeof acLarges);
}

// Every byte of code page 1252 as UTF-16.
constexpr std::array<char16_t, 256> gtab1252 = [] {
    std::array<char16_t, 256> t{};
    for (size_t c = 0; c < 256; ++c)
    {
        t[c] = c >= 0x80 && c < 0xA0 ? gac1252[c - 0x80] : static_cast<char16_t>(c);
    }
    return t;
}();

// Code page 1252 to UTF-16, the destination known to be large enough: ASCII blocks widened
// whole, the others through the table.
void Ecrit1252(const unsigned char* p, size_t n, char16_t* pDest)
{
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
    {
        if (BlocAscii(p + i))
        {
            Elargit16(p + i, pDest + i);
            continue;
        }
        unsigned char ac[16];
        std::memcpy(ac, p + i, 16);
        char16_t acLarges[16];
        for (size_t k = 0; k < 16; ++k)
        {
            acLarges[k] = gtab1252[ac[k]];
        }
        std::memcpy(pDest + i, acLarges, sizeof acLarges);
    }
    for (; i < n; ++i)
    {
        pDest[i] = PlatformCaractere1252(p[i]);
    }
}

int Echec(DWORD nErreur)
{
    SetLastError(nErreur);
    return 0;
}

// Like the UTF-8 conversions, runs twice: once to count (pDest null), once to write into a
// destination already known to be large enough. Answers the bytes.
long long Utf16Vers1252(const char16_t* p, size_t n, char* pDest, char cDefaut, bool& bDefaut)
{
    long long nOctets = 0;
    size_t i = 0;
    if (pDest)
    {
        for (; i + 8 <= n && BlocAscii(p + i); i += 8, nOctets += 8)
        {
            for (size_t k = 0; k < 8; ++k)
            {
                pDest[nOctets + static_cast<long long>(k)] = static_cast<char>(p[i + k]);
            }
        }
    }
    for (; i < n; ++i, ++nOctets)
    {
        int nOctet = PlatformOctet1252(p[i]);
        if (nOctet < 0)
        {
            // A surrogate pair is one character, so it becomes one default character.
            char32_t c;
            if (PlatformDecodeUtf16(p + i, n - i, c) == 2)
            {
                ++i;
            }
            nOctet = static_cast<unsigned char>(cDefaut);
            bDefaut = true;
        }
        if (pDest)
        {
            pDest[nOctets] = static_cast<char>(nOctet);
        }
    }
    return nOctets;
}

static_assert(std::endian::native == std::endian::little, "byte order of the ASCII scan");

// UTF-8 to UTF-16: ASCII 16 bytes at a time, a single ASCII byte or a two-byte sequence
// inline, anything else through the strict decoder.
template <bool bEcrit>
long long Utf8VersUtf16(const unsigned char* p, size_t n, char16_t* pDest, bool bRemplace)
{
    const unsigned char* const pFin = p + n;
    long long nUnites = 0;
    while (p < pFin)
    {
        if (pFin - p >= 16 && BlocAscii(p))
        {
            if constexpr (bEcrit)
            {
                Elargit16(p, pDest + nUnites);
            }
            p += 16;
            nUnites += 16;
            continue;
        }
        if (pFin - p >= 8)
        {
            // The ASCII bytes before the first other one, in one step (bytes in memory order:
            // the lowest set bit marks the first).
            uint64_t nMot;
            std::memcpy(&nMot, p, 8);
            const uint64_t nHauts = nMot & 0x8080808080808080ULL;
            const size_t nAscii =
                nHauts == 0 ? 8 : static_cast<size_t>(__builtin_ctzll(nHauts)) / 8;
            if constexpr (bEcrit)
            {
                for (size_t k = 0; k < nAscii; ++k)
                {
                    pDest[nUnites + static_cast<long long>(k)] = p[k];
                }
            }
            p += nAscii;
            nUnites += static_cast<long long>(nAscii);
            if (nAscii == 8)
            {
                continue;
            }
        }
        const unsigned char b = *p;
        if (b < 0x80)
        {
            if constexpr (bEcrit)
            {
                pDest[nUnites] = b;
            }
            ++p;
            ++nUnites;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF && pFin - p >= 2 && (p[1] & 0xC0) == 0x80)
        {
            if constexpr (bEcrit)
            {
                pDest[nUnites] = static_cast<char16_t>(((b & 0x1F) << 6) | (p[1] & 0x3F));
            }
            p += 2;
            ++nUnites;
            continue;
        }
        char32_t c;
        size_t nLu = PlatformDecodeUtf8(p, static_cast<size_t>(pFin - p), c);
        if (nLu == 0)
        {
            if (!bRemplace)
            {
                return -1;
            }
            c = 0xFFFD;
            nLu = 1;
        }
        p += nLu;
        char16_t ac[2];
        const size_t nEcrits = PlatformEncodeUtf16(c, ac);
        if constexpr (bEcrit)
        {
            std::memcpy(pDest + nUnites, ac, nEcrits * sizeof(char16_t));
        }
        nUnites += static_cast<long long>(nEcrits);
    }
    return nUnites;
}
} // namespace

long long PlatformUtf8VersUtf16(const unsigned char* p, size_t n, char16_t* pDest, bool bRemplace)
{
    // Counting and writing are two loops, so that the count pays for no store.
    return pDest != nullptr ? Utf8VersUtf16<true>(p, n, pDest, bRemplace)
                            : Utf8VersUtf16<false>(p, n, nullptr, bRemplace);
}

long long PlatformUtf16VersUtf8(const char16_t* p, size_t n, char* pDest, bool bRemplace)
{
    long long nOctets = 0;
    while (n > 0)
    {
        char32_t c;
        size_t nLu = PlatformDecodeUtf16(p, n, c);
        if (nLu == 0)
        {
            if (!bRemplace)
            {
                return -1;
            }
            c = 0xFFFD;
            nLu = 1;
        }
        p += nLu;
        n -= nLu;
        char ac[4];
        const size_t nEcrits = PlatformEncodeUtf8(c, ac);
        if (pDest)
        {
            std::memcpy(pDest + nOctets, ac, nEcrits);
        }
        nOctets += static_cast<long long>(nEcrits);
    }
    return nOctets;
}

char16_t PlatformCaractere1252(unsigned char c)
{
    return gtab1252[c];
}

namespace
{
struct FermeIconv
{
    void operator()(void* p) const { iconv_close(static_cast<iconv_t>(p)); }
};

// A converter between a page and UTF-16; each thread keeps its own, since a converter carries
// state. Null when iconv cannot open it.
iconv_t Convertisseur(UINT nPage, bool bVersUnicode)
{
    using Convertisseurs_t = std::map<std::pair<UINT, bool>, std::unique_ptr<void, FermeIconv>>;
    Convertisseurs_t& Convertisseurs = PlatformPieceFil<Convertisseurs_t>(PIECE_CONVERTISSEURS);
    auto& p = Convertisseurs[{nPage, bVersUnicode}];
    if (p == nullptr)
    {
        const char* pszPage = NomIconv(nPage);
        iconv_t cd =
            bVersUnicode ? iconv_open("UTF-16LE", pszPage) : iconv_open(pszPage, "UTF-16LE");
        if (cd == reinterpret_cast<iconv_t>(-1))
        {
            return nullptr;
        }
        p.reset(cd);
    }
    iconv(static_cast<iconv_t>(p.get()), nullptr, nullptr, nullptr, nullptr);
    return static_cast<iconv_t>(p.get());
}

struct Libere
{
    void operator()(void* p) const { std::free(p); }
};

// Bytes of a page to UTF-16 into a new buffer of at most nOctets + 1 units; answers the units, or
// -1 for invalid or cut input (or -2 when the conversion cannot run).
long long PageVersUtf16(UINT nPage, const char* p, size_t n,
                        std::unique_ptr<char16_t, Libere>& pSortie)
{
    iconv_t cd = Convertisseur(nPage, true);
    // No page here makes more than one unit of a byte; one more for a character a stateful
    // page holds back until the end.
    const size_t nCapacite = (n + 2) * sizeof(char16_t);
    pSortie.reset(static_cast<char16_t*>(std::malloc(nCapacite)));
    if (cd == nullptr || pSortie == nullptr)
    {
        return -2;
    }
    char* pEntree = const_cast<char*>(p);
    size_t nEntree = n;
    char* pEcrit = reinterpret_cast<char*>(pSortie.get());
    size_t nReste = nCapacite;
    if (iconv(cd, &pEntree, &nEntree, &pEcrit, &nReste) == static_cast<size_t>(-1) ||
        iconv(cd, nullptr, nullptr, &pEcrit, &nReste) == static_cast<size_t>(-1))
    {
        return errno == E2BIG ? -2 : -1;
    }
    return static_cast<long long>((nCapacite - nReste) / sizeof(char16_t));
}

// UTF-16 to a page into a new buffer; characters the page lacks become cDefaut. Answers the
// bytes, -2 when the conversion cannot run.
long long Utf16VersPage(UINT nPage, const char16_t* p, size_t n, char cDefaut, bool& bDefaut,
                        std::unique_ptr<char, Libere>& pSortie)
{
    iconv_t cd = Convertisseur(nPage, false);
    // At most two bytes a unit in the double-byte pages, and a base letter with its mark for a
    // precomposed letter of 1258.
    const size_t nCapacite = n * 4 + 4;
    pSortie.reset(static_cast<char*>(std::malloc(nCapacite)));
    if (cd == nullptr || pSortie == nullptr)
    {
        return -2;
    }
    char* pEntree = reinterpret_cast<char*>(const_cast<char16_t*>(p));
    size_t nEntree = n * sizeof(char16_t);
    char* pEcrit = pSortie.get();
    size_t nReste = nCapacite;
    while (iconv(cd, &pEntree, &nEntree, &pEcrit, &nReste) == static_cast<size_t>(-1))
    {
        if (errno == E2BIG || nReste == 0)
        {
            return -2;
        }
        // A character the page lacks, or a lone surrogate: one default character for it.
        const auto* pUnite = reinterpret_cast<const char16_t*>(pEntree);
        char32_t c;
        const size_t nUnites =
            std::max<size_t>(PlatformDecodeUtf16(pUnite, nEntree / sizeof(char16_t), c), 1);
        *pEcrit++ = cDefaut;
        --nReste;
        bDefaut = true;
        pEntree += nUnites * sizeof(char16_t);
        nEntree -= nUnites * sizeof(char16_t);
    }
    if (iconv(cd, nullptr, nullptr, &pEcrit, &nReste) == static_cast<size_t>(-1))
    {
        return -2;
    }
    return static_cast<long long>(nCapacite - nReste);
}
} // namespace

int MultiByteToWideChar(UINT nPage, DWORD, LPCSTR psz, int nOctets, LPWSTR pszDest, int nTailleDest)
{
    if (!PageConnue(nPage) || psz == nullptr || nOctets == 0 || nOctets < -1 || nTailleDest < 0 ||
        (nTailleDest > 0 && pszDest == nullptr))
    {
        return Echec(ERROR_INVALID_PARAMETER);
    }
    const size_t n = nOctets == -1 ? std::strlen(psz) + 1 : static_cast<size_t>(nOctets);
    const auto* p = reinterpret_cast<const unsigned char*>(psz);
    std::unique_ptr<char16_t, Libere> pConverti;
    long long nUnites = static_cast<long long>(n);
    if (EstUtf8(nPage) && nTailleDest > 0 && static_cast<size_t>(nTailleDest) >= n)
    {
        // No byte makes more than one unit: a destination this large needs no count first.
        nUnites = PlatformUtf8VersUtf16(p, n, pszDest, false);
        return nUnites < 0 ? Echec(ERROR_NO_UNICODE_TRANSLATION) : static_cast<int>(nUnites);
    }
    if (EstUtf8(nPage))
    {
        nUnites = PlatformUtf8VersUtf16(p, n, nullptr, false);
    }
    else if (!Est1252(nPage))
    {
        nUnites = PageVersUtf16(nPage, psz, n, pConverti);
        if (nUnites == -2)
        {
            return Echec(ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    if (nUnites < 0)
    {
        return Echec(ERROR_NO_UNICODE_TRANSLATION);
    }
    if (nUnites > INT_MAX)
    {
        return Echec(ERROR_INVALID_PARAMETER);
    }
    if (nTailleDest == 0)
    {
        return static_cast<int>(nUnites);
    }
    if (nUnites > nTailleDest)
    {
        return Echec(ERROR_INSUFFICIENT_BUFFER);
    }
    if (EstUtf8(nPage))
    {
        PlatformUtf8VersUtf16(p, n, pszDest, false);
    }
    else if (Est1252(nPage))
    {
        Ecrit1252(p, n, pszDest);
    }
    else
    {
        std::memcpy(pszDest, pConverti.get(), static_cast<size_t>(nUnites) * sizeof(char16_t));
    }
    return static_cast<int>(nUnites);
}

int WideCharToMultiByte(UINT nPage, DWORD, LPCWSTR psz, int nCaracteres, LPSTR pszDest,
                        int nTailleDest, LPCSTR pszDefaut, BOOL* pbDefautUtilise)
{
    // As on the device, UTF-8 has no default character to report.
    if (!PageConnue(nPage) || psz == nullptr || nCaracteres == 0 || nCaracteres < -1 ||
        nTailleDest < 0 || (nTailleDest > 0 && pszDest == nullptr) ||
        (EstUtf8(nPage) && (pszDefaut != nullptr || pbDefautUtilise != nullptr)))
    {
        return Echec(ERROR_INVALID_PARAMETER);
    }
    const size_t n = nCaracteres == -1 ? wcslen(psz) + 1 : static_cast<size_t>(nCaracteres);
    const char cDefaut = pszDefaut != nullptr ? pszDefaut[0] : '?';
    bool bDefaut = false;
    std::unique_ptr<char, Libere> pConverti;
    long long nOctets;
    if (EstUtf8(nPage))
    {
        nOctets = PlatformUtf16VersUtf8(psz, n, nullptr, false);
    }
    else if (Est1252(nPage))
    {
        nOctets = Utf16Vers1252(psz, n, nullptr, cDefaut, bDefaut);
    }
    else
    {
        nOctets = Utf16VersPage(nPage, psz, n, cDefaut, bDefaut, pConverti);
        if (nOctets == -2)
        {
            return Echec(ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    if (nOctets < 0)
    {
        return Echec(ERROR_NO_UNICODE_TRANSLATION);
    }
    if (nOctets > INT_MAX)
    {
        return Echec(ERROR_INVALID_PARAMETER);
    }
    if (nTailleDest != 0)
    {
        if (nOctets > nTailleDest)
        {
            return Echec(ERROR_INSUFFICIENT_BUFFER);
        }
        if (EstUtf8(nPage))
        {
            PlatformUtf16VersUtf8(psz, n, pszDest, false);
        }
        else if (Est1252(nPage))
        {
            Utf16Vers1252(psz, n, pszDest, cDefaut, bDefaut);
        }
        else
        {
            std::memcpy(pszDest, pConverti.get(), static_cast<size_t>(nOctets));
        }
    }
    if (pbDefautUtilise != nullptr)
    {
        *pbDefautUtilise = bDefaut ? TRUE : FALSE;
    }
    return static_cast<int>(nOctets);
}
