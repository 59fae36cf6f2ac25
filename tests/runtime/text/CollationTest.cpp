// Comparisons through the platform's locales, the option-driven comparison, locale mapping, and
// the searches.
#include <runtime/text/Collation.h>
#include <runtime/text/JeuCaracteres.h>
#include <runtime/text/TablesCaracteres.h>

#include <common/Pannes.h>
#include <platform/Locale.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
using std::u16string;

TEST(Collation, WrappersFoldAsAsked)
{
    struct stCas
    {
        const char16_t *psz1, *psz2;
        uint32_t nOptions;
        int32_t nAttendu;
    };
    // Each case also runs with the operands swapped, which must negate the result, so each
    // expected value is -1, 0 or 1 and the order holds both ways. For example, "orvane" differs
    // from "ORVANE" under option 0 but equals it under option 1.
    const stCas tabCas[] = {
        {u"Orvane", u"Orvane", 0, 0},
        {u"orvane", u"ORVANE", 0, -1},
        {u"orvane", u"ORVANE", 1, 0},
        {u"\u00C9l\u00E8ve", u"eleve", 3, 0},
        {u"\u00C9l\u00E8ve", u"Eleve", 2, 0},
        {u"co-op", u"coop", 4, 0},
        {u"abc", u"abd", 3, -1},
        {u"\u00E9t\u00E9", u"ete", 0, 1},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(static_cast<int>(&Cas - tabCas));
        EXPECT_EQ(nCompareChaine(Cas.psz1, Cas.psz2, Cas.nOptions), Cas.nAttendu);
        EXPECT_EQ(nCompareChaine(Cas.psz2, Cas.psz1, Cas.nOptions), -Cas.nAttendu);
    }
    EXPECT_EQ(nCompareChaineSansCasse(u"ABC", u"abc", 0), 0);
    EXPECT_EQ(nCompareChaineSansAccent(u"\u00E9", u"e", 0), 0);
    // Only the first 3 units are compared, so the differing fourth units do not count, while "ab"
    // ends within the limit and sorts before "abc".
    EXPECT_EQ(nCompareChaineN(u"abcX", u"abcY", 3, 0), 0);
    EXPECT_EQ(nCompareChaineN(u"ab", u"abc", 3, 0), -1);
    // The first argument is the prefix. "RÉP" matches the start of "repertoire" with É taken as e;
    // a prefix longer than the text, or one that differs from it, gives false.
    EXPECT_TRUE(bDebutSansCasse(u"R\u00C9P", u"repertoire"));
    EXPECT_FALSE(bDebutSansCasse(u"repertoires", u"repertoire"));
    EXPECT_FALSE(bDebutSansCasse(u"x", u"repertoire"));
}

TEST(Collation, NullsEmptiesAndFailures)
{
    // A null string sorts before every string, the empty one included, whereas nCompareChaineVide
    // takes null as empty.
    EXPECT_EQ(nCompareChaineNul(nullptr, nullptr, 0), 0);
    EXPECT_EQ(nCompareChaineNul(nullptr, u"", 0), -1);
    EXPECT_EQ(nCompareChaineNul(u"", nullptr, 0), 1);
    EXPECT_EQ(nCompareChaineNNul(nullptr, u"a", 1, 0), -1);
    EXPECT_EQ(nCompareChaineVide(nullptr, u"", 0), 0);
    EXPECT_EQ(nCompareChaineVide(u"", u"a", 0), -1);
    EXPECT_EQ(nCompareChaineVide(u"a", nullptr, 0), 1);
    // Flags the platform refuses: a failure, never "less than".
    EXPECT_EQ(nCompareChaine(u"a", u"b", 0x40), COMPARAISON_ECHEC);
    // A null operand to the plain comparison is also reported as a failure, not as an order.
    EXPECT_EQ(nCompareChaine(nullptr, u"b", 0), COMPARAISON_ECHEC);
}

TEST(Collation, RefusedLocaleIsRetriedWithTheUserDefault)
{
    // With locale 1036 refused by the platform, the comparison is tried again with the user
    // default and still answers.
    PlatformRefuseLocale(1036);
    EXPECT_EQ(nCompareChaine(u"abc", u"ABC", 1), 0);
    EXPECT_EQ(nCompareChaine(u"a", u"b", 0), -1);
    PlatformRefuseLocale(1024);
    EXPECT_EQ(nCompareChaine(u"abc", u"abc", 0), 0);                     // 1036 serves again
    EXPECT_EQ(nCompareChaineN(u"abc", u"abc", 3, 0), COMPARAISON_ECHEC); // no retry
    PlatformRefuseLocale(0);

    // With the host option, the host set's locale decides.
    uint16_t tab[256] = {};
    uint8_t tabClasses[256] = {};
    // The host set has zero-filled tables and the locale 0x041D. Under that locale ä sorts after
    // z, while without the option it sorts before z.
    const stTablesCaracteres Tables = {tab, tab, tab, tabClasses, tab, 0x041D};
    FixeJeuCaracteresHote(186, &Tables);
    EXPECT_EQ(nCompareChaine(u"\u00E4", u"z", OPTION_JEU_HOTE), 1); // Swedish
    EXPECT_EQ(nCompareChaine(u"\u00E4", u"z", 0), -1);
    FixeJeuCaracteresHote(0, nullptr);
}

