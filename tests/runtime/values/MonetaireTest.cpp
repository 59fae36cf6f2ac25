// Currency: texts, doubles, arithmetic against a signed 128-bit model, rounding, integers,
// order and dumps.
#include <runtime/values/Monetaire.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// __int128 is a GCC/Clang extension, marked with __extension__ so pedantic builds accept it. It is
// the exact reference against which the 80-bit currency results are checked.
__extension__ typedef __int128 i128;

// These are the limits of a two's complement number in five 16-bit words, counted in millionths.
// MAX80 is 604462909807314587.353087, and MIN80 is one millionth lower in magnitude on the
// negative side.
constexpr i128 MIN80 = -(i128{1} << 79);
constexpr i128 MAX80 = (i128{1} << 79) - 1;

// Stores the low 16 bits of n in each word, lowest word first. The arithmetic shift keeps the
// sign, so M(-1) has every word at 0xFFFF. Bits above 80 are dropped, which makes M(s) the wrapped
// value of an out-of-range sum.
MONETAIRE M(i128 n)
{
    MONETAIRE m;
    for (int i = 0; i < 5; ++i)
    {
        m.tabMots[i] = static_cast<uint16_t>(n);
        n >>= 16;
    }
    return m;
}

// Inverse of M: the top word is sign-extended through int16_t, then each lower word is appended;
// for example five 0xFFFF words give -1.
i128 N(const MONETAIRE& m)
{
    i128 n = static_cast<int16_t>(m.tabMots[4]);
    for (int i = 3; i >= 0; --i)
        n = n * 65536 + m.tabMots[i];
    return n;
}

// The parse starts from 0. A null return is recorded as a test failure, but whatever m holds is
// still returned.
MONETAIRE T(const char16_t* psz)
{
    MONETAIRE m = M(0);
    EXPECT_NE(pMonetaireDepuisTexte(&m, psz), nullptr);
    return m;
}

// The printer fills a buffer of TAILLE_TEXTE_MONETAIRE units, and the string is taken up to its
// terminator.
std::u16string Texte(const MONETAIRE& m)
{
    char16_t sz[TAILLE_TEXTE_MONETAIRE];
    MonetaireVersTexte(sz, &m);
    return sz;
}

// Model of a division rounded half away from zero, on signed numbers.
i128 DiviseArrondi(i128 a, i128 b)
{
    // C++ division truncates toward zero and the remainder takes the sign of a, so comparing 2|r|
    // with |b| decides whether to move one step away from zero. For a=-5, b=2: q=-2, r=-1, 2 >= 2,
    // so q=-3. For 7/3: r=1 and 2 < 3, so q stays 2.
    i128 q = a / b;
    const i128 r = a % b;
    const i128 r2 = r < 0 ? -r : r;
    const i128 b2 = b < 0 ? -b : b;
    if (2 * r2 >= b2)
        q += (a < 0) != (b < 0) ? -1 : 1;
    return q;
}

// Deterministic spread of values over every magnitude.
std::vector<i128> Valeurs()
{
    // Edge values: both limits and their neighbours, ±1, ±1 unit (1,000,000), ±half a unit, and
    // just under one unit.
    std::vector<i128> tab = {
        0,     1,     -1,        1'000'000, -1'000'000, 500'000,        -500'000,
        MAX80, MIN80, MAX80 - 1, MIN80 + 1, 999'999,    123'456'789'012};
    // A xorshift generator with a fixed seed gives the same 120 values on every run, so a failure
    // can be reproduced.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 120; ++i)
    {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Widths run from 1 to 79 bits, so every magnitude stays below 2^79 and its negation
        // remains inside MIN80 + 1 .. MAX80.
        const int nBits = 1 + static_cast<int>(x % 79);
        i128 v = static_cast<i128>(x) & ((i128{1} << nBits) - 1);
        // x has only 64 bits, so for wider values x >> 3 shifted left by 40 fills the high part,
        // masked back to nBits.
        if (nBits > 64)
            v |= static_cast<i128>(x >> 3) << 40 & ((i128{1} << nBits) - 1);
        // The low bit of x picks the sign.
        tab.push_back((x & 1) != 0 ? -v : v);
    }
    return tab;
}
} // namespace

