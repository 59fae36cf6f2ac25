// A universal replica: its paths, its opening from a description file and the slots the virtual
// machine calls. The slots whose engine work is not in this build yet answer their failure value.
#include "CReplicaUniverselle.h"

#include "CComposanteReplication.h"
#include "CFichierRPL.h"
#include "ClientQKE.h"
#include "ErreursRPL.h"
#include "ProfilPrive.h"

#include <runtime/errors/CXError.h>
#include <runtime/files/Chemins.h>
#include <runtime/files/Fichiers.h>
#include <runtime/strings/CXChaineA.h>
#include <runtime/text/Collation.h>
#include <runtime/text/TexteNombre.h>

#include <platform/Locale.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace
{
// Profile section that holds both synchronisation dates, read by bLitDate and written by
// bEcritDate.
constexpr const char* RADATA = "RAData";

// A date-time of the .RPL: the eight bytes of the record kept as one integer.
bool bLitDate(const char* pszCle, const char16_t* pszChemin, DATEHEURE& Date)
{
    CXChaineA sValeur;
    if (!bLitValeurProfilA(RADATA, pszCle, sValeur, pszChemin))
        return false;
    // The ANSI text is widened for the parser, and the 64-bit result is copied byte for byte into
    // the DATEHEURE.
    const int64_t n = nTexteVersEntier8(CXChaineW(sValeur.pszGet()).pszGet());
    std::memcpy(&Date, &n, sizeof(Date));
    return true;
}

bool bEcritDate(const char* pszCle, const DATEHEURE& Date, const char16_t* pszChemin)
{
    int64_t n = 0;
    std::memcpy(&n, &Date, sizeof(Date));
    char sz[24];
    // Signed decimal text: the longest value, -9223372036854775808, takes 20 characters plus the
    // terminator, which fits in 24.
    std::snprintf(sz, sizeof(sz), "%" PRId64, n);
    return bEcritProfilA(RADATA, pszCle, sz, pszChemin);
}

// The value as the filter grammar's text literal: quotes doubled, and the enclosing quotes
// unless the filter already has them around the placeholder.
void AjouteLitteral(CXChaineW& sFiltre, const char16_t* pszValeur, bool bEntreQuotes)
{
    // Example: the value O'Neil outside quotes becomes 'O''Neil'. A null value adds nothing
    // between the quotes.
    if (!bEntreQuotes)
        sFiltre.AjouteCaractere(u'\'');
    for (const char16_t* p = pszValeur; p != nullptr && *p != 0; ++p)
    {
        if (*p == u'\'')
            sFiltre.AjouteCaractere(u'\'');
        sFiltre.AjouteCaractere(*p);
    }
    if (!bEntreQuotes)
        sFiltre.AjouteCaractere(u'\'');
}
// The host's progress object of a running operation.
class IXProgression
{
public:
    virtual int32_t nEtapes(int32_t nNombre) = 0;   // 0: steps to come
    virtual int32_t nEtape(int32_t nIdMessage) = 0; // 1: the step that starts
};
} // namespace

CReplicaUniverselle::CReplicaUniverselle(CComposanteReplication* pComposante, int32_t nPossession)
    : m_pComposante(pComposante), m_nPossession(nPossession)
{
}

CReplicaUniverselle* CReplicaUniverselle::pCreeObjet()
{
    // If the replica cannot be allocated, the component just created is released rather than kept.
    auto* pComposante = static_cast<CComposanteReplication*>(CComposanteReplication::pCree());
    if (pComposante == nullptr)
        return nullptr;
    auto* pReplica = new CReplicaUniverselle(pComposante, COMPOSANTE_CREEE);
    if (pReplica == nullptr)
        pComposante->Libere();
    return pReplica;
}

void CReplicaUniverselle::Detruit()
{
    RendUsageBibliotheque(m_bBibliotheque);
    // A borrowed component belongs to someone else; any other kind is released here before the
    // replica deletes itself.
    if (m_pComposante != nullptr && m_nPossession != COMPOSANTE_EMPRUNTEE)
        m_pComposante->Libere();
    delete this;
}

bool CReplicaUniverselle::bSetNom(const char16_t* pszNom)
{
    // The name becomes a directory and file names: it must stay one plain name.
    if (pszNom == nullptr || !bNomFichierSur(pszNom))
    {
        // The error carries the rejected name; a null name is reported as empty.
        if (m_pComposante != nullptr)
            m_pComposante->SetErreur(ERREUR_RPL_DESCRIPTION_10, pszNom != nullptr ? pszNom : u"");
        return false;
    }
    m_Description.m_sNom = pszNom;
    return true;
}

