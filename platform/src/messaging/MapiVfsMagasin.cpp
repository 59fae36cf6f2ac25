// The file layer the store files are opened through: the system's own, with one seam for tests
// at each sync of a store's write-ahead log, where a commit's frames are written and not yet
// answered (the point a kill leaves a commit that later openers may still find whole).
#include "MapiInterne.h"
#include "platform/Testing.h"

#include <atomic>
#include <mutex>

#include <sqlite3.h>

namespace
{
// Read at each log sync from any thread, and set by PlatformMapiSynchroLog. It is atomic so both
// can happen at once.
std::atomic<PFN_MILIEU_ECRITURE> gpfnSynchroLog{nullptr};

// A file of the layer: the system's file follows this header, aligned for it.
struct stFichierVfs
{
    // First member, so the sqlite3_file pointer SQLite passes to each method is also this header.
    sqlite3_file Base;
    // Set at open for write-ahead log files, which are the only files whose sync calls the seam.
    bool bLog;
};
// The header rounded up to a multiple of 16 bytes, so a 24-byte header takes 32. The system's file
// starts at that offset, inside the szOsFile bytes SQLite allocates for each file.
constexpr int TETE_FICHIER = static_cast<int>((sizeof(stFichierVfs) + 15) / 16 * 16);

sqlite3_file* pReel(sqlite3_file* p)
{
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<unsigned char*>(p) + TETE_FICHIER);
}

sqlite3_vfs* pSysteme(sqlite3_vfs* p)
{
    // pAppData holds the default VFS found when the layer was registered.
    return static_cast<sqlite3_vfs*>(p->pAppData);
}

int nFerme(sqlite3_file* p)
{
    return pReel(p)->pMethods->xClose(pReel(p));
}
int nLit(sqlite3_file* p, void* pOctets, int n, sqlite3_int64 nPosition)
{
    return pReel(p)->pMethods->xRead(pReel(p), pOctets, n, nPosition);
}
int nEcrit(sqlite3_file* p, const void* pOctets, int n, sqlite3_int64 nPosition)
{
    return pReel(p)->pMethods->xWrite(pReel(p), pOctets, n, nPosition);
}
int nTronque(sqlite3_file* p, sqlite3_int64 n)
{
    return pReel(p)->pMethods->xTruncate(pReel(p), n);
}
int nSynchronise(sqlite3_file* p, int nDrapeaux)
{
    // The seam runs before the real sync, while the commit's frames are written but not yet
    // synced.
    if (reinterpret_cast<stFichierVfs*>(p)->bLog)
    {
        if (const PFN_MILIEU_ECRITURE pfn = gpfnSynchroLog.load())
            pfn();
    }
    return pReel(p)->pMethods->xSync(pReel(p), nDrapeaux);
}
int nTaille(sqlite3_file* p, sqlite3_int64* pn)
{
    return pReel(p)->pMethods->xFileSize(pReel(p), pn);
}
int nVerrouille(sqlite3_file* p, int n)
{
    return pReel(p)->pMethods->xLock(pReel(p), n);
}
int nDeverrouille(sqlite3_file* p, int n)
{
    return pReel(p)->pMethods->xUnlock(pReel(p), n);
}
int nReserve(sqlite3_file* p, int* pn)
{
    return pReel(p)->pMethods->xCheckReservedLock(pReel(p), pn);
}
int nControle(sqlite3_file* p, int n, void* pArgument)
{
    return pReel(p)->pMethods->xFileControl(pReel(p), n, pArgument);
}
int nSecteur(sqlite3_file* p)
{
    return pReel(p)->pMethods->xSectorSize(pReel(p));
}
int nCaracteristiques(sqlite3_file* p)
{
    return pReel(p)->pMethods->xDeviceCharacteristics(pReel(p));
}
int nPartage(sqlite3_file* p, int nRegion, int nTaille, int bEtend, void volatile** pp)
{
    return pReel(p)->pMethods->xShmMap(pReel(p), nRegion, nTaille, bEtend, pp);
}
int nVerrouPartage(sqlite3_file* p, int nDebut, int n, int nDrapeaux)
{
    return pReel(p)->pMethods->xShmLock(pReel(p), nDebut, n, nDrapeaux);
}
void Barriere(sqlite3_file* p)
{
    pReel(p)->pMethods->xShmBarrier(pReel(p));
}
int nFinPartage(sqlite3_file* p, int bSupprime)
{
    return pReel(p)->pMethods->xShmUnmap(pReel(p), bSupprime);
}
int nPrend(sqlite3_file* p, sqlite3_int64 nPosition, int n, void** pp)
{
    // A system file below version 3 has no memory mapping. A null page tells SQLite to read
    // through xRead instead.
    if (pReel(p)->pMethods->iVersion < 3)
    {
        *pp = nullptr;
        return SQLITE_OK;
    }
    return pReel(p)->pMethods->xFetch(pReel(p), nPosition, n, pp);
}
int nRend(sqlite3_file* p, sqlite3_int64 nPosition, void* pOctets)
{
    return pReel(p)->pMethods->iVersion < 3
               ? SQLITE_OK
               : pReel(p)->pMethods->xUnfetch(pReel(p), nPosition, pOctets);
}

