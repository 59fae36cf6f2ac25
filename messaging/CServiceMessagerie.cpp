/*
 * Exposes messaging sessions to the host as numbered slots. Each open session sits in
 * m_tabSessions under an identifier. Every entry point finds the session by that identifier
 * through one of three wrappers, which differ in how they clear and report errors, then forwards
 * the call and turns its result into 1 or 0. nOuvre creates, connects and registers a session
 * before opening its store. Ferme closes a session, removes it from the table and drops the
 * table's reference. The service lives by a reference count and closes any remaining sessions when
 * destroyed.
 */
#include "CServiceMessagerie.h"

#include "CSessionMessagerie.h"
#include "CourrielVM.h"
#include "ElementsMessagerie.h"
#include "ErreursMessagerie.h"
#include "LiaisonMAPI.h"

#include <runtime/strings/CXChaineVM.h>

#include <platform/Mapi.h>

namespace
{
// Session identifiers of the module: never 0 (a failed open) nor -1 (a session not opened).
uint32_t gnDernierIdentifiant = 0;

// A failure that only memory can explain, in the logon's terms.
void ErreurMemoire(CXError* pErreur)
{
    // Without an error object the failure goes unreported.
    if (pErreur == nullptr)
        return;
    pErreur->SetErreur(ERREUR_MESS_OUVERTURE_SESSION, u"");
    pErreur->SetErreurSysteme(MAPI_E_NOT_ENOUGH_MEMORY);
}

// The text of a session operation into the host's string.
int32_t bVersChaineVM(bool bReussi, const CXChaineW& sTexte, CXChaineVM* pResultat, CXError& Erreur)
{
    // Copies the text into the host's string; the result is 1 only when both the operation and the
    // copy succeeded. A null destination gives 0 and records nothing; a failed copy records an
    // out-of-memory MAPI call error.
    if (pResultat == nullptr)
        return 0;
    const char16_t* psz = sTexte.pszGet();
    const uint32_t n = static_cast<uint32_t>(sTexte.nLongueur());
    if (pResultat->nAffecte(psz, n) != STATUT_CHAINE_OK)
    {
        Erreur.SetErreur(ERREUR_MESS_APPEL_MAPI, static_cast<int32_t>(MAPI_E_NOT_ENOUGH_MEMORY), 0);
        Erreur.SetErreurSysteme(MAPI_E_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return bReussi ? 1 : 0;
}
} // namespace

void* pFabriqueMessagerie(int32_t nId)
{
    // Only the identifier 522 yields a service; any other gives null.
    return nId == 522 ? new CServiceMessagerie : nullptr;
}

CServiceMessagerie::CServiceMessagerie()
{
    // Pairs with RetireServiceMAPI in the destructor.
    AjouteServiceMAPI();
}

CServiceMessagerie::~CServiceMessagerie()
{
    // Ferme removes the session it closes, so closing entry 0 until the table is empty closes
    // every session before RetireServiceMAPI runs.
    while (m_tabSessions.nGetNombre() > 0)
        Ferme(static_cast<CSessionMessagerie*>(m_tabSessions[0]));
    RetireServiceMAPI();
}

CServiceMessagerie* CServiceMessagerie::Detruit(uint32_t nDrapeaux)
{
    // Runs the destructor explicitly and, with bit 1, frees the memory too.
    this->CServiceMessagerie::~CServiceMessagerie();
    if (nDrapeaux & 1)
        operator delete(this);
    return this;
}

int32_t CServiceMessagerie::Libere()
{
    // Returns the count before the increment.
    return m_nCompteur++;
}

int32_t CServiceMessagerie::nRelache()
{
    // Returns the count before the decrement; when that count was 1 the service destroys and frees
    // itself, so only the local copy may be used afterwards.
    const int32_t nAvant = m_nCompteur--;
    if (nAvant == 1)
        Detruit(1);
    return nAvant;
}

int32_t CServiceMessagerie::bLie(CXError* pErreur)
{
    return bLieMAPI(pErreur);
}

// --- Sessions ------------------------------------------------------------------------------------

CSessionMessagerie* CServiceMessagerie::pSession(int32_t nId) const
{
    // Linear search by identifier; null when no session has it.
    for (int32_t i = 0; i < m_tabSessions.nGetNombre(); ++i)
    {
        auto* pSession = static_cast<CSessionMessagerie*>(m_tabSessions[i]);
        if (pSession->nGetIdentifiant() == nId)
            return pSession;
    }
    return nullptr;
}

int32_t CServiceMessagerie::nNouvelIdentifiant() const
{
    // Draws from the module-wide counter, skipping 0, -1 and any identifier still in use. For
    // example, once the counter reaches 0xFFFFFFFF it casts to -1 and is skipped, then 0 is
    // skipped, giving 1 if that is free.
    for (;;)
    {
        const auto nId = static_cast<int32_t>(++gnDernierIdentifiant);
        if (nId != 0 && nId != -1 && pSession(nId) == nullptr)
            return nId;
    }
}

void CServiceMessagerie::Ferme(CSessionMessagerie* pSession)
{
    // The session is closed before it leaves the table; only the first matching entry is removed,
    // and Libere then drops the reference the table held.
    pSession->Ferme();
    for (int32_t i = 0; i < m_tabSessions.nGetNombre(); ++i)
    {
        if (m_tabSessions[i] == pSession)
        {
            m_tabSessions.Supprime(i);
            break;
        }
    }
    pSession->Libere();
}

// Opens a session in steps: create it, name the store, log on, give it a fresh identifier and
// register it, then open the store. A failure before registration closes and frees the session
// directly. A failure to open the store goes through Ferme, since the session is already in the
// table. Either way the caller's error receives a copy of m_Erreur and 0 is returned.
int32_t CServiceMessagerie::nOuvre(const char16_t* pszMagasin, CXError* pErreur, bool bIdentifiant,
                                   int32_t nIdAppelant)
{
    // Cleared first so the copy handed to the caller describes only this attempt.
    m_Erreur.Efface();
    CSessionMessagerie* pSession = CSessionMessagerie::pCree(m_pErreur);
    if (pSession == nullptr)
    {
        // A session that cannot be created is reported straight to the caller's error, as out of
        // memory.
        ErreurMemoire(pErreur);
        return 0;
    }
    pSession->AjouteReference();
    // A store name that cannot be set counts as out of memory; the logon is tried only once the
    // name is set.
    bool bPret = pSession->bSetNomMagasin(pszMagasin);
    if (!bPret)
        ErreurMemoire(m_pErreur);
    else
        bPret = pSession->bConnecte();
    if (bPret)
    {
        // The fresh identifier is given before the session enters the table, and the generator
        // skips identifiers already in it.
        pSession->SetIdentifiant(nNouvelIdentifiant());
        bPret = m_tabSessions.nAjoute(pSession) != 0;
        if (!bPret)
            ErreurMemoire(m_pErreur);
    }
    if (!bPret)
    {
        if (pErreur != nullptr)
            pErreur->Copie(m_Erreur);
        // The cursors' references go with them: the opener's is then the last.
        pSession->Ferme();
        pSession->Libere();
        return 0;
    }
    // The pair leaves the count as it was, adding before releasing so it never dips during the
    // exchange.
    pSession->AjouteReference();
    pSession->Libere();
    if (!pSession->bOuvreMagasin())
    {
        // The caller learns why, as for a refused logon.
        if (pErreur != nullptr)
            pErreur->Copie(m_Erreur);
        // Already registered, so Ferme both closes the session and removes it from the table.
        Ferme(pSession);
        return 0;
    }
    // The default path returns the generated identifier, never 0 or -1, so 0 alone signals
    // failure.
    if (!bIdentifiant)
        return pSession->nGetIdentifiant();
    // The caller's identifier replaces the generated one only after the store has opened, and
    // success is then 1 since the caller already knows the identifier.
    pSession->SetIdentifiant(nIdAppelant);
    return 1;
}

int32_t CServiceMessagerie::nOuvreSession(const char16_t* pszMagasin, CXError* pErreur)
{
    return nOuvre(pszMagasin, pErreur, false, 0);
}

int32_t CServiceMessagerie::bOuvreSessionIdentifiant(int32_t nId, const char16_t* pszMagasin,
                                                     CXError* pErreur)
{
    return nOuvre(pszMagasin, pErreur, true, nId);
}

// Registers a session under the caller's identifier with only its store name set, with no logon
// and no store opening; if naming or registering fails, the session is closed and freed without
// any report.
void CServiceMessagerie::EnregistreSession(int32_t nId, const char16_t* pszMagasin)
{
    CSessionMessagerie* pSession = CSessionMessagerie::pCree(m_pErreur);
    if (pSession == nullptr)
        return;
    pSession->AjouteReference();
    pSession->SetIdentifiant(nId);
    if (!pSession->bSetNomMagasin(pszMagasin) || m_tabSessions.nAjoute(pSession) == 0)
    {
        pSession->Ferme();
        pSession->Libere();
    }
}

// --- Wrapper kinds -------------------------------------------------------------------------------

template <typename F>
int32_t CServiceMessagerie::nGenreA(int32_t nId, CXError* pErreur, F&& Travail)
{
    // Wrapper for calls that carry their own error object: clears m_Erreur and reports an unknown
    // identifier to the caller as ERREUR_MESS_SESSION_INCONNUE. It copies m_Erreur to the caller
    // only when the work returns 0.
    m_Erreur.Efface();
    CSessionMessagerie* pSession = this->pSession(nId);
    if (pSession == nullptr)
    {
        if (pErreur != nullptr)
            pErreur->SetErreur(ERREUR_MESS_SESSION_INCONNUE);
        return 0;
    }
    const int32_t nResultat = Travail(*pSession);
    if (nResultat == 0 && pErreur != nullptr)
        pErreur->Copie(m_Erreur);
    return nResultat;
}

template <typename F> int32_t CServiceMessagerie::nGenreB(int32_t nId, F&& Travail)
{
    // Wrapper for calls without an error object: clears m_Erreur and returns 0 silently for an
    // unknown identifier.
    m_Erreur.Efface();
    CSessionMessagerie* pSession = this->pSession(nId);
    return pSession != nullptr ? Travail(*pSession) : 0;
}

// Wrapper that does not clear m_Erreur, so it keeps what it held unless the work changes it, and
// records an unknown identifier there itself.
template <typename F> int32_t CServiceMessagerie::nGenreC(int32_t nId, F&& Travail)
{
    CSessionMessagerie* pSession = this->pSession(nId);
    if (pSession == nullptr)
    {
        m_Erreur.SetErreur(ERREUR_MESS_SESSION_INCONNUE);
        return 0;
    }
    return Travail(*pSession);
}

int32_t CServiceMessagerie::bFermeSession(int32_t nId, CXError* pErreur)
{
    // Ferme removes the session, so a second close with the same identifier reports an unknown
    // session.
    return nGenreA(nId, pErreur, [this](CSessionMessagerie& Session) {
        Ferme(&Session);
        return 1;
    });
}

int32_t CServiceMessagerie::bEnvoieCourriel(int32_t nId, void* pCourriel, CXError* pErreur)
{
    return nGenreA(nId, pErreur, [pCourriel](CSessionMessagerie& Session) {
        return Session.bEnvoieCourriel(pCourriel) ? 1 : 0;
    });
}

int32_t CServiceMessagerie::bLitPremierCourriel(int32_t nId, const char16_t* pszOptions,
                                                void* pCourriel, CXError* pErreur)
{
    // The last argument is true here as in every whole-message read; the header reads pass false.
    return nGenreA(nId, pErreur, [=](CSessionMessagerie& Session) {
        return Session.bLitCourriel(CSessionMessagerie::LECTURE_PREMIER, pszOptions, pCourriel,
                                    true)
                   ? 1
                   : 0;
    });
}

int32_t CServiceMessagerie::bLitCourrielSuivant(int32_t nId, const char16_t* pszOptions,
                                                void* pCourriel, CXError* pErreur)
{
    return nGenreA(nId, pErreur, [=](CSessionMessagerie& Session) {
        return Session.bLitCourriel(CSessionMessagerie::LECTURE_SUIVANT, pszOptions, pCourriel,
                                    true)
                   ? 1
                   : 0;
    });
}

int32_t CServiceMessagerie::bSupprimeCourriel(int32_t nId, CXError* pErreur)
{
    return nGenreA(nId, pErreur, [](CSessionMessagerie& Session) {
        return Session.bSupprimeCourrielCourant() ? 1 : 0;
    });
}

int32_t CServiceMessagerie::bSauvePieceJointe(void* pCourriel, const char16_t* pszPiece,
                                              const char16_t* pszChemin, CXError* pErreur)
{
    // The session is the one that read the record.
    const int32_t nId =
        pCourriel != nullptr ? CCourrielVM(pCourriel).nEntier(courriel::SESSION) : 0;
    // A null record gives identifier 0, which generated identifiers never take, so it finds a
    // session only if one was registered under 0 by a caller.
    return nGenreA(nId, pErreur, [=](CSessionMessagerie& Session) {
        return Session.bSauvePieceJointe(pCourriel, pszPiece, pszChemin) ? 1 : 0;
    });
}

// --- E-mail -------------------------------------------------------------------------------------

#define QZ_SLOT_LECTURE(Nom, Lecture, Entier)                                                      \
    int32_t CServiceMessagerie::Nom(int32_t nId, const char16_t* pszOptions, void* pCourriel)      \
    {                                                                                              \
        return nGenreC(nId, [=](CSessionMessagerie& Session) {                                     \
            return Session.bLitCourriel(CSessionMessagerie::Lecture, pszOptions, pCourriel,        \
                                        Entier)                                                    \
                       ? 1                                                                         \
                       : 0;                                                                        \
        });                                                                                        \
    }

// These slots go through nGenreC, so they carry no error object; the header slots pass false and
// the message slots true as the last argument.
QZ_SLOT_LECTURE(bLitDernierEntete, LECTURE_DERNIER, false)
QZ_SLOT_LECTURE(bLitEntetePrecedent, LECTURE_PRECEDENT, false)
QZ_SLOT_LECTURE(bLitPremierEntete, LECTURE_PREMIER, false)
QZ_SLOT_LECTURE(bLitEnteteSuivant, LECTURE_SUIVANT, false)
QZ_SLOT_LECTURE(bLitCourrielPrecedent, LECTURE_PRECEDENT, true)
QZ_SLOT_LECTURE(bLitDernierCourriel, LECTURE_DERNIER, true)

#undef QZ_SLOT_LECTURE

int32_t CServiceMessagerie::bLitEnteteParIdentifiant(int32_t nId, const char16_t* pszIdentifiant,
                                                     void* pCourriel)
{
    // Reads by identifier with false, the header-only form; the next slot passes true for the
    // whole message.
    return nGenreC(nId, [=](CSessionMessagerie& Session) {
        return Session.bLitCourrielParIdentifiant(pszIdentifiant, pCourriel, false) ? 1 : 0;
    });
}

int32_t CServiceMessagerie::bLitCourrielParIdentifiant(int32_t nId, const char16_t* pszIdentifiant,
                                                       void* pCourriel)
{
    return nGenreC(nId, [=](CSessionMessagerie& Session) {
        return Session.bLitCourrielParIdentifiant(pszIdentifiant, pCourriel, true) ? 1 : 0;
    });
}

int32_t CServiceMessagerie::bChercheCourriel(int32_t nId, int32_t nDrapeaux,
                                             const char16_t* pszTexte, const char16_t* pszOptions,
                                             void* pCourriel, int32_t)
{
    // The trailing integer is ignored.
    return nGenreC(nId, [=](CSessionMessagerie& Session) {
        return Session.bChercheCourriel(nDrapeaux, pszTexte, pszOptions, pCourriel) ? 1 : 0;
    });
}

int32_t CServiceMessagerie::bNombreCourriels(int32_t nId, int32_t* pnNombre)
{
    return nGenreC(nId, [pnNombre](CSessionMessagerie& Session) {
        int32_t n = 0;
        // A null output pointer gives 0; the output is written only when the count was obtained.
        if (pnNombre == nullptr || !Session.bNombreCourriels(n))
            return 0;
        *pnNombre = n;
        return 1;
    });
}

int32_t CServiceMessagerie::bSupprimeCourrielParIdentifiant(int32_t nId,
                                                            const char16_t* pszIdentifiant, int32_t)
{
    // The trailing integer is ignored.
    return nGenreC(nId, [pszIdentifiant](CSessionMessagerie& Session) {
        return Session.bSupprimeCourrielParIdentifiant(pszIdentifiant) ? 1 : 0;
    });
}

int32_t CServiceMessagerie::bEnvoieEtRecoit(int32_t nId)
{
    return nGenreC(nId,
                   [](CSessionMessagerie& Session) { return Session.bEnvoieEtRecoit() ? 1 : 0; });
}

// --- Folders -------------------------------------------------------------------------------------

int32_t CServiceMessagerie::bChangeDossierCourriel(int32_t nId, const char16_t* pszChemin)
{
    return nGenreC(nId, [pszChemin](CSessionMessagerie& Session) {
        return Session.bChangeDossierCourriel(pszChemin) ? 1 : 0;
    });
}

int32_t CServiceMessagerie::bListeDossiers(int32_t nId, CXChaineVM* pResultat, int32_t nDrapeaux)
{
    // The list is built in a local wide string and only then copied into the host's string; a
    // failed copy makes the slot return 0 with an out-of-memory error in m_Erreur.
    return nGenreC(nId, [this, pResultat, nDrapeaux](CSessionMessagerie& Session) {
        CXChaineW sListe;
        const bool bReussi = Session.bListeDossiers(sListe, nDrapeaux);
        return bVersChaineVM(bReussi, sListe, pResultat, m_Erreur);
    });
}

int32_t CServiceMessagerie::bCreeChemin(int32_t nId, const char16_t* pszChemin)
{
    return nGenreC(nId, [pszChemin](CSessionMessagerie& Session) {
        return Session.bCreeChemin(pszChemin) ? 1 : 0;
    });
}

int32_t CServiceMessagerie::bSupprimeDossier(int32_t nId, const char16_t* pszChemin, int32_t)
{
    return nGenreC(nId, [pszChemin](CSessionMessagerie& Session) {
        return Session.bSupprimeDossier(pszChemin) ? 1 : 0;
    });
}

int32_t CServiceMessagerie::bDossierCourriel(int32_t nId, CXChaineVM* pResultat)
{
    // Same path as the folder list: the current folder's path is built locally, then copied, and a
    // failed copy yields 0.
    return nGenreC(nId, [this, pResultat](CSessionMessagerie& Session) {
        CXChaineW sChemin;
        const bool bReussi = Session.bDossierCourriel(sChemin);
        return bVersChaineVM(bReussi, sChemin, pResultat, m_Erreur);
    });
}

const char16_t* CServiceMessagerie::pszNomMagasin(int32_t nId)
{
    // Returns a pointer into the session's own name, valid only while that session lives; null for
    // an unknown identifier.
    const char16_t* pszNom = nullptr;
    nGenreC(nId, [&pszNom](CSessionMessagerie& Session) {
        pszNom = Session.NomMagasin().pszGet();
        return 1;
    });
    return pszNom;
}

// --- Contacts, distribution lists, appointments and tasks ----------------------------------------

namespace
{
using eMouvement = CSessionMessagerie::eMouvement;
} // namespace

int32_t CServiceMessagerie::nParcours(int32_t nId, const stGenreElement& Genre, int32_t nMouvement,
                                      void* pRecord)
{
    return nGenreB(nId, [&Genre, nMouvement, pRecord](CSessionMessagerie& Session) {
        // The movement code is cast straight to the session's eMouvement.
        return Session.bParcourtElements(Genre, static_cast<eMouvement>(nMouvement), pRecord) ? 1
                                                                                              : 0;
    });
}

int32_t CServiceMessagerie::nModification(int32_t nId, const stGenreElement& Genre, int32_t nGenre,
                                          void* pRecord)
{
    return nGenreB(nId, [&Genre, nGenre, pRecord](CSessionMessagerie& Session) {
        // Kind 0 adds, 1 modifies, and any other value deletes the current element, which needs no
        // record.
        const bool bReussi = nGenre == 0   ? Session.bAjouteElement(Genre, pRecord)
                             : nGenre == 1 ? Session.bModifieElement(Genre, pRecord)
                                           : Session.bSupprimeElement(Genre);
        return bReussi ? 1 : 0;
    });
}

int32_t CServiceMessagerie::nLectureIdentifiant(int32_t nId, const stGenreElement& Genre,
                                                const char16_t* pszIdentifiant, void* pRecord)
{
    // Reads by identifier go through nGenreC, so unknown sessions are recorded in m_Erreur, unlike
    // moves and changes.
    return nGenreC(nId, [&Genre, pszIdentifiant, pRecord](CSessionMessagerie& Session) {
        return Session.bLitElementParIdentifiant(Genre, pszIdentifiant, pRecord) ? 1 : 0;
    });
}

// One set of eight slots per element kind, each fixing that kind's descriptor; moves and changes
// go through nGenreB, reads by identifier through nGenreC.
#define QZ_SLOTS_GENRE(Genre, Premier, Dernier, Suivant, Precedent, Ajoute, Modifie, Supprime,     \
                       LitParIdentifiant)                                                          \
    int32_t CServiceMessagerie::Premier(int32_t nId, void* p)                                      \
    {                                                                                              \
        return nParcours(nId, Genre, CSessionMessagerie::PREMIER, p);                              \
    }                                                                                              \
    int32_t CServiceMessagerie::Dernier(int32_t nId, void* p)                                      \
    {                                                                                              \
        return nParcours(nId, Genre, CSessionMessagerie::DERNIER, p);                              \
    }                                                                                              \
    int32_t CServiceMessagerie::Suivant(int32_t nId, void* p)                                      \
    {                                                                                              \
        return nParcours(nId, Genre, CSessionMessagerie::SUIVANT, p);                              \
    }                                                                                              \
    int32_t CServiceMessagerie::Precedent(int32_t nId, void* p)                                    \
    {                                                                                              \
        return nParcours(nId, Genre, CSessionMessagerie::PRECEDENT, p);                            \
    }                                                                                              \
    int32_t CServiceMessagerie::Ajoute(int32_t nId, void* p)                                       \
    {                                                                                              \
        return nModification(nId, Genre, 0, p);                                                    \
    }                                                                                              \
    int32_t CServiceMessagerie::Modifie(int32_t nId, void* p)                                      \
    {                                                                                              \
        return nModification(nId, Genre, 1, p);                                                    \
    }                                                                                              \
    int32_t CServiceMessagerie::Supprime(int32_t nId)                                              \
    {                                                                                              \
        return nModification(nId, Genre, 2, nullptr);                                              \
    }                                                                                              \
    int32_t CServiceMessagerie::LitParIdentifiant(int32_t nId, const char16_t* psz, void* p)       \
    {                                                                                              \
        return nLectureIdentifiant(nId, Genre, psz, p);                                            \
    }

QZ_SLOTS_GENRE(gstGenreContact, bPremierContact, bDernierContact, bContactSuivant,
               bContactPrecedent, bAjouteContact, bModifieContact, bSupprimeContact,
               bLitContactParIdentifiant)
QZ_SLOTS_GENRE(gstGenreListe, bPremiereListe, bDerniereListe, bListeSuivante, bListePrecedente,
               bAjouteListe, bModifieListe, bSupprimeListe, bLitListeParIdentifiant)
QZ_SLOTS_GENRE(gstGenreRendezVous, bPremierRendezVous, bDernierRendezVous, bRendezVousSuivant,
               bRendezVousPrecedent, bAjouteRendezVous, bModifieRendezVous, bSupprimeRendezVous,
               bLitRendezVousParIdentifiant)
QZ_SLOTS_GENRE(gstGenreTache, bPremiereTache, bDerniereTache, bTacheSuivante, bTachePrecedente,
               bAjouteTache, bModifieTache, bSupprimeTache, bLitTacheParIdentifiant)

#undef QZ_SLOTS_GENRE

int32_t CServiceMessagerie::bChercheContact(int32_t nId, const char16_t* pszTexte1,
                                            int32_t nPropriete1, const char16_t* pszTexte2,
                                            int32_t nPropriete2, int32_t, void* pContact)
{
    // The trailing integer is ignored; two texts, each with its own property number, go to the
    // session's contact search.
    return nGenreB(nId, [=](CSessionMessagerie& Session) {
        return Session.bChercheContacts(pszTexte1, nPropriete1, pszTexte2, nPropriete2, pContact)
                   ? 1
                   : 0;
    });
}
