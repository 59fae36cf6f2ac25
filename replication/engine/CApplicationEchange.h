// Applying a received exchange to the local data files: additions and modifications through a
// temporary view with the conflict decision and the filter procedure, the keys in conflict, the
// deletions and the stamps; every operation leaves its key record in the snapshot sets of the
// next synchronisation file, so that it describes what the partner sent.
#pragma once

#include "CPaquetEnreg.h"

#include <runtime/containers/CXTableau.h>
#include <runtime/strings/CXChaineW.h>

#include <cstdint>
#include <functional>

class CComposanteReplication;
class CDescriptionFichier;
class CJeuOperations;
class CXValeur;
class IEntreeEchange;
class IXContexteTQ;

// Operation types (low nibble of byte 4) and their classification while collecting.
constexpr uint8_t OPERATION_INCHANGEE = 1;
constexpr uint8_t OPERATION_CONFLIT = 2;
constexpr uint8_t OPERATION_AJOUT = 3;
constexpr uint8_t OPERATION_MODIFICATION = 4;
// Filter context operations and conflicts.
constexpr int32_t FILTRE_AJOUT = 0;
constexpr int32_t FILTRE_MODIFICATION = 16;
constexpr int32_t FILTRE_SUPPRESSION = 21;
constexpr int32_t CONFLIT_AUCUN = 0;
constexpr int32_t CONFLIT_MODIFICATION = 2;
constexpr int32_t CONFLIT_SUPPRESSION = 3;
// Conflict policies and directions of a data file.
constexpr int32_t POLITIQUE_ABONNE = 2;
constexpr int32_t POLITIQUE_PLUS_RECENT = 3;
constexpr int32_t SENS_VERS_MAITRE = 1;
constexpr int32_t SENS_VERS_ABONNE = 2;

// What this side knows of a received record, from the snapshots of the exchanges it keeps with
// the partner: whether the record is here (with stamp a); whether the oldest kept snapshot holds
// it, that is whether the partner had it when it last heard from this side; whether it changed
// here since (its stamp differs from that snapshot's, it is gone, or it is new); and whether the
// received version (stamp s) is one this side already had or decided on, a record sent again.
struct stEtatLocal
{
    bool bTrouve;
    uint32_t a;
    bool bBase;
    bool bChange;
    bool bConnu;
};
// The conflict decision for a received operation of stamp s under policies 1 to 3. bCoteA: the
// exchange was made by a subscriber. Only a record changed on both sides is a conflict, settled by
// the policy; a version already known changes nothing. Stamps compare unsigned.
struct stDecision
{
    bool bApplique;
    int32_t nConflit;
};
stDecision nDecideConflit(const stEtatLocal& Local, uint32_t s, int32_t nPolitique, bool bCoteA);
// The decision from the stamps alone, for a received operation of type nType and stamp s: a local
// record (stamp a) changed after b, the exchange's acknowledged time, is a conflict the policy
// settles (the higher stamp under any policy but 1 and 2); any other takes the received version
// when its own stamp is older. A record not here is added; a modification of one is a conflict
// (3), taken from a subscriber when made after b, never from the master. What a filter procedure
// is preset to.
stDecision nDecideParEstampilles(bool bTrouve, uint32_t a, uint32_t b, uint8_t nType, uint32_t s,
                                 int32_t nPolitique, bool bCoteA);
// Whether the file's policy is one of the three the generations' decision serves (1 to 3).
bool bPolitiqueDesTrois(int32_t nPolitique);
// Whether a received deletion removes the local record.
bool bDecideSuppression(const stEtatLocal& Local, int32_t nPolitique, int32_t nSens, bool bCoteA);
// Whether a data file of that direction takes (applying) or gives (collecting) operations in an
// exchange of that side.
bool bSensPermis(int32_t nSens, bool bCoteA);

// What an application reads and fills, one data file at a time by description index.
class ISourceApplication
{
public:
    virtual int32_t nGetNbFichiers() = 0;
    // Entry d made current with its tables read: its full description and its tables.
    virtual bool bEntree(int32_t d, CDescriptionFichier*& pDescription,
                         IEntreeEchange*& pEntree) = 0;
    // The snapshot sets of index d of every kept generation, loaded.
    virtual bool bChargeJeux(int32_t d, CXTableauType<CJeuOperations*>& tabJeux) = 0;
    // The snapshot sets of index d of the generations the exchange acknowledges, which the next
    // synchronisation file no longer keeps, loaded (none in a first synchronisation).
    virtual bool bChargeAcquittes(int32_t d, CXTableauType<CJeuOperations*>& tabJeux) = 0;
    // How many of the kept generations, oldest first, the exchange acknowledges too (the one of
    // the acknowledged sequence, when this side made it: 0 or 1).
    virtual int32_t nGetNbGardesAcquittees() = 0;
    // The sets saved into the next synchronisation file.
    virtual bool bSauveJeux(int32_t d, CXTableauType<CJeuOperations*>& tabJeux) = 0;
    // After the last file, whatever the result: the entries' tables reset.
    virtual void Termine() = 0;

protected:
    ~ISourceApplication() = default;
};

