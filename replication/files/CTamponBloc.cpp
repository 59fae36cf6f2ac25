/*
 * Keeps one heap block with a capacity, a used length and a grow step. bAlloue replaces the block
 * with one sized to a multiple of the step and can copy bytes into it. pAjoute copies bytes at the
 * end, widening the block by the step when they do not fit, and reports how far the data moved.
 * Prend adopts a block and Libere drops it. When memory runs out, bAlloue and pAjoute report a
 * memory error to the component and return failure.
 */
#include "CTamponBloc.h"

#include "CComposanteReplication.h"
#include "ErreursRPL.h"

#include <cstring>
#include <limits>

namespace
{
constexpr int64_t TAILLE_MAX = std::numeric_limits<int32_t>::max();
}

bool CTamponBloc::bAlloue(int32_t nTaille, const void* pDonnees)
{
    // The capacity is always more than the size. With a step of 16384, a size of 100 gives 16384
    // and a size of 16384 gives 32768. It is computed in 64 bits so that the range check below
    // sees the true value.
    const int64_t nCapacite = int64_t{m_nPas} * (nTaille / m_nPas + 1);
    // The new block is filled before the old one goes: the bytes may come from it.
    auto* pNouveau = nTaille >= 0 && nCapacite <= TAILLE_MAX
                         ? static_cast<uint8_t*>(pAlloue(static_cast<size_t>(nCapacite)))
                         : nullptr;
    if (pNouveau != nullptr && pDonnees != nullptr && nTaille > 0)
        std::memcpy(pNouveau, pDonnees, static_cast<size_t>(nTaille));
    // When allocation failed the old block is still freed, so the store is left empty: null data,
    // capacity 0 and used 0.
    LibereMemoire(m_pDonnees);
    m_pDonnees = pNouveau;
    m_nCapacite = pNouveau != nullptr ? static_cast<int32_t>(nCapacite) : 0;
    // Without source bytes the block is only reserved, so nothing counts as used.
    m_nUtilises = pNouveau != nullptr && pDonnees != nullptr ? nTaille : 0;
    if (pNouveau == nullptr)
    {
        m_pComposante->Echec(u"TL86", ERREUR_RPL_MEMOIRE);
        return false;
    }
    return true;
}

uint8_t* CTamponBloc::pAjoute(const void* pOctets, int32_t nTaille, ptrdiff_t* pnDeplacement)
{
    if (pnDeplacement != nullptr)
        *pnDeplacement = 0;
    if (pOctets == nullptr || nTaille < 0)
        return nullptr;
    if (m_pDonnees == nullptr && !bAlloue(nTaille, nullptr))
        return nullptr;
    // The sum is taken in 64 bits so that used plus size cannot wrap.
    if (m_nCapacite < int64_t{m_nUtilises} + nTaille)
    {
        // The step is raised to at least the size, so one growth always fits the append. With
        // capacity 16384, 16000 used and 20000 to add, the step becomes 20000, the capacity
        // becomes 36384 and 36000 bytes are then used. The raised step stays for later growths.
        if (nTaille > m_nPas)
            m_nPas = nTaille;
        const int64_t nCapacite = int64_t{m_nCapacite} + m_nPas;
        void* pNouveau = nCapacite <= TAILLE_MAX
                             ? pRealloue(m_pDonnees, static_cast<size_t>(nCapacite))
                             : nullptr;
        if (pNouveau == nullptr)
        {
            m_pComposante->Echec(u"TL136", ERREUR_RPL_MEMOIRE);
            return nullptr;
        }
        // The distance is taken before the old address is overwritten; callers add it to their
        // pointers into the block.
        if (pnDeplacement != nullptr)
            *pnDeplacement = static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(pNouveau) -
                                                    reinterpret_cast<uintptr_t>(m_pDonnees));
        m_pDonnees = static_cast<uint8_t*>(pNouveau);
        m_nCapacite = static_cast<int32_t>(nCapacite);
    }
    uint8_t* pCopie = m_pDonnees + m_nUtilises;
    if (nTaille > 0)
        std::memcpy(pCopie, pOctets, static_cast<size_t>(nTaille));
    m_nUtilises += nTaille;
    return pCopie;
}

void CTamponBloc::Prend(uint8_t* pDonnees, int32_t nCapacite, int32_t nUtilises)
{
    // Taking the block it already holds must not free it.
    if (pDonnees != m_pDonnees)
        LibereMemoire(m_pDonnees);
    m_pDonnees = pDonnees;
    m_nCapacite = nCapacite;
    m_nUtilises = nUtilises;
}

void CTamponBloc::Libere()
{
    LibereMemoire(m_pDonnees);
    m_pDonnees = nullptr;
    m_nCapacite = 0;
    m_nUtilises = 0;
}
