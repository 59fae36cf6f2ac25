// Clock and time zone of the device stand-in. Times are counted in 100-nanosecond units since
// 1601-01-01 (the file-time origin) on the proleptic Gregorian calendar.
#include "platform/Time.h"

#include "Interne.h"
#include "platform/Testing.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
// One millisecond is 10,000 units of 100 ns, and a minute is 60 × 10^7 units.
constexpr int64_t UNITES_PAR_MS = 10'000;
constexpr int64_t UNITES_PAR_MINUTE = 600'000'000;
constexpr int64_t MS_PAR_JOUR = 86'400'000;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t JOURS_1601_1970 = 134'774;
// Last representable file time: 30827-12-31 23:59:59.999 and a bit.
constexpr uint64_t MAX_FICHIER = 0x7FFFFFFFFFFFFFFFull;

struct stEtatHorloge
{
    std::mutex Verrou;
    bool bFixee = false;
    int64_t nFixee = 0; // file time
    TIME_ZONE_INFORMATION Zone{};
    bool bIndisponible = false;
};

stEtatHorloge& Etat()
{
    static stEtatHorloge e;
    return e;
}

// What tests made the tick count jump ahead.
std::atomic<DWORD> gnAvanceTicks{0};

// Days since 1970-01-01 of a civil date (proleptic Gregorian), and back.
int64_t nJoursDepuisCivil(int64_t a, unsigned m, unsigned j)
{
    // The year is counted from March, so that a leap day falls at its end and January and February
    // belong to the year before. Trace for 1970-01-01: a = 1969, nEre = 4, nAnEre = 369, nJourAn =
    // 306, nJourEre = 135080, and 4 × 146097 + 135080 − 719468 = 0.
    a -= m <= 2 ? 1 : 0;
    // Floor division, so that negative years fall into the right 400-year era of 146097 days.
    const int64_t nEre = (a >= 0 ? a : a - 399) / 400;
    const unsigned nAnEre = static_cast<unsigned>(a - nEre * 400);
    const unsigned nJourAn = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + j - 1;
    const unsigned nJourEre = nAnEre * 365 + nAnEre / 4 - nAnEre / 100 + nJourAn;
    return nEre * 146097 + static_cast<int64_t>(nJourEre) - 719468;
}

void CivilDepuisJours(int64_t z, int64_t& a, unsigned& m, unsigned& j)
{
    // Moves the count to start at 0000-03-01, the origin of the March-based era arithmetic, as the
    // inverse of nJoursDepuisCivil.
    z += 719468;
    const int64_t nEre = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned nJourEre = static_cast<unsigned>(z - nEre * 146097);
    const unsigned nAnEre =
        (nJourEre - nJourEre / 1460 + nJourEre / 36524 - nJourEre / 146096) / 365;
    const unsigned nJourAn = nJourEre - (365 * nAnEre + nAnEre / 4 - nAnEre / 100);
    // mp is the month counted from March (0 is March, 11 is February); the lines below map it back
    // to 1..12 and move January and February into the next year.
    const unsigned mp = (5 * nJourAn + 2) / 153;
    j = nJourAn - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    a = static_cast<int64_t>(nAnEre) + nEre * 400 + (m <= 2 ? 1 : 0);
}

bool bBissextile(unsigned a)
{
    return a % 4 == 0 && (a % 100 != 0 || a % 400 == 0);
}

