// Version resources of files: the RT_VERSION resource of a module's resource file, and the
// queries over its blocks.
#pragma once

#include "platform/Resource.h"
#include "platform/Types.h"

#define RT_VERSION MAKEINTRESOURCEW(16)

using PUINT = UINT*;

struct VS_FIXEDFILEINFO
{
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

extern "C"
{
// The file is named as LoadLibraryW names modules (a ".dll" is the ".so" of that name); its
// version is the resource RT_VERSION 1 of the resource file beside it. Size of the version block,
// 0 with the last error when there is none or it is malformed. *pnHandle is set to 0.
PLATFORM_API DWORD GetFileVersionInfoSizeW(LPCWSTR pszFichier, DWORD* pnHandle);
// Copies the version block; FALSE with ERROR_INSUFFICIENT_BUFFER when it does not fit.
PLATFORM_API BOOL GetFileVersionInfoW(LPCWSTR pszFichier, DWORD nHandle, DWORD nTaille,
                                      LPVOID pBloc);
// "\" the VS_FIXEDFILEINFO; "\VarFileInfo\Translation" its words; "\StringFileInfo\<lang>\<name>"
// a terminated text, *pnTaille in characters with the terminator. Keys compare ignoring case.
// The block must come from GetFileVersionInfoW, whose checks bound every read here.
PLATFORM_API BOOL VerQueryValueW(LPCVOID pBloc, LPCWSTR pszChemin, LPVOID* ppValeur,
                                 PUINT pnTaille);
}

// Whether a version block's nodes all lie within its nTaille bytes (what GetFileVersionInfoW
// checks before it hands a block out).
PLATFORM_API bool PlatformBlocVersionValide(const void* pBloc, size_t nTaille);
