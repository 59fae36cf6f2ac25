// Generic searches in tables of fixed-size elements.
#pragma once

#include <cstddef>
#include <cstdint>

// (key, element) -> negative, 0 or positive.
using PFN_COMPARE_ELEMENT = int (*)(const void* pCle, const void* pElement);

// Binary search of a table sorted in the comparison's order: a matching element or null.
const void* pRechercheDichotomique(const void* pCle, const void* pTable, int32_t nNombre,
                                   size_t nTailleElement, PFN_COMPARE_ELEMENT pfnCompare);
// The first element the comparison finds equal, or null (also for a count of 0 or less).
const void* pRechercheLineaire(const void* pCle, const void* pTable, const int32_t* pnNombre,
                               size_t nTailleElement, PFN_COMPARE_ELEMENT pfnCompare);
