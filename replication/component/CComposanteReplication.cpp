// The replication state of one application: the functions that set it, the filter context the
// filter procedures read, the warnings of a synchronisation, and how errors travel between the
// component and the database context.
#include "CComposanteReplication.h"

#include "CReplicaUniverselle.h"
#include "ContexteTQ.h"
#include "ErreursRPL.h"

#include <runtime/errors/CXError.h>
#include <runtime/frame/IXVM.h>
#include <runtime/text/Collation.h>
#include <runtime/text/TransformeTable.h>
#include <runtime/values/CXValeur.h>

#include <platform/Locale.h>

namespace
{
bool bVide(const char16_t* psz)
{
    return psz == nullptr || psz[0] == 0;
}
} // namespace

CComposanteReplication::CComposanteReplication()
{
    // The warnings object is held by the one reference taken here, which the destructor drops.
    m_pAvertissements = new CXError;
    if (m_pAvertissements != nullptr)
    {
        m_pAvertissements->AjouteReference();
    }
    else if (m_pErreur != nullptr)
    {
        // Without its warnings object the object is no component: pCree then refuses it.
        m_pErreur->Libere();
        m_pErreur = nullptr;
    }
}

CComposanteReplication::~CComposanteReplication()
{
    // Each replica that pTrouveReplica added belongs to the component and is destroyed with it.
    for (int32_t i = 0; i < m_tabReplicas.nGetNombre(); ++i)
        m_tabReplicas.Element<CReplicaUniverselle*>(i)->Detruit();
    if (m_pAvertissements != nullptr)
        m_pAvertissements->Libere();
}

void* CComposanteReplication::pAdressePropriete(int32_t nIndex)
{
    // The properties are read-only: during a write (one argument) the host gets no storage to
    // write into, so that no text of its own is left behind in the filter context.
    if (m_pContexte != nullptr && m_pContexte->nNbParametres == 1)
        return nullptr;
    // Indexes 1 to 8 give the address of a filter-context field, in the order pszFichier,
    // nOperation, nSens, nConflit, pszAliasSource, pszAliasDestination, nNumeroOperation,
    // nMaxOperation; any other index gives null.
    switch (nIndex)
    {
    case 1:
        return &m_ContexteFiltre.pszFichier;
    case 2:
        return &m_ContexteFiltre.nOperation;
    case 3:
        return &m_ContexteFiltre.nSens;
    case 4:
        return &m_ContexteFiltre.nConflit;
    case 5:
        return &m_ContexteFiltre.pszAliasSource;
    case 6:
        return &m_ContexteFiltre.pszAliasDestination;
    case 7:
        return &m_ContexteFiltre.nNumeroOperation;
    case 8:
        return &m_ContexteFiltre.nMaxOperation;
    default:
        return nullptr;
    }
}

IXVM* CComposanteReplication::pVM() const
{
    // Null when the component has no context, so every host call below is skipped then.
    return m_pContexte != nullptr ? m_pContexte->pVM : nullptr;
}

IXContexteTQ* CComposanteReplication::pGetContexteTQ()
{
    // A context set on the component wins; otherwise the host is asked on each call, with its
    // refusal landing in the component's error.
    if (m_pContexteTQ != nullptr)
        return m_pContexteTQ;
    IXVM* pHote = pVM();
    if (pHote == nullptr)
        return nullptr;
    return pHote->pGetContexteTQ(m_pErreur);
}

// True while a filter procedure runs: the call is refused with CRPL9001 and the caller returns its
// failure.
bool CComposanteReplication::bRefuseDansFiltre()
{
    if (!bDansFiltre())
        return false;
    Echec(u"CRPL9001", ERREUR_RPL_INTERNE);
    return true;
}

int32_t CComposanteReplication::nGereReplication(int32_t nMode)
{
    if (pGetContexteTQ() == nullptr)
        return 0;
    if (bRefuseDansFiltre())
    {
        VersContexte();
        return 0;
    }
    // The mode is stored even for modes 0 and 1, which answer 0 and keep the links and settings.
    // For example, with mode 1 in effect, a call with 3 empties the links and settings and returns
    // 1.
    const int32_t nAvant = m_nMode;
    m_nMode = nMode;
    if (nMode == 0 || nMode == 1)
        return 0;
    // Any other mode forgets the declared links, their targets and the per-file settings.
    m_Liaisons.Vide();
    m_Reglages.Vide();
    return nAvant;
}

