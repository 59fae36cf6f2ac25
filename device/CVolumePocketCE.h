// The Pocket Outlook volume (contacts, appointments, tasks). This build has no Pocket Outlook
// object model: the volume exists for the resolution of names, and its tables cannot be opened.
#pragma once

#include "CVolumeBaseCE.h"

class CVolumePocketCE : public CVolumeBaseCE
{
public:
    CVolumePocketCE() : CVolumeBaseCE(u"") {}

    void Detruit(uint32_t nDrapeaux) override;
    bool bSystemeObjets() override { return false; }
    bool bPocketOutlook() override { return true; }
    bool bOuvre() override { return false; }
    bool bListeTables(CXChaineW& sListe) override;
    CTableBaseCE* pCreeTable(const char16_t* pszNom) override;
    bool bOuvreTable(CTableBaseCE&) override { return false; }
    bool bApresEcriture(CTableBaseCE&) override { return true; }

private:
    ~CVolumePocketCE() = default;
};
