// A universal replica: its paths, its opening from a description file, the slots the virtual
// machine calls, and the frame of a first synchronisation or a synchronisation that both
// families of mode share.
#include "CReplicaUniverselle.h"

#include "CComposanteReplication.h"
#include "CFichierRPL.h"
#include "ClientQKE.h"
#include "ErreursRPL.h"
#include "ObjetsHoteRPL.h"
#include "ProfilPrive.h"
#include "ReglagesUniversels.h"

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
// Section of the .RPL profile that holds the two synchronisation dates and the user identifier.
constexpr const char* RADATA = "RAData";
// The span of a subscriber's automatic identifiers: the engine's default.
constexpr int64_t PORTEE_ABONNE = -1;

// A date-time of the .RPL: the eight bytes of the record kept as one integer. 1 when read, 0
// when the key is missing, -1 when the integer is no date-time: the file is outside data and the
// record goes to the language as it is. Zero is the record of a replica never synchronised.
int32_t nLitDate(const char* pszCle, const char16_t* pszChemin, DATEHEURE& Date)
{
    CXChaineA sValeur;
    if (!bLitValeurProfilA(RADATA, pszCle, sValeur, pszChemin))
        return 0;
    // The decimal text becomes a 64-bit integer whose bytes are taken as the date-time; bEcritDate
    // writes the reverse.
    const int64_t n = nTexteVersEntier8(CXChaineW(sValeur.pszGet()).pszGet());
    DATEHEURE Lue;
    std::memcpy(&Lue, &n, sizeof(Lue));
    // Zero skips validation because it is the never-synchronised record. On -1, Date is left
    // unchanged.
    if (n != 0 && (nValideDate(Lue) != 0 || Lue.nMillisecondes >= MS_PAR_JOUR))
        return -1;
    Date = Lue;
    return 1;
}

bool bEcritDate(const char* pszCle, const DATEHEURE& Date, const char16_t* pszChemin)
{
    int64_t n = 0;
    std::memcpy(&n, &Date, sizeof(Date));
    char sz[24];
    // "%" PRId64 prints the raw bytes as signed decimal, at most 20 characters, so 24 holds any
    // value plus the terminator.
    std::snprintf(sz, sizeof(sz), "%" PRId64, n);
    return bEcritProfilA(RADATA, pszCle, sz, pszChemin);
}

// The value as the filter grammar's text literal: quotes doubled, and the enclosing quotes
// unless the filter already has them around the placeholder.
void AjouteLitteral(CXChaineW& sFiltre, const char16_t* pszValeur, bool bEntreQuotes)
{
    if (!bEntreQuotes)
        sFiltre.AjouteCaractere(u'\'');
    // A null value adds nothing between the quotes. Example: O'Neil becomes 'O''Neil', or O''Neil
    // when the filter already supplies the quotes.
    for (const char16_t* p = pszValeur; p != nullptr && *p != 0; ++p)
    {
        if (*p == u'\'')
            sFiltre.AjouteCaractere(u'\'');
        sFiltre.AjouteCaractere(*p);
    }
    if (!bEntreQuotes)
        sFiltre.AjouteCaractere(u'\'');
}
} // namespace

// nPossession tells Detruit whether the component is to be released.
CReplicaUniverselle::CReplicaUniverselle(CComposanteReplication* pComposante, int32_t nPossession)
    : m_pComposante(pComposante), m_nPossession(nPossession)
{
}

CReplicaUniverselle* CReplicaUniverselle::pCreeObjet()
{
    auto* pComposante = static_cast<CComposanteReplication*>(CComposanteReplication::pCree());
    if (pComposante == nullptr)
        return nullptr;
    // The component was made here, so it is marked as created and Detruit will release it.
    auto* pReplica = new CReplicaUniverselle(pComposante, COMPOSANTE_CREEE);
    if (pReplica == nullptr)
        pComposante->Libere();
    return pReplica;
}

// Library use is given back first, then the component is released unless borrowed, then the object
// deletes itself. It must have been allocated with new and is unusable afterwards.
void CReplicaUniverselle::Detruit()
{
    RendUsageBibliotheque(m_bBibliotheque);
    if (m_pComposante != nullptr && m_nPossession != COMPOSANTE_EMPRUNTEE)
        m_pComposante->Libere();
    delete this;
}

