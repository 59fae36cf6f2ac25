// Binding of the virtual machine's entry points and the calls through them.
#include "launcher/PointsEntreeVM.h"

#include <platform/Module.h>

// One table shared by every wrapper below. TermineVM resets it to all-null.
stPointsEntreeVM gstPointsEntreeVM;

namespace
{
template <typename PFN> PFN pfn(FARPROC p)
{
    return reinterpret_cast<PFN>(p);
}
} // namespace

// Records the module, then looks up each name. With a null module every entry becomes null. Always
// returns true: a missing export shows only as a null entry, which the wrappers skip, returning 0
// or doing nothing.
bool bLiePointsEntreeVM(HMODULE hModule)
{
    stPointsEntreeVM& P = gstPointsEntreeVM;
    P.hModule = hModule;
    // The fetching order is the library's, not the table's.
    const struct
    {
        const char* pszNom;
        FARPROC* ppfn;
    } tabNoms[] = {
        {"QK_Run_Res", &P.pfnRunRes},
        {"QK_Run_Service", &P.pfnRunService},
        {"QK_Term_Service", &P.pfnTermService},
        {"QK_TestEx", &P.pfnTestEx},
        {"QK_ListeDLL", &P.pfnListeDLL},
        {"QK_DonneQZL", &P.pfnDonneQZL},
        {"QK_DonneREP", &P.pfnDonneREP},
        {"QK_DonneGPU", &P.pfnDonneGPU},
        {"QK_DonneFinInit", &P.pfnDonneFinInit},
        {"QK_InitGoRequete", &P.pfnInitGoRequete},
        {"QK_ListeQZL", &P.pfnListeQZL},
        {"QK_SetParam", &P.pfnSetParam},
    };
    for (const auto& Nom : tabNoms)
        *Nom.ppfn = hModule != nullptr ? GetProcAddress(hModule, Nom.pszNom) : nullptr;
    return true;
}

int32_t nVMListeDLL(const CXBlocMemoire* pListe, const char16_t* pszRepertoire)
{
    auto p = pfn<PFN_QK_LISTE>(gstPointsEntreeVM.pfnListeDLL);
    return p != nullptr ? p(pListe, pszRepertoire) : 0;
}

int32_t nVMListeQZL(const CXBlocMemoire* pFin, const char16_t* pszRepertoire)
{
    auto p = pfn<PFN_QK_LISTE>(gstPointsEntreeVM.pfnListeQZL);
    return p != nullptr ? p(pFin, pszRepertoire) : 0;
}

int32_t nVMDonneQZL(const char16_t* pszChemin, uint32_t nDecalageBas, uint32_t nDecalageHaut)
{
    auto p = pfn<PFN_QK_DONNE_QZL>(gstPointsEntreeVM.pfnDonneQZL);
    return p != nullptr ? p(pszChemin, nDecalageBas, nDecalageHaut) : 0;
}

void VMDonneREP(const void* pChemins)
{
    // The same pointer is passed as both arguments.
    if (auto p = pfn<PFN_QK_DONNE_REP>(gstPointsEntreeVM.pfnDonneREP); p != nullptr)
        p(pChemins, pChemins);
}

void VMDonneFinInit(PFN_FIN_INIT_VM pfnRappel, void* pApplication)
{
    if (auto p = pfn<PFN_QK_DONNE_FIN_INIT>(gstPointsEntreeVM.pfnDonneFinInit); p != nullptr)
        p(pfnRappel, pApplication);
}

// Only the low eight bits of the mode reach the library, so 0x105 is passed as 5. Returns 0 when
// unbound.
int32_t nVMRunRes(uint32_t nMode, const char16_t* pszProjet, const char16_t* pszLigneCommande,
                  int32_t* pnCodeSortie)
{
    auto p = pfn<PFN_QK_RUN_RES>(gstPointsEntreeVM.pfnRunRes);
    return p != nullptr
               ? p(static_cast<uint8_t>(nMode & 0xFF), pszProjet, pszLigneCommande, pnCodeSortie)
               : 0;
}

namespace
{
void SetParam(int32_t nCode, int32_t nValeur)
{
    if (auto p = pfn<PFN_QK_SET_PARAM>(gstPointsEntreeVM.pfnSetParam); p != nullptr)
        p(nCode, nValeur);
}
} // namespace

void VMSetParamLangue(int32_t nLangue)
{
    SetParam(PARAM_VM_LANGUE, nLangue);
}

void VMSetParamInfoExe(int32_t nValeur)
{
    SetParam(PARAM_VM_INFOEXE, nValeur);
}

// Does nothing when no module is recorded. The end parameter is sent before FreeLibrary, while the
// code it calls is still loaded. The table is cleared in both cases, so later calls find null
// entries and return 0, even when bLibere keeps the module loaded.
void TermineVM(bool bLibere)
{
    if (gstPointsEntreeVM.hModule == nullptr)
        return;
    SetParam(PARAM_VM_FIN, 0);
    if (bLibere)
        FreeLibrary(gstPointsEntreeVM.hModule);
    gstPointsEntreeVM = stPointsEntreeVM{};
}
