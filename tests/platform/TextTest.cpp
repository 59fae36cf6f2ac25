// Tests of the 16-bit text functions.
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Comparisons promise only a sign, so any result is reduced to -1, 0 or 1. For example, -5 gives 0
// - 1 = -1.
int Signe(int n)
{
    return (n > 0) - (n < 0);
}

TEST(TextTest, ComparisonsWithAndWithoutCase)
{
    struct stCas
    {
        const char16_t* psz1;
        const char16_t* psz2;
        int nCasse;
        int nSansCasse;
    };
    // With case, units compare by value: 'a' (0x61) is above 'A' (0x41), and 0x178 is above 0xFF.
    // Without case, É/é and Ÿ/ÿ fold together. 0xD7 and 0xF7 differ by 0x20, as letter pairs do,
    // but are not folded.
    const stCas aCas[] = {
        {u"abc", u"abc", 0, 0},
        {u"abc", u"ABC", 1, 0},
        {u"ab", u"abc", -1, -1},
        {u"\u00C9t\u00E9", u"\u00E9T\u00C9", -1, 0},
        {u"\u0178", u"\u00FF", 1, 0},
        // The multiplication and division signs are not a letter pair.
        {u"\u00D7", u"\u00F7", -1, -1},
        // Units compare unsigned, whatever the sign of char16_t's promotion.
        {u"\uFFFF", u"a", 1, 1},
    };
    for (const stCas& cas : aCas)
    {
        SCOPED_TRACE(testing::PrintToString(std::u16string(cas.psz1)));
        EXPECT_EQ(Signe(wcscmp(cas.psz1, cas.psz2)), cas.nCasse);
        EXPECT_EQ(Signe(_wcsicmp(cas.psz1, cas.psz2)), cas.nSansCasse);
        // Swapping the arguments must flip the sign of the result.
        EXPECT_EQ(Signe(_wcsicmp(cas.psz2, cas.psz1)), -cas.nSansCasse);
    }
    EXPECT_EQ(wcsncmp(u"abcX", u"abcY", 3), 0);
    // Only the first 3 units count, so the differing fourth one is ignored until the count reaches
    // 4.
    EXPECT_EQ(_wcsnicmp(u"ABCx", u"abcY", 3), 0);
    EXPECT_NE(_wcsnicmp(u"ABCx", u"abcY", 4), 0);
}

TEST(TextTest, CaseMappingFoldsAsciiAndLatin1LettersOnly)
{
    // The pair 0xFF and 0x178 crosses out of Latin-1 and must map both ways.
    const char16_t aPaires[][2] = {{u'a', u'A'}, {0xE0, 0xC0}, {0xFE, 0xDE}, {0xFF, 0x178}};
    for (const auto& paire : aPaires)
    {
        EXPECT_EQ(towupper16(paire[0]), paire[1]);
        EXPECT_EQ(towlower16(paire[1]), paire[0]);
    }
    // Digits, punctuation, 0xD7, 0xF7, 0xDF, 0xB5 and 0x100 must come back unchanged from both
    // mappings.
    for (char16_t c : {u'1', u'@', u'[', char16_t{0xD7}, char16_t{0xF7}, char16_t{0xDF},
                       char16_t{0xB5}, char16_t{0x100}})
    {
        EXPECT_EQ(towupper16(c), c) << int(c);
        EXPECT_EQ(towlower16(c), c) << int(c);
    }
}

TEST(TextTest, SearchAndCopy)
{
    const char16_t* psz = u"abcabc";
    EXPECT_EQ(wcslen(psz), 6u);
    EXPECT_EQ(wcsnlen(psz, 4), 4u);
    EXPECT_EQ(wcschr(psz, u'c'), psz + 2);
    EXPECT_EQ(wcschr(psz, 0), psz + 6);
    EXPECT_EQ(wcschr(psz, u'z'), nullptr);
    EXPECT_EQ(wcsrchr(psz, u'b'), psz + 4);
    EXPECT_EQ(wcsstr(psz, u"ca"), psz + 2);
    EXPECT_EQ(wcsstr(psz, u""), psz);
    EXPECT_EQ(wcsstr(psz, u"abd"), nullptr);

    char16_t ac[8];
    std::fill(std::begin(ac), std::end(ac), u'#');
    // wcsncpy pads with zeros up to the count: "ab" plus three zeros fill 5 units, and ac[5] keeps
    // its '#'.
    wcsncpy(ac, u"ab", 5);
    EXPECT_EQ(std::u16string(ac, 6), std::u16string(u"ab\0\0\0#", 6));
    // With a count shorter than the source, no terminator is written. ac[2] is still zero only
    // because the previous copy padded it.
    wcsncpy(ac, u"wxyz", 2);
    EXPECT_EQ(std::u16string(ac, 3), std::u16string(u"wx\0", 3));
    wcscpy(ac, u"ab");
    wcscat(ac, u"cd");
    EXPECT_EQ(std::u16string(ac), u"abcd");
}

TEST(TextTest, WhiteSpaceClass)
{
    // The spaces are the ASCII controls 9 to 13, the space, no-break space, em space and
    // ideographic space. The zero-width space and 0xFEFF are not.
    for (char16_t c : {u'\t', u'\n', u'\v', u'\f', u'\r', u' ', u'\u00A0', u'\u2003', u'\u3000'})
    {
        EXPECT_TRUE(iswspace16(c)) << int(c);
    }
    for (char16_t c : {u'\0', u'\x08', u'\x0E', u'a', u'_', u'\u00A1', u'\u200B', u'\uFEFF'})
    {
        EXPECT_FALSE(iswspace16(c)) << int(c);
    }
}
} // namespace
