// Operations on date texts (YYYYMMDD) and time texts (HHMMSSmmm) as the language keeps them,
// and the comparisons of texts and counts.
#include "runtime/dates/DateHeure.h"

#include "ChiffresTexte.h"

namespace
{
// The modulus that keeps time-of-day millisecond counts inside one day in
// bHeureTexteAjouteMillisecondes and nCentiemesVersHeure.
constexpr int64_t MS_JOUR = MS_PAR_JOUR;

// A date text read into a record, the operation applied, the text written back.
template <typename F> int32_t nSurDateTexte(char16_t* psz, int32_t nCapacite, F Operation)
{
    char16_t szCopie[LONGUEUR_DATE + 1];
    const size_t n = nLitTampon(psz, szCopie, LONGUEUR_DATE);
    DATEHEURE d{};
    // Fields sit at fixed offsets of the YYYYMMDD text: the year takes four digits from 0, the
    // month two from 4, and the day two from 6. The same offsets are used again when the text is
    // written back.
    d.nJour = static_cast<uint8_t>(nLitChiffres(szCopie, n, 6, 2, false));
    d.nMois = static_cast<uint8_t>(nLitChiffres(szCopie, n, 4, 2, false));
    d.nAnnee = static_cast<uint16_t>(nLitChiffres(szCopie, n, 0, 4, false));
    // The record is written back whatever the operation returns, so the text always leaves in full
    // eight-digit form, holding whatever the operation left in d.
    const int32_t nReponse = Operation(d);
    char16_t sz[LONGUEUR_DATE + 1];
    EcritChiffres(sz, d.nAnnee, 4);
    EcritChiffres(sz + 4, d.nMois, 2);
    EcritChiffres(sz + 6, d.nJour, 2);
    CopieVersTampon(psz, nCapacite, sz, LONGUEUR_DATE);
    return nReponse;
}

// The fields are 64-bit so that the sums of milliseconds in bHeureTexteAjouteMillisecondes are
// done without narrowing.
struct stHeureTexte
{
    int64_t h, m, s, ms;
};

// Reads HHMMSSmmm at offsets 0, 2, 4 and 6; the last field has three digits. Nothing is checked
// here: callers test the ranges with bHeureValide, or not at all.
stHeureTexte LitHeure(const char16_t* psz)
{
    char16_t sz[LONGUEUR_HEURE + 1];
    const size_t n = nLitTampon(psz, sz, LONGUEUR_HEURE);
    return {nLitChiffres(sz, n, 0, 2, false), nLitChiffres(sz, n, 2, 2, false),
            nLitChiffres(sz, n, 4, 2, false), nLitChiffres(sz, n, 6, 3, false)};
}

bool bHeureValide(const stHeureTexte& t)
{
    // Only upper bounds are tested, matching the maxima passed to nSetChampHeure.
    return t.h <= 23 && t.m <= 59 && t.s <= 59 && t.ms <= 999;
}

void EcritHeure(const stHeureTexte& t, char16_t* psz, int32_t nCapacite)
{
    char16_t sz[LONGUEUR_HEURE];
    EcritChiffres(sz, static_cast<uint64_t>(t.h), 2);
    EcritChiffres(sz + 2, static_cast<uint64_t>(t.m), 2);
    EcritChiffres(sz + 4, static_cast<uint64_t>(t.s), 2);
    EcritChiffres(sz + 6, static_cast<uint64_t>(t.ms), 3);
    CopieVersTampon(psz, nCapacite, sz, LONGUEUR_HEURE);
}

// The member pointer picks the field to replace. Only n is range-checked; the other three fields
// are read back and rewritten as they stand. Returns 1 on success, or 0 with the text untouched
// when n is out of range.
int32_t nSetChampHeure(char16_t* psz, int32_t nCapacite, int64_t stHeureTexte::*pChamp, int32_t n,
                       int32_t nMax)
{
    if (n < 0 || n > nMax)
        return 0;
    stHeureTexte t = LitHeure(psz);
    t.*pChamp = n;
    EcritHeure(t, psz, nCapacite);
    return 1;
}

// Splits a count into fields without wrapping the hours. For example, 3,723,004 ms gives h 1, m 2,
// s 3, ms 4. Callers keep the count under one day, or wrap the hours themselves.
stHeureTexte HeureDepuisMs(int64_t ms)
{
    return {ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000};
}

// Both text forms come from the same DATEHEURE conversion, so the current-time and SYSTEMTIME
// entry points format exactly as the DATEHEURE ones do.
void TexteSystemTime(const SYSTEMTIME& h, bool bDate, char16_t* psz, int32_t nCapacite)
{
    DATEHEURE d;
    DateHeureSetChamps(d, h.wYear, h.wMonth, h.wDay, h.wHour, h.wMinute, h.wSecond,
                       h.wMilliseconds);
    if (bDate)
        DateHeureVersDateTexte(d, psz, nCapacite);
    else
        DateHeureVersHeureTexte(d, psz, nCapacite);
}
} // namespace

