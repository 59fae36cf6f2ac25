// Thread-local slots: one process-wide table of allocated indexes, one value array per thread.
#include "platform/Thread.h"

#include "platform/Error.h"

#include <atomic>

namespace
{
std::atomic<bool> gtabSlotPris[TLS_MINIMUM_AVAILABLE];
// Each allocation of a slot starts a new generation, so that a value a thread stored under an
// earlier owner of the index reads as null.
std::atomic<uint32_t> gtabGeneration[TLS_MINIMUM_AVAILABLE];

struct stValeurTls
{
    LPVOID pValeur;
    uint32_t nGeneration;
};
thread_local stValeurTls gtabValeurs[TLS_MINIMUM_AVAILABLE];

bool bIndexValide(DWORD nIndex)
{
    if (nIndex < TLS_MINIMUM_AVAILABLE && gtabSlotPris[nIndex].load())
        return true;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}
} // namespace

DWORD TlsAlloc()
{
    for (DWORD n = 0; n < TLS_MINIMUM_AVAILABLE; ++n)
    {
        bool bLibre = false;
        if (gtabSlotPris[n].compare_exchange_strong(bLibre, true))
        {
            gtabGeneration[n].fetch_add(1);
            return n;
        }
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD nIndex)
{
    if (!bIndexValide(nIndex))
        return FALSE;
    gtabSlotPris[nIndex].store(false);
    return TRUE;
}

LPVOID TlsGetValue(DWORD nIndex)
{
    if (!bIndexValide(nIndex))
        return nullptr;
    SetLastError(ERROR_SUCCESS);
    const stValeurTls& Valeur = gtabValeurs[nIndex];
    return Valeur.nGeneration == gtabGeneration[nIndex].load() ? Valeur.pValeur : nullptr;
}

BOOL TlsSetValue(DWORD nIndex, LPVOID pValeur)
{
    if (!bIndexValide(nIndex))
        return FALSE;
    gtabValeurs[nIndex] = {pValeur, gtabGeneration[nIndex].load()};
    return TRUE;
}
