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
    // Index below the count overwrites, equal appends; beyond, the gap gets copies of pRemplissage.
    // False when the array could not grow (nothing changed).
    bool FixeElement(int32_t nIndex, const void* pElement, const void* pRemplissage);
    void Echange(int32_t i, int32_t j);
    void Deplace(int32_t nDe, int32_t nVers);
    bool ReserveJusqua(int32_t n);
    bool ReserveEnPlus(int32_t n);
    // Swaps the whole contents, table of operations included.
    void EchangeTableaux(CXTableau& Autre);
    // Takes over the other's whole contents (table included); the other keeps its settings only.
    void Transfere(CXTableau& Autre);
    void TransfereDonnees(CXTableau& Autre);
    // Gathers the runs [0, nPremier) and the nNombre pairs {start, length} of pPlages to the front;
    // what follows the gathered elements up to the count stays in place. False when no new buffer.
    bool Regroupe(int32_t nPremier, const int32_t* pPlages, int32_t nNombre);
    // Arrays of pointer-sized words: the first element e with pfn(pCle, e) == 0.
    using PFNCOMPARE = int32_t (*)(const void* pCle, const void* pElement);
    void* pCherche(const void* pCle, PFNCOMPARE pfn) const;
    int32_t nChercheIndex(const void* pCle, PFNCOMPARE pfn) const;

    int32_t nGetNombre() const { return m_nNombre; }
    int32_t nGetTailleElement() const { return m_nTailleElement; }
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
    // Capacity exactly n (n above the count); false, array unchanged, when refused.
    bool bRealloue(int32_t n);
    void Echange(CXTableau& Autre, bool bTable);

    int32_t m_nTailleElement = 0;
    int32_t m_nNombre = 0;
    int32_t m_nCapacite = 0;
    int32_t m_nPas = 1;
    int32_t m_nMarge = 0;
    void* m_pBuffer = nullptr;
};
// Device layout: seven 4-byte words (28 bytes).
static_assert(sizeof(CXTableau) == 40);

// The array of one element type: its own deleting destructor, typed access.
template <typename T> class CXTableauType : public CXTableau
{
public:
    QZ_ALLOCATION_TAS

    explicit CXTableauType(int32_t nPas = 10, int32_t nMarge = 0)
        : CXTableau(static_cast<int32_t>(sizeof(T)), nPas, nMarge)
    {
    }
    void Detruit(uint32_t nDrapeaux) override
    {
        this->CXTableauType::~CXTableauType();
        if (nDrapeaux & 1)
            operator delete(this);
    }
    int32_t nRemplit2(const void* pElement, int32_t n) override { return nRemplit(pElement, n); }

    int32_t nAjoute(const T& Element) { return CXTableau::nAjoute(&Element); }
    int32_t nInsere(const T& Element, int32_t nIndex)
    {
        return CXTableau::nInsere(&Element, nIndex);
    }
    T& operator[](int32_t nIndex) const { return Element<T>(nIndex); }
    T* pDebut() const { return static_cast<T*>(m_pBuffer); }
    T* pFin() const { return pDebut() + m_nNombre; }
};

using CXTableauEntier = CXTableauType<int32_t>;
using CXTableauPointeur = CXTableauType<void*>;
