// Store files of the messaging library: one SQLite database per store under the device root's
// ".mapi" folder, holding the store's objects (the store, folders, messages, their recipients and
// attachments) with their properties, and the store's named properties. A file from outside is
// used only after the same checks as an object-store volume.
#include "Interne.h"
#include "MapiFichiersValeurs.h"
#include "MapiInterne.h"
#include "VolumeSql.h"
#include "platform/DeviceRoot.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Format 2 keeps properties in a table with row identifiers, so that a search by key reads only
// the keys and a value is read when its column is; format 1 (a table without them, whose rows a
// search reads whole) is still read and written as it is. Format 3 has the tables of format 2 and
// keeps each large binary in a file of its own (CFichiersValeurs), its row naming it; format 4 is
// format 3 whose rows also keep each file's size and checksum, which every read of it checks.
// Earlier versions skip a store of a format they do not know, so that none misreads those rows.
constexpr const char* FORMAT_MAGASIN = "qz-mapistore 4";
constexpr const char* FORMAT_MAGASIN_3 = "qz-mapistore 3";
constexpr const char* FORMAT_MAGASIN_2 = "qz-mapistore 2";
constexpr const char* FORMAT_MAGASIN_1 = "qz-mapistore 1";
// Format 3: a binary longer than this is kept in a file, its row's type carrying this bit and
// its value the file's name.
constexpr size_t SEUIL_FICHIER = 65536;
constexpr int64_t TYPE_FICHIER = 0x10000000;
// Keys of the store table naming a file a committed transaction dropped, until it is removed.
constexpr const char* CLE_OUBLIE = "oublie:";
// Folders nest at most this deep; a file whose parents loop is refused where it is walked.
constexpr int PROFONDEUR_MAX = 64;
// The counts a marked store's opening compares: its objects and named properties, by their tables
// and by the indexes folders' contents and names are found by. Both tables have small rows, so
// that this reads a small part of a large store; an index that lost or gained entries has the
// store read whole, and its indexes rebuilt.
constexpr const char* ACCORD_MAGASIN =
    "SELECT (SELECT count(*) FROM objets NOT INDEXED) = (SELECT count(*) FROM objets INDEXED BY "
    "objets_parent) AND (SELECT count(*) FROM noms NOT INDEXED) = (SELECT count(*) FROM noms "
    "INDEXED BY noms_cle)";

#define QZ_SCHEMA_MAGASIN(PROPRIETES)                                                              \
    "CREATE TABLE magasin(cle TEXT PRIMARY KEY, valeur) WITHOUT ROWID",                            \
        "CREATE TABLE objets(id INTEGER PRIMARY KEY AUTOINCREMENT, genre INTEGER NOT NULL, "       \
        "parent INTEGER NOT NULL, etat INTEGER NOT NULL DEFAULT 0, rang INTEGER NOT NULL DEFAULT " \
        "0)",                                                                                      \
        "CREATE INDEX objets_parent ON objets(parent, genre)", PROPRIETES,                         \
        "CREATE TABLE noms(id INTEGER PRIMARY KEY, ensemble BLOB NOT NULL, genre INTEGER NOT "     \
        "NULL, numero INTEGER NOT NULL, nom TEXT NOT NULL)",                                       \
        "CREATE UNIQUE INDEX noms_cle ON noms(ensemble, genre, numero, nom)"

constexpr const char* gtabSchema[] = {
    QZ_SCHEMA_MAGASIN("CREATE TABLE proprietes(objet INTEGER NOT NULL, id INTEGER NOT NULL, type "
                      "INTEGER NOT NULL, valeur, PRIMARY KEY(objet, id))"),
};
constexpr const char* gtabSchema1[] = {
    QZ_SCHEMA_MAGASIN("CREATE TABLE proprietes(objet INTEGER NOT NULL, id INTEGER NOT NULL, type "
                      "INTEGER NOT NULL, valeur, PRIMARY KEY(objet, id)) WITHOUT ROWID"),
};
#undef QZ_SCHEMA_MAGASIN

// The named properties every store of the device knows from the start.
struct stNomConnu
{
    const GUID* pEnsemble;
    LONG nNumero;
    const char16_t* pszNom;
};
constexpr stNomConnu gtabNomsConnus[] = {
    {&PSETID_Address, 0x8055, nullptr},     {&PSETID_Address, 0x8054, nullptr},
    {&PSETID_Address, 0x8083, nullptr},     {&PSETID_Address, 0x8093, nullptr},
    {&PSETID_Address, 0x80A3, nullptr},     {&PSETID_Address, 0x8084, nullptr},
    {&PSETID_Address, 0x8094, nullptr},     {&PSETID_Address, 0x80A4, nullptr},
    {&PSETID_Address, 0x8082, nullptr},     {&PSETID_Address, 0x8092, nullptr},
    {&PSETID_Address, 0x80A2, nullptr},     {&PSETID_Address, 0x8005, nullptr},
    {&PSETID_Address, 0x8085, nullptr},     {&PSETID_Address, 0x8095, nullptr},
    {&PSETID_Address, 0x80A5, nullptr},     {&PSETID_Address, 0x8028, nullptr},
    {&PSETID_Address, 0x8029, nullptr},     {&PSETID_Address, 0x8053, nullptr},
    {&PSETID_Address, 0x8045, nullptr},     {&PSETID_Address, 0x8046, nullptr},
    {&PSETID_Address, 0x8047, nullptr},     {&PSETID_Address, 0x8048, nullptr},
    {&PSETID_Address, 0x8049, nullptr},     {&PSETID_Common, 0x8506, nullptr},
    {&PSETID_Common, 0x8516, nullptr},      {&PSETID_Common, 0x8517, nullptr},
    {&PSETID_Common, 0x8585, nullptr},      {&PSETID_Common, 0x8586, nullptr},
    {&PSETID_Common, 0x853A, nullptr},      {&PSETID_Common, 0x8503, nullptr},
    {&PSETID_Common, 0x8501, nullptr},      {&PSETID_Common, 0x8502, nullptr},
    {&PSETID_Appointment, 0x820D, nullptr}, {&PSETID_Appointment, 0x820E, nullptr},
    {&PSETID_Appointment, 0x8223, nullptr}, {&PSETID_Appointment, 0x8208, nullptr},
    {&PSETID_Appointment, 0x8240, nullptr}, {&PSETID_Appointment, 0x8213, nullptr},
    {&PSETID_Task, 0x8104, nullptr},        {&PSETID_Task, 0x8105, nullptr},
    {&PSETID_Task, 0x8101, nullptr},        {&PS_PUBLIC_STRINGS, 0, u"Keywords"},
};

// The standard folders below the IPM subtree, with their container class.
struct stDossierStandard
{
    const char16_t* pszNom;
    const char16_t* pszClasse;
};
enum
{
    INBOX,
    OUTBOX,
    SENT,
    DELETED,
    DRAFTS,
    CONTACTS,
    CALENDAR,
    TASKS,
    NOMBRE_STANDARDS
};
constexpr stDossierStandard gtabStandards[NOMBRE_STANDARDS] = {
    {u"Inbox", u"IPF.Note"},           {u"Outbox", u"IPF.Note"}, {u"Sent Items", u"IPF.Note"},
    {u"Deleted Items", u"IPF.Note"},   {u"Drafts", u"IPF.Note"}, {u"Contacts", u"IPF.Contact"},
    {u"Calendar", u"IPF.Appointment"}, {u"Tasks", u"IPF.Task"},
};

std::atomic<PFN_MILIEU_ECRITURE> gpfnMilieu{nullptr};

std::mutex& VerrouMagasins()
{
    static auto* p = new std::mutex;
    return *p;
}

// Open store files by native path, shared by every object of the process that uses them.
std::map<std::string, std::weak_ptr<CMagasinSql>>& Magasins()
{
    static auto* p = new std::map<std::string, std::weak_ptr<CMagasinSql>>;
    return *p;
}

