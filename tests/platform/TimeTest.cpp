// Clock and time zone of the stand-in: file-time conversions, a clock and a zone tests set,
// daylight saving by transition rules.
#include <platform/Error.h>
#include <platform/Testing.h>
#include <platform/Time.h>

#include <gtest/gtest.h>

namespace
{
// Builds a SYSTEMTIME from its fields. wDayOfWeek stays 0 unless a caller sets it.
SYSTEMTIME Heure(WORD a, WORD m, WORD j, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0)
{
    SYSTEMTIME t{};
    t.wYear = a;
    t.wMonth = m;
    t.wDay = j;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    t.wMilliseconds = ms;
    return t;
}

// Joins the two 32-bit halves into the 64-bit count of 100-nanosecond units.
uint64_t nUnites(const FILETIME& f)
{
    return static_cast<uint64_t>(f.dwHighDateTime) << 32 | f.dwLowDateTime;
}

// Central European zone: UTC+1, summer time from the last Sunday of March 02:00 to the last
// Sunday of October 03:00.
TIME_ZONE_INFORMATION ZoneEurope()
{
    // A year of 0 makes each date a yearly rule: day 5 means the last given weekday of the month,
    // and wDayOfWeek 0 is Sunday. A bias of -60 means UTC = local - 60 minutes, and DaylightBias
    // adds another -60 in summer.
    TIME_ZONE_INFORMATION z{};
    z.Bias = -60;
    z.StandardDate = Heure(0, 10, 5, 3);
    z.StandardDate.wDayOfWeek = 0;
    z.DaylightDate = Heure(0, 3, 5, 2);
    z.DaylightDate.wDayOfWeek = 0;
    z.DaylightBias = -60;
    return z;
}

// The guard undoes the fixed clock, the fixed zone and the unavailable flag when a test ends,
// including through a failed ASSERT.
struct stHorlogeFixee
{
    ~stHorlogeFixee()
    {
        PlatformFixeHorloge(nullptr);
        PlatformFixeFuseau(nullptr);
        PlatformFuseauIndisponible(FALSE);
    }
};
} // namespace

TEST(Time, FileTimesCountFrom1601AndRoundTrip)
{
    FILETIME f;
    SYSTEMTIME h = Heure(1601, 1, 1);
    ASSERT_TRUE(SystemTimeToFileTime(&h, &f));
    EXPECT_EQ(nUnites(f), 0u);
    h = Heure(1970, 1, 1);
    ASSERT_TRUE(SystemTimeToFileTime(&h, &f));
    // Unix time 0 is 11,644,473,600 seconds after 1601, times 10^7 units per second.
    EXPECT_EQ(nUnites(f), 116444736000000000u);
    // These cover a leap day in 2000 and the first of March in 2100, which is not a leap year. The
    // last case is in year 30827.
    for (const SYSTEMTIME& t : {Heure(2000, 2, 29, 23, 59, 59, 999), Heure(2100, 3, 1, 12),
                                Heure(9999, 12, 31, 1, 2, 3, 4), Heure(30827, 12, 31, 23, 59)})
    {
        ASSERT_TRUE(SystemTimeToFileTime(&t, &f));
        SYSTEMTIME r;
        ASSERT_TRUE(FileTimeToSystemTime(&f, &r));
        EXPECT_EQ(r.wYear, t.wYear);
        EXPECT_EQ(r.wMonth, t.wMonth);
        EXPECT_EQ(r.wDay, t.wDay);
        EXPECT_EQ(r.wHour, t.wHour);
        EXPECT_EQ(r.wMinute, t.wMinute);
        EXPECT_EQ(r.wMilliseconds, t.wMilliseconds);
    }
    h = Heure(2000, 1, 1);
    ASSERT_TRUE(SystemTimeToFileTime(&h, &f));
    ASSERT_TRUE(FileTimeToSystemTime(&f, &h));
    EXPECT_EQ(h.wDayOfWeek, 6) << "2000-01-01 was a Saturday";
}

TEST(Time, ImpossibleFieldsAreRefused)
{
    FILETIME f;
    // Refused: a date before 1601, 29 February of non-leap 2001, month 13, day 0, hour 24 and 1000
    // milliseconds.
    for (const SYSTEMTIME& t :
         {Heure(1600, 12, 31), Heure(2001, 2, 29), Heure(2000, 13, 1), Heure(2000, 1, 0),
          Heure(2000, 1, 1, 24), Heure(2000, 1, 1, 0, 0, 0, 1000)})
    {
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&t, &f)) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    f = {0xFFFFFFFF, 0xFFFFFFFF};
    SYSTEMTIME h;
    EXPECT_FALSE(FileTimeToSystemTime(&f, &h));
}

