// The SIM manager of the phone module, in the library "CELLCORE.DLL": the phonebooks of the card.
// Callers bind it by name, so that they load on devices without a phone module.
#pragma once

#include "platform/Types.h"

#include <cstddef>

using HSIM = struct stSessionSIM*;

// Phonebooks (storage locations).
#define SIM_PBSTORAGE_EMERGENCY 0x00000001
#define SIM_PBSTORAGE_FIXEDDIALING 0x00000002
#define SIM_PBSTORAGE_LASTDIALING 0x00000004
#define SIM_PBSTORAGE_OWNNUMBERS 0x00000008
#define SIM_PBSTORAGE_SIM 0x00000010

// The slot a write names to take the first free one.
#define SIM_PBINDEX_FIRSTAVAILABLE 0xFFFFFFFFu

// Fields present in an entry.
#define SIM_PARAM_PBE_ADDRESS 0x00000001
#define SIM_PARAM_PBE_ADDRESS_TYPE 0x00000002
#define SIM_PARAM_PBE_NUMPLAN 0x00000004
#define SIM_PARAM_PBE_TEXT 0x00000008
#define SIM_PARAM_PBE_ALL 0x0000000F

#define SIM_ADDRTYPE_UNKNOWN 0
#define SIM_ADDRTYPE_INTERNATIONAL 1
#define SIM_NUMPLAN_UNKNOWN 0

#define MAX_LENGTH_ADDRESS 256
#define MAX_LENGTH_PHONEBOOKENTRYTEXT 256

// Failure codes of the SIM manager used here.
#define SIM_E_SIMFAILURE (static_cast<HRESULT>(0x88000201))
#define SIM_E_MEMORYFULL (static_cast<HRESULT>(0x88000340))
#define SIM_E_INVALIDINDEX (static_cast<HRESULT>(0x88000341))
#define SIM_E_NOTFOUND (static_cast<HRESULT>(0x88000342))
#define SIM_E_EMPTYINDEX (static_cast<HRESULT>(0x88000345))
#define SIM_E_NOSIM (static_cast<HRESULT>(0x88000064))
#define SIM_E_BADPARAM (static_cast<HRESULT>(0x88000068))

struct SIMPHONEBOOKENTRY
{
    DWORD cbSize; // sizeof(SIMPHONEBOOKENTRY)
    DWORD dwParams;
    WCHAR lpszAddress[MAX_LENGTH_ADDRESS];
    DWORD dwAddressType;
    DWORD dwNumPlan;
    WCHAR lpszText[MAX_LENGTH_PHONEBOOKENTRYTEXT];
};
static_assert(sizeof(SIMPHONEBOOKENTRY) == 1040);
static_assert(offsetof(SIMPHONEBOOKENTRY, lpszText) == 528);

extern "C"
{
// A session with the card in *phSim. Without a card: SIM_E_NOSIM. The flags, callback and
// parameter are accepted and not used (no notifications).
PLATFORM_API HRESULT SimInitialize(DWORD nDrapeaux, void* pfnRappel, DWORD nParametre, HSIM* phSim);
// Ends a session; E_INVALIDARG for a handle that names none.
PLATFORM_API HRESULT SimDeinitialize(HSIM hSim);
// Used and total slots of a phonebook; E_INVALIDARG for a bad handle, pointer or phonebook.
PLATFORM_API HRESULT SimGetPhonebookStatus(HSIM hSim, DWORD nRepertoire, LPDWORD pnUtilises,
                                           LPDWORD pnTotal);
// The entry at a slot (1 to total): SIM_E_EMPTYINDEX when the slot is free, SIM_E_INVALIDINDEX
// outside the phonebook, E_INVALIDARG for a bad handle, phonebook or entry size.
PLATFORM_API HRESULT SimReadPhonebookEntry(HSIM hSim, DWORD nRepertoire, DWORD nSlot,
                                           SIMPHONEBOOKENTRY* pEntree);
// Stores the entry at a slot, or at the first free one for SIM_PBINDEX_FIRSTAVAILABLE
// (SIM_E_MEMORYFULL when none is); texts are cut to their fields; errors as for the read.
PLATFORM_API HRESULT SimWritePhonebookEntry(HSIM hSim, DWORD nRepertoire, DWORD nSlot,
                                            const SIMPHONEBOOKENTRY* pEntree);
// Frees a slot (a free slot stays free); errors as for the read.
PLATFORM_API HRESULT SimDeletePhonebookEntry(HSIM hSim, DWORD nRepertoire, DWORD nSlot);
}
