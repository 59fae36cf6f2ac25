// Files of the device: handles over native file descriptors below the device root. The device
// keeps a read-only attribute that holds even for a privileged user, so the layer checks it
// itself (it lives in the owner's write permission bit) rather than trusting the system.
#include "platform/File.h"
#include "FichierInterne.h"
#include "Interne.h"
#include "ObjetNoyau.h"
#include "platform/DeviceRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace
{
// An open file: the descriptor goes with the last handle.
class CXFichierOuvert : public CXObjetNoyau
{
public:
    // Runs when the last shared owner lets go, so a descriptor stays open while any copy of the
    // object is still in use. The check on -1 covers an object built without a descriptor.
    ~CXFichierOuvert() override
    {
        if (fd >= 0)
        {
            close(fd);
        }
    }

    // Native descriptor, opened read-write when the system allows it and read-only otherwise. The
    // two flags below come from the access the caller asked for, not from the descriptor's mode,
    // and they alone decide what reads, writes, truncation and time changes may do.
    int fd = -1;
    bool bLecture = false;
    bool bEcriture = false;
};

std::shared_ptr<CXFichierOuvert> TrouveFichier(HANDLE h)
{
    return PlatformObjetHandle<CXFichierOuvert>(h);
}

// Folders never count as read-only. A file does when only its owner write bit is clear, whatever
// the group and other bits say: mode 0466 is read-only, mode 0244 is not.
bool EstLectureSeule(const struct stat& etat)
{
    return !S_ISDIR(etat.st_mode) && (etat.st_mode & S_IWUSR) == 0;
}

constexpr uint64_t gnEcartEpoques = 11644473600ULL; // seconds from 1601 to 1970
constexpr uint64_t gnTicksParSeconde = 10000000ULL;

// Counts 100-nanosecond ticks from 1601, with any remainder below 100 ns dropped. For example,
// tv_sec 0 and tv_nsec 150 gives 11644473600 × 10000000 + 1 = 116444736000000001 ticks, which is
// split into low and high 32-bit halves.
FILETIME VersFiletime(const struct timespec& t)
{
    const uint64_t n = (static_cast<uint64_t>(t.tv_sec) + gnEcartEpoques) * gnTicksParSeconde +
                       static_cast<uint64_t>(t.tv_nsec) / 100;
    return {static_cast<DWORD>(n), static_cast<DWORD>(n >> 32)};
}

uint64_t Ticks(const FILETIME& t)
{
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Inverse of VersFiletime. 116444736000000005 ticks gives tv_sec 0 and tv_nsec 500. A time before
// 1970 gives a negative tv_sec.
struct timespec VersTimespec(const FILETIME& t)
{
    const uint64_t n = Ticks(t);
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(n / gnTicksParSeconde) - static_cast<time_t>(gnEcartEpoques);
    ts.tv_nsec = static_cast<long>(n % gnTicksParSeconde) * 100;
    return ts;
}

HANDLE EchecHandle(DWORD nErreur)
{
    SetLastError(nErreur);
    return INVALID_HANDLE_VALUE;
}
} // namespace

// Only the errno values listed here have a fixed device error. Any other value, EIO for instance,
// becomes the caller's nDefaut, so each operation picks the fallback that suits it.
DWORD PlatformErreurErrno(int nErrno, DWORD nDefaut)
{
    switch (nErrno)
    {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return nDefaut;
    }
}

bool PlatformNatifFichier(LPCWSTR pszNom, std::string& sNatif)
{
    if (pszNom == nullptr)
    {
        return Echec(ERROR_INVALID_PARAMETER, false);
    }
    // Checks every character before any translation. A control character or any of * ? < > | " :
    // rejects the whole name, so "a:b" and "x*.txt" both fail here. Backslash and slash pass
    // through as separators.
    for (const char16_t* p = pszNom; *p != 0; ++p)
    {
        if (*p < 32 ||
            (*p != 0 && std::u16string_view(u"*?<>|\":").find(*p) != std::u16string_view::npos))
        {
            return Echec(ERROR_INVALID_NAME, false);
        }
    }
    sNatif = PlatformCheminNatif(pszNom);
    return sNatif.empty() ? Echec(ERROR_PATH_NOT_FOUND, false) : true;
}

// Looks only at the parent folder: for "/r/a/b.txt" it stats "/r/a". If that is missing or not a
// folder, the result is ERROR_PATH_NOT_FOUND. A path with no slash, or only a leading one, skips
// the check and gets ERROR_FILE_NOT_FOUND.
DWORD PlatformErreurAbsent(const std::string& sNatif)
{
    const size_t nSeparateur = sNatif.rfind('/');
    struct stat etat;
    if (nSeparateur != std::string::npos && nSeparateur > 0 &&
        (stat(sNatif.substr(0, nSeparateur).c_str(), &etat) != 0 || !S_ISDIR(etat.st_mode)))
    {
        return ERROR_PATH_NOT_FOUND;
    }
    return ERROR_FILE_NOT_FOUND;
}

// Keeps reading until n bytes arrive or the file ends, and retries on EINTR so a signal cannot cut
// a read short. When a later read fails, nLus still counts the bytes already gathered. The fault
// switch makes it fail before reading anything.
bool PlatformLitFd(int fd, void* pTampon, size_t n, size_t& nLus)
{
    nLus = 0;
    if (PlatformPanne(PANNE_LECTURE))
    {
        return false;
    }
    auto* p = static_cast<unsigned char*>(pTampon);
    while (nLus < n)
    {
        const ssize_t r = read(fd, p + nLus, n - nLus);
        if (r < 0 && errno == EINTR)
        {
            continue;
        }
        if (r < 0)
        {
            return Echec(PlatformErreurErrno(errno, ERROR_READ_FAULT), false);
        }
        if (r == 0)
        {
            break;
        }
        nLus += static_cast<size_t>(r);
    }
    return true;
}

// Like PlatformLitFd, but a write that stores nothing is taken as a full disk, which keeps the
// loop from spinning forever.
bool PlatformEcritFd(int fd, const void* pTampon, size_t n, size_t& nEcrits)
{
    nEcrits = 0;
    if (PlatformPanne(PANNE_ECRITURE))
    {
        return false;
    }
    const auto* p = static_cast<const unsigned char*>(pTampon);
    while (nEcrits < n)
    {
        const ssize_t r = write(fd, p + nEcrits, n - nEcrits);
        if (r < 0 && errno == EINTR)
        {
            continue;
        }
        if (r <= 0)
        {
            return Echec(r < 0 ? PlatformErreurErrno(errno, ERROR_WRITE_FAULT) : ERROR_DISK_FULL,
                         false);
        }
        nEcrits += static_cast<size_t>(r);
    }
    return true;
}

// Ignores sharing, security, flags and template. It checks the name, then the creation mode, then
// the existing entry, and only then opens. Every refusal before the open leaves the disk
// untouched.
HANDLE CreateFileW(LPCWSTR pszNom, DWORD nAcces, DWORD /*nPartage*/, LPVOID /*pSecurite*/,
                   DWORD nCreation, DWORD /*nDrapeaux*/, HANDLE /*hModele*/)
{
    std::string sNatif;
    if (!PlatformNatifFichier(pszNom, sNatif))
    {
        return INVALID_HANDLE_VALUE;
    }
    // The creation modes are treated as one contiguous range of values; anything outside it is
    // refused.
    if (nCreation < CREATE_NEW || nCreation > TRUNCATE_EXISTING)
    {
        return EchecHandle(ERROR_INVALID_PARAMETER);
    }
    const bool bEcriture = (nAcces & GENERIC_WRITE) != 0;
    struct stat etat;
    // stat follows a symbolic link, but the open below uses O_NOFOLLOW. A link therefore passes
    // these checks and then fails in open with ELOOP, which maps to ERROR_PATH_NOT_FOUND.
    const bool bExiste = stat(sNatif.c_str(), &etat) == 0;
    if (bExiste)
    {
        if (S_ISDIR(etat.st_mode) ||
            ((bEcriture || nCreation == CREATE_ALWAYS || nCreation == TRUNCATE_EXISTING) &&
             EstLectureSeule(etat)))
        {
            return EchecHandle(ERROR_ACCESS_DENIED);
        }
        if (nCreation == CREATE_NEW)
        {
            return EchecHandle(ERROR_FILE_EXISTS);
        }
    }
    else if (nCreation == OPEN_EXISTING || nCreation == TRUNCATE_EXISTING)
    {
        return EchecHandle(PlatformErreurAbsent(sNatif));
    }
    // Truncation needs write access even when the file was found.
    if (nCreation == TRUNCATE_EXISTING && !bEcriture)
    {
        return EchecHandle(ERROR_ACCESS_DENIED);
    }
    int nDrapeaux = O_CLOEXEC | O_NOFOLLOW;
    // The layer needs a descriptor it can always read for its own checks; access is enforced on
    // the handle.
    nDrapeaux |= O_RDWR;
    // With O_EXCL, a file created by someone else between the stat and the open makes open fail
    // with EEXIST, reported as ERROR_ALREADY_EXISTS, instead of being reused silently.
    if (!bExiste)
    {
        nDrapeaux |= O_CREAT | O_EXCL;
    }
    // OPEN_ALWAYS and OPEN_EXISTING keep the file's content; only the two truncating modes empty
    // it.
    if (bExiste && (nCreation == CREATE_ALWAYS || nCreation == TRUNCATE_EXISTING))
    {
        nDrapeaux |= O_TRUNC;
    }
    int fd = open(sNatif.c_str(), nDrapeaux, 0666);
    // The read-only retry happens only for read access without CREATE_ALWAYS. Because
    // TRUNCATE_EXISTING without write access was already refused, this fallback never needs
    // O_TRUNC or O_CREAT.
    if (fd < 0 && bExiste && (errno == EACCES || errno == EPERM || errno == ETXTBSY) &&
        !bEcriture && nCreation != CREATE_ALWAYS)
    {
        // A read-only file for an unprivileged user, or a program running (a program reads its
        // own file).
        fd = open(sNatif.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    // errno here comes from the last open attempted. ENOENT gets the parent-folder check to choose
    // between the two not-found errors.
    if (fd < 0)
    {
        return EchecHandle(errno == ENOENT ? PlatformErreurAbsent(sNatif)
                                           : PlatformErreurErrno(errno, ERROR_ACCESS_DENIED));
    }
    std::shared_ptr<CXFichierOuvert> pFichier;
    try
    {
        // If allocation throws, the descriptor is not yet owned by any object, so it is closed by
        // hand.
        pFichier = std::make_shared<CXFichierOuvert>();
    }
    catch (...)
    {
        close(fd);
        return EchecHandle(ERROR_NOT_ENOUGH_MEMORY);
    }
    pFichier->fd = fd;
    pFichier->bLecture = (nAcces & GENERIC_READ) != 0;
    pFichier->bEcriture = bEcriture;
    HANDLE h = PlatformNouveauHandle(std::move(pFichier));
    if (h == nullptr)
    {
        return INVALID_HANDLE_VALUE;
    }
    // On success, ERROR_ALREADY_EXISTS tells a CREATE_ALWAYS or OPEN_ALWAYS caller that an
    // existing file was opened (and, for CREATE_ALWAYS, emptied) rather than created.
    SetLastError(bExiste && (nCreation == CREATE_ALWAYS || nCreation == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    return h;
}

namespace
{
// One read or write through a handle: the count place is required and always set.
BOOL Transfert(HANDLE hFichier, void* pTampon, DWORD n, DWORD* pnFaits, bool bEcriture)
{
    // The count pointer is checked before the handle, so a null count reports
    // ERROR_INVALID_PARAMETER even for a bad handle. After that check the count is zeroed, and
    // every later failure leaves it at 0. The count never exceeds n, so casting it back to DWORD
    // is exact. A read that reaches the end of the file returns TRUE with a short count, or 0 when
    // the pointer is already at the end.
    const std::shared_ptr<CXFichierOuvert> pFichier = TrouveFichier(hFichier);
    if (pnFaits == nullptr || (pTampon == nullptr && n != 0))
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    *pnFaits = 0;
    if (pFichier == nullptr)
    {
        return Echec(ERROR_INVALID_HANDLE, FALSE);
    }
    if (!(bEcriture ? pFichier->bEcriture : pFichier->bLecture))
    {
        return Echec(ERROR_ACCESS_DENIED, FALSE);
    }
    size_t nFaits = 0;
    const bool bSucces = bEcriture ? PlatformEcritFd(pFichier->fd, pTampon, n, nFaits)
                                   : PlatformLitFd(pFichier->fd, pTampon, n, nFaits);
    *pnFaits = static_cast<DWORD>(nFaits);
    return bSucces ? TRUE : FALSE;
}
} // namespace

// Always synchronous, at the handle's current file position; the overlapped argument is ignored.
BOOL ReadFile(HANDLE hFichier, LPVOID pTampon, DWORD n, DWORD* pnLus, LPVOID /*pRecouvrement*/)
{
    return Transfert(hFichier, pTampon, n, pnLus, false);
}

BOOL WriteFile(HANDLE hFichier, LPCVOID pTampon, DWORD n, DWORD* pnEcrits, LPVOID /*pRecouvrement*/)
{
    // The buffer is only read.
    return Transfert(hFichier, const_cast<void*>(pTampon), n, pnEcrits, true);
}

DWORD SetFilePointer(HANDLE hFichier, LONG nDistance, LONG* pnHaut, DWORD nMethode)
{
    const std::shared_ptr<CXFichierOuvert> pFichier = TrouveFichier(hFichier);
    if (pFichier == nullptr)
    {
        return Echec(ERROR_INVALID_HANDLE, INVALID_SET_FILE_POINTER);
    }
    // With a high half, the two halves form one signed 64-bit distance: *pnHaut 1 with nDistance 0
    // moves 4294967296 bytes, and *pnHaut -1 with nDistance -10 moves back 10. Without it,
    // nDistance alone is sign-extended.
    const int64_t nDeplacement =
        pnHaut != nullptr
            ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*pnHaut)) << 32) |
                                   static_cast<uint32_t>(nDistance))
            : nDistance;
    // The base is 0 for FILE_BEGIN, the current offset for FILE_CURRENT, or the size for FILE_END.
    // A failed lseek or fstat leaves -1 and ends in ERROR_GEN_FAILURE.
    int64_t nBase = 0;
    if (nMethode == FILE_CURRENT)
    {
        nBase = lseek(pFichier->fd, 0, SEEK_CUR);
    }
    else if (nMethode == FILE_END)
    {
        struct stat etat;
        nBase = fstat(pFichier->fd, &etat) == 0 ? etat.st_size : -1;
    }
    else if (nMethode != FILE_BEGIN)
    {
        return Echec(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
    }
    if (nBase < 0)
    {
        return Echec(ERROR_GEN_FAILURE, INVALID_SET_FILE_POINTER);
    }
    // A target before the start is refused and the position is left where it was. For example,
    // base 100 and distance -150 would give -50. A sum past INT64_MAX reports the same error.
    if ((nDeplacement < 0 && nBase + nDeplacement < 0) ||
        (nDeplacement > 0 && nBase > INT64_MAX - nDeplacement))
    {
        return Echec(ERROR_NEGATIVE_SEEK, INVALID_SET_FILE_POINTER);
    }
    // The position may go past the end; the file only grows when something is written there or
    // SetEndOfFile is called.
    const off_t nPosition = lseek(pFichier->fd, static_cast<off_t>(nBase + nDeplacement), SEEK_SET);
    if (nPosition < 0)
    {
        return Echec(PlatformErreurErrno(errno, ERROR_INVALID_PARAMETER), INVALID_SET_FILE_POINTER);
    }
    // Position 0x100000010 returns 16 with *pnHaut set to 1. Setting ERROR_SUCCESS lets a caller
    // tell a real low half equal to INVALID_SET_FILE_POINTER from a failure.
    if (pnHaut != nullptr)
    {
        *pnHaut = static_cast<LONG>(static_cast<uint64_t>(nPosition) >> 32);
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(nPosition);
}

BOOL SetEndOfFile(HANDLE hFichier)
{
    const std::shared_ptr<CXFichierOuvert> pFichier = TrouveFichier(hFichier);
    if (pFichier == nullptr)
    {
        return Echec(ERROR_INVALID_HANDLE, FALSE);
    }
    if (!pFichier->bEcriture)
    {
        return Echec(ERROR_ACCESS_DENIED, FALSE);
    }
    if (PlatformPanne(PANNE_ECRITURE))
    {
        return FALSE;
    }
    // Cuts or extends the file to the current position. Growing fills the new part with zeros, and
    // the position itself stays unchanged.
    const off_t nPosition = lseek(pFichier->fd, 0, SEEK_CUR);
    if (nPosition < 0 || ftruncate(pFichier->fd, nPosition) != 0)
    {
        return Echec(PlatformErreurErrno(errno, ERROR_WRITE_FAULT), FALSE);
    }
    return TRUE;
}

// Needs no write access on the handle. Any fsync failure is reported as ERROR_WRITE_FAULT,
// whatever errno says.
BOOL FlushFileBuffers(HANDLE hFichier)
{
    const std::shared_ptr<CXFichierOuvert> pFichier = TrouveFichier(hFichier);
    if (pFichier == nullptr)
    {
        return Echec(ERROR_INVALID_HANDLE, FALSE);
    }
    if (PlatformPanne(PANNE_ECRITURE))
    {
        return FALSE;
    }
    return fsync(pFichier->fd) == 0 ? TRUE : Echec(ERROR_WRITE_FAULT, FALSE);
}

// An fstat failure is reported as a bad handle. ERROR_SUCCESS on success lets a caller tell a size
// whose low half is 0xFFFFFFFF from INVALID_FILE_SIZE.
DWORD GetFileSize(HANDLE hFichier, DWORD* pnHaut)
{
    const std::shared_ptr<CXFichierOuvert> pFichier = TrouveFichier(hFichier);
    struct stat etat;
    if (pFichier == nullptr || fstat(pFichier->fd, &etat) != 0)
    {
        return Echec(ERROR_INVALID_HANDLE, INVALID_FILE_SIZE);
    }
    const auto nTaille = static_cast<uint64_t>(etat.st_size);
    if (pnHaut != nullptr)
    {
        *pnHaut = static_cast<DWORD>(nTaille >> 32);
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(nTaille);
}

BOOL GetFileTime(HANDLE hFichier, FILETIME* pCreation, FILETIME* pAcces, FILETIME* pEcriture)
{
    const std::shared_ptr<CXFichierOuvert> pFichier = TrouveFichier(hFichier);
    struct stat etat;
    if (pFichier == nullptr || fstat(pFichier->fd, &etat) != 0)
    {
        return Echec(ERROR_INVALID_HANDLE, FALSE);
    }
    // The creation time comes from st_ctim, the last status change, so a chmod or rename moves it.
    if (pCreation != nullptr)
    {
        *pCreation = VersFiletime(etat.st_ctim);
    }
    if (pAcces != nullptr)
    {
        *pAcces = VersFiletime(etat.st_atim);
    }
    if (pEcriture != nullptr)
    {
        *pEcriture = VersFiletime(etat.st_mtim);
    }
    return TRUE;
}

BOOL SetFileTime(HANDLE hFichier, const FILETIME* /*pCreation*/, const FILETIME* pAcces,
                 const FILETIME* pEcriture)
{
    const std::shared_ptr<CXFichierOuvert> pFichier = TrouveFichier(hFichier);
    if (pFichier == nullptr)
    {
        return Echec(ERROR_INVALID_HANDLE, FALSE);
    }
    if (!pFichier->bEcriture)
    {
        return Echec(ERROR_ACCESS_DENIED, FALSE);
    }
    // UTIME_OMIT leaves a time untouched, so a null pointer keeps that time. With both null, the
    // call succeeds and changes nothing. The creation time cannot be set.
    struct timespec aTemps[2];
    aTemps[0].tv_nsec = UTIME_OMIT;
    aTemps[1].tv_nsec = UTIME_OMIT;
    if (pAcces != nullptr)
    {
        aTemps[0] = VersTimespec(*pAcces);
    }
    if (pEcriture != nullptr)
    {
        aTemps[1] = VersTimespec(*pEcriture);
    }
    return futimens(pFichier->fd, aTemps) == 0
               ? TRUE
               : Echec(PlatformErreurErrno(errno, ERROR_INVALID_PARAMETER), FALSE);
}

// Only three results: DIRECTORY, READONLY or NORMAL. A symbolic link is always NORMAL, whatever
// its mode.
DWORD PlatformAttributsEtat(const struct stat& etat)
{
    if (S_ISDIR(etat.st_mode))
    {
        return FILE_ATTRIBUTE_DIRECTORY;
    }
    return EstLectureSeule(etat) && !S_ISLNK(etat.st_mode) ? FILE_ATTRIBUTE_READONLY
                                                           : FILE_ATTRIBUTE_NORMAL;
}

bool PlatformEtatEntree(LPCWSTR pszNom, std::string& sNatif, struct stat& etat)
{
    if (!PlatformNatifFichier(pszNom, sNatif))
    {
        return false;
    }
    // lstat reports the link itself, never its target. Any lstat failure, not only a missing
    // entry, becomes one of the two not-found errors.
    return lstat(sNatif.c_str(), &etat) == 0 || Echec(PlatformErreurAbsent(sNatif), false);
}

DWORD GetFileAttributesW(LPCWSTR pszNom)
{
    std::string sNatif;
    struct stat etat;
    if (!PlatformEtatEntree(pszNom, sNatif, etat))
    {
        return INVALID_FILE_ATTRIBUTES;
    }
    return PlatformAttributsEtat(etat);
}

BOOL SetFileAttributesW(LPCWSTR pszNom, DWORD nAttributs)
{
    std::string sNatif;
    struct stat etat;
    if (!PlatformEtatEntree(pszNom, sNatif, etat))
    {
        return FALSE;
    }
    // Folders and links are accepted with no change and report success.
    if (S_ISDIR(etat.st_mode) || S_ISLNK(etat.st_mode))
    {
        return TRUE;
    }
    // Setting read-only clears all three write bits, and clearing it restores only the owner's:
    // 0664 becomes 0444, then 0644. Every attribute other than READONLY is ignored. The 07777 mask
    // drops the file-type bits before chmod.
    const mode_t nMode = (nAttributs & FILE_ATTRIBUTE_READONLY) != 0
                             ? etat.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)
                             : etat.st_mode | S_IWUSR;
    return chmod(sNatif.c_str(), nMode & 07777) == 0
               ? TRUE
               : Echec(PlatformErreurErrno(errno, ERROR_ACCESS_DENIED), FALSE);
}

BOOL DeleteFileW(LPCWSTR pszNom)
{
    std::string sNatif;
    struct stat etat;
    if (!PlatformEtatEntree(pszNom, sNatif, etat))
    {
        return FALSE;
    }
    // Read-only files and folders are refused; a link is removed even when its target is
    // read-only.
    if (S_ISDIR(etat.st_mode) || (!S_ISLNK(etat.st_mode) && EstLectureSeule(etat)))
    {
        return Echec(ERROR_ACCESS_DENIED, FALSE);
    }
    // A symbolic link goes, never what it points to.
    return unlink(sNatif.c_str()) == 0
               ? TRUE
               : Echec(PlatformErreurErrno(errno, ERROR_ACCESS_DENIED), FALSE);
}

BOOL CreateDirectoryW(LPCWSTR pszNom, LPVOID /*pSecurite*/)
{
    std::string sNatif;
    if (!PlatformNatifFichier(pszNom, sNatif))
    {
        return FALSE;
    }
    // An existing entry fails with EEXIST, which gives ERROR_ALREADY_EXISTS; a missing parent
    // gives ERROR_PATH_NOT_FOUND.
    if (mkdir(sNatif.c_str(), 0777) == 0)
    {
        return TRUE;
    }
    return Echec(errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                 : PlatformErreurErrno(errno, ERROR_ACCESS_DENIED),
                 FALSE);
}

BOOL RemoveDirectoryW(LPCWSTR pszNom)
{
    std::string sNatif;
    if (!PlatformNatifFichier(pszNom, sNatif))
    {
        return FALSE;
    }
    struct stat etat;
    // lstat makes a link to a folder count as a non-folder, giving ERROR_DIRECTORY. A folder that
    // still has entries fails in rmdir with ENOTEMPTY, reported as ERROR_DIR_NOT_EMPTY.
    if (lstat(sNatif.c_str(), &etat) != 0)
    {
        return Echec(ERROR_PATH_NOT_FOUND, FALSE);
    }
    if (!S_ISDIR(etat.st_mode))
    {
        return Echec(ERROR_DIRECTORY, FALSE);
    }
    // The device root is compared as a string with PlatformRacineDevice's result.
    if (sNatif == PlatformRacineDevice())
    {
        return Echec(ERROR_ACCESS_DENIED, FALSE);
    }
    return rmdir(sNatif.c_str()) == 0
               ? TRUE
               : Echec(PlatformErreurErrno(errno, ERROR_ACCESS_DENIED), FALSE);
}

BOOL GetDiskFreeSpaceExW(LPCWSTR pszDossier, ULARGE_INTEGER* pLibresAppelant,
                         ULARGE_INTEGER* pTotal, ULARGE_INTEGER* pLibres)
{
    // A null or empty folder means the device root.
    std::string sNatif = PlatformRacineDevice();
    if (pszDossier != nullptr && pszDossier[0] != 0 && !PlatformNatifFichier(pszDossier, sNatif))
    {
        return FALSE;
    }
    struct statvfs volume;
    if (statvfs(sNatif.c_str(), &volume) != 0)
    {
        return Echec(errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                     : PlatformErreurErrno(errno, ERROR_PATH_NOT_FOUND),
                     FALSE);
    }
    // Every count is in f_frsize units: 1000 blocks of 4096 bytes give 4096000. The caller's share
    // uses f_bavail, the blocks left to an unprivileged user, while the free total uses f_bfree.
    const uint64_t nBloc = volume.f_frsize;
    if (pLibresAppelant != nullptr)
    {
        pLibresAppelant->QuadPart = nBloc * volume.f_bavail;
    }
    if (pTotal != nullptr)
    {
        pTotal->QuadPart = nBloc * volume.f_blocks;
    }
    if (pLibres != nullptr)
    {
        pLibres->QuadPart = nBloc * volume.f_bfree;
    }
    return TRUE;
}

FILETIME PlatformFiletimeEtat(const struct timespec& t)
{
    return VersFiletime(t);
}
