// Compression handles over the module's one engine.
#include "runtime/buffers/CXCompresseur.h"

CXCompresseur::CXCompresseur(uint8_t nMethode)
{
    SetMethode(nMethode);
    m_pMoteur = &gclMoteurLZW;
}

void CXCompresseur::SetMethode(uint8_t nMethode)
{
    if (nMethode == METHODE_STOCKE && m_pMoteur != nullptr)
        return;
    m_nMethode = nMethode == METHODE_STOCKE ? METHODE_STOCKE : METHODE_LZW;
}

// The engine's areas belong to one call: set, used and cleared under its lock.
template <typename F> int32_t CXCompresseur::nSousVerrou(F Travail)
{
    m_pMoteur->Verrouille();
    m_pMoteur->SetZones(m_pEntree, m_nEntree, m_pSortie, m_nCapaciteSortie);
    const int32_t nResultat = Travail();
    m_pMoteur->SetZones(nullptr, 0, nullptr, 0);
    m_pMoteur->Deverrouille();
    return nResultat;
}

int32_t CXCompresseur::nCompresse()
{
    return nSousVerrou([this] { return m_pMoteur->nCompresse(); });
}

int32_t CXCompresseur::nDecompresse()
{
    return nSousVerrou([this] { return m_pMoteur->nDecompresse(); });
}
