/*
 * Reads and writes exchange files through a state machine held in m_nEtat. Reading goes NOUVEAU to
 * OUVERT_LECTURE in bOuvreLecture, selects entries one at a time with bChoisitEntreeLecture, and
 * ends in FERME through bFermeLecture. Writing goes LIE_ECRITURE (bLieEcriture), then CREE
 * (bCreeFichier writes the header under the name plus "~"), then ENTREE_ECRITURE for each entry,
 * whose tables are written when it is left, then bTermineEcriture rewrites the header at the same
 * size and renames the file. EN_TRANSITION marks a step in progress, so a step that fails leaves a
 * state every later call refuses. The entries are reference-counted journals held in m_tabEntrees,
 * and the current entry holds one extra reference.
 */
#include "CFichierEchange.h"

#include "CComposanteReplication.h"
#include "CJournalFichier.h"
#include "ErreursRPL.h"
#include "LectureTampon.h"

#include <runtime/buffers/CXTamponMemoire.h>
#include <runtime/dates/DateHeure.h>
#include <runtime/errors/CXError.h>
#include <runtime/files/CXStream.h>

#include <platform/File.h>
#include <platform/Time.h>

namespace
{
// Bytes an entry record takes at the least: its record header and length word.
constexpr int32_t TAILLE_MIN_ENTREE = TAILLE_ENTETE_ENREG + 4;

// Seconds since 1970 of the system clock.
uint32_t nMaintenant()
{
    // GetSystemTime gives UTC, and the day-number difference counts days since the epoch; one day
    // and ten seconds past it gives 86400 + 10 = 86410.
    SYSTEMTIME Heure{};
    GetSystemTime(&Heure);
    const int64_t nJours =
        nNumeroJourBrut(Heure.wDay, Heure.wMonth, Heure.wYear) - nNumeroJourBrut(1, 1, 1970);
    return static_cast<uint32_t>(nJours * 86400 + int64_t{Heure.wHour} * 3600 +
                                 int64_t{Heure.wMinute} * 60 + Heure.wSecond);
}

// A signed word read back as unsigned, the inverse of the casts in bFaitEntete, so a stored -1
// becomes 4294967295.
bool bLitMot(CXTamponMemoire& Tampon, uint32_t& n)
{
    int32_t nLu = 0;
    if (!bLitEntier32(Tampon, nLu))
        return false;
    n = static_cast<uint32_t>(nLu);
    return true;
}
} // namespace

CFichierEchange::CFichierEchange(CComposanteReplication* pComposante) : CFichierRPL(pComposante) {}

CFichierEchange::~CFichierEchange()
{
    // An exchange left while written never takes its name.
    AbandonneEcriture();
    // The current entry's extra reference goes first; then the array drops its references and each
    // entry's link back to this exchange.
    LibereEntreeCourante();
    LibereEntrees();
    if (m_pSynchro != nullptr)
        m_pSynchro->Libere();
}

void CFichierEchange::Detruit(uint32_t nDrapeaux)
{
    // Flag bit 0 decides whether the memory is freed as well; without it the object is only
    // destroyed.
    this->CFichierEchange::~CFichierEchange();
    if (nDrapeaux & 1)
        operator delete(this);
}

// A call made in the wrong state is an internal error; it always returns false so callers can
// return it directly.
bool CFichierEchange::bEchecEtat(const char16_t* pszTag)
{
    m_pComposante->Echec(pszTag, ERREUR_RPL_INTERNE);
    return false;
}

bool CFichierEchange::bErreurTenue() const
{
    // Lets a refusal keep an error already held instead of replacing it with the generic internal
    // one.
    return m_pComposante->pGetErreur()->nGetNiveau() != NIVEAU_AUCUNE_ERREUR;
}

uint64_t CFichierEchange::nPositionFlux() const
{
    return m_pFlux != nullptr ? m_pFlux->nGetPosition() : 0;
}

void CFichierEchange::LibereEntreeCourante()
{
    if (m_pEntreeCourante == nullptr)
        return;
    // The entry stays in m_tabEntrees, so only its tables and the extra reference are dropped.
    m_pEntreeCourante->VideTables();
    m_pEntreeCourante->Libere();
    m_pEntreeCourante = nullptr;
}

