// What only the 8-bit owned strings do: conversion from wide text and comparison ignoring case.
#include "runtime/strings/CXChaineA.h"

#include <platform/CodePage.h>
#include <platform/Text.h>

#include <cctype>
#include <climits>
#include <cstring>

// Trailing whitespace is overwritten with zeros from the end backwards, and the block keeps its
// size. The unsigned char cast keeps isspace defined for bytes above 127.
void SupprimeEspacesFinA(char* psz)
{
    if (psz == nullptr)
        return;
    size_t n = std::strlen(psz);
    while (n > 0 && std::isspace(static_cast<unsigned char>(psz[n - 1])))
        psz[--n] = 0;
}

void SupprimeEspacesDebutA(char* psz)
{
    if (psz == nullptr)
        return;
    size_t n = 0;
    while (psz[n] != 0 && std::isspace(static_cast<unsigned char>(psz[n])))
        ++n;
    // The rest of the text, terminator included, is moved down over the n leading spaces. memmove
    // is needed because the two ranges overlap.
    if (n != 0)
        std::memmove(psz, psz + n, std::strlen(psz + n) + 1);
}

void CXChaineA::AffecteUnicode(const char16_t* psz)
{
    if (psz == nullptr)
    {
        Vide();
        return;
    }
    AffecteConverti(wcslen(psz), [psz](char* pBuffer, int nCapacite) {
        return WideCharToMultiByte(CP_ACP, 0, psz, -1, pBuffer, nCapacite, nullptr, nullptr);
    });
}

bool CXChaineA::bEgalSansCasse(const char* psz) const
{
    // An empty side matches only another empty side, and a null pointer counts as empty.
    if (bEstVide() || psz == nullptr || psz[0] == 0)
        return bEstVide() && (psz == nullptr || psz[0] == 0);
    const char* p = m_psz;
    for (; *p != 0 && std::toupper(static_cast<unsigned char>(*p)) ==
                          std::toupper(static_cast<unsigned char>(*psz));
         ++p, ++psz)
    {
    }
    // The loop stops at the first pair that differs or at this string's end, so equality needs
    // both ends reached together.
    return *p == 0 && *psz == 0;
}
