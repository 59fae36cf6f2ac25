// Module loading: modules are shared objects whose entry (process attach and detach) the loader
// runs itself, after the module's static initialisers and before it is unmapped.
#pragma once

#include "platform/Types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// Entry of a module: (module, reason, reserved) -> TRUE to accept an attach.
using PFN_ENTREE_MODULE = BOOL (*)(HINSTANCE hModule, DWORD nRaison, LPVOID pReserve);

extern "C"
{
// Device path ("\Windows\ZN140VM.dll"), native absolute path, or a bare name searched beside the
// program and then in "\Windows". A ".dll" name is found as ".so"; a name without extension gets
// ".so". A module already loaded gains a reference and is not attached again.
PLATFORM_API HMODULE LoadLibraryW(LPCWSTR pszChemin);
PLATFORM_API BOOL FreeLibrary(HMODULE hModule);
PLATFORM_API FARPROC GetProcAddress(HMODULE hModule, LPCSTR pszNom);
// Null: the program. Else the loaded module of that file name (case ignored).
PLATFORM_API HMODULE GetModuleHandleW(LPCWSTR pszNom);
// Copies the module's path (device form when it lies under the device root) truncated to the
// buffer; answers the characters copied without the terminator, 0 for an unknown module.
PLATFORM_API DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR pszChemin, DWORD nTaille);

// Called by a module's static initialiser to name its entry; the loader runs it once the module
// is mapped. A module that names none is attached without an entry.
PLATFORM_API void DeclareEntreeModule(PFN_ENTREE_MODULE pfnEntree);

PLATFORM_API void OutputDebugStringW(LPCWSTR pszTexte);
}
