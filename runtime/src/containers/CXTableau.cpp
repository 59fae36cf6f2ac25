// The shared operations of the growable arrays. A failed reallocation is an answer: the array
// keeps its buffer, capacity and elements, so the caller may go on with what it had.
#include "runtime/containers/CXTableau.h"

#include "runtime/base/Memoire.h"

#include <algorithm>
#include <cstring>
#include <utility>

void CXTableau::Init(int32_t nTailleElement, int32_t nPas, int32_t nMarge)
{
    // Only sets the fields; a buffer held before is not freed here.
    m_nTailleElement = nTailleElement;
    m_nPas = nPas;
    m_nMarge = nMarge;
    m_nNombre = 0;
    m_nCapacite = 0;
    m_pBuffer = nullptr;
}

void CXTableau::Libere()
{
    // Element size, step and margin are kept, so the array can be refilled.
    LibereMemoire(m_pBuffer);
    m_pBuffer = nullptr;
    m_nNombre = 0;
    m_nCapacite = 0;
}

namespace
{
// A step below 1 would never make room.
int32_t nPasUtile(int32_t nPas)
{
    return nPas > 0 ? nPas : 1;
}

// a + b, or -1 when the sum leaves the 32-bit range.
int32_t nSomme(int32_t a, int32_t b)
{
    // Every caller passes b > 0. Example: nSomme(INT32_MAX - 1, 5) gives -1, which callers reject.
    return a > INT32_MAX - b ? -1 : a + b;
}
} // namespace

bool CXTableau::bRealloue(int32_t n)
{
    // The capacity becomes exactly n, which may be less than it was. m_nNombre is never touched,
    // so callers pass at least the count.
    if (n < 0 || static_cast<uint64_t>(n) * static_cast<uint64_t>(m_nTailleElement) > SIZE_MAX / 2)
        return false;
    void* p = pRealloue(m_pBuffer, static_cast<size_t>(n) * m_nTailleElement);
    if (p == nullptr)
        return false;
    m_pBuffer = p;
    m_nCapacite = n;
    return true;
}

bool CXTableau::Agrandit()
{
    const int32_t nCapacite = nSomme(m_nCapacite, nPasUtile(m_nPas));
    // The nCapacite > 0 test rejects the -1 that nSomme returns on overflow.
    return nCapacite > 0 && bRealloue(nCapacite);
}

void CXTableau::Detruit(uint32_t nDrapeaux)
{
    this->CXTableau::~CXTableau();
    if (nDrapeaux & 1)
        operator delete(this);
}

int32_t CXTableau::nRemplit(const void* pElement, int32_t n)
{
    // n <= 0 or a null element empties the array and frees its buffer.
    if (n <= 0 || pElement == nullptr)
    {
        Libere();
        return 0;
    }
    const size_t nTaille = static_cast<size_t>(m_nTailleElement);
    // The new buffer is filled before the old one is released, so a refusal leaves the old
    // contents. The capacity ends at exactly n.
    auto* pNouveau = static_cast<uint8_t*>(pAlloue(static_cast<size_t>(n) * nTaille));
    if (pNouveau == nullptr)
        return 0;
    for (int32_t i = 0; i < n; ++i)
        memcpy(pNouveau + static_cast<size_t>(i) * nTaille, pElement, nTaille);
    Libere();
    m_pBuffer = pNouveau;
    m_nNombre = n;
    m_nCapacite = n;
    return n;
}

void CXTableau::Ajuste()
{
    if (m_nNombre == m_nCapacite)
        return;
    if (m_nNombre == 0)
    {
        Libere();
        return;
    }
    // Shrinks the capacity to the count; an empty array frees its buffer.
    bRealloue(m_nNombre);
}

int32_t CXTableau::nAjoute(const void* pElement)
{
    return nInsere(pElement, m_nNombre);
}

