// Last error of each thread, as the device keeps it.
#include "platform/Error.h"

namespace
{
thread_local DWORD gnDerniereErreur = ERROR_SUCCESS;
}

DWORD GetLastError()
{
    return gnDerniereErreur;
}

void SetLastError(DWORD nErreur)
{
    gnDerniereErreur = nErreur;
}
