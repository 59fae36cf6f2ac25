// Paths as texts: splitting, joining, comparing and making absolute or relative. Nothing here
// touches the file system except where said. The separator is the backslash; the splitting
// functions accept the slash as well. Buffers given without a capacity hold MAX_PATH + 1
// characters.
#pragma once

#include <cstddef>
#include <cstdint>

class CXChaineW;

constexpr size_t TAILLE_CHEMIN = 260;

bool bEstSeparateur(char16_t c);

void SeparateursEnSlash(char16_t* psz);
void SeparateursEnSlash(CXChaineW& s);
void SeparateursEnAntislash(char16_t* psz);
void SeparateursEnAntislash(CXChaineW& s);
// A backslash appended unless the text is empty or already ends with one; nothing when the
// buffer of nCapacite characters has no room for it.
void AjouteSeparateurFinal(char16_t* psz, size_t nCapacite);
void AjouteSeparateurFinal(CXChaineW& s);
// Every trailing backslash and slash removed.
void SupprimeSeparateursFinaux(char16_t* psz);
void SupprimeSeparateursFinaux(CXChaineW& s);

// Upper-cased copy without trailing white space: the form under which paths compare.
void FormeCanonique(CXChaineW& sForme, const char16_t* pszChemin);
bool bCheminsIdentiques(const char16_t* pszChemin1, const char16_t* pszChemin2);
// As bCheminsIdentiques once one trailing backslash is removed from each.
bool bCheminsIdentiquesSansSeparateur(const char16_t* pszChemin1, const char16_t* pszChemin2);
// Exact texts (case counts) once one trailing backslash is removed from each.
bool bCheminsEgauxSansSeparateur(const char16_t* pszChemin1, const char16_t* pszChemin2);

// 2 for a drive ("C:"); for "\\server\share..." the length up to the separator after the share
// (the whole length when there is none, 0 when nothing follows the server name); else 0.
size_t nLongueurRacine(const char16_t* pszChemin);
// Parts of a path into a buffer of nCapacite characters, cut to fit; each answers the length
// written. The root: a drive, or "\\server\share" (also with slashes), else empty.
size_t nExtraitRacine(char16_t* pszDest, size_t nCapacite, const char16_t* pszChemin);
// After the root, up to and including the last separator.
size_t nExtraitRepertoire(char16_t* pszDest, size_t nCapacite, const char16_t* pszChemin);
// The file name without its extension.
size_t nExtraitNom(char16_t* pszDest, size_t nCapacite, const char16_t* pszChemin);
// Root, directory, name and extension (with its dot); each output may be null.
void DecoupeChemin(const char16_t* pszChemin, CXChaineW* psRacine, CXChaineW* psRepertoire,
                   CXChaineW* psNom, CXChaineW* psExtension);
// Folder (root and directory), name and extension.
void DecoupeCheminDossier(const char16_t* pszChemin, CXChaineW* psDossier, CXChaineW* psNom,
                          CXChaineW* psExtension);
// Folder, and name with extension.
void DecoupeCheminNom(const char16_t* pszChemin, CXChaineW* psDossier, CXChaineW* psNom);
// The file-name part: after a drive's colon and after the last separator.
const char16_t* pszNomFichier(const char16_t* pszChemin);
// The last separator within the first n characters; null when none.
const char16_t* pszDernierSeparateur(const char16_t* pszChemin, size_t n);
// Folder, a backslash when missing, name, a dot unless the extension has one, extension; null or
// empty parts are skipped.
void ConstruitChemin(CXChaineW& sChemin, const char16_t* pszDossier, const char16_t* pszNom,
                     const char16_t* pszExtension);
// Replaces the extension (from the last dot of the file name) or adds one, in a buffer of
// nCapacite characters; an extension that does not fit whole is cut, and when not even the dot
// fits nothing changes. Answers the new length.
size_t nChangeExtension(char16_t* pszChemin, size_t nCapacite, const char16_t* pszExtension);
void SupprimeExtension(char16_t* pszChemin);

// None of \ / : * ? " < > |.
bool bNomFichierValide(const char16_t* pszNom);
bool bEstPointOuPointPoint(const char16_t* pszNom);
bool bCommenceParPoint(const char16_t* pszTexte);
bool bEstCheminUNC(const char16_t* pszChemin);
bool bEstLecteur(const char16_t* pszChemin);
bool bEstCheminRelatif(const char16_t* pszChemin);
// Whether the path lies in the folder, comparing canonical forms; a path that is an existing
// directory counts as in itself (reads the file system).
bool bEstDansRepertoire(const char16_t* pszDossier, const char16_t* pszChemin);

// The absolute form into a buffer of nCapacite characters: a path with a colon, or beginning with
// a backslash, as it is; any other is joined to the program's folder. Every "\..\" then removes
// itself and the component before it (never the root), every "\.\" becomes one backslash.
// Answers the length; 0 when the path cannot be made absolute. A result that does not fit
// (length + 1 > nCapacite) is not written and its length is answered.
size_t nCheminAbsolu(char16_t* pszDest, size_t nCapacite, const char16_t* pszChemin);
// The path relative to the base folder (".\" or "..\" steps, then the rest), in canonical form;
// false when it does not share the base's root, when bArretRacine and the base had to be climbed
// up to its root, or when the result exceeds TAILLE_CHEMIN.
bool bCheminRelatif(char16_t* pszDest, const char16_t* pszChemin, const char16_t* pszBase,
                    bool bArretRacine);
// A relative path (".", ".\x", "..\..\x") taken from the base folder; any other path as it is.
bool bCheminAbsoluDepuis(char16_t* pszDest, const char16_t* pszRelatif, const char16_t* pszBase);
// The long form of a path whose components may be short names (with a tilde): each component is
// looked up on the file system and its listed name taken; the first one not found ends the
// result. Answers the length (0 when it does not fit).
size_t nCheminLong(char16_t* pszDest, size_t nCapacite, const char16_t* pszChemin);
