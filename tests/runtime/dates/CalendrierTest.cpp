// The calendar of day numbers: leap years, numbers against std::chrono over the whole Gregorian
// range, the rule of earlier dates, and the additions built on the numbers.
#include <runtime/dates/DateHeure.h>

#include <gtest/gtest.h>

#include <chrono>

namespace
{
// Day number of 1970-01-01. Adding it turns std::chrono's counts since 1970 into this calendar's
// numbers.
constexpr int32_t NUMERO_1970 = 62092;

// Days since 1970-01-01 through sys_days; the result is negative for earlier dates.
int32_t nJoursChrono(int a, unsigned m, unsigned j)
{
    using namespace std::chrono;
    return sys_days(year(a) / month(m) / day(j)).time_since_epoch().count();
}

// The time fields are set to zero, then nMillisecondes, the milliseconds since midnight, is
// written directly.
DATEHEURE Date(int a, int m, int j, uint32_t ms = 0)
{
    DATEHEURE d;
    DateHeureSetChamps(d, a, m, j, 0, 0, 0, 0);
    d.nMillisecondes = ms;
    return d;
}

void AttendDate(const DATEHEURE& d, int a, int m, int j)
{
    EXPECT_EQ(d.nAnnee, a);
    EXPECT_EQ(d.nMois, m);
    EXPECT_EQ(d.nJour, j);
}
} // namespace

TEST(Calendrier, LeapYearsFollowTheFourYearRuleBefore1583)
{
    struct stCas
    {
        int32_t nAnnee;
        int32_t bBissextile;
    };
    // 1500 and 1300 are leap years even though divisible by 100, because the four-year rule
    // applies before 1583. 1700 and 1900 follow the Gregorian rule.
    for (const stCas c : {stCas{1600, 1},
                          {2000, 1},
                          {1700, 0},
                          {1900, 0},
                          {1500, 1},
                          {1300, 1},
                          {2024, 1},
                          {2023, 0},
                          {1584, 1}})
        EXPECT_EQ(bAnneeBissextile(c.nAnnee), c.bBissextile) << c.nAnnee;
}

TEST(Calendrier, DayNumbersMatchTheGregorianCalendarFrom1583To9999)
{
    using namespace std::chrono;
    const sys_days Debut = year(1583) / 1 / 1;
    const sys_days Fin = year(9999) / 12 / 31;
    // Checks each of roughly 3.07 million days both ways, number from date and date from number;
    // ASSERT stops at the first mismatch.
    for (sys_days d = Debut; d <= Fin; d += days(1))
    {
        const year_month_day ymd(d);
        const int a = static_cast<int>(ymd.year());
        const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
        const int j = static_cast<int>(static_cast<unsigned>(ymd.day()));
        const int32_t nAttendu = d.time_since_epoch().count() + NUMERO_1970;
        int32_t n = 0;
        ASSERT_TRUE(bNumeroJour(j, m, a, n));
        ASSERT_EQ(n, nAttendu) << a << "-" << m << "-" << j;
        int32_t j2, m2, a2;
        ASSERT_TRUE(bDateDepuisNumeroJour(n, j2, m2, a2));
        ASSERT_TRUE(j2 == j && m2 == m && a2 == a) << a << "-" << m << "-" << j;
    }
    int32_t j, m, a;
    // The day after 9999-12-31 has no date.
    EXPECT_FALSE(bDateDepuisNumeroJour(nJoursChrono(9999, 12, 31) + NUMERO_1970 + 1, j, m, a));
}

TEST(Calendrier, KnownDayNumbers)
{
    struct stCas
    {
        int a, m, j;
        int32_t n;
    };
    // 1800-01-01 is day 1, so 1799-12-31 is day 0, the same value nNumeroJourDate returns for an
    // invalid date.
    for (const stCas c :
         {stCas{1800, 1, 1, 1}, {1799, 12, 31, 0}, {1970, 1, 1, 62092}, {2000, 1, 1, 73049}})
    {
        EXPECT_EQ(nNumeroJourDate(c.j, c.m, c.a), c.n);
        // C++'s % can give a negative remainder down to -6 for days before 1970, and the + 11
        // keeps the sum positive. For 2000-01-01, 10957 % 7 = 2 and (2 + 11) % 7 = 6.
        EXPECT_EQ(
            nJourSemaine(Date(c.a, c.m, c.j)),
            (nJoursChrono(c.a, static_cast<unsigned>(c.m), static_cast<unsigned>(c.j)) % 7 + 11) %
                7);
    }
    EXPECT_EQ(nJourSemaine(Date(2000, 1, 1)), 6);
}

