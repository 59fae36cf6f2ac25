// A host module that lacks entry points a complete host exports: built once without
// nConversionDepassementEx (VMPartielleFin) and once without FinConversion (VMPartielleEx). Neither
// exports Execution nor pQueryProxy. Nothing may call these conversions: they fail.
#include <cstdint>

#define VM_EXPORT extern "C" __attribute__((visibility("default")))

VM_EXPORT int32_t nConversionDepassement(const void*, int32_t, void*, int32_t)
{
    return 105;
}

#ifdef VM_PARTIELLE_FIN
VM_EXPORT void FinConversion(void*, int32_t) {}
#endif

#ifdef VM_PARTIELLE_EX
VM_EXPORT int32_t nConversionDepassementEx(const void*, int32_t, void*, int32_t, int32_t)
{
    return 105;
}
#endif
