// Language values to and from the automation values of Pocket Outlook items, by the language type
// of the column.
#pragma once

#include <platform/Com.h>

#include <cstdint>

class CXValeur;

// An item's answer (hrLecture S_FALSE: the item has no value) as a value of the column's type;
// dates with option 0x100 as date-times (a date column keeps only 1900 to 2999), else as the
// FILETIME of their time in an 8-byte unsigned integer. False for a type no column has, or a value
// the heap refused.
bool bValeurDepuisVariant(const VARIANT& v, HRESULT hrLecture, uint16_t nType, uint32_t nOption,
                          CXValeur& Resultat);
// The value for a column of that type: a null value or an empty date clears the property
// (VT_EMPTY). Answers 0, ERREUR_CE_VALEUR_INCOMPATIBLE or ERREUR_CE_TYPE_COLONNE; the caller
// clears v.
uint32_t nVariantDepuisValeur(const CXValeur& Valeur, uint16_t nType, VARIANT& v);
// A value as a local date-time for a search on a column of that type: a date alone at noon, and
// any value on a date column (type 24) at midnight, where such columns keep their dates. False
// when the value is no date.
bool bSystemTimeRecherche(const CXValeur& Valeur, uint16_t nType, SYSTEMTIME& Heure);
