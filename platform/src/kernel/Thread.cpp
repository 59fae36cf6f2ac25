// Thread-local slots: one process-wide table of allocated indexes, one value array per thread
// (in the thread's data block). Critical sections: a recursive mutex built in the caller's storage.
#include "platform/Thread.h"

#include "DonneesFil.h"
#include "platform/Error.h"

#include <atomic>
#include <mutex>
#include <new>

namespace
{
std::atomic<bool> gtabSlotPris[TLS_MINIMUM_AVAILABLE];
// Each allocation of a slot starts a new generation, so that a value a thread stored under an
// earlier owner of the index reads as null.
std::atomic<uint32_t> gtabGeneration[TLS_MINIMUM_AVAILABLE];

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
    const stDonneesFil* pDonnees = PlatformDonneesFilLues();
    if (pDonnees == nullptr)
        return nullptr;
    const stValeurTls& Valeur = pDonnees->tabValeursTls[nIndex];
    return Valeur.nGeneration == gtabGeneration[nIndex].load() ? Valeur.pValeur : nullptr;
}

BOOL TlsSetValue(DWORD nIndex, LPVOID pValeur)
{
    if (!bIndexValide(nIndex))
        return FALSE;
    PlatformDonneesFil().tabValeursTls[nIndex] = {pValeur, gtabGeneration[nIndex].load()};
    return TRUE;
}

namespace
{
static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::abEspace));
static_assert(alignof(std::recursive_mutex) <= alignof(CRITICAL_SECTION));

std::recursive_mutex& Verrou(LPCRITICAL_SECTION pSection)
{
    return *std::launder(reinterpret_cast<std::recursive_mutex*>(pSection->abEspace));
}
} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION pSection)
{
    new (pSection->abEspace) std::recursive_mutex();
}

void DeleteCriticalSection(LPCRITICAL_SECTION pSection)
{
    Verrou(pSection).~recursive_mutex();
}

void EnterCriticalSection(LPCRITICAL_SECTION pSection)
{
    Verrou(pSection).lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION pSection)
{
    Verrou(pSection).unlock();
}
