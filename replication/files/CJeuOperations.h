// One operation set of a synchronisation file: the snapshot records of one data file, kept back
// to back in one block and found through a dictionary whose key is the record itself. Two records
// are the same when their lengths and bodies (the bytes after the 9-byte head) are equal: stamps
// and types take no part. A set belongs to one generation of a synchronisation file: it is read
// from one file and written to another, as one block each time.
#pragma once

#include "CTamponBloc.h"

#include <runtime/base/Memoire.h>
#include <runtime/containers/CXDictionnaire.h>

#include <cstddef>
#include <cstdint>

class CComposanteReplication;
class CDescriptionFichier;
class CFichierSynchro;
class CXTamponMemoire;

// Head of an operation record: stamp (4 bytes), type and stamp kind (1), total length (4).
constexpr uint32_t TAILLE_TETE_OPERATION = 9;

class CJeuOperations
{
public:
    QZ_ALLOCATION_TAS

    // The operation type (low nibble of byte 4) counted as a conflict.
    static constexpr uint8_t TYPE_CONFLIT = 2;

    explicit CJeuOperations(CComposanteReplication* pComposante);
    ~CJeuOperations();
    CJeuOperations(const CJeuOperations&) = delete;
    CJeuOperations& operator=(const CJeuOperations&) = delete;

    // The stored record: header, operation count, conflict count, block size and position. The
    // position read is where the set is loaded from; the one written is where it was saved.
    bool bLit(CXTamponMemoire& Tampon);
    bool bEcrit(CXTamponMemoire& Tampon);

    // The file the block is read from or written to, and the data file's description (a
    // reference is held on it). The files are not held: a file unbinds what it goes away from.
    void LiePourLecture(CFichierSynchro* pFichier, CDescriptionFichier* pDescription);
    void LiePourEcriture(CFichierSynchro* pFichier, CDescriptionFichier* pDescription);
    void Delie(const CFichierSynchro* pFichier);
    // Bound for reading: dictionary and block emptied, then the stored block read and its
    // records entered. A block that cannot be read, or whose records do not fill it exactly,
    // leaves the set empty.
    bool bCharge();
    // A set bound for reading and not loaded: its stored block read and checked as bCharge does,
    // then let go again.
    bool bVerifie();
    // Every record of the dictionary as one block at the end of the write file; then the set is
    // emptied (bindings kept).
    bool bSauve();
    // Dictionary and block emptied; files and description let go.
    void LibereDonnees();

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
    // The stored counts and size (of the last load or save).
    int32_t nGetOperations() const { return m_nOperations; }
    int32_t nGetConflits() const { return m_nConflits; }
    int32_t nGetTailleBloc() const { return m_nTailleBloc; }
    uint64_t nGetPositionLecture() const { return m_nPositionLecture; }
    uint64_t nGetPositionEcriture() const { return m_nPositionEcriture; }
    bool bEstCharge() const { return m_bCharge != 0; }
    CDescriptionFichier* pGetDescription() const { return m_pDescription; }
    // The records in the dictionary's order: position 0 starts; null at the end.
    const uint8_t* pSuivant(uint32_t& nPosition);
    const CTamponBloc& GetBloc() const { return m_Bloc; }

    // The record's length word (bytes 5 to 8).
    static uint32_t nLongueur(const uint8_t* pEnreg);
    // Whether two records are of the same key: same length and same bytes after the header.
    static bool bMemesCles(const uint8_t* p1, const uint8_t* p2);

private:
    static int32_t nCompare(uintptr_t nCle, uintptr_t nCleNoeud);
    static uint32_t nHache(uintptr_t nCle);
    // The stored records of the block into the dictionary; false (180034) when one runs past it.
    bool bIndexe();
    void SetDescription(CDescriptionFichier* pDescription);

    CComposanteReplication* m_pComposante;
    int32_t m_nOperations = 0;
    int32_t m_nConflits = 0;
    int32_t m_nTailleBloc = 0;
    uint64_t m_nPositionLecture = 0;
    uint64_t m_nPositionEcriture = 0;
    CTamponBloc m_Bloc;
    CXDictionnaire m_Dictionnaire{7};
    uint8_t m_bCharge = 0;
    CDescriptionFichier* m_pDescription = nullptr;
    CFichierSynchro* m_pLecture = nullptr;
    CFichierSynchro* m_pEcriture = nullptr;
};
