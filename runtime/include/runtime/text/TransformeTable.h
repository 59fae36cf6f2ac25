// Text operations driven by a character-table set (TablesCaracteres.h): case and accent folding,
// dropping of ignorable characters, blanks removal, comparisons and sort keys. Characters above
// U+00FF are outside the tables: they pass unchanged, are never ignorable or blank, and weigh
// more than every character of the tables.
#pragma once

#include <cstdint>

// Mode bits: 1 case, 2 accents removed, 4 ignorable characters dropped; OPTION_JEU_HOTE
// (Collation.h) selects the host's set instead of the library's.
constexpr uint32_t MODE_CASSE = 1;
constexpr uint32_t MODE_SANS_ACCENTS = 2;
constexpr uint32_t MODE_SANS_IGNORABLES = 4;

// nLongueur -1: up to the terminator. bMajuscules chooses the upper-case map, else the lower.
// The output is terminated within nCapacite units (nothing is written for 0); answers the
// characters written. A mode above 7 writes only the terminator.
int32_t nTransformeChaine(uint32_t nMode, char16_t* pszSortie, int32_t nCapacite,
                          const char16_t* pszSource, int32_t nLongueur, bool bMajuscules);
// The same on 8-bit text, upper-case map.
int32_t nTransformeChaineA(uint32_t nMode, char* pszSortie, int32_t nCapacite,
                           const char* pszSource, int32_t nLongueur);
// Units the result needs, terminator included.
int32_t nTailleTransformee(uint32_t nMode, const char16_t* pszSource, int32_t nLongueur);
// A new heap text of the whole transformation (upper-case map); its length, or 0 with null.
int32_t nTransformeAlloue(uint32_t nMode, char16_t** ppszSortie, const char16_t* pszSource);
char16_t* pDupliqueMajSansAccents(const char16_t* psz);
// Modes 2048-2051: blanks removed, then unchanged, upper case, accent-free, or both (library
// tables); other modes are nTransformeChaine with the upper-case map.
constexpr uint32_t MODE_SANS_BLANCS = 2048;
int32_t nTransformeSansBlancs(uint32_t nMode, char16_t* pszSortie, int32_t nCapacite,
                              const char16_t* pszSource, int32_t nLongueur);

// One character: 0 when dropped, else 1 with the result in *pcSortie.
int32_t nTransformeCaractere(uint32_t nMode, char16_t* pcSortie, char16_t c, bool bMajuscules);
// One 8-bit character, library tables, upper-case map.
int32_t nTransformeCaractereA(uint32_t nMode, char* pcSortie, char c);
void CaractereMajSansAccent(char16_t* pcSortie, char16_t c);
// Below 0x10000 a character, answered mapped; above, the address of an 8-bit text mapped in
// place and answered. Library tables.
uintptr_t CaractereMajuscule(uintptr_t nCaractereOuTexte);
uintptr_t CaractereMinuscule(uintptr_t nCaractereOuTexte);
bool bEstIgnorable(char16_t c);
// Upper-case accent-free forms compared (library tables): their difference.
int32_t nCompareCaractere(char16_t c1, char16_t c2);
// Sort weights compared (host set with OPTION_JEU_HOTE): -1, 0 or 1.
int32_t nComparePoids(char16_t c1, char16_t c2, uint32_t nOptions);
// Modes 0-7 as above, upper-case map: 1 less, 2 equal, 3 greater. Lengths -1: to the end.
int32_t nCompareTable(uint32_t nMode, const char16_t* psz1, int32_t n1, const char16_t* psz2,
                      int32_t n2);
// Sort keys: each character's weight, at most min(nLongueur, nCapacite), the rest of the
// capacity zeroed; answers the weights written. The 8-bit form writes one byte a weight.
int32_t nCleTri(uint16_t* pSortie, int32_t nCapacite, const char16_t* pszSource, int32_t nLongueur,
                bool bHote);
int32_t nCleTriA(uint8_t* pSortie, int32_t nCapacite, const char* pszSource, int32_t nLongueur,
                 bool bHote);
