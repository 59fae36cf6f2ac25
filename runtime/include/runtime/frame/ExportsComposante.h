// Entry points every component module exports, with the blocks they take.
#pragma once

#include "runtime/frame/Export.h"

#include <platform/Types.h>

#include <cstddef>
#include <cstdint>

class IXJeuCaracteres;
struct stTablesCaracteres;

// Execution 3985: binds the host services.
struct stBlocServicesHote
{
    int32_t nTaille; // 16, kept as the host gives it
    HMODULE hModuleVM;
    int32_t nMot2;
    int32_t nMot3;
};
// Device layout: 16 bytes.
static_assert(offsetof(stBlocServicesHote, hModuleVM) == 8);
static_assert(offsetof(stBlocServicesHote, nMot2) == 16);
static_assert(sizeof(stBlocServicesHote) == 24);

// Execution 4876 (without the interface) and 4877.
struct stBlocJeuCaracteres
{
    int32_t nJeu;
    const stTablesCaracteres* pTables;
    IXJeuCaracteres* pJeu;
};
// Device layout: 8 and 12 bytes.
static_assert(offsetof(stBlocJeuCaracteres, pTables) == 8);
static_assert(offsetof(stBlocJeuCaracteres, pJeu) == 16);

// CommandeComposante 3: a message text by id.
struct stBlocTexteMessage
{
    int32_t nMot0; // not read
    int32_t nIdMessage;
    char16_t* pszBuffer;
    int32_t nCapacite; // characters
    int32_t nResultat;
};
// Device layout: 20 bytes.
static_assert(offsetof(stBlocTexteMessage, pszBuffer) == 8);
static_assert(offsetof(stBlocTexteMessage, nCapacite) == 16);
static_assert(offsetof(stBlocTexteMessage, nResultat) == 20);
static_assert(sizeof(stBlocTexteMessage) == 24);

enum eCodeExecution : int32_t
{
    EXECUTION_SERVICES_HOTE = 3985,
    EXECUTION_FIN_SERVICES = 4875,
    EXECUTION_JEU_CARACTERES = 4876,
    EXECUTION_JEU_CARACTERES_EX = 4877,
    EXECUTION_RELAIS_4963 = 4963,
};

enum eCodeGeneralParam : int32_t
{
    PARAM_INDEX_TLS_ALLOCATEURS = 2005,
    PARAM_INTERRUPTEUR_ALLOCATEURS = 2006,
    PARAM_ALLOCATEUR_HOTE = 2008,
};

QZ_EXPORT void CommandeComposante(int32_t nCommande, uintptr_t nBloc);
QZ_EXPORT int32_t Execution(int32_t nCode, void* pBloc);
QZ_EXPORT int32_t GeneralParam(int32_t nCode, uintptr_t nValeur);
QZ_EXPORT uintptr_t InfoComposante(int32_t nRequete, int32_t nIndex);
QZ_EXPORT int32_t bInitQKConvFromVM(HMODULE hModuleVM, int32_t a, int32_t b);
QZ_EXPORT void* pQueryProxy(int32_t nId);
QZ_EXPORT void DeclareProxy(void** ppTable1, uint16_t* pnNombre1, void** ppTable2,
                            uint16_t* pnNombre2);

// The frame's own forms, for calls from inside the module (no interposition).
uintptr_t nInfoComposanteModule(int32_t nRequete, int32_t nIndex);
void* pQueryProxyModule(int32_t nId);
