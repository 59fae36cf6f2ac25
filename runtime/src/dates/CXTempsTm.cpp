// Seconds since 1970 and broken-down time, on the day numbers of the calendar, in 64 bits so
// that every year up to 9999 counts right.
#include "runtime/dates/CXTempsTm.h"

#include "runtime/dates/DateHeure.h"

namespace
{
// Converts between seconds counted from 1970-01-01 and a broken-down record in the tm style (month
// from 0, year from 1900, weekday from Sunday), through the calendar's day numbers, NUMERO_1970
// being the number that calendar gives 1970-01-01. pDecompose fills one static record that every
// call overwrites, so a caller must copy it before the next call. The local forms shift by the
// zone's standard bias only, never by daylight saving, and nSecondesDepuis1970 reads the UTC clock
// with no bias at all.
constexpr int64_t NUMERO_1970 = 62092;
constexpr int64_t SECONDES_JOUR = 86400;

int64_t nBiaisStandardSecondes()
{
    TIME_ZONE_INFORMATION Zone;
    if (GetTimeZoneInformation(&Zone) == TIME_ZONE_ID_INVALID)
        return 0;
    return (static_cast<int64_t>(Zone.Bias) + Zone.StandardBias) * 60;
}

// Answers null for negative seconds or for a day past 9999-12-31. For 90061 seconds: day 1 is
// 1970-01-02, the rest 3661 gives 01:01:01, the weekday is (1 + 4) % 7 = 5 and the day of the year
// is 1.
const stTempsDecompose* pDecompose(int64_t nSecondes)
{
    static stTempsDecompose Temps;
    if (nSecondes < 0)
        return nullptr;
    const int64_t nJours = nSecondes / SECONDES_JOUR;
    if (nJours > INT32_MAX - NUMERO_1970)
        return nullptr;
    int32_t j, m, a;
    if (!bDateDepuisNumeroJour(static_cast<int32_t>(nJours + NUMERO_1970), j, m, a))
        return nullptr;
    const int64_t nReste = nSecondes % SECONDES_JOUR;
    Temps.nSecondes = static_cast<int32_t>(nReste % 60);
    Temps.nMinutes = static_cast<int32_t>(nReste / 60 % 60);
    Temps.nHeures = static_cast<int32_t>(nReste / 3600);
    Temps.nJour = j;
    Temps.nMois = m - 1;
    Temps.nAnnee = a - 1900;
    Temps.nJourSemaine = static_cast<int32_t>((nJours + 4) % 7); // 1970-01-01 was a Thursday
    Temps.nJourAn = static_cast<int32_t>(nJours + NUMERO_1970 - nNumeroJourBrut(1, 1, a));
    Temps.nHeureEte = 0;
    return &Temps;
}
} // namespace

// nJourAn is set to -1 and bHeureEte is stored, but neither enters the count, which comes from the
// date and time fields alone.
int64_t CXTempsTm::nSetDepuisSystemTime(const SYSTEMTIME& h, int32_t bHeureEte)
{
    nSecondes = h.wSecond;
    nMinutes = h.wMinute;
    nHeures = h.wHour;
    nJour = h.wDay;
    nMois = h.wMonth - 1;
    nAnnee = h.wYear - 1900;
    nJourSemaine = h.wDayOfWeek;
    nJourAn = -1;
    nHeureEte = bHeureEte;
    nMillisecondes = h.wMilliseconds;
    return nTmVersSecondes(*this);
}

int64_t nSecondesDepuis1970(int64_t* pnSecondes)
{
    SYSTEMTIME h;
    GetSystemTime(&h);
    const int64_t n = (nNumeroJourBrut(h.wDay, h.wMonth, h.wYear) - NUMERO_1970) * SECONDES_JOUR +
                      (h.wHour * 60 + h.wMinute) * 60 + h.wSecond;
    if (pnSecondes != nullptr)
        *pnSecondes = n;
    return n;
}

int64_t nTmVersSecondes(const CXTempsTm& t)
{
    const int64_t nJours = nNumeroJourBrut(t.nJour, static_cast<int64_t>(t.nMois) + 1,
                                           static_cast<int64_t>(t.nAnnee) + 1900) -
                           NUMERO_1970;
    return nJours * SECONDES_JOUR + (static_cast<int64_t>(t.nHeures) * 60 + t.nMinutes) * 60 +
           t.nSecondes + nBiaisStandardSecondes();
}

const stTempsDecompose* pTempsDecompose(int64_t nSecondes)
{
    return pDecompose(nSecondes);
}

const stTempsDecompose* pTempsDecomposeLocal(int64_t nSecondes)
{
    return pDecompose(nSecondes - nBiaisStandardSecondes());
}
