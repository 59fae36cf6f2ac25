// Integers written as text. Script values, texts converted for a component and the conversion
// entry points all read and write them here, so that a text means the same number everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hote
{

// An integer of any width the host converts: sign and magnitude, so that 64-bit unsigned values
// fit beside negative ones.
struct stEntier
{
    bool bNegatif = false;
    uint64_t nValeur = 0;
};

stEntier EntierSigne(int64_t n);

// At most one sign, then decimal digits only; false for anything else and for magnitudes past
// 64 bits. Zero is never negative.
bool bLitEntier(std::u16string_view s, stEntier& Entier);
// The same, refusing values outside int64_t as well.
bool bLitEntier(std::u16string_view s, int64_t& n);

std::u16string sTexteEntier(const stEntier& Entier);
std::u16string sTexteEntier(int64_t n);

} // namespace hote
