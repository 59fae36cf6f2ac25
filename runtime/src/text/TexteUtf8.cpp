// UTF-8 characters, and 8-bit texts between UTF-8 and the host code page.
#include "runtime/text/TexteUtf8.h"

#include "runtime/base/Memoire.h"
#include "runtime/text/ConversionCodePage.h"
#include "runtime/text/JeuCaracteres.h"

#include <platform/CodePage.h>

#include <cstring>

namespace
{
// Expected length of a UTF-8 sequence by the top six bits of its lead byte.
int32_t nLongueurAttendue(unsigned char b)
{
    const unsigned n = b >> 2;
    if (n < 0x30)
        return 1; // ASCII, or a continuation byte standing alone
    if (n < 0x38)
        return 2;
    if (n < 0x3C)
        return 3;
    if (n < 0x3E)
        return 4;
    if (n < 0x3F)
        return 5;
    return 6;
}

// Copies bytes below 0x80 and converts each run of others from one code page to the other,
// within the capacity; the rest of the buffer is zeroed and the text terminated.
int32_t nConvertitParSegments(char* pszSortie, int32_t nCapacite, const char* pszSource,
                              uint32_t nPageSource, uint32_t nPageCible)
{
    if (pszSortie == nullptr || nCapacite <= 0)
        return 0;
    std::memset(pszSortie, 0, static_cast<size_t>(nCapacite));
    if (pszSource == nullptr)
        return 0;
    const int32_t nMaximum = nCapacite - 1;
    int32_t nEcrits = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(pszSource);
    while (*p != 0 && nEcrits < nMaximum)
    {
        if (*p < 0x80)
        {
            pszSortie[nEcrits++] = static_cast<char>(*p++);
            continue;
        }
        const unsigned char* pFin = p;
        while (*pFin >= 0x80)
            ++pFin;
        const auto nSegment = static_cast<int32_t>(pFin - p);
        char* pszConverti = nullptr;
        int32_t nConverti = 0;
        if (bConvertitCodePage(reinterpret_cast<const char*>(p), nSegment, nPageSource,
                               &pszConverti, &nConverti, nPageCible))
        {
            const int32_t nCopie = nConverti < nMaximum - nEcrits ? nConverti : nMaximum - nEcrits;
            std::memcpy(pszSortie + nEcrits, pszConverti, static_cast<size_t>(nCopie));
            nEcrits += nCopie;
            LibereMemoire(pszConverti);
        }
        else
        {
            // Bytes that read as no text in the source page stand as question marks.
            for (int32_t i = 0; i < nSegment && nEcrits < nMaximum; ++i)
                pszSortie[nEcrits++] = '?';
        }
        p = pFin;
    }
    return nEcrits;
}
} // namespace

int32_t nLongueurCaractereUtf8(const char* p)
{
    if (p == nullptr || *p == 0)
        return 0;
    const int32_t nAttendue = nLongueurAttendue(static_cast<unsigned char>(*p));
    int32_t n = 1;
    while (n < nAttendue && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

int32_t nUtf8VersAnsiHote(char* pszSortie, int32_t nCapacite, const char* pszSource)
{
    return nConvertitParSegments(pszSortie, nCapacite, pszSource, CP_UTF8, nCodePageHote());
}

int32_t nAnsiHoteVersUtf8(char* pszSortie, int32_t nCapacite, const char* pszSource)
{
    return nConvertitParSegments(pszSortie, nCapacite, pszSource, nCodePageHote(), CP_UTF8);
}

char16_t* pAnsiHoteVersTexte(const char* psz)
{
    char16_t* pszTexte = nullptr;
    return bAnsiHoteVersUnicode(&pszTexte, psz, 0, -1) ? pszTexte : nullptr;
}
