// The host's database engine: schema tables in SQLite, names with their current records, reads,
// searches and writes, automatic identifiers and stamps. The slots that reach it are in
// ContexteBase.cpp.
#include "host/BaseHote.h"

#include "host/ConversionHote.h"
#include "host/ErreurHote.h"
#include "host/StockageProjete.h"
#include "host/VMHote.h"
#include "host/ValeurHote.h"

#include <platform/DeviceRoot.h>
#include <platform/Time.h>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <utility>

namespace hote
{

namespace
{
// Table names come from the schema index alone, never from the file's name. File 3 is always
// stored as t3, and column 2 of any file as c2.
std::string sTable(int nFichier)
{
    return "t" + std::to_string(nFichier);
}
std::string sColonne(int nColonne)
{
    return "c" + std::to_string(nColonne);
}

// Maps a storage kind to the SQLite column type used in CREATE TABLE. ENTIER and any kind not
// listed here fall through to INTEGER.
const char* pszDeclaration(eStockage n)
{
    switch (n)
    {
    case eStockage::REEL:
        return "REAL";
    case eStockage::TEXTE:
        return "TEXT";
    case eStockage::OCTETS:
        return "BLOB";
    default:
        return "INTEGER";
    }
}

// Converts the connection's latest SQLite error text, which is UTF-8, into the UTF-16 form that
// Echec takes.
std::u16string sMessageBase(sqlite3* pBase)
{
    return PlatformDepuisUtf8(sqlite3_errmsg(pBase));
}

// The columns that order a file by an item: the item's own (a composite's sub-items), then the
// record's creation order.
std::vector<int> ColonnesOrdre(const stFichierSchema& F, const stRubriqueSchema& Rubrique)
{
    std::vector<int> tab;
    // A composite's sub-items are indexes into the file's own items, so each index is mapped to
    // that item's column. A composite over items 1 and 4, stored in c2 and c5, orders by c2 then
    // c5.
    if (Rubrique.bComposite)
    {
        for (int n : Rubrique.tabSousRubriques)
            tab.push_back(F.tabRubriques[static_cast<size_t>(n)].nColonne);
    }
    else
        tab.push_back(Rubrique.nColonne);
    return tab;
}
// The item's place among its file's items.
int nIndex(const stFichierSchema& F, const stRubriqueSchema& Rubrique)
{
    // A reference that points into the file's own item vector gets its index by pointer
    // subtraction. Any other stRubriqueSchema, such as a copy, is looked up by name instead.
    if (!F.tabRubriques.empty() && &Rubrique >= &F.tabRubriques.front() &&
        &Rubrique <= &F.tabRubriques.back())
        return static_cast<int>(&Rubrique - F.tabRubriques.data());
    return F.nRubrique(Rubrique.sNom);
}
// Appending _id makes the order total, so records with equal keys still fall in creation order.
// Columns {1, 3} give "c1, c3, _id", which serves as both the ORDER BY list and the row value in
// walks.
std::string sListe(const std::vector<int>& tab)
{
    std::string s;
    for (int n : tab)
        s += sColonne(n) + ", ";
    return s + "_id";
}

// A text of code units below 0x80 has the same bytes in UTF-8. That lets such texts be bound or
// read one byte per unit.
bool bAscii(const std::u16string& s)
{
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; });
}

// Days since 1970-01-01 of a civil date.
int64_t nJours(int64_t a, int64_t m, int64_t j)
{
    // Years are counted from March, so the leap day is the last day of the year. January and
    // February therefore belong to the year before.
    a -= m <= 2 ? 1 : 0;
    // Floor division into 400-year eras of 146097 days, also correct for years before 0.
    const int64_t nEre = (a >= 0 ? a : a - 399) / 400;
    const int64_t nAnEre = a - nEre * 400;
    // Day of the March-based year: March gives 0, February of the next year gives 337, plus the
    // day of the month minus one.
    const int64_t nJourAn = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + j - 1;
    const int64_t nJourEre = nAnEre * 365 + nAnEre / 4 - nAnEre / 100 + nJourAn;
    // Worked example for 1970-01-01. a becomes 1969, nEre 4, nAnEre 369, nJourAn (153*10+2)/5 =
    // 306, and nJourEre 134685+92-3+306 = 135080. Then 4*146097 + 135080 = 719468, and subtracting
    // 719468 gives 0.
    return nEre * 146097 + nJourEre - 719468;
}

// A column of the row a statement stands on into a cell, whose buffers are used again.
void LitColonne(sqlite3_stmt* pRequete, int n, eStockage nGenre, stCellule& c)
{
    // The cell is reset whatever its previous kind, so values read before never linger. The
    // strings keep their capacity for the next row.
    c.nGenre = nGenre;
    c.n = 0;
    c.d = 0;
    c.s.clear();
    c.o.clear();
    switch (nGenre)
    {
    case eStockage::ENTIER:
        c.n = sqlite3_column_int64(pRequete, n);
        break;
    case eStockage::REEL:
        c.d = sqlite3_column_double(pRequete, n);
        break;
    case eStockage::TEXTE:
    {
        // The UTF-8 form is asked for first. An all-ASCII value is widened byte by byte, which
        // avoids SQLite's UTF-16 conversion. The byte count is read after the text call, so it
        // measures the form just produced.
        const auto* p8 = sqlite3_column_text(pRequete, n);
        const size_t n8 = static_cast<size_t>(sqlite3_column_bytes(pRequete, n));
        if (p8 != nullptr && std::all_of(p8, p8 + n8, [](unsigned char b) { return b < 0x80; }))
        {
            c.s.resize(n8);
            for (size_t i = 0; i < n8; ++i)
                c.s[i] = p8[i];
            break;
        }
        // A text with non-ASCII bytes is fetched as UTF-16. The byte count is halved to give code
        // units. A NULL value leaves the text empty.
        const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(pRequete, n));
        const int nOctets = sqlite3_column_bytes16(pRequete, n);
        if (p != nullptr)
            c.s.assign(p, static_cast<size_t>(nOctets) / 2);
        break;
    }
    case eStockage::OCTETS:
    {
        // A NULL or zero-length blob leaves the byte vector empty.
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(pRequete, n));
        const int nOctets = sqlite3_column_bytes(pRequete, n);
        if (p != nullptr && nOctets > 0)
            c.o.assign(p, p + nOctets);
        break;
    }
    }
}
} // namespace

