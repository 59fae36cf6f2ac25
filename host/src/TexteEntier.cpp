// Integers written as text: one reading and one writing for the whole host.
#include "host/TexteEntier.h"

#include <limits>
#include <string>

namespace hote
{

stEntier EntierSigne(int64_t n)
{
    // The magnitude is computed in unsigned arithmetic: for INT64_MIN, 0 - uint64(n) gives 2^63,
    // which negation in int64 cannot represent.
    return n < 0 ? stEntier{true, 0 - static_cast<uint64_t>(n)}
                 : stEntier{false, static_cast<uint64_t>(n)};
}

bool bLitEntier(std::u16string_view s, stEntier& Entier)
{
    stEntier Lu;
    // Accepts one optional sign; a lone "-" or "+" leaves nothing and fails below.
    if (!s.empty() && (s[0] == u'-' || s[0] == u'+'))
    {
        Lu.bNegatif = s[0] == u'-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return false;
    for (char16_t c : s)
    {
        if (c < u'0' || c > u'9')
            return false;
        const uint64_t nChiffre = c - u'0';
        // Checks before multiplying that value*10+digit stays within uint64;
        // "18446744073709551616" fails on its last digit.
        if (Lu.nValeur > (std::numeric_limits<uint64_t>::max() - nChiffre) / 10)
            return false;
        Lu.nValeur = Lu.nValeur * 10 + nChiffre;
    }
    // "-0" reads as plain zero, so no negative zero is ever produced.
    if (Lu.nValeur == 0)
        Lu.bNegatif = false;
    // Entier is written only on success.
    Entier = Lu;
    return true;
}

bool bLitEntier(std::u16string_view s, int64_t& n)
{
    stEntier Entier;
    if (!bLitEntier(s, Entier))
        return false;
    constexpr auto nMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // A negative value may reach 2^63 and a positive one only 2^63-1: "-9223372036854775808"
    // passes, "9223372036854775808" fails.
    if (Entier.nValeur > nMax + (Entier.bNegatif ? 1 : 0))
        return false;
    // Through nValeur - 1 so that the most negative value does not overflow.
    n = Entier.bNegatif ? -static_cast<int64_t>(Entier.nValeur - 1) - 1
                        : static_cast<int64_t>(Entier.nValeur);
    return true;
}

std::u16string sTexteEntier(const stEntier& Entier)
{
    // to_string yields only ASCII digits, so widening each char to char16_t is exact.
    const std::string s = (Entier.bNegatif ? "-" : "") + std::to_string(Entier.nValeur);
    return std::u16string(s.begin(), s.end());
}

std::u16string sTexteEntier(int64_t n)
{
    return sTexteEntier(EntierSigne(n));
}

} // namespace hote
