// Two exports of the module over a 64-bit mask held as two 32-bit words, low word first.
#include <runtime/frame/Export.h>

#include <cstdint>

namespace
{
bool bBitValide(int32_t n)
{
    return n >= 0 && n < 64;
}
} // namespace

QZ_EXPORT void SetBits(uint32_t* pMasque, int32_t n)
{
    if (pMasque == nullptr || !bBitValide(n))
        return;
    pMasque[n / 32] |= uint32_t{1} << (n % 32);
}

QZ_EXPORT int32_t bTestBits(const uint32_t* pMasque, int32_t n)
{
    if (pMasque == nullptr || !bBitValide(n))
        return 0;
    return (pMasque[n / 32] >> (n % 32)) & 1;
}
