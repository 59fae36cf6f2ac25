// The object the host asks for with identifier 181: three slots and nothing behind them.
#pragma once

#include <runtime/base/Memoire.h>

#include <cstdint>

class CProxyReplication181 final
{
public:
    QZ_ALLOCATION_TAS

    // Slot 0 deletes the object; slots 1 and 2 answer 0.
    virtual void Detruit();
    virtual int32_t nSlot1() { return 0; }
    virtual int32_t nSlot2() { return 0; }

    // The component's factory of identifiers beyond 60: 181 this object, 182 (universal
    // replication) and any other null.
    static void* pFabrique(int32_t nId);
};
// Device layout: the table pointer alone (4 bytes).
static_assert(sizeof(CProxyReplication181) == sizeof(void*));
