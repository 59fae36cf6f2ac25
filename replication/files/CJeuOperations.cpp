/*
 * Holds one operation set: a block of records, each starting with a fixed head whose bytes 5 to 8
 * give the record's total length and whose byte 4 holds the type in its low nibble. A dictionary
 * indexes the records by the bytes after the head. Its keys are the records' addresses inside the
 * block. bLit and bEcrit handle only the small descriptor record (counts, block size, block
 * position). bCharge reads the records themselves from the bound reading file, and bSauve appends
 * them to the writing file through bAjouteBloc. The description is reference-counted through
 * SetDescription.
 */
#include "CJeuOperations.h"

#include "CComposanteReplication.h"
#include "CDescriptionFichier.h"
#include "CFichierSynchro.h"
#include "ErreursRPL.h"
#include "LectureTampon.h"

#include <runtime/buffers/CXTamponMemoire.h>

#include <cstring>

CJeuOperations::CJeuOperations(CComposanteReplication* pComposante)
    : m_pComposante(pComposante), m_Bloc(pComposante)
{
    // Keys are addresses, but they are compared and hashed by record content, so two copies of one
    // key body are found as the same entry. Only equality matters to the dictionary: 1 just means
    // "different".
    m_Dictionnaire.FixeComparaison(&nCompare);
    m_Dictionnaire.FixeHachage(&nHache);
}

CJeuOperations::~CJeuOperations()
{
    SetDescription(nullptr);
}

uint32_t CJeuOperations::nLongueur(const uint8_t* pEnreg)
{
    uint32_t n = 0;
    std::memcpy(&n, pEnreg + 5, sizeof(n));
    return n;
}

bool CJeuOperations::bMemesCles(const uint8_t* p1, const uint8_t* p2)
{
    const uint32_t n = nLongueur(p1);
    // The head is excluded from the comparison, but the lengths must still match.
    return n == nLongueur(p2) && std::memcmp(p1 + TAILLE_TETE_OPERATION, p2 + TAILLE_TETE_OPERATION,
                                             n - TAILLE_TETE_OPERATION) == 0;
}

int32_t CJeuOperations::nCompare(uintptr_t nCle, uintptr_t nCleNoeud)
{
    return bMemesCles(reinterpret_cast<const uint8_t*>(nCle),
                      reinterpret_cast<const uint8_t*>(nCleNoeud))
               ? 0
               : 1;
}

// FNV-1a over the body: a byte sum would put integer keys of one width into few buckets.
uint32_t CJeuOperations::nHache(uintptr_t nCle)
{
    const auto* p = reinterpret_cast<const uint8_t*>(nCle);
    const uint32_t n = nLongueur(p);
    uint32_t h = 2166136261u;
    // Only the body is hashed, which is the same span nCompare looks at. Rebasing a key's address
    // in bAjoute therefore leaves its bucket valid.
    for (uint32_t i = TAILLE_TETE_OPERATION; i < n; ++i)
        h = (h ^ p[i]) * 16777619u;
    return h;
}

bool CJeuOperations::bAjoute(const uint8_t* pEnreg, uint32_t nTaille)
{
    // The length written in the head must equal the size passed in, and it must fit in an int32_t
    // for the block.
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
    // When the block grows and moves, every stored address is shifted by the same displacement.
    // For example, a block moved from 0x1000 to 0x5000 gives a displacement of 0x4000, and the key
    // 0x1010 becomes 0x5010.
    if (nDeplacement != 0)
    {
        uint32_t nPosition = 0;
        uintptr_t nCle = 0;
        while (m_Dictionnaire.bParcourt(nPosition, false, nullptr, &nCle))
            m_Dictionnaire.bFixeCle(nPosition, nCle + static_cast<uintptr_t>(nDeplacement),
                                    nullptr);
    }
    const auto nCopie = reinterpret_cast<uintptr_t>(pCopie);
    // A record with the same key body replaces the earlier one in the index. The earlier copy is
    // no longer indexed, so bSauve, which walks the index, neither writes nor counts it.
    m_Dictionnaire.bSupprime(nCopie, nullptr, nullptr);
    if (!m_Dictionnaire.bAjoute(nCopie, 0))
    {
        m_pComposante->Echec(u"FSF306", ERREUR_RPL_MEMOIRE);
        return false;
    }
    return true;
}

// The argument needs only a key body to match; it need not lie in the block. The copy held in the
// block is returned.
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
    // Zero positions make a later bCharge read nothing from the file.
    m_nOperations = m_nConflits = m_nTailleBloc = 0;
    m_nPositionLecture = m_nPositionEcriture = 0;
    m_Dictionnaire.Vide();
    m_Bloc.Libere();
}

