// The language's date-time record, its field setters and text forms, and the proleptic calendar
// of day numbers the dates, times and durations share.
#pragma once

#include <platform/Time.h>

#include <cstdint>

class CXChaineW;
class CXChaineVM;
class CXChaineVMOctets;

// 8 bytes, the same on the device: the first four read as one little-endian word give
// day | month << 8 | year << 16, so comparing that word orders the dates.
struct DATEHEURE
{
    uint8_t nJour;           // 1-31
    uint8_t nMois;           // 1-12
    uint16_t nAnnee;         // 1-9999
    uint32_t nMillisecondes; // since midnight, 0 to 86,399,999
};
static_assert(sizeof(DATEHEURE) == 8);

constexpr uint32_t MS_PAR_JOUR = 86'400'000;
// Digit texts: date YYYYMMDD, time HHMMSSmmm, date-time of 17 digits.
constexpr int32_t LONGUEUR_DATE = 8;
constexpr int32_t LONGUEUR_HEURE = 9;
constexpr int32_t LONGUEUR_DATEHEURE = 17;
// Answer of the text readers for an impossible date or time.
constexpr int32_t STATUT_DATE_INVALIDE = 110;
constexpr int32_t STATUT_TEMPS_NEGATIF = 111;

// -1, 0, 1: year, month, day, then milliseconds.
int32_t nCompareDateHeure(const DATEHEURE& a, const DATEHEURE& b);

// Raw readers, without validation: the date from characters 0-7, the time from a text
// HHMMSS[mmm] (a short fraction is scaled: one digit x 100, two digits x 10).
int32_t bDateHeureSetDate(DATEHEURE& Date, const char16_t* psz);
int32_t bDateHeureSetHeure(DATEHEURE& Date, const char16_t* psz);
// The 17-digit text (a date alone, or a date and a time from character 8): 0, or 110 for a text
// that is not digits or whose fields are impossible; the empty text and all-zero fields are
// valid. The record is changed only on success.
int32_t nDateHeureDepuisTexte(DATEHEURE& Date, const char16_t* psz);
// The 17 digits and a terminator.
void DateHeureVersTexte(const DATEHEURE& Date, char16_t (&szTexte)[LONGUEUR_DATEHEURE + 1]);
int32_t nDateHeureVersChaineW(const DATEHEURE& Date, CXChaineW& s);
// The 17 digits as a shared string, or as a byte string of their 34 bytes; 0 or 100.
int32_t nDateHeureVersChaineVM(const DATEHEURE& Date, CXChaineVM& s);
int32_t nDateHeureVersOctets(const DATEHEURE& Date, CXChaineVMOctets& s);
// A record from at most the first 17 characters of a shared string, as nDateHeureDepuisTexte.
int32_t nDateHeureDepuisChaineVM(DATEHEURE& Date, const CXChaineVM& s);
// The date part (YYYYMMDD) and the time part (HHMMSSmmm) into a buffer of nCapacite characters,
// cut and terminated.
void DateHeureVersDateTexte(const DATEHEURE& Date, char16_t* pszBuffer, int32_t nCapacite);
void DateHeureVersHeureTexte(const DATEHEURE& Date, char16_t* pszBuffer, int32_t nCapacite);

// Field setters: 0 and the record unchanged when the value is out of range. After the year or
// the month, and for the day, a day beyond the month's length becomes the month's last day.
int32_t bDateHeureSetHeures(DATEHEURE& Date, int32_t n);
int32_t bDateHeureSetMinutes(DATEHEURE& Date, int32_t n);
int32_t bDateHeureSetSecondes(DATEHEURE& Date, int32_t n);
int32_t bDateHeureSetMillisecondes(DATEHEURE& Date, int32_t n);
int32_t bDateHeureSetAnnee(DATEHEURE& Date, int32_t n);
int32_t bDateHeureSetMois(DATEHEURE& Date, int32_t n);
int32_t bDateHeureSetJour(DATEHEURE& Date, int32_t n);
void DateHeureSetChamps(DATEHEURE& Date, int32_t nAnnee, int32_t nMois, int32_t nJour,
                        int32_t nHeures, int32_t nMinutes, int32_t nSecondes,
                        int32_t nMillisecondes);

void DateHeureDepuisSystemTime(DATEHEURE& Date, const SYSTEMTIME& Heure);
void DateHeureVersSystemTime(const DATEHEURE& Date, SYSTEMTIME& Heure);
void DateHeureCourante(DATEHEURE& Date);
void DateHeureDefaut(DATEHEURE& Date);
// Date (time fields 0) and time (date fields 0) texts into a SYSTEMTIME.
void DateVersSystemTime(const char16_t* pszDate, SYSTEMTIME& Heure);
void HeureVersSystemTime(const char16_t* pszHeure, SYSTEMTIME& Heure);
// Payloads of date and time values: the date copied up to 8 characters, the time up to 9 and
// padded with '0' up to nChiffres (at most 9); each terminated.
void CopieTexteDate(char16_t (&szDate)[LONGUEUR_DATE + 1], const char16_t* psz);
void CopieTexteHeure(char16_t (&szHeure)[LONGUEUR_HEURE + 1], const char16_t* psz,
                     int32_t nChiffres);

