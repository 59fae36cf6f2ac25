// Date-time records of the file functions: local time on the record side, UTC in file times.
#include "runtime/files/DateHeureFichier.h"

#include <platform/File.h>

// Reads the record's fields as local time and converts them to a UTC file time. The day-of-week
// slot is left at 0 because SystemTimeToFileTime ignores it. The answer is false when either step
// rejects the value, for instance month 13 or day 0.
bool bDateHeureVersFiletime(const stDateHeureFichier& DateHeure, FILETIME& Temps)
{
    const SYSTEMTIME Systeme = {DateHeure.nAnnee,   DateHeure.nMois,        0,
                                DateHeure.nJour,    DateHeure.nHeure,       DateHeure.nMinute,
                                DateHeure.nSeconde, DateHeure.nMilliseconde};
    FILETIME Local;
    return SystemTimeToFileTime(&Systeme, &Local) && LocalFileTimeToFileTime(&Local, &Temps);
}

// Does the reverse conversion, UTC to local and then split into fields. The day of the week is
// dropped, and on failure the record is left untouched.
bool bFiletimeVersDateHeure(const FILETIME& Temps, stDateHeureFichier& DateHeure)
{
    FILETIME Local;
    SYSTEMTIME Systeme;
    if (!FileTimeToLocalFileTime(&Temps, &Local) || !FileTimeToSystemTime(&Local, &Systeme))
        return false;
    DateHeure = {Systeme.wYear,   Systeme.wMonth,  Systeme.wDay,         Systeme.wHour,
                 Systeme.wMinute, Systeme.wSecond, Systeme.wMilliseconds};
    return true;
}

// Compares field by field from year down to millisecond and answers b minus a at the first field
// that differs. A record earlier than b gives a positive result; minutes 10 against 12 give 2.
int32_t nCompareDateHeureFichier(const stDateHeureFichier& a, const stDateHeureFichier& b)
{
    const uint16_t aA[] = {a.nAnnee,  a.nMois,    a.nJour,        a.nHeure,
                           a.nMinute, a.nSeconde, a.nMilliseconde};
    const uint16_t aB[] = {b.nAnnee,  b.nMois,    b.nJour,        b.nHeure,
                           b.nMinute, b.nSeconde, b.nMilliseconde};
    for (int i = 0; i < 7; ++i)
        if (aA[i] != aB[i])
            return static_cast<int32_t>(aB[i]) - static_cast<int32_t>(aA[i]);
    return 0;
}

bool DateHeureVersFAT(const stDateHeureFichier& DateHeure, uint32_t& nFAT)
{
    // Years outside the form's range are held at its ends rather than wrapped into another year.
    const uint32_t nAnnee = DateHeure.nAnnee < 1980   ? 0
                            : DateHeure.nAnnee > 2107 ? 127
                                                      : DateHeure.nAnnee - 1980u;
    // Day goes in bits 0-4, month in bits 5-8 and the year offset from 1980 in bits 9-15; the year
    // 2024 is stored as 44.
    const uint32_t nDate =
        (DateHeure.nJour & 0x1Fu) | ((DateHeure.nMois & 0xFu) << 5) | (nAnnee << 9);
    // Seconds are kept at two-second steps, so 59 s is stored as 29; minutes take bits 5-10 and
    // hours bits 11-15.
    const uint32_t nHeure = ((DateHeure.nSeconde / 2u) & 0x1Fu) |
                            ((DateHeure.nMinute & 0x3Fu) << 5) | ((DateHeure.nHeure & 0x1Fu) << 11);
    nFAT = (nDate << 16) | nHeure;
    return true;
}

bool FATVersDateHeure(uint32_t nFAT, stDateHeureFichier& DateHeure)
{
    const uint32_t nDate = nFAT >> 16;
    const uint32_t nHeure = nFAT & 0xFFFFu;
    DateHeure.nAnnee = static_cast<uint16_t>(1980 + (nDate >> 9));
    DateHeure.nMois = static_cast<uint16_t>((nDate >> 5) & 0xF);
    DateHeure.nJour = static_cast<uint16_t>(nDate & 0x1F);
    DateHeure.nHeure = static_cast<uint16_t>(nHeure >> 11);
    DateHeure.nMinute = static_cast<uint16_t>((nHeure >> 5) & 0x3F);
    // Seconds come back doubled and so always even: 29 gives 58, and an odd second stored by
    // DateHeureVersFAT reads back one lower.
    DateHeure.nSeconde = static_cast<uint16_t>((nHeure & 0x1F) * 2);
    DateHeure.nMilliseconde = 0;
    return true;
}