// nPosition is the traversal cursor; start it at 0 and pass it back on each call. Null ends the
// traversal.
const uint8_t* CJeuOperations::pSuivant(uint32_t& nPosition)
{
    uintptr_t nCle = 0;
    if (!m_Dictionnaire.bParcourt(nPosition, false, nullptr, &nCle))
        return nullptr;
    return reinterpret_cast<const uint8_t*>(nCle);
}

void CJeuOperations::SetDescription(CDescriptionFichier* pDescription)
{
    // The new reference is taken before the old one is released, so setting the same description
    // again cannot drop its count to zero.
    if (pDescription != nullptr)
        pDescription->AjouteReference();
    if (m_pDescription != nullptr)
        m_pDescription->Libere();
    m_pDescription = pDescription;
}

void CJeuOperations::LiePourLecture(CFichierSynchro* pFichier, CDescriptionFichier* pDescription)
{
    m_pLecture = pFichier;
    SetDescription(pDescription);
}

void CJeuOperations::LiePourEcriture(CFichierSynchro* pFichier, CDescriptionFichier* pDescription)
{
    m_pEcriture = pFichier;
    SetDescription(pDescription);
}

void CJeuOperations::Delie(const CFichierSynchro* pFichier)
{
    if (m_pLecture == pFichier)
        m_pLecture = nullptr;
    if (m_pEcriture == pFichier)
        m_pEcriture = nullptr;
}

void CJeuOperations::LibereDonnees()
{
    m_Dictionnaire.Vide();
    m_Bloc.Libere();
    m_pLecture = nullptr;
    m_pEcriture = nullptr;
    SetDescription(nullptr);
}

bool CJeuOperations::bEcrit(CXTamponMemoire& Tampon)
{
    const int32_t nLongueur = Tampon.EcritEnteteEnreg(VERSION_SYNCHRO, VERSION_SYNCHRO_MIN)
                                  ? Tampon.nReserveLongueurBloc()
                                  : -1;
    if (nLongueur < 0 || !Tampon.EcritEntier(m_nOperations) || !Tampon.EcritEntier(m_nConflits) ||
        !Tampon.EcritEntier(m_nTailleBloc) ||
        !bEcritEntier64(Tampon, static_cast<int64_t>(m_nPositionEcriture)) ||
        !Tampon.FixeLongueurBloc(nLongueur))
    {
        m_pComposante->Echec(u"FSF120", ERREUR_RPL_MEMOIRE);
        return false;
    }
    return true;
}

bool CJeuOperations::bLit(CXTamponMemoire& Tampon)
{
    if (Tampon.nLitEnteteEnreg(VERSION_SYNCHRO, VERSION_SYNCHRO_MIN, nullptr, nullptr) != 0)
    {
        m_pComposante->Echec(u"FSF91", ERREUR_RPL_ENTETE);
        return false;
    }
    const int32_t nFin = nLitFinBloc(Tampon);
    int32_t nOperations = 0;
    int32_t nConflits = 0;
    int32_t nTaille = 0;
    int64_t nPosition = 0;
    // Counts the block can hold: every record has at least its head.
    if (nFin < 0 || !bLitEntier32(Tampon, nOperations) || !bLitEntier32(Tampon, nConflits) ||
        !bLitEntier32(Tampon, nTaille) || !bLitEntier64(Tampon, nPosition) ||
        Tampon.nGetCurseur() > nFin || nOperations < 0 || nConflits < 0 ||
        nConflits > nOperations || nTaille < 0 || nPosition < 0 ||
        int64_t{nOperations} * TAILLE_TETE_OPERATION > nTaille)
    {
        m_pComposante->Echec(u"FSF97", ERREUR_RPL_INCOHERENT);
        return false;
    }
    Tampon.SetCurseur(nFin);
    m_nOperations = nOperations;
    m_nConflits = nConflits;
    m_nTailleBloc = nTaille;
    // The position goes to the reading side only, while bEcrit writes m_nPositionEcriture. A set
    // read from one file and saved to another keeps both positions apart.
    m_nPositionLecture = static_cast<uint64_t>(nPosition);
    return true;
}

