// One operation set of a synchronisation file: the snapshot records of one data file, kept back
// to back in one block and found through a dictionary whose key is the record itself. Two records
// are the same when their lengths and bodies (the bytes after the 9-byte head) are equal: stamps
// and types take no part.
#pragma once

#include "CTamponBloc.h"

#include <runtime/base/Memoire.h>
#include <runtime/containers/CXDictionnaire.h>

#include <cstddef>
#include <cstdint>

class CComposanteReplication;

// Head of an operation record: stamp (4 bytes), type and stamp kind (1), total length (4).
constexpr uint32_t TAILLE_TETE_OPERATION = 9;

class CJeuOperations
{
public:
    QZ_ALLOCATION_TAS

    explicit CJeuOperations(CComposanteReplication* pComposante);
    ~CJeuOperations();
    CJeuOperations(const CJeuOperations&) = delete;
    CJeuOperations& operator=(const CJeuOperations&) = delete;

    // A copy of the record at the end of the block replaces an equal record in the dictionary.
    // Refused with 180034 when the record is shorter than its head or its length word differs
    // from its size; 180004 when memory runs out.
    bool bAjoute(const uint8_t* pEnreg, uint32_t nTaille);
    // The equal record in the dictionary, or null; the caller takes it out with Retire.
    const uint8_t* pTrouve(const uint8_t* pEnreg) const;
    void Retire(const uint8_t* pEnreg);
    // Counts, size and positions 0; dictionary and block emptied.
    void Reinitialise();

    uint32_t nGetNombre() const { return m_Dictionnaire.nGetNombre(); }
    // The records in the dictionary's order: position 0 starts; null at the end.
    const uint8_t* pSuivant(uint32_t& nPosition);
    const CTamponBloc& GetBloc() const { return m_Bloc; }

    // The record's length word (bytes 5 to 8).
    static uint32_t nLongueur(const uint8_t* pEnreg);

private:
    static int32_t nCompare(uintptr_t nCle, uintptr_t nCleNoeud);
    static uint32_t nHache(uintptr_t nCle);

    CComposanteReplication* m_pComposante;
    int32_t m_nOperations = 0;
    int32_t m_nConflits = 0;
    int32_t m_nTailleBloc = 0;
    uint64_t m_nPositionLecture = 0;
    uint64_t m_nPositionEcriture = 0;
    CTamponBloc m_Bloc;
    CXDictionnaire m_Dictionnaire{7};
};
