// The registry: keys under the four predefined roots, holding typed values; kept under the device
// root and shared by every process using that root.
#pragma once

#include "platform/Types.h"

using HKEY = struct stHandleCle*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LPDWORD = DWORD*;
using LPBYTE = BYTE*;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003)))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x00020019
#define KEY_WRITE 0x00020006
#define KEY_ALL_ACCESS 0x000F003F

#define REG_OPTION_NON_VOLATILE 0
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

struct SECURITY_ATTRIBUTES;

extern "C"
{
// Every function answers an error code (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ...) and leaves the
// last error alone. Key names compare ignoring case; a path is names joined by "\" (no empty
// name, each at most 255 characters). A registry file that cannot be read fails every call with
// ERROR_BADDB and is never overwritten.
PLATFORM_API LONG RegOpenKeyExW(HKEY hCle, LPCWSTR pszSousCle, DWORD nOptions, REGSAM nAcces,
                                PHKEY phResultat);
PLATFORM_API LONG RegCreateKeyExW(HKEY hCle, LPCWSTR pszSousCle, DWORD nReserve, LPWSTR pszClasse,
                                  DWORD nOptions, REGSAM nAcces, SECURITY_ATTRIBUTES* pSecurite,
                                  PHKEY phResultat, LPDWORD pnDisposition);
PLATFORM_API LONG RegCloseKey(HKEY hCle);
// Null or empty name: the key's default value. pDonnees null: only the size (and type). A too
// small buffer: ERROR_MORE_DATA with the size needed. Texts come back as they were stored,
// terminated only if they were stored with their terminator.
PLATFORM_API LONG RegQueryValueExW(HKEY hCle, LPCWSTR pszNom, LPDWORD pnReserve, LPDWORD pnType,
                                   LPBYTE pDonnees, LPDWORD pnTaille);
// The value at an index of a key, in the order the values were first set (a deleted value's
// followers move down one): its name (*pnNom: the buffer's characters in, the name's length out;
// ERROR_MORE_DATA when the name and its terminator do not fit), then as RegQueryValueExW.
// ERROR_NO_MORE_ITEMS past the last value.
PLATFORM_API LONG RegEnumValueW(HKEY hCle, DWORD nIndex, LPWSTR pszNom, LPDWORD pnNom,
                                LPDWORD pnReserve, LPDWORD pnType, LPBYTE pDonnees,
                                LPDWORD pnTaille);
PLATFORM_API LONG RegSetValueExW(HKEY hCle, LPCWSTR pszNom, DWORD nReserve, DWORD nType,
                                 const BYTE* pDonnees, DWORD nTaille);
PLATFORM_API LONG RegDeleteValueW(HKEY hCle, LPCWSTR pszNom);
// The key and every key below it, as the device does.
PLATFORM_API LONG RegDeleteKeyW(HKEY hCle, LPCWSTR pszSousCle);
}
