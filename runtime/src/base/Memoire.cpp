// Heap blocks of the library, all from the platform's process heap.
#include "runtime/base/Memoire.h"

#include <platform/Memory.h>
#include <platform/Text.h>

#include <cstring>

void* pAlloue(size_t nTaille)
{
    if (nTaille == 0)
        return nullptr;
    return HeapAlloc(GetProcessHeap(), 0, nTaille);
}

void* pRealloue(void* p, size_t nTaille)
{
    if (p == nullptr)
        return pAlloue(nTaille);
    // A size of 0 is no request to free: null tells the caller nothing happened, so the block
    // stays where it is, as after any other refusal.
    if (nTaille == 0)
        return nullptr;
    return HeapReAlloc(GetProcessHeap(), 0, p, nTaille);
}

void LibereMemoire(void* p)
{
    if (p != nullptr)
        HeapFree(GetProcessHeap(), 0, p);
}

char16_t* pszCopieTas(const char16_t* psz)
{
    if (psz == nullptr)
        return nullptr;
    const size_t nOctets = (wcslen(psz) + 1) * sizeof(char16_t);
    auto* pszCopie = static_cast<char16_t*>(pAlloue(nOctets));
    if (pszCopie != nullptr)
        std::memcpy(pszCopie, psz, nOctets);
    return pszCopie;
}

size_t nCopieTexteBornee(const char16_t* psz, char16_t* pszBuffer, int32_t nCapacite)
{
    if (pszBuffer == nullptr || nCapacite <= 0)
        return 0;
    const size_t nCopie = psz != nullptr ? wcsnlen(psz, static_cast<size_t>(nCapacite) - 1) : 0;
    if (nCopie > 0)
        std::memcpy(pszBuffer, psz, nCopie * sizeof(char16_t));
    pszBuffer[nCopie] = 0;
    return nCopie;
}
