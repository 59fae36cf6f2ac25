// Conversions between the device's 8-bit code pages (1252, UTF-8) and UTF-16.
#include "platform/CodePage.h"
#include "Interne.h"
#include "platform/Error.h"

#include <climits>
#include <cstring>

namespace
{
// Bytes 0x80-0x9F of code page 1252; the five it leaves undefined stand for the code point of the
// same value, so that every byte survives a round trip.
constexpr char16_t gac1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

// Below 0x80 and from 0xA0 to 0xFF, page 1252 and UTF-16 agree, so the value is the byte. Any
// other unit is looked up in the table, and its index plus 0x80 is the byte: U+20AC is entry 0, so
// 0x80. U+0081 finds itself in the table, but U+0085 is in no entry and answers -1.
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

// CP_ACP falls into the 1252 paths, since only CP_UTF8 is treated apart.
bool PageConnue(UINT nPage)
{
    return nPage == CP_ACP || nPage == CP_1252 || nPage == CP_UTF8;
}

// Zero is the failure value of both conversion calls.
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
    // nOctets counts bytes written, one per character, while i may also step over a low surrogate.
    for (size_t i = 0; i < n; ++i, ++nOctets)
    {
        int nOctet = PlatformOctet1252(p[i]);
        if (nOctet < 0)
        {
            // A surrogate pair is one character, so it becomes one default character.
            char32_t c;
            // A lone surrogate decodes to 0 and so advances one unit, each unit of it becoming its
            // own default byte.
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
} // namespace

// Decodes one code point at a time and writes its one or two units. The counting and writing
// passes run the same steps, so a count taken first fits the write exactly.
long long PlatformUtf8VersUtf16(const unsigned char* p, size_t n, char16_t* pDest, bool bRemplace)
{
    long long nUnites = 0;
    while (n > 0)
    {
        char32_t c;
        size_t nLu = PlatformDecodeUtf8(p, n, c);
        if (nLu == 0)
        {
            if (!bRemplace)
            {
                return -1;
            }
            c = 0xFFFD;
            // An unusable sequence is dropped one byte at a time: a lone 0xC3 followed by 'A'
            // gives U+FFFD then 'A'.
            nLu = 1;
        }
        p += nLu;
        n -= nLu;
        char16_t ac[2];
        const size_t nEcrits = PlatformEncodeUtf16(c, ac);
        if (pDest)
        {
            std::memcpy(pDest + nUnites, ac, nEcrits * sizeof(char16_t));
        }
        nUnites += static_cast<long long>(nEcrits);
    }
    return nUnites;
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
            // Each unit of a lone surrogate becomes U+FFFD, three bytes in UTF-8.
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

// Inverse of PlatformOctet1252 for every byte, the table's undefined slots included, so 0x81 comes
// back as U+0081.
char16_t PlatformCaractere1252(unsigned char c)
{
    return c >= 0x80 && c < 0xA0 ? gac1252[c - 0x80] : char16_t{c};
}

int MultiByteToWideChar(UINT nPage, DWORD, LPCSTR psz, int nOctets, LPWSTR pszDest, int nTailleDest)
{
    if (!PageConnue(nPage) || psz == nullptr || nOctets == 0 || nOctets < -1 || nTailleDest < 0 ||
        (nTailleDest > 0 && pszDest == nullptr))
    {
        return Echec(ERROR_INVALID_PARAMETER);
    }
    // With -1 the terminating null is converted and counted: "ab" gives 3.
    const size_t n = nOctets == -1 ? std::strlen(psz) + 1 : static_cast<size_t>(nOctets);
    const auto* p = reinterpret_cast<const unsigned char*>(psz);
    // Each 1252 byte is one UTF-16 unit, so only UTF-8 needs a counting pass. Invalid UTF-8 is
    // refused here rather than replaced.
    const long long nUnites =
        EstUtf8(nPage) ? PlatformUtf8VersUtf16(p, n, nullptr, false) : static_cast<long long>(n);
    if (nUnites < 0)
    {
        return Echec(ERROR_NO_UNICODE_TRANSLATION);
    }
    if (nUnites > INT_MAX)
    {
        return Echec(ERROR_INVALID_PARAMETER);
    }
    // A zero destination size asks only for the count, and pszDest is not touched.
    if (nTailleDest == 0)
    {
        return static_cast<int>(nUnites);
    }
    // A destination that is too small is refused before anything is written into it.
    if (nUnites > nTailleDest)
    {
        return Echec(ERROR_INSUFFICIENT_BUFFER);
    }
    if (EstUtf8(nPage))
    {
        PlatformUtf8VersUtf16(p, n, pszDest, false);
    }
    else
    {
        for (size_t i = 0; i < n; ++i)
        {
            pszDest[i] = PlatformCaractere1252(p[i]);
        }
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
    // Only the first byte of pszDefaut is used.
    const char cDefaut = pszDefaut != nullptr ? pszDefaut[0] : '?';
    bool bDefaut = false;
    // The counting pass also sets bDefaut, so *pbDefautUtilise is reported even when only the size
    // is asked.
    const long long nOctets = EstUtf8(nPage) ? PlatformUtf16VersUtf8(psz, n, nullptr, false)
                                             : Utf16Vers1252(psz, n, nullptr, cDefaut, bDefaut);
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
        else
        {
            // The writing pass sees the same input, so it writes exactly nOctets bytes and sets
            // bDefaut alike.
            Utf16Vers1252(psz, n, pszDest, cDefaut, bDefaut);
        }
    }
    if (pbDefautUtilise != nullptr)
    {
        *pbDefautUtilise = bDefaut ? TRUE : FALSE;
    }
    return static_cast<int>(nOctets);
}
