// A fuzz target's own checks: a broken expectation stops the run where libFuzzer sees it.
#pragma once

#include <cstdlib>

inline void Verifie(bool bCondition)
{
    if (!bCondition)
        std::abort();
}
