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
