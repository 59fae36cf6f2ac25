// A folder of each test's own below the device root, where its replicas keep their files: its
// native path and its device path, made when the test sets up.
#pragma once

#include "common/DossierEssai.h"

#include <memory>
#include <string>

class CDossierReplicaEssai
{
protected:
    // The folder "<prefix><test name>", made empty.
    void PrepareDossier(const std::string& sPrefixe)
    {
        m_sDossier = sPrefixe + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_pDossier = std::make_unique<CDossierDevice>(sPrefixe);
    }
    std::filesystem::path Reel(const std::string& sNom = "") const
    {
        return m_pDossier->Reel(sNom);
    }
    std::u16string sDevice(const std::string& sNom = "") const { return m_pDossier->sDevice(sNom); }
    void EcritUtf16(const std::string& sNom, const std::u16string& sTexte) const
    {
        m_pDossier->EcritUtf16(sNom, sTexte);
    }

    std::string m_sDossier;
    std::unique_ptr<CDossierDevice> m_pDossier;
};
