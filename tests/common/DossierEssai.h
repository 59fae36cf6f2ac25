// A folder of each test's own below the device root, reached by device paths, with helpers to
// lay down and read back files behind the code under test. Tests of one program run in
// parallel, so each works in its own folder.
#pragma once

#include <platform/DeviceRoot.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class FixtureFichiers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sNom = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_dossier = std::filesystem::path(PlatformRacineDevice()) / ("F-" + m_sNom);
        std::error_code ec;
        std::filesystem::remove_all(m_dossier, ec);
        std::filesystem::create_directories(m_dossier);
    }

    // The device path of a name in the test's folder ("" is the folder).
    std::u16string D(const char* pszSuite = "") const
    {
        return PlatformDepuisUtf8("\\F-" + m_sNom + pszSuite);
    }
    std::filesystem::path N(const char* pszSuite) const { return m_dossier / pszSuite; }
    void Ecrit(const char* pszNom, const std::string& sContenu) const
    {
        std::ofstream(N(pszNom), std::ios::binary) << sContenu;
    }
    std::string Lit(const char* pszNom) const
    {
        std::ifstream f(N(pszNom), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // UTF-16 little-endian bytes of a text.
    static std::string Octets(const std::u16string& s)
    {
        std::string sOctets;
        for (char16_t c : s)
        {
            sOctets += static_cast<char>(c & 0xFF);
            sOctets += static_cast<char>(c >> 8);
        }
        return sOctets;
    }

    std::string m_sNom;
    std::filesystem::path m_dossier;
};