void CReplicaUniverselle::SetRepertoire(const char16_t* pszRepertoire)
{
    m_sRepertoireBase = pszRepertoire != nullptr ? pszRepertoire : u"";
    AjouteSeparateurFinal(m_sRepertoireBase);
    m_sRepertoireReplica = m_sRepertoireBase;
    if (m_nPossession != COMPOSANTE_CREEE)
    {
        m_sRepertoireReplica.Ajoute(m_Description.m_sNom.pszGet());
        m_sRepertoireReplica.Ajoute(u"\\");
    }
    const auto Chemin = [this](CXChaineW& s, const char16_t* pszExtension) {
        s = m_sRepertoireReplica;
        s.Ajoute(m_Description.m_sNom.pszGet());
        s.Ajoute(pszExtension);
    };
    Chemin(m_sCheminRPP, u".RPP");
    Chemin(m_sCheminRPM, u".RPM");
    Chemin(m_sCheminRPL, u".RPL");
}

CXChaineW CReplicaUniverselle::sCheminDescription() const
{
    CXChaineW s;
    // The description lives in the base directory, not in the replica directory.
    ConstruitChemin(s, m_sRepertoireBase.pszGet(), m_Description.m_sNom.pszGet(), u"DRU");
    return s;
}

bool CReplicaUniverselle::bLitDatesRPL()
{
    DATEHEURE Demande{};
    DATEHEURE Synchro{};
    // Both dates are read before either member changes, so a failure keeps the previous pair.
    // bSauve writes them back under the same keys.
    if (!bLitDate("LastSyncTimeRA2RM_Time", m_sCheminRPL.pszGet(), Demande) ||
        !bLitDate("LastSyncTimeRM2RA_Time", m_sCheminRPL.pszGet(), Synchro))
        return false;
    m_DateDemande = Demande;
    m_DateSynchro = Synchro;
    return true;
}

bool CReplicaUniverselle::bOuvreFichier(const char16_t* pszDescription, int32_t nMode)
{
    // An open replica is not read again; the call simply succeeds.
    if (m_nMode != MODE_UNIVERSEL_FERME)
        return true;
    if (m_pComposante == nullptr)
        return false;
    m_bInitialise = false;
    CXError* pErreur = m_pComposante->pGetErreur();
    if (!m_Description.bLit(pszDescription, pErreur))
        return false;
    // A result of 2 makes the description write the .RPP. A result of 1 marks the replica
    // initialised only when the .RPM and .RPL exist and their dates read. Any other result fails.
    switch (m_Description.nLitParametres(m_sCheminRPP.pszGet(), pErreur))
    {
    case 2:
        if (!m_Description.bEcritParametres(m_sCheminRPP.pszGet(), pErreur))
            return false;
        break;
    case 1:
        m_bInitialise = bFichierExiste(m_sCheminRPM.pszGet()) &&
                        bFichierExiste(m_sCheminRPL.pszGet()) && bLitDatesRPL();
        break;
    default:
        return false;
    }
    // The mode is set only on success, so the replica stays closed after a failure and the open
    // can be tried again.
    m_nMode = nMode;
    return true;
}

void CReplicaUniverselle::SetValeurParametre(int32_t nIndex, const char16_t* pszValeur)
{
    // An index out of range is ignored, and a null value is stored as empty.
    if (nIndex < 0 || nIndex >= m_Description.nGetNombreParametres())
        return;
    m_Description.pParametre(nIndex)->SetValeur(pszValeur != nullptr ? pszValeur : u"");
}

const char16_t* CReplicaUniverselle::pszGetMessageErreur()
{
    // Returns empty text when there is no component or no error.
    if (m_pComposante == nullptr || m_pComposante->pGetErreur() == nullptr)
        return u"";
    return m_pComposante->pGetErreur()->pszGetMessage();
}

int32_t CReplicaUniverselle::bOuvreDescription(const char16_t* pszDescription,
                                               const char16_t* pszRepertoire, CXError* pErreur)
{
    const char16_t* pszChemin = pszDescription != nullptr ? pszDescription : u"";
    // The replica name is the file name without its extension, so D:\x\Ventes.DRU names the
    // replica Ventes.
    CXChaineW sNom(pszNomFichier(pszChemin));
    SupprimeExtension(sNom.pszGetBuffer());
    if (!bSetNom(sNom.pszGet()))
    {
        // Passes the error set by bSetNom on to the caller.
        CopieErreurVers(pErreur);
        return 0;
    }
    SetRepertoire(pszRepertoire);
    if (!bFichierExiste(pszChemin))
    {
        if (pErreur != nullptr)
            pErreur->SetErreur(ERREUR_RPL_OUVERTURE, pszChemin);
        return 0;
    }
    if (bOuvreFichier(pszChemin, MODE_UNIVERSEL_FICHIER))
        return 1;
    CopieErreurVers(pErreur);
    return 0;
}

