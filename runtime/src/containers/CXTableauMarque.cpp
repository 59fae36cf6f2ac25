// Values and marks grow together: a failure to grow either block leaves both as they were.
#include "runtime/containers/CXTableauMarque.h"

#include <cstring>

// Keeps a growable array of int32 values with a parallel block of marks, one per slot, where 1
// says the slot was written through pElement or nAjoute since the last clear. AgranditJusqua grows
// both blocks to a capacity, and Agrandit and pElement ask it for m_nPas slots (at least 1) past
// the need. m_nNombre is one past the highest slot written, and every mark at or above it is zero.
// EffaceMarques clears the marks and keeps the memory, while Libere also frees both blocks; Init
// frees before sizing.
bool CXTableauMarque::Init(int32_t nCapacite)
{
    Libere();
    return AgranditJusqua(nCapacite);
}

bool CXTableauMarque::AgranditJusqua(int32_t n)
{
    if (n <= m_nCapacite)
        return true;
    if (static_cast<uint64_t>(n) > SIZE_MAX / 2 / sizeof(int32_t))
        return false;
    const size_t nOctets = static_cast<size_t>(n) * sizeof(int32_t);
    auto* pMarques = static_cast<uint32_t*>(pRealloue(m_pMarques, nOctets));
    if (pMarques == nullptr)
        return false;
    m_pMarques = pMarques;
    memset(pMarques + m_nCapacite, 0, static_cast<size_t>(n - m_nCapacite) * sizeof(uint32_t));
    auto* pValeurs = static_cast<int32_t*>(pRealloue(m_pValeurs, nOctets));
    if (pValeurs == nullptr)
        return false; // the marks block is only larger; the capacity stays
    m_pValeurs = pValeurs;
    m_nCapacite = n;
    return true;
}

bool CXTableauMarque::Agrandit()
{
    const int32_t nPas = m_nPas > 0 ? m_nPas : 1;
    return m_nCapacite <= INT32_MAX - nPas && AgranditJusqua(m_nCapacite + nPas);
}

void CXTableauMarque::Libere()
{
    EffaceMarques();
    LibereMemoire(m_pValeurs);
    LibereMemoire(m_pMarques);
    m_pValeurs = nullptr;
    m_pMarques = nullptr;
    m_nCapacite = 0;
}

int32_t* CXTableauMarque::pElement(int32_t nIndex)
{
    if (nIndex < 0)
        return nullptr;
    // Grows past the index by the step so that writes just above it need no growth again: capacity
    // 8, step 4 and index 10 give capacity 14.
    if (nIndex >= m_nCapacite)
    {
        const int32_t nPas = m_nPas > 0 ? m_nPas : 1;
        if (nIndex > INT32_MAX - nPas || !AgranditJusqua(nIndex + nPas))
            return nullptr;
    }
    if (m_nNombre <= nIndex)
        m_nNombre = nIndex + 1;
    m_pMarques[nIndex] = 1;
    return m_pValeurs + nIndex;
}

int32_t CXTableauMarque::nAjoute(int32_t nValeur)
{
    if (m_nNombre == m_nCapacite && !Agrandit())
        return 0;
    m_pValeurs[m_nNombre] = nValeur;
    m_pMarques[m_nNombre] = 1;
    ++m_nNombre;
    return 1;
}

void CXTableauMarque::EffaceMarques()
{
    if (m_pMarques != nullptr)
        memset(m_pMarques, 0, static_cast<size_t>(m_nNombre) * sizeof(uint32_t));
    m_nNombre = 0;
}