int32_t CXTableau::nInsere(const void* pElement, int32_t nIndex)
{
    if (nIndex < 0 || nIndex > m_nNombre)
        return 0;
    const size_t nTaille = static_cast<size_t>(m_nTailleElement);
    // pElement may point into this buffer. Its offset is taken before Agrandit can move the
    // buffer, so the source can be found again afterwards.
    const bool bInterne =
        bDansBlocOctets(m_pBuffer, static_cast<size_t>(m_nCapacite) * nTaille, pElement);
    const auto* pOctetsElement = static_cast<const uint8_t*>(pElement);
    const size_t nDecalage =
        bInterne ? static_cast<size_t>(pOctetsElement - static_cast<const uint8_t*>(m_pBuffer)) : 0;
    if (m_nNombre == m_nCapacite && !Agrandit())
        return 0;
    auto* pOctets = static_cast<uint8_t*>(m_pBuffer);
    memmove(pOctets + (static_cast<size_t>(nIndex) + 1) * nTaille,
            pOctets + static_cast<size_t>(nIndex) * nTaille,
            static_cast<size_t>(m_nNombre - nIndex) * nTaille);
    const uint8_t* pSource = pOctetsElement;
    if (bInterne)
    {
        // Elements from the index on have moved up by one.
        const size_t nApres = nDecalage >= static_cast<size_t>(nIndex) * nTaille ? nTaille : 0;
        pSource = pOctets + nDecalage + nApres;
    }
    memcpy(pOctets + static_cast<size_t>(nIndex) * nTaille, pSource, nTaille);
    return ++m_nNombre;
}

void CXTableau::Remplace(const void* pElement, int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= m_nNombre)
        return;
    // memmove allows pElement to overlap the destination slot.
    memmove(pGet(nIndex), pElement, static_cast<size_t>(m_nTailleElement));
}

void CXTableau::Supprime(int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= m_nNombre)
        return;
    const size_t nTaille = static_cast<size_t>(m_nTailleElement);
    auto* pOctets = static_cast<uint8_t*>(m_pBuffer);
    // The capacity is kept; SupprimeEtAjuste gives memory back.
    memmove(pOctets + static_cast<size_t>(nIndex) * nTaille,
            pOctets + (static_cast<size_t>(nIndex) + 1) * nTaille,
            static_cast<size_t>(m_nNombre - nIndex - 1) * nTaille);
    --m_nNombre;
}

void CXTableau::SupprimeEtAjuste(int32_t nIndex)
{
    Supprime(nIndex);
    // Example: capacity 20, count 9 after removal, margin 10: 11 > 10, so the capacity drops to 9.
    if (m_nCapacite - m_nNombre > m_nMarge)
        Ajuste();
}

int32_t CXTableau::RetireFin(int32_t n)
{
    const int32_t nAncien = m_nNombre;
    // Drops up to n elements from the end without releasing memory and returns the count from
    // before. n <= 0 changes nothing.
    if (n > 0)
        m_nNombre = n < m_nNombre ? m_nNombre - n : 0;
    return nAncien;
}

void CXTableau::TransfereDonnees(CXTableau& Autre)
{
    if (&Autre == this)
        return;
    // Own element size, step and margin stay as they were, so both arrays must use the same
    // element size. The other array is left empty without a buffer.
    LibereMemoire(m_pBuffer);
    m_pBuffer = Autre.m_pBuffer;
    m_nNombre = Autre.m_nNombre;
    m_nCapacite = Autre.m_nCapacite;
    Autre.m_pBuffer = nullptr;
    Autre.m_nNombre = 0;
    Autre.m_nCapacite = 0;
}

