// Functions on plain NUL-terminated texts (UTF-16 unless said otherwise) for code that has no
// string object at hand: bounded copies, heap texts, trimming and padding, abbreviation,
// replacement and character tests. Heap texts come from the process heap; free them with
// LibereChaine.
#pragma once

#include <cstdint>

// Bounded copies: capacities in units, terminator included; answers the characters written
// without the terminator. A capacity of 0 writes nothing; a null source reads as empty.
int32_t nCopieChaineBornee(char16_t* pszSortie, int32_t nCapacite, const char16_t* pszSource);
int32_t nLongueurBornee(const char16_t* psz, int32_t nMaximum);
// At most n characters of the source (-1: all), cut to the capacity, always terminated.
int32_t nCopieChaineN(char16_t* pszSortie, int32_t nCapacite, const char16_t* pszSource, int32_t n);
// The copies above at the end of the text in pszSortie, with the capacity left. A destination
// without a terminator within its capacity has no room left: nothing is written.
int32_t nConcateneChaineN(char16_t* pszSortie, int32_t nCapacite, const char16_t* pszSource,
                          int32_t n);
int32_t nConcateneChaineBornee(char16_t* pszSortie, int32_t nCapacite, const char16_t* pszSource);

// Heap texts: null when the heap refuses. Null arguments read as empty texts unless said.
char16_t* pAlloueTexte(int32_t n);              // room for n characters and a terminator, empty
char16_t* pDupliqueChaine(const char16_t* psz); // null for null
char* pDupliqueChaineA(const char* psz);        // null for null
// n + 1 units: the first n characters, the rest of the block zero.
char16_t* pDupliqueChaineN(int32_t n, const char16_t* psz);
char16_t* pConcatene2(const char16_t* psz1, const char16_t* psz2);
char16_t* pConcatene3(const char16_t* psz1, const char16_t* psz2, const char16_t* psz3);
char16_t* pJoindreExtension(const char16_t* pszNom, const char16_t* pszExtension);
// Every occurrence of pszCherche replaced, searching on after each one; a copy when there is
// none; null when the text or the searched text is null or empty.
char16_t* pRemplaceTout(const char16_t* psz, const char16_t* pszCherche,
                        const char16_t* pszRemplace);
// Makes *ppsz a block of n characters and a terminator; false keeps the old block.
bool bRealloueTexte(char16_t** ppsz, int32_t n);
// Replaces *ppsz by a heap copy of pszNouveau; false (old text kept) when the copy fails.
bool bRemplaceTexte(char16_t** ppsz, const char16_t* pszNouveau);
void LibereChaine(void* psz);

// In place; null texts are ignored. White space is the wide class of the C runtime.
void SupprimeEspacesFin(char16_t* psz);
void SupprimeEspacesDebut(char16_t* psz);
void SupprimeEspacesTexte(char16_t* psz);
void SupprimeCaractereFin(char16_t* psz, char16_t c);
void SupprimeCaractereDebutTexte(char16_t* psz, char16_t c);
void SupprimeCaractereTexte(char16_t* psz, char16_t c);
void SupprimeTousEspaces(char16_t* psz);
// In a buffer of n units (n >= 1): pads with c up to n - 1 characters and terminates at n - 1.
void CompleteTexte(char16_t* psz, int32_t n, char16_t c);
void CompleteTexteA(char* psz, int32_t n, char c);
// The text shortened to n characters around "..." into pszSortie (room for n + 1 units): mode 0
// keeps the start, 1 both ends, 2 the end. n < 3 or another mode gives an empty text.
void Abrege(char16_t* pszSortie, const char16_t* psz, int32_t n, int32_t nMode);

// Tests of one UTF-16 unit, or of every unit of a text (an empty text passes).
inline bool bEstChiffre(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
inline int32_t nValeurChiffre(char16_t c)
{
    return static_cast<int32_t>(c) - 0x30;
}
inline bool bEstEtendu(char16_t c)
{
    return c > 127;
}
inline bool bEstMajusculeAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}
inline bool bEstMinusculeAscii(char16_t c)
{
    return c >= u'a' && c <= u'z';
}
inline bool bEstControle(char16_t c)
{
    return c < 32;
}
inline bool bEstPonctuation(char16_t c)
{
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x5F);
}
bool bEstNumerique(const char16_t* psz);
// Tab, line feed, carriage return or space only.
bool bEstBlanc(const char16_t* psz);
bool bContientEspace(const char16_t* psz); // false for null