void CFichierEchange::LibereEntrees()
{
    for (int32_t i = 0; i < m_tabEntrees.nGetNombre(); ++i)
    {
        // The back link is cleared before the release, so an entry still referenced elsewhere no
        // longer points at this exchange.
        m_tabEntrees[i]->SetEchange(nullptr);
        m_tabEntrees[i]->Libere();
    }
    m_tabEntrees.Libere();
}

bool CFichierEchange::bOuvreLecture(const char16_t* pszRepertoire, const char16_t* pszNom)
{
    // Only a fresh object can be opened; a closed exchange is never reopened.
    if (m_nEtat != NOUVEAU)
        return bEchecEtat(u"FJA57");
    m_nEtat = EN_TRANSITION;
    // Taken before the header is read, since the entries read their tables under this phrase
    // through sGetPhrase.
    m_sPhrase = m_pComposante->sGetPasse();
    const CXChaineW sCheminAvant = m_sChemin;
    CXTamponMemoire Tampon;
    if (bSetChemin(pszRepertoire, pszNom) && bOuvre() && bLitEntete(&Tampon) &&
        bAnalyseEntete(Tampon))
    {
        m_nEtat = OUVERT_LECTURE;
        return true;
    }
    // A rejected file leaves the exchange as it was.
    Ferme();
    m_sChemin = sCheminAvant;
    // The phrase is cleared too, so a rejected file leaves no phrase behind.
    m_sPhrase.Vide();
    m_nEtat = NOUVEAU;
    return false;
}

bool CFichierEchange::bAnalyseEntete(CXTamponMemoire& Tampon)
{
    int32_t nVersion = 0;
    int32_t nVersionMin = 0;
    // Minimum and maximum are both VERSION_ECHANGE, so only that version is accepted.
    if (Tampon.nLitEnteteEnreg(VERSION_ECHANGE, VERSION_ECHANGE, &nVersion, &nVersionMin) != 0)
    {
        m_pComposante->Echec(u"FJA285", ERREUR_RPL_ENTETE);
        return false;
    }
    // The offset where the header block ends; a negative value means the block could not be
    // delimited.
    const int32_t nFin = nLitFinBloc(Tampon);
    uint32_t nAbonne = 0;
    int32_t nCote = 0;
    int32_t nSequence = 0;
    uint32_t nTemps = 0;
    int32_t nSequenceAcquittee = 0;
    uint32_t nTempsAcquitte = 0;
    int32_t nEntrees = 0;
    // The fields come in the order bFaitEntete writes them; a field read past the block end is as
    // incoherent as a short read.
    if (nFin < 0 || !bLitMot(Tampon, nAbonne) || !bLitEntier32(Tampon, nCote) ||
        !bLitEntier32(Tampon, nSequence) || !bLitMot(Tampon, nTemps) ||
        !bLitEntier32(Tampon, nSequenceAcquittee) || !bLitMot(Tampon, nTempsAcquitte) ||
        !bLitEntier32(Tampon, nEntrees) || Tampon.nGetCurseur() > nFin)
    {
        m_pComposante->Echec(u"FJA290", ERREUR_RPL_INCOHERENT);
        return false;
    }
    if (nSequence < 0)
    {
        m_pComposante->Echec(u"FJA298", ERREUR_RPL_INCOHERENT);
        return false;
    }
    if (nSequenceAcquittee < 0)
    {
        m_pComposante->Echec(u"FJA306", ERREUR_RPL_INCOHERENT);
        return false;
    }
    // A count of 0 or less is an empty array; a larger one must fit the record.
    if (nEntrees > (nFin - Tampon.nGetCurseur()) / TAILLE_MIN_ENTREE)
    {
        m_pComposante->Echec(u"FJA310", ERREUR_RPL_INCOHERENT);
        return false;
    }
    // Entries are built apart, so m_tabEntrees and the fields stay untouched until the whole
    // header has been read.
    CXTableauType<CJournalFichier*> tabLues{1, 30};
    bool bLues = true;
    for (int32_t i = 0; bLues && i < nEntrees; ++i)
    {
        auto* pEntree = new CJournalFichier(m_pComposante);
        if (pEntree == nullptr)
        {
            m_pComposante->Echec(u"FSC241", ERREUR_RPL_INTERNE);
            bLues = false;
            break;
        }
        // The reference is taken before the add, so releasing it on a failed add frees the entry.
        pEntree->AjouteReference();
        pEntree->SetEchange(this);
        if (tabLues.nAjoute(pEntree) == 0)
        {
            pEntree->Libere();
            m_pComposante->Echec(u"FSC241", ERREUR_RPL_MEMOIRE);
            bLues = false;
            break;
        }
        // Every entry reads its own record from the shared buffer, and none may end past the
        // block.
        bLues = pEntree->bLit(Tampon);
        if (bLues && Tampon.nGetCurseur() > nFin)
        {
            m_pComposante->Echec(u"FJA318", ERREUR_RPL_INCOHERENT);
            bLues = false;
        }
    }
    if (!bLues)
    {
        // Every entry read so far is let go, and nothing of the file is kept.
        for (int32_t i = 0; i < tabLues.nGetNombre(); ++i)
            tabLues[i]->Libere();
        return false;
    }
    // Only now are the previous entries replaced and the fields set.
    LibereEntrees();
    m_tabEntrees.Transfere(tabLues);
    m_nAbonne = nAbonne;
    m_nCote = nCote;
    m_nSequence = nSequence;
    m_nTemps = nTemps;
    m_nSequenceAcquittee = nSequenceAcquittee;
    m_nTempsAcquitte = nTempsAcquitte;
    // The cursor is left at the block end, whatever bytes the entries did not read.
    Tampon.SetCurseur(nFin);
    return true;
}

