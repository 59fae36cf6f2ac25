// Tests of the code page conversions: 1252 and UTF-8 against UTF-16.
#include "platform/CodePage.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

namespace
{
struct stAllerRetour
{
    UINT nPage;
    std::string sOctets;
    std::u16string sTexte;
};

TEST(CodePageTest, RoundTrips)
{
    const stAllerRetour aCas[] = {
        {CP_UTF8, "abc", u"abc"},
        {CP_UTF8, "caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
        {CP_UTF8, "\xF0\x9F\x98\x80!", u"\U0001F600!"},
        {CP_UTF8, std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {CP_1252, "\x80\x8A\x9F\xE9\xFF", u"\u20AC\u0160\u0178\u00E9\u00FF"},
        // Bytes the page leaves undefined keep their value.
        {CP_1252, "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
        {CP_ACP, "\x93x\x94", u"\u201Cx\u201D"},
    };
    for (const stAllerRetour& cas : aCas)
    {
        SCOPED_TRACE(cas.sOctets);
        const int nOctets = static_cast<int>(cas.sOctets.size());
        const int nUnites = static_cast<int>(cas.sTexte.size());
        ASSERT_EQ(MultiByteToWideChar(cas.nPage, 0, cas.sOctets.data(), nOctets, nullptr, 0),
                  nUnites);
        std::u16string sTexte(cas.sTexte.size(), u'#');
        EXPECT_EQ(
            MultiByteToWideChar(cas.nPage, 0, cas.sOctets.data(), nOctets, sTexte.data(), nUnites),
            nUnites);
        EXPECT_EQ(sTexte, cas.sTexte);

        ASSERT_EQ(WideCharToMultiByte(cas.nPage, 0, cas.sTexte.data(), nUnites, nullptr, 0, nullptr,
                                      nullptr),
                  nOctets);
        std::string sOctets(cas.sOctets.size(), '#');
        BOOL bDefaut = TRUE;
        BOOL* pbDefaut = cas.nPage == CP_UTF8 ? nullptr : &bDefaut;
        EXPECT_EQ(WideCharToMultiByte(cas.nPage, 0, cas.sTexte.data(), nUnites, sOctets.data(),
                                      nOctets, nullptr, pbDefaut),
                  nOctets);
        EXPECT_EQ(sOctets, cas.sOctets);
        EXPECT_TRUE(pbDefaut == nullptr || !bDefaut);
    }
}

TEST(CodePageTest, TerminatedSourceConvertsTheTerminatorToo)
{
    char16_t acTexte[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA9t", -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA9t", -1, acTexte, 4), 3);
    EXPECT_EQ(std::u16string(acTexte), u"\u00E9t");
    char acOctets[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(WideCharToMultiByte(CP_1252, 0, u"\u00E9t", -1, acOctets, 4, nullptr, nullptr), 3);
    EXPECT_STREQ(acOctets, "\xE9t");
}

TEST(CodePageTest, InvalidTextIsRefused)
{
    // Overlong, encoded surrogate, past U+10FFFF, cut sequence, stray continuation, never-used
    // byte.
    for (const char* psz :
         {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xE2\x82", "\x80", "\xFF"})
    {
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, psz, -1, nullptr, 0), 0) << psz;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
    const char16_t acSeule[] = {u'a', 0xD800, u'b', 0};
    const char16_t acInversee[] = {0xDC00, 0xD800, 0};
    for (const char16_t* psz : {acSeule, acInversee})
    {
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, psz, -1, nullptr, 0, nullptr, nullptr), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
}

TEST(CodePageTest, UnmappableCharactersBecomeTheDefaultCharacter)
{
    const std::u16string sTexte = u"a\u4E2Db\U0001F600";
    struct stCas
    {
        const char* pszDefaut;
        std::string sAttendu;
    };
    for (const stCas& cas : {stCas{nullptr, "a?b?"}, stCas{"*", "a*b*"}})
    {
        char acOctets[8] = {};
        BOOL bDefaut = FALSE;
        EXPECT_EQ(WideCharToMultiByte(CP_1252, 0, sTexte.data(), static_cast<int>(sTexte.size()),
                                      acOctets, sizeof(acOctets), cas.pszDefaut, &bDefaut),
                  4);
        EXPECT_EQ(std::string(acOctets), cas.sAttendu);
        EXPECT_TRUE(bDefaut);
    }
}

TEST(CodePageTest, BadArgumentsAndShortDestinations)
{
    char16_t acTexte[2];
    char acOctets[2];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, acTexte, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9", 1, acOctets, 1, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    BOOL bDefaut;
    const std::function<int()> aAppels[] = {
        [&] { return MultiByteToWideChar(437, 0, "a", 1, acTexte, 2); },
        [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 1, acTexte, 2); },
        [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, acTexte, 2); },
        [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 1, nullptr, 2); },
        [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, acOctets, 2, nullptr, &bDefaut); },
        [&] { return WideCharToMultiByte(CP_1252, 0, u"a", -2, acOctets, 2, nullptr, nullptr); },
    };
    for (size_t i = 0; i < std::size(aAppels); ++i)
    {
        SetLastError(0);
        EXPECT_EQ(aAppels[i](), 0) << i;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << i;
    }
}
} // namespace
