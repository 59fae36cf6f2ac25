// Basic types of the device's system interface, as this build lays them out: numbers keep their
// device widths, handles and pointers are native pointers, text is UTF-16 (char16_t).
#pragma once

#include <cstddef>
#include <cstdint>

#define PLATFORM_API __attribute__((visibility("default")))

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using DWORD_PTR = uintptr_t;
using UINT_PTR = uintptr_t;
using SIZE_T = size_t;
using WCHAR = char16_t;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPWORD = WORD*;
using LPDWORD = DWORD*;
using HANDLE = void*;
using HLOCAL = void*;
// Locale identifier: language in the low 16 bits, sort order above.
using LCID = uint32_t;

// A loaded module; the same handle serves as module and instance handle.
using HMODULE = struct stModulePlateforme*;
using HINSTANCE = HMODULE;

// Address of an exported function, cast by the caller to the function's own type.
using FARPROC = void*;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define MAX_PATH 260

// Answer of the COM-style interfaces: negative on failure.
using HRESULT = int32_t;
#define S_OK 0
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057))

// Class and interface identifiers: 16 bytes, the first three fields little-endian words.
struct GUID
{
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using CLSID = GUID;
