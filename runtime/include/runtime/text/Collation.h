// Comparison of texts ignoring letter case and accents (Latin-1 letters fold to their base).
#pragma once

#include <cstdint>

// Negative, 0 or positive; null reads as empty.
int32_t nCompareSansCasseNiAccent(const char16_t* psz1, const char16_t* psz2);
