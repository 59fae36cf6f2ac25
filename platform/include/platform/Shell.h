// The shell's special folders, as device paths, and running files through the shell.
#pragma once

#include "platform/Cabinet.h"
#include "platform/Window.h"

#define CSIDL_STARTUP 0x0007
#define CSIDL_WINDOWS 0x0024

#define SEE_MASK_NOCLOSEPROCESS 0x00000040

#define SE_ERR_FNF 2
#define SE_ERR_NOASSOC 31

struct SHELLEXECUTEINFO
{
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    LPVOID lpIDList;
    LPCWSTR lpClass;
    HANDLE hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
};

extern "C"
{
// CSIDL_WINDOWS: "\Windows"; CSIDL_STARTUP: "\Windows\StartUp". The buffer holds MAX_PATH
// characters; bCree makes the folder when it is missing. FALSE with ERROR_INVALID_PARAMETER for
// any other folder.
PLATFORM_API BOOL SHGetSpecialFolderPath(HWND hProprietaire, LPWSTR pszChemin, int nDossier,
                                         BOOL bCree);
// Programs and installation cabinets, with the verb null or "open". A program (a device path) is
// started with the parameters as its command line (CreateProcessW). A file ending in ".cab" is
// installed below lpDirectory, all or nothing (docs/platform.md, "Shell execution"). On success
// hInstApp is left as it was and hProcess names the process with SEE_MASK_NOCLOSEPROCESS. A
// missing file fails with ERROR_FILE_NOT_FOUND (hInstApp SE_ERR_FNF); any other file or verb
// with ERROR_NO_ASSOCIATION, a cabinet that is not installed with its cause (hInstApp
// SE_ERR_NOASSOC).
PLATFORM_API BOOL ShellExecuteEx(SHELLEXECUTEINFO* pInfos);
// Finishes or undoes the installation of a cabinet into the folder (a device path; null or empty:
// "\") that a stop interrupted, as its journal there tells (docs/installation-journal.md), and
// removes what it set aside and staged; waits while another process installs there, at most 30 s
// of GetTickCount for each of its locks (the file installation.~lck there, then the folder's),
// then fails with ERROR_LOCK_VIOLATION. It acts only on places below one of the roots (device
// paths; none: the folder; a root that is the device root holds nothing) reached through no
// link: a journal naming another place is left as it is (another launcher's), one that is no
// regular file of the journal's format and size, or reaches a place through a link, is removed
// and nothing else touched. TRUE when nothing was left or all is put right (a missing folder has
// nothing); FALSE with the error of a file that could not be put back or removed, the journal
// kept for the next call.
PLATFORM_API BOOL RepriseInstallationCabinet(LPCWSTR pszDossier, const LPCWSTR* ppszRacines,
                                             DWORD nRacines);
// The same within a perimeter (Cabinet.h; null: the folder): in the folder of named files, only
// those files and what the installation sets beside them are touched.
PLATFORM_API BOOL RepriseInstallationPerimetre(LPCWSTR pszDossier,
                                               const PERIMETRE_INSTALLATION* pPerimetre);
// A shortcut file (docs/shortcuts.md) naming the target; the target's text is kept as given (a
// quoted path with arguments included), 1 to MAX_PATH - 1 characters, else
// ERROR_INVALID_PARAMETER. An existing shortcut file is not replaced: ERROR_FILE_EXISTS. Other
// failures are those of CreateFileW and WriteFile; a failed write leaves no file.
PLATFORM_API BOOL SHCreateShortcut(LPWSTR pszRaccourci, LPWSTR pszCible);
// The target a shortcut file names, in a buffer of nMax characters (terminator included):
// ERROR_INSUFFICIENT_BUFFER when it does not fit, ERROR_INVALID_DATA for a file that is no
// shortcut, else the errors of CreateFileW and ReadFile.
PLATFORM_API BOOL SHGetShortcutTarget(LPCWSTR pszRaccourci, LPWSTR pszCible, int nMax);
}
