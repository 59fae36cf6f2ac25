// Builds object-store volume files the way the desktop side writes them: the tables and the two
// catalogs describing them, "MSysTables" (a row per table) and "MSysFields" (a row per column).
#pragma once

#include <common/ProprietesCE.h>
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
};

// Creates (or replaces) the volume file at a device path, its tables with their records and,
// with bCatalogues, both catalogs; the volume is left unmounted. False on any failure.
bool bConstruitVolume(const char16_t* pszChemin, const std::vector<stTableEssai>& tabTables,
                      bool bCatalogues = true);

// Creates a database of the system store with its records; its identifier, 0 on failure.
CEOID nConstruitBaseSysteme(const stTableEssai& Table);
