// Slots hold one reference each; the array's own growth keeps new slots zero (empty holders).
#include "runtime/containers/CXTableauChaineVM.h"

#include <cstring>

void CXTableauChaineVM::Detruit(uint32_t nDrapeaux)
{
    this->CXTableauChaineVM::~CXTableauChaineVM();
    if (nDrapeaux & 1)
        operator delete(this);
}

int32_t CXTableauChaineVM::Init(int32_t nCapacite)
{
    // Releases every reference and the block, then reserves nCapacite slots; returns 1 or 0.
    Libere();
    return AgranditJusqua(nCapacite);
}

int32_t CXTableauChaineVM::AgranditJusqua(int32_t n)
{
    // Never shrinks, and returns 1 when the capacity is already enough.
    if (n <= m_nCapacite)
        return 1;
    if (static_cast<uint64_t>(n) > SIZE_MAX / 2 / sizeof(CXChaineVM))
        return 0;
    auto* p =
        static_cast<uint8_t*>(pRealloue(m_pElements, static_cast<size_t>(n) * sizeof(CXChaineVM)));
    if (p == nullptr)
        return 0;
    // Only the added slots are zeroed; existing slots are left as they are.
    memset(p + static_cast<size_t>(m_nCapacite) * sizeof(CXChaineVM), 0,
           static_cast<size_t>(n - m_nCapacite) * sizeof(CXChaineVM));
    m_pElements = reinterpret_cast<CXChaineVM*>(p);
    m_nCapacite = n;
    return 1;
}

int32_t CXTableauChaineVM::Agrandit()
{
    const int32_t nPas = m_nPas > 0 ? m_nPas : 1;
    // Grows by the step, or by 1 when the step is not positive; a sum past INT32_MAX returns 0.
    return m_nCapacite <= INT32_MAX - nPas ? AgranditJusqua(m_nCapacite + nPas) : 0;
}

void CXTableauChaineVM::Libere()
{
    // References are released before the block, because the slots are gone once it is freed.
    VideTout();
    LibereMemoire(m_pElements);
    m_pElements = nullptr;
    m_nCapacite = 0;
}

bool CXTableauChaineVM::bPlace()
{
    // Through the table: an array the host made grows with the host's memory.
    return m_nNombre < m_nCapacite || (Agrandit() != 0 && m_nNombre < m_nCapacite);
}

int32_t CXTableauChaineVM::nAjoute(const CXChaineVM& Chaine)
{
    if (!bPlace())
        return 0;
    // Slots beyond the count are empty: sharing is assigning into an empty holder.
    m_pElements[m_nNombre++] = Chaine;
    return 1;
}

int32_t CXTableauChaineVM::bAjouteTexte(const char16_t* psz)
{
    uint32_t n = 0;
    // Counts units up to the terminator; a null text adds an empty slot.
    while (psz != nullptr && psz[n] != 0)
        ++n;
    return bAjouteN(psz, n);
}

int32_t CXTableauChaineVM::bAjouteN(const char16_t* pSource, uint32_t n)
{
    if (!bPlace())
        return 0;
    // The slot is counted before the text is set, so a failed nAffecte returns 0 with the count
    // already raised.
    CXChaineVM& Slot = m_pElements[m_nNombre++];
    if (pSource == nullptr || n == 0)
        return 1;
    return Slot.nAffecte(pSource, n) == STATUT_CHAINE_OK ? 1 : 0;
}

CXChaineVM* CXTableauChaineVM::pElement(int32_t nIndex)
{
    if (nIndex < 0)
        return nullptr;
    // An index at or past capacity grows the array to nIndex + step, and the count rises to cover
    // the index. Slots added by growth are zero, which means empty.
    if (nIndex >= m_nCapacite)
    {
        const int32_t nPas = m_nPas > 0 ? m_nPas : 1;
        if (nIndex > INT32_MAX - nPas || AgranditJusqua(nIndex + nPas) == 0)
            return nullptr;
    }
    if (m_nNombre <= nIndex)
        m_nNombre = nIndex + 1;
    return m_pElements + nIndex;
}

bool CXTableauChaineVM::FixeElement(int32_t nIndex, void* pTexte)
{
    CXChaineVM* pSlot = pElement(nIndex);
    if (pSlot == nullptr)
        return false;
    // The new text's counter is raised before the old reference is released, so writing a slot's
    // own text back cannot drop that text's count to zero in between.
    if (pTexte != nullptr)
        ++pEnteteChaine(pTexte)->nCompteur;
    pSlot->Libere();
    EcritDetenteur(pSlot, pTexte);
    return true;
}

void CXTableauChaineVM::Supprime(int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= m_nNombre)
        return;
    m_pElements[nIndex].Libere();
    // Holders are moved as raw bytes, so no count changes. The vacated last slot is zeroed so it
    // does not keep a second copy of a moved reference.
    memmove(static_cast<void*>(m_pElements + nIndex), m_pElements + nIndex + 1,
            static_cast<size_t>(m_nNombre - nIndex - 1) * sizeof(CXChaineVM));
    --m_nNombre;
    memset(static_cast<void*>(m_pElements + m_nNombre), 0, sizeof(CXChaineVM));
}

void CXTableauChaineVM::VideTout()
{
    // The block and its capacity are kept.
    for (int32_t i = 0; i < m_nNombre; ++i)
        m_pElements[i].Libere();
    m_nNombre = 0;
}