unsigned nJoursMois(unsigned a, unsigned m)
{
    static constexpr unsigned tab[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && bBissextile(a) ? 29 : tab[m - 1];
}

bool bVersUnites(const SYSTEMTIME& h, int64_t& n)
{
    // Rejects any field out of range, including 29 February in a year that is not leap; wDayOfWeek
    // is not read.
    if (h.wYear < 1601 || h.wYear > 30827 || h.wMonth < 1 || h.wMonth > 12 || h.wDay < 1 ||
        h.wDay > nJoursMois(h.wYear, h.wMonth) || h.wHour > 23 || h.wMinute > 59 ||
        h.wSecond > 59 || h.wMilliseconds > 999)
        return false;
    const int64_t nJours = nJoursDepuisCivil(h.wYear, h.wMonth, h.wDay) + JOURS_1601_1970;
    const int64_t nMs = ((h.wHour * 60 + h.wMinute) * 60 + h.wSecond) * 1000 + h.wMilliseconds;
    // Example: 1601-01-01 00:00:00.000 gives nJours = 0 and so n = 0; one day later gives
    // 86,400,000 × 10,000 units.
    n = (nJours * MS_PAR_JOUR + nMs) * UNITES_PAR_MS;
    return true;
}

bool bDepuisUnites(uint64_t n, SYSTEMTIME& h)
{
    if (n > MAX_FICHIER)
        return false;
    const int64_t nMsTotal = static_cast<int64_t>(n) / UNITES_PAR_MS;
    const int64_t nJours = nMsTotal / MS_PAR_JOUR;
    int64_t nMs = nMsTotal % MS_PAR_JOUR;
    int64_t a;
    unsigned m, j;
    CivilDepuisJours(nJours - JOURS_1601_1970, a, m, j);
    // Keeps to the same year range that bVersUnites accepts.
    if (a > 30827)
        return false;
    h.wYear = static_cast<WORD>(a);
    h.wMonth = static_cast<WORD>(m);
    h.wDay = static_cast<WORD>(j);
    h.wDayOfWeek = static_cast<WORD>((nJours + 1) % 7); // 1601-01-01 was a Monday
    h.wMilliseconds = static_cast<WORD>(nMs % 1000);
    nMs /= 1000;
    h.wSecond = static_cast<WORD>(nMs % 60);
    nMs /= 60;
    h.wMinute = static_cast<WORD>(nMs % 60);
    h.wHour = static_cast<WORD>(nMs / 60);
    return true;
}

int64_t nMaintenant()
{
    stEtatHorloge& e = Etat();
    std::lock_guard<std::mutex> Garde(e.Verrou);
    // A time fixed by PlatformFixeHorloge is returned as it is and does not advance.
    if (e.bFixee)
        return e.nFixee;
    const auto d = std::chrono::system_clock::now().time_since_epoch();
    const int64_t nMs = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    // Milliseconds of the system clock since 1970 are moved to the 1601 origin; precision below a
    // millisecond is dropped.
    return (JOURS_1601_1970 * MS_PAR_JOUR + nMs) * UNITES_PAR_MS;
}

TIME_ZONE_INFORMATION ZoneCourante()
{
    stEtatHorloge& e = Etat();
    std::lock_guard<std::mutex> Garde(e.Verrou);
    return e.Zone;
}

// The moment (local time, in units) of a transition in a year.
int64_t nTransition(const SYSTEMTIME& r, unsigned a)
{
    unsigned j = r.wDay;
    // A wDayOfWeek of 0 to 6 means the rule form: wDay is the occurrence of that weekday in the
    // month, and a week past the month's end is pulled back to the last one. Otherwise wDay is a
    // plain day of the month.
    if (r.wDayOfWeek <= 6)
    {
        const int64_t nPremier = nJoursDepuisCivil(a, r.wMonth, 1);
        // Day 0 (1970-01-01) was a Thursday, weekday 4 with Sunday as 0. Adding 11 rather than 4
        // keeps the sum positive for the negative remainders of dates before 1970.
        const unsigned nJourSemainePremier = static_cast<unsigned>((nPremier % 7 + 11) % 7);
        // Example: Sunday (0), week 5 of March 2024. The 1st is a Friday (5), so j = 1 + 2 + 28 =
        // 31, which fits in the month's 31 days, and 31 March is used.
        j = 1 + (r.wDayOfWeek + 7 - nJourSemainePremier) % 7 + (r.wDay - 1) * 7;
        while (j > nJoursMois(a, r.wMonth))
            j -= 7;
    }
    const int64_t nJours = nJoursDepuisCivil(a, r.wMonth, j) + JOURS_1601_1970;
    return (nJours * MS_PAR_JOUR + (r.wHour * 60 + r.wMinute) * 60'000) * UNITES_PAR_MS;
}

// Whether a UTC time falls in the zone's daylight period.
bool bHeureEte(const TIME_ZONE_INFORMATION& z, int64_t nUTC)
{
    // A zone that lacks either transition date never has daylight time.
    if (z.DaylightDate.wMonth == 0 || z.StandardDate.wMonth == 0)
        return false;
    SYSTEMTIME h;
    // The year is taken from the standard local time of nUTC.
    if (!bDepuisUnites(static_cast<uint64_t>(nUTC - z.Bias * UNITES_PAR_MINUTE), h))
        return false;
    // Each transition is given in the local time in force before it.
    const int64_t nDebut =
        nTransition(z.DaylightDate, h.wYear) + (z.Bias + z.StandardBias) * UNITES_PAR_MINUTE;
    const int64_t nFin =
        nTransition(z.StandardDate, h.wYear) + (z.Bias + z.DaylightBias) * UNITES_PAR_MINUTE;
    // When daylight starts after it ends within the calendar year, as in southern zones, the
    // daylight period wraps across the new year.
    return nDebut < nFin ? nUTC >= nDebut && nUTC < nFin : nUTC >= nDebut || nUTC < nFin;
}

int64_t nBiaisMinutes(const TIME_ZONE_INFORMATION& z, int64_t nUTC)
{
    // Bias is in minutes, with UTC = local + bias, which is why local times below are UTC minus
    // this value.
    return z.Bias + (bHeureEte(z, nUTC) ? z.DaylightBias : z.StandardBias);
}
} // namespace

DWORD GetTickCount()
{
    // QZ_TICK_SCALE=n makes the count run n times faster (1 to 1000): a test lets time pass in a
    // process it started instead of waiting for it.
    static const uint64_t nEchelle = [] {
        const char* psz = std::getenv("QZ_TICK_SCALE");
        const long n = psz != nullptr ? std::strtol(psz, nullptr, 10) : 1;
        return static_cast<uint64_t>(n >= 1 && n <= 1000 ? n : 1);
    }();
    const auto nDepuis = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so the count wraps as a 32-bit value; the advance from
    // PlatformAvanceTicks is added after scaling.
    return static_cast<DWORD>(
        static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(nDepuis).count()) *
            nEchelle +
        gnAvanceTicks.load());
}

