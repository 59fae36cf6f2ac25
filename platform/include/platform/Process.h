// Processes and their modules, read from the machine's process table: the process status
// functions (answered under "PSAPI.DLL"), the snapshot functions, the process launcher and the
// cryptographic random source.
#pragma once

#include "platform/Kernel.h"
#include "platform/Types.h"

#define PROCESS_QUERY_INFORMATION 0x0400
#define PROCESS_VM_READ 0x0010

#define STILL_ACTIVE 259

#define TH32CS_SNAPPROCESS 0x00000002

struct PROCESSENTRY32
{
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    DWORD th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    WCHAR szExeFile[MAX_PATH];
    DWORD th32MemoryBase;
    DWORD th32AccessKey;
};

struct PROCESS_INFORMATION
{
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

extern "C"
{
// Any process still listed; the handle names it by id. ERROR_INVALID_PARAMETER when it is gone.
PLATFORM_API HANDLE OpenProcess(DWORD nAcces, BOOL bHerite, DWORD nProcessus);
// Ids of the listed processes, as many as fit; *pnOctets: bytes written.
PLATFORM_API BOOL EnumProcesses(DWORD* pnProcessus, DWORD nOctets, DWORD* pnOctets);
// A module of another process is the address its file is mapped at (the lowest one); the first
// is the program. *pnOctets: bytes needed for all of them.
PLATFORM_API BOOL EnumProcessModules(HANDLE hProcessus, HMODULE* phModules, DWORD nOctets,
                                     DWORD* pnOctets);
// Null module: the program. Characters copied, cut to the capacity; 0 on failure.
PLATFORM_API DWORD GetModuleFileNameExW(HANDLE hProcessus, HMODULE hModule, LPWSTR pszNom,
                                        DWORD nCapacite);
PLATFORM_API DWORD GetModuleBaseNameW(HANDLE hProcessus, HMODULE hModule, LPWSTR pszNom,
                                      DWORD nCapacite);
// Memory of the process at that address; FALSE (ERROR_PARTIAL_COPY) when not all of it reads.
PLATFORM_API BOOL ReadProcessMemory(HANDLE hProcessus, LPCVOID pAdresse, LPVOID pDestination,
                                    SIZE_T nOctets, SIZE_T* pnLus);

// TH32CS_SNAPPROCESS only: the processes listed at the call, closed with CloseHandle.
PLATFORM_API HANDLE CreateToolhelp32Snapshot(DWORD nDrapeaux, DWORD nProcessus);
// dwSize is at least sizeof(PROCESSENTRY32); FALSE with ERROR_NO_MORE_FILES at the end.
PLATFORM_API BOOL Process32First(HANDLE hInstantane, PROCESSENTRY32* pEntree);
PLATFORM_API BOOL Process32Next(HANDLE hInstantane, PROCESSENTRY32* pEntree);

// Starts a program (a device path) with a command line split as GetCommandLineW joins it; no
// shell reads it. hProcess and hThread name the new process (close them with CloseHandle).
PLATFORM_API BOOL CreateProcessW(LPCWSTR pszProgramme, LPCWSTR pszLigne, void* pSecuriteProcessus,
                                 void* pSecuriteThread, BOOL bHerite, DWORD nDrapeaux,
                                 LPVOID pEnvironnement, LPCWSTR pszDossier, void* pDemarrage,
                                 PROCESS_INFORMATION* pInfos);
// The exit code of a process this one started, STILL_ACTIVE (259) while it runs.
PLATFORM_API BOOL GetExitCodeProcess(HANDLE hProcessus, DWORD* pnCode);

// Bytes from the system's cryptographic source.
PLATFORM_API BOOL CeGenRandom(DWORD nOctets, BYTE* pOctets);
}