// A prepared statement taken from the connection's cache and given back, reset, when done: the
// same few statements run for every record, and preparing them again costs more than running
// them.
class CBaseHote::CRequete
{
public:
    // Takes the statement out of its cache slot, leaving the slot null while it is held, or
    // prepares a new one. m_nStatut records whether preparation succeeded.
    CRequete(CBaseHote& Base, const std::string& sSql, sqlite3_stmt*& pGarde)
        : m_Base(Base), m_pGarde(pGarde)
    {
        m_pRequete = Base.pPrendRequete(sSql, pGarde, m_nStatut);
    }
    // The cache's entries stay where they are while it grows: the place is kept to give the
    // statement back.
    CRequete(CBaseHote& Base, const std::string& sSql)
        : CRequete(Base, sSql, Base.m_tabRequetes[sSql])
    {
    }
    CRequete(CBaseHote& Base, stRequete& Requete) : CRequete(Base, Requete.sSql, Requete.pGarde) {}
    // The statement is reset and its bindings cleared before the in-place text buffers are moved
    // into the base's pool. While those buffers still exist, no binding can point into them.
    ~CRequete()
    {
        if (m_pRequete != nullptr)
            m_Base.RendRequete(m_pGarde, m_pRequete);
        for (int i = 0; i < m_nTextes; ++i)
            m_Base.m_tabTampons.push_back(std::move(m_tabTextes[static_cast<size_t>(i)]));
    }
    CRequete(const CRequete&) = delete;
    CRequete& operator=(const CRequete&) = delete;
    // Every caller checks this before binding or stepping: a failed prepare leaves a null
    // statement.
    bool bPrete() const { return m_nStatut == SQLITE_OK && m_pRequete != nullptr; }
    sqlite3_stmt* p() const { return m_pRequete; }
    // Texts bound from now on are copied by SQLite: the statement may outlive this object.
    void CopieTextes() { m_bCopie = true; }
    // The statement kept as it stands, not given back (the walk's cursor takes it).
    sqlite3_stmt* pGarde() { return std::exchange(m_pRequete, nullptr); }
    // Binds a cell by its own kind, not by the column's declared kind.
    void Lie(int n, const stCellule& c)
    {
        switch (c.nGenre)
        {
        case eStockage::ENTIER:
            sqlite3_bind_int64(m_pRequete, n, c.n);
            break;
        case eStockage::REEL:
            sqlite3_bind_double(m_pRequete, n, c.d);
            break;
        case eStockage::TEXTE:
            Lie(n, c.s);
            break;
        case eStockage::OCTETS:
            // An empty blob, never NULL: columns are NOT NULL.
            if (c.o.empty())
                sqlite3_bind_zeroblob(m_pRequete, n, 0);
            else
                sqlite3_bind_blob(m_pRequete, n, c.o.data(), static_cast<int>(c.o.size()),
                                  SQLITE_TRANSIENT);
            break;
        }
    }
    void Lie(int n, int64_t v) { sqlite3_bind_int64(m_pRequete, n, v); }
    void Lie(int n, const std::u16string& s)
    {
        // Texts are kept in UTF-8: an ASCII text is its own UTF-8, bound from a buffer that
        // lives as long as the statement is taken, which spares SQLite a conversion and a copy.
        if (m_bCopie || m_nTextes == static_cast<int>(m_tabTextes.size()) || !bAscii(s))
        {
            // Falls back to a UTF-16 bind that SQLite copies in these cases: copies were
            // requested, all eight in-place buffers are in use, or the text has non-ASCII units.
            sqlite3_bind_text16(m_pRequete, n, s.data(), static_cast<int>(s.size() * 2),
                                SQLITE_TRANSIENT);
            return;
        }
        // A buffer is taken from the base's pool when one is free, so repeated writes reuse
        // earlier allocations instead of growing new strings.
        std::string& s8 = m_tabTextes[static_cast<size_t>(m_nTextes++)];
        if (!m_Base.m_tabTampons.empty())
        {
            s8 = std::move(m_Base.m_tabTampons.back());
            m_Base.m_tabTampons.pop_back();
        }
        s8.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i)
            s8[i] = static_cast<char>(s[i]);
        // SQLITE_STATIC is acceptable here because the buffer stays untouched until the destructor
        // clears the bindings.
        sqlite3_bind_text(m_pRequete, n, s8.data(), static_cast<int>(s8.size()), SQLITE_STATIC);
    }

private:
    CBaseHote& m_Base;
    sqlite3_stmt*& m_pGarde;
    sqlite3_stmt* m_pRequete = nullptr;
    std::array<std::string, 8> m_tabTextes; // the texts bound in place (m_nTextes of them)
    int m_nTextes = 0;
    // Once set, every later text bind copies its text. Texts bound before stay in the buffers.
    bool m_bCopie = false;
    // SQLITE_ERROR until a statement is obtained, so a failed prepare is reported as not ready.
    int m_nStatut = SQLITE_ERROR;
};

// A cached statement is handed out and its slot is set to null, marking it as in use. Otherwise a
// new one is prepared with the persistent hint, as it will be cached afterwards.
sqlite3_stmt* CBaseHote::pPrendRequete(const std::string& sSql, sqlite3_stmt*& pGarde, int& nStatut)
{
    if (pGarde != nullptr)
    {
        nStatut = SQLITE_OK;
        return std::exchange(pGarde, nullptr);
    }
    sqlite3_stmt* p = nullptr;
    // On failure p may be null and nStatut holds the error code, which bPrete reports.
    nStatut = sqlite3_prepare_v3(m_pBase, sSql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &p, nullptr);
    return p;
}

// Gives a statement back to its slot. If another copy already refilled the slot, the surplus copy
// is finalized, so each slot holds at most one statement.
void CBaseHote::RendRequete(sqlite3_stmt*& pGarde, sqlite3_stmt* p)
{
    if (p == nullptr)
        return;
    sqlite3_reset(p);
    // Texts bound in place are given back.
    sqlite3_clear_bindings(p);
    // A statement in use twice at once (a read inside a read) keeps one copy only.
    if (pGarde == nullptr)
        pGarde = p;
    else
        sqlite3_finalize(p);
}

// The cursor is closed first because its statement is held out of its slot and would otherwise be
// missed. sqlite3_finalize ignores null, so slots that are empty or in use need no check.
void CBaseHote::FinaliseRequetes()
{
    FermeCurseur();
    for (auto& [sSql, p] : m_tabRequetes)
        sqlite3_finalize(p);
    m_tabRequetes.clear();
    for (stTextesFichier& T : m_tabTextes)
    {
        for (stRequete* p :
             {&T.Ajout, &T.Modification, &T.Tampon, &T.Etat, &T.Suppression, &T.Compte})
            sqlite3_finalize(std::exchange(p->pGarde, nullptr));
        for (stRequete& R : T.tabParRubrique)
            sqlite3_finalize(std::exchange(R.pGarde, nullptr));
    }
}

// The context of the open database: one per process, made on first use. Factory contexts are
// separate heap objects.
CBaseHote& CBaseHote::Instance()
{
    static CBaseHote Base;
    return Base;
}

// Seconds since 1970 from the fields GetSystemTime fills. For example, day 1 at 01:00:05 gives
// 86400 + 3600 + 5 = 90005.
int64_t CBaseHote::nMaintenant()
{
    SYSTEMTIME t{};
    GetSystemTime(&t);
    return nJours(t.wYear, t.wMonth, t.wDay) * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
}

// A cell of the given kind with every other field left as default-constructed. Vide uses it to
// empty each column.
stCellule CBaseHote::CelluleVide(eStockage nGenre)
{
    stCellule c;
    c.nGenre = nGenre;
    return c;
}

// sqlite3_exec runs each ;-separated statement in turn and stops at the first failure. The earlier
// statements keep their effect. The error text SQLite allocated is copied, then freed.
bool CBaseHote::bExecute(const std::string& sSql, std::string& sErreur)
{
    char* pszErreur = nullptr;
    if (sqlite3_exec(m_pBase, sSql.c_str(), nullptr, nullptr, &pszErreur) == SQLITE_OK)
        return true;
    sErreur = pszErreur != nullptr ? pszErreur : "SQLite failure";
    sqlite3_free(pszErreur);
    return false;
}

bool CBaseHote::bRendDurable(const std::string& sChemin, std::string& sErreur)
{
    // The file is held by this connection alone (exclusive locking), so the write-ahead log's
    // index below stays in the process's memory, with no shared-memory file beside the file.
    // A file damaged by something else than a write of this engine (a disk, a copy cut short) is
    // told now, before anything is written to it, not at each write that comes across the
    // damage. A log a killed process left is read back first, as part of the file. The check
    // reads every page and record (quick_check: all of integrity_check but the match of each
    // index with its table, a search per row and index, which would make every open cost as
    // much as reading the whole file several times).
    std::string sControle;
    const auto Endommage = [&](const std::string& sRaison) {
        sErreur = "the database file " + sChemin + " is damaged: " + sRaison;
        return false;
    };
    // The page size must be set before anything is written, because it only takes effect on a file
    // that is still empty. Exclusive locking is set before the check so the check's read takes the
    // lock.
    if (!bExecute("PRAGMA page_size = 2048; PRAGMA locking_mode = EXCLUSIVE;", sErreur) ||
        !bPremiereValeur("PRAGMA quick_check(1)", sControle, sErreur))
    {
        // Only corruption codes are reported as a damaged file. Any other failure, such as a
        // locked file or a read error, keeps SQLite's own message.
        const int nCode = sqlite3_errcode(m_pBase);
        return nCode == SQLITE_CORRUPT || nCode == SQLITE_NOTADB ? Endommage(sErreur) : false;
    }
    // quick_check(1) returns a single "ok" row, or at most one row describing the first problem,
    // which becomes the reason.
    if (sControle != "ok")
        return Endommage(sControle);
    // Each write is its own transaction, committed before its slot answers, into the write-ahead
    // log: a commit appends the pages it changed to the log, and the file takes them at
    // checkpoints, the log synced first. A process killed at any moment leaves the file as it
    // was before the last checkpoint plus every whole commit of the log, which the next open
    // reads back: nothing answered is lost, nothing is half written. Commits themselves are not
    // synced (synchronous = NORMAL): a power loss may forget the last ones, never damage the
    // file. A new file takes pages of 2048 bytes: a commit of one record logs fewer bytes.
    std::string sMode;
    if (!bPremiereValeur("PRAGMA journal_mode = WAL", sMode, sErreur) ||
        !bExecute("PRAGMA synchronous = NORMAL;", sErreur))
        return false;
    if (sMode != "wal")
    {
        sErreur = "cannot keep a write-ahead log for " + sChemin + " (journal mode " + sMode + ")";
        return false;
    }
    return true;
}

