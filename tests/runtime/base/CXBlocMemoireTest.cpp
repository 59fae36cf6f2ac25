// The resizable byte block.
#include <runtime/base/CXBlocMemoire.h>

#include <common/Pannes.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST(CXBlocMemoire, ResizingKeepsOnlyAnUnchangedBlock)
{
    CXBlocMemoire Bloc("abcd", 4);
    ASSERT_EQ(Bloc.nGetTaille(), 4u);
    EXPECT_EQ(std::memcmp(Bloc.pGetDonnees(), "abcd", 4), 0);
    const uint8_t* pAvant = Bloc.pGetDonnees();
    // Resizing to the same size keeps the same block and its bytes.
    EXPECT_TRUE(Bloc.SetTaille(4));
    EXPECT_EQ(Bloc.pGetDonnees(), pAvant);
    EXPECT_EQ(std::memcmp(Bloc.pGetDonnees(), "abcd", 4), 0);
    // Size 0 frees the block.
    EXPECT_TRUE(Bloc.SetTaille(0));
    EXPECT_EQ(Bloc.pGetDonnees(), nullptr);
    // Growth from empty gives 8 bytes; the test reads none of them.
    EXPECT_TRUE(Bloc.SetTaille(8));
    EXPECT_EQ(Bloc.nGetTaille(), 8u);

    CXBlocMemoire Copie(Bloc);
    Copie = CXBlocMemoire("xyz", 3);
    EXPECT_EQ(std::memcmp(Copie.pGetDonnees(), "xyz", 3), 0);
    // Bytes taken from the block itself survive its resize.
    EXPECT_TRUE(Copie.Affecte(Copie.pGetDonnees() + 1, 2));
    EXPECT_EQ(std::memcmp(Copie.pGetDonnees(), "yz", 2), 0);
}

TEST(CXBlocMemoire, RefusedAllocationLeavesAnEmptyBlock)
{
    CXBlocMemoire* pBloc = new CXBlocMemoire("abcd", 4);
    ASSERT_NE(pBloc, nullptr);
    CGardePanne Garde(PANNE_MEMOIRE, 1);
    // With the first allocation refused, growing fails, and so does the assignment that follows.
    EXPECT_FALSE(pBloc->SetTaille(16));
    EXPECT_FALSE(pBloc->Affecte("abcdefgh", 8));
    Garde.nDesarme();
    // After the failures the block is empty: the old "abcd" is not kept.
    EXPECT_EQ(pBloc->nGetTaille(), 0u);
    EXPECT_EQ(pBloc->pGetDonnees(), nullptr);
    pBloc->Detruit(1);
}
} // namespace
