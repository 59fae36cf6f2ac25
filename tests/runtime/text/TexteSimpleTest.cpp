// Plain texts: bounded copies, heap texts, trimming, padding, abbreviation and character tests.
#include <runtime/text/TexteSimple.h>

#include <common/Pannes.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
using std::u16string;

// A buffer of guards, so that a write past what a copy may touch shows.
struct CTampon
{
    // 12 units of '#'. Texte reads up to the first terminator, so each case must write one inside
    // the buffer.
    char16_t ac[12];
    CTampon() { std::fill(std::begin(ac), std::end(ac), u'#'); }
    u16string Texte() const { return u16string(ac); }
};

TEST(TexteSimple, BoundedCopiesStayWithinTheCapacityAndTerminate)
{
    struct stCas
    {
        const char* pszNom;
        // One signature for all the functions under test; functions without a count go through the
        // wrappers below.
        int32_t (*pfn)(char16_t*, int32_t, const char16_t*, int32_t);
        const char16_t* pszDebut; // text already in the buffer (null: none)
        int32_t nCapacite;
        const char16_t* pszSource;
        int32_t n;
        const char16_t* pszAttendu;
        int32_t nAttendu;
    };
    // Capture-less lambdas convert to plain function pointers. They drop the count, which the
    // bounded functions do not take.
    const auto Bornee = [](char16_t* p, int32_t c, const char16_t* s, int32_t) {
        return nCopieChaineBornee(p, c, s);
    };
    const auto ConcateneBornee = [](char16_t* p, int32_t c, const char16_t* s, int32_t) {
        return nConcateneChaineBornee(p, c, s);
    };
    // The capacity includes the terminator, so 5 keeps "abcd". Copies return the characters
    // written, and concatenations the characters appended. "xy" in 5 units takes only "ab", and a
    // full "wxyz" takes nothing. A capacity of 1 holds only the terminator.
    const stCas tabCas[] = {
        {"bounded, cut", Bornee, nullptr, 5, u"abcde", 0, u"abcd", 4},
        {"bounded, fits", Bornee, nullptr, 6, u"abcde", 0, u"abcde", 5},
        {"bounded, null source", Bornee, nullptr, 3, nullptr, 0, u"", 0},
        {"n, two", nCopieChaineN, nullptr, 8, u"abcde", 2, u"ab", 2},
        {"n, all", nCopieChaineN, nullptr, 8, u"abcde", -1, u"abcde", 5},
        {"n, capacity 1", nCopieChaineN, nullptr, 1, u"abcde", 2, u"", 0},
        {"concatenate n", nConcateneChaineN, u"xy", 8, u"abcde", 3, u"xyabc", 3},
        {"concatenate n, cut", nConcateneChaineN, u"xy", 5, u"abcde", -1, u"xyab", 2},
        {"concatenate bounded", ConcateneBornee, u"xy", 6, u"abcde", 0, u"xyabc", 3},
        {"concatenate onto a full buffer", ConcateneBornee, u"wxyz", 5, u"ab", 0, u"wxyz", 0},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszNom);
        CTampon Tampon;
        // Seeds the buffer with the existing text, terminator included, before a concatenation.
        if (Cas.pszDebut != nullptr)
            std::char_traits<char16_t>::copy(Tampon.ac, Cas.pszDebut,
                                             std::char_traits<char16_t>::length(Cas.pszDebut) + 1);
        EXPECT_EQ(Cas.pfn(Tampon.ac, Cas.nCapacite, Cas.pszSource, Cas.n), Cas.nAttendu);
        EXPECT_EQ(Tampon.Texte(), Cas.pszAttendu);
        // The unit at the capacity index is the first one outside the allowed area, so it must
        // still hold '#'.
        EXPECT_EQ(Tampon.ac[Cas.nCapacite], u'#');
    }
}

TEST(TexteSimple, CapacityZeroAndUnterminatedDestinationsWriteNothing)
{
    CTampon Tampon;
    EXPECT_EQ(nCopieChaineBornee(Tampon.ac, 0, u"abc"), 0);
    EXPECT_EQ(nCopieChaineN(Tampon.ac, 0, u"abc", -1), 0);
    // The first four units hold no terminator, so there is no end to append at: nothing is written
    // and 0 comes back.
    EXPECT_EQ(nConcateneChaineN(Tampon.ac, 4, u"abc", -1), 0);
    EXPECT_EQ(nConcateneChaineBornee(Tampon.ac, 0, u"abc"), 0);
    EXPECT_EQ(Tampon.ac[0], u'#');
    EXPECT_EQ(Tampon.ac[4], u'#');
    // The length stops at the limit when no terminator comes earlier.
    EXPECT_EQ(nLongueurBornee(u"abcdef", 4), 4);
    EXPECT_EQ(nLongueurBornee(u"ab", 4), 2);
}

