// Programs the device starts on a system event. Registrations persist in the registry.
#pragma once

#include "platform/Types.h"

#define NOTIFICATION_EVENT_NONE 0
#define NOTIFICATION_EVENT_SYNC_END 2
#define NOTIFICATION_EVENT_WAKEUP 11
// Events are numbered below this.
#define NOTIFICATION_EVENT_LIMITE 32

extern "C"
{
// Registers the program (its text as given) for an event; NOTIFICATION_EVENT_NONE removes every
// registration of the program. FALSE with ERROR_INVALID_PARAMETER for a null or empty program or
// an unknown event, or with the registry's error.
PLATFORM_API BOOL CeRunAppAtEvent(LPCWSTR pszProgramme, LONG nEvenement);
}
