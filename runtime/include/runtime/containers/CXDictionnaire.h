// Hash table whose entries live in one pool of nodes addressed by index from 1; bucket counts come
// from a fixed table of primes, and callbacks give the hash and the key comparison.
#pragma once

#include "runtime/base/Memoire.h"

#include <cstdint>

// The bucket counts, then a 0 word.
extern const uint32_t gtnTaillesPremieres[30];

struct stNoeudDictionnaire
{
    uintptr_t nCle;
    uintptr_t nValeur;
    uint32_t nPrecedent; // 0xFFFFFFFF: a free node
    uint32_t nSuivant;
};

class CXDictionnaire
{
public:
    QZ_ALLOCATION_TAS

    // 0 when the key sought equals the node's.
    using PFNCOMPARAISON = int32_t (*)(uintptr_t nCle, uintptr_t nCleNoeud);
    using PFNHACHAGE = uint32_t (*)(uintptr_t nCle);

    virtual void Detruit(uint32_t nDrapeaux);
    virtual void FixeComparaison(PFNCOMPARAISON pfn) { m_pfnComparaison = pfn; }
    virtual void FixeHachage(PFNHACHAGE pfn) { m_pfnHachage = pfn; }
    virtual uint32_t nGetNombre() const { return m_nNombre; }
    // No test for an existing key; false when the pool could not grow.
    virtual bool bAjoute(uintptr_t nCle, uintptr_t nValeur);
    virtual bool bSupprime(uintptr_t nCle, uintptr_t* pValeur, uintptr_t* pCleTrouvee);
    virtual bool bCherche(uintptr_t nCle, uintptr_t* pValeur, uintptr_t* pCleTrouvee) const;
    // Position 0 starts a walk; false, the walk ended, past the last used node.
    virtual bool bParcourt(uint32_t& nPosition, bool bSupprimer, uintptr_t* pValeur,
                           uintptr_t* pCle);
    virtual void FinParcours();
    virtual uintptr_t* pValeur(uintptr_t nCle) const;
    virtual bool bAgrandit();
    virtual bool bReduit();
    virtual void Rehache();
    virtual void Compacte(uint32_t n);
    virtual PFNCOMPARAISON pGetComparaison() const { return m_pfnComparaison; }
    virtual PFNHACHAGE pGetHachage() const { return m_pfnHachage; }
    virtual void Vide();
    virtual bool bFixeValeur(uint32_t nIndice, uintptr_t nValeur, uintptr_t* pAncienne);
    virtual bool bFixeCle(uint32_t nIndice, uintptr_t nCle, uintptr_t* pAncienne);

    // A dictionary the heap refused its pool starts empty and grows at the first addition.
    explicit CXDictionnaire(uint32_t n);
    virtual ~CXDictionnaire();
    CXDictionnaire(const CXDictionnaire&) = delete;
    CXDictionnaire& operator=(const CXDictionnaire&) = delete;

    uint32_t nGetAlveoles() const { return m_nAlveoles; }
    uint32_t nGetCapacite() const { return m_nCapacite; }

private:
    static constexpr uint32_t LIBRE = 0xFFFFFFFF;

    void Init(uint32_t n, bool bAfresh);
    stNoeudDictionnaire& Noeud(uint32_t n) const { return m_pNoeuds[n - 1]; }
    // hash mod the bucket count, by a multiplication with the count's inverse kept beside it:
    // a division costs more than the rest of a lookup that hits the cache.
    uint32_t nAlveole(uintptr_t nCle) const
    {
        __extension__ typedef unsigned __int128 uint128;
        const uint64_t nFraction = m_nInverseAlveoles * m_pfnHachage(nCle);
        return static_cast<uint32_t>((static_cast<uint128>(nFraction) * m_nAlveoles) >> 64);
    }
    void FixeAlveoles(uint32_t n)
    {
        m_nAlveoles = n;
        m_nInverseAlveoles = n != 0 ? UINT64_MAX / n + 1 : 0;
    }
    uint32_t nTrouve(uintptr_t nCle) const;
    void Delie(uint32_t n);
    void Libere(uint32_t n);
    // Free nodes [nDebut, nFin] chained in order in front of nSuite.
    void ChaineLibres(uint32_t nDebut, uint32_t nFin, uint32_t nSuite);

    stNoeudDictionnaire* m_pNoeuds = nullptr;
    uint32_t m_nCapacite = 0;
    uint32_t m_nLibre = 0;
    uint32_t* m_pAlveoles = nullptr;
    uint32_t m_nAlveoles = 0;
    uint32_t m_nNombre = 0;
    uint32_t m_nParcours = 0;
    PFNCOMPARAISON m_pfnComparaison = nullptr;
    PFNHACHAGE m_pfnHachage = nullptr;
    uint32_t m_nIndicePremier = 0;
    uint64_t m_nInverseAlveoles = 0; // 2^64 / bucket count, rounded up
};
