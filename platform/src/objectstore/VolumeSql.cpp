// Volume files on SQLite. A file from outside may be anything: it is used only after a comparison
// of its whole schema with ours, so that no trigger, view or foreign definition of the file ever
// runs, and every statement the store runs is one of its own; a file the store has not made or
// checked, or one left with its log, is also read whole by SQLite's integrity check.
#include "VolumeSql.h"

#include "Interne.h"
#include "platform/Testing.h"
#include "platform/Time.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace
{
// Format marker kept in the volume table.
constexpr const char* FORMAT_VOLUME = "qz-objectstore 1";
// Key of the row of a file's own table telling that the file was made or checked whole, and the
// value it has since each database's record count is kept beside it (1 before).
constexpr const char* CLE_VERIFIE = "verifie";
constexpr int MARQUE_VERIFIE = 2;
// Statements a full check of a volume runs before its mark: each database's record count.
constexpr const char* COMPTES_VOLUME =
    "DELETE FROM volume WHERE cle LIKE 'compte %'; INSERT INTO volume(cle, valeur) SELECT "
    "'compte ' || oid, (SELECT count(*) FROM objets o WHERE o.base = bases.oid) FROM bases";
// Largest text or byte value the store reads or writes.
constexpr int TAILLE_VALEUR_MAX = 16 * 1024 * 1024;
// Statements a volume keeps prepared.
constexpr size_t REQUETES_GARDEES_MAX = 128;

constexpr const char* gtabSchema[] = {
    "CREATE TABLE volume(cle TEXT PRIMARY KEY, valeur) WITHOUT ROWID",
    "CREATE TABLE objets(oid INTEGER PRIMARY KEY AUTOINCREMENT, base INTEGER NOT NULL, "
    "bits INTEGER NOT NULL DEFAULT 0, cle1, cle2, cle3, cle4)",
    "CREATE INDEX objets_base ON objets(base)",
    "CREATE INDEX objets_tri1 ON objets(base, cle1)",
    "CREATE INDEX objets_tri2 ON objets(base, cle2)",
    "CREATE INDEX objets_tri3 ON objets(base, cle3)",
    "CREATE INDEX objets_tri4 ON objets(base, cle4)",
    "CREATE TABLE bases(oid INTEGER PRIMARY KEY, nom TEXT NOT NULL, nom_plie TEXT NOT NULL, "
    "type INTEGER NOT NULL, modifie INTEGER NOT NULL, tri1 INTEGER NOT NULL, drap1 INTEGER NOT "
    "NULL, tri2 INTEGER NOT NULL, drap2 INTEGER NOT NULL, tri3 INTEGER NOT NULL, drap3 INTEGER "
    "NOT NULL, tri4 INTEGER NOT NULL, drap4 INTEGER NOT NULL)",
    "CREATE UNIQUE INDEX bases_nom ON bases(nom_plie)",
    "CREATE TABLE proprietes(enreg INTEGER NOT NULL, propid INTEGER NOT NULL, rang INTEGER NOT "
    "NULL, valeur, PRIMARY KEY(enreg, propid)) WITHOUT ROWID",
};

using SchemaLigne = std::tuple<std::string, std::string, std::string, std::string>;

std::string sTexteColonne(sqlite3_stmt* p, int n)
{
    const auto* psz = reinterpret_cast<const char*>(sqlite3_column_text(p, n));
    return psz != nullptr ? psz : "";
}

// The schema as SQLite keeps it, in a fixed order.
bool bLitSchema(sqlite3* pBase, std::vector<SchemaLigne>& tab)
{
    CRequeteSql Requete(pBase,
                        "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY name, type");
    int nCode;
    while ((nCode = Requete.nPas()) == SQLITE_ROW)
    {
        tab.emplace_back(sTexteColonne(*Requete, 0), sTexteColonne(*Requete, 1),
                         sTexteColonne(*Requete, 2), sTexteColonne(*Requete, 3));
    }
    return nCode == SQLITE_DONE;
}

// The schema a fresh file has, made once per schema in memory by the same statements.
std::vector<SchemaLigne> SchemaReference(const char* const* tabSchema, size_t nSchema)
{
    static std::mutex verrou;
    static auto* pmapSchemas = new std::map<const char* const*, std::vector<SchemaLigne>>;
    std::lock_guard garde(verrou);
    auto it = pmapSchemas->find(tabSchema);
    if (it != pmapSchemas->end())
        return it->second;
    std::vector<SchemaLigne> t;
    sqlite3* pBase = nullptr;
    if (sqlite3_open_v2(":memory:", &pBase, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
        SQLITE_OK)
    {
        for (size_t i = 0; i < nSchema; ++i)
            sqlite3_exec(pBase, tabSchema[i], nullptr, nullptr, nullptr);
        bLitSchema(pBase, t);
    }
    sqlite3_close(pBase);
    if (!t.empty())
        pmapSchemas->emplace(tabSchema, t);
    return t;
}

bool bExecute(sqlite3* pBase, const char* pszSql)
{
    return sqlite3_exec(pBase, pszSql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::atomic<PFN_ETAPE_INSTALLATION> gpfnEtapeVolume{nullptr};

// The volumes of this process, whichever files they are on: a writer emptying a file's log lets
// go of the read transactions the others on that file keep, which only a call of theirs would end.
// A volume is let go of outside the store's lock, hence a lock of its own.
std::mutex gVerrouVolumes;
std::vector<CVolumeSql*>* gptabVolumes = new std::vector<CVolumeSql*>;

// Writes this process committed, through any of its connections: a kept read transaction of
// another connection must not hide them.
uint64_t gnEcritures = 0;

// The coarse clock: a few milliseconds of precision are plenty for the bounds it measures, and
// it is read at every call.
int64_t nMillisecondes()
{
    timespec Temps{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &Temps);
    return static_cast<int64_t>(Temps.tv_sec) * 1000 + Temps.tv_nsec / 1000000;
}

std::atomic<int64_t> gnLectureInactive{LECTURE_INACTIVE_MS};

// The thread that ends the read transactions no call used for LECTURE_INACTIVE_MS: a process
// that keeps a volume mounted and makes no call cannot end them itself. One per process, started
// by the first read transaction kept, and stopped when the last volume closes, at exit (before
// the volumes' connections are closed) and around a fork (the parent starts it again; the child,
// at its own first read). It waits for the store's lock only by trying it, so that stopping it
// never waits for a call, whichever locks the caller holds. Its state is never destroyed.
struct stVeille
{
    std::mutex Verrou;
    std::condition_variable Reveil;
    std::thread Fil;
    // A thread runs while the generation it was started in lasts.
    uint64_t nGeneration = 0;
    // When the thread looks next, on the coarse clock (0: no read transaction is kept).
    int64_t nEcheance = 0;
    // A fork under way, or the process's exit: no thread is started meanwhile.
    bool bFourche = false;
    bool bSortie = false;
    // The thread ran when the fork began.
    bool bRelance = false;
    // The handlers of the fork and of the exit are registered.
    bool bFourcheInscrite = false;
    bool bSortieInscrite = false;
};
stVeille* gpVeille = new stVeille;

void BoucleVeille(uint64_t nGeneration)
{
    stVeille& Veille = *gpVeille;
    std::unique_lock Garde(Veille.Verrou);
    while (Veille.nGeneration == nGeneration)
    {
        if (Veille.nEcheance == 0)
        {
            Veille.Reveil.wait(Garde);
            continue;
        }
        const int64_t nReste = Veille.nEcheance - nMillisecondes();
        if (nReste > 0)
        {
            Veille.Reveil.wait_for(Garde, std::chrono::milliseconds(nReste));
            continue;
        }
        // A read begun meanwhile sets the next look again.
        Veille.nEcheance = 0;
        Garde.unlock();
        int64_t nProchaine = 0;
        std::recursive_mutex& Verrou = VerrouObjets();
        if (Verrou.try_lock())
        {
            nProchaine = CVolumeSql::nFinLecturesInactives();
            Verrou.unlock();
        }
        else
        {
            // A call is under way: its volume is not idle, and the others are looked at soon.
            nProchaine = nMillisecondes() + LECTURE_GARDEE_MS;
        }
        Garde.lock();
        if (nProchaine != 0 && (Veille.nEcheance == 0 || nProchaine < Veille.nEcheance))
            Veille.nEcheance = nProchaine;
    }
}

// With the watch's lock held.
void DemarreVeille(stVeille& Veille)
{
    try
    {
        Veille.Fil = std::thread(BoucleVeille, Veille.nGeneration);
    }
    catch (const std::system_error&)
    {
        // No thread: a kept read ends at the volume's next call, and the next read that begins
        // tries again.
    }
}

// With the watch's lock held by Garde, let go while the thread ends.
void ArreteVeille(std::unique_lock<std::mutex>& Garde)
{
    stVeille& Veille = *gpVeille;
    if (!Veille.Fil.joinable())
        return;
    ++Veille.nGeneration;
    Veille.Reveil.notify_all();
    std::thread Fil = std::move(Veille.Fil);
    Garde.unlock();
    Fil.join();
    Garde.lock();
}

void FinVeille()
{
    std::unique_lock Garde(gpVeille->Verrou);
    gpVeille->bSortie = true;
    ArreteVeille(Garde);
}

// The fork's handlers: no thread of the watch is inside SQLite or holds a lock when the process
// is copied. The watch's lock is held across the fork.
void AvantFourche()
{
    stVeille& Veille = *gpVeille;
    std::unique_lock Garde(Veille.Verrou);
    Veille.bFourche = true;
    Veille.bRelance = Veille.Fil.joinable();
    ArreteVeille(Garde);
    Garde.release();
}

void ApresFourcheParent()
{
    stVeille& Veille = *gpVeille;
    Veille.bFourche = false;
    if (Veille.bRelance || Veille.nEcheance != 0)
        DemarreVeille(Veille);
    Veille.Verrou.unlock();
}

void ApresFourcheEnfant()
{
    // The read transactions kept are the parent's.
    stVeille& Veille = *gpVeille;
    Veille.bFourche = false;
    Veille.nEcheance = 0;
    Veille.Verrou.unlock();
}

// A read transaction was begun, due to end at nEcheance without a call: the thread runs and looks
// by then.
void VeilleLecture(int64_t nEcheance)
{
    stVeille& Veille = *gpVeille;
    std::lock_guard Garde(Veille.Verrou);
    if (!Veille.Fil.joinable() && !Veille.bFourche && !Veille.bSortie)
    {
        // Each handler once: the fork's would otherwise take the watch's lock twice.
        if (!Veille.bFourcheInscrite)
            Veille.bFourcheInscrite =
                pthread_atfork(AvantFourche, ApresFourcheParent, ApresFourcheEnfant) == 0;
        if (!Veille.bSortieInscrite)
            Veille.bSortieInscrite = std::atexit(FinVeille) == 0;
        if (!Veille.bFourcheInscrite || !Veille.bSortieInscrite)
            return;
        DemarreVeille(Veille);
    }
    if (Veille.nEcheance == 0 || nEcheance < Veille.nEcheance)
    {
        Veille.nEcheance = nEcheance;
        Veille.Reveil.notify_all();
    }
}

// The last volume closed: the thread ends, unless a volume was opened meanwhile.
void VeilleSansVolume()
{
    std::unique_lock Garde(gpVeille->Verrou);
    {
        std::lock_guard GardeVolumes(gVerrouVolumes);
        if (!gptabVolumes->empty())
            return;
    }
    gpVeille->nEcheance = 0;
    ArreteVeille(Garde);
}
} // namespace

std::recursive_mutex& VerrouObjets()
{
    static auto* pVerrou = new std::recursive_mutex;
    return *pVerrou;
}

int64_t nLectureInactiveMs()
{
    return gnLectureInactive.load();
}

void PlatformVolumeInactivite(DWORD nDelai)
{
    gnLectureInactive = nDelai != 0 ? nDelai : LECTURE_INACTIVE_MS;
    // The reads kept are looked at again with the new bound.
    std::lock_guard Garde(gpVeille->Verrou);
    if (gpVeille->Fil.joinable())
    {
        gpVeille->nEcheance = nMillisecondes();
        gpVeille->Reveil.notify_all();
    }
}

CRequeteSql::CRequeteSql(sqlite3* pBase, const char* pszSql)
{
    if (sqlite3_prepare_v2(pBase, pszSql, -1, &m_pRequete, nullptr) != SQLITE_OK)
        m_pRequete = nullptr;
}

CRequeteSql::CRequeteSql(CVolumeSql& Volume, const std::string& sSql)
{
    m_pRequete = Volume.pPrend(sSql);
    if (m_pRequete != nullptr)
        m_pVolume = &Volume;
    else if (sqlite3_prepare_v2(Volume.pBase(), sSql.c_str(), -1, &m_pRequete, nullptr) !=
             SQLITE_OK)
        m_pRequete = nullptr;
}

CRequeteSql::~CRequeteSql()
{
    if (m_pVolume != nullptr)
        m_pVolume->Rend(m_pRequete);
    else
        sqlite3_finalize(m_pRequete);
}

CRequeteSql& CRequeteSql::Entier(int n, int64_t nValeur)
{
    sqlite3_bind_int64(m_pRequete, n, nValeur);
    return *this;
}

CRequeteSql& CRequeteSql::Texte(int n, const std::u16string& sValeur)
{
    sqlite3_bind_text16(m_pRequete, n, sValeur.data(),
                        static_cast<int>(sValeur.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    return *this;
}

int CRequeteSql::nPas()
{
    return m_pRequete == nullptr ? SQLITE_ERROR : sqlite3_step(m_pRequete);
}

bool bReglagesDefensifsSql(sqlite3* pBase)
{
    // Defensive settings first: nothing of the file is read before them.
    sqlite3_db_config(pBase, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(pBase, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(pBase, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(pBase, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_limit(pBase, SQLITE_LIMIT_LENGTH, TAILLE_VALEUR_MAX);
    sqlite3_limit(pBase, SQLITE_LIMIT_ATTACHED, 0);
    return bExecute(pBase, "PRAGMA cell_size_check = ON") &&
           bExecute(pBase, "PRAGMA mmap_size = 0") && bExecute(pBase, "PRAGMA synchronous = FULL");
}

bool bJournalWalSql(sqlite3* pBase)
{
    CRequeteSql Mode(pBase, "PRAGMA journal_mode = WAL");
    return Mode.nPas() == SQLITE_ROW && sTexteColonne(*Mode, 0) == "wal";
}

int nBorneJournalSql(sqlite3* pBase)
{
    CRequeteSql Page(pBase, "PRAGMA page_size");
    if (Page.nPas() != SQLITE_ROW || Page.nColonne(0) <= 0)
        return 0;
    const int nPages = static_cast<int>(std::max<int64_t>(1, JOURNAL_SQL_MAX / Page.nColonne(0)));
    const std::string sPages = std::to_string(nPages);
    const std::string sLimite = std::to_string(JOURNAL_SQL_MAX);
    if (!bExecute(pBase, ("PRAGMA wal_autocheckpoint = " + sPages).c_str()) ||
        !bExecute(pBase, ("PRAGMA journal_size_limit = " + sLimite).c_str()))
        return 0;
    return nPages;
}

int CAttenteSql::nAttente(void* pAttente, int nEssais)
{
    auto& Attente = *static_cast<CAttenteSql*>(pAttente);
    const int64_t nMaintenant = nMillisecondes();
    if (nEssais == 0)
        Attente.m_nDebut = nMaintenant;
    if (nMaintenant - Attente.m_nDebut >= ATTENTE_ECRITURE_MS)
        return 0;
    // Short sleeps: the lock is held for one write, and the waiter takes it soon after.
    std::this_thread::sleep_for(std::chrono::microseconds(nEssais < 50 ? 100 : 1000));
    return 1;
}

bool bIntegriteSql(sqlite3* pBase)
{
    // The full check, which also compares every index with its table. Its cost grows with the
    // file's size (times the depth of the indexes).
    CRequeteSql Controle(pBase, "PRAGMA integrity_check(1)");
    return Controle.nPas() == SQLITE_ROW && sTexteColonne(*Controle, 0) == "ok";
}

namespace
{
// The page number after sMarque in a message of the full check, 0 when it has none.
int64_t nPageApres(const std::string& s, const char* pszMarque)
{
    const size_t n = s.find(pszMarque);
    if (n == std::string::npos)
        return 0;
    return std::strtoll(s.c_str() + n + std::strlen(pszMarque), nullptr, 10);
}

// Whether every problem the full check reports lies in an index: entries that disagree with the
// index's table ("row 3 missing from index x", "wrong # of entries in index x", "non-unique entry
// in index x") or a page of an index's own tree ("On tree page 9 cell 2: ...", "Fragmentation
// ... on page 9"); pages that damage left unreachable may come with them. A page of a table, a
// page two trees share, or anything the check cannot place is damage of data.
bool bIndexSeulsAbimes(sqlite3* pBase)
{
    std::vector<std::string> tabIndex;
    {
        CRequeteSql Index(pBase, "SELECT name FROM sqlite_schema WHERE type = 'index'");
        while (Index.nPas() == SQLITE_ROW)
            tabIndex.push_back(sTexteColonne(*Index, 0));
    }
    // The pages of the indexes' trees, as far as they can be walked.
    std::vector<int64_t> tabPages;
    {
        CRequeteSql Pages(pBase, "SELECT pageno FROM dbstat WHERE name IN (SELECT name FROM "
                                 "sqlite_schema WHERE type = 'index')");
        while (Pages.nPas() == SQLITE_ROW)
            tabPages.push_back(Pages.nColonne(0));
    }
    const auto bPageIndex = [&](int64_t nPage) {
        return std::find(tabPages.begin(), tabPages.end(), nPage) != tabPages.end();
    };
    CRequeteSql Controle(pBase, "PRAGMA integrity_check(100)");
    bool bIndex = false;
    int nCode;
    while ((nCode = Controle.nPas()) == SQLITE_ROW)
    {
        std::string s = sTexteColonne(*Controle, 0);
        if (s == "ok")
            return false;
        constexpr const char* pszEntete = "*** in database main ***\n";
        if (s.rfind(pszEntete, 0) == 0)
            s.erase(0, std::strlen(pszEntete));
        if (s.find("reference to page") != std::string::npos)
            return false;
        const auto bFinit = [&](const std::string& sFin) {
            return s.size() >= sFin.size() &&
                   s.compare(s.size() - sFin.size(), sFin.size(), sFin) == 0;
        };
        bool bPlace = false;
        for (const std::string& sIndex : tabIndex)
        {
            bPlace = bPlace || bFinit(" from index " + sIndex) ||
                     bFinit("entries in index " + sIndex) || bFinit("entry in index " + sIndex);
        }
        int64_t nPage = nPageApres(s, "tree page ");
        if (nPage == 0)
            nPage = nPageApres(s, "on page ");
        if (!bPlace && nPage != 0)
            bPlace = bPageIndex(nPage);
        if (bPlace)
        {
            bIndex = true;
            continue;
        }
        if (s.rfind("Page ", 0) == 0 && bFinit(": never used"))
            continue;
        return false;
    }
    return nCode == SQLITE_DONE && bIndex;
}
} // namespace

bool bIntegriteRepareeSql(sqlite3* pBase)
{
    if (bIntegriteSql(pBase))
        return true;
    // Indexes alone damaged: each is rebuilt from its table, and the file is then written again
    // whole, which leaves out the pages the damage made unreachable; then it is checked again.
    if (!bIndexSeulsAbimes(pBase) || !bExecute(pBase, "REINDEX"))
        return false;
    // The copy is made in a temporary file the rebuild attaches, which the settings otherwise
    // refuse.
    sqlite3_limit(pBase, SQLITE_LIMIT_ATTACHED, 1);
    const bool bCompacte = bExecute(pBase, "VACUUM");
    sqlite3_limit(pBase, SQLITE_LIMIT_ATTACHED, 0);
    return bCompacte && bIntegriteSql(pBase);
}

bool bLogLaisseSql(const std::string& sChemin)
{
    std::error_code ec;
    const auto nLog = std::filesystem::file_size(sChemin + "-wal", ec);
    return !ec && nLog > 0;
}

bool bControleOuvertureSql(sqlite3* pBase, const char* pszTable, bool bLogLaisse,
                           const char* pszAccord, const char* pszComptes, CAttenteSql& Attente)
{
    const std::string sTable = pszTable;
    CRequeteSql Marque(pBase, ("SELECT valeur FROM " + sTable + " WHERE cle = ?1").c_str());
    sqlite3_bind_text(*Marque, 1, CLE_VERIFIE, -1, SQLITE_STATIC);
    const int nCode = Marque.nPas();
    if (nCode != SQLITE_ROW && nCode != SQLITE_DONE)
        return false;
    const bool bMarque = nCode == SQLITE_ROW && Marque.nColonne(0) == MARQUE_VERIFIE;
    sqlite3_reset(*Marque);
    if (bMarque && !bLogLaisse)
    {
        if (pszAccord == nullptr)
            return true;
        CRequeteSql Accord(pBase, pszAccord);
        if (Accord.nPas() == SQLITE_ROW && Accord.nColonne(0) == 1)
            return true;
    }
    if (!bIntegriteRepareeSql(pBase))
        return false;
    // The counts and the mark in one transaction, written only when no other connection is
    // writing: a peer may be held in the middle of its write until this opening ends. Without
    // them, the next opening checks the file again: nothing is lost.
    sqlite3_busy_handler(pBase, nullptr, nullptr);
    const bool bEcriture = bExecute(pBase, "BEGIN IMMEDIATE");
    Attente.Pose(pBase);
    if (bEcriture)
    {
        CRequeteSql Verifie(
            pBase, ("INSERT OR REPLACE INTO " + sTable + "(cle, valeur) VALUES(?1, ?2)").c_str());
        sqlite3_bind_text(*Verifie, 1, CLE_VERIFIE, -1, SQLITE_STATIC);
        sqlite3_bind_int(*Verifie, 2, MARQUE_VERIFIE);
        if ((pszComptes == nullptr || bExecute(pBase, pszComptes)) && Verifie.bExecute())
            bExecute(pBase, "COMMIT");
        if (sqlite3_get_autocommit(pBase) == 0)
            bExecute(pBase, "ROLLBACK");
    }
    return true;
}

bool bEffaceMarqueSql(sqlite3* pBase, const char* pszTable)
{
    CRequeteSql Efface(pBase, ("DELETE FROM " + std::string(pszTable) + " WHERE cle = ?1").c_str());
    sqlite3_bind_text(*Efface, 1, CLE_VERIFIE, -1, SQLITE_STATIC);
    return Efface.bExecute();
}

bool bSchemaSqlIdentique(sqlite3* pBase, const char* const* tabSchema, size_t nSchema)
{
    std::vector<SchemaLigne> tabSchemaFichier;
    if (!bLitSchema(pBase, tabSchemaFichier))
        return false;
    // Ours, or ours with the sequence table AUTOINCREMENT adds after the first record.
    std::vector<SchemaLigne> tabAttendu = SchemaReference(tabSchema, nSchema);
    if (tabAttendu.empty())
        return false;
    if (tabSchemaFichier == tabAttendu)
        return true;
    tabAttendu.emplace_back("table", "sqlite_sequence", "sqlite_sequence",
                            "CREATE TABLE sqlite_sequence(name,seq)");
    std::sort(tabAttendu.begin(), tabAttendu.end(), [](const SchemaLigne& a, const SchemaLigne& b) {
        return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b));
    });
    return tabSchemaFichier == tabAttendu;
}

DWORD nErreurSql(int nCode)
{
    switch (nCode & 0xFF)
    {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return ERROR_SUCCESS;
    case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_SHARING_VIOLATION;
    case SQLITE_CANTOPEN:
        return ERROR_FILE_NOT_FOUND;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return ERROR_INVALID_DATA;
    case SQLITE_TOOBIG:
    case SQLITE_MISMATCH:
    case SQLITE_CONSTRAINT:
    case SQLITE_RANGE:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_GEN_FAILURE;
    }
}

CVolumeSql::~CVolumeSql()
{
    bool bDernier = false;
    {
        std::lock_guard Garde(gVerrouVolumes);
        const auto it = std::find(gptabVolumes->begin(), gptabVolumes->end(), this);
        if (it != gptabVolumes->end())
        {
            gptabVolumes->erase(it);
            bDernier = gptabVolumes->empty();
        }
    }
    if (bDernier)
        VeilleSansVolume();
    for (auto& [sSql, Gardee] : m_mapGardees)
        sqlite3_finalize(Gardee.pRequete);
    sqlite3_close_v2(m_pBase);
}

sqlite3_stmt* CVolumeSql::pPrend(const std::string& sSql)
{
    const auto it = m_mapGardees.find(sSql);
    if (it != m_mapGardees.end())
    {
        if (it->second.bPrise)
            return nullptr;
        it->second.bPrise = true;
        return it->second.pRequete;
    }
    // The store's texts are a few dozen; a bound keeps any mistake from growing the map.
    if (m_mapGardees.size() >= REQUETES_GARDEES_MAX)
        return nullptr;
    sqlite3_stmt* pRequete = nullptr;
    if (sqlite3_prepare_v3(m_pBase, sSql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &pRequete,
                           nullptr) != SQLITE_OK)
    {
        sqlite3_finalize(pRequete);
        return nullptr;
    }
    try
    {
        m_mapGardees.emplace(sSql, stGardee{pRequete, true});
    }
    catch (const std::bad_alloc&)
    {
        sqlite3_finalize(pRequete);
        return nullptr;
    }
    return pRequete;
}

void CVolumeSql::Rend(sqlite3_stmt* pRequete)
{
    // Reset at once: a statement left stepping would hold the file's lock between calls.
    sqlite3_reset(pRequete);
    sqlite3_clear_bindings(pRequete);
    for (auto& [sSql, Gardee] : m_mapGardees)
    {
        if (Gardee.pRequete == pRequete)
        {
            Gardee.bPrise = false;
            return;
        }
    }
}

DWORD CVolumeSql::nErreur() const
{
    return nErreurSql(sqlite3_extended_errcode(m_pBase));
}

CVolumeSql* CVolumeSql::pOuvre(const std::string& sChemin, DWORD nDisposition)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path chemin(sChemin);
    if (!fs::is_directory(chemin.parent_path(), ec))
        return Echec<CVolumeSql*>(ERROR_PATH_NOT_FOUND, nullptr);
    const bool bExiste = fs::exists(chemin, ec);
    if (bExiste && fs::is_directory(chemin, ec))
        return Echec<CVolumeSql*>(ERROR_ACCESS_DENIED, nullptr);
    switch (nDisposition)
    {
    case CREATE_NEW:
        if (bExiste)
            return Echec<CVolumeSql*>(ERROR_FILE_EXISTS, nullptr);
        break;
    case CREATE_ALWAYS:
        if (bExiste && !fs::remove(chemin, ec))
            return Echec<CVolumeSql*>(ERROR_ACCESS_DENIED, nullptr);
        // A journal or log left by the old file must not be played into the new one.
        for (const char* pszSuffixe : {"-journal", "-wal", "-shm"})
            fs::remove(sChemin + pszSuffixe, ec);
        break;
    case OPEN_EXISTING:
        if (!bExiste)
            return Echec<CVolumeSql*>(ERROR_FILE_NOT_FOUND, nullptr);
        break;
    case OPEN_ALWAYS:
        break;
    default:
        return Echec<CVolumeSql*>(ERROR_INVALID_PARAMETER, nullptr);
    }
    if (const PFN_ETAPE_INSTALLATION pfn = gpfnEtapeVolume.load())
        pfn();
    // A log beside the file: its last writer did not close it, being killed or still at work.
    const bool bLogLaisse = bLogLaisseSql(sChemin);

    // No mutex of SQLite's own: the store's lock already serialises every use of a connection.
    // Only a disposition that may create a file lets SQLite create one.
    sqlite3* pBase = nullptr;
    const int nCode =
        sqlite3_open_v2(sChemin.c_str(), &pBase,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW |
                            (nDisposition != OPEN_EXISTING ? SQLITE_OPEN_CREATE : 0),
                        nullptr);
    if (nCode != SQLITE_OK)
    {
        sqlite3_close_v2(pBase);
        return Echec<CVolumeSql*>(nErreurSql(nCode), nullptr);
    }
    CVolumeSql* pVolume = new (std::nothrow) CVolumeSql(pBase, sChemin);
    if (pVolume == nullptr)
    {
        sqlite3_close_v2(pBase);
        return Echec<CVolumeSql*>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    }
    pVolume->m_nProcessus = getpid();
    pVolume->m_Attente.Pose(pBase);
    DWORD nErreur = ERROR_BAD_FORMAT;
    if (bReglagesDefensifsSql(pBase) && bExecute(pBase, "PRAGMA cache_size = -32768"))
        nErreur = pVolume->nPrepare(nDisposition, bLogLaisse);
    // The write-ahead log only once the file passed its checks, so that a refused file is left
    // as it was: with it, readers and the writer do not hold each other back.
    if (nErreur == ERROR_SUCCESS &&
        (!bJournalWal(pBase) || (pVolume->m_nTramesBorne = nBorneJournalSql(pBase)) == 0))
        nErreur = ERROR_BAD_FORMAT;
    if (nErreur == ERROR_SUCCESS)
    {
        // The volume's own checkpoint in place of SQLite's automatic one, at the same bound: the
        // automatic one never waits for a reader, and a reader that keeps its snapshot across
        // calls then keeps the log from ever starting over.
        pVolume->m_nTramesPoint = pVolume->m_nTramesBorne;
        sqlite3_wal_hook(pBase, nCrochetJournal, pVolume);
        try
        {
            std::lock_guard Garde(gVerrouVolumes);
            gptabVolumes->push_back(pVolume);
        }
        catch (const std::bad_alloc&)
        {
            nErreur = ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    if (nErreur != ERROR_SUCCESS)
    {
        delete pVolume;
        return Echec<CVolumeSql*>(nErreur, nullptr);
    }
    return pVolume;
}

DWORD CVolumeSql::nPrepare(DWORD nDisposition, bool bLogLaisse)
{
    // A file with tables is a volume made already (a schema is never taken away again); one
    // without any is new. Whether it is new is decided again under the file's write lock, since
    // a peer mounting it at the same time may have made the schema in between: its volume is then
    // an existing one. An empty file met by OPEN_EXISTING is made a volume too, for it is most
    // likely the one a peer is making; it holds nothing that could be lost.
    int64_t nTables = nNombreTables();
    if (nTables == 0)
    {
        // Small pages: device volumes hold few records. Only a file still empty takes the size.
        if (!bExecute(m_pBase, "PRAGMA page_size = 1024") || !bDebut())
            return nErreurPreparation();
        nTables = nNombreTables();
        if (nTables == 0)
            return bCreeSchema() ? ERROR_SUCCESS : nErreurPreparation();
        Annule();
    }
    if (nTables < 0)
        return nErreurPreparation();
    // Another process created the file this one was asked to create.
    if (nDisposition == CREATE_NEW)
        return ERROR_FILE_EXISTS;
    return bVerifie(bLogLaisse) ? ERROR_SUCCESS : ERROR_BAD_FORMAT;
}

bool CVolumeSql::bJournalWal(sqlite3* pBase)
{
    // Two processes putting a new volume in the mode at once each meet the other's lock, and
    // SQLite then answers at once rather than wait (either would wait for the other): the
    // change is tried again, as a write waits.
    const int64_t nDebut = nMillisecondes();
    for (int nEssai = 0;; ++nEssai)
    {
        if (bJournalWalSql(pBase))
            return true;
        if ((sqlite3_errcode(pBase) & 0xFF) != SQLITE_BUSY ||
            nMillisecondes() - nDebut >= ATTENTE_ECRITURE_MS)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(nEssai < 50 ? 200 : 2000));
    }
}

int64_t CVolumeSql::nNombreTables()
{
    CRequeteSql Tables(m_pBase, "SELECT count(*) FROM sqlite_schema");
    return Tables.nPas() == SQLITE_ROW ? Tables.nColonne(0) : -1;
}

DWORD CVolumeSql::nErreurPreparation() const
{
    // A file still locked after the wait, or memory refused, is no damage of the file.
    const DWORD nCode = nErreur();
    return nCode == ERROR_SHARING_VIOLATION || nCode == ERROR_NOT_ENOUGH_MEMORY ? nCode
                                                                                : ERROR_BAD_FORMAT;
}

bool CVolumeSql::bCreeSchema()
{
    for (const char* pszSql : gtabSchema)
    {
        if (!bExecute(m_pBase, pszSql))
        {
            Annule();
            return false;
        }
    }
    // A file this store made needs no check of its whole content at its next mount.
    CRequeteSql Marque(m_pBase, "INSERT INTO volume(cle, valeur) VALUES('format', ?1), (?2, ?3)");
    sqlite3_bind_text(*Marque, 1, FORMAT_VOLUME, -1, SQLITE_STATIC);
    sqlite3_bind_text(*Marque, 2, CLE_VERIFIE, -1, SQLITE_STATIC);
    sqlite3_bind_int(*Marque, 3, MARQUE_VERIFIE);
    if (!Marque.bExecute())
    {
        Annule();
        return false;
    }
    return bValide();
}

bool CVolumeSql::bVerifie(bool bLogLaisse)
{
    // What every mount reads costs the same whatever the volume holds: the schema, the volume
    // table and the ends of two indexes. The walks of the store then guard themselves against
    // an index that disagrees with its table (they never answer a record twice and end with an
    // error), so that no check of the whole file is needed for them.
    if (!bSchemaSqlIdentique(m_pBase, gtabSchema, std::size(gtabSchema)))
        return false;
    CRequeteSql Format(m_pBase, "SELECT valeur FROM volume WHERE cle = 'format'");
    if (Format.nPas() != SQLITE_ROW || sTexteColonne(*Format, 0) != FORMAT_VOLUME)
        return false;
    // Identifiers are 32-bit on the device; a file holding others is not one of its volumes.
    // One extreme per subquery, so that each is read at an end of its index.
    CRequeteSql Bornes(m_pBase, "SELECT coalesce((SELECT min(oid) FROM objets), 1) >= 1 AND "
                                "coalesce((SELECT max(oid) FROM objets), 1) <= 4294967295 AND "
                                "coalesce((SELECT min(base) FROM objets), 0) >= 0 AND "
                                "coalesce((SELECT max(base) FROM objets), 0) <= 4294967295");
    if (Bornes.nPas() != SQLITE_ROW || Bornes.nColonne(0) != 1)
        return false;
    sqlite3_reset(*Format);
    sqlite3_reset(*Bornes);
    // The whole file is read only when it may hold what no write of this store left: a file
    // the store never checked (made elsewhere, or by an older version), one a walk found
    // disagreeing with itself, or one whose last writer left its log behind (killed in the
    // middle, or writing still). Indexes alone damaged are rebuilt. A file that passes gets its
    // counts and the mark, so that it is read whole once.
    return bControleOuvertureSql(m_pBase, "volume", bLogLaisse, nullptr, COMPTES_VOLUME, m_Attente);
}

uint64_t CVolumeSql::nVersionDonnees()
{
    CRequeteSql Version(*this, "PRAGMA data_version");
    if (Version.nPas() != SQLITE_ROW)
        return 0;
    return (m_nValidees << 32) + static_cast<uint64_t>(Version.nColonne(0));
}

bool CVolumeSql::bAbime()
{
    // Met by a walk: the next mount reads the file whole. The walk's transaction ends here.
    if (!bDebut())
        return false;
    if (bEffaceMarqueSql(m_pBase, "volume") && bValide())
        return true;
    Annule();
    return false;
}

void PlatformVolumeEtape(PFN_ETAPE_INSTALLATION pfn)
{
    gpfnEtapeVolume = pfn;
}

void CVolumeSql::Lecture()
{
    // One reading of the clock serves both bounds: a walk makes a call per record.
    const DWORD nTicks = GetTickCount();
    m_nDernierAppel = nTicks;
    if (sqlite3_get_autocommit(m_pBase) == 0)
    {
        if (!m_bLecture)
            return;
        if (m_nEcrituresVues == gnEcritures &&
            static_cast<DWORD>(nTicks - m_nDebutLecture) < LECTURE_GARDEE_MS)
            return;
    }
    FinLecture();
    if (!bExecute(m_pBase, "BEGIN DEFERRED"))
        return;
    m_bLecture = true;
    ++m_nTransaction;
    m_nDebutLecture = nTicks;
    m_nEcrituresVues = gnEcritures;
    VeilleLecture(nMillisecondes() + nLectureInactiveMs());
}

int64_t CVolumeSql::nFinLecturesInactives()
{
    const DWORD nTicks = GetTickCount();
    const int64_t nMaintenant = nMillisecondes();
    const int64_t nInactive = nLectureInactiveMs();
    const pid_t nProcessus = getpid();
    int64_t nProchaine = 0;
    std::lock_guard Garde(gVerrouVolumes);
    for (CVolumeSql* pVolume : *gptabVolumes)
    {
        if (!pVolume->m_bLecture || pVolume->m_nProcessus != nProcessus)
            continue;
        const int64_t nInactif = static_cast<DWORD>(nTicks - pVolume->m_nDernierAppel);
        if (nInactif >= nInactive)
            pVolume->FinLecture();
        else if (nProchaine == 0 || nMaintenant + nInactive - nInactif < nProchaine)
            nProchaine = nMaintenant + nInactive - nInactif;
    }
    return nProchaine;
}

void CVolumeSql::FinLecture()
{
    if (!m_bLecture)
        return;
    m_bLecture = false;
    ++m_nTransaction;
    ArreteRequetes();
    // A failed read may have ended the transaction already.
    if (sqlite3_get_autocommit(m_pBase) == 0 && !bExecute(m_pBase, "COMMIT"))
        Annule();
}

bool CVolumeSql::bDebut()
{
    FinLecture();
    if (!bExecute(m_pBase, "BEGIN IMMEDIATE"))
        return false;
    ++m_nTransaction;
    return true;
}

int CVolumeSql::nCrochetJournal(void* pVolume, sqlite3*, const char*, int nTrames)
{
    static_cast<CVolumeSql*>(pVolume)->m_nTrames = nTrames;
    return SQLITE_OK;
}

void CVolumeSql::PointJournal()
{
    const int nTrames = std::exchange(m_nTrames, 0);
    // Not in write-ahead-log mode yet: a new volume's schema.
    if (m_nTramesBorne == 0)
        return;
    // A log that started over (at another connection's write) is tried at its bound again.
    if (nTrames < m_nTramesBorne)
    {
        m_nTramesPoint = m_nTramesBorne;
        m_nEcheancePoint = 0;
    }
    // Once LECTURE_INACTIVE_MS passed after a try readers held back, every reader that was in the
    // log then has let go of that snapshot (at a call of its own, or ended by its process for
    // want of one): each commit from then tries once more, without waiting, until one succeeds.
    const bool bAttente = nTrames >= m_nTramesPoint;
    if (!bAttente && (m_nEcheancePoint == 0 || nMillisecondes() < m_nEcheancePoint))
        return;
    // The read transactions this process keeps on the file through other volumes end first.
    // Each try copies what the readers' snapshots allow and empties the log when no reader is
    // left in it. It never waits inside SQLite: there, the wait for a reader holds on to the
    // reader's slot of the log's index, which the reader takes again at once when it renews its
    // snapshot, so that the wait only ends by chance. Between tries, each reader at work renews
    // its snapshot (within LECTURE_GARDEE_MS), onto the log's end and then onto the file alone.
    // A reader that holds its snapshot without a call keeps the log until it calls again or its
    // process ends the snapshot: the next try that waits comes once the log has grown by its bound
    // again, so that writes do not wait at every commit meanwhile.
    {
        std::lock_guard Garde(gVerrouVolumes);
        for (CVolumeSql* pAutre : *gptabVolumes)
        {
            if (pAutre != this && pAutre->m_sChemin == m_sChemin)
                pAutre->FinLecture();
        }
    }
    const int64_t nT0 = nMillisecondes();
    sqlite3_busy_handler(m_pBase, nullptr, nullptr);
    int nCode = SQLITE_BUSY;
    for (int nEssai = 0;; ++nEssai)
    {
        nCode = sqlite3_wal_checkpoint_v2(m_pBase, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                          nullptr);
        if ((nCode & 0xFF) != SQLITE_BUSY || !bAttente ||
            nMillisecondes() - nT0 >= ATTENTE_POINT_MS)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(nEssai < 20 ? 200 : 2000));
    }
    m_Attente.Pose(m_pBase);
    if (nCode == SQLITE_OK)
    {
        m_nTramesPoint = m_nTramesBorne;
        m_nEcheancePoint = 0;
        return;
    }
    if (bAttente)
        m_nTramesPoint = nTrames + m_nTramesBorne;
    if (m_nEcheancePoint == 0)
        m_nEcheancePoint = nMillisecondes() + nLectureInactiveMs();
}

void CVolumeSql::ArreteRequetes()
{
    for (sqlite3_stmt* p = sqlite3_next_stmt(m_pBase, nullptr); p != nullptr;
         p = sqlite3_next_stmt(m_pBase, p))
    {
        if (sqlite3_stmt_busy(p) != 0)
            sqlite3_reset(p);
    }
}

bool CVolumeSql::bValide()
{
    // A statement of the write still stepping (a row read and not yet let go) keeps the
    // connection reading the file past the commit: the checkpoint the commit runs then finds it
    // busy and copies nothing, and the log grows with every write.
    ArreteRequetes();
    if (!bExecute(m_pBase, "COMMIT"))
    {
        Annule();
        return false;
    }
    ++gnEcritures;
    ++m_nValidees;
    ++m_nTransaction;
    PointJournal();
    return true;
}

void CVolumeSql::Annule()
{
    if (sqlite3_get_autocommit(m_pBase) == 0)
        bExecute(m_pBase, "ROLLBACK");
    m_bLecture = false;
    ++m_nTransaction;
}
