// Tests of device paths below the device root.
#include "platform/DeviceRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace
{
// A fresh folder of this test's own below the root: tests of one program run in parallel.
class DeviceRootTest : public ::testing::Test
{
protected:
    // Each run starts from an empty folder named after the test. remove_all clears what an earlier
    // run left, then the folders and the Notes.TXT file that the mapping cases expect to find are
    // made afresh.
    void SetUp() override
    {
        m_racine = PlatformRacineDevice();
        m_dossier = m_racine / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_dossier);
        fs::create_directories(m_dossier / "My Documents");
        // A folder name beyond ASCII, given as UTF-8 bytes, so that case-insensitive matching is
        // also checked outside ASCII.
        fs::create_directories(m_dossier / "\xC3\x89t\xC3\xA9");
        std::ofstream(m_dossier / "My Documents" / "Notes.TXT") << "notes";
    }

    // Builds a device path below this test's folder: a backslash, the folder name converted to
    // UTF-16, then pszSuite, which must bring its own leading separator. For the suffix u"\\x" in
    // a test named T this gives u"\\T\\x".
    std::u16string Device(const char16_t* pszSuite) const
    {
        return u"\\" + PlatformDepuisUtf8(m_dossier.filename().string()) + pszSuite;
    }

    fs::path m_racine;
    fs::path m_dossier;
};

TEST_F(DeviceRootTest, MapsExistingComponentsIgnoringCase)
{
    // Each case pairs a device suffix with the native path, relative to m_dossier, that it must
    // map to.
    struct stCas
    {
        const char16_t* pszSuite;
        const char* pszNatif;
    };
    // Existing components take their on-disk spelling whatever case was asked. From the first
    // missing component on (Nouveau), the spelling given is kept. "." and empty components are
    // dropped, and forward slashes separate like backslashes once the path has started with a
    // backslash.
    const stCas aCas[] = {
        {u"\\my documents\\NOTES.txt", "My Documents/Notes.TXT"},
        {u"\\MY DOCUMENTS\\Nouveau\\Notes.txt", "My Documents/Nouveau/Notes.txt"},
        {u"\\\u00E9T\u00C9", "\xC3\x89t\xC3\xA9"},
        {u"\\.\\My Documents\\\\notes.txt", "My Documents/Notes.TXT"},
        {u"/my documents/notes.txt", "My Documents/Notes.TXT"},
    };
    for (const stCas& cas : aCas)
    {
        const std::u16string sDevice = Device(cas.pszSuite);
        SCOPED_TRACE(PlatformVersUtf8(sDevice));
        EXPECT_EQ(PlatformCheminNatif(sDevice.c_str()), (m_dossier / cas.pszNatif).string());
    }
    // The bare root maps to the root folder itself, with no trailing separator.
    EXPECT_EQ(PlatformCheminNatif(u"\\"), m_racine.string());
}

TEST_F(DeviceRootTest, PathsThatWouldLeaveTheRootOrAreNotDevicePathsAreRefused)
{
    // Every path holding a ".." component is refused, even \My Documents\..\x, which would stay
    // below the root. Relative paths, a path starting with a forward slash, the empty path and
    // null are refused too, each answering an empty string.
    for (const char16_t* psz : {u"\\..", u"\\a\\..\\..\\etc", u"\\My Documents\\..\\x",
                                u"relatif\\x", u"/etc/passwd", u""})
    {
        EXPECT_EQ(PlatformCheminNatif(psz), "") << PlatformVersUtf8(psz);
    }
    EXPECT_EQ(PlatformCheminNatif(nullptr), "");
}

TEST_F(DeviceRootTest, NativePathsBelowTheRootHaveADeviceForm)
{
    // The inverse mapping keeps the native spelling, and the root with or without a trailing slash
    // gives the bare backslash.
    EXPECT_EQ(PlatformCheminDevice((m_dossier / "My Documents" / "Notes.TXT").string()),
              Device(u"\\My Documents\\Notes.TXT"));
    EXPECT_EQ(PlatformCheminDevice(m_racine.string()), u"\\");
    EXPECT_EQ(PlatformCheminDevice(m_racine.string() + "/"), u"\\");
    // A sibling whose name starts like the root is not below it.
    for (const std::string& s : {m_racine.string() + "-voisin/x", m_racine.string() + "/../x",
                                 std::string("/"), std::string()})
    {
        // The prefix test works on whole components: root + "-voisin" begins with the root's
        // characters but is still refused, as are a ".." that climbs out, "/" and the empty
        // string.
        EXPECT_EQ(PlatformCheminDevice(s), u"") << s;
    }
}