CDescriptionUniverselle* CReplicaUniverselle::pGetDescription()
{
    return &m_Description;
}

void CReplicaUniverselle::CopieErreurVers(CXError* pErreur) const
{
    if (pErreur != nullptr && m_pComposante != nullptr && m_pComposante->pGetErreur() != nullptr)
        pErreur->Copie(*m_pComposante->pGetErreur());
}

void CReplicaUniverselle::CopieDateSynchro(DATEHEURE* pDate)
{
    if (pDate != nullptr)
        std::memcpy(pDate, &m_DateSynchro, sizeof(DATEHEURE));
}

void CReplicaUniverselle::CopieDateDemande(DATEHEURE* pDate)
{
    if (pDate != nullptr)
        std::memcpy(pDate, &m_DateDemande, sizeof(DATEHEURE));
}

// At each position of a file's raw filter, the parameters are tried in order, and the first marker
// that matches ignoring case is replaced by its value. Otherwise one character is copied. Example:
// with marker %V% and value Lyon, both Ville=%V% and Ville='%V%' become Ville='Lyon'. Empty
// markers never match.
void CReplicaUniverselle::FormeFiltres()
{
    for (int32_t i = 0; i < m_Description.nGetNombreFichiers(); ++i)
    {
        stFichierUniversel* pFichier = m_Description.pFichier(i);
        const char16_t* pszFiltre = pFichier->sFiltre.pszGet();
        CXChaineW sEnVigueur;
        for (size_t n = 0; pszFiltre != nullptr && pszFiltre[n] != 0;)
        {
            const stParametreFiltre* pTrouve = nullptr;
            size_t nLongueur = 0;
            for (int32_t j = 0; j < m_Description.nGetNombreParametres() && pTrouve == nullptr; ++j)
            {
                const stParametreFiltre* pParametre = m_Description.pParametre(j);
                nLongueur = pParametre->sMarque.nLongueur();
                if (nLongueur > 0 &&
                    nCompareChaineN(pszFiltre + n, pParametre->sMarque.pszGet(),
                                    static_cast<int32_t>(nLongueur), NORM_IGNORECASE) == 0)
                    pTrouve = pParametre;
            }
            // The inner loop stops as soon as a marker matches, so nLongueur still holds that
            // marker's length here.
            if (pTrouve == nullptr)
            {
                sEnVigueur.AjouteCaractere(pszFiltre[n++]);
                continue;
            }
            const bool bEntreQuotes =
                n > 0 && pszFiltre[n - 1] == u'\'' && pszFiltre[n + nLongueur] == u'\'';
            AjouteLitteral(sEnVigueur, pTrouve->sValeur.pszGet(), bEntreQuotes);
            n += nLongueur;
        }
        // The raw filter is left as it is, so each call rebuilds the filter in force from the raw
        // text and the current values.
        pFichier->sFiltreEnVigueur = sEnVigueur;
    }
}

bool CReplicaUniverselle::bAppliqueLiaisonsEtReglages()
{
    if (m_pComposante == nullptr)
        return false;
    // Each link is declared from its four texts, and the first refusal stops the whole
    // application.
    for (int32_t i = 0; i < m_Description.nGetNombreLiaisons(); ++i)
    {
        const stLiaisonUniverselle* pLiaison = m_Description.pLiaison(i);
        if (!m_pComposante->bDeclareLiaison(
                pLiaison->tabTextes[0].pszGet(), pLiaison->tabTextes[1].pszGet(),
                pLiaison->tabTextes[2].pszGet(), pLiaison->tabTextes[3].pszGet()))
        {
            m_pComposante->SetErreur(ERREUR_RPL_LIAISON_UNIVERSELLE);
            return false;
        }
    }
    // The replica-wide conflict rule is set first, then each file's direction and rule. Settings
    // added for earlier files remain when a later file fails.
    m_pComposante->SetPolitique(m_Description.m_nRegleConflit);
    for (int32_t i = 0; i < m_Description.nGetNombreFichiers(); ++i)
    {
        const stFichierUniversel* pFichier = m_Description.pFichier(i);
        CReglageFichierRPL* pReglage =
            m_pComposante->Reglages().pAjoute(pFichier->sNomLogique.pszGet());
        if (pReglage == nullptr)
        {
            m_pComposante->SetErreur(ERREUR_RPL_MEMOIRE);
            return false;
        }
        pReglage->m_nSens = pFichier->nSens;
        pReglage->m_nPolitique = pFichier->nRegleConflit;
        for (int32_t j = 0; j < pFichier->tabRubriques.nGetNombre(); ++j)
        {
            const auto* pRubrique = pFichier->tabRubriques.Element<stRubriqueUniverselle*>(j);
            CReglageRubriqueRPL* pReglageRubrique =
                pReglage->pAjouteRubrique(pRubrique->sNom.pszGet());
            if (pReglageRubrique == nullptr)
            {
                m_pComposante->SetErreur(ERREUR_RPL_MEMOIRE);
                return false;
            }
            // Listed items are marked as not replicated; the OR keeps any flags already set.
            pReglageRubrique->m_nDrapeaux |= RUBRIQUE_NON_REPLIQUEE;
        }
    }
    return true;
}

