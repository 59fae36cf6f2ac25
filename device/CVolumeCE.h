// A volume on the object store: the device's system store, or a volume file mounted by cdbOpen
// with its two catalogs, "MSysTables" (one row per table) and "MSysFields" (one row per column).
#pragma once

#include "CVolumeBaseCE.h"

#include <platform/ObjectStore.h>

class CTableCE;

class CVolumeCE : public CVolumeBaseCE
{
public:
    // The system store.
    CVolumeCE();
    // A mounted volume.
    CVolumeCE(const CEGUID& Guid, const char16_t* pszNom);

    void Detruit(uint32_t nDrapeaux) override;
    bool bSystemeObjets() override { return m_bSystemeObjets; }
    bool bPocketOutlook() override { return false; }
    bool bOuvre() override;
    bool bListeTables(CXChaineW& sListe) override;
    CTableBaseCE* pCreeTable(const char16_t* pszNom) override;
    bool bOuvreTable(CTableBaseCE& Table) override;
    bool bApresEcriture(CTableBaseCE& Table) override;

    // Closes the tables and, for a mounted volume, unmounts it.
    void Ferme();

private:
    ~CVolumeCE();

    bool m_bSystemeObjets;
    bool m_bMonte; // until Ferme unmounts it
    CEGUID m_Guid;
    CTableCE* m_pCatalogueColonnes = nullptr;
    CTableCE* m_pCatalogueTables = nullptr;
};
