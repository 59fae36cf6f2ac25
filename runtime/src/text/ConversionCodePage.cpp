// 8-bit texts in a code page to and from new UTF-16 texts.
#include "runtime/text/ConversionCodePage.h"

#include "runtime/base/Memoire.h"
#include "runtime/text/JeuCaracteres.h"

#include <platform/CodePage.h>
#include <platform/Error.h>

#include <cstring>

namespace
{
// Clears both outputs, when given, so a caller never keeps a stale pointer or length after a
// failure, and returns false so each failure path can end with a single return.
template <typename Texte> bool bEchec(Texte** ppszSortie, int32_t* pnLongueurSortie)
{
    // The platform's reason is of no use to these callers: they only learn that it failed.
    GetLastError();
    if (ppszSortie != nullptr)
        *ppszSortie = nullptr;
    if (pnLongueurSortie != nullptr)
        *pnLongueurSortie = 0;
    return false;
}

// Writes the terminator at index n, so the buffer must hold n + 1 units. On success the buffer
// passes to the caller through ppszSortie, or is freed here when the caller asked only for the
// length.
template <typename Texte>
bool bReussite(Texte** ppszSortie, int32_t* pnLongueurSortie, Texte* pszTexte, int32_t n)
{
    pszTexte[n] = 0;
    if (ppszSortie != nullptr)
        *ppszSortie = pszTexte;
    else
        LibereMemoire(pszTexte);
    if (pnLongueurSortie != nullptr)
        *pnLongueurSortie = n;
    return true;
}
} // namespace

bool bMultiOctetVersUnicode(const char* psz, int32_t nLongueur, uint32_t nCodePage,
                            char16_t** ppszSortie, int32_t* pnLongueurSortie, uint32_t nOptions)
{
    if (psz == nullptr)
        return bEchec(ppszSortie, pnLongueurSortie);
    // A null buffer with size 0 asks only for the number of units needed. With a length of -1 the
    // conversion runs through the terminator, and that unit is then counted in n and in the
    // reported length.
    const int n = MultiByteToWideChar(nCodePage, nOptions, psz, nLongueur, nullptr, 0);
    // Rejecting INT32_MAX keeps n + 1 within range for the allocation below.
    if (n <= 0 || n >= INT32_MAX)
        return bEchec(ppszSortie, pnLongueurSortie);
    auto* pszTexte =
        static_cast<char16_t*>(pAlloue((static_cast<size_t>(n) + 1) * sizeof(char16_t)));
    if (pszTexte == nullptr)
        return bEchec(ppszSortie, pnLongueurSortie);
    // The second pass gets capacity n, not n + 1, so the spare unit stays free for the terminator.
    const int nConvertis = MultiByteToWideChar(nCodePage, nOptions, psz, nLongueur, pszTexte, n);
    if (nConvertis <= 0)
    {
        // bEchec does not own the buffer, so it has to be freed here before failing.
        LibereMemoire(pszTexte);
        return bEchec(ppszSortie, pnLongueurSortie);
    }
    return bReussite(ppszSortie, pnLongueurSortie, pszTexte, nConvertis);
}

// Mirrors bMultiOctetVersUnicode in the other direction with conversion flags 0 and no default
// character. Note that the code page comes last here.
bool bUnicodeVersMultiOctet(const char16_t* psz, int32_t nLongueur, char** ppszSortie,
                            int32_t* pnLongueurSortie, uint32_t nCodePage)
{
    if (psz == nullptr)
        return bEchec(ppszSortie, pnLongueurSortie);
    const int n = WideCharToMultiByte(nCodePage, 0, psz, nLongueur, nullptr, 0, nullptr, nullptr);
    if (n <= 0 || n >= INT32_MAX)
        return bEchec(ppszSortie, pnLongueurSortie);
    auto* pszTexte = static_cast<char*>(pAlloue(static_cast<size_t>(n) + 1));
    if (pszTexte == nullptr)
        return bEchec(ppszSortie, pnLongueurSortie);
    const int nConvertis =
        WideCharToMultiByte(nCodePage, 0, psz, nLongueur, pszTexte, n, nullptr, nullptr);
    if (nConvertis <= 0)
    {
        LibereMemoire(pszTexte);
        return bEchec(ppszSortie, pnLongueurSortie);
    }
    return bReussite(ppszSortie, pnLongueurSortie, pszTexte, nConvertis);
}

