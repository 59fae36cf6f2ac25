// The date-time record: comparison, field setters, SYSTEMTIME forms and the 17-digit text.
#include "runtime/dates/DateHeure.h"

#include "ChiffresTexte.h"
#include "runtime/strings/CXChaineVM.h"
#include "runtime/strings/CXChaineW.h"

#include <cstring>

namespace
{
// Handles the date-time record: day, month and year fields and the time of day as a count of
// milliseconds. Field setters check their range and keep the day inside its month. Texts take the
// fixed YYYYMMDDHHMMSSmmm form; parsing validates into a copy and writes the caller's record only
// on success, and formatting writes all 17 characters before a string or buffer takes its part.
// SYSTEMTIME forms split and join the millisecond count, and the all-zero record stands for no
// date.
constexpr uint32_t MS_PAR_HEURE = 3'600'000;
constexpr uint32_t MS_PAR_MINUTE = 60'000;

// Packs year above month above day, so comparing two words orders dates by year, then month, then
// day.
uint32_t nMotDate(const DATEHEURE& d)
{
    return static_cast<uint32_t>(d.nJour) | static_cast<uint32_t>(d.nMois) << 8 |
           static_cast<uint32_t>(d.nAnnee) << 16;
}

void BorneJour(DATEHEURE& d)
{
    // Leaves the day alone while any date field is 0, so fields may be set one at a time into an
    // empty record. Setting month 2 in 2023 on a 31st gives the 28th.
    if (d.nJour == 0 || d.nMois == 0 || d.nAnnee == 0)
        return;
    const int32_t nMax = nJoursDansMois(d.nMois, d.nAnnee);
    if (d.nJour > nMax)
        d.nJour = static_cast<uint8_t>(nMax);
}

// Replaces the part of unit nUnite (0 to nModulo - 1) of the milliseconds count.
int32_t bRemplacePartie(DATEHEURE& d, uint32_t nUnite, uint32_t nModulo, int32_t n)
{
    if (n < 0 || static_cast<uint32_t>(n) >= nModulo)
        return 0;
    // Takes out the old part and adds the new one, keeping the other units: 01:02:03.456 is
    // 3723456 ms, and minutes 30 give 3723456 - 2 * 60000 + 30 * 60000 = 5403456, which is
    // 01:30:03.456.
    const uint32_t nAncienne = d.nMillisecondes / nUnite % nModulo;
    d.nMillisecondes = d.nMillisecondes - nAncienne * nUnite + static_cast<uint32_t>(n) * nUnite;
    return 1;
}

// A date field of 1 to nMax, then the day kept inside the month.
template <typename T>
int32_t bSetChampDate(DATEHEURE& d, T DATEHEURE::*pChamp, int32_t nMax, int32_t n)
{
    if (n < 1 || n > nMax)
        return 0;
    d.*pChamp = static_cast<T>(n);
    BorneJour(d);
    return 1;
}

// Every field checked; the all-zero date stands for "no date".
bool bDateValideOuNulle(int64_t j, int64_t m, int64_t a)
{
    if (j == 0 && m == 0 && a == 0)
        return true;
    int32_t nNumero;
    return bNumeroJour(static_cast<int32_t>(j), static_cast<int32_t>(m), static_cast<int32_t>(a),
                       nNumero) != 0;
}
} // namespace

int32_t nCompareDateHeure(const DATEHEURE& a, const DATEHEURE& b)
{
    const uint32_t na = nMotDate(a), nb = nMotDate(b);
    if (na != nb)
        return na < nb ? -1 : 1;
    // Equal dates are ordered by time of day.
    if (a.nMillisecondes != b.nMillisecondes)
        return a.nMillisecondes < b.nMillisecondes ? -1 : 1;
    return 0;
}

