// Each write of the host's database is a transaction of its own, and a commit writes a few pages
// into the write-ahead log (two system calls each): the calls cost more than all the rest of the
// write. The database file and its log are also mapped shared, and pages inside them go through
// the mapping: they land in the same system cache as a write would put them, as durable (a kill
// loses neither, a sync of the file flushes both alike) and as visible to other readers, without
// a call. The files grow by pieces, so that new pages mostly go through the mapping too; locks
// and syncs go through the system's own file system, which opened the file, and every other file
// SQLite opens is its alone.
#include "host/StockageProjete.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hote
{

namespace
{
// The file grows by this much at a time, so that the pages of a growing database are mostly
// written through the mapping too.
constexpr int TAILLE_MORCEAU = 256 * 1024;
// Address space reserved for a file's mapping; pages past it go through system calls.
constexpr sqlite3_int64 TAILLE_CARTE = sizeof(void*) >= 8 ? sqlite3_int64{1} << 30 : 64 << 20;

struct stFichierProjete
{
    sqlite3_file Base;
    sqlite3_file* pReel; // the system's file, right after this record
    int nDescripteur;
    uint8_t* pCarte;
    sqlite3_int64 nTaille; // the file's size, kept in step with every change made to it
};
constexpr size_t DECALAGE_REEL = (sizeof(stFichierProjete) + 15) & ~size_t{15};

sqlite3_vfs* g_pSysteme = nullptr;

stFichierProjete* pProjete(sqlite3_file* p)
{
    return reinterpret_cast<stFichierProjete*>(p);
}
sqlite3_file* pReel(sqlite3_file* p)
{
    return pProjete(p)->pReel;
}

bool bDansCarte(const stFichierProjete& F, int nOctets, sqlite3_int64 nPosition)
{
    return F.pCarte != nullptr && nPosition >= 0 && nOctets >= 0 &&
           nPosition + nOctets <= F.nTaille && nPosition + nOctets <= TAILLE_CARTE;
}

// After a change of size through the system: the size read again.
void Resynchronise(stFichierProjete& F)
{
    struct stat Etat
    {
    };
    if (fstat(F.nDescripteur, &Etat) == 0)
        F.nTaille = Etat.st_size;
    else
        F.nTaille = 0; // every page then goes through the system
}

void Demappe(stFichierProjete& F)
{
    if (F.pCarte != nullptr)
        munmap(F.pCarte, static_cast<size_t>(TAILLE_CARTE));
    if (F.nDescripteur >= 0)
        close(F.nDescripteur);
    F.pCarte = nullptr;
    F.nDescripteur = -1;
}

int nFerme(sqlite3_file* p)
{
    // The system's file first: closing another descriptor of the file while its locks are held
    // would drop them.
    const int n = pReel(p)->pMethods->xClose(pReel(p));
    Demappe(*pProjete(p));
    return n;
}

int nLit(sqlite3_file* p, void* pTampon, int nOctets, sqlite3_int64 nPosition)
{
    const stFichierProjete& F = *pProjete(p);
    if (!bDansCarte(F, nOctets, nPosition))
        return F.pReel->pMethods->xRead(F.pReel, pTampon, nOctets, nPosition);
    std::memcpy(pTampon, F.pCarte + nPosition, static_cast<size_t>(nOctets));
    return SQLITE_OK;
}

// The file grown by whole pieces to hold nVoulue bytes, its blocks allocated; false when the system
// refuses (the size is then unchanged).
bool bAgrandit(stFichierProjete& F, sqlite3_int64 nVoulue)
{
    const sqlite3_int64 nTaille = (nVoulue + TAILLE_MORCEAU - 1) / TAILLE_MORCEAU * TAILLE_MORCEAU;
    if (posix_fallocate(F.nDescripteur, F.nTaille, nTaille - F.nTaille) != 0)
        return false;
    Resynchronise(F);
    return true;
}

int nEcrit(sqlite3_file* p, const void* pTampon, int nOctets, sqlite3_int64 nPosition)
{
    stFichierProjete& F = *pProjete(p);
    // The log is written past its end frame after frame: it grows ahead, by pieces.
    if (F.pCarte != nullptr && nPosition >= 0 && nOctets >= 0 && nPosition + nOctets > F.nTaille &&
        nPosition + nOctets <= TAILLE_CARTE)
        bAgrandit(F, nPosition + nOctets);
    if (bDansCarte(F, nOctets, nPosition))
    {
        std::memcpy(F.pCarte + nPosition, pTampon, static_cast<size_t>(nOctets));
        return SQLITE_OK;
    }
    const int n = F.pReel->pMethods->xWrite(F.pReel, pTampon, nOctets, nPosition);
    Resynchronise(F);
    return n;
}

int nTronque(sqlite3_file* p, sqlite3_int64 nTaille)
{
    const int n = pReel(p)->pMethods->xTruncate(pReel(p), nTaille);
    Resynchronise(*pProjete(p));
    return n;
}

int nSynchronise(sqlite3_file* p, int nOptions)
{
    return pReel(p)->pMethods->xSync(pReel(p), nOptions);
}

// SQLite asks the size at the start of every read transaction whose log holds no page: the size
// kept in step answers, without a call. It is read again when the first lock is taken, after
// which no other process changes the file.
int nTailleFichier(sqlite3_file* p, sqlite3_int64* pnTaille)
{
    const stFichierProjete& F = *pProjete(p);
    if (F.pCarte == nullptr)
        return F.pReel->pMethods->xFileSize(F.pReel, pnTaille);
    // As the system's file system answers: a file of one byte is an empty one it began.
    *pnTaille = F.nTaille == 1 ? 0 : F.nTaille;
    return SQLITE_OK;
}

int nVerrouille(sqlite3_file* p, int nNiveau)
{
    stFichierProjete& F = *pProjete(p);
    const int n = F.pReel->pMethods->xLock(F.pReel, nNiveau);
    if (n == SQLITE_OK && nNiveau == SQLITE_LOCK_SHARED && F.pCarte != nullptr)
        Resynchronise(F);
    return n;
}

int nDeverrouille(sqlite3_file* p, int nNiveau)
{
    return pReel(p)->pMethods->xUnlock(pReel(p), nNiveau);
}

int nVerrouReserve(sqlite3_file* p, int* pbReserve)
{
    return pReel(p)->pMethods->xCheckReservedLock(pReel(p), pbReserve);
}

int nControle(sqlite3_file* p, int nOperation, void* pArgument)
{
    stFichierProjete& F = *pProjete(p);
    if (nOperation == SQLITE_FCNTL_SIZE_HINT && F.pCarte != nullptr && pArgument != nullptr)
    {
        // SQLite gives the size before each commit that adds pages: the file grows by whole
        // pieces, its blocks allocated, and nothing is asked of the system within the file.
        const sqlite3_int64 nVoulue = *static_cast<const sqlite3_int64*>(pArgument);
        if (nVoulue <= F.nTaille || bAgrandit(F, nVoulue))
            return SQLITE_OK;
    }
    const int n = F.pReel->pMethods->xFileControl(F.pReel, nOperation, pArgument);
    // A size hint may grow the file.
    if (nOperation == SQLITE_FCNTL_SIZE_HINT || nOperation == SQLITE_FCNTL_CHUNK_SIZE)
        Resynchronise(F);
    return n;
}

int nTailleSecteur(sqlite3_file* p)
{
    return pReel(p)->pMethods->xSectorSize(pReel(p));
}

int nCaracteristiques(sqlite3_file* p)
{
    return pReel(p)->pMethods->xDeviceCharacteristics(pReel(p));
}

// The database is opened in exclusive mode: shared memory and SQLite's own mapping are not
// used, but asked for they answer as the system's file would.
int nCarteShm(sqlite3_file* p, int nRegion, int nTaille, int bEtend, void volatile** pp)
{
    return pReel(p)->pMethods->xShmMap(pReel(p), nRegion, nTaille, bEtend, pp);
}
int nVerrouShm(sqlite3_file* p, int nDecalage, int n, int nOptions)
{
    return pReel(p)->pMethods->xShmLock(pReel(p), nDecalage, n, nOptions);
}
void BarriereShm(sqlite3_file* p)
{
    pReel(p)->pMethods->xShmBarrier(pReel(p));
}
int nDemappeShm(sqlite3_file* p, int bSupprime)
{
    return pReel(p)->pMethods->xShmUnmap(pReel(p), bSupprime);
}
int nPrendPage(sqlite3_file* p, sqlite3_int64 nPosition, int nOctets, void** pp)
{
    return pReel(p)->pMethods->xFetch(pReel(p), nPosition, nOctets, pp);
}
int nRendPage(sqlite3_file* p, sqlite3_int64 nPosition, void* pPage)
{
    return pReel(p)->pMethods->xUnfetch(pReel(p), nPosition, pPage);
}

const sqlite3_io_methods g_Methodes = {3,
                                       nFerme,
                                       nLit,
                                       nEcrit,
                                       nTronque,
                                       nSynchronise,
                                       nTailleFichier,
                                       nVerrouille,
                                       nDeverrouille,
                                       nVerrouReserve,
                                       nControle,
                                       nTailleSecteur,
                                       nCaracteristiques,
                                       nCarteShm,
                                       nVerrouShm,
                                       BarriereShm,
                                       nDemappeShm,
                                       nPrendPage,
                                       nRendPage};

int nOuvre(sqlite3_vfs*, sqlite3_filename pszNom, sqlite3_file* pFichier, int nOptions,
           int* pnSortie)
{
    const bool bProjete = (nOptions & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL)) != 0 &&
                          (nOptions & SQLITE_OPEN_READWRITE) != 0 && pszNom != nullptr;
    if (!bProjete)
        return g_pSysteme->xOpen(g_pSysteme, pszNom, pFichier, nOptions, pnSortie);
    stFichierProjete& F = *pProjete(pFichier);
    F.Base.pMethods = nullptr;
    F.pReel = reinterpret_cast<sqlite3_file*>(reinterpret_cast<uint8_t*>(pFichier) + DECALAGE_REEL);
    F.pReel->pMethods = nullptr;
    F.nDescripteur = -1;
    F.pCarte = nullptr;
    F.nTaille = 0;
    const int n = g_pSysteme->xOpen(g_pSysteme, pszNom, F.pReel, nOptions, pnSortie);
    if (n != SQLITE_OK || F.pReel->pMethods == nullptr || F.pReel->pMethods->iVersion < 3)
    {
        if (F.pReel->pMethods != nullptr)
            F.pReel->pMethods->xClose(F.pReel);
        return n != SQLITE_OK ? n : SQLITE_CANTOPEN;
    }
    F.Base.pMethods = &g_Methodes;
    // Without a mapping every page goes through the system's file.
    F.nDescripteur = open(pszNom, O_RDWR | O_CLOEXEC);
    if (F.nDescripteur < 0)
        return SQLITE_OK;
    void* pCarte = mmap(nullptr, static_cast<size_t>(TAILLE_CARTE), PROT_READ | PROT_WRITE,
                        MAP_SHARED, F.nDescripteur, 0);
    if (pCarte == MAP_FAILED)
    {
        Demappe(F);
        return SQLITE_OK;
    }
    F.pCarte = static_cast<uint8_t*>(pCarte);
    int nMorceau = TAILLE_MORCEAU;
    F.pReel->pMethods->xFileControl(F.pReel, SQLITE_FCNTL_CHUNK_SIZE, &nMorceau);
    Resynchronise(F);
    return SQLITE_OK;
}

sqlite3_vfs g_Projete;

bool bEnregistre()
{
    g_pSysteme = sqlite3_vfs_find(nullptr);
    if (g_pSysteme == nullptr)
        return false;
    g_Projete = *g_pSysteme;
    g_Projete.pNext = nullptr;
    g_Projete.szOsFile = static_cast<int>(DECALAGE_REEL) + g_pSysteme->szOsFile;
    g_Projete.zName = "qz-projete";
    g_Projete.xOpen = nOuvre;
    return sqlite3_vfs_register(&g_Projete, 0) == SQLITE_OK;
}
} // namespace

const char* pszStockageProjete()
{
    static const bool bEnregistree = bEnregistre();
    return bEnregistree ? g_Projete.zName : nullptr;
}

} // namespace hote
