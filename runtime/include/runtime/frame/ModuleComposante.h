// Module-wide state of a component library, one set per library, shared by all its objects.
#pragma once

#include "runtime/frame/HoteVM.h"
#include "runtime/frame/MessagesModule.h"

#include <platform/Types.h>

#include <cstdint>

class CXServicesHote;
class IXFabriqueHote;
class IXJeuCaracteres;
class IXServiceHote;
struct stTablesCaracteres;

// Host values read by the services object, with their defaults before binding.
struct stValeursHote
{
    uintptr_t n1 = 6;
    uintptr_t n5 = 6;
    uintptr_t n2 = 12;
    const char16_t* pszProduit = u"Orvane";
    uintptr_t n4 = 0;
    IXFabriqueHote* pFabriqueHote = nullptr;
    IXServiceHote* pServiceHote = nullptr;
    uintptr_t n8 = 14;
};

struct stModuleComposante
{
    HINSTANCE hModule = nullptr;
    bool bAttache = false;
    int32_t nLangueModule = 0;        // CommandeComposante 0; 0 French, 1 English
    int32_t nLangueComposante = 0;    // component slot 19; 0 French, anything else English
    char16_t* pszTexteHote = nullptr; // text kept from slot 19

    // Conversion binding (bInitQKConvFromVM).
    HMODULE hModuleVM = nullptr;
    int32_t nConversionA = 0;
    int32_t nConversionB = 0;
    PFN_CONVERSION_DEPASSEMENT pfnConversionDepassement = nullptr;
    PFN_CONVERSION_DEPASSEMENT_EX pfnConversionDepassementEx = nullptr;
    PFN_FIN_CONVERSION pfnFinConversion = nullptr;
    IXFabriqueNumerique* pFabriqueNumerique = nullptr;

    // Host services (Execution 3985 / 4875).
    CXServicesHote* pServicesHote = nullptr;
    int32_t nUtilisateursServices = 0;
    stValeursHote ValeursHote;

    // Per-thread string allocators of the host (GeneralParam 2005 / 2006).
    uint32_t nIndexTlsAllocateurs = 0;
    bool bIndexTlsDonne = false;
    const volatile int32_t* pnInterrupteurAllocateurs = nullptr;

    // Host character set (Execution 4876 / 4877, slot 25).
    int32_t nJeuCaracteres = 0;
    const stTablesCaracteres* pTablesCaracteres = nullptr;
    IXJeuCaracteres* pJeuCaracteres = nullptr;

    PFN_MESSAGE_HOTE pfnMessageHote = nullptr; // CommandeComposante 2
};

extern stModuleComposante gstModule;

// Language index the module's texts are read in: 0 French, 1 English.
inline int32_t nIndexLangueModule()
{
    return gstModule.nLangueModule == 0 ? 0 : 1;
}
inline int32_t nIndexLangueComposante()
{
    return gstModule.nLangueComposante == 0 ? 0 : 1;
}

// Destroys the host-services object, back to no users and the default host values.
void DetruitServicesHote();

// Module attach and detach, in their fixed order.
BOOL bAttacheModule(HINSTANCE hModule);
void DetacheModule();
