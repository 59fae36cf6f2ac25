// Moveable replicas and synchronisation: an exchange file built from a replica's
// synchronisation file and the data (with the next synchronisation file), and a received
// exchange applied (with the synchronisation file that follows). The previous synchronisation
// file and the exchange are deleted only once everything else is written.
#include "CComposanteReplication.h"

#include "AppliqueEchange.h"

#include "CApplicationEchange.h"
#include "CCibleLiaison.h"
#include "CCollecteOperations.h"
#include "CDescriptionFichier.h"
#include "CDescriptionReplica.h"
#include "CFichierEchange.h"
#include "CFichierSynchro.h"
#include "CGenerationSynchro.h"
#include "CJeuOperations.h"
#include "CJournalFichier.h"
#include "CheminsReplica.h"
#include "ContexteTQ.h"
#include "ErreursRPL.h"
#include "IEntreeEchange.h"
#include "MessagesRPL.h"
#include "RestaurationReplica.h"
#include "RestesReplica.h"
#include "TempsRPL.h"
#include "VueTemporaire.h"

#include <runtime/errors/CXError.h>
#include <runtime/files/Fichiers.h>
#include <runtime/frame/IXVM.h>
#include <runtime/text/TexteNombre.h>

#include <platform/File.h>

#include <memory>
#include <string>

