// Tests of the printf-style formatters, wide and 8-bit.
#include "platform/Printf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
std::u16string W(const char16_t* pszFormat, ...)
{
    char16_t ac[256];
    va_list Arguments;
    va_start(Arguments, pszFormat);
    const int n = vswprintf(ac, 256, pszFormat, Arguments);
    va_end(Arguments);
    return n < 0 ? u"<fail>" : std::u16string(ac, static_cast<size_t>(n));
}

std::string A(const char* pszFormat, ...)
{
    char ac[256];
    va_list Arguments;
    va_start(Arguments, pszFormat);
    const int n = _vsnprintf(ac, 256, pszFormat, Arguments);
    va_end(Arguments);
    return n < 0 ? "<fail>" : std::string(ac, static_cast<size_t>(n));
}

struct stCas
{
    std::u16string sObtenu;
    std::u16string sAttendu;
};

TEST(PrintfTest, WideConversions)
{
    const int64_t n64 = -1234567890123LL;
    const stCas aCas[] = {
        {W(u"a%%b"), u"a%b"},
        {W(u"[%d|%i|%u]", -5, 7, 4294967295u), u"[-5|7|4294967295]"},
        {W(u"[%5d|%-5d|%05d|%+d|% d]", 42, 42, 42, 42, 42), u"[   42|42   |00042|+42| 42]"},
        {W(u"[%x|%X|%#x|%o|%#o]", 255, 255, 255, 8, 8), u"[ff|FF|0xff|10|010]"},
        {W(u"[%.3d|%8.3d]", 7, -7), u"[007|    -007]"},
        {W(u"[%*d|%-*d|%.*d]", 4, 1, 3, 2, 3, 5), u"[   1|2  |005]"},
        // A negative * width left-justifies; a negative * precision is none.
        {W(u"[%*d|%.*d]", -4, 1, -2, 5), u"[1   |5]"},
        // Sizes: h prints the low 16 bits, l and I32 keep 32, ll and I64 read 64.
        {W(u"[%hd|%hu|%ld|%I32u]", 70000, -1, -3, 7u), u"[4464|65535|-3|7]"},
        {W(u"[%I64d|%lld|%I64x]", n64, n64, int64_t{0x1234567890}),
         u"[-1234567890123|-1234567890123|1234567890]"},
        // %s and %c are wide, %S and %C 8-bit; h forces 8-bit, l wide.
        {W(u"[%s|%S|%hs|%ls|%hS|%lS]", u"w\u00e9", "n\xe9", "h", u"l", "hh", u"ll"),
         u"[w\u00e9|n\u00e9|h|l|hh|ll]"},
        {W(u"[%c|%C|%hc|%lc]", u'\u20ac', '\x80', 'x', u'y'), u"[\u20ac|\u20ac|x|y]"},
        {W(u"[%5s|%-5s|%.2s|%5.1s]", u"ab", u"ab", u"abcd", u"xyz"), u"[   ab|ab   |ab|    x]"},
        {W(u"[%s|%S|%.3s]", nullptr, nullptr, nullptr), u"[(null)|(null)|(nu]"},
        {W(u"[%f|%.2f|%8.3f|%e|%g|%G]", 1.5, 2.345, -3.14159, 12345.678, 0.0001, 1e20),
         u"[1.500000|2.35|  -3.142|1.234568e+04|0.0001|1E+20]"},
        // F, L and N are accepted and skipped; floating arguments stay doubles.
        {W(u"[%Lf|%Fs|%Nd]", 0.5, u"x", 3), u"[0.500000|x|3]"},
        {W(u"[%#.0f|%+.1e]", 3.0, 25.0), u"[3.|+2.5e+01]"},
        // An unknown conversion prints its letter; a lone % at the end is dropped.
        {W(u"[%z|%\u00e9]%"), u"[z|\u00e9]"},
    };
    for (const stCas& Cas : aCas)
        EXPECT_EQ(Cas.sObtenu, Cas.sAttendu);
    char16_t ac[32];
    void* p = reinterpret_cast<void*>(uintptr_t{0xABCDEF});
    char acAttendu[32];
    std::snprintf(acAttendu, sizeof(acAttendu), "%p", p);
    ASSERT_GT(swprintf(ac, 32, u"%p", p), 0);
    EXPECT_EQ(std::u16string(ac), std::u16string(acAttendu, acAttendu + std::strlen(acAttendu)));
}

TEST(PrintfTest, EightBitConversionsSwapTheTextWidths)
{
    struct stCas8
    {
        std::string sObtenu;
        std::string sAttendu;
    };
    const stCas8 aCas[] = {
        {A("[%s|%S|%hs|%ls]", "n\xe9", u"w\u00e9\u20ac", "h", u"l"), "[n\xe9|w\xe9\x80|h|l]"},
        // A wide character code page 1252 lacks prints as '?'.
        {A("[%S|%C|%c]", u"\u0416x", u'\u20ac', 'c'), "[?x|\x80|c]"},
        {A("[%-4d|%I64u|%05.1f]", 9, uint64_t{18446744073709551615ULL}, 2.25),
         "[9   |18446744073709551615|002.2]"},
    };
    for (const stCas8& Cas : aCas)
        EXPECT_EQ(Cas.sObtenu, Cas.sAttendu);
}

TEST(PrintfTest, BoundedOutputAndRefusals)
{
    char16_t ac[8];
    // Exactly fitting, then one unit too many: -1 and what fitted, terminated.
    EXPECT_EQ(swprintf(ac, 8, u"%s", u"1234567"), 7);
    EXPECT_EQ(swprintf(ac, 8, u"%s", u"12345678"), -1);
    EXPECT_EQ(std::u16string(ac), u"1234567");
    EXPECT_EQ(swprintf(ac, 8, u"ab%d", 123456), -1);
    EXPECT_EQ(std::u16string(ac), u"ab12345");
    // Widths and precisions far beyond the buffer fail without building their output.
    EXPECT_EQ(swprintf(ac, 8, u"%2000000000d", 1), -1);
    EXPECT_EQ(swprintf(ac, 8, u"%.2000000000f", 1.0), -1);
    EXPECT_EQ(swprintf(ac, 8, u"%*s", 0x7fffffff, u"x"), -1);
    // %g prints significant digits: a huge precision still gives a short text.
    EXPECT_EQ(W(u"%.2000000000g", 0.5), u"0.5");
    // %n never writes through its argument.
    int nEcrit = 12345;
    EXPECT_EQ(swprintf(ac, 8, u"ab%n", &nEcrit), -1);
    EXPECT_EQ(nEcrit, 12345);
    char ac8[4];
    EXPECT_EQ(_snprintf(ac8, 4, "%d", 12345), -1);
    EXPECT_STREQ(ac8, "123");
    EXPECT_EQ(_snprintf(ac8, 4, "%hn", &nEcrit), -1);
    EXPECT_EQ(nEcrit, 12345);
    // No buffer or no room: nothing written, failure unless the output is empty.
    EXPECT_EQ(swprintf(nullptr, 8, u"x"), -1);
    EXPECT_EQ(_snprintf(ac8, 0, "x"), -1);
}
} // namespace
