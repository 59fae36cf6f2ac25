// Helpers shared by the stand-in's file sources; nothing here is exported.
#pragma once

#include "platform/File.h"

#include <sys/stat.h>

#include <cstddef>
#include <string>

// The native path of a device path given to a file function; false with the last error set for
// a null path, a name the device refuses (wildcards, control characters) or a path outside the
// root.
bool PlatformNatifFichier(LPCWSTR pszNom, std::string& sNatif);
// The native path and state (lstat) of an entry; false with the last error set when the path is
// refused or the entry is missing.
bool PlatformEtatEntree(LPCWSTR pszNom, std::string& sNatif, struct stat& etat);
// Both paths of a move or a copy, and the state of the source (lstat); false with the last error
// set when either path is refused or the source is missing.
bool PlatformSourceEtDestination(LPCWSTR pszSource, LPCWSTR pszDestination, std::string& sSource,
                                 std::string& sDestination, struct stat& etatSource);
// The device's error for a missing path: ERROR_PATH_NOT_FOUND when its folder is missing too.
DWORD PlatformErreurAbsent(const std::string& sNatif);
// The device's error code of a system errno; nDefaut for one without a better match.
DWORD PlatformErreurErrno(int nErrno, DWORD nDefaut);
// Whole reads and writes on a descriptor, through the fault switches; the last error set on
// failure. A read stops early only at the end of the file.
bool PlatformLitFd(int fd, void* pTampon, size_t n, size_t& nLus);
bool PlatformEcritFd(int fd, const void* pTampon, size_t n, size_t& nEcrits);
// Attributes and times of an entry as the device reports them.
DWORD PlatformAttributsEtat(const struct stat& etat);
FILETIME PlatformFiletimeEtat(const struct timespec& t);
