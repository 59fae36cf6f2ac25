// Tests of local memory, the process heap and the allocation-failure switch.
#include "platform/Memory.h"
#include "platform/Error.h"
#include "platform/Testing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
// Fixture for the memory tests. TearDown passes -1 to disarm the allocation-failure switch. A test
// that stops while the switch is armed would otherwise make allocations fail in the tests that
// follow.
class MemoryTest : public ::testing::Test
{
protected:
    void TearDown() override { PlatformEchecAllocationApres(-1); }

    // Returns true only if all n bytes read as zero. With n == 0 the loop never runs, so an empty
    // range counts as zero.
    static bool EstZero(const void* p, size_t n)
    {
        const auto* pOctets = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i)
        {
            if (pOctets[i] != 0)
            {
                return false;
            }
        }
        return true;
    }
};

TEST_F(MemoryTest, ZeroInitialisedBlocksKnowTheirSize)
{
    // LPTR asks for a zeroed block. LocalSize must report exactly the 100 bytes requested, with no
    // rounding up. LocalFree returns nullptr on success, and also when given nullptr.
    void* pLocal = LocalAlloc(LPTR, 100);
    ASSERT_NE(pLocal, nullptr);
    EXPECT_TRUE(EstZero(pLocal, 100));
    EXPECT_EQ(LocalSize(pLocal), 100u);
    EXPECT_EQ(LocalFree(pLocal), nullptr);
    EXPECT_EQ(LocalFree(nullptr), nullptr);

    HANDLE hTas = GetProcessHeap();
    // The odd size of 33 shows that HeapSize also reports the requested size, not a rounded one.
    void* pTas = HeapAlloc(hTas, HEAP_ZERO_MEMORY, 33);
    ASSERT_NE(pTas, nullptr);
    EXPECT_TRUE(EstZero(pTas, 33));
    EXPECT_EQ(HeapSize(hTas, 0, pTas), 33u);
    EXPECT_TRUE(HeapFree(hTas, 0, pTas));
}

TEST_F(MemoryTest, ReAllocKeepsContentAndZeroesTheGrownPart)
{
    HANDLE hTas = GetProcessHeap();
    auto* p = static_cast<unsigned char*>(HeapAlloc(hTas, 0, 16));
    ASSERT_NE(p, nullptr);
    // The 0xAB fill tells the kept bytes apart from the bytes that the growth below must zero.
    std::memset(p, 0xAB, 16);
    // Growing from 16 to 4096 bytes with HEAP_ZERO_MEMORY keeps bytes 0 to 15 as 0xAB. The 4080
    // new bytes must read zero.
    p = static_cast<unsigned char*>(HeapReAlloc(hTas, HEAP_ZERO_MEMORY, p, 4096));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(HeapSize(hTas, 0, p), 4096u);
    EXPECT_EQ(p[0], 0xAB);
    EXPECT_EQ(p[15], 0xAB);
    EXPECT_TRUE(EstZero(p + 16, 4096 - 16));
    // Shrinking to 8 bytes keeps the prefix, so p[7] still holds 0xAB.
    p = static_cast<unsigned char*>(HeapReAlloc(hTas, 0, p, 8));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(HeapSize(hTas, 0, p), 8u);
    EXPECT_EQ(p[7], 0xAB);
    EXPECT_TRUE(HeapFree(hTas, 0, p));
}