bool CComposanteReplication::bProcedureFiltre(const char16_t* pszFichier,
                                              const char16_t* pszProcedure)
{
    // A null or empty file name fails with no error set and nothing passed to the context.
    if (bVide(pszFichier))
        return false;
    IXContexteTQ* pContexte = pGetContexteTQ();
    if (pContexte == nullptr)
        return false;
    if (bRefuseDansFiltre())
    {
        VersContexte();
        return false;
    }
    if (pContexte->bFichierInconnu(pszFichier) != 0)
    {
        Echec(u"CRPL2705", ERREUR_RPL_FICHIER_INCONNU, pszFichier);
        VersContexte();
        return false;
    }
    // The earlier procedure is dropped first, so a null procedure only removes the file's
    // procedure, and a failed addition leaves the file with none.
    m_ProceduresFiltre.Supprime(pszFichier);
    if (pszProcedure != nullptr && !m_ProceduresFiltre.bAjoute(pszFichier, pszProcedure))
    {
        Echec(u"CRPL2712", ERREUR_RPL_MEMOIRE);
        VersContexte();
        return false;
    }
    return true;
}

bool CComposanteReplication::bPasse(const char16_t* pszPasse)
{
    if (bRefuseDansFiltre())
        return false;
    // A null pass phrase is kept as the empty text.
    m_sPasse = pszPasse != nullptr ? pszPasse : u"";
    return true;
}

bool CComposanteReplication::bGestionFichier(const char16_t* pszFichier, int32_t nPolitique,
                                             int32_t nSens)
{
    if (bRefuseDansFiltre())
        return false;
    CReglageFichierRPL* pReglage = m_Reglages.pAjoute(pszFichier);
    if (pReglage == nullptr)
    {
        Echec(u"CRPL2795", ERREUR_RPL_MEMOIRE);
        return false;
    }
    // Zero in either value leaves the component's own in effect, as ReglagesEnVigueur reads them.
    pReglage->m_nPolitique = nPolitique;
    pReglage->m_nSens = nSens;
    return true;
}

bool CComposanteReplication::bGestionRubrique(const char16_t* pszFichier,
                                              const char16_t* pszRubrique, int32_t nDrapeaux)
{
    if (bRefuseDansFiltre())
        return false;
    // No setting is created here: an undeclared file or an item with no setting is ignored, and
    // the call still succeeds.
    CReglageFichierRPL* pReglage = m_Reglages.pCherche(pszFichier);
    CReglageRubriqueRPL* pRubrique =
        pReglage != nullptr ? pReglage->pChercheRubrique(pszRubrique) : nullptr;
    if (pRubrique != nullptr)
        pRubrique->m_nDrapeaux = nDrapeaux;
    return true;
}

bool CComposanteReplication::bNonDisponible()
{
    Echec(u"CRPL9000", ERREUR_RPL_INTERNE);
    return false;
}

void CComposanteReplication::ReglagesEnVigueur(const char16_t* pszFichier, int32_t& nPolitique,
                                               int32_t& nSens)
{
    // Defaults are the component's policy and both directions. For example, a file set with policy
    // 0 and direction 2 keeps m_nPolitique and gets 2.
    nPolitique = m_nPolitique;
    nSens = SENS_BIDIRECTIONNEL;
    if (const CReglageFichierRPL* pReglage = m_Reglages.pCherche(pszFichier))
    {
        if (pReglage->m_nPolitique != 0)
            nPolitique = pReglage->m_nPolitique;
        if (pReglage->m_nSens != 0)
            nSens = pReglage->m_nSens;
    }
}

bool CComposanteReplication::bRubriqueRepliquee(const char16_t* pszFichier,
                                                const char16_t* pszRubrique)
{
    const CReglageFichierRPL* pReglage = m_Reglages.pCherche(pszFichier);
    const CReglageRubriqueRPL* pRubrique =
        pReglage != nullptr ? pReglage->pChercheRubrique(pszRubrique) : nullptr;
    // An item with no setting, or in a file with none, is replicated.
    return pRubrique == nullptr || (pRubrique->m_nDrapeaux & RUBRIQUE_NON_REPLIQUEE) == 0;
}

bool CComposanteReplication::bSetNomReplica(const char16_t* pszNom)
{
    // The earlier names are emptied before anything else, so a null or empty name succeeds with
    // both left empty.
    VideNomReplica();
    if (pszNom == nullptr || pszNom[0] == 0)
        return true;
    char16_t* pszForme = nullptr;
    // The file form is the name with accents and ignorable characters removed;
    // m_sNomReplicaFichier takes ownership of that buffer.
    nTransformeAlloue(MODE_SANS_ACCENTS | MODE_SANS_IGNORABLES, &pszForme, pszNom);
    m_sNomReplica = pszNom;
    if (m_sNomReplica.bEstVide() || pszForme == nullptr)
    {
        LibereMemoire(pszForme);
        // On failure both names are left empty, not half set.
        VideNomReplica();
        return false;
    }
    m_sNomReplicaFichier.Adopte(pszForme);
    return true;
}

