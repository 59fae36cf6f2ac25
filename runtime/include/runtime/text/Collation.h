// Comparison and case change of texts through the platform's locale functions, the comparison
// driven by options (trimming, folding, sort weights, natural order of numbers), the mapping of
// texts by locale, and the searches that ignore case.
#pragma once

#include <cstdint>

// Option of the comparisons and table-driven operations: use the host's character set.
constexpr uint32_t OPTION_JEU_HOTE = 0x10000000;
// What a comparison answers when the platform could not compare: tell it from "less than".
constexpr int32_t COMPARAISON_ECHEC = -2;

// -1, 0 or 1, else COMPARAISON_ECHEC. Options: 1 ignore case, 2 ignore accents, 4 ignore
// symbols, OPTION_JEU_HOTE the host set's locale. Locale 1036, retried with 1024 on failure.
int32_t nCompareChaine(const char16_t* psz1, const char16_t* psz2, uint32_t nOptions);
// The first n characters at most of each text, locale 1024 (no retry).
int32_t nCompareChaineN(const char16_t* psz1, const char16_t* psz2, int32_t n, uint32_t nOptions);
// A null text sorts before any other; two nulls are equal.
int32_t nCompareChaineNul(const char16_t* psz1, const char16_t* psz2, uint32_t nOptions);
int32_t nCompareChaineNNul(const char16_t* psz1, const char16_t* psz2, int32_t n,
                           uint32_t nOptions);
// Null and empty texts are equal to each other and sort before any other.
int32_t nCompareChaineVide(const char16_t* psz1, const char16_t* psz2, uint32_t nOptions);
int32_t nCompareChaineSansAccent(const char16_t* psz1, const char16_t* psz2, uint32_t nOptions);
int32_t nCompareChaineSansCasse(const char16_t* psz1, const char16_t* psz2, uint32_t nOptions);
// Whether psz begins with pszPrefixe, ignoring case and accents.
bool bDebutSansCasse(const char16_t* pszPrefixe, const char16_t* psz);
// In place through the platform; null is ignored. Answer the text.
char16_t* Majuscules(char16_t* psz);
char16_t* Minuscules(char16_t* psz);

// Options of nCompareOptions.
constexpr uint32_t COMPARE_SANS_ESPACES_BORDS = 1;
constexpr uint32_t COMPARE_SANS_SYMBOLES = 2;
constexpr uint32_t COMPARE_SANS_ACCENTS = 4;
constexpr uint32_t COMPARE_POIDS = 8;
constexpr uint32_t COMPARE_SANS_CASSE = 16; // also 32: upper case
constexpr uint32_t COMPARE_SANS_CASSE_MINUSCULES = 64;
constexpr uint32_t COMPARE_NATUREL = 128;
// Lengths -1: up to the terminator. -1, 0 or 1; COMPARAISON_ECHEC when the heap refuses.
int32_t nCompareOptions(const char16_t* psz1, int32_t n1, const char16_t* psz2, int32_t n2,
                        uint32_t nOptions);

// Mode bits 1 upper case, 2 accents removed, 4 symbols removed, by the platform (locale 1024).
// Answers the characters written without a terminator.
int32_t nTransformeLCMap(uint32_t nMode, char16_t* pszSortie, int32_t nCapacite,
                         const char16_t* pszSource, int32_t nLongueur);

// The first position of pszMotif in psz comparing upper-case forms; null when none.
const char16_t* pChercheSansCasse(const char16_t* psz, const char16_t* pszMotif);
// The last character of psz that belongs to pszEnsemble; null when none or the set is empty.
const char16_t* pDernierDe(const char16_t* psz, const char16_t* pszEnsemble);
// The last position from nPosition down to 1 where pszMotif occurs; null when none.
const char16_t* pChercheArriere(const char16_t* psz, int32_t nPosition, const char16_t* pszMotif);
// The first occurrence of a NUL-terminated 8-bit motif in the first nTaille bytes of a zone,
// stopping at a zero byte; an empty motif gives the zone. The second form ignores ASCII case.
const char* pChercheOctets(const char* pZone, const char* pszMotif, int32_t nTaille);
const char* pChercheOctetsSansCasse(const char* pZone, const char* pszMotif, int32_t nTaille);
// Whether the text begins, ignoring case, with "{\rtf1" or "{\rtf{"; false for null.
bool bEstRTF(const char16_t* psz);