// Runs a one-off statement, not cached, and returns the first column of its first row as text,
// with NULL read as empty. A statement that yields no row counts as a failure.
bool CBaseHote::bPremiereValeur(const std::string& sSql, std::string& sValeur, std::string& sErreur)
{
    sqlite3_stmt* p = nullptr;
    int n = sqlite3_prepare_v2(m_pBase, sSql.c_str(), -1, &p, nullptr);
    if (n == SQLITE_OK)
        n = sqlite3_step(p);
    if (n == SQLITE_ROW)
    {
        const unsigned char* psz = sqlite3_column_text(p, 0);
        sValeur = psz != nullptr ? reinterpret_cast<const char*>(psz) : "";
    }
    else
        sErreur = sqlite3_errmsg(m_pBase);
    sqlite3_finalize(p);
    return n == SQLITE_ROW;
}

// Opens or creates the file, makes it durable, then creates every table and index the schema
// needs. Each failure closes the connection and leaves m_pBase null, so bOuverte stays false.
bool CBaseHote::bOuvreFichier(const stSchema& Schema, const std::string& sChemin,
                              std::string& sErreur)
{
    // pszStockageProjete() names the VFS the file is opened through.
    if (sqlite3_open_v2(sChemin.c_str(), &m_pBase,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        pszStockageProjete()) != SQLITE_OK)
    {
        sErreur = "cannot open " + sChemin + ": " + sqlite3_errmsg(m_pBase);
        // sqlite3_open_v2 usually allocates a handle even when it fails, so it is closed anyway.
        sqlite3_close_v2(m_pBase);
        m_pBase = nullptr;
        return false;
    }
    // The connection goes without SQLite's own lock: each context (the open database's, or one
    // the factory made) has a connection of its own, used by one thread.
    // Table and column names are made by the host, never from the schema's names.
    if (!bRendDurable(sChemin, sErreur))
    {
        sqlite3_close_v2(m_pBase);
        m_pBase = nullptr;
        return false;
    }
    std::string sSql = "PRAGMA foreign_keys = ON; CREATE TABLE IF NOT EXISTS _plages "
                       "(fichier TEXT PRIMARY KEY, bas INTEGER NOT NULL, haut INTEGER NOT NULL); "
                       "CREATE TABLE IF NOT EXISTS _derniers (rubrique TEXT PRIMARY KEY, dernier "
                       "INTEGER NOT NULL);";
    for (size_t f = 0; f < Schema.tabFichiers.size(); ++f)
    {
        const stFichierSchema& Fichier = Schema.tabFichiers[f];
        // IF NOT EXISTS leaves existing tables and their records as they are, so opening again
        // costs little. _etat starts at 1 and _tampon at 0 for records inserted without them.
        sSql += "CREATE TABLE IF NOT EXISTS " + sTable(static_cast<int>(f)) +
                " (_id INTEGER PRIMARY KEY, _etat INTEGER NOT NULL DEFAULT 1, _tampon INTEGER "
                "NOT NULL DEFAULT 0";
        for (size_t c = 0; c < Fichier.tabColonnes.size(); ++c)
            sSql += ", " + sColonne(static_cast<int>(c)) + " " +
                    pszDeclaration(Fichier.tabColonnes[c]) + " NOT NULL";
        // Each unique item becomes a table constraint. A composite one spans its sub-items'
        // columns, so only the combination must be distinct.
        for (const stRubriqueSchema& Rubrique : Fichier.tabRubriques)
        {
            if (!Rubrique.bUnique)
                continue;
            sSql += ", UNIQUE(";
            if (Rubrique.bComposite)
            {
                for (size_t i = 0; i < Rubrique.tabSousRubriques.size(); ++i)
                    sSql +=
                        (i == 0 ? "" : ", ") +
                        sColonne(
                            Fichier.tabRubriques[static_cast<size_t>(Rubrique.tabSousRubriques[i])]
                                .nColonne);
            }
            else
                sSql += sColonne(Rubrique.nColonne);
            sSql += ")";
        }
        // A linking item references the target item's column in the target file's table.
        // nLienRubrique indexes the target file's items.
        for (const stRubriqueSchema& Rubrique : Fichier.tabRubriques)
        {
            if (Rubrique.nLienFichier < 0)
                continue;
            const stRubriqueSchema& Cible =
                Schema.tabFichiers[static_cast<size_t>(Rubrique.nLienFichier)]
                    .tabRubriques[static_cast<size_t>(Rubrique.nLienRubrique)];
            sSql += ", FOREIGN KEY(" + sColonne(Rubrique.nColonne) + ") REFERENCES " +
                    sTable(Rubrique.nLienFichier) + "(" + sColonne(Cible.nColonne) + ")";
        }
        sSql += ");";
        // Keys that are not unique and link items get an index of their own (a unique item has
        // its constraint's): searches and ordered reads by a key, and the integrity checks when
        // a linked record goes, would otherwise read the whole table.
        for (size_t r = 0; r < Fichier.tabRubriques.size(); ++r)
        {
            const stRubriqueSchema& Rubrique = Fichier.tabRubriques[r];
            if (Rubrique.bUnique || (!Rubrique.bCle && Rubrique.nLienFichier < 0))
                continue;
            sSql += "CREATE INDEX IF NOT EXISTS " + sTable(static_cast<int>(f)) + "_" +
                    std::to_string(r) + " ON " + sTable(static_cast<int>(f)) + " (" +
                    sListe(ColonnesOrdre(Fichier, Rubrique)) + ");";
        }
    }
    // All tables and indexes go in one sqlite3_exec, so the first failing statement stops the
    // rest.
    if (!bExecute(sSql, sErreur))
    {
        FinaliseRequetes();
        sqlite3_close_v2(m_pBase);
        m_pBase = nullptr;
        return false;
    }
    return true;
}

// Rebuilds the per-file SQL texts and the file names from m_Schema. Cached statements are
// finalized first, because they belong to the old texts and slots being cleared. Every declared
// alias or view is dropped with the list.
void CBaseHote::CreeNoms()
{
    FinaliseRequetes();
    m_tabTextes.clear();
    m_tabNoms.clear();
    for (size_t f = 0; f < m_Schema.tabFichiers.size(); ++f)
    {
        const stFichierSchema& Fichier = m_Schema.tabFichiers[f];
        const std::string sT = sTable(static_cast<int>(f));
        stTextesFichier T;
        std::string sColonnes, sParametres, sAffectations;
        for (size_t c = 0; c < Fichier.tabColonnes.size(); ++c)
        {
            const std::string sC = sColonne(static_cast<int>(c));
            // Column c is parameter c+2, since ?1 is always the stamp. With three columns, the
            // insert binds ?1 to ?4 and the update's WHERE uses ?5.
            const std::string sP = "?" + std::to_string(c + 2);
            sColonnes += ", " + sC;
            sParametres += ", " + sP;
            sAffectations += ", " + sC + " = " + sP;
        }
        // The column order _id, _etat, _tampon, then c0 onwards is what bLigne relies on when it
        // reads from index 3. The WHERE clause is appended per read.
        T.sLecture = "SELECT _id, _etat, _tampon" + sColonnes + " FROM " + sT + " WHERE ";
        // Inserts always set _etat to 1. _id is left to SQLite, which makes it the rowid that
        // bEcrit reads back.
        T.Ajout.sSql = "INSERT INTO " + sT + " (_etat, _tampon" + sColonnes + ") VALUES (1, ?1" +
                       sParametres + ")";
        // A modification also sets the state back to 1, whatever mark the record carried.
        T.Modification.sSql = "UPDATE " + sT + " SET _etat = 1, _tampon = ?1" + sAffectations +
                              " WHERE _id = ?" + std::to_string(Fichier.tabColonnes.size() + 2);
        T.Tampon.sSql = "UPDATE " + sT + " SET _tampon = ?1 WHERE _id = ?2";
        T.Etat.sSql = "UPDATE " + sT + " SET _etat = ?1 WHERE _id = ?2";
        T.Suppression.sSql = "DELETE FROM " + sT + " WHERE _id = ?1";
        // One slot per item and read kind, filled lazily by Lecture at index item*NB_LECTURES +
        // kind.
        T.tabParRubrique.resize(Fichier.tabRubriques.size() * NB_LECTURES);
        m_tabTextes.push_back(std::move(T));

        // File f's name is pushed at index f of m_tabNoms, with an empty record. Declared aliases
        // and views are appended after the files.
        auto pNom = std::make_unique<stNomBase>();
        pNom->sNom = m_Schema.tabFichiers[f].sNom;
        pNom->nFichier = static_cast<int>(f);
        Vide(*pNom);
        m_tabNoms.push_back(std::move(pNom));
    }
}