void CComposanteReplication::VideNomReplica()
{
    // Emptied, not given an empty text: nothing stays allocated between two operations.
    m_sNomReplica.Vide();
    m_sNomReplicaFichier.Vide();
}

void CComposanteReplication::SetDernierEchange(const char16_t* pszChemin)
{
    m_sDernierEchange = pszChemin;
    // The filter's file text points into the component's own copy, so it stays valid until the
    // next change of that copy.
    m_ContexteFiltre.pszFichier = m_sDernierEchange.pszGet();
}

void CComposanteReplication::CopieTexteFiltre(CXChaineW& sCopie, const char16_t*& pszMot,
                                              const char16_t* psz)
{
    // The text may be the copy itself: copy through a temporary.
    CXChaineW sNouveau(psz);
    sCopie = static_cast<CXChaineW&&>(sNouveau);
    // A null text gives a null field, not a pointer to an empty copy.
    pszMot = psz != nullptr ? sCopie.pszGet() : nullptr;
}

void CComposanteReplication::InitContexteFiltre(const stContexteFiltre& Bloc)
{
    // The local copy keeps the caller's texts readable while the fields they may point into are
    // overwritten.
    const stContexteFiltre Copie = Bloc;
    m_ContexteFiltre = Copie;
    CopieTexteFiltre(m_sFiltreFichier, m_ContexteFiltre.pszFichier, Copie.pszFichier);
    // Both aliases start as the file name.
    CopieTexteFiltre(m_sFiltreAliasSource, m_ContexteFiltre.pszAliasSource,
                     m_ContexteFiltre.pszFichier);
    CopieTexteFiltre(m_sFiltreAliasDestination, m_ContexteFiltre.pszAliasDestination,
                     m_ContexteFiltre.pszFichier);
    m_ContexteFiltre.nOperation = -1;
    m_ContexteFiltre.nConflit = 0;
    // Starting at -1, the first bAppelleFiltre raises the operation number to 0.
    m_ContexteFiltre.nNumeroOperation = -1;
}

void CComposanteReplication::ChoisitFichierFiltre(const char16_t* pszFichier,
                                                  const char16_t* pszAlias)
{
    CopieTexteFiltre(m_sFiltreFichier, m_ContexteFiltre.pszFichier, pszFichier);
    // The destination alias is always the file; the source alias is the given alias, or the file
    // when there is none.
    CopieTexteFiltre(m_sFiltreAliasDestination, m_ContexteFiltre.pszAliasDestination, pszFichier);
    CopieTexteFiltre(m_sFiltreAliasSource, m_ContexteFiltre.pszAliasSource,
                     pszAlias != nullptr ? pszAlias : pszFichier);

    // The general procedure applies unless the file's named procedure is found by the host; a
    // procedure not found keeps the general one with no error.
    m_nProcedureFichier = m_nProcedureGenerale;
    const char16_t* pszProcedure = m_ProceduresFiltre.pszCherche(pszFichier);
    IXVM* pHote = pVM();
    if (bVide(pszProcedure) || pHote == nullptr)
        return;
    uintptr_t nProcedure = 0;
    int32_t bTrouve = 0;
    if (pHote->bTrouveProcedure(pszProcedure, 0, &nProcedure, m_pErreur, &bTrouve) == 0)
    {
        // The procedure in effect stays the general one.
        VersContexte();
        return;
    }
    if (bTrouve != 0)
        m_nProcedureFichier = nProcedure;
}

void CComposanteReplication::SetOperationFiltre(int32_t nOperation, int32_t nSens, int32_t nConflit)
{
    m_ContexteFiltre.nOperation = nOperation;
    m_ContexteFiltre.nSens = nSens;
    m_ContexteFiltre.nConflit = nConflit;
}

bool CComposanteReplication::bAppelleFiltre(int32_t& bDecision)
{
    IXVM* pHote = pVM();
    // A procedure number of 0 means no procedure applies, and no call is made.
    if (pHote == nullptr || m_nProcedureFichier == 0)
        return false;
    ++m_ContexteFiltre.nNumeroOperation;
    CXValeur Retour;
    pHote->SetReceveurRetour(&Retour);
    int32_t nMot = 0;
    // The depth stays raised for the whole call, including any nested calls the procedure makes.
    ++m_nProfondeurFiltre;
    const int32_t bLance = pHote->bAppelleProcedure(m_nProcedureFichier, m_pErreur, 0, &nMot);
    --m_nProfondeurFiltre;
    if (bLance == 0)
        return false;
    // A procedure that returns nothing leaves the caller's preset decision.
    int32_t n = 0;
    // The decision is changed only when the returned value is present, not null, converts to a
    // boolean and reads as an integer. True is returned whenever the procedure ran, even if the
    // decision was left as it was.
    if (Retour.nGetCode() != TYPE_VIDE && !Retour.bEstNull() &&
        Retour.nConvertit(TYPE_BOOLEEN) < STATUT_VALEUR_MEMOIRE &&
        Retour.nGetEntier(n) == STATUT_VALEUR_OK)
        bDecision = n;
    return true;
}

