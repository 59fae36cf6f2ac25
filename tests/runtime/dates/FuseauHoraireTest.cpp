// Local time and UTC under zones with and without daylight saving, seconds since 1970 and
// broken-down time, with the clock and the zone the test sets.
#include <runtime/dates/CXTempsTm.h>
#include <runtime/dates/FuseauHoraire.h>

#include <platform/Error.h>
#include <platform/Testing.h>

#include <gtest/gtest.h>

namespace
{
SYSTEMTIME Heure(WORD a, WORD m, WORD j, WORD h = 0, WORD mi = 0, WORD s = 0)
{
    SYSTEMTIME t{};
    t.wYear = a;
    t.wMonth = m;
    t.wDay = j;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    return t;
}

// Builds a transition rule in the TIME_ZONE_INFORMATION form: year zero, wDay the occurrence of
// the weekday in the month with 5 meaning the last, and wDayOfWeek with 0 for Sunday.
SYSTEMTIME Regle(WORD m, WORD nOccurrence, WORD nJourSemaine, WORD h)
{
    SYSTEMTIME r = Heure(0, m, nOccurrence, h);
    r.wDayOfWeek = nJourSemaine;
    return r;
}

// UTC+1, summer from the last Sunday of March 02:00 to the last Sunday of October 03:00.
TIME_ZONE_INFORMATION ZoneNord()
{
    TIME_ZONE_INFORMATION z{};
    // UTC is local time plus the bias in minutes, so -60 is one hour ahead of UTC; in summer the
    // daylight bias adds another -60.
    z.Bias = -60;
    z.StandardDate = Regle(10, 5, 0, 3);
    z.DaylightDate = Regle(3, 5, 0, 2);
    z.DaylightBias = -60;
    return z;
}

// UTC-3, summer from the first Sunday of October 00:00 to the third Sunday of February 00:00.
TIME_ZONE_INFORMATION ZoneSud()
{
    TIME_ZONE_INFORMATION z{};
    // A bias of 180 is three hours behind UTC. Summer spans the year end, so January falls in
    // summer and June does not.
    z.Bias = 180;
    z.StandardDate = Regle(2, 3, 0, 0);
    z.DaylightDate = Regle(10, 1, 0, 0);
    z.DaylightBias = -60;
    return z;
}

struct stZoneFixee
{
    // Restores the platform's clock and zone when the test leaves, also after a failed ASSERT
    // returns early.
    ~stZoneFixee()
    {
        PlatformFixeHorloge(nullptr);
        PlatformFixeFuseau(nullptr);
        PlatformFuseauIndisponible(FALSE);
    }
};
} // namespace

TEST(FuseauHoraire, LocalAndUtcAcrossDaylightSaving)
{
    struct stCas
    {
        TIME_ZONE_INFORMATION Zone;
        SYSTEMTIME Locale;
        SYSTEMTIME UTC;
    };
    // In the north, 12:00 is 11:00 UTC in January and 10:00 in July. March 31 and October 27 are
    // the last Sundays of 2024: 01:59 is still winter and 03:00 already summer; on October 27,
    // 01:00 is summer time, 23:00 the day before in UTC, and 03:00 is winter time. In the south,
    // 12:00 in January is summer, 14:00 UTC, and 15:00 in June.
    const stCas tabCas[] = {
        {ZoneNord(), Heure(2024, 1, 15, 12), Heure(2024, 1, 15, 11)},
        {ZoneNord(), Heure(2024, 7, 15, 12), Heure(2024, 7, 15, 10)},
        {ZoneNord(), Heure(2024, 3, 31, 1, 59), Heure(2024, 3, 31, 0, 59)},
        {ZoneNord(), Heure(2024, 3, 31, 3, 0), Heure(2024, 3, 31, 1, 0)},
        {ZoneNord(), Heure(2024, 10, 27, 1, 0), Heure(2024, 10, 26, 23, 0)},
        {ZoneNord(), Heure(2024, 10, 27, 3, 0), Heure(2024, 10, 27, 2, 0)},
        {ZoneSud(), Heure(2024, 1, 10, 12), Heure(2024, 1, 10, 14)},
        {ZoneSud(), Heure(2024, 6, 10, 12), Heure(2024, 6, 10, 15)},
        {ZoneSud(), Heure(2024, 12, 24, 20), Heure(2024, 12, 24, 22)},
    };
    for (const stCas& c : tabCas)
    {
        SYSTEMTIME r{};
        ASSERT_TRUE(bHeureLocaleVersUTC(&c.Zone, &c.Locale, &r));
        EXPECT_EQ(r.wDay, c.UTC.wDay);
        EXPECT_EQ(r.wHour, c.UTC.wHour) << c.Locale.wMonth << "/" << c.Locale.wDay;
        // The same pairs are checked back from UTC, so both directions agree across the
        // transitions.
        ASSERT_TRUE(bHeureUTCVersLocale(&c.Zone, &c.UTC, &r));
        EXPECT_EQ(r.wDay, c.Locale.wDay);
        EXPECT_EQ(r.wHour, c.Locale.wHour) << c.Locale.wMonth << "/" << c.Locale.wDay;
    }
}

