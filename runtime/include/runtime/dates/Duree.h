// Durations (signed 64-bit milliseconds) and their digit texts: days, hours, minutes, seconds
// and milliseconds ("%d%02d%02d%02d%03d", '-' in front of a negative one), or hundredths.
#pragma once

#include <cstdint>

class CXChaineW;
class CXChaineVM;
class CXChaineVMOctets;

constexpr int32_t STATUT_DUREE_COURTE = 112;
// Room for the longest text and its terminator.
constexpr int32_t TAILLE_TEXTE_DUREE = 32;
// Characters of a text the readers look at.
constexpr int32_t LONGUEUR_MAX_TEXTE_DUREE = 24;

// The text into a buffer of nCapacite characters (cut and terminated); answers its full length.
int32_t nDureeVersTexte(int64_t nMs, char16_t* pszBuffer, int32_t nCapacite);
int32_t nDureeVersTexteCentiemes(int64_t nMs, char16_t* pszBuffer, int32_t nCapacite);
int32_t nDureeVersChaineW(int64_t nMs, CXChaineW& s);
int32_t nDureeVersChaineVM(int64_t nMs, CXChaineVM& s);
// The text's characters as bytes.
int32_t nDureeVersOctets(int64_t nMs, CXChaineVMOctets& s);
int32_t nDureeDepuisChaineVM(const CXChaineVM& s, int64_t& nMs);

// At most 24 characters are read: an optional sign, then at least 10 digits (9 for the
// hundredths form), else 112; 110 for any other character, a field out of range or a count
// that leaves 64 bits. nMs is changed only on success.
int32_t nDureeDepuisTexte(const char16_t* psz, int64_t& nMs);
int32_t nDureeDepuisTexteCentiemes(const char16_t* psz, int64_t& nMs);
