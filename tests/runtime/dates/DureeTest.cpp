// Durations as digit texts, both ways, at the limits of 64 bits.
#include <runtime/dates/DateHeure.h>
#include <runtime/dates/Duree.h>
#include <runtime/strings/CXChaineVM.h>

#include <gtest/gtest.h>

#include <string>

TEST(Duree, TextsRoundTrip)
{
    struct stCas
    {
        int64_t nMs;
        const char16_t* pszMs;
        const char16_t* pszCentiemes;
    };
    // Each text is the day count, then hhmmss and three millisecond digits: 90,061,001 ms is one
    // day of 86,400,000 plus 3,661,001, that is 01:01:01.001, giving "-1" "010101" "001". The
    // hundredths form drops the last digit.
    const stCas tabCas[] = {
        {0, u"0000000000", u"000000000"},
        {1, u"0000000001", u"000000000"},
        {-90'061'001, u"-1010101001", u"-101010100"},
        {86'400'000LL * 400 + 3'599'999, u"400005959999", u"40000595999"},
        {INT64_MIN, u"-106751991167071255808", u"-10675199116707125580"},
        {INT64_MAX, u"106751991167071255807", u"10675199116707125580"},
    };
    for (const stCas& c : tabCas)
    {
        // TAILLE_TEXTE_DUREE has room for the longest case, INT64_MIN with its sign and twelve day
        // digits.
        char16_t sz[TAILLE_TEXTE_DUREE];
        // The return value is the length of the text written.
        EXPECT_EQ(nDureeVersTexte(c.nMs, sz, TAILLE_TEXTE_DUREE),
                  static_cast<int32_t>(std::u16string(c.pszMs).size()));
        EXPECT_EQ(std::u16string(sz), c.pszMs);
        nDureeVersTexteCentiemes(c.nMs, sz, TAILLE_TEXTE_DUREE);
        EXPECT_EQ(std::u16string(sz), c.pszCentiemes);
        int64_t n = 7;
        EXPECT_EQ(nDureeDepuisTexte(c.pszMs, n), 0);
        EXPECT_EQ(n, c.nMs);
        EXPECT_EQ(nDureeDepuisTexteCentiemes(c.pszCentiemes, n), 0);
        // Hundredths lose the last millisecond digit, truncated toward zero, so -90,061,001 comes
        // back as -90,061,000.
        EXPECT_EQ(n, c.nMs / 10 * 10);
    }
}

TEST(Duree, BadTextsAreRefusedAndLeaveTheCount)
{
    struct stCas
    {
        const char16_t* pszTexte;
        int32_t nStatut;
    };
    // Fewer than ten characters after an optional sign is too short. An hour of 24, a minute or
    // second of 60, a letter, a leading space, two signs, or one past either 64-bit limit is
    // refused.
    for (const stCas c : {stCas{u"", STATUT_DUREE_COURTE},
                          {u"-", STATUT_DUREE_COURTE},
                          {u"123456789", STATUT_DUREE_COURTE},
                          {u"+0000000012", 0},
                          {u"0240000000", STATUT_DATE_INVALIDE},
                          {u"0006000000", STATUT_DATE_INVALIDE},
                          {u"0000060000", STATUT_DATE_INVALIDE},
                          {u"00000a0000", STATUT_DATE_INVALIDE},
                          {u" 0000000000", STATUT_DATE_INVALIDE},
                          {u"--0000000000", STATUT_DATE_INVALIDE},
                          {u"106751991167071255808", STATUT_DATE_INVALIDE},
                          {u"-106751991167071255809", STATUT_DATE_INVALIDE},
                          {u"9999999999999999235959999", STATUT_DATE_INVALIDE}})
    {
        int64_t n = 7;
        EXPECT_EQ(nDureeDepuisTexte(c.pszTexte, n), c.nStatut)
            << std::string(c.pszTexte, c.pszTexte + std::u16string(c.pszTexte).size());
        // n starts at 7 and must keep that value on any refusal; the one accepted text, with a
        // plus sign, gives 12.
        EXPECT_EQ(n, c.nStatut == 0 ? 12 : 7);
    }
    int64_t n = 0;
    // Only the first 24 characters count.
    EXPECT_EQ(nDureeDepuisTexte(u"0000000000000000000000123", n), 0);
    // The trailing 3 is ignored, so the 24 digits kept end in 012, which is 12 milliseconds.
    EXPECT_EQ(n, 12);
    // Eight characters are too short for the hundredths form as well.
    EXPECT_EQ(nDureeDepuisTexteCentiemes(u"12345678", n), STATUT_DUREE_COURTE);
}

TEST(Duree, SharedStringsCarryDurationsAndDateTimes)
{
    // The shared strings need their allocator set up first, and it is torn down only after the
    // block has destroyed them.
    ASSERT_TRUE(bInitAllocateurChaine());
    {
        CXChaineVM s;
        ASSERT_EQ(nDureeVersChaineVM(-90'061'001, s), 0);
        EXPECT_EQ(std::u16string(s.pszGet()), u"-1010101001");
        int64_t n = 0;
        EXPECT_EQ(nDureeDepuisChaineVM(s, n), 0);
        EXPECT_EQ(n, -90'061'001);
        CXChaineVMOctets o;
        ASSERT_EQ(nDureeVersOctets(1, o), 0);
        // Ten characters, "0000000001", at two bytes each make 20 bytes.
        EXPECT_EQ(o.nLongueur(), 20u);

        DATEHEURE d;
        DateHeureSetChamps(d, 2024, 2, 29, 13, 30, 5, 123);
        ASSERT_EQ(nDateHeureVersChaineVM(d, s), 0);
        EXPECT_EQ(std::u16string(s.pszGet()), u"20240229133005123");
        ASSERT_EQ(nDateHeureVersOctets(d, o), 0);
        // The 17 digits at two bytes each make 34 bytes.
        EXPECT_EQ(o.nLongueur(), 34u);
        s = CXChaineVM(u"20240229133005123999");
        DATEHEURE r{};
        EXPECT_EQ(nDateHeureDepuisChaineVM(r, s), 0) << "17 characters at most are read";
        EXPECT_EQ(nCompareDateHeure(r, d), 0);
    }
    TermAllocateurChaine();
}
