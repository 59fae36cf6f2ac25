// Growable arrays: order kept, elements taken from the array itself, and failures to grow that
// leave the array as it was.
#include <runtime/containers/CXTableau.h>

#include <common/Pannes.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Reads each slot as an int32_t through Element<int32_t>, in index order.
std::vector<int32_t> Contenu(const CXTableau& tab)
{
    std::vector<int32_t> v;
    for (int32_t i = 0; i < tab.nGetNombre(); ++i)
        v.push_back(tab.Element<int32_t>(i));
    return v;
}
} // namespace

TEST(CXTableau, GrowsByItsStepAndKeepsOrder)
{
    // Element size 4, initial capacity 3. The capacity stays 3 through three appends and becomes 6
    // at the fourth. nAjoute returns the new count.
    CXTableau tab(sizeof(int32_t), 3, 2);
    std::vector<int32_t> vCapacites;
    for (int32_t n = 1; n <= 4; ++n)
    {
        EXPECT_EQ(tab.nAjoute(&n), n);
        vCapacites.push_back(tab.nGetCapacite());
    }
    EXPECT_EQ(vCapacites, (std::vector<int32_t>{3, 3, 3, 6}));
    const int32_t n9 = 9;
    // Inserting at index 5, which equals the count, appends at the end.
    EXPECT_EQ(tab.nInsere(&n9, 0), 5);
    EXPECT_EQ(tab.nInsere(&n9, 5), 6);
    // Trace: 9,1,2,3,4,9, then replacing index 2 gives 9,1,9,3,4,9, then removing index 1 gives
    // 9,9,3,4,9.
    tab.Remplace(&n9, 2);
    tab.Supprime(1);
    EXPECT_EQ(Contenu(tab), (std::vector<int32_t>{9, 9, 3, 4, 9}));
    // The value returned, 5, equals the count before the last two elements were taken off.
    EXPECT_EQ(tab.RetireFin(2), 5);
    EXPECT_EQ(Contenu(tab), (std::vector<int32_t>{9, 9, 3}));
    // Taking elements off the end does not release capacity.
    EXPECT_EQ(tab.nGetCapacite(), 6);
}

TEST(CXTableau, ElementTakenFromTheArrayItself)
{
    CXTableau tab(sizeof(int32_t), 1, 0);
    const int32_t n1 = 1;
    const int32_t n2 = 2;
    tab.nAjoute(&n1);
    tab.nAjoute(&n2);
    // Each insertion reallocates (step 1), moving the element handed in.
    tab.nAjoute(tab.pGet(0));
    // Trace: 1,2, then appending slot 0's value gives 1,2,1, then inserting slot 1's value (2) at
    // 0 gives 2,1,2,1.
    tab.nInsere(tab.pGet(1), 0);
    EXPECT_EQ(Contenu(tab), (std::vector<int32_t>{2, 1, 2, 1}));
}

TEST(CXTableau, ShrinksOnlyBeyondItsSlack)
{
    // Capacity 10, slack 5: the array shrinks only when the capacity exceeds the count by more
    // than 5.
    CXTableau tab(sizeof(int32_t), 10, 5);
    for (int32_t n = 0; n < 10; ++n)
        tab.nAjoute(&n);
    for (int32_t i = 0; i < 5; ++i)
        tab.SupprimeEtAjuste(0);
    EXPECT_EQ(tab.nGetCapacite(), 10) << "slack 5 not exceeded";
    // The sixth removal leaves 4 elements, and 10 - 4 = 6 exceeds the slack, so the capacity drops
    // to the count, 4. After five removals, 10 - 5 = 5 did not exceed it.
    tab.SupprimeEtAjuste(0);
    EXPECT_EQ(tab.nGetCapacite(), 4);
    EXPECT_EQ(Contenu(tab), (std::vector<int32_t>{6, 7, 8, 9}));
    tab.RetireFin(4);
    // Adjusting an empty array releases its storage, so the capacity is 0 and pGet(0) returns
    // null.
    tab.Ajuste();
    EXPECT_EQ(tab.nGetCapacite(), 0);
    EXPECT_EQ(tab.pGet(0), nullptr);
}

TEST(CXTableau, RemplitAndTransfer)
{
    CXTableau tab(sizeof(int32_t), 4, 0);
    const int32_t n7 = 7;
    // Filling with three copies leaves the capacity at exactly 3, even though the array was built
    // with 4.
    EXPECT_EQ(tab.nRemplit(&n7, 3), 3);
    EXPECT_EQ(tab.nGetCapacite(), 3);
    EXPECT_EQ(Contenu(tab), (std::vector<int32_t>{7, 7, 7}));
    CXTableau tabAutre(sizeof(int32_t), 4, 0);
    tabAutre.nAjoute(&n7);
    // The transfer replaces tabAutre's own element with tab's three and leaves tab with count and
    // capacity 0.
    tabAutre.TransfereDonnees(tab);
    EXPECT_EQ(Contenu(tabAutre), (std::vector<int32_t>{7, 7, 7}));
    EXPECT_EQ(tab.nGetNombre(), 0);
    EXPECT_EQ(tab.nGetCapacite(), 0);
    EXPECT_EQ(tab.nAjoute(&n7), 1) << "the emptied array is still usable";
}

TEST(CXTableau, FailureToGrowKeepsTheArray)
{
    CXTableau tab(sizeof(int32_t), 2, 0);
    const int32_t n1 = 1;
    const int32_t n2 = 2;
    tab.nAjoute(&n1);
    tab.nAjoute(&n2);
    // While the guard is armed, each of the three calls needs more room than the full capacity of
    // 2. Each returns 0 and leaves the contents and capacity as they were.
    CGardePanne Garde(PANNE_MEMOIRE, 1);
    EXPECT_EQ(tab.nAjoute(&n1), 0);
    EXPECT_EQ(tab.nInsere(&n1, 0), 0);
    EXPECT_EQ(tab.nRemplit(&n1, 5), 0);
    EXPECT_EQ(Contenu(tab), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(tab.nGetCapacite(), 2);
    // Once the guard is disarmed, growth works again, and the append returns count 3.
    Garde.nDesarme();
    EXPECT_EQ(tab.nAjoute(&n1), 3);
}