namespace
{
constexpr int32_t POLITIQUE_PROCEDURE = 4;

// An exchange entry's tables as the engine fills and reads them.
class CEntreeJournal final : public IEntreeEchange
{
public:
    void Lie(CJournalFichier* pJournal)
    {
        m_pJournal = pJournal;
        for (uint32_t& nRang : m_tabRangs)
            nRang = 0;
    }
    bool bAjoute(eTable nTable, const uint8_t* pEntree) override
    {
        return Table(nTable).bAjoute(pEntree);
    }
    const uint8_t* pSuivante(eTable nTable, uint32_t& nPosition) override
    {
        // The table walks its entries in order from a cursor of its own: a walk that goes on
        // reads the next one at once, any other rank (an entry read again, as an addition tried
        // once more after the deletions) is walked to from the start.
        CTableOperations& T = Table(nTable);
        uint32_t& nRang = m_tabRangs[nTable];
        if (nPosition == 0 || nPosition != nRang)
        {
            nRang = 0;
            if (!T.bDebut())
                return nullptr;
            for (; nRang < nPosition; ++nRang)
            {
                if (T.pSuivant() == nullptr)
                    return nullptr;
            }
        }
        const uint8_t* p = T.pSuivant();
        if (p != nullptr)
        {
            ++nRang;
            ++nPosition;
        }
        return p;
    }

private:
    CTableOperations& Table(eTable nTable)
    {
        if (nTable == OPERATIONS)
            return m_pJournal->Operations();
        return nTable == CONFLITS ? m_pJournal->Conflits() : m_pJournal->Suppressions();
    }
    CJournalFichier* m_pJournal = nullptr;
    // The rank of the entry each table's cursor reads next.
    uint32_t m_tabRangs[3] = {};
};

// Replication files held by the drivers, let go whatever happens.
struct stLibereSynchro
{
    void operator()(CFichierSynchro* p) const
    {
        p->LibereTout();
        p->Ferme();
        p->Libere();
    }
};
struct stLibereEchange
{
    void operator()(CFichierEchange* p) const { p->Libere(); }
};
using PtrSynchro = std::unique_ptr<CFichierSynchro, stLibereSynchro>;
using PtrEchange = std::unique_ptr<CFichierEchange, stLibereEchange>;

// A new file object with its reference; empty with error 180023 and the tag when not made.
template <typename P> P pNouveau(CComposanteReplication& Composante, const char16_t* pszTag)
{
    auto* p = new typename P::element_type(&Composante);
    if (p == nullptr)
    {
        Composante.Echec(pszTag, ERREUR_RPL_INTERNE);
        return P();
    }
    p->AjouteReference();
    return P(p);
}
PtrSynchro pNouveauSynchro(CComposanteReplication& Composante, const char16_t* pszTag)
{
    return pNouveau<PtrSynchro>(Composante, pszTag);
}
PtrEchange pNouvelEchange(CComposanteReplication& Composante, const char16_t* pszTag)
{
    return pNouveau<PtrEchange>(Composante, pszTag);
}

// Collecting: the oldest generation of the current file against the data, into the exchange's
// entries and the last generation of the next file.
class CSourceCollecteSynchro final : public ISourceCollecte
{
public:
    CSourceCollecteSynchro(CComposanteReplication& Composante, CFichierSynchro& Courant,
                           CFichierSynchro& Suivant, CFichierEchange& Echange)
        : m_Composante(Composante), m_Courant(Courant), m_Echange(Echange),
          m_pAncienne(Courant.pGetGeneration(0)),
          m_pNouvelle(Suivant.pGetGeneration(Suivant.nGetNbGenerations() - 1))
    {
    }
    int32_t nGetNbFichiers() override { return m_Courant.nGetNbDescriptions(); }
    const char16_t* pszFichier(int32_t i) override
    {
        return m_Courant.pGetDescription(i)->sGetFichier().pszGet();
    }
    bool bPrepare(int32_t i, stFichierCollecte& Fichier) override
    {
        CJeuOperations* pInstantane = m_pAncienne->pGetJeu(i);
        if (!pInstantane->bCharge() || !m_Echange.bChoisitEntreeEcriture(i))
            return false;
        m_tabRecents.Libere();
        for (int32_t g = 1; g < m_Courant.nGetNbGenerations(); ++g)
        {
            CJeuOperations* pRecent = m_Courant.pGetGeneration(g)->pGetJeu(i);
            if (!pRecent->bCharge())
                return false;
            if (m_tabRecents.nAjoute(pRecent) == 0)
            {
                m_Composante.Echec(u"FJ1325", ERREUR_RPL_MEMOIRE);
                return false;
            }
        }
        CJournalFichier* pJournal = m_Echange.pGetEntree(i);
        m_Entree.Lie(pJournal);
        Fichier = {m_Courant.pGetDescription(i), pInstantane, m_pNouvelle->pGetJeu(i), pJournal,
                   &m_Entree};
        Fichier.ppRecents = m_tabRecents.pDebut();
        Fichier.nRecents = m_tabRecents.nGetNombre();
        return true;
    }
    bool bTermine(int32_t, stFichierCollecte& Fichier) override
    {
        // The kept snapshots were saved into the next file before: only their data goes.
        const bool bFait = Fichier.pNouveau->bSauve();
        Fichier.pInstantane->LibereDonnees();
        for (int32_t i = 0; i < m_tabRecents.nGetNombre(); ++i)
            m_tabRecents[i]->LibereDonnees();
        m_tabRecents.Libere();
        return bFait;
    }

private:
    CComposanteReplication& m_Composante;
    CFichierSynchro& m_Courant;
    CFichierEchange& m_Echange;
    CGenerationSynchro* m_pAncienne;
    CGenerationSynchro* m_pNouvelle;
    CEntreeJournal m_Entree;
    CXTableauType<CJeuOperations*> m_tabRecents{1, 30};
};

// Applying: the exchange's entries, by description index, into the sets of every generation the
// next file keeps.
class CSourceApplicationSynchro final : public ISourceApplication
{
public:
    // pCourant: the synchronisation file the next one is made from (none in a first
    // synchronisation), whose generations before the acknowledged sequence it drops.
    CSourceApplicationSynchro(CComposanteReplication& Composante, CFichierSynchro& Suivant,
                              CFichierEchange& Echange, CFichierSynchro* pCourant)
        : m_Composante(Composante), m_Suivant(Suivant), m_Echange(Echange), m_pCourant(pCourant)
    {
    }
    int32_t nGetNbFichiers() override { return m_Suivant.nGetNbDescriptions(); }
    bool bEntree(int32_t d, CDescriptionFichier*& pDescription, IEntreeEchange*& pEntree) override
    {
        const int32_t nEntree = m_Echange.nChercheEntree(d);
        if (nEntree < 0)
        {
            m_Composante.Echec(u"FJ1215", ERREUR_RPL_INCOHERENT);
            return false;
        }
        if (!m_Echange.bChoisitEntreeLecture(nEntree))
            return false;
        CJournalFichier* pJournal = m_Echange.pGetEntreeCourante();
        m_Entree.Lie(pJournal);
        pDescription = pJournal;
        pEntree = &m_Entree;
        return true;
    }
    bool bChargeJeux(int32_t d, CXTableauType<CJeuOperations*>& tabJeux) override
    {
        for (int32_t i = 0; i < m_Suivant.nGetNbGenerations(); ++i)
        {
            CJeuOperations* pJeu = m_Suivant.pGetGeneration(i)->pGetJeu(d);
            // A snapshot that cannot be loaded would be saved empty: the partner's records in it
            // would then be lost for the next exchange.
            if (!pJeu->bCharge())
                return false;
            if (tabJeux.nAjoute(pJeu) == 0)
            {
                m_Composante.Echec(u"FJ1220", ERREUR_RPL_MEMOIRE);
                return false;
            }
        }
        return true;
    }
    bool bChargeAcquittes(int32_t d, CXTableauType<CJeuOperations*>& tabJeux) override
    {
        const int32_t nAcquittee = m_Echange.nGetSequenceAcquittee();
        for (int32_t i = 0; m_pCourant != nullptr && i < m_pCourant->nGetNbGenerations(); ++i)
        {
            CGenerationSynchro* pGeneration = m_pCourant->pGetGeneration(i);
            if (pGeneration == nullptr || pGeneration->nGetSequence() >= nAcquittee)
                continue;
            CJeuOperations* pJeu = pGeneration->pGetJeu(d);
            if (pJeu == nullptr || !pJeu->bCharge())
                return false;
            if (tabJeux.nAjoute(pJeu) == 0)
            {
                m_Composante.Echec(u"FJ1221", ERREUR_RPL_MEMOIRE);
                return false;
            }
        }
        return true;
    }
    int32_t nGetNbGardesAcquittees() override
    {
        const int32_t nAcquittee = m_Echange.nGetSequenceAcquittee();
        int32_t n = 0;
        for (int32_t i = 0; m_pCourant != nullptr && i < m_Suivant.nGetNbGenerations(); ++i)
        {
            const CGenerationSynchro* pGeneration = m_Suivant.pGetGeneration(i);
            if (pGeneration == nullptr || pGeneration->nGetSequence() > nAcquittee)
                break;
            ++n;
        }
        return n;
    }
    bool bSauveJeux(int32_t, CXTableauType<CJeuOperations*>& tabJeux) override
    {
        for (int32_t i = 0; i < tabJeux.nGetNombre(); ++i)
        {
            if (!tabJeux[i]->bSauve())
                return false;
        }
        return true;
    }
    void Termine() override
    {
        m_Echange.bChoisitEntreeLecture(-1);
        m_Echange.ReinitialiseTables();
    }

private:
    CComposanteReplication& m_Composante;
    CFichierSynchro& m_Suivant;
    CFichierEchange& m_Echange;
    CFichierSynchro* m_pCourant;
    CEntreeJournal m_Entree;
};

// The outcome of a driver: the new synchronisation file is complete, and the files it replaces,
// which go only once the description names the new file.
struct stResultat
{
    bool bComplet = false;
    // An exchange delivered again: nothing written, the description as it was.
    bool bRepete = false;
    CXChaineW sSynchro;
    CXChaineW tabSupprimes[2];
    const char16_t* tabTags[2] = {};
    // A finished exchange under its provisional name, and the name it takes.
    CXChaineW sProvisoire;
    CXChaineW sEchange;

