// The module's link to the host services: binding and the one reading of the host values.
#include "runtime/frame/CXServicesHote.h"

#include "runtime/frame/ModuleComposante.h"
#include "runtime/frame/ProfilComposante.h"

#include <platform/Module.h>

bool CXServicesHote::bLie(HMODULE hModuleVM)
{
    m_hModuleVM = hModuleVM;
    m_pfnExecution = reinterpret_cast<PFN_EXECUTION_VM>(GetProcAddress(hModuleVM, "Execution"));
    return m_pfnExecution != nullptr;
}

void CXServicesHote::LitValeursHote()
{
    // The host expects the values asked in exactly this order.
    const auto nValeur = [this](uintptr_t k) { return m_pfnExecution(EXECUTION_VM_VALEUR, k); };
    stValeursHote& Valeurs = gstModule.ValeursHote;
    Valeurs.n1 = nValeur(1);
    Valeurs.n5 = nValeur(5);
    Valeurs.n2 = nValeur(2);
    Valeurs.pszProduit = reinterpret_cast<const char16_t*>(nValeur(3));
    Valeurs.n4 = nValeur(4);
    Valeurs.pFabriqueHote = reinterpret_cast<IXFabriqueHote*>(nValeur(7));
    if (gstProfilComposante.bValeurHote9)
        Valeurs.pServiceHote = reinterpret_cast<IXServiceHote*>(nValeur(9));
    const uint32_t n8 = static_cast<uint32_t>(nValeur(8));
    if (n8 > static_cast<uint32_t>(Valeurs.n8))
        Valeurs.n8 = n8;
}