class CApplicationEchange
{
public:
    // b: the exchange's acknowledged time; nTemps: its time.
    CApplicationEchange(CComposanteReplication& Composante, IXContexteTQ* pContexte, bool bCoteA,
                        uint32_t nTempsAcquitte, uint32_t nTemps);

    // The first exchange of a recreated subscriber: records are searched by their identifier
    // too, as in any later exchange, and the stamps decide against the exchange's acknowledged
    // time (the recreation's).
    void SetAbonneRecree(bool b) { m_bAbonneRecree = b; }

    // Every data file: additions and modifications in description order, deletions in the
    // reverse order. nOperations: the exchange's operation total.
    bool bApplique(ISourceApplication& Source, int32_t nOperations);

    // One data file's additions and modifications, then its conflicts.
    bool bAppliqueOperations(CDescriptionFichier& Description, IEntreeEchange& Entree,
                             CXTableauType<CJeuOperations*>& tabJeux);
    // Its deletions, then the additions refused as duplicates before them tried again; a file
    // that keeps records in conflict records a warning.
    bool bAppliqueSuppressions(CDescriptionFichier& Description, IEntreeEchange& Entree,
                               CXTableauType<CJeuOperations*>& tabJeux);

private:
    bool bNiveau(ISourceApplication& Source, int32_t d);
    bool bEntree(ISourceApplication& Source, int32_t d, CDescriptionFichier*& pDescription,
                 IEntreeEchange*& pEntree);
    // What this side knows of the local record of key record pCle and of the received version,
    // of key record pRecu and stamp s, from the kept snapshots tabJeux (oldest first).
    void EtatLocal(const uint8_t* pCle, const uint8_t* pRecu, uint32_t s,
                   CXTableauType<CJeuOperations*>& tabJeux, stEtatLocal& Local);
    // Searches the local record by the first key value of a key record; its stamp when found.
    bool bChercheLocal(CDescriptionFichier& Description, const uint8_t* pCle, bool& bTrouve,
                       uint32_t& nEstampille);
    // Whether the current record's key record is pCle's (same length and bytes after the header).
    bool bMemeCle(CDescriptionFichier& Description, const uint8_t* pCle, bool& bMeme);
    bool bCherche(CDescriptionFichier& Description, const char16_t* pszRubrique, CXValeur& Valeur,
                  bool& bTrouve, uint32_t& nEstampille);
    // Bytes of a key record.
    struct stOctets
    {
        const uint8_t* p = nullptr;
        uint32_t n = 0;
    };
    // The value of the automatic identifier a key record carries after its first key item,
    // with its bytes there (pszRubrique null when it carries none).
    bool bIdentifiantRecu(CDescriptionFichier& Description, const uint8_t* pCle,
                          const char16_t*& pszRubrique, CXValeur& Valeur, stOctets& Octets);
    // The local record of the automatic identifier a key record carries (Identifiant empty when
    // it carries none, and in a first synchronisation, where the subscriber's records are the
    // master's own and their keys find them).
    bool bChercheIdentifiant(CDescriptionFichier& Description, const uint8_t* pCle, bool& bTrouve,
                             uint32_t& nEstampille, stOctets& Identifiant);
    // A first synchronisation, but a recreated subscriber's: records are found by their key only.
    bool bParCleSeule(CDescriptionFichier& Description) const;
    // For an operation not found by its first key (bTrouve false): the local record of its
    // identifier, the same record (bTrouve set). The deletions of this exchange that carry that
    // identifier leave the record alone; when it is not here, pAncienne is the key record of the
    // first of them the oldest kept generation holds, else of the first (its key before the
    // partner changed it), by which the snapshots know it.
    // bDeux: a record of that identifier is here that no snapshot shows as the received one
    // (bTrouve left false): two records under one identifier.
    bool bChercheParIdentifiant(CDescriptionFichier& Description, IEntreeEchange& Entree,
                                const uint8_t* pCle, bool& bTrouve, uint32_t& nEstampille,
                                const uint8_t*& pAncienne, CXTableauType<CJeuOperations*>& tabJeux,
                                bool& bDeux);
    // The received key record pCle, taken over a record this side does not hold, into the
    // generations; the oldest keeps what a later one shows sent of the record since.
    bool bGardeEnvoye(CXTableauType<CJeuOperations*>& tabJeux, const uint8_t* pCle);
    // For a record found by its key: whether it holds the received key and identifier while
    // the partner's record under that key is kept apart here, with nothing showing the two as
    // one (bSans set).
    bool bSansPartage(CDescriptionFichier& Description, const uint8_t* pCle,
                      CXTableauType<CJeuOperations*>& tabJeux, bool& bSans);
    // Whether a kept generation, or one the exchange acknowledges, holds the key record other
    // than in conflict.
    bool bMontre(CXTableauType<CJeuOperations*>& tabJeux, const uint8_t* pCle) const;
    // The same among the generations the exchange acknowledges only: what the partner had from
    // this side when it made the exchange.
    bool bMontreAcquitte(CXTableauType<CJeuOperations*>& tabJeux, const uint8_t* pCle) const;
    // bPartage: the key record pCle, shared with the partner, is not named in the exchange's
    // conflict table.
    bool bPartageReconnu(IEntreeEchange& Entree, const uint8_t* pCle, bool& bPartage);
    // Walks the exchange's conflict table until Teste sets bNomme for one key record; false when
    // an entry or Teste fails.
    bool bConflitNomme(IEntreeEchange& Entree, bool& bNomme,
                       const std::function<bool(const uint8_t*, bool&)>& Teste);
    // bNomme: the exchange's conflict table names a key record carrying the automatic
    // identifier Identifiant (a received key record's).
    bool bIdentifiantEnConflit(CDescriptionFichier& Description, IEntreeEchange& Entree,
                               const stOctets& Identifiant, bool& bNomme);
    // Whether the kept snapshots show the local record of a received record's identifier as that
    // record: under the received key, or under pAncienne (the key the partner deleted), not in
    // conflict.
    bool bPreuveIdentifiant(CXTableauType<CJeuOperations*>& tabJeux, const uint8_t* pCle,
                            const uint8_t* pAncienne) const;
    // Marks the deletion entries carrying the identifier as settled; the first one's key
    // record copied into m_Ancienne (bAncienne set), or, given pBase, the first one pBase holds
    // when it holds any.
    bool bMarqueSuppressions(CDescriptionFichier& Description, IEntreeEchange& Entree,
                             const stOctets& Identifiant, bool& bAncienne,
                             const CJeuOperations* pBase = nullptr);
    bool bRepris(int32_t nIndex, uint32_t nPosition);
    // The operation at nPosition of the operation table.
    bool bAppliqueOperation(CDescriptionFichier& Description, IEntreeEchange& Entree,
                            uint32_t nPosition, const uint8_t* pOperation, const char16_t* pszVue,
                            CXTableauType<CJeuOperations*>& tabJeux);
    // The additions of the file refused as duplicates, tried again once its deletions ran.
    bool bReessaieAjouts(CDescriptionFichier& Description, IEntreeEchange& Entree,
                         CXTableauType<CJeuOperations*>& tabJeux);
    // A file that keeps records in conflict records a warning: they stay apart until written.
    void SignaleConflits(CDescriptionFichier& Description, CXTableauType<CJeuOperations*>& tabJeux);
    // A temporary view over all items of the file, and its removal.
    bool bCreeVue(CDescriptionFichier& Description, CXChaineW& sVue);
    void SupprimeVue(CDescriptionFichier& Description, const CXChaineW& sVue);
    bool bEcrit(CDescriptionFichier& Description, const uint8_t* pOperation, bool bTrouve,
                bool bAppele, const char16_t* pszVue, uint8_t& nType);
    // The key record added to every set, but to the sets from nDepuis on that hold pGarde.
    bool bAjouteAuxJeux(CXTableauType<CJeuOperations*>& tabJeux, const uint8_t* pCle,
                        int32_t nDepuis = 0, const uint8_t* pGarde = nullptr);
    bool bEchecContexte(const char16_t* pszTag);

    CComposanteReplication& m_Composante;
    IXContexteTQ* m_pContexte;
    bool m_bCoteA;
    uint32_t m_nTempsAcquitte;
    uint32_t m_nTemps;
    // Scratch packets: the key record of the operation or entry at hand.
    CPaquetEnreg m_Cle;
    CPaquetEnreg m_Entree;
    CPaquetEnreg m_Local;
    CPaquetEnreg m_Ancienne;
    // Deletion entries (file index, position in its table) whose record an addition took over;
    // additions (file index, position in the operation table) refused as duplicates before the
    // file's deletions ran.
    struct stRepris
    {
        int32_t nIndex;
        uint32_t nPosition;
    };
    CXTableauType<stRepris> m_tabRepris{1, 30};
    CXTableauType<stRepris> m_tabAReessayer{1, 30};
    // While the refused additions are tried again: a refusal is final.
    bool m_bDernierEssai = false;
    bool m_bAbonneRecree = false;
    // The sets of the generations the exchange acknowledges, for the file being applied, and how
    // many of the kept ones it acknowledges too.
    CXTableauType<CJeuOperations*>* m_pAcquittes = nullptr;
    int32_t m_nGardesAcquittees = 0;
};
