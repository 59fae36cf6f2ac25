// Heap blocks of the library: every text and buffer comes from the one process heap, so that any
// module may free a block another made, and allocation failure is an answer, never an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// Allocation functions of a class whose objects come from the process heap: a failed allocation
// makes the new-expression answer null.
#define QZ_ALLOCATION_TAS                                                                          \
    static void* operator new(size_t nTaille) noexcept                                             \
    {                                                                                              \
        return pAlloueTas(nTaille);                                                                \
    }                                                                                              \
    static void operator delete(void* p) noexcept                                                  \
    {                                                                                              \
        LibereTas(p);                                                                              \
    }

// Null when the heap refuses (or the size is 0).
void* pAlloueTas(size_t nTaille);
void* pAlloueTasZero(size_t nTaille);
// Grows or shrinks a block (null: a new block); on failure answers null and leaves the block.
void* pRealloueTas(void* p, size_t nTaille);
void LibereTas(void* p);

// A heap copy of a UTF-16 text with its terminator; null for a null text or when the heap refuses.
char16_t* pszCopieTas(const char16_t* psz);

// Whether p points into the nUnites units of a block: a text taken from the block it is about to
// change must be found again after a reallocation moves the block.
inline bool bDansBloc(const char16_t* pBloc, size_t nUnites, const char16_t* p)
{
    if (pBloc == nullptr || p == nullptr)
        return false;
    const uintptr_t nDebut = reinterpret_cast<uintptr_t>(pBloc);
    const uintptr_t nAdresse = reinterpret_cast<uintptr_t>(p);
    return nAdresse >= nDebut && nAdresse < nDebut + nUnites * sizeof(char16_t);
}
