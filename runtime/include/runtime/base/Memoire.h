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
        return ::pAlloue(nTaille);                                                                 \
    }                                                                                              \
    static void operator delete(void* p) noexcept                                                  \
    {                                                                                              \
        ::LibereMemoire(p);                                                                        \
    }

// Null when the heap refuses (or the size is 0).
void* pAlloue(size_t nTaille);
// Grows or shrinks a block (null: a new block); on failure answers null and leaves the block.
void* pRealloue(void* p, size_t nTaille);
void LibereMemoire(void* p);

// Copies a text into a caller's buffer of nCapacite units, cut to fit and always terminated;
// answers the units copied. A buffer without room for the terminator gets nothing.
size_t nCopieTexteBornee(const char16_t* psz, char16_t* pszBuffer, int32_t nCapacite);

// A heap copy of a UTF-16 text with its terminator; null for a null text or when the heap refuses.
char16_t* pszCopieTas(const char16_t* psz);

// Whether p points into the first nOctets bytes of a block: data taken from the block it is about
// to change must be found again after a reallocation moves the block.
inline bool bDansBlocOctets(const void* pBloc, size_t nOctets, const void* p)
{
    if (pBloc == nullptr || p == nullptr)
        return false;
    const uintptr_t nDebut = reinterpret_cast<uintptr_t>(pBloc);
    const uintptr_t nAdresse = reinterpret_cast<uintptr_t>(p);
    return nAdresse >= nDebut && nAdresse < nDebut + nOctets;
}
// The same for a text block of nUnites UTF-16 units.
inline bool bDansBloc(const char16_t* pBloc, size_t nUnites, const char16_t* p)
{
    return bDansBlocOctets(pBloc, nUnites * sizeof(char16_t), p);
}
