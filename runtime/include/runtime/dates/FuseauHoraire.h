// Local time and UTC under a time-zone description, with its daylight-saving rules.
#pragma once

#include <platform/Time.h>

#include <cstdint>

// A null zone means the platform's current one. 0 when the platform gives no zone or cannot
// convert the time, or when the zone's rules are malformed (last error 87).
int32_t bHeureLocaleVersUTC(const TIME_ZONE_INFORMATION* pZone, const SYSTEMTIME* pLocale,
                            SYSTEMTIME* pUTC);
int32_t bHeureUTCVersLocale(const TIME_ZONE_INFORMATION* pZone, const SYSTEMTIME* pUTC,
                            SYSTEMTIME* pLocale);
// The zone's bias in minutes for a local time (bUTC 0) or a UTC time (bUTC 1); false when the
// rules are malformed.
bool bBiaisZone(const TIME_ZONE_INFORMATION& Zone, const SYSTEMTIME& Heure, bool bUTC,
                int32_t& nBiais);