void CComposanteReplication::AjouteAvertissement(int32_t nNiveau, const char16_t* pszFichier,
                                                 const char16_t* pszTag)
{
    // Only the highest level met is kept. Rising to the warning level sets the summary error once,
    // with the file and tag.
    if (nNiveau > m_nNiveauAvertissement)
    {
        m_nNiveauAvertissement = nNiveau;
        if (nNiveau == NIVEAU_AVERTISSEMENT)
        {
            m_pAvertissements->SetErreur(ERREUR_RPL_AVERTISSEMENTS, pszFichier, pszTag);
            m_pAvertissements->AjouteTexteDebug(pszTag);
        }
    }
    // Warnings below the current level are dropped; those at it collect the context's last error,
    // up to NB_MAX_AVERTISSEMENTS nested errors.
    if (nNiveau != m_nNiveauAvertissement ||
        m_pAvertissements->nGetNbErreurImbriquee() >= NB_MAX_AVERTISSEMENTS)
        return;
    CXError* pDerniere = pDerniereErreurContexte();
    if (pDerniere != nullptr)
        m_pAvertissements->AjouteErreurImbriquee(pDerniere);
}

void CComposanteReplication::EffaceAvertissements()
{
    // With the level back at 0, the next warning of any positive level raises it again.
    m_nNiveauAvertissement = 0;
    m_pAvertissements->Efface();
}

void CComposanteReplication::Etiquette(const char16_t* pszTag)
{
    m_pErreur->AjouteTexteDebug(pszTag);
}

CXError* CComposanteReplication::pDerniereErreurContexte()
{
    IXContexteTQ* pContexte = m_pContexteTQ;
    IXVM* pHote = pVM();
    // Without a context of the component's own, one is borrowed from the host just for this read.
    if (pContexte == nullptr && pHote != nullptr)
    {
        // Asked with an error object of its own: a refusal must not overwrite the error being
        // reported.
        CXError* pRefus = new CXError;
        if (pRefus == nullptr)
            return nullptr;
        pRefus->AjouteReference();
        pContexte = pHote->pGetContexteTQ(pRefus);
        pRefus->Libere();
    }
    return pContexte != nullptr ? pContexte->pGetDerniereErreur() : nullptr;
}

void CComposanteReplication::VersContexte()
{
    CXError* pDerniere = pDerniereErreurContexte();
    // Skipped when both are the same object, as a copy onto itself would be.
    if (pDerniere != nullptr && pDerniere != m_pErreur)
        *pDerniere = *m_pErreur;
}

void CComposanteReplication::DepuisContexte(const char16_t* pszTag)
{
    CXError* pDerniere = pDerniereErreurContexte();
    // The context's error replaces the component's, then the tag marks where it was taken.
    if (pDerniere != nullptr && pDerniere != m_pErreur)
        *m_pErreur = *pDerniere;
    if (pszTag != nullptr)
        Etiquette(pszTag);
}

CReplicaUniverselle* CComposanteReplication::pTrouveReplica(const char16_t* pszNom)
{
    for (int32_t i = 0; i < m_tabReplicas.nGetNombre(); ++i)
    {
        auto* pReplica = m_tabReplicas.Element<CReplicaUniverselle*>(i);
        // Names match regardless of case and non-spacing marks, so "Agence" finds "agence".
        if (nCompareChaine(pReplica->pszGetNom(), pszNom, NORM_IGNORECASE | NORM_IGNORENONSPACE) ==
            0)
            return pReplica;
    }
    // The new replica borrows the component. Until it is added to the table it is destroyed here
    // on each failure; after that it is owned by the component.
    auto* pReplica = new CReplicaUniverselle(this, COMPOSANTE_EMPRUNTEE);
    if (pReplica == nullptr)
    {
        SetErreur(ERREUR_RPL_MEMOIRE);
        return nullptr;
    }
    if (!pReplica->bSetNom(pszNom))
    {
        pReplica->Detruit();
        return nullptr;
    }
    if (m_tabReplicas.nAjoute(&pReplica) == 0)
    {
        pReplica->Detruit();
        SetErreur(ERREUR_RPL_MEMOIRE);
        return nullptr;
    }
    return pReplica;
}