TEST(Calendrier, DatesBefore1583CountWithTheirCorrectionOnEarlyDaysOnly)
{
    // The correction 10 - c + c/4 (c = (year - 1500) / 100) applies below December on days 1-4;
    // each row gives the number's distance from the proleptic Gregorian count.
    struct stCas
    {
        int a, m, j;
        int32_t nEcart;
    };
    // Traces: for 1400, c = -1 and 10 + 1 + (-1 / 4 = 0) = 11. For year 1, c = -14 and 10 + 14 - 3
    // = 21. A Julian leap day adds one after February, which gives 15 for 1000-03-02.
    for (const stCas c : {stCas{1582, 10, 4, 10},
                          {1582, 10, 5, 0},
                          {1582, 12, 1, 0},
                          {1400, 1, 1, 11},
                          {1000, 3, 2, 15},
                          {1500, 2, 4, 10},
                          {1500, 2, 28, 0},
                          {1500, 3, 1, 11},
                          {1, 1, 1, 21}})
    {
        int32_t n;
        ASSERT_TRUE(bNumeroJour(c.j, c.m, c.a, n)) << c.a;
        EXPECT_EQ(n - (nJoursChrono(c.a, static_cast<unsigned>(c.m), static_cast<unsigned>(c.j)) +
                       NUMERO_1970),
                  c.nEcart)
            << c.a << "-" << c.m << "-" << c.j;
    }
    int32_t n;
    // 1500 is a leap year under the four-year rule, so 29 February 1500 exists; 1700 follows the
    // Gregorian rule, so 29 February 1700 does not.
    EXPECT_TRUE(bNumeroJour(29, 2, 1500, n)) << "1500 is a leap year";
    EXPECT_FALSE(bNumeroJour(29, 2, 1700, n));
    // Year 0 or 10000, month 0 or 13, day 0, 31 April and 29 February of a common year all give 0.
    for (const stCas c : {stCas{0, 1, 1, 0},
                          {10000, 1, 1, 0},
                          {2000, 0, 1, 0},
                          {2000, 13, 1, 0},
                          {2000, 1, 0, 0},
                          {2000, 4, 31, 0},
                          {2001, 2, 29, 0}})
        EXPECT_EQ(nNumeroJourDate(c.j, c.m, c.a), 0) << c.a << "-" << c.m << "-" << c.j;
}

TEST(Calendrier, FieldSettersClampTheDayAndRefuseOutOfRange)
{
    DATEHEURE d = Date(2001, 1, 31);
    // The month change clamps day 31 to the last day of February 2001, the 28th.
    EXPECT_TRUE(bDateHeureSetMois(d, 2));
    AttendDate(d, 2001, 2, 28);
    d = Date(2000, 2, 29);
    EXPECT_TRUE(bDateHeureSetAnnee(d, 2001));
    AttendDate(d, 2001, 2, 28);
    d = Date(2024, 4, 1);
    EXPECT_TRUE(bDateHeureSetJour(d, 31));
    AttendDate(d, 2024, 4, 30);
    // Every refused setter leaves the whole record unchanged, which the comparison with Avant
    // checks.
    const DATEHEURE Avant = d;
    EXPECT_FALSE(bDateHeureSetJour(d, 0));
    EXPECT_FALSE(bDateHeureSetMois(d, 13));
    EXPECT_FALSE(bDateHeureSetAnnee(d, 10000));
    EXPECT_FALSE(bDateHeureSetHeures(d, 24));
    EXPECT_FALSE(bDateHeureSetMinutes(d, 60));
    EXPECT_FALSE(bDateHeureSetSecondes(d, -1));
    EXPECT_FALSE(bDateHeureSetMillisecondes(d, 1000));
    EXPECT_EQ(nCompareDateHeure(d, Avant), 0);
    EXPECT_TRUE(bDateHeureSetHeures(d, 23));
    EXPECT_TRUE(bDateHeureSetMinutes(d, 59));
    EXPECT_TRUE(bDateHeureSetSecondes(d, 58));
    EXPECT_TRUE(bDateHeureSetMillisecondes(d, 7));
    // 23 × 3,600,000 + 59 × 60,000 + 58 × 1,000 + 7 = 86,398,007.
    EXPECT_EQ(d.nMillisecondes, 86'398'007u);
    // Setting the hours replaces only the hour part of the milliseconds.
    EXPECT_TRUE(bDateHeureSetHeures(d, 1));
    EXPECT_EQ(d.nMillisecondes, 3'600'000u + 59 * 60'000 + 58'007);
    // A record without a year keeps its day.
    d = Date(0, 2, 31);
    EXPECT_TRUE(bDateHeureSetMois(d, 2));
    EXPECT_EQ(d.nJour, 31);
}

