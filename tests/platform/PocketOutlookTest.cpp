// The personal-information object model of the stand-in and what it stands on: COM start-up and
// creation, BSTR texts, automation dates, the locale's date and time forms, and the restriction
// texts the item collections read.
#include "platform/PocketOutlook.h"
#include "platform/DeviceRoot.h"
#include "platform/Error.h"
#include "platform/Locale.h"
#include "platform/Testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

TEST(ComTest, InitialisationCreationAndTexts)
{
    void* p = nullptr;
    // Creation is refused before COM is started.
    EXPECT_EQ(
        CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, &p),
        CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    // An interface id passed as the class id is reported as an unregistered class.
    EXPECT_EQ(
        CoCreateInstance(IID_IPOutlookApp, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, &p),
        REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IFolder, &p),
              E_NOINTERFACE);
    // A failed creation leaves the out pointer null.
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(
        CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, &p),
        S_OK);
    auto* pApplication = static_cast<IPOutlookApp*>(p);
    IFolder* pDossier = nullptr;
    // Getting a folder fails until Logon has been called. SetUp logs on first for this reason.
    EXPECT_EQ(pApplication->GetDefaultFolder(olFolderContacts, &pDossier), E_FAIL); // not logged on
    // Release returns 0 here because this was the only reference.
    EXPECT_EQ(pApplication->Release(), 0u);
    CoUninitialize();
    CoUninitialize();

    // The embedded null counts toward the length of 4. A terminator is still written at index 4.
    BSTR b = SysAllocStringLen(u"ab\0c", 4);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 4u);
    EXPECT_EQ(b[4], 0);
    SysFreeString(b);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(ComTest, AutomationDatesToAndFromSystemTimes)
{
    // Worked example: 2.25 is two days after 1899-12-30 plus a quarter day, which is 1900-01-01
    // 06:00. 46096.6041666 has a fraction of 0.6041666, and multiplied by 24 that is 14.5 hours,
    // or 14:30. The fourth field is the day of the week.
    const struct
    {
        DATE d;
        SYSTEMTIME h;
    } tabCas[] = {
        {0.0, {1899, 12, 6, 30, 0, 0, 0, 0}},
        {2.25, {1900, 1, 1, 1, 6, 0, 0, 0}},
        // Before the origin, the fraction still counts forward from midnight.
        {-1.25, {1899, 12, 5, 29, 6, 0, 0, 0}},
        {46096.6041666666666, {2026, 3, 0, 15, 14, 30, 0, 0}},
    };
    for (const auto& Cas : tabCas)
    {
        SYSTEMTIME h{};
        ASSERT_TRUE(VariantTimeToSystemTime(Cas.d, &h)) << Cas.d;
        EXPECT_EQ(h.wYear, Cas.h.wYear);
        EXPECT_EQ(h.wMonth, Cas.h.wMonth);
        EXPECT_EQ(h.wDay, Cas.h.wDay);
        EXPECT_EQ(h.wHour, Cas.h.wHour);
        EXPECT_EQ(h.wMinute, Cas.h.wMinute);
        // Seconds are expected to be zero for every case in the table.
        EXPECT_EQ(h.wSecond, 0);
        SYSTEMTIME Retour = Cas.h;
        DATE d = 0;
        ASSERT_TRUE(SystemTimeToVariantTime(&Retour, &d));
        // The comparison uses a tolerance because the fraction is not exact in binary.
        EXPECT_NEAR(d, Cas.d, 1e-9);
    }
    SYSTEMTIME h{};
    // These values are rejected, including NaN.
    for (DATE d : {2958466.0, -109206.0, std::nan("")})
        EXPECT_FALSE(VariantTimeToSystemTime(d, &h)) << d;
    // A date of February 30 is rejected.
    SYSTEMTIME Faux{2026, 2, 0, 30, 0, 0, 0, 0};
    DATE d = 0;
    EXPECT_FALSE(SystemTimeToVariantTime(&Faux, &d));
}

TEST(LocaleTest, ShortDateAndTimeOfTheUserLocale)
{
    const SYSTEMTIME h{2026, 3, 0, 5, 9, 7, 4, 0};
    char16_t sz[32];
    // Counts include the terminator. "05/03/2026" is 10 characters, so the count is 11. The user
    // locale puts the day before the month.
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &h, nullptr, sz, 32), 11);
    EXPECT_EQ(std::u16string(sz), u"05/03/2026");
    EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &h, nullptr, sz, 32), 6);
    EXPECT_EQ(std::u16string(sz), u"09:07");
    EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &h, nullptr, sz, 32), 9);
    EXPECT_EQ(std::u16string(sz), u"09:07:04");
    // A null buffer of size 0 returns the size needed.
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &h, nullptr, nullptr, 0), 11);
    // A buffer of 10 is one short of the 11 needed, so the call fails with
    // ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &h, nullptr, sz, 10), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(GetDateFormatW(0x0409, DATE_SHORTDATE, &h, nullptr, sz, 32), 0);
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &h, u"yyyy", sz, 32), 0);
    const SYSTEMTIME Faux{2026, 13, 0, 5, 0, 0, 0, 0};
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &Faux, nullptr, sz, 32), 0);
}

