// Array of shared-string holders. The host makes such arrays inside records it lays out and fills:
// the field order and the five slots are a contract with it, and growing an array the host made
// goes through the host's own slots (the array's table).
#pragma once

#include "runtime/base/Memoire.h"
#include "runtime/strings/CXChaineVM.h"

#include <cstddef>
#include <cstdint>

class CXTableauChaineVM
{
public:
    QZ_ALLOCATION_TAS

    // Slots 0 to 4. The growing slots answer 1, or 0 with the array unchanged.
    virtual void Detruit(uint32_t nDrapeaux);
    virtual int32_t Init(int32_t nCapacite);
    virtual int32_t AgranditJusqua(int32_t n);
    virtual int32_t Agrandit();
    virtual void Libere();

    explicit CXTableauChaineVM(int32_t nCapacite = 0, int32_t nPas = 10) : m_nPas(nPas)
    {
        Init(nCapacite);
    }
    ~CXTableauChaineVM() { Libere(); }
    CXTableauChaineVM(const CXTableauChaineVM&) = delete;
    CXTableauChaineVM& operator=(const CXTableauChaineVM&) = delete;

    // The new slot shares the string; 1, or 0 when the array could not grow.
    int32_t nAjoute(const CXChaineVM& Chaine);
    // 1, or 0: the array could not grow (nothing added), or the copy failed (an empty slot added).
    int32_t bAjouteTexte(const char16_t* psz);
    int32_t bAjouteN(const char16_t* pSource, uint32_t n);
    // Grows to index + step when needed; count at least index + 1; null when it could not grow.
    CXChaineVM* pElement(int32_t nIndex);
    // The slot shares the text block at that address (null: empty); false when it could not grow.
    bool FixeElement(int32_t nIndex, void* pTexte);
    void Supprime(int32_t nIndex);
    void VideTout();

    int32_t nGetNombre() const { return m_nNombre; }
    int32_t nGetCapacite() const { return m_nCapacite; }
    CXChaineVM& operator[](int32_t nIndex) const { return m_pElements[nIndex]; }
    const CXChaineVM* pGetElements() const { return m_pElements; }

private:
    bool bPlace();

    CXChaineVM* m_pElements = nullptr;
    int32_t m_nCapacite = 0;
    int32_t m_nNombre = 0;
    int32_t m_nPas = 10;
};
// Device layout: five 4-byte words (20 bytes).
static_assert(sizeof(CXTableauChaineVM) == 32);
