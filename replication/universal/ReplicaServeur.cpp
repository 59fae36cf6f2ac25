// A universal replica through the replication server's library (modes 3 and 4): its opening,
// the first synchronisation that subscribes and downloads, the synchronisations that download
// what the server prepared and upload the subscriber's changes, and the wait for the server.
#include "CComposanteReplication.h"
#include "CFichierRPL.h"
#include "CReplicaUniverselle.h"
#include "ClientQKE.h"
#include "ErreursRPL.h"
#include "ProfilPrive.h"

#include <runtime/errors/CXError.h>
#include <runtime/files/Chemins.h>
#include <runtime/files/Fichiers.h>
#include <runtime/strings/CXChaineA.h>
#include <runtime/text/Collation.h>

#include <platform/Locale.h>
#include <platform/Text.h>
#include <platform/Thread.h>

#include <initializer_list>

namespace
{
// States of the server's exchange file (VerifieRPA).
constexpr int32_t RPA_ABSENT = 0;
constexpr int32_t RPA_PRET = 1;
constexpr int32_t RPA_EN_PREPARATION = 2;
constexpr int32_t RPA_3 = 3;
// ReplicSynchronize's option that asks the server for a new exchange file at once.
constexpr int32_t OPTION_IMMEDIATE = 4;

// The wait for the server's exchange file: a question a second, about ten minutes at most.
constexpr int32_t ATTENTE_QUESTIONS_MAX = 600;
constexpr DWORD ATTENTE_PAUSE_MS = 1000;

constexpr const char16_t* LIEU_SYNCHRO_ABONNE = u"Synchronisation r\u00e9plica abonn\u00e9";

// Whether a file name is one of a replica's own files (parameters, master or subscriber
// description), case aside and whatever dots or blanks end it, as the device's file system
// ignores those: taken for an exchange file, it would be applied and then deleted.
bool bFichierDeReplica(const char16_t* pszNom)
{
    size_t n = wcslen(pszNom);
    while (n > 0 && (pszNom[n - 1] == u'.' || pszNom[n - 1] == u' '))
        --n;
    if (n < 4)
        return false;
    for (const char16_t* psz : {u".RPP", u".RPM", u".RPL"})
        if (_wcsnicmp(pszNom + n - 4, psz, 4) == 0)
            return true;
    return false;
}
} // namespace

bool CReplicaUniverselle::bOuvreBibliotheque(const char16_t* pszAdresse,
                                             const char16_t* pszUtilisateur,
                                             const char16_t* pszMotDePasse, int32_t nMode)
{
    if (m_nMode != MODE_UNIVERSEL_FERME)
        return true;
    if (m_pComposante == nullptr)
        return false;
    m_bInitialise = false;
    PrendUsageBibliotheque(m_bBibliotheque);
    m_Bibliotheque.m_sTexte1 = pszAdresse != nullptr ? pszAdresse : u"";
    m_Bibliotheque.m_sTexte2 = pszUtilisateur != nullptr ? pszUtilisateur : u"";
    m_Bibliotheque.m_sTexte3 = pszMotDePasse != nullptr ? pszMotDePasse : u"";
    CXError* pErreur = m_pComposante->pGetErreur();
    if (!m_Bibliotheque.bNew(pErreur) || !m_Bibliotheque.bInit(pErreur))
        return false;
    const int32_t nDates = bFichierExiste(m_sCheminRPL.pszGet()) ? nLitDatesRPL() : 0;
    if (nDates < 0)
        return false;
    m_bInitialise = nDates > 0 && bLitUtilisateurRPL();
    m_nMode = nMode;
    return true;
}

bool CReplicaUniverselle::bExigeUtilisateurRPL()
{
    if (bLitUtilisateurRPL())
        return true;
    m_pComposante->SetErreur(ERREUR_RPL_LECTURE, m_sCheminRPL.pszGet());
    return false;
}

bool CReplicaUniverselle::bTelechargeRPA(bool bAttente, CXChaineW& sFichier)
{
    CXError* pErreur = m_pComposante->pGetErreur();
    if (bAttente)
    {
        Progression(1, PROGRESSION_REPLICA_MAITRE);
        // Without a bound a server that keeps preparing would hold the application for ever.
        for (int32_t nQuestions = 1;; ++nQuestions)
        {
            const int32_t nEtat = m_Bibliotheque.nVerifieRPA(m_sUtilisateur.pszGet(), pErreur);
            if (nEtat == RPA_PRET)
                break;
            if (nEtat != RPA_EN_PREPARATION)
            {
                // 0 and a failed call have loaded the library's error; other states say nothing.
                if (nEtat > RPA_PRET)
                    m_pComposante->Echec(LIEU_SYNCHRO_ABONNE, ERREUR_RPL_SYNCHRO_UNIVERSELLE);
                return false;
            }
            if (nQuestions >= ATTENTE_QUESTIONS_MAX)
            {
                m_pComposante->Echec(LIEU_SYNCHRO_ABONNE, ERREUR_RPL_SYNCHRO_UNIVERSELLE);
                return false;
            }
            Sleep(ATTENTE_PAUSE_MS);
        }
    }
    Progression(1, PROGRESSION_TELECHARGEMENT);
    if (!m_Bibliotheque.bGetRPA(m_sUtilisateur.pszGet(), m_sRepertoireReplica.pszGet(), sFichier,
                                pErreur))
        return false;
    // The file is applied and may be deleted: it must be one file of the replica directory, and
    // none of the replica's own.
    const int32_t nRepertoire = static_cast<int32_t>(m_sRepertoireReplica.nLongueur());
    const char16_t* pszChemin = sFichier.pszGet();
    if (static_cast<int32_t>(sFichier.nLongueur()) <= nRepertoire ||
        nCompareChaineN(pszChemin, m_sRepertoireReplica.pszGet(), nRepertoire, NORM_IGNORECASE) !=
            0 ||
        !bNomFichierSur(pszChemin + nRepertoire) || bFichierDeReplica(pszChemin + nRepertoire))
    {
        m_pComposante->Echec(LIEU_SYNCHRO_ABONNE, ERREUR_RPL_SYNCHRO_UNIVERSELLE, pszChemin);
        return false;
    }
    return true;
}

