// The object store: mounted volumes and the system store, databases of records of typed
// properties, their sort orders, reads into the caller's buffer and transactional writes.
#include "platform/ObjectStore.h"

#include "Interne.h"
#include "ObjetNoyau.h"
#include "VolumeSql.h"
#include "platform/DeviceRoot.h"
#include "platform/Memory.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace
{
// Name of the system store's file in the device root.
constexpr const char* FICHIER_SYSTEME = ".objectstore";

// A mounted volume (or the system store) as handles share it: unmounting marks it, and the
// handles still holding it fail from then on.
struct stVolume
{
    std::unique_ptr<CVolumeSql> pSql;
    CEGUID Guid{};
    bool bMonte = true;
};
using PVolume = std::shared_ptr<stVolume>;

// One property as read, before it is laid out in the caller's buffer.
struct stPropLue
{
    CEPROPVAL Valeur{};
    int64_t nRang = 0;
    std::u16string sTexte;
    std::vector<BYTE> tabOctets;
};

// The properties of one record in the order of their ranks. The rows are kept from one record to
// the next, so that reading a record allocates nothing once texts have their room.
struct stProprietes
{
    std::vector<stPropLue> tab;
    std::vector<uint32_t> tabOrdre;
    size_t nNombre = 0;
    // A property the file holds under an unknown type is damage, not data.
    bool bAbimees = false;

    void Vide()
    {
        nNombre = 0;
        bAbimees = false;
    }
    // The property of the statement's row (property id, value and rank in columns n to n + 2).
    void Ajoute(sqlite3_stmt* p, int n);
    // Puts them in the order of their ranks, through their indexes: a record has few properties.
    void Range()
    {
        tabOrdre.resize(nNombre);
        for (size_t i = 0; i < nNombre; ++i)
        {
            size_t k = i;
            for (; k > 0 && tab[tabOrdre[k - 1]].nRang > tab[i].nRang; --k)
                tabOrdre[k] = tabOrdre[k - 1];
            tabOrdre[k] = static_cast<uint32_t>(i);
        }
    }
    // The i-th property by rank, once ranged.
    const stPropLue& operator[](size_t i) const { return tab[tabOrdre[i]]; }
};

// A sort key as a walk's row gives it, kept from one record to the next.
struct stCle
{
    int nType = SQLITE_NULL;
    int64_t nEntier = 0;
    double nReel = 0;
    std::string sOctets;

    void Lit(sqlite3_stmt* p, int n)
    {
        nType = sqlite3_column_type(p, n);
        if (nType == SQLITE_INTEGER)
            nEntier = sqlite3_column_int64(p, n);
        else if (nType == SQLITE_FLOAT)
            nReel = sqlite3_column_double(p, n);
        else if (nType == SQLITE_TEXT || nType == SQLITE_BLOB)
        {
            const auto* pOctets = static_cast<const char*>(
                nType == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(p, n))
                                     : sqlite3_column_blob(p, n));
            sOctets.assign(pOctets != nullptr ? pOctets : "",
                           static_cast<size_t>(sqlite3_column_bytes(p, n)));
        }
    }
    bool bLie(sqlite3_stmt* p, int n) const
    {
        switch (nType)
        {
        case SQLITE_INTEGER:
            return sqlite3_bind_int64(p, n, nEntier) == SQLITE_OK;
        case SQLITE_FLOAT:
            return sqlite3_bind_double(p, n, nReel) == SQLITE_OK;
        case SQLITE_TEXT:
            return sqlite3_bind_text(p, n, sOctets.data(), static_cast<int>(sOctets.size()),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
        case SQLITE_BLOB:
            return sqlite3_bind_blob(p, n, sOctets.data(), static_cast<int>(sOctets.size()),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
        default:
            return sqlite3_bind_null(p, n) == SQLITE_OK;
        }
    }
    // SQLite's order of values (binary texts): null, numbers, texts, bytes.
    int nCompare(const stCle& Autre) const
    {
        const auto Rang = [](int nType) {
            return nType == SQLITE_NULL   ? 0
                   : nType == SQLITE_TEXT ? 2
                   : nType == SQLITE_BLOB ? 3
                                          : 1;
        };
        const int nRang = Rang(nType);
        if (nRang != Rang(Autre.nType))
            return nRang < Rang(Autre.nType) ? -1 : 1;
        if (nRang == 0)
            return 0;
        if (nRang == 1)
        {
            if (nType == SQLITE_INTEGER && Autre.nType == SQLITE_INTEGER)
                return nEntier < Autre.nEntier ? -1 : nEntier > Autre.nEntier ? 1 : 0;
            const auto a = nType == SQLITE_INTEGER ? static_cast<long double>(nEntier) : nReel;
            const auto b = Autre.nType == SQLITE_INTEGER ? static_cast<long double>(Autre.nEntier)
                                                         : Autre.nReel;
            return a < b ? -1 : b < a ? 1 : 0;
        }
        const int n = sOctets.compare(Autre.sOctets);
        return n < 0 ? -1 : n > 0 ? 1 : 0;
    }
};

// Where a walk along the open order starts: the current record, or either end.
enum class eDepart
{
    COURANT,
    DEBUT,
    FIN,
};

// Records a walk reads ahead at most.
constexpr size_t LECTURE_AVANCE = 64;

// A record read by a walk: its identifier and properties, or the failure met in its place.
struct stLu
{
    CEOID oid = 0;
    int nCode = SQLITE_ROW;
    stProprietes Proprietes;
};

// A walk along the open order: one statement stepped record after record, kept while the
// transaction it began in lasts, so that going on from the record it stands on costs one step
// (and a walk of the whole order one pass) instead of a new search each time.
struct stCurseur
{
    std::unique_ptr<CRequeteSql> pRequete;
    uint64_t nTransaction = 0;
    bool bMonte = true;
    eDepart Depart = eDepart::COURANT;
    // Records answered since the start: from an end, the rank of the record it stands on, plus 1.
    uint64_t nPris = 0;
    // The record it stands on; its properties are in slot nCourant of the ring.
    CEOID oid = 0;
    size_t nCourant = 0;
    // Records read ahead, with their properties, in a ring: the statement is stepped for a
    // batch of records at a time (1, then twice as many at each batch along a walk, up to
    // LECTURE_AVANCE), so that SQLite's work for them runs together, its pages and code still in
    // the processor's caches, rather than between each caller's own work on every record.
    std::vector<stLu> tabLus;
    size_t nProchain = 0;
    size_t nEnAttente = 0;
    size_t nLot = 1;
    // The statement stands on the first row of the next record (bSuivant) or has ended (bFini).
    bool bSuivant = false;
    bool bFini = false;
    // Where the walk stands along the order, by its own rows (key, then identifier), and the
    // record it started after: every record it answers must come strictly further, so that
    // it never answers one twice nor goes round, whatever an index of the file says.
    bool bPosition = false;
    stCle Cle;
    CEOID oidPosition = 0;
    CEOID oidDepart = 0;
    // The key of the row just stepped, before it is compared.
    stCle CleLue;
    // Records the statement gave, and the database's record count in the walk's snapshot (-1:
    // not known, for a walk from the current record): a walk from an end that reaches the other
    // must have given that many, or an index lost or gained records its table holds.
    uint64_t nLus = 0;
    int64_t nCompte = -1;
    // The file's version in the walk's snapshot, while the count is known (0: not known).
    uint64_t nVersion = 0;
};

// The handles the store gives out are kernel handles: CloseHandle ends them.
struct stBaseOuverte : CXObjetNoyau
{
    ~stBaseOuverte() override;

    PVolume pVolume;
    CEOID oidBase = 0;
    int nTri = 0; // 1 to 4: the sort order the handle follows; 0: record identifiers
    CEPROPID propTri = 0;
    DWORD nDrapeauxTri = 0;
    CEOID oidCourant = 0;
    stCurseur Curseur;
    // The record the last seek found, and in which transaction: it is the database's until the
    // transaction ends.
    CEOID oidTrouve = 0;
    uint64_t nTransactionTrouve = 0;
};

struct stRechercheBases : CXObjetNoyau
{
    std::vector<CEOID> tabOids;
    size_t nSuivant = 0;
};

// The store's state is the process's: one lock serves every call.
std::recursive_mutex& gVerrou = VerrouObjets();
std::vector<PVolume> gtabVolumes;
PVolume gpSysteme;
DWORD gnNumeroVolume = 0;

// A closed handle lets go of the volume's read transaction with its walk.
stBaseOuverte::~stBaseOuverte()
{
    std::lock_guard<std::recursive_mutex> Verrou(gVerrou);
    Curseur.pRequete.reset();
    pVolume->pSql->FinLecture();
}

bool bGuidSysteme(const CEGUID& g)
{
    return g.Data1 == 0xFFFFFFFF && g.Data2 == 0xFFFFFFFF && g.Data3 == 0xFFFFFFFF &&
           g.Data4 == 0xFFFFFFFF;
}

bool bMemeGuid(const CEGUID& a, const CEGUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && a.Data4 == b.Data4;
}

// The system store lives in the device root of the moment; a new root gets its own store.
PVolume pSysteme()
{
    const std::string sChemin = PlatformRacineDevice() + "/" + FICHIER_SYSTEME;
    if (gpSysteme && gpSysteme->pSql->sChemin() == sChemin)
        return gpSysteme;
    if (gpSysteme)
        gpSysteme->bMonte = false;
    gpSysteme.reset();
    CVolumeSql* pSql = CVolumeSql::pOuvre(sChemin, OPEN_ALWAYS);
    if (pSql == nullptr)
        return nullptr;
    auto pVolume = std::make_shared<stVolume>();
    pVolume->pSql.reset(pSql);
    CREATE_SYSTEMGUID(&pVolume->Guid);
    gpSysteme = pVolume;
    return gpSysteme;
}

// The volume a GUID names, null with ERROR_INVALID_HANDLE (ERROR_INVALID_PARAMETER for null).
PVolume pVolume(const CEGUID* pGuid)
{
    if (pGuid == nullptr)
        return Echec<PVolume>(ERROR_INVALID_PARAMETER, nullptr);
    if (bGuidSysteme(*pGuid))
    {
        PVolume p = pSysteme();
        return p ? p : Echec<PVolume>(ERROR_INVALID_HANDLE, nullptr);
    }
    for (const PVolume& p : gtabVolumes)
    {
        if (bMemeGuid(p->Guid, *pGuid))
            return p;
    }
    return Echec<PVolume>(ERROR_INVALID_HANDLE, nullptr);
}

// An open database whose volume is still mounted.
std::shared_ptr<stBaseOuverte> pBase(HANDLE h)
{
    std::shared_ptr<stBaseOuverte> p = PlatformObjetHandle<stBaseOuverte>(h);
    if (p && !p->pVolume->bMonte)
        return Echec(ERROR_INVALID_HANDLE, std::shared_ptr<stBaseOuverte>());
    return p;
}

bool bTypeConnu(CEPROPID propid)
{
    switch (TypeFromPropID(propid))
    {
    case CEVT_I2:
    case CEVT_I4:
    case CEVT_R8:
    case CEVT_BOOL:
    case CEVT_UI2:
    case CEVT_UI4:
    case CEVT_LPWSTR:
    case CEVT_FILETIME:
    case CEVT_BLOB:
        return true;
    default:
        return false;
    }
}

uint64_t nFiletime(const FILETIME& ft)
{
    return (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}

// A property value bound to a statement by its type; a text of a case-insensitive sort order is
// bound folded. False for a value that cannot be stored.
bool bLieValeur(sqlite3_stmt* p, int n, const CEPROPVAL& Valeur, bool bPlie)
{
    const CEVALUNION& v = Valeur.val;
    switch (TypeFromPropID(Valeur.propid))
    {
    case CEVT_I2:
        return sqlite3_bind_int64(p, n, v.iVal) == SQLITE_OK;
    case CEVT_UI2:
        return sqlite3_bind_int64(p, n, v.uiVal) == SQLITE_OK;
    case CEVT_I4:
        return sqlite3_bind_int64(p, n, v.lVal) == SQLITE_OK;
    case CEVT_UI4:
        return sqlite3_bind_int64(p, n, v.ulVal) == SQLITE_OK;
    case CEVT_BOOL:
        return sqlite3_bind_int64(p, n, v.boolVal != 0 ? 1 : 0) == SQLITE_OK;
    case CEVT_R8:
        return sqlite3_bind_double(p, n, v.dblVal) == SQLITE_OK;
    case CEVT_FILETIME:
        return sqlite3_bind_int64(p, n, static_cast<int64_t>(nFiletime(v.filetime))) == SQLITE_OK;
    case CEVT_LPWSTR:
    {
        if (v.lpwstr == nullptr)
            return false;
        std::u16string s(v.lpwstr);
        if (bPlie)
            s = PlatformPlie(s);
        return sqlite3_bind_text16(p, n, s.data(), static_cast<int>(s.size() * sizeof(char16_t)),
                                   SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case CEVT_BLOB:
        if (v.blob.dwCount == 0)
            return sqlite3_bind_zeroblob(p, n, 0) == SQLITE_OK;
        if (v.blob.lpb == nullptr || v.blob.dwCount > INT32_MAX)
            return false;
        return sqlite3_bind_blob(p, n, v.blob.lpb, static_cast<int>(v.blob.dwCount),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    default:
        return false;
    }
}

// Columns of the sort orders; the SQL around them is the store's own text.
constexpr const char* gtabCles[] = {"oid", "cle1", "cle2", "cle3", "cle4"};

bool bTriTexteSansCasse(const stBaseOuverte& Base)
{
    return Base.nTri != 0 && (Base.nDrapeauxTri & CEDB_SORT_CASEINSENSITIVE) != 0 &&
           TypeFromPropID(Base.propTri) == CEVT_LPWSTR;
}

// Whether a record's key is the one its properties give: the sort order's property as written
// (column n of the statement's row; folded for an order ignoring case, compared with the key in
// column nCle as SQLite hands texts back), or null without it.
bool bCleConforme(const stBaseOuverte& Base, const stCle& Cle, sqlite3_stmt* p, int n, int nCle,
                  bool bVue)
{
    if (!bVue)
        return Cle.nType == SQLITE_NULL;
    const int nType = sqlite3_column_type(p, n);
    if (nType != Cle.nType)
        return false;
    switch (nType)
    {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(p, n) == Cle.nEntier;
    case SQLITE_FLOAT:
        return sqlite3_column_double(p, n) == Cle.nReel;
    case SQLITE_TEXT:
        if (bTriTexteSansCasse(Base))
        {
            const auto Texte = [p](int k) {
                const auto* psz = static_cast<const char16_t*>(sqlite3_column_text16(p, k));
                return std::u16string_view(
                    psz,
                    psz != nullptr ? static_cast<size_t>(sqlite3_column_bytes16(p, k)) / 2 : 0);
            };
            return PlatformPlie(Texte(n)) == Texte(nCle);
        }
        [[fallthrough]];
    case SQLITE_BLOB:
    {
        const void* pOctets = nType == SQLITE_TEXT
                                  ? static_cast<const void*>(sqlite3_column_text(p, n))
                                  : sqlite3_column_blob(p, n);
        const auto nOctets = static_cast<size_t>(sqlite3_column_bytes(p, n));
        return nOctets == Cle.sOctets.size() &&
               (nOctets == 0 || std::memcmp(pOctets, Cle.sOctets.data(), nOctets) == 0);
    }
    default:
        return true;
    }
}

// A new walk of the handle's cursor from Depart (after the current record for COURANT).
bool bNouveauCurseur(stBaseOuverte& Base, eDepart Depart, bool bMonte)
{
    CVolumeSql& Sql = *Base.pVolume->pSql;
    stCurseur& Curseur = Base.Curseur;
    Curseur.pRequete.reset();
    const std::string k = gtabCles[Base.nTri];
    const char* pszSens = bMonte ? "ASC" : "DESC";
    // Each record with its properties, as one pass of the index and the properties' key; the
    // record's key as the index gives it.
    std::string sSql = "SELECT oid, propid, valeur, rang, " + k +
                       " FROM objets LEFT JOIN proprietes ON enreg = oid WHERE base = ?1";
    // A walk from the current record starts after the record's key in its row, which must be
    // the one its properties give.
    Curseur.Cle = stCle{};
    if (Depart == eDepart::COURANT && Base.nTri != 0)
    {
        CRequeteSql Cle(Sql, "SELECT " + k +
                                 ", p.valeur, p.enreg IS NOT NULL FROM objets LEFT JOIN proprietes "
                                 "p ON p.enreg = oid AND p.propid = ?2 WHERE oid = ?1");
        Cle.Entier(1, Base.oidCourant).Entier(2, Base.propTri);
        if (Cle.nPas() != SQLITE_ROW)
            return Echec(ERROR_SEEK, false);
        Curseur.Cle.Lit(*Cle, 0);
        if (!bCleConforme(Base, Curseur.Cle, *Cle, 1, 0, Cle.nColonne(2) != 0))
        {
            Sql.bAbime();
            return Echec(ERROR_INVALID_DATA, false);
        }
    }
    // The count is read in the walk's own snapshot, so that another connection's writes change
    // both or neither.
    Curseur.nCompte = -1;
    if (Depart != eDepart::COURANT && sqlite3_get_autocommit(Sql.pBase()) == 0)
    {
        CRequeteSql Compte(Sql, "SELECT valeur FROM volume WHERE cle = 'compte ' || ?1");
        Compte.Entier(1, Base.oidBase);
        const int nCode = Compte.nPas();
        if (nCode == SQLITE_ROW)
            Curseur.nCompte = Compte.nColonne(0);
        else if (nCode != SQLITE_DONE)
            return Echec(nErreurSql(nCode), false);
        Curseur.nVersion = Sql.nVersionDonnees();
    }
    if (Depart == eDepart::COURANT)
    {
        const char* pszCmp = bMonte ? ">" : "<";
        if (Base.nTri == 0)
            sSql += std::string(" AND oid ") + pszCmp + " ?2";
        // The records after the current one in the walk's direction; records without a key come
        // first in ascending order.
        else if (Curseur.Cle.nType == SQLITE_NULL)
            sSql += bMonte ? " AND ((" + k + " IS NULL AND oid > ?2) OR " + k + " IS NOT NULL)"
                           : " AND " + k + " IS NULL AND oid < ?2";
        else
            sSql += " AND ((" + k + " = ?3 AND oid " + pszCmp + " ?2) OR " + k + " " + pszCmp +
                    " ?3" + (bMonte ? ")" : " OR " + k + " IS NULL)");
    }
    if (Base.nTri == 0)
        sSql += std::string(" ORDER BY oid ") + pszSens;
    else
        sSql += " ORDER BY " + k + " " + pszSens + ", oid " + pszSens;
    Curseur.pRequete.reset(new (std::nothrow) CRequeteSql(Sql, sSql));
    if (!Curseur.pRequete || !Curseur.pRequete->bPrete())
    {
        Curseur.pRequete.reset();
        Curseur.bPosition = false;
        return Echec(Sql.nErreur() != ERROR_SUCCESS ? Sql.nErreur() : ERROR_NOT_ENOUGH_MEMORY,
                     false);
    }
    Curseur.pRequete->Entier(1, Base.oidBase);
    if (Depart == eDepart::COURANT)
    {
        Curseur.pRequete->Entier(2, Base.oidCourant);
        if (Base.nTri != 0 && Curseur.Cle.nType != SQLITE_NULL)
            Curseur.Cle.bLie(**Curseur.pRequete, 3);
    }
    Curseur.nTransaction = Sql.nTransaction();
    Curseur.bMonte = bMonte;
    Curseur.Depart = Depart;
    Curseur.nPris = 0;
    Curseur.nLus = 0;
    Curseur.oid = 0;
    Curseur.nProchain = 0;
    Curseur.nEnAttente = 0;
    Curseur.nLot = 1;
    Curseur.bSuivant = false;
    Curseur.bFini = false;
    Curseur.bPosition = Depart == eDepart::COURANT;
    Curseur.oidPosition = Depart == eDepart::COURANT ? Base.oidCourant : 0;
    Curseur.oidDepart = Curseur.oidPosition;
    return true;
}

// The end of a walk: SQLITE_DONE, or SQLITE_CORRUPT when it did not give the database's count.
int nFin(const stCurseur& Curseur)
{
    return Curseur.nCompte >= 0 && Curseur.nLus != static_cast<uint64_t>(Curseur.nCompte)
               ? SQLITE_CORRUPT
               : SQLITE_DONE;
}

// The statement's next record, read with its properties into Lu: SQLITE_ROW, SQLITE_DONE past
// the last, or SQLITE_CORRUPT when the file's order disagrees with its records (a record that
// does not come strictly after the last one, an identifier out of range, a key its properties
// do not give, another number of records than the database holds).
int nLitUn(const stBaseOuverte& Base, stCurseur& Curseur, stLu& Lu)
{
    if (Curseur.bFini)
        return nFin(Curseur);
    sqlite3_stmt* p = **Curseur.pRequete;
    if (!Curseur.bSuivant)
    {
        const int nCode = sqlite3_step(p);
        if (nCode == SQLITE_DONE)
        {
            Curseur.bFini = true;
            return nFin(Curseur);
        }
        if (nCode != SQLITE_ROW)
            return nCode;
    }
    Curseur.bSuivant = false;
    const sqlite3_int64 nOid = sqlite3_column_int64(p, 0);
    if (nOid < 1 || nOid > UINT32_MAX)
        return SQLITE_CORRUPT;
    const auto oid = static_cast<CEOID>(nOid);
    stCle& Cle = Curseur.CleLue;
    if (Base.nTri != 0)
        Cle.Lit(p, 4);
    if (Curseur.bPosition)
    {
        int nOrdre = Base.nTri != 0 ? Cle.nCompare(Curseur.Cle) : 0;
        if (nOrdre == 0)
            nOrdre = oid < Curseur.oidPosition ? -1 : oid > Curseur.oidPosition ? 1 : 0;
        if ((Curseur.bMonte ? nOrdre : -nOrdre) <= 0 || oid == Curseur.oidDepart)
            return SQLITE_CORRUPT;
    }
    Lu.oid = oid;
    stProprietes& Proprietes = Lu.Proprietes;
    Proprietes.Vide();
    bool bConforme = Base.nTri == 0;
    bool bCleVue = false;
    for (;;)
    {
        if (sqlite3_column_type(p, 1) != SQLITE_NULL)
        {
            if (!bConforme && static_cast<CEPROPID>(sqlite3_column_int64(p, 1)) == Base.propTri)
            {
                bCleVue = true;
                bConforme = bCleConforme(Base, Cle, p, 2, 4, true);
            }
            Proprietes.Ajoute(p, 1);
        }
        const int nCode = sqlite3_step(p);
        if (nCode == SQLITE_DONE)
        {
            Curseur.bFini = true;
            break;
        }
        if (nCode != SQLITE_ROW)
            return nCode;
        if (sqlite3_column_int64(p, 0) != nOid)
        {
            Curseur.bSuivant = true;
            break;
        }
    }
    if (!bConforme && !bCleVue)
        bConforme = bCleConforme(Base, Cle, p, 2, 4, false);
    if (!bConforme)
        return SQLITE_CORRUPT;
    std::swap(Curseur.Cle, Cle);
    Curseur.oidPosition = oid;
    Curseur.bPosition = true;
    ++Curseur.nLus;
    Proprietes.Range();
    return SQLITE_ROW;
}

// The cursor's next record: SQLITE_ROW, SQLITE_DONE past the last, or the failure met in its
// place (the records before a failure are answered first).
int nAvance(const stBaseOuverte& Base, stCurseur& Curseur)
{
    if (Curseur.nEnAttente == 0)
    {
        if (Curseur.tabLus.size() != LECTURE_AVANCE)
            Curseur.tabLus.resize(LECTURE_AVANCE);
        for (size_t i = 0; i < Curseur.nLot; ++i)
        {
            stLu& Lu = Curseur.tabLus[(Curseur.nProchain + Curseur.nEnAttente) % LECTURE_AVANCE];
            Lu.nCode = nLitUn(Base, Curseur, Lu);
            if (Lu.nCode == SQLITE_DONE)
                break;
            ++Curseur.nEnAttente;
            if (Lu.nCode != SQLITE_ROW)
                break;
        }
        Curseur.nLot = std::min(2 * Curseur.nLot, LECTURE_AVANCE);
        if (Curseur.nEnAttente == 0)
            return SQLITE_DONE;
    }
    const size_t n = Curseur.nProchain;
    Curseur.nProchain = (n + 1) % LECTURE_AVANCE;
    --Curseur.nEnAttente;
    const stLu& Lu = Curseur.tabLus[n];
    if (Lu.nCode != SQLITE_ROW)
    {
        Curseur.oid = 0;
        return Lu.nCode;
    }
    Curseur.oid = Lu.oid;
    Curseur.nCourant = n;
    ++Curseur.nPris;
    return SQLITE_ROW;
}

// The record nDecalage places from the current one along the open order (backwards when
// negative), or the first record after nSaut others from either end.
CEOID nCherche(stBaseOuverte& Base, eDepart Depart, int64_t nDecalage)
{
    CVolumeSql& Sql = *Base.pVolume->pSql;
    const bool bDescendant = (Base.nDrapeauxTri & CEDB_SORT_DESCENDING) != 0;
    bool bArriere = nDecalage < 0;
    if (Depart == eDepart::FIN)
        bArriere = true;
    const uint64_t nSaut =
        nDecalage < 0 ? 0 - static_cast<uint64_t>(nDecalage) : static_cast<uint64_t>(nDecalage);
    // Ascending walk along the index, or descending.
    const bool bMonte = bDescendant == bArriere;
    if (Depart == eDepart::COURANT)
    {
        if (Base.oidCourant == 0)
            return Echec<CEOID>(ERROR_SEEK, 0);
        if (nSaut == 0)
            return Base.oidCourant;
    }
    // The cursor goes on when it still stands on the current record, walks the same way and,
    // from an end, has not passed the record asked for.
    stCurseur& Curseur = Base.Curseur;
    const bool bSuite = Curseur.pRequete && Curseur.nTransaction == Sql.nTransaction() &&
                        Curseur.bMonte == bMonte && Curseur.oid != 0 &&
                        Curseur.oid == Base.oidCourant;
    // A walk from an end whose read transaction was renewed goes on from the current record in a
    // new statement; while nothing was written to the file in between, it still knows how many
    // records it gave, and so its count.
    const bool bReprise = !bSuite && Depart == eDepart::COURANT && Curseur.nCompte >= 0 &&
                          Curseur.bMonte == bMonte && Curseur.oid != 0 &&
                          Curseur.oid == Base.oidCourant && Curseur.nVersion != 0 &&
                          Curseur.nVersion == Sql.nVersionDonnees();
    const eDepart DepartAvant = Curseur.Depart;
    const uint64_t nPrisAvant = Curseur.nPris;
    const int64_t nCompte = Curseur.nCompte;
    const uint64_t nVersion = Curseur.nVersion;
    uint64_t nPas;
    if (bSuite && Depart == eDepart::COURANT)
        nPas = nSaut;
    else if (bSuite && Depart == Curseur.Depart && Curseur.nPris <= nSaut + 1)
        nPas = nSaut + 1 - Curseur.nPris;
    else if (bNouveauCurseur(Base, Depart, bMonte))
        nPas = Depart == eDepart::COURANT ? nSaut : nSaut + 1;
    else
        return 0;
    if (bReprise)
    {
        Curseur.Depart = DepartAvant;
        Curseur.nPris = nPrisAvant;
        Curseur.nLus = nPrisAvant;
        Curseur.nCompte = nCompte;
        Curseur.nVersion = nVersion;
    }
    for (; nPas > 0; --nPas)
    {
        const int nCode = nAvance(Base, Curseur);
        if (nCode != SQLITE_ROW)
        {
            Curseur.pRequete.reset();
            if ((nCode & 0xFF) == SQLITE_CORRUPT)
                Sql.bAbime();
            return Echec<CEOID>(nCode == SQLITE_DONE ? ERROR_SEEK : nErreurSql(nCode), 0);
        }
    }
    return Curseur.oid;
}

// A value seek on the open sort order.
CEOID nChercheValeur(stBaseOuverte& Base, DWORD nGenre, const CEPROPVAL* pValeur)
{
    if (Base.nTri == 0 || pValeur == nullptr)
        return Echec<CEOID>(ERROR_INVALID_PARAMETER, 0);
    if (nGenre == CEDB_SEEK_VALUENEXTEQUAL)
    {
        const CEOID oidSuivant = nCherche(Base, eDepart::COURANT, 1);
        if (oidSuivant == 0)
            return 0;
        std::string sSql =
            std::string("SELECT ") + gtabCles[Base.nTri] + " = ?1 FROM objets " + "WHERE oid = ?2";
        CRequeteSql Egal(*Base.pVolume->pSql, sSql);
        if (!bLieValeur(*Egal, 1, *pValeur, bTriTexteSansCasse(Base)))
            return Echec<CEOID>(ERROR_INVALID_PARAMETER, 0);
        Egal.Entier(2, oidSuivant);
        if (Egal.nPas() == SQLITE_ROW && Egal.nColonne(0) == 1)
            return oidSuivant;
        return Echec<CEOID>(ERROR_SEEK, 0);
    }
    const bool bDescendant = (Base.nDrapeauxTri & CEDB_SORT_DESCENDING) != 0;
    const char* pszCmp;
    bool bMonte;
    switch (nGenre)
    {
    case CEDB_SEEK_VALUEFIRSTEQUAL:
        pszCmp = "=";
        bMonte = !bDescendant;
        break;
    case CEDB_SEEK_VALUEGREATER:
        // The smallest value above the one given, met first along the order.
        pszCmp = ">";
        bMonte = true;
        break;
    case CEDB_SEEK_VALUESMALLER:
        pszCmp = "<";
        bMonte = false;
        break;
    default:
        return Echec<CEOID>(ERROR_INVALID_PARAMETER, 0);
    }
    const std::string k = gtabCles[Base.nTri];
    const char* pszSens = bMonte ? "ASC" : "DESC";
    // Along the order, the first of equal values is the one with the lowest identifier.
    const char* pszSensOid = bDescendant ? "DESC" : "ASC";
    const std::string sSql = "SELECT oid FROM objets WHERE base = ?1 AND " + k + " " + pszCmp +
                             " ?2 ORDER BY " + k + " " + pszSens + ", oid " + pszSensOid +
                             " LIMIT 1";
    CRequeteSql Requete(*Base.pVolume->pSql, sSql);
    Requete.Entier(1, Base.oidBase);
    if (!bLieValeur(*Requete, 2, *pValeur, bTriTexteSansCasse(Base)))
        return Echec<CEOID>(ERROR_INVALID_PARAMETER, 0);
    const int nCode = Requete.nPas();
    if (nCode == SQLITE_ROW)
        return static_cast<CEOID>(Requete.nColonne(0));
    return Echec<CEOID>(nCode == SQLITE_DONE ? ERROR_SEEK : nErreurSql(nCode), 0);
}

// The record's position along the open order.
DWORD nPosition(stBaseOuverte& Base, CEOID oid)
{
    const bool bDescendant = (Base.nDrapeauxTri & CEDB_SORT_DESCENDING) != 0;
    const char* pszSens = bDescendant ? "DESC" : "ASC";
    std::string sOrdre =
        Base.nTri == 0 ? std::string("oid ") + pszSens
                       : std::string(gtabCles[Base.nTri]) + " " + pszSens + ", oid " + pszSens;
    const std::string sSql = "SELECT n FROM (SELECT oid, row_number() OVER (ORDER BY " + sOrdre +
                             ") - 1 AS n FROM objets WHERE base = ?1) WHERE oid = ?2";
    CRequeteSql Requete(*Base.pVolume->pSql, sSql);
    Requete.Entier(1, Base.oidBase).Entier(2, oid);
    return Requete.nPas() == SQLITE_ROW ? static_cast<DWORD>(Requete.nColonne(0)) : 0;
}

bool bEnregistrementDe(const stBaseOuverte& Base, CEOID oid)
{
    CRequeteSql Requete(*Base.pVolume->pSql, "SELECT base FROM objets WHERE oid = ?1");
    Requete.Entier(1, oid);
    return oid != 0 && Requete.nPas() == SQLITE_ROW &&
           static_cast<uint64_t>(Requete.nColonne(0)) == Base.oidBase;
}

bool bLitValeur(sqlite3_stmt* p, int n, stPropLue& Prop)
{
    CEVALUNION& v = Prop.Valeur.val;
    switch (TypeFromPropID(Prop.Valeur.propid))
    {
    case CEVT_I2:
        v.iVal = static_cast<int16_t>(sqlite3_column_int64(p, n));
        return true;
    case CEVT_UI2:
        v.uiVal = static_cast<uint16_t>(sqlite3_column_int64(p, n));
        return true;
    case CEVT_I4:
        v.lVal = static_cast<int32_t>(sqlite3_column_int64(p, n));
        return true;
    case CEVT_UI4:
        v.ulVal = static_cast<uint32_t>(sqlite3_column_int64(p, n));
        return true;
    case CEVT_BOOL:
        v.boolVal = sqlite3_column_int64(p, n) != 0 ? TRUE : FALSE;
        return true;
    case CEVT_R8:
        v.dblVal = sqlite3_column_double(p, n);
        return true;
    case CEVT_FILETIME:
    {
        const auto nTemps = static_cast<uint64_t>(sqlite3_column_int64(p, n));
        v.filetime.dwLowDateTime = static_cast<DWORD>(nTemps);
        v.filetime.dwHighDateTime = static_cast<DWORD>(nTemps >> 32);
        return true;
    }
    case CEVT_LPWSTR:
    {
        // Most texts are ASCII: widened here, without SQLite's conversion to UTF-16.
        const unsigned char* pOctets = sqlite3_column_text(p, n);
        const size_t nOctets = static_cast<size_t>(sqlite3_column_bytes(p, n));
        size_t i = 0;
        while (pOctets != nullptr && i < nOctets && pOctets[i] != 0 && pOctets[i] < 0x80)
            ++i;
        if (pOctets != nullptr && (i == nOctets || pOctets[i] == 0))
        {
            Prop.sTexte.assign(pOctets, pOctets + i);
            return true;
        }
        const auto* psz = static_cast<const char16_t*>(sqlite3_column_text16(p, n));
        const size_t nOctets16 = static_cast<size_t>(sqlite3_column_bytes16(p, n));
        if (psz != nullptr)
            Prop.sTexte.assign(psz, nOctets16 / sizeof(char16_t));
        // A text stops at its first terminator, as the device hands it.
        Prop.sTexte.resize(wcsnlen(Prop.sTexte.c_str(), Prop.sTexte.size()));
        return true;
    }
    case CEVT_BLOB:
    {
        const auto* pOctets = static_cast<const BYTE*>(sqlite3_column_blob(p, n));
        const size_t nOctets = static_cast<size_t>(sqlite3_column_bytes(p, n));
        if (pOctets != nullptr)
            Prop.tabOctets.assign(pOctets, pOctets + nOctets);
        return true;
    }
    default:
        return false;
    }
}

void stProprietes::Ajoute(sqlite3_stmt* p, int n)
{
    if (nNombre > UINT16_MAX)
    {
        bAbimees = true;
        return;
    }
    if (nNombre == tab.size())
        tab.emplace_back();
    stPropLue& Prop = tab[nNombre++];
    Prop.Valeur = CEPROPVAL{};
    Prop.sTexte.clear();
    Prop.tabOctets.clear();
    const sqlite3_int64 nPropId = sqlite3_column_int64(p, n);
    Prop.Valeur.propid = static_cast<CEPROPID>(nPropId);
    Prop.nRang = sqlite3_column_int64(p, n + 2);
    if (static_cast<uint64_t>(nPropId) > UINT32_MAX || !bLitValeur(p, n + 1, Prop))
        bAbimees = true;
}

constexpr size_t nAligne(size_t n)
{
    return (n + alignof(CEPROPVAL) - 1) & ~(alignof(CEPROPVAL) - 1);
}

// The volume's write as one transaction; false with the last error set, nothing written.
class CEcriture
{
public:
    explicit CEcriture(stVolume& Volume) : m_Sql(*Volume.pSql), m_bOuverte(m_Sql.bDebut())
    {
        if (!m_bOuverte)
            m_nErreur = m_Sql.nErreur();
    }
    ~CEcriture()
    {
        if (m_bOuverte)
            m_Sql.Annule();
    }
    bool bOuverte() const { return m_bOuverte; }
    // The failure of the statement just run, kept for the answer.
    DWORD nEchec()
    {
        m_nErreur = m_Sql.nErreur();
        return nErreur();
    }
    bool bValide()
    {
        m_bOuverte = false;
        if (m_Sql.bValide())
            return true;
        m_nErreur = m_Sql.nErreur();
        return false;
    }
    DWORD nErreur() const { return m_nErreur != ERROR_SUCCESS ? m_nErreur : ERROR_GEN_FAILURE; }

private:
    CVolumeSql& m_Sql;
    bool m_bOuverte;
    DWORD m_nErreur = ERROR_SUCCESS;
};

// In a write's transaction: the database's record count follows a record added or removed.
bool bCompte(CVolumeSql& Sql, CEOID oidBase, int nPlus)
{
    CRequeteSql Compte(Sql, "UPDATE volume SET valeur = valeur + ?2 WHERE cle = 'compte ' || ?1");
    Compte.Entier(1, oidBase).Entier(2, nPlus);
    return Compte.bExecute();
}

int64_t nMaintenant()
{
    SYSTEMTIME Maintenant;
    GetSystemTime(&Maintenant);
    FILETIME Temps{};
    SystemTimeToFileTime(&Maintenant, &Temps);
    return static_cast<int64_t>(nFiletime(Temps));
}
} // namespace

BOOL CeMountDBVol(PCEGUID pGuid, LPWSTR pszVolume, DWORD nDisposition)
{
    std::lock_guard<std::recursive_mutex> Verrou(gVerrou);
    if (pGuid == nullptr || pszVolume == nullptr)
        return Echec<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    const std::string sChemin = PlatformCheminNatif(pszVolume);
    if (sChemin.empty())
        return Echec<BOOL>(ERROR_PATH_NOT_FOUND, FALSE);
    CVolumeSql* pSql = CVolumeSql::pOuvre(sChemin, nDisposition);
    if (pSql == nullptr)
        return FALSE;
    auto pNouveau = std::make_shared<stVolume>();
    pNouveau->pSql.reset(pSql);
    // Never all zeros nor all 0xFF: those name no volume and the system store.
    pNouveau->Guid = CEGUID{++gnNumeroVolume, 0x4C4F5651, 0, 0};
    gtabVolumes.push_back(pNouveau);
    *pGuid = pNouveau->Guid;
    return TRUE;
}

BOOL CeUnmountDBVol(PCEGUID pGuid)
{
    std::lock_guard<std::recursive_mutex> Verrou(gVerrou);
    if (pGuid == nullptr || bGuidSysteme(*pGuid))
        return Echec<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    for (auto it = gtabVolumes.begin(); it != gtabVolumes.end(); ++it)
    {
        if (bMemeGuid((*it)->Guid, *pGuid))
        {
            (*it)->bMonte = false;
            gtabVolumes.erase(it);
            return TRUE;
        }
    }
    return Echec<BOOL>(ERROR_INVALID_HANDLE, FALSE);
}

CEOID CeCreateDatabaseEx(PCEGUID pGuid, CEDBASEINFO* pInfo)
{
    std::lock_guard<std::recursive_mutex> Verrou(gVerrou);
    if (pInfo == nullptr || (pInfo->dwFlags & CEDB_VALIDNAME) == 0)
        return Echec<CEOID>(ERROR_INVALID_PARAMETER, 0);
    const size_t nNom = wcsnlen(pInfo->szDbaseName, CEDB_MAXDBASENAMELEN);
    const WORD nTris = (pInfo->dwFlags & CEDB_VALIDSORTSPEC) != 0 ? pInfo->wNumSortOrder : 0;
    if (nNom == 0 || nNom == CEDB_MAXDBASENAMELEN || nTris > CEDB_MAXSORTORDER)
        return Echec<CEOID>(ERROR_INVALID_PARAMETER, 0);
    for (WORD i = 0; i < nTris; ++i)
    {
        if (!bTypeConnu(pInfo->rgSortSpecs[i].propid))
            return Echec<CEOID>(ERROR_INVALID_PARAMETER, 0);
    }
    PVolume p = pVolume(pGuid);
    if (!p)
        return 0;
    const std::u16string sNom(pInfo->szDbaseName, nNom);
    CEcriture Ecriture(*p);
    if (!Ecriture.bOuverte())
        return Echec<CEOID>(Ecriture.nErreur(), 0);
    CVolumeSql& Sql = *p->pSql;
    sqlite3* pSql = Sql.pBase();
    CRequeteSql Existe(Sql, "SELECT 1 FROM bases WHERE nom_plie = ?1");
    Existe.Texte(1, PlatformPlie(sNom));
    const int nExiste = Existe.nPas();
    if (nExiste == SQLITE_ROW)
        return Echec<CEOID>(ERROR_DUP_NAME, 0);
    if (nExiste != SQLITE_DONE)
        return Echec<CEOID>(Ecriture.nEchec(), 0);
    CRequeteSql Objet(Sql, "INSERT INTO objets(base) VALUES(0)");
    if (!Objet.bExecute())
        return Echec<CEOID>(Ecriture.nEchec(), 0);
    const sqlite3_int64 oid = sqlite3_last_insert_rowid(pSql);
    if (oid > UINT32_MAX)
        return Echec<CEOID>(ERROR_DISK_FULL, 0);
    CRequeteSql Base(Sql, "INSERT INTO bases(oid, nom, nom_plie, type, modifie, tri1, drap1, "
                          "tri2, drap2, tri3, drap3, tri4, drap4) "
                          "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    Base.Entier(1, oid).Texte(2, sNom).Texte(3, PlatformPlie(sNom));
    Base.Entier(4, (pInfo->dwFlags & CEDB_VALIDTYPE) != 0 ? pInfo->dwDbaseType : 0);
    Base.Entier(5, nMaintenant());
    for (int i = 0; i < CEDB_MAXSORTORDER; ++i)
    {
        const bool bTri = i < nTris;
        Base.Entier(6 + 2 * i, bTri ? pInfo->rgSortSpecs[i].propid : 0);
        Base.Entier(7 + 2 * i, bTri ? pInfo->rgSortSpecs[i].dwFlags : 0);
    }
    CRequeteSql Compte(Sql,
                       "INSERT OR REPLACE INTO volume(cle, valeur) VALUES('compte ' || ?1, 0)");
    Compte.Entier(1, oid);
    if (!Base.bExecute() || !Compte.bExecute())
        return Echec<CEOID>(Ecriture.nEchec(), 0);
    if (!Ecriture.bValide())
        return Echec<CEOID>(Ecriture.nErreur(), 0);
    return static_cast<CEOID>(oid);
}

HANDLE CeOpenDatabaseEx(PCEGUID pGuid, CEOID* pOid, LPWSTR pszNom, CEPROPID propid, DWORD,
                        CENOTIFYREQUEST*)
{
    std::lock_guard<std::recursive_mutex> Verrou(gVerrou);
    if (pOid == nullptr || (*pOid == 0 && pszNom == nullptr))
        return Echec<HANDLE>(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    PVolume p = pVolume(pGuid);
    if (!p)
        return INVALID_HANDLE_VALUE;
    CVolumeSql& Sql = *p->pSql;
    CLectureSql Lecture(Sql);
    const char* pszSql =
        "SELECT oid, tri1, drap1, tri2, drap2, tri3, drap3, tri4, drap4 FROM bases WHERE ";
    CRequeteSql Requete(Sql, (std::string(pszSql) + (*pOid != 0 ? "oid = ?1" : "nom_plie = ?2")));
    if (*pOid != 0)
        Requete.Entier(1, *pOid);
    else
        Requete.Texte(2, PlatformPlie(pszNom));
    const int nCode = Requete.nPas();
    if (nCode != SQLITE_ROW)
        return Echec<HANDLE>(nCode == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : nErreurSql(nCode),
                             INVALID_HANDLE_VALUE);
    std::shared_ptr<stBaseOuverte> pBase(new (std::nothrow) stBaseOuverte);
    if (!pBase)
        return Echec<HANDLE>(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
    pBase->pVolume = p;
    pBase->oidBase = static_cast<CEOID>(Requete.nColonne(0));
    // Without a property the handle follows the first sort order, if the database has one.
    if (propid == 0)
        propid = static_cast<CEPROPID>(Requete.nColonne(1));
    if (propid != 0)
    {
        for (int i = 1; i <= CEDB_MAXSORTORDER && pBase->nTri == 0; ++i)
        {
            if (static_cast<CEPROPID>(Requete.nColonne(2 * i - 1)) == propid)
            {
                pBase->nTri = i;
                pBase->propTri = propid;
                pBase->nDrapeauxTri = static_cast<DWORD>(Requete.nColonne(2 * i));
            }
        }
        if (pBase->nTri == 0)
            return Echec<HANDLE>(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    const HANDLE h = PlatformNouveauHandle(pBase);
    if (h == nullptr)
        return INVALID_HANDLE_VALUE;
    *pOid = pBase->oidBase;
    return h;
}

CEOID CeSeekDatabase(HANDLE hBase, DWORD nGenre, DWORD_PTR nValeur, LPDWORD pIndex)
{
    std::lock_guard<std::recursive_mutex> Verrou(gVerrou);
    std::shared_ptr<stBaseOuverte> pBaseOuverte = pBase(hBase);
    if (pBaseOuverte == nullptr)
        return 0;
    stBaseOuverte& Base = *pBaseOuverte;
    CLectureSql Lecture(*Base.pVolume->pSql);
    CEOID oid = 0;
    switch (nGenre)
    {
    case CEDB_SEEK_CEOID:
        oid = static_cast<CEOID>(nValeur);
        if (!bEnregistrementDe(Base, oid))
            return Echec<CEOID>(ERROR_SEEK, 0);
        break;
    case CEDB_SEEK_BEGINNING:
        oid = nCherche(Base, eDepart::DEBUT, static_cast<DWORD>(nValeur));
        break;
    case CEDB_SEEK_END:
        oid = nCherche(Base, eDepart::FIN, static_cast<DWORD>(nValeur));
        break;
    case CEDB_SEEK_CURRENT:
        oid = nCherche(Base, eDepart::COURANT, static_cast<LONG>(static_cast<DWORD>(nValeur)));
        break;
    case CEDB_SEEK_VALUESMALLER:
    case CEDB_SEEK_VALUEFIRSTEQUAL:
    case CEDB_SEEK_VALUEGREATER:
    case CEDB_SEEK_VALUENEXTEQUAL:
        oid = nChercheValeur(Base, nGenre, reinterpret_cast<const CEPROPVAL*>(nValeur));
        break;
    default:
        return Echec<CEOID>(ERROR_INVALID_PARAMETER, 0);
    }
    if (oid == 0)
        return 0;
    Base.oidCourant = oid;
    Base.oidTrouve = oid;
    Base.nTransactionTrouve = Base.pVolume->pSql->nTransaction();
    if (pIndex != nullptr)
        *pIndex = nPosition(Base, oid);
    return oid;
}

CEOID CeReadRecordProps(HANDLE hBase, DWORD nDrapeaux, LPWORD pnProps, CEPROPID* pPropIds,
                        LPBYTE* ppBuffer, LPDWORD pnOctets)
{
    std::lock_guard<std::recursive_mutex> Verrou(gVerrou);
    std::shared_ptr<stBaseOuverte> pBaseOuverte = pBase(hBase);
    if (pBaseOuverte == nullptr)
        return 0;
    if (pnProps == nullptr || ppBuffer == nullptr || pnOctets == nullptr ||
        (pPropIds != nullptr && *pnProps == 0))
        return Echec<CEOID>(ERROR_INVALID_PARAMETER, 0);
    stBaseOuverte& Base = *pBaseOuverte;
    CVolumeSql& Sql = *Base.pVolume->pSql;
    CLectureSql Lecture(Sql);
    // The record a walk just reached comes with its properties.
    const stCurseur& Curseur = Base.Curseur;
    const stProprietes* pLues = nullptr;
    stProprietes Lues;
    if (Curseur.oid != 0 && Curseur.oid == Base.oidCourant &&
        Curseur.nTransaction == Sql.nTransaction() && Curseur.nCourant < Curseur.tabLus.size())
    {
        pLues = &Curseur.tabLus[Curseur.nCourant].Proprietes;
    }
    else
    {
        const bool bTrouve =
            Base.oidTrouve == Base.oidCourant && Base.nTransactionTrouve == Sql.nTransaction();
        if (!bTrouve && !bEnregistrementDe(Base, Base.oidCourant))
            return Echec<CEOID>(ERROR_NO_DATA, 0);
        CRequeteSql Requete(Sql, "SELECT propid, valeur, rang FROM proprietes WHERE enreg = ?1");
        Requete.Entier(1, Base.oidCourant);
        int nCode;
        while ((nCode = Requete.nPas()) == SQLITE_ROW)
            Lues.Ajoute(*Requete, 0);
        if (nCode != SQLITE_DONE)
            return Echec<CEOID>(nErreurSql(nCode), 0);
        Lues.Range();
        pLues = &Lues;
    }
    if (pLues->bAbimees)
        return Echec<CEOID>(ERROR_INVALID_DATA, 0);
    size_t nLues = pLues->nNombre;

    // The properties asked for, in the order asked, those missing marked.
    std::vector<stPropLue> tabDemandees;
    if (pPropIds != nullptr)
    {
        tabDemandees.resize(*pnProps);
        for (WORD i = 0; i < *pnProps; ++i)
        {
            tabDemandees[i].Valeur.propid = pPropIds[i];
            tabDemandees[i].Valeur.wFlags = CEDB_PROPNOTFOUND;
            for (size_t k = 0; k < nLues; ++k)
            {
                if ((*pLues)[k].Valeur.propid == pPropIds[i])
                {
                    tabDemandees[i] = (*pLues)[k];
                    break;
                }
            }
        }
        nLues = tabDemandees.size();
    }
    const auto Lue = [&](size_t i) -> const stPropLue& {
        return pPropIds != nullptr ? tabDemandees[i] : (*pLues)[i];
    };

    size_t nTaille = nAligne(nLues * sizeof(CEPROPVAL));
    for (size_t i = 0; i < nLues; ++i)
    {
        const stPropLue& Prop = Lue(i);
        if (TypeFromPropID(Prop.Valeur.propid) == CEVT_LPWSTR &&
            (Prop.Valeur.wFlags & CEDB_PROPNOTFOUND) == 0)
            nTaille += nAligne((Prop.sTexte.size() + 1) * sizeof(char16_t));
        else
            nTaille += nAligne(Prop.tabOctets.size());
    }
    if (nTaille > UINT32_MAX)
        return Echec<CEOID>(ERROR_INVALID_DATA, 0);
    if (*ppBuffer == nullptr || *pnOctets < nTaille)
    {
        if ((nDrapeaux & CEDB_ALLOWREALLOC) == 0)
        {
            *pnOctets = static_cast<DWORD>(nTaille);
            return Echec<CEOID>(ERROR_INSUFFICIENT_BUFFER, 0);
        }
        // The old buffer stays the caller's when a larger one cannot be had.
        void* pNouveau = *ppBuffer != nullptr ? LocalReAlloc(*ppBuffer, nTaille, LMEM_MOVEABLE)
                                              : LocalAlloc(LMEM_FIXED, nTaille);
        if (pNouveau == nullptr)
            return Echec<CEOID>(ERROR_NOT_ENOUGH_MEMORY, 0);
        *ppBuffer = static_cast<LPBYTE>(pNouveau);
        *pnOctets = static_cast<DWORD>(nTaille);
    }

    BYTE* pBuffer = *ppBuffer;
    size_t nDonnees = nAligne(nLues * sizeof(CEPROPVAL));
    for (size_t i = 0; i < nLues; ++i)
    {
        CEPROPVAL Valeur = Lue(i).Valeur;
        const bool bAbsente = (Valeur.wFlags & CEDB_PROPNOTFOUND) != 0;
        if (TypeFromPropID(Valeur.propid) == CEVT_LPWSTR && !bAbsente)
        {
            const std::u16string& s = Lue(i).sTexte;
            const size_t nOctets = (s.size() + 1) * sizeof(char16_t);
            std::memcpy(pBuffer + nDonnees, s.c_str(), nOctets);
            Valeur.val.lpwstr = reinterpret_cast<LPWSTR>(pBuffer + nDonnees);
            nDonnees += nAligne(nOctets);
        }
        else if (TypeFromPropID(Valeur.propid) == CEVT_BLOB && !bAbsente)
        {
            const std::vector<BYTE>& tab = Lue(i).tabOctets;
            if (!tab.empty())
                std::memcpy(pBuffer + nDonnees, tab.data(), tab.size());
            Valeur.val.blob.dwCount = static_cast<DWORD>(tab.size());
            Valeur.val.blob.lpb = tab.empty() ? nullptr : pBuffer + nDonnees;
            nDonnees += nAligne(tab.size());
        }
        std::memcpy(pBuffer + i * sizeof(CEPROPVAL), &Valeur, sizeof(Valeur));
    }
    *pnProps = static_cast<WORD>(nLues);
    return Base.oidCourant;
}

CEOID CeWriteRecordProps(HANDLE hBase, CEOID oid, WORD nProps, CEPROPVAL* pValeurs)
{
    std::lock_guard<std::recursive_mutex> Verrou(gVerrou);
    std::shared_ptr<stBaseOuverte> pBaseOuverte = pBase(hBase);
    if (pBaseOuverte == nullptr)
        return 0;
    if (nProps > 0 && pValeurs == nullptr)
        return Echec<CEOID>(ERROR_INVALID_PARAMETER, 0);
    for (WORD i = 0; i < nProps; ++i)
    {
        if (!bTypeConnu(pValeurs[i].propid))
            return Echec<CEOID>(ERROR_INVALID_PARAMETER, 0);
    }
    stBaseOuverte& Base = *pBaseOuverte;
    CVolumeSql& Sql = *Base.pVolume->pSql;
    sqlite3* pSql = Sql.pBase();
    CEcriture Ecriture(*Base.pVolume);
    if (!Ecriture.bOuverte())
        return Echec<CEOID>(Ecriture.nErreur(), 0);
    if (oid == 0)
    {
        CRequeteSql Nouveau(Sql, "INSERT INTO objets(base) VALUES(?1)");
        Nouveau.Entier(1, Base.oidBase);
        if (!Nouveau.bExecute())
            return Echec<CEOID>(Ecriture.nEchec(), 0);
        const sqlite3_int64 nNouveau = sqlite3_last_insert_rowid(pSql);
        if (nNouveau > UINT32_MAX)
            return Echec<CEOID>(ERROR_DISK_FULL, 0);
        oid = static_cast<CEOID>(nNouveau);
        if (!bCompte(Sql, Base.oidBase, 1))
            return Echec<CEOID>(Ecriture.nEchec(), 0);
    }
    else if (!bEnregistrementDe(Base, oid))
    {
        return Echec<CEOID>(ERROR_INVALID_PARAMETER, 0);
    }

    // Sort orders of the database: their keys follow the properties written.
    CRequeteSql Tris(Sql, "SELECT tri1, drap1, tri2, drap2, tri3, drap3, tri4, drap4 FROM bases "
                          "WHERE oid = ?1");
    Tris.Entier(1, Base.oidBase);
    if (Tris.nPas() != SQLITE_ROW)
        return Echec<CEOID>(Ecriture.nEchec(), 0);

    CRequeteSql Supprime(Sql, "DELETE FROM proprietes WHERE enreg = ?1 AND propid = ?2");
    CRequeteSql Ecrit(Sql, "INSERT INTO proprietes(enreg, propid, rang, valeur) VALUES(?1, ?2, "
                           "(SELECT coalesce(max(rang), 0) + 1 FROM proprietes WHERE enreg = ?1), "
                           "?3) ON CONFLICT(enreg, propid) DO UPDATE SET valeur = excluded.valeur");
    for (WORD i = 0; i < nProps; ++i)
    {
        const CEPROPVAL& Valeur = pValeurs[i];
        const bool bSupprime = (Valeur.wFlags & CEDB_PROPDELETE) != 0;
        CRequeteSql& Requete = bSupprime ? Supprime : Ecrit;
        sqlite3_reset(*Requete);
        Requete.Entier(1, oid).Entier(2, Valeur.propid);
        if (!bSupprime && !bLieValeur(*Requete, 3, Valeur, false))
            return Echec<CEOID>(ERROR_INVALID_PARAMETER, 0);
        if (!Requete.bExecute())
            return Echec<CEOID>(Ecriture.nEchec(), 0);
        for (int k = 1; k <= CEDB_MAXSORTORDER; ++k)
        {
            if (static_cast<CEPROPID>(Tris.nColonne(2 * k - 2)) != Valeur.propid)
                continue;
            const bool bPlie = (Tris.nColonne(2 * k - 1) & CEDB_SORT_CASEINSENSITIVE) != 0 &&
                               TypeFromPropID(Valeur.propid) == CEVT_LPWSTR;
            CRequeteSql Cle(
                Sql, (std::string("UPDATE objets SET ") + gtabCles[k] + " = ?1 WHERE oid = ?2"));
            if (!bSupprime && !bLieValeur(*Cle, 1, Valeur, bPlie))
                return Echec<CEOID>(ERROR_INVALID_PARAMETER, 0);
            Cle.Entier(2, oid);
            if (!Cle.bExecute())
                return Echec<CEOID>(Ecriture.nEchec(), 0);
        }
    }
    CRequeteSql Modifie(Sql, "UPDATE bases SET modifie = ?1 WHERE oid = ?2");
    Modifie.Entier(1, nMaintenant()).Entier(2, Base.oidBase);
    if (!Modifie.bExecute() || !Ecriture.bValide())
        return Echec<CEOID>(Ecriture.nErreur(), 0);
    return oid;
}

BOOL CeDeleteRecord(HANDLE hBase, CEOID oid)
{
    std::lock_guard<std::recursive_mutex> Verrou(gVerrou);
    std::shared_ptr<stBaseOuverte> pBaseOuverte = pBase(hBase);
    if (pBaseOuverte == nullptr)
        return FALSE;
    stBaseOuverte& Base = *pBaseOuverte;
    CVolumeSql& Sql = *Base.pVolume->pSql;
    CEcriture Ecriture(*Base.pVolume);
    if (!Ecriture.bOuverte())
        return Echec<BOOL>(Ecriture.nErreur(), FALSE);
    if (!bEnregistrementDe(Base, oid))
        return Echec<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    CRequeteSql Proprietes(Sql, "DELETE FROM proprietes WHERE enreg = ?1");
    CRequeteSql Objet(Sql, "DELETE FROM objets WHERE oid = ?1");
    Proprietes.Entier(1, oid);
    Objet.Entier(1, oid);
    if (!Proprietes.bExecute() || !Objet.bExecute() || !bCompte(Sql, Base.oidBase, -1))
        return Echec<BOOL>(Ecriture.nEchec(), FALSE);
    if (!Ecriture.bValide())
        return Echec<BOOL>(Ecriture.nErreur(), FALSE);
    if (Base.oidCourant == oid)
        Base.oidCourant = 0;
    return TRUE;
}

HANDLE CeFindFirstDatabaseEx(PCEGUID pGuid, DWORD nType)
{
    std::lock_guard<std::recursive_mutex> Verrou(gVerrou);
    PVolume p = pVolume(pGuid);
    if (!p)
        return INVALID_HANDLE_VALUE;
    std::shared_ptr<stRechercheBases> pRecherche(new (std::nothrow) stRechercheBases);
    if (!pRecherche)
        return Echec<HANDLE>(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
    CLectureSql Lecture(*p->pSql);
    CRequeteSql Requete(*p->pSql, "SELECT oid FROM bases WHERE ?1 = 0 OR type = ?1 ORDER BY oid");
    Requete.Entier(1, nType);
    int nCode;
    while ((nCode = Requete.nPas()) == SQLITE_ROW)
        pRecherche->tabOids.push_back(static_cast<CEOID>(Requete.nColonne(0)));
    if (nCode != SQLITE_DONE)
        return Echec<HANDLE>(nErreurSql(nCode), INVALID_HANDLE_VALUE);
    const HANDLE h = PlatformNouveauHandle(pRecherche);
    return h != nullptr ? h : INVALID_HANDLE_VALUE;
}

CEOID CeFindNextDatabaseEx(HANDLE hRecherche, PCEGUID)
{
    std::lock_guard<std::recursive_mutex> Verrou(gVerrou);
    std::shared_ptr<stRechercheBases> pRecherche =
        PlatformObjetHandle<stRechercheBases>(hRecherche);
    if (!pRecherche)
        return 0;
    if (pRecherche->nSuivant >= pRecherche->tabOids.size())
        return Echec<CEOID>(ERROR_NO_MORE_ITEMS, 0);
    return pRecherche->tabOids[pRecherche->nSuivant++];
}

BOOL CeOidGetInfoEx(PCEGUID pGuid, CEOID oid, CEOIDINFO* pInfo)
{
    std::lock_guard<std::recursive_mutex> Verrou(gVerrou);
    if (pInfo == nullptr)
        return Echec<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    PVolume p = pVolume(pGuid);
    if (!p)
        return FALSE;
    CVolumeSql& Sql = *p->pSql;
    CLectureSql Lecture(Sql);
    CRequeteSql Objet(Sql, "SELECT base FROM objets WHERE oid = ?1");
    Objet.Entier(1, oid);
    if (oid == 0 || Objet.nPas() != SQLITE_ROW)
        return Echec<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    std::memset(pInfo, 0, sizeof(*pInfo));
    if (Objet.nColonne(0) != 0)
    {
        pInfo->wObjType = OBJTYPE_RECORD;
        pInfo->infRecord.oidParent = static_cast<CEOID>(Objet.nColonne(0));
        return TRUE;
    }
    CRequeteSql Base(Sql, "SELECT nom, type, modifie, tri1, drap1, tri2, drap2, tri3, drap3, "
                          "tri4, drap4, (SELECT count(*) FROM objets WHERE base = ?1) "
                          "FROM bases WHERE oid = ?1");
    Base.Entier(1, oid);
    if (Base.nPas() != SQLITE_ROW)
        return Echec<BOOL>(ERROR_INVALID_DATA, FALSE);
    pInfo->wObjType = OBJTYPE_DATABASE;
    CEDBASEINFO& Info = pInfo->infDatabase;
    Info.dwFlags = CEDB_VALIDNAME | CEDB_VALIDTYPE | CEDB_VALIDSORTSPEC;
    const auto* pszNom = static_cast<const char16_t*>(sqlite3_column_text16(*Base, 0));
    const size_t nNom = static_cast<size_t>(sqlite3_column_bytes16(*Base, 0)) / sizeof(char16_t);
    if (pszNom != nullptr)
        std::memcpy(Info.szDbaseName, pszNom,
                    std::min<size_t>(nNom, CEDB_MAXDBASENAMELEN - 1) * sizeof(char16_t));
    Info.dwDbaseType = static_cast<DWORD>(Base.nColonne(1));
    const auto nModifie = static_cast<uint64_t>(Base.nColonne(2));
    Info.ftLastModified =
        FILETIME{static_cast<DWORD>(nModifie), static_cast<DWORD>(nModifie >> 32)};
    for (int i = 0; i < CEDB_MAXSORTORDER; ++i)
    {
        const auto propid = static_cast<CEPROPID>(Base.nColonne(3 + 2 * i));
        if (propid == 0)
            break;
        Info.rgSortSpecs[i] = SORTORDERSPEC{propid, static_cast<DWORD>(Base.nColonne(4 + 2 * i))};
        ++Info.wNumSortOrder;
    }
    // The device counts records in 16 bits.
    Info.wNumRecords = static_cast<WORD>(std::min<int64_t>(Base.nColonne(11), UINT16_MAX));
    return TRUE;
}

BOOL CeOidGetInfo(CEOID oid, CEOIDINFO* pInfo)
{
    CEGUID Systeme;
    CREATE_SYSTEMGUID(&Systeme);
    return CeOidGetInfoEx(&Systeme, oid, pInfo);
}

BOOL CeGetReplChangeMask(LPDWORD pnMasque)
{
    if (pnMasque == nullptr)
        return Echec<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    *pnMasque = REPL_CHANGE_MASK_DEFAUT;
    return TRUE;
}

BOOL CeSetReplChangeBitsEx(PCEGUID pGuid, CEOID oid, DWORD nMasque)
{
    std::lock_guard<std::recursive_mutex> Verrou(gVerrou);
    PVolume p = pVolume(pGuid);
    if (!p)
        return FALSE;
    CEcriture Ecriture(*p);
    if (!Ecriture.bOuverte())
        return Echec<BOOL>(Ecriture.nErreur(), FALSE);
    CRequeteSql Requete(*p->pSql, "UPDATE objets SET bits = bits | ?1 WHERE oid = ?2");
    Requete.Entier(1, nMasque).Entier(2, oid);
    if (!Requete.bExecute())
        return Echec<BOOL>(Ecriture.nEchec(), FALSE);
    if (sqlite3_changes(p->pSql->pBase()) == 0)
        return Echec<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    if (!Ecriture.bValide())
        return Echec<BOOL>(Ecriture.nErreur(), FALSE);
    return TRUE;
}

BOOL CeGetReplChangeBitsEx(PCEGUID pGuid, CEOID oid, LPDWORD pnBits)
{
    std::lock_guard<std::recursive_mutex> Verrou(gVerrou);
    if (pnBits == nullptr)
        return Echec<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    PVolume p = pVolume(pGuid);
    if (!p)
        return FALSE;
    CLectureSql Lecture(*p->pSql);
    CRequeteSql Requete(*p->pSql, "SELECT bits FROM objets WHERE oid = ?1");
    Requete.Entier(1, oid);
    if (Requete.nPas() != SQLITE_ROW)
        return Echec<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    *pnBits = static_cast<DWORD>(Requete.nColonne(0));
    return TRUE;
}
