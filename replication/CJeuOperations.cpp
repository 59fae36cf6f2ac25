/*
 * Keeps the operation records of one set. Each added record is copied to the end of a growing
 * block, and its address becomes a dictionary key. Keys are hashed and compared on the record
 * body, so records with equal bodies collapse to one entry. bAjoute keeps the keys valid when the
 * block moves, pTrouve and Retire look records up by content, and pSuivant walks whatever remains.
 */
#include "CJeuOperations.h"

#include "CComposanteReplication.h"
#include "ErreursRPL.h"


#include <cstring>

CJeuOperations::CJeuOperations(CComposanteReplication* pComposante)
    : m_pComposante(pComposante), m_Bloc(pComposante)
{
    // Keys are record addresses, and these two functions make the dictionary look at the bytes
    // behind them rather than at the pointer values.
    m_Dictionnaire.FixeComparaison(&nCompare);
    m_Dictionnaire.FixeHachage(&nHache);
}

CJeuOperations::~CJeuOperations() = default;

uint32_t CJeuOperations::nLongueur(const uint8_t* pEnreg)
{
    uint32_t n = 0;
    // memcpy reads the length word unaligned, in host byte order.
    std::memcpy(&n, pEnreg + 5, sizeof(n));
    return n;
}

int32_t CJeuOperations::nCompare(uintptr_t nCle, uintptr_t nCleNoeud)
{
    const auto* p1 = reinterpret_cast<const uint8_t*>(nCle);
    const auto* p2 = reinterpret_cast<const uint8_t*>(nCleNoeud);
    const uint32_t n = nLongueur(p1);
    // Reports only equality: 0 when length and body match, 1 otherwise. Two records of length 9
    // have empty bodies and always match.
    if (n != nLongueur(p2))
        return 1;
    return std::memcmp(p1 + TAILLE_TETE_OPERATION, p2 + TAILLE_TETE_OPERATION,
                       n - TAILLE_TETE_OPERATION) == 0
               ? 0
               : 1;
}

// FNV-1a over the body: a byte sum would put integer keys of one width into few buckets.
uint32_t CJeuOperations::nHache(uintptr_t nCle)
{
    const auto* p = reinterpret_cast<const uint8_t*>(nCle);
    const uint32_t n = nLongueur(p);
    uint32_t h = 2166136261u;
    for (uint32_t i = TAILLE_TETE_OPERATION; i < n; ++i)
        h = (h ^ p[i]) * 16777619u;
    return h;
}

bool CJeuOperations::bAjoute(const uint8_t* pEnreg, uint32_t nTaille)
{
    if (pEnreg == nullptr || nTaille < TAILLE_TETE_OPERATION || nLongueur(pEnreg) != nTaille ||
        nTaille > 0x7FFFFFFF)
    {
        m_pComposante->Echec(u"FSF300", ERREUR_RPL_INCOHERENT);
        return false;
    }
    ptrdiff_t nDeplacement = 0;
    const uint8_t* pCopie = m_Bloc.pAjoute(pEnreg, static_cast<int32_t>(nTaille), &nDeplacement);
    if (pCopie == nullptr)
        return false;
    // When the block grew by moving, every stored key still points at the old memory. Each key is
    // shifted by the move before the dictionary is searched again, since the search reads the
    // bytes behind the keys.
    if (nDeplacement != 0)
    {
        uint32_t nPosition = 0;
        uintptr_t nCle = 0;
        while (m_Dictionnaire.bParcourt(nPosition, false, nullptr, &nCle))
            m_Dictionnaire.bFixeCle(nPosition, nCle + static_cast<uintptr_t>(nDeplacement),
                                    nullptr);
    }
    const auto nCopie = reinterpret_cast<uintptr_t>(pCopie);
    // An equal older record leaves the dictionary but its bytes stay in the block, so pSuivant
    // yields only the newest copy.
    m_Dictionnaire.bSupprime(nCopie, nullptr, nullptr);
    if (!m_Dictionnaire.bAjoute(nCopie, 0))
    {
        m_pComposante->Echec(u"FSF306", ERREUR_RPL_MEMOIRE);
        return false;
    }
    return true;
}

const uint8_t* CJeuOperations::pTrouve(const uint8_t* pEnreg) const
{
    uintptr_t nTrouvee = 0;
    if (pEnreg == nullptr ||
        !m_Dictionnaire.bCherche(reinterpret_cast<uintptr_t>(pEnreg), nullptr, &nTrouvee))
        return nullptr;
    return reinterpret_cast<const uint8_t*>(nTrouvee);
}

void CJeuOperations::Retire(const uint8_t* pEnreg)
{
    if (pEnreg != nullptr)
        m_Dictionnaire.bSupprime(reinterpret_cast<uintptr_t>(pEnreg), nullptr, nullptr);
}

void CJeuOperations::Reinitialise()
{
    m_nOperations = m_nConflits = m_nTailleBloc = 0;
    m_nPositionLecture = m_nPositionEcriture = 0;
    m_Dictionnaire.Vide();
    // Frees the block, so pointers returned earlier by pTrouve or pSuivant are no longer valid.
    m_Bloc.Libere();
}

const uint8_t* CJeuOperations::pSuivant(uint32_t& nPosition)
{
    uintptr_t nCle = 0;
    if (!m_Dictionnaire.bParcourt(nPosition, false, nullptr, &nCle))
        return nullptr;
    return reinterpret_cast<const uint8_t*>(nCle);
}