bool bExecute(sqlite3* pBase, const char* pszSql)
{
    return sqlite3_exec(pBase, pszSql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void MilieuEcriture()
{
    if (PFN_MILIEU_ECRITURE pfn = gpfnMilieu.load())
        pfn();
}

// The defensive settings, with room in a row for a value of the largest size beside its object,
// identifier and type (SQLite's length limit bounds whole rows).
bool bReglagesMagasin(sqlite3* pBase)
{
    if (!bReglagesDefensifsSql(pBase))
        return false;
    sqlite3_limit(pBase, SQLITE_LIMIT_LENGTH, static_cast<int>(TAILLE_VALEUR_MAPI_MAX + 4096));
    return true;
}

// The result of a store file that could not be opened, from the connection's last failure.
HRESULT hrOuvertureSql(sqlite3* pBase)
{
    switch (sqlite3_errcode(pBase) & 0xFF)
    {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return MAPI_E_BUSY;
    case SQLITE_NOMEM:
        return MAPI_E_NOT_ENOUGH_MEMORY;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_FULL:
        return MAPI_E_CALL_FAILED;
    default:
        return MAPI_E_CORRUPT_DATA;
    }
}

// A file and the journal, log and index SQLite may keep beside it.
void SupprimeFichierSql(const std::string& sChemin)
{
    for (const char* pszSuffixe : {"", "-journal", "-wal", "-shm"})
        std::remove((sChemin + pszSuffixe).c_str());
}

// The stores of the device are made one at a time, by every process: a lock on a file of the
// store folder, which a process killed while holding it lets go.
class CVerrouCreation
{
public:
    CVerrouCreation()
    {
        m_nDescripteur = open((CMagasinSql::sDossier() + "/creation.verrou").c_str(),
                              O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        while (m_nDescripteur >= 0 && flock(m_nDescripteur, LOCK_EX) != 0)
        {
            if (errno != EINTR)
            {
                close(m_nDescripteur);
                m_nDescripteur = -1;
            }
        }
    }
    ~CVerrouCreation()
    {
        if (m_nDescripteur >= 0)
            close(m_nDescripteur);
    }
    CVerrouCreation(const CVerrouCreation&) = delete;
    CVerrouCreation& operator=(const CVerrouCreation&) = delete;
    bool bPris() const { return m_nDescripteur >= 0; }

private:
    int m_nDescripteur = -1;
};

// A rename in a folder is kept once the folder itself is written.
bool bSynchroniseDossier(const std::string& sDossier)
{
    const int n = open(sDossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (n < 0)
        return false;
    const bool bReussi = fsync(n) == 0;
    close(n);
    return bReussi;
}

void Ajoute32(OctetsMapi& o, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        o.push_back(static_cast<BYTE>(n >> (8 * i)));
}

bool bLit32(const BYTE*& p, const BYTE* pFin, uint32_t& n)
{
    if (pFin - p < 4)
        return false;
    n = 0;
    for (int i = 0; i < 4; ++i)
        n |= static_cast<uint32_t>(p[i]) << (8 * i);
    p += 4;
    return true;
}

// Multi-valued values are one blob: the count, then each value's byte length and bytes.
OctetsMapi EncodeMultiple(const stValeurMapi& v)
{
    OctetsMapi o;
    if (v.nType == PT_MV_UNICODE)
    {
        Ajoute32(o, static_cast<uint32_t>(v.tabS.size()));
        for (const auto& s : v.tabS)
        {
            Ajoute32(o, static_cast<uint32_t>(s.size() * 2));
            for (char16_t c : s)
            {
                o.push_back(static_cast<BYTE>(c));
                o.push_back(static_cast<BYTE>(c >> 8));
            }
        }
    }
    else
    {
        Ajoute32(o, static_cast<uint32_t>(v.tabO.size()));
        for (const auto& b : v.tabO)
        {
            Ajoute32(o, static_cast<uint32_t>(b.size()));
            o.insert(o.end(), b.begin(), b.end());
        }
    }
    return o;
}

bool bDecodeMultiple(const BYTE* p, size_t n, stValeurMapi& v)
{
    const BYTE* pFin = p + n;
    uint32_t nValeurs;
    if (!bLit32(p, pFin, nValeurs) || nValeurs > VALEURS_MULTIPLES_MAX)
        return false;
    for (uint32_t i = 0; i < nValeurs; ++i)
    {
        uint32_t nOctets;
        if (!bLit32(p, pFin, nOctets) || nOctets > static_cast<size_t>(pFin - p))
            return false;
        if (v.nType == PT_MV_UNICODE)
        {
            if (nOctets % 2 != 0)
                return false;
            std::u16string s(nOctets / 2, u'\0');
            for (size_t k = 0; k < s.size(); ++k)
                s[k] = static_cast<char16_t>(p[2 * k] | (p[2 * k + 1] << 8));
            v.tabS.push_back(std::move(s));
        }
        else
            v.tabO.emplace_back(p, p + nOctets);
        p += nOctets;
    }
    return p == pFin;
}

// The value's bytes are not copied: it must stay as it is until the statement is reset.
bool bLieValeur(sqlite3_stmt* p, int n, const stValeurMapi& v)
{
    switch (v.nType)
    {
    case PT_LONG:
    case PT_BOOLEAN:
    case PT_SYSTIME:
        return sqlite3_bind_int64(p, n, v.n) == SQLITE_OK;
    case PT_UNICODE:
        return sqlite3_bind_text16(p, n, v.s.data(), static_cast<int>(v.s.size() * 2),
                                   SQLITE_STATIC) == SQLITE_OK;
    case PT_BINARY:
        // An empty vector may have no data: bound as such it would be NULL, which no binary is.
        if (v.o.empty())
            return sqlite3_bind_zeroblob(p, n, 0) == SQLITE_OK;
        return sqlite3_bind_blob(p, n, v.o.data(), static_cast<int>(v.o.size()), SQLITE_STATIC) ==
               SQLITE_OK;
    case PT_MV_UNICODE:
    case PT_MV_BINARY:
    {
        const OctetsMapi o = EncodeMultiple(v);
        return sqlite3_bind_blob(p, n, o.data(), static_cast<int>(o.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
    default:
        return false;
    }
}

// A value read back, checked against the type the row claims.
bool bLitValeur(sqlite3_stmt* p, int nColType, int nColValeur, stValeurMapi& v)
{
    v = stValeurMapi{};
    v.nType = static_cast<ULONG>(sqlite3_column_int64(p, nColType));
    const int nSql = sqlite3_column_type(p, nColValeur);
    switch (v.nType)
    {
    case PT_LONG:
    case PT_BOOLEAN:
    case PT_SYSTIME:
        if (nSql != SQLITE_INTEGER)
            return false;
        v.n = sqlite3_column_int64(p, nColValeur);
        if (v.nType == PT_BOOLEAN)
            v.n = v.n != 0 ? 1 : 0;
        return true;
    case PT_UNICODE:
    {
        if (nSql != SQLITE_TEXT)
            return false;
        const auto* psz = static_cast<const char16_t*>(sqlite3_column_text16(p, nColValeur));
        const int nOctets = sqlite3_column_bytes16(p, nColValeur);
        if (psz != nullptr)
            v.s.assign(psz, static_cast<size_t>(nOctets) / 2);
        return true;
    }
    case PT_BINARY:
    case PT_MV_UNICODE:
    case PT_MV_BINARY:
    {
        if (nSql != SQLITE_BLOB)
            return false;
        const auto* pOctets = static_cast<const BYTE*>(sqlite3_column_blob(p, nColValeur));
        const auto nOctets = static_cast<size_t>(sqlite3_column_bytes(p, nColValeur));
        if (v.nType != PT_BINARY)
            return bDecodeMultiple(pOctets, nOctets, v);
        if (pOctets != nullptr)
            v.o.assign(pOctets, pOctets + nOctets);
        return true;
    }
    default:
        return false;
    }
}

// A message made by CreateMessage and not yet saved has its maker beside it, as a row "nouveau:<n>"
// of the store's key table, which readers of every format pass over: its process id and that
// process's start time (a process id alone may have been given to another process since).
constexpr const char* CLE_NOUVEAU = "nouveau:";

std::string sCleNouveau(int64_t nObjet)
{
    return CLE_NOUVEAU + std::to_string(nObjet);
}

// The start time of a process in clock ticks since boot, empty when it cannot be read.
std::string sDebutProcessus(uint32_t nPid)
{
    std::ifstream Flux("/proc/" + std::to_string(nPid) + "/stat");
    std::string sLigne;
    std::getline(Flux, sLigne);
    // Fields after the name, which may hold spaces and ')': the start time is the 20th of them.
    const size_t nFin = sLigne.rfind(')');
    if (nFin == std::string::npos)
        return {};
    std::istringstream Champs(sLigne.substr(nFin + 1));
    std::string sChamp;
    for (int i = 0; i < 20 && Champs >> sChamp; ++i)
    {
    }
    return Champs ? sChamp : std::string();
}

// "<pid>:<start time>" of the calling process (a forked child is a process of its own).
std::string sProprietaire()
{
    const auto nPid = static_cast<uint32_t>(getpid());
    return std::to_string(nPid) + ":" + sDebutProcessus(nPid);
}

// Whether the process that wrote this owner still runs; one that cannot be told apart stays.
bool bProprietaireVivant(const std::string& sValeur)
{
    const size_t nDeux = sValeur.find(':');
    if (nDeux == 0 || nDeux == std::string::npos || nDeux > 10 ||
        sValeur.find_first_not_of("0123456789") != nDeux)
        return true;
    const unsigned long nPid = std::stoul(sValeur.substr(0, nDeux));
    if (nPid > 0xFFFFFFFFul)
        return true;
    if (!PlatformProcessusVivant(static_cast<uint32_t>(nPid)))
        return false;
    // A start time its maker could not read tells nothing either.
    const std::string sDebut = sDebutProcessus(static_cast<uint32_t>(nPid));
    const std::string sDebutNote = sValeur.substr(nDeux + 1);
    return sDebut.empty() || sDebutNote.empty() || sDebut == sDebutNote;
}

} // namespace

void PlatformMapiMilieuEcriture(PFN_MILIEU_ECRITURE pfn)
{
    gpfnMilieu = pfn;
}

CMagasinSql::CMagasinSql(sqlite3* pBase, std::string sChemin)
    : m_pBase(pBase), m_pAttente(new (std::nothrow) CAttenteSql), m_sChemin(std::move(sChemin))
{
}

CMagasinSql::~CMagasinSql()
{
    sqlite3_close_v2(m_pBase);
}

std::string CMagasinSql::sDossier()
{
    return PlatformRacineDevice() + "/.mapi";
}

std::vector<std::string> CMagasinSql::Fichiers(bool* pbLu)
{
    namespace fs = std::filesystem;
    std::vector<std::pair<unsigned long, std::string>> tab;
    std::error_code ec;
    for (fs::directory_iterator it(sDossier(), ec), fin; !ec && it != fin; it.increment(ec))
    {
        const fs::path& chemin = it->path();
        const std::string sTige = chemin.stem().string();
        if (chemin.extension() != ".store" || sTige.empty() || sTige.size() > 9 ||
            !std::all_of(sTige.begin(), sTige.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        tab.emplace_back(std::stoul(sTige), chemin.string());
    }
    if (pbLu != nullptr)
        *pbLu = !ec || ec == std::errc::no_such_file_or_directory;
    std::sort(tab.begin(), tab.end());
    std::vector<std::string> tabChemins;
    for (auto& [n, s] : tab)
        tabChemins.push_back(std::move(s));
    return tabChemins;
}

std::shared_ptr<CMagasinSql> CMagasinSql::pOuvre(const std::string& sChemin, HRESULT& hr)
{
    std::lock_guard verrou(VerrouMagasins());
    auto& mapMagasins = Magasins();
    if (auto it = mapMagasins.find(sChemin); it != mapMagasins.end())
    {
        if (auto p = it->second.lock())
        {
            hr = S_OK;
            return p;
        }
        mapMagasins.erase(it);
    }
    // A log beside the file: its last writer was killed, or another process has it open.
    const bool bLogLaisse = bLogLaisseSql(sChemin);
    sqlite3* pBase = nullptr;
    if (sqlite3_open_v2(sChemin.c_str(), &pBase,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
                        pszVfsMagasin()) != SQLITE_OK)
    {
        // Only a missing file is absent: one there that cannot be opened now (no descriptor
        // left, no memory) is a failure, or a creation would take its number and its files.
        // A link in its place is never followed: it is a damaged store.
        struct stat Etat
        {
        };
        const bool bLu = lstat(sChemin.c_str(), &Etat) == 0;
        if (!bLu && errno == ENOENT)
            hr = MAPI_E_NOT_FOUND;
        else if (bLu && S_ISLNK(Etat.st_mode))
            hr = MAPI_E_CORRUPT_DATA;
        else if (sqlite3_errcode(pBase) == SQLITE_NOMEM)
            hr = MAPI_E_NOT_ENOUGH_MEMORY;
        else
            hr = MAPI_E_CALL_FAILED;
        sqlite3_close_v2(pBase);
        return nullptr;
    }
    std::shared_ptr<CMagasinSql> p(new (std::nothrow) CMagasinSql(pBase, sChemin));
    if (p == nullptr || p->m_pAttente == nullptr)
    {
        if (p == nullptr)
            sqlite3_close_v2(pBase);
        hr = MAPI_E_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    // The wait first: while another process writes, every read of the file below waits for it
    // rather than take a busy store for a missing or damaged one.
    p->m_pAttente->Pose(pBase);
    if (!bReglagesMagasin(pBase))
    {
        hr = hrOuvertureSql(pBase);
        return nullptr;
    }
    // An empty file, or one without any table, holds no store (a creation killed before its
    // commit by an older version leaves one): it counts as absent.
    {
        CRequeteSql Tables(pBase, "SELECT count(*) FROM sqlite_schema");
        if (Tables.nPas() != SQLITE_ROW)
        {
            hr = hrOuvertureSql(pBase);
            return nullptr;
        }
        if (Tables.nColonne(0) == 0)
        {
            hr = MAPI_E_NOT_FOUND;
            return nullptr;
        }
    }
    // The write-ahead log only once the file passed its checks, so that a refused file is left
    // as it was. The file is read whole as a volume is: when it lacks the mark of a store
    // checked whole, or a log was left beside it.
    const char* pszFormat =
        bSchemaSqlIdentique(pBase, gtabSchema, std::size(gtabSchema))     ? FORMAT_MAGASIN
        : bSchemaSqlIdentique(pBase, gtabSchema1, std::size(gtabSchema1)) ? FORMAT_MAGASIN_1
                                                                          : nullptr;
    if (pszFormat != nullptr && !bControleOuvertureSql(pBase, "magasin", bLogLaisse, ACCORD_MAGASIN,
                                                       nullptr, *p->m_pAttente))
        pszFormat = nullptr;
    p->m_bIdentifiants = pszFormat == FORMAT_MAGASIN;
    if (pszFormat == nullptr || !p->bCharge(pszFormat) || !bJournalWalSql(pBase) ||
        nBorneJournalSql(pBase) == 0)
    {
        hr = hrOuvertureSql(pBase);
        return nullptr;
    }
    p->RetireAbandonnes();
    mapMagasins[sChemin] = p;
    hr = S_OK;
    return p;
}

bool CMagasinSql::bCharge(const char* pszFormat)
{
    CRequeteSql Requete(m_pBase, "SELECT cle, valeur FROM magasin");
    bool bFormat = false;
    bool bFichiers = false;
    bool bControle = false;
    bool bUid = false;
    while (Requete.nPas() == SQLITE_ROW)
    {
        const auto* pszCle = reinterpret_cast<const char*>(sqlite3_column_text(*Requete, 0));
        const std::string sCle = pszCle != nullptr ? pszCle : "";
        const int nType = sqlite3_column_type(*Requete, 1);
        if (sCle == "format" && nType == SQLITE_TEXT)
        {
            const auto* pszLu = reinterpret_cast<const char*>(sqlite3_column_text(*Requete, 1));
            bControle = std::strcmp(pszLu, FORMAT_MAGASIN) == 0;
            bFichiers = bControle || std::strcmp(pszLu, FORMAT_MAGASIN_3) == 0;
            // Formats 2, 3 and 4 have the same tables.
            bFormat = std::strcmp(pszLu, pszFormat) == 0 ||
                      (pszFormat == FORMAT_MAGASIN && (std::strcmp(pszLu, FORMAT_MAGASIN_2) == 0 ||
                                                       std::strcmp(pszLu, FORMAT_MAGASIN_3) == 0));
        }
        else if (sCle == "nom" && nType == SQLITE_TEXT)
        {
            const auto* psz = static_cast<const char16_t*>(sqlite3_column_text16(*Requete, 1));
            m_sNom.assign(psz, static_cast<size_t>(sqlite3_column_bytes16(*Requete, 1)) / 2);
        }
        else if (sCle == "uid" && nType == SQLITE_BLOB &&
                 sqlite3_column_bytes(*Requete, 1) == static_cast<int>(m_Uid.size()))
        {
            std::memcpy(m_Uid.data(), sqlite3_column_blob(*Requete, 1), m_Uid.size());
            bUid = true;
        }
        else if (sCle == "defaut" && nType == SQLITE_INTEGER)
            m_bDefaut = sqlite3_column_int64(*Requete, 1) != 0;
        else if (sCle == "reception" && nType == SQLITE_INTEGER)
            m_nReception = sqlite3_column_int64(*Requete, 1);
    }
    if (bFichiers)
    {
        m_pFichiers.reset(new (std::nothrow) CFichiersValeurs(m_sChemin + ".valeurs", bControle));
        if (m_pFichiers == nullptr)
            return false;
    }
    // Numbers are 32-bit in entry identifiers.
    CRequeteSql Bornes(m_pBase, "SELECT count(*) FROM objets WHERE id < 1 OR id > 4294967295");
    return bFormat && bUid && Bornes.nPas() == SQLITE_ROW && Bornes.nColonne(0) == 0;
}

bool CMagasinSql::bDebut()
{
    if (!bExecute(m_pBase, "BEGIN IMMEDIATE"))
        return false;
    if (!bNettoieFichiers())
        return true;
    // The sweep's marks committed on their own; then, in the transaction asked for, a second
    // sweep removes their files and empties the journal (under the lock, so that no name another
    // writer noted meanwhile is lost). Marks it makes again stay in that transaction.
    if (!bExecute(m_pBase, "COMMIT") && sqlite3_get_autocommit(m_pBase) == 0)
        bExecute(m_pBase, "ROLLBACK");
    if (!bExecute(m_pBase, "BEGIN IMMEDIATE"))
        return false;
    bNettoieFichiers();
    return true;
}

bool CMagasinSql::bValide()
{
    MilieuEcriture();
    // The files the transaction made are durable before the commit that names them.
    const bool bAvant = m_pFichiers == nullptr || m_pFichiers->bAvantValidation();
    if (bAvant && bExecute(m_pBase, "COMMIT"))
    {
        if (m_pFichiers != nullptr)
            m_pFichiers->Fin(true);
        return true;
    }
    // A commit that failed may have written its frames into the log, where a later opening may
    // find it: its files stay, for the journal's sweep.
    if (bAvant && m_pFichiers != nullptr)
        m_pFichiers->Garde();
    Annule();
    return false;
}

void CMagasinSql::Annule()
{
    if (sqlite3_get_autocommit(m_pBase) == 0)
        bExecute(m_pBase, "ROLLBACK");
    if (m_pFichiers != nullptr)
        m_pFichiers->Fin(false);
}

HRESULT CMagasinSql::hrChargeDiffere(stValeurMapi& v)
{
    if (!v.bDiffere)
        return S_OK;
    bool bCorrompu = false;
    if (v.pOuvert == nullptr || !v.pOuvert->bLit(v.o, bCorrompu))
        return bCorrompu ? MAPI_E_CORRUPT_DATA : MAPI_E_CALL_FAILED;
    v.bDiffere = false;
    v.pOuvert.reset();
    return S_OK;
}

bool CMagasinSql::bLitFichierValeur(const std::string& sNom, const stControleValeur& Controle,
                                    stValeurMapi& v, bool& bAbsent)
{
    bAbsent = false;
    v = stValeurMapi{};
    v.nType = PT_BINARY;
    bool bCorrompu = false;
    if (m_pFichiers == nullptr || !CFichiersValeurs::bNomValide(sNom) ||
        !m_pFichiers->bLit(sNom, Controle, v.o, bAbsent, bCorrompu))
        return false;
    v.sFichier = m_pFichiers->sChemin(sNom);
    return true;
}

bool CMagasinSql::bOublieFichier(const std::string& sNom)
{
    if (m_pFichiers == nullptr)
        return true;
    const std::string sCle = CLE_OUBLIE + sNom;
    CRequeteSql Requete(m_pBase, "INSERT OR REPLACE INTO magasin(cle, valeur) VALUES(?, NULL)");
    sqlite3_bind_text(*Requete, 1, sCle.c_str(), -1, SQLITE_TRANSIENT);
    if (!Requete.bExecute())
        return false;
    m_pFichiers->Oublie(sNom);
    return true;
}

struct CMagasinSql::stFichierLigne
{
    int64_t nId = 0;
    std::string sNom;
    stControleValeur Controle;
    bool bValide = false;
};

bool CMagasinSql::bFichiersDe(int64_t nObjet, std::vector<stFichierLigne>& tab)
{
    tab.clear();
    if (m_pFichiers == nullptr)
        return true;
    CRequeteSql Requete(m_pBase, "SELECT id, valeur FROM proprietes WHERE objet = ? AND type = ?");
    Requete.Entier(1, nObjet).Entier(2, PT_BINARY | TYPE_FICHIER);
    int nCode;
    while ((nCode = Requete.nPas()) == SQLITE_ROW)
    {
        const auto* pszValeur = reinterpret_cast<const char*>(sqlite3_column_text(*Requete, 1));
        stFichierLigne Ligne;
        Ligne.nId = Requete.nColonne(0);
        Ligne.bValide = m_pFichiers->bLitLigne(pszValeur != nullptr ? pszValeur : "", Ligne.sNom,
                                               Ligne.Controle);
        tab.push_back(std::move(Ligne));
    }
    return nCode == SQLITE_DONE;
}

bool CMagasinSql::bOublieFichiersDe(int64_t nObjet)
{
    std::vector<stFichierLigne> tab;
    if (!bFichiersDe(nObjet, tab))
        return false;
    for (const stFichierLigne& Ligne : tab)
    {
        // A value of another form names no file this store made.
        if (Ligne.bValide && !bOublieFichier(Ligne.sNom))
            return false;
    }
    return true;
}

bool CMagasinSql::bNettoieFichiers()
{
    if (m_pFichiers == nullptr)
        return false;
    // Names committed transactions dropped: their files are removed (again, when their own
    // process did it), then their keys.
    {
        std::vector<std::string> tabOublies;
        CRequeteSql Cles(m_pBase, "SELECT cle FROM magasin WHERE cle > 'oublie:' AND cle < "
                                  "'oublie;'");
        while (Cles.nPas() == SQLITE_ROW && tabOublies.size() < 4096)
        {
            const auto* psz = reinterpret_cast<const char*>(sqlite3_column_text(*Cles, 0));
            if (psz != nullptr)
                tabOublies.emplace_back(psz);
        }
        for (const std::string& sCle : tabOublies)
        {
            m_pFichiers->Supprime(sCle.substr(std::strlen(CLE_OUBLIE)));
            bEffaceCle(sCle);
        }
    }
    // Files the journal names: under the write lock no other transaction is making any, so one
    // that no committed row names was left by a writer killed before its commit, or inside it.
    // Killed inside, its frames may be in the log past the index this process reads: unseen
    // here, that commit comes back whole to the first process that opens the store once every
    // one has left it without the log being written over. So such a file is only marked here,
    // by a key of its own committed before the journal is emptied: that commit writes over the
    // killed one's frames, and the file goes at a later transaction's sweep, as a name dropped.
    // The journal is emptied only by a sweep that marked nothing.
    std::vector<std::string> tabMarques;
    const bool bTraite = m_pFichiers->bJournal([&](const std::string& sNom) {
        const size_t nPremier = sNom.find('-');
        const size_t nSecond = sNom.find('-', nPremier + 1);
        // The row names it alone, or followed by its control (format 4).
        CRequeteSql Ligne(m_pBase, "SELECT count(*) FROM proprietes WHERE objet = ? AND id = ? "
                                   "AND type = ? AND (valeur = ?4 OR substr(valeur, 1, ?5) = ?4 "
                                   "|| ':')");
        Ligne.Entier(1, std::stoll(sNom.substr(0, nPremier)))
            .Entier(2, std::stoll(sNom.substr(nPremier + 1, nSecond - nPremier - 1)))
            .Entier(3, PT_BINARY | TYPE_FICHIER)
            .Entier(5, static_cast<int64_t>(sNom.size() + 1));
        sqlite3_bind_text(*Ligne, 4, sNom.c_str(), -1, SQLITE_TRANSIENT);
        // A name whose row cannot be read stays in the journal: only a file known to be
        // unnamed goes.
        if (Ligne.nPas() != SQLITE_ROW)
            return false;
        struct stat Etat
        {
        };
        if (Ligne.nColonne(0) == 0 && lstat(m_pFichiers->sChemin(sNom).c_str(), &Etat) == 0)
            tabMarques.push_back(sNom);
        return true;
    });
    if (!bTraite)
        return false;
    for (const std::string& sNom : tabMarques)
    {
        CRequeteSql Marque(m_pBase, "INSERT OR REPLACE INTO magasin(cle, valeur) VALUES(?, NULL)");
        const std::string sCle = CLE_OUBLIE + sNom;
        sqlite3_bind_text(*Marque, 1, sCle.c_str(), -1, SQLITE_TRANSIENT);
        // The journal kept: the next sweep marks them again.
        if (!Marque.bExecute())
            return false;
    }
    if (!tabMarques.empty())
        return true;
    m_pFichiers->VideJournal();
    return false;
}

bool CMagasinSql::bLitObjet(int64_t nObjet, stObjetSql& Objet)
{
    bool bExiste = false;
    return bLitObjet(nObjet, Objet, bExiste) && bExiste;
}

bool CMagasinSql::bLitObjet(int64_t nObjet, stObjetSql& Objet, bool& bExiste)
{
    CRequeteSql Requete(m_pBase, "SELECT genre, parent, etat FROM objets WHERE id = ?");
    Requete.Entier(1, nObjet);
    const int nCode = Requete.nPas();
    bExiste = nCode == SQLITE_ROW;
    if (!bExiste)
        return nCode == SQLITE_DONE;
    Objet.nGenre = static_cast<int>(Requete.nColonne(0));
    Objet.nParent = Requete.nColonne(1);
    Objet.nEtat = static_cast<int>(Requete.nColonne(2));
    return true;
}

bool CMagasinSql::bLitProprietes(int64_t nObjet, ProprietesMapi& Proprietes, bool bDifferes)
{
    // A file its row names may go between the row's read and the file's, when another process
    // replaced or removed the value meanwhile: the properties are read again, as they are now.
    bool bAbsent = true;
    for (int nEssai = 0; nEssai < 3 && bAbsent; ++nEssai)
    {
        if (bLitProprietes(nObjet, Proprietes, bDifferes, bAbsent))
            return true;
    }
    return false;
}

bool CMagasinSql::bLitProprietes(int64_t nObjet, ProprietesMapi& Proprietes, bool bDifferes,
                                 bool& bAbsent)
{
    // With row identifiers, a large blob is left out of the row (its length is read from its
    // header) and read afterwards into its value without a copy of it in between.
    bAbsent = false;
    Proprietes.clear();
    CRequeteSql Requete(m_pBase, m_bIdentifiants
                                     ? "SELECT id, type, CASE WHEN typeof(valeur) = 'blob' AND "
                                       "length(valeur) > 65536 THEN NULL ELSE valeur END, rowid, "
                                       "length(valeur) FROM proprietes WHERE objet = ?"
                                     : "SELECT id, type, valeur FROM proprietes WHERE objet = ?");
    Requete.Entier(1, nObjet);
    int nCode;
    while ((nCode = Requete.nPas()) == SQLITE_ROW)
    {
        const int64_t nId = Requete.nColonne(0);
        stValeurMapi v;
        if (nId < 1 || nId > 0xFFFE)
            return false;
        if (m_pFichiers != nullptr && Requete.nColonne(1) == (PT_BINARY | TYPE_FICHIER))
        {
            const auto* pszValeur = reinterpret_cast<const char*>(sqlite3_column_text(*Requete, 2));
            std::string sNom;
            stControleValeur Controle;
            if (sqlite3_column_type(*Requete, 2) != SQLITE_TEXT ||
                !m_pFichiers->bLitLigne(pszValeur != nullptr ? pszValeur : "", sNom, Controle))
                return false;
            // Left unread, its file held open (and checked when read); read now when it cannot
            // be held (no descriptor left, say).
            std::shared_ptr<CFichierOuvert> pOuvert;
            if (!m_pFichiers->bDossierSur())
                return false;
            if (bDifferes && (pOuvert = CFichierOuvert::pOuvre(m_pFichiers->sChemin(sNom), Controle,
                                                               bAbsent)) != nullptr)
            {
                v.nType = PT_BINARY;
                v.sFichier = m_pFichiers->sChemin(sNom);
                v.bDiffere = true;
                v.pOuvert = std::move(pOuvert);
            }
            else if (bAbsent || !bLitFichierValeur(sNom, Controle, v, bAbsent))
                return false;
        }
        else if (m_bIdentifiants && sqlite3_column_type(*Requete, 2) == SQLITE_NULL &&
                 Requete.nColonne(4) > 65536)
        {
            if (!bLitGrandeValeur(Requete.nColonne(3), Requete.nColonne(4),
                                  static_cast<ULONG>(Requete.nColonne(1)), v))
                return false;
        }
        else if (!bLitValeur(*Requete, 1, 2, v))
            return false;
        Proprietes[static_cast<ULONG>(nId)] = std::move(v);
    }
    return nCode == SQLITE_DONE;
}

bool CMagasinSql::bLitGrandeValeur(int64_t nLigne, int64_t nOctets, ULONG nType, stValeurMapi& v)
{
    if (nOctets > static_cast<int64_t>(TAILLE_VALEUR_MAPI_MAX) + 4096 ||
        (nType != PT_BINARY && nType != PT_MV_BINARY && nType != PT_MV_UNICODE))
        return false;
    OctetsMapi o(static_cast<size_t>(nOctets));
    sqlite3_blob* pBlob = nullptr;
    const bool bLu = sqlite3_blob_open(m_pBase, "main", "proprietes", "valeur", nLigne, 0,
                                       &pBlob) == SQLITE_OK &&
                     sqlite3_blob_bytes(pBlob) == nOctets &&
                     sqlite3_blob_read(pBlob, o.data(), static_cast<int>(nOctets), 0) == SQLITE_OK;
    sqlite3_blob_close(pBlob);
    if (!bLu)
        return false;
    v = stValeurMapi{};
    v.nType = nType;
    if (nType != PT_BINARY)
        return bDecodeMultiple(o.data(), o.size(), v);
    v.o = std::move(o);
    return true;
}

bool CMagasinSql::bEcritProprietes(int64_t nObjet, const ProprietesMapi& Proprietes)
{
    // Those no longer there first, by key alone: no value is read (but the name of a file).
    std::vector<int64_t> tabRetirees;
    std::map<int64_t, std::string> mapFichiers;
    {
        CRequeteSql Ids(m_pBase, "SELECT id, CASE WHEN type = ? THEN valeur END FROM proprietes "
                                 "WHERE objet = ?");
        Ids.Entier(1, PT_BINARY | TYPE_FICHIER).Entier(2, nObjet);
        int nCode;
        while ((nCode = Ids.nPas()) == SQLITE_ROW)
        {
            const int64_t nId = Ids.nColonne(0);
            const auto* pszValeur = reinterpret_cast<const char*>(sqlite3_column_text(*Ids, 1));
            std::string sNom;
            stControleValeur Controle;
            if (m_pFichiers != nullptr && pszValeur != nullptr &&
                m_pFichiers->bLitLigne(pszValeur, sNom, Controle))
                mapFichiers[nId] = sNom;
            if (nId < 0 || nId > 0xFFFFFFFF || Proprietes.count(static_cast<ULONG>(nId)) == 0)
                tabRetirees.push_back(nId);
        }
        if (nCode != SQLITE_DONE)
            return false;
    }
    // A file its row no longer names goes once the transaction is committed.
    auto bOublie = [&](int64_t nId) {
        const auto it = mapFichiers.find(nId);
        return it == mapFichiers.end() || bOublieFichier(it->second);
    };
    for (int64_t nId : tabRetirees)
    {
        CRequeteSql Efface(m_pBase, "DELETE FROM proprietes WHERE objet = ? AND id = ?");
        Efface.Entier(1, nObjet).Entier(2, nId);
        if (!Efface.bExecute() || !bOublie(nId))
            return false;
    }
    // Then each value, rewritten only when it differs from the one stored: a save of a message
    // whose attachment did not change reads it once and writes none of it.
    CRequeteSql Ecrit(m_pBase, "INSERT INTO proprietes(objet, id, type, valeur) VALUES(?, ?, ?, ?) "
                               "ON CONFLICT(objet, id) DO UPDATE SET type = excluded.type, valeur "
                               "= excluded.valeur WHERE type IS NOT excluded.type OR valeur IS "
                               "NOT excluded.valeur");
    for (const auto& [nId, v] : Proprietes)
    {
        sqlite3_reset(*Ecrit);
        const auto itAncien = mapFichiers.find(nId);
        const std::string* psAncien = itAncien != mapFichiers.end() ? &itAncien->second : nullptr;
        // A value left unread goes into a store of an earlier format as its bytes.
        stValeurMapi Lue;
        if (v.bDiffere && m_pFichiers == nullptr)
        {
            Lue = v;
            if (FAILED(hrChargeDiffere(Lue)))
                return false;
        }
        if (m_pFichiers != nullptr && v.nType == PT_BINARY &&
            (v.bDiffere || v.o.size() > SEUIL_FICHIER))
        {
            // In a file of its own: the one its row names when it was read from there, else a
            // second name of the file it was read from, else its bytes written once.
            if (psAncien != nullptr && v.sFichier == m_pFichiers->sChemin(*psAncien))
                continue;
            std::string sNom;
            stControleValeur Controle;
            if (!m_pFichiers->bPose(nObjet, static_cast<uint32_t>(nId), v.sFichier, v.pOuvert.get(),
                                    v.bDiffere ? nullptr : &v.o, nullptr, sNom, Controle) ||
                !bOublie(nId))
                return false;
            const std::string sValeur = m_pFichiers->sLigne(sNom, Controle);
            Ecrit.Entier(1, nObjet).Entier(2, nId).Entier(3, PT_BINARY | TYPE_FICHIER);
            sqlite3_bind_text(*Ecrit, 4, sValeur.c_str(), -1, SQLITE_TRANSIENT);
            if (!Ecrit.bExecute())
                return false;
            continue;
        }
        Ecrit.Entier(1, nObjet).Entier(2, nId).Entier(3, v.nType);
        if (!bLieValeur(*Ecrit, 4, v.bDiffere ? Lue : v) || !Ecrit.bExecute() ||
            (psAncien != nullptr && !bOublie(nId)))
            return false;
    }
    return true;
}

bool CMagasinSql::bEnfants(int64_t nParent, int nGenre, std::vector<int64_t>& tab, bool bTousEtats)
{
    tab.clear();
    CRequeteSql Requete(m_pBase, bTousEtats
                                     ? "SELECT id FROM objets WHERE parent = ? AND genre = ? "
                                       "ORDER BY rang, id"
                                     : "SELECT id FROM objets WHERE parent = ? AND genre = ? "
                                       "AND etat IN (0, 1) ORDER BY rang, id");
    Requete.Entier(1, nParent).Entier(2, nGenre);
    int nCode;
    while ((nCode = Requete.nPas()) == SQLITE_ROW)
        tab.push_back(Requete.nColonne(0));
    return nCode == SQLITE_DONE;
}

bool CMagasinSql::bMessagesEnEtat(int nEtat, std::vector<int64_t>& tab)
{
    tab.clear();
    CRequeteSql Requete(m_pBase, "SELECT id FROM objets WHERE genre = ? AND etat = ? ORDER BY id");
    Requete.Entier(1, GENRE_MESSAGE).Entier(2, nEtat);
    int nCode;
    while ((nCode = Requete.nPas()) == SQLITE_ROW)
        tab.push_back(Requete.nColonne(0));
    return nCode == SQLITE_DONE;
}

int64_t CMagasinSql::nInsere(int nGenre, int64_t nParent, int nEtat)
{
    CRequeteSql Requete(m_pBase, "INSERT INTO objets(genre, parent, etat) VALUES(?, ?, ?)");
    Requete.Entier(1, nGenre).Entier(2, nParent).Entier(3, nEtat);
    if (!Requete.bExecute())
        return 0;
    const int64_t n = sqlite3_last_insert_rowid(m_pBase);
    if (n <= 0 || n > 0xFFFFFFFF)
        return 0;
    return nEtat != ETAT_NOUVEAU || bCleProprietaire(n, true) ? n : 0;
}

bool CMagasinSql::bCleProprietaire(int64_t nObjet, bool bPose)
{
    const std::string sCle = sCleNouveau(nObjet);
    return bPose ? bEcritCle(sCle, sProprietaire()) : bEffaceCle(sCle);
}

void CMagasinSql::RetireAbandonnes()
{
    // Read first, without a write lock: nearly always there is nothing to do. tabEnvois: keys of
    // sendings whose message no longer waits (removed or moved by a version that kept them).
    std::vector<std::string> tabEnvois;
    auto Abandonnes = [&](std::vector<std::pair<int64_t, bool>>& tab) {
        tab.clear();
        tabEnvois.clear();
        {
            CRequeteSql Envois(m_pBase, "SELECT cle FROM magasin WHERE cle > 'envoi:' AND cle < "
                                        "'envoi;'");
            while (Envois.nPas() == SQLITE_ROW)
            {
                const auto* pszCle = reinterpret_cast<const char*>(sqlite3_column_text(*Envois, 0));
                const std::string sCle = pszCle != nullptr ? pszCle : "";
                const std::string sNumero = sCle.substr(std::strlen(CLE_ENVOI));
                stObjetSql Objet;
                bool bExiste = false;
                if (sNumero.empty() || sNumero.size() > 10 ||
                    sNumero.find_first_not_of("0123456789") != std::string::npos ||
                    (bLitObjet(std::stoll(sNumero), Objet, bExiste) &&
                     (!bExiste || Objet.nGenre != GENRE_MESSAGE || Objet.nEtat != ETAT_SOUMIS)))
                    tabEnvois.push_back(sCle);
            }
        }
        CRequeteSql Cles(m_pBase, "SELECT cle, valeur FROM magasin WHERE cle > 'nouveau:' AND "
                                  "cle < 'nouveau;'");
        while (Cles.nPas() == SQLITE_ROW)
        {
            const auto* pszCle = reinterpret_cast<const char*>(sqlite3_column_text(*Cles, 0));
            const auto* pszValeur = reinterpret_cast<const char*>(sqlite3_column_text(*Cles, 1));
            const std::string sNumero = pszCle != nullptr ? pszCle + std::strlen(CLE_NOUVEAU) : "";
            if (sNumero.empty() || sNumero.size() > 10 ||
                sNumero.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const int64_t nObjet = std::stoll(sNumero);
            stObjetSql Objet;
            // A key whose message was saved or removed by a version that did not know of it.
            const bool bSeule = !bLitObjet(nObjet, Objet) || Objet.nGenre != GENRE_MESSAGE ||
                                Objet.nEtat != ETAT_NOUVEAU;
            if (bSeule || !bProprietaireVivant(pszValeur != nullptr ? pszValeur : ""))
                tab.emplace_back(nObjet, bSeule);
        }
        return !tab.empty() || !tabEnvois.empty();
    };
    std::vector<std::pair<int64_t, bool>> tab;
    if (!Abandonnes(tab) || !bDebut())
        return;
    // Again under the write lock: another process may have saved or swept them meanwhile.
    bool bReussi = Abandonnes(tab);
    for (const auto& [nObjet, bSeule] : tab)
        bReussi = bReussi && (bSeule || bSupprime(nObjet)) && bCleProprietaire(nObjet, false);
    for (const std::string& sCle : tabEnvois)
        bReussi = bReussi && bEffaceCle(sCle);
    if (!bReussi || !bValide())
        Annule();
}

bool CMagasinSql::bDeplace(int64_t nObjet, int64_t nParent, int nEtat)
{
    CRequeteSql Requete(m_pBase, "UPDATE objets SET parent = ?, etat = ? WHERE id = ?");
    Requete.Entier(1, nParent).Entier(2, nEtat).Entier(3, nObjet);
    // A message that no longer waits loses the key of its sending.
    return Requete.bExecute() && sqlite3_changes(m_pBase) == 1 &&
           (nEtat == ETAT_NOUVEAU || bCleProprietaire(nObjet, false)) &&
           (nEtat == ETAT_SOUMIS || bEffaceCle(sCleEnvoi(nObjet)));
}

bool CMagasinSql::bSupprime(int64_t nObjet)
{
    // Everything below, breadth first: a loop of parents in a damaged file only repeats ids.
    std::vector<int64_t> tab{nObjet};
    for (size_t i = 0; i < tab.size(); ++i)
    {
        CRequeteSql Enfants(m_pBase, "SELECT id FROM objets WHERE parent = ?");
        Enfants.Entier(1, tab[i]);
        while (Enfants.nPas() == SQLITE_ROW)
        {
            const int64_t n = Enfants.nColonne(0);
            if (std::find(tab.begin(), tab.end(), n) == tab.end())
                tab.push_back(n);
        }
    }
    for (int64_t n : tab)
    {
        if (!bOublieFichiersDe(n) || !bEffaceCle(sCleEnvoi(n)))
            return false;
        CRequeteSql Props(m_pBase, "DELETE FROM proprietes WHERE objet = ?");
        CRequeteSql Objet(m_pBase, "DELETE FROM objets WHERE id = ?");
        Props.Entier(1, n);
        Objet.Entier(1, n);
        if (!Props.bExecute() || !Objet.bExecute())
            return false;
    }
    return bCleProprietaire(nObjet, false);
}

bool CMagasinSql::bLitMessage(int64_t nObjet, stContenuMessage& Contenu, bool bPieces,
                              bool bDifferes)
{
    Contenu = stContenuMessage{};
    if (!bLitProprietes(nObjet, Contenu.Proprietes))
        return false;
    for (int nGenre : {GENRE_DESTINATAIRE, GENRE_PIECE})
    {
        if (nGenre == GENRE_PIECE && !bPieces)
            break;
        auto& tab = nGenre == GENRE_DESTINATAIRE ? Contenu.tabDestinataires : Contenu.tabPieces;
        CRequeteSql Requete(m_pBase, "SELECT id, rang FROM objets WHERE parent = ? AND genre = ? "
                                     "ORDER BY rang, id");
        Requete.Entier(1, nObjet).Entier(2, nGenre);
        int nCode;
        while ((nCode = Requete.nPas()) == SQLITE_ROW)
        {
            stSousObjet Sous;
            Sous.nNumero = static_cast<LONG>(Requete.nColonne(1));
            if (!bLitProprietes(Requete.nColonne(0), Sous.Proprietes,
                                nGenre == GENRE_PIECE && bDifferes))
                return false;
            tab.push_back(std::move(Sous));
        }
        if (nCode != SQLITE_DONE)
            return false;
    }
    return true;
}

bool CMagasinSql::bEcritMessage(int64_t nObjet, const ProprietesMapi& Proprietes,
                                const std::vector<stSousObjet>& tabDestinataires,
                                const std::vector<stSousObjet>& tabPieces)
{
    if (!bEcritProprietes(nObjet, Proprietes))
        return false;
    // Each recipient or attachment goes into the object of the same kind and number the file
    // holds (another one of its kind else), so that what did not change is not written again;
    // objects left over go.
    for (int nGenre : {GENRE_DESTINATAIRE, GENRE_PIECE})
    {
        const auto& tab = nGenre == GENRE_DESTINATAIRE ? tabDestinataires : tabPieces;
        std::vector<std::pair<int64_t, int64_t>> tabAnciens;
        {
            CRequeteSql Enfants(m_pBase, "SELECT id, rang FROM objets WHERE parent = ? AND genre "
                                         "= ? ORDER BY rang, id");
            Enfants.Entier(1, nObjet).Entier(2, nGenre);
            int nCode;
            while ((nCode = Enfants.nPas()) == SQLITE_ROW)
                tabAnciens.emplace_back(Enfants.nColonne(0), Enfants.nColonne(1));
            if (nCode != SQLITE_DONE)
                return false;
        }
        std::vector<int64_t> tabObjets(tab.size(), 0);
        for (size_t i = 0; i < tab.size(); ++i)
        {
            auto it = std::find_if(tabAnciens.begin(), tabAnciens.end(),
                                   [&](const auto& a) { return a.second == tab[i].nNumero; });
            if (it != tabAnciens.end())
            {
                tabObjets[i] = it->first;
                tabAnciens.erase(it);
            }
        }
        for (size_t i = 0; i < tab.size(); ++i)
        {
            int64_t& n = tabObjets[i];
            if (n == 0 && !tabAnciens.empty())
            {
                n = tabAnciens.front().first;
                tabAnciens.erase(tabAnciens.begin());
            }
            else if (n == 0 && (n = nInsere(nGenre, nObjet, ETAT_NORMAL)) == 0)
                return false;
            CRequeteSql Rang(m_pBase, "UPDATE objets SET rang = ?, etat = ? WHERE id = ?");
            Rang.Entier(1, tab[i].nNumero).Entier(2, ETAT_NORMAL).Entier(3, n);
            if (!Rang.bExecute() || !bEcritProprietes(n, tab[i].Proprietes))
                return false;
        }
        for (const auto& [n, nRang] : tabAnciens)
        {
            if (!bSupprime(n))
                return false;
        }
    }
    return true;
}

int64_t CMagasinSql::nCopie(int64_t nObjet, int64_t nParent, bool bSousDossiers)
{
    // Each level is a copy of one object and its own children, so a loop of parents in a damaged
    // file ends at the depth bound.
    struct stCopie
    {
        int64_t nSource;
        int64_t nParent;
        int nProfondeur;
    };
    std::vector<stCopie> tabAFaire{{nObjet, nParent, 0}};
    int64_t nPremiere = 0;
    while (!tabAFaire.empty())
    {
        const stCopie Copie = tabAFaire.back();
        tabAFaire.pop_back();
        if (Copie.nProfondeur > PROFONDEUR_MAX)
            return 0;
        CRequeteSql Objet(m_pBase, "SELECT genre, etat, rang FROM objets WHERE id = ?");
        Objet.Entier(1, Copie.nSource);
        if (Objet.nPas() != SQLITE_ROW)
            return 0;
        const int nGenre = static_cast<int>(Objet.nColonne(0));
        const int nEtat = static_cast<int>(Objet.nColonne(1));
        CRequeteSql Insere(m_pBase, "INSERT INTO objets(genre, parent, etat, rang) "
                                    "VALUES(?, ?, ?, ?)");
        Insere.Entier(1, nGenre)
            .Entier(2, Copie.nParent)
            .Entier(3, nEtat == ETAT_SOUMIS ? 0 : nEtat);
        Insere.Entier(4, Objet.nColonne(2));
        if (!Insere.bExecute())
            return 0;
        const int64_t nNouveau = sqlite3_last_insert_rowid(m_pBase);
        if (nNouveau <= 0 || nNouveau > 0xFFFFFFFF)
            return 0;
        if (nPremiere == 0)
            nPremiere = nNouveau;
        CRequeteSql Props(m_pBase, "INSERT INTO proprietes(objet, id, type, valeur) "
                                   "SELECT ?, id, type, valeur FROM proprietes WHERE objet = ?");
        Props.Entier(1, nNouveau).Entier(2, Copie.nSource);
        if (!Props.bExecute() || !bCopieFichiers(nNouveau))
            return 0;
        CRequeteSql Enfants(m_pBase, "SELECT id, genre FROM objets WHERE parent = ? AND etat IN "
                                     "(0, 1) ORDER BY id");
        Enfants.Entier(1, Copie.nSource);
        while (Enfants.nPas() == SQLITE_ROW)
        {
            const int nGenreEnfant = static_cast<int>(Enfants.nColonne(1));
            if (nGenreEnfant != GENRE_DOSSIER || bSousDossiers)
                tabAFaire.push_back({Enfants.nColonne(0), nNouveau, Copie.nProfondeur + 1});
        }
    }
    return nPremiere;
}

bool CMagasinSql::bCopieFichiers(int64_t nCopie)
{
    // The rows copied name their source's files: each gets a second name of its own.
    std::vector<stFichierLigne> tab;
    if (!bFichiersDe(nCopie, tab))
        return false;
    for (const stFichierLigne& Source : tab)
    {
        std::string sNom;
        stControleValeur Controle;
        if (!Source.bValide || !m_pFichiers->bPose(nCopie, static_cast<uint32_t>(Source.nId),
                                                   m_pFichiers->sChemin(Source.sNom), nullptr,
                                                   nullptr, &Source.Controle, sNom, Controle))
            return false;
        const std::string sValeur = m_pFichiers->sLigne(sNom, Controle);
        CRequeteSql Nomme(m_pBase, "UPDATE proprietes SET valeur = ? WHERE objet = ? AND id = ?");
        sqlite3_bind_text(*Nomme, 1, sValeur.c_str(), -1, SQLITE_TRANSIENT);
        Nomme.Entier(2, nCopie).Entier(3, Source.nId);
        if (!Nomme.bExecute())
            return false;
    }
    return true;
}

bool CMagasinSql::bLitCle(const std::string& sCle, bool& bPresent, std::string& sValeur)
{
    bPresent = false;
    sValeur.clear();
    CRequeteSql Requete(m_pBase, "SELECT valeur FROM magasin WHERE cle = ?");
    sqlite3_bind_text(*Requete, 1, sCle.c_str(), -1, SQLITE_TRANSIENT);
    const int nCode = Requete.nPas();
    if (nCode == SQLITE_ROW)
    {
        bPresent = true;
        if (const auto* psz = reinterpret_cast<const char*>(sqlite3_column_text(*Requete, 0)))
            sValeur = psz;
    }
    return nCode == SQLITE_ROW || nCode == SQLITE_DONE;
}

bool CMagasinSql::bEcritCle(const std::string& sCle, const std::string& sValeur)
{
    CRequeteSql Requete(m_pBase, "INSERT OR REPLACE INTO magasin(cle, valeur) VALUES(?, ?)");
    sqlite3_bind_text(*Requete, 1, sCle.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(*Requete, 2, sValeur.c_str(), -1, SQLITE_TRANSIENT);
    return Requete.bExecute();
}

bool CMagasinSql::bEffaceCle(const std::string& sCle)
{
    CRequeteSql Requete(m_pBase, "DELETE FROM magasin WHERE cle = ?");
    sqlite3_bind_text(*Requete, 1, sCle.c_str(), -1, SQLITE_TRANSIENT);
    return Requete.bExecute();
}

ULONG CMagasinSql::nIdNom(const GUID& Ensemble, ULONG nGenre, LONG nNumero,
                          const std::u16string& sNom, bool bCree)
{
    const std::u16string sCle = nGenre == MNID_STRING ? sNom : std::u16string();
    const LONG nCle = nGenre == MNID_STRING ? 0 : nNumero;
    CRequeteSql Cherche(m_pBase, "SELECT id FROM noms WHERE ensemble = ? AND genre = ? AND numero "
                                 "= ? AND nom = ?");
    sqlite3_bind_blob(*Cherche, 1, &Ensemble, sizeof(GUID), SQLITE_STATIC);
    Cherche.Entier(2, nGenre).Entier(3, nCle).Texte(4, sCle);
    if (Cherche.nPas() == SQLITE_ROW)
    {
        const int64_t n = Cherche.nColonne(0);
        return n >= 0 && n < 0x7FFF ? static_cast<ULONG>(0x8000 + n) : 0;
    }
    if (!bCree)
        return 0;
    CRequeteSql Nombre(m_pBase, "SELECT count(*) FROM noms");
    if (Nombre.nPas() != SQLITE_ROW || Nombre.nColonne(0) >= 0x7FFE)
        return 0;
    const int64_t nNouveau = Nombre.nColonne(0);
    CRequeteSql Insere(m_pBase, "INSERT INTO noms(id, ensemble, genre, numero, nom) "
                                "VALUES(?, ?, ?, ?, ?)");
    Insere.Entier(1, nNouveau);
    sqlite3_bind_blob(*Insere, 2, &Ensemble, sizeof(GUID), SQLITE_STATIC);
    Insere.Entier(3, nGenre).Entier(4, nCle).Texte(5, sCle);
    return Insere.bExecute() ? static_cast<ULONG>(0x8000 + nNouveau) : 0;
}

bool CMagasinSql::bCree(const std::string& sChemin, const std::u16string& sNom, bool bDefaut)
{
    sqlite3* pBase = nullptr;
    if (sqlite3_open_v2(sChemin.c_str(), &pBase,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK)
    {
        sqlite3_close_v2(pBase);
        return false;
    }
    CMagasinSql Magasin(pBase, sChemin);
    MilieuEcriture();
    // A rollback journal while it is made: the file is renamed once whole and closed. Pages of
    // 64 KiB: attachments of megabytes are read and written in few calls.
    if (!bReglagesMagasin(pBase) || !bExecute(pBase, "PRAGMA page_size = 65536") ||
        !Magasin.bDebut())
        return false;
    bool bReussi = true;
    for (const char* pszSql : gtabSchema)
        bReussi = bReussi && bExecute(pBase, pszSql);
    std::random_device Alea;
    for (size_t i = 0; i < Magasin.m_Uid.size(); i += 4)
    {
        const uint32_t n = Alea();
        std::memcpy(Magasin.m_Uid.data() + i, &n, 4);
    }
    // The store, its IPM subtree and the standard folders below it.
    const int64_t nMagasin = Magasin.nInsere(GENRE_MAGASIN, 0, ETAT_NORMAL);
    const int64_t nRacine = Magasin.nInsere(GENRE_DOSSIER, 0, ETAT_NORMAL);
    bReussi = bReussi && nMagasin != 0 && nRacine != 0 &&
              Magasin.bEcritProprietes(nRacine,
                                       {{PROP_ID(PR_DISPLAY_NAME_W), ValeurTexte(u"IPM_SUBTREE")}});
    int64_t tabDossiers[NOMBRE_STANDARDS] = {};
    for (int i = 0; i < NOMBRE_STANDARDS && bReussi; ++i)
    {
        tabDossiers[i] = Magasin.nInsere(GENRE_DOSSIER, nRacine, ETAT_NORMAL);
        bReussi = tabDossiers[i] != 0;
    }
    auto Id = [&](int i) { return ValeurOctets(Magasin.Entree(tabDossiers[i])); };
    for (int i = 0; i < NOMBRE_STANDARDS && bReussi; ++i)
    {
        ProprietesMapi Props{
            {PROP_ID(PR_DISPLAY_NAME_W), ValeurTexte(gtabStandards[i].pszNom)},
            {PROP_ID(PR_CONTAINER_CLASS_W), ValeurTexte(gtabStandards[i].pszClasse)},
        };
        if (i == INBOX)
        {
            Props[PROP_ID(PR_IPM_APPOINTMENT_ENTRYID)] = Id(CALENDAR);
            Props[PROP_ID(PR_IPM_CONTACT_ENTRYID)] = Id(CONTACTS);
            Props[PROP_ID(PR_IPM_TASK_ENTRYID)] = Id(TASKS);
            Props[PROP_ID(PR_DOSSIER_CREATION)] = Id(DRAFTS);
        }
        bReussi = Magasin.bEcritProprietes(tabDossiers[i], Props);
    }
    bReussi =
        bReussi &&
        Magasin.bEcritProprietes(
            nMagasin, {
                          {PROP_ID(PR_DISPLAY_NAME_W), ValeurTexte(sNom)},
                          {PROP_ID(PR_IPM_SUBTREE_ENTRYID), ValeurOctets(Magasin.Entree(nRacine))},
                          {PROP_ID(PR_IPM_OUTBOX_ENTRYID), Id(OUTBOX)},
                          {PROP_ID(PR_IPM_SENTMAIL_ENTRYID), Id(SENT)},
                          {PROP_ID(PR_IPM_WASTEBASKET_ENTRYID), Id(DELETED)},
                          {PROP_ID(PR_DOSSIER_CREATION), Id(DRAFTS)},
                      });
    auto Cle = [&](const char* pszCle, auto Lie) {
        CRequeteSql Requete(pBase, "INSERT INTO magasin(cle, valeur) VALUES(?, ?)");
        sqlite3_bind_text(*Requete, 1, pszCle, -1, SQLITE_STATIC);
        Lie(*Requete);
        return Requete.bExecute();
    };
    bReussi =
        bReussi &&
        Cle("format",
            [](sqlite3_stmt* p) { sqlite3_bind_text(p, 2, FORMAT_MAGASIN, -1, SQLITE_STATIC); }) &&
        Cle("nom",
            [&](sqlite3_stmt* p) {
                sqlite3_bind_text16(p, 2, sNom.data(), static_cast<int>(sNom.size() * 2),
                                    SQLITE_TRANSIENT);
            }) &&
        Cle("uid",
            [&](sqlite3_stmt* p) {
                sqlite3_bind_blob(p, 2, Magasin.m_Uid.data(), 16, SQLITE_TRANSIENT);
            }) &&
        Cle("defaut", [&](sqlite3_stmt* p) { sqlite3_bind_int(p, 2, bDefaut ? 1 : 0); }) &&
        Cle("reception", [&](sqlite3_stmt* p) { sqlite3_bind_int64(p, 2, tabDossiers[INBOX]); });
    for (const stNomConnu& Nom : gtabNomsConnus)
    {
        bReussi = bReussi &&
                  Magasin.nIdNom(*Nom.pEnsemble, Nom.pszNom != nullptr ? MNID_STRING : MNID_ID,
                                 Nom.nNumero, Nom.pszNom != nullptr ? Nom.pszNom : u"", true) != 0;
    }
    if (!bReussi)
    {
        Magasin.Annule();
        return false;
    }
    return Magasin.bValide();
}

bool CMagasinSql::bNouveau(const std::u16string& sNom, bool bSiAucun)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(sDossier(), ec);
    const CVerrouCreation Verrou;
    if (!Verrou.bPris())
        return false;
    // What a creation killed before its rename left.
    const std::string sTemporaire = sDossier() + "/creation.tmp";
    SupprimeFichierSql(sTemporaire);
    bool bLu = false;
    const std::vector<std::string> tabFichiers = Fichiers(&bLu);
    if (!bLu)
        return false;
    bool bPresent = false;
    std::string sVide;
    for (const std::string& sFichier : tabFichiers)
    {
        HRESULT hr = S_OK;
        const auto p = pOuvre(sFichier, hr);
        if (p != nullptr && !bSiAucun && p->sNom() == sNom)
            return false;
        // One that cannot be opened now may hold a store of that name.
        if (p == nullptr && !bSiAucun && hr != MAPI_E_NOT_FOUND && hr != MAPI_E_CORRUPT_DATA)
            return false;
        // A file that holds nothing takes the new store.
        if (p == nullptr && hr == MAPI_E_NOT_FOUND)
        {
            if (sVide.empty() && fs::exists(sFichier, ec))
                sVide = sFichier;
        }
        else
            bPresent = true;
    }
    if (bSiAucun && bPresent)
        return true;
    // Else the next free number: a store removed by hand leaves its number unused.
    std::string sChemin = sVide;
    for (size_t n = tabFichiers.size() + 1; sChemin.empty(); ++n)
    {
        const std::string sNumero = sDossier() + "/" + std::to_string(n) + ".store";
        // Free only when known missing: a file that cannot be looked at is left alone.
        struct stat Etat
        {
        };
        if (lstat(sNumero.c_str(), &Etat) != 0 && errno == ENOENT)
            sChemin = sNumero;
    }
    // Built whole under the temporary name, then put in place: a kill at any point leaves either
    // no store or the whole of it.
    if (!bCree(sTemporaire, sNom, !bPresent))
    {
        SupprimeFichierSql(sTemporaire);
        return false;
    }
    MilieuEcriture();
    SupprimeFichierSql(sChemin);
    // The files of a store that had this number before, removed by hand.
    fs::remove_all(sChemin + ".valeurs", ec);
    if (std::rename(sTemporaire.c_str(), sChemin.c_str()) != 0)
    {
        SupprimeFichierSql(sTemporaire);
        return false;
    }
    return bSynchroniseDossier(sDossier());
}

bool bDeposeCourrierEntrant(CMagasinSql& Magasin, const stCourrierEntrant& Courrier)
{
    auto Champ = [](LPCWSTR psz) { return std::u16string(psz != nullptr ? psz : u""); };
    stContenuMessage Contenu;
    Contenu.Proprietes = {
        {PROP_ID(PR_MESSAGE_CLASS_W), ValeurTexte(u"IPM.Note")},
        {PROP_ID(PR_SUBJECT_W), ValeurTexte(Champ(Courrier.pszSujet))},
        {PROP_ID(PR_BODY_W), ValeurTexte(Champ(Courrier.pszCorps))},
        {PROP_ID(PR_SENDER_NAME_W), ValeurTexte(Champ(Courrier.pszExpediteur))},
        {PROP_ID(PR_SENDER_EMAIL_ADDRESS_W), ValeurTexte(Champ(Courrier.pszAdresseExpediteur))},
        {PROP_ID(PR_MESSAGE_FLAGS), ValeurNombre(PT_LONG, 0)},
    };
    const std::u16string sA = Champ(Courrier.pszA);
    size_t nDebut = 0;
    while (nDebut <= sA.size())
    {
        size_t nFin = sA.find(u';', nDebut);
        if (nFin == std::u16string::npos)
            nFin = sA.size();
        const std::u16string sAdresse = sA.substr(nDebut, nFin - nDebut);
        if (!sAdresse.empty())
        {
            stSousObjet Destinataire;
            Destinataire.nNumero = static_cast<LONG>(Contenu.tabDestinataires.size());
            Destinataire.Proprietes = {
                {PROP_ID(PR_RECIPIENT_TYPE), ValeurNombre(PT_LONG, MAPI_TO)},
                {PROP_ID(PR_ADDRTYPE_W), ValeurTexte(u"SMTP")},
                {PROP_ID(PR_EMAIL_ADDRESS_W), ValeurTexte(sAdresse)},
                {PROP_ID(PR_DISPLAY_NAME_W), ValeurTexte(sAdresse)},
            };
            Contenu.tabDestinataires.push_back(std::move(Destinataire));
        }
        nDebut = nFin + 1;
    }
    if (Courrier.pszPieceJointe != nullptr)
    {
        if (Courrier.nOctets > TAILLE_VALEUR_MAPI_MAX ||
            (Courrier.nOctets > 0 && Courrier.pOctets == nullptr))
            return false;
        stSousObjet Piece;
        Piece.Proprietes = {
            {PROP_ID(PR_ATTACH_METHOD), ValeurNombre(PT_LONG, ATTACH_BY_VALUE)},
            {PROP_ID(PR_ATTACH_FILENAME_W), ValeurTexte(Courrier.pszPieceJointe)},
            {PROP_ID(PR_ATTACH_SIZE), ValeurNombre(PT_LONG, Courrier.nOctets)},
            {PROP_ID(PR_ATTACH_DATA_BIN),
             ValeurOctets(OctetsMapi(Courrier.pOctets, Courrier.pOctets + Courrier.nOctets))},
        };
        Contenu.tabPieces.push_back(std::move(Piece));
    }
    return bDeposeMessageEntrant(Magasin, Contenu);
}

bool bDeposeMessageEntrant(CMagasinSql& Magasin, const stContenuMessage& Contenu)
{
    if (!Magasin.bDebut())
        return false;
    const int64_t n = Magasin.nInsere(GENRE_MESSAGE, 0, ETAT_ENTRANT);
    if (n == 0 || !Magasin.bEcritMessage(n, Contenu))
    {
        Magasin.Annule();
        return false;
    }
    return Magasin.bValide();
}
