// Creating the master and subscriber replicas: their descriptions and the master's first
// synchronisation file for each subscriber.
#include "CComposanteReplication.h"

#include "CDescriptionFichier.h"
#include "CDescriptionReplica.h"
#include "CFichierSynchro.h"
#include "CGenerationSynchro.h"
#include "CheminsReplica.h"
#include "ContexteTQ.h"
#include "ErreursRPL.h"
#include "ListeFichiersRPL.h"
#include "ProfilPrive.h"
#include "RestaurationReplica.h"

#include <runtime/errors/CXError.h>
#include <runtime/files/Fichiers.h>

#include <algorithm>

namespace
{
constexpr int64_t PORTEE_DEFAUT = 1000000000;
constexpr int32_t COTE_MAITRE = 0;
constexpr int32_t CODE_LISTE_FICHIERS = 256;

// A synchronisation file released with its generations' bindings.
void LibereSynchro(CFichierSynchro*& p)
{
    if (p == nullptr)
        return;
    p->LibereTout();
    p->Ferme();
    p->Libere();
    p = nullptr;
}
} // namespace

bool CComposanteReplication::bSupprimeFichierRPL(const char16_t* pszChemin, const char16_t* pszTag)
{
    auto* pErreur = new CXError;
    if (pErreur == nullptr)
    {
        Echec(pszTag, ERREUR_RPL_MEMOIRE);
        return false;
    }
    pErreur->AjouteReference();
    bool bFait = bSupprimeFichier(pszChemin, pErreur);
    if (!bFait)
    {
        char16_t szAbsolu[TAILLE_CHEMIN + 1];
        const size_t n = nCheminAbsolu(szAbsolu, TAILLE_CHEMIN + 1, pszChemin);
        bFait = n > 0 && n <= TAILLE_CHEMIN && bSupprimeFichier(szAbsolu, pErreur);
    }
    if (!bFait && m_pErreur->nGetNiveau() < pErreur->nGetNiveau())
    {
        *m_pErreur = *pErreur;
        Etiquette(pszTag);
    }
    pErreur->Libere();
    return bFait;
}

bool CComposanteReplication::bCreeReplicaMaitre(const char16_t* pszChemin)
{
    IXContexteTQ* pContexte = pGetContexteTQ();
    if (pContexte == nullptr)
        return false;
    CDescriptionMaitre Maitre(pContexte, m_pErreur);
    return Maitre.bCree(pszChemin);
}

// The master's first synchronisation file for a new subscriber: side M, sequence 0, one key
// description per listed file carrying the subscriber's identifier range, one generation of
// empty sets. Building the descriptions gives the master's files the master's own range, so that
// its additions never take an identifier of a subscriber's range once that subscriber's records
// have reached it. Its name is handed back. A file of that name is written over: it is kept
// aside first, to be put back when the creation is given up.
static bool bCreeSynchroInitiale(CComposanteReplication& Composante, const char16_t* pszRepertoire,
                                 CDescriptionMaitre& Maitre, const CDescriptionAbonne& Abonne,
                                 const CListeFichiersRPL& Liste, CXChaineW& sNom,
                                 CSauvegardeFichier& Ancien)
{
    auto* pSynchro = new CFichierSynchro(&Composante);
    if (pSynchro == nullptr)
    {
        Composante.Echec(u"FSA525", ERREUR_RPL_INTERNE);
        return false;
    }
    pSynchro->AjouteReference();
    CXChaineW sPrevu;
    if (pSynchro->bNomme(sPrevu, COTE_MAITRE, 0))
    {
        sPrevu.Prefixe(pszRepertoire);
        Ancien.bPrend(sPrevu.pszGet());
    }
    auto& A = const_cast<CDescriptionAbonne&>(Abonne);
    bool bFait =
        pSynchro->bCreeNouveau(pszRepertoire, sNom, A.nGetNumero(), COTE_MAITRE, Liste.pGetPaires(),
                               Liste.nGetNombre(), Maitre.nGetIDAutoMin(), Maitre.nGetIDAutoMax());
    for (int32_t i = 0; bFait && i < pSynchro->nGetNbDescriptions(); ++i)
        pSynchro->pGetDescription(i)->SetPlage(A.nGetIDAutoMin(), A.nGetIDAutoMax());
    bFait = bFait && pSynchro->bAjouteGeneration() && pSynchro->bSauveTout(SAUVE_ECRIT, -1);
    LibereSynchro(pSynchro);
    return bFait;
}

