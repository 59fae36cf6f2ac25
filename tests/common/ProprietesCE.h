// Object-store property values for tests: a text or a 4-byte integer under a property id.
#pragma once

#include <platform/ObjectStore.h>

inline CEPROPVAL ValeurTexte(CEPROPID nPropId, const char16_t* psz)
{
    CEPROPVAL v{};
    v.propid = nPropId;
    v.val.lpwstr = const_cast<LPWSTR>(psz);
    return v;
}

inline CEPROPVAL ValeurEntier(CEPROPID nPropId, int32_t n)
{
    CEPROPVAL v{};
    v.propid = nPropId;
    v.val.lVal = n;
    return v;
}
