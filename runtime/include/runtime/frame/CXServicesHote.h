// The module's single link to the host's services: bound by Execution 3985, it reads the host
// values once and counts its users until the last 4875.
#pragma once

#include "runtime/base/Memoire.h"
#include "runtime/frame/HoteVM.h"

#include <platform/Types.h>

class CXServicesHote final
{
public:
    QZ_ALLOCATION_TAS
    CXServicesHote() = default;

    virtual void LitValeursHote();
    virtual void Demarre(int32_t /*nMot2*/, int32_t /*nMot3*/) {}
    virtual void Termine() {}
    virtual void JeuCaracteresChange(void* /*pBloc*/) {}
    virtual int32_t nRelaie4963(void* /*pBloc*/) { return 1; }

    // Stores the host module and finds its Execution; false when the lookup fails.
    bool bLie(HMODULE hModuleVM);
    bool bEstLie() const { return m_pfnExecution != nullptr; }
    void MarqueTermine() { m_bTermine = 1; }
    PFN_EXECUTION_VM pfnGetExecution() const { return m_pfnExecution; }
    // The host module given at binding (null before).
    HMODULE hGetModuleVM() const { return m_hModuleVM; }

private:
    HMODULE m_hModuleVM = nullptr;
    PFN_EXECUTION_VM m_pfnExecution = nullptr;
    int32_t m_bTermine = 0;
};
