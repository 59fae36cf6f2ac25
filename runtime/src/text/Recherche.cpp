// Generic searches in tables of fixed-size elements.
#include "runtime/text/Recherche.h"

namespace
{
const void* pElement(const void* pTable, size_t i, size_t nTailleElement)
{
    return static_cast<const unsigned char*>(pTable) + i * nTailleElement;
}
} // namespace

// The table must be sorted in the comparator's order relative to the key. If several elements
// compare equal, whichever one is probed first is returned.
const void* pRechercheDichotomique(const void* pCle, const void* pTable, int32_t nNombre,
                                   size_t nTailleElement, PFN_COMPARE_ELEMENT pfnCompare)
{
    if (pTable == nullptr || pfnCompare == nullptr || nNombre <= 0)
        return nullptr;
    size_t nBas = 0;
    // The bounds form a half-open range [nBas, nHaut). For example, with 5 elements and a key
    // above element 2, the next range is [3, 5) and the next probe is element 4.
    size_t nHaut = static_cast<size_t>(nNombre);
    while (nBas < nHaut)
    {
        // Computing the midpoint this way cannot overflow, unlike (nBas + nHaut) / 2.
        const size_t nMilieu = nBas + (nHaut - nBas) / 2;
        const void* p = pElement(pTable, nMilieu, nTailleElement);
        const int n = pfnCompare(pCle, p);
        if (n == 0)
            return p;
        if (n < 0)
            nHaut = nMilieu;
        else
            nBas = nMilieu + 1;
    }
    return nullptr;
}

// The count is read through the pointer on each pass, and the first element that compares equal is
// returned.
const void* pRechercheLineaire(const void* pCle, const void* pTable, const int32_t* pnNombre,
                               size_t nTailleElement, PFN_COMPARE_ELEMENT pfnCompare)
{
    if (pTable == nullptr || pfnCompare == nullptr || pnNombre == nullptr || *pnNombre <= 0)
        return nullptr;
    for (size_t i = 0; i < static_cast<size_t>(*pnNombre); ++i)
    {
        const void* p = pElement(pTable, i, nTailleElement);
        if (pfnCompare(pCle, p) == 0)
            return p;
    }
    return nullptr;
}
