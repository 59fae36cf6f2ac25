// Builds object-store volume files the way the desktop side writes them: the tables and the two
// catalogs describing them, "MSysTables" (a row per table) and "MSysFields" (a row per column).
#pragma once

#include <platform/ObjectStore.h>

#include <vector>

struct stColonneEssai
{
    const char16_t* pszNom;
    CEPROPID nPropId; // property id << 16 | CE type
};

struct stTableEssai
{
    const char16_t* pszNom;
    std::vector<stColonneEssai> tabColonnes;
    std::vector<std::vector<CEPROPVAL>> tabEnregistrements;
    CEPROPID nTri = 0;      // the database's sort property, 0 for none
    DWORD nDrapeauxTri = 0; // its flags (CEDB_SORT_...)
};

// Creates (or replaces) the volume file at a device path, its tables with their records and,
// with bCatalogues, both catalogs; the volume is left unmounted. False on any failure.
bool bConstruitVolume(const char16_t* pszChemin, const std::vector<stTableEssai>& tabTables,
                      bool bCatalogues = true);

// A text or a 4-byte integer under a property id.
inline CEPROPVAL ValeurTexte(CEPROPID nPropId, const char16_t* psz)
{
    CEPROPVAL v{};
    v.propid = nPropId;
    v.val.lpwstr = const_cast<LPWSTR>(psz);
    return v;
}

inline CEPROPVAL ValeurEntier(CEPROPID nPropId, int32_t n)
{
    CEPROPVAL v{};
    v.propid = nPropId;
    v.val.lVal = n;
    return v;
}

// Creates a database of the system store with its records; its identifier, 0 on failure.
CEOID nConstruitBaseSysteme(const stTableEssai& Table);