bool bMultiOctetVersUnicodeCP(const char* psz, int32_t nLongueur, uint32_t nCodePage,
                              char16_t** ppszSortie, int32_t* pnLongueurSortie, uint32_t nOptions)
{
    // The precompose option is added for every code page except UTF-8, and the caller's other
    // option bits are kept by the OR.
    if (nCodePage != CP_UTF8)
        nOptions |= MB_OPTION_PRECOMPOSE;
    return bMultiOctetVersUnicode(psz, nLongueur, nCodePage, ppszSortie, pnLongueurSortie,
                                  nOptions);
}

// Converts between two code pages. If both are the same, the bytes are copied without being
// checked.
bool bConvertitCodePage(const char* psz, int32_t nLongueur, uint32_t nCodePageSource,
                        char** ppszSortie, int32_t* pnLongueurSortie, uint32_t nCodePageCible)
{
    if (psz == nullptr)
        return bEchec(ppszSortie, pnLongueurSortie);
    if (nCodePageSource == nCodePageCible)
    {
        // A negative length means the text runs to its terminator. For example, "abc" with -1
        // copies 3 bytes and reports length 3.
        const size_t n = nLongueur < 0 ? std::strlen(psz) : static_cast<size_t>(nLongueur);
        if (n >= static_cast<size_t>(INT32_MAX))
            return bEchec(ppszSortie, pnLongueurSortie);
        auto* pszCopie = static_cast<char*>(pAlloue(n + 1));
        if (pszCopie == nullptr)
            return bEchec(ppszSortie, pnLongueurSortie);
        std::memcpy(pszCopie, psz, n);
        return bReussite(ppszSortie, pnLongueurSortie, pszCopie, static_cast<int32_t>(n));
    }
    char16_t* pszUnicode = nullptr;
    int32_t nUnicode = 0;
    // Any other pair goes through UTF-16 with invalid input refused, so bad source bytes fail the
    // call instead of being replaced.
    if (!bMultiOctetVersUnicodeCP(psz, nLongueur, nCodePageSource, &pszUnicode, &nUnicode,
                                  MB_OPTION_REFUSE_INVALIDES))
        return bEchec(ppszSortie, pnLongueurSortie);
    // The intermediate text is freed whatever the outcome, and the second conversion's result
    // becomes the call's result.
    const bool bResultat =
        bUnicodeVersMultiOctet(pszUnicode, nUnicode, ppszSortie, pnLongueurSortie, nCodePageCible);
    LibereMemoire(pszUnicode);
    return bResultat;
}

// Converts a terminated code page 1252 text. The length output is discarded.
bool bAnsiVersUnicode1252(char16_t** ppszSortie, const char* psz)
{
    int32_t n = 0;
    return bMultiOctetVersUnicode(psz, -1, CP_1252, ppszSortie, &n,
                                  MB_OPTION_PRECOMPOSE | MB_OPTION_REFUSE_INVALIDES);
}

bool bAnsiHoteVersUnicode(char16_t** ppszSortie, const char* psz, uint32_t nOptions,
                          int32_t nLongueur)
{
    // Unlike the other conversions, a null input counts as success here, with a null output.
    if (psz == nullptr)
    {
        if (ppszSortie != nullptr)
            *ppszSortie = nullptr;
        return true;
    }
    int32_t n = 0;
    return bMultiOctetVersUnicode(psz, nLongueur, nCodePageHote(), ppszSortie, &n, nOptions);
}

bool bUnicodeVersAnsiHote(char** ppszSortie, const char16_t* psz, int32_t nLongueur)
{
    int32_t n = 0;
    return bUnicodeVersMultiOctet(psz, nLongueur, ppszSortie, &n, nCodePageHote());
}

// Converts one byte in the host code page.
char16_t nCaractereUnicodeHote(char c, uint32_t nOptions)
{
    char16_t cUnicode = 0;
    if (MultiByteToWideChar(nCodePageHote(), nOptions, &c, 1, &cUnicode, 1) == 1)
        return cUnicode;
    // If the conversion fails, the byte value is returned as the unit. The unsigned cast keeps
    // 0xE9 as U+00E9 instead of sign-extending it to 0xFFE9.
    return static_cast<unsigned char>(c);
}
