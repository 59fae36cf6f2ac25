// The update offer inside the test program, on a clock fixed at 15 March 2026: which registry
// values bring the question and with which text, the date rules behind the day count, and the
// restart mark. Starting the update tool is checked with packed launchers (LanceurTest).
#include "launcher/MiseAJour.h"
#include "launcher/CApplicationExe.h"
#include "launcher/EnvironnementExe.h"

#include <platform/DeviceRoot.h>
#include <platform/MessageBox.h>
#include <platform/Registry.h>
#include <platform/Testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Valeurs = std::vector<std::pair<std::u16string, std::u16string>>;

// Every case reads and writes its values under this key; it ends in the project's name, Essai,
// taken from the project path set in SetUp.
constexpr char16_t CLE[] = u"SOFTWARE\\KESTRAL\\Orvane Mobile\\14.0\\APPLI\\Essai";
const std::u16string gsQuestion =
    u"Voulez-vous rechercher des mises à jour pour les applications Orvane Mobile installées ?";

// The built-in reminder for the test program, whose file name is the title.
std::u16string Rappel(int nJours)
{
    // The title and the name inside the reminder are both the file name, test_launcher, and nJours
    // is written in plain decimal.
    return u"Vous n'avez pas mis à jour \"test_launcher\" depuis " +
           PlatformDepuisUtf8(std::to_string(nJours)) + u" jours.";
}

class MiseAJourTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Static, so the base is read only on the first SetUp; each test then gets its own emptied
        // folder named after it, so files left by one test don't reach the next.
        static const std::string gsRacineProgramme = PlatformRacineDevice();
        const auto* pInfos = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string sRacine = gsRacineProgramme + "/" + pInfos->name();
        std::filesystem::remove_all(sRacine);
        std::filesystem::create_directories(sRacine);
        setenv("QZ_DEVICE_ROOT", sRacine.c_str(), 1);
        // The project's folder and extension are not part of the key.
        gstEnvironnementExe.pInfoExe->EcritTexte(INFOEXE_PROJET, TAILLE_TEXTE_INFOEXE,
                                                 "\\Program Files\\Essai\\Essai.ZNP");
        // Noon on 15 March 2026, so a last update on 20260307 counts 8 days; the day-of-week field
        // is left 0.
        const SYSTEMTIME Midi = {2026, 3, 0, 15, 12, 0, 0, 0};
        PlatformFixeHorloge(&Midi);
    }
    void TearDown() override
    {
        // Clears the fixed clock and the scripted answers so later tests see neither.
        PlatformFixeHorloge(nullptr);
        PlatformReponsesMessageBox(nullptr, 0);
    }

    // Creates the key if needed and adds or overwrites values without removing others; the size
    // counts the final null, so u"1" is stored as 4 bytes.
    static void Ecrit(const Valeurs& valeurs)
    {
        HKEY hCle = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, CLE, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &hCle, nullptr),
                  ERROR_SUCCESS);
        for (const auto& [sNom, sTexte] : valeurs)
            RegSetValueExW(hCle, sNom.c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(sTexte.c_str()),
                           static_cast<DWORD>((sTexte.size() + 1) * sizeof(char16_t)));
        RegCloseKey(hCle);
    }

    // The texts of the questions asked by one check, answered No.
    std::vector<std::u16string> Questions()
    {
        // The list of shown boxes only grows, so only boxes after nAvant belong to this check.
        const size_t nAvant = PlatformMessageBoxesAffichees().size();
        const int nNon = IDNO;
        // One scripted No, so bVerifieMiseAJour must answer false whenever it asks.
        PlatformReponsesMessageBox(&nNon, 1);
        EXPECT_FALSE(bVerifieMiseAJour(m_Application));
        std::vector<std::u16string> textes;
        const std::vector<stMessageBoxAffichee> boites = PlatformMessageBoxesAffichees();
        for (size_t i = nAvant; i < boites.size(); ++i)
        {
            // Each question is a Yes/No box with the question icon, titled with the file name.
            EXPECT_EQ(boites[i].nType, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
            EXPECT_EQ(boites[i].sTitre, u"test_launcher");
            textes.push_back(boites[i].sTexte);
        }
        return textes;
    }

    CApplicationExe m_Application{nullptr, nullptr, u""};
};

