// What every entry point of a language function does with the host's arguments and with its
// result: texts and integers read from the argument array, booleans and integers handed to
// IXVM slot 149.
#pragma once

#include "runtime/frame/ContexteAppel.h"
#include "runtime/frame/IXVM.h"
#include "runtime/frame/TablesComposante.h"

#include <cstdint>

// Argument n as a text; a null text reads as empty.
inline const char16_t* pszArgumentTexte(void** ppParams, int n)
{
    const char16_t* psz = *static_cast<const char16_t* const*>(ppParams[n]);
    return psz != nullptr ? psz : u"";
}

inline int32_t nArgumentEntier(void** ppParams, int n)
{
    return *static_cast<const int32_t*>(ppParams[n]);
}

// The results; each answers 0, the entry point's answer to the host.
inline int32_t RetourneBooleen(stContexteAppel* pContexte, bool b)
{
    const int32_t nMot = b ? 1 : 0;
    pContexte->pVM->SetRetour(pContexte->nNbParametres, &nMot, TYPE_BOOLEEN);
    return 0;
}

inline int32_t RetourneEntier(stContexteAppel* pContexte, int32_t n)
{
    pContexte->pVM->SetRetour(pContexte->nNbParametres, &n, TYPE_ENTIER4);
    return 0;
}
