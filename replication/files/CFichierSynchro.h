// A synchronisation file (".syn"): what one partner replica is known to hold, for every data file
// of the replica, as generations of snapshots (operation sets of key records), oldest first. The
// header block holds the subscriber number, the side, the data-file descriptions, the sequence and
// time acknowledged by the partner, the next sequence and the generations; the operation blocks
// follow it. Layout: docs/synchronisation-files.md.
#pragma once

#include "CFichierRPL.h"

#include <runtime/containers/CXTableau.h>

#include <cstdint>

class CDescriptionFichier;
class CGenerationSynchro;
class CXChaineW;

constexpr int32_t VERSION_SYNCHRO = 1;
constexpr int32_t VERSION_SYNCHRO_MIN = 1;

// How a file came to be: none yet, new or made from another synchronisation file, made from an
// exchange file received.
constexpr int32_t ETAT_SYNCHRO_AUCUN = -1;
constexpr int32_t ETAT_SYNCHRO_SOURCE = 0;
constexpr int32_t ETAT_SYNCHRO_ECHANGE = 1;

// Flags of bSauveTout.
constexpr uint32_t SAUVE_CHARGE = 1;
constexpr uint32_t SAUVE_ECRIT = 2;

// A data file of a replica's list and the item its stamps are read from (null or empty: the
// engine's own stamp).
struct stFichierListe
{
    const char16_t* pszFichier;
    const char16_t* pszRubriqueEstampille;
};

// What the next synchronisation file takes from the exchange file made or received with it: the
// exchange (a reference is held until the file is released), its sequence and time, and the
// sequence it acknowledges.
struct stSuiviEchange
{
    CFichierRPL* pEchange;
    int32_t nSequence;
    uint32_t nTemps;
    int32_t nSequenceAcquittee;
};

class CFichierSynchro : public CFichierRPL
{
public:
    explicit CFichierSynchro(CComposanteReplication* pComposante);

    void Detruit(uint32_t nDrapeaux) override;
    // Only in the states 0 and 1, after the header, and always at the end of the file.
    bool bEcritBloc(int32_t nTaille, CXTamponMemoire* pTampon) override;
    // An operation set's block written as above; nPosition receives where it starts (the end of
    // the file). An empty block writes nothing.
    bool bAjouteBloc(int32_t nTaille, CXTamponMemoire& Tampon, uint64_t& nPosition);

    // An existing file, its header read and checked: the subscriber number must be the one
    // expected. A file refused leaves this object as it was.
    bool bOuvreLecture(const char16_t* pszRepertoire, const char16_t* pszNom,
                       int32_t nNumeroAttendu);
    // A new file for the side and sequence 0 in the directory, its name handed back; one key
    // description per data file of the list, built from the database, which gives the files'
    // automatic identifiers the range [nPlageBas, nPlageHaut) (none when it is empty).
    bool bCreeNouveau(const char16_t* pszRepertoire, CXChaineW& sNom, int32_t nNumero,
                      int32_t nCote, const stFichierListe* pFichiers, int32_t nFichiers,
                      int64_t nPlageBas = 0, int64_t nPlageHaut = 0);
    // The same with the descriptions of another file.
    bool bCreeNouveau(const char16_t* pszRepertoire, CXChaineW& sNom, int32_t nNumero,
                      int32_t nCote, const CFichierSynchro& Autre);
    // The file that follows the source, named with the source's next sequence. In state 1 (made
    // from a received exchange) the acknowledgement is the exchange's and only the generations
    // the exchange has not acknowledged are kept; in state 0 both come from the source.
    bool bCreeSuivant(const char16_t* pszRepertoire, CXChaineW& sNom, CFichierSynchro* pSource,
                      int32_t nEtat, const stSuiviEchange* pEchange);
    // The first file of a replica, made from the exchange it received: the exchange's
    // subscriber number, the side opposite to the exchange's maker's, one key description per
    // data-file entry of the exchange (the identifier range the entry brings applied to the
    // database), the exchange's sequence and time acknowledged. The entries are marked to check
    // the identifiers they bring against their ranges.
    bool bCreeDepuisEchange(const stSuiviEchange* pEchange, int32_t nNumero, int32_t nCoteEchange,
                            CDescriptionFichier* const* pEntrees, int32_t nEntrees,
                            const char16_t* pszRepertoire, CXChaineW& sNom);

