// Collecting the operations of an exchange: the records of every replicated data file are
// compared with the oldest snapshot the partner has not acknowledged; what changed goes into the
// exchange's tables, what is there now into the new snapshot, and what is gone from any snapshot
// still kept becomes a deletion.
#pragma once

#include "CPaquetEnreg.h"

#include <cstdint>

class CComposanteReplication;
class CDescriptionFichier;
class CJeuOperations;
class CChaineLiaisons;
class IEntreeEchange;
class IXContexteTQ;

// One data file of a collection.
struct stFichierCollecte
{
    CDescriptionFichier* pDescriptionCle; // the snapshot's: key items only
    CJeuOperations* pInstantane;          // the last snapshot, emptied as records are met
    CJeuOperations* pNouveau;             // the new snapshot
    CDescriptionFichier* pDescription;    // the exchange entry's: every item, the settings
    IEntreeEchange* pEntree;
    // The newer snapshots kept, loaded: a record the partner received after the oldest one, and
    // that is gone here, is deleted at the partner too. Emptied as records are met.
    CJeuOperations* const* ppRecents = nullptr;
    int32_t nRecents = 0;
};

// What a collection walks and fills, one data file at a time by description index.
class ISourceCollecte
{
public:
    virtual int32_t nGetNbFichiers() = 0;
    virtual const char16_t* pszFichier(int32_t i) = 0;
    // The last snapshot of file i loaded; the new set and the exchange entry of the same index
    // (the entry current for writing).
    virtual bool bPrepare(int32_t i, stFichierCollecte& Fichier) = 0;
    // The new set saved and the last snapshot's data released.
    virtual bool bTermine(int32_t i, stFichierCollecte& Fichier) = 0;

protected:
    ~ISourceCollecte() = default;
};

class CCollecteOperations
{
public:
    // bCoteA: the exchange is made by a subscriber.
    CCollecteOperations(CComposanteReplication& Composante, IXContexteTQ* pContexte, bool bCoteA);

    // Every data file, first files of the declared links before their second files.
    bool bCollecte(ISourceCollecte& Source);
    // One data file's records against its last snapshot.
    bool bCollecteFichier(stFichierCollecte& Fichier);

    // Classes of a record met: skipped by the filter procedure, unchanged, in conflict at the
    // partner, new, modified, or in state 2.
    enum eClasse : uint8_t
    {
        IGNORE = 0,
        INCHANGE = 1,
        CONFLIT = 2,
        NOUVEAU = 3,
        MODIFIE = 4,
        ETAT_2 = 5,
    };

private:
    bool bClasse(stFichierCollecte& Fichier, eClasse& nClasse);
    bool bAiguille(stFichierCollecte& Fichier, eClasse nClasse, bool bEnvoi, bool& bTransmis);
    // The records of the kept snapshots not met again: deletions, or records still in conflict
    // (kept in the new snapshot, and named to the partner when sending is allowed).
    bool bListeSuppressions(stFichierCollecte& Fichier, bool bEnvoi);
    bool bEchecContexte(const char16_t* pszTag);

    CComposanteReplication& m_Composante;
    IXContexteTQ* m_pContexte;
    bool m_bCoteA;
    // The current record's key record, and its full record.
    CPaquetEnreg m_Cle;
    CPaquetEnreg m_Complet;
};
