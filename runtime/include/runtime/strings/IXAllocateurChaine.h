// Allocator of reference-counted string blocks, shared with the host: nine slots in a fixed
// order. Holders may be unaligned, so the address is written into them byte by byte.
#pragma once

#include <cstdint>

class IXAllocateurChaine
{
public:
    // 0: text address of a cached block of exactly that capacity (104 or 1000), or null.
    virtual void* pPrendBloc(uint32_t nCapacite) = 0;
    // 1: 1 when the block was kept in a free list.
    virtual int32_t bRendBloc(void* pTexte) = 0;
    // 2: frees every cached block.
    virtual void VideCache() = 0;
    // 3: deleting destructor (bit 0: free the object).
    virtual IXAllocateurChaine* Detruit(uint32_t nDrapeaux) = 0;
    // 4: answers 1.
    virtual int32_t nUn() = 0;
    // 5: a new block for the holder; 0, or 100 when memory runs out.
    virtual int32_t nAlloue(void* pDetenteur, uint32_t nTaille) = 0;
    // 6: grows the unshared block of the holder; 0, or 100.
    virtual int32_t nRealloue(void* pDetenteur, uint32_t nTaille) = 0;
    // 7: a block nobody refers to any more.
    virtual void Libere(void* pTexte) = 0;
    // 8: gives the block's memory back to the heap.
    virtual void LibereBloc(void* pTexte) = 0;

protected:
    IXAllocateurChaine() = default;
    ~IXAllocateurChaine() = default;
};
