// One logon to the device's messaging library with its message store: the item cursors, the
// stores the session opened and the current one. Its errors go to its service object's error
// object.
#pragma once

#include "CCurseurDossier.h"
#include "CMagasinMAPI.h"

#include <runtime/containers/CXTableau.h>
#include <runtime/strings/CXChaineW.h>

class CListeIdentifiants;
struct stGenreElement;

class CSessionMessagerie : public CXObjetCompte
{
public:
    // Null when memory runs out. The count is the cursors' references.
    static CSessionMessagerie* pCree(CXError* pErreur);
    void Detruit(uint32_t nDrapeaux) override;

    int32_t nGetIdentifiant() const { return m_nIdentifiant; }
    void SetIdentifiant(int32_t nIdentifiant) { m_nIdentifiant = nIdentifiant; }
    const CXChaineW& NomMagasin() const { return m_sNomMagasin; }
    // False when memory runs out.
    bool bSetNomMagasin(const char16_t* pszNom);
    bool bAUneSessionMAPI() const { return m_pSession != nullptr; }
    CXError* pGetErreur() const { return m_pErreur; }

    // Logs on unless already done; false with the error set.
    bool bConnecte();
    // Closes the cursors, the stores and the logon.
    void Ferme();

    // Opens the session's store once (by name, else the default one); false with the error set.
    bool bOuvreMagasin();
    // The default store's standard folder of a container class, opened through the session.
    IMAPIFolder* pDossierStandard(const CXChaineW& sClasse);
    CMagasinMAPI* pMagasinParDefaut() const;
    // The store of a folder, by its PR_STORE_ENTRYID; null when the session has not opened it.
    CMagasinMAPI* pMagasinDuDossier(CProprietesMAPI& Dossier);
    // Case and non-spacing marks ignored.
    CMagasinMAPI* pMagasinParNom(const char16_t* pszNom) const;

    // The folder of a path (store name, then folder names below its subtree).
    IMAPIFolder* pDossierParChemin(const char16_t* pszChemin);
    // The path of a folder; pIdentifiants (when given) gets the identifiers of the folders met.
    bool bCheminDossier(IMAPIFolder* pDossier, CXChaineW& sChemin,
                        CListeIdentifiants* pIdentifiants);
    // Whether the folder is its store's Deleted Items or lies below it.
    bool bDansElementsSupprimes(IMAPIFolder* pDossier);

    // Session operations of the folder slots.
    bool bChangeDossierCourriel(const char16_t* pszChemin);
    bool bDossierCourriel(CXChaineW& sChemin);
    bool bListeDossiers(CXChaineW& sListe, int32_t nDrapeaux);
    bool bCreeChemin(const char16_t* pszChemin);
    bool bSupprimeDossier(const char16_t* pszChemin);

    // Items of a kind (contacts, lists, appointments, tasks). Walks answer 1 on the first item
    // read, 0 at the end; first and last (re)load the kind's cursor, restricted when given.
    enum eMouvement : int32_t
    {
        PREMIER,
        DERNIER,
        SUIVANT,
        PRECEDENT
    };
    bool bParcourtElements(const stGenreElement& Genre, eMouvement nMouvement, void* pRecord,
                           SRestriction* pRestriction = nullptr);
    bool bLitElementParIdentifiant(const stGenreElement& Genre, const char16_t* pszIdentifiant,
                                   void* pRecord);
    // Modify and add save the item; add sets the record's identifier and pins the cursor to it.
    bool bModifieElement(const stGenreElement& Genre, void* pRecord);
    bool bAjouteElement(const stGenreElement& Genre, void* pRecord);
    bool bSupprimeElement(const stGenreElement& Genre);
    // Contacts matching up to two texts (a null text 1 or an empty text 2 is no criterion).
    bool bChercheContacts(const char16_t* pszTexte1, int32_t nCode1, const char16_t* pszTexte2,
                          int32_t nCode2, void* pContact);
    // The cursor's folder, its kind's standard folder opened when it has none yet.
    bool bDossierCurseur(CCurseurDossier& Curseur);
    // The first contact of the contact folder whose first, second or third e-mail address is
    // exactly the name, else the first whose display name is exactly the name: its entry
    // identifier; bTrouve false (nothing recorded) when there is none, false with the error set
    // when the folder cannot be searched.
    bool bContactParNom(const char16_t* pszNom, CXChaineVMOctets& sIdentifiant, bool& bTrouve);
    // E-mail: pCourriel is the host's e-mail record. Reads answer 1 at the end of the rows with
    // the record's state left at 1.
    bool bEnvoieCourriel(void* pCourriel);
    enum eLecture
    {
        LECTURE_PREMIER,
        LECTURE_DERNIER,
        LECTURE_SUIVANT,
        LECTURE_PRECEDENT,
    };
    bool bLitCourriel(eLecture nLecture, const char16_t* pszOptions, void* pCourriel, bool bEntier);
    bool bChercheCourriel(int32_t nDrapeaux, const char16_t* pszTexte, const char16_t* pszOptions,
                          void* pCourriel);
    bool bLitCourrielParIdentifiant(const char16_t* pszIdentifiant, void* pCourriel, bool bEntier);
    bool bSupprimeCourrielCourant();
    bool bSupprimeCourrielParIdentifiant(const char16_t* pszIdentifiant);
    bool bSauvePieceJointe(void* pCourriel, const char16_t* pszPiece, const char16_t* pszChemin);
    bool bNombreCourriels(int32_t& nNombre);
    bool bEnvoieEtRecoit();

