// Tests of FormatMessageW: inserts, printf conversions, escapes, buffers and failures.
#include "platform/MessageFormat.h"
#include "platform/Error.h"
#include "platform/Memory.h"
#include <common/Pannes.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Every call formats from a string whose arguments form one DWORD_PTR array.
const DWORD gnDeChaine = FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY;

// Puts a string pointer into an argument slot of the array.
DWORD_PTR Texte(const void* p)
{
    return reinterpret_cast<DWORD_PTR>(p);
}

class MessageFormatTest : public ::testing::Test
{
protected:
    // Formats into a fixed buffer prefilled with 'x' so a failed call shows any stray write.
    static DWORD Formate(DWORD nDrapeaux, const char16_t* pszFormat,
                         const std::vector<DWORD_PTR>& arguments, std::u16string& sSortie,
                         DWORD nTaille = 256)
    {
        std::u16string sTampon(nTaille, u'x');
        const DWORD n = FormatMessageW(nDrapeaux, pszFormat, 0, 0, sTampon.data(), nTaille,
                                       arguments.empty() ? nullptr : arguments.data(),
                                       static_cast<DWORD>(arguments.size()));
        // On success the output keeps only the n characters written, without the terminator. On
        // failure it keeps the whole buffer, so a test can compare it with the untouched 'x' fill.
        sSortie = n != 0 ? sTampon.substr(0, n) : sTampon;
        return n;
    }
};

TEST_F(MessageFormatTest, FormatsInsertsConversionsAndEscapes)
{
    // nMoins42 holds -42 cut to 32 bits, so %d reads it as -42 and %u as 4294967254. nMoins5 holds
    // -5 over the full width: I64d and lld give -5, while %u reads the low 32 bits (4294967291)
    // and %hu the low 16 bits (65531).
    const auto nMoins42 = static_cast<DWORD_PTR>(static_cast<uint32_t>(-42));
    const auto nMoins5 = static_cast<DWORD_PTR>(-5);
    static const char16_t acSansFin[] = {u'a', u'b'};
    struct stCas
    {
        DWORD nDrapeaux;
        const char16_t* pszFormat;
        std::vector<DWORD_PTR> arguments;
        std::u16string sAttendu;
    };
    // %p prints 16 uppercase hex digits. %c takes a wide character. %C and %hc take a narrow byte,
    // so 0x80 widens to U+20AC as in code page 1252, and %S turns "caf\xE9" into café. A null
    // string prints as "(null)". In "%10!d!0" the insert number is 10, followed by a literal 0. An
    // escape such as %y yields its letter, %0 ends the output, and a trailing lone % is dropped.
    // With FORMAT_MESSAGE_IGNORE_INSERTS the inserts are copied verbatim, but %n still becomes
    // \r\n.
    const stCas aCas[] = {
        {0, u"Bonjour %1.", {Texte(u"monde")}, u"Bonjour monde."},
        {0, u"%2 %1!s!", {Texte(u"a"), Texte(u"b")}, u"b a"},
        {0,
         u"%1!d!|%1!i!|%1!u!|%1!x!|%1!X!|%1!o!",
         {nMoins42},
         u"-42|-42|4294967254|ffffffd6|FFFFFFD6|37777777726"},
        {0,
         u"[%1!5d!][%1!-5d!][%1!05d!][%1!+d!][%1! d!][%2!05d!]",
         {42, nMoins42},
         u"[   42][42   ][00042][+42][ 42][-0042]"},
        {0, u"%1!.3d!|%1!#x!|%1!#X!|%1!#o!|%2!.0d!|%2!#x!", {7, 0}, u"007|0x7|0X7|07||0"},
        {0,
         u"%1!I64d!|%1!lld!|%1!hd!|%1!u!|%1!I64x!|%1!hu!",
         {nMoins5},
         u"-5|-5|-5|4294967291|fffffffffffffffb|65531"},
        {0, u"%1!p!", {0xABC}, u"0000000000000ABC"},
        {0, u"%1!c!%2!C!%2!hc!%1!lc!", {0xE9, 0x80}, u"\u00E9\u20AC\u20AC\u00E9"},
        {0,
         u"[%1!-6s!][%1!6.2s!][%2!S!][%2!hs!][%1!ls!][%3]",
         {Texte(u"abc"), Texte("caf\xE9"), 0},
         u"[abc   ][    ab][caf\u00E9][caf\u00E9][abc][(null)]"},
        // The precision bounds what is read: this text has no terminator.
        {0, u"%1!.2s!", {Texte(acSansFin)}, u"ab"},
        {0, u"%10!d!0", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, u"100"},
        {0, u"100%% %n%r%t%.%!% %y", {}, u"100% \r\n\r\t.! y"},
        {0, u"avant%0apres", {}, u"avant"},
        {0, u"fin%", {}, u"fin"},
        {FORMAT_MESSAGE_IGNORE_INSERTS, u"%1 %2!d! %3!oops %%", {}, u"%1 %2!d! %3!oops %%"},
        {FORMAT_MESSAGE_IGNORE_INSERTS, u"%1!x!%n%%", {}, u"%1!x!\r\n%"},
    };
    for (const stCas& cas : aCas)
    {
        SCOPED_TRACE(testing::PrintToString(std::u16string(cas.pszFormat)));
        std::u16string sSortie;
        // The return value is the output length without its terminator.
        EXPECT_EQ(Formate(gnDeChaine | cas.nDrapeaux, cas.pszFormat, cas.arguments, sSortie),
                  cas.sAttendu.size());
        EXPECT_EQ(sSortie, cas.sAttendu);
    }
}

