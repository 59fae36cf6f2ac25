// The host's database engine as components reach it: the database context (IXContexteTQ) over
// data files that a schema declares and SQLite tables hold, with a current record per file,
// alias and view, automatic identifiers, engine stamps and the file, item and accessor objects.
#pragma once

#include "host/SchemaBase.h"
#include "host/Slots.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace hote
{

// One value of a column.
struct stCellule
{
    eStockage nGenre = eStockage::ENTIER;
    int64_t n = 0;
    double d = 0;
    std::u16string s;
    std::vector<uint8_t> o;
};

// A name over a file's records (the file's own, an alias, a temporary view) and its current
// record.
struct stNomBase
{
    enum eGenre
    {
        FICHIER,
        ALIAS,
        VUE,
    };
    std::u16string sNom;
    eGenre nGenre = FICHIER;
    int nFichier = 0;
    int64_t nPosition = 0; // record id, 0: none
    bool bTrouve = false;
    std::vector<stCellule> tabValeurs;
    int32_t nEtat = 1;
    int32_t nTampon = 0;
    std::u16string sValeur1, sValeur2, sTexte; // alias values (slots 26, 27, 215)
    // The search slots 95 (item null) and 127 continue.
    bool bRecherche = false;
    int nRubriqueRecherche = -1;
    std::vector<stCellule> tabCles;
    std::vector<uint8_t> tabMemoSortie; // what slot 13 answered last
};

// The composite value of cells: each part's text followed by U+0001.
std::u16string sValeurComposite(const std::vector<stCellule>& tabCellules);
// A value as the host's pivot into a column of the item; false with a reason.
struct stPivot;
bool bCelluleDePivot(const stRubriqueSchema& Rubrique, const stPivot& v, stCellule& c,
                     std::u16string& sErreur);
// A memo information block (slot 382) as the text slot 73 answers; false when malformed.
bool bInfoMemoDepuisBloc(const uint8_t* p, size_t nTaille, std::u16string& sTexte);

class CBaseHote;

// The context object handed to components: its table, then the engine it reaches.
struct stObjetContexte
{
    stObjetHote Objet;
    CBaseHote* pBase;
};

// A file's filter (context slot 60): a condition over the file's columns whose values are bound
// parameters ":f0", ":f1", ... of the statement, never text of the SQL.
struct stFiltreBase
{
    std::string sSql;
    std::vector<stCellule> tabValeurs;
    std::u16string sTexte; // the filter as understood, handed back by slot 60
};

// The SQLite file that holds the data files of a folder for the contexts the factory makes.
constexpr const char* BASE_DOSSIER = "Base.sqlite";

// Compiles a filter's text over the items of a file; false with a reason.
bool bCompileFiltre(const stFichierSchema& Fichier, std::u16string_view sFiltre,
                    stFiltreBase& Filtre, std::u16string& sErreur);

class CBaseHote
{
public:
    // The database the application opened (IXVM slots 151 and 191).
    static CBaseHote& Instance();

    // Contexts the host's object factory makes ("TQContextExtended"): each has the analysis of
    // the open database and is attached afterwards to a database of its own (a folder of data
    // files, kept as the SQLite file BASE_DOSSIER of that folder) by the files it declares or by
    // a manager. Null when no database is open or memory runs out; released by slot 237.
    static CBaseHote* pCreeContexte();
    // The engine of a context object made so; null for anything else.
    static CBaseHote* pContexteFait(const void* pContexte);
    static int nContextesFaits();
    void LibereContexteFait();
    bool bFait() const { return m_bFait; }

    // Attaching a made context: a connection and the folder of its data, a data file (its full
    // device path, and the connection it goes through or its password), a file's password. The
    // first file opens its folder's database; a file of another folder is refused.
    bool bDeclareConnexion(const std::u16string& sNom, const std::u16string& sDossier);
    bool bDeclareFichier(const std::u16string& sChemin, const std::u16string& sFichier,
                         const std::u16string& sTroisieme);
    bool bMotDePasseFichier(const std::u16string& sFichier, const std::u16string& sMotDePasse);
    // Attaches to the database of a device folder; false with the error set.
    bool bAttacheDossier(const std::u16string& sDossier);
    // The device folder of the database attached ("" when none).
    const std::u16string& sDossierAttache() const { return m_sDossier; }
    // What tests check: connections, files and passwords declared, the two values of slot 102,
    // the slot-31 calls and the SQLite file of a folder.
    std::map<std::u16string, std::u16string> m_tabConnexions;
    std::map<std::u16string, std::u16string> m_tabMotsDePasse;
    std::vector<std::u16string> m_tabFichiersDeclares;
    std::vector<std::u16string> m_tabPrepares;
    std::u16string m_sValeur1, m_sValeur2;
    static std::string sBaseDossier(const std::u16string& sDossier);

    // A file's filter from its text (grammar in docs/universal-replication.md); false with the
    // error set. The reads, searches and counts of every name over the file then see only the
    // records it accepts.
    bool bFiltre(const char16_t* pszFichier, const char16_t* pszFiltre, std::u16string& sTexte);

    // Opens the database a schema describes in an SQLite file (created when missing, its
    // tables kept when present); false with a reason. An open database is closed first.
    bool bOuvre(std::string_view sSchema, const std::string& sChemin, std::string& sErreur);
    void Ferme();
    bool bOuverte() const { return m_pBase != nullptr; }
    const stSchema& Schema() const { return m_Schema; }

    // The context object (IXVM slots 151 and 191), null when closed; its last error (slot 265).
    void* pContexte();
    void* pDerniereErreur() const { return m_pErreur; }

    // Failure countdown: the slot's nEtape-th call from now fails (and every later one when
    // bPersistante); a read slot fails as on an I/O error. Disarmed by DesarmePannes.
    void ArmePanne(int nSlot, long nEtape, bool bPersistante);
    void DesarmePannes();
    // While on, the slots called are kept in order (for walks over a sequence); on again empties
    // the list.
    void SuitSlots(bool bSuivre)
    {
        m_bSuitSlots = bSuivre;
        m_tabSlotsAppeles.clear();
    }
    const std::vector<int>& SlotsAppeles() const { return m_tabSlotsAppeles; }
    // A stop point: called with the slot's number at the start of every slot call, before the
    // call does anything, on any database (a test kills the process there, at a moment counted
    // in the work done). Null: no call. Closing the database keeps it.
    using PFN_AVANT_SLOT = void (*)(int nSlot);
    void SetAvantSlot(PFN_AVANT_SLOT pfn) { m_pfnAvantSlot = pfn; }

    // What tests check: calls of slot 8, walks in progress, live file/item/accessor objects.
    int nAppelsSlot8() const { return m_nAppelsSlot8; }
    int nParcours() const { return m_nParcours; }
    int nObjetsVivants() const { return m_nObjetsVivants; }
    // The current time for stamps, seconds since 1970 UTC.
    static int64_t nMaintenant();

    // --- slots of the context (docs/binary-interface.md) ---
    int32_t nSlot(int nSlot); // true when the countdown makes this call fail
    void Echec(const std::u16string& sMessage);
    stNomBase* pNom(const char16_t* pszNom);
    stNomBase* pNomConnu(const char16_t* pszNom, int nSlot); // fills the error when unknown
    stFichierSchema& Fichier(const stNomBase& Nom)
    {
        return m_Schema.tabFichiers[static_cast<size_t>(Nom.nFichier)];
    }
    const stRubriqueSchema* pRubrique(const stNomBase& Nom, const char16_t* pszRubrique);

    bool bLit(stNomBase& Nom, const std::string& sConditions,
              const std::vector<stCellule>& tabLiens, const std::string& sOrdre);
    // The same, by the whole text of the read (its conditions passed through the file's filter,
    // sAvecFiltre) and the place its prepared statement is kept; a position bound after the
    // values when pnApres is given, the filter's values after them.
    // A walk's read (first or next by an item, nRubriqueParcours) leaves its statement standing
    // on the row as the walk's cursor.
    bool bLitTexte(stNomBase& Nom, const std::string& sSql, sqlite3_stmt*& pGarde,
                   const std::vector<stCellule>& tabLiens, const int64_t* pnApres = nullptr,
                   int nRubriqueParcours = -1);
    bool bLitPremier(stNomBase& Nom, const stRubriqueSchema& Rubrique);
    bool bLitSuivant(stNomBase& Nom, const stRubriqueSchema& Rubrique);
    // A new search (the item and its value), or the search in progress continued (bSuite).
    bool bCherche(stNomBase& Nom, const stRubriqueSchema* pRubrique, const void* pValeur,
                  bool bSuite);
    bool bEcrit(stNomBase& Nom, bool bAjout, int32_t nOptions);
    bool bSupprime(stNomBase& Nom);
    void Vide(stNomBase& Nom);
    bool bCompte(const stNomBase& Nom, int32_t& n);
    bool bFixePlage(int nFichier, int64_t nBas, int64_t nHaut);
    bool bFixeTampon(stNomBase& Nom, int32_t nTampon);
    bool bMarque(stNomBase& Nom);
    bool bDeclareNom(const char16_t* pszFichier, const char16_t* pszNom, stNomBase::eGenre nGenre);
    bool bRetireNom(const char16_t* pszNom, stNomBase::eGenre nGenre);

    // Values between cells and value records.
    bool bValeurVersCellule(const stRubriqueSchema& Rubrique, const void* pValeur, stCellule& c,
                            std::u16string& sErreur);
    bool bCelluleVersValeur(const stRubriqueSchema& Rubrique, const stCellule& c, void* pValeur);
    // A composite key's cells from its value (texts ended by U+0001).
    bool bClesComposite(const stFichierSchema& Fichier, const stRubriqueSchema& Rubrique,
                        const void* pValeur, std::vector<stCellule>& tabCles);

    bool m_bErreurLecture = false;
    bool m_bDoublon = false;
    bool m_bIntegrite = false;
    int m_nParcours = 0;
    int m_nAppelsSlot8 = 0;
    int m_nObjetsVivants = 0;
    std::map<int, int32_t> m_tabCompte432;

private:
    class CRequete;
    CBaseHote() = default;
    ~CBaseHote() { Ferme(); }
    bool bExecute(const std::string& sSql, std::string& sErreur);
    // Sets a column of the host's own (the stamp, or the state) in the current record's row.
    bool bChangeEnregistrement(stNomBase& Nom, bool bTampon, int64_t nValeur);
    static stCellule CelluleVide(eStockage nGenre);
    // Prepared statements are kept with their text (CRequete takes and gives back): the file's
    // own below, any other in the cache by its text.
    sqlite3_stmt* pPrendRequete(const std::string& sSql, sqlite3_stmt*& pGarde, int& nStatut);
    void RendRequete(sqlite3_stmt*& pGarde, sqlite3_stmt* p);
    void FinaliseRequetes();
    // The name takes the row a statement stepped to (nStatut its answer); false when there is
    // none, with the error set when the step failed.
    bool bLigne(stNomBase& Nom, sqlite3_stmt* pRequete, int nStatut);
    // The statement of the last walk's read, left standing on its row: the next record of the
    // walk is its next row, without a new search. It holds a read transaction, so that every
    // write closes it first (an autocommit write commits only once no statement runs), as does
    // anything that finalises statements.
    struct stCurseur
    {
        sqlite3_stmt* pRequete = nullptr;
        sqlite3_stmt** ppGarde = nullptr; // where it goes back
        int nFichier = -1;
        int nRubrique = -1;
        int64_t nPosition = 0; // the row it stands on
    };
    stCurseur m_Curseur;
    void FermeCurseur();
    struct stRequete
    {
        std::string sSql;
        sqlite3_stmt* pGarde = nullptr;
    };

    // The texts of a file's statements, made once at the open (the reads by an item and the
    // count at their first use, and again after the file's filter changed): every write runs one
    // of them, and a text made again at each call costs about as much as running it.
    struct stTextesFichier
    {
        std::string sLecture; // "SELECT <every column> FROM <table> WHERE "
        stRequete Ajout, Modification, Tampon, Etat, Suppression, Compte;
        std::vector<stRequete> tabParRubrique; // by item: a search, continued, first, next
    };
    enum eLecture
    {
        RECHERCHE,
        RECHERCHE_SUITE,
        PREMIER,
        SUIVANT,
        NB_LECTURES,
    };
    stRequete& Lecture(int nFichier, int nRubrique, eLecture nLecture);

    // The SQLite file and its tables for a schema; false with a reason (the file left closed).
    bool bOuvreFichier(const stSchema& Schema, const std::string& sChemin, std::string& sErreur);
    // The connection set to keep every answered write through a kill, and the file checked;
    // false with a reason (a damaged file named as such).
    bool bRendDurable(const std::string& sChemin, std::string& sErreur);
    // The first column of the first row of a statement as text; false with SQLite's reason.
    bool bPremiereValeur(const std::string& sSql, std::string& sValeur, std::string& sErreur);
    void CreeNoms();
    // The condition of the file's filter added to a statement's conditions, and its values bound.
    std::string sAvecFiltre(int nFichier, const std::string& sConditions) const;
    void LieFiltre(int nFichier, CRequete& Requete) const;
    // Drops the file's statements that go through its filter, to be made again at their next use.
    void OublieLecturesFiltrees(int nFichier);

    sqlite3* m_pBase = nullptr;
    stSchema m_Schema;
    bool m_bFait = false;
    std::u16string m_sDossier;
    std::map<int, stFiltreBase> m_tabFiltres;
    stObjetContexte m_Contexte{{nullptr, "IXContexteTQ"}, this};
    std::unordered_map<std::string, sqlite3_stmt*> m_tabRequetes;
    std::vector<stTextesFichier> m_tabTextes;
    std::vector<std::string> m_tabTampons; // buffers of texts bound in place, for the next ones
    std::vector<std::unique_ptr<stNomBase>> m_tabNoms;
    void* m_pErreur = nullptr;
    struct stPanne
    {
        long nEtape;
        bool bPersistante;
        long nAppels;
    };
    std::map<int, stPanne> m_tabPannes;
    std::vector<int> m_tabSlotsAppeles;
    bool m_bSuitSlots = false;
    PFN_AVANT_SLOT m_pfnAvantSlot = nullptr;
};

} // namespace hote