bool CReplicaUniverselle::bDescriptionsLocales(const char16_t* pszUtilisateur)
{
    if (m_pComposante == nullptr)
        return false;
    // Both paths lie in the replica directory: the name was checked to be a plain one.
    bSupprimeFichier(m_sCheminRPM.pszGet(), nullptr);
    bSupprimeFichier(m_sCheminRPL.pszGet(), nullptr);
    // The master description is created before the subscriber one, and the user is stored only
    // when both succeed.
    if (!m_pComposante->bCreeReplicaMaitre(m_sCheminRPM.pszGet()))
    {
        m_pComposante->SetErreur(ERREUR_RPL_DESCRIPTION_MAITRE);
        return false;
    }
    if (m_pComposante->nCreeReplicaAbonne(m_sRepertoireReplica.pszGet(), m_sCheminRPL.pszGet(),
                                          pszUtilisateur, 0,
                                          m_Description.m_sListeFichiers.pszGet()) == 0)
    {
        m_pComposante->SetErreur(ERREUR_RPL_DESCRIPTION_ABONNE);
        return false;
    }
    m_sUtilisateur = pszUtilisateur;
    return true;
}

bool CReplicaUniverselle::bReplicaTransportable(bool bMaitre, CXChaineW& sFichier)
{
    if (m_pComposante == nullptr)
        return false;
    const CXChaineW& sDescription = bMaitre ? m_sCheminRPM : m_sCheminRPL;
    if (!m_pComposante->bCreeReplicaTransportable(sDescription.pszGet(), m_sUtilisateur.pszGet(),
                                                  u""))
    {
        m_pComposante->Echec(bMaitre ? u"Cr\u00e9ation r\u00e9plica ma\u00eetre"
                                     : u"Cr\u00e9ation r\u00e9plica abonn\u00e9",
                             ERREUR_RPL_TRANSPORTABLE_UNIVERSEL);
        return false;
    }
    // The transportable file is named after the component's last exchange but placed in the
    // replica directory.
    sFichier = m_sRepertoireReplica;
    sFichier.Ajoute(pszNomFichier(m_pComposante->sGetDernierEchange().pszGet()));
    return true;
}

bool CReplicaUniverselle::bSynchroniseDepuis(bool bMaitre, const char16_t* pszFichier)
{
    if (m_pComposante == nullptr)
        return false;
    // A master synchronises the received file into its .RPM using mode 1. A subscriber
    // synchronises the file into its .RPL using mode 2.
    const bool bSynchro =
        bMaitre
            ? m_pComposante->bSynchroniseReplica(m_sCheminRPM.pszGet(), pszFichier, 1, u"", nullptr)
            : m_pComposante->bSynchroniseReplica(pszFichier, m_sCheminRPL.pszGet(), 2, u"",
                                                 nullptr);
    if (bSynchro)
        return true;
    m_pComposante->Echec(bMaitre ? u"Synchronisation r\u00e9plica ma\u00eetre"
                                 : u"Synchronisation r\u00e9plica abonn\u00e9",
                         ERREUR_RPL_SYNCHRO_UNIVERSELLE);
    return false;
}