bool CFichierEchange::bChoisitEntreeLecture(int32_t nEntree)
{
    if (m_nEtat != OUVERT_LECTURE)
    {
        if (!bErreurTenue())
            m_pComposante->Echec(u"FJA549", ERREUR_RPL_INTERNE);
        return false;
    }
    LibereEntreeCourante();
    m_pEntreeCourante = pGetEntree(nEntree);
    // An index past the entries leaves no current entry but still succeeds, and the state stays
    // OUVERT_LECTURE.
    if (m_pEntreeCourante == nullptr)
        return true;
    m_pEntreeCourante->AjouteReference();
    // If reading the tables fails, the state stays EN_TRANSITION and later reads and the close are
    // refused.
    m_nEtat = EN_TRANSITION;
    if (!m_pEntreeCourante->bLitTables())
        return false;
    m_nEtat = OUVERT_LECTURE;
    return true;
}

int32_t CFichierEchange::nChercheEntree(int32_t nIndexDescription) const
{
    // The first entry whose description index matches wins.
    for (int32_t i = 0; i < m_tabEntrees.nGetNombre(); ++i)
        if (m_tabEntrees[i]->nGetIndex() == nIndexDescription)
            return i;
    return -1;
}

bool CFichierEchange::bFermeLecture()
{
    // Closing twice succeeds; closing from any state other than open for reading is refused.
    if (m_nEtat == FERME)
        return true;
    if (m_nEtat != OUVERT_LECTURE)
    {
        if (!bErreurTenue())
            m_pComposante->Echec(u"FJA215", ERREUR_RPL_INTERNE);
        return false;
    }
    LibereEntreeCourante();
    LibereEntrees();
    if (m_pSynchro != nullptr)
        m_pSynchro->Libere();
    m_pSynchro = nullptr;
    Ferme();
    m_nEtat = FERME;
    return true;
}

bool CFichierEchange::bLieEcriture(const stOrigineEchange* pOrigine)
{
    if (m_nEtat != NOUVEAU)
        return bEchecEtat(u"FJA100");
    if (pOrigine == nullptr || pOrigine->pSynchro == nullptr ||
        (pOrigine->nNbDescriptions > 0 && pOrigine->ppDescriptions == nullptr))
        return bEchecEtat(u"FSC76");
    m_nEtat = EN_TRANSITION;
    m_sPhrase = m_pComposante->sGetPasse();
    m_nAbonne = pOrigine->nAbonne;
    m_nCote = pOrigine->nCote;
    // The exchange carries the next sequence plus one; a next sequence of 5 gives 6, which the
    // default name shows as 005.
    m_nSequence = pOrigine->nProchaineSequence;
    m_nTemps = nMaintenant();
    ++m_nSequence;
    m_nSequenceAcquittee = pOrigine->nSequenceAcquittee;
    m_nTempsAcquitte = pOrigine->nTempsAcquitte;
    m_pSynchro = pOrigine->pSynchro;
    // Held until bTermineEcriture, bFermeLecture or the destructor releases it.
    m_pSynchro->AjouteReference();
    // One entry per description, in the same order; a failure partway leaves the state at
    // EN_TRANSITION, and the entries made so far are released by the destructor.
    for (int32_t i = 0; i < pOrigine->nNbDescriptions; ++i)
    {
        const CDescriptionFichier* pSource = pOrigine->ppDescriptions[i];
        if (pSource == nullptr)
            return bEchecEtat(u"FJA365");
        auto* pEntree = new CJournalFichier(m_pComposante);
        if (pEntree == nullptr)
            return bEchecEtat(u"FJA381");
        pEntree->AjouteReference();
        if (m_tabEntrees.nAjoute(pEntree) == 0)
        {
            pEntree->Libere();
            m_pComposante->Echec(u"FJA381", ERREUR_RPL_MEMOIRE);
            return false;
        }
        pEntree->SetEchange(this);
        // The synchronisation file's key description, described again in full with the
        // settings in effect for the file.
        pEntree->SetPlage(pSource->nGetPlageBas(), pSource->nGetPlageHaut());
        if (!pEntree->bConstruit(pSource->sGetFichier().pszGet(),
                                 pSource->sGetRubriqueEstampille().pszGet(), true,
                                 pSource->nGetIndex(), false, false))
        {
            m_pComposante->Etiquette(u"FJA365");
            return false;
        }
    }
    SetModeEcriture(true);
    m_nEtat = LIE_ECRITURE;
    return true;
}

