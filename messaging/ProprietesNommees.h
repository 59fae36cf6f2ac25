// The named properties contacts, lists, appointments and tasks resolve in a store: a property
// set and a number, or a name when the number is 0.
#pragma once

#include <platform/Mapi.h>

#include <cstdint>

struct stProprieteNommee
{
    const GUID* pEnsemble;
    uint32_t nIdentifiant;
    const char16_t* pszNom;
};

constexpr int32_t NB_PROPRIETES_NOMMEES = 44;
extern const stProprieteNommee gtabProprietesNommees[NB_PROPRIETES_NOMMEES];
