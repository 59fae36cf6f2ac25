// Test module: reports its static initialisation, attach, detach and static destruction through
// the debug output, so the loader's order shows in the trace.
#include "platform/Module.h"

namespace
{
HINSTANCE ghInstance = nullptr;

BOOL Entree(HINSTANCE hModule, DWORD nRaison, LPVOID)
{
    if (nRaison == DLL_PROCESS_ATTACH)
    {
        ghInstance = hModule;
        OutputDebugStringW(u"ModuleEssai attach");
    }
    else if (nRaison == DLL_PROCESS_DETACH)
    {
        OutputDebugStringW(u"ModuleEssai detach");
    }
    return TRUE;
}

struct stInitialisation
{
    stInitialisation()
    {
        OutputDebugStringW(u"ModuleEssai init");
        DeclareEntreeModule(Entree);
    }
    ~stInitialisation() { OutputDebugStringW(u"ModuleEssai fini"); }
} gInitialisation;
} // namespace

// The handle the entry received, for the test to compare with LoadLibraryW's answer.
extern "C" __attribute__((visibility("default"))) HINSTANCE ModuleEssaiInstance()
{
    return ghInstance;
}
