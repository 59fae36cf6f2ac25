// Mains and battery readings of the device for the language: one reading as an integer, or all
// of them as one text.
#pragma once

#include <cstdint>

class CXError;
class CXValeur;

// Reading 1 the mains, 2 to 6 the charge level, charging, percentage, remaining and total life
// of the main battery (bPrincipale) or the backup one, 0 the text of all; -1 for an unknown
// reading. False with error 410209 and an empty text when the status cannot be read.
bool bEtatAlimentation(CXError& Erreur, int32_t nLecture, bool bPrincipale, CXValeur& Resultat);
