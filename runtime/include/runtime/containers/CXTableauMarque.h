// Array of 32-bit values with a parallel array of presence marks: an entry counts as set only
// when its mark is 1, whatever its value.
#pragma once

#include "runtime/base/Memoire.h"

#include <cstdint>

class CXTableauMarque
{
public:
    QZ_ALLOCATION_TAS

    virtual bool Init(int32_t nCapacite);
    virtual bool AgranditJusqua(int32_t n);
    virtual bool Agrandit();
    virtual void Libere();

    CXTableauMarque(int32_t nCapacite, int32_t nPas) : m_nPas(nPas) { Init(nCapacite); }
    virtual ~CXTableauMarque() { Libere(); }
    CXTableauMarque(const CXTableauMarque&) = delete;
    CXTableauMarque& operator=(const CXTableauMarque&) = delete;

    // Grows to index + step when needed, marks the index; null (nothing changed) when the array
    // could not grow or the index is negative.
    int32_t* pElement(int32_t nIndex);
    // 1, or 0 when the array could not grow.
    int32_t nAjoute(int32_t nValeur);
    void EffaceMarques();

    int32_t nGetNombre() const { return m_nNombre; }
    int32_t nGetCapacite() const { return m_nCapacite; }
    bool bMarque(int32_t nIndex) const
    {
        return nIndex >= 0 && nIndex < m_nCapacite && m_pMarques[nIndex] == 1;
    }
    int32_t nValeur(int32_t nIndex) const { return m_pValeurs[nIndex]; }

private:
    int32_t* m_pValeurs = nullptr;
    uint32_t* m_pMarques = nullptr;
    int32_t m_nCapacite = 0;
    int32_t m_nNombre = 0;
    int32_t m_nPas = 1;
};
