// Call context the host builds for each call of an entry point or property access.
#pragma once

#include <cstddef>
#include <cstdint>

class IXVM;

struct stContexteAppel
{
    IXVM* pVM;             // the host interface of this call
    uintptr_t nMot1;       // not read by the library
    int32_t nIndexMembre;  // function row index, or property index during property access
    uintptr_t nMotSupp;    // extra word: the value word of a property write
    int32_t nNbParametres; // argument count, passed back to every IXVM call about this call
};

// Device layout: five 4-byte words (20 bytes).
static_assert(offsetof(stContexteAppel, pVM) == 0);
static_assert(offsetof(stContexteAppel, nMot1) == 8);
static_assert(offsetof(stContexteAppel, nIndexMembre) == 16);
static_assert(offsetof(stContexteAppel, nMotSupp) == 24);
static_assert(offsetof(stContexteAppel, nNbParametres) == 32);
static_assert(sizeof(stContexteAppel) == 40);
