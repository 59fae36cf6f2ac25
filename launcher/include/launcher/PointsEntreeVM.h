// The virtual machine library's entry points as the launcher calls them, fetched by name, and
// one wrapper per called entry point: a missing one does nothing and answers 0.
#pragma once

#include <runtime/base/CXBlocMemoire.h>

#include <platform/Types.h>

#include <cstdint>

// End of the virtual machine's initialisation: (application object, flag).
using PFN_FIN_INIT_VM = int32_t (*)(void* pApplication, int32_t nDrapeau);

using PFN_QK_RUN_RES = int32_t (*)(uint8_t nMode, const char16_t* pszProjet,
                                   const char16_t* pszLigneCommande, int32_t* pnCodeSortie);
using PFN_QK_LISTE = int32_t (*)(const CXBlocMemoire* pBloc, const char16_t* pszRepertoire);
using PFN_QK_DONNE_QZL = int32_t (*)(const char16_t* pszChemin, uint32_t nDecalageBas,
                                     uint32_t nDecalageHaut);
using PFN_QK_DONNE_REP = void (*)(const void* pChemins, const void* pChemins2);
using PFN_QK_DONNE_FIN_INIT = void (*)(PFN_FIN_INIT_VM pfnRappel, void* pApplication);
using PFN_QK_SET_PARAM = void (*)(int32_t nCode, int32_t nValeur);

struct stPointsEntreeVM
{
    HMODULE hModule = nullptr;
    FARPROC pfnRunRes = nullptr;
    FARPROC pfnRunService = nullptr;
    FARPROC pfnTermService = nullptr;
    FARPROC pfnTestEx = nullptr;
    FARPROC pfnListeDLL = nullptr;
    FARPROC pfnListeQZL = nullptr;
    FARPROC pfnDonneQZL = nullptr;
    FARPROC pfnDonneREP = nullptr;
    FARPROC pfnDonneGPU = nullptr;
    FARPROC pfnDonneFinInit = nullptr;
    FARPROC pfnInitGoRequete = nullptr;
    FARPROC pfnSetParam = nullptr;
};

extern stPointsEntreeVM gstPointsEntreeVM;

enum eParamVM : int32_t
{
    PARAM_VM_LANGUE = 1001,
    PARAM_VM_FIN = 1012,
    PARAM_VM_INFOEXE = 1028,
};

// Stores the handle and fetches the twelve names; a missing one stays null. Always true.
bool bLiePointsEntreeVM(HMODULE hModule);

int32_t nVMListeDLL(const CXBlocMemoire* pListe, const char16_t* pszRepertoire);
int32_t nVMListeQZL(const CXBlocMemoire* pFin, const char16_t* pszRepertoire);
int32_t nVMDonneQZL(const char16_t* pszChemin, uint32_t nDecalageBas, uint32_t nDecalageHaut);
void VMDonneREP(const void* pChemins);
void VMDonneFinInit(PFN_FIN_INIT_VM pfnRappel, void* pApplication);
// Mode passed as its low 8 bits.
int32_t nVMRunRes(uint32_t nMode, const char16_t* pszProjet, const char16_t* pszLigneCommande,
                  int32_t* pnCodeSortie);
void VMSetParamLangue(int32_t nLangue);
void VMSetParamInfoExe(int32_t nValeur);
// QK_SetParam(1012, 0) when a module is stored and the entry bound; with bLibere, the module is
// also freed. The table is cleared either way.
void TermineVM(bool bLibere);
