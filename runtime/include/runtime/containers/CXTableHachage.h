// Chained hash table of {key, value} word pairs whose buckets are lists; the bucket count stays
// prime and follows the load up and down. A derived class gives the hash and the key equality.
#pragma once

#include "runtime/containers/CXListe.h"

#include <cstdint>

// Sum of the code units (0 for null or empty), plain or after upper-casing.
uint32_t nHacheTexte(const char16_t* psz);
uint32_t nHacheTexteSansCasse(const char16_t* psz);
// 2 is prime, other even numbers not; an odd n when no odd d from 3 with d <= n / d divides it.
bool bEstPremier(uint32_t n);

struct stPaireHachage
{
    uintptr_t nCle;
    uintptr_t nValeur;
};

class CXTableHachage
{
public:
    QZ_ALLOCATION_TAS

    virtual void Detruit(uint32_t nDrapeaux);
    virtual uint32_t nHache(uintptr_t nCle) const = 0;
    virtual bool bCleEgale(uintptr_t nClePaire, uintptr_t nCle) const = 0;

    // 0 buckets is raised to the smallest prime, so that a key always has a bucket.
    explicit CXTableHachage(uint32_t nAlveoles);
    virtual ~CXTableHachage();
    CXTableHachage(const CXTableHachage&) = delete;
    CXTableHachage& operator=(const CXTableHachage&) = delete;

    void FixeCharges(uint32_t nMaximum, uint32_t nMinimum)
    {
        m_nChargeMax = nMaximum;
        m_nChargeMin = nMinimum;
    }
    // Growth check, then Insere; false when the heap refused the pair (the table is unchanged).
    bool bAffecte(uintptr_t nCle, uintptr_t nValeur);
    // New count, 0 when the heap refused the pair.
    uint32_t Insere(uintptr_t nCle, uintptr_t nValeur);
    bool bCherche(uintptr_t nCle, uintptr_t* pValeur, uintptr_t* pCleTrouvee);
    bool bChercheFixe(uintptr_t nCle, uintptr_t* pValeur, uintptr_t* pCleTrouvee) const;
    bool bSupprime(uintptr_t nCle);
    // From bucket nAlveole on (updated): takes out the first pair; value 0 when none is left.
    void ExtraitPremier(uint32_t& nAlveole, uintptr_t* pValeur, uintptr_t* pCle);
    // Rebuilds with n buckets; nothing for 0, the present count, or when the heap refuses.
    void Redimensionne(uint32_t n);
    void Vide();

    uint32_t nGetNombre() const { return m_nNombre; }
    uint32_t nGetAlveoles() const { return m_nAlveoles; }

private:
    static CXListe* pNouvellesAlveoles(uint32_t n);
    static void LibereAlveoles(CXListe* pAlveoles, uint32_t n);
    CXListe& Alveole(uintptr_t nCle) const { return m_pAlveoles[nHache(nCle) % m_nAlveoles]; }
    stNoeudListe* pTrouve(const CXListe& Liste, uintptr_t nCle, int32_t& nIndex) const;

    uint32_t m_nChargeMax = 3;
    uint32_t m_nChargeMin = 1;
    uint32_t m_nAlveoles = 0;
    CXListe* m_pAlveoles = nullptr;
    uint32_t m_nNombre = 0;
};
