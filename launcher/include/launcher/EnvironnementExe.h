// The launcher's environment, shared by start-up, runtime location and hand-over; and the few
// file questions the launcher asks of the device.
#pragma once

#include "launcher/InfoExe.h"

#include <runtime/base/CXBlocMemoire.h>
#include <runtime/strings/CXChaineW.h>

#include <platform/Registry.h>
#include <platform/Types.h>

#include <string_view>

enum eModeLocalisation : int32_t
{
    LOCALISATION_A_COTE = 0,     // next to the executable
    LOCALISATION_SYSTEME = 1,    // the system's library search
    LOCALISATION_REPERTOIRE = 2, // the runtime directory
};

struct stEnvironnementExe
{
    CXChaineW sRepertoireRuntime; // where the virtual machine was loaded from; may be empty
    CXChaineW sDossierExe;
    HMODULE hModule = nullptr;
    stInfoExe* pInfoExe = nullptr;
    CXChaineW sQuestionTelechargement;
    CXChaineW sIntroTelechargement;
    int32_t nModeLocalisation = LOCALISATION_A_COTE;
    // An interrupted installation could not be put right: the runtime in place may be torn, so it
    // is not loaded, and a download asks as for a missing one.
    bool bRuntimeDouteux = false;
    // This start loaded the virtual machine library from the runtime directory or beside the
    // launcher: the version in place is that of a library found whole.
    bool bBibliothequeChargee = false;
};

extern stEnvironnementExe gstEnvironnementExe;

// A line of what the launcher did, on the device's debug output, "QZExe: " before it; printf
// style, texts as %s.
void JournalLanceur(const char16_t* pszFormat, ...);
// The folder part of a path (before its last separator), empty when it has none.
CXChaineW sDossierDe(const char16_t* pszChemin);
// An 8-bit text of the settings in UTF-16.
CXChaineW sDepuisPage(std::string_view sTexte, UINT nPage);
// The file-name part of a path (after its last separator).
const char16_t* pszNomDe(const char16_t* pszChemin);
// The file-name part without its extension (from its last dot).
CXChaineW sNomSansExtension(const char16_t* pszChemin);
// Folder + separator + name; the separator is the folder's own kind ("/" for a path of this
// machine outside the device, "\" otherwise), none added when the folder ends with one.
CXChaineW sJoint(const char16_t* pszDossier, const char16_t* pszNom);
// An existing file or folder.
bool bExiste(const char16_t* pszChemin);
// A text value (REG_SZ) of an open key, read into a buffer of nOctets bytes and cut at its first
// zero; false when it is missing, of another type or larger than the buffer.
bool bLitTexteCle(HKEY hCle, const char16_t* pszValeur, DWORD nOctets, CXChaineW& sTexte);
// Exactly nTaille bytes of the file at a 64-bit offset, into the block made that size; false
// with the block empty when the file cannot be opened, the offset or the size lies past its end,
// the memory is refused or the read comes short. The sizes come from the file itself: nothing is
// allocated before the range is known to lie inside the file.
bool bLitFichier(const char16_t* pszChemin, uint64_t nDecalage, uint32_t nTaille,
                 CXBlocMemoire& Bloc);
