// Thread-local slots, shared by every module of the process like the device's.
#pragma once

#include "platform/Types.h"

#define TLS_OUT_OF_INDEXES 0xFFFFFFFF
#define TLS_MINIMUM_AVAILABLE 64

extern "C"
{
// A free slot index, TLS_OUT_OF_INDEXES when all are taken; the slot reads null on every thread.
PLATFORM_API DWORD TlsAlloc();
PLATFORM_API BOOL TlsFree(DWORD nIndex);
// Null with ERROR_INVALID_PARAMETER for an index that is not allocated.
PLATFORM_API LPVOID TlsGetValue(DWORD nIndex);
PLATFORM_API BOOL TlsSetValue(DWORD nIndex, LPVOID pValeur);
}
