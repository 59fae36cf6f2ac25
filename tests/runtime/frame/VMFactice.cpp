// A host module reduced to the Execution the frame calls: host values the test chooses, and a count
// of detach notices. The test reaches its two helpers by name, as the frame reaches Execution.
#include <cstdint>

#define VM_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
uintptr_t gtabValeurs[10] = {};
int gnDetaches = 0;
} // namespace

VM_EXPORT uintptr_t Execution(int32_t nCode, uintptr_t nParametre)
{
    if (nCode == 3052)
    {
        ++gnDetaches;
        return 0;
    }
    return nCode == 3053 && nParametre < 10 ? gtabValeurs[nParametre] : 0;
}

VM_EXPORT void FixeValeurHoteFactice(uintptr_t k, uintptr_t nValeur)
{
    if (k < 10)
        gtabValeurs[k] = nValeur;
}

VM_EXPORT int nDetachesFactice()
{
    return gnDetaches;
}
