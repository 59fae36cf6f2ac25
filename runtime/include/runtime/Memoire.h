// Heap blocks of the library: every text and buffer comes from the one process heap, so that any
// module may free a block another made, and allocation failure is an answer, never an exception.
#pragma once

#include <cstddef>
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
