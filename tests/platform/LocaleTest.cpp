// Tests of the national-language functions: thread locale, comparisons, mappings, case changes.
#include "platform/Locale.h"
#include "platform/Error.h"
#include "platform/Testing.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace
{
using std::u16string;

TEST(LocaleTest, ThreadLocaleIsPerThreadAndChecked)
{
    // The default thread locale is 0x040C, the same value as the 1036 the later tests pass.
    EXPECT_EQ(GetThreadLocale(), 0x040Cu);
    EXPECT_TRUE(SetThreadLocale(0x0411));
    EXPECT_EQ(GetThreadLocale(), 0x0411u);
    // A new thread starts from the default, not from the locale this thread set.
    std::thread([] { EXPECT_EQ(GetThreadLocale(), 0x040Cu); }).join();
    // 0x047F is refused with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(SetThreadLocale(0x047F));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // LOCALE_USER_DEFAULT brings this thread back to the default, so later tests start from it.
    EXPECT_TRUE(SetThreadLocale(LOCALE_USER_DEFAULT));
    EXPECT_EQ(GetThreadLocale(), 0x040Cu);
}

TEST(LocaleTest, ComparisonsFollowTheFlags)
{
    struct stCas
    {
        const char16_t *psz1, *psz2;
        DWORD nDrapeaux;
        int nAttendu;
    };
    // Letters compare before case: "b" beats "A", and case only breaks a tie, as in "abc" against
    // "ABC". An accent or a capital each keep the strings apart until its own flag is given.
    const stCas tabCas[] = {
        {u"abc", u"abc", 0, CSTR_EQUAL},
        {u"abc", u"abd", 0, CSTR_LESS_THAN},
        {u"b", u"A", 0, CSTR_GREATER_THAN}, // letters before case
        {u"abc", u"ABC", 0, CSTR_LESS_THAN},
        {u"abc", u"ABC", NORM_IGNORECASE, CSTR_EQUAL},
        {u"\u00E9l\u00E8ve", u"eleve", 0, CSTR_GREATER_THAN},
        {u"\u00E9l\u00E8ve", u"eleve", NORM_IGNORENONSPACE, CSTR_EQUAL},
        {u"\u00C9l\u00E8ve", u"eleve", NORM_IGNORENONSPACE, CSTR_GREATER_THAN},
        {u"\u00C9l\u00E8ve", u"eleve", NORM_IGNORENONSPACE | NORM_IGNORECASE, CSTR_EQUAL},
        {u"l'a-b", u"lab", NORM_IGNORESYMBOLS, CSTR_EQUAL},
        {u"l'a-b", u"lab", 0, CSTR_LESS_THAN},
        {u"e\u0301", u"\u00E9", 0, CSTR_EQUAL}, // canonical equivalents
        {u"", u"a", 0, CSTR_LESS_THAN},
    };
    for (const stCas& Cas : tabCas)
    {
        // The trace shows the failing case's index in the table.
        SCOPED_TRACE(static_cast<int>(&Cas - tabCas));
        EXPECT_EQ(CompareStringW(1036, Cas.nDrapeaux, Cas.psz1, -1, Cas.psz2, -1), Cas.nAttendu);
        // CSTR_LESS_THAN, CSTR_EQUAL and CSTR_GREATER_THAN are 1, 2 and 3, so 4 minus the answer
        // turns 1 into 3 and keeps 2. Swapping the arguments must reverse the answer.
        EXPECT_EQ(CompareStringW(1036, Cas.nDrapeaux, Cas.psz2, -1, Cas.psz1, -1),
                  4 - Cas.nAttendu);
    }
    // Explicit lengths.
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"abcX", 3, u"abcY", 3), CSTR_EQUAL);
    // Locales change the order: Swedish sorts ä after z.
    EXPECT_EQ(CompareStringW(0x041D, 0, u"\u00E4", -1, u"z", -1), CSTR_GREATER_THAN);
    // The same pair compared under 1036 puts ä before z.
    EXPECT_EQ(CompareStringW(1036, 0, u"\u00E4", -1, u"z", -1), CSTR_LESS_THAN);
}