// The contacts folder of a store of the test's own, with a few contacts.
class CPocketOutlookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old QZ_DEVICE_ROOT is saved so TearDown can put it back.
        const char* pszRacine = std::getenv("QZ_DEVICE_ROOT");
        m_sRacineAvant = pszRacine != nullptr ? pszRacine : "";
        // A folder per test: the store of a removed folder stays open in the layer.
        const auto* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Racine = fs::path(PlatformRacineDevice()) / "pim" / pInfo->name();
        // The test's folder is emptied first, so contacts from an earlier run don't appear.
        fs::remove_all(m_Racine);
        fs::create_directories(m_Racine);
        // The variable is changed before the application is created and logged on.
        setenv("QZ_DEVICE_ROOT", m_Racine.c_str(), 1);
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        void* p = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IPOutlookApp, &p),
                  S_OK);
        m_pApplication = static_cast<IPOutlookApp*>(p);
        ASSERT_EQ(m_pApplication->Logon(0), S_OK);
        IFolder* pDossier = nullptr;
        ASSERT_EQ(m_pApplication->GetDefaultFolder(olFolderContacts, &pDossier), S_OK);
        ASSERT_EQ(pDossier->get_Items(&m_pItems), S_OK);
        // Only the item collection is kept. The folder is released once it has been used.
        pDossier->Release();
        // The mixed-case "dubois" lets the sorts show that order ignores case.
        for (const char16_t* pszNom : {u"Martin", u"dubois", u"Durand", u"Zola"})
            Ajoute(pszNom);
    }
    void TearDown() override
    {
        // The pointers are checked for null because an ASSERT in SetUp can return before they are
        // set.
        if (m_pItems != nullptr)
            m_pItems->Release();
        if (m_pApplication != nullptr)
        {
            m_pApplication->Logoff();
            m_pApplication->Release();
        }
        CoUninitialize();
        // An empty saved value is treated as unset.
        if (m_sRacineAvant.empty())
            unsetenv("QZ_DEVICE_ROOT");
        else
            setenv("QZ_DEVICE_ROOT", m_sRacineAvant.c_str(), 1);
    }

    void Ajoute(const char16_t* pszNom)
    {
        IPOutlookItem* pItem = nullptr;
        // This ASSERT only leaves Ajoute, not the test that calls it.
        ASSERT_EQ(m_pItems->Add(&pItem), S_OK);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(pszNom);
        EXPECT_EQ(pItem->SetProperty(u"LastName", &v), S_OK);
        // VariantClear frees the BSTR once SetProperty has used it.
        VariantClear(&v);
        EXPECT_EQ(pItem->Save(), S_OK);
        pItem->Release();
    }
    // The last names of a collection, in its order, separated by commas.
    static std::u16string sNoms(IPOutlookItemCollection* pCollection)
    {
        std::u16string s;
        int n = 0;
        EXPECT_EQ(pCollection->get_Count(&n), S_OK);
        // Collections are indexed from 1. Index 0 gives DISP_E_BADINDEX, as the next test shows.
        for (int i = 1; i <= n; ++i)
        {
            IPOutlookItem* pItem = nullptr;
            EXPECT_EQ(pCollection->Item(i, &pItem), S_OK);
            VARIANT v;
            VariantInit(&v);
            EXPECT_EQ(pItem->GetProperty(u"LastName", &v), S_OK);
            s += (i > 1 ? u"," : u"") + std::u16string(v.bstrVal);
            VariantClear(&v);
            pItem->Release();
        }
        return s;
    }
    // The collection is restricted by pszTexte and then sorted ascending by last name, so results
    // compare in a fixed order. sResultat is left untouched when the restriction fails.
    HRESULT hrRestreint(const char16_t* pszTexte, std::u16string& sResultat)
    {
        BSTR b = SysAllocString(pszTexte);
        IPOutlookItemCollection* pRestreinte = nullptr;
        const HRESULT hr = m_pItems->Restrict(b, &pRestreinte);
        SysFreeString(b);
        if (SUCCEEDED(hr))
        {
            b = SysAllocString(u"[LastName]");
            EXPECT_EQ(pRestreinte->Sort(b, VARIANT_FALSE), S_OK);
            SysFreeString(b);
            sResultat = sNoms(pRestreinte);
            pRestreinte->Release();
        }
        return hr;
    }

    // The application is created and logged on in SetUp. TearDown logs it off and releases it.
    IPOutlookApp* m_pApplication = nullptr;
    // This is the contacts folder's items, which every helper works on.
    IPOutlookItemCollection* m_pItems = nullptr;
    // This is the per-test device root, named after the test.
    fs::path m_Racine;
    std::string m_sRacineAvant;
};