int32_t CComposanteReplication::nCreeReplicaAbonne(const char16_t* pszMaitre,
                                                   const char16_t* pszLieu, const char16_t* pszNom,
                                                   int64_t nPortee, const char16_t* pszFichiers)
{
    IXContexteTQ* pContexte = pGetContexteTQ();
    if (pContexte == nullptr)
        return 0;
    CXChaineW sFichiers(pszFichiers);
    if (m_nMode == MODE_RPL_HETEROGENE && bListeTousFichiers(pszFichiers))
    {
        char16_t* pszListe = nullptr;
        if (pContexte->bListeFichiers(&pszListe, CODE_LISTE_FICHIERS) == 0)
        {
            DepuisContexte(u"CRPL185");
            if (pszListe != nullptr)
                pContexte->LibereTexte(&pszListe);
            return 0;
        }
        sFichiers = pszListe;
        if (pszListe != nullptr)
            pContexte->LibereTexte(&pszListe);
    }
    CDescriptionMaitre Maitre(pContexte, m_pErreur);
    if (!Maitre.bOuvre(pszMaitre))
        return 0;
    if (m_nMode != MODE_RPL_HETEROGENE)
    {
        Echec(u"CRPL201", ERREUR_RPL_MODE);
        return 0;
    }
    // A refused creation leaves the files as it found them: the master's description gets its
    // bytes back, and what the creation made goes, so that the name can be taken again.
    CSauvegardeFichier AncienMaitre;
    if (!AncienMaitre.bPrend(Maitre.sGetChemin().pszGet()))
    {
        Echec(u"CRPL205", ERREUR_RPL_LECTURE, Maitre.sGetChemin().pszGet());
        return 0;
    }
    CSauvegardeFichier AncienSynchro;
    CDescriptionAbonne Abonne(pContexte, m_pErreur);
    bool bMaitreEcrit = false;
    const auto Annule = [&] {
        AncienSynchro.bRestaure();
        if (bMaitreEcrit)
            AncienMaitre.bRestaure();
        Abonne.SupprimeCreation();
        return 0;
    };
    if (nPortee == -1)
        nPortee = PORTEE_DEFAUT;
    const auto nPorteeU = static_cast<uint64_t>(nPortee);
    const int32_t nNumero =
        Abonne.nCreeDepuisMaitre(Maitre, pszLieu, pszNom, static_cast<uint32_t>(nPorteeU),
                                 static_cast<uint32_t>(nPorteeU >> 32), false);
    if (nNumero == 0)
        return Annule();
    bMaitreEcrit = true;
    if (!Maitre.bAjouteAbonne(Abonne))
        return Annule();
    CListeFichiersRPL Liste;
    if (!Liste.bAnalyse(sFichiers.pszGet()))
    {
        Echec(u"CRPL359", ERREUR_RPL_LISTE_FICHIERS);
        return Annule();
    }
    const CXChaineW sRepertoire = sRepertoireDescription(Maitre.sGetChemin().pszGet());
    CXChaineW sSynchro;
    bool bSynchro = bSetNomReplica(Abonne.pGetNom());
    if (!bSynchro)
        Echec(u"CRPL380", ERREUR_RPL_MEMOIRE);
    bSynchro = bSynchro && bCreeSynchroInitiale(*this, sRepertoire.pszGet(), Maitre, Abonne, Liste,
                                                sSynchro, AncienSynchro);
    VideNomReplica();
    if (!bSynchro)
        return Annule();
    CXChaineW sChemin(sRepertoire);
    sChemin.Ajoute(sSynchro.pszGet());
    if (!Abonne.SetFichiers(sFichiers.pszGet()) || !Maitre.bSelectionneNom(Abonne.pGetNom()) ||
        !Maitre.SetFichiersSynchro(sChemin.pszGet()) || !Maitre.SetFichiers(sFichiers.pszGet()))
        return Annule();
    return nNumero;
}