// Walks the loaded block record by record, using each head's length. The records must fill exactly
// m_nTailleBloc bytes with exactly m_nOperations records; for example, two records totalling 36
// bytes in a 40-byte block leave 4 bytes, and the set is refused.
bool CJeuOperations::bIndexe()
{
    const uint8_t* p = m_Bloc.pGetDonnees();
    uint32_t nReste = static_cast<uint32_t>(m_nTailleBloc);
    for (int32_t i = 0; i < m_nOperations; ++i)
    {
        const uint32_t n = nReste >= TAILLE_TETE_OPERATION ? nLongueur(p) : 0;
        // A record shorter than its head, past the block, or equal to one already entered.
        if (n < TAILLE_TETE_OPERATION || n > nReste ||
            m_Dictionnaire.bCherche(reinterpret_cast<uintptr_t>(p), nullptr, nullptr))
        {
            m_pComposante->Echec(u"FSF200", ERREUR_RPL_INCOHERENT);
            return false;
        }
        if (!m_Dictionnaire.bAjoute(reinterpret_cast<uintptr_t>(p), 0))
        {
            m_pComposante->Echec(u"FSF206", ERREUR_RPL_MEMOIRE);
            return false;
        }
        p += n;
        nReste -= n;
    }
    if (nReste != 0)
    {
        m_pComposante->Echec(u"FSF212", ERREUR_RPL_INCOHERENT);
        return false;
    }
    return true;
}

bool CJeuOperations::bCharge()
{
    if (m_pDescription == nullptr)
    {
        m_pComposante->Echec(u"FSF183", ERREUR_RPL_INTERNE);
        return false;
    }
    // With no reading file, the set counts as loaded with whatever it already holds in memory. A
    // position or size of 0 stands for an empty set.
    if (m_pLecture != nullptr)
    {
        m_Dictionnaire.Vide();
        m_Bloc.Libere();
        if (m_nPositionLecture != 0 && m_nTailleBloc != 0)
        {
            CXTamponMemoire Tampon;
            if (!m_pLecture->bLitBloc(m_nPositionLecture, m_nTailleBloc, &Tampon) ||
                !m_Bloc.bAlloue(m_nTailleBloc, Tampon.pGetDonnees()))
                return false;
            // A block that fails indexing is dropped, so the set is never left half-indexed.
            if (!bIndexe())
            {
                m_Dictionnaire.Vide();
                m_Bloc.Libere();
                return false;
            }
        }
    }
    m_bCharge = 1;
    return true;
}

// Loads the stored records to check them, then drops them again. A set that is already loaded, or
// that has no reading file, is accepted without a read.
bool CJeuOperations::bVerifie()
{
    if (m_bCharge != 0 || m_pLecture == nullptr)
        return true;
    const bool bLu = bCharge();
    m_Dictionnaire.Vide();
    m_Bloc.Libere();
    m_bCharge = 0;
    return bLu;
}

bool CJeuOperations::bSauve()
{
    if (m_pEcriture == nullptr)
    {
        m_pComposante->Echec(u"FSF241", ERREUR_RPL_INTERNE);
        return false;
    }
    if (m_pDescription == nullptr)
    {
        m_pComposante->Echec(u"FSF245", ERREUR_RPL_INTERNE);
        return false;
    }
    // The counts are rebuilt from the index, not from the block, so replaced copies are excluded.
    m_nOperations = m_nConflits = m_nTailleBloc = 0;
    CXTamponMemoire Tampon;
    if (!Tampon.Reserve(m_Bloc.nGetUtilises(), PAS_TAMPON_BLOC))
    {
        m_pComposante->Echec(u"FSF252", ERREUR_RPL_MEMOIRE);
        return false;
    }
    uint32_t nPosition = 0;
    for (const uint8_t* p = pSuivant(nPosition); p != nullptr; p = pSuivant(nPosition))
    {
        const uint32_t n = nLongueur(p);
        if (!Tampon.EcritOctets(p, static_cast<int32_t>(n)))
        {
            // The traversal is closed before leaving it early.
            m_Dictionnaire.FinParcours();
            m_pComposante->Echec(u"FSF252", ERREUR_RPL_MEMOIRE);
            return false;
        }
        ++m_nOperations;
        // Conflicts are counted by the type in the low nibble of byte 4 of the head.
        if ((p[4] & 0x0F) == TYPE_CONFLIT)
            ++m_nConflits;
        m_nTailleBloc += static_cast<int32_t>(n);
    }
    // m_nPositionEcriture receives the block's start in the writing file. An empty set writes no
    // block.
    if (!m_pEcriture->bAjouteBloc(m_nTailleBloc, Tampon, m_nPositionEcriture))
        return false;
    // Once written, the records are freed and the set is marked not loaded.
    m_Dictionnaire.Vide();
    m_Bloc.Libere();
    m_bCharge = 0;
    return true;
}
