// Resources a module carries, found by type and name as the device finds them in an image.
#pragma once

#include "platform/Error.h"
#include "platform/Types.h"

// A resource type or name is a text or a 16-bit id carried in the pointer itself.
#define MAKEINTRESOURCEW(i)                                                                        \
    (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<uintptr_t>(p) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)

// One resource of a module: type and name as above, the bytes exactly as the device's resource
// section holds them.
struct stRessourceModule
{
    LPCWSTR pszType;
    LPCWSTR pszNom;
    LPCVOID pDonnees;
    DWORD nTaille;
};

// A found resource: the row of its module's table.
using HRSRC = const stRessourceModule*;
using HGLOBAL = HANDLE;

extern "C"
{
// Called by a static initialiser: the table (in the module's static data, which is how the
// module is told) joins the resources of the module it lies in, or of the program. A module may
// declare several tables; they are searched in declaration order.
PLATFORM_API void DeclareRessourcesModule(const stRessourceModule* pTable, DWORD nNombre);

// Null module: the program. Types and names compare ignoring case; an id never matches a text.
PLATFORM_API HRSRC FindResourceW(HMODULE hModule, LPCWSTR pszNom, LPCWSTR pszType);
PLATFORM_API HGLOBAL LoadResource(HMODULE hModule, HRSRC hRessource);
PLATFORM_API LPVOID LockResource(HGLOBAL hDonnees);
PLATFORM_API DWORD SizeofResource(HMODULE hModule, HRSRC hRessource);
// Copies string nId of the module's string tables truncated to the buffer (at least one
// character), always terminated; answers the characters copied, 0 when missing or empty.
PLATFORM_API int LoadStringW(HINSTANCE hModule, UINT nId, LPWSTR pszBuffer, int nCapacite);
}