bool CReplicaUniverselle::bPremiereSynchroServeur()
{
    if (m_pComposante == nullptr)
        return false;
    CXError* pErreur = m_pComposante->pGetErreur();
    if (!m_Bibliotheque.bVideParametreFiltre(pErreur))
        return false;
    for (int32_t i = 0; i < m_Description.nGetNombreParametres(); ++i)
    {
        const stParametreFiltre* pParametre = m_Description.pParametre(i);
        if (!m_Bibliotheque.bAjouteParametreFiltre(pParametre->sMarque.pszGet(),
                                                   pParametre->sValeur.pszGet(), pErreur))
            return false;
    }
    Progression(0, 6);
    Progression(1, PROGRESSION_ABONNEMENT);
    CXChaineW sNumero;
    if (!m_Bibliotheque.bAbonne(m_Description.m_sNom.pszGet(), sNumero, pErreur))
        return false;
    Progression(1, PROGRESSION_DESCRIPTION_ABONNE);
    if (!m_Bibliotheque.bGetRPL(sNumero.pszGet(), m_sRepertoireReplica.pszGet(),
                                m_Description.m_sNom.pszGet(), pErreur))
        return false;
    Progression(1, PROGRESSION_REPLICA_MAITRE);
    if (!m_Bibliotheque.bGenererRPA(sNumero.pszGet(), pErreur) || !bExigeUtilisateurRPL())
        return false;
    CXChaineW sFichier;
    if (!bTelechargeRPA(true, sFichier))
        return false;
    Progression(1, PROGRESSION_SYNCHRO_ABONNE);
    return bAppliqueLiaisonsEtReglages() && bSynchroniseDepuis(false, sFichier.pszGet());
}

bool CReplicaUniverselle::bSynchroniseServeur(int32_t nOptions)
{
    if (m_pComposante == nullptr)
        return false;
    CXError* pErreur = m_pComposante->pGetErreur();
    Progression(0, 2);
    const int32_t nEtat = m_Bibliotheque.nVerifieRPA(m_sUtilisateur.pszGet(), pErreur);
    // A call that failed as a call is no state.
    if (nEtat < RPA_ABSENT)
        return false;
    bool bTelecharge = false;
    bool bAttente = false;
    if (nEtat == RPA_ABSENT ||
        ((nEtat == RPA_EN_PREPARATION || nEtat == RPA_3) && (nOptions & OPTION_IMMEDIATE) != 0))
    {
        Progression(0, 6);
        Progression(1, PROGRESSION_REPLICA_MAITRE);
        if (!m_Bibliotheque.bGenererRPA(m_sUtilisateur.pszGet(), pErreur))
            return false;
        bTelecharge = true;
        bAttente = true;
    }
    else if (nEtat == RPA_PRET)
    {
        Progression(0, 4);
        bTelecharge = true;
    }
    // A record kept apart by the exchange applied holds back none of the device's other
    // changes: they go up all the same, and the call answers false with that error once they did.
    bool bApart = false;
    if (bTelecharge)
    {
        CXChaineW sRecu;
        if (!bTelechargeRPA(bAttente, sRecu))
            return false;
        Progression(1, PROGRESSION_SYNCHRO_ABONNE);
        if (!bAppliqueLiaisonsEtReglages() || !bSynchroniseDepuis(false, sRecu.pszGet(), &bApart))
            return false;
        DateHeureCourante(m_DateSynchro);
    }
    Progression(1, PROGRESSION_REPLICA_ABONNE);
    CXChaineW sEnvoi;
    if (!bAppliqueLiaisonsEtReglages() || !bReplicaTransportable(false, sEnvoi))
        return false;
    DateHeureCourante(m_DateSynchro);
    Progression(1, PROGRESSION_ENVOI);
    if (!m_Bibliotheque.bUploadRPA(m_sUtilisateur.pszGet(), sEnvoi.pszGet(), pErreur))
        return false;
    if (!bApart)
        return true;
    // Only applications gather warnings: the collection left them as the exchange's were.
    *pErreur = *m_pComposante->pGetAvertissements();
    return false;
}