TEST(Calendrier, AdditionsCarryAcrossMonthsYearsAndDays)
{
    DATEHEURE d = Date(2024, 1, 31);
    // 31 January plus one month clamps to 29 February in the leap year 2024.
    EXPECT_TRUE(bDateHeureAjouteMois(d, 1));
    AttendDate(d, 2024, 2, 29);
    d = Date(2024, 1, 15);
    // Thirteen months back from January 2024 gives December 2022; 25 months forward then gives
    // January 2025.
    EXPECT_TRUE(bDateHeureAjouteMois(d, -13));
    AttendDate(d, 2022, 12, 15);
    EXPECT_TRUE(bDateHeureAjouteMois(d, 25));
    AttendDate(d, 2025, 1, 15);
    d = Date(2024, 2, 29);
    EXPECT_TRUE(bDateHeureAjouteAnnees(d, 1));
    AttendDate(d, 2025, 2, 28);
    // 2025 + 8000 is past 9999, so the addition is refused.
    EXPECT_FALSE(bDateHeureAjouteAnnees(d, 8000));
    d = Date(2024, 2, 28);
    EXPECT_TRUE(bDateHeureAjouteJours(d, 2));
    AttendDate(d, 2024, 3, 1);
    d = Date(2024, 3, 1, 1000);
    // 1000 ms minus 2000 ms borrows a day, giving 29 February at one second before midnight.
    // Adding three days and 1000 ms then lands on 4 March at 0 ms.
    EXPECT_TRUE(bDateHeureAjouteMillisecondes(d, -2000));
    AttendDate(d, 2024, 2, 29);
    EXPECT_EQ(d.nMillisecondes, MS_PAR_JOUR - 1000);
    EXPECT_TRUE(bDateHeureAjouteMillisecondes(d, 3 * int64_t{MS_PAR_JOUR} + 1000));
    AttendDate(d, 2024, 3, 4);
    EXPECT_EQ(d.nMillisecondes, 0u);
    d = Date(9999, 12, 31);
    EXPECT_FALSE(bDateHeureAjouteJours(d, 1));
    EXPECT_FALSE(bDateHeureAjouteMillisecondes(d, INT64_MAX));
    EXPECT_FALSE(bDateHeureAjouteMillisecondes(d, INT64_MIN));
    // The refused additions leave 9999-12-31 in place.
    AttendDate(d, 9999, 12, 31);
    d = Date(2024, 2, 30);
    EXPECT_FALSE(bDateHeureAjouteJours(d, 1)) << "an invalid date is not moved";
}

TEST(Calendrier, DifferencesInMillisecondsAndDays)
{
    int64_t n = 0;
    // The result is the first date minus the second: 2004 is a leap year, so 28 February to 1
    // March is two days, 172,800,000 ms. With 5 ms on the earlier date the difference is
    // -172,800,000 + 5.
    EXPECT_EQ(nDifferenceDateHeure(Date(2004, 3, 1), Date(2004, 2, 28), n), 0);
    EXPECT_EQ(n, 172'800'000);
    EXPECT_EQ(nDifferenceDateHeure(Date(2004, 2, 28, 5), Date(2004, 3, 1), n), 0);
    EXPECT_EQ(n, -172'799'995);
    EXPECT_EQ(nDifferenceDateHeure(Date(2004, 2, 30), Date(2004, 3, 1), n), STATUT_DATE_INVALIDE);
    int32_t nJours = 0;
    EXPECT_TRUE(bDifferenceJours(Date(2000, 1, 1), Date(1970, 1, 1), nJours));
    // 73049 - 62092 = 10957 days.
    EXPECT_EQ(nJours, 10957);
    EXPECT_FALSE(bDifferenceJours(Date(0, 0, 0), Date(1970, 1, 1), nJours));
    // 2023 is not a leap year, so 29 February 2023 is invalid.
    EXPECT_EQ(nValideDate(Date(2023, 2, 29)), STATUT_DATE_INVALIDE);
    EXPECT_EQ(nValideDate(Date(2024, 2, 29)), 0);
}
