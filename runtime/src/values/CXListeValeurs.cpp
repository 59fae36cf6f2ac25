// Growable list of value records.
#include "runtime/values/CXListeValeurs.h"

#include "runtime/base/Memoire.h"

#include <cstring>
#include <new>

namespace
{
// The cap keeps the byte size of the block at or below 0x7FFFFFFF.
constexpr uint64_t MAX_RECORDS = 0x7FFFFFFF / sizeof(CXValeur);
}

CXListeValeurs::CXListeValeurs(uint32_t nCapacite, uint32_t nPas)
    : m_nPas(nPas != 0 ? nPas : 1) // a step of 0 would never make room
{
    bAlloue(nCapacite);
}

CXListeValeurs::~CXListeValeurs()
{
    Libere();
}

// All current records are destroyed before the new capacity is allocated.
int32_t CXListeValeurs::bAlloue(uint32_t nCapacite)
{
    Libere();
    return __bRedimensionne(nCapacite);
}

// Never shrinks. New slots are default-constructed and marked unused, and the capacity is raised
// only after both blocks are in place.
int32_t CXListeValeurs::__bRedimensionne(uint64_t nCapacite)
{
    if (nCapacite <= m_nCapacite)
        return 1;
    if (nCapacite > MAX_RECORDS)
        return 0;
    // Records hold no address of themselves, so the block may move.
    auto* pValeurs = static_cast<CXValeur*>(pRealloue(m_pValeurs, nCapacite * sizeof(CXValeur)));
    if (pValeurs == nullptr)
        return 0;
    m_pValeurs = pValeurs;
    auto* pUtilises = static_cast<uint32_t*>(pRealloue(m_pUtilises, nCapacite * sizeof(uint32_t)));
    if (pUtilises == nullptr)
        return 0;
    m_pUtilises = pUtilises;
    for (uint64_t i = m_nCapacite; i < nCapacite; ++i)
    {
        new (&m_pValeurs[i]) CXValeur();
        m_pUtilises[i] = 0;
    }
    m_nCapacite = static_cast<uint32_t>(nCapacite);
    return 1;
}

int32_t CXListeValeurs::bAgranditJusqua(uint32_t n)
{
    // Reaches index n with one step to spare. For example, index 10 with a step of 4 asks for
    // capacity 14.
    return __bRedimensionne(uint64_t{m_nPas} + n);
}

int32_t CXListeValeurs::bAgrandit()
{
    return __bRedimensionne(uint64_t{m_nCapacite} + m_nPas);
}

void CXListeValeurs::Libere()
{
    for (uint32_t i = 0; i < m_nCapacite; ++i)
        m_pValeurs[i].~CXValeur();
    LibereMemoire(m_pValeurs);
    LibereMemoire(m_pUtilises);
    m_pValeurs = nullptr;
    m_pUtilises = nullptr;
    m_nCapacite = 0;
    m_nNombre = 0;
}

// Grows the list as needed to reach index i, marks that slot used and raises the count to i + 1.
// Slots skipped over stay default but are counted; for example, a count of 2 followed by
// pValeur(5) gives 6.
CXValeur* CXListeValeurs::pValeur(uint32_t i)
{
    if (i >= m_nCapacite && !bAgranditJusqua(i))
        return nullptr;
    if (m_nNombre < i + 1)
        m_nNombre = i + 1;
    m_pUtilises[i] = 1;
    return &m_pValeurs[i];
}

int32_t CXListeValeurs::bAjoute(const CXValeur& Valeur)
{
    const CXValeur* pSource = &Valeur;
    // A record of this list is found again after the block moves.
    const bool bInterne =
        bDansBlocOctets(m_pValeurs, size_t{m_nCapacite} * sizeof(CXValeur), pSource);
    // The index is taken before growth, because growing may move the block and leave the old
    // address dangling.
    const size_t nIndexSource = bInterne ? static_cast<size_t>(pSource - m_pValeurs) : 0;
    if (m_nNombre >= m_nCapacite && !bAgrandit())
        return 0;
    if (bInterne)
        pSource = &m_pValeurs[nIndexSource];
    CXValeur& Cible = m_pValeurs[m_nNombre];
    // When the source is itself the target slot, the copy is skipped, since emptying the target
    // would destroy the source first.
    if (&Cible != pSource)
    {
        Cible.Vide();
        pSource->CopieVers(Cible);
    }
    m_pUtilises[m_nNombre] = 1;
    ++m_nNombre;
    return 1;
}

// Capacity is kept; only the counted records are emptied and marked unused.
void CXListeValeurs::Vide()
{
    for (uint32_t i = 0; i < m_nNombre; ++i)
    {
        m_pValeurs[i].Vide();
        m_pUtilises[i] = 0;
    }
    m_nNombre = 0;
}
