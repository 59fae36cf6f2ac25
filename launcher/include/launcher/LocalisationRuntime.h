// Where the virtual machine library is found and loaded from, and whether the runtime installed
// there is older than the application requires.
#pragma once

#include <runtime/strings/CXChaineW.h>

#include <platform/Types.h>

#include <cstddef>

constexpr char16_t NOM_VM_STANDARD[] = u"ZN140VM.DLL";
constexpr size_t CAPACITE_REPERTOIRE = 260;
constexpr size_t CAPACITE_VERSION_VI = 20;

// Locates and loads the library named in the settings, settling the environment's runtime
// directory and locating mode. Null when it is nowhere or the runtime found is too old (no
// download is offered: the start step then reports the library missing).
HMODULE hChargeVM(const char16_t* pszNom);

// The runtime directory for the library name, with a trailing "\" for the standard name; false
// (and an empty text) when the name's registry key gives none.
bool bRepertoireRuntime(CXChaineW& sRepertoire, const char16_t* pszNom);
// The registry's directory when it exists, else the first existing default one.
CXChaineW RepertoireRuntimeStandard();
// The runtime directory of the image library: the standard one without its trailing separators.
CXChaineW RepertoireRuntimeImage();
// The "VersionVI" value of the file's version resource, cut to nCapacite - 1 characters.
bool bLitVersionVI(const char16_t* pszFichier, CXChaineW& sVersion, size_t nCapacite);
// True when a download should be offered for the runtime in the environment's directory.
bool bRuntimeTropAncien(const char16_t* pszNom);
// Versions compare from their fourth character, ignoring case: < 0, 0 or > 0.
int nCompareVersions(const char16_t* pszInstallee, const char16_t* pszRequise);
