// One heap block per node: the two links, then the element's bytes.
#include "runtime/containers/CXListe.h"

#include <cstring>

void CXListe::Init(int32_t nTaille)
{
    // Existing nodes are freed before the size changes, because each node was allocated with the
    // old m_nTaille bytes after its links. A negative size becomes 0, which leaves nodes with
    // links only.
    SupprimeTout();
    m_nTaille = nTaille > 0 ? nTaille : 0;
}

bool CXListe::Insere(const void* pElement, bool bAvant)
{
    // Header and element share one allocation, so pNoeud + 1 is where the element's bytes start. A
    // refused allocation returns false and leaves the list and its cursor as they were.
    auto* pNoeud =
        static_cast<stNoeudListe*>(pAlloue(sizeof(stNoeudListe) + static_cast<size_t>(m_nTaille)));
    if (pNoeud == nullptr)
        return false;
    memcpy(pNoeud + 1, pElement, static_cast<size_t>(m_nTaille));
    Accroche(pNoeud, bAvant);
    return true;
}

void CXListe::Accroche(stNoeudListe* pNoeud, bool bAvant)
{
    // With a cursor, the node goes on one side of it. Without one, m_nIndex tells which end the
    // cursor left: Precedent leaves -1 (the front) and Suivant leaves m_nNombre (the back).
    if (m_pCourant == nullptr)
    {
        // An empty list, or a cursor walked off an end: the node goes at that end.
        const bool bDebut = m_nNombre == 0 || m_nIndex < 0;
        pNoeud->pPrecedent = bDebut ? nullptr : m_pDernier;
        pNoeud->pSuivant = bDebut ? m_pPremier : nullptr;
    }
    else if (bAvant)
    {
        pNoeud->pSuivant = m_pCourant;
        pNoeud->pPrecedent = m_pCourant->pPrecedent;
    }
    else
    {
        pNoeud->pPrecedent = m_pCourant;
        pNoeud->pSuivant = m_pCourant->pSuivant;
    }
    (pNoeud->pPrecedent != nullptr ? pNoeud->pPrecedent->pSuivant : m_pPremier) = pNoeud;
    (pNoeud->pSuivant != nullptr ? pNoeud->pSuivant->pPrecedent : m_pDernier) = pNoeud;
    // The cursor moves to the new node and its index follows. At the back the new index is the old
    // count. Inserting before the cursor keeps its index, and inserting after adds one. Example: 3
    // nodes, cursor at 1, insert after: the node lands at index 2 and the count becomes 4.
    if (m_pCourant == nullptr)
        m_nIndex = pNoeud->pPrecedent == nullptr ? 0 : m_nNombre;
    else if (!bAvant)
        ++m_nIndex;
    m_pCourant = pNoeud;
    ++m_nNombre;
}

void* CXListe::pVa(int32_t nIndex)
{
    // An out-of-range index returns nullptr and leaves the cursor where it was.
    if (nIndex < 0 || nIndex >= m_nNombre)
        return nullptr;
    // The walk starts from whichever of head (nIndex steps), tail (d2) or cursor (d3) is nearest,
    // and ties go to the head, then the tail. Example: 10 nodes, cursor at 6, target 4 gives head
    // 4, tail 5 and cursor 2, so the walk starts at the cursor.
    const int32_t d2 = m_nNombre - nIndex - 1;
    const bool bCurseur = m_pCourant != nullptr;
    const int32_t d3 =
        bCurseur ? (m_nIndex > nIndex ? m_nIndex - nIndex : nIndex - m_nIndex) : INT32_MAX;
    stNoeudListe* pNoeud;
    if (nIndex <= d2 && nIndex <= d3)
    {
        pNoeud = m_pPremier;
        for (int32_t i = 0; i < nIndex; ++i)
            pNoeud = pNoeud->pSuivant;
    }
    else if (d2 <= d3)
    {
        pNoeud = m_pDernier;
        for (int32_t i = 0; i < d2; ++i)
            pNoeud = pNoeud->pPrecedent;
    }
    else
    {
        pNoeud = m_pCourant;
        // Only one of these two loops runs, depending on which side of the cursor the target is.
        for (int32_t i = m_nIndex; i < nIndex; ++i)
            pNoeud = pNoeud->pSuivant;
        for (int32_t i = m_nIndex; i > nIndex; --i)
            pNoeud = pNoeud->pPrecedent;
    }
    m_pCourant = pNoeud;
    m_nIndex = nIndex;
    return pElementDeNoeud(pNoeud);
}

void* CXListe::pSuivant()
{
    // At either end these return nullptr without moving, so the cursor stays on the list. Suivant
    // and Precedent, by contrast, can step off the end.
    if (m_pCourant == nullptr || m_pCourant->pSuivant == nullptr)
        return nullptr;
    Suivant();
    return pCourant();
}

void* CXListe::pPrecedent()
{
    if (m_pCourant == nullptr || m_pCourant->pPrecedent == nullptr)
        return nullptr;
    Precedent();
    return pCourant();
}

void CXListe::Suivant()
{
    if (m_pCourant == nullptr)
        return;
    m_pCourant = m_pCourant->pSuivant;
    // Stepping off the back sets m_nIndex to m_nNombre, which Accroche reads as "append".
    m_nIndex = m_pCourant != nullptr ? m_nIndex + 1 : m_nNombre;
}

void CXListe::Precedent()
{
    if (m_pCourant == nullptr)
        return;
    m_pCourant = m_pCourant->pPrecedent;
    // Stepping off the front leaves m_nIndex at -1, which Accroche reads as "prepend".
    --m_nIndex;
}

void CXListe::Supprime()
{
    LibereMemoire(pDetache());
}

// Unlinks the cursor's node without freeing it, so the node can be relinked with Accroche, which
// overwrites both of its links. The cursor moves to the predecessor if there is one. Otherwise it
// moves to the new first node at index 0, or to -1 when the list is now empty.
stNoeudListe* CXListe::pDetache()
{
    stNoeudListe* pNoeud = m_pCourant;
    if (pNoeud == nullptr)
        return nullptr;
    (pNoeud->pPrecedent != nullptr ? pNoeud->pPrecedent->pSuivant : m_pPremier) = pNoeud->pSuivant;
    (pNoeud->pSuivant != nullptr ? pNoeud->pSuivant->pPrecedent : m_pDernier) = pNoeud->pPrecedent;
    --m_nNombre;
    if (pNoeud->pPrecedent != nullptr)
    {
        m_pCourant = pNoeud->pPrecedent;
        --m_nIndex;
    }
    else
    {
        m_pCourant = m_pPremier;
        m_nIndex = m_nNombre == 0 ? -1 : 0;
    }
    return pNoeud;
}

void CXListe::SupprimeTout()
{
    // The next link is read before the node is freed, because it lives in the freed block.
    for (stNoeudListe* pNoeud = m_pPremier; pNoeud != nullptr;)
    {
        stNoeudListe* pSuivant = pNoeud->pSuivant;
        LibereMemoire(pNoeud);
        pNoeud = pSuivant;
    }
    m_pPremier = m_pDernier = m_pCourant = nullptr;
    m_nNombre = 0;
    m_nIndex = -1;
}
