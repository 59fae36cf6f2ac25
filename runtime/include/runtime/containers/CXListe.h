// Doubly linked list of fixed-size elements copied in and out, with a cursor that most
// operations start from and leave on the node they touched.
#pragma once

#include "runtime/base/Memoire.h"

#include <cstdint>

struct stNoeudListe
{
    stNoeudListe* pSuivant;
    stNoeudListe* pPrecedent;
    // The element's bytes follow the two links.
};

class CXListe
{
public:
    CXListe() = default;
    explicit CXListe(int32_t nTaille) { Init(nTaille); }
    ~CXListe() { SupprimeTout(); }
    CXListe(const CXListe&) = delete;
    CXListe& operator=(const CXListe&) = delete;

    void Init(int32_t nTaille);
    // Next to the cursor (before it when bAvant), which moves onto the new node; false, list
    // unchanged, when the heap refuses the node.
    bool Insere(const void* pElement, bool bAvant);
    void* pCourant() const { return pElementDeNoeud(m_pCourant); }
    void* pVa(int32_t nIndex);
    void* pSuivant();
    void* pPrecedent();
    void Suivant();
    void Precedent();
    void Supprime();
    // Insere and Supprime without the heap: a node moves from one list to another.
    void Accroche(stNoeudListe* pNoeud, bool bAvant);
    stNoeudListe* pDetache();
    void SupprimeTout();
    static void* pElementDeNoeud(stNoeudListe* pNoeud)
    {
        return pNoeud == nullptr ? nullptr : reinterpret_cast<uint8_t*>(pNoeud + 1);
    }

    int32_t nGetNombre() const { return m_nNombre; }
    int32_t nGetIndex() const { return m_nIndex; }
    stNoeudListe* pPremier() const { return m_pPremier; }
    stNoeudListe* pDernier() const { return m_pDernier; }
    stNoeudListe* pNoeudCourant() const { return m_pCourant; }
    // For walks that keep their own cursor state (searches that must not move this one).
    void FixeCurseur(stNoeudListe* pNoeud, int32_t nIndex)
    {
        m_pCourant = pNoeud;
        m_nIndex = nIndex;
    }

private:
    stNoeudListe* m_pPremier = nullptr;
    stNoeudListe* m_pDernier = nullptr;
    stNoeudListe* m_pCourant = nullptr;
    int32_t m_nTaille = 0;
    int32_t m_nNombre = 0;
    int32_t m_nIndex = -1;
};
