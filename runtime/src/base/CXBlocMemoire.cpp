// Resizable owned byte block.
#include "runtime/base/CXBlocMemoire.h"

#include <cstring>

// Self-assignment is skipped. Otherwise the bytes and size go through Affecte, so a failed
// allocation leaves this block empty with size 0.
CXBlocMemoire& CXBlocMemoire::operator=(const CXBlocMemoire& Bloc)
{
    if (this != &Bloc)
        Affecte(Bloc.m_pDonnees, Bloc.m_nTaille);
    return *this;
}

// Bit 0 of the flags asks for the memory itself to be freed after the destructor runs. Without it,
// only the destructor runs.
void CXBlocMemoire::Detruit(uint32_t nDrapeaux)
{
    this->CXBlocMemoire::~CXBlocMemoire();
    if ((nDrapeaux & 1) != 0)
        operator delete(this);
}

// The old bytes are freed, not carried over, so the new block's contents are unset. A size of 0
// leaves no block and answers true, since 0 was asked and 0 is held. A failed allocation also
// leaves size 0, but answers false.
bool CXBlocMemoire::SetTaille(uint32_t nTaille)
{
    if (nTaille == m_nTaille)
        return true;
    LibereMemoire(m_pDonnees);
    m_pDonnees = static_cast<uint8_t*>(pAlloue(nTaille));
    m_nTaille = m_pDonnees != nullptr ? nTaille : 0;
    return m_nTaille == nTaille;
}

bool CXBlocMemoire::Affecte(const void* pDonnees, uint32_t nTaille)
{
    if (nTaille == m_nTaille)
    {
        if (nTaille > 0 && pDonnees != nullptr)
            std::memmove(m_pDonnees, pDonnees, nTaille);
        return true;
    }
    // The new block is filled before the old one goes: the bytes may come from it.
    auto* pNouveau = static_cast<uint8_t*>(pAlloue(nTaille));
    if (pNouveau != nullptr && pDonnees != nullptr)
        std::memcpy(pNouveau, pDonnees, nTaille);
    LibereMemoire(m_pDonnees);
    m_pDonnees = pNouveau;
    m_nTaille = pNouveau != nullptr ? nTaille : 0;
    return m_nTaille == nTaille;
}
