// Hash table keyed by an integer word (a handle, an address): the key is its own hash.
#pragma once

#include "runtime/containers/CXTableHachage.h"

class CXTableHachageEntier : public CXTableHachage
{
public:
    using CXTableHachage::CXTableHachage;

    uint32_t nHache(uintptr_t nCle) const override
    {
        return static_cast<uint32_t>(nCle ^ (static_cast<uint64_t>(nCle) >> 32));
    }
    bool bCleEgale(uintptr_t nClePaire, uintptr_t nCle) const override { return nClePaire == nCle; }

    // Key -> value, replacing any value it had; a null value removes the key. False when the
    // heap refused the pair (the key then has no value).
    bool bFixe(uintptr_t nCle, uintptr_t nValeur)
    {
        bSupprime(nCle);
        return nValeur == 0 || bAffecte(nCle, nValeur);
    }
    // The key's value, 0 when it has none.
    uintptr_t nValeur(uintptr_t nCle) const
    {
        uintptr_t nTrouvee = 0;
        return bChercheFixe(nCle, &nTrouvee, nullptr) ? nTrouvee : 0;
    }
};
