// A folder of each test's own below the device root, where its replicas keep their files: its
// native path and its device path.
#pragma once

#include <platform/DeviceRoot.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class CDossierReplicaEssai
{
protected:
    // The folder "<prefix><test name>", made empty.
    void PrepareDossier(const std::string& sPrefixe)
    {
        m_sDossier = sPrefixe + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(Reel());
        std::filesystem::create_directories(Reel());
    }
    std::filesystem::path Reel(const std::string& sNom = "") const
    {
        const std::filesystem::path p = std::filesystem::path(PlatformRacineDevice()) / m_sDossier;
        return sNom.empty() ? p : p / sNom;
    }
    std::u16string sDevice(const std::string& sNom = "") const
    {
        return u"\\" + PlatformDepuisUtf8(m_sDossier) +
               (sNom.empty() ? u"" : u"\\" + PlatformDepuisUtf8(sNom));
    }

    std::string m_sDossier;
};
