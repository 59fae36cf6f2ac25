/*
 * Manages one reusable record buffer through its states: bReserve claims a free packet and grows
 * the buffer, while pFormeComplete and pFormeCourte switch between full and short form by moving
 * the length word at byte 5 by 5 bytes. pDepuisEntreeCourte builds a full record from a key-table
 * entry, and either form needs a prior reservation.
 */
#include "CPaquetEnreg.h"

#include "CComposanteReplication.h"
#include "ErreursRPL.h"

#include <runtime/buffers/PetitBoutiste.h>

#include <cstring>

namespace
{
// The total-length word sits at bytes 5-8 of the header.
constexpr int32_t DECALAGE_LONGUEUR = 5;
}

bool CPaquetEnreg::bReserve(int32_t nTaille, eEtat Etat)
{
    if (m_nEtat != LIBRE)
    {
        m_pComposante->Echec(u"EP40", ERREUR_RPL_INTERNE);
        return false;
    }
    if (nTaille < 0)
    {
        m_pComposante->Echec(u"EP131", ERREUR_RPL_MEMOIRE);
        return false;
    }
    if (m_nCapacite < nTaille)
    {
        // The buffer only ever grows, so a later smaller reservation reuses it.
        void* pNouveau = pRealloue(m_pTampon, static_cast<size_t>(nTaille));
        if (pNouveau == nullptr)
        {
            m_pComposante->Echec(u"EP131", ERREUR_RPL_MEMOIRE);
            return false;
        }
        m_pTampon = static_cast<uint8_t*>(pNouveau);
        m_nCapacite = nTaille;
    }
    m_nEtat = Etat;
    return true;
}

uint8_t* CPaquetEnreg::pFormeComplete()
{
    if (m_nEtat == LIBRE)
    {
        m_pComposante->Echec(u"EP64", ERREUR_RPL_INTERNE);
        return nullptr;
    }
    if (m_nEtat == COURT)
    {
        uint8_t* pLongueur = m_pTampon + DECALAGE_LONGUEUR;
        // A short length of 20 becomes 25, counting the 5 header bytes back in.
        EcritEntierLE(pLongueur, nLitEntierLE(pLongueur) + DECALAGE_ENTREE_COURTE);
        m_nEtat = COMPLET;
    }
    return m_pTampon;
}

uint8_t* CPaquetEnreg::pFormeCourte()
{
    if (m_nEtat == LIBRE)
    {
        m_pComposante->Echec(u"EP64", ERREUR_RPL_INTERNE);
        return nullptr;
    }
    if (m_nEtat == COMPLET)
    {
        uint8_t* pLongueur = m_pTampon + DECALAGE_LONGUEUR;
        EcritEntierLE(pLongueur, nLitEntierLE(pLongueur) - DECALAGE_ENTREE_COURTE);
        m_nEtat = COURT;
    }
    return m_pTampon + DECALAGE_ENTREE_COURTE;
}

uint8_t* CPaquetEnreg::pDepuisEntreeCourte(const uint8_t* pEntree, uint8_t nType,
                                           uint32_t nEstampille)
{
    const uint32_t nLongueur = nLitEntierLE(pEntree);
    // An entry is at least its length word and never larger than a record may be.
    if (nLongueur < 4 || nLongueur > 0x7fffffffu - DECALAGE_ENTREE_COURTE)
    {
        m_pComposante->Echec(u"EP150", ERREUR_RPL_INCOHERENT);
        return nullptr;
    }
    // A 20-byte entry reserves 25 bytes; the COURT state makes pFormeComplete add the 5 back.
    if (!bReserve(static_cast<int32_t>(nLongueur) + DECALAGE_ENTREE_COURTE, COURT))
        return nullptr;
    // The entry's length word lands at byte 5, and the header bytes 0-4 are filled in after it.
    std::memmove(m_pTampon + DECALAGE_ENTREE_COURTE, pEntree, nLongueur);
    m_pTampon[4] = nType;
    EcritEntierLE(m_pTampon, nEstampille);
    return pFormeComplete();
}
