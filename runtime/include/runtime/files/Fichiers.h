// Files and directories on the platform's file system: delete, move, copy and replace files,
// create and remove directory trees, attributes, listings with attribute filters, tree walks,
// the program's and the temporary folder, temporary files, free space.
//
// A function taking an error object (null: nothing recorded) clears it first; on failure it
// leaves level 3, the platform's error code and text, the component's name and version, one
// message naming the path(s) and the items EIT_SRCFILE (and EIT_DSTFILE for two paths).
#pragma once

#include "runtime/files/DateHeureFichier.h"

#include <platform/Types.h>

#include <cstddef>
#include <cstdint>

class CXChaineW;
class CXError;

bool bSupprimeFichier(const char16_t* pszChemin, CXError* pErreur);
// Also a read-only file: the bit is cleared when the first delete is refused.
bool bSupprimeFichierForce(const char16_t* pszChemin, CXError* pErreur);
// Fails when the destination exists.
bool bDeplaceFichier(const char16_t* pszDestination, const char16_t* pszSource, CXError* pErreur);
// An existing destination is overwritten; until the copy is whole it stays as it was.
bool bCopieFichier(const char16_t* pszDestination, const char16_t* pszSource, CXError* pErreur);
// The source takes the destination's place in one step: the destination is never missing.
// The same path twice is done at once.
bool bRemplaceFichier(const char16_t* pszDestination, const char16_t* pszSource, CXError* pErreur);
// The directory and every missing parent; an existing directory is no failure.
bool bCreeRepertoire(const char16_t* pszChemin, CXError* pErreur);
bool bSupprimeRepertoireVide(const char16_t* pszChemin, CXError* pErreur);
bool bGetAttributs(uint32_t& nAttributs, const char16_t* pszChemin, CXError* pErreur);
bool bSetAttributs(const char16_t* pszChemin, uint32_t nAttributs, CXError* pErreur);
// The absolute form (nCheminAbsolu) into a buffer of nCapacite characters; nNecessaire receives
// the length + 1. When it does not fit: false, no message, and nNecessaire the length needed.
bool bCheminAbsolu(char16_t* pszDest, size_t nCapacite, const char16_t* pszChemin,
                   size_t* pnNecessaire, CXError* pErreur);

// A directory search in progress.
struct stRecherche
{
    HANDLE hRecherche = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
    uint32_t nAttributsRequis = 0;
    uint32_t nAttributsExclus = 0;
    char16_t szNom[260 + 1] = {};
    uint32_t nAttributs = 0;
    uint64_t nTaille = 0;
    stDateHeureFichier DateEcriture = {}; // local time
};

// The first entry (not "." or "..") holding every required attribute and none of the excluded
// ones becomes the current entry. No entry is no failure: false with the error object cleared.
bool bChercheFichier(const char16_t* pszMotif, stRecherche& Recherche, uint32_t nAttributsRequis,
                     uint32_t nAttributsExclus, CXError* pErreur);
// The next entry that passes; at the end the search is closed and the answer is false without
// failure.
bool bChercheSuivant(stRecherche& Recherche, CXError* pErreur);
bool bFermeRecherche(stRecherche& Recherche, CXError* pErreur);

// Into a buffer of TAILLE_CHEMIN + 1 characters.
bool bGetRepertoireTemp(char16_t* pszDest, CXError* pErreur);
// A new empty file in the folder under a name of its own; its name into a buffer of
// TAILLE_CHEMIN + 1 characters.
bool bGetNomFichierTemp(char16_t* pszDest, const char16_t* pszDossier, const char16_t* pszPrefixe,
                        CXError* pErreur);
// The same in the temporary folder, created when missing.
bool bCreeFichierTemp(char16_t* pszDest, const char16_t* pszPrefixe, CXError* pErreur);
// The running program's folder without trailing separators, into a buffer of TAILLE_CHEMIN + 1.
bool bGetRepertoireExe(char16_t* pszDest, CXError* pErreur);
// The same into a string, without error object (used to make paths absolute).
bool bRepertoireProgramme(CXChaineW& sDossier);
// Total bytes and bytes available to the caller on the volume of the path (null: the default
// volume); either place may be null.
bool bGetEspaceDisque(const char16_t* pszChemin, uint64_t* pnTotal, uint64_t* pnLibre,
                      CXError* pErreur);
bool bGetEspaceLibre(const char16_t* pszChemin, uint64_t* pnLibre, CXError* pErreur);

bool bFichierOuRepertoireExiste(const char16_t* pszChemin);
bool bFichierExiste(const char16_t* pszChemin);
bool bRepertoireExiste(const char16_t* pszChemin);
// Size of a file, -1 when it cannot be opened.
int64_t nTailleFichierChemin(const char16_t* pszChemin);

// Removes everything in the folder, the folder staying; the first failure stops.
bool bVideRepertoire(const char16_t* pszDossier, CXError* pErreur);
bool bSupprimeRepertoire(const char16_t* pszDossier, CXError* pErreur);
// Every file of the tree, read-only ones too, then the tree.
bool bSupprimeRepertoireForce(const char16_t* pszDossier, CXError* pErreur);
// Files of the folder (ending with a separator) matching the pattern, read-only ones too.
bool bSupprimeFichiers(const char16_t* pszDossier, const char16_t* pszMotif, bool bRecursif,
                       CXError* pErreur);

using PFN_FICHIER = bool (*)(const char16_t* pszChemin, CXError* pErreur);
using PFN_REPERTOIRE = bool (*)(const char16_t* pszChemin, void* pContexte);
// Each entry of folder + pattern (directories only with bRepertoires) is passed as folder + name;
// a false answer stops the walk with false. With bRecursif every subdirectory is walked the same
// way. Symbolic links are entries, never walked into.
bool bPourChaqueFichier(const char16_t* pszDossier, const char16_t* pszMotif, PFN_FICHIER pfn,
                        CXError* pErreur, bool bRepertoires, bool bRecursif);
// The same over directories; nothing is visited unless bRepertoires.
bool bPourChaqueRepertoire(const char16_t* pszDossier, const char16_t* pszMotif, PFN_REPERTOIRE pfn,
                           void* pContexte, bool bRepertoires, bool bRecursif);

// A range of the source into a new destination file.
bool bExtraitFichierVersFichier(const char16_t* pszDestination, const char16_t* pszSource,
                                uint64_t nPosition, uint64_t nLongueur);
// The whole source appended to the destination (both made when missing); on failure the
// destination is cut back to its former size.
bool bAjouteFichier(const char16_t* pszDestination, const char16_t* pszSource);