    void Supprimera(int32_t i, const CXChaineW& sChemin, const char16_t* pszTag)
    {
        tabSupprimes[i] = sChemin;
        tabTags[i] = pszTag;
    }
    // The exchange takes its name only once the description names the synchronisation file
    // that holds its generation: a partner that applied it acknowledges a sequence that file
    // knows, whatever stopped the run before.
    bool bNommeEchange(CComposanteReplication& C)
    {
        if (sProvisoire.bEstVide())
            return true;
        if (!MoveFileExW(sProvisoire.pszGet(), sEchange.pszGet(), MOVEFILE_REPLACE_EXISTING))
        {
            C.Echec(u"FSA856", ERREUR_RPL_CREATION, sEchange.pszGet());
            return false;
        }
        sProvisoire.Vide();
        return true;
    }
    // The description names the new file, the exchange takes its name, then the old files go:
    // the first deletion that fails keeps the next one's file (a synchronisation file's exchange
    // is not lost before it).
    bool bTermine(CComposanteReplication& C, CDescriptionReplica& Description,
                  const CXChaineW& sRepertoire)
    {
        if (!bComplet)
            return false;
        CXChaineW sChemin(sRepertoire);
        sChemin.Ajoute(sSynchro.pszGet());
        if (!bRepete && (!Description.SetFichiersSynchro(sChemin.pszGet()) || !bNommeEchange(C)))
            return false;
        for (int32_t i = 0; i < 2; ++i)
        {
            if (tabTags[i] != nullptr &&
                !C.bSupprimeFichierRPL(tabSupprimes[i].pszGet(), tabTags[i]))
                return false;
        }
        return true;
    }
};

// The policy and general procedure of the call, put back when it ends.
class CGardeProcedure
{
public:
    explicit CGardeProcedure(CComposanteReplication& Composante)
        : m_Composante(Composante), m_nPolitique(Composante.nGetPolitique()),
          m_nProcedure(Composante.nGetProcedureGenerale())
    {
    }
    ~CGardeProcedure()
    {
        m_Composante.SetPolitique(m_nPolitique);
        m_Composante.SetProcedureGenerale(m_nProcedure);
    }
    CGardeProcedure(const CGardeProcedure&) = delete;
    CGardeProcedure& operator=(const CGardeProcedure&) = delete;

private:
    CComposanteReplication& m_Composante;
    int32_t m_nPolitique;
    uintptr_t m_nProcedure;
};

bool bExtensionRPA(const CXChaineW& sChemin)
{
    const char16_t* psz = sChemin.pszGet();
    size_t n = 0;
    while (psz[n] != 0)
        ++n;
    return n >= 4 && psz[n - 4] == u'.' && psz[n - 3] == u'R' && psz[n - 2] == u'P' &&
           psz[n - 1] == u'A';
}

// Whether the description's file, read afresh, names the synchronisation file for the replica of
// that number; true when it cannot be read (nothing is then taken for not named).
bool bNommeSynchro(IXContexteTQ* pContexte, CDescriptionReplica& Description, int32_t nNumero,
                   const CXChaineW& sSynchro)
{
    auto* pErreur = new CXError;
    if (pErreur == nullptr)
        return true;
    pErreur->AjouteReference();
    bool bNomme = true;
    {
        CDescriptionMaitre Maitre(pContexte, pErreur);
        CDescriptionAbonne Abonne(pContexte, pErreur);
        CDescriptionReplica& Relue =
            Description.bEstMaitre() != 0 ? static_cast<CDescriptionReplica&>(Maitre) : Abonne;
        const bool bLue = Description.bEstMaitre() != 0
                              ? Maitre.bOuvre(Description.sGetChemin().pszGet())
                              : Abonne.bOuvre(Description.sGetChemin().pszGet());
        if (bLue && Relue.bEstNumero(nNumero))
            bNomme = bCheminsIdentiques(pszNomSynchroStocke(Relue.pGetFichiersSynchro()),
                                        sSynchro.pszGet());
    }
    pErreur->Libere();
    return bNomme;
}

// What an earlier run of the replica left (RestesReplica.h), removed just before an exchange
// received writes its first file: a refused exchange changes nothing, those files included (a
// subscriber recreated over the files it kept has its old synchronisation file there, which the
// recreated description does not name).
struct stRestes
{
    const CXChaineW& sRepertoire;
    const char16_t* pszNomFichier;
    bool bMaitre;
    const char16_t* pszSynchroNomme;
    const char16_t* pszDescription;

    void Supprime() const
    {
        SupprimeRestesReplica(sRepertoire, pszNomFichier, bMaitre, pszSynchroNomme, pszDescription);
    }
};

// The subscriber a description selected: for a master its entry, for a subscriber itself.
const CEntreeAbonneRPM* pEntreeCourante(CDescriptionMaitre& Maitre, const char16_t* pszNom,
                                        int32_t nNumero)
{
    const CEntreeAbonneRPM* p = pszNom != nullptr ? Maitre.pChercheNom(pszNom) : nullptr;
    return p != nullptr ? p : Maitre.pChercheNumero(nNumero);
}
} // namespace

// Builds an exchange from the synchronisation file the description names.
// The new generation takes the exchange's time, by which the partner acknowledges it.
static bool bTempsEchange(CFichierSynchro& Suivant, uint32_t nTemps)
{
    CGenerationSynchro* pGeneration = Suivant.pGetGeneration(Suivant.nGetNbGenerations() - 1);
    if (pGeneration != nullptr)
        pGeneration->SetSequence(pGeneration->nGetSequence(), nTemps);
    return pGeneration != nullptr;
}

