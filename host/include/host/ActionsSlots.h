// What the slots of a service object do, as a script's output names them beside their numbers.
#pragma once

#include <cstdint>

namespace hote
{

// What slot nSlot of the service object pQueryProxy(nProxy) made does ("send an e-mail"); null
// for a service or slot the host has no name for.
const char* pszActionSlot(int32_t nProxy, int32_t nSlot);

} // namespace hote
