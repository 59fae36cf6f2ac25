// What the messaging library's sources share: property values as the stand-in keeps them, the
// store files, the reference-counted base of every object handed out, and the table and
// restriction evaluator.
#pragma once

#include "CompteCom.h"
#include "platform/Mapi.h"
#include "platform/Testing.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
class CAttenteSql;
class CFichiersValeurs;
class CFichierOuvert;
struct stControleValeur;

using OctetsMapi = std::vector<BYTE>;

// One property value: numbers (LONG, BOOLEAN 0/1, SYSTIME as 64-bit file time) in n, texts in s,
// binaries in o, multi-valued ones in their lists.
struct stValeurMapi
{
    ULONG nType = PT_NULL;
    int64_t n = 0;
    std::u16string s;
    OctetsMapi o;
    std::vector<std::u16string> tabS;
    std::vector<OctetsMapi> tabO;
    // A binary read from a file of its own (stores of format 3) and not changed since: that
    // file's path, so that saving it again, or a copy of it, writes none of its bytes. Anything
    // that changes o in place clears it.
    std::string sFichier;
    // Its bytes not read yet (an attachment of a message opened, until the attachment is; a copy
    // to deliver): o is empty, sFichier names them, and they are read from pOuvert, the file held
    // open from the read of its row on, so that a save removing the file meanwhile takes nothing.
    bool bDiffere = false;
    std::shared_ptr<CFichierOuvert> pOuvert;

    // The value, wherever it was read from.
    bool operator==(const stValeurMapi& Autre) const
    {
        return nType == Autre.nType && n == Autre.n && s == Autre.s && o == Autre.o &&
               tabS == Autre.tabS && tabO == Autre.tabO;
    }
};

// An object's properties by property identifier (the upper 16 bits of the tag).
using ProprietesMapi = std::map<ULONG, stValeurMapi>;

inline stValeurMapi ValeurNombre(ULONG nType, int64_t n)
{
    stValeurMapi v;
    v.nType = nType;
    v.n = n;
    return v;
}

inline stValeurMapi ValeurOctets(OctetsMapi o)
{
    stValeurMapi v;
    v.nType = PT_BINARY;
    v.o = std::move(o);
    return v;
}

inline stValeurMapi ValeurTexte(std::u16string_view s)
{
    stValeurMapi v;
    v.nType = PT_UNICODE;
    v.s = s;
    return v;
}

// Largest text or binary a value may hold, and most values of a multi-valued property.
constexpr ULONG TAILLE_VALEUR_MAPI_MAX = 16u * 1024u * 1024u;
constexpr ULONG VALEURS_MULTIPLES_MAX = 65536;

// A value handed in, copied and checked against its type: MAPI_E_INVALID_TYPE for a type the
// store does not keep, MAPI_E_INVALID_PARAMETER for a null text or an oversized value.
HRESULT hrValeurDepuis(const SPropValue& Valeur, stValeurMapi& v);
// A kept value into a value handed out; its texts and binaries are blocks chained to pParent.
bool bValeurVers(ULONG nTag, const stValeurMapi& v, void* pParent, SPropValue& Valeur);
// A PT_ERROR value for a missing property.
void ValeurErreur(ULONG nTag, SCODE nErreur, SPropValue& Valeur);
// A block of values for the tags asked (null tags: every property in identifier order); missing
// ones as PT_ERROR values, *pbManque set then.
HRESULT hrValeursVers(const ProprietesMapi& Proprietes, const SPropTagArray* pTags,
                      ULONG* pnValeurs, LPSPropValue* ppValeurs, bool* pbManque);

// The value of a column tag: the kept value when its type matches (any type for PT_UNSPECIFIED).
const stValeurMapi* pValeurDeTag(const ProprietesMapi& Proprietes, ULONG nTag);

// Entry identifiers: four zero flag bytes, the store's 16-byte identifier, the object's number
// (32 bits, little-endian).
using UidMagasin = std::array<BYTE, 16>;
constexpr ULONG TAILLE_ENTREE = 24;
OctetsMapi EntreeDe(const UidMagasin& Uid, int64_t nObjet);
bool bLitEntree(ULONG cb, const void* p, UidMagasin& Uid, int64_t& nObjet);

// Kinds of objects kept in a store file.
enum eGenreObjet : int
{
    GENRE_MAGASIN = MAPI_STORE,
    GENRE_DOSSIER = MAPI_FOLDER,
    GENRE_MESSAGE = MAPI_MESSAGE,
    GENRE_DESTINATAIRE = MAPI_MAILUSER,
    GENRE_PIECE = MAPI_ATTACH,
};