TEST_F(DeviceRootTest, RootComesFromTheEnvironmentAtEachCall)
{
    // The earlier value is saved so it can be put back; an empty earlier value is put back as
    // unset.
    const std::string sAvant = std::getenv("QZ_DEVICE_ROOT") ? std::getenv("QZ_DEVICE_ROOT") : "";
    const fs::path autre = m_dossier / "autre racine";
    // The trailing slash given here is dropped from the root that comes back. The folder "autre
    // racine", which does not exist yet, is made by the call itself.
    setenv("QZ_DEVICE_ROOT", (autre.string() + "/").c_str(), 1);
    const std::string sRacine = PlatformRacineDevice();
    const std::string sNatif = PlatformCheminNatif(u"\\x");
    // Both results are taken while the variable is set, so it can be restored before any check and
    // later tests in this process see the earlier root.
    if (sAvant.empty())
    {
        unsetenv("QZ_DEVICE_ROOT");
    }
    else
    {
        setenv("QZ_DEVICE_ROOT", sAvant.c_str(), 1);
    }
    EXPECT_EQ(sRacine, autre.string());
    EXPECT_TRUE(fs::is_directory(autre));
    EXPECT_EQ(sNatif, (autre / "x").string());
}

// Sets or unsets (null) a variable of the environment for its lifetime.
class CVariableEssai
{
public:
    // Keeps the earlier value in an optional so that an unset variable and an empty one are told
    // apart and each is restored as it was.
    CVariableEssai(const char* pszNom, const char* pszValeur) : m_pszNom(pszNom)
    {
        if (const char* psz = std::getenv(pszNom))
            m_sAvant = psz;
        if (pszValeur != nullptr)
            setenv(pszNom, pszValeur, 1);
        else
            unsetenv(pszNom);
    }
    ~CVariableEssai()
    {
        if (m_sAvant)
            setenv(m_pszNom, m_sAvant->c_str(), 1);
        else
            unsetenv(m_pszNom);
    }
    // Copies are refused, so two destructors never restore the same variable twice.
    CVariableEssai(const CVariableEssai&) = delete;
    CVariableEssai& operator=(const CVariableEssai&) = delete;

private:
    // Held as a pointer, not a copy, so the name must outlive the object; the callers pass
    // literals.
    const char* m_pszNom;
    std::optional<std::string> m_sAvant;
};

TEST_F(DeviceRootTest, WithoutTheVariableTheRootIsAmongTheUsersDataNeverTheWorkingFolder)
{
    const std::string sDonnees = (m_dossier / "donnees").string();
    const std::string sMaison = (m_dossier / "maison").string();
    struct stCas
    {
        const char* pszRacine;
        const char* pszDonnees;
        const char* pszAttendue;
    };
    // With QZ_DEVICE_ROOT unset or empty, the root is XDG_DATA_HOME/qz/device. When XDG_DATA_HOME
    // is unset or relative, the root is HOME/.local/share/qz/device instead.
    const std::string sSousDonnees = sDonnees + "/qz/device";
    const std::string sSousMaison = sMaison + "/.local/share/qz/device";
    const stCas aCas[] = {
        {nullptr, sDonnees.c_str(), sSousDonnees.c_str()},
        {"", sDonnees.c_str(), sSousDonnees.c_str()},
        // A relative data folder is no data folder.
        {nullptr, "relatif", sSousMaison.c_str()},
        {nullptr, nullptr, sSousMaison.c_str()},
    };
    // HOME is set once for the whole loop and outlives the per-case guards, which restore their
    // own variables at the end of each case in reverse order.
    const CVariableEssai Maison("HOME", sMaison.c_str());
    for (const stCas& cas : aCas)
    {
        // The only non-null root passed is the empty string, hence the "(empty)" label.
        SCOPED_TRACE(std::string(cas.pszRacine ? "(empty)" : "(unset)") + " " +
                     (cas.pszDonnees ? cas.pszDonnees : "(unset)"));
        // Both folders are removed before each case, so the is_directory check shows that the call
        // itself made the root.
        fs::remove_all(m_dossier / "donnees");
        fs::remove_all(m_dossier / "maison");
        const CVariableEssai Racine("QZ_DEVICE_ROOT", cas.pszRacine);
        const CVariableEssai Donnees("XDG_DATA_HOME", cas.pszDonnees);
        EXPECT_EQ(PlatformRacineDevice(), cas.pszAttendue);
        EXPECT_TRUE(fs::is_directory(cas.pszAttendue));
        EXPECT_EQ(PlatformCheminNatif(u"\\x"), std::string(cas.pszAttendue) + "/x");
    }
}

TEST(Utf8Test, ConvertsBothWaysAndReplacesWhatCannotBeConverted)
{
    // Characters of two, three and four UTF-8 bytes, the last one a surrogate pair in UTF-16, must
    // round-trip exactly.
    const std::u16string sTexte = u"\u00E9\u20AC\U0001F600";
    EXPECT_EQ(PlatformVersUtf8(sTexte), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(PlatformDepuisUtf8(PlatformVersUtf8(sTexte)), sTexte);
    // A lone high surrogate here, and below a byte 0xFF that is never valid UTF-8, each become the
    // replacement character U+FFFD rather than failing the conversion.
    const char16_t acSeule[] = {u'a', 0xD800, 0};
    EXPECT_EQ(PlatformVersUtf8(acSeule), "a\xEF\xBF\xBD");
    EXPECT_EQ(PlatformDepuisUtf8("a\xFF"), u"a\uFFFD");
}
} // namespace