TEST(LocaleTest, FailuresAnswerZeroWithTheReason)
{
    struct stCas
    {
        LCID nLocale;
        DWORD nDrapeaux;
        const char16_t* psz;
        DWORD nErreur;
    };
    // Each bad input, whether locale, string or flag, makes both CompareStringW and LCMapStringW
    // answer 0 with the given error.
    const stCas tabCas[] = {
        {0x047F, 0, u"a", ERROR_INVALID_PARAMETER},
        {1036, 0, nullptr, ERROR_INVALID_PARAMETER},
        {1036, 0x80000000, u"a", ERROR_INVALID_FLAGS},
    };
    for (const stCas& Cas : tabCas)
    {
        // Cleared before each call so the error read is that call's own.
        SetLastError(0);
        EXPECT_EQ(CompareStringW(Cas.nLocale, Cas.nDrapeaux, Cas.psz, -1, u"a", -1), 0);
        EXPECT_EQ(GetLastError(), Cas.nErreur);
        char16_t ac[4];
        SetLastError(0);
        EXPECT_EQ(LCMapStringW(Cas.nLocale, Cas.nDrapeaux | LCMAP_UPPERCASE, Cas.psz, -1, ac, 4),
                  0);
        EXPECT_EQ(GetLastError(), Cas.nErreur);
    }
    // While refused, 1036 fails and another locale still compares; PlatformRefuseLocale(0) lifts
    // the refusal.
    PlatformRefuseLocale(1036);
    EXPECT_EQ(CompareStringW(1036, 0, u"a", -1, u"a", -1), 0);
    EXPECT_EQ(CompareStringW(1024, 0, u"a", -1, u"a", -1), CSTR_EQUAL);
    PlatformRefuseLocale(0);
    EXPECT_EQ(CompareStringW(1036, 0, u"a", -1, u"a", -1), CSTR_EQUAL);
}

TEST(LocaleTest, MappingsChangeCaseAndRemoveAccentsAndSymbols)
{
    struct stCas
    {
        DWORD nDrapeaux;
        const char16_t* psz;
        const char16_t* pszAttendu;
    };
    // Under uppercasing ß stays as it is; U+0130 lowers to a plain i; a surrogate pair maps as one
    // character.
    const stCas tabCas[] = {
        {LCMAP_UPPERCASE, u"l'\u00E9l\u00E8ve \u00FF\u00DF", u"L'\u00C9L\u00C8VE \u0178\u00DF"},
        {LCMAP_LOWERCASE, u"\u00C9T\u00C9 \u0130", u"\u00E9t\u00E9 i"},
        {NORM_IGNORENONSPACE, u"\u00C9l\u00E8ve na\u00EFve", u"Eleve naive"},
        {NORM_IGNORESYMBOLS, u"l'a-b c.d!", u"labcd"},
        {NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | LCMAP_UPPERCASE, u"l'\u00C9l\u00E8ve",
         u"LELEVE"},
        {LCMAP_UPPERCASE, u"\U00010428", u"\U00010400"}, // a surrogate pair as one character
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(static_cast<int>(&Cas - tabCas));
        // With no buffer the answer is the size needed, terminator included since the length is
        // -1. For example, "LELEVE" needs 7.
        const int nBesoin = LCMapStringW(1036, Cas.nDrapeaux, Cas.psz, -1, nullptr, 0);
        EXPECT_EQ(nBesoin,
                  static_cast<int>(std::char_traits<char16_t>::length(Cas.pszAttendu)) + 1);
        char16_t ac[32];
        EXPECT_EQ(LCMapStringW(1036, Cas.nDrapeaux, Cas.psz, -1, ac, 32), nBesoin);
        EXPECT_EQ(u16string(ac), Cas.pszAttendu);
    }
    char16_t ac[4];
    // With an explicit length of 3, no terminator is written or counted, so the answer is 3.
    EXPECT_EQ(LCMapStringW(1036, LCMAP_UPPERCASE, u"abcdef", 3, ac, 4), 3);
    EXPECT_EQ(u16string(ac, 3), u"ABC");
    // "abcdef" and its terminator need 7, more than the 4 given, so the call answers 0 and
    // ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(LCMapStringW(1036, LCMAP_UPPERCASE, u"abcdef", -1, ac, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Asking for upper and lower case together is refused.
    EXPECT_EQ(LCMapStringW(1036, LCMAP_UPPERCASE | LCMAP_LOWERCASE, u"a", -1, ac, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST(LocaleTest, CaseChangesInPlaceOrOfOneCharacter)
{
    char16_t ac[] = u"\u00E9t\u00E9 \u00FF \u0101 \U00010428";
    // CharUpperW changes the string in place and returns the same pointer.
    EXPECT_EQ(CharUpperW(ac), ac);
    EXPECT_EQ(u16string(ac), u"\u00C9T\u00C9 \u0178 \u0100 \U00010400");
    EXPECT_EQ(CharLowerW(ac), ac);
    EXPECT_EQ(u16string(ac), u"\u00E9t\u00E9 \u00FF \u0101 \U00010428");
    // A pointer-sized value with zero high bits passes a single character. CharUpperW and
    // CharLowerW then return the changed character in the low 16 bits, which Un takes back.
    const auto Un = [](LPWSTR p) { return static_cast<char16_t>(reinterpret_cast<uintptr_t>(p)); };
    EXPECT_EQ(Un(CharUpperW(reinterpret_cast<LPWSTR>(uintptr_t{u'\u00E0'}))), u'\u00C0');
    EXPECT_EQ(Un(CharLowerW(reinterpret_cast<LPWSTR>(uintptr_t{u'Q'}))), u'q');
}
} // namespace