// States of a message row.
enum eEtatMessage : int
{
    ETAT_NORMAL = 0,
    // Submitted, waiting in its Outbox for FlushQueues.
    ETAT_SOUMIS = 1,
    // Incoming mail a test queued, in no folder until FlushQueues delivers it.
    ETAT_ENTRANT = 2,
    // Made by CreateMessage and never saved: seen by nothing, removed when released.
    ETAT_NOUVEAU = 3,
};

// A recipient or an attachment of a message, with its row number.
struct stSousObjet
{
    LONG nNumero = 0;
    ProprietesMapi Proprietes;
};

// The whole content of a message as it is saved.
struct stContenuMessage
{
    ProprietesMapi Proprietes;
    std::vector<stSousObjet> tabDestinataires;
    std::vector<stSousObjet> tabPieces;
};

struct stObjetSql
{
    int nGenre = 0;
    int64_t nParent = 0;
    int nEtat = 0;
};

// The key of a submitted message's sending in its store's table, "envoi:<message>"
// (MapiSession.cpp): it goes with the message, or once the message no longer waits.
inline constexpr const char* CLE_ENVOI = "envoi:";
inline std::string sCleEnvoi(int64_t nMessage)
{
    return CLE_ENVOI + std::to_string(nMessage);
}

// The name of the file layer store files are opened through (the test seam at each sync of their
// log), null when it could not be registered.
const char* pszVfsMagasin();

// One store file: an SQLite database under the device root, opened with the checks a file from
// outside needs, in write-ahead-log mode. Every change runs in one immediate transaction; a
// writer waits while another connection writes (CAttenteSql).
class CMagasinSql
{
public:
    ~CMagasinSql();
    CMagasinSql(const CMagasinSql&) = delete;
    CMagasinSql& operator=(const CMagasinSql&) = delete;

    // The store of a file, shared while someone holds it; null with a result on failure:
    // MAPI_E_NOT_FOUND for a file that holds nothing (missing, empty or without any table),
    // MAPI_E_CORRUPT_DATA for one that is not a store, MAPI_E_BUSY when another connection held
    // it past the wait's bound (a link in a store's place counts as not a store), another failure
    // for a file there that cannot be opened now (no descriptor left, no memory).
    static std::shared_ptr<CMagasinSql> pOuvre(const std::string& sChemin, HRESULT& hr);
    // The store files of the device, in creation order.
    // pbLu: false when the folder is there but cannot be read (no descriptor left).
    static std::vector<std::string> Fichiers(bool* pbLu = nullptr);
    static std::string sDossier();

    const std::u16string& sNom() const { return m_sNom; }
    const UidMagasin& Uid() const { return m_Uid; }
    bool bDefaut() const { return m_bDefaut; }
    int64_t nReception() const { return m_nReception; }
    OctetsMapi Entree(int64_t nObjet) const { return EntreeDe(m_Uid, nObjet); }
    sqlite3* pBase() const { return m_pBase; }

    bool bDebut();
    // Commits; the test hook of the middle of a write runs first.
    bool bValide();
    void Annule();

    bool bLitObjet(int64_t nObjet, stObjetSql& Objet);
    // The same, a missing object (bExiste false) told from a failure to read (false).
    bool bLitObjet(int64_t nObjet, stObjetSql& Objet, bool& bExiste);
    // With bDifferes, the values kept in files are left unread (stValeurMapi::bDiffere).
    bool bLitProprietes(int64_t nObjet, ProprietesMapi& Proprietes, bool bDifferes = false);
    // Within a transaction: the object's properties become these; a value that did not change
    // is not written again.
    bool bEcritProprietes(int64_t nObjet, const ProprietesMapi& Proprietes);
    // Children of a kind, in number order; etats says which message states count.
    bool bEnfants(int64_t nParent, int nGenre, std::vector<int64_t>& tab, bool bTousEtats = false);
    // The messages of the store in a state, in number order.
    bool bMessagesEnEtat(int nEtat, std::vector<int64_t>& tab);
    // Within a transaction: a new object's number, 0 on failure. A message in state
    // ETAT_NOUVEAU gets its maker's key, which its save or removal takes away.
    int64_t nInsere(int nGenre, int64_t nParent, int nEtat);
    bool bDeplace(int64_t nObjet, int64_t nParent, int nEtat);
    // Within a transaction: the object, its properties and everything below it.
    bool bSupprime(int64_t nObjet);

