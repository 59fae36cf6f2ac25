// The calendar of day numbers (day 1 is 1800-01-01) and the additions built on it.
#include "runtime/dates/DateHeure.h"

namespace
{
// Numbers days on one scale where 1800-01-01 is day 1 and earlier dates count down through zero
// and below, for years 1 to 9999. Additions, differences and the weekday all turn dates into
// numbers, do the arithmetic there and store back through bStockeNumero, which writes the record
// only when the result is a valid date. Leap years follow the 4-year rule before 1583 and the
// Gregorian rule from then on.
constexpr int32_t gtabJoursMois[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int32_t gtabJoursAvantMois[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// Makes 1800-01-01 day 1: p = 1799 gives 1799 * 365 + 449 - 17 + 4 = 657071, plus the day 1, less
// this offset.
constexpr int64_t DECALAGE_NUMERO = 657071;
constexpr int64_t MS_JOUR = MS_PAR_JOUR;

bool bDateValide(int64_t j, int64_t m, int64_t a)
{
    return a >= 1 && a <= 9999 && m >= 1 && m <= 12 && j >= 1 &&
           j <= nJoursDansMois(static_cast<int32_t>(m), static_cast<int32_t>(a));
}

bool bStockeNumero(DATEHEURE& d, int64_t nNumero)
{
    if (nNumero < INT32_MIN || nNumero > INT32_MAX)
        return false;
    int32_t j, m, a;
    if (!bDateDepuisNumeroJour(static_cast<int32_t>(nNumero), j, m, a))
        return false;
    d.nJour = static_cast<uint8_t>(j);
    d.nMois = static_cast<uint8_t>(m);
    d.nAnnee = static_cast<uint16_t>(a);
    return true;
}
} // namespace

int32_t bAnneeBissextile(int32_t a)
{
    if (a % 4 != 0)
        return 0;
    if (a < 1583)
        return 1;
    return a % 100 != 0 || a % 400 == 0 ? 1 : 0;
}

int32_t nJoursDansMois(int32_t m, int32_t a)
{
    if (m < 1 || m > 12)
        return 0;
    return m == 2 && bAnneeBissextile(a) ? 29 : gtabJoursMois[m - 1];
}

// Checks no range, so callers validate first; a month outside 1 to 12 adds no days before it.
int64_t nNumeroJourBrut(int64_t j, int64_t m, int64_t a)
{
    const int64_t p = a - 1;
    int64_t n = p * 365 + p / 4 - p / 100 + p / 400 +
                (m >= 1 && m <= 12 ? gtabJoursAvantMois[m - 1] : 0) +
                (m >= 3 && bAnneeBissextile(static_cast<int32_t>(a)) ? 1 : 0) + j - DECALAGE_NUMERO;
    // The count of earlier dates moves towards the 4-year rule, on the first days of the
    // months before December only.
    if (a < 1583 && m < 12 && j < 5)
    {
        const int64_t c = (a - 1500) / 100;
        n += 10 - c + c / 4;
    }
    return n;
}

int32_t bNumeroJour(int32_t j, int32_t m, int32_t a, int32_t& nNumero)
{
    if (j < 1 || j > 31 || !bDateValide(j, m, a))
        return 0;
    nNumero = static_cast<int32_t>(nNumeroJourBrut(j, m, a));
    return 1;
}

int32_t bDateDepuisNumeroJour(int32_t nNumero, int32_t& nJour, int32_t& nMois, int32_t& nAnnee)
{
    // A first guess from the count of 365-day spans; the loop below steps it down until 1 January
    // of a is not after the number.
    int64_t a = (static_cast<int64_t>(nNumero) + DECALAGE_NUMERO) / 365;
    if (a > 9999)
        a = 9999;
    while (a >= 1 && nNumeroJourBrut(1, 1, a) > nNumero)
        --a;
    if (a < 1)
        return 0;
    int64_t nReste = nNumero - nNumeroJourBrut(1, 1, a);
    int32_t m = 1;
    // Takes each whole month off the days left: 45 days after 1 January leaves 14 after January,
    // so 15 February.
    while (m < 12 && nReste >= nJoursDansMois(m, static_cast<int32_t>(a)))
    {
        nReste -= nJoursDansMois(m, static_cast<int32_t>(a));
        ++m;
    }
    if (nReste >= nJoursDansMois(m, static_cast<int32_t>(a)))
        return 0; // past 9999-12-31
    nJour = static_cast<int32_t>(nReste + 1);
    nMois = m;
    nAnnee = static_cast<int32_t>(a);
    return 1;
}

int32_t bDateHeureAjouteJours(DATEHEURE& d, int32_t n)
{
    int32_t nNumero;
    if (!bNumeroJour(d.nJour, d.nMois, d.nAnnee, nNumero))
        return 0;
    return bStockeNumero(d, static_cast<int64_t>(nNumero) + n) ? 1 : 0;
}

int32_t bDateHeureAjouteAnnees(DATEHEURE& d, int32_t n)
{
    if (d.nAnnee < 1 || d.nAnnee > 9999)
        return 0;
    const int64_t a = static_cast<int64_t>(d.nAnnee) + n;
    if (a < 1 || a > 9999)
        return 0;
    return bDateHeureSetAnnee(d, static_cast<int32_t>(a));
}

int32_t bDateHeureAjouteMois(DATEHEURE& d, int32_t n)
{
    if (d.nMois < 1 || d.nMois > 12)
        return 0;
    int64_t a = static_cast<int64_t>(d.nAnnee) + n / 12;
    // n / 12 and n % 12 keep n's sign, so one carry puts the month back in range: November plus 3
    // gives 14, so February of the next year; March minus 14 gives a - 1 and month 1.
    int64_t m = d.nMois + n % 12;
    if (m > 12)
    {
        m -= 12;
        ++a;
    }
    else if (m < 1)
    {
        m += 12;
        --a;
    }
    if (a < 1 || a > 9999)
        return 0;
    // Works on a copy so that d is left as it was when the month or year fails; setting the month
    // also brings the day into it, so 31 January plus one month gives the last day of February.
    DATEHEURE r = d;
    r.nAnnee = static_cast<uint16_t>(a);
    if (!bDateHeureSetMois(r, static_cast<int32_t>(m)))
        return 0;
    d = r;
    return 1;
}

int32_t bDateHeureAjouteMillisecondes(DATEHEURE& d, int64_t n)
{
    // Splits n into whole days and a remainder with n's sign; one carry brings the time back
    // inside a day: 23:00 plus 2 hours gives 25 hours, so 01:00 on the next day.
    int64_t nJours = n / MS_JOUR;
    int64_t nTemps = static_cast<int64_t>(d.nMillisecondes % MS_PAR_JOUR) + n % MS_JOUR;
    if (nTemps >= MS_JOUR)
    {
        nTemps -= MS_JOUR;
        ++nJours;
    }
    else if (nTemps < 0)
    {
        nTemps += MS_JOUR;
        --nJours;
    }
    int32_t nNumero;
    if (!bNumeroJour(d.nJour, d.nMois, d.nAnnee, nNumero))
        return 0;
    DATEHEURE r = d;
    if (nJours != 0 && !bStockeNumero(r, nNumero + nJours))
        return 0;
    r.nMillisecondes = static_cast<uint32_t>(nTemps);
    d = r;
    return 1;
}

int32_t nDifferenceDateHeure(const DATEHEURE& a, const DATEHEURE& b, int64_t& nDifference)
{
    int32_t na, nb;
    if (!bNumeroJour(a.nJour, a.nMois, a.nAnnee, na) ||
        !bNumeroJour(b.nJour, b.nMois, b.nAnnee, nb))
        return STATUT_DATE_INVALIDE;
    nDifference = (static_cast<int64_t>(na) * MS_JOUR + a.nMillisecondes) -
                  (static_cast<int64_t>(nb) * MS_JOUR + b.nMillisecondes);
    return 0;
}

int32_t bDifferenceJours(const DATEHEURE& a, const DATEHEURE& b, int32_t& nJours)
{
    int32_t na, nb;
    if (!bNumeroJour(a.nJour, a.nMois, a.nAnnee, na) ||
        !bNumeroJour(b.nJour, b.nMois, b.nAnnee, nb))
        return 0;
    nJours = na - nb;
    return 1;
}

int32_t nJourSemaine(const DATEHEURE& d)
{
    int32_t n;
    if (!bNumeroJour(d.nJour, d.nMois, d.nAnnee, n))
        return -1;
    // 1800-01-01, a Wednesday, gives 657072 % 7 = 3, so 0 is Sunday.
    return static_cast<int32_t>((static_cast<int64_t>(n) + DECALAGE_NUMERO) % 7);
}

int32_t nValideDate(const DATEHEURE& d)
{
    return bDateValide(d.nJour, d.nMois, d.nAnnee) ? 0 : STATUT_DATE_INVALIDE;
}

int32_t nNumeroJourDate(int32_t j, int32_t m, int32_t a)
{
    int32_t n;
    return bNumeroJour(j, m, a, n) ? n : 0;
}