TEST_F(MiseAJourTest, QuestionComesAtTheConfiguredFrequency)
{
    struct stCas
    {
        const char* pszCas;
        Valeurs valeurs;
        // An empty sTexte means no box may be shown.
        std::u16string sTexte; // empty: no question
    };
    // The reminder comes only when days exceed the frequency: 8 days over 7 asks, 7 does not.
    // February 2026 has 28 days, so 15 Feb counts 28. " 7x" reads as 7, and 1 to 15 March is 14
    // days. "-1" as unsigned is never reached. A bad date counts 0 days, so frequency 7 stays
    // silent while 0 still asks. With no last date, 0 days still asks. The registry reminder takes
    // %s and %d and turns %% into %, while the question text is shown as written.
    const stCas tabCas[] = {
        {"frequency 0: every start, no reminder",
         {{u"UPDATE_HTTP", u"1"}, {u"UPDATE_FREQ", u"0"}, {u"UPDATE_LAST", u"20260314"}},
         gsQuestion},
        {"no frequency reads as 0",
         {{u"UPDATE_HTTP", u"1"}, {u"UPDATE_LAST", u"20260314"}},
         gsQuestion},
        {"HTTP must be exactly 1", {{u"UPDATE_HTTP", u"1 "}, {u"UPDATE_FREQ", u"0"}}, u""},
        {"HTTP 01", {{u"UPDATE_HTTP", u"01"}, {u"UPDATE_FREQ", u"0"}}, u""},
        {"no HTTP", {{u"UPDATE_FREQ", u"0"}}, u""},
        {"8 days with 7",
         {{u"UPDATE_HTTP", u"1"}, {u"UPDATE_FREQ", u"7"}, {u"UPDATE_LAST", u"20260307"}},
         Rappel(8) + gsQuestion},
        {"7 days with 7",
         {{u"UPDATE_HTTP", u"1"}, {u"UPDATE_FREQ", u"7"}, {u"UPDATE_LAST", u"20260308"}},
         u""},
        {"across February",
         {{u"UPDATE_HTTP", u"1"}, {u"UPDATE_FREQ", u"7"}, {u"UPDATE_LAST", u"20260215"}},
         Rappel(28) + gsQuestion},
        {"a future date counts 0 days",
         {{u"UPDATE_HTTP", u"1"}, {u"UPDATE_FREQ", u"7"}, {u"UPDATE_LAST", u"20270101"}},
         u""},
        {"30 February counts 0 days",
         {{u"UPDATE_HTTP", u"1"}, {u"UPDATE_FREQ", u"7"}, {u"UPDATE_LAST", u"20080230"}},
         u""},
        {"30 February with frequency 0",
         {{u"UPDATE_HTTP", u"1"}, {u"UPDATE_FREQ", u"0"}, {u"UPDATE_LAST", u"20080230"}},
         gsQuestion},
        {"a short date counts 0 days",
         {{u"UPDATE_HTTP", u"1"}, {u"UPDATE_FREQ", u"7"}, {u"UPDATE_LAST", u"2026030"}},
         u""},
        {"no last date: asked, 0 days",
         {{u"UPDATE_HTTP", u"1"}, {u"UPDATE_FREQ", u"7"}},
         Rappel(0) + gsQuestion},
        {"a negative frequency compares unsigned",
         {{u"UPDATE_HTTP", u"1"}, {u"UPDATE_FREQ", u"-1"}, {u"UPDATE_LAST", u"20200101"}},
         u""},
        {"the registry's reminder and question",
         {{u"UPDATE_HTTP", u"1"},
          {u"UPDATE_FREQ", u" 7x"},
          {u"UPDATE_LAST", u"20260301"},
          {u"UPDATE_MSG", u"%s : %d jours (100%%). "},
          {u"UPDATE_CONF", u"Chercher %s %d %n ?"}},
         u"test_launcher : 14 jours (100%). Chercher %s %d %n ?"},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        // Ecrit only adds values, so the key is deleted for each case to keep earlier values out.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, CLE);
        Ecrit(Cas.valeurs);
        const std::vector<std::u16string> textes = Questions();
        if (Cas.sTexte.empty())
            EXPECT_TRUE(textes.empty());
        else
            EXPECT_EQ(textes, std::vector<std::u16string>{Cas.sTexte});
    }
}