int32_t bDateHeureSetDate(DATEHEURE& d, const char16_t* psz)
{
    // Reads YYYYMMDD at fixed positions with no check; a field past the end of a short text reads
    // 0, and the answer is always 1.
    const size_t n = nLongueurTexteDate(psz);
    d.nJour = static_cast<uint8_t>(nLitChiffres(psz, n, 6, 2, false));
    d.nMois = static_cast<uint8_t>(nLitChiffres(psz, n, 4, 2, false));
    d.nAnnee = static_cast<uint16_t>(nLitChiffres(psz, n, 0, 4, false));
    return 1;
}

int32_t bDateHeureSetHeure(DATEHEURE& d, const char16_t* psz)
{
    const size_t n = nLongueurTexteDate(psz);
    const int64_t h = nLitChiffres(psz, n, 0, 2, false);
    const int64_t m = nLitChiffres(psz, n, 2, 2, false);
    const int64_t s = nLitChiffres(psz, n, 4, 2, false);
    // The fraction may be short: "1230455" gives 12:30:45.500, the 5 being scaled to 500.
    const int64_t f = nLitChiffres(psz, n, 6, 3, true);
    d.nMillisecondes = static_cast<uint32_t>(f + (s + (m + h * 60) * 60) * 1000);
    return 1;
}

int32_t nDateHeureDepuisTexte(DATEHEURE& d, const char16_t* psz)
{
    const size_t n = nLongueurTexteDate(psz);
    if (n == 0)
    {
        // An empty or null text clears d and counts as success.
        d = DATEHEURE{};
        return 0;
    }
    // A date, then optionally HHMMSS and up to three digits of fraction.
    if (n < static_cast<size_t>(LONGUEUR_DATE) || (n > 8 && n < 14) ||
        n > static_cast<size_t>(LONGUEUR_DATEHEURE) || !bChiffres(psz, 0, n))
        return STATUT_DATE_INVALIDE;
    // Only lengths 8 and 14 to 17, all digits, pass. The date may be all zero, and the time is
    // checked (hours up to 23, minutes and seconds up to 59) before it is set, so d is written
    // only when the whole text holds.
    DATEHEURE r{};
    bDateHeureSetDate(r, psz);
    if (!bDateValideOuNulle(r.nJour, r.nMois, r.nAnnee))
        return STATUT_DATE_INVALIDE;
    if (n > 8)
    {
        const char16_t* pszHeure = psz + 8;
        const size_t nHeure = n - 8;
        if (nLitChiffres(pszHeure, nHeure, 0, 2, false) > 23 ||
            nLitChiffres(pszHeure, nHeure, 2, 2, false) > 59 ||
            nLitChiffres(pszHeure, nHeure, 4, 2, false) > 59)
            return STATUT_DATE_INVALIDE;
        bDateHeureSetHeure(r, pszHeure);
    }
    d = r;
    return 0;
}

void DateHeureVersTexte(const DATEHEURE& d, char16_t (&sz)[LONGUEUR_DATEHEURE + 1])
{
    // Parts too large for their width keep only their low digits.
    uint32_t ms = d.nMillisecondes;
    EcritChiffres(sz, d.nAnnee, 4);
    EcritChiffres(sz + 4, d.nMois, 2);
    EcritChiffres(sz + 6, d.nJour, 2);
    EcritChiffres(sz + 8, ms / MS_PAR_HEURE, 2);
    ms %= MS_PAR_HEURE;
    EcritChiffres(sz + 10, ms / MS_PAR_MINUTE, 2);
    ms %= MS_PAR_MINUTE;
    EcritChiffres(sz + 12, ms / 1000, 2);
    EcritChiffres(sz + 14, ms % 1000, 3);
    sz[LONGUEUR_DATEHEURE] = 0;
}

int32_t nDateHeureVersChaineW(const DATEHEURE& d, CXChaineW& s)
{
    char16_t sz[LONGUEUR_DATEHEURE + 1];
    DateHeureVersTexte(d, sz);
    s = sz;
    // Answers 100 when the string holds no buffer after the assignment.
    return s.pszGetBuffer() != nullptr ? 0 : 100;
}