static stResultat ConstruitEchange(CComposanteReplication& C, IXContexteTQ* pContexte,
                                   const CXChaineW& sRepertoire, const char16_t* pszSynchro,
                                   int32_t nNumero, CXChaineW& sEchange)
{
    stResultat R;
    PtrSynchro pCourant = pNouveauSynchro(C, u"FSA645");
    PtrEchange pEchange = pCourant ? pNouvelEchange(C, u"FSA658") : PtrEchange();
    PtrSynchro pSuivant = pEchange ? pNouveauSynchro(C, u"FSA675") : PtrSynchro();
    if (!pSuivant || !pCourant->bOuvreLecture(sRepertoire.pszGet(), pszSynchro, nNumero))
        return R;
    if (pCourant->nGetNbGenerations() == 0)
    {
        C.Echec(u"FSA846", ERREUR_RPL_SANS_GENERATION, pCourant->sGetChemin().pszGet());
        return R;
    }
    CXTableauType<CDescriptionFichier*> tabDescriptions{1, 30};
    const stOrigineEchange Origine{pCourant.get(),
                                   static_cast<uint32_t>(pCourant->nGetNumero()),
                                   pCourant->nGetCote(),
                                   pCourant->nGetSequenceSuivante(),
                                   pCourant->nGetSequenceAcquittee(),
                                   pCourant->nGetTempsAcquitte(),
                                   nullptr,
                                   pCourant->nGetNbDescriptions()};
    for (int32_t i = 0; i < Origine.nNbDescriptions; ++i)
    {
        if (tabDescriptions.nAjoute(pCourant->pGetDescription(i)) == 0)
        {
            C.Echec(u"FSA660", ERREUR_RPL_MEMOIRE);
            return R;
        }
    }
    stOrigineEchange OrigineComplete = Origine;
    OrigineComplete.ppDescriptions = tabDescriptions.pDebut();
    sEchange.Vide();
    if (!pEchange->bLieEcriture(&OrigineComplete) ||
        !pEchange->bCreeFichier(sRepertoire.pszGet(), sEchange))
        return R;
    const stSuiviEchange Suivi{pEchange.get(), pEchange->nGetSequence(), pEchange->nGetTemps(),
                               pEchange->nGetSequenceAcquittee()};
    // Every kept generation moves into the next file before the new snapshot is collected.
    if (!pSuivant->bCreeSuivant(sRepertoire.pszGet(), R.sSynchro, pCourant.get(),
                                ETAT_SYNCHRO_SOURCE, &Suivi) ||
        !pSuivant->bAjouteGeneration() || !bTempsEchange(*pSuivant, pEchange->nGetTemps()) ||
        !pSuivant->bSauveEntete() || !pSuivant->bSauveTout(SAUVE_CHARGE | SAUVE_ECRIT, -1))
        return R;
    CSourceCollecteSynchro Source(C, *pCourant, *pSuivant, *pEchange);
    CCollecteOperations Collecte(C, pContexte, pCourant->nGetCote() != 0);
    if (!Collecte.bCollecte(Source) || !pSuivant->bSauveEntete() ||
        !pEchange->bTermineEcriture(&R.sProvisoire))
        return R;
    sEchange = pEchange->sGetChemin();
    R.sEchange = sEchange;
    R.bComplet = true;
    R.Supprimera(0, pCourant->sGetChemin(), u"FSA858");
    return R;
}