TEST(Time, FixedClockAndZoneGiveLocalTimeWithDaylightSaving)
{
    stHorlogeFixee Garde;
    const TIME_ZONE_INFORMATION z = ZoneEurope();
    PlatformFixeFuseau(&z);
    struct stCas
    {
        SYSTEMTIME UTC;
        WORD nHeureLocale;
        DWORD nZone;
    };
    // The March switch at 02:00 local standard time is 01:00 UTC: 00:59 UTC gives 01:59, and 01:00
    // UTC gives 03:00. The October switch at 03:00 local summer time is also 01:00 UTC: 00:59 UTC
    // gives 02:59 and 01:00 UTC gives 02:00.
    const stCas tabCas[] = {
        {Heure(2024, 1, 15, 12), 13, TIME_ZONE_ID_STANDARD},
        {Heure(2024, 7, 15, 12), 14, TIME_ZONE_ID_DAYLIGHT},
        {Heure(2024, 3, 31, 0, 59), 1, TIME_ZONE_ID_STANDARD}, // last Sunday of March
        {Heure(2024, 3, 31, 1, 0), 3, TIME_ZONE_ID_DAYLIGHT},
        {Heure(2024, 10, 27, 0, 59), 2, TIME_ZONE_ID_DAYLIGHT}, // last Sunday of October
        {Heure(2024, 10, 27, 1, 0), 2, TIME_ZONE_ID_STANDARD},
    };
    for (const stCas& c : tabCas)
    {
        PlatformFixeHorloge(&c.UTC);
        SYSTEMTIME h;
        GetSystemTime(&h);
        EXPECT_EQ(h.wHour, c.UTC.wHour);
        GetLocalTime(&h);
        EXPECT_EQ(h.wHour, c.nHeureLocale) << c.UTC.wMonth << "/" << c.UTC.wDay;
        TIME_ZONE_INFORMATION r;
        EXPECT_EQ(GetTimeZoneInformation(&r), c.nZone);
        // Bias is reported as -60 in both seasons; the summer hour is carried separately in
        // DaylightBias.
        EXPECT_EQ(r.Bias, -60);
    }
}

TEST(Time, LocalFileTimesUseTheCurrentBias)
{
    stHorlogeFixee Garde;
    const TIME_ZONE_INFORMATION z = ZoneEurope();
    PlatformFixeFuseau(&z);
    const SYSTEMTIME Ete = Heure(2024, 7, 1);
    PlatformFixeHorloge(&Ete);
    FILETIME f, l, r;
    const SYSTEMTIME h = Heure(2024, 1, 1, 10);
    ASSERT_TRUE(SystemTimeToFileTime(&h, &f));
    ASSERT_TRUE(FileTimeToLocalFileTime(&f, &l));
    // The clock is in July, so the current bias is -60 + -60 = -120 minutes. Even a January time
    // is therefore shifted by 2 h, or 2 x 3600 s x 10^7 units.
    EXPECT_EQ(nUnites(l) - nUnites(f), 2 * 36000000000u);
    ASSERT_TRUE(LocalFileTimeToFileTime(&l, &r));
    EXPECT_EQ(nUnites(r), nUnites(f));
    f = {0, 0};
    // Local time 0 minus two hours would fall before 1601, so the conversion fails.
    EXPECT_FALSE(LocalFileTimeToFileTime(&f, &r)) << "before 1601";
}

TEST(Time, DefaultZoneIsUtcAndCanBeMadeUnavailable)
{
    stHorlogeFixee Garde;
    TIME_ZONE_INFORMATION z;
    // With no zone fixed, the default is UTC with a bias of 0 and an unknown zone id.
    EXPECT_EQ(GetTimeZoneInformation(&z), static_cast<DWORD>(TIME_ZONE_ID_UNKNOWN));
    EXPECT_EQ(z.Bias, 0);
    PlatformFuseauIndisponible(TRUE);
    EXPECT_EQ(GetTimeZoneInformation(&z), static_cast<DWORD>(TIME_ZONE_ID_INVALID));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}
