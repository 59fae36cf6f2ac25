// The shared operations of the growable arrays. A failed reallocation is an answer: the array
// keeps its buffer, capacity and elements, so the caller may go on with what it had.
#include "runtime/containers/CXTableau.h"

#include "runtime/base/Memoire.h"

#include <cstring>

void CXTableau::Init(int32_t nTailleElement, int32_t nPas, int32_t nMarge)
{
    m_nTailleElement = nTailleElement;
    m_nPas = nPas;
    m_nMarge = nMarge;
    m_nNombre = 0;
    m_nCapacite = 0;
    m_pBuffer = nullptr;
}

void CXTableau::Libere()
{
    LibereTas(m_pBuffer);
    m_pBuffer = nullptr;
    m_nNombre = 0;
    m_nCapacite = 0;
}

bool CXTableau::Agrandit()
{
    // A step below 1 would never make room.
    const int32_t nPas = m_nPas > 0 ? m_nPas : 1;
    if (m_nCapacite > INT32_MAX - nPas)
        return false;
    const int32_t nCapacite = m_nCapacite + nPas;
    void* p = pRealloueTas(m_pBuffer, static_cast<size_t>(nCapacite) * m_nTailleElement);
    if (p == nullptr)
        return false;
    m_pBuffer = p;
    m_nCapacite = nCapacite;
    return true;
}

void CXTableau::Detruit(uint32_t nDrapeaux)
{
    this->CXTableau::~CXTableau();
    if (nDrapeaux & 1)
        operator delete(this);
}

int32_t CXTableau::nRemplit(const void* pElement, int32_t n)
{
    if (n <= 0 || pElement == nullptr)
    {
        Libere();
        return 0;
    }
    const size_t nTaille = static_cast<size_t>(m_nTailleElement);
    auto* pNouveau = static_cast<uint8_t*>(pAlloueTas(static_cast<size_t>(n) * nTaille));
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
    void* p = pRealloueTas(m_pBuffer, static_cast<size_t>(m_nNombre) * m_nTailleElement);
    if (p == nullptr)
        return;
    m_pBuffer = p;
    m_nCapacite = m_nNombre;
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
    memmove(pGet(nIndex), pElement, static_cast<size_t>(m_nTailleElement));
}

void CXTableau::Supprime(int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= m_nNombre)
        return;
    const size_t nTaille = static_cast<size_t>(m_nTailleElement);
    auto* pOctets = static_cast<uint8_t*>(m_pBuffer);
    memmove(pOctets + static_cast<size_t>(nIndex) * nTaille,
            pOctets + (static_cast<size_t>(nIndex) + 1) * nTaille,
            static_cast<size_t>(m_nNombre - nIndex - 1) * nTaille);
    --m_nNombre;
}

void CXTableau::SupprimeEtAjuste(int32_t nIndex)
{
    Supprime(nIndex);
    if (m_nCapacite - m_nNombre > m_nMarge)
        Ajuste();
}

int32_t CXTableau::RetireFin(int32_t n)
{
    const int32_t nAncien = m_nNombre;
    if (n > 0)
        m_nNombre = n < m_nNombre ? m_nNombre - n : 0;
    return nAncien;
}

void CXTableau::TransfereDonnees(CXTableau& Autre)
{
    if (&Autre == this)
        return;
    LibereTas(m_pBuffer);
    m_pBuffer = Autre.m_pBuffer;
    m_nNombre = Autre.m_nNombre;
    m_nCapacite = Autre.m_nCapacite;
    Autre.m_pBuffer = nullptr;
    Autre.m_nNombre = 0;
    Autre.m_nCapacite = 0;
}
