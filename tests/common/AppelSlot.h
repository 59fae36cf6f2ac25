// A call by slot number with the caller's own declaration, as the host makes it: the object's
// first word points at its table, slot N is entry N, the object is the first argument.
#pragma once

template <typename R, typename... A> R nSlot(void* pObjet, int nSlot, A... a)
{
    using PFN = R (*)(void*, A...);
    return reinterpret_cast<PFN const*>(*static_cast<void* const*>(pObjet))[nSlot](pObjet, a...);
}
