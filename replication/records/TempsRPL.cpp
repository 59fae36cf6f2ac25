/*
 * Turns a local SYSTEMTIME into seconds since 1970 UTC: converted to UTC by the zone's rule, day
 * count since 1 January 1970, plus time of day.
 */
#include "TempsRPL.h"

#include <runtime/dates/DateHeure.h>
#include <runtime/dates/FuseauHoraire.h>

bool bSecondesDepuisLocale(const SYSTEMTIME& Locale, int64_t& nSecondes)
{
    SYSTEMTIME Utc{};
    if (bHeureLocaleVersUTC(nullptr, &Locale, &Utc) == 0)
        return false;
    const int64_t nJours =
        nNumeroJourBrut(Utc.wDay, Utc.wMonth, Utc.wYear) - nNumeroJourBrut(1, 1, 1970);
    nSecondes =
        nJours * 86400 + int64_t{Utc.wHour} * 3600 + int64_t{Utc.wMinute} * 60 + Utc.wSecond;
    return true;
}
