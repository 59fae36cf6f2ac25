// The internet library's FTP client: a root handle, connections that log in as they are made,
// folder changes, listings and file reads, over real sockets (passive mode only).
#pragma once

#include "platform/File.h"
#include "platform/Types.h"

using HINTERNET = void*;

#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_SERVICE_FTP 1
#define INTERNET_DEFAULT_FTP_PORT 21

#define INTERNET_OPTION_CONNECT_TIMEOUT 2
#define INTERNET_OPTION_SEND_TIMEOUT 5
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6

#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_PASSIVE 0x08000000u

#define FTP_TRANSFER_TYPE_UNKNOWN 0x0u
#define FTP_TRANSFER_TYPE_ASCII 0x1u
#define FTP_TRANSFER_TYPE_BINARY 0x2u

#define ERROR_INTERNET_TIMEOUT 12002
#define ERROR_INTERNET_INTERNAL_ERROR 12004
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007
#define ERROR_INTERNET_LOGIN_FAILURE 12015
#define ERROR_INTERNET_OPERATION_CANCELLED 12017
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018
#define ERROR_INTERNET_CANNOT_CONNECT 12029
#define ERROR_INTERNET_CONNECTION_ABORTED 12030
#define ERROR_INTERNET_EXTENDED_ERROR 12003
#define ERROR_FTP_TRANSFER_IN_PROGRESS 12110

extern "C"
{
// Only direct access (no proxy).
PLATFORM_API HINTERNET InternetOpenW(LPCWSTR pszAgent, DWORD nAcces, LPCWSTR pszProxy,
                                     LPCWSTR pszSansProxy, DWORD nDrapeaux);
// The three time-outs (a DWORD of milliseconds) on a root or connection handle; a connection
// takes its root's at creation.
PLATFORM_API BOOL InternetSetOptionW(HINTERNET hInternet, DWORD nOption, LPVOID pTampon,
                                     DWORD nTaille);
// Connects and logs in (FTP only, INTERNET_FLAG_PASSIVE required). Refused login:
// ERROR_INTERNET_LOGIN_FAILURE; no server: ERROR_INTERNET_CANNOT_CONNECT; no answer in time:
// ERROR_INTERNET_TIMEOUT.
PLATFORM_API HINTERNET InternetConnectW(HINTERNET hRacine, LPCWSTR pszServeur, WORD nPort,
                                        LPCWSTR pszUtilisateur, LPCWSTR pszMotDePasse,
                                        DWORD nService, DWORD nDrapeaux, DWORD_PTR nContexte);
// Closes any handle; closing a connection (from any thread) ends the operations running on it
// and on its files and listings, which then fail with ERROR_INTERNET_OPERATION_CANCELLED.
PLATFORM_API BOOL InternetCloseHandle(HINTERNET hInternet);

PLATFORM_API BOOL FtpSetCurrentDirectoryW(HINTERNET hConnexion, LPCWSTR pszDossier);
// *pnCapacite is in characters, terminator included; on return the length without it.
PLATFORM_API BOOL FtpGetCurrentDirectoryW(HINTERNET hConnexion, LPWSTR pszDossier,
                                          DWORD* pnCapacite);
// Files and folders of the pattern's folder whose names match its last part ('*' and '?'),
// from the server's machine listing. ERROR_NO_MORE_FILES when none matches.
PLATFORM_API HINTERNET FtpFindFirstFileW(HINTERNET hConnexion, LPCWSTR pszMotif,
                                         WIN32_FIND_DATAW* pDonnees, DWORD nDrapeaux,
                                         DWORD_PTR nContexte);
PLATFORM_API BOOL InternetFindNextFileW(HINTERNET hRecherche, LPVOID pDonnees);
// Read access only: the file is fetched as it is read. One open file or listing per connection
// (ERROR_FTP_TRANSFER_IN_PROGRESS).
PLATFORM_API HINTERNET FtpOpenFileW(HINTERNET hConnexion, LPCWSTR pszFichier, DWORD nAcces,
                                    DWORD nDrapeaux, DWORD_PTR nContexte);
// *pnLus 0 with TRUE: the whole file was received and the server confirmed the transfer.
PLATFORM_API BOOL InternetReadFile(HINTERNET hFichier, LPVOID pTampon, DWORD nALire, DWORD* pnLus);
}