bool CReplicaUniverselle::bSauve()
{
    if (m_pComposante == nullptr)
        return false;
    // The .RPP is written only in file or local mode, while both dates are always written under
    // the keys bLitDatesRPL reads.
    if ((m_nMode == MODE_UNIVERSEL_FICHIER || m_nMode == MODE_UNIVERSEL_LOCAL) &&
        !m_Description.bEcritParametres(m_sCheminRPP.pszGet(), m_pComposante->pGetErreur()))
        return false;
    if (bEcritDate("LastSyncTimeRA2RM_Time", m_DateDemande, m_sCheminRPL.pszGet()) &&
        bEcritDate("LastSyncTimeRM2RA_Time", m_DateSynchro, m_sCheminRPL.pszGet()))
        return true;
    m_pComposante->SetErreur(ERREUR_RPL_ECRITURE, m_sCheminRPL.pszGet());
    return false;
}

void CReplicaUniverselle::Progression(int32_t nSlot, int32_t nValeur)
{
    // The host's pointer is taken as this interface. Slot 0 announces the number of steps and any
    // other slot starts one step. Without a progression object the call does nothing.
    auto* p = static_cast<IXProgression*>(m_pProgression);
    if (p == nullptr)
        return;
    if (nSlot == 0)
        p->nEtapes(nValeur);
    else
        p->nEtape(nValeur);
}

int32_t CReplicaUniverselle::bOuvreServeur(const char16_t* pszNom, const char16_t* pszAdresse,
                                           const char16_t* pszUtilisateur,
                                           const char16_t* pszMotDePasse,
                                           const char16_t* pszRepertoire, CXError* pErreur)
{
    // Name, directories and then the library, in server mode; any failure hands the component's
    // error to the caller.
    if (bSetNom(pszNom))
    {
        SetRepertoire(pszRepertoire);
        if (bOuvreBibliotheque(pszAdresse, pszUtilisateur, pszMotDePasse, MODE_UNIVERSEL_SERVEUR))
            return 1;
    }
    CopieErreurVers(pErreur);
    return 0;
}

// Through the server only, until the local modes come: the step runs in replication mode 2,
// the mode comes back, and the state is saved after it.
int32_t CReplicaUniverselle::nEtapeServeur(void* pProgression, CXError* pErreur, bool bPremiere)
{
    m_pProgression = pProgression;
    bool b = false;
    if (m_pComposante != nullptr &&
        (m_nMode == MODE_UNIVERSEL_SERVEUR || m_nMode == MODE_UNIVERSEL_DISTANT))
    {
        // The previous mode is saved and restored whatever the step's outcome.
        const int32_t nMode = m_pComposante->nGetMode();
        m_pComposante->SetModeSeul(MODE_RPL_HETEROGENE);
        // A later synchronisation first needs the user read from the .RPL; if that fails, the
        // synchronisation is not attempted.
        b = bPremiere ? bPremiereSynchroServeur() : bLitUtilisateurRPL() && bSynchroniseServeur(1);
        m_pComposante->SetModeSeul(nMode);
        if (b && bPremiere)
        {
            // Only a successful first synchronisation stamps the dates with the current time,
            // before they are saved.
            DATEHEURE Maintenant;
            DateHeureCourante(Maintenant);
            SetDates(Maintenant);
        }
        b = b && bSauve();
        // Becomes true after a successful first synchronisation and is never cleared here.
        m_bInitialise = m_bInitialise || (b && bPremiere);
    }
    // In any other mode the step fails and the component's current error, if any, is copied.
    if (!b)
        CopieErreurVers(pErreur);
    return b ? 1 : 0;
}

int32_t CReplicaUniverselle::bSynchroniseSlot(IXFichierParametres*, void* pProgression,
                                              CXError* pErreur)
{
    return nEtapeServeur(pProgression, pErreur, false);
}

int32_t CReplicaUniverselle::bPremiereSynchroSlot(IXFichierParametres*, void* pProgression,
                                                  CXError* pErreur)
{
    return nEtapeServeur(pProgression, pErreur, true);
}

// Engine work still to come: the failure value of each slot.

int32_t CReplicaUniverselle::bDescriptionsUtilisateur(const char16_t*)
{
    return 0;
}

int32_t CReplicaUniverselle::bReplicaMaitre(const char16_t**, const char16_t*)
{
    return 0;
}

int32_t CReplicaUniverselle::bSynchroniseMaitre(const char16_t*, const char16_t*)
{
    return 0;
}

int32_t CReplicaUniverselle::bEssaieContexte(IXFichierParametres*, const char16_t*, const char16_t*,
                                             CXError*)
{
    return 0;
}

int32_t CReplicaUniverselle::bOuvreEchange(IXFichierParametres*, const char16_t*, int32_t)
{
    return 0;
}