bool CXTableau::FixeElement(int32_t nIndex, const void* pElement, const void* pRemplissage)
{
    if (nIndex < 0)
        return false;
    if (nIndex < m_nNombre)
    {
        Remplace(pElement, nIndex);
        return true;
    }
    if (nIndex == m_nNombre)
        return nAjoute(pElement) != 0;
    // Past the count, the capacity becomes nIndex + step, and the gap is filled with copies of
    // pRemplissage. Example: count 3, capacity 4, step 8, index 6: the capacity becomes 14, slots
    // 3 to 5 get the filler, and the count becomes 7.
    if (nIndex >= m_nCapacite)
    {
        const int32_t nCapacite = nSomme(nIndex, nPasUtile(m_nPas));
        if (nCapacite < 0 || !bRealloue(nCapacite))
            return false;
    }
    const size_t nTaille = static_cast<size_t>(m_nTailleElement);
    for (int32_t i = m_nNombre; i < nIndex; ++i)
        memcpy(pGet(i), pRemplissage, nTaille);
    memcpy(pGet(nIndex), pElement, nTaille);
    m_nNombre = nIndex + 1;
    return true;
}

void CXTableau::Echange(int32_t i, int32_t j)
{
    if (i == j || i < 0 || j < 0 || i >= m_nNombre || j >= m_nNombre)
        return;
    auto* p1 = static_cast<uint8_t*>(pGet(i));
    auto* p2 = static_cast<uint8_t*>(pGet(j));
    for (int32_t n = 0; n < m_nTailleElement; ++n)
    {
        const uint8_t c = p1[n];
        p1[n] = p2[n];
        p2[n] = c;
    }
}

void CXTableau::Deplace(int32_t nDe, int32_t nVers)
{
    if (nDe == nVers || nDe < 0 || nVers < 0 || nDe >= m_nNombre || nVers >= m_nNombre)
        return;
    const size_t nTaille = static_cast<size_t>(m_nTailleElement);
    uint8_t tabElement[64];
    // Elements up to 64 bytes are staged on the stack; larger ones use the heap, and a refusal
    // leaves the array unchanged.
    uint8_t* pTampon =
        nTaille <= sizeof(tabElement) ? tabElement : static_cast<uint8_t*>(pAlloue(nTaille));
    if (pTampon == nullptr)
        return;
    memcpy(pTampon, pGet(nDe), nTaille);
    // Moving forward shifts the elements between the two positions down by one, and moving back
    // shifts them up. Example: 1 to 4 moves elements 2 to 4 into slots 1 to 3, and the saved
    // element goes to slot 4.
    if (nDe < nVers)
        memmove(pGet(nDe), pGet(nDe + 1), static_cast<size_t>(nVers - nDe) * nTaille);
    else
        memmove(pGet(nVers + 1), pGet(nVers), static_cast<size_t>(nDe - nVers) * nTaille);
    memcpy(pGet(nVers), pTampon, nTaille);
    if (pTampon != tabElement)
        LibereMemoire(pTampon);
}

bool CXTableau::ReserveJusqua(int32_t n)
{
    // Never shrinks.
    return n <= m_nCapacite || bRealloue(n);
}

bool CXTableau::ReserveEnPlus(int32_t n)
{
    if (n <= 0)
        return true;
    // The capacity is set to exactly count + n + step, even when it was already larger.
    const int32_t nCapacite = nSomme(nSomme(m_nNombre, n), nPasUtile(m_nPas));
    return nCapacite > 0 && bRealloue(nCapacite);
}

void CXTableau::Echange(CXTableau& Autre, bool bTable)
{
    // The table of operations goes with the contents: swapping the objects' first words.
    if (bTable)
    {
        void* pTable = nullptr;
        memcpy(&pTable, static_cast<void*>(this), sizeof(pTable));
        memcpy(static_cast<void*>(this), static_cast<void*>(&Autre), sizeof(pTable));
        memcpy(static_cast<void*>(&Autre), &pTable, sizeof(pTable));
    }
    std::swap(m_nTailleElement, Autre.m_nTailleElement);
    std::swap(m_nNombre, Autre.m_nNombre);
    std::swap(m_nCapacite, Autre.m_nCapacite);
    std::swap(m_nPas, Autre.m_nPas);
    std::swap(m_nMarge, Autre.m_nMarge);
    std::swap(m_pBuffer, Autre.m_pBuffer);
}

