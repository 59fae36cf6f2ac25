// Drawing objects by handle: slot and generation, so a stale or made-up one is never followed.
#include "GdiInterne.h"
#include "platform/Error.h"

#include <cstdint>
#include <memory>

static_assert(sizeof(uintptr_t) == 8, "a handle holds a 32-bit slot and a 32-bit generation");

namespace
{
struct stCase
{
    uint32_t nGeneration = 1;
    std::unique_ptr<ObjetGdi> pObjet;
};

// The device's drawing heap is small; a leak shows here as it would there.
constexpr size_t gnCasesMax = size_t{1} << 20;

// Never destroyed: a module's static destructor may still free its objects at process exit.
std::vector<stCase>& Cases()
{
    static auto* pCases = new std::vector<stCase>;
    return *pCases;
}
std::vector<uint32_t>& CasesLibres()
{
    static auto* pLibres = new std::vector<uint32_t>;
    return *pLibres;
}

stCase* Case(HGDIOBJ hObjet)
{
    const uintptr_t nHandle = reinterpret_cast<uintptr_t>(hObjet);
    // A null low half wraps to a slot past any table.
    const uintptr_t nCase = (nHandle & 0xFFFFFFFFu) - 1;
    std::vector<stCase>& cases = Cases();
    if (nCase >= cases.size() || cases[nCase].nGeneration != nHandle >> 32 ||
        cases[nCase].pObjet == nullptr)
    {
        return nullptr;
    }
    return &cases[nCase];
}
} // namespace

std::recursive_mutex& PlatformVerrouObjets()
{
    static auto* pVerrou = new std::recursive_mutex;
    return *pVerrou;
}

HGDIOBJ PlatformAjouteObjet(ObjetGdi&& objet)
{
    std::lock_guard verrou(PlatformVerrouObjets());
    try
    {
        std::vector<stCase>& cases = Cases();
        std::vector<uint32_t>& libres = CasesLibres();
        auto pObjet = std::make_unique<ObjetGdi>(std::move(objet));
        if (libres.empty())
        {
            if (cases.size() >= gnCasesMax)
            {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            // Room for the slot's return to the free list, so that retiring never allocates.
            libres.reserve(cases.size() + 1);
            cases.emplace_back();
            libres.push_back(static_cast<uint32_t>(cases.size() - 1));
        }
        const uint32_t nCase = libres.back();
        libres.pop_back();
        cases[nCase].pObjet = std::move(pObjet);
        return reinterpret_cast<HGDIOBJ>(uintptr_t{cases[nCase].nGeneration} << 32 |
                                         (uintptr_t{nCase} + 1));
    }
    catch (...)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

ObjetGdi* PlatformObjet(HGDIOBJ hObjet)
{
    std::lock_guard verrou(PlatformVerrouObjets());
    stCase* pCase = Case(hObjet);
    return pCase != nullptr ? pCase->pObjet.get() : nullptr;
}

void PlatformRetireObjet(HGDIOBJ hObjet)
{
    std::lock_guard verrou(PlatformVerrouObjets());
    stCase* pCase = Case(hObjet);
    if (pCase == nullptr)
    {
        return;
    }
    pCase->pObjet.reset();
    pCase->nGeneration = pCase->nGeneration == UINT32_MAX ? 1 : pCase->nGeneration + 1;
    CasesLibres().push_back(static_cast<uint32_t>(pCase - Cases().data()));
}