void PlatformAvanceTicks(DWORD nMillisecondes)
{
    gnAvanceTicks += nMillisecondes;
}

void GetSystemTime(SYSTEMTIME* pHeure)
{
    if (pHeure != nullptr)
        bDepuisUnites(static_cast<uint64_t>(nMaintenant()), *pHeure);
}

void GetLocalTime(SYSTEMTIME* pHeure)
{
    if (pHeure == nullptr)
        return;
    const int64_t n = nMaintenant();
    bDepuisUnites(static_cast<uint64_t>(n - nBiaisMinutes(ZoneCourante(), n) * UNITES_PAR_MINUTE),
                  *pHeure);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* pHeure, FILETIME* pFichier)
{
    int64_t n;
    if (pHeure == nullptr || pFichier == nullptr || !bVersUnites(*pHeure, n))
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    // The 64-bit count is split into its low and high 32-bit halves.
    pFichier->dwLowDateTime = static_cast<DWORD>(n);
    pFichier->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(n) >> 32);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* pFichier, SYSTEMTIME* pHeure)
{
    if (pFichier == nullptr || pHeure == nullptr)
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    const uint64_t n =
        static_cast<uint64_t>(pFichier->dwHighDateTime) << 32 | pFichier->dwLowDateTime;
    SYSTEMTIME h;
    if (!bDepuisUnites(n, h))
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    *pHeure = h;
    return TRUE;
}

namespace
{
BOOL bDecale(const FILETIME* pSource, FILETIME* pCible, int nSens)
{
    if (pSource == nullptr || pCible == nullptr)
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    const int64_t n = static_cast<int64_t>(static_cast<uint64_t>(pSource->dwHighDateTime) << 32 |
                                           pSource->dwLowDateTime);
    const int64_t nMaintenantUTC = nMaintenant();
    // The offset is the one in force at the current clock time, not at the time being converted.
    const int64_t nDecalage = nBiaisMinutes(ZoneCourante(), nMaintenantUTC) * UNITES_PAR_MINUTE;
    int64_t r;
    // Negative input, an overflowing sum or a negative result all fail with
    // ERROR_INVALID_PARAMETER.
    if (n < 0 || __builtin_add_overflow(n, nSens * nDecalage, &r) || r < 0)
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    pCible->dwLowDateTime = static_cast<DWORD>(r);
    pCible->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(r) >> 32);
    return TRUE;
}
} // namespace

BOOL FileTimeToLocalFileTime(const FILETIME* pFichier, FILETIME* pLocal)
{
    // nSens = −1 subtracts the bias, turning UTC into local time; the reverse call adds it.
    return bDecale(pFichier, pLocal, -1);
}

BOOL LocalFileTimeToFileTime(const FILETIME* pLocal, FILETIME* pFichier)
{
    return bDecale(pLocal, pFichier, 1);
}

DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* pZone)
{
    bool bIndisponible;
    {
        std::lock_guard<std::mutex> Garde(Etat().Verrou);
        bIndisponible = Etat().bIndisponible;
    }
    // TIME_ZONE_ID_INVALID is returned both for a null pointer and when tests mark the zone
    // unavailable.
    if (pZone == nullptr || bIndisponible)
        return Echec(ERROR_INVALID_DATA, static_cast<DWORD>(TIME_ZONE_ID_INVALID));
    *pZone = ZoneCourante();
    // Without a daylight date the zone has no daylight period to report.
    if (pZone->DaylightDate.wMonth == 0)
        return TIME_ZONE_ID_UNKNOWN;
    return bHeureEte(*pZone, nMaintenant()) ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

void PlatformFixeHorloge(const SYSTEMTIME* pUTC)
{
    int64_t n = 0;
    // A null pointer or an invalid date releases the clock back to the system time.
    const bool bFixee = pUTC != nullptr && bVersUnites(*pUTC, n);
    std::lock_guard<std::mutex> Garde(Etat().Verrou);
    Etat().bFixee = bFixee;
    Etat().nFixee = n;
}

void PlatformFixeFuseau(const TIME_ZONE_INFORMATION* pZone)
{
    std::lock_guard<std::mutex> Garde(Etat().Verrou);
    // A null zone clears every field, leaving a bias of 0 and no daylight dates.
    if (pZone != nullptr)
        Etat().Zone = *pZone;
    else
        std::memset(&Etat().Zone, 0, sizeof(Etat().Zone));
}

void PlatformFuseauIndisponible(BOOL bIndisponible)
{
    std::lock_guard<std::mutex> Garde(Etat().Verrou);
    Etat().bIndisponible = bIndisponible != FALSE;
}
