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

// The same kind of folder for fixtures built on another base: named by a prefix and the test's
// name, emptied when made and removed with the object.
class CDossierDevice
{
public:
    explicit CDossierDevice(const std::string& sPrefixe)
        : m_sNom(sPrefixe + ::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        std::error_code ec;
        std::filesystem::remove_all(Reel(), ec);
        std::filesystem::create_directories(Reel());
    }
    ~CDossierDevice()
    {
        std::error_code ec;
        std::filesystem::remove_all(Reel(), ec);
    }
    CDossierDevice(const CDossierDevice&) = delete;
    CDossierDevice& operator=(const CDossierDevice&) = delete;

    // The native path and the device path of a name in the folder ("" is the folder; "/" and
    // "\\" separate folders in either).
    std::filesystem::path Reel(const std::string& sNom = "") const
    {
        const std::filesystem::path p = std::filesystem::path(PlatformRacineDevice()) / m_sNom;
        return sNom.empty() ? p : p / sNom;
    }
    std::u16string sDevice(const std::string& sNom = "") const
    {
        std::u16string s = u"\\" + PlatformDepuisUtf8(m_sNom);
        if (!sNom.empty())
            s += u"\\" + PlatformDepuisUtf8(sNom);
        for (char16_t& c : s)
            c = c == u'/' ? u'\\' : c;
        return s;
    }
    // A UTF-16 file with its byte-order mark, as the host's settings files are.
    void EcritUtf16(const std::string& sNom, const std::u16string& sTexte) const
    {
        std::ofstream f(Reel(sNom), std::ios::binary);
        f << "\xFF\xFE";
        for (char16_t c : sTexte)
            f << static_cast<char>(c & 0xFF) << static_cast<char>(c >> 8);
    }

private:
    std::string m_sNom;
};
