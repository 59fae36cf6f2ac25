// Local date-times as the engine stores them: seconds since 1970 UTC, the local time turned to UTC
// by the zone's full rule (daylight saving included).
#pragma once

#include <platform/Time.h>

#include <cstdint>

// False when the time is not a valid local time of the zone.
bool bSecondesDepuisLocale(const SYSTEMTIME& Locale, int64_t& nSecondes);
