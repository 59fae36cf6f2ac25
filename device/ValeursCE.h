// Conversions between the object store's property values and the language's values, both ways,
// and the date-time forms the store keeps as UTC FILETIME.
#pragma once

#include <platform/ObjectStore.h>

#include <cstdint>
#include <cstring>

class CXValeur;
struct DATEHEURE;

// The code cdbCol's type functions give for a CE type; 0 for a type the component does not know.
int32_t nCodeTypeCE(uint16_t nTypeCE);

// Answered for a text or bytes the heap refused.
constexpr uint32_t VALEUR_CE_MEMOIRE = 1;

// A property of the given CE type (null: absent) as a language value; option 0x100 reads a
// FILETIME as a local date-time. Answers 0, ERREUR_CE_VALEUR_INCOMPATIBLE for an unknown CE type
// or a value that has no language form, or VALEUR_CE_MEMOIRE.
uint32_t nValeurDepuisCE(const CEPROPVAL* pPropriete, uint16_t nTypeCE, uint32_t nOption,
                         CXValeur& Resultat);

// A language value converted to a CE type into a value the caller owns (texts and bytes through
// LibereValeurCE). bCopieTexte false (the host's zero switch) stores an empty text. Answers 0,
// ERREUR_CE_TYPE_COLONNE for an unknown type, ERREUR_CE_VALEUR_INCOMPATIBLE, or
// VALEUR_CE_MEMOIRE.
uint32_t nValeurVersCE(const CXValeur& Valeur, uint16_t nTypeCE, bool bCopieTexte,
                       CEVALUNION& Resultat);
void LibereValeurCE(uint16_t nTypeCE, CEVALUNION& Valeur);
// An empty store value, every byte zero: braces would set only the union's first, 2-byte member,
// and a text or byte pointer read from the rest would be garbage.
inline CEVALUNION ValeurCEVide()
{
    CEVALUNION v;
    std::memset(&v, 0, sizeof(v));
    return v;
}

// A UTC FILETIME as a local date-time (0: the empty date-time); false when it cannot be.
bool bFileTimeVersDateHeure(uint64_t nFileTime, CXValeur& Resultat);
// A date, date-time or text value as a local date-time (a null value: the empty one); bDateSeule
// tells that a text gave a date alone (its time is 0). False when the value is none of them.
bool bDateHeureDepuisValeur(const CXValeur& Valeur, DATEHEURE& d, bool& bDateSeule);
// A date, time, date-time or text value as a UTC FILETIME: a date alone at noon local time, an
// empty or all-zero date-time 0. False when the value is none of them or not a valid date.
bool bDateHeureVersFileTime(const CXValeur& Valeur, uint64_t& nFileTime);
