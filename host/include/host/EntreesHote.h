// Entry points the host exports by name, found by components through GetProcAddress.
#pragma once

#include <cstdint>

#define HOTE_EXPORT extern "C" __attribute__((visibility("default")))

HOTE_EXPORT int32_t nConversionDepassement(const void* pSource, int32_t nTypeSource,
                                           void* pResultat, int32_t nTypeCible);
HOTE_EXPORT int32_t nConversionDepassementEx(const void* pSource, int32_t nTypeSource,
                                             void* pResultat, int32_t nTypeCible, int32_t nUn);
HOTE_EXPORT void FinConversion(void* pResultat, int32_t nTypeCible);
HOTE_EXPORT uintptr_t Execution(int32_t nCode, uintptr_t nParametre);
HOTE_EXPORT void* pQueryProxy(int32_t nId);

// The runner's entry (ZN140VM only): loads the component, runs the script file, prints each
// result; 0, or non-zero when the component or the script cannot be used.
HOTE_EXPORT int32_t nExecuteScriptHote(const char* pszModule, const char* pszScript);

// The launcher's hand-over (ZN140VM only): the component list, the trailer, the application's
// path and container offset, the paths block, the end-of-initialisation callback, parameters,
// then the run. Blocks are the launcher's {table pointer, bytes, u32 size}.
HOTE_EXPORT int32_t QK_ListeDLL(const void* pBloc, const char16_t* pszRepertoire);
HOTE_EXPORT int32_t QK_ListeQZL(const void* pBloc, const char16_t* pszRepertoire);
HOTE_EXPORT int32_t QK_DonneQZL(const char16_t* pszChemin, uint32_t nBas, uint32_t nHaut);
HOTE_EXPORT void QK_DonneREP(const void* pChemins, const void* pChemins2);
HOTE_EXPORT void QK_DonneFinInit(void* pfnRappel, void* pApplication);
HOTE_EXPORT void QK_SetParam(int32_t nCode, int32_t nValeur);
HOTE_EXPORT int32_t QK_Run_Res(uint8_t nMode, const char16_t* pszProjet,
                               const char16_t* pszLigneCommande, int32_t* pnCodeSortie);
HOTE_EXPORT int32_t QK_Run_Service();
HOTE_EXPORT int32_t QK_Term_Service();
HOTE_EXPORT int32_t QK_TestEx();
HOTE_EXPORT int32_t QK_DonneGPU();
HOTE_EXPORT int32_t QK_InitGoRequete();

// The library-call interface (ZN140VM only, host/src/QKEHote.cpp): each takes the caller's
// context record first. The other names a client binds answer a failure when called.
struct stModulePlateforme;
HOTE_EXPORT int32_t nQKEInitEx(void* pContexte, const void* pInit);
HOTE_EXPORT int32_t nQKEOuvreQZLRes(void* pContexte, stModulePlateforme* hModule,
                                    int32_t nRessource);
HOTE_EXPORT int32_t nQKEEmpile(void* pContexte, const void* pValeur, int32_t nType);
HOTE_EXPORT int32_t nQKEAppelle(void* pContexte, int32_t, int32_t, int32_t, int32_t nNombre);
HOTE_EXPORT void QKEReprise(void* pContexte);
HOTE_EXPORT void QKETerm(void* pContexte);
#define HOTE_QKE_NON_OFFERTS(X)                                                                    \
    X(nQKEOuvreQZL)                                                                                \
    X(nQKEOuvreQZLNum) X(QKEFermeQZLNum) X(QKEFermeQZLRes) X(nQKEInitProjet) X(nQKESetCallback)    \
        X(nQKESetCompatible) X(nQKESetParent) X(nQKEExecute) X(nQKEEvalue) X(nQKECompile)          \
            X(nQKEEmpileEx) X(nQKELitVariableQK) X(nQKEEcritVariableQK) X(nQKELitPropElem)         \
                X(nQKELitPropElemAny) X(nQKELitPropElemInd) X(nQKELitPropElemAnyInd)               \
                    X(nQKELitPropElemInd2) X(nQKELitPropElemAnyInd2) X(nQKEEcritPropElem)          \
                        X(nQKEEcritPropElemInd) X(nQKEEcritPropElemInd2) X(nQKEChampExiste)        \
                            X(nQKEGetTQContext) X(nQKEGetVMData) X(nQKEGetLibShop) X(nQKEGetIEXE)  \
                                X(nQKESetTQContext) X(nQKESetCallbackModule)                       \
                                    X(pQKEGetContexteElement) X(pQKEModifieContexteElement)        \
                                        X(pQKERestaureContexteElement) X(nQKESetPECallback)        \
                                            X(nQKEOperation) X(nQKEGetVM)
#define HOTE_QKE_DECLARE(nom) HOTE_EXPORT int32_t nom(void* pContexte);
HOTE_QKE_NON_OFFERTS(HOTE_QKE_DECLARE)
#undef HOTE_QKE_DECLARE

// A line of the launcher journal (QZ_HOST_JOURNAL), for the module's own events.
void JournalLanceur(const char* pszLigne);