TEST_F(MiseAJourTest, ReminderFromTheRegistryNeedsOneTextThenOneNumberDirective)
{
    Ecrit({{u"UPDATE_HTTP", u"1"}, {u"UPDATE_FREQ", u"7"}, {u"UPDATE_LAST", u"20260301"}});
    // Each format except exactly one %s then one %d, with no other directive, falls back to the
    // built-in reminder; the 14 days run from 1 to 15 March.
    for (const char16_t* pszFormat :
         {u"", u"sans directive", u"%d jours pour %s", u"%s seul", u"%d seul", u"%s %d %d",
          u"%s %s %d", u"%x %s %d", u"%5s %d", u"%s %ld", u"%s %d %", u"%n%s%d", u"%S %d"})
    {
        SCOPED_TRACE(PlatformVersUtf8(pszFormat));
        // Only UPDATE_MSG is replaced; the HTTP, frequency and date values stay.
        Ecrit({{u"UPDATE_MSG", pszFormat}});
        EXPECT_EQ(Questions(), std::vector<std::u16string>{Rappel(14) + gsQuestion});
    }
}

TEST_F(MiseAJourTest, RestartMarkSkipsTheOfferOnceAndIsRemoved)
{
    // A restart mark of "0" does not skip the question.
    Ecrit({{u"UPDATE_HTTP", u"1"}, {u"UPDATE_FREQ", u"0"}, {u"UPDATE_RESTART", u"0"}});
    EXPECT_EQ(Questions().size(), 1u);
    // A mark of "1" skips one check, after which the value must be gone and the next check asks
    // again.
    Ecrit({{u"UPDATE_RESTART", u"1"}});
    EXPECT_TRUE(Questions().empty());
    HKEY hCle = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, CLE, 0, KEY_QUERY_VALUE, &hCle), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(hCle, u"UPDATE_RESTART", nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(hCle);
    EXPECT_EQ(Questions().size(), 1u);
}

TEST(DateMiseAJourTest, DateRulesAndDayDifferences)
{
    struct stCas
    {
        const char16_t* pszDate;
        bool bValide;
    };
    // Leap years follow the Julian rule up to 1582, so 1500 has 29 February and 1900 does not. In
    // 1582, 5 to 14 November are rejected. Year 0 is rejected and year 1 accepted. Exactly eight
    // digits are required, with no sign or space.
    const stCas tabDates[] = {
        {u"20080229", true},  {u"20080230", false}, {u"19000229", false},  {u"20000229", true},
        {u"15000229", true},  {u"15821104", true},  {u"15821105", false},  {u"15821114", false},
        {u"15821115", true},  {u"00000101", false}, {u"00010101", true},   {u"20081301", false},
        {u"20080100", false}, {u"2008010", false},  {u"200801011", false}, {u"2008 101", false},
        {u"+0080101", false}, {u"", false},
    };
    for (const stCas& Cas : tabDates)
    {
        SCOPED_TRACE(PlatformVersUtf8(Cas.pszDate));
        int32_t nJour = 0, nMois = 0, nAnnee = 0;
        EXPECT_EQ(bDateValide(Cas.pszDate, nJour, nMois, nAnnee), Cas.bValide);
    }
    int32_t nNumero = 0;
    // Day numbers start at 1 on 1 January 1800.
    ASSERT_TRUE(bNumeroJourDate(1, 1, 1800, nNumero));
    EXPECT_EQ(nNumero, 1);
    int32_t nEcart = 0;
    // 2000 is a leap year: 1 day left in December, 31 in January and 29 in February make 61.
    ASSERT_TRUE(bEcartJours(u"19991231", u"20000301", nEcart));
    EXPECT_EQ(nEcart, 61);
    // The difference is second minus first, so an earlier second date gives a negative count; the
    // year from 15 March 2025 has no 29 February, giving -365.
    ASSERT_TRUE(bEcartJours(u"20260315", u"20250315", nEcart));
    EXPECT_EQ(nEcart, -365);
    // An invalid date makes the difference fail rather than count.
    EXPECT_FALSE(bEcartJours(u"20080230", u"20080301", nEcart));
}
} // namespace