TEST_F(CPocketOutlookTest, ItemsKeepTheirOrderAndTypedProperties)
{
    // Items come back in the order they were added.
    EXPECT_EQ(sNoms(m_pItems), u"Martin,dubois,Durand,Zola");
    IPOutlookItem* pItem = nullptr;
    EXPECT_EQ(m_pItems->Item(0, &pItem), DISP_E_BADINDEX);
    // Index 5 is past the four items, so it is refused.
    EXPECT_EQ(m_pItems->Item(5, &pItem), DISP_E_BADINDEX);
    ASSERT_EQ(m_pItems->Item(2, &pItem), S_OK);
    LONG oid = 0;
    EXPECT_EQ(pItem->get_Oid(&oid), S_OK);
    EXPECT_NE(oid, 0);
    VARIANT v;
    VariantInit(&v);
    // A known property that was never set gives S_FALSE and VT_EMPTY. An unknown name gives
    // DISP_E_UNKNOWNNAME.
    EXPECT_EQ(pItem->GetProperty(u"FirstName", &v), S_FALSE);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(pItem->GetProperty(u"Colour", &v), DISP_E_UNKNOWNNAME);
    v.vt = VT_I4;
    v.lVal = 3;
    // FirstName takes only a string, so VT_I4 is a type mismatch.
    EXPECT_EQ(pItem->SetProperty(u"FirstName", &v), DISP_E_TYPEMISMATCH);
    v.vt = VT_DATE;
    v.date = 29224.5; // 1980-01-02 12:00
    EXPECT_EQ(pItem->SetProperty(u"Birthday", &v), S_OK);
    EXPECT_EQ(pItem->Save(), S_OK);
    pItem->Release();
    // Another copy of the item reads what was saved; contacts have no recurrence.
    ASSERT_EQ(m_pItems->Item(2, &pItem), S_OK);
    // Property names are matched without regard to case.
    EXPECT_EQ(pItem->GetProperty(u"birthday", &v), S_OK);
    EXPECT_EQ(v.vt, VT_DATE);
    EXPECT_DOUBLE_EQ(v.date, 29224.5);
    void* pRendezVous = nullptr;
    EXPECT_EQ(pItem->QueryInterface(IID_IAppointment, &pRendezVous), E_NOINTERFACE);
    EXPECT_EQ(pItem->Delete(), S_OK);
    // A second Delete on the same item fails.
    EXPECT_EQ(pItem->Delete(), E_FAIL);
    pItem->Release();
    // Deleting item 2 left Martin, Durand and Zola. Removing index 1 takes Martin, which leaves
    // "Durand,Zola".
    EXPECT_EQ(m_pItems->Remove(1), S_OK);
    EXPECT_EQ(sNoms(m_pItems), u"Durand,Zola");
}

TEST_F(CPocketOutlookTest, RestrictionsCompareQuotedValuesOnly)
{
    const struct
    {
        const char16_t* pszTexte;
        HRESULT hr;
        const char16_t* pszNoms;
    } tabCas[] = {
        {u"[LastName] = \"durand\"", S_OK, u"Durand"},
        {u"  [lastname]>=\"Du\"  ", S_OK, u"dubois,Durand,Martin,Zola"},
        {u"[LastName] < \"Martin\"", S_OK, u"dubois,Durand"},
        {u"[LastName] <> \"Zola\"", S_OK, u"dubois,Durand,Martin"},
        {u"[LastName] <= \"\"", S_OK, u""},
        {u"[Birthday] = \"02/01/1980\"", S_OK, u""},
        // A value is read up to its closing quote and never as part of the text.
        {u"[LastName] = \"x\" OR [LastName] <> \"x\"", E_INVALIDARG, nullptr},
        {u"[LastName] = \"Zola", E_INVALIDARG, nullptr},
        {u"[LastName] == \"Zola\"", E_INVALIDARG, nullptr},
        {u"[Last\"Name] = \"Zola\"", E_INVALIDARG, nullptr},
        {u"[] = \"Zola\"", E_INVALIDARG, nullptr},
        {u"LastName = \"Zola\"", E_INVALIDARG, nullptr},
        {u"[Colour] = \"Zola\"", E_INVALIDARG, nullptr},
        {u"[Birthday] = \"demain\"", E_INVALIDARG, nullptr},
        {u"", E_INVALIDARG, nullptr},
    };
    for (const auto& Cas : tabCas)
    {
        std::u16string sNoms;
        EXPECT_EQ(hrRestreint(Cas.pszTexte, sNoms), Cas.hr) << PlatformVersUtf8(Cas.pszTexte);
        // A null pszNoms marks a case where the restriction fails, so no names are compared.
        if (Cas.pszNoms != nullptr)
        {
            EXPECT_EQ(sNoms, Cas.pszNoms) << PlatformVersUtf8(Cas.pszTexte);
        }
    }
}
} // namespace