// Version 3 methods that forward each call to the system's file; only the sync adds anything.
const sqlite3_io_methods gMethodes = {
    3,
    nFerme,
    nLit,
    nEcrit,
    nTronque,
    nSynchronise,
    nTaille,
    nVerrouille,
    nDeverrouille,
    nReserve,
    nControle,
    nSecteur,
    nCaracteristiques,
    nPartage,
    nVerrouPartage,
    Barriere,
    nFinPartage,
    nPrend,
    nRend,
};

int nOuvre(sqlite3_vfs* pVfs, const char* pszNom, sqlite3_file* p, int nDrapeaux, int* pnSortie)
{
    auto* pFichier = reinterpret_cast<stFichierVfs*>(p);
    // Set before the real open, from the flag SQLite passes when it opens a log file.
    pFichier->bLog = (nDrapeaux & SQLITE_OPEN_WAL) != 0;
    sqlite3_file* pSysteme_ = pReel(p);
    // Cleared first, so that after the system's xOpen returns it shows whether that call set
    // methods.
    pSysteme_->pMethods = nullptr;
    const int nCode = pSysteme(pVfs)->xOpen(pSysteme(pVfs), pszNom, pSysteme_, nDrapeaux, pnSortie);
    // Closed through the layer whenever the system's file has its methods, even after a failure.
    p->pMethods = pSysteme_->pMethods != nullptr ? &gMethodes : nullptr;
    return nCode;
}
int nSupprime(sqlite3_vfs* p, const char* pszNom, int bSynchro)
{
    return pSysteme(p)->xDelete(pSysteme(p), pszNom, bSynchro);
}
int nAcces(sqlite3_vfs* p, const char* pszNom, int nDrapeaux, int* pn)
{
    return pSysteme(p)->xAccess(pSysteme(p), pszNom, nDrapeaux, pn);
}
int nCheminComplet(sqlite3_vfs* p, const char* pszNom, int n, char* pszSortie)
{
    return pSysteme(p)->xFullPathname(pSysteme(p), pszNom, n, pszSortie);
}
void* pOuvreBibliotheque(sqlite3_vfs* p, const char* pszNom)
{
    return pSysteme(p)->xDlOpen(pSysteme(p), pszNom);
}
void ErreurBibliotheque(sqlite3_vfs* p, int n, char* psz)
{
    pSysteme(p)->xDlError(pSysteme(p), n, psz);
}
void (*pSymbole(sqlite3_vfs* p, void* pBibliotheque, const char* pszNom))()
{
    return pSysteme(p)->xDlSym(pSysteme(p), pBibliotheque, pszNom);
}
void FermeBibliotheque(sqlite3_vfs* p, void* pBibliotheque)
{
    pSysteme(p)->xDlClose(pSysteme(p), pBibliotheque);
}
int nAlea(sqlite3_vfs* p, int n, char* psz)
{
    return pSysteme(p)->xRandomness(pSysteme(p), n, psz);
}
int nDort(sqlite3_vfs* p, int n)
{
    return pSysteme(p)->xSleep(pSysteme(p), n);
}
int nHeure(sqlite3_vfs* p, double* pHeure)
{
    return pSysteme(p)->xCurrentTime(pSysteme(p), pHeure);
}
int nDerniereErreur(sqlite3_vfs* p, int n, char* psz)
{
    return pSysteme(p)->xGetLastError(pSysteme(p), n, psz);
}
int nHeure64(sqlite3_vfs* p, sqlite3_int64* pn)
{
    return pSysteme(p)->xCurrentTimeInt64(pSysteme(p), pn);
}
} // namespace

// Registers the layer once, not as the default, so only openers that name it use it. A system VFS
// of version 2 or more is needed, because the layer forwards xCurrentTimeInt64. Returns the name
// to open with, or null, which makes SQLite use its default.
const char* pszVfsMagasin()
{
    // Static because SQLite keeps a pointer to it for as long as it stays registered.
    static sqlite3_vfs Vfs{};
    static bool bPret = false;
    static std::once_flag Une;
    std::call_once(Une, [] {
        sqlite3_vfs* pSysteme_ = sqlite3_vfs_find(nullptr);
        if (pSysteme_ == nullptr || pSysteme_->iVersion < 2)
            return;
        Vfs.iVersion = 2;
        // SQLite allocates this many bytes per file: the header, then the system's own file.
        Vfs.szOsFile = TETE_FICHIER + pSysteme_->szOsFile;
        Vfs.mxPathname = pSysteme_->mxPathname;
        Vfs.zName = "qz-magasin";
        Vfs.pAppData = pSysteme_;
        Vfs.xOpen = nOuvre;
        Vfs.xDelete = nSupprime;
        Vfs.xAccess = nAcces;
        Vfs.xFullPathname = nCheminComplet;
        Vfs.xDlOpen = pOuvreBibliotheque;
        Vfs.xDlError = ErreurBibliotheque;
        Vfs.xDlSym = pSymbole;
        Vfs.xDlClose = FermeBibliotheque;
        Vfs.xRandomness = nAlea;
        Vfs.xSleep = nDort;
        Vfs.xCurrentTime = nHeure;
        Vfs.xGetLastError = nDerniereErreur;
        Vfs.xCurrentTimeInt64 = nHeure64;
        bPret = sqlite3_vfs_register(&Vfs, 0) == SQLITE_OK;
    });
    // Without the layer, the system's own (the seam is then never called).
    return bPret ? Vfs.zName : nullptr;
}

void PlatformMapiSynchroLog(PFN_MILIEU_ECRITURE pfn)
{
    // A null pointer removes the seam. The change is seen at the next log sync.
    gpfnSynchroLog = pfn;
}
