// Files and directories of the device, kept below the device root (platform/DeviceRoot.h): file
// handles, attributes, copies and moves, directory listings, temporary files, free space and file
// times. Every path is a device path ("\My Documents\a.txt"); anything else, or a path that would
// leave the root, fails with ERROR_PATH_NOT_FOUND.
#pragma once

#include "platform/Kernel.h"
#include "platform/Time.h"
#include "platform/Types.h"

#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

#define MOVEFILE_REPLACE_EXISTING 0x00000001u

struct WIN32_FIND_DATAW
{
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwOID;
    WCHAR cFileName[MAX_PATH];
};

union ULARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    uint64_t QuadPart;
};

extern "C"
{
// Opens or creates a file. Sharing, security and flags are accepted and not enforced. Writing to
// a read-only file, or opening a directory, fails with ERROR_ACCESS_DENIED; CREATE_NEW on an
// existing file with ERROR_FILE_EXISTS; OPEN_EXISTING / TRUNCATE_EXISTING on a missing one with
// ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND when its folder is missing). CREATE_ALWAYS and
// OPEN_ALWAYS on an existing file succeed with ERROR_ALREADY_EXISTS as last error, else 0.
// INVALID_HANDLE_VALUE on failure.
PLATFORM_API HANDLE CreateFileW(LPCWSTR pszNom, DWORD nAcces, DWORD nPartage, LPVOID pSecurite,
                                DWORD nCreation, DWORD nDrapeaux, HANDLE hModele);
// Reads up to n bytes at the handle's position; *pnLus (required) gets the count, 0 at the end of
// the file, which is no failure. ERROR_ACCESS_DENIED without read access, ERROR_READ_FAULT when
// the system read fails.
PLATFORM_API BOOL ReadFile(HANDLE hFichier, LPVOID pTampon, DWORD n, DWORD* pnLus,
                           LPVOID pRecouvrement);
// Writes n bytes at the handle's position; *pnEcrits (required) gets the count. A full volume
// writes what fits and fails with ERROR_DISK_FULL; ERROR_ACCESS_DENIED without write access,
// ERROR_WRITE_FAULT when the system write fails.
PLATFORM_API BOOL WriteFile(HANDLE hFichier, LPCVOID pTampon, DWORD n, DWORD* pnEcrits,
                            LPVOID pRecouvrement);
// Moves the position; with pnHaut the distance is 64-bit (high half in and out). Answers the low
// half of the new position; INVALID_SET_FILE_POINTER with ERROR_NEGATIVE_SEEK before the start,
// and with the last error set to 0 when that value is a real position.
PLATFORM_API DWORD SetFilePointer(HANDLE hFichier, LONG nDistance, LONG* pnHaut, DWORD nMethode);
// The file ends at the current position.
PLATFORM_API BOOL SetEndOfFile(HANDLE hFichier);
PLATFORM_API BOOL FlushFileBuffers(HANDLE hFichier);
// Low half of the size; the high half into *pnHaut when given. INVALID_FILE_SIZE (all ones) with
// a last error on failure.
PLATFORM_API DWORD GetFileSize(HANDLE hFichier, DWORD* pnHaut);
// Null places are skipped; the creation time is kept as the file's status-change time on this
// machine and cannot be set.
PLATFORM_API BOOL GetFileTime(HANDLE hFichier, FILETIME* pCreation, FILETIME* pAcces,
                              FILETIME* pEcriture);
PLATFORM_API BOOL SetFileTime(HANDLE hFichier, const FILETIME* pCreation, const FILETIME* pAcces,
                              const FILETIME* pEcriture);

// FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_READONLY when set, FILE_ATTRIBUTE_NORMAL
// for a file with neither; INVALID_FILE_ATTRIBUTES when missing. A symbolic link is reported as
// a file of its own, never as what it points to.
PLATFORM_API DWORD GetFileAttributesW(LPCWSTR pszNom);
// Only the read-only bit is kept; the others are accepted and dropped.
PLATFORM_API BOOL SetFileAttributesW(LPCWSTR pszNom, DWORD nAttributs);
// ERROR_ACCESS_DENIED for a read-only file or a folder.
PLATFORM_API BOOL DeleteFileW(LPCWSTR pszNom);
// Renames a file or folder; ERROR_ALREADY_EXISTS when the destination exists.
PLATFORM_API BOOL MoveFileW(LPCWSTR pszSource, LPCWSTR pszDestination);
// With MOVEFILE_REPLACE_EXISTING an existing file is replaced in one step: at every moment the
// destination is either the old file or the new one. ERROR_ACCESS_DENIED when the destination is
// read-only or a folder.
PLATFORM_API BOOL MoveFileExW(LPCWSTR pszSource, LPCWSTR pszDestination, DWORD nDrapeaux);
// Copies the contents and the read-only bit. The copy is written beside the destination and put
// in place once whole, so a failed copy leaves the old destination as it was. An existing
// destination fails with ERROR_FILE_EXISTS when bEchecSiExiste, and a read-only one with
// ERROR_ACCESS_DENIED.
PLATFORM_API BOOL CopyFileW(LPCWSTR pszSource, LPCWSTR pszDestination, BOOL bEchecSiExiste);
// ERROR_ALREADY_EXISTS when the path exists, ERROR_PATH_NOT_FOUND when its parent is missing.
PLATFORM_API BOOL CreateDirectoryW(LPCWSTR pszNom, LPVOID pSecurite);
// ERROR_DIR_NOT_EMPTY, ERROR_DIRECTORY for a file, ERROR_PATH_NOT_FOUND when missing.
PLATFORM_API BOOL RemoveDirectoryW(LPCWSTR pszNom);

// Lists the entries of a folder whose names match the last component of the pattern ('*' and '?',
// case ignored; "*.*" matches every name), sorted by name; "." and ".." are never listed.
// ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND when the folder is missing.
PLATFORM_API HANDLE FindFirstFileW(LPCWSTR pszMotif, WIN32_FIND_DATAW* pDonnees);
// ERROR_NO_MORE_FILES after the last entry.
PLATFORM_API BOOL FindNextFileW(HANDLE hRecherche, WIN32_FIND_DATAW* pDonnees);
PLATFORM_API BOOL FindClose(HANDLE hRecherche);

// "\Temp\"; the length without terminator, or the size needed (with it) when the buffer is short.
PLATFORM_API DWORD GetTempPathW(DWORD nTaille, LPWSTR pszChemin);
// Folder + first three characters of the prefix + four hex digits + ".tmp" into pszNom (room for
// MAX_PATH). With nUnique 0 the file is created, exclusively, under the first free number, which
// is answered; else only the name is made from nUnique. 0 on failure (ERROR_PATH_NOT_FOUND for a
// missing folder, ERROR_FILE_EXISTS when every number is taken).
PLATFORM_API UINT GetTempFileNameW(LPCWSTR pszDossier, LPCWSTR pszPrefixe, UINT nUnique,
                                   LPWSTR pszNom);
// Sizes of the volume holding the path (null or empty: the device root): bytes available to the
// caller, total bytes, free bytes; null places are skipped.
PLATFORM_API BOOL GetDiskFreeSpaceExW(LPCWSTR pszDossier, ULARGE_INTEGER* pLibresAppelant,
                                      ULARGE_INTEGER* pTotal, ULARGE_INTEGER* pLibres);
}

#define INVALID_FILE_SIZE 0xFFFFFFFFu
