// The Pocket Outlook volume: the application object of the personal-information object model,
// its contacts, appointments and tasks tables, and the cache of the 69 language properties read
// and written through the component object's property slots.
#pragma once

#include "CVolumeBaseCE.h"
#include "ColonnesPOOM.h"

#include <runtime/values/CXValeur.h>

struct IPOutlookApp;

class CVolumePOOM : public CVolumeBaseCE
{
public:
    CVolumePOOM() : CVolumeBaseCE(u"") {}

    void Detruit(uint32_t nDrapeaux) override;
    bool bSystemeObjets() override { return false; }
    bool bPocketOutlook() override { return true; }
    // Initialises COM, creates the application object and logs on; false with the result code.
    bool bOuvre() override;
    bool bListeTables(CXChaineW& sListe) override;
    void* pLitPropriete(int32_t nIndex) override;
    int32_t bEcritPropriete(int32_t nIndex, uintptr_t nValeur) override;
    void RAZTable(const char16_t* pszTable) override;
    CTableBaseCE* pCreeTable(const char16_t* pszNom) override;
    bool bOuvreTable(CTableBaseCE& Table) override;
    bool bApresEcriture(CTableBaseCE&) override { return true; }

    // Empties the cached properties of that table (its exact name).
    void VideCache(const char16_t* pszTable);

private:
    ~CVolumePOOM();
    void Ferme();

    bool m_bCOM = false;
    IPOutlookApp* m_pApplication = nullptr;
    CXValeur m_tabCache[NB_PROPRIETES_POOM];
};
