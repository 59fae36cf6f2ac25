// Test module that the system loader cannot unmap: it defines a symbol unique across the process.
// Loaded again after FreeLibrary, it runs no static initialiser, yet must be attached again.
#include "platform/Module.h"

namespace
{
BOOL Entree(HINSTANCE, DWORD nRaison, LPVOID)
{
    if (nRaison == DLL_PROCESS_ATTACH)
        OutputDebugStringW(u"ModuleResident attach");
    else if (nRaison == DLL_PROCESS_DETACH)
        OutputDebugStringW(u"ModuleResident detach");
    return TRUE;
}

const struct stInitialisation
{
    stInitialisation() { DeclareEntreeModule(Entree); }
} gInitialisation;
} // namespace

struct __attribute__((visibility("default"))) stResident
{
    static inline int nValeur = 1;
};

extern "C" __attribute__((visibility("default"))) int ModuleResidentValeur()
{
    return ++stResident::nValeur;
}
