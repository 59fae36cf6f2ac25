// Volume files with their catalogs, for the device component's tests and the demo.
#include "ConstructeurVolume.h"

#include <string>

namespace
{
// Ids follow the header's layout, property id in the high 16 bits and type in the low: 0x00020003
// is id 2 of type 3. Type 0x1F ones are written with ValeurTexte, type 3 ones with ValeurEntier.
constexpr CEPROPID PROP_TABLES_NOM = 0x0000001F;
constexpr CEPROPID PROP_TABLES_OID = 0x00010003;
constexpr CEPROPID PROP_TABLES_DATE = 0x00050040;
constexpr CEPROPID PROP_CHAMPS_TABLE = 0x00000003;
constexpr CEPROPID PROP_CHAMPS_NOM = 0x0001001F;
constexpr CEPROPID PROP_CHAMPS_COLONNE = 0x00020003;
constexpr CEPROPID PROP_CHAMPS_MOT = 0x00030002;

// Returns the new database's identifier, 0 when creation fails. The name is cut to
// CEDB_MAXDBASENAMELEN - 1 characters so the zeroed Info keeps a terminator; nTri 0 counts no sort
// order.
CEOID nCreeBase(CEGUID& Guid, const char16_t* pszNom, CEPROPID nTri, DWORD nDrapeauxTri = 0)
{
    CEDBASEINFO Info{};
    Info.dwFlags = CEDB_VALIDNAME | CEDB_VALIDSORTSPEC;
    std::u16string(pszNom).copy(Info.szDbaseName, CEDB_MAXDBASENAMELEN - 1);
    Info.wNumSortOrder = nTri != 0 ? 1 : 0;
    Info.rgSortSpecs[0] = SORTORDERSPEC{nTri, nDrapeauxTri};
    return CeCreateDatabaseEx(&Guid, &Info);
}

// Opens the database by identifier for each record, writes it as a new record (record id 0) and
// closes it; false if the open or the write fails.
bool bEcrit(CEGUID& Guid, CEOID oidBase, std::vector<CEPROPVAL> tabValeurs)
{
    HANDLE h = CeOpenDatabaseEx(&Guid, &oidBase, nullptr, 0, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool bEcrit =
        CeWriteRecordProps(h, 0, static_cast<WORD>(tabValeurs.size()), tabValeurs.data()) != 0;
    CloseHandle(h);
    return bEcrit;
}

// Stops at the first failure with 0, leaving the records already written in place.
CEOID nCreeTable(CEGUID& Guid, const stTableEssai& Table)
{
    const CEOID oid = nCreeBase(Guid, Table.pszNom, Table.nTri, Table.nDrapeauxTri);
    if (oid == 0)
        return 0;
    for (const std::vector<CEPROPVAL>& tabValeurs : Table.tabEnregistrements)
    {
        if (!bEcrit(Guid, oid, tabValeurs))
            return 0;
    }
    return oid;
}
} // namespace

bool bConstruitVolume(const char16_t* pszChemin, const std::vector<stTableEssai>& tabTables,
                      bool bCatalogues)
{
    CEGUID Guid;
    // CREATE_ALWAYS replaces any volume file already at this path.
    if (!CeMountDBVol(&Guid, const_cast<LPWSTR>(pszChemin), CREATE_ALWAYS))
        return false;
    bool bReussi = true;
    CEOID oidChamps = 0;
    CEOID oidTables = 0;
    if (bCatalogues)
    {
        // MSysFields is sorted on its table identifier; MSysTables has no sort order.
        oidChamps = nCreeBase(Guid, u"MSysFields", PROP_CHAMPS_TABLE);
        oidTables = nCreeBase(Guid, u"MSysTables", 0);
        bReussi = oidChamps != 0 && oidTables != 0;
    }
    for (const stTableEssai& Table : tabTables)
    {
        // The first failure stops every later table; the volume is still unmounted below.
        if (!bReussi)
            break;
        const CEOID oid = nCreeTable(Guid, Table);
        bReussi = oid != 0;
        if (!bCatalogues || !bReussi)
            continue;
        CEPROPVAL Date{};
        Date.propid = PROP_TABLES_DATE;
        bReussi = bEcrit(Guid, oidTables,
                         {ValeurTexte(PROP_TABLES_NOM, Table.pszNom),
                          ValeurEntier(PROP_TABLES_OID, static_cast<int32_t>(oid)), Date});
        // Each column's row is written only while every earlier step succeeded; its column value
        // is nPropId with bit 24 set, so 0x0004001F is stored as 0x0104001F.
        for (const stColonneEssai& Colonne : Table.tabColonnes)
        {
            CEPROPVAL Mot{};
            Mot.propid = PROP_CHAMPS_MOT;
            Mot.val.iVal = 1;
            // Bits 24-31 belong to the catalog's writer; the component keeps them apart.
            bReussi =
                bReussi && bEcrit(Guid, oidChamps,
                                  {ValeurEntier(PROP_CHAMPS_TABLE, static_cast<int32_t>(oid)),
                                   ValeurTexte(PROP_CHAMPS_NOM, Colonne.pszNom),
                                   ValeurEntier(PROP_CHAMPS_COLONNE,
                                                static_cast<int32_t>(Colonne.nPropId | 0x01000000)),
                                   Mot});
        }
    }
    CeUnmountDBVol(&Guid);
    return bReussi;
}

// Creates the table in the system store, without mounting any volume.
CEOID nConstruitBaseSysteme(const stTableEssai& Table)
{
    CEGUID Systeme;
    CREATE_SYSTEMGUID(&Systeme);
    return nCreeTable(Systeme, Table);
}
