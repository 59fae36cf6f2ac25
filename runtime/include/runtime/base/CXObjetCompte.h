// Reference-counted base: holders add a reference by incrementing the count directly; the last
// Libere destroys the object through its deleting destructor.
#pragma once

#include "runtime/base/Memoire.h"

#include <cstdint>

class CXObjetCompte
{
public:
    QZ_ALLOCATION_TAS

    // Slot 0: deleting destructor (bit 0: free the memory).
    virtual void Detruit(uint32_t nDrapeaux) = 0;
    // Slot 1: one reference less; 0 once the object is destroyed, else the new count.
    virtual int32_t Libere();

    void AjouteReference() { ++m_nCompteur; }
    int32_t nGetCompteur() const { return m_nCompteur; }

protected:
    CXObjetCompte() = default;
    ~CXObjetCompte() = default;

    int32_t m_nCompteur = 0;
};
