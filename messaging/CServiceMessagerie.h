// The messaging service object the host obtains with identifier 522: its slots, in the host's
// order, find a session by identifier and run the session's worker. Reference-counted by the
// host through slots 6 and 7.
#pragma once

#include <runtime/containers/CXTableau.h>
#include <runtime/errors/CXError.h>
#include <runtime/frame/IXProxy.h>

#include <cstdint>

class CSessionMessagerie;
class CXChaineVM;
struct stGenreElement;

// The service object's own error object, embedded in it: it is never freed on its own.
class CErreurService final : public CXError
{
public:
    // The constructor takes one reference of its own and the destructor gives none back, so the
    // count starts one above what holders of the object account for.
    CErreurService() { AjouteReference(); }
    ~CErreurService() = default;
};

// The virtual methods are declared in the order of the host's slots, which the trailing numbers
// count; inserting, removing or reordering one shifts every later slot. Most slots take a session
// identifier nId and act on that session.
class CServiceMessagerie : public IXProxy
{
public:
    CServiceMessagerie();

    // The trailing numbers count slots from this one as 0, so what the host finds at each slot
    // depends on every declaration above it.
    int32_t nGetNumeroInterface() override { return 1; }  // 0
    int32_t nGetVersionInterface() override { return 1; } // 1
    int32_t nGetNumeroComposante() override { return 52; }
    // 6: the host counts this object's references: slot 6 adds one, slot 7 drops one.
    int32_t Libere() override;
    virtual int32_t nRelache();                         // 7
    // Returns m_pErreur, which starts at the embedded m_Erreur; that address stays valid only
    // while this service object exists, so a host must not keep it past the last release.
    virtual CXError* pGetErreur() { return m_pErreur; } // 8
    virtual int32_t bLie(CXError* pErreur);
    virtual int32_t nOuvreSession(const char16_t* pszMagasin, CXError* pErreur); // 10
    virtual int32_t bOuvreSessionIdentifiant(int32_t nId, const char16_t* pszMagasin,
                                             CXError* pErreur);
    virtual int32_t bFermeSession(int32_t nId, CXError* pErreur);
    virtual int32_t bEnvoieCourriel(int32_t nId, void* pCourriel, CXError* pErreur);
    virtual int32_t bLitPremierCourriel(int32_t nId, const char16_t* pszOptions, void* pCourriel,
                                        CXError* pErreur);
    virtual int32_t bLitCourrielSuivant(int32_t nId, const char16_t* pszOptions, void* pCourriel,
                                        CXError* pErreur); // 15
    virtual int32_t bSupprimeCourriel(int32_t nId, CXError* pErreur);
    virtual int32_t bSauvePieceJointe(void* pCourriel, const char16_t* pszPiece,
                                      const char16_t* pszChemin, CXError* pErreur);
    virtual int32_t bPremierContact(int32_t nId, void* pContact);
    virtual int32_t bDernierContact(int32_t nId, void* pContact);
    virtual int32_t bContactSuivant(int32_t nId, void* pContact); // 20
    virtual int32_t bContactPrecedent(int32_t nId, void* pContact);
    virtual void EnregistreSession(int32_t nId, const char16_t* pszMagasin);
    virtual int32_t bChercheContact(int32_t nId, const char16_t* pszTexte1, int32_t nPropriete1,
                                    const char16_t* pszTexte2, int32_t nPropriete2,
                                    int32_t nInutilise, void* pContact);
    virtual int32_t bSupprimeContact(int32_t nId);
    virtual int32_t bAjouteContact(int32_t nId, void* pContact); // 25
    virtual int32_t bModifieContact(int32_t nId, void* pContact);
    virtual int32_t bPremiereListe(int32_t nId, void* pListe);
    virtual int32_t bDerniereListe(int32_t nId, void* pListe);
    virtual int32_t bListeSuivante(int32_t nId, void* pListe);
    virtual int32_t bListePrecedente(int32_t nId, void* pListe); // 30
    virtual int32_t bAjouteListe(int32_t nId, void* pListe);
    virtual int32_t bModifieListe(int32_t nId, void* pListe);
    virtual int32_t bSupprimeListe(int32_t nId);
    virtual int32_t bPremierRendezVous(int32_t nId, void* pRendezVous);
    virtual int32_t bDernierRendezVous(int32_t nId, void* pRendezVous); // 35
    virtual int32_t bRendezVousSuivant(int32_t nId, void* pRendezVous);
    virtual int32_t bRendezVousPrecedent(int32_t nId, void* pRendezVous);
    virtual int32_t bSupprimeRendezVous(int32_t nId);
    virtual int32_t bAjouteRendezVous(int32_t nId, void* pRendezVous);
    virtual int32_t bModifieRendezVous(int32_t nId, void* pRendezVous); // 40
    virtual int32_t bPremiereTache(int32_t nId, void* pTache);
    virtual int32_t bDerniereTache(int32_t nId, void* pTache);
    virtual int32_t bTacheSuivante(int32_t nId, void* pTache);
    virtual int32_t bTachePrecedente(int32_t nId, void* pTache);
    virtual int32_t bSupprimeTache(int32_t nId); // 45
    virtual int32_t bAjouteTache(int32_t nId, void* pTache);
    virtual int32_t bModifieTache(int32_t nId, void* pTache);
    virtual int32_t bLitDernierEntete(int32_t nId, const char16_t* pszOptions, void* pCourriel);
    virtual int32_t bLitEntetePrecedent(int32_t nId, const char16_t* pszOptions, void* pCourriel);
    virtual int32_t bLitPremierEntete(int32_t nId, const char16_t* pszOptions,
                                      void* pCourriel); // 50
    virtual int32_t bLitEnteteSuivant(int32_t nId, const char16_t* pszOptions, void* pCourriel);
    virtual int32_t bLitCourrielPrecedent(int32_t nId, const char16_t* pszOptions, void* pCourriel);
    virtual int32_t bLitDernierCourriel(int32_t nId, const char16_t* pszOptions, void* pCourriel);
    virtual int32_t bLitEnteteParIdentifiant(int32_t nId, const char16_t* pszIdentifiant,
                                             void* pCourriel);
    virtual int32_t bLitCourrielParIdentifiant(int32_t nId, const char16_t* pszIdentifiant,
                                               void* pCourriel); // 55
    virtual int32_t bChangeDossierCourriel(int32_t nId, const char16_t* pszChemin);
    virtual int32_t bListeDossiers(int32_t nId, CXChaineVM* pResultat, int32_t nDrapeaux);
    virtual int32_t bCreeChemin(int32_t nId, const char16_t* pszChemin);
    virtual int32_t bSupprimeDossier(int32_t nId, const char16_t* pszChemin, int32_t nInutilise);
    virtual int32_t bDossierCourriel(int32_t nId, CXChaineVM* pResultat); // 60
    virtual int32_t bChercheCourriel(int32_t nId, int32_t nDrapeaux, const char16_t* pszTexte,
                                     const char16_t* pszOptions, void* pCourriel,
                                     int32_t nInutilise);
    // The count comes back through pnNombre; the return value only says whether the call
    // succeeded.
    virtual int32_t bNombreCourriels(int32_t nId, int32_t* pnNombre);
    virtual int32_t bSupprimeCourrielParIdentifiant(int32_t nId, const char16_t* pszIdentifiant,
                                                    int32_t nInutilise);
    virtual int32_t bEnvoieEtRecoit(int32_t nId);
    virtual const char16_t* pszNomMagasin(int32_t nId); // 65
    virtual int32_t bLitContactParIdentifiant(int32_t nId, const char16_t* pszIdentifiant,
                                              void* pContact);
    virtual int32_t bLitListeParIdentifiant(int32_t nId, const char16_t* pszIdentifiant,
                                            void* pListe);
    virtual int32_t bLitRendezVousParIdentifiant(int32_t nId, const char16_t* pszIdentifiant,
                                                 void* pRendezVous);
    virtual int32_t bLitTacheParIdentifiant(int32_t nId, const char16_t* pszIdentifiant,
                                            void* pTache);
    // Reserve_70 to Reserve_77 do nothing; they only hold slots 70 to 77 so Detruit stays at 78.
    // Giving one of them a real body adds an entry point without moving Detruit.
    virtual void Reserve_70() {} // 70
    virtual void Reserve_71() {}
    virtual void Reserve_72() {}
    virtual void Reserve_73() {}
    virtual void Reserve_74() {}
    virtual void Reserve_75() {} // 75
    virtual void Reserve_76() {}
    virtual void Reserve_77() {}
    // With the destructor private, an instance ends only through member code such as this slot.
    virtual CServiceMessagerie* Detruit(uint32_t nDrapeaux); // 78

