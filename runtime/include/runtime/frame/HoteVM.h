// Entry points the library fetches by name from the host's module, and the numeric factory.
#pragma once

#include <cstdint>

// Conversion of a payload to another type into a 20-byte result area; below 100 is success.
using PFN_CONVERSION_DEPASSEMENT = int32_t (*)(const void* pSource, int32_t nTypeSource,
                                               void* pResultat, int32_t nTypeCible);
using PFN_CONVERSION_DEPASSEMENT_EX = int32_t (*)(const void* pSource, int32_t nTypeSource,
                                                  void* pResultat, int32_t nTypeCible, int32_t nUn);
// Called once after each successful conversion, once the caller has loaded the result.
using PFN_FIN_CONVERSION = void (*)(void* pResultat, int32_t nTypeCible);
// The host's own Execution: host values (3053, k) and the detach notice (3052, 0).
using PFN_EXECUTION_VM = uintptr_t (*)(int32_t nCode, uintptr_t nParametre);
using PFN_QUERY_PROXY_VM = void* (*)(int32_t nId);

constexpr int32_t EXECUTION_VM_DETACHE = 3052;
constexpr int32_t EXECUTION_VM_VALEUR = 3053;
constexpr int32_t QUERY_PROXY_VM_NUMERIQUE = 102;

// Makes and releases the host's numeric objects (language type 13).
class IXFabriqueNumerique
{
public:
    virtual void* pCreeNumerique(int32_t nZero) = 0;
    virtual void LibereNumerique(void* pNumerique) = 0;

protected:
    IXFabriqueNumerique() = default;
    ~IXFabriqueNumerique() = default;
};
