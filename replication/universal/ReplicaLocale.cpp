// A universal replica working on the device (modes 1 and 2): the database context of the master
// that the host builds on request, the managed contexts, the first synchronisation and the
// synchronisations through moveable replicas, and the slots that run one engine step with the
// master's context.
#include "CComposanteReplication.h"
#include "CFichierIniHote.h"
#include "CReplicaUniverselle.h"
#include "ContexteInstalle.h"
#include "ErreursRPL.h"
#include "IXFichierParametres.h"
#include "ObjetsHoteRPL.h"
#include "ReglagesUniversels.h"

#include <runtime/errors/CXError.h>
#include <runtime/files/Chemins.h>
#include <runtime/frame/ModuleComposante.h>

namespace
{
// Slot 96's description of a managed context: every file of the analysis.
constexpr int32_t ANALYSE_VALEUR_1 = 1031;
constexpr int32_t ANALYSE_VALEUR_2 = 1020;
// Slot 219's fixed argument.
constexpr int32_t CONNEXION_GENRE = 3;

// A host object of the factory given back when the work is done.
class CGestionnaireTenu
{
public:
    // Takes ownership of what pObjetHote returns, possibly null, and calls Libere once on
    // destruction. Copying is deleted so the release cannot run twice.
    explicit CGestionnaireTenu(void* p) : m_p(static_cast<IXGestionnaireTQ*>(p)) {}
    ~CGestionnaireTenu()
    {
        if (m_p != nullptr)
            m_p->Libere();
    }
    CGestionnaireTenu(const CGestionnaireTenu&) = delete;
    CGestionnaireTenu& operator=(const CGestionnaireTenu&) = delete;
    IXGestionnaireTQ* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    IXGestionnaireTQ* m_p;
};
} // namespace

// Every named object goes through factory slot 7 with 7 as its second argument. A null result
// leaves the factory's error in pErreur.
void* CReplicaUniverselle::pObjetHote(int32_t nCode, const char16_t* pszNom, CXError* pErreur)
{
    IXFabriqueHote* pFabrique = gstModule.ValeursHote.pFabriqueHote;
    if (pFabrique == nullptr)
    {
        // A host without factory builds no context: the work cannot be done here.
        if (pErreur != nullptr)
            pErreur->SetErreur(ERREUR_RPL_INTERNE);
        return nullptr;
    }
    return pFabrique->pCreeObjet(nCode, 7, pszNom, pErreur);
}

// The context's last error is copied into the component before release, because it is read through
// the context. pContexte must not be null.
void CReplicaUniverselle::EchecContexte(IXContexteTQ* pContexte)
{
    if (CXError* pDerniere = pContexte->pGetDerniereErreur(); pDerniere != nullptr)
        m_pComposante->pGetErreur()->Copie(*pDerniere);
    pContexte->Libere();
}

// A file on a connection gets its password through bMotDePasseFichier and passes the connection
// name as the third argument. A local file passes its password there instead. An empty password
// skips the separate call.
bool CReplicaUniverselle::bDeclareFichier(IXContexteTQ* pContexte, stFichierUniversel& Fichier)
{
    const CXChaineW& sChemin =
        sCheminCompletFichier(Fichier, m_Description.m_sRepertoireDonnees.pszGet());
    if (Fichier.pConnexion != nullptr)
    {
        if (!Fichier.sMotDePasse.bEstVide() &&
            pContexte->bMotDePasseFichier(Fichier.sNomLogique.pszGet(),
                                          Fichier.sMotDePasse.pszGet()) == 0)
            return false;
        return pContexte->bDeclareFichier(sChemin.pszGet(), Fichier.sNomLogique.pszGet(),
                                          Fichier.pConnexion->sNom.pszGet()) != 0;
    }
    // Without a data directory or a physical path, the full path would hold no directory, so the
    // file is refused with the component's own error.
    if (m_Description.m_sRepertoireDonnees.bEstVide() && Fichier.sChemin.bEstVide())
    {
        m_pComposante->SetErreur(ERREUR_RPL_FICHIER_SANS_CHEMIN, Fichier.sNomLogique.pszGet());
        return false;
    }
    return pContexte->bDeclareFichier(sChemin.pszGet(), Fichier.sNomLogique.pszGet(),
                                      Fichier.sMotDePasse.pszGet()) != 0;
}