TEST(FuseauHoraire, ZoneWithoutDaylightDateUsesBiasAlone)
{
    TIME_ZONE_INFORMATION z{};
    z.Bias = 300;
    z.StandardBias = 60; // not used without a daylight date
    const SYSTEMTIME l = Heure(2024, 7, 1, 22);
    SYSTEMTIME r;
    // 22:00 plus 300 minutes crosses midnight into July 2 at 03:00.
    ASSERT_TRUE(bHeureLocaleVersUTC(&z, &l, &r));
    EXPECT_EQ(r.wDay, 2);
    EXPECT_EQ(r.wHour, 3);
}

TEST(FuseauHoraire, MalformedRulesAndMissingZonesFail)
{
    stZoneFixee Garde;
    const SYSTEMTIME l = Heure(2024, 7, 1, 12);
    SYSTEMTIME r;
    TIME_ZONE_INFORMATION z = ZoneNord();
    // A rule with month zero fails and sets ERROR_INVALID_PARAMETER as the last error.
    z.StandardDate.wMonth = 0;
    SetLastError(0);
    EXPECT_FALSE(bHeureLocaleVersUTC(&z, &l, &r));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    z = ZoneNord();
    // An occurrence of 6 lies beyond the five a month can hold.
    z.DaylightDate.wDay = 6;
    EXPECT_FALSE(bHeureUTCVersLocale(&z, &l, &r));
    z = ZoneNord();
    // February 30 is not a date, so the conversion fails.
    const SYSTEMTIME Faux = Heure(2024, 2, 30);
    EXPECT_FALSE(bHeureLocaleVersUTC(&z, &Faux, &r));

    PlatformFixeFuseau(&z);
    // A null zone takes the platform's, here the northern one: 12:00 on July 1 is summer time, so
    // it is 10:00 UTC.
    ASSERT_TRUE(bHeureLocaleVersUTC(nullptr, &l, &r));
    EXPECT_EQ(r.wHour, 10) << "the platform's zone";
    PlatformFuseauIndisponible(TRUE);
    EXPECT_FALSE(bHeureLocaleVersUTC(nullptr, &l, &r));
}

TEST(TempsTm, SecondsSince1970PastTheOld32BitLimits)
{
    stZoneFixee Garde;
    struct stCas
    {
        SYSTEMTIME UTC;
        int64_t nSecondes;
    };
    // 2038-01-19 03:14:08 is 2^31 seconds, one past the largest signed 32-bit count; the last
    // second of 9999 is the last one accepted.
    for (const stCas c : {stCas{Heure(1970, 1, 1), 0},
                          {Heure(2038, 1, 19, 3, 14, 8), 2147483648},
                          {Heure(2100, 3, 1), 4107542400},
                          {Heure(9999, 12, 31, 23, 59, 59), 253402300799}})
    {
        PlatformFixeHorloge(&c.UTC);
        int64_t n = 0;
        EXPECT_EQ(nSecondesDepuis1970(&n), c.nSecondes);
        EXPECT_EQ(n, c.nSecondes);
        const stTempsDecompose* p = pTempsDecompose(c.nSecondes);
        ASSERT_NE(p, nullptr);
        // The broken-down year counts from 1900 and the month from 0.
        EXPECT_EQ(p->nAnnee + 1900, c.UTC.wYear);
        EXPECT_EQ(p->nMois + 1, c.UTC.wMonth);
        EXPECT_EQ(p->nJour, c.UTC.wDay);
        EXPECT_EQ(p->nHeures, c.UTC.wHour);
        EXPECT_EQ(p->nSecondes, c.UTC.wSecond);
    }
    const stTempsDecompose* p = pTempsDecompose(4107542400);
    EXPECT_EQ(p->nJourSemaine, 1) << "2100-03-01 is a Monday";
    // nJourAn counts from zero: the 31 days of January and 28 of February put March 1 at 59.
    EXPECT_EQ(p->nJourAn, 59) << "2100 is not a leap year";
    // Times before 1970, times past the end of 9999, and INT64_MAX all give null.
    EXPECT_EQ(pTempsDecompose(-1), nullptr);
    EXPECT_EQ(pTempsDecompose(253402300800), nullptr);
    EXPECT_EQ(pTempsDecompose(INT64_MAX), nullptr);
}

TEST(TempsTm, LocalRecordsCountTheStandardBias)
{
    stZoneFixee Garde;
    const TIME_ZONE_INFORMATION z = ZoneNord();
    PlatformFixeFuseau(&z);
    CXTempsTm t;
    // With the northern zone and summer not applied, 01:00 local on January 1, 1970 is 00:00 UTC,
    // 0 seconds. The daylight flag passed in is kept and the day of the year is left at -1.
    EXPECT_EQ(t.nSetDepuisSystemTime(Heure(1970, 1, 1, 1), 1), 0) << "UTC+1, summer not applied";
    EXPECT_EQ(t.nHeureEte, 1);
    EXPECT_EQ(t.nJourAn, -1);
    const stTempsDecompose* p = pTempsDecomposeLocal(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->nHeures, 1);
    // -3601 seconds shifted by the one-hour bias is -1, a second before 1970, so there is no local
    // record.
    EXPECT_EQ(pTempsDecomposeLocal(-3601), nullptr);
}
