// Numbers and wide texts, 8-bit texts, unaligned texts, UTF-8 characters and table searches.
#include <runtime/text/Recherche.h>
#include <runtime/text/TexteNombre.h>
#include <runtime/text/TexteNonAligne.h>
#include <runtime/text/TexteSimple.h>
#include <runtime/text/TexteUtf8.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace
{
using std::u16string;

// Takes ownership of a heap text returned by the code under test, copies it, and frees it. A null
// result becomes "<null>" so it can be compared like any string.
u16string Adopte(char16_t* psz)
{
    u16string s = psz != nullptr ? u16string(psz) : u"<null>";
    LibereChaine(psz);
    return s;
}

TEST(TexteNombre, TextsReadAsNumbers)
{
    struct stCas
    {
        const char16_t* psz;
        double d;
        int64_t n;
    };
    // Leading spaces and tabs and a sign are accepted, and parsing stops at the first character
    // that cannot continue the number. The integer reader stops at the dot, so "-12.5e2x" gives
    // -12. An "e" without digits adds nothing. "0x" and "inf" are not recognised. Twenty nines
    // give 1e20 as a real but saturate at INT64_MAX as an integer, and null reads as 0.
    const stCas tabCas[] = {
        {u"  -12.5e2x", -1250.0, -12},
        {u"+3.", 3.0, 3},
        {u"\t.5", 0.5, 0},
        {u"1e", 1.0, 1},
        {u"abc", 0.0, 0},
        {u"0x1A", 0.0, 0}, // no hexadecimal form
        {u"inf", 0.0, 0},
        {u"-9223372036854775808", -9223372036854775808.0, INT64_MIN},
        {u"99999999999999999999", 1e20, INT64_MAX},
        {nullptr, 0.0, 0},
    };
    for (const stCas& Cas : tabCas)
    {
        // The row's index labels a failure.
        SCOPED_TRACE(static_cast<int>(&Cas - tabCas));
        EXPECT_DOUBLE_EQ(dTexteVersReel(Cas.psz), Cas.d);
        EXPECT_EQ(nTexteVersEntier8(Cas.psz), Cas.n);
    }
    // Only the first 100 characters are read.
    u16string sLong(99, u'0');
    sLong += u"12";
    // The limit of 100 covers the 99 zeros and the '1', so the '2' is never read and the result is
    // 1 rather than 12.
    EXPECT_EQ(nTexteVersEntier8(sLong.c_str()), 1);
}

TEST(TexteNombre, NumbersWrittenInAnyRadix)
{
    struct stCas
    {
        int64_t n;
        int32_t nBase;
        const char16_t* pszSigne;
        const char16_t* pszNonSigne;
    };
    // INT64_MIN prints its full magnitude in both forms. The unsigned form of -1 is 2^64 - 1,
    // sixteen f's. Digits are lowercase, 35 in base 36 is 'z', and bases outside 2 to 36 (1, 37)
    // give an empty text.
    const stCas tabCas[] = {
        {INT64_MIN, 10, u"-9223372036854775808", u"9223372036854775808"},
        {255, 16, u"ff", u"ff"},
        {-1, 16, u"-1", u"ffffffffffffffff"},
        {0, 2, u"0", u"0"},
        {35, 36, u"z", u"z"},
        {5, 1, u"", u""},
        {5, 37, u"", u""},
    };
    for (const stCas& Cas : tabCas)
    {
        // 70 units hold the longest output: 64 binary digits, a sign and a terminator.
        char16_t ac[70];
        Entier8VersTexte(Cas.n, ac, Cas.nBase);
        EXPECT_EQ(u16string(ac), Cas.pszSigne);
        NonSigne8VersTexte(static_cast<uint64_t>(Cas.n), ac, Cas.nBase);
        EXPECT_EQ(u16string(ac), Cas.pszNonSigne);
    }
    char16_t ac[70];
    NonSigne8VersTexte(UINT64_MAX, ac, 2);
    EXPECT_EQ(u16string(ac), u16string(64, u'1'));

    // The precision counts significant digits: 3.14159 gives "3.14". 1234567 needs more than
    // three, so it switches to exponent form. With a capacity of 4, only three characters fit
    // before the terminator, whatever the precision.
    ReelVersTexte(3.14159, 3, ac, 70);
    EXPECT_EQ(u16string(ac), u"3.14");
    ReelVersTexte(1234567.0, 3, ac, 70);
    EXPECT_EQ(u16string(ac), u"1.23e+06");
    ReelVersTexte(3.14159, 6, ac, 4);
    EXPECT_EQ(u16string(ac), u"3.1");
}

TEST(TexteNombre, EightBitTextsAndCopies)
{
    char* pszAnsi = pTexteVersAnsi(u"\u00E9t\u20AC", -1);
    ASSERT_NE(pszAnsi, nullptr);
    EXPECT_STREQ(pszAnsi, "\xE9t\x80");
    LibereChaine(pszAnsi);
    // The length counts characters, so 2 takes "ab".
    pszAnsi = pTexteVersAnsi(u"abcdef", 2);
    EXPECT_STREQ(pszAnsi, "ab");
    LibereChaine(pszAnsi);

    EXPECT_EQ(Adopte(pAnsiVersTexte("\xE9t\x80", -1, 1252)), u"\u00E9t\u20AC");
    // Here the length counts source bytes: 3 covers the two bytes of the first é and the 't', and
    // the second é is cut off.
    EXPECT_EQ(Adopte(pAnsiVersTexte("\xC3\xA9t\xC3\xA9", 3, 65001)), u"\u00E9t");
    // A length of 0 gives an empty text, not null, while a null source gives null.
    EXPECT_EQ(Adopte(pAnsiVersTexte("abc", 0, 1252)), u"");
    EXPECT_EQ(Adopte(pAnsiVersTexte(nullptr, -1, 1252)), u"<null>");

    // For pDupliqueTexte, 0 means the whole text, and a count past the end stops at the
    // terminator.
    EXPECT_EQ(Adopte(pDupliqueTexte(u"abcdef", 0)), u"abcdef");
    EXPECT_EQ(Adopte(pDupliqueTexte(u"abcdef", 2)), u"ab");
    EXPECT_EQ(Adopte(pDupliqueTexte(u"abc", 10)), u"abc");
}

TEST(TexteNombre, DottedNumbersAndSearchesIgnoringCase)
{
    struct stCas
    {
        const char16_t *psz1, *psz2;
        int32_t n;
    };
    // The part before the dot compares as an integer (10 beats 9). The part after compares as a
    // decimal fraction, so .10 is below .9. A missing fraction sorts below ".0", and a negative
    // number sorts below a positive one.
    const stCas tabCas[] = {
        {u"10.1", u"9.9", 1}, {u"2.10", u"2.9", -1}, {u"3", u"3.0", -1},
        {u"3.5", u"3.5", 0},  {u"-1.2", u"1", -1},
    };
    for (const stCas& Cas : tabCas)
        EXPECT_EQ(nCompareNombresPointes(Cas.psz1, Cas.psz2), Cas.n)
            << static_cast<int>(&Cas - tabCas);

    const char16_t* psz = u"Le Chat \u00C9TAIT l\u00E0";
    EXPECT_EQ(pChercheSansCasseN(psz, 100, u"chat"), psz + 3);
    EXPECT_EQ(pChercheSansCasseN(psz, 100, u"\u00E9tait"), psz + 8);
    // The limit bounds the end of the match: "Chat" covers indexes 3 to 6, so 6 characters exclude
    // its last letter and 7 include it.
    EXPECT_EQ(pChercheSansCasseN(psz, 6, u"chat"), nullptr);
    EXPECT_EQ(pChercheSansCasseN(psz, 7, u"chat"), psz + 3);
    EXPECT_EQ(pChercheSansCasseN(psz, 100, u"chien"), nullptr);
}

TEST(TexteNombre, UnalignedTexts)
{
    // Texts at an odd address inside a byte buffer.
    alignas(2) unsigned char acOctets[64];
    // The 0xEE fill shows every byte the copies write.
    std::memset(acOctets, 0xEE, sizeof acOctets);
    void* pImpair = acOctets + 1;
    const char16_t acSource[] = u"abc";
    CopieTexteNonAligne(pImpair, acSource, 5);
    EXPECT_EQ(nLongueurTexteNonAligne(pImpair), 3);
    // Copying into 5 units writes "abc", its terminator and one more zero, 10 bytes in all from
    // the odd address.
    EXPECT_EQ(std::memcmp(acOctets + 1, "a\0b\0c\0\0\0\0\0", 10), 0);
    EXPECT_EQ(acOctets[11], 0xEE); // nothing beyond n characters

    alignas(2) unsigned char acCopie[16];
    // Both ends may be unaligned; acCopie + 1 leaves room for the four units.
    CopieTexteQuelconque(acCopie + 1, pImpair);
    EXPECT_EQ(nLongueurTexteNonAligne(acCopie + 1), 3);

    char16_t ac[8] = u"#######";
    // The return value is the size needed, terminator included (4), even when the capacity is 0.
    EXPECT_EQ(nCopieTexteCapacite(ac, 0, u"abc", -1), 4);
    EXPECT_EQ(nCopieTexteCapacite(ac, 8, u"abc", -1), 4);
    EXPECT_EQ(u16string(ac), u"abc");
    // When the capacity is reached, no terminator is written: "xy" lands over "ab", and the old
    // 'c' and terminator remain.
    EXPECT_EQ(nCopieTexteCapacite(ac, 2, u"xyz", 3), 2);
    EXPECT_EQ(u16string(ac), u"xyc");

    // The source length 4 includes the terminating byte, so 4 units come back.
    EXPECT_EQ(nMultiOctetVersTexteNonAligne(1252, 0, "\xE9t\x80", 4, pImpair, 8), 4);
    char16_t acLu[4];
    // The result is copied into an aligned array before it is read as char16_t.
    std::memcpy(acLu, pImpair, sizeof acLu);
    EXPECT_EQ(u16string(acLu), u"\u00E9t\u20AC");
    char acAnsi[8];
    // A length of -1 reads up to the terminator, and the count of 4 includes it.
    EXPECT_EQ(nTexteNonAligneVersMultiOctet(1252, pImpair, -1, acAnsi, 8), 4);
    EXPECT_STREQ(acAnsi, "\xE9t\x80");
    // Larger than the stack buffer: through the heap.
    u16string sLong(300, u'x');
    std::string sAnsi(300, 'x');
    alignas(2) static unsigned char acGrand[700];
    // 300 units at an odd address take 600 bytes from offset 1, inside the 700-byte buffer. The
    // comparison covers those 600 bytes, the 300 'x' units.
    EXPECT_EQ(nMultiOctetVersTexteNonAligne(1252, 0, sAnsi.c_str(), 300, acGrand + 1, 300), 300);
    EXPECT_EQ(std::memcmp(acGrand + 1, sLong.data(), 600), 0);
}

TEST(TexteNombre, Utf8CharacterLengthsAndHostPageTexts)
{
    struct stCas
    {
        const char* p;
        int32_t n;
    };
    // The lead byte gives the length (C3 two, E2 three, F0 four, FC six), but counting stops at
    // the first byte that is not a continuation byte. A lone continuation byte counts as 1, and
    // the empty text as 0.
    const stCas tabCas[] = {
        {"a", 1},
        {"\xC3\xA9", 2},
        {"\xE2\x82\xAC", 3},
        {"\xF0\x9F\x98\x80", 4},
        {"\xE2\x82x", 2},
        {"\x80\x80", 1},
        {"\xFC\x80\x80\x80\x80\x80\x80", 6},
        {"\xF8\x80\x80", 3},
        {"", 0},
    };
    for (const stCas& Cas : tabCas)
        EXPECT_EQ(nLongueurCaractereUtf8(Cas.p), Cas.n) << static_cast<int>(&Cas - tabCas);

    // The host set is the default one here: code page 1252.
    char ac[16];
    std::memset(ac, '#', sizeof ac);
    // "café €!" becomes 7 bytes in the host page, and the return excludes the terminator. The
    // bytes after the text up to the capacity of 12 are zeroed, and ac[12] stays untouched.
    EXPECT_EQ(nUtf8VersAnsiHote(ac, 12, "caf\xC3\xA9 \xE2\x82\xAC!"), 7);
    EXPECT_STREQ(ac, "caf\xE9 \x80!");
    EXPECT_EQ(ac[11], 0); // the rest zero-filled
    EXPECT_EQ(ac[12], '#');
    // Back to UTF-8: 3 + 2 + 1 + 3 + 1 = 10 bytes.
    EXPECT_EQ(nAnsiHoteVersUtf8(ac, 16, "caf\xE9 \x80!"), 10);
    EXPECT_STREQ(ac, "caf\xC3\xA9 \xE2\x82\xAC!");
    // With a capacity of 5, only the first byte of é fits before the terminator, so a sequence can
    // be cut mid-character.
    EXPECT_EQ(nAnsiHoteVersUtf8(ac, 5, "caf\xE9"), 4);
    EXPECT_STREQ(ac, "caf\xC3");
    // The literal is split so that "b" is not read as a further hex digit of "\xFF".
    EXPECT_EQ(nUtf8VersAnsiHote(ac, 16,
                                "a\xFF"
                                "b"),
              3); // not UTF-8: a question mark
    EXPECT_STREQ(ac, "a?b");
    EXPECT_EQ(Adopte(pAnsiHoteVersTexte("\xE9t\xE9")), u"\u00E9t\u00E9");
}

// (a > b) - (a < b) yields -1, 0 or 1 with no subtraction that could overflow.
int nCompareEntiers(const void* pCle, const void* pElement)
{
    const int a = *static_cast<const int*>(pCle);
    const int b = *static_cast<const int*>(pElement);
    return (a > b) - (a < b);
}

TEST(Recherche, BinaryAndLinearSearches)
{
    // The binary search needs the table sorted ascending.
    const int tab[] = {2, 3, 5, 7, 11, 13, 17};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(pRechercheDichotomique(&tab[i], tab, 7, sizeof(int), nCompareEntiers), &tab[i]);
    // Keys below, between and above the entries all give null.
    for (int nAbsent : {1, 4, 18})
        EXPECT_EQ(pRechercheDichotomique(&nAbsent, tab, 7, sizeof(int), nCompareEntiers), nullptr);
    EXPECT_EQ(pRechercheDichotomique(&tab[0], tab, 0, sizeof(int), nCompareEntiers), nullptr);

    // The unsorted table holds 9 twice; the linear search returns the first. Its count is passed
    // by pointer.
    const int tabDesordre[] = {9, 4, 9};
    const int nCle = 9;
    int32_t nNombre = 3;
    EXPECT_EQ(pRechercheLineaire(&nCle, tabDesordre, &nNombre, sizeof(int), nCompareEntiers),
              &tabDesordre[0]);
    nNombre = 0;
    EXPECT_EQ(pRechercheLineaire(&nCle, tabDesordre, &nNombre, sizeof(int), nCompareEntiers),
              nullptr);
}
} // namespace
