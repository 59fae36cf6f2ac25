// The character tables of U+0000-U+00FF that the table-driven text operations read: upper and
// lower case, accent-free form, class bits and sort weights, with the locale of the set. The
// library carries its own set; the host may hand over another (see JeuCaracteres.h).
#pragma once

#include <cstddef>
#include <cstdint>

struct stTablesCaracteres
{
    const uint16_t* pMajuscules;  // 256 entries
    const uint16_t* pMinuscules;  // 256 entries
    const uint16_t* pSansAccents; // 256 entries
    const uint8_t* pClasses;      // 256 entries, CLASSE_* bits
    const uint16_t* pPoids;       // 256 entries, a permutation of 0-255
    uint32_t nLocale;
};
// Device: 24 bytes.
static_assert(offsetof(stTablesCaracteres, nLocale) == 40);
static_assert(sizeof(stTablesCaracteres) == 48);

// Class bits.
constexpr uint8_t CLASSE_CHIFFRE = 1;
constexpr uint8_t CLASSE_MINUSCULE = 2;
constexpr uint8_t CLASSE_ACCENTUE = 4;
constexpr uint8_t CLASSE_IGNORABLE = 8;
constexpr uint8_t CLASSE_BLANC = 16;

// The library's own set (locale 1024), for the whole life of the process.
extern const stTablesCaracteres gstTablesBibliotheque;
