// The device C runtime's 16-bit text functions, for char16_t.
#include "platform/Text.h"

size_t wcslen(const char16_t* psz)
{
    const char16_t* p = psz;
    while (*p)
    {
        ++p;
    }
    return static_cast<size_t>(p - psz);
}

// Reads at most nMax units and never psz[nMax], so an array of nMax units need not be terminated.
size_t wcsnlen(const char16_t* psz, size_t nMax)
{
    size_t n = 0;
    while (n < nMax && psz[n])
    {
        ++n;
    }
    return n;
}

int wcscmp(const char16_t* psz1, const char16_t* psz2)
{
    while (*psz1 && *psz1 == *psz2)
    {
        ++psz1;
        ++psz2;
    }
    // Units are compared as unsigned 16-bit values, so 0xE9 sorts after 'z'; the sign of the
    // difference gives the order.
    return static_cast<int>(*psz1) - static_cast<int>(*psz2);
}

// n of 0 compares equal; otherwise stops at the first difference or the shared terminator.
int wcsncmp(const char16_t* psz1, const char16_t* psz2, size_t n)
{
    for (; n > 0; --n, ++psz1, ++psz2)
    {
        if (*psz1 != *psz2 || *psz1 == 0)
        {
            return static_cast<int>(*psz1) - static_cast<int>(*psz2);
        }
    }
    return 0;
}

int _wcsicmp(const char16_t* psz1, const char16_t* psz2)
{
    // The largest size_t stands for no limit; the terminator ends the comparison first.
    return _wcsnicmp(psz1, psz2, static_cast<size_t>(-1));
}

int _wcsnicmp(const char16_t* psz1, const char16_t* psz2, size_t n)
{
    for (; n > 0; --n, ++psz1, ++psz2)
    {
        // Folding goes through towlower16, so only ASCII and Latin-1 letters and 0x178 compare
        // without case.
        const char16_t c1 = towlower16(*psz1);
        const char16_t c2 = towlower16(*psz2);
        if (c1 != c2 || c1 == 0)
        {
            return static_cast<int>(c1) - static_cast<int>(c2);
        }
    }
    return 0;
}

char16_t* wcscpy(char16_t* pszDest, const char16_t* pszSource)
{
    char16_t* p = pszDest;
    while ((*p++ = *pszSource++) != 0)
    {
    }
    return pszDest;
}

// Fills the rest of the n units with zeros; a source of n units or more leaves pszDest without a
// terminator.
char16_t* wcsncpy(char16_t* pszDest, const char16_t* pszSource, size_t n)
{
    size_t i = 0;
    for (; i < n && pszSource[i]; ++i)
    {
        pszDest[i] = pszSource[i];
    }
    for (; i < n; ++i)
    {
        pszDest[i] = 0;
    }
    return pszDest;
}

char16_t* wcscat(char16_t* pszDest, const char16_t* pszSource)
{
    wcscpy(pszDest + wcslen(pszDest), pszSource);
    return pszDest;
}

// Searching for 0 finds the terminator.
const char16_t* wcschr(const char16_t* psz, char16_t c)
{
    for (;; ++psz)
    {
        if (*psz == c)
        {
            return psz;
        }
        if (*psz == 0)
        {
            return nullptr;
        }
    }
}

// Scans to the end keeping the last match; searching for 0 returns the terminator.
const char16_t* wcsrchr(const char16_t* psz, char16_t c)
{
    const char16_t* pTrouve = nullptr;
    for (;; ++psz)
    {
        if (*psz == c)
        {
            pTrouve = psz;
        }
        if (*psz == 0)
        {
            return pTrouve;
        }
    }
}

// An empty pszCherche matches at the start: wcsncmp with n 0 returns 0, and an empty psz reaches
// the return below with n 0.
const char16_t* wcsstr(const char16_t* psz, const char16_t* pszCherche)
{
    const size_t n = wcslen(pszCherche);
    for (; *psz; ++psz)
    {
        if (wcsncmp(psz, pszCherche, n) == 0)
        {
            return psz;
        }
    }
    return n == 0 ? psz : nullptr;
}

// Latin-1 capitals sit 0x20 below their small letters, the multiplication and division signs
// excepted; the capital of y with diaeresis lies outside Latin-1 but is in code page 1252.
char16_t towlower16(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
    {
        return static_cast<char16_t>(c + 0x20);
    }
    return c == 0x178 ? char16_t{0xFF} : c;
}

// The inverse of towlower16, sending 0xFF to 0x178.
char16_t towupper16(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
    {
        return static_cast<char16_t>(c - 0x20);
    }
    return c == 0xFF ? char16_t{0x178} : c;
}

// Space and 0x09 to 0x0D among the low units, then the Unicode space separators, NEL, no-break
// spaces and the line and paragraph separators above.
int iswspace16(char16_t c)
{
    if (c <= 0x20)
    {
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    }
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}