bool CFichierEchange::bNomDefaut(CXChaineW& sNom)
{
    const CXChaineW& sReplica = m_pComposante->sGetNomReplicaFichier();
    // A replica name unfit for a file name is refused before any path is built.
    if (!bNomFichierSur(sReplica.pszGet()))
    {
        m_pComposante->Echec(u"FJA130", ERREUR_RPL_REPLICA_TRANSPORTABLE);
        return false;
    }
    // %03X pads to three hex digits and never truncates: side nonzero, replica R1 and sequence 11
    // give From_R1_00A.RPA.
    sNom.Formate(u"%s_%s_%03X.RPA", m_nCote != 0 ? u"From" : u"To", sReplica.pszGet(),
                 static_cast<uint32_t>(m_nSequence) - 1u);
    return true;
}

bool CFichierEchange::bFaitEntete(CXTamponMemoire& Tampon)
{
    // A length word is reserved here and filled in by FixeLongueurBloc once the entries have been
    // written after the fields.
    const int32_t nLongueur = Tampon.EcritEnteteEnreg(VERSION_ECHANGE, VERSION_ECHANGE)
                                  ? Tampon.nReserveLongueurBloc()
                                  : -1;
    bool b = nLongueur >= 0 && Tampon.EcritEntier(static_cast<int32_t>(m_nAbonne)) &&
             Tampon.EcritEntier(m_nCote) && Tampon.EcritEntier(m_nSequence) &&
             Tampon.EcritEntier(static_cast<int32_t>(m_nTemps)) &&
             Tampon.EcritEntier(m_nSequenceAcquittee) &&
             Tampon.EcritEntier(static_cast<int32_t>(m_nTempsAcquitte)) &&
             Tampon.EcritEntier(m_tabEntrees.nGetNombre());
    if (!b)
    {
        m_pComposante->Echec(u"FJA140", ERREUR_RPL_MEMOIRE);
        return false;
    }
    for (int32_t i = 0; i < m_tabEntrees.nGetNombre(); ++i)
    {
        if (m_tabEntrees[i] == nullptr)
            return bEchecEtat(u"FSC205");
        if (!m_tabEntrees[i]->bEcrit(Tampon))
            return false;
    }
    if (!Tampon.FixeLongueurBloc(nLongueur))
    {
        m_pComposante->Echec(u"FJA140", ERREUR_RPL_MEMOIRE);
        return false;
    }
    return true;
}

bool CFichierEchange::bCreeFichier(const char16_t* pszRepertoire, CXChaineW& sNom)
{
    if (m_nEtat != LIE_ECRITURE)
        return bEchecEtat(u"FJA124");
    m_nEtat = EN_TRANSITION;
    // An empty name is replaced by the default, and sNom hands it back to the caller.
    if (sNom.bEstVide() && !bNomDefaut(sNom))
        return false;
    CXTamponMemoire Tampon;
    if (!bSetChemin(pszRepertoire, sNom.pszGet()))
        return false;
    // From here on m_sCheminFinal is set, so a failure later in creation leaves a "~" file that
    // AbandonneEcriture (run by the destructor) deletes.
    m_sCheminFinal = m_sChemin;
    m_sChemin.Ajoute(u"~");
    if (!bCree() || !bFaitEntete(Tampon) || !bEcritEntete(&Tampon))
        return false;
    // The size is recorded so bTermineEcriture can rewrite the header in place.
    m_nTailleEntete = Tampon.nGetTailleBrute();
    m_nEtat = CREE;
    return true;
}

