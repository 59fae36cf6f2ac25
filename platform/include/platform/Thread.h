// Thread-local slots, shared by every module of the process like the device's.
#pragma once

#include "platform/Types.h"

#define TLS_OUT_OF_INDEXES 0xFFFFFFFF
#define TLS_MINIMUM_AVAILABLE 64

extern "C"
{
// A free slot index, TLS_OUT_OF_INDEXES when all are taken; the slot reads null on every thread.
PLATFORM_API DWORD TlsAlloc();
PLATFORM_API BOOL TlsFree(DWORD nIndex);
// Null with ERROR_INVALID_PARAMETER for an index that is not allocated.
PLATFORM_API LPVOID TlsGetValue(DWORD nIndex);
PLATFORM_API BOOL TlsSetValue(DWORD nIndex, LPVOID pValeur);
}

// A critical section: one thread at a time between Enter and Leave; the owning thread may enter
// again (each Enter needs its Leave). The storage is the caller's; Initialize before any use and
// Delete once nobody holds it.
struct CRITICAL_SECTION
{
    alignas(16) unsigned char abEspace[64];
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

extern "C"
{
PLATFORM_API void InitializeCriticalSection(LPCRITICAL_SECTION pSection);
PLATFORM_API void DeleteCriticalSection(LPCRITICAL_SECTION pSection);
PLATFORM_API void EnterCriticalSection(LPCRITICAL_SECTION pSection);
PLATFORM_API void LeaveCriticalSection(LPCRITICAL_SECTION pSection);
}

// Threads, as kernel objects: a thread handle is waited on with WaitForSingleObject (signalled
// when the thread has ended) and closed with CloseHandle, which does not stop the thread.
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID pParametre);

#define CREATE_SUSPENDED 0x00000004

extern "C"
{
// Starts the function on a new thread, held until ResumeThread with CREATE_SUSPENDED. The
// thread's exit code is what the function answers.
PLATFORM_API HANDLE CreateThread(LPVOID pSecurite, SIZE_T nPile, LPTHREAD_START_ROUTINE pfnDebut,
                                 LPVOID pParametre, DWORD nDrapeaux, DWORD* pnIdentifiant);
// Answers the suspend count before the call (1 for a held thread, then 0).
PLATFORM_API DWORD ResumeThread(HANDLE hThread);
// STILL_ACTIVE (259) while the thread runs.
PLATFORM_API BOOL GetExitCodeThread(HANDLE hThread, DWORD* pnCode);
PLATFORM_API void Sleep(DWORD nMillisecondes);
}
