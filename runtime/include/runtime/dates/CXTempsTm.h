// Seconds since 1970 and broken-down time: the time record of the replication component, the
// module-wide broken-down record, and the current seconds from the platform's clock.
#pragma once

#include <platform/Time.h>

#include <cstdint>

// Every field 32-bit, as the replication component stores them.
class CXTempsTm
{
public:
    int32_t nSecondes = 0;
    int32_t nMinutes = 0;
    int32_t nHeures = 0;
    int32_t nJour = 0;  // day of the month
    int32_t nMois = 0;  // 0-11
    int32_t nAnnee = 0; // years since 1900
    int32_t nJourSemaine = 0;
    int32_t nJourAn = -1;  // always -1
    int32_t nHeureEte = 0; // given by the caller
    int32_t nMillisecondes = 0;

    // Fills the fields from a local SYSTEMTIME and answers nTmVersSecondes of them.
    int64_t nSetDepuisSystemTime(const SYSTEMTIME& Heure, int32_t bHeureEte);
};

// A broken-down time: day of week 0 Sunday, day of year from 0, daylight flag 0.
struct stTempsDecompose
{
    int32_t nSecondes;
    int32_t nMinutes;
    int32_t nHeures;
    int32_t nJour;
    int32_t nMois;  // 0-11
    int32_t nAnnee; // years since 1900
    int32_t nJourSemaine;
    int32_t nJourAn;
    int32_t nHeureEte;
};

// The platform's UTC time as seconds since 1970-01-01 00:00, also stored through pnSecondes.
int64_t nSecondesDepuis1970(int64_t* pnSecondes = nullptr);
// Seconds since 1970 of the record's local time, plus (Bias + StandardBias) x 60 of the current
// zone (daylight saving is not applied; no zone information counts as no bias).
int64_t nTmVersSecondes(const CXTempsTm& Temps);
// Seconds since 1970 into the module-wide record, which each call overwrites; null for a
// negative count or one past 9999. The local form first subtracts (Bias + StandardBias) x 60.
const stTempsDecompose* pTempsDecompose(int64_t nSecondes);
const stTempsDecompose* pTempsDecomposeLocal(int64_t nSecondes);