void CFichierEchange::AbandonneEcriture()
{
    // An empty final path means no write is in progress and there is nothing to remove.
    if (m_sCheminFinal.bEstVide())
        return;
    Ferme();
    DeleteFileW(m_sChemin.pszGet());
    m_sChemin = m_sCheminFinal;
    m_sCheminFinal.Vide();
}

bool CFichierEchange::bQuitteEntreeEcriture(const char16_t* pszTag)
{
    // A current entry is null when an index past the entries was chosen; leaving it then fails
    // with the given tag.
    if (m_pEntreeCourante == nullptr)
        return bEchecEtat(pszTag);
    m_nEtat = EN_TRANSITION;
    // An entry's tables are written only when it is left, so the next choice or the finish writes
    // them.
    if (!m_pEntreeCourante->bEcritTables())
        return false;
    LibereEntreeCourante();
    m_nEtat = CREE;
    return true;
}

bool CFichierEchange::bChoisitEntreeEcriture(int32_t nEntree)
{
    // The previous entry is left first, which writes its tables.
    if (m_nEtat == ENTREE_ECRITURE && !bQuitteEntreeEcriture(u"FJA514"))
        return false;
    if (m_nEtat != CREE)
        return bEchecEtat(u"FJA508");
    m_pEntreeCourante = pGetEntree(nEntree);
    if (m_pEntreeCourante != nullptr)
        m_pEntreeCourante->AjouteReference();
    m_nEtat = ENTREE_ECRITURE;
    return true;
}

bool CFichierEchange::bTermineEcriture(CXChaineW* psProvisoire)
{
    if (m_nEtat == ENTREE_ECRITURE && !bQuitteEntreeEcriture(u"FJA514"))
        return false;
    if (m_nEtat != CREE)
        return bEchecEtat(u"FJA175");
    m_nEtat = EN_TRANSITION;
    CXTamponMemoire Tampon;
    // Rebuilt from the same fields and entries, whose tables are now written.
    if (!bFaitEntete(Tampon))
        return false;
    // The header is rewritten in place: a longer one would run over the first tables.
    if (Tampon.nGetTailleBrute() != m_nTailleEntete)
        return bEchecEtat(u"FJA181");
    if (!bEcritEntete(&Tampon))
        return false;
    Ferme();
    if (psProvisoire != nullptr)
        *psProvisoire = m_sChemin;
    else if (!MoveFileExW(m_sChemin.pszGet(), m_sCheminFinal.pszGet(), MOVEFILE_REPLACE_EXISTING))
    {
        m_pComposante->Echec(u"FJA186", ERREUR_RPL_CREATION, m_sCheminFinal.pszGet());
        return false;
    }
    // In both cases m_sChemin becomes the final name, so a caller given the provisional path
    // renames to sGetChemin. Emptying m_sCheminFinal stops the destructor from deleting the
    // finished file.
    m_sChemin = m_sCheminFinal;
    m_sCheminFinal.Vide();
    LibereEntrees();
    if (m_pSynchro != nullptr)
        m_pSynchro->Libere();
    m_pSynchro = nullptr;
    SetModeEcriture(false);
    m_nEtat = FERME;
    return true;
}

int32_t CFichierEchange::nTotalOperations() const
{
    // The sum is kept in 64 bits and clamped to INT32_MAX, so three counts near the limit never
    // wrap.
    int64_t n = 0;
    for (int32_t i = 0; i < m_tabEntrees.nGetNombre(); ++i)
        n += int64_t{m_tabEntrees[i]->nGetNbOperations()} + m_tabEntrees[i]->nGetNbConflits() +
             m_tabEntrees[i]->nGetNbSuppressions();
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

void CFichierEchange::ReinitialiseTables()
{
    // Every entry's tables are emptied, and the entries themselves remain.
    for (int32_t i = 0; i < m_tabEntrees.nGetNombre(); ++i)
        m_tabEntrees[i]->VideTables();
}

void CFichierEchange::MarqueVerifieIdentifiants()
{
    for (int32_t i = 0; i < m_tabEntrees.nGetNombre(); ++i)
        m_tabEntrees[i]->SetVerifieIdentifiants(true);
}
