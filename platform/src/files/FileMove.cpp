// Moving and copying files of the device. A move is one rename; a copy is written beside its
// destination and renamed onto it once whole, so no failure leaves a destination half written.
// The hidden file of a copy is locked while it is written: one that no process holds is what a
// killed copy left, and the next copy into that folder removes it.
#include "FichierInterne.h"
#include "Interne.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// rename that refuses an existing destination, in one step where the file system allows it.
int RenommeSansRemplacer(const std::string& sSource, const std::string& sDestination)
{
    if (renameat2(AT_FDCWD, sSource.c_str(), AT_FDCWD, sDestination.c_str(), RENAME_NOREPLACE) == 0)
    {
        return 0;
    }
    if (errno != EINVAL)
    {
        return -1;
    }
    struct stat etat;
    if (lstat(sDestination.c_str(), &etat) == 0)
    {
        errno = EEXIST;
        return -1;
    }
    return rename(sSource.c_str(), sDestination.c_str());
}

BOOL Deplace(LPCWSTR pszSource, LPCWSTR pszDestination, bool bRemplace)
{
    std::string sSource;
    std::string sDestination;
    struct stat etatSource;
    if (!PlatformSourceEtDestination(pszSource, pszDestination, sSource, sDestination, etatSource))
    {
        return FALSE;
    }
    struct stat etatDestination;
    const bool bDestinationExiste = lstat(sDestination.c_str(), &etatDestination) == 0;
    if (bDestinationExiste && (!bRemplace || S_ISDIR(etatSource.st_mode)))
    {
        // Renaming a file to another spelling of its own name is no clash.
        if (etatDestination.st_ino != etatSource.st_ino ||
            etatDestination.st_dev != etatSource.st_dev)
        {
            return Echec(ERROR_ALREADY_EXISTS, FALSE);
        }
    }
    if (bDestinationExiste && bRemplace &&
        (S_ISDIR(etatDestination.st_mode) ||
         (PlatformAttributsEtat(etatDestination) & FILE_ATTRIBUTE_READONLY) != 0))
    {
        return Echec(ERROR_ACCESS_DENIED, FALSE);
    }
    errno = 0;
    const int r = bRemplace || bDestinationExiste ? rename(sSource.c_str(), sDestination.c_str())
                                                  : RenommeSansRemplacer(sSource, sDestination);
    if (r != 0)
    {
        return Echec(errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                     : PlatformErreurErrno(errno, ERROR_ACCESS_DENIED),
                     FALSE);
    }
    return TRUE;
}

constexpr char PREFIXE_COPIE[] = ".copie-";
constexpr size_t LONGUEUR_NOM_COPIE = sizeof(PREFIXE_COPIE) - 1 + 6;

// Hidden copy files of the folder that no process holds.
void SupprimeCopiesAbandonnees(const std::string& sDossier)
{
    DIR* pDossier = opendir(sDossier.c_str());
    if (pDossier == nullptr)
    {
        return;
    }
    while (const dirent* pEntree = readdir(pDossier))
    {
        if (std::strlen(pEntree->d_name) != LONGUEUR_NOM_COPIE ||
            std::strncmp(pEntree->d_name, PREFIXE_COPIE, sizeof(PREFIXE_COPIE) - 1) != 0)
        {
            continue;
        }
        const std::string sChemin = sDossier + pEntree->d_name;
        const int fd = open(sChemin.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
        {
            continue;
        }
        struct stat etat;
        if (fstat(fd, &etat) == 0 && S_ISREG(etat.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
        {
            unlink(sChemin.c_str());
        }
        close(fd);
    }
    closedir(pDossier);
}

// A new hidden copy file beside the destination, locked. A sweep may remove the file between its
// creation and the lock: then it is made again.
int CreeCopieVerrouillee(const std::string& sDossier, std::string& sTemporaire)
{
    for (;;)
    {
        sTemporaire = sDossier + PREFIXE_COPIE + "XXXXXX";
        const int fd = mkostemp(sTemporaire.data(), O_CLOEXEC);
        if (fd < 0)
        {
            return -1;
        }
        struct stat etatOuvert;
        struct stat etatNomme;
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR)
        {
        }
        if (fstat(fd, &etatOuvert) == 0 && stat(sTemporaire.c_str(), &etatNomme) == 0 &&
            etatOuvert.st_ino == etatNomme.st_ino && etatOuvert.st_dev == etatNomme.st_dev)
        {
            return fd;
        }
        close(fd);
    }
}

// Copies every byte of one descriptor to the other.
bool CopieContenu(int fdSource, int fdDestination)
{
    std::vector<unsigned char> bloc;
    try
    {
        bloc.resize(65536);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, false);
    }
    for (;;)
    {
        size_t nLus = 0;
        if (!PlatformLitFd(fdSource, bloc.data(), bloc.size(), nLus))
        {
            return false;
        }
        size_t nEcrits = 0;
        if (nLus != 0 && !PlatformEcritFd(fdDestination, bloc.data(), nLus, nEcrits))
        {
            return false;
        }
        if (nLus < bloc.size())
        {
            return true;
        }
    }
}
} // namespace

