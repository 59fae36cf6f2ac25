// One object-store volume on its SQLite file: opening with the checks a file from outside needs,
// statements, transactions, and the mapping of SQLite failures to the device's error codes.
#pragma once

#include "platform/ObjectStore.h"

#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include <sys/types.h>

// How long a read transaction is kept across calls; a write another process committed is seen
// by every call begun that long after it.
constexpr int64_t LECTURE_GARDEE_MS = 100;
// How long a writer waits for another connection's write to end before it fails with a sharing
// violation: only a stuck peer holds the write lock that long.
constexpr int64_t ATTENTE_ECRITURE_MS = 60000;

// How long a writer whose commit left the write-ahead log at its bound waits for the readers of
// the file to move to the log's end, so that the log can start over: a reader at work renews its
// snapshot at its first call LECTURE_GARDEE_MS after it began.
constexpr int64_t ATTENTE_POINT_MS = 5 * LECTURE_GARDEE_MS;
// How long a read transaction is kept once no call of its volume was made: a thread of the store
// ends it then, so that a process keeping a volume mounted without calls lets go of the log. The
// next call would begin a new one anyway (it is older than LECTURE_GARDEE_MS by then), so that
// callers see no difference. PlatformVolumeInactivite changes it for a test.
constexpr int64_t LECTURE_INACTIVE_MS = 1000;
// The bound in force (LECTURE_INACTIVE_MS, or a test's).
int64_t nLectureInactiveMs();

// The lock every call of the object store holds: it serialises each connection's use (SQLite's
// own mutexes are off), and the thread ending idle reads takes it too.
std::recursive_mutex& VerrouObjets();

class CVolumeSql;

// A connection's wait while another connection (of this process or another) holds the file's
// lock: short sleeps, and a failure only after ATTENTE_ECRITURE_MS. Put on a connection before
// anything reads its file, so that a busy file is never taken for a missing or damaged one.
class CAttenteSql
{
public:
    void Pose(sqlite3* pBase) { sqlite3_busy_handler(pBase, nAttente, this); }

private:
    // SQLite's busy handler: true (1) to try again.
    static int nAttente(void* pAttente, int nEssais);

    int64_t m_nDebut = 0;
};

// A prepared statement; every text that comes from outside is bound, never put in the SQL.
class CRequeteSql
{
public:
    CRequeteSql(sqlite3* pBase, const char* pszSql);
    // One of the volume's kept statements, given back reset and unbound at the end of its use.
    CRequeteSql(CVolumeSql& Volume, const std::string& sSql);
    ~CRequeteSql();
    CRequeteSql(const CRequeteSql&) = delete;
    CRequeteSql& operator=(const CRequeteSql&) = delete;

    bool bPrete() const { return m_pRequete != nullptr; }
    sqlite3_stmt* operator*() const { return m_pRequete; }
    CRequeteSql& Entier(int n, int64_t nValeur);
    CRequeteSql& Texte(int n, const std::u16string& sValeur);
    // SQLITE_ROW, SQLITE_DONE or the failure code.
    int nPas();
    // Runs to the end: true when it finished.
    bool bExecute() { return nPas() == SQLITE_DONE; }
    int64_t nColonne(int n) const { return sqlite3_column_int64(m_pRequete, n); }
    bool bNulle(int n) const { return sqlite3_column_type(m_pRequete, n) == SQLITE_NULL; }

private:
    sqlite3_stmt* m_pRequete = nullptr;
    CVolumeSql* m_pVolume = nullptr;
};

class CVolumeSql
{
public:
    ~CVolumeSql();

    // Opens or creates the file by disposition and checks it is a sound volume; null with the
    // last error set.
    static CVolumeSql* pOuvre(const std::string& sChemin, DWORD nDisposition);

    sqlite3* pBase() const { return m_pBase; }
    const std::string& sChemin() const { return m_sChemin; }

    // A write is one immediate transaction: all of it or nothing reaches the file. It first gives
    // up the kept read transaction, and waits while another connection writes.
    bool bDebut();
    bool bValide();
    void Annule();

    // The read transaction the calls of this volume share: begun at the first read, kept across
    // calls, and given up before a write, when this process wrote through another connection,
    // and once it is LECTURE_GARDEE_MS old, so that other processes' writes are seen by then.
    // Kept without any call for LECTURE_INACTIVE_MS, it is ended by the store's thread.
    void Lecture();
    void FinLecture();
    // Changes whenever a transaction begins or ends: a statement left stepping across calls is
    // reset by then and must be made again.
    uint64_t nTransaction() const { return m_nTransaction; }

    // Changes whenever the file may have changed since the read transaction in which it was
    // asked: a commit of this connection, or of another one (SQLite's data version). 0 when it
    // cannot be read.
    uint64_t nVersionDonnees();

    // A walk met the file disagreeing with itself: the mark is cleared, so that the next mount
    // checks the file whole. Ends the read transaction.
    bool bAbime();

    // Under the store's lock: ends the read transactions of this process's volumes that no call
    // used for LECTURE_INACTIVE_MS; when the next one is due, on the coarse clock (0: none is
    // kept).
    static int64_t nFinLecturesInactives();

    // The device's error code of the connection's last failure.
    DWORD nErreur() const;

