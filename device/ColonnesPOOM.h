// The Pocket Outlook tables as the cdb functions see them: per kind its table name, folder and
// columns (property identifier, language type, name), and the 69 language properties mapped to
// those identifiers.
#pragma once

#include <platform/ObjectStore.h>

#include <cstdint>

// Language types of the columns.
constexpr uint16_t TYPE_POOM_BOOLEEN = 1;
constexpr uint16_t TYPE_POOM_ENTIER = 8;
constexpr uint16_t TYPE_POOM_TEXTE = 19;
constexpr uint16_t TYPE_POOM_DATE = 24;
constexpr uint16_t TYPE_POOM_DATEHEURE = 26;

// The appointment's recurrence, served by identifier only: read, whether it recurs; written, the
// recurrence type of its pattern.
constexpr CEPROPID PROP_POOM_RECURRENCE = 0x42230003;
// The all-day flag: an integer for the language, a flag on the item.
constexpr CEPROPID PROP_POOM_JOURNEE_ENTIERE = 0x42150003;

struct stColonnePOOM
{
    CEPROPID nPropId;
    uint16_t nType;
    // The column name, also the item property of restriction and sort texts.
    const char16_t* pszNom;
    // The item property the column reads and writes, when it is not the column name.
    const char16_t* pszPropriete = nullptr;

    const char16_t* pszAccesseur() const { return pszPropriete != nullptr ? pszPropriete : pszNom; }
};

struct stGenrePOOM
{
    const char16_t* pszTable;
    int32_t nDossier;
    const stColonnePOOM* pColonnes;
    int32_t nColonnes;
};

enum eGenrePOOM : int32_t
{
    POOM_RENDEZ_VOUS,
    POOM_CONTACTS,
    POOM_TACHES,
};

const stGenrePOOM& GenrePOOM(eGenrePOOM nGenre);
// The kind of a table name (ignoring case and accents); null for another name.
const stGenrePOOM* pGenrePOOM(const char16_t* pszTable);
// The column of that name (ignoring case) or identifier; null when the kind has none.
const stColonnePOOM* pColonnePOOM(const stGenrePOOM& Genre, const char16_t* pszNom);
const stColonnePOOM* pColonnePOOMId(const stGenrePOOM& Genre, CEPROPID nPropId);

constexpr int32_t NB_PROPRIETES_POOM = 69;
// Language property index (1 to 69): its identifier and table; false outside the range.
bool bProprietePOOM(int32_t nIndex, CEPROPID& nPropId, const char16_t*& pszTable);