bool CReplicaUniverselle::bSetNom(const char16_t* pszNom)
{
    // The name becomes a directory and file names: it must stay one plain name.
    if (pszNom == nullptr || !bNomFichierSur(pszNom))
    {
        // The error carries the rejected name, or an empty text when the name is null.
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
    // The description sits in the base directory, never in the replica's subdirectory.
    ConstruitChemin(s, m_sRepertoireBase.pszGet(), m_Description.m_sNom.pszGet(), u"DRU");
    return s;
}

// Answers -1 with an error when either date is not a date-time, 0 when either key is missing, and
// 1 after setting both. The members change only in the last case.
int32_t CReplicaUniverselle::nLitDatesRPL()
{
    DATEHEURE Demande{};
    DATEHEURE Synchro{};
    const int32_t nDemande = nLitDate("LastSyncTimeRA2RM_Time", m_sCheminRPL.pszGet(), Demande);
    const int32_t nSynchro = nLitDate("LastSyncTimeRM2RA_Time", m_sCheminRPL.pszGet(), Synchro);
    if (nDemande < 0 || nSynchro < 0)
    {
        m_pComposante->Echec(u"RPL date", ERREUR_RPL_LECTURE, m_sCheminRPL.pszGet());
        return -1;
    }
    if (nDemande == 0 || nSynchro == 0)
        return 0;
    m_DateDemande = Demande;
    m_DateSynchro = Synchro;
    return 1;
}

bool CReplicaUniverselle::bOuvreFichier(const char16_t* pszDescription, int32_t nMode)
{
    // An open replica answers true without rereading anything; the description is read only from
    // the closed state.
    if (m_nMode != MODE_UNIVERSEL_FERME)
        return true;
    if (m_pComposante == nullptr)
        return false;
    m_bInitialise = false;
    CXError* pErreur = m_pComposante->pGetErreur();
    if (!m_Description.bLit(pszDescription, pErreur))
        return false;
    switch (m_Description.nLitParametres(m_sCheminRPP.pszGet(), pErreur))
    {
    case 2:
        // When nLitParametres answers 2, the parameters are written back to the .RPP before
        // opening continues.
        if (!m_Description.bEcritParametres(m_sCheminRPP.pszGet(), pErreur))
            return false;
        break;
    case 1:
    {
        // Dates are read only when both the .RPM and the .RPL exist. The replica counts as
        // initialised only when both dates were read.
        const int32_t nDates =
            bFichierExiste(m_sCheminRPM.pszGet()) && bFichierExiste(m_sCheminRPL.pszGet())
                ? nLitDatesRPL()
                : 0;
        if (nDates < 0)
            return false;
        m_bInitialise = nDates > 0;
        break;
    }
    default:
        return false;
    }
    // The mode is set last, so any failure above leaves the replica closed and the call can be
    // retried.
    m_nMode = nMode;
    return true;
}

void CReplicaUniverselle::SetValeurParametre(int32_t nIndex, const char16_t* pszValeur)
{
    // An out-of-range index is ignored silently; a null value is stored as empty text.
    if (nIndex < 0 || nIndex >= m_Description.nGetNombreParametres())
        return;
    m_Description.pParametre(nIndex)->SetValeur(pszValeur != nullptr ? pszValeur : u"");
}

const char16_t* CReplicaUniverselle::pszGetMessageErreur()
{
    if (m_pComposante == nullptr || m_pComposante->pGetErreur() == nullptr)
        return u"";
    return m_pComposante->pGetErreur()->pszGetMessage();
}

int32_t CReplicaUniverselle::bOuvreDescription(const char16_t* pszDescription,
                                               const char16_t* pszRepertoire, CXError* pErreur)
{
    const char16_t* pszChemin = pszDescription != nullptr ? pszDescription : u"";
    // The replica's name is the description's file name without its directory or extension.
    CXChaineW sNom(pszNomFichier(pszChemin));
    SupprimeExtension(sNom.pszGetBuffer());
    if (!bSetNom(sNom.pszGet()))
    {
        CopieErreurVers(pErreur);
        return 0;
    }
    // The directory is set before the existence check so that paths are built even when the open
    // then fails.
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

// Builds each file's active filter by replacing parameter marks with their values as quoted
// literals.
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
            // At each position the parameters are tried in order, case-insensitively, and the
            // first match wins. When a match stops the loop, nLongueur still holds that match's
            // length.
            for (int32_t j = 0; j < m_Description.nGetNombreParametres() && pTrouve == nullptr; ++j)
            {
                const stParametreFiltre* pParametre = m_Description.pParametre(j);
                nLongueur = pParametre->sMarque.nLongueur();
                if (nLongueur > 0 &&
                    nCompareChaineN(pszFiltre + n, pParametre->sMarque.pszGet(),
                                    static_cast<int32_t>(nLongueur), NORM_IGNORECASE) == 0)
                    pTrouve = pParametre;
            }
            if (pTrouve == nullptr)
            {
                // Text with no mark is copied one character at a time.
                sEnVigueur.AjouteCaractere(pszFiltre[n++]);
                continue;
            }
            // Quotes are omitted only when the mark has a quote immediately on each side. Example:
            // Ville = '%V' keeps its quotes, while Ville = %V receives them.
            const bool bEntreQuotes =
                n > 0 && pszFiltre[n - 1] == u'\'' && pszFiltre[n + nLongueur] == u'\'';
            AjouteLitteral(sEnVigueur, pTrouve->sValeur.pszGet(), bEntreQuotes);
            n += nLongueur;
        }
        pFichier->sFiltreEnVigueur = sEnVigueur;
    }
}