// Each of the six setters and adders below wraps one DATEHEURE operation in nSurDateTexte and
// returns that operation's result.
int32_t bDateTexteSetAnnee(char16_t* psz, int32_t nCapacite, int32_t n)
{
    return nSurDateTexte(psz, nCapacite, [n](DATEHEURE& d) { return bDateHeureSetAnnee(d, n); });
}

int32_t bDateTexteSetMois(char16_t* psz, int32_t nCapacite, int32_t n)
{
    return nSurDateTexte(psz, nCapacite, [n](DATEHEURE& d) { return bDateHeureSetMois(d, n); });
}

int32_t bDateTexteSetJour(char16_t* psz, int32_t nCapacite, int32_t n)
{
    return nSurDateTexte(psz, nCapacite, [n](DATEHEURE& d) { return bDateHeureSetJour(d, n); });
}

int32_t bDateTexteAjouteAnnees(char16_t* psz, int32_t nCapacite, int32_t n)
{
    return nSurDateTexte(psz, nCapacite,
                         [n](DATEHEURE& d) { return bDateHeureAjouteAnnees(d, n); });
}

int32_t bDateTexteAjouteMois(char16_t* psz, int32_t nCapacite, int32_t n)
{
    return nSurDateTexte(psz, nCapacite, [n](DATEHEURE& d) { return bDateHeureAjouteMois(d, n); });
}

int32_t bDateTexteAjouteJours(char16_t* psz, int32_t nCapacite, int32_t n)
{
    return nSurDateTexte(psz, nCapacite, [n](DATEHEURE& d) { return bDateHeureAjouteJours(d, n); });
}

int32_t nNumeroJourTexte(const char16_t* psz, int32_t& nNumero)
{
    char16_t sz[LONGUEUR_DATE + 1];
    const size_t n = nLitTampon(psz, sz, LONGUEUR_DATE);
    // Needs exactly LONGUEUR_DATE characters, all of them digits. A shorter or non-numeric text is
    // rejected before any field is read.
    if (n != LONGUEUR_DATE || !bChiffres(sz, 0, n))
        return STATUT_DATE_INVALIDE;
    const int64_t j = nLitChiffres(sz, n, 6, 2, false);
    const int64_t m = nLitChiffres(sz, n, 4, 2, false);
    const int64_t a = nLitChiffres(sz, n, 0, 4, false);
    return bNumeroJour(static_cast<int32_t>(j), static_cast<int32_t>(m), static_cast<int32_t>(a),
                       nNumero)
               ? 0
               : STATUT_DATE_INVALIDE;
}

int32_t nDateTexteDepuisNumeroJour(int32_t nNumero, char16_t* psz, int32_t nCapacite)
{
    DATEHEURE d{};
    int32_t j, m, a;
    // The date is built from scratch with a zero time, so the text holds only what the day number
    // gives.
    if (!bDateDepuisNumeroJour(nNumero, j, m, a))
        return STATUT_DATE_INVALIDE;
    DateHeureSetChamps(d, a, m, j, 0, 0, 0, 0);
    DateHeureVersDateTexte(d, psz, nCapacite);
    return 0;
}

int32_t bHeureTexteSetHeures(char16_t* psz, int32_t nCapacite, int32_t n)
{
    return nSetChampHeure(psz, nCapacite, &stHeureTexte::h, n, 23);
}

int32_t bHeureTexteSetMinutes(char16_t* psz, int32_t nCapacite, int32_t n)
{
    return nSetChampHeure(psz, nCapacite, &stHeureTexte::m, n, 59);
}

int32_t bHeureTexteSetSecondes(char16_t* psz, int32_t nCapacite, int32_t n)
{
    return nSetChampHeure(psz, nCapacite, &stHeureTexte::s, n, 59);
}

int32_t bHeureTexteSetMillisecondes(char16_t* psz, int32_t nCapacite, int32_t n)
{
    return nSetChampHeure(psz, nCapacite, &stHeureTexte::ms, n, 999);
}