// The context is filled in one of three ways. A settings object that loads is completed and
// attached through the host manager. Without a settings object, the description's connections and
// files are declared directly. A settings object that cannot be loaded declares nothing. Filters
// are applied in all three cases, and any failure releases the context and returns null.
IXContexteTQ* CReplicaUniverselle::pConstruitContexte(IXFichierParametres* pReglages)
{
    CXError* pErreur = m_pComposante->pGetErreur();
    auto* pContexte =
        static_cast<IXContexteTQ*>(pObjetHote(CODE_CONTEXTE_ETENDU, u"TQContextExtended", pErreur));
    if (pContexte == nullptr)
        return nullptr;
    FormeFiltres();

    // From the host's settings file completed with the description's connections and files; a
    // file that cannot be read declares nothing.
    CFichierIniHote* pIni = nullptr;
    if (pReglages != nullptr)
    {
        pIni = new CFichierIniHote(pReglages);
        if (pIni == nullptr)
        {
            m_pComposante->SetErreur(ERREUR_RPL_MEMOIRE);
            pContexte->Libere();
            return nullptr;
        }
        if (!pIni->bCharge())
        {
            delete pIni;
            pIni = nullptr;
        }
    }
    if (pIni != nullptr)
    {
        // Attaching is tried only when the section could be completed. The manager is released at
        // the end of this block, before the copy is deleted.
        bool bAttache = bCompleteSectionMaitre(m_Description, *pIni, pReglages, pErreur);
        if (bAttache)
        {
            CGestionnaireTenu Gestionnaire(pObjetHote(CODE_GESTIONNAIRE_TQ, u"TQManager", pErreur));
            bAttache =
                Gestionnaire && Gestionnaire->bAttache(pIni->pGetInterface(), pErreur, pContexte,
                                                       OPTIONS_CONTEXTE_MAITRE) != 0;
        }
        // The copy is deleted on both outcomes. On failure, the error is the one filled by
        // bCompleteSectionMaitre, the factory or the manager.
        delete pIni;
        if (!bAttache)
        {
            pContexte->Libere();
            return nullptr;
        }
    }
    else if (pReglages == nullptr)
    {
        for (int32_t i = 0; i < m_Description.nGetNombreConnexions(); ++i)
        {
            const stConnexionUniverselle* p = m_Description.pConnexion(i);
            // CONNEXION_GENRE is passed for every connection, with sSource as the source and sBase
            // as the database.
            if (pContexte->bDecritConnexion(
                    p->sNom.pszGet(), p->sUtilisateur.pszGet(), p->sMotDePasse.pszGet(),
                    p->sSource.pszGet(), p->sBase.pszGet(), p->sFournisseur.pszGet(),
                    CONNEXION_GENRE, p->sInfoEtendue.pszGet(), p->nOptions) == 0)
            {
                EchecContexte(pContexte);
                return nullptr;
            }
        }
        for (int32_t i = 0; i < m_Description.nGetNombreFichiers(); ++i)
        {
            if (!bDeclareFichier(pContexte, *m_Description.pFichier(i)))
            {
                // A file without connection nor path has its own error already.
                if (pErreur->nGetIdErreur() == ERREUR_RPL_FICHIER_SANS_CHEMIN)
                    pContexte->Libere();
                else
                    EchecContexte(pContexte);
                return nullptr;
            }
        }
    }

    for (int32_t i = 0; i < m_Description.nGetNombreFichiers(); ++i)
    {
        const stFichierUniversel* pFichier = m_Description.pFichier(i);
        // Files with no filter in force are skipped.
        if (pFichier->sFiltreEnVigueur.bEstVide())
            continue;
        char16_t* pszSortie = nullptr;
        const bool bFiltre = pContexte->bFiltre(&pszSortie, pFichier->sNomLogique.pszGet(),
                                                pFichier->sFiltreEnVigueur.pszGet()) != 0;
        // The output text is released whether or not the filter succeeded, and before the failure
        // path runs.
        pContexte->LibereTexte(&pszSortie);
        if (!bFiltre)
        {
            EchecContexte(pContexte);
            return nullptr;
        }
    }
    return pContexte;
}