    // The statement of this text kept prepared, taken until Rend; null when it is already taken
    // (the caller prepares its own) or cannot be prepared.
    sqlite3_stmt* pPrend(const std::string& sSql);
    void Rend(sqlite3_stmt* pRequete);

private:
    CVolumeSql(sqlite3* pBase, std::string sChemin) : m_pBase(pBase), m_sChemin(std::move(sChemin))
    {
    }
    // Makes a new file a volume, or checks an existing one: ERROR_SUCCESS or the failure.
    DWORD nPrepare(DWORD nDisposition, bool bLogLaisse);
    // The file in write-ahead-log mode, waiting for a peer switching it at the same time.
    static bool bJournalWal(sqlite3* pBase);
    // SQLite's hook after each commit of the connection: the frames the log then holds.
    static int nCrochetJournal(void* pVolume, sqlite3* pBase, const char* pszBase, int nTrames);
    // After a commit that left the log holding its bound: the log copied into the file and
    // started over, once the readers of the file moved to its end (ATTENTE_POINT_MS at most).
    void PointJournal();
    // Resets every statement still stepping: one would keep its snapshot past the transaction's
    // end.
    void ArreteRequetes();
    // Tables of the file, -1 when it cannot be read.
    int64_t nNombreTables();
    DWORD nErreurPreparation() const;
    // In the write transaction begun: the schema and the marks of a new volume, committed.
    bool bCreeSchema();
    bool bVerifie(bool bLogLaisse);

    struct stGardee
    {
        sqlite3_stmt* pRequete = nullptr;
        bool bPrise = false;
    };

    sqlite3* m_pBase;
    std::string m_sChemin;
    uint64_t m_nTransaction = 0;
    uint64_t m_nValidees = 0;
    // The kept read transaction: when it began, and the process's write count then.
    bool m_bLecture = false;
    // The tick count, so that a test can make the age bound pass (PlatformAvanceTicks).
    DWORD m_nDebutLecture = 0;
    uint64_t m_nEcrituresVues = 0;
    // The last call that read (tick count), and the process the connection was opened in: a
    // child of a fork never ends its parent's transactions.
    DWORD m_nDernierAppel = 0;
    pid_t m_nProcessus = 0;
    CAttenteSql m_Attente;
    // The log's bound in frames, the frames it held after the last commit, and how many it must
    // hold for the next try at starting it over (further off after a try readers held back).
    int m_nTramesBorne = 0;
    int m_nTrames = 0;
    int m_nTramesPoint = 0;
    // After a try readers held back: when every reader then in the log has let go of that
    // snapshot, so that each commit from then tries again (0: no try held back).
    int64_t m_nEcheancePoint = 0;
    // A record read or a step of a scan runs the same few statements every time: preparing them
    // once per volume is most of the cost of a read.
    std::unordered_map<std::string, stGardee> m_mapGardees;
};

// The reads of one call in the volume's kept read transaction: on its own, every statement takes
// and lets go the file's lock and checks the file again, which costs more than the read. Within a
// write's transaction it does nothing.
class CLectureSql
{
public:
    explicit CLectureSql(CVolumeSql& Volume) { Volume.Lecture(); }
    CLectureSql(const CLectureSql&) = delete;
    CLectureSql& operator=(const CLectureSql&) = delete;
};

// The defensive settings of every file the stand-in keeps on SQLite (no trigger, view or foreign
// definition ever runs; durable writes).
bool bReglagesDefensifsSql(sqlite3* pBase);
// Puts a checked file in write-ahead-log mode (kept by the file): readers and the writer do not
// hold each other back, and a commit writes only the log.
bool bJournalWalSql(sqlite3* pBase);
// The write-ahead log of a file is copied into it once a commit leaves the log holding this much,
// and cut back to it when it starts over (SQLite's default of 1,000 pages is 64 MiB at 64 KiB
// pages, and is never cut back).
constexpr int64_t JOURNAL_SQL_MAX = 4 * 1024 * 1024;
// Sets those bounds on a connection in write-ahead-log mode, in pages of the file's own size:
// that many pages, 0 when they could not be set.
int nBorneJournalSql(sqlite3* pBase);
// Whether a file passes SQLite's full integrity check (every page, every index against its table).
bool bIntegriteSql(sqlite3* pBase);
// Whether a file holds exactly the schema these statements make (it reads only the schema).
bool bSchemaSqlIdentique(sqlite3* pBase, const char* const* tabSchema, size_t nSchema);
// The full check, with the indexes rebuilt from their tables when they alone are damaged: whether
// the file is sound (then or already).
bool bIntegriteRepareeSql(sqlite3* pBase);
// Whether a non-empty log lies beside the file: its last writer was killed, or is at work still.
bool bLogLaisseSql(const std::string& sChemin);
// The check at an opening, for a file whose schema was compared already. A file marked in its
// key/value table pszTable (columns cle, valeur) is not read whole unless a log was left beside
// it or the query pszAccord (null: none), which compares counts of a few small tables and their
// indexes, does not answer 1; else it must pass bIntegriteRepareeSql, and then gets the mark,
// with the statements pszComptes (null: none) run in the same transaction, unless another
// connection is writing (the connection's wait Attente is put back after). False: the file is
// damaged.
bool bControleOuvertureSql(sqlite3* pBase, const char* pszTable, bool bLogLaisse,
                           const char* pszAccord, const char* pszComptes, CAttenteSql& Attente);
// Clears the mark of bControleOuvertureSql, in the caller's write transaction.
bool bEffaceMarqueSql(sqlite3* pBase, const char* pszTable);

// The SQLite code as a device error code.
DWORD nErreurSql(int nCode);