// The previous database is closed first, even if the new one then fails to open. The schema is
// parsed before the file is touched. m_Schema is assigned only after the connection succeeded.
bool CBaseHote::bOuvre(std::string_view sSchema, const std::string& sChemin, std::string& sErreur)
{
    Ferme();
    stSchema Schema;
    if (!bLitSchema(sSchema, Schema, sErreur) || !bOuvreFichier(Schema, sChemin, sErreur))
        return false;
    m_Schema = std::move(Schema);
    // Without an error object, Echec would silently drop every later message. Failing here closes
    // the connection just opened.
    m_pErreur = pCreeErreurHote();
    if (m_pErreur == nullptr)
    {
        sErreur = "out of memory";
        Ferme();
        return false;
    }
    CreeNoms();
    return true;
}

// Returns the context to its unopened state. Statements are finalized before the connection
// closes, because sqlite3_close_v2 otherwise keeps the connection alive until the last statement
// goes. The error object is released last.
void CBaseHote::Ferme()
{
    FinaliseRequetes();
    if (m_pBase != nullptr)
        sqlite3_close_v2(m_pBase);
    m_pBase = nullptr;
    m_tabNoms.clear();
    m_tabTextes.clear();
    m_Schema = stSchema{};
    m_tabFiltres.clear();
    m_sDossier.clear();
    m_tabConnexions.clear();
    m_tabMotsDePasse.clear();
    m_tabFichiersDeclares.clear();
    m_tabPrepares.clear();
    m_sValeur1.clear();
    m_sValeur2.clear();
    LibereErreurHote(m_pErreur);
    m_pErreur = nullptr;
    m_tabPannes.clear();
    m_tabSlotsAppeles.clear();
    m_bSuitSlots = false;
    m_tabCompte432.clear();
    m_bErreurLecture = m_bDoublon = m_bIntegrite = false;
    m_nParcours = 0;
    m_nAppelsSlot8 = 0;
}

// Arms a simulated failure on a slot, with its call counter restarted. With nEtape 3, calls 1 and
// 2 pass and call 3 fails. When persistent, every call from 3 on fails.
void CBaseHote::ArmePanne(int nSlot, long nEtape, bool bPersistante)
{
    m_tabPannes[nSlot] = stPanne{nEtape, bPersistante, 0};
}

void CBaseHote::DesarmePannes()
{
    m_tabPannes.clear();
}

// Runs before each slot and returns 0 to go on or 1 to fail it. The hook and the call trace see
// every slot, including those that then fail for lack of a database.
int32_t CBaseHote::nSlot(int nSlot)
{
    if (m_pfnAvantSlot != nullptr)
        m_pfnAvantSlot(nSlot);
    if (m_bSuitSlots)
        m_tabSlotsAppeles.push_back(nSlot);
    // A factory context has no connection until a folder is attached. Until then every slot fails
    // here.
    if (m_pBase == nullptr)
    {
        Echec(u"slot " + PlatformDepuisUtf8(std::to_string(nSlot)) +
              u": the context is attached to no database");
        return 1;
    }
    const auto it = m_tabPannes.find(nSlot);
    if (it == m_tabPannes.end())
        return 0;
    stPanne& Panne = it->second;
    ++Panne.nAppels;
    // An injected failure looks like a read error, not a duplicate or integrity refusal, so
    // callers testing those flags see it as I/O.
    if (Panne.nAppels == Panne.nEtape || (Panne.bPersistante && Panne.nAppels > Panne.nEtape))
    {
        m_bErreurLecture = true;
        m_bDoublon = m_bIntegrite = false;
        Echec(u"slot " + PlatformDepuisUtf8(std::to_string(nSlot)) + u": injected I/O failure");
        return 1;
    }
    return 0;
}

// The error object is emptied before being filled, so it carries only the latest failure. Before
// an open there is no object, and the message is neither recorded nor logged.
void CBaseHote::Echec(const std::u16string& sMessage)
{
    if (m_pErreur == nullptr)
        return;
    VideErreurHote(m_pErreur);
    RenseigneErreur(m_pErreur, 3, sMessage);
    CVMHote::Instance().Journalise("database: " + PlatformVersUtf8(sMessage));
}

// Linear search in list order using bMemeNom. Files come first, so a file wins over any later name
// that compares equal.
stNomBase* CBaseHote::pNom(const char16_t* pszNom)
{
    if (pszNom == nullptr)
        return nullptr;
    const std::u16string_view sNom(pszNom);
    for (auto& pNom : m_tabNoms)
    {
        if (bMemeNom(pNom->sNom, sNom))
            return pNom.get();
    }
    return nullptr;
}

// Like pNom, but reports an unknown name, with the slot's number, through Echec.
stNomBase* CBaseHote::pNomConnu(const char16_t* pszNom, int nSlot)
{
    stNomBase* p = pNom(pszNom);
    if (p == nullptr)
        Echec(u"slot " + PlatformDepuisUtf8(std::to_string(nSlot)) + u": unknown file \"" +
              (pszNom != nullptr ? std::u16string(pszNom) : u"") + u"\"");
    return p;
}

// Returns null and reports the name when the file has no such item, or when no name was given.
const stRubriqueSchema* CBaseHote::pRubrique(const stNomBase& Nom, const char16_t* pszRubrique)
{
    const stFichierSchema& F = Fichier(Nom);
    const int n = pszRubrique != nullptr ? F.nRubrique(pszRubrique) : -1;
    if (n < 0)
    {
        Echec(u"unknown item \"" + (pszRubrique != nullptr ? std::u16string(pszRubrique) : u"") +
              u"\" of " + F.sNom);
        return nullptr;
    }
    return &F.tabRubriques[static_cast<size_t>(n)];
}

// Refills the record with one empty cell per column and resets state and stamp. Position and found
// flag are left for the caller.
void CBaseHote::Vide(stNomBase& Nom)
{
    const stFichierSchema& F = Fichier(Nom);
    Nom.tabValeurs.clear();
    for (eStockage n : F.tabColonnes)
        Nom.tabValeurs.push_back(CelluleVide(n));
    Nom.nEtat = 1;
    Nom.nTampon = 0;
}

// Builds and caches the SQL text of one read kind for one item. The text stays until a filter
// change clears it, so the filter is baked in. The statement itself lives in the same slot.
CBaseHote::stRequete& CBaseHote::Lecture(int nFichier, int nRubrique, eLecture nLecture)
{
    stTextesFichier& T = m_tabTextes[static_cast<size_t>(nFichier)];
    stRequete& R = T.tabParRubrique[static_cast<size_t>(nRubrique) * NB_LECTURES + nLecture];
    if (!R.sSql.empty())
        return R;
    const stFichierSchema& F = m_Schema.tabFichiers[static_cast<size_t>(nFichier)];
    const std::vector<int> tabColonnes =
        ColonnesOrdre(F, F.tabRubriques[static_cast<size_t>(nRubrique)]);
    const std::string sCles = sListe(tabColonnes);
    std::string sConditions;
    std::string sOrdre = sCles;
    switch (nLecture)
    {
    case RECHERCHE:
    case RECHERCHE_SUITE:
        // An equality per key column, bound from ?1. A composite over c2 and c5 gives "c2 = ?1 AND
        // c5 = ?2".
        for (size_t i = 0; i < tabColonnes.size(); ++i)
            sConditions +=
                (i == 0 ? "" : " AND ") + sColonne(tabColonnes[i]) + " = ?" + std::to_string(i + 1);
        if (nLecture == RECHERCHE_SUITE)
            sConditions += " AND _id > ?" + std::to_string(tabColonnes.size() + 1);
        sOrdre = "_id";
        break;
    case PREMIER:
        // Always-true condition, so a walk from the start reads every record the filter lets
        // through.
        sConditions = "1";
        break;
    default:
        // Next in key order: the row value (keys, _id) must be strictly greater than the current
        // record's own. With key c2 this gives "(c2, _id) > (SELECT c2, _id FROM t0 WHERE _id =
        // ?1)". If the current record no longer exists, the subquery yields no row and nothing is
        // found.
        sConditions =
            "(" + sCles + ") > (SELECT " + sCles + " FROM " + sTable(nFichier) + " WHERE _id = ?1)";
        break;
    }
    // A walk's statement runs on: its next rows are the walk's next records.
    const bool bParcours = nLecture == PREMIER || nLecture == SUIVANT;
    // The filter's condition is added here, so every read kind respects it.
    R.sSql = T.sLecture + sAvecFiltre(nFichier, sConditions) + " ORDER BY " + sOrdre +
             (bParcours ? "" : " LIMIT 1");
    return R;
}