int32_t nDateHeureVersChaineVM(const DATEHEURE& d, CXChaineVM& s)
{
    char16_t sz[LONGUEUR_DATEHEURE + 1];
    DateHeureVersTexte(d, sz);
    return s.nAffecte(sz, LONGUEUR_DATEHEURE);
}

int32_t nDateHeureVersOctets(const DATEHEURE& d, CXChaineVMOctets& s)
{
    char16_t sz[LONGUEUR_DATEHEURE + 1];
    DateHeureVersTexte(d, sz);
    return s.nAffecte(reinterpret_cast<const uint8_t*>(sz), LONGUEUR_DATEHEURE * sizeof(char16_t));
}

int32_t nDateHeureDepuisChaineVM(DATEHEURE& d, const CXChaineVM& s)
{
    char16_t sz[LONGUEUR_DATEHEURE + 1] = {};
    // Only the first 17 characters are parsed, so a longer string is judged by its head.
    const uint32_t n = s.nLongueur() < LONGUEUR_DATEHEURE ? s.nLongueur() : LONGUEUR_DATEHEURE;
    CopieVersTampon(sz, LONGUEUR_DATEHEURE + 1, s.pszGet(), n);
    return nDateHeureDepuisTexte(d, sz);
}

void DateHeureVersDateTexte(const DATEHEURE& d, char16_t* pszBuffer, int32_t nCapacite)
{
    char16_t sz[LONGUEUR_DATEHEURE + 1];
    DateHeureVersTexte(d, sz);
    CopieVersTampon(pszBuffer, nCapacite, sz, LONGUEUR_DATE);
}

void DateHeureVersHeureTexte(const DATEHEURE& d, char16_t* pszBuffer, int32_t nCapacite)
{
    char16_t sz[LONGUEUR_DATEHEURE + 1];
    DateHeureVersTexte(d, sz);
    CopieVersTampon(pszBuffer, nCapacite, sz + LONGUEUR_DATE, LONGUEUR_HEURE);
}

int32_t bDateHeureSetHeures(DATEHEURE& d, int32_t n)
{
    return bRemplacePartie(d, MS_PAR_HEURE, 24, n);
}

int32_t bDateHeureSetMinutes(DATEHEURE& d, int32_t n)
{
    return bRemplacePartie(d, MS_PAR_MINUTE, 60, n);
}

int32_t bDateHeureSetSecondes(DATEHEURE& d, int32_t n)
{
    return bRemplacePartie(d, 1000, 60, n);
}

int32_t bDateHeureSetMillisecondes(DATEHEURE& d, int32_t n)
{
    return bRemplacePartie(d, 1, 1000, n);
}

int32_t bDateHeureSetAnnee(DATEHEURE& d, int32_t n)
{
    return bSetChampDate(d, &DATEHEURE::nAnnee, 9999, n);
}

int32_t bDateHeureSetMois(DATEHEURE& d, int32_t n)
{
    return bSetChampDate(d, &DATEHEURE::nMois, 12, n);
}

int32_t bDateHeureSetJour(DATEHEURE& d, int32_t n)
{
    return bSetChampDate(d, &DATEHEURE::nJour, 31, n);
}

void DateHeureSetChamps(DATEHEURE& d, int32_t nAnnee, int32_t nMois, int32_t nJour, int32_t nHeures,
                        int32_t nMinutes, int32_t nSecondes, int32_t nMillisecondes)
{
    d.nAnnee = static_cast<uint16_t>(nAnnee);
    d.nMois = static_cast<uint8_t>(nMois);
    d.nJour = static_cast<uint8_t>(nJour);
    // No field is checked, and the time parts are packed into the millisecond count as given.
    d.nMillisecondes =
        static_cast<uint32_t>(nMillisecondes + (nSecondes + (nMinutes + nHeures * 60) * 60) * 1000);
}

