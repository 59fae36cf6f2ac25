// Calls by slot number, and the tables of the host's own objects: an object's first word points
// at its table of function pointers, slot N is entry N, the object is the first argument.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace hote
{

using PFN_SLOT = void (*)();

// Calls slot nSlot of an object another module made.
template <typename R, typename... A> R nAppelleSlot(void* pObjet, int nSlot, A... a)
{
    using PFN = R (*)(void*, A...);
    const PFN* pTable = *static_cast<const PFN* const*>(pObjet);
    return pTable[nSlot](pObjet, a...);
}

// Every object the host hands out: its table, and the interface name for the trace of slots
// nobody should call.
struct stObjetHote
{
    const PFN_SLOT* pTable;
    const char* pszInterface;
};

// Records a call of a slot the host does not answer; answers 0.
void SignaleSlotInattendu(const stObjetHote* pObjet, int nSlot);

template <size_t N> uintptr_t nSlotInattendu(stObjetHote* pObjet)
{
    SignaleSlotInattendu(pObjet, static_cast<int>(N));
    return 0;
}

template <typename F> PFN_SLOT pfnSlot(F pfn)
{
    return reinterpret_cast<PFN_SLOT>(pfn);
}

// A table of NB slots whose unanswered slots trap; the answered ones are set by the caller.
template <size_t NB> class CTableSlots
{
public:
    CTableSlots() : m_tab(__tabPieges(std::make_index_sequence<NB>())) {}
    CTableSlots& Pose(int nSlot, PFN_SLOT pfn)
    {
        m_tab[static_cast<size_t>(nSlot)] = pfn;
        return *this;
    }
    const PFN_SLOT* pGet() const { return m_tab.data(); }

private:
    template <size_t... N> static std::array<PFN_SLOT, NB> __tabPieges(std::index_sequence<N...>)
    {
        return {pfnSlot(&nSlotInattendu<N>)...};
    }

    std::array<PFN_SLOT, NB> m_tab;
};

} // namespace hote
