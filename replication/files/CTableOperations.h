// The tables an exchange file carries for one data file: entries back to back in one block, in
// the order they were added, found again by their offsets in it. An operation table holds
// operation records (length at bytes 5 to 8, at least the 9-byte head); the conflict and deletion
// tables hold key entries (a length word counting itself, then the key body).
#pragma once

#include "CTamponBloc.h"

#include <runtime/base/Memoire.h>
#include <runtime/buffers/PetitBoutiste.h>

#include <cstdint>

class CComposanteReplication;
class CXTamponMemoire;

// Shortest entry of each kind of table: an operation record's head, a key entry's length word.
constexpr int32_t TAILLE_MIN_ENTREE_OPERATION = 9;
constexpr int32_t TAILLE_MIN_ENTREE_CLE = 4;
// Where each kind's length word stands in its entry.
constexpr int32_t DECALAGE_LONGUEUR_OPERATION = 5;
constexpr int32_t DECALAGE_LONGUEUR_CLE = 0;

class CTableOperations
{
public:
    QZ_ALLOCATION_TAS

    explicit CTableOperations(CComposanteReplication* pComposante)
        : CTableOperations(pComposante, DECALAGE_LONGUEUR_OPERATION, TAILLE_MIN_ENTREE_OPERATION)
    {
    }
    CTableOperations(const CTableOperations&) = delete;
    CTableOperations& operator=(const CTableOperations&) = delete;

    // A copy of the entry at the end. Refused with 180023 for a null entry, 180034 for a length
    // below the kind's shortest, 180004 when memory runs out.
    bool bAjoute(const uint8_t* pEntree);
    // The first nNombre entries of the nTaille bytes become the table (its old entries dropped):
    // the bytes after them, or -1 with 180034 when an entry's length is below the kind's shortest
    // or runs past the bytes, 180004 when memory runs out (the table then empty).
    int32_t nRemplit(const uint8_t* pDonnees, int32_t nTaille, int32_t nNombre);
    // The same in place: a block of nTaille bytes the caller fills (null with 180004 when memory
    // runs out), then its first nNombre entries indexed (the bytes after them stay readable).
    uint8_t* pReserve(int32_t nTaille);
    int32_t nIndexe(int32_t nTaille, int32_t nNombre);
    // Every entry in order at the buffer's cursor, their bytes added to the total; 180023 for a
    // null buffer, 180004 when it cannot grow.
    bool bEcritDans(CXTamponMemoire* pTampon, int32_t& nTotal);

    // Iteration: the start answers whether there is any entry; then each entry, null at the end.
    bool bDebut();
    const uint8_t* pSuivant();
    // No entries, position 0, block freed.
    void Vide();

    int32_t nGetNombre() const { return m_nNombre; }
    // Bytes of all entries.
    int32_t nGetTaille() const { return m_Bloc.nGetUtilises(); }
    // The length of the entry at p as the kind stores it.
    uint32_t nLongueur(const uint8_t* p) const { return nLitEntierLE(p + m_nDecalageLongueur); }
    int32_t nTailleMin() const { return m_nTailleMin; }

protected:
    CTableOperations(CComposanteReplication* pComposante, int32_t nDecalageLongueur,
                     int32_t nTailleMin);

private:
    // Where the first nNombre entries of the bytes end, each checked; -1 with 180034.
    int32_t nFinEntrees(const uint8_t* pDonnees, int32_t nTaille, int32_t nNombre);

    CComposanteReplication* m_pComposante;
    int32_t m_nDecalageLongueur;
    int32_t m_nTailleMin;
    // The entries stand back to back in the order they came, each checked when it came: they are
    // found again by walking their lengths, and nothing needs rebasing when the block moves.
    CTamponBloc m_Bloc;
    int32_t m_nNombre = 0;
    // Iteration: the offset of the next entry.
    int32_t m_nPosition = 0;
};

class CTableCles : public CTableOperations
{
public:
    explicit CTableCles(CComposanteReplication* pComposante)
        : CTableOperations(pComposante, DECALAGE_LONGUEUR_CLE, TAILLE_MIN_ENTREE_CLE)
    {
    }
};