bool CComposanteReplication::bCreeReplicaTransportable(const char16_t* pszDescription,
                                                       const char16_t* pszNom,
                                                       const char16_t* pszProcedure)
{
    IXContexteTQ* pContexte = pGetContexteTQ();
    if (pContexte == nullptr)
        return false;
    CGardeProcedure Garde(*this);
    if (pszProcedure != nullptr && pszProcedure[0] != 0)
    {
        uintptr_t nProcedure = 0;
        int32_t bTrouve = 0;
        IXVM* pHote = pVM();
        if (pHote == nullptr ||
            pHote->bTrouveProcedure(pszProcedure, 0, &nProcedure, m_pErreur, &bTrouve) == 0)
            return false;
        SetProcedureGenerale(bTrouve != 0 ? nProcedure : 0);
        if (m_nProcedureGenerale != 0)
            m_nPolitique = POLITIQUE_PROCEDURE;
    }
    CDescriptionMaitre Maitre(pContexte, m_pErreur);
    CDescriptionAbonne Abonne(pContexte, m_pErreur);
    CDescriptionReplica* pDescription = &Maitre;
    if (!Maitre.bOuvre(pszDescription))
    {
        if (CXChaineW(pszDescription).bFinitParSansCasse(u".RPM") || !Abonne.bOuvre(pszDescription))
            return false;
        pDescription = &Abonne;
    }
    if (m_nMode != MODE_RPL_HETEROGENE)
        return false;
    const bool bMaitre = pDescription->bEstMaitre() != 0;
    if (pszNom == nullptr || pszNom[0] == 0)
    {
        Echec(u"CRPL2930", ERREUR_RPL_REPLICA_TRANSPORTABLE, u"");
        return false;
    }
    if (!pDescription->bEstNom(pszNom))
    {
        if (bMaitre)
            Echec(u"CRPL2935", ERREUR_RPL_ABONNE_INCONNU, pszNom);
        else
            Echec(u"CRPL2937", ERREUR_RPL_REPLICA_TRANSPORTABLE, pszNom);
        return false;
    }
    int32_t nNumero = pDescription->nGetNumero();
    CXChaineW sNom(pDescription->pGetNom());
    if (bMaitre)
    {
        const CEntreeAbonneRPM* pEntree =
            pEntreeCourante(Maitre, pszNom, static_cast<int32_t>(nTexteVersEntier8(pszNom)));
        nNumero = pEntree->nNumero;
        sNom = pEntree->sNom;
    }
    const CXChaineW sRepertoire = sRepertoireDescription(pDescription->sGetChemin().pszGet());
    if (!bSetNomReplica(sNom.pszGet()))
    {
        Echec(u"CRPL2940", ERREUR_RPL_MEMOIRE);
        return false;
    }
    CXChaineW sEchange;
    stResultat R;
    const char16_t* pszSynchro = pszNomSynchroStocke(pDescription->pGetFichiersSynchro());
    const CXChaineW sCourant(pszSynchro);
    // The partner would take an exchange the restored side makes for one of its own. Refused,
    // the run changes nothing, an earlier run's leftovers included.
    const bool bRefuse =
        bRestauree(sCheminRestauration(sRepertoire, m_sNomReplicaFichier.pszGet(), bMaitre));
    if (!bRefuse)
        SupprimeRestesReplica(sRepertoire, m_sNomReplicaFichier.pszGet(), bMaitre, pszSynchro,
                              pDescription->sGetChemin().pszGet());
    if (bRefuse)
        EchecRestauree(*this, u"CRPL2945", sNom.pszGet());
    else if (m_Liaisons.bPrepareCibles(pContexte))
    {
        SetDernierEchange(u"");
        R = ConstruitEchange(*this, pContexte, sRepertoire, pszSynchro, nNumero, sEchange);
    }
    VideNomReplica();
    m_Liaisons.LibereCibles();
    const bool bFait = R.bTermine(*this, *pDescription, sRepertoire);
    // A run that failed leaves none of its files, unless the description names its new
    // synchronisation file already (a key written after it failed): the exchange removed itself
    // when it was not whole, the next synchronisation file goes here (never the current one).
    const bool bGarde =
        bFait || (R.bComplet && bNommeSynchro(pContexte, *pDescription, nNumero, R.sSynchro));
    if (bGarde && !bFait)
        R.bNommeEchange(*this);
    if (!bGarde)
    {
        if (!R.sProvisoire.bEstVide())
            bSupprimeFichier(R.sProvisoire.pszGet(), nullptr);
        else if (R.bComplet)
            bSupprimeFichier(sEchange.pszGet(), nullptr);
        if (!R.sSynchro.bEstVide() && !bCheminsIdentiques(R.sSynchro.pszGet(), sCourant.pszGet()))
        {
            CXChaineW sSuivant(sRepertoire);
            sSuivant.Ajoute(R.sSynchro.pszGet());
            bSupprimeFichier(sSuivant.pszGet(), nullptr);
        }
    }
    SetDernierEchange(R.bComplet && bGarde && R.sProvisoire.bEstVide() ? sEchange.pszGet() : u"");
    return bFait;
}

bool bAppliqueEchange(CComposanteReplication& C, IXContexteTQ* pContexte, CFichierSynchro& Suivant,
                      CFichierEchange& Echange, bool bRecree, CFichierSynchro* pCourant)
{
    // Everything is read and checked before anything is written: an exchange or a
    // synchronisation file damaged in a later entry or block changes no record.
    if (!bVerifieEchange(C, pContexte, Suivant, Echange))
        return false;
    // The generations the exchange acknowledges are read while applying too.
    for (int32_t g = 0; pCourant != nullptr && g < pCourant->nGetNbGenerations(); ++g)
    {
        CGenerationSynchro* pGeneration = pCourant->pGetGeneration(g);
        if (pGeneration == nullptr ||
            pGeneration->nGetSequence() >= Echange.nGetSequenceAcquittee())
            continue;
        for (int32_t d = 0; d < pCourant->nGetNbDescriptions(); ++d)
        {
            if (!pGeneration->pGetJeu(d)->bVerifie())
                return false;
        }
    }
    CSourceApplicationSynchro Source(C, Suivant, Echange, pCourant);
    CApplicationEchange Application(C, pContexte, Echange.nGetCote() != 0,
                                    Echange.nGetTempsAcquitte(), Echange.nGetTemps());
    Application.SetAbonneRecree(bRecree);
    return Application.bApplique(Source, Echange.nTotalOperations()) && Suivant.bSauveEntete();
}

// Refuses an exchange made before the subscriber was recreated, as older: nothing is written and
// no side is taken for a restored one.
static void AvantRecreation(CComposanteReplication& C, CFichierEchange& Echange,
                            const CXChaineW& sEchange, uint32_t nMessage,
                            const char16_t* pszEtiquette)
{
    C.pGetErreur()->SetErreurTexte(ERREUR_RPL_ECHANGE_ANCIEN, u"");
    C.pGetErreur()->InsereMessage(nMessage, sEchange.pszGet(), Echange.nGetSequence(),
                                  C.sGetNomReplica().pszGet());
    C.Etiquette(pszEtiquette);
}