int32_t CComposanteReplication::nRecreeReplicaAbonne(const char16_t* pszMaitre,
                                                     const char16_t* pszLieu,
                                                     const char16_t* pszNom)
{
    IXContexteTQ* pContexte = pGetContexteTQ();
    if (pContexte == nullptr)
        return 0;
    if (m_nMode != MODE_RPL_HETEROGENE)
    {
        Echec(u"CRPL462", ERREUR_RPL_RECREE_MODE);
        return 0;
    }
    CDescriptionMaitre Maitre(pContexte, m_pErreur);
    if (!Maitre.bOuvre(pszMaitre))
        return 0;
    const CEntreeAbonneRPM* pEntree = Maitre.pChercheNom(pszNom);
    if (pEntree == nullptr)
    {
        Echec(u"CRPL506", ERREUR_RPL_ABONNE_INCONNU, pszNom != nullptr ? pszNom : u"");
        return 0;
    }
    const int32_t nNumero = pEntree->nNumero;
    const CXChaineW sFichiers(pEntree->sFichiers);
    CDescriptionAbonne Abonne(pContexte, m_pErreur);
    Abonne.RemplitDepuisMaitre(Maitre, pszNom);
    CXChaineW sChemin;
    CXChaineW sDefaut(u"Replica_");
    sDefaut.Ajoute(Abonne.pGetNom());
    if (!Abonne.bFormeChemin(pszLieu, sChemin, sDefaut.pszGet()) ||
        !Abonne.bEcritTout(sChemin.pszGet()))
        return 0;

    const CXChaineW sRepertoire = sRepertoireDescription(Maitre.sGetChemin().pszGet());
    bool bFait = bSetNomReplica(Abonne.pGetNom()) && Maitre.bSelectionneNom(pszNom);
    const CXChaineW sRestauration =
        sCheminRestauration(sRepertoire, m_sNomReplicaFichier.pszGet(), true);
    CXChaineW sResultat;
    CXChaineW sAncien; // the old file, when a new one replaces it
    uint32_t nTempsResultat = 0; // the acknowledged time of the file the entry names
    auto* pAncien = bFait ? new CFichierSynchro(this) : nullptr;
    if (pAncien != nullptr)
        pAncien->AjouteReference();
    else if (bFait)
        Echec(u"FSA601", ERREUR_RPL_INTERNE);
    bFait = pAncien != nullptr &&
            pAncien->bOuvreLecture(sRepertoire.pszGet(),
                                   pszNomSynchroStocke(Maitre.pGetFichiersSynchro()), nNumero);
    // A file from which no exchange was ever made, with no restoration seen for the pair: the
    // subscriber never took an exchange (as far as the master knows), and its first one is
    // checked as a new subscriber's. Otherwise its database holds the replica's records.
    bool bRecree = bFait && (pAncien->nGetSequenceSuivante() !=
                                 std::max(pAncien->nGetSequenceRecree(), int32_t{1}) ||
                             bRestauree(sRestauration));
    // The file is rebuilt in every case, its new time telling the master's first exchange since
    // from any made before (a restored copy may show no exchange made from the file while some
    // made from it after the copy are still on their way), its numbering going on from the old
    // file's telling what the exchanges made since acknowledge.
    if (bFait)
    {
        auto* pNouveau = new CFichierSynchro(this);
        CXChaineW sNom;
        if (pNouveau == nullptr)
        {
            Echec(u"FSA619", ERREUR_RPL_INTERNE);
            bFait = false;
        }
        else
        {
            pNouveau->AjouteReference();
            bFait =
                pNouveau->bCreeNouveau(sRepertoire.pszGet(), sNom, nNumero, COTE_MAITRE, *pAncien);
            if (bFait)
                pNouveau->ContinueNumerotation(pAncien->nGetSequenceSuivante());
            bFait = bFait && pNouveau->bAjouteGeneration() && pNouveau->bSauveTout(SAUVE_ECRIT, -1);
            if (bFait)
            {
                sResultat = pNouveau->sGetChemin();
                nTempsResultat = pNouveau->nGetTempsAcquitte();
            }
            LibereSynchro(pNouveau);
        }
        if (bFait && !bCheminsIdentiques(pAncien->sGetChemin().pszGet(), sResultat.pszGet()))
            sAncien = pAncien->sGetChemin();
    }
    LibereSynchro(pAncien);
    VideNomReplica();
    // The subscriber's first exchange is one the master makes from that file.
    bool bEcrit = (!bRecree || Abonne.bMarqueRecree()) &&
                  (!bFait || Abonne.SetTempsRecree(nTempsResultat)) &&
                  Abonne.SetFichiers(sFichiers.pszGet());
    if (bFait)
        bEcrit = Maitre.SetFichiersSynchro(sResultat.pszGet()) && bEcrit;
    // The entry names the new file before the old one goes (never a file deleted).
    if (bFait && bEcrit && !sAncien.bEstVide())
        bSupprimeFichierRPL(sAncien.pszGet(), u"FSA655");
    // The recovery of a side restored from a copy: the two sides start afresh.
    if (bFait && bEcrit)
        OublieRestauration(sRestauration);
    return bFait && bEcrit ? nNumero : 0;
}