TEST(Monetaire, TextsReadAndPrint)
{
    struct stCas
    {
        const char16_t* pszTexte;
        int64_t nMillioniemes;
        const char16_t* pszImprime;
    };
    // Digits past the sixth decimal are cut, not rounded (12.3456789 gives 12.345678). Reading
    // stops at the first character that does not fit and keeps what was read (12abc, 3.1.4).
    // Leading spaces and + are accepted, and garbage or an empty text gives 0. The printer drops
    // trailing zeros and a bare point.
    const stCas tabCas[] = {
        {u"12.3456789", 12'345'678, u"12.345678"},
        {u"-0.5", -500'000, u"-0.5"},
        {u"12abc", 12'000'000, u"12"},
        {u"abc", 0, u"0"},
        {u"  +7.", 7'000'000, u"7"},
        {u"1.000000", 1'000'000, u"1"},
        {u".000001", 1, u"0.000001"},
        {u"1.5", 1'500'000, u"1.5"},
        {u"3.1.4", 3'100'000, u"3.1"},
        {u"", 0, u"0"},
    };
    for (const stCas& c : tabCas)
    {
        const MONETAIRE m = T(c.pszTexte);
        EXPECT_EQ(static_cast<int64_t>(N(m)), c.nMillioniemes);
        EXPECT_EQ(Texte(m), c.pszImprime);
    }
    // The largest text maps exactly to MAX80; one more millionth, or a far longer number, is
    // refused.
    EXPECT_EQ(N(T(u"604462909807314587.353087")), MAX80);
    MONETAIRE m = M(42);
    EXPECT_EQ(pMonetaireDepuisTexte(&m, u"604462909807314587.353088"), nullptr);
    EXPECT_EQ(pMonetaireDepuisTexte(&m, u"99999999999999999999999999"), nullptr);
    EXPECT_EQ(N(m), 42) << "unchanged on failure";
    // MIN80 can be printed even though the same digits without a sign are refused at the top of
    // the range.
    EXPECT_EQ(Texte(M(MIN80)), u"-604462909807314587.353088");
    EXPECT_EQ(Texte(M(MAX80)), u"604462909807314587.353087");
}

TEST(Monetaire, DoublesConvertWhenTheyFit)
{
    MONETAIRE m;
    ASSERT_NE(pMonetaireDepuisReel(&m, 1e17), nullptr);
    EXPECT_EQ(N(m), i128{100'000'000'000'000'000} * 1'000'000);
    m = M(5);
    // 1e18 is 10^24 millionths, which is above MAX80 (about 6.04e23), so it is refused, as are
    // NaN, the infinities and 1e300. m keeps 5 through all of these failures.
    for (double d :
         {1e18, -1e18, std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_EQ(pMonetaireDepuisReel(&m, d), nullptr) << d;
    EXPECT_EQ(N(m), 5);
    ASSERT_NE(pMonetaireDepuisReel(&m, -2.5), nullptr);
    EXPECT_EQ(N(m), -2'500'000);
    // Unlike text parsing, which cuts extra digits, a double is rounded at the sixth decimal,
    // giving 2 millionths.
    ASSERT_NE(pMonetaireDepuisReel(&m, 0.0000015), nullptr);
    EXPECT_EQ(N(m), 2) << "the sixth decimal rounded";
    ASSERT_NE(pMonetaireDepuisReel(&m, -0.25), nullptr);
    EXPECT_EQ(dMonetaireVersReel(&m), -0.25);
    m = M(MAX80);
    // DOUBLE_EQ is used because MAX80 needs 79 bits and a double keeps 53, so an exact match
    // cannot be expected.
    EXPECT_DOUBLE_EQ(dMonetaireVersReel(&m), 604462909807314587.353087);
}

TEST(Monetaire, ArithmeticMatchesA128BitModel)
{
    const std::vector<i128> tab = Valeurs();
    for (i128 a : tab)
    {
        for (i128 b : tab)
        {
            // Addition: wrapped sum stored; overflow outside the range, and the smallest value
            // as the sum of two negatives.
            MONETAIRE ma = M(a), mb = M(b);
            const i128 s = a + b;
            // A sum outside the range overflows, and so does a sum of two negatives that lands
            // exactly on MIN80. In both cases the wrapped sum is still stored, as the next check
            // shows.
            const bool bDebordeAjout = s > MAX80 || s < MIN80 || (a < 0 && b < 0 && s == MIN80);
            EXPECT_EQ(pMonetaireAjoute(&ma, &mb) == nullptr, bDebordeAjout);
            EXPECT_EQ(N(ma), N(M(s)));

            ma = M(a);
            const i128 d = a - b;
            // b == MIN80 is always refused because its negation does not exist in 80 bits.
            // Otherwise the rule mirrors addition with -b, and the result is only checked when the
            // call succeeds.
            const bool bDebordeSoustrait =
                b == MIN80 || d > MAX80 || d < MIN80 || (a < 0 && -b < 0 && d == MIN80);
            MONETAIRE* p = pMonetaireSoustrait(&ma, &mb);
            EXPECT_EQ(p == nullptr, bDebordeSoustrait);
            if (p != nullptr)
            {
                EXPECT_EQ(N(ma), d);
            }

            // Multiplication: the exact product rounded to millionths must fit.
            ma = M(a);
            const i128 aa = a < 0 ? -a : a, bb = b < 0 ? -b : b;
            // bTropGrand guards the i128 model itself: two 79-bit magnitudes can multiply to about
            // 2^158. The test |b| > max / |a| detects a product above 2^127 - 1 without computing
            // it.
            bool bTropGrand = aa != 0 && bb > (std::numeric_limits<i128>::max() / aa);
            i128 q = bTropGrand ? 0 : DiviseArrondi(a * b, 1'000'000);
            p = pMonetaireMultiplie(&ma, &mb);
            // The bound is symmetric (-MAX80, not MIN80), so a product rounding to MIN80 is also
            // refused; on refusal the left operand keeps a.
            EXPECT_EQ(p == nullptr, bTropGrand || q > MAX80 || q < -MAX80);
            EXPECT_EQ(N(ma), p != nullptr ? q : a) << "unchanged on overflow";

            ma = M(a);
            p = pMonetaireDivise(&ma, &mb);
            if (b == 0)
            {
                EXPECT_EQ(p, nullptr);
                continue;
            }
            // The dividend is scaled by 10^6 before rounding, and that fits in i128. For 1 / 3,
            // 1e12 / 3e6 is 333333.33, which rounds to 333333.
            q = DiviseArrondi(a * 1'000'000, b);
            EXPECT_EQ(p == nullptr, q > MAX80 || q < -MAX80);
            if (p != nullptr)
            {
                EXPECT_EQ(N(ma), q);
            }
        }
    }
}

TEST(Monetaire, KnownResultsAndRounding)
{
    struct stCas
    {
        const char16_t *a, *b;
        bool bMultiplie;
        const char16_t* pszAttendu;
    };
    // 2/3 is 666666.67 millionths, which rounds up to 0.666667, and -2/3 rounds away from zero. A
    // product of exactly half a millionth (0.000001 × 0.5) also rounds away from zero, to
    // ±0.000001.
    for (const stCas& c : {stCas{u"1", u"3", false, u"0.333333"},
                           {u"2", u"3", false, u"0.666667"},
                           {u"-2", u"3", false, u"-0.666667"},
                           {u"0.1", u"0.1", true, u"0.01"},
                           {u"0.000001", u"0.5", true, u"0.000001"},
                           {u"-0.000001", u"0.5", true, u"-0.000001"}})
    {
        MONETAIRE a = T(c.a), b = T(c.b);
        ASSERT_NE(c.bMultiplie ? pMonetaireMultiplie(&a, &b) : pMonetaireDivise(&a, &b), nullptr);
        EXPECT_EQ(Texte(a), c.pszAttendu);
    }
    struct stArrondi
    {
        const char16_t* pszValeur;
        int32_t nDecimales;
        const char16_t* pszAttendu;
    };
    // Rounding is half away from zero at the requested decimal. 2.344999 gives 2.34 in one step,
    // with no cascade through 2.345. Asking for 6 or more decimals leaves the value as it is.
    for (const stArrondi& c : {stArrondi{u"2.345", 2, u"2.35"},
                               {u"-2.345", 2, u"-2.35"},
                               {u"2.344999", 2, u"2.34"},
                               {u"0.5", 0, u"1"},
                               {u"-0.4", 0, u"0"},
                               {u"1.234567", 6, u"1.234567"},
                               {u"1.234567", 9, u"1.234567"}})
    {
        MONETAIRE m = T(c.pszValeur);
        ASSERT_NE(pMonetaireArrondi(&m, c.nDecimales), nullptr);
        EXPECT_EQ(Texte(m), c.pszAttendu);
    }
    // The fraction .353088 is below half, so MIN80 rounds toward zero to a whole value that fits;
    // a negative decimal count is refused.
    MONETAIRE m = M(MIN80);
    ASSERT_NE(pMonetaireArrondi(&m, 0), nullptr);
    EXPECT_EQ(Texte(m), u"-604462909807314587");
    EXPECT_EQ(pMonetaireArrondi(&m, -1), nullptr);

    struct stPartie
    {
        const char16_t *pszValeur, *pszEntier, *pszDecimales;
    };
    // The integer part is a floor (-12.5 gives -13), and the decimal part is the value minus that
    // floor, so -12.5 gives 0.5.
    for (const stPartie& c :
         {stPartie{u"-12.5", u"-13", u"0.5"}, {u"12.5", u"12", u"0.5"}, {u"-12", u"-12", u"0"}})
    {
        m = T(c.pszValeur);
        ASSERT_NE(pMonetairePartieEntiere(&m), nullptr);
        EXPECT_EQ(Texte(m), c.pszEntier);
        m = T(c.pszValeur);
        pMonetairePartieDecimale(&m);
        EXPECT_EQ(Texte(m), c.pszDecimales);
    }
    // The floor of MIN80 would be -604462909807314588, which is below the range, so the call is
    // refused.
    m = M(MIN80);
    EXPECT_EQ(pMonetairePartieEntiere(&m), nullptr);
}

TEST(Monetaire, LimitsOfNegationAndStepping)
{
    MONETAIRE m = M(MAX80), un = M(1'000'000);
    EXPECT_EQ(pMonetaireAjoute(&m, &un), nullptr);
    m = M(MAX80);
    // PlusUn adds one unit, wraps and returns 1 on overflow: MAX80 + 1,000,000 - 2^80 = MIN80 +
    // 999,999.
    EXPECT_EQ(bMonetairePlusUn(&m), 1);
    EXPECT_EQ(N(m), MIN80 + 999'999) << "wrapped";
    m = M(MIN80);
    // MIN80 has no positive counterpart in 80 bits, so negation reports false, and Absolu refuses
    // it and leaves it unchanged.
    EXPECT_FALSE(MonetaireNegatif(&m));
    EXPECT_EQ(pMonetaireAbsolu(&m), nullptr);
    EXPECT_EQ(N(m), MIN80);
    m = M(-7);
    EXPECT_NE(pMonetaireAbsolu(&m), nullptr);
    EXPECT_EQ(N(m), 7);
    m = M(0x10000);
    // With a word count, only the first n words are negated. One word of 0x10000 is 0, so the
    // value does not change. Two words turn 1 into 0xFFFF,0xFFFF and leave word 2 at 0.
    EXPECT_TRUE(MonetaireNegatif(&m, 1)) << "only the low word";
    EXPECT_EQ(N(m), 0x10000);
    m = M(1);
    EXPECT_TRUE(MonetaireNegatif(&m, 2));
    EXPECT_EQ(m.tabMots[0], 0xFFFF);
    EXPECT_EQ(m.tabMots[1], 0xFFFF);
    EXPECT_EQ(m.tabMots[2], 0);
}

TEST(Monetaire, IntegerForms)
{
    MONETAIRE m;
    // The largest whole amount is 604462909807314587, so INT64_MIN and 604462909807314588 do not
    // fit, while the negated maximum does.
    EXPECT_EQ(pMonetaireDepuisEntier8(&m, INT64_MIN), nullptr);
    EXPECT_EQ(pMonetaireDepuisEntier8(&m, 604'462'909'807'314'588), nullptr);
    ASSERT_NE(pMonetaireDepuisEntier8(&m, -604'462'909'807'314'587), nullptr);
    EXPECT_EQ(N(m), i128{-604'462'909'807'314'587} * 1'000'000);
    EXPECT_EQ(nMonetaireVersEntier8(&m), -604'462'909'807'314'587);
    EXPECT_EQ(pMonetaireDepuisNonSigne8(&m, UINT64_MAX), nullptr);
    ASSERT_NE(pMonetaireDepuisNonSigne8(&m, 604'462'909'807ull), nullptr);
    EXPECT_EQ(nMonetaireVersNonSigne8(&m), 604'462'909'807ull);
    struct stCas
    {
        const char16_t* pszValeur;
        int32_t nArrondi;
        int32_t nVerifie;
        int32_t bTient;
    };
    // nMonetaireVersEntier4 rounds half away from zero, and INT32_MIN stands for out of range.
    // bMonetaireVersEntier4 drops the fraction unless it is within half of 1/65536 (about 7.63
    // millionths) of the next integer. So 4.99999 (10 millionths short) gives 4, 4.999999 gives 5,
    // and a value that does not fit returns 0 with n at 0.
    for (const stCas& c : {stCas{u"2.5", 3, 2, 1},
                           {u"-2.5", -3, -2, 1},
                           {u"4.99999", 5, 4, 1},
                           {u"4.999999", 5, 5, 1},
                           {u"-2147483648", INT32_MIN, INT32_MIN, 1},
                           {u"2147483648", INT32_MIN, 0, 0}})
    {
        m = T(c.pszValeur);
        EXPECT_EQ(nMonetaireVersEntier4(&m), c.nArrondi)
            << std::string(c.pszValeur, c.pszValeur + 4);
        int32_t n = 0;
        EXPECT_EQ(bMonetaireVersEntier4(&m, &n), c.bTient);
        EXPECT_EQ(n, c.bTient ? c.nVerifie : 0);
    }
    m = M(4'999'993); // 4.999993: less than half a 65536th below 5
    int32_t n;
    EXPECT_TRUE(bMonetaireVersEntier4(&m, &n));
    EXPECT_EQ(n, 5);
    int64_t n8;
    m = M(MIN80);
    // The conversion to 8 bytes drops MIN80's fraction toward zero, so the result fits in int64_t.
    EXPECT_EQ(bMonetaireVersEntier8(&m, &n8), 1);
    EXPECT_EQ(n8, -604'462'909'807'314'587);
}

TEST(Monetaire, KeysSortAsValuesCompare)
{
    std::vector<i128> tab = Valeurs();
    std::vector<std::vector<uint8_t>> tabCles;
    // After sorting, neighbouring values must compare as -1/0/1, and their 10-byte keys, compared
    // byte by byte as vectors, must follow the same order.
    std::sort(tab.begin(), tab.end());
    for (size_t i = 0; i < tab.size(); ++i)
    {
        const MONETAIRE m = M(tab[i]);
        uint8_t tabCle[10];
        MonetaireCle(tabCle, &m);
        tabCles.emplace_back(tabCle, tabCle + 10);
        if (i > 0)
        {
            const MONETAIRE p = M(tab[i - 1]);
            EXPECT_EQ(nMonetaireCompare(&p, &m), tab[i - 1] == tab[i] ? 0 : -1);
            EXPECT_EQ(nMonetaireCompare(&m, &p), tab[i - 1] == tab[i] ? 0 : 1);
            EXPECT_LE(tabCles[i - 1], tabCles[i]);
        }
    }
    const MONETAIRE m = M(0);
    // A null operand sorts after any value.
    EXPECT_EQ(nMonetaireCompare(nullptr, &m), 1);
    EXPECT_EQ(nMonetaireCompare(&m, nullptr), -1);
    const MONETAIRE cinq = M(5'000'000);
    // The integer is compared in whole units, so 5,000,000 millionths equals 5.
    EXPECT_EQ(nMonetaireCompareEntier4(&cinq, 5), 0);
    EXPECT_EQ(nMonetaireCompareEntier4(&cinq, -5), 1);
}

TEST(Monetaire, RawDumps)
{
    MONETAIRE m;
    // Hex parsing skips leading spaces and reads digits up to the first non-hex character, with no
    // scaling: 7a120 is 500,000. No digits gives 0, and of 21 F digits only the first 20 are read,
    // so every bit is set and the value is -1.
    pMonetaireDepuisTexteHexa(&m, u"  7a120zz");
    EXPECT_EQ(N(m), 500'000);
    pMonetaireDepuisTexteHexa(&m, u"xyz");
    EXPECT_EQ(N(m), 0);
    pMonetaireDepuisTexteHexa(&m, u"FFFFFFFFFFFFFFFFFFFF1");
    EXPECT_EQ(N(m), -1) << "20 digits at most";
    char16_t sz[40];
    struct stCas
    {
        i128 n;
        const char16_t *pszHexa, *pszOctal;
    };
    // The dumps print the raw bit pattern in uppercase without leading zeros or a minus sign:
    // 1,000,000 prints as F4240, and negative values print as their unsigned pattern.
    for (const stCas& c : {stCas{0, u"0", u"0"},
                           {1'000'000, u"F4240", u"3641100"},
                           {-1, u"FFFFFFFFFFFFFFFFFFFF", u"777777777777777777777777777"},
                           {MIN80, u"80000000000000000000", u"600000000000000000000000000"}})
    {
        m = M(c.n);
        MonetaireVersTexteHexa(sz, &m);
        EXPECT_EQ(std::u16string(sz), c.pszHexa);
        MonetaireVersTexteOctal(sz, &m);
        EXPECT_EQ(std::u16string(sz), c.pszOctal);
    }
}
