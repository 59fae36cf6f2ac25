// Tests of the device facilities: the SIM card, the input panel, power readings, programs
// registered on events, shortcut files, and the system libraries that offer them by name.
#include "ProcessusEssai.h"

#include "platform/Error.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "platform/Notify.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/Testing.h"
#include "platform/Text.h"

#include <common/Facilites.h>
#include <common/Pannes.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace
{
// Puts the SIM, input panel and power stubs back to their defaults both before and after each
// test, so a failure or state set by one test never reaches the next. The base fixture's SetUp
// runs first.
class FacilitesTest : public ProcessusEssai
{
protected:
    void SetUp() override
    {
        ProcessusEssai::SetUp();
        PlatformSimReinitialise();
        PlatformSipReinitialise();
        // Null with error 0 clears any fixed reading and failure, so GetSystemPowerStatusEx gives
        // its default answers again.
        PlatformFixeAlimentation(nullptr, 0);
    }
    void TearDown() override
    {
        PlatformSimReinitialise();
        PlatformSipReinitialise();
        PlatformFixeAlimentation(nullptr, 0);
    }
};

TEST_F(FacilitesTest, TheFacilityLibrariesAnswerByNameUnlessTakenAway)
{
    // The library names resolve ignoring case and with or without the .DLL suffix, and each handle
    // must offer both the SIM and the input panel entry points.
    for (LPCWSTR pszNom : {u"CELLCORE.DLL", u"cellcore", u"AYGSHELL.DLL"})
    {
        HMODULE h = LoadLibraryW(pszNom);
        ASSERT_NE(h, nullptr) << PlatformVersUtf8(pszNom);
        EXPECT_NE(GetProcAddress(h, "SimInitialize"), nullptr);
        EXPECT_NE(GetProcAddress(h, "SHSipPreference"), nullptr);
        EXPECT_TRUE(FreeLibrary(h));
    }
    // Marking the library absent with "cellcore.dll" and restoring it with "CELLCORE" shows that
    // the absent list also ignores case and the extension. Only that library is affected; AYGSHELL
    // still loads.
    PlatformBibliothequeAbsente(u"cellcore.dll", TRUE);
    EXPECT_EQ(LoadLibraryW(u"CELLCORE.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetModuleHandleW(u"CellCore"), nullptr);
    EXPECT_NE(LoadLibraryW(u"AYGSHELL.DLL"), nullptr);
    PlatformBibliothequeAbsente(u"CELLCORE", FALSE);
    EXPECT_NE(LoadLibraryW(u"CELLCORE.DLL"), nullptr);
}

TEST_F(FacilitesTest, SimPhonebookSlotsWithGapsAndTheirFailures)
{
    HSIM hSim = nullptr;
    ASSERT_EQ(SimInitialize(0, nullptr, 0, &hSim), S_OK);
    ASSERT_NE(hSim, nullptr);
    // Gives the SIM phonebook four slots, numbered 1 to 4, so slot 5 is refused just below.
    ASSERT_TRUE(PlatformSimRepertoire(SIM_PBSTORAGE_SIM, 4));
    const SIMPHONEBOOKENTRY Anne = EntreeSIM(u"Anne", u"+33100");
    ASSERT_TRUE(PlatformSimPoseEntree(SIM_PBSTORAGE_SIM, 1, &Anne));
    EXPECT_FALSE(PlatformSimPoseEntree(SIM_PBSTORAGE_SIM, 5, &Anne));

    DWORD nUtilises = 0;
    DWORD nTotal = 0;
    // One slot used out of four: the refused write to slot 5 counted for nothing.
    ASSERT_EQ(SimGetPhonebookStatus(hSim, SIM_PBSTORAGE_SIM, &nUtilises, &nTotal), S_OK);
    EXPECT_EQ(nUtilises, 1u);
    EXPECT_EQ(nTotal, 4u);

    // A write to the first free slot fills the gap at 2; then 3 and 4; then the card is full.
    SIMPHONEBOOKENTRY e = EntreeSIM(u"Bob", u"0200");
    EXPECT_EQ(SimWritePhonebookEntry(hSim, SIM_PBSTORAGE_SIM, 3, &e), S_OK);
    // With slots 1 and 3 taken, the first free slot is 2, the next write takes 4, and a third
    // finds all four full and answers SIM_E_MEMORYFULL.
    EXPECT_EQ(SimWritePhonebookEntry(hSim, SIM_PBSTORAGE_SIM, SIM_PBINDEX_FIRSTAVAILABLE, &e),
              S_OK);
    EXPECT_EQ(SimWritePhonebookEntry(hSim, SIM_PBSTORAGE_SIM, SIM_PBINDEX_FIRSTAVAILABLE, &e),
              S_OK);
    EXPECT_EQ(SimWritePhonebookEntry(hSim, SIM_PBSTORAGE_SIM, SIM_PBINDEX_FIRSTAVAILABLE, &e),
              SIM_E_MEMORYFULL);
    // Emptying slot 2 again gives the SIM_E_EMPTYINDEX case of the table below.
    EXPECT_EQ(SimDeletePhonebookEntry(hSim, SIM_PBSTORAGE_SIM, 2), S_OK);

    SIMPHONEBOOKENTRY Lue{};
    // cbSize must be set before reading; the table shows that a size of 1000 is refused with
    // E_INVALIDARG.
    Lue.cbSize = sizeof(Lue);
    // The explicit and first-free writes never touched slot 1, so Anne is still there.
    ASSERT_EQ(SimReadPhonebookEntry(hSim, SIM_PBSTORAGE_SIM, 1, &Lue), S_OK);
    EXPECT_EQ(std::u16string(Lue.lpszText), u"Anne");
    EXPECT_EQ(std::u16string(Lue.lpszAddress), u"+33100");
    const struct
    {
        HSIM h;
        DWORD nRepertoire;
        DWORD nSlot;
        DWORD nTaille;
        HRESULT nAttendu;
    } tabCas[] = {
        {hSim, SIM_PBSTORAGE_SIM, 2, sizeof(Lue), SIM_E_EMPTYINDEX},
        {hSim, SIM_PBSTORAGE_SIM, 0, sizeof(Lue), SIM_E_INVALIDINDEX},
        {hSim, SIM_PBSTORAGE_SIM, 5, sizeof(Lue), SIM_E_INVALIDINDEX},
        {hSim, 3, 1, sizeof(Lue), E_INVALIDARG},
        {hSim, SIM_PBSTORAGE_SIM, 1, 1000, E_INVALIDARG},
        {reinterpret_cast<HSIM>(uintptr_t{999}), SIM_PBSTORAGE_SIM, 1, sizeof(Lue), E_INVALIDARG},
    };
    for (const auto& Cas : tabCas)
    {
        // The same entry is reused for every case, with only its cbSize changed.
        Lue.cbSize = Cas.nTaille;
        EXPECT_EQ(SimReadPhonebookEntry(Cas.h, Cas.nRepertoire, Cas.nSlot, &Lue), Cas.nAttendu)
            << Cas.nSlot;
    }

    // A failure a test sets holds until it is taken back.
    PlatformSimPanne(SIM_OPERATION_SUPPRESSION, SIM_E_SIMFAILURE);
    EXPECT_EQ(SimDeletePhonebookEntry(hSim, SIM_PBSTORAGE_SIM, 1), SIM_E_SIMFAILURE);
    // S_OK takes the failure back, and the same delete of slot 1 then succeeds.
    PlatformSimPanne(SIM_OPERATION_SUPPRESSION, S_OK);
    EXPECT_EQ(SimDeletePhonebookEntry(hSim, SIM_PBSTORAGE_SIM, 1), S_OK);

    // Exactly one session is open. After SimDeinitialize the handle is dead, so a second call is
    // refused and the count drops to zero.
    EXPECT_EQ(PlatformSimSessions(), 1u);
    EXPECT_EQ(SimDeinitialize(hSim), S_OK);
    EXPECT_EQ(SimDeinitialize(hSim), E_INVALIDARG);
    EXPECT_EQ(PlatformSimSessions(), 0u);
}

TEST_F(FacilitesTest, SimInitialisationAnswersAsTheTestSetsIt)
{
    HSIM hSim = nullptr;
    // The second argument says whether a session is handed out with the failure. With FALSE, hSim
    // stays null.
    PlatformSimInitialisation(SIM_E_NOSIM, FALSE);
    EXPECT_EQ(SimInitialize(0, nullptr, 0, &hSim), SIM_E_NOSIM);
    EXPECT_EQ(hSim, nullptr);
    // Some phone modules hand out a session with their failure.
    PlatformSimInitialisation(SIM_E_SIMFAILURE, TRUE);
    EXPECT_EQ(SimInitialize(0, nullptr, 0, &hSim), SIM_E_SIMFAILURE);
    // With TRUE the handle comes back despite the failure and must still be closed.
    ASSERT_NE(hSim, nullptr);
    EXPECT_EQ(SimDeinitialize(hSim), S_OK);
}

TEST_F(FacilitesTest, InputPanelMethodsStateAndShellPreference)
{
    std::vector<std::u16string> tabNoms;
    // The callback must be a captureless lambda to become a function pointer, so it reaches
    // tabNoms through this static pointer.
    static std::vector<std::u16string>* gpNoms = nullptr;
    gpNoms = &tabNoms;
    // SipEnumIM answers the number of methods its callback saw; by default there are two.
    EXPECT_EQ(SipEnumIM([](IMENUMINFO* p) {
                  gpNoms->push_back(p->szName);
                  return 1;
              }),
              2);
    EXPECT_EQ(tabNoms, (std::vector<std::u16string>{u"Keyboard", u"Handwriting"}));
    // A callback answering 0 stops the enumeration.
    EXPECT_EQ(SipEnumIM([](IMENUMINFO*) { return 0; }), 1);
    EXPECT_EQ(SipEnumIM(nullptr), 0);

    // Three methods named A, B and C with Data1 100 to 102 replace the default list.
    IMENUMINFO tab[3] = {};
    for (DWORD i = 0; i < 3; ++i)
    {
        tab[i].szName[0] = static_cast<char16_t>(u'A' + i);
        tab[i].clsid.Data1 = 100 + i;
    }
    PlatformSipPoseMethodes(tab, 3);
    CLSID Id{};
    // After the list is replaced, the current method is the first of the new list.
    ASSERT_TRUE(SipGetCurrentIM(&Id));
    EXPECT_EQ(Id.Data1, 100u);
    EXPECT_TRUE(SipSetCurrentIM(&tab[2].clsid));
    ASSERT_TRUE(SipGetCurrentIM(&Id));
    EXPECT_EQ(Id.Data1, 102u);
    // No method has Data1 7, so it cannot become current.
    CLSID Inconnu = {7, 0, 0, {}};
    EXPECT_FALSE(SipSetCurrentIM(&Inconnu));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    SIPINFO Info{};
    Info.cbSize = sizeof(Info);
    ASSERT_TRUE(SipGetInfo(&Info));
    // The panel starts hidden, since the fixture resets it.
    EXPECT_EQ(Info.fdwFlags & SIPF_ON, 0u);
    EXPECT_TRUE(SipShowIM(SIPF_ON));
    ASSERT_TRUE(SipGetInfo(&Info));
    EXPECT_EQ(Info.fdwFlags & SIPF_ON, static_cast<DWORD>(SIPF_ON));
    // The flag value 7 is refused, and so is a SIPINFO whose cbSize is the wrong 48.
    EXPECT_FALSE(SipShowIM(7));
    Info.cbSize = 48;
    EXPECT_FALSE(SipGetInfo(&Info));

    // A null window and the unknown preference 9 are refused.
    EXPECT_FALSE(SHSipPreference(nullptr, SIP_UNCHANGED));
    EXPECT_FALSE(SHSipPreference(reinterpret_cast<HWND>(uintptr_t{5}), 9));
    EXPECT_TRUE(SHSipPreference(reinterpret_cast<HWND>(uintptr_t{5}), SIP_UNCHANGED));
    HWND h = nullptr;
    int n = 0;
    // One call is recorded, with window 5 and SIP_UNCHANGED, so neither refused call left a
    // record.
    EXPECT_EQ(PlatformSipPreferences(&h, &n), 1u);
    EXPECT_EQ(h, reinterpret_cast<HWND>(uintptr_t{5}));
    EXPECT_EQ(n, SIP_UNCHANGED);
}

TEST_F(FacilitesTest, PowerReadingsAreThoseSetAndFailAsSet)
{
    SYSTEM_POWER_STATUS_EX Etat{};
    ASSERT_TRUE(GetSystemPowerStatusEx(&Etat, TRUE));
    // The defaults: on mains power, backup battery state unknown.
    EXPECT_EQ(Etat.ACLineStatus, 1);
    EXPECT_EQ(Etat.BackupBatteryFlag, BATTERY_FLAG_UNKNOWN);
    SYSTEM_POWER_STATUS_EX Fixe{};
    Fixe.BatteryLifePercent = 42;
    Fixe.BackupBatteryLifeTime = 3600;
    // With failure code 0 the fixed reading is returned as given, even when no refresh is asked
    // (FALSE).
    PlatformFixeAlimentation(&Fixe, 0);
    ASSERT_TRUE(GetSystemPowerStatusEx(&Etat, FALSE));
    EXPECT_EQ(Etat.BatteryLifePercent, 42);
    EXPECT_EQ(Etat.BackupBatteryLifeTime, 3600u);
    // With a null reading and a code, every call fails and leaves that code as the last error.
    PlatformFixeAlimentation(nullptr, ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(GetSystemPowerStatusEx(&Etat, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_FALSE(GetSystemPowerStatusEx(nullptr, TRUE));
}

TEST_F(FacilitesTest, EventRegistrationsPersistAndEventNoneRemovesEveryOne)
{
    LPCWSTR pszProgramme = u"\\Program Files\\app.exe";
    // A program may be registered on several events, and several programs on one event.
    EXPECT_TRUE(CeRunAppAtEvent(pszProgramme, NOTIFICATION_EVENT_SYNC_END));
    EXPECT_TRUE(CeRunAppAtEvent(pszProgramme, NOTIFICATION_EVENT_WAKEUP));
    EXPECT_TRUE(CeRunAppAtEvent(u"\\autre.exe", NOTIFICATION_EVENT_WAKEUP));
    EXPECT_TRUE(bProgrammeEnregistre(NOTIFICATION_EVENT_SYNC_END, pszProgramme));
    EXPECT_TRUE(bProgrammeEnregistre(NOTIFICATION_EVENT_WAKEUP, pszProgramme));
    // NOTIFICATION_EVENT_NONE removes the program from every event. It is matched here ignoring
    // case, while the other program keeps its registration.
    EXPECT_TRUE(CeRunAppAtEvent(u"\\PROGRAM FILES\\APP.EXE", NOTIFICATION_EVENT_NONE));
    EXPECT_FALSE(bProgrammeEnregistre(NOTIFICATION_EVENT_SYNC_END, pszProgramme));
    EXPECT_FALSE(bProgrammeEnregistre(NOTIFICATION_EVENT_WAKEUP, pszProgramme));
    EXPECT_TRUE(bProgrammeEnregistre(NOTIFICATION_EVENT_WAKEUP, u"\\autre.exe"));
    // Events below zero or at NOTIFICATION_EVENT_LIMITE and above are refused, and so is an empty
    // program name.
    for (LONG nEvenement : {-1, NOTIFICATION_EVENT_LIMITE})
    {
        EXPECT_FALSE(CeRunAppAtEvent(pszProgramme, nEvenement));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_FALSE(CeRunAppAtEvent(u"", NOTIFICATION_EVENT_WAKEUP));
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string Contenu(const std::string& sChemin)
{
    std::ifstream f(sChemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Replaces the file's content, in binary, so no line ending is translated.
void Ecrit(const std::string& sChemin, const std::string& sContenu)
{
    std::ofstream(sChemin, std::ios::binary) << sContenu;
}

TEST_F(FacilitesTest, ShortcutFilesAreWrittenAndReadBack)
{
    char16_t szDossier[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, szDossier, CSIDL_STARTUP, TRUE));
    // The startup folder is a device path below the root, not a native one.
    EXPECT_EQ(std::u16string(szDossier), u"\\Windows\\StartUp");
    char16_t szRaccourci[] = u"\\Windows\\StartUp\\go.lnk";
    char16_t szCible[] = u"\"\\Program Files\\My \u00c9t\u00e9\\go.exe\" -x";
    ASSERT_TRUE(SHCreateShortcut(szRaccourci, szCible));
    const std::string sNatif = PlatformCheminNatif(szRaccourci);
    // The file holds the target's length in UTF-16 units, then "#", then the target in UTF-8. Here
    // the target has 33 units but 35 UTF-8 bytes, because its two accented letters take two bytes
    // each.
    EXPECT_EQ(Contenu(sNatif), "33#\"\\Program Files\\My \xC3\x89t\xC3\xA9\\go.exe\" -x");
    char16_t szLue[MAX_PATH];
    ASSERT_TRUE(SHGetShortcutTarget(szRaccourci, szLue, MAX_PATH));
    EXPECT_EQ(std::u16string(szLue), szCible);
    // A 33-unit buffer cannot hold 33 units plus the terminator, so 34 is the least that works.
    EXPECT_FALSE(SHGetShortcutTarget(szRaccourci, szLue, 33));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // An existing shortcut stays as it was.
    char16_t szAutre[] = u"\\autre.exe";
    EXPECT_FALSE(SHCreateShortcut(szRaccourci, szAutre));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    char16_t szVide[] = u"";
    char16_t szNeuf[] = u"\\neuf.lnk";
    // An empty target is refused before anything is written.
    EXPECT_FALSE(SHCreateShortcut(szNeuf, szVide));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    {
        // A write that fails leaves no half shortcut behind.
        CGardePanne Panne(PANNE_ECRITURE, 1);
        EXPECT_FALSE(SHCreateShortcut(szNeuf, szAutre));
    }
    // The device path "\neuf.lnk" has no file: the failed write was cleaned up.
    EXPECT_EQ(GetFileAttributesW(szNeuf), INVALID_FILE_ATTRIBUTES);

    // Files that are no shortcut.
    for (const std::string& s :
         {std::string(""), std::string("#"), std::string("3#ab"), std::string("2#abc"),
          std::string("03#abc"), std::string("0#"), std::string("4#ab\xFF\xFE"), std::string("a#b"),
          std::string("12345#x"), std::string("3#a\0b", 5), std::string("260#")})
    {
        // The cases: no content; no count; a count of 3 over 2 bytes; a count of 2 over 3 bytes; a
        // leading zero; a zero count; bytes that are not valid UTF-8; a count that is not a
        // number; a count of 12345; a NUL inside the text; and a count of 260 with no text. Each
        // must fail with ERROR_INVALID_DATA.
        Ecrit(sNatif, s);
        EXPECT_FALSE(SHGetShortcutTarget(szRaccourci, szLue, MAX_PATH)) << s;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << s;
    }
    // A file with far more text than its count of 1 is refused too.
    Ecrit(sNatif, "1#" + std::string(4000, 'x'));
    EXPECT_FALSE(SHGetShortcutTarget(szRaccourci, szLue, MAX_PATH));
}
} // namespace