    // The message with its recipients, and its attachments unless bPieces is false (a table of
    // messages has no use for their bytes); with bDifferes, the attachments' values kept in files
    // are left unread (stValeurMapi::bDiffere).
    bool bLitMessage(int64_t nObjet, stContenuMessage& Contenu, bool bPieces = true,
                     bool bDifferes = false);
    // The bytes of a value left unread: MAPI_E_CORRUPT_DATA when its file is not what was
    // written.
    static HRESULT hrChargeDiffere(stValeurMapi& v);
    // Within a transaction.
    bool bEcritMessage(int64_t nObjet, const stContenuMessage& Contenu)
    {
        return bEcritMessage(nObjet, Contenu.Proprietes, Contenu.tabDestinataires,
                             Contenu.tabPieces);
    }
    bool bEcritMessage(int64_t nObjet, const ProprietesMapi& Proprietes,
                       const std::vector<stSousObjet>& tabDestinataires,
                       const std::vector<stSousObjet>& tabPieces);
    // Within a transaction: a copy of a message or folder (with its subfolders when asked) below
    // a new parent; the copy's number, 0 on failure.
    int64_t nCopie(int64_t nObjet, int64_t nParent, bool bSousDossiers);

    // Rows of the store's key table that readers of every format pass over: a key's text value
    // (bPresent false when it has none), and, within a transaction, one set or removed.
    bool bLitCle(const std::string& sCle, bool& bPresent, std::string& sValeur);
    bool bEcritCle(const std::string& sCle, const std::string& sValeur);
    bool bEffaceCle(const std::string& sCle);

    // Named properties: the identifier of a name, 0 when unknown (and not made).
    ULONG nIdNom(const GUID& Ensemble, ULONG nGenre, LONG nNumero, const std::u16string& sNom,
                 bool bCree);

    // Makes a store with its standard folders under the next number, whole or not at all; the
    // first store of the device is the default one. bSiAucun: only when the device holds no store
    // yet (true then when one is there). False when a store of that name exists or the file
    // cannot be written.
    static bool bNouveau(const std::u16string& sNom, bool bSiAucun);

private:
    CMagasinSql(sqlite3* pBase, std::string sChemin);
    // The store's keys, with the format marker the file's schema calls for.
    bool bCharge(const char* pszFormat);
    // One read of the properties; bAbsent tells that a file a row named was gone.
    bool bLitProprietes(int64_t nObjet, ProprietesMapi& Proprietes, bool bDifferes, bool& bAbsent);
    // A blob value of a row read on its own, checked against the type the row claims.
    bool bLitGrandeValeur(int64_t nLigne, int64_t nOctets, ULONG nType, stValeurMapi& v);
    // Format 3: the file a row names, or a name the transaction drops (removed once committed,
    // by the next writer after a kill).
    bool bLitFichierValeur(const std::string& sNom, const stControleValeur& Controle,
                           stValeurMapi& v, bool& bAbsent);
    bool bOublieFichier(const std::string& sNom);
    // Formats 3 and 4: the files an object's rows name, by property identifier (bValide false for
    // a value of another form); each dropped with the transaction; each row of a copy given a
    // second name of its own.
    struct stFichierLigne;
    bool bFichiersDe(int64_t nObjet, std::vector<stFichierLigne>& tab);
    bool bOublieFichiersDe(int64_t nObjet);
    bool bCopieFichiers(int64_t nCopie);
    // Formats 3 and 4, at the start of each write: the files of names committed transactions
    // dropped removed, and those a killed writer made marked as dropped. True when it marked
    // some: the marks are to be committed before any of those files goes.
    bool bNettoieFichiers();
    // Within a transaction: sets (the calling process) or removes the maker's key of a message.
    bool bCleProprietaire(int64_t nObjet, bool bPose);
    // Messages made by CreateMessage in processes that ended before their save: removed with
    // their keys, in one transaction; those of running processes stay. A failure leaves them to
    // the next opening.
    void RetireAbandonnes();
    // Writes a new store into a file of its own.
    static bool bCree(const std::string& sChemin, const std::u16string& sNom, bool bDefaut);

    sqlite3* m_pBase;
    std::unique_ptr<CAttenteSql> m_pAttente;
    std::string m_sChemin;
    std::u16string m_sNom;
    UidMagasin m_Uid{};
    bool m_bDefaut = false;
    int64_t m_nReception = 0;
    // Properties have row identifiers (formats 2 and 3): a large value is read straight into its
    // own.
    bool m_bIdentifiants = true;
    // Format 3: large binaries in files of their own.
    std::unique_ptr<CFichiersValeurs> m_pFichiers;
};

