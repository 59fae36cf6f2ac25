// The offer to look for application updates at start-up: the values the desktop update tool
// keeps under the application's registry key, the day arithmetic of their frequency, the
// question and the start of the update tool.
#pragma once

#include <platform/Registry.h>
#include <platform/Time.h>

#include <cstdint>

class CApplicationExe;

constexpr char16_t OUTIL_MISE_A_JOUR[] = u"FLEETDESK140.EXE";

// True when the update tool was started, which ends this start; false to go on. Any registry or
// process failure only means that no update is offered now.
bool bVerifieMiseAJour(const CApplicationExe& Application);
// Days from the last update (YYYYMMDD) to today; 0 when the text is not a valid date or lies
// ahead.
uint32_t nJoursDepuisMiseAJour(const SYSTEMTIME& Aujourdhui, const char16_t* pszDerniere);
// Asks the question (with the reminder of the days when the frequency is not 0) and, on yes,
// starts the update tool from the runtime directory. True when it was started.
bool bProposeMiseAJour(const CApplicationExe& Application, HKEY hCle, uint32_t nJours,
                       int32_t nFrequence);

// A number text of the registry as the device's _wtol reads it (white space, sign, digits), held
// to 32 bits.
int32_t nLitLong(const char16_t* psz);
// A date text of exactly 8 digits YYYYMMDD naming a day of the calendar (the days 5 to 14 of
// November 1582 do not exist).
bool bDateValide(const char16_t* pszDate, int32_t& nJour, int32_t& nMois, int32_t& nAnnee);
// Day 1 is 1 January 1800; false for an invalid date.
bool bNumeroJourDate(int32_t nJour, int32_t nMois, int32_t nAnnee, int32_t& nNumero);
// Day number of the second text minus that of the first; false when either is not a date.
bool bEcartJours(const char16_t* pszDate1, const char16_t* pszDate2, int32_t& nEcart);
// A reminder format of the registry is used only when its directives are one %s then one %d,
// %% apart: nothing else may read the arguments.
bool bFormatRappelValide(const char16_t* pszFormat);