    // The first session of that identifier, null when there is none.
    CSessionMessagerie* pSession(int32_t nId) const;
    // Counts every entry of m_tabSessions, several sessions of one identifier included.
    int32_t nGetNbSessions() const { return m_tabSessions.nGetNombre(); }

private:
    // Private, so outside the class neither a caller's delete nor an automatic or member instance
    // compiles; instances are made on the heap, as pFabriqueMessagerie does.
    ~CServiceMessagerie();

    int32_t nOuvre(const char16_t* pszMagasin, CXError* pErreur, bool bIdentifiant,
                   int32_t nIdAppelant);
    // Closes the session and takes it out of the list: the list's reference goes.
    void Ferme(CSessionMessagerie* pSession);
    // It is const, so it records nothing in this object about the identifier it picks.
    int32_t nNouvelIdentifiant() const;

    // Wrapper kinds of the slots: A reports into the caller's error object, B records nothing,
    // C reports into the service's own.
    template <typename F> int32_t nGenreA(int32_t nId, CXError* pErreur, F&& Travail);
    template <typename F> int32_t nGenreB(int32_t nId, F&& Travail);
    template <typename F> int32_t nGenreC(int32_t nId, F&& Travail);

    // The item slots of contacts, lists, appointments and tasks: a walk (a session movement), an
    // add (0), modify (1) or delete (2), and a read by identifier.
    int32_t nParcours(int32_t nId, const stGenreElement& Genre, int32_t nMouvement, void* pRecord);
    int32_t nModification(int32_t nId, const stGenreElement& Genre, int32_t nGenre, void* pRecord);
    int32_t nLectureIdentifiant(int32_t nId, const stGenreElement& Genre,
                                const char16_t* pszIdentifiant, void* pRecord);

    int32_t m_nCompteur = 0;
    // The open sessions, held as pointers; pSession scans it for an identifier and Ferme takes one
    // out.
    CXTableauPointeur m_tabSessions{1, 30};
    // Embedded, so it lives and dies with the service object; it is declared before m_pErreur,
    // whose initializer takes its address.
    CErreurService m_Erreur;
    // Slot 8 returns this pointer rather than m_Erreur itself, so whatever it points to is what
    // the host reads.
    CXError* m_pErreur = &m_Erreur;
};

// Identifier 522 of pQueryProxy: a new service object, null when memory runs out.
void* pFabriqueMessagerie(int32_t nId);
