// Names of volumes, tables and columns compare ignoring case and accents.
#pragma once

#include <runtime/text/Collation.h>

inline bool bMemeNomCE(const char16_t* psz1, const char16_t* psz2)
{
    const char16_t* p1 = psz1 != nullptr ? psz1 : u"";
    const char16_t* p2 = psz2 != nullptr ? psz2 : u"";
    // The same text is the same name in any comparison; most calls name what the last one named.
    const char16_t* a = p1;
    const char16_t* b = p2;
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b || nCompareChaine(p1, p2, 1 | 2) == 0;
}
