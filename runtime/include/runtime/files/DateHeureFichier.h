// Date-time of file functions and its conversions to the platform's file times and to the
// MS-DOS packed form.
#pragma once

#include <cstdint>

struct FILETIME;

struct stDateHeureFichier
{
    uint16_t nAnnee;
    uint16_t nMois; // 1-12
    uint16_t nJour;
    uint16_t nHeure;
    uint16_t nMinute;
    uint16_t nSeconde;
    uint16_t nMilliseconde;
};
static_assert(sizeof(stDateHeureFichier) == 14);

// The record read as local time, into a UTC file time; false for an invalid date or time.
bool bDateHeureVersFiletime(const stDateHeureFichier& DateHeure, FILETIME& Temps);
// A UTC file time into the record in local time.
bool bFiletimeVersDateHeure(const FILETIME& Temps, stDateHeureFichier& DateHeure);
// b minus a for the first field that differs (year first, millisecond last); 0 when equal.
int32_t nCompareDateHeureFichier(const stDateHeureFichier& a, const stDateHeureFichier& b);
// Date in the high 16 bits {day 0-4, month 5-8, year - 1980 9-15}, time in the low 16 bits
// {second / 2 0-4, minute 5-10, hour 11-15}: years 1980 to 2107, seconds in steps of 2.
bool DateHeureVersFAT(const stDateHeureFichier& DateHeure, uint32_t& nFAT);
// Milliseconds become 0.
bool FATVersDateHeure(uint32_t nFAT, stDateHeureFichier& DateHeure);
