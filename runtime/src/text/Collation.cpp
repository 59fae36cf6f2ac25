// Comparison of texts ignoring letter case and accents.
#include "runtime/text/Collation.h"

namespace
{
// Base letters of U+00C0 to U+00FF, lower case; 0 keeps the character.
constexpr char16_t gtabBaseLatin1[64] = {
    u'a', u'a', u'a', u'a', u'a', u'a', 0,    u'c', u'e', u'e', u'e', u'e', u'i', u'i', u'i', u'i',
    0,    u'n', u'o', u'o', u'o', u'o', u'o', 0,    u'o', u'u', u'u', u'u', u'u', u'y', 0,    0,
    u'a', u'a', u'a', u'a', u'a', u'a', 0,    u'c', u'e', u'e', u'e', u'e', u'i', u'i', u'i', u'i',
    0,    u'n', u'o', u'o', u'o', u'o', u'o', 0,    u'o', u'u', u'u', u'u', u'u', u'y', 0,    u'y',
};
char16_t cSansCasseNiAccent(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0xC0 && c <= 0xFF)
    {
        const char16_t cBase = gtabBaseLatin1[c - 0xC0];
        if (cBase != 0)
            return cBase;
        // Letters without a base (Æ, Ð, Þ) still fold their case.
        if (c <= 0xDE && c != 0xD7)
            return static_cast<char16_t>(c + 0x20);
    }
    return c;
}

} // namespace

int32_t nCompareSansCasseNiAccent(const char16_t* psz1, const char16_t* psz2)
{
    if (psz1 == nullptr)
        psz1 = u"";
    if (psz2 == nullptr)
        psz2 = u"";
    for (;; ++psz1, ++psz2)
    {
        const char16_t c1 = cSansCasseNiAccent(*psz1);
        const char16_t c2 = cSansCasseNiAccent(*psz2);
        if (c1 != c2)
            return c1 < c2 ? -1 : 1;
        if (c1 == 0)
            return 0;
    }
}