// A received exchange applied over the current synchronisation file.
// nTempsRecree: the time of the master's file rebuilt when this subscriber was recreated (0 on the
// master and for a subscriber never recreated).
static stResultat SynchroComplete(CComposanteReplication& C, IXContexteTQ* pContexte,
                                  const CXChaineW& sRepertoire, const char16_t* pszSynchro,
                                  const CXChaineW& sEchange, int32_t nNumero,
                                  const CXChaineW& sRestauration, const char16_t* pszReplica,
                                  uint32_t nTempsRecree, const stRestes& Restes)
{
    stResultat R;
    PtrSynchro pCourant = pNouveauSynchro(C, u"FSA797");
    PtrEchange pEchange = pCourant ? pNouvelEchange(C, u"FSA808") : PtrEchange();
    PtrSynchro pSuivant = pEchange ? pNouveauSynchro(C, u"FSA821") : PtrSynchro();
    if (!pSuivant || !pCourant->bOuvreLecture(sRepertoire.pszGet(), pszSynchro, nNumero) ||
        !pEchange->bOuvreLecture(sEchange.pszGet(), u""))
        return R;
    const bool bEchangeA = pEchange->nGetCote() != 0;
    if (bEchangeA == (pCourant->nGetCote() != 0))
    {
        if (bEchangeA)
            C.Echec(u"FSA812", ERREUR_RPL_DEUX_ABONNES);
        else
            C.Echec(u"FSA814", ERREUR_RPL_MAUVAIS_COTE);
        return R;
    }
    // The partner numbers its exchanges upwards and the file keeps the sequence and time of the
    // last one applied. The same exchange delivered again changes nothing: it goes as an applied
    // one. One late after a newer one would bring back what that one replaced.
    const int32_t nSequence = pEchange->nGetSequence();
    const int32_t nAppliquee = pCourant->nGetSequenceAcquittee();
    if (nSequence == nAppliquee && pEchange->nGetTemps() == pCourant->nGetTempsAcquitte())
    {
        if (!pEchange->bFermeLecture())
            return R;
        R.bComplet = true;
        R.bRepete = true;
        R.Supprimera(1, pEchange->sGetChemin(), u"FSA970");
        return R;
    }
    if (nSequence < nAppliquee)
    {
        C.Echec(u"FSA816", ERREUR_RPL_ECHANGE_ANCIEN, sEchange.pszGet(), nSequence, nAppliquee);
        return R;
    }
    // One made before the exchange last applied from that side, acknowledging a generation this
    // side no longer keeps, comes from an earlier life of the replica: from before the subscriber
    // was recreated, the numbering starting again (sequence 0 acknowledged then is none kept
    // now). A time below alone is a clock put back (a handheld's after a flat battery): its
    // exchanges acknowledge what this side keeps, and go on. A master's file that took no
    // exchange of the subscriber yet holds the master's own time (the file made, or rebuilt when
    // the subscriber was recreated), which the subscriber's clock may pass: there the time the
    // exchange acknowledges, by the master's clock, tells one made before the file.
    const int32_t nAcquittee = pEchange->nGetSequenceAcquittee();
    const bool bAvant =
        pEchange->nGetTemps() < pCourant->nGetTempsAcquitte() ||
        (nAppliquee == 0 && pEchange->nGetTempsAcquitte() < pCourant->nGetTempsAcquitte());
    if (bAvant && (nAcquittee == 0 ||
                   !bAcquittementConnu(*pCourant, nAcquittee, pEchange->nGetTempsAcquitte())))
    {
        C.pGetErreur()->SetErreurTexte(ERREUR_RPL_ECHANGE_ANCIEN, u"");
        C.pGetErreur()->InsereMessage(MESSAGE_RPL_ANTERIEUR, sEchange.pszGet(), nSequence,
                                      nAppliquee);
        C.Etiquette(u"FSA818");
        return R;
    }
    // Made before the subscriber was recreated, by a side whose clock was put back since (the
    // time did not tell): it acknowledges sequence 0 of another master file than the rebuilt one,
    // or a sequence of the master's from before the rebuilt file, which numbers on from the one
    // it replaced. A side put back to a copy from before the recreation looks the same here; its
    // partner sees the restoration at the next exchange from this side.
    const uint32_t nTempsAcquitte = pEchange->nGetTempsAcquitte();
    if ((nAcquittee == 0 && nTempsRecree != 0 && nTempsAcquitte != nTempsRecree) ||
        (nAcquittee != 0 && nAcquittee <= pCourant->nGetSequenceRecree()))
    {
        AvantRecreation(C, *pEchange, sEchange, MESSAGE_RPL_FAIT_AVANT_RECREATION, u"FSA819");
        return R;
    }
    // Another exchange under the sequence applied, or one acknowledging an exchange this side
    // never made or no longer keeps: one of the two sides went back to older files. Applied,
    // what the restored side lost would never cross again while every call answered true.
    if (nSequence == nAppliquee || !bAcquittementConnu(*pCourant, pEchange->nGetSequenceAcquittee(),
                                                       pEchange->nGetTempsAcquitte()))
    {
        MarqueRestauree(sRestauration, sEchange.pszGet());
        EchecRestauree(C, u"FSA817", pszReplica);
        return R;
    }
    const stSuiviEchange Suivi{pEchange.get(), nSequence, pEchange->nGetTemps(),
                               pEchange->nGetSequenceAcquittee()};
    Restes.Supprime();
    if (!pSuivant->bCreeSuivant(sRepertoire.pszGet(), R.sSynchro, pCourant.get(),
                                ETAT_SYNCHRO_ECHANGE, &Suivi) ||
        !pSuivant->bSauveEntete())
        return R;
    if (!bAppliqueEchange(C, pContexte, *pSuivant, *pEchange, false, pCourant.get()) ||
        !pEchange->bFermeLecture())
        return R;
    R.bComplet = true;
    R.Supprimera(0, pCourant->sGetChemin(), u"FSA967");
    R.Supprimera(1, pEchange->sGetChemin(), u"FSA970");
    return R;
}