// Calendar. Leap years: every fourth, and from 1583 on not centuries unless divisible by 400.
int32_t bAnneeBissextile(int32_t nAnnee);
int32_t nJoursDansMois(int32_t nMois, int32_t nAnnee);
// Day 1 is 1800-01-01. 0 when the day, month or year is out of range.
int32_t bNumeroJour(int32_t nJour, int32_t nMois, int32_t nAnnee, int32_t& nNumero);
int32_t bDateDepuisNumeroJour(int32_t nNumero, int32_t& nJour, int32_t& nMois, int32_t& nAnnee);
// Day number without checks, for dates a caller has validated or computes with.
int64_t nNumeroJourBrut(int64_t nJour, int64_t nMois, int64_t nAnnee);
int32_t bDateHeureAjouteJours(DATEHEURE& Date, int32_t n);
int32_t bDateHeureAjouteAnnees(DATEHEURE& Date, int32_t n);
int32_t bDateHeureAjouteMois(DATEHEURE& Date, int32_t n);
// The time part plus n, the days carried; 1, or 0 when the date is invalid or leaves the
// calendar.
int32_t bDateHeureAjouteMillisecondes(DATEHEURE& Date, int64_t n);
// a - b in milliseconds; 110 when either date is invalid.
int32_t nDifferenceDateHeure(const DATEHEURE& a, const DATEHEURE& b, int64_t& nDifference);
// a - b in days; 0 when either date is invalid, else 1.
int32_t bDifferenceJours(const DATEHEURE& a, const DATEHEURE& b, int32_t& nJours);
// 0 Sunday to 6 Saturday; -1 for an invalid date.
int32_t nJourSemaine(const DATEHEURE& Date);
// 0, or 110 when the record's date is not a valid date.
int32_t nValideDate(const DATEHEURE& Date);
// The day number of (day, month, year), 0 when invalid.
int32_t nNumeroJourDate(int32_t nJour, int32_t nMois, int32_t nAnnee);

// Date texts YYYYMMDD: the operation applied as on a record, the text rewritten within the
// caller's capacity (in characters, the terminator included); the operation's answer.
int32_t bDateTexteSetAnnee(char16_t* pszDate, int32_t nCapacite, int32_t n);
int32_t bDateTexteSetMois(char16_t* pszDate, int32_t nCapacite, int32_t n);
int32_t bDateTexteSetJour(char16_t* pszDate, int32_t nCapacite, int32_t n);
int32_t bDateTexteAjouteAnnees(char16_t* pszDate, int32_t nCapacite, int32_t n);
int32_t bDateTexteAjouteMois(char16_t* pszDate, int32_t nCapacite, int32_t n);
int32_t bDateTexteAjouteJours(char16_t* pszDate, int32_t nCapacite, int32_t n);
// 0 and the day number, or 110.
int32_t nNumeroJourTexte(const char16_t* pszDate, int32_t& nNumero);
// A date text from a day number (at least 9 characters of room); 110 when out of the calendar.
int32_t nDateTexteDepuisNumeroJour(int32_t nNumero, char16_t* pszDate, int32_t nCapacite);

// Time texts HHMMSSmmm: one field replaced (0 when out of range), the text terminated within
// the capacity.
int32_t bHeureTexteSetHeures(char16_t* pszHeure, int32_t nCapacite, int32_t n);
int32_t bHeureTexteSetMinutes(char16_t* pszHeure, int32_t nCapacite, int32_t n);
int32_t bHeureTexteSetSecondes(char16_t* pszHeure, int32_t nCapacite, int32_t n);
int32_t bHeureTexteSetMillisecondes(char16_t* pszHeure, int32_t nCapacite, int32_t n);
// The time plus n milliseconds, around the clock; 0 when a field is out of range.
int32_t bHeureTexteAjouteMillisecondes(char16_t* pszHeure, int32_t nCapacite, int64_t n);
// Time text <-> hundredths of a second: 0, 110 for a bad text, 111 for a negative count.
int32_t nHeureVersCentiemes(const char16_t* pszHeure, int64_t& nCentiemes);
int32_t nCentiemesVersHeure(int64_t nCentiemes, char16_t* pszHeure, int32_t nCapacite);

// The current local date (YYYYMMDD) and time (HHMMSSmmm), and the same from a SYSTEMTIME.
void DateCouranteTexte(char16_t* pszBuffer, int32_t nCapacite);
void HeureCouranteTexte(char16_t* pszBuffer, int32_t nCapacite);
void SystemTimeVersDateTexte(const SYSTEMTIME& Heure, char16_t* pszBuffer, int32_t nCapacite);
void SystemTimeVersHeureTexte(const SYSTEMTIME& Heure, char16_t* pszBuffer, int32_t nCapacite);

// -1, 0, 1.
int32_t nCompareEntiers8(int64_t a, int64_t b);
// Over the length of the shorter text; an empty text is smaller than any other.
int32_t nCompareTextesDate(const char16_t* psz1, const char16_t* psz2);
int32_t nCompareDateHeureTexte(const DATEHEURE& Date, const char16_t* psz);