int32_t bHeureTexteAjouteMillisecondes(char16_t* psz, int32_t nCapacite, int64_t n)
{
    const stHeureTexte t = LitHeure(psz);
    if (!bHeureValide(t))
        return 0;
    // n is reduced modulo a day before the add, so a huge n cannot overflow the sum. In C++ the
    // remainder keeps the sign of n, so the result can be negative and the next two steps bring it
    // back into range. Example: 500 ms into the day plus -1000 gives -500, which becomes MS_JOUR -
    // 500.
    int64_t ms = ((t.h * 60 + t.m) * 60 + t.s) * 1000 + t.ms + n % MS_JOUR;
    ms %= MS_JOUR;
    if (ms < 0)
        ms += MS_JOUR;
    EcritHeure(HeureDepuisMs(ms), psz, nCapacite);
    return 1;
}

int32_t nHeureVersCentiemes(const char16_t* psz, int64_t& nCentiemes)
{
    char16_t sz[LONGUEUR_HEURE + 1];
    const size_t n = nLitTampon(psz, sz, LONGUEUR_HEURE);
    // The hours, minutes and seconds (six characters) are required; the hundredths are read with
    // the last flag set. The first two millisecond digits of a HHMMSSmmm text are exactly the
    // hundredths.
    if (n < 6 || !bChiffres(sz, 0, n))
        return STATUT_DATE_INVALIDE;
    const int64_t h = nLitChiffres(sz, n, 0, 2, false);
    const int64_t m = nLitChiffres(sz, n, 2, 2, false);
    const int64_t s = nLitChiffres(sz, n, 4, 2, false);
    if (h > 23 || m > 59 || s > 59)
        return STATUT_DATE_INVALIDE;
    // Example: "013005" followed by "25" gives ((1*60+30)*60+5)*100+25 = 540,525.
    nCentiemes = ((h * 60 + m) * 60 + s) * 100 + nLitChiffres(sz, n, 6, 2, true);
    return 0;
}

int32_t nCentiemesVersHeure(int64_t nCentiemes, char16_t* psz, int32_t nCapacite)
{
    if (nCentiemes < 0)
        return STATUT_TEMPS_NEGATIF;
    // Hundredths are first reduced to one day (MS_JOUR / 10 of them), then turned into
    // milliseconds. Example: 540,525 becomes 5,405,250 ms, which is written as 01:30:05.250.
    stHeureTexte t = HeureDepuisMs(nCentiemes % (MS_JOUR / 10) * 10);
    t.h %= 24;
    EcritHeure(t, psz, nCapacite);
    return 0;
}

void DateCouranteTexte(char16_t* psz, int32_t nCapacite)
{
    SYSTEMTIME h;
    // Local time, not UTC, as the system clock reports it.
    GetLocalTime(&h);
    TexteSystemTime(h, true, psz, nCapacite);
}

void HeureCouranteTexte(char16_t* psz, int32_t nCapacite)
{
    SYSTEMTIME h;
    GetLocalTime(&h);
    TexteSystemTime(h, false, psz, nCapacite);
}

void SystemTimeVersDateTexte(const SYSTEMTIME& h, char16_t* psz, int32_t nCapacite)
{
    TexteSystemTime(h, true, psz, nCapacite);
}

void SystemTimeVersHeureTexte(const SYSTEMTIME& h, char16_t* psz, int32_t nCapacite)
{
    TexteSystemTime(h, false, psz, nCapacite);
}

int32_t nCompareEntiers8(int64_t a, int64_t b)
{
    // A three-way comparison without subtraction, so values far apart cannot overflow a
    // difference.
    return a < b ? -1 : a > b ? 1 : 0;
}

int32_t nCompareTextesDate(const char16_t* psz1, const char16_t* psz2)
{
    const size_t n1 = nLongueurTexteDate(psz1), n2 = nLongueurTexteDate(psz2);
    // An empty text sorts before any non-empty one, and two empty texts are equal.
    if (n1 == 0 || n2 == 0)
        return n1 == n2 ? 0 : n1 == 0 ? -1 : 1;
    // Only the common prefix is compared. A date text therefore equals any date-time text that
    // starts with the same date. Because the fields are fixed width with the most significant
    // first, character order is time order.
    const size_t n = n1 < n2 ? n1 : n2;
    for (size_t i = 0; i < n; ++i)
    {
        if (psz1[i] != psz2[i])
            return psz1[i] < psz2[i] ? -1 : 1;
    }
    return 0;
}

int32_t nCompareDateHeureTexte(const DATEHEURE& d, const char16_t* psz)
{
    char16_t sz[LONGUEUR_DATEHEURE + 1];
    // The record is rendered in full date-time form, so comparing it with a date-only text
    // compares the dates alone.
    DateHeureVersTexte(d, sz);
    return nCompareTextesDate(sz, psz);
}