// The automatic identifiers an exchange entry brings, each with its record's key: every
// addition or change loaded into a view of the file, which writes nothing to the file.
static bool bIdentifiantsRecus(CComposanteReplication& C, IXContexteTQ* pContexte,
                               CJournalFichier& Entree,
                               CDescriptionFichier::IdentifiantsRecus& Recus)
{
    const char16_t* pszFichier = Entree.sGetFichier().pszGet();
    CXChaineW sVue;
    if (!bCreeVueTemporaire(C, pContexte, pszFichier, u"Verif", sVue))
    {
        EchecContexte(C, u"FSA603");
        return false;
    }
    CTableOperations& Table = Entree.Operations();
    bool bFait = true;
    for (const uint8_t* p = Table.bDebut() ? Table.pSuivant() : nullptr; bFait && p != nullptr;
         p = Table.pSuivant())
    {
        const uint8_t nType = p[4] & 0x0F;
        if (nType == OPERATION_AJOUT || nType == OPERATION_MODIFICATION ||
            nType == OPERATION_ETAT_2)
            bFait = Entree.bAjouteIdentifiantsRecus(p, CJeuOperations::nLongueur(p), sVue.pszGet(),
                                                    Recus);
    }
    if (pContexte->bSupprimeVue(sVue.pszGet()) == 0 && bFait)
    {
        EchecContexte(C, u"FSA604");
        return false;
    }
    return bFait;
}

// Records a subscriber's database numbered before its first exchange gave it a range hold
// identifiers the master's records may hold too: such a record could never cross either way,
// and the master's would be refused as a duplicate. The first exchange is refused, before
// anything is written, while a local record's identifier is one the exchange brings under
// another key, or lies outside the range the exchange brings without being brought by it.
// A record the exchange brings under its own key and identifier is the master's record
// (a database copied from the master's): the application finds it by its key.
static bool bSansIdentifiantLocal(CComposanteReplication& C, IXContexteTQ* pContexte,
                                  CFichierEchange& Echange)
{
    for (int32_t i = 0; i < Echange.nGetNbEntrees(); ++i)
    {
        if (!Echange.bChoisitEntreeLecture(i))
            return false;
        CJournalFichier* pEntree = Echange.pGetEntreeCourante();
        CDescriptionFichier::IdentifiantsRecus Recus;
        bool bHors = false;
        int64_t nIdentifiant = 0;
        if (pEntree == nullptr || !bIdentifiantsRecus(C, pContexte, *pEntree, Recus) ||
            !pEntree->bIdentifiantHorsPlage(Recus, bHors, nIdentifiant))
            return false;
        if (!bHors)
            continue;
        const std::string s = std::to_string(nIdentifiant);
        const std::u16string sIdentifiant(s.begin(), s.end());
        C.Echec(u"FSA605", ERREUR_RPL_IDENTIFIANTS_LOCAUX, pEntree->sGetFichier().pszGet(),
                sIdentifiant.c_str());
        return false;
    }
    // The application reads the entries again from the start.
    if (!Echange.bChoisitEntreeLecture(-1))
        return false;
    Echange.ReinitialiseTables();
    return true;
}

// Whether a recreated subscriber's first exchange is one the master made for it since: every
// exchange the master makes from the rebuilt synchronisation file before the subscriber answers
// acknowledges sequence 0 at that file's time, and none made before does (the same time, not a
// later one: the master's clock may have been put back since). Refused, one made before would be
// applied as the first and the master's first exchange refused after it, for good.
// nTempsRecree: the rebuilt file's time, 0 when the description does not give it.
static bool bPremierDepuisRecreation(CComposanteReplication& C, CFichierEchange& Echange,
                                     const CXChaineW& sEchange, uint32_t nTempsRecree)
{
    if (nTempsRecree == 0 ||
        (Echange.nGetSequenceAcquittee() == 0 && Echange.nGetTempsAcquitte() == nTempsRecree))
        return true;
    AvantRecreation(C, Echange, sEchange, MESSAGE_RPL_AVANT_RECREATION, u"FSA588");
    return false;
}

// A subscriber's first exchange: its synchronisation file is made from the exchange.
// bRecree: the subscriber was recreated from the master's entry, over the database it kept;
// nTempsRecree: the time the exchanges the master made for it since acknowledge.
static stResultat PremiereSynchro(CComposanteReplication& C, IXContexteTQ* pContexte,
                                  const CXChaineW& sRepertoire, const CXChaineW& sEchange,
                                  bool bRecree, uint32_t nTempsRecree, const stRestes& Restes)
{
    stResultat R;
    PtrEchange pEchange = pNouvelEchange(C, u"FSA577");
    PtrSynchro pSuivant = pEchange ? pNouveauSynchro(C, u"FSA592") : PtrSynchro();
    if (!pSuivant || !pEchange->bOuvreLecture(sEchange.pszGet(), u""))
        return R;
    if (pEchange->nGetCote() != 0)
    {
        C.Echec(u"FSA586", ERREUR_RPL_MAUVAIS_COTE);
        return R;
    }
    if (!bPremierDepuisRecreation(C, *pEchange, sEchange, nTempsRecree))
        return R;
    CXTableauType<CDescriptionFichier*> tabEntrees{1, 30};
    for (int32_t i = 0; i < pEchange->nGetNbEntrees(); ++i)
    {
        if (tabEntrees.nAjoute(pEchange->pGetEntree(i)) == 0)
        {
            C.Echec(u"FSA600", ERREUR_RPL_MEMOIRE);
            return R;
        }
    }
    // The exchange is checked before the identifier ranges it brings are given to the files.
    // A recreated subscriber's records are the replica's: the master's (held there still,
    // deleted or re-keyed since) and its own, numbered in its range.
    if (!bVerifieEchange(C, pContexte, *pSuivant, *pEchange) ||
        (!bRecree && !bSansIdentifiantLocal(C, pContexte, *pEchange)))
        return R;
    const stSuiviEchange Suivi{pEchange.get(), pEchange->nGetSequence(), pEchange->nGetTemps(),
                               pEchange->nGetSequenceAcquittee()};
    Restes.Supprime();
    if (!pSuivant->bCreeDepuisEchange(&Suivi, static_cast<int32_t>(pEchange->nGetAbonne()),
                                      pEchange->nGetCote(), tabEntrees.pDebut(),
                                      tabEntrees.nGetNombre(), sRepertoire.pszGet(), R.sSynchro))
        return R;
    if (!pSuivant->bAjouteGeneration() || !pSuivant->bSauveEntete())
        return R;
    if (!bAppliqueEchange(C, pContexte, *pSuivant, *pEchange, bRecree) ||
        !pEchange->bFermeLecture())
        return R;
    R.bComplet = true;
    R.Supprimera(0, pEchange->sGetChemin(), u"FSA742");
    return R;
}

