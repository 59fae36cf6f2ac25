// Root of every object handed to the host: the host calls it by slot number.
#pragma once

#include "runtime/base/Memoire.h"

#include <cstdint>

class IXProxy
{
public:
    QZ_ALLOCATION_TAS

    virtual int32_t nGetNumeroInterface() = 0;  // 0
    virtual int32_t nGetVersionInterface() = 0; // 1
    virtual int32_t nGetNumeroComposante() = 0; // 2
    virtual void Reserve_3() {}
    virtual void Reserve_4() {}
    virtual void Reserve_5() {}
    virtual int32_t Libere() = 0; // 6: releases the object

protected:
    IXProxy() = default;
    ~IXProxy() = default;
};
