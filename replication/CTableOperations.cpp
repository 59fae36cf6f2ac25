#include "CTableOperations.h"

#include "CComposanteReplication.h"
#include "ErreursRPL.h"

#include <runtime/buffers/CXTamponMemoire.h>
#include <runtime/buffers/PetitBoutiste.h>

CTableOperations::CTableOperations(CComposanteReplication* pComposante)
    : m_pComposante(pComposante), m_Bloc(pComposante)
{
}

CTableOperations::~CTableOperations() = default;

uint32_t CTableOperations::nLongueur(const uint8_t* p) const
{
    return nLitEntierLE(p + 5);
}

uint32_t CTableCles::nLongueur(const uint8_t* p) const
{
    return nLitEntierLE(p);
}

bool CTableOperations::bIndexe(int32_t nDecalage)
{
    // The array grows by doubling once past its first step: a table may hold 10^5 entries.
    const int32_t nCapacite = m_tabDecalages.nGetCapacite();
    if (m_tabDecalages.nGetNombre() == nCapacite && nCapacite >= 128 &&
        !m_tabDecalages.ReserveJusqua(nCapacite * 2))
        return false;
    return m_tabDecalages.nAjoute(nDecalage) != 0;
}

bool CTableOperations::bAjoute(const uint8_t* pEntree)
{
    if (pEntree == nullptr)
    {
        m_pComposante->Echec(u"TE45", ERREUR_RPL_INTERNE);
        return false;
    }
    const uint32_t n = nLongueur(pEntree);
    if (n < static_cast<uint32_t>(nTailleMin()) || n > 0x7fffffffu - nGetTaille())
    {
        m_pComposante->Echec(u"TE50", ERREUR_RPL_INCOHERENT);
        return false;
    }
    const int32_t nDecalage = m_Bloc.nGetUtilises();
    ptrdiff_t nDeplacement = 0;
    if (m_Bloc.pAjoute(pEntree, static_cast<int32_t>(n), &nDeplacement) == nullptr)
        return false;
    if (!bIndexe(nDecalage))
    {
        m_pComposante->Echec(u"TE62", ERREUR_RPL_MEMOIRE);
        return false;
    }
    return true;
}

int32_t CTableOperations::nRemplit(const uint8_t* pDonnees, int32_t nTaille, int32_t nNombre)
{
    Vide();
    if ((pDonnees == nullptr && nTaille != 0) || nTaille < 0 || nNombre < 0)
    {
        m_pComposante->Echec(u"TE80", ERREUR_RPL_INTERNE);
        return -1;
    }
    // The entries are checked before anything is copied.
    int32_t nFin = 0;
    int32_t i = 0;
    for (; i < nNombre && nTaille - nFin >= nTailleMin(); ++i)
    {
        const uint32_t n = nLongueur(pDonnees + nFin);
        if (n < static_cast<uint32_t>(nTailleMin()) || n > static_cast<uint32_t>(nTaille - nFin))
            break;
        nFin += static_cast<int32_t>(n);
    }
    if (i < nNombre)
    {
        m_pComposante->Echec(u"TE82", ERREUR_RPL_INCOHERENT);
        return -1;
    }
    if (nNombre == 0)
        return 0;
    if (!m_Bloc.bAlloue(nFin, pDonnees))
        return -1;
    if (!m_tabDecalages.ReserveJusqua(nNombre))
    {
        m_pComposante->Echec(u"TL86", ERREUR_RPL_MEMOIRE);
        Vide();
        return -1;
    }
    for (int32_t nDecalage = 0; nDecalage < nFin;
         nDecalage += static_cast<int32_t>(nLongueur(m_Bloc.pGetDonnees() + nDecalage)))
        m_tabDecalages.nAjoute(nDecalage);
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
    nTotal += n;
    return true;
}

bool CTableOperations::bDebut()
{
    m_nPosition = 0;
    return nGetNombre() > 0;
}

const uint8_t* CTableOperations::pSuivant()
{
    if (m_nPosition >= nGetNombre())
        return nullptr;
    return pGetEntree(m_nPosition++);
}

void CTableOperations::Vide()
{
    m_tabDecalages.Libere();
    m_nPosition = 0;
    m_Bloc.Libere();
}