bool CReplicaUniverselle::bAppliqueLiaisonsEtReglages()
{
    if (m_pComposante == nullptr)
        return false;
    // Links are declared before any file setting. The first failure stops the loop, and links
    // already declared stay with the component.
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
            // Every field listed for a file is flagged as not replicated; other fields keep their
            // default flags.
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
    // The master description is built first; the user is stored only after the subscriber has also
    // been created.
    if (!m_pComposante->bCreeReplicaMaitre(m_sCheminRPM.pszGet()))
    {
        m_pComposante->SetErreur(ERREUR_RPL_DESCRIPTION_MAITRE);
        return false;
    }
    // The subscriber takes the engine's default span of automatic identifiers: with none, its
    // files could receive no record that has one.
    if (m_pComposante->nCreeReplicaAbonne(m_sRepertoireReplica.pszGet(), m_sCheminRPL.pszGet(),
                                          pszUtilisateur, PORTEE_ABONNE,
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
    // The master uses the .RPM and the subscriber the .RPL. The resulting file keeps the
    // component's last exchange name but sits in the replica directory.
    const CXChaineW& sDescription = bMaitre ? m_sCheminRPM : m_sCheminRPL;
    if (!m_pComposante->bCreeReplicaTransportable(sDescription.pszGet(), m_sUtilisateur.pszGet(),
                                                  u""))
    {
        m_pComposante->Echec(bMaitre ? u"Cr\u00e9ation r\u00e9plica ma\u00eetre"
                                     : u"Cr\u00e9ation r\u00e9plica abonn\u00e9",
                             ERREUR_RPL_TRANSPORTABLE_UNIVERSEL);
        return false;
    }
    sFichier = m_sRepertoireReplica;
    sFichier.Ajoute(pszNomFichier(m_pComposante->sGetDernierEchange().pszGet()));
    return true;
}

bool CReplicaUniverselle::bSynchroniseDepuis(bool bMaitre, const char16_t* pszFichier,
                                             bool* pbApart)
{
    if (m_pComposante == nullptr)
        return false;
    // For the master the exchange file feeds the .RPM; for the subscriber the file is the source
    // and the .RPL the target.
    const bool bSynchro =
        bMaitre
            ? m_pComposante->bSynchroniseReplica(m_sCheminRPM.pszGet(), pszFichier, 1, u"", nullptr)
            : m_pComposante->bSynchroniseReplica(pszFichier, m_sCheminRPL.pszGet(), 2, u"",
                                                 nullptr);
    if (bSynchro)
        return true;
    // A result with warnings only is accepted when the caller passes pbApart. The flag is set to
    // true but never cleared here, so the caller must initialise it.
    if (pbApart != nullptr &&
        m_pComposante->pGetErreur()->nGetIdErreur() == ERREUR_RPL_AVERTISSEMENTS)
    {
        *pbApart = true;
        return true;
    }
    m_pComposante->Echec(bMaitre ? u"Synchronisation r\u00e9plica ma\u00eetre"
                                 : u"Synchronisation r\u00e9plica abonn\u00e9",
                         ERREUR_RPL_SYNCHRO_UNIVERSELLE);
    return false;
}

bool CReplicaUniverselle::bSauve()
{
    if (m_pComposante == nullptr)
        return false;
    // Parameters are saved only in the two local modes; the two dates are always written to the
    // .RPL.
    if ((m_nMode == MODE_UNIVERSEL_FICHIER || m_nMode == MODE_UNIVERSEL_LOCAL) &&
        !m_Description.bEcritParametres(m_sCheminRPP.pszGet(), m_pComposante->pGetErreur()))
        return false;
    if (bEcritDate("LastSyncTimeRA2RM_Time", m_DateDemande, m_sCheminRPL.pszGet()) &&
        bEcritDate("LastSyncTimeRM2RA_Time", m_DateSynchro, m_sCheminRPL.pszGet()))
        return true;
    m_pComposante->SetErreur(ERREUR_RPL_ECRITURE, m_sCheminRPL.pszGet());
    return false;
}

// Slot 0 sets the number of steps and any other slot advances. Calls are ignored outside a
// synchronisation, because m_pProgression is set only while one runs.
void CReplicaUniverselle::Progression(int32_t nSlot, int32_t nValeur)
{
    if (m_pProgression == nullptr)
        return;
    if (nSlot == 0)
        m_pProgression->nEtapes(nValeur);
    else
        m_pProgression->nEtape(nValeur);
}

bool CReplicaUniverselle::bLitUtilisateurRPL()
{
    CXChaineA sValeur;
    const bool bLu = bLitValeurProfilA(RADATA, "IDUser", sValeur, m_sCheminRPL.pszGet());
    // A missing key leaves an empty user and answers false.
    m_sUtilisateur = bLu ? CXChaineW(sValeur.pszGet()) : CXChaineW(u"");
    return bLu;
}

bool CReplicaUniverselle::bValeurInitialisation(int32_t i, const char16_t* pszValeur)
{
    // In server and remote modes the index is ignored and the value is appended as an unnamed
    // parameter. Other modes only replace the value of an existing index.
    if (m_nMode == MODE_UNIVERSEL_SERVEUR || m_nMode == MODE_UNIVERSEL_DISTANT)
    {
        if (m_Description.bAjouteParametre(u"", pszValeur))
            return true;
        if (m_pComposante != nullptr)
            m_pComposante->SetErreur(ERREUR_RPL_MEMOIRE);
        return false;
    }
    if (i < 0 || i >= m_Description.nGetNombreParametres())
        return false;
    SetValeurParametre(i, pszValeur);
    return true;
}

namespace
{
// For the length of a first synchronisation or a synchronisation: in modes 1 and 3 a managed
// context as the component object's current one, and replication mode 2; both put back after.
class CCadreSynchro
{
public:
    // The installed context is captured before it is replaced. The destructor restores the mode,
    // then the context, and releases the managed one, so this happens on every exit path.
    CCadreSynchro(CComposanteReplication& Composante, IXContexteTQ* pGere)
        : m_Composante(Composante), m_pAvant(Composante.pGetContexteInstalle()), m_pGere(pGere)
    {
        if (m_pGere != nullptr)
            m_Composante.SetContexteTQ(m_pGere);
        m_nModeAvant = m_Composante.nGetMode();
        m_Composante.SetModeSeul(MODE_RPL_HETEROGENE);
    }
    ~CCadreSynchro()
    {
        m_Composante.SetModeSeul(m_nModeAvant);
        if (m_pGere != nullptr)
        {
            m_Composante.SetContexteTQ(m_pAvant);
            m_pGere->Libere();
        }
    }
    CCadreSynchro(const CCadreSynchro&) = delete;
    CCadreSynchro& operator=(const CCadreSynchro&) = delete;

private:
    CComposanteReplication& m_Composante;
    IXContexteTQ* m_pAvant;
    IXContexteTQ* m_pGere;
    int32_t m_nModeAvant = 0;
};

// The file mode is both managed and local. The local mode is local without a managed context, the
// server mode is managed but not local, and the remote mode is neither.
bool bModeGere(int32_t nMode)
{
    return nMode == MODE_UNIVERSEL_FICHIER || nMode == MODE_UNIVERSEL_SERVEUR;
}
bool bModeLocal(int32_t nMode)
{
    return nMode == MODE_UNIVERSEL_FICHIER || nMode == MODE_UNIVERSEL_LOCAL;
}
} // namespace

// A closed replica fails. Unmanaged modes succeed with a null context, while managed modes fail
// when the context cannot be made.
bool CReplicaUniverselle::bPrepareSynchro(IXFichierParametres* pReglages, IXContexteTQ*& pGere)
{
    pGere = nullptr;
    if (m_pComposante == nullptr || m_nMode == MODE_UNIVERSEL_FERME)
        return false;
    if (!bModeGere(m_nMode))
        return true;
    pGere =
        pContexteGere(pReglages, OPTIONS_CONTEXTE_SYNCHRO, u"", u"", m_pComposante->pGetErreur());
    return pGere != nullptr;
}

bool CReplicaUniverselle::bPremiereSynchro(IXFichierParametres* pReglages,
                                           IXProgression* pProgression)
{
    IXContexteTQ* pGere = nullptr;
    if (!bPrepareSynchro(pReglages, pGere))
        return false;
    m_pProgression = pProgression;
    bool bFait = false;
    {
        CCadreSynchro Cadre(*m_pComposante, pGere);
        // Depending on the mode, the context is either the managed one the frame just installed or
        // the one already in place.
        if (IXContexteTQ* pContexte = m_pComposante->pGetContexteTQ(); pContexte != nullptr)
        {
            for (int32_t i = 0; i < m_Description.nGetNombreFichiers(); ++i)
                pContexte->bPrepareFichier(m_Description.pFichier(i)->sNomLogique.pszGet(), u"");
            bFait =
                bModeLocal(m_nMode) ? bPremiereSynchroLocale(pReglages) : bPremiereSynchroServeur();
        }
    }
    m_pProgression = nullptr;
    if (!bFait)
        return false;
    // The dates are set to the current time and saved only after the synchronisation succeeds; the
    // replica becomes initialised only after the save.
    DATEHEURE Maintenant{};
    DateHeureCourante(Maintenant);
    SetDates(Maintenant);
    if (!bSauve())
        return false;
    m_bInitialise = true;
    return true;
}

bool CReplicaUniverselle::bSynchronise(IXFichierParametres* pReglages, IXProgression* pProgression,
                                       int32_t nOptions)
{
    IXContexteTQ* pGere = nullptr;
    if (!bPrepareSynchro(pReglages, pGere))
        return false;
    m_pProgression = pProgression;
    bool bFait;
    {
        CCadreSynchro Cadre(*m_pComposante, pGere);
        if (bModeLocal(m_nMode))
        {
            // In local modes a missing user is not an error; the server path instead requires one.
            bLitUtilisateurRPL();
            bFait = bSynchroniseLocale(pReglages);
        }
        else
            bFait = bExigeUtilisateurRPL() && bSynchroniseServeur(nOptions);
    }
    m_pProgression = nullptr;
    // On failure bSauve is skipped, so the stored dates keep the previous synchronisation.
    return bFait && bSauve();
}

int32_t CReplicaUniverselle::bSynchroniseSlot(IXFichierParametres* pReglages,
                                              IXProgression* pProgression, CXError* pErreur)
{
    if (m_pComposante == nullptr)
        return 0;
    // The component's error is cleared first, so any error copied to pErreur comes from this call
    // alone.
    m_pComposante->EffaceErreur();
    if (bSynchronise(pReglages, pProgression, OPTION_SYNCHRO_DEFAUT))
        return 1;
    CopieErreurVers(pErreur);
    return 0;
}

int32_t CReplicaUniverselle::bPremiereSynchroSlot(IXFichierParametres* pReglages,
                                                  IXProgression* pProgression, CXError* pErreur)
{
    if (m_pComposante == nullptr)
        return 0;
    m_pComposante->EffaceErreur();
    if (bPremiereSynchro(pReglages, pProgression))
        return 1;
    CopieErreurVers(pErreur);
    return 0;
}

int32_t CReplicaUniverselle::bOuvreEchange(IXFichierParametres* pReglages, CXError* pErreur,
                                           int32_t)
{
    stReglagesEchange Reglages;
    // A null settings object answers 0 without putting any error into pErreur.
    if (pReglages == nullptr)
        return 0;
    bLitReglagesEchange(pReglages, Reglages);
    // Access 1 opens a description file; any other access value goes to a server. The last
    // argument is not used.
    if (Reglages.nAcces == 1)
        return bOuvreDescription(Reglages.sDescription.pszGet(), Reglages.sRepertoire.pszGet(),
                                 pErreur);
    return bOuvreServeur(Reglages.sNom.pszGet(), Reglages.sAdresse.pszGet(),
                         Reglages.sUtilisateur.pszGet(), Reglages.sMotDePasse.pszGet(),
                         Reglages.sRepertoire.pszGet(), pErreur);
}

int32_t CReplicaUniverselle::bOuvreServeur(const char16_t* pszNom, const char16_t* pszAdresse,
                                           const char16_t* pszUtilisateur,
                                           const char16_t* pszMotDePasse,
                                           const char16_t* pszRepertoire, CXError* pErreur)
{
    // The name is checked before the directory is set, and any failure copies the component's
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