IXContexteTQ* CReplicaUniverselle::pContexteGere(IXFichierParametres* pReglages, int32_t nOptions,
                                                 const char16_t* pszValeur1,
                                                 const char16_t* pszValeur2, CXError* pErreur)
{
    // The manager is requested before the context. Its holder releases it on every return,
    // including success, where only the context goes back to the caller.
    CGestionnaireTenu Gestionnaire(pObjetHote(CODE_GESTIONNAIRE_TQ, u"TQManager", pErreur));
    if (!Gestionnaire)
        return nullptr;
    auto* pContexte =
        static_cast<IXContexteTQ*>(pObjetHote(CODE_CONTEXTE_ETENDU, u"TQContextExtended", pErreur));
    if (pContexte == nullptr)
        return nullptr;
    int32_t nSortie = 0;
    // The analysis is described first, the two values follow only when OPTION_CONTEXTE_VALEURS is
    // set, and attaching comes last. The && chain stops at the first step that returns 0.
    const bool bConstruit =
        pContexte->bDecritAnalyse(&nSortie, u"*", ANALYSE_VALEUR_1, ANALYSE_VALEUR_2) != 0 &&
        ((nOptions & OPTION_CONTEXTE_VALEURS) == 0 ||
         pContexte->bDeuxValeurs(pszValeur1, pszValeur2) != 0) &&
        Gestionnaire->bAttache(pReglages, pErreur, pContexte, nOptions) != 0;
    if (bConstruit)
        return pContexte;
    // The context's error is copied only when it exists, the caller gave an error object, and its
    // level is other than none.
    if (CXError* pDerniere = pContexte->pGetDerniereErreur();
        pDerniere != nullptr && pErreur != nullptr &&
        pDerniere->nGetNiveau() != NIVEAU_AUCUNE_ERREUR)
        pErreur->Copie(*pDerniere);
    pContexte->Libere();
    return nullptr;
}

bool CReplicaUniverselle::bPremiereSynchroLocale(IXFichierParametres* pReglages)
{
    // Four steps are announced, matching the four step messages below.
    Progression(0, 4);
    Progression(1, PROGRESSION_CONTEXTE);
    IXContexteTQ* pMaitre = pConstruitContexte(pReglages);
    if (pMaitre == nullptr)
        return false;
    CXChaineW sFichier;
    bool bFait = false;
    {
        // The master context is installed only for the descriptions and the master replica. It is
        // uninstalled when the block ends, before the subscriber synchronises from sFichier.
        CContexteInstalle Installe(*m_pComposante, pMaitre);
        Progression(1, PROGRESSION_DESCRIPTIONS);
        if (bDescriptionsLocales(m_Description.m_sNom.pszGet()))
        {
            Progression(1, PROGRESSION_REPLICA_MAITRE);
            bFait = bAppliqueLiaisonsEtReglages() && bReplicaTransportable(true, sFichier);
        }
    }
    if (bFait)
    {
        Progression(1, PROGRESSION_SYNCHRO_ABONNE);
        bFait = bAppliqueLiaisonsEtReglages() && bSynchroniseDepuis(false, sFichier.pszGet());
    }
    // The master context is released on every path once pConstruitContexte has succeeded.
    pMaitre->Libere();
    return bFait;
}

bool CReplicaUniverselle::bSynchroniseLocale(IXFichierParametres* pReglages)
{
    // Five steps: context, master replica, subscriber synchronisation, subscriber replica and
    // master synchronisation.
    Progression(0, 5);
    Progression(1, PROGRESSION_CONTEXTE);
    IXContexteTQ* pMaitre = pConstruitContexte(pReglages);
    if (pMaitre == nullptr)
        return false;
    CXChaineW sMaitre;
    CXChaineW sAbonne;
    bool bFait = false;
    {
        // The master replica is made with the master context installed, and its path in sMaitre
        // feeds the subscriber synchronisation. The subscriber's own replica in sAbonne is then
        // applied to the master under a second installation.
        CContexteInstalle Installe(*m_pComposante, pMaitre);
        Progression(1, PROGRESSION_REPLICA_MAITRE);
        bFait = bAppliqueLiaisonsEtReglages() && bReplicaTransportable(true, sMaitre);
    }
    if (bFait)
    {
        Progression(1, PROGRESSION_SYNCHRO_ABONNE);
        bFait = bAppliqueLiaisonsEtReglages() && bSynchroniseDepuis(false, sMaitre.pszGet());
    }
    if (bFait)
    {
        Progression(1, PROGRESSION_REPLICA_ABONNE);
        bFait = bAppliqueLiaisonsEtReglages() && bReplicaTransportable(false, sAbonne);
    }
    if (bFait)
    {
        CContexteInstalle Installe(*m_pComposante, pMaitre);
        Progression(1, PROGRESSION_SYNCHRO_MAITRE);
        bFait = bAppliqueLiaisonsEtReglages() && bSynchroniseDepuis(true, sAbonne.pszGet());
    }
    pMaitre->Libere();
    // The dates are set to the current time only when all four exchanges succeeded.
    if (bFait)
    {
        DATEHEURE Maintenant{};
        DateHeureCourante(Maintenant);
        SetDates(Maintenant);
    }
    return bFait;
}

