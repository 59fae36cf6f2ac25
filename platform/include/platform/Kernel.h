// Kernel objects behind handles: mutexes and file mappings, named ones shared between processes
// under the device root, and the waits on them.
#pragma once

#include "platform/Types.h"

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#define INFINITE 0xFFFFFFFF

#define WAIT_OBJECT_0 0x00000000
#define WAIT_ABANDONED 0x00000080
#define WAIT_TIMEOUT 0x00000102
#define WAIT_FAILED 0xFFFFFFFF

#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04

#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F

struct SECURITY_ATTRIBUTES;

extern "C"
{
// Any kernel handle; the object goes when its last handle and view are gone.
PLATFORM_API BOOL CloseHandle(HANDLE hObjet);

// A named mutex that exists already (some handle to it is open, in any process) is opened, with
// ERROR_ALREADY_EXISTS as last error and bProprietaire ignored; else it is created (last error
// 0). Names are case-sensitive; mutexes and mappings have separate names.
PLATFORM_API HANDLE CreateMutexW(SECURITY_ATTRIBUTES* pSecurite, BOOL bProprietaire,
                                 LPCWSTR pszNom);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own the mutex.
PLATFORM_API BOOL ReleaseMutex(HANDLE hMutex);
// WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_ABANDONED when the owner's thread ended without releasing
// it (the caller owns it then); WAIT_FAILED with the last error for a handle one cannot wait on.
PLATFORM_API DWORD WaitForSingleObject(HANDLE hObjet, DWORD nMillisecondes);

// Memory backed by the paging file only (hFichier INVALID_HANDLE_VALUE), of the given size; a
// named one that exists already is opened whatever size is asked, with ERROR_ALREADY_EXISTS.
PLATFORM_API HANDLE CreateFileMappingW(HANDLE hFichier, SECURITY_ATTRIBUTES* pSecurite,
                                       DWORD nProtection, DWORD nTailleHaute, DWORD nTailleBasse,
                                       LPCWSTR pszNom);
// nOctets 0: up to the end of the mapping. The offset is a multiple of 64 KiB.
PLATFORM_API LPVOID MapViewOfFile(HANDLE hMapping, DWORD nAcces, DWORD nDecalageHaut,
                                  DWORD nDecalageBas, SIZE_T nOctets);
PLATFORM_API BOOL UnmapViewOfFile(LPCVOID pVue);

PLATFORM_API DWORD GetCurrentProcessId();
// The program's arguments after its name, as the device hands them to a program: separated by
// spaces, an argument holding a space, a tab or nothing in double quotes (a quote inside doubled
// as \"); for a program CreateProcessW started, the line it was given. Valid for the life of the
// process.
PLATFORM_API LPCWSTR GetCommandLineW();
PLATFORM_API DWORD GetCurrentThreadId();
}
