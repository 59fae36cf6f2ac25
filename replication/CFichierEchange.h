// An exchange file (".RPA"): the changes one replica sends its partner. A header names the maker
// (subscriber number, side, sequence and time, what it has acknowledged) and holds one entry per
// replicated data file; each entry's three tables follow as blocks. Written once from a
// synchronisation file, entry by entry, then read once by the partner. Layout:
// docs/exchange-files.md.
#pragma once

#include "CFichierRPL.h"

#include <runtime/containers/CXTableau.h>
#include <runtime/strings/CXChaineW.h>

#include <cstdint>

class CDescriptionFichier;
class CJournalFichier;

constexpr int32_t VERSION_ECHANGE = 1;

// What an exchange is made from: the synchronisation file (held while the exchange is written)
// with its numbers and its data-file descriptions, in its order.
struct stOrigineEchange
{
    CFichierRPL* pSynchro;
    uint32_t nAbonne;
    int32_t nCote;
    // The file's next sequence and acknowledged sequence and time.
    int32_t nProchaineSequence;
    int32_t nSequenceAcquittee;
    uint32_t nTempsAcquitte;
    CDescriptionFichier* const* ppDescriptions;
    int32_t nNbDescriptions;
};

class CFichierEchange : public CFichierRPL
{
public:
    enum eEtat : int32_t
    {
        NOUVEAU = 0,
        OUVERT_LECTURE = 1,
        LIE_ECRITURE = 2,
        CREE = 3,
        ENTREE_ECRITURE = 4,
        FERME = 5,
        EN_TRANSITION = 6,
    };

    explicit CFichierEchange(CComposanteReplication* pComposante);

    void Detruit(uint32_t nDrapeaux) override;

    // Reading: the file's header and entries, checked whole before anything is kept. The
    // component's pass phrase must be the maker's.
    bool bOuvreLecture(const char16_t* pszRepertoire, const char16_t* pszNom);
    // The entry at a position becomes current (null past the entries), its tables read; the
    // previous one's tables are emptied.
    bool bChoisitEntreeLecture(int32_t nEntree);
    // The position of the entry of a description index, -1 when none has it.
    int32_t nChercheEntree(int32_t nIndexDescription) const;
    bool bFermeLecture();

    // Writing: bound to what it is made from, created (an empty name becomes the default one and
    // is handed back), then each entry in turn current while its tables fill, then finished. The
    // file is written under its name followed by "~" and takes its name only once finished: an
    // exchange left or failed before that is removed, and no partner ever reads a part of one.
    // With psProvisoire the finished file keeps its provisional name, handed back there, and the
    // caller gives it its name (sGetChemin) once what the exchange builds on is written.
    bool bLieEcriture(const stOrigineEchange* pOrigine);
    bool bCreeFichier(const char16_t* pszRepertoire, CXChaineW& sNom);
    bool bChoisitEntreeEcriture(int32_t nEntree);
    bool bTermineEcriture(CXChaineW* psProvisoire = nullptr);

    // "To" from side M, "From" from side A, the replica's file-name form, the sequence - 1 in at
    // least three hexadecimal digits. False with 180022 when that name would leave the folder.
    bool bNomDefaut(CXChaineW& sNom);
    // The three counts over every entry.
    int32_t nTotalOperations() const;
    void ReinitialiseTables();
    void MarqueVerifieIdentifiants();

    uint32_t nGetAbonne() const { return m_nAbonne; }
    int32_t nGetCote() const { return m_nCote; }
    int32_t nGetSequence() const { return m_nSequence; }
    uint32_t nGetTemps() const { return m_nTemps; }
    int32_t nGetSequenceAcquittee() const { return m_nSequenceAcquittee; }
    uint32_t nGetTempsAcquitte() const { return m_nTempsAcquitte; }
    int32_t nGetNbEntrees() const { return m_tabEntrees.nGetNombre(); }
    CJournalFichier* pGetEntree(int32_t i) const
    {
        return i >= 0 && i < m_tabEntrees.nGetNombre() ? m_tabEntrees[i] : nullptr;
    }
    CJournalFichier* pGetEntreeCourante() const { return m_pEntreeCourante; }
    eEtat nGetEtat() const { return m_nEtat; }
    CFichierRPL* pGetSynchro() const { return m_pSynchro; }

    // For the entries: the pass phrase their tables are under and the stream's position.
    const CXChaineW& sGetPhrase() const { return m_sPhrase; }
    uint64_t nPositionFlux() const;

protected:
    ~CFichierEchange();

private:
    bool bEchecEtat(const char16_t* pszTag);
    bool bErreurTenue() const;
    // The header record into a buffer; false with the error set.
    bool bFaitEntete(CXTamponMemoire& Tampon);
    // The header record at the buffer's cursor into the fields and new entries.
    bool bAnalyseEntete(CXTamponMemoire& Tampon);
    // The current entry's tables written and the entry let go (state 3).
    bool bQuitteEntreeEcriture(const char16_t* pszTag);
    // A file being written closed and removed, as if never made.
    void AbandonneEcriture();
    void LibereEntreeCourante();
    void LibereEntrees();

    uint32_t m_nAbonne = 0;
    int32_t m_nCote = 1;
    int32_t m_nSequence = -1;
    uint32_t m_nTemps = 0;
    int32_t m_nSequenceAcquittee = -1;
    uint32_t m_nTempsAcquitte = 0;
    CXTableauType<CJournalFichier*> m_tabEntrees{1, 30};
    CFichierRPL* m_pSynchro = nullptr;
    CJournalFichier* m_pEntreeCourante = nullptr;
    eEtat m_nEtat = NOUVEAU;
    // The component's pass phrase when the exchange was bound or opened, for all its entries.
    CXChaineW m_sPhrase;
    // Bytes of the header record as first written: a rewrite must take as many.
    int32_t m_nTailleEntete = -1;
    // While written: the path the file takes once finished (m_sChemin is the one it has then).
    CXChaineW m_sCheminFinal;
};
