// A growable list of value records with a used flag per record.
#pragma once

#include "runtime/values/CXValeur.h"

#include <cstdint>

class CXListeValeurs final
{
public:
    CXListeValeurs(uint32_t nCapacite, uint32_t nPas);
    ~CXListeValeurs();
    CXListeValeurs(const CXListeValeurs&) = delete;
    CXListeValeurs& operator=(const CXListeValeurs&) = delete;

    // Both blocks for the capacity, records empty, flags 0; false when memory runs out.
    virtual int32_t bAlloue(uint32_t nCapacite);
    // Room for the grow step plus n records.
    virtual int32_t bAgranditJusqua(uint32_t n);
    // Room for the grow step more.
    virtual int32_t bAgrandit();
    virtual void Libere();

    // The record at index i, the list grown when needed; null when memory runs out.
    CXValeur* pValeur(uint32_t i);
    // A copy of the value at the end (the value may be a record of this list); 0 when memory runs
    // out.
    int32_t bAjoute(const CXValeur& Valeur);
    void Vide();
    uint32_t nGetNombre() const { return m_nNombre; }
    uint32_t nGetCapacite() const { return m_nCapacite; }
    bool bUtilise(uint32_t i) const { return i < m_nCapacite && m_pUtilises[i] != 0; }

private:
    int32_t __bRedimensionne(uint64_t nCapacite);

    CXValeur* m_pValeurs = nullptr;
    uint32_t* m_pUtilises = nullptr;
    uint32_t m_nCapacite = 0;
    uint32_t m_nNombre = 0;
    uint32_t m_nPas;
};
