/*
 * Holds operation entries of varying length, back to back in one block. Each entry carries its own
 * length, which is never below m_nTailleMin. The table is filled in one of three ways: appending
 * with bAjoute, copying a checked run with nRemplit, or calling pReserve, writing into the block,
 * then calling nIndexe. bDebut and pSuivant walk the entries by offset, and bEcritDans copies them
 * all out.
 */
#include "CTableOperations.h"

#include "CComposanteReplication.h"
#include "ErreursRPL.h"

#include <runtime/buffers/CXTamponMemoire.h>

CTableOperations::CTableOperations(CComposanteReplication* pComposante, int32_t nDecalageLongueur,
                                   int32_t nTailleMin)
    : m_pComposante(pComposante), m_nDecalageLongueur(nDecalageLongueur), m_nTailleMin(nTailleMin),
      m_Bloc(pComposante)
{
}

bool CTableOperations::bAjoute(const uint8_t* pEntree)
{
    if (pEntree == nullptr)
    {
        m_pComposante->Echec(u"TE45", ERREUR_RPL_INTERNE);
        return false;
    }
    const uint32_t n = nLongueur(pEntree);
    // Keeps the total within int32_t: with 0x7FFFFFF0 bytes used, a 0x20-byte entry is refused.
    if (n < static_cast<uint32_t>(m_nTailleMin) ||
        n > 0x7fffffffu - static_cast<uint32_t>(nGetTaille()))
    {
        m_pComposante->Echec(u"TE50", ERREUR_RPL_INCOHERENT);
        return false;
    }
    ptrdiff_t nDeplacement = 0;
    // The displacement is not needed, because entries are reached by offset from the block's
    // start.
    if (m_Bloc.pAjoute(pEntree, static_cast<int32_t>(n), &nDeplacement) == nullptr)
        return false;
    ++m_nNombre;
    return true;
}

// Walks nNombre entries and returns the byte end of the last one. Example: nTaille 30, minimum 9,
// lengths 10 and 12 and nNombre 2 give 22, and the last 8 bytes are ignored. An entry below the
// minimum or running past nTaille fails with TE82.
int32_t CTableOperations::nFinEntrees(const uint8_t* pDonnees, int32_t nTaille, int32_t nNombre)
{
    if ((pDonnees == nullptr && nTaille != 0) || nTaille < 0 || nNombre < 0)
    {
        m_pComposante->Echec(u"TE80", ERREUR_RPL_INTERNE);
        return -1;
    }
    int32_t nFin = 0;
    int32_t i = 0;
    for (; i < nNombre && nTaille - nFin >= m_nTailleMin; ++i)
    {
        const uint32_t n = nLongueur(pDonnees + nFin);
        if (n < static_cast<uint32_t>(m_nTailleMin) || n > static_cast<uint32_t>(nTaille - nFin))
            break;
        nFin += static_cast<int32_t>(n);
    }
    if (i < nNombre)
    {
        m_pComposante->Echec(u"TE82", ERREUR_RPL_INCOHERENT);
        return -1;
    }
    return nFin;
}

int32_t CTableOperations::nRemplit(const uint8_t* pDonnees, int32_t nTaille, int32_t nNombre)
{
    Vide();
    // The entries are checked before anything is copied.
    const int32_t nFin = nFinEntrees(pDonnees, nTaille, nNombre);
    // Zero entries return 0 with the table empty and nothing allocated.
    if (nFin <= 0)
        return nFin;
    if (!m_Bloc.bAlloue(nFin, pDonnees))
        return -1;
    m_nNombre = nNombre;
    return nFin;
}

uint8_t* CTableOperations::pReserve(int32_t nTaille)
{
    Vide();
    return m_Bloc.bAlloue(nTaille, nullptr) ? m_Bloc.pGetDonnees() : nullptr;
}

int32_t CTableOperations::nIndexe(int32_t nTaille, int32_t nNombre)
{
    // An nTaille larger than the block goes through the invalid-argument path, which reports TE80
    // and returns -1.
    const int32_t nFin = nTaille <= m_Bloc.nGetCapacite()
                             ? nFinEntrees(m_Bloc.pGetDonnees(), nTaille, nNombre)
                             : nFinEntrees(nullptr, -1, 0);
    if (nFin < 0)
    {
        Vide();
        return -1;
    }
    // Keeps the block's own buffer and capacity, with only the checked bytes counted as used.
    m_Bloc.Prend(m_Bloc.pGetDonnees(), m_Bloc.nGetCapacite(), nFin);
    m_nNombre = nNombre;
    return nFin;
}

bool CTableOperations::bEcritDans(CXTamponMemoire* pTampon, int32_t& nTotal)
{
    if (pTampon == nullptr)
    {
        m_pComposante->Echec(u"TE109", ERREUR_RPL_INTERNE);
        return false;
    }
    // The entries stand in the block in their order, back to back: one copy writes them all.
    const int32_t n = m_Bloc.nGetUtilises();
    if (n > 0 && !pTampon->EcritOctets(m_Bloc.pGetDonnees(), n))
    {
        m_pComposante->Echec(u"TE115", ERREUR_RPL_MEMOIRE);
        return false;
    }
    // nTotal is added to, not reset, so several tables can build one total.
    nTotal += n;
    return true;
}

bool CTableOperations::bDebut()
{
    m_nPosition = 0;
    // Rewinds the walk; the result says whether there is anything to read.
    return m_nNombre > 0;
}

const uint8_t* CTableOperations::pSuivant()
{
    if (m_nPosition >= m_Bloc.nGetUtilises())
        return nullptr;
    const uint8_t* p = m_Bloc.pGetDonnees() + m_nPosition;
    // Moves ahead by the entry's own length, which was checked when the entry was added or
    // indexed.
    m_nPosition += static_cast<int32_t>(nLongueur(p));
    return p;
}

void CTableOperations::Vide()
{
    m_nNombre = 0;
    m_nPosition = 0;
    m_Bloc.Libere();
}