    // A new generation of empty sets: the next sequence and the current time.
    bool bAjouteGeneration();
    bool bSauveEntete();
    // The header, then the operation sets of every generation loaded and/or saved (all, or only
    // those of the index when it is a description's), then the header again.
    bool bSauveTout(uint32_t nDrapeaux, int32_t nIndex);
    // The generations' data and bindings, the source and the exchange let go.
    void LibereTout();

    bool bGetAcquittement(int32_t* pnSequence, uint32_t* pnTemps);
    // The next sequence and the current time.
    bool bGetSuivant(int32_t* pnSequence, uint32_t* pnTemps);

    // "<replica>_<A|M>_<sequence in at least three hexadecimal digits>.syn".
    bool bNomme(CXChaineW& sNom, int32_t nCote, int32_t nSequence);

    int32_t nGetNumero() const { return m_nNumero; }
    int32_t nGetCote() const { return m_nCote; }
    int32_t nGetEtat() const { return m_nEtat; }
    bool bEstOuvert() const { return m_bOuvert != 0; }
    int32_t nGetSequenceAcquittee() const { return m_nSequenceAcquittee; }
    uint32_t nGetTempsAcquitte() const { return m_nTempsAcquitte; }
    int32_t nGetSequenceSuivante() const { return m_nSequenceSuivante; }
    // The next sequence the line of files this one continues started with, when a recreation of
    // the subscriber started it (0 for any other line): every exchange made since is numbered
    // above it, and one acknowledging it or a sequence below was made before the recreation.
    int32_t nGetSequenceRecree() const { return m_nSequenceRecree; }
    // A file rebuilt at a recreation numbers on from the file it replaces (before its first
    // generation): no exchange made from it shares a sequence with one made before.
    void ContinueNumerotation(int32_t nSequence);
    int32_t nGetNbDescriptions() const { return m_tabDescriptions.nGetNombre(); }
    CDescriptionFichier* pGetDescription(int32_t i) const { return m_tabDescriptions[i]; }
    int32_t nGetNbGenerations() const { return m_tabGenerations.nGetNombre(); }
    CGenerationSynchro* pGetGeneration(int32_t i) const { return m_tabGenerations[i]; }
    CFichierSynchro* pGetSource() const { return m_pSource; }
    CFichierRPL* pGetEchange() const { return m_pEchange; }

protected:
    ~CFichierSynchro();

private:
    // The header record into the buffer / the object's fields from it.
    bool bConstruitEntete(CXTamponMemoire& Tampon);
    bool bAnalyseEntete(CXTamponMemoire& Tampon, int32_t nNumeroAttendu);
    bool bCreeFichier(const char16_t* pszRepertoire, CXChaineW& sNom, int32_t nSequence);
    // The steps around the descriptions of a new file.
    bool bDebutNouveau(const char16_t* pszRepertoire, CXChaineW& sNom, int32_t nNumero,
                       int32_t nCote);
    void FinNouveau();
    // A new description appended (with the tag when it cannot be made), or the other file's.
    CDescriptionFichier* pNouvelleDescription(const char16_t* pszTag);
    bool bPartageDescriptions(const CFichierSynchro& Autre);
    bool bFluxOuvert() const;
    void VideDescriptions();
    void VideGenerations();
    bool bIncoherent(const char16_t* pszTag);

    int32_t m_nNumero = 0;
    int32_t m_nCote = 1;
    CXTableauType<CDescriptionFichier*> m_tabDescriptions{1, 30};
    int32_t m_nSequenceAcquittee = -1;
    uint32_t m_nTempsAcquitte = 0;
    int32_t m_nSequenceSuivante = 1;
    CXTableauType<CGenerationSynchro*> m_tabGenerations{1, 30};
    int32_t m_nSequenceRecree = 0;
    int32_t m_bOuvert = 0;
    int32_t m_nEtat = ETAT_SYNCHRO_AUCUN;
    CFichierSynchro* m_pSource = nullptr;
    CFichierRPL* m_pEchange = nullptr;
    // The length of the header block as first written, -1 before: blocks follow it, so that a
    // header rewritten with another length would overwrite them.
    int32_t m_nLongueurEntete = -1;
};