// The reference-counted base of every object handed out, with what GetLastError tells of its
// last failure.
template <typename I> class TObjetMapi : public CCompte<I>
{
public:
    HRESULT QueryInterface(REFIID iid, void** ppObjet) override;

protected:
    TObjetMapi();
    virtual ~TObjetMapi();
    // The interfaces the object answers besides IUnknown.
    virtual bool bRepond(REFIID iid) const = 0;
    // Keeps the failure for GetLastError and answers it.
    HRESULT Echec(HRESULT hr, const char16_t* pszTexte)
    {
        m_hrDernier = hr;
        m_sDernier = pszTexte;
        return hr;
    }
    // An injected failure: true with its result kept.
    bool bPanne(HRESULT& hr);
    HRESULT hrDerniereErreur(HRESULT hr, ULONG nDrapeaux, LPMAPIERROR* ppErreur);
    // The start of a call that hands out an object: its out argument emptied, its flags among
    // those allowed, no injected failure; false with the result to answer.
    template <typename T> bool bDebutSortie(T** pp, ULONG nDrapeaux, ULONG nPermis, HRESULT& hr)
    {
        if (pp == nullptr)
        {
            hr = MAPI_E_INVALID_PARAMETER;
            return false;
        }
        *pp = nullptr;
        if ((nDrapeaux & ~nPermis) != 0)
        {
            hr = Echec(MAPI_E_UNKNOWN_FLAGS, u"unknown flags");
            return false;
        }
        return !bPanne(hr);
    }

private:
    HRESULT m_hrDernier = S_OK;
    std::u16string m_sDernier;
};

// The allocator's blocks for the library's own answers: as MAPIAllocateBuffer and
// MAPIAllocateMore, but never failed by PANNE_MAPI (a failure injected there is the call's own).
SCODE MapiAlloue(ULONG nOctets, LPVOID* ppBloc);
SCODE MapiAlloueEncore(ULONG nOctets, LPVOID pParent, LPVOID* ppBloc);

// Counts of objects and blocks alive, and the injected result.
void MapiObjetNe();
void MapiObjetMort();
bool bMapiPanne(HRESULT& hr);
HRESULT hrErreurMapi(HRESULT hr, const std::u16string& sTexte, ULONG nDrapeaux,
                     LPMAPIERROR* ppErreur);

template <typename I> TObjetMapi<I>::TObjetMapi()
{
    MapiObjetNe();
}

template <typename I> TObjetMapi<I>::~TObjetMapi()
{
    MapiObjetMort();
}

template <typename I> HRESULT TObjetMapi<I>::QueryInterface(REFIID iid, void** ppObjet)
{
    if (ppObjet != nullptr && !(iid == IID_IUnknown) && !bRepond(iid))
    {
        *ppObjet = nullptr;
        return MAPI_E_INTERFACE_NOT_SUPPORTED;
    }
    return this->hrInterface(iid, ppObjet, {&iid});
}

template <typename I> bool TObjetMapi<I>::bPanne(HRESULT& hr)
{
    if (!bMapiPanne(hr))
        return false;
    Echec(hr, u"injected failure");
    return true;
}

template <typename I>
HRESULT TObjetMapi<I>::hrDerniereErreur(HRESULT hr, ULONG nDrapeaux, LPMAPIERROR* ppErreur)
{
    return hrErreurMapi(hr, hr == m_hrDernier ? m_sDernier : std::u16string(), nDrapeaux, ppErreur);
}

// A logged-on session.
HRESULT hrOuvreSessionMapi(ULONG nDrapeaux, LPMAPISESSION* ppSession);
// Queues a mail in a store for the next FlushQueues.
bool bDeposeCourrierEntrant(CMagasinSql& Magasin, const stCourrierEntrant& Courrier);
// Within a transaction: a submitted message given a new mark of its sending, by which the copies
// FlushQueues delivers to other stores are each written once.
bool bMarqueEnvoi(CMagasinSql& Magasin, int64_t nMessage);
// Queues a message's content in a store for the next FlushQueues, in its own transaction.
bool bDeposeMessageEntrant(CMagasinSql& Magasin, const stContenuMessage& Contenu);

// Rows of a table: every property of each row, and for messages the properties of their
// recipients (what a sub-restriction on PR_MESSAGE_RECIPIENTS looks at).
struct stLigneMapi
{
    ProprietesMapi Proprietes;
    std::vector<ProprietesMapi> tabDestinataires;
};

// A table over rows taken when it is made; the columns and restriction apply to those rows.
IMAPITable* pNouvelleTable(std::vector<stLigneMapi> tabLignes, std::vector<ULONG> tabColonnes,
                           bool bSousObjets);

// Checks a restriction: S_OK when the evaluator can answer it, MAPI_E_TOO_COMPLEX for a kind,
// type, fuzzy level or operator it does not evaluate, MAPI_E_INVALID_PARAMETER for a malformed one.
HRESULT hrVerifieRestriction(const SRestriction* pRestriction, bool bSousObjets);
// Whether a row satisfies a checked restriction.
bool bSatisfait(const SRestriction& Restriction, const stLigneMapi& Ligne);
