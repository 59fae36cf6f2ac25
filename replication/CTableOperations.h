// The tables an exchange file carries for one data file: entries back to back in one block, in
// the order they were added, found again by their offsets in it. An operation table holds
// operation records (length at bytes 5 to 8, at least the 9-byte head); the conflict and deletion
// tables hold key entries (a length word counting itself, then the key body).
#pragma once

#include "CTamponBloc.h"

#include <runtime/base/Memoire.h>
#include <runtime/containers/CXTableau.h>

#include <cstdint>

class CComposanteReplication;
class CXTamponMemoire;

// Shortest entry of each kind of table: an operation record's head, a key entry's length word.
constexpr int32_t TAILLE_MIN_ENTREE_OPERATION = 9;
constexpr int32_t TAILLE_MIN_ENTREE_CLE = 4;

class CTableOperations
{
public:
    QZ_ALLOCATION_TAS

    explicit CTableOperations(CComposanteReplication* pComposante);
    virtual ~CTableOperations();
    CTableOperations(const CTableOperations&) = delete;
    CTableOperations& operator=(const CTableOperations&) = delete;

    // A copy of the entry at the end. Refused with 180023 for a null entry, 180034 for a length
    // below the kind's shortest, 180004 when memory runs out.
    bool bAjoute(const uint8_t* pEntree);
    // The first nNombre entries of the nTaille bytes become the table (its old entries dropped):
    // the bytes after them, or -1 with 180034 when an entry's length is below the kind's shortest
    // or runs past the bytes, 180004 when memory runs out (the table then empty).
    int32_t nRemplit(const uint8_t* pDonnees, int32_t nTaille, int32_t nNombre);
    // Every entry in order at the buffer's cursor, their bytes added to the total; 180023 for a
    // null buffer, 180004 when it cannot grow.
    bool bEcritDans(CXTamponMemoire* pTampon, int32_t& nTotal);

    // Iteration: the start answers whether there is any entry; then each entry, null at the end.
    bool bDebut();
    const uint8_t* pSuivant();
    // No entries, position 0, block freed.
    void Vide();

    int32_t nGetNombre() const { return m_tabDecalages.nGetNombre(); }
    // Bytes of all entries.
    int32_t nGetTaille() const { return m_Bloc.nGetUtilises(); }
    const uint8_t* pGetEntree(int32_t i) const { return m_Bloc.pGetDonnees() + m_tabDecalages[i]; }

    // The length of the entry at p as the kind stores it.
    virtual uint32_t nLongueur(const uint8_t* p) const;
    virtual int32_t nTailleMin() const { return TAILLE_MIN_ENTREE_OPERATION; }

private:
    bool bIndexe(int32_t nDecalage);

    CComposanteReplication* m_pComposante;
    CTamponBloc m_Bloc;
    // Offsets rather than addresses, so that nothing needs rebasing when the block moves.
    CXTableauType<int32_t> m_tabDecalages{128, 30};
    int32_t m_nPosition = 0;
};

class CTableCles : public CTableOperations
{
public:
    using CTableOperations::CTableOperations;

    uint32_t nLongueur(const uint8_t* p) const override;
    int32_t nTailleMin() const override { return TAILLE_MIN_ENTREE_CLE; }
};