TEST(Collation, CompareOptions)
{
    struct stCas
    {
        const char16_t *psz1, *psz2;
        uint32_t nOptions;
        int32_t nAttendu;
    };
    // Natural order compares runs of digits by value, so 9 comes before 10, where plain order puts
    // '9' after '1'. Runs of equal value are then split by their zeros, the one with leading zeros
    // first: "007" sorts before "7", and in "x01y2" against "x1y02" the first tie, 01 against 1,
    // decides.
    const stCas tabCas[] = {
        {u"file9", u"file10", COMPARE_NATUREL, -1},
        {u"file9", u"file10", 0, 1},
        {u"007", u"7", COMPARE_NATUREL, -1},
        {u"a007b", u"a7c", COMPARE_NATUREL, -1}, // the characters decide before the tie-break
        {u"x01y2", u"x1y02", COMPARE_NATUREL, -1},
        {u"10", u"9", COMPARE_NATUREL, 1},
        {u"a10", u"a010", COMPARE_NATUREL, 1},
        {u" \tabc\r\n", u"abc", COMPARE_SANS_ESPACES_BORDS, 0},
        {u" abc", u"abc", 0, -1},
        {u"ABC", u"abc", COMPARE_SANS_CASSE, 0},
        {u"ABC", u"abc", 32, 0},
        {u"ABC", u"abc", COMPARE_SANS_CASSE_MINUSCULES, 0},
        {u"\u00E9t\u00E9", u"ete", COMPARE_SANS_ACCENTS, 0},
        {u"l'a-b", u"lab", COMPARE_SANS_SYMBOLES, 0},
        {u"ab", u"abc", 0, -1},
        {u"b", u"\u00E1", COMPARE_POIDS, 1},
        {u"b", u"\u00E1", 0, -1},
        {u"", u"", COMPARE_NATUREL, 0},
    };
    // COMPARE_POIDS makes á weigh less than b, so á sorts first; without it the raw units decide,
    // and 0x62 comes before 0xE1.
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(static_cast<int>(&Cas - tabCas));
        EXPECT_EQ(nCompareOptions(Cas.psz1, -1, Cas.psz2, -1, Cas.nOptions), Cas.nAttendu);
        EXPECT_EQ(nCompareOptions(Cas.psz2, -1, Cas.psz1, -1, Cas.nOptions), -Cas.nAttendu);
    }
    // Only 3 units of each operand are read, so X and Y are never compared.
    EXPECT_EQ(nCompareOptions(u"abcX", 3, u"abcY", 3, 0), 0);
    // Memory order of the units: 0x0100 has the smaller first byte.
    EXPECT_EQ(nCompareOptions(u"\u0100", -1, u"\u00FF", -1, 0), -1);
    // The guard makes a memory failure happen, and the comparison answers COMPARAISON_ECHEC
    // instead of an order.
    CGardePanne Garde(PANNE_MEMOIRE, 1);
    EXPECT_EQ(nCompareOptions(u"a", -1, u"b", -1, 0), COMPARAISON_ECHEC);
}