// Owns a heap text and frees it on destruction; a null text reads as "<null>".
struct CTexteTas
{
    char16_t* psz;
    explicit CTexteTas(char16_t* p) : psz(p) {}
    ~CTexteTas() { LibereChaine(psz); }
    u16string Texte() const { return psz != nullptr ? u16string(psz) : u"<null>"; }
};

TEST(TexteSimple, HeapTextsJoinAndReplace)
{
    // A null operand acts as an empty text.
    EXPECT_EQ(CTexteTas(pConcatene2(u"ab", nullptr)).Texte(), u"ab");
    EXPECT_EQ(CTexteTas(pConcatene3(u"a", u"b", u"c")).Texte(), u"abc");
    EXPECT_EQ(CTexteTas(pJoindreExtension(u"RAPPORT", u"TXT")).Texte(), u"RAPPORT.TXT");
    EXPECT_EQ(CTexteTas(pDupliqueChaine(nullptr)).Texte(), u"<null>");

    // Room for 4 characters: "ab" is copied and the rest is zeroed up to and including the
    // terminator, all 5 units checked.
    CTexteTas Tronque(pDupliqueChaineN(4, u"ab"));
    ASSERT_NE(Tronque.psz, nullptr);
    EXPECT_EQ(u16string(Tronque.psz, 5), u16string(u"ab\0\0\0", 5));
    EXPECT_EQ(CTexteTas(pDupliqueChaineN(2, u"abcdef")).Texte(), u"ab");

    struct stCas
    {
        const char16_t *psz, *pszCherche, *pszRemplace, *pszAttendu;
    };
    // After each replacement the search resumes past the inserted text: "aaaa" loses one 'a' per
    // "aa" and becomes "aa". Replacing everything with "" gives an empty text, while an empty
    // source or search text gives null.
    const stCas tabCas[] = {
        {u"a.b.c", u".", u"::", u"a::b::c"},
        {u"aaaa", u"aa", u"a", u"aa"}, // the search goes on after each replacement
        {u"abc", u"x", u"y", u"abc"},
        {u"abcabc", u"abc", u"", u""},
        {u"abc", u"", u"y", u"<null>"},
        {u"", u"a", u"y", u"<null>"},
    };
    for (const stCas& Cas : tabCas)
        EXPECT_EQ(CTexteTas(pRemplaceTout(Cas.psz, Cas.pszCherche, Cas.pszRemplace)).Texte(),
                  Cas.pszAttendu);

    char* pszA = pDupliqueChaineA("octets");
    ASSERT_NE(pszA, nullptr);
    EXPECT_STREQ(pszA, "octets");
    LibereChaine(pszA);
}

TEST(TexteSimple, ReallocationAndReplacementKeepTheOldBlockOnFailure)
{
    CTexteTas Texte(pDupliqueChaine(u"abc"));
    // Growing the block keeps its contents.
    ASSERT_TRUE(bRealloueTexte(&Texte.psz, 10));
    EXPECT_EQ(Texte.Texte(), u"abc");
    ASSERT_TRUE(bRemplaceTexte(&Texte.psz, u"nouveau"));
    EXPECT_EQ(Texte.Texte(), u"nouveau");

    // With allocations failing, replacement and reallocation return false and leave the pointer
    // untouched, so the old text survives.
    CGardePanne Garde(PANNE_MEMOIRE, 1);
    EXPECT_FALSE(bRemplaceTexte(&Texte.psz, u"perdu"));
    EXPECT_FALSE(bRealloueTexte(&Texte.psz, 100));
    EXPECT_EQ(pAlloueTexte(3), nullptr);
    Garde.nDesarme();
    EXPECT_EQ(Texte.Texte(), u"nouveau");
}

