// Last error of each thread, as the device keeps it.
#include "platform/Error.h"

namespace
{
// In the threads' initial block beside the thread data's address: set by nearly every call.
[[gnu::tls_model("initial-exec")]] thread_local DWORD gnDerniereErreur = ERROR_SUCCESS;
} // namespace

DWORD GetLastError()
{
    return gnDerniereErreur;
}

void SetLastError(DWORD nErreur)
{
    gnDerniereErreur = nErreur;
}
