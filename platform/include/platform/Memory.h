// Local memory and the process heap. Every module shares one heap: any module may free a block
// another made.
#pragma once

#include "platform/Types.h"

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define HEAP_ZERO_MEMORY 0x00000008

extern "C"
{
PLATFORM_API HLOCAL LocalAlloc(UINT nDrapeaux, SIZE_T nOctets);
// Null on success, the block back on failure.
PLATFORM_API HLOCAL LocalFree(HLOCAL hBloc);
PLATFORM_API SIZE_T LocalSize(HLOCAL hBloc);
// A block resized; it may move only with LMEM_MOVEABLE (without it only shrinking succeeds).
// LMEM_ZEROINIT zeroes the added bytes. Null on failure, the block then unchanged.
PLATFORM_API HLOCAL LocalReAlloc(HLOCAL hBloc, SIZE_T nOctets, UINT nDrapeaux);

PLATFORM_API HANDLE GetProcessHeap();
PLATFORM_API LPVOID HeapAlloc(HANDLE hTas, DWORD nDrapeaux, SIZE_T nOctets);
PLATFORM_API LPVOID HeapReAlloc(HANDLE hTas, DWORD nDrapeaux, LPVOID pBloc, SIZE_T nOctets);
PLATFORM_API BOOL HeapFree(HANDLE hTas, DWORD nDrapeaux, LPVOID pBloc);
PLATFORM_API SIZE_T HeapSize(HANDLE hTas, DWORD nDrapeaux, LPCVOID pBloc);
}