TEST(Collation, LocaleMappingWithinTheCapacity)
{
    struct stCas
    {
        uint32_t nMode;
        const char16_t* pszSource;
        int32_t nLongueur;
        int32_t nCapacite;
        const char16_t* pszAttendu;
    };
    // Each case gives a mode, the source, its length (-1 reads up to the terminator) and the
    // output capacity. Mode 1 upper-cases, 2 removes accents, 4 drops symbols, 7 does all three
    // and 0 copies the text unchanged.
    const stCas tabCas[] = {
        {1, u"l'\u00E9l\u00E8ve", -1, 16, u"L'\u00C9L\u00C8VE"},
        {2, u"l'\u00E9l\u00E8ve", -1, 16, u"l'eleve"},
        {7, u"l'\u00E9l\u00E8ve", -1, 16, u"LELEVE"},
        {1, u"abcdef", -1, 4, u"ABC"},
        {4, u"a-b-c", -1, 4, u"abc"}, // fits once the symbols are gone
        {1, u"abcdef", 2, 16, u"AB"},
        {1, u"", -1, 16, u""},
        {0, u"abc", -1, 16, u"abc"},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(static_cast<int>(&Cas - tabCas));
        char16_t ac[20];
        std::fill(std::begin(ac), std::end(ac), u'#');
        // The capacity counts the terminator: a capacity of 4 keeps "ABC" plus the zero and
        // returns 3, the length without the terminator.
        EXPECT_EQ(nTransformeLCMap(Cas.nMode, ac, Cas.nCapacite, Cas.pszSource, Cas.nLongueur),
                  static_cast<int32_t>(u16string(Cas.pszAttendu).size()));
        EXPECT_EQ(u16string(ac), Cas.pszAttendu);
        // The unit just past the capacity keeps its '#', so nothing is written beyond it.
        EXPECT_EQ(ac[Cas.nCapacite], u'#');
    }
    char16_t c = u'#';
    // A capacity of 0 writes nothing, not even a terminator, and returns 0.
    EXPECT_EQ(nTransformeLCMap(1, &c, 0, u"abc", -1), 0);
    EXPECT_EQ(c, u'#');
}

TEST(Collation, CaseChangesAndSearches)
{
    char16_t ac[] = u"\u00E9t\u00E9 \u0101";
    // Case changes work in place on the buffer and return it, so Minuscules undoes Majuscules on
    // the same array; null gives back null.
    EXPECT_EQ(u16string(Majuscules(ac)), u"\u00C9T\u00C9 \u0100");
    EXPECT_EQ(u16string(Minuscules(ac)), u"\u00E9t\u00E9 \u0101");
    EXPECT_EQ(Majuscules(nullptr), nullptr);

    const char16_t* psz = u"Un \u00E9t\u00E9 \u00C9T\u00C9";
    // The case-folded search returns the first match, "été" at index 3, not the later "ÉTÉ". A
    // pattern longer than the text gives nullptr.
    EXPECT_EQ(pChercheSansCasse(psz, u"\u00C9T\u00C9"), psz + 3);
    EXPECT_EQ(pChercheSansCasse(psz, u"hiver"), nullptr);
    EXPECT_EQ(pChercheSansCasse(u"ab", u"abc"), nullptr);
    const char16_t* pszChemin = u"a\\b/c";
    // Finds the last unit that belongs to the set, here '/' at index 3. An empty set, or a set
    // none of whose units occur, gives nullptr.
    EXPECT_EQ(pDernierDe(pszChemin, u"\\/"), pszChemin + 3);
    EXPECT_EQ(pDernierDe(pszChemin, u""), nullptr);
    EXPECT_EQ(pDernierDe(pszChemin, u"x"), nullptr);

    const char16_t* pszTexte = u"abcabcab";
    // Searches backwards from a start index: from 7 it finds the match at 6, and from 5 the one at
    // 3. A start past the end, such as 100, still finds "cab" at 5.
    EXPECT_EQ(pChercheArriere(pszTexte, 7, u"ab"), pszTexte + 6);
    EXPECT_EQ(pChercheArriere(pszTexte, 5, u"ab"), pszTexte + 3);
    EXPECT_EQ(pChercheArriere(pszTexte, 2, u"ab"), nullptr); // position 0 is not tested
    EXPECT_EQ(pChercheArriere(pszTexte, 100, u"cab"), pszTexte + 5);

    const char acZone[] = "xxABCyy\0ABC";
    // The last argument bounds the bytes searched: within the first 4 bytes, the "ABC" at index 2
    // does not fit whole.
    EXPECT_EQ(pChercheOctets(acZone, "ABC", 11), acZone + 2);
    EXPECT_EQ(pChercheOctets(acZone, "ABC", 4), nullptr);
    EXPECT_EQ(pChercheOctets(acZone, "yyA", 11), nullptr); // stops at the zero byte
    // An empty pattern matches at the start, and the case-folded form finds "abc" at "ABC".
    EXPECT_EQ(pChercheOctets(acZone, "", 0), acZone);
    EXPECT_EQ(pChercheOctetsSansCasse(acZone, "abc", 11), acZone + 2);

    // The header "{\rtf" is matched without regard to case and may be followed by 1 or '{'. A 2
    // after it, a cut-short header or null is refused.
    EXPECT_TRUE(bEstRTF(u"{\\RTF1\\ansi"));
    EXPECT_TRUE(bEstRTF(u"{\\rtf{"));
    EXPECT_FALSE(bEstRTF(u"{\\rtf2") || bEstRTF(nullptr) || bEstRTF(u"{\\rt"));
}
} // namespace
