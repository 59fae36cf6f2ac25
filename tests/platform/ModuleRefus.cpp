// Test module whose entry refuses to attach.
#include "platform/Module.h"

namespace
{
BOOL Entree(HINSTANCE, DWORD nRaison, LPVOID)
{
    OutputDebugStringW(nRaison == DLL_PROCESS_ATTACH ? u"ModuleRefus attach"
                                                     : u"ModuleRefus detach");
    return nRaison != DLL_PROCESS_ATTACH;
}

struct stInitialisation
{
    stInitialisation() { DeclareEntreeModule(Entree); }
} gInitialisation;
} // namespace
