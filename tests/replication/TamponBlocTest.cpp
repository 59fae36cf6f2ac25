// The block buffer: its growth rule, the distance the data moves, and memory failures.
#include "EssaiRPL.h"

#include "common/Pannes.h"

#include <CTamponBloc.h>
#include <ErreursRPL.h>

#include <cstring>
#include <vector>

namespace
{
using TamponBlocTest = EssaiRPL;

TEST_F(TamponBlocTest, GrowsByTheLargerOfItsStepAndTheAppend)
{
    CTamponBloc Bloc(m_pComposante);
    const std::vector<uint8_t> tab20000(20000, 1), tab40000(40000, 2), tab10(10, 3);
    ptrdiff_t nDeplacement = -1;
    // The buffer starts empty, so the 20000 bytes go at its start and nothing moves (shift 0). The
    // first block is 20000 rounded up past a multiple of 16384, giving 32768.
    uint8_t* p = Bloc.pAjoute(tab20000.data(), 20000, &nDeplacement);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, Bloc.pGetDonnees());
    EXPECT_EQ(nDeplacement, 0);
    EXPECT_EQ(Bloc.nGetCapacite(), 32768);
    EXPECT_EQ(Bloc.nGetUtilises(), 20000);

    const uint8_t* pAvant = Bloc.pGetDonnees();
    // 20000 used plus 40000 appended is more than 32768, so the block grows by the larger of its
    // step and the append: 32768 + 40000 = 72768. The step becomes 40000.
    p = Bloc.pAjoute(tab40000.data(), 40000, &nDeplacement);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Bloc.nGetCapacite(), 72768);
    EXPECT_EQ(Bloc.nGetPas(), 40000);
    // The shift is the distance the data moved, so a pointer into the old block plus the shift
    // points at the same byte in the new one.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pAvant) + static_cast<uintptr_t>(nDeplacement),
              reinterpret_cast<uintptr_t>(Bloc.pGetDonnees()));
    EXPECT_EQ(p, Bloc.pGetDonnees() + 20000);
    EXPECT_EQ(Bloc.pGetDonnees()[19999], 1);
    EXPECT_EQ(Bloc.pGetDonnees()[59999], 2);

    // The step stays 40000: the next growth adds 40000 again.
    std::vector<uint8_t> tabReste(72768 - 60000 + 1, 4);
    // 12769 bytes bring usage to 72769, one past capacity. The growth is the step of 40000, larger
    // than the append, giving 112768; a null shift pointer is accepted.
    ASSERT_NE(Bloc.pAjoute(tabReste.data(), static_cast<int32_t>(tabReste.size()), nullptr),
              nullptr);
    EXPECT_EQ(Bloc.nGetCapacite(), 112768);
    // A null source with a nonzero length gives a null result.
    EXPECT_EQ(Bloc.pAjoute(nullptr, 10, &nDeplacement), nullptr);
}

TEST_F(TamponBlocTest, AllocationSizesItsCapacityByTheStep)
{
    CTamponBloc Bloc(m_pComposante);
    const char sDonnees[] = "abcdef";
    struct
    {
        int32_t nTaille;
        int32_t nCapacite;
    } tabCas[] = {{0, 16384}, {16383, 16384}, {16384, 32768}, {40000, 49152}};
    for (const auto& Cas : tabCas)
    {
        // A null source reserves the block without filling it, so nothing counts as used.
        ASSERT_TRUE(Bloc.bAlloue(Cas.nTaille, nullptr));
        EXPECT_EQ(Bloc.nGetCapacite(), Cas.nCapacite);
        EXPECT_EQ(Bloc.nGetUtilises(), 0);
    }
    ASSERT_TRUE(Bloc.bAlloue(6, sDonnees));
    EXPECT_EQ(Bloc.nGetUtilises(), 6);
    EXPECT_EQ(std::memcmp(Bloc.pGetDonnees(), "abcdef", 6), 0);
    // From its own data: the bytes are taken before the old block goes.
    ASSERT_TRUE(Bloc.bAlloue(3, Bloc.pGetDonnees() + 3));
    EXPECT_EQ(std::memcmp(Bloc.pGetDonnees(), "def", 3), 0);
}

TEST_F(TamponBlocTest, MemoryFailuresLeaveAConsistentBuffer)
{
    const std::vector<uint8_t> tab(20000, 7);
    {
        CTamponBloc Bloc(m_pComposante);
        // The first allocation is refused once, so the very first append fails, reports the memory
        // error with its place tag and leaves the buffer with no block.
        CGardePanne Panne(PANNE_MEMOIRE, 1, PANNE_UNE_FOIS);
        EXPECT_EQ(Bloc.pAjoute(tab.data(), 20000, nullptr), nullptr);
        VerifieErreur(ERREUR_RPL_MEMOIRE, u"TL86");
        EXPECT_EQ(Bloc.nGetCapacite(), 0);
    }
    CTamponBloc Bloc(m_pComposante);
    ASSERT_NE(Bloc.pAjoute(tab.data(), 20000, nullptr), nullptr);
    {
        CGardePanne Panne(PANNE_MEMOIRE, 1, PANNE_UNE_FOIS);
        // This time the growth of a buffer already holding 20000 bytes fails; the old block, its
        // count and its bytes must stay as they were.
        EXPECT_EQ(Bloc.pAjoute(tab.data(), 20000, nullptr), nullptr);
        VerifieErreur(ERREUR_RPL_MEMOIRE, u"TL136");
    }
    EXPECT_EQ(Bloc.nGetUtilises(), 20000);
    EXPECT_EQ(Bloc.nGetCapacite(), 32768);
    EXPECT_EQ(Bloc.pGetDonnees()[19999], 7);
}
} // namespace
