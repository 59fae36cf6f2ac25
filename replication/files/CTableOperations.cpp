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
    if (n < static_cast<uint32_t>(m_nTailleMin) ||
        n > 0x7fffffffu - static_cast<uint32_t>(nGetTaille()))
    {
        m_pComposante->Echec(u"TE50", ERREUR_RPL_INCOHERENT);
        return false;
    }
    ptrdiff_t nDeplacement = 0;
    if (m_Bloc.pAjoute(pEntree, static_cast<int32_t>(n), &nDeplacement) == nullptr)
        return false;
    ++m_nNombre;
    return true;
}

namespace
{
// Entries walked one by one between two tries of a run of equal lengths, and the run's stride.
constexpr int32_t PAS_CHAINE = 16;
constexpr int32_t ENTREES_SERIE = 8;

// The walk of nFinEntrees for a kind whose length word stands at DECALAGE: the number of entries
// found sound from the start, their end in *pnFin. Each entry is found from the previous one's
// length, so one by one the walk waits on every read. Entries of one length often follow one
// another (records of one file, keys of one width): after some entries one by one, the next
// ENTREES_SERIE are taken at once when each carries the last length, their addresses known before
// their words are read. A table without such runs loses one failed try per PAS_CHAINE entries.
template <int32_t DECALAGE>
int32_t nParcourt(const uint8_t* pDonnees, int32_t nTaille, int32_t nNombre, uint32_t nMin,
                  int32_t* pnFin)
{
    const uint8_t* p = pDonnees;
    const uint8_t* const pFin = pDonnees + nTaille;
    int32_t i = 0;
    while (i < nNombre)
    {
        const int32_t nFinChaine = nNombre - i > PAS_CHAINE ? i + PAS_CHAINE : nNombre;
        uint32_t n = 0;
        for (; i < nFinChaine; ++i)
        {
            const auto nReste = static_cast<uint32_t>(pFin - p);
            if (nReste < nMin)
                break;
            n = nLitEntierLE(p + DECALAGE);
            if (n < nMin || n > nReste)
                break;
            p += n;
        }
        if (i < nFinChaine)
            break;
        // n is at least the shortest entry and a run of its length fits what is left: each
        // entry of the run that carries n is whole inside the bytes.
        while (nNombre - i >= ENTREES_SERIE &&
               uint64_t{n} * ENTREES_SERIE <= static_cast<uint64_t>(pFin - p))
        {
            uint32_t nEcart = 0;
            for (int32_t j = 0; j < ENTREES_SERIE; ++j)
                nEcart |= nLitEntierLE(p + size_t{n} * j + DECALAGE) ^ n;
            if (nEcart != 0)
                break;
            p += size_t{n} * ENTREES_SERIE;
            i += ENTREES_SERIE;
        }
    }
    *pnFin = static_cast<int32_t>(p - pDonnees);
    return i;
}
} // namespace

int32_t CTableOperations::nFinEntrees(const uint8_t* pDonnees, int32_t nTaille, int32_t nNombre)
{
    if ((pDonnees == nullptr && nTaille != 0) || nTaille < 0 || nNombre < 0)
    {
        m_pComposante->Echec(u"TE80", ERREUR_RPL_INTERNE);
        return -1;
    }
    // The kind's shortest entry holds its length word: a record with room for it has the word.
    const auto nMin = static_cast<uint32_t>(m_nTailleMin);
    int32_t nFin = 0;
    const int32_t i =
        m_nDecalageLongueur == DECALAGE_LONGUEUR_CLE
            ? nParcourt<DECALAGE_LONGUEUR_CLE>(pDonnees, nTaille, nNombre, nMin, &nFin)
            : nParcourt<DECALAGE_LONGUEUR_OPERATION>(pDonnees, nTaille, nNombre, nMin, &nFin);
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
    const int32_t nFin = nTaille <= m_Bloc.nGetCapacite()
                             ? nFinEntrees(m_Bloc.pGetDonnees(), nTaille, nNombre)
                             : nFinEntrees(nullptr, -1, 0);
    if (nFin < 0)
    {
        Vide();
        return -1;
    }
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
    nTotal += n;
    return true;
}

bool CTableOperations::bDebut()
{
    m_nPosition = 0;
    return m_nNombre > 0;
}

const uint8_t* CTableOperations::pSuivant()
{
    if (m_nPosition >= m_Bloc.nGetUtilises())
        return nullptr;
    const uint8_t* p = m_Bloc.pGetDonnees() + m_nPosition;
    m_nPosition += static_cast<int32_t>(nLongueur(p));
    return p;
}

void CTableOperations::Vide()
{
    m_nNombre = 0;
    m_nPosition = 0;
    m_Bloc.Libere();
}