void CXTableau::EchangeTableaux(CXTableau& Autre)
{
    if (&Autre != this)
        Echange(Autre, true);
}

void CXTableau::Transfere(CXTableau& Autre)
{
    if (&Autre == this)
        return;
    // This array takes the other's table word, settings and data. The other keeps its table and
    // settings but ends up empty.
    Libere();
    // The table comes along; the other keeps its own and its settings.
    memcpy(static_cast<void*>(this), static_cast<void*>(&Autre), sizeof(void*));
    m_nTailleElement = Autre.m_nTailleElement;
    m_nPas = Autre.m_nPas;
    m_nMarge = Autre.m_nMarge;
    TransfereDonnees(Autre);
}

bool CXTableau::Regroupe(int32_t nPremier, const int32_t* pPlages, int32_t nNombre)
{
    // Builds a reordered copy of the same capacity. Runs of (start, length) from pPlages follow
    // the first run (0, nPremier), and a run that starts where the previous one ends merges with
    // it. Example: count 6, nPremier 2, pairs {4,2},{2,2} give order 0,1,4,5,2,3. The count and
    // capacity stay the same, and a refusal keeps the old buffer.
    if (m_nCapacite == 0)
        return true;
    const size_t nTaille = static_cast<size_t>(m_nTailleElement);
    auto* pNouveau = static_cast<uint8_t*>(pAlloue(static_cast<size_t>(m_nCapacite) * nTaille));
    if (pNouveau == nullptr)
        return false;
    // Runs are clipped to the count, and so is the room they fill: a bad pair loses nothing.
    int64_t nCopies = 0;
    auto Copie = [&](int64_t nDebut, int64_t nLongueur) {
        if (nDebut < 0 || nLongueur <= 0 || nDebut >= m_nNombre)
            return;
        nLongueur = std::min<int64_t>({nLongueur, m_nNombre - nDebut, m_nNombre - nCopies});
        memcpy(pNouveau + nCopies * nTaille, pGet(static_cast<int32_t>(nDebut)),
               static_cast<size_t>(nLongueur) * nTaille);
        nCopies += nLongueur;
    };
    int64_t nDebut = 0;
    int64_t nLongueur = nPremier;
    for (int32_t i = 0; i < nNombre; ++i)
    {
        const int64_t nPlage = pPlages[2 * i];
        const int64_t nTaillePlage = pPlages[2 * i + 1];
        if (nPlage == nDebut + nLongueur)
        {
            nLongueur += nTaillePlage;
            continue;
        }
        Copie(nDebut, nLongueur);
        nDebut = nPlage;
        nLongueur = nTaillePlage;
    }
    Copie(nDebut, nLongueur);
    // If the runs fill fewer than the count, the positions from nCopies on take the old elements
    // at those same positions.
    if (nCopies < m_nNombre)
        memcpy(pNouveau + nCopies * nTaille, pGet(static_cast<int32_t>(nCopies)),
               static_cast<size_t>(m_nNombre - nCopies) * nTaille);
    LibereMemoire(m_pBuffer);
    m_pBuffer = pNouveau;
    return true;
}

int32_t CXTableau::nChercheIndex(const void* pCle, PFNCOMPARE pfn) const
{
    // Linear scan in index order; the first zero result from pfn wins, and -1 means no match.
    for (int32_t i = 0; i < m_nNombre; ++i)
        if (pfn(pCle, Element<void*>(i)) == 0)
            return i;
    return -1;
}

void* CXTableau::pCherche(const void* pCle, PFNCOMPARE pfn) const
{
    const int32_t n = nChercheIndex(pCle, pfn);
    return n < 0 ? nullptr : Element<void*>(n);
}
