// Module-wide state of a component library and its attach and detach, in their fixed order.
#include "runtime/frame/ModuleComposante.h"

#include "runtime/base/Memoire.h"
#include "runtime/frame/CXServicesHote.h"
#include "runtime/frame/ProfilComposante.h"
#include "runtime/strings/CXAllocateurChaine.h"

stModuleComposante gstModule;

BOOL bAttacheModule(HINSTANCE hModule)
{
    // Component globals first, then the resource globals, then the allocator: strings made by
    // the attach work of a component need the allocator, which needs nothing else.
    gstModule.nLangueComposante = 0;
    LibereMemoire(gstModule.pszTexteHote);
    gstModule.pszTexteHote = nullptr;

    gstModule.hModule = hModule;
    gstModule.nLangueModule = 0;
    gstModule.bAttache = true;

    // An allocator that cannot be made leaves the module without one; the attach still succeeds.
    bInitAllocateurChaine();

    if (gstProfilComposante.pfnAttache != nullptr)
        gstProfilComposante.pfnAttache();
    return TRUE;
}

void DetacheModule()
{
    // Only a bound object that the host never released tells the host; any object left over is
    // freed all the same, since the module's memory goes with it.
    CXServicesHote* pServices = gstModule.pServicesHote;
    if (pServices != nullptr && gstProfilComposante.bPrevientDetache && pServices->bEstLie())
        pServices->pfnGetExecution()(EXECUTION_VM_DETACHE, 0);
    DetruitServicesHote();
    TermAllocateurChaine();
    LibereMemoire(gstModule.pszTexteHote);
    gstModule.pszTexteHote = nullptr;
    gstModule.bAttache = false;
    if (gstProfilComposante.pfnDetache != nullptr)
        gstProfilComposante.pfnDetache();
}

void DetruitServicesHote()
{
    delete gstModule.pServicesHote;
    gstModule.pServicesHote = nullptr;
    gstModule.nUtilisateursServices = 0;
    // A later binding without a host module must find the defaults, not this host's objects.
    gstModule.ValeursHote = stValeursHote();
}
