// The launcher program: its entry and the exports the virtual machine and the runtime call.
#include "launcher/CApplicationExe.h"

#include <runtime/frame/Export.h>
#include <runtime/frame/ExportsComposante.h>

#include <platform/Kernel.h>
#include <platform/Module.h>
#include <platform/Resource.h>

namespace
{
int32_t gnLangueModule = 0;
}

QZ_EXPORT int32_t Run()
{
    return nLanceApplication(nullptr, nullptr, GetCommandLineW(), false);
}

QZ_EXPORT void LibereMutex()
{
    LibereMutexApplication();
}

QZ_EXPORT void CommandeComposante(int32_t nCommande, uintptr_t nBloc)
{
    if (nCommande == 0)
    {
        gnLangueModule = static_cast<int32_t>(nBloc);
    }
    else if (nCommande == 3)
    {
        // Texts come from the image's string table, which the launcher does not carry.
        if (auto* pBloc = reinterpret_cast<stBlocTexteMessage*>(nBloc); pBloc != nullptr)
            pBloc->nResultat =
                LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(pBloc->nIdMessage),
                            pBloc->pszBuffer, pBloc->nCapacite);
    }
}

QZ_EXPORT void DeclareProxy(void** ppTable1, uint16_t* pnNombre1, void** ppTable2,
                            uint16_t* pnNombre2)
{
    if (ppTable1 != nullptr)
        *ppTable1 = nullptr;
    if (pnNombre1 != nullptr)
        *pnNombre1 = 0;
    if (ppTable2 != nullptr)
        *ppTable2 = nullptr;
    if (pnNombre2 != nullptr)
        *pnNombre2 = 0;
}

int main()
{
    return nLanceApplication(GetModuleHandleW(nullptr), nullptr, GetCommandLineW(), true);
}
