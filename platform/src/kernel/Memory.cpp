// Local memory and the process heap over malloc, failing where a test armed a memory fault.
#include "platform/Memory.h"
#include "Interne.h"
#include "platform/Error.h"
#include "platform/Testing.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
// Each block carries its size in front so LocalSize and HeapSize can answer; the header keeps the
// block as aligned as malloc's.
struct alignas(std::max_align_t) stEnTeteBloc
{
    SIZE_T nOctets;
};

// A 32-bit device never hands out a block of 2 GiB, and refusing earlier keeps absurd sizes away
// from malloc (the sanitizers treat those as faults rather than failures).
constexpr SIZE_T gnOctetsMax = 0x7FFFFFFF;

// Counts for the tests, one pair per thread that allocates, summed when asked: a locked
// increment at every allocation would cost more than the allocation. Each thread alone writes its
// own pair; a block freed on another thread lowers that thread's count, so only the sum means
// something. Pairs outlive their thread (the counts stay in the sums) and are never freed.
struct stCompteurs
{
    std::atomic<unsigned long> nAllocations{0};
    std::atomic<unsigned long> nBlocsVivants{0};
    stCompteurs* pSuivant = nullptr;
};
std::atomic<stCompteurs*> gpCompteurs{nullptr};

[[gnu::tls_model("initial-exec")]] thread_local stCompteurs* tpCompteurs = nullptr;

// A thread's first allocation makes its pair, out of line: the check before it is on every
// allocation.
[[gnu::noinline]] stCompteurs& NouveauxCompteurs()
{
    auto* pCompteurs = new stCompteurs;
    pCompteurs->pSuivant = gpCompteurs.load();
    while (!gpCompteurs.compare_exchange_weak(pCompteurs->pSuivant, pCompteurs))
    {
    }
    tpCompteurs = pCompteurs;
    return *pCompteurs;
}

stCompteurs& CompteursDuFil()
{
    stCompteurs* pCompteurs = tpCompteurs;
    return pCompteurs != nullptr ? *pCompteurs : NouveauxCompteurs();
}

// Only this thread writes the count: a plain read and write, no lock.
void Ajoute(std::atomic<unsigned long>& n, unsigned long nDelta)
{
    n.store(n.load(std::memory_order_relaxed) + nDelta, std::memory_order_relaxed);
}

unsigned long nSomme(std::atomic<unsigned long> stCompteurs::*pnCompte)
{
    unsigned long nTotal = 0;
    for (stCompteurs* p = gpCompteurs.load(); p != nullptr; p = p->pSuivant)
        nTotal += (p->*pnCompte).load(std::memory_order_relaxed);
    return nTotal;
}

// Its address is the process heap's handle.
char gcTasProcessus;

stEnTeteBloc* EnTete(LPCVOID pBloc)
{
    return const_cast<stEnTeteBloc*>(static_cast<const stEnTeteBloc*>(pBloc)) - 1;
}

void* Echec(DWORD nErreur)
{
    SetLastError(nErreur);
    return nullptr;
}

void* Alloue(SIZE_T nOctets, bool bZero)
{
    if (nOctets > gnOctetsMax)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (PlatformPanne(PANNE_MEMOIRE))
    {
        return nullptr;
    }
    const SIZE_T nTotal = sizeof(stEnTeteBloc) + nOctets;
    void* p = bZero ? std::calloc(1, nTotal) : std::malloc(nTotal);
    if (p == nullptr)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY);
    }
    auto* pEnTete = static_cast<stEnTeteBloc*>(p);
    pEnTete->nOctets = nOctets;
    stCompteurs& Compteurs = CompteursDuFil();
    Ajoute(Compteurs.nAllocations, 1);
    Ajoute(Compteurs.nBlocsVivants, 1);
    return pEnTete + 1;
}

bool EstTasProcessus(HANDLE hTas)
{
    return hTas == &gcTasProcessus;
}

void* Realloue(void* pBloc, SIZE_T nOctets, bool bZero)
{
    if (pBloc == nullptr)
    {
        return Echec(ERROR_INVALID_PARAMETER);
    }
    if (nOctets > gnOctetsMax)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (PlatformPanne(PANNE_MEMOIRE))
    {
        return nullptr;
    }
    const SIZE_T nAncien = EnTete(pBloc)->nOctets;
    void* p = std::realloc(EnTete(pBloc), sizeof(stEnTeteBloc) + nOctets);
    if (p == nullptr)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY);
    }
    auto* pEnTete = static_cast<stEnTeteBloc*>(p);
    pEnTete->nOctets = nOctets;
    if (bZero && nOctets > nAncien)
    {
        std::memset(reinterpret_cast<char*>(pEnTete + 1) + nAncien, 0, nOctets - nAncien);
    }
    Ajoute(CompteursDuFil().nAllocations, 1);
    return pEnTete + 1;
}
} // namespace

HLOCAL LocalAlloc(UINT nDrapeaux, SIZE_T nOctets)
{
    return Alloue(nOctets, (nDrapeaux & LMEM_ZEROINIT) != 0);
}

HLOCAL LocalFree(HLOCAL hBloc)
{
    if (hBloc != nullptr)
    {
        std::free(EnTete(hBloc));
        Ajoute(CompteursDuFil().nBlocsVivants, static_cast<unsigned long>(-1));
    }
    return nullptr;
}

SIZE_T LocalSize(HLOCAL hBloc)
{
    return hBloc == nullptr ? 0 : EnTete(hBloc)->nOctets;
}

HANDLE GetProcessHeap()
{
    return &gcTasProcessus;
}

LPVOID HeapAlloc(HANDLE hTas, DWORD nDrapeaux, SIZE_T nOctets)
{
    if (!EstTasProcessus(hTas))
    {
        return Echec(ERROR_INVALID_HANDLE);
    }
    return Alloue(nOctets, (nDrapeaux & HEAP_ZERO_MEMORY) != 0);
}

LPVOID HeapReAlloc(HANDLE hTas, DWORD nDrapeaux, LPVOID pBloc, SIZE_T nOctets)
{
    if (!EstTasProcessus(hTas))
    {
        return Echec(ERROR_INVALID_HANDLE);
    }
    return Realloue(pBloc, nOctets, (nDrapeaux & HEAP_ZERO_MEMORY) != 0);
}

HLOCAL LocalReAlloc(HLOCAL hBloc, SIZE_T nOctets, UINT nDrapeaux)
{
    if (hBloc != nullptr && (nDrapeaux & LMEM_MOVEABLE) == 0 && nOctets > LocalSize(hBloc))
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY);
    }
    return Realloue(hBloc, nOctets, (nDrapeaux & LMEM_ZEROINIT) != 0);
}

BOOL HeapFree(HANDLE hTas, DWORD, LPVOID pBloc)
{
    if (!EstTasProcessus(hTas))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    LocalFree(pBloc);
    return TRUE;
}

SIZE_T HeapSize(HANDLE hTas, DWORD, LPCVOID pBloc)
{
    if (!EstTasProcessus(hTas) || pBloc == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<SIZE_T>(-1);
    }
    return EnTete(pBloc)->nOctets;
}

unsigned long PlatformNombreAllocations()
{
    return nSomme(&stCompteurs::nAllocations);
}

unsigned long PlatformBlocsVivants()
{
    return nSomme(&stCompteurs::nBlocsVivants);
}
