// Local time and UTC: the zone's bias, with daylight saving decided by its transition rules.
#include "runtime/dates/FuseauHoraire.h"

#include "runtime/dates/DateHeure.h"

#include <platform/Error.h>

namespace
{
// Converts SYSTEMTIME values between local time and UTC with a TIME_ZONE_INFORMATION, by way of
// FILETIME counts of 100-nanosecond units, UNITES_PAR_MINUTE of them to a minute. bBiaisZone picks
// the zone's bias for a time, adding the daylight or the standard bias after comparing the time
// with the two transition rules. nConvertit turns the source into units, subtracts the bias going
// to local time or adds it going to UTC, and turns the result back; a null zone means the current
// one.
constexpr int64_t UNITES_PAR_MINUTE = 600'000'000;

bool bBissextileGregorien(int32_t a)
{
    return a % 4 == 0 && (a % 100 != 0 || a % 400 == 0);
}

int32_t nLongueurMois(int32_t m, int32_t a)
{
    static constexpr int32_t tab[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && bBissextileGregorien(a) ? 29 : tab[m - 1];
}

// 0 Sunday to 6 Saturday, Gregorian.
int32_t nJourSemaineGregorien(int32_t j, int32_t m, int32_t a)
{
    static constexpr int32_t t[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3)
        --a;
    // For 1 March 2024: a stays 2024, 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5, a
    // Friday.
    return (a + a / 4 - a / 100 + a / 400 + t[m - 1] + j) % 7;
}

// The rule's day in the time's year: the wDay-th (5 = last) weekday wDayOfWeek, or the absolute
// day wDay when the weekday is above 6.
int32_t nJourRegle(const SYSTEMTIME& r, int32_t nAnnee)
{
    if (r.wDayOfWeek > 6)
        return r.wDay;
    const int32_t nPremier = nJourSemaineGregorien(1, r.wMonth, nAnnee);
    // The earliest such weekday, then whole weeks on, and day 5 steps back inside the month: the
    // last Sunday of March 2024, with the 1st a Friday, is 1 + 2 + 28 = 31.
    int32_t j = 1 + (r.wDayOfWeek - nPremier + 7) % 7 + (r.wDay - 1) * 7;
    while (j > nLongueurMois(r.wMonth, nAnnee))
        j -= 7;
    return j;
}

// -1, 0, 1: the time against the rule's moment in the time's year (rule seconds 0).
int32_t nCompareRegle(const SYSTEMTIME& h, const SYSTEMTIME& r)
{
    if (h.wMonth != r.wMonth)
        return h.wMonth < r.wMonth ? -1 : 1;
    // Days are compared only within the same month, in seconds; the rule's own seconds are not
    // counted.
    const int64_t nHeure =
        ((static_cast<int64_t>(h.wDay) * 24 + h.wHour) * 60 + h.wMinute) * 60 + h.wSecond;
    const int64_t nRegle =
        ((static_cast<int64_t>(nJourRegle(r, h.wYear)) * 24 + r.wHour) * 60 + r.wMinute) * 60;
    return nHeure < nRegle ? -1 : nHeure > nRegle ? 1 : 0;
}

bool bVersUnites(const SYSTEMTIME& h, int64_t& n)
{
    FILETIME f;
    if (!SystemTimeToFileTime(&h, &f))
        return false;
    n = static_cast<int64_t>(static_cast<uint64_t>(f.dwHighDateTime) << 32 | f.dwLowDateTime);
    return true;
}

bool bDepuisUnites(int64_t n, SYSTEMTIME& h)
{
    if (n < 0)
        return false;
    const FILETIME f{static_cast<DWORD>(n), static_cast<DWORD>(static_cast<uint64_t>(n) >> 32)};
    return FileTimeToSystemTime(&f, &h) != FALSE;
}

// The time moved by -nMinutes (a UTC time seen in a local offset).
bool bDecale(const SYSTEMTIME& h, int64_t nMinutes, SYSTEMTIME& r)
{
    int64_t n;
    return bVersUnites(h, n) && bDepuisUnites(n - nMinutes * UNITES_PAR_MINUTE, r);
}

int32_t nConvertit(const TIME_ZONE_INFORMATION* pZone, const SYSTEMTIME* pSource,
                   SYSTEMTIME* pCible, bool bDepuisUTC)
{
    if (pSource == nullptr || pCible == nullptr)
        return 0;
    TIME_ZONE_INFORMATION Courante;
    if (pZone == nullptr)
    {
        if (GetTimeZoneInformation(&Courante) == TIME_ZONE_ID_INVALID)
            return 0;
        pZone = &Courante;
    }
    int32_t nBiais;
    int64_t n;
    if (!bVersUnites(*pSource, n) || !bBiaisZone(*pZone, *pSource, bDepuisUTC, nBiais))
        return 0;
    const int64_t nDecalage = static_cast<int64_t>(nBiais) * UNITES_PAR_MINUTE;
    return bDepuisUnites(bDepuisUTC ? n - nDecalage : n + nDecalage, *pCible) ? 1 : 0;
}
} // namespace

bool bBiaisZone(const TIME_ZONE_INFORMATION& z, const SYSTEMTIME& h, bool bUTC, int32_t& nBiais)
{
    // A zone with no daylight rule takes the plain Bias.
    if (z.DaylightDate.wMonth == 0)
    {
        nBiais = z.Bias;
        return true;
    }
    if (z.StandardDate.wMonth == 0 || z.StandardDate.wDay < 1 || z.StandardDate.wDay > 5 ||
        z.DaylightDate.wDay < 1 || z.DaylightDate.wDay > 5 || z.StandardDate.wMonth > 12 ||
        z.DaylightDate.wMonth > 12)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // A UTC time meets each rule in the local time in force just before it.
    SYSTEMTIME PourStandard = h, PourEte = h;
    // Before the standard rule daylight time is in force, so its bias places the UTC time on the
    // local clock for that rule; before the daylight rule standard time is in force.
    if (bUTC && (!bDecale(h, static_cast<int64_t>(z.Bias) + z.DaylightBias, PourStandard) ||
                 !bDecale(h, static_cast<int64_t>(z.Bias) + z.StandardBias, PourEte)))
        return false;
    const bool bAvantStandard = nCompareRegle(PourStandard, z.StandardDate) < 0;
    const bool bAvantEte = nCompareRegle(PourEte, z.DaylightDate) < 0;
    bool bEte;
    // With the daylight rule earlier in the year, summer lies between the two rules; otherwise it
    // wraps round the turn of the year.
    if (z.DaylightDate.wMonth < z.StandardDate.wMonth)
        bEte = !bAvantEte && bAvantStandard;
    else
        bEte = bAvantStandard || !bAvantEte;
    // With Bias -60 and DaylightBias -60, a summer time gives -120, and UTC is local time plus
    // that many minutes.
    nBiais = z.Bias + (bEte ? z.DaylightBias : z.StandardBias);
    return true;
}

int32_t bHeureLocaleVersUTC(const TIME_ZONE_INFORMATION* pZone, const SYSTEMTIME* pLocale,
                            SYSTEMTIME* pUTC)
{
    return nConvertit(pZone, pLocale, pUTC, false);
}

int32_t bHeureUTCVersLocale(const TIME_ZONE_INFORMATION* pZone, const SYSTEMTIME* pUTC,
                            SYSTEMTIME* pLocale)
{
    return nConvertit(pZone, pUTC, pLocale, true);
}