TEST_F(MessageFormatTest, BadFormatsAndMissingArgumentsFailWithoutWriting)
{
    struct stCas
    {
        const char16_t* pszFormat;
        std::vector<DWORD_PTR> arguments;
    };
    // Each of these formats must fail with ERROR_INVALID_PARAMETER and leave the buffer untouched.
    // The cases are an insert past the last argument, no arguments at all, a * width or precision,
    // an unclosed "!d", %f, extra characters after a conversion, and hh.
    const stCas aCas[] = {
        {u"ok %3", {1, 2}}, {u"%1", {}},     {u"%1!*d!", {1, 2}}, {u"%1!.*s!", {1, 2}},
        {u"%1!d", {1}},     {u"%1!f!", {1}}, {u"%1!dx!", {1}},    {u"%1!hhd!", {1}},
    };
    for (const stCas& cas : aCas)
    {
        SCOPED_TRACE(testing::PrintToString(std::u16string(cas.pszFormat)));
        std::u16string sSortie;
        SetLastError(0);
        EXPECT_EQ(Formate(gnDeChaine, cas.pszFormat, cas.arguments, sSortie), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(sSortie, std::u16string(256, u'x'));
    }
}

TEST_F(MessageFormatTest, OutputMustFitWithItsTerminator)
{
    std::u16string sSortie;
    SetLastError(0);
    // The 4 characters of "abcd" need 5 slots with the terminator. A buffer of 4 fails with
    // ERROR_INSUFFICIENT_BUFFER and nothing is written, while a buffer of 5 succeeds.
    EXPECT_EQ(Formate(gnDeChaine, u"abcd", {}, sSortie, 4), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(sSortie, u"xxxx");
    EXPECT_EQ(Formate(gnDeChaine, u"abcd", {}, sSortie, 5), 4u);
    EXPECT_EQ(sSortie, u"abcd");
    // Beyond the output limit even an allocated buffer is refused.
    LPWSTR pszAlloue = nullptr;
    const DWORD_PTR nArgument = 1;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER, the buffer argument receives the address of the pointer
    // to fill. A width of 70000 is refused, and the pointer is left null.
    EXPECT_EQ(FormatMessageW(gnDeChaine | FORMAT_MESSAGE_ALLOCATE_BUFFER, u"%1!70000d!", 0, 0,
                             reinterpret_cast<LPWSTR>(&pszAlloue), 0, &nArgument, 1),
              0u);
    EXPECT_EQ(pszAlloue, nullptr);
}

TEST_F(MessageFormatTest, AllocatedBufferHoldsAtLeastTheMinimumSize)
{
    LPWSTR pszAlloue = nullptr;
    const DWORD_PTR aArguments[] = {Texte(u"deux")};
    // With an allocated buffer, nSize gives a minimum size in characters. A size of 100 therefore
    // means at least 200 bytes, even though "un deux" needs only 8 characters.
    ASSERT_EQ(FormatMessageW(gnDeChaine | FORMAT_MESSAGE_ALLOCATE_BUFFER, u"un %1", 0, 0,
                             reinterpret_cast<LPWSTR>(&pszAlloue), 100, aArguments, 1),
              7u);
    ASSERT_NE(pszAlloue, nullptr);
    EXPECT_EQ(std::u16string(pszAlloue), u"un deux");
    EXPECT_GE(LocalSize(pszAlloue), 100 * sizeof(char16_t));
    LocalFree(pszAlloue);

    // While Garde is in scope, the same call must fail with ERROR_NOT_ENOUGH_MEMORY and leave the
    // pointer null.
    CGardePanne Garde(PANNE_MEMOIRE, 1);
    pszAlloue = nullptr;
    SetLastError(0);
    EXPECT_EQ(FormatMessageW(gnDeChaine | FORMAT_MESSAGE_ALLOCATE_BUFFER, u"un %1", 0, 0,
                             reinterpret_cast<LPWSTR>(&pszAlloue), 0, aArguments, 1),
              0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(pszAlloue, nullptr);
}

TEST_F(MessageFormatTest, SystemDescriptionsOfErrorCodes)
{
    const DWORD nDrapeaux = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    char16_t acTexte[128];
    const DWORD n =
        FormatMessageW(nDrapeaux, nullptr, ERROR_ACCESS_DENIED,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), acTexte, 128, nullptr, 0);
    // The system text ends in \r\n. n is used as the length, so the check does not rely on a
    // terminator.
    EXPECT_EQ(std::u16string(acTexte, n), u"Access is denied.\r\n");
    SetLastError(0);
    // An unknown code fails with ERROR_MR_MID_NOT_FOUND.
    EXPECT_EQ(FormatMessageW(nDrapeaux, nullptr, 99999, 0, acTexte, 128, nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
}
} // namespace
