// The host's conversions between language types, through one pivot: exact numbers (a count of
// millionths), reals, texts, dates, times, date-times and durations. The conversion entry
// points, script arguments and printed values all go through it.
#pragma once

#include "host/InterfaceBinaire.h"

#include <cstdint>
#include <string>

namespace hote
{

__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

struct stPivot
{
    enum eGenre
    {
        NOMBRE, // exact: nMillioniemes
        REEL,
        TEXTE,
        DATE,  // sTexte: 8 digits
        HEURE, // sTexte: 9 digits
        DATEHEURE,
        DUREE,
    };
    eGenre nGenre = NOMBRE;
    i128 nMillioniemes = 0;
    double d = 0;
    std::u16string sTexte;
    stDateHeure DateHeure{};
    int64_t nMs = 0;
};

// The payload of a type into the pivot; 104 for a type the host does not read.
int32_t nLitPayload(const void* pSource, int32_t nType, stPivot& Valeur);
// The pivot into a 20-byte area as the type's payload (texts and numeric objects by address,
// released by LibereResultat); 0, 104 for a pair the host does not convert, 105 when the value
// does not fit or does not read, 110 for an impossible date or time.
int32_t nEcritPayload(const stPivot& Valeur, int32_t nType, void* pResultat);
void LibereResultat(void* pResultat, int32_t nType);
// The pivot as the host prints it.
std::u16string sTextePivot(const stPivot& Valeur);

} // namespace hote
