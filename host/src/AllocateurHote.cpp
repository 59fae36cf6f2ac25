// The host's string allocators (GeneralParam 2008): plain heap blocks with the shared header, no
// size classes and no caches.
#include "host/ObjetsHote.h"
#include "host/Slots.h"
#include "host/VMHote.h"

#include <cstdlib>
#include <cstring>

namespace hote
{

namespace
{
constexpr uint32_t LONGUEUR_MAX = 0x7fffff00u;
// Two zero bytes after the capacity, and two spare ones.
constexpr size_t MARGE_FIN = 4;

uint8_t* pBlocDe(void* pTexte)
{
    return static_cast<uint8_t*>(pTexte) - sizeof(stEnteteChaineVM);
}

stEnteteChaineVM* pEnteteDe(void* pTexte)
{
    return reinterpret_cast<stEnteteChaineVM*>(pBlocDe(pTexte));
}

void* pLitDetenteur(const void* pDetenteur)
{
    uintptr_t n = 0;
    const auto* p = static_cast<const uint8_t*>(pDetenteur);
    for (size_t i = 0; i < sizeof(n); ++i)
        n |= static_cast<uintptr_t>(p[i]) << (8 * i);
    return reinterpret_cast<void*>(n);
}

void EcritDetenteur(void* pDetenteur, const void* pTexte)
{
    const auto n = reinterpret_cast<uintptr_t>(pTexte);
    auto* p = static_cast<uint8_t*>(pDetenteur);
    for (size_t i = 0; i < sizeof(n); ++i)
        p[i] = static_cast<uint8_t>(n >> (8 * i));
}

void MarqueFin(void* pTexte, uint32_t nCapacite)
{
    std::memset(static_cast<uint8_t*>(pTexte) + nCapacite, 0, 2);
}

void* pPrendBloc(stObjetHote*, uint32_t)
{
    return nullptr;
}

int32_t bRendBloc(stObjetHote*, void*)
{
    return 0;
}

void VideCache(stObjetHote*) {}

// Host allocators belong to the host: a component destroying one is a fault, reported.
stObjetHote* Detruit(stObjetHote* pObjet, uint32_t nDrapeaux)
{
    CVMHote& VM = CVMHote::Instance();
    ++VM.Compteurs().nAllocateurDetruit;
    VM.Journalise("host allocator destroyed by a component (flags " + std::to_string(nDrapeaux) +
                  ")");
    return pObjet;
}

int32_t nUn(stObjetHote*)
{
    return 1;
}

int32_t nAlloue(stObjetHote* pObjet, void* pDetenteur, uint32_t nTaille)
{
    if (pDetenteur == nullptr || nTaille >= LONGUEUR_MAX)
        return STATUT_MEMOIRE;
    auto* pBloc =
        static_cast<uint8_t*>(std::malloc(sizeof(stEnteteChaineVM) + nTaille + MARGE_FIN));
    if (pBloc == nullptr)
        return STATUT_MEMOIRE;
    const stEnteteChaineVM Entete{pObjet, 0, 1, nTaille, 0};
    std::memcpy(pBloc, &Entete, sizeof(Entete));
    void* pTexte = pBloc + sizeof(stEnteteChaineVM);
    std::memset(pTexte, 0, 2);
    MarqueFin(pTexte, nTaille);
    EcritDetenteur(pDetenteur, pTexte);
    ++CVMHote::Instance().Compteurs().nBlocsChaines;
    return STATUT_OK;
}

int32_t nRealloue(stObjetHote*, void* pDetenteur, uint32_t nTaille)
{
    if (pDetenteur == nullptr || nTaille >= LONGUEUR_MAX)
        return STATUT_MEMOIRE;
    void* pTexte = pLitDetenteur(pDetenteur);
    if (pTexte == nullptr)
        return STATUT_MEMOIRE;
    if (nTaille <= pEnteteDe(pTexte)->nCapacite)
        return STATUT_OK;
    auto* pBloc = static_cast<uint8_t*>(
        std::realloc(pBlocDe(pTexte), sizeof(stEnteteChaineVM) + nTaille + MARGE_FIN));
    if (pBloc == nullptr)
        return STATUT_MEMOIRE;
    pTexte = pBloc + sizeof(stEnteteChaineVM);
    pEnteteDe(pTexte)->nCapacite = nTaille;
    MarqueFin(pTexte, nTaille);
    EcritDetenteur(pDetenteur, pTexte);
    return STATUT_OK;
}

// Slots 7 (a block nobody refers to) and 8 (its memory back) are the same here: the host keeps
// no free list.
void LibereBloc(stObjetHote*, void* pTexte)
{
    if (pTexte == nullptr)
        return;
    std::free(pBlocDe(pTexte));
    --CVMHote::Instance().Compteurs().nBlocsChaines;
}

const PFN_SLOT* pTableAllocateur()
{
    static const CTableSlots<NB_SLOTS_ALLOCATEUR> Table = [] {
        CTableSlots<NB_SLOTS_ALLOCATEUR> t;
        t.Pose(0, pfnSlot(&pPrendBloc))
            .Pose(1, pfnSlot(&bRendBloc))
            .Pose(2, pfnSlot(&VideCache))
            .Pose(3, pfnSlot(&Detruit))
            .Pose(4, pfnSlot(&nUn))
            .Pose(5, pfnSlot(&nAlloue))
            .Pose(6, pfnSlot(&nRealloue))
            .Pose(7, pfnSlot(&LibereBloc))
            .Pose(8, pfnSlot(&LibereBloc));
        return t;
    }();
    return Table.pGet();
}
} // namespace

void* pAllocateurHote(int nIndex)
{
    static stObjetHote tabAllocateurs[2] = {{pTableAllocateur(), "host allocator 1"},
                                            {pTableAllocateur(), "host allocator 2"}};
    return &tabAllocateurs[nIndex != 0 ? 1 : 0];
}

bool bLitChaineVM(const void* pDetenteur, std::u16string& sTexte)
{
    sTexte.clear();
    void* pTexte = pLitDetenteur(pDetenteur);
    if (pTexte == nullptr)
        return true;
    stEnteteChaineVM Entete;
    std::memcpy(&Entete, pBlocDe(pTexte), sizeof(Entete));
    if (Entete.nLongueur >= LONGUEUR_MAX || Entete.nLongueur > Entete.nCapacite / 2)
        return false;
    sTexte.resize(Entete.nLongueur);
    std::memcpy(sTexte.data(), pTexte, Entete.nLongueur * sizeof(char16_t));
    return true;
}

} // namespace hote