template <typename F>
bool CReplicaUniverselle::bAvecContexteMaitre(const char16_t* pszUtilisateur, F Travail)
{
    // Clears the error, records the user and reloads the parameters from the RPP path. The context
    // is then built without a settings object, so connections and files are declared directly from
    // the description.
    if (m_pComposante == nullptr)
        return false;
    m_pComposante->EffaceErreur();
    m_sUtilisateur = pszUtilisateur != nullptr ? pszUtilisateur : u"";
    if (m_Description.nLitParametres(m_sCheminRPP.pszGet(), m_pComposante->pGetErreur()) == 0)
        return false;
    IXContexteTQ* pMaitre = pConstruitContexte(nullptr);
    if (pMaitre == nullptr)
        return false;
    bool bFait;
    {
        CContexteInstalle Installe(*m_pComposante, pMaitre);
        // Travail runs only while the context is installed, and the context is released after the
        // installer's destructor.
        bFait = Travail();
    }
    pMaitre->Libere();
    return bFait;
}

// Unlike bAvecContexteMaitre, this does not reload the parameters first. They are written back
// only after the descriptions succeed, and the result is 1 or 0.
int32_t CReplicaUniverselle::bDescriptionsUtilisateur(const char16_t* pszUtilisateur)
{
    if (m_pComposante == nullptr)
        return 0;
    m_pComposante->EffaceErreur();
    IXContexteTQ* pMaitre = pConstruitContexte(nullptr);
    if (pMaitre == nullptr)
        return 0;
    bool bFait;
    {
        CContexteInstalle Installe(*m_pComposante, pMaitre);
        bFait = bDescriptionsLocales(pszUtilisateur != nullptr ? pszUtilisateur : u"");
    }
    pMaitre->Libere();
    return bFait && m_Description.bEcritParametres(m_sCheminRPP.pszGet(),
                                                   m_pComposante->pGetErreur())
               ? 1
               : 0;
}

int32_t CReplicaUniverselle::bReplicaMaitre(const char16_t** ppszFichier,
                                            const char16_t* pszUtilisateur)
{
    // Cleared first, so a failure leaves the caller's pointer null.
    if (ppszFichier != nullptr)
        *ppszFichier = nullptr;
    CXChaineW sFichier;
    if (!bAvecContexteMaitre(pszUtilisateur, [&] {
            return bAppliqueLiaisonsEtReglages() && bReplicaTransportable(true, sFichier);
        }))
        return 0;
    // The pointer handed out refers to m_sFichierEchange and follows that member until its next
    // assignment.
    m_sFichierEchange = pszNomFichier(sFichier.pszGet());
    if (ppszFichier != nullptr)
        *ppszFichier = m_sFichierEchange.pszGet();
    return 1;
}

int32_t CReplicaUniverselle::bSynchroniseMaitre(const char16_t* pszEchange,
                                                const char16_t* pszUtilisateur)
{
    // A null exchange name is passed on as empty text.
    return bAvecContexteMaitre(pszUtilisateur,
                               [&] {
                                   return bAppliqueLiaisonsEtReglages() &&
                                          bSynchroniseDepuis(
                                              true, pszEchange != nullptr ? pszEchange : u"");
                               })
               ? 1
               : 0;
}

int32_t CReplicaUniverselle::bEssaieContexte(IXFichierParametres* pReglages,
                                             const char16_t* pszValeur1, const char16_t* pszValeur2,
                                             CXError* pErreur)
{
    // A trial context is built under OPTIONS_CONTEXTE_ESSAI and released at once. Only whether it
    // could be built is returned.
    IXContexteTQ* pContexte =
        pContexteGere(pReglages, OPTIONS_CONTEXTE_ESSAI, pszValeur1, pszValeur2, pErreur);
    if (pContexte == nullptr)
        return 0;
    pContexte->Libere();
    return 1;
}