bool PlatformSourceEtDestination(LPCWSTR pszSource, LPCWSTR pszDestination, std::string& sSource,
                                 std::string& sDestination, struct stat& etatSource)
{
    if (!PlatformNatifFichier(pszSource, sSource) ||
        !PlatformNatifFichier(pszDestination, sDestination))
    {
        return false;
    }
    return lstat(sSource.c_str(), &etatSource) == 0 || Echec(PlatformErreurAbsent(sSource), false);
}

BOOL MoveFileW(LPCWSTR pszSource, LPCWSTR pszDestination)
{
    return Deplace(pszSource, pszDestination, false);
}

BOOL MoveFileExW(LPCWSTR pszSource, LPCWSTR pszDestination, DWORD nDrapeaux)
{
    return Deplace(pszSource, pszDestination, (nDrapeaux & MOVEFILE_REPLACE_EXISTING) != 0);
}

BOOL CopyFileW(LPCWSTR pszSource, LPCWSTR pszDestination, BOOL bEchecSiExiste)
{
    std::string sSource;
    std::string sDestination;
    struct stat etatSource;
    if (!PlatformSourceEtDestination(pszSource, pszDestination, sSource, sDestination, etatSource))
    {
        return FALSE;
    }
    if (S_ISDIR(etatSource.st_mode) || S_ISLNK(etatSource.st_mode))
    {
        return Echec(ERROR_ACCESS_DENIED, FALSE);
    }
    struct stat etatDestination;
    if (lstat(sDestination.c_str(), &etatDestination) == 0)
    {
        if (bEchecSiExiste)
        {
            return Echec(ERROR_FILE_EXISTS, FALSE);
        }
        if (S_ISDIR(etatDestination.st_mode) ||
            (PlatformAttributsEtat(etatDestination) & FILE_ATTRIBUTE_READONLY) != 0)
        {
            return Echec(ERROR_ACCESS_DENIED, FALSE);
        }
        if (etatDestination.st_ino == etatSource.st_ino &&
            etatDestination.st_dev == etatSource.st_dev)
        {
            return Echec(ERROR_ACCESS_DENIED, FALSE);
        }
    }
    const std::string sDossier = sDestination.substr(0, sDestination.rfind('/') + 1);
    SupprimeCopiesAbandonnees(sDossier);
    std::string sTemporaire;
    const int fdDestination = CreeCopieVerrouillee(sDossier, sTemporaire);
    if (fdDestination < 0)
    {
        return Echec(errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                     : PlatformErreurErrno(errno, ERROR_ACCESS_DENIED),
                     FALSE);
    }
    const int fdSource = open(sSource.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    bool bSucces = fdSource >= 0 ? CopieContenu(fdSource, fdDestination)
                                 : Echec(PlatformErreurErrno(errno, ERROR_ACCESS_DENIED), false);
    if (fdSource >= 0)
    {
        close(fdSource);
    }
    if (bSucces &&
        (fchmod(fdDestination, etatSource.st_mode & 07777) != 0 || fsync(fdDestination) != 0))
    {
        bSucces = Echec(PlatformErreurErrno(errno, ERROR_WRITE_FAULT), false);
    }
    // Held until the file is renamed or removed, so that no sweep takes it.
    if (bSucces)
    {
        errno = 0;
        const int r = bEchecSiExiste ? RenommeSansRemplacer(sTemporaire, sDestination)
                                     : rename(sTemporaire.c_str(), sDestination.c_str());
        bSucces = r == 0 || Echec(errno == EEXIST ? ERROR_FILE_EXISTS
                                                  : PlatformErreurErrno(errno, ERROR_WRITE_FAULT),
                                  false);
    }
    if (!bSucces)
    {
        const DWORD nErreur = GetLastError();
        unlink(sTemporaire.c_str());
        close(fdDestination);
        SetLastError(nErreur);
        return FALSE;
    }
    close(fdDestination);
    return TRUE;
}