TEST(TexteSimple, TrimmingAndPadding)
{
    struct stCas
    {
        void (*pfn)(char16_t*);
        const char16_t* psz;
        const char16_t* pszAttendu;
    };
    // The end trim removes space, tab, CR and LF but keeps leading blanks. The start trim keeps
    // the trailing U+00A0. The two-ended trim also removes U+3000 and \v. SupprimeTousEspaces
    // removes inner blanks too. The character variants strip only the ends, leaving inner
    // occurrences.
    const stCas tabCas[] = {
        {SupprimeEspacesFin, u" \ta b \r\n", u" \ta b"},
        {SupprimeEspacesDebut, u" \ta b \u00A0", u"a b \u00A0"},
        {SupprimeEspacesTexte, u"\u3000 a b\v", u"a b"},
        {SupprimeEspacesTexte, u"   ", u""},
        {SupprimeTousEspaces, u" a\tb c\u00A0", u"abc"},
        {[](char16_t* p) { SupprimeCaractereFin(p, u'0'); }, u"0100", u"01"},
        {[](char16_t* p) { SupprimeCaractereDebutTexte(p, u'0'); }, u"0010", u"10"},
        {[](char16_t* p) { SupprimeCaractereTexte(p, u'*'); }, u"**a*b**", u"a*b"},
    };
    for (const stCas& Cas : tabCas)
    {
        char16_t ac[16];
        std::char_traits<char16_t>::copy(ac, Cas.psz,
                                         std::char_traits<char16_t>::length(Cas.psz) + 1);
        Cas.pfn(ac);
        EXPECT_EQ(u16string(ac), Cas.pszAttendu) << static_cast<int>(&Cas - tabCas);
    }
    // A null text is accepted.
    SupprimeEspacesTexte(nullptr);

    char16_t ac[8] = u"ab";
    // The size counts the terminator: 5 pads "ab" to four characters, and 2 cuts it to one.
    CompleteTexte(ac, 5, u'.');
    EXPECT_EQ(u16string(ac), u"ab..");
    CompleteTexte(ac, 2, u'.');
    EXPECT_EQ(u16string(ac), u"a");
    char acA[8] = "abcdef";
    CompleteTexteA(acA, 4, '-');
    EXPECT_STREQ(acA, "abc");
}

TEST(TexteSimple, AbbreviationKeepsTheAskedEnds)
{
    struct stCas
    {
        const char16_t* psz;
        int32_t n;
        int32_t nMode;
        const char16_t* pszAttendu;
    };
    // n is the output length in characters, and "..." takes three of them. Mode 0 keeps the start,
    // 2 the end, and 1 both, with an odd extra going to the end (n = 8: two then three). A text
    // that fits is kept, n = 3 leaves only the dots, and n = 2 or mode 3 gives an empty text.
    const stCas tabCas[] = {
        {u"0123456789", 7, 0, u"0123..."},
        {u"0123456789", 7, 1, u"01...89"},
        {u"0123456789", 8, 1, u"01...789"},
        {u"0123456789", 7, 2, u"...6789"},
        {u"0123456789", 10, 0, u"0123456789"},
        {u"0123456789", 3, 1, u"..."},
        {u"0123456789", 2, 0, u""},
        {u"0123456789", 7, 3, u""},
    };
    for (const stCas& Cas : tabCas)
    {
        CTampon Tampon;
        Abrege(Tampon.ac, Cas.psz, Cas.n, Cas.nMode);
        EXPECT_EQ(Tampon.Texte(), Cas.pszAttendu) << Cas.n << " mode " << Cas.nMode;
        // Output plus terminator fits in n + 1 units, so the next unit stays '#'.
        EXPECT_EQ(Tampon.ac[Cas.n + 1], u'#');
    }
}

TEST(TexteSimple, CharacterTests)
{
    EXPECT_TRUE(bEstChiffre(u'7'));
    EXPECT_FALSE(bEstChiffre(u'a'));
    EXPECT_EQ(nValeurChiffre(u'7'), 7);
    EXPECT_TRUE(bEstEtendu(0x80));
    EXPECT_FALSE(bEstEtendu(0x7F));
    EXPECT_TRUE(bEstMajusculeAscii(u'Q') && !bEstMajusculeAscii(u'q'));
    EXPECT_TRUE(bEstMinusculeAscii(u'q') && !bEstMinusculeAscii(u'\u00E9'));
    EXPECT_TRUE(bEstControle(0x1F) && !bEstControle(u' '));
    // The accepted punctuation stops short of '`' and '~'.
    for (char16_t c : {u'!', u'/', u':', u'@', u'[', u'_'})
        EXPECT_TRUE(bEstPonctuation(c)) << int(c);
    for (char16_t c : {u'`', u'~', u'0', u'a', u' '})
        EXPECT_FALSE(bEstPonctuation(c)) << int(c);
    // An empty text counts as numeric and as blank. Blank allows only space, tab, CR and LF, not
    // \v, and bContientEspace looks for the plain space only.
    EXPECT_TRUE(bEstNumerique(u"0123") && bEstNumerique(u""));
    EXPECT_FALSE(bEstNumerique(u"12a"));
    EXPECT_TRUE(bEstBlanc(u" \t\r\n") && bEstBlanc(u""));
    EXPECT_FALSE(bEstBlanc(u" \v"));
    EXPECT_TRUE(bContientEspace(u"a b"));
    EXPECT_FALSE(bContientEspace(u"a\tb") || bContientEspace(nullptr));
}
} // namespace