bool CComposanteReplication::bSynchroniseReplica(const char16_t* pszChemin1,
                                                 const char16_t* pszChemin2, int32_t nSens,
                                                 const char16_t* pszProcedure,
                                                 const int32_t* pnPolitique)
{
    IXContexteTQ* pContexte = pGetContexteTQ();
    if (pContexte == nullptr)
        return false;
    CGardeProcedure Garde(*this);
    uintptr_t nProcedure = 0;
    if (pszProcedure != nullptr && pszProcedure[0] != 0)
    {
        int32_t bTrouve = 0;
        IXVM* pHote = pVM();
        if (pHote == nullptr ||
            pHote->bTrouveProcedure(pszProcedure, 0, &nProcedure, m_pErreur, &bTrouve) == 0)
            return false;
        if (bTrouve == 0)
            nProcedure = 0;
    }
    if (pnPolitique != nullptr)
        m_nPolitique = *pnPolitique;
    if (m_nMode != MODE_RPL_HETEROGENE)
        return false;
    EffaceAvertissements();
    SetProcedureGenerale(nProcedure);
    if (nProcedure != 0)
        m_nPolitique = POLITIQUE_PROCEDURE;

    CDescriptionMaitre Maitre(pContexte, m_pErreur);
    CDescriptionAbonne Abonne(pContexte, m_pErreur);
    CDescriptionReplica* pDescription = nullptr;
    CXChaineW sEchange;
    if (nSens == SENS_VERS_MAITRE)
    {
        if (!Maitre.bOuvre(pszChemin1))
            return false;
        pDescription = &Maitre;
        sEchange = pszChemin2;
    }
    else if (nSens == SENS_VERS_ABONNE)
    {
        if (!Abonne.bOuvre(pszChemin2))
            return false;
        pDescription = &Abonne;
        sEchange = pszChemin1;
    }
    else
    {
        Echec(u"CRPL3005", ERREUR_RPL_SENS, nSens);
        return false;
    }
    const CXChaineW sRepertoire = sRepertoireDescription(pDescription->sGetChemin().pszGet());
    if (!bExtensionRPA(sEchange))
    {
        Echec(u"CRPL3010", ERREUR_RPL_EXTENSION_RPA, sEchange.pszGet());
        return false;
    }
    int32_t nNumero = 0;
    {
        PtrEchange pEntete = pNouvelEchange(*this, u"CRPL3015");
        if (!pEntete || !pEntete->bOuvreLecture(sEchange.pszGet(), u""))
            return false;
        nNumero = static_cast<int32_t>(pEntete->nGetAbonne());
        pEntete->bFermeLecture();
    }
    CXChaineW sNumero;
    sNumero.Formate(u"%d", nNumero);
    if (!pDescription->bEstNumero(nNumero))
    {
        Echec(u"CRPL3020", ERREUR_RPL_ABONNE_INCONNU, sNumero.pszGet());
        return false;
    }
    CXChaineW sNom(pDescription->pGetNom());
    if (nSens == SENS_VERS_MAITRE)
        sNom = Maitre.pChercheNumero(nNumero)->sNom;
    if (!bSetNomReplica(sNom.pszGet()))
    {
        Echec(u"CRPL3025", ERREUR_RPL_MEMOIRE);
        return false;
    }
    const char16_t* pszSynchro = pszNomSynchroStocke(pDescription->pGetFichiersSynchro());
    const CXChaineW sDescription = pDescription->sGetChemin();
    const stRestes Restes{sRepertoire, m_sNomReplicaFichier.pszGet(), nSens == SENS_VERS_MAITRE,
                          pszSynchro, sDescription.pszGet()};
    const CXChaineW sRestauration =
        sCheminRestauration(sRepertoire, m_sNomReplicaFichier.pszGet(), nSens == SENS_VERS_MAITRE);
    const bool bPremiere = pszSynchro[0] == 0;
    stResultat R;
    if (!bPremiere && bRestauree(sRestauration))
        EchecRestauree(*this, u"CRPL3028", sNom.pszGet());
    else if (pszSynchro[0] != 0)
        R = SynchroComplete(*this, pContexte, sRepertoire, pszSynchro, sEchange, nNumero,
                            sRestauration, sNom.pszGet(),
                            nSens == SENS_VERS_ABONNE ? Abonne.nGetTempsRecree() : 0, Restes);
    else if (nSens == SENS_VERS_ABONNE)
        // A subscriber that saw its pair restored took exchanges before, also when the
        // master, put back further, knew of none when it recreated it.
        R = PremiereSynchro(*this, pContexte, sRepertoire, sEchange,
                            Abonne.bEstRecree() || bRestauree(sRestauration),
                            Abonne.nGetTempsRecree(), Restes);
    else
        // The master has no synchronisation file for this subscriber: nothing could be applied.
        Echec(u"CRPL3030", ERREUR_RPL_ABONNE_INCONNU, sNumero.pszGet());
    VideNomReplica();
    // The new file is complete: the description names it even when a deletion fails after.
    if (!R.bTermine(*this, *pDescription, sRepertoire))
        return false;
    // A first exchange starts the subscriber afresh, from the description recreated for it.
    if (bPremiere)
        OublieRestauration(sRestauration);
    if (m_nNiveauAvertissement == NIVEAU_AVERTISSEMENT)
    {
        *m_pErreur = *m_pAvertissements;
        return false;
    }
    return true;
}
