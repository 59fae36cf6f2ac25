// Resizable owned byte block {data, size}. Resizing does not keep the contents.
#pragma once

#include "runtime/base/Memoire.h"

#include <cstdint>

class CXBlocMemoire final
{
public:
    QZ_ALLOCATION_TAS

    CXBlocMemoire() = default;
    // A block that cannot be allocated is empty.
    CXBlocMemoire(const void* pDonnees, uint32_t nTaille) { Affecte(pDonnees, nTaille); }
    CXBlocMemoire(const CXBlocMemoire& Bloc) { Affecte(Bloc.m_pDonnees, Bloc.m_nTaille); }
    CXBlocMemoire& operator=(const CXBlocMemoire& Bloc);
    ~CXBlocMemoire() { LibereMemoire(m_pDonnees); }

    // Slot 0: deleting destructor (bit 0: free the object).
    virtual void Detruit(uint32_t nDrapeaux);
    // Slot 1: an unchanged size keeps the block; otherwise a new uninitialised block (none for
    // 0). False when the heap refuses: the block is then empty.
    virtual bool SetTaille(uint32_t nTaille);

    // SetTaille, then a copy of the bytes.
    bool Affecte(const void* pDonnees, uint32_t nTaille);

    uint8_t* pGetDonnees() const { return m_pDonnees; }
    uint32_t nGetTaille() const { return m_nTaille; }

private:
    uint8_t* m_pDonnees = nullptr;
    uint32_t m_nTaille = 0;
};
