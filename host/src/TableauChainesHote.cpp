// The host's string arrays: its own table of five slots and its own memory, as a host that
// embeds such arrays in the records it fills would have them.
#include "host/ObjetsHote.h"

#include "host/Slots.h"

#include <cstdlib>
#include <cstring>

namespace hote
{
namespace
{
// Counts every call to AgranditJusqua, including calls that find enough room already and calls
// that fail; nAgrandissementsTableauxHote reads it back.
int gnAgrandissements = 0;

// Reads slot i of the element block, one pointer per slot, through memcpy so the block need not be
// aligned for pointers; i is not checked, so callers keep it below nNombre.
void* pSlot(const stTableauChaineVM* p, int32_t i)
{
    void* pTexte;
    std::memcpy(&pTexte, static_cast<const uint8_t*>(p->pElements) + i * sizeof(void*),
                sizeof(pTexte));
    return pTexte;
}

// Grows the block to n slots with realloc and zeroes only the new tail, so unused slots read as
// null; returns 1 when n already fits, and 0 when n exceeds 2^28 or realloc fails, leaving the old
// block and counts as they were. Example: capacity 3 and n 5 zero slots 3 and 4.
int32_t AgranditJusqua(stTableauChaineVM* p, int32_t n)
{
    ++gnAgrandissements;
    if (n <= p->nCapacite)
        return 1;
    if (n > (1 << 28))
        return 0;
    auto* pNouveaux = static_cast<uint8_t*>(std::realloc(p->pElements, size_t(n) * sizeof(void*)));
    if (pNouveaux == nullptr)
        return 0;
    std::memset(pNouveaux + size_t(p->nCapacite) * sizeof(void*), 0,
                size_t(n - p->nCapacite) * sizeof(void*));
    p->pElements = pNouveaux;
    p->nCapacite = n;
    return 1;
}

int32_t Agrandit(stTableauChaineVM* p)
{
    // Steps by nPas, or by one slot when nPas is zero or negative.
    return AgranditJusqua(p, p->nCapacite + (p->nPas > 0 ? p->nPas : 1));
}

// Releases each counted string, then the block, and resets both counts so the array can be filled
// again.
void Libere(stTableauChaineVM* p)
{
    for (int32_t i = 0; i < p->nNombre; ++i)
        LibereChaineHote(pSlot(p, i));
    std::free(p->pElements);
    p->pElements = nullptr;
    p->nNombre = 0;
    p->nCapacite = 0;
}

int32_t Init(stTableauChaineVM* p, int32_t nCapacite)
{
    // Empties first, so the previous strings are released before the new capacity is reserved.
    Libere(p);
    return AgranditJusqua(p, nCapacite);
}

void Detruit(stTableauChaineVM* p, uint32_t nDrapeaux)
{
    Libere(p);
    // Bit 0 of the flags also frees the structure itself, which pTableauChainesHote allocated with
    // calloc.
    if (nDrapeaux & 1)
        std::free(p);
}

// The order fixes the slot numbers: 0 destroys, 1 inits, 2 grows to a size, 3 grows by a step and
// 4 empties; DetruitTableauChainesHote calls slot 0.
void* const gtabSlots[] = {reinterpret_cast<void*>(&Detruit), reinterpret_cast<void*>(&Init),
                           reinterpret_cast<void*>(&AgranditJusqua),
                           reinterpret_cast<void*>(&Agrandit), reinterpret_cast<void*>(&Libere)};
} // namespace

stTableauChaineVM* pTableauChainesHote(int32_t nPas, const std::vector<std::u16string>& Textes)
{
    // calloc leaves the counts at zero and the block null, so the first AgranditJusqua is a plain
    // allocation.
    auto* p = static_cast<stTableauChaineVM*>(std::calloc(1, sizeof(stTableauChaineVM)));
    if (p == nullptr)
        return nullptr;
    p->pTable = gtabSlots;
    p->nPas = nPas;
    if (!AgranditJusqua(p, static_cast<int32_t>(Textes.size())))
    {
        std::free(p);
        return nullptr;
    }
    for (const auto& s : Textes)
    {
        void* pTexte = pChaineHote(s);
        std::memcpy(static_cast<uint8_t*>(p->pElements) + p->nNombre * sizeof(void*), &pTexte,
                    sizeof(pTexte));
        // The count is raised before the check, so a failed slot is still counted and Detruit
        // releases it together with the others.
        ++p->nNombre;
        // Only a non-empty text that yields null aborts, freeing everything built so far; a null
        // result for an empty text stays as a null slot.
        if (pTexte == nullptr && !s.empty())
        {
            Detruit(p, 1);
            return nullptr;
        }
    }
    return p;
}

bool bLitTableauChaines(const stTableauChaineVM* p, std::vector<std::u16string>& Textes)
{
    Textes.clear();
    // Rejects an out-of-range count before any slot is read.
    if (p->nNombre < 0 || p->nNombre > p->nCapacite)
        return false;
    for (int32_t i = 0; i < p->nNombre; ++i)
    {
        Textes.emplace_back();
        // Each slot is read from its address in the block as a VM string holder.
        if (!bLitChaineVM(static_cast<const uint8_t*>(p->pElements) + i * sizeof(void*),
                          Textes.back()))
            return false;
    }
    return true;
}

int nAgrandissementsTableauxHote()
{
    return gnAgrandissements;
}

void DetruitTableauChainesHote(stTableauChaineVM* p)
{
    // Goes through the table's slot 0 with flag 1, so the structure is freed along with its
    // strings.
    if (p != nullptr)
        nAppelleSlot<void>(p, 0, uint32_t{1});
}

} // namespace hote