void DateHeureDepuisSystemTime(DATEHEURE& d, const SYSTEMTIME& h)
{
    // Each part replaces its share of what is there: nothing of the caller's record is kept.
    d = DATEHEURE{};
    // Year, then month, then day: the day is checked against its month only once all three are
    // set, since BorneJour waits for non-zero fields. A part out of range is refused and its field
    // stays 0.
    bDateHeureSetAnnee(d, h.wYear);
    bDateHeureSetMois(d, h.wMonth);
    bDateHeureSetJour(d, h.wDay);
    bDateHeureSetHeures(d, h.wHour);
    bDateHeureSetMinutes(d, h.wMinute);
    bDateHeureSetSecondes(d, h.wSecond);
    bDateHeureSetMillisecondes(d, h.wMilliseconds);
}

void DateHeureVersSystemTime(const DATEHEURE& d, SYSTEMTIME& h)
{
    uint32_t ms = d.nMillisecondes;
    // wDayOfWeek is not written and keeps what h held.
    h.wYear = d.nAnnee;
    h.wMonth = d.nMois;
    h.wDay = d.nJour;
    h.wHour = static_cast<WORD>(ms / MS_PAR_HEURE);
    ms %= MS_PAR_HEURE;
    h.wMinute = static_cast<WORD>(ms / MS_PAR_MINUTE);
    ms %= MS_PAR_MINUTE;
    h.wSecond = static_cast<WORD>(ms / 1000);
    h.wMilliseconds = static_cast<WORD>(ms % 1000);
}

void DateHeureCourante(DATEHEURE& d)
{
    SYSTEMTIME h;
    GetLocalTime(&h);
    DateHeureDepuisSystemTime(d, h);
}

void DateHeureDefaut(DATEHEURE& d)
{
    d = DATEHEURE{};
}

void DateVersSystemTime(const char16_t* psz, SYSTEMTIME& h)
{
    const size_t n = nLongueurTexteDate(psz);
    h = SYSTEMTIME{};
    h.wYear = static_cast<WORD>(nLitChiffres(psz, n, 0, 4, false));
    h.wMonth = static_cast<WORD>(nLitChiffres(psz, n, 4, 2, false));
    h.wDay = static_cast<WORD>(nLitChiffres(psz, n, 6, 2, false));
}

void HeureVersSystemTime(const char16_t* psz, SYSTEMTIME& h)
{
    const size_t n = nLongueurTexteDate(psz);
    h = SYSTEMTIME{};
    h.wHour = static_cast<WORD>(nLitChiffres(psz, n, 0, 2, false));
    h.wMinute = static_cast<WORD>(nLitChiffres(psz, n, 2, 2, false));
    h.wSecond = static_cast<WORD>(nLitChiffres(psz, n, 4, 2, false));
    // The fraction needs all 3 digits here, else it reads 0.
    h.wMilliseconds = static_cast<WORD>(nLitChiffres(psz, n, 6, 3, false));
}

void CopieTexteDate(char16_t (&sz)[LONGUEUR_DATE + 1], const char16_t* psz)
{
    const size_t n = nLitTampon(psz, sz, LONGUEUR_DATE);
    sz[n] = 0;
}

void CopieTexteHeure(char16_t (&sz)[LONGUEUR_HEURE + 1], const char16_t* psz, int32_t nChiffres)
{
    size_t n = nLitTampon(psz, sz, LONGUEUR_HEURE);
    // Pads with zeros up to nChiffres, held to 0 to 9: "1230" with 6 gives "123000"; a longer text
    // is not cut to nChiffres.
    const size_t nVoulus = nChiffres < 0 ? 0 : nChiffres > 9 ? 9 : static_cast<size_t>(nChiffres);
    for (; n < nVoulus; ++n)
        sz[n] = u'0';
    sz[n] = 0;
}
