// Calls into another component module, through the entry points every component exports.
#include "runtime/frame/AutresModules.h"

#include "runtime/frame/ExportsComposante.h"
#include "runtime/frame/ModuleComposante.h"

#include <platform/Module.h>

namespace
{
using PFN_INIT_CONVERSION = int32_t (*)(HMODULE hModuleVM, int32_t a, int32_t b);
using PFN_EXECUTION = int32_t (*)(int32_t nCode, void* pBloc);

// Looks up the other module's "Execution" export; null when that module has none.
PFN_EXECUTION pfnExecutionDe(HMODULE hAutre)
{
    return reinterpret_cast<PFN_EXECUTION>(GetProcAddress(hAutre, "Execution"));
}
} // namespace

// Hands this module's VM handle and conversion pair, as bInitQKConvFromVM stored them, to the
// other module; a module without that export answers 1.
int32_t nTransmetConversion(HMODULE hAutre)
{
    const auto pfnInit =
        reinterpret_cast<PFN_INIT_CONVERSION>(GetProcAddress(hAutre, "bInitQKConvFromVM"));
    if (pfnInit == nullptr)
        return 1;
    return pfnInit(gstModule.hModuleVM, gstModule.nConversionA, gstModule.nConversionB);
}

int32_t nDemarreServicesAutre(HMODULE hAutre)
{
    const PFN_EXECUTION pfnExecution = pfnExecutionDe(hAutre);
    // A missing export answers 1, the same value a successful start of host services returns.
    if (pfnExecution == nullptr)
        return 1;
    stBlocServicesHote Bloc = {16, nullptr, 4, 0};
    return pfnExecution(EXECUTION_SERVICES_HOTE, &Bloc);
}

int32_t nArreteServicesAutre(HMODULE hAutre)
{
    const PFN_EXECUTION pfnExecution = pfnExecutionDe(hAutre);
    // Here a missing export answers 0, unlike the start above.
    if (pfnExecution == nullptr)
        return 0;
    return pfnExecution(EXECUTION_FIN_SERVICES, nullptr);
}
