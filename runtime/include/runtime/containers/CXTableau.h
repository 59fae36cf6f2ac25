// Growable array of fixed-size elements copied by value; each element type derives a small class
// whose table differs only in the deleting destructor.
#pragma once

#include "runtime/base/Memoire.h"

#include <cstddef>
#include <cstdint>

class CXTableau
{
public:
    QZ_ALLOCATION_TAS

    virtual bool Agrandit();                  // capacity + grow step
    virtual void Detruit(uint32_t nDrapeaux); // deleting destructor
    virtual int32_t nRemplit(const void* pElement, int32_t n);
    virtual void Ajuste(); // capacity down to the count
    virtual int32_t nRemplit2(const void* pElement, int32_t n) { return nRemplit(pElement, n); }

    CXTableau() = default;
    CXTableau(int32_t nTailleElement, int32_t nPas, int32_t nMarge)
    {
        Init(nTailleElement, nPas, nMarge);
    }
    ~CXTableau() { Libere(); }
    CXTableau(const CXTableau&) = delete;
    CXTableau& operator=(const CXTableau&) = delete;

    void Init(int32_t nTailleElement, int32_t nPas, int32_t nMarge);
    void Libere();
    // New count, 0 when the array could not grow.
    int32_t nAjoute(const void* pElement);
    int32_t nInsere(const void* pElement, int32_t nIndex);
    void Remplace(const void* pElement, int32_t nIndex);
    void Supprime(int32_t nIndex);
    void SupprimeEtAjuste(int32_t nIndex);
    int32_t RetireFin(int32_t n);
    void TransfereDonnees(CXTableau& Autre);

    int32_t nGetNombre() const { return m_nNombre; }
    int32_t nGetCapacite() const { return m_nCapacite; }
    void* pGet(int32_t nIndex) const
    {
        return static_cast<uint8_t*>(m_pBuffer) + static_cast<size_t>(nIndex) * m_nTailleElement;
    }
    template <typename T> T& Element(int32_t nIndex) const
    {
        return *static_cast<T*>(pGet(nIndex));
    }

protected:
    int32_t m_nTailleElement = 0;
    int32_t m_nNombre = 0;
    int32_t m_nCapacite = 0;
    int32_t m_nPas = 1;
    int32_t m_nMarge = 0;
    void* m_pBuffer = nullptr;
};
// Device layout: seven 4-byte words (28 bytes).
static_assert(sizeof(CXTableau) == 40);