// A read with caller-made conditions and order. Its statement is cached in m_tabRequetes under the
// full text, filter included, so each distinct text keeps its own statement.
bool CBaseHote::bLit(stNomBase& Nom, const std::string& sConditions,
                     const std::vector<stCellule>& tabLiens, const std::string& sOrdre)
{
    const std::string sSql = m_tabTextes[static_cast<size_t>(Nom.nFichier)].sLecture +
                             sAvecFiltre(Nom.nFichier, sConditions) + " ORDER BY " + sOrdre +
                             " LIMIT 1";
    return bLitTexte(Nom, sSql, m_tabRequetes[sSql], tabLiens);
}

// Binds the values from ?1, the position after them, and the filter's named parameters, then reads
// one row into Nom. On a found row of a walk, nRubriqueParcours >= 0, the statement stays open as
// the cursor instead of going back to its slot.
bool CBaseHote::bLitTexte(stNomBase& Nom, const std::string& sSql, sqlite3_stmt*& pGarde,
                          const std::vector<stCellule>& tabLiens, const int64_t* pnApres,
                          int nRubriqueParcours)
{
    m_bErreurLecture = false;
    // The walk's cursor gives its statement back before it is taken again.
    if (&pGarde == m_Curseur.ppGarde)
        FermeCurseur();
    CRequete Requete(*this, sSql, pGarde);
    if (!Requete.bPrete())
    {
        m_bErreurLecture = true;
        Nom.bTrouve = false;
        Echec(sMessageBase(m_pBase));
        return false;
    }
    // A walk's statement outlives the CRequete, whose destructor reclaims the in-place buffers.
    // Copies are therefore requested before any text is bound.
    if (nRubriqueParcours >= 0)
        Requete.CopieTextes();
    // Values fill ?1 to ?n in order, matching the numbering Lecture gives its conditions.
    for (size_t i = 0; i < tabLiens.size(); ++i)
        Requete.Lie(static_cast<int>(i) + 1, tabLiens[i]);
    if (pnApres != nullptr)
        Requete.Lie(static_cast<int>(tabLiens.size()) + 1, *pnApres);
    LieFiltre(Nom.nFichier, Requete);
    if (!bLigne(Nom, Requete.p(), sqlite3_step(Requete.p())))
        return false;
    // Any older cursor is given back before the new one takes its place. The CRequete then has no
    // statement left to return.
    if (nRubriqueParcours >= 0)
    {
        FermeCurseur();
        m_Curseur = {Requete.pGarde(), &pGarde, Nom.nFichier, nRubriqueParcours, Nom.nPosition};
    }
    return true;
}

// Copies a stepped row into the record, reusing its cells, or marks the record not found. Only a
// status other than row or done counts as an error.
bool CBaseHote::bLigne(stNomBase& Nom, sqlite3_stmt* pRequete, int nStatut)
{
    const stFichierSchema& F = Fichier(Nom);
    if (nStatut == SQLITE_ROW)
    {
        Nom.nPosition = sqlite3_column_int64(pRequete, 0);
        Nom.nEtat = sqlite3_column_int(pRequete, 1);
        Nom.nTampon = sqlite3_column_int(pRequete, 2);
        for (size_t c = 0; c < F.tabColonnes.size(); ++c)
            LitColonne(pRequete, static_cast<int>(c) + 3, F.tabColonnes[c], Nom.tabValeurs[c]);
        Nom.bTrouve = true;
        return true;
    }
    // Without a row, the record has no current position, so modifying or deleting it fails until
    // another read.
    Nom.bTrouve = false;
    Nom.nPosition = 0;
    if (nStatut != SQLITE_DONE)
    {
        m_bErreurLecture = true;
        Echec(sMessageBase(m_pBase));
    }
    return false;
}

// Returns the cursor's statement to the slot it came from, through the saved slot address, reset
// and unbound. An idle cursor needs nothing.
void CBaseHote::FermeCurseur()
{
    if (m_Curseur.pRequete != nullptr)
        RendRequete(*m_Curseur.ppGarde, m_Curseur.pRequete);
    m_Curseur = stCurseur{};
}

// Leaves any search, so the record is being walked, not searched.
bool CBaseHote::bLitPremier(stNomBase& Nom, const stRubriqueSchema& Rubrique)
{
    Nom.bRecherche = false;
    if (Rubrique.bMemo)
    {
        Echec(u"a memo orders no read");
        return false;
    }
    const int nRubrique = nIndex(Fichier(Nom), Rubrique);
    stRequete& R = Lecture(Nom.nFichier, nRubrique, PREMIER);
    return bLitTexte(Nom, R.sSql, R.pGarde, {}, nullptr, nRubrique);
}

// Without a current record there is nothing to go on from. This returns false with no error, like
// reaching the end.
bool CBaseHote::bLitSuivant(stNomBase& Nom, const stRubriqueSchema& Rubrique)
{
    // Memo items order no read, so a walk by one ends at once.
    if (Nom.nPosition == 0 || Rubrique.bMemo)
    {
        m_bErreurLecture = false;
        Nom.bTrouve = false;
        return false;
    }
    const int nRubrique = nIndex(Fichier(Nom), Rubrique);
    // A walk goes on where the cursor stands: the next record is its next row, as long as
    // nothing was written since (every write closes the cursor first).
    if (m_Curseur.pRequete != nullptr && m_Curseur.nFichier == Nom.nFichier &&
        m_Curseur.nRubrique == nRubrique && m_Curseur.nPosition == Nom.nPosition)
    {
        m_bErreurLecture = false;
        if (bLigne(Nom, m_Curseur.pRequete, sqlite3_step(m_Curseur.pRequete)))
        {
            m_Curseur.nPosition = Nom.nPosition;
            return true;
        }
        FermeCurseur();
        return false;
    }
    // Otherwise the next record is found by value from the current position, and that query
    // becomes the new cursor.
    const int64_t nPosition = Nom.nPosition;
    stRequete& R = Lecture(Nom.nFichier, nRubrique, SUIVANT);
    return bLitTexte(Nom, R.sSql, R.pGarde, {}, &nPosition, nRubrique);
}

// A fresh search, with an item and bSuite false, turns the value into key cells and finds the
// first match by creation order. A continued search finds the next match after the current record.
// With an item of null and bSuite false, the stored search restarts from its first match.
bool CBaseHote::bCherche(stNomBase& Nom, const stRubriqueSchema* pRubrique, const void* pValeur,
                         bool bSuite)
{
    const stFichierSchema& F = Fichier(Nom);
    // The keys are kept in the record so a continuation can rebind them without the caller's
    // value. A failed conversion leaves bRecherche false.
    if (!bSuite && pRubrique != nullptr)
    {
        const stRubriqueSchema& Rubrique = *pRubrique;
        Nom.bRecherche = false;
        std::vector<stCellule> tabCles;
        if (Rubrique.bComposite)
        {
            if (!bClesComposite(F, Rubrique, pValeur, tabCles))
                return false;
        }
        else
        {
            std::u16string sErreur;
            stCellule c;
            if (Rubrique.bMemo || !bValeurVersCellule(Rubrique, pValeur, c, sErreur))
            {
                Echec(Rubrique.bMemo ? u"a memo is not searched" : sErreur);
                return false;
            }
            tabCles.push_back(c);
        }
        Nom.bRecherche = true;
        Nom.nRubriqueRecherche = nIndex(F, Rubrique);
        Nom.tabCles = std::move(tabCles);
        Nom.nPosition = 0;
    }
    else if (!Nom.bRecherche)
    {
        Echec(u"no search to continue");
        return false;
    }
    // Example: matches 4, 9 and 12. From 9, the continuation binds 9 and reads 12. From 12 nothing
    // is found, and the position goes back to 12, so a later continuation also finds a match added
    // after it.
    const int64_t nAvant = Nom.nPosition;
    stRequete& R =
        Lecture(Nom.nFichier, Nom.nRubriqueRecherche, bSuite ? RECHERCHE_SUITE : RECHERCHE);
    const bool bTrouve = bLitTexte(Nom, R.sSql, R.pGarde, Nom.tabCles, bSuite ? &nAvant : nullptr);
    // The search goes on from where it was, even past a record that is gone.
    if (!bTrouve && bSuite)
        Nom.nPosition = nAvant;
    return bTrouve;
}

