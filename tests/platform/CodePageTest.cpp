// Tests of the code page conversions: 1252, UTF-8 and the pages of the device's character sets
// against UTF-16.
#include "platform/CodePage.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>

namespace
{
// One conversion case: a code page, the bytes and the UTF-16 text that must turn into each other,
// checked in both directions with exact lengths.
struct stAllerRetour
{
    UINT nPage;
    std::string sOctets;
    std::u16string sTexte;
};

// Each case first asks for the needed size with a null destination and a zero length, then
// converts into a destination of exactly that size. Both directions run, so a page that reads
// correctly but writes differently still fails.
TEST(CodePageTest, RoundTrips)
{
    // The embedded-NUL case is built with explicit lengths so both strings keep their zero; since
    // the conversions are given a length, they carry the zero over like any other character
    // instead of stopping at it.
    const stAllerRetour aCas[] = {
        {CP_UTF8, "abc", u"abc"},
        {CP_UTF8, "caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
        {CP_UTF8, "\xF0\x9F\x98\x80!", u"\U0001F600!"},
        {CP_UTF8, std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {CP_1252, "\x80\x8A\x9F\xE9\xFF", u"\u20AC\u0160\u0178\u00E9\u00FF"},
        // Bytes the page leaves undefined keep their value.
        {CP_1252, "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
        {CP_ACP, "\x93x\x94", u"\u201Cx\u201D"},
        // The other pages of the device's character sets, double-byte ones included.
        {932,
         "\x93\xFA\x96\x7B\x8C\xEA\xB1"
         "a",
         u"\u65E5\u672C\u8A9E\uFF71a"},
        {936, "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"},
        {949, "\xC7\xD1\xB1\xB9\xBE\xEE", u"\uD55C\uAD6D\uC5B4"},
        {950, "\xA4\xA4\xA4\xE5", u"\u4E2D\u6587"},
        {1361,
         "\xD0"
         "e",
         u"\uD55C"},
        {1250,
         "\xA3\xF3"
         "d\x9F",
         u"\u0141\u00F3d\u017A"},
        {1251, "\xCF\xF0\xE8", u"\u041F\u0440\u0438"},
        {1253, "\xD9\xEC\xDD", u"\u03A9\u03BC\u03AD"},
        {1254, "\xDD\xFE\xF0", u"\u0130\u015F\u011F"},
        {1255, "\xF9\xEC", u"\u05E9\u05DC"},
        {1256, "\xD3\xE1", u"\u0633\u0644"},
        {1257, "\xE0\xE8", u"\u0105\u010D"},
        {1258, "Vi\xEA\xF2t", u"Vi\u1EC7t"},
        {874, "\xE4\xB7\xC2", u"\u0E44\u0E17\u0E22"},
    };
    for (const stAllerRetour& cas : aCas)
    {
        SCOPED_TRACE(cas.sOctets);
        const int nOctets = static_cast<int>(cas.sOctets.size());
        const int nUnites = static_cast<int>(cas.sTexte.size());
        // ASSERT rather than EXPECT: with a wrong size, the exact-size conversion below would test
        // nothing, so the case stops here.
        ASSERT_EQ(MultiByteToWideChar(cas.nPage, 0, cas.sOctets.data(), nOctets, nullptr, 0),
                  nUnites);
        // Filled with '#' so any unit the call leaves unwritten shows up in the comparison.
        std::u16string sTexte(cas.sTexte.size(), u'#');
        EXPECT_EQ(
            MultiByteToWideChar(cas.nPage, 0, cas.sOctets.data(), nOctets, sTexte.data(), nUnites),
            nUnites);
        EXPECT_EQ(sTexte, cas.sTexte);

        ASSERT_EQ(WideCharToMultiByte(cas.nPage, 0, cas.sTexte.data(), nUnites, nullptr, 0, nullptr,
                                      nullptr),
                  nOctets);
        std::string sOctets(cas.sOctets.size(), '#');
        // Starts TRUE so the check below proves the call itself cleared it.
        BOOL bDefaut = TRUE;
        // UTF-8 gets a null flag pointer because a non-null one is refused with
        // ERROR_INVALID_PARAMETER, as the last test of this file shows.
        BOOL* pbDefaut = cas.nPage == CP_UTF8 ? nullptr : &bDefaut;
        EXPECT_EQ(WideCharToMultiByte(cas.nPage, 0, cas.sTexte.data(), nUnites, sOctets.data(),
                                      nOctets, nullptr, pbDefaut),
                  nOctets);
        EXPECT_EQ(sOctets, cas.sOctets);
        // Every character in these cases has a byte form in its page, so a page that reports the
        // flag must have reset it to FALSE.
        EXPECT_TRUE(pbDefaut == nullptr || !bDefaut);
    }
}

TEST(CodePageTest, TerminatedSourceConvertsTheTerminatorToo)
{
    char16_t acTexte[4] = {u'#', u'#', u'#', u'#'};
    // With length -1 the terminator is converted and counted: two characters plus the terminator
    // give 3.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA9t", -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA9t", -1, acTexte, 4), 3);
    // Building the string reads up to the first zero, so this also proves the terminator landed in
    // the buffer.
    EXPECT_EQ(std::u16string(acTexte), u"\u00E9t");
    char acOctets[4] = {'#', '#', '#', '#'};
    // The other direction: two characters plus the terminator make 3 bytes, and EXPECT_STREQ
    // depends on that written zero.
    EXPECT_EQ(WideCharToMultiByte(CP_1252, 0, u"\u00E9t", -1, acOctets, 4, nullptr, nullptr), 3);
    EXPECT_STREQ(acOctets, "\xE9t");
}

TEST(CodePageTest, LongMixedTextsIntoRoomyDestinations)
{
    // Runs of ASCII longer and shorter than the blocks the conversion takes at once, with other
    // characters at every offset within a block.
    std::string sOctets;
    std::u16string sTexte;
    for (int i = 0; i < 40; ++i)
    {
        // Run lengths cycle 0 to 18 and letters through the alphabet; for example i = 3 gives
        // "ddd". Even groups end with a one-unit character, odd ones with a surrogate pair.
        sOctets.append(static_cast<size_t>(i % 19), 'a' + static_cast<char>(i % 26));
        sTexte.append(static_cast<size_t>(i % 19), u'a' + static_cast<char16_t>(i % 26));
        sOctets += i % 2 == 0 ? "\xC3\xA9" : "\xF0\x9F\x98\x80";
        sTexte += i % 2 == 0 ? u"\u00E9" : u"\U0001F600";
    }
    // Sized to the byte count: each UTF-8 byte yields at most one unit, so the destination is
    // always at least as long as the result, and only its prefix is compared.
    std::u16string sConverti(sOctets.size(), u'#');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, sOctets.data(), static_cast<int>(sOctets.size()),
                                  sConverti.data(), static_cast<int>(sConverti.size())),
              static_cast<int>(sTexte.size()));
    EXPECT_EQ(sConverti.substr(0, sTexte.size()), sTexte);

    // Refused wherever the fault sits, even with room to spare.
    for (size_t nPosition : {size_t{0}, size_t{7}, size_t{16}, sOctets.size() - 1})
    {
        // 0xFF never occurs in UTF-8, so overwriting any one byte makes the whole text invalid.
        std::string sFaux = sOctets;
        sFaux[nPosition] = '\xFF';
        // Cleared first so an error left by an earlier call cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, sFaux.data(), static_cast<int>(sFaux.size()),
                                      sConverti.data(), static_cast<int>(sConverti.size())),
                  0)
            << nPosition;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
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
    // A double-byte page: a lead byte without its trail, a trail byte the page never uses.
    for (const char* psz : {"a\x82", "\x82\x20"})
    {
        SetLastError(0);
        // Explicit strlen lengths keep the terminator out of the source, so in "a\x82" the lead
        // byte really is the last byte.
        EXPECT_EQ(MultiByteToWideChar(932, 0, psz, static_cast<int>(std::strlen(psz)), nullptr, 0),
                  0)
            << psz;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
    // A lone high surrogate followed by 'b', then a low surrogate placed before a high one.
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
    // Five units: 'a', one CJK character, 'b' and a surrogate pair; the pair becomes one default
    // byte, so the expected results are 4 bytes long.
    const std::u16string sTexte = u"a\u4E2Db\U0001F600";
    struct stCas
    {
        // Null asks for the page's own default character, which these cases expect to be '?'.
        const char* pszDefaut;
        std::string sAttendu;
    };
    for (const stCas& cas : {stCas{nullptr, "a?b?"}, stCas{"*", "a*b*"}})
    {
        for (UINT nPage : {UINT{CP_1252}, UINT{1251}})
        {
            // Zeroed so that building a std::string stops right after the 4 written bytes.
            char acOctets[8] = {};
            BOOL bDefaut = FALSE;
            EXPECT_EQ(WideCharToMultiByte(nPage, 0, sTexte.data(), static_cast<int>(sTexte.size()),
                                          acOctets, sizeof(acOctets), cas.pszDefaut, &bDefaut),
                      4);
            EXPECT_EQ(std::string(acOctets), cas.sAttendu);
            EXPECT_TRUE(bDefaut);
        }
    }
    // A double-byte page has the CJK character but not the emoji.
    char acOctets[8] = {};
    BOOL bDefaut = FALSE;
    // The CJK character takes 2 bytes here, so 1 + 2 + 1 + 1 = 5.
    EXPECT_EQ(WideCharToMultiByte(936, 0, sTexte.data(), static_cast<int>(sTexte.size()), acOctets,
                                  sizeof(acOctets), nullptr, &bDefaut),
              5);
    EXPECT_EQ(std::string(acOctets), "a\xD6\xD0"
                                     "b?");
    EXPECT_TRUE(bDefaut);
}

TEST(CodePageTest, BadArgumentsAndShortDestinations)
{
    char16_t acTexte[2];
    char acOctets[2];
    SetLastError(0);
    // "abc" needs 3 units but only 2 are offered.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, acTexte, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The one character needs 2 UTF-8 bytes, and the room is 1.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9", 1, acOctets, 1, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    BOOL bDefaut;
    // Each call breaks one rule: a page outside those handled, a null source, a zero length, a
    // null destination with a nonzero size, UTF-8 with a used-default flag pointer, and a length
    // below -1.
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
        // The index is streamed so a failure names the call that broke.
        EXPECT_EQ(aAppels[i](), 0) << i;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << i;
    }
}
} // namespace