TEST_F(MemoryTest, FailureSwitchLetsNAllocationsThroughThenFailsAll)
{
    HANDLE hTas = GetProcessHeap();
    // This guard block is allocated before the switch is armed and holds "garde" with its
    // terminator (6 of its 8 bytes). It shows that a refused reallocation leaves the block and its
    // contents intact.
    void* pGarde = HeapAlloc(hTas, 0, 8);
    ASSERT_NE(pGarde, nullptr);
    std::memcpy(pGarde, "garde", 6);
    // The counter is read before arming. Only the 2 allocations that succeed may raise it, so the
    // failed attempts below add nothing.
    const unsigned long nAvant = PlatformNombreAllocations();

    // LocalAlloc and HeapAlloc draw on one shared budget of 2. After it is spent, every allocation
    // fails, HeapReAlloc included.
    PlatformEchecAllocationApres(2);
    void* p1 = LocalAlloc(LMEM_FIXED, 10);
    void* p2 = HeapAlloc(hTas, 0, 10);
    EXPECT_NE(p1, nullptr);
    EXPECT_NE(p2, nullptr);
    // The error is cleared first, so the check below shows that the failed allocation set
    // ERROR_NOT_ENOUGH_MEMORY itself.
    SetLastError(0);
    EXPECT_EQ(LocalAlloc(LMEM_FIXED, 10), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(HeapAlloc(hTas, 0, 10), nullptr);
    EXPECT_EQ(HeapReAlloc(hTas, 0, pGarde, 64), nullptr);
    EXPECT_STREQ(static_cast<const char*>(pGarde), "garde");
    EXPECT_EQ(PlatformNombreAllocations(), nAvant + 2);

    PlatformEchecAllocationApres(-1);
    void* p3 = LocalAlloc(LMEM_FIXED, 10);
    EXPECT_NE(p3, nullptr);
    for (void* p : {p1, p2, p3, pGarde})
    {
        LocalFree(p);
    }
}

TEST_F(MemoryTest, OversizedRequestsFailCleanly)
{
    HANDLE hTas = GetProcessHeap();
    void* p = HeapAlloc(hTas, 0, 4);
    ASSERT_NE(p, nullptr);
    // SIZE_MAX and SIZE_MAX - 8 sit where adding anything to the size would overflow. 1 << 40 is 1
    // TiB, which can be represented but is too large to grant. For each of them every call must
    // return null rather than wrap around to a small block.
    for (SIZE_T nOctets : {SIZE_MAX, SIZE_MAX - 8, SIZE_T{1} << 40})
    {
        SetLastError(0);
        EXPECT_EQ(LocalAlloc(LPTR, nOctets), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        EXPECT_EQ(HeapAlloc(hTas, 0, nOctets), nullptr);
        EXPECT_EQ(HeapReAlloc(hTas, 0, p, nOctets), nullptr);
    }
    // Each failed HeapReAlloc left p at its original 4 bytes.
    EXPECT_EQ(HeapSize(hTas, 0, p), 4u);
    HeapFree(hTas, 0, p);
}
} // namespace

namespace
{
// Without LMEM_MOVEABLE a block may shrink (8 to 4 bytes) but not grow, and a refused growth
// leaves LocalSize at 8. With LMEM_MOVEABLE | LMEM_ZEROINIT it grows to 64 bytes: the 4 kept bytes
// stay 0x5A and the 60 new ones are zero.
TEST_F(MemoryTest, LocalReAllocMovesOnlyWhenAllowed)
{
    auto* p = static_cast<unsigned char*>(LocalAlloc(LMEM_FIXED, 8));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5A, 8);
    // A fixed block cannot grow, but may shrink in place.
    EXPECT_EQ(LocalReAlloc(p, 64, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(LocalSize(p), 8u);
    p = static_cast<unsigned char*>(LocalReAlloc(p, 4, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(LocalSize(p), 4u);
    p = static_cast<unsigned char*>(LocalReAlloc(p, 64, LMEM_MOVEABLE | LMEM_ZEROINIT));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(LocalSize(p), 64u);
    EXPECT_EQ(p[3], 0x5A);
    EXPECT_TRUE(EstZero(p + 4, 60));
    // A failed growth keeps the block.
    PlatformEchecAllocationApres(0);
    EXPECT_EQ(LocalReAlloc(p, 128, LMEM_MOVEABLE), nullptr);
    PlatformEchecAllocationApres(-1);
    EXPECT_EQ(LocalSize(p), 64u);
    LocalFree(p);
}
} // namespace