    CCurseurDossier& CurseurContacts() { return m_CurseurContacts; }
    CCurseurDossier& CurseurListes() { return m_CurseurListes; }
    CCurseurDossier& CurseurRendezVous() { return m_CurseurRendezVous; }
    CCurseurDossier& CurseurTaches() { return m_CurseurTaches; }
    CCurseurMessages& CurseurMessages() { return m_CurseurMessages; }
    const CMagasinMAPI& MagasinCourant() const { return m_MagasinCourant; }
    int32_t nGetNbMagasins() const { return m_tabMagasins.nGetNombre(); }
    CMagasinMAPI* pMagasin(int32_t i) const { return static_cast<CMagasinMAPI*>(m_tabMagasins[i]); }

private:
    explicit CSessionMessagerie(CXError* pErreur);
    ~CSessionMessagerie();

    bool bOuvreMagasinParNom();
    bool bOuvreMagasinParDefaut();
    // The e-mail cursor starts in the default store's inbox (none when it cannot be opened).
    void OuvreDossierCourriel();
    // A new record of the store joins the list and becomes the current store.
    bool bAjouteMagasin(IMsgStore* pMagasin);
    void LibereMagasins();
    // The subfolder of that display name; null with 520040 when there is none.
    IMAPIFolder* pSousDossier(CDossierMAPI& Parent, const char16_t* pszNom);
    struct stEntreeDossier;
    // Memory refused: the error says so, and the operation fails.
    bool bErreurMemoire() const;
    // A hierarchy that cannot be: the error says so, and the operation fails.
    bool bErreurDonnees(CProprietesMAPI& Objet) const;
    bool bParcourt(CMagasinMAPI& Magasin, IMAPIFolder* pDossier, const CXChaineW& sPrefixe,
                   CXTableauPointeur& tabEntrees, CListeIdentifiants& Vus);

    // E-mail helpers.
    // A failure that recorded nothing (a folder the store does not name) says so; false.
    bool bEchecDossier() const;
    // The e-mail cursor's folder, or false with that said.
    bool bAUnDossierCourriel();
    bool bRemplitMessage(IMessage* pMessage, const class CCourrielVM& Courriel,
                         const CMagasinMAPI& Magasin);
    bool bAjoutePiece(IMessage* pMessage, const char16_t* pszChemin);
    // A message of the current store by entry identifier; null (reported) when it is none.
    IMessage* pOuvreCourriel(const CXChaineVMOctets& sIdentifiant);
    // The same from an identifier text, once the store and the e-mail folder are there.
    IMessage* pOuvreCourrielParTexte(const char16_t* pszIdentifiant,
                                     CXChaineVMOctets& sIdentifiant);
    bool bLitDansRecord(IMessage* pMessage, const class CCourrielVM& Courriel, bool bEntier);
    // From the current row in the direction of nLecture until one is accepted or the rows end.
    bool bLitDepuisLigne(eLecture nLecture, const char16_t* pszOptions, void* pCourriel,
                         bool bEntier);
    bool bSupprimeCourriel(const CXChaineVMOctets& sIdentifiant);
    bool bSauveDonneesPiece(IAttach* pPiece, const char16_t* pszChemin);

    int32_t m_nIdentifiant = -1;
    IMAPISession* m_pSession = nullptr;
    CXChaineW m_sNomMagasin;
    IUnknown* m_pCarnet = nullptr;
    IUnknown* m_pConteneurPersonnel = nullptr;
    CCurseurDossier m_CurseurContacts;
    CCurseurDossier m_CurseurListes;
    CCurseurDossier m_CurseurRendezVous;
    CCurseurDossier m_CurseurTaches;
    CCurseurMessages m_CurseurMessages;
    CMagasinMAPI m_MagasinCourant;
    CXTableauPointeur m_tabMagasins{1, 30};
    CXError* m_pErreurRapport;
    CXError* m_pErreur;
};