// Adds or modifies the current record. On an add, automatic identifiers are given first. Then the
// row is written and, when identifiers were given, their last values too, all in one savepoint.
// Nom is updated only after everything succeeded.
bool CBaseHote::bEcrit(stNomBase& Nom, bool bAjout, int32_t nOptions)
{
    FermeCurseur();
    const stFichierSchema& F = Fichier(Nom);
    m_bDoublon = m_bIntegrite = false;
    if (!bAjout && Nom.nPosition == 0)
    {
        Echec(u"no current record of " + F.sNom + u" to modify");
        return false;
    }
    // The identifiers an add gives, kept apart until the record is written.
    std::vector<std::pair<size_t, int64_t>> tabIdentifiants;
    std::vector<std::u16string> tabDerniers;
    if (bAjout)
    {
        for (const stRubriqueSchema& Rubrique : F.tabRubriques)
        {
            if (!Rubrique.bIdentifiant())
                continue;
            const size_t nColonne = static_cast<size_t>(Rubrique.nColonne);
            // A record that already carries a non-zero identifier keeps it, unless option bit 256
            // is set.
            if (Nom.tabValeurs[nColonne].n != 0 && (nOptions & 256) == 0)
                continue;
            // The next identifier of the file's range, or after the largest.
            const std::string sCol = sColonne(Rubrique.nColonne);
            CRequete Plage(*this, "SELECT bas, haut FROM _plages WHERE fichier = ?1");
            bool bPlage = false;
            // Without a stored range, the bounds are [1, INT64_MAX), with the high end excluded.
            int64_t nBas = 1, nHaut = INT64_MAX;
            if (Plage.bPrete())
            {
                Plage.Lie(1, F.sNom);
                if (sqlite3_step(Plage.p()) == SQLITE_ROW)
                {
                    bPlage = true;
                    nBas = sqlite3_column_int64(Plage.p(), 0);
                    nHaut = sqlite3_column_int64(Plage.p(), 1);
                }
            }
            // 0 is the value of a record without identifier: a range from 0 gives 1 first.
            nBas = std::max<int64_t>(nBas, 1);
            CRequete Max(*this, "SELECT max(" + sCol + ") FROM " + sTable(Nom.nFichier) +
                                    " WHERE " + sCol + " >= ?1 AND " + sCol + " < ?2");
            if (!Max.bPrete())
            {
                Echec(sMessageBase(m_pBase));
                return false;
            }
            // Without a stored range, the lower bound is INT64_MIN, so any existing value counts.
            // Values {0, 5, 7} give a maximum of 7, so 8 is next. A maximum below nBas, such as 0,
            // gives nBas.
            Max.Lie(1, bPlage ? nBas : INT64_MIN);
            Max.Lie(2, nHaut);
            if (sqlite3_step(Max.p()) != SQLITE_ROW)
            {
                Echec(sMessageBase(m_pBase));
                return false;
            }
            // With no value in the range, count(*) is NULL-free but max() returns NULL, and the
            // range's low end is given.
            int64_t nSuivant = nBas;
            if (sqlite3_column_type(Max.p(), 0) != SQLITE_NULL)
            {
                const int64_t nMax = sqlite3_column_int64(Max.p(), 0);
                nSuivant = nMax >= nBas ? nMax + 1 : nBas;
            }
            // An identifier once given is not given again, even when its record is gone.
            CRequete Dernier(*this, "SELECT dernier FROM _derniers WHERE rubrique = ?1");
            if (!Dernier.bPrete())
            {
                Echec(sMessageBase(m_pBase));
                return false;
            }
            Dernier.Lie(1, F.sNom + u"." + Rubrique.sNom);
            if (sqlite3_step(Dernier.p()) == SQLITE_ROW)
            {
                const int64_t nDernier = sqlite3_column_int64(Dernier.p(), 0);
                // Example: range [100, 200) with existing maximum 150. If 170 was given and its
                // record deleted, the next identifier is 171. A last value outside the range is
                // ignored.
                if (nDernier >= nSuivant && nDernier < nHaut)
                    nSuivant = nDernier + 1;
            }
            tabDerniers.push_back(F.sNom + u"." + Rubrique.sNom);
            // Range [100, 200) with 199 taken gives 200, which is used up. Because the maximum is
            // always below nHaut, max+1 cannot overflow.
            if (nSuivant >= nHaut || nSuivant < nBas)
            {
                Echec(u"the automatic identifiers of " + F.sNom + u" are used up");
                return false;
            }
            tabIdentifiants.emplace_back(nColonne, nSuivant);
        }
    }
    // Files that keep stamps take the current time, cast to 32 bits. Other files write back the
    // stamp the record already has.
    const int32_t nTampon = F.bTampon() ? static_cast<int32_t>(nMaintenant()) : Nom.nTampon;
    stTextesFichier& T = m_tabTextes[static_cast<size_t>(Nom.nFichier)];
    CRequete Requete(*this, bAjout ? T.Ajout : T.Modification);
    if (!Requete.bPrete())
    {
        Echec(sMessageBase(m_pBase));
        return false;
    }
    const std::vector<stCellule>& tabValeurs = Nom.tabValeurs;
    // Parameters are numbered as CreeNoms made them: ?1 the stamp, ?2 onwards the columns.
    Requete.Lie(1, int64_t{nTampon});
    for (size_t c = 0; c < tabValeurs.size(); ++c)
        Requete.Lie(static_cast<int>(c) + 2, tabValeurs[c]);
    // Binding an index again replaces the earlier value, so new identifiers override the cells
    // bound just above without changing Nom.tabValeurs yet.
    for (const auto& [nColonne, nIdentifiant] : tabIdentifiants)
        Requete.Lie(static_cast<int>(nColonne) + 2, nIdentifiant);
    if (!bAjout)
        Requete.Lie(static_cast<int>(tabValeurs.size()) + 2, Nom.nPosition);
    // The record and the identifiers it was given are written in one transaction.
    const bool bDerniers = !tabDerniers.empty();
    // The savepoint opens a transaction only when identifiers are given. Otherwise the single
    // statement commits by itself.
    if (bDerniers &&
        sqlite3_exec(m_pBase, "SAVEPOINT ajout", nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        Echec(sMessageBase(m_pBase));
        return false;
    }
    const auto Annule = [&] {
        if (bDerniers)
            sqlite3_exec(m_pBase, "ROLLBACK TO ajout; RELEASE ajout", nullptr, nullptr, nullptr);
        return false;
    };
    const int nStatut = sqlite3_step(Requete.p());
    if (nStatut != SQLITE_DONE)
    {
        // A unique key would be duplicated, or another rule refused the record.
        const int nEtendu = sqlite3_extended_errcode(m_pBase);
        // The low byte of the result is the primary code. The extended code tells a duplicate key
        // (unique or primary key) from any other refused rule, such as a foreign key.
        if ((nStatut & 0xff) == SQLITE_CONSTRAINT)
        {
            m_bDoublon =
                nEtendu == SQLITE_CONSTRAINT_UNIQUE || nEtendu == SQLITE_CONSTRAINT_PRIMARYKEY;
            m_bIntegrite = !m_bDoublon;
        }
        Echec(sMessageBase(m_pBase));
        return Annule();
    }
    // Read right after the insert: the _derniers insert below would replace the connection's last
    // inserted rowid.
    const int64_t nLigne = sqlite3_last_insert_rowid(m_pBase);
    for (size_t i = 0; i < tabDerniers.size(); ++i)
    {
        CRequete Dernier(*this, "INSERT OR REPLACE INTO _derniers (rubrique, dernier) VALUES (?1, "
                                "?2)");
        if (!Dernier.bPrete())
        {
            Echec(sMessageBase(m_pBase));
            return Annule();
        }
        Dernier.Lie(1, tabDerniers[i]);
        Dernier.Lie(2, tabIdentifiants[i].second);
        if (sqlite3_step(Dernier.p()) != SQLITE_DONE)
        {
            Echec(sMessageBase(m_pBase));
            return Annule();
        }
    }
    if (bDerniers && sqlite3_exec(m_pBase, "RELEASE ajout", nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        Echec(sMessageBase(m_pBase));
        return Annule();
    }
    // On a modification the position is unchanged. In both cases the record now matches the row
    // just written, including state 1.
    if (bAjout)
        Nom.nPosition = nLigne;
    for (const auto& [nColonne, nIdentifiant] : tabIdentifiants)
        Nom.tabValeurs[nColonne].n = nIdentifiant;
    Nom.nTampon = nTampon;
    Nom.nEtat = 1;
    Nom.bTrouve = true;
    return true;
}

// Deletes the current record by its rowid. A constraint refusal, such as a record other tables
// still link to, sets the integrity flag and keeps the record current.
bool CBaseHote::bSupprime(stNomBase& Nom)
{
    FermeCurseur();
    m_bDoublon = m_bIntegrite = false;
    if (Nom.nPosition == 0)
    {
        Echec(u"no current record of " + Fichier(Nom).sNom + u" to delete");
        return false;
    }
    CRequete Requete(*this, m_tabTextes[static_cast<size_t>(Nom.nFichier)].Suppression);
    if (!Requete.bPrete())
    {
        Echec(sMessageBase(m_pBase));
        return false;
    }
    Requete.Lie(1, Nom.nPosition);
    if (sqlite3_step(Requete.p()) != SQLITE_DONE)
    {
        // The extended code's low byte is its primary code, so any constraint failure counts here.
        m_bIntegrite = (sqlite3_extended_errcode(m_pBase) & 0xff) == SQLITE_CONSTRAINT;
        Echec(sMessageBase(m_pBase));
        return false;
    }
    Nom.nPosition = 0;
    Nom.bTrouve = false;
    return true;
}

// Counts the records the file's filter lets through, or all of them without a filter. The text is
// cached in T.Compte.
bool CBaseHote::bCompte(const stNomBase& Nom, int32_t& n)
{
    stTextesFichier& T = m_tabTextes[static_cast<size_t>(Nom.nFichier)];
    // Made at the first count after the open or after the file's filter changed. Without a
    // filter there is no condition at all: SQLite counts a table without one from its b-tree
    // alone, where even "WHERE 1" makes it step through every row.
    if (T.Compte.sSql.empty())
    {
        const std::string sFiltre = sAvecFiltre(Nom.nFichier, "1");
        T.Compte.sSql = "SELECT count(*) FROM " + sTable(Nom.nFichier) +
                        (sFiltre == "1" ? std::string() : " WHERE " + sFiltre);
    }
    CRequete Requete(*this, T.Compte);
    if (Requete.bPrete())
        LieFiltre(Nom.nFichier, Requete);
    if (!Requete.bPrete() || sqlite3_step(Requete.p()) != SQLITE_ROW)
    {
        Echec(sMessageBase(m_pBase));
        return false;
    }
    // sqlite3_column_int returns the count as 32 bits.
    n = sqlite3_column_int(Requete.p(), 0);
    return true;
}

// Sets or replaces a file's identifier range, keyed by the file's name as in _plages. The high end
// is excluded, so nBas < nHaut is required: [5, 6) gives only 5.
bool CBaseHote::bFixePlage(int nFichier, int64_t nBas, int64_t nHaut)
{
    FermeCurseur();
    if (nBas >= nHaut)
    {
        Echec(u"an empty range of identifiers");
        return false;
    }
    CRequete Requete(*this, "INSERT OR REPLACE INTO _plages (fichier, bas, haut) VALUES (?1, "
                            "?2, ?3)");
    if (!Requete.bPrete())
    {
        Echec(sMessageBase(m_pBase));
        return false;
    }
    Requete.Lie(1, m_Schema.tabFichiers[static_cast<size_t>(nFichier)].sNom);
    Requete.Lie(2, nBas);
    Requete.Lie(3, nHaut);
    if (sqlite3_step(Requete.p()) != SQLITE_DONE)
    {
        Echec(sMessageBase(m_pBase));
        return false;
    }
    return true;
}

// Updates only the stamp or the state column of the current record, by rowid. The record's cells
// are left alone.
bool CBaseHote::bChangeEnregistrement(stNomBase& Nom, bool bTampon, int64_t nValeur)
{
    FermeCurseur();
    if (Nom.nPosition == 0)
    {
        Echec(u"no current record of " + Fichier(Nom).sNom);
        return false;
    }
    stTextesFichier& T = m_tabTextes[static_cast<size_t>(Nom.nFichier)];
    CRequete Requete(*this, bTampon ? T.Tampon : T.Etat);
    if (!Requete.bPrete())
    {
        Echec(sMessageBase(m_pBase));
        return false;
    }
    Requete.Lie(1, nValeur);
    Requete.Lie(2, Nom.nPosition);
    if (sqlite3_step(Requete.p()) != SQLITE_DONE)
    {
        Echec(sMessageBase(m_pBase));
        return false;
    }
    return true;
}

// The in-memory stamp follows only after the row was updated.
bool CBaseHote::bFixeTampon(stNomBase& Nom, int32_t nTampon)
{
    if (!bChangeEnregistrement(Nom, true, nTampon))
        return false;
    Nom.nTampon = nTampon;
    return true;
}

// Sets the record's state to 2 in the row and in memory, with the same rowid update.
bool CBaseHote::bMarque(stNomBase& Nom)
{
    if (!bChangeEnregistrement(Nom, false, 2))
        return false;
    Nom.nEtat = 2;
    return true;
}

// Adds an alias or view name over a file. It gets its own empty record and position, independent
// of the file's own name. The base must be a file's name, and the new name must be non-empty and
// unused.
bool CBaseHote::bDeclareNom(const char16_t* pszFichier, const char16_t* pszNom,
                            stNomBase::eGenre nGenre)
{
    const stNomBase* pFichier = pNom(pszFichier);
    if (pFichier == nullptr || pFichier->nGenre != stNomBase::FICHIER)
    {
        Echec(u"unknown file \"" + (pszFichier != nullptr ? std::u16string(pszFichier) : u"") +
              u"\"");
        return false;
    }
    // pNom compares against every name, files and earlier declarations alike, so no two names
    // compare equal.
    if (pszNom == nullptr || *pszNom == 0 || pNom(pszNom) != nullptr)
    {
        Echec(u"the name \"" + (pszNom != nullptr ? std::u16string(pszNom) : u"") +
              u"\" is taken or empty");
        return false;
    }
    auto pNouveau = std::make_unique<stNomBase>();
    pNouveau->sNom = pszNom;
    pNouveau->nGenre = nGenre;
    pNouveau->nFichier = pFichier->nFichier;
    Vide(*pNouveau);
    m_tabNoms.push_back(std::move(pNouveau));
    return true;
}

// Removes the first name equal to the given one whose kind also matches, so a name of another kind
// is never removed here.
bool CBaseHote::bRetireNom(const char16_t* pszNom, stNomBase::eGenre nGenre)
{
    for (auto it = m_tabNoms.begin(); it != m_tabNoms.end(); ++it)
    {
        if (pszNom != nullptr && bMemeNom((*it)->sNom, pszNom) && (*it)->nGenre == nGenre)
        {
            m_tabNoms.erase(it);
            return true;
        }
    }
    Echec(u"no such " + std::u16string(nGenre == stNomBase::ALIAS ? u"alias" : u"view") + u" \"" +
          (pszNom != nullptr ? std::u16string(pszNom) : u"") + u"\"");
    return false;
}

// --- contexts made by the host's object factory ---

namespace
{
// Every context the factory made and has not yet released. Membership decides whether a pointer
// may be deleted.
std::set<CBaseHote*>& ContextesFaits()
{
    static std::set<CBaseHote*> Faits;
    return Faits;
}

// The device folder of a device path: up to its last separator, which stays.
std::u16string sDossierDe(const std::u16string& sChemin)
{
    // Example: u"D:\\base\\CLIENT.FIC" gives u"D:\\base\\". A path without separator gives an
    // empty folder.
    const size_t n = sChemin.find_last_of(u"\\/");
    return n == std::u16string::npos ? std::u16string() : sChemin.substr(0, n + 1);
}
} // namespace

// Only while a database is open. The new context copies its schema and gets its own error object
// and names, but no connection: one is opened when a folder is attached.
CBaseHote* CBaseHote::pCreeContexte()
{
    const CBaseHote& Ouverte = Instance();
    if (!Ouverte.bOuverte())
        return nullptr;
    // nothrow, so a failed allocation returns null to the factory instead of throwing.
    auto* p = new (std::nothrow) CBaseHote;
    if (p == nullptr)
        return nullptr;
    p->m_bFait = true;
    p->m_Schema = Ouverte.m_Schema;
    p->m_pErreur = pCreeErreurHote();
    if (p->m_pErreur == nullptr || !ContextesFaits().insert(p).second)
    {
        delete p;
        return nullptr;
    }
    // Built only after registration, so a failure above leaves nothing to clean but the object.
    p->CreeNoms();
    return p;
}

// Contexts are found by the address of their m_Contexte member, compared against every registered
// context.
CBaseHote* CBaseHote::pContexteFait(const void* pContexte)
{
    for (CBaseHote* p : ContextesFaits())
    {
        if (&p->m_Contexte == pContexte)
            return p;
    }
    return nullptr;
}

int CBaseHote::nContextesFaits()
{
    return static_cast<int>(ContextesFaits().size());
}

// Only registered contexts are deleted, so a second release of the same pointer does nothing, and
// the open database's instance, never registered, is never deleted.
void CBaseHote::LibereContexteFait()
{
    if (ContextesFaits().erase(this) != 0)
        delete this;
}

// The database file's native path inside a folder. An untranslatable folder gives an empty path,
// which bAttacheDossier reports as no database.
std::string CBaseHote::sBaseDossier(const std::u16string& sDossier)
{
    std::string s = PlatformCheminNatif(sDossier.c_str());
    if (s.empty())
        return s;
    if (s.back() != '/')
        s += '/';
    return s + BASE_DOSSIER;
}

// A context holds one connection. Attaching the folder it already uses succeeds without reopening,
// while any other folder fails. The folder's file is opened with the shared schema.
bool CBaseHote::bAttacheDossier(const std::u16string& sDossier)
{
    std::u16string sNorme = sDossier;
    // The folder is normalized with a trailing backslash, so "D:\\base" and "D:\\base\\" compare
    // equal with m_sDossier.
    if (!sNorme.empty() && sNorme.back() != u'\\' && sNorme.back() != u'/')
        sNorme += u'\\';
    if (m_pBase != nullptr)
    {
        if (bMemeNom(sNorme, m_sDossier))
            return true;
        Echec(u"the context is attached to " + m_sDossier + u" already, not to " + sNorme);
        return false;
    }
    const std::string sChemin = sBaseDossier(sNorme);
    std::string sErreur;
    if (sChemin.empty() || !bOuvreFichier(m_Schema, sChemin, sErreur))
    {
        Echec(u"no database in the folder " + sNorme +
              (sErreur.empty() ? u"" : u": " + PlatformDepuisUtf8(sErreur)));
        return false;
    }
    m_sDossier = sNorme;
    return true;
}

// A name already declared, under any spelling bMemeNom matches, keeps its first spelling as key
// but takes the new folder.
bool CBaseHote::bDeclareConnexion(const std::u16string& sNom, const std::u16string& sDossier)
{
    if (sNom.empty())
    {
        Echec(u"a connection without a name");
        return false;
    }
    for (auto& [sConnu, sSon] : m_tabConnexions)
    {
        if (bMemeNom(sConnu, sNom))
        {
            sSon = sDossier;
            return true;
        }
    }
    m_tabConnexions[sNom] = sDossier;
    return true;
}

// Declares a file of the schema at a path and attaches the context to that path's folder, or to
// the folder of a named connection. The context then reads and writes that folder's database.
bool CBaseHote::bDeclareFichier(const std::u16string& sChemin, const std::u16string& sFichier,
                                const std::u16string& sTroisieme)
{
    if (m_Schema.nFichier(sFichier) < 0)
    {
        Echec(u"the analysis has no file " + sFichier);
        return false;
    }
    // The third text names a connection when one of that name was declared, else it is the
    // file's password.
    std::u16string sDossier = sDossierDe(sChemin);
    bool bConnexion = false;
    // A connection with an empty folder is still a connection, so the third text is not taken as a
    // password. The path's own folder is used then.
    for (const auto& [sNom, sSon] : m_tabConnexions)
    {
        if (!sTroisieme.empty() && bMemeNom(sNom, sTroisieme))
        {
            bConnexion = true;
            if (!sSon.empty())
                sDossier = sSon;
        }
    }
    if (!bConnexion && !sTroisieme.empty())
        m_tabMotsDePasse[sFichier] = sTroisieme;
    // Neither the path nor a connection gave a folder.
    if (sDossier.empty())
    {
        Echec(u"the file " + sFichier + u" names no folder: " + sChemin);
        return false;
    }
    if (!bAttacheDossier(sDossier))
        return false;
    m_tabFichiersDeclares.push_back(sFichier);
    return true;
}

// Stores a password for a schema file, replacing any earlier one, under the name as given.
bool CBaseHote::bMotDePasseFichier(const std::u16string& sFichier,
                                   const std::u16string& sMotDePasse)
{
    if (m_Schema.nFichier(sFichier) < 0)
    {
        Echec(u"the analysis has no file " + sFichier);
        return false;
    }
    m_tabMotsDePasse[sFichier] = sMotDePasse;
    return true;
}

// Sets or, for an empty text, removes a file's filter. The compiled SQL condition is added to
// every later read and count of that file. sTexte receives the compiled filter's text, or empty
// when removed.
bool CBaseHote::bFiltre(const char16_t* pszFichier, const char16_t* pszFiltre,
                        std::u16string& sTexte)
{
    const int nFichier = pszFichier != nullptr ? m_Schema.nFichier(pszFichier) : -1;
    if (nFichier < 0)
    {
        Echec(u"slot 60: unknown file \"" +
              (pszFichier != nullptr ? std::u16string(pszFichier) : u"") + u"\"");
        return false;
    }
    const std::u16string_view sFiltre = pszFiltre != nullptr ? pszFiltre : u"";
    // A filter of only spaces, tabs or line breaks counts as none.
    if (sFiltre.find_first_not_of(u" \t\r\n") == std::u16string_view::npos)
    {
        m_tabFiltres.erase(nFichier);
        OublieLecturesFiltrees(nFichier);
        sTexte.clear();
        return true;
    }
    stFiltreBase Filtre;
    std::u16string sErreur;
    if (!bCompileFiltre(m_Schema.tabFichiers[static_cast<size_t>(nFichier)], sFiltre, Filtre,
                        sErreur))
    {
        Echec(u"filter of " + m_Schema.tabFichiers[static_cast<size_t>(nFichier)].sNom + u": " +
              sErreur);
        return false;
    }
    // The previous filter stays in force if compilation fails, as nothing is changed before this
    // point.
    sTexte = Filtre.sTexte;
    m_tabFiltres[nFichier] = std::move(Filtre);
    OublieLecturesFiltrees(nFichier);
    return true;
}

// Finalizes the file's cached statements whose text includes the filter: the count and every
// per-item read. Their texts are cleared, so the next use rebuilds them with the current filter.
// Reads through bLit need nothing, as their cache key is their full text.
void CBaseHote::OublieLecturesFiltrees(int nFichier)
{
    FermeCurseur();
    // Slot 60 is never called while one of these is taken: none is away from its place.
    stTextesFichier& T = m_tabTextes[static_cast<size_t>(nFichier)];
    // The cursor is closed above, so any statement out of these slots is given back before its
    // slot is emptied.
    const auto Oublie = [](stRequete& R) {
        sqlite3_finalize(std::exchange(R.pGarde, nullptr));
        R.sSql.clear();
    };
    Oublie(T.Compte);
    for (stRequete& R : T.tabParRubrique)
        Oublie(R);
}

// Both sides are wrapped in parentheses, so an OR in either keeps its grouping. "_id = ?1" with
// filter "c0 > :f0" gives "(_id = ?1) AND (c0 > :f0)".
std::string CBaseHote::sAvecFiltre(int nFichier, const std::string& sConditions) const
{
    const auto it = m_tabFiltres.find(nFichier);
    return it == m_tabFiltres.end() ? sConditions
                                    : "(" + sConditions + ") AND (" + it->second.sSql + ")";
}

// The filter's values are named parameters :f0, :f1 and so on, so they never clash with the
// positional ?N of the read's own conditions.
void CBaseHote::LieFiltre(int nFichier, CRequete& Requete) const
{
    const auto it = m_tabFiltres.find(nFichier);
    if (it == m_tabFiltres.end())
        return;
    for (size_t i = 0; i < it->second.tabValeurs.size(); ++i)
    {
        // A name the statement does not contain has index 0. SQLite refuses that bind and leaves
        // the statement unchanged.
        const std::string sNom = ":f" + std::to_string(i);
        Requete.Lie(sqlite3_bind_parameter_index(Requete.p(), sNom.c_str()),
                    it->second.tabValeurs[i]);
    }
}

} // namespace hote
