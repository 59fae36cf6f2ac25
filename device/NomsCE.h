// Names of volumes, tables and columns compare ignoring case and accents.
#pragma once

#include <runtime/text/Collation.h>

inline bool bMemeNomCE(const char16_t* psz1, const char16_t* psz2)
{
    return nCompareChaine(psz1 != nullptr ? psz1 : u"", psz2 != nullptr ? psz2 : u"", 1 | 2) == 0;
}
