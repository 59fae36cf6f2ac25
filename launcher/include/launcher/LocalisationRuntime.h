// Where the virtual machine library is found and loaded from, and whether the runtime installed
// there is older than the application requires.
#pragma once

#include <runtime/strings/CXChaineW.h>

#include <platform/Registry.h>
#include <platform/Types.h>

#include <cstddef>

constexpr char16_t NOM_VM_STANDARD[] = u"ZN140VM.DLL";
constexpr size_t CAPACITE_REPERTOIRE = 260;
constexpr size_t CAPACITE_VERSION_VI = 20;

// Locates and loads the library named in the settings, settling the environment's runtime
// directory and locating mode. When it is nowhere or the runtime found is too old, the download
// answers (the old library unloaded first); null then makes the start step report it missing.
HMODULE hChargeVM(const char16_t* pszNom);
// The download of a runtime found nowhere, or that may be torn (an interrupted installation that
// could not be put right): into the runtime directory of the name, else beside the executable.
HMODULE hInstalleRuntimeAbsent(const char16_t* pszNom);

// The runtime directory for the library name, with a trailing "\" for the standard name; false
// (and an empty text) when the name's registry key gives none.
bool bRepertoireRuntime(CXChaineW& sRepertoire, const char16_t* pszNom);
// The registry's directory when it exists, else the first existing default one.
CXChaineW RepertoireRuntimeStandard();
// The runtime directory of the image library: the standard one without its trailing separators.
CXChaineW RepertoireRuntimeImage();
// The "VersionVI" value of the file's version resource, cut to nCapacite - 1 characters.
bool bLitVersionVI(const char16_t* pszFichier, CXChaineW& sVersion, size_t nCapacite);
// The runtime version of a library's file ("#" removed); false, the text empty, when it cannot be
// read or names no version ("x...").
bool bLitVersionRuntime(const char16_t* pszFichier, CXChaineW& sVersion);
// True when a download should be offered for the runtime in the environment's directory.
bool bRuntimeTropAncien(const char16_t* pszNom);
// Versions compare from their fourth character, ignoring case: < 0, 0 or > 0.
int nCompareVersions(const char16_t* pszInstallee, const char16_t* pszRequise);
// A text value of a registry key; empty when it cannot be read. nOctets bounds the read.
CXChaineW sLitValeurTexte(HKEY hRacine, const char16_t* pszCle, const char16_t* pszValeur,
                          DWORD nOctets);
// The file name of the executable without its extension.
CXChaineW sNomApplication();
