/*
 * Writes and reads one item's value as text through an access object that slot 260 of the context
 * returns for a file name and an item name. Each function prepares a value record on the stack,
 * calls slot 8 of the access object to write it or slot 6 to read it, then calls slot 14 on the
 * access object and frees the record. A null access object gives false when writing and "?" when
 * reading.
 */
#include "host/RubriquesHote.h"

#include "host/ConversionHote.h"
#include "host/Slots.h"
#include "host/VMHote.h"
#include "host/ValeurHote.h"

#include <platform/DeviceRoot.h>

namespace hote
{

bool bEcritRubriqueTexte(void* pContexte, const std::u16string& sFichier,
                         const std::u16string& sRubrique, const std::u16string& sValeur)
{
    void* pAcces = nAppelleSlot<void*>(pContexte, 260, sFichier.c_str(), sRubrique.c_str());
    if (pAcces == nullptr)
        return false;
    alignas(8) uint8_t Valeur[valeur::TAILLE];
    InitialiseValeur(Valeur);
    int32_t nStatut = 0;
    const stValeurHote v = ValeurTexte(sValeur);
    bPoseValeur(Valeur, PivotDe(v), nTypeNaturel(v), nStatut);
    // A nonzero answer from slot 8 counts as written; slot 14 and the record's release run either
    // way.
    const bool b = nAppelleSlot<int32_t>(pAcces, 8, Valeur, -1, 0) != 0;
    nAppelleSlot<void>(pAcces, 14);
    LibereValeur(Valeur);
    return b;
}

std::string sLitRubriqueTexte(void* pContexte, const std::u16string& sFichier,
                              const std::u16string& sRubrique)
{
    void* pAcces = nAppelleSlot<void*>(pContexte, 260, sFichier.c_str(), sRubrique.c_str());
    if (pAcces == nullptr)
        return "?";
    alignas(8) uint8_t Valeur[valeur::TAILLE];
    InitialiseValeur(Valeur);
    std::string s = "?";
    uint16_t nType = 0;
    stPivot Pivot;
    if (nAppelleSlot<int32_t>(pAcces, 6, Valeur, -1, 0) != 0 && bLitValeur(Valeur, nType, Pivot))
        s = PlatformVersUtf8(sTextePivot(Pivot));
    nAppelleSlot<void>(pAcces, 14);
    LibereValeur(Valeur);
    return s;
}

} // namespace hote
