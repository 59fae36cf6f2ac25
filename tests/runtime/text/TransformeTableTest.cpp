// Table-driven operations: each map of the library's set, the modes, comparisons, sort keys, and
// the host's set taking over with its option.
#include <runtime/text/Collation.h>
#include <runtime/text/JeuCaracteres.h>
#include <runtime/text/TablesCaracteres.h>
#include <runtime/text/TexteSimple.h>
#include <runtime/text/TransformeTable.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace
{
using std::u16string;

TEST(TablesCaracteres, LibraryMapsFollowCodePage1252)
{
    const stTablesCaracteres& t = gstTablesBibliotheque;
    struct stCas
    {
        char16_t c, cMajuscule, cMinuscule, cSansAccent;
        uint8_t nClasse;
    };
    // Characters with no case partner (0xDF, 0xB5) map to themselves, as do the ligatures 0x9C and
    // 0xE6 when accents are stripped. The uppercase of 0xFF is 0x9F, and 0xD8 loses its stroke to
    // 'O'.
    const stCas tabCas[] = {
        {u'a', u'A', u'a', u'a', 2},     {u'Z', u'Z', u'z', u'Z', 0},
        {u'5', u'5', u'5', u'5', 1},     {0xE9, 0xC9, 0xE9, u'e', 6},
        {0xC9, 0xC9, 0xE9, u'E', 4},     {0x9A, 0x8A, 0x9A, u's', 6},
        {0x8A, 0x8A, 0x9A, u'S', 4},     {0x9C, 0x8C, 0x9C, 0x9C, 2},
        {0xFF, 0x9F, 0xFF, u'y', 6},     {0x9F, 0x9F, 0xFF, u'Y', 4},
        {0xDF, 0xDF, 0xDF, 0xDF, 0},     {0xB5, 0xB5, 0xB5, 0xB5, 8},
        {0xF7, 0xF7, 0xF7, 0xF7, 8},     {0xD7, 0xD7, 0xD7, 0xD7, 8},
        {0xE6, 0xC6, 0xE6, 0xE6, 2},     {0xD8, 0xD8, 0xF8, u'O', 4},
        {u' ', u' ', u' ', u' ', 24},    {0xA0, 0xA0, 0xA0, 0xA0, 24},
        {u'\'', u'\'', u'\'', u'\'', 8}, {0, 0, 0, 0, 0},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(static_cast<int>(Cas.c));
        EXPECT_EQ(t.pMajuscules[Cas.c], Cas.cMajuscule);
        EXPECT_EQ(t.pMinuscules[Cas.c], Cas.cMinuscule);
        EXPECT_EQ(t.pSansAccents[Cas.c], Cas.cSansAccent);
        EXPECT_EQ(t.pClasses[Cas.c], Cas.nClasse);
    }
    EXPECT_EQ(t.nLocale, 1024u);
    // The sort order keeps each letter's forms together, digits before letters.
    const char16_t acOrdre[] = {u'-', u'0', u'9', u'a', u'A', 0xE1, 0xC1, u'b', u'z', 0x8E, 0xFF};
    // Each character must weigh strictly less than the next in the list.
    for (size_t i = 1; i < std::size(acOrdre); ++i)
        EXPECT_LT(t.pPoids[acOrdre[i - 1]], t.pPoids[acOrdre[i]]) << i;
}

TEST(TransformeTable, ModesFoldAndDrop)
{
    struct stCas
    {
        uint32_t nMode;
        bool bMajuscules;
        const char16_t* pszSource;
        const char16_t* pszAttendu;
    };
    // Modes combine flags: 1 folds case (up with true, down with false), 2 strips accents, and 4
    // drops ignorable characters such as the apostrophe. Mode 7 does all three, characters past
    // U+00FF pass unchanged, and mode 8 produces nothing.
    const stCas tabCas[] = {
        {0, true, u"l'\u00C9l\u00E8ve", u"l'\u00C9l\u00E8ve"},
        {1, true, u"l'\u00C9l\u00E8ve", u"L'\u00C9L\u00C8VE"},
        {1, false, u"l'\u00C9l\u00E8ve", u"l'\u00E9l\u00E8ve"},
        {2, true, u"l'\u00C9l\u00E8ve", u"l'Eleve"},
        {3, true, u"l'\u00C9l\u00E8ve", u"L'ELEVE"},
        {4, true, u"l'\u00C9l\u00E8ve", u"l\u00C9l\u00E8ve"},
        {7, true, u"l'\u00C9l\u00E8ve", u"LELEVE"},
        {7, false, u"A-B \u0100\u4E2D", u"ab\u0100\u4E2D"}, // beyond U+00FF: unchanged
        {8, true, u"abc", u""},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(static_cast<int>(&Cas - tabCas));
        char16_t ac[16];
        const int32_t n = nTransformeChaine(Cas.nMode, ac, 16, Cas.pszSource, -1, Cas.bMajuscules);
        EXPECT_EQ(u16string(ac), Cas.pszAttendu);
        EXPECT_EQ(n, static_cast<int32_t>(u16string(Cas.pszAttendu).size()));
        // The size function takes no case flag and counts the terminator, so it is checked only on
        // valid modes folding up.
        if (Cas.nMode <= 7 && Cas.bMajuscules)
        {
            EXPECT_EQ(nTailleTransformee(Cas.nMode, Cas.pszSource, -1), n + 1);
        }
    }
}

TEST(TransformeTable, OutputStaysWithinTheCapacity)
{
    struct stCas
    {
        uint32_t nMode;
        int32_t nCapacite;
        int32_t nLongueur;
        const char16_t* pszAttendu;
    };
    // Mode 5 drops the '-' without using capacity for it, so 4 units still hold "ABC". A source
    // length of 3 limits the source, not the output: "a-b" gives "AB".
    const stCas tabCas[] = {
        {1, 4, -1, u"A-B"}, {1, 8, 2, u"A-"}, {5, 4, -1, u"ABC"}, // full: terminator last
        {5, 8, 3, u"AB"},   {5, 1, -1, u""},
    };
    for (const stCas& Cas : tabCas)
    {
        char16_t ac[10];
        std::fill(std::begin(ac), std::end(ac), u'#');
        const int32_t n =
            nTransformeChaine(Cas.nMode, ac, Cas.nCapacite, u"a-bcdef", Cas.nLongueur, true);
        EXPECT_EQ(u16string(ac), Cas.pszAttendu) << static_cast<int>(&Cas - tabCas);
        EXPECT_EQ(n, static_cast<int32_t>(u16string(Cas.pszAttendu).size()));
        // The unit at the capacity index must stay '#'.
        EXPECT_EQ(ac[Cas.nCapacite], u'#');
    }
    char16_t c = u'#';
    // A capacity of 0 writes nothing, not even a terminator.
    EXPECT_EQ(nTransformeChaine(1, &c, 0, u"abc", -1, true), 0);
    EXPECT_EQ(c, u'#');

    char acA[8];
    EXPECT_EQ(nTransformeChaineA(7, acA, 8, "l'\xC9l\xE8ve", -1), 6);
    EXPECT_STREQ(acA, "LELEVE");

    char16_t* psz = nullptr;
    // Allocates the output and returns its length without the terminator.
    EXPECT_EQ(nTransformeAlloue(5, &psz, u"a'b"), 2);
    EXPECT_EQ(u16string(psz), u"AB");
    LibereChaine(psz);
    psz = pDupliqueMajSansAccents(u"\u00E7a");
    EXPECT_EQ(u16string(psz), u"CA");
    LibereChaine(psz);
}

TEST(TransformeTable, BlanksRemovedThenMapped)
{
    const char16_t* pszSource = u" \u00E9t\u00E9\t\u00A0l\u00E0 ";
    const char16_t* tabAttendus[] = {u"\u00E9t\u00E9l\u00E0", u"\u00C9T\u00C9L\u00C0", u"etela",
                                     u"ETELA"};
    for (uint32_t i = 0; i < 4; ++i)
    {
        char16_t ac[16];
        EXPECT_EQ(nTransformeSansBlancs(MODE_SANS_BLANCS + i, ac, 16, pszSource, -1), 5);
        EXPECT_EQ(u16string(ac), tabAttendus[i]);
    }
    char16_t ac[16];
    EXPECT_EQ(nTransformeSansBlancs(1, ac, 16, u"a b", -1), 3);
    EXPECT_EQ(u16string(ac), u"A B");
}

TEST(TransformeTable, SingleCharacters)
{
    char16_t c = 0;
    // The return is 1 when a character is written and 0 when the mode drops it. Mode 1 with false
    // folds down.
    EXPECT_EQ(nTransformeCaractere(3, &c, 0xE8, true), 1);
    EXPECT_EQ(c, u'E');
    EXPECT_EQ(nTransformeCaractere(1, &c, 0xC8, false), 1);
    EXPECT_EQ(c, 0xE8);
    EXPECT_EQ(nTransformeCaractere(4, &c, u'-', true), 0);
    char cA = 0;
    EXPECT_EQ(nTransformeCaractereA(3, &cA, '\xE8'), 1);
    EXPECT_EQ(cA, 'E');
    CaractereMajSansAccent(&c, 0xFF);
    EXPECT_EQ(c, u'Y');
    EXPECT_EQ(CaractereMajuscule(0xE9), 0xC9u);
    EXPECT_EQ(CaractereMinuscule(u'Q'), uintptr_t{u'q'});
    EXPECT_EQ(CaractereMajuscule(0x0101), 0x0101u);
    char acTexte[] = "\xE9t\xE9 ok";
    // Given a text's address instead of a character, the text is folded in place and the address
    // comes back. 0x0101, past the tables, returns unchanged.
    EXPECT_EQ(CaractereMajuscule(reinterpret_cast<uintptr_t>(acTexte)),
              reinterpret_cast<uintptr_t>(acTexte));
    EXPECT_STREQ(acTexte, "\xC9T\xC9 OK");
    CaractereMinuscule(reinterpret_cast<uintptr_t>(acTexte));
    EXPECT_STREQ(acTexte, "\xE9t\xE9 ok");
    // U+2019 lies past the tables, so it is not ignorable.
    EXPECT_TRUE(bEstIgnorable(u'\'') && !bEstIgnorable(u'a') && !bEstIgnorable(0x2019));
    // Characters compare ignoring case and accents: é equals E, and 'a' sorts before 'B'.
    EXPECT_EQ(nCompareCaractere(0xE9, u'E'), 0);
    EXPECT_LT(nCompareCaractere(u'a', u'B'), 0);
}

TEST(TransformeTable, TableComparisonsAndWeights)
{
    struct stCas
    {
        uint32_t nMode;
        const char16_t *psz1, *psz2;
        int32_t n1, n2, nAttendu;
    };
    // Results are 1, 2 and 3 for less, equal and greater. Mode 4 drops '-', so "a-b" and "ab" are
    // equal, even with trailing ignorables. Counts of 2 reduce "abc" and "abd" to "ab", and two
    // empty texts are equal.
    const stCas tabCas[] = {
        {4, u"a-b", u"ab", -1, -1, 2},
        {0, u"a-b", u"ab", -1, -1, 1},
        {1, u"abc", u"ABC", -1, -1, 2},
        {0, u"abc", u"ABC", -1, -1, 3},
        {3, u"\u00E9l\u00E8ve", u"ELEVE", -1, -1, 2},
        {2, u"\u00E9l\u00E8ve", u"ELEVE", -1, -1, 3},
        {0, u"ab", u"abc", -1, -1, 1},
        {0, u"abc", u"ab", -1, -1, 3},
        {0, u"abc", u"abd", 2, 2, 2},
        {4, u"ab--", u"ab", -1, -1, 2},
        {0, u"", u"", -1, -1, 2},
    };
    for (const stCas& Cas : tabCas)
        EXPECT_EQ(nCompareTable(Cas.nMode, Cas.psz1, Cas.n1, Cas.psz2, Cas.n2), Cas.nAttendu)
            << static_cast<int>(&Cas - tabCas);

    // Weights give -1, 0 or 1. A character past the tables sorts after every table character.
    EXPECT_EQ(nComparePoids(u'a', u'A', 0), -1);
    EXPECT_EQ(nComparePoids(0xE1, u'b', 0), -1);  // á sorts with a, before b
    EXPECT_EQ(nComparePoids(0x0100, 0xFF, 0), 1); // beyond the tables: after all of them

    uint16_t tabCle[5];
    std::fill(std::begin(tabCle), std::end(tabCle), 0xEEEE);
    // The key holds one weight per character, returns the count, and zeroes the rest of its
    // capacity.
    EXPECT_EQ(nCleTri(tabCle, 5, u"aB", -1, false), 2);
    EXPECT_EQ(tabCle[0], gstTablesBibliotheque.pPoids[u'a']);
    EXPECT_EQ(tabCle[1], gstTablesBibliotheque.pPoids[u'B']);
    EXPECT_EQ(tabCle[2], 0);
    EXPECT_EQ(tabCle[4], 0);
    uint8_t tabCleA[4];
    // The byte key keeps the low byte of each weight, and a capacity of 2 keeps two of the three.
    EXPECT_EQ(nCleTriA(tabCleA, 2, "abc", -1, false), 2);
    EXPECT_EQ(tabCleA[1], gstTablesBibliotheque.pPoids[u'b'] & 0xFF);
}

// A host set that folds nothing, drops the digits and sorts by code.
class CJeuHote : public ::testing::Test
{
protected:
    // The maps are identities, weights run backwards (255 - c), and only digits are ignorable. The
    // tables are registered as charset 204's host set, and TearDown puts back the default.
    void SetUp() override
    {
        for (int c = 0; c < 256; ++c)
        {
            m_tabIdentite[c] = static_cast<uint16_t>(c);
            m_tabPoids[c] = static_cast<uint16_t>(255 - c);
            m_tabClasses[c] = c >= '0' && c <= '9' ? CLASSE_IGNORABLE : 0;
        }
        // The aggregate is positional, so its order must follow the struct's fields: upper, lower,
        // unaccented, classes, weights, locale. The arrays are fixture members, so they live as
        // long as the registration.
        m_Tables = {m_tabIdentite.data(), m_tabIdentite.data(), m_tabIdentite.data(),
                    m_tabClasses.data(),  m_tabPoids.data(),    1049};
        FixeJeuCaracteresHote(204, &m_Tables);
    }
    void TearDown() override { FixeJeuCaracteresHote(0, nullptr); }

    std::array<uint16_t, 256> m_tabIdentite{}, m_tabPoids{};
    std::array<uint8_t, 256> m_tabClasses{};
    stTablesCaracteres m_Tables{};
};

TEST_F(CJeuHote, EveryTableDrivenOperationFollowsTheHostSet)
{
    EXPECT_EQ(pGetTablesHote(), &m_Tables);
    char16_t ac[16];
    // With the option, the host's identity maps keep é and the '-' and drop only the digits.
    // Without it, the library maps fold, strip and drop the '-'.
    nTransformeChaine(7 | OPTION_JEU_HOTE, ac, 16, u"\u00E9-1a2", -1, true);
    EXPECT_EQ(u16string(ac), u"\u00E9-a");
    nTransformeChaine(7, ac, 16, u"\u00E9-1a2", -1, true);
    EXPECT_EQ(u16string(ac), u"E1A2");
    // "ab" plus terminator: 3.
    EXPECT_EQ(nTailleTransformee(4 | OPTION_JEU_HOTE, u"a1b2", -1), 3);
    EXPECT_EQ(nCompareTable(4 | OPTION_JEU_HOTE, u"a1", -1, u"a", -1), 2);
    // Reversed host weights put 'a' after 'b'.
    EXPECT_EQ(nComparePoids(u'a', u'b', OPTION_JEU_HOTE), 1);
    EXPECT_EQ(nComparePoids(u'a', u'b', 0), -1);
    char16_t c;
    EXPECT_EQ(nTransformeCaractere(4 | OPTION_JEU_HOTE, &c, u'7', true), 0);
    uint16_t tabCle[2];
    // The last argument true selects the host weights.
    nCleTri(tabCle, 2, u"a", -1, true);
    EXPECT_EQ(tabCle[0], 255 - u'a');
    // Weighted comparisons of the option-driven comparison use the host's weights.
    EXPECT_EQ(nCompareOptions(u"a", -1, u"b", -1, COMPARE_POIDS), 1);
    EXPECT_EQ(nCompareOptions(u"x2", -1, u"x10", -1, COMPARE_NATUREL | COMPARE_POIDS), -1);

    // A set with a missing map is no set: the library's serves.
    m_Tables.pPoids = nullptr;
    EXPECT_EQ(pGetTablesHote(), &gstTablesBibliotheque);
}
} // namespace
