// The cases the containers' callers rely on: growth steps, shrink slack, gap filling, bucket
// counts along the primes, list cursor at the front, shared-string array slots.
#include <runtime/containers/CXDictionnaire.h>
#include <runtime/containers/CXListe.h>
#include <runtime/containers/CXTableHachage.h>
#include <runtime/containers/CXTableau.h>
#include <runtime/containers/CXTableauChaineVM.h>
#include <runtime/containers/CXTableauMarque.h>

#include <common/Pannes.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The key serves as its own hash, and two keys are equal only when identical, so bucket counts can
// be followed exactly.
class CXTableIdentite : public CXTableHachage
{
public:
    using CXTableHachage::CXTableHachage;
    uint32_t nHache(uintptr_t nCle) const override { return static_cast<uint32_t>(nCle); }
    bool bCleEgale(uintptr_t a, uintptr_t b) const override { return a == b; }
};
} // namespace

TEST(CasLimites, TableauStepsSlackAndGap)
{
    // The first append sets the capacity to 10, and the eleventh takes it to 20.
    CXTableauEntier tab(10, 5);
    tab.nAjoute(1);
    EXPECT_EQ(tab.nGetCapacite(), 10);
    for (int32_t n = 2; n <= 11; ++n)
        tab.nAjoute(n);
    EXPECT_EQ(tab.nGetCapacite(), 20);
    while (tab.nGetNombre() < 16)
        tab.nAjoute(0);
    // Trace: 16 elements become 15, and 20 - 15 = 5 does not exceed the slack. After RetireFin(1)
    // and one more removal the count is 13, 20 - 13 = 7 exceeds it, and the capacity shrinks to
    // 13.
    tab.SupprimeEtAjuste(0);
    EXPECT_EQ(tab.nGetCapacite(), 20) << "count 15: slack 5 not exceeded";
    tab.RetireFin(1);
    tab.SupprimeEtAjuste(0);
    EXPECT_EQ(tab.nGetCapacite(), 13);

    CXTableauEntier Vide(4);
    const int32_t x = 9, f = -1;
    // Setting index 5 of an empty array fills indexes 0 to 4 with the filler -1 and puts 9 at 5.
    ASSERT_TRUE(Vide.FixeElement(5, &x, &f));
    EXPECT_EQ(std::vector<int32_t>(Vide.pDebut(), Vide.pFin()),
              (std::vector<int32_t>{-1, -1, -1, -1, -1, 9}));
    // Size arithmetic that would wrap is refused, the array as it was.
    EXPECT_FALSE(Vide.FixeElement(INT32_MAX, &x, &f));
    EXPECT_FALSE(Vide.ReserveJusqua(INT32_MAX));
    // The count stays 6 after both refusals.
    EXPECT_EQ(Vide.nGetNombre(), 6);
}

TEST(CasLimites, HashTablesFollowThePrimes)
{
    // 93 pairs, three per bucket, keep 31 buckets. The 94th pair moves the table to 67, which is
    // prime.
    CXTableIdentite Table(31);
    for (uintptr_t n = 0; n < 93; ++n)
        Table.bAffecte(n, n);
    EXPECT_EQ(Table.nGetAlveoles(), 31u);
    Table.bAffecte(93, 93);
    EXPECT_EQ(Table.nGetAlveoles(), 67u);

    CXTableIdentite Petite(43);
    for (uintptr_t n = 0; n < 10; ++n)
        Petite.bAffecte(n, n);
    // Removing one of ten pairs leaves the initial 43 buckets in place.
    Petite.bSupprime(3);
    EXPECT_EQ(Petite.nGetAlveoles(), 43u);

    CXTableIdentite Zero(0);
    EXPECT_TRUE(Zero.bAffecte(5, 6)) << "0 buckets would divide by zero";

    // A requested size of 100 gives 193 buckets.
    CXDictionnaire Dico(100);
    EXPECT_EQ(Dico.nGetAlveoles(), 193u);

    // bEstPremier counts 1 as prime.
    for (uint32_t n : {1u, 2u, 3u, 43u, 67u})
        EXPECT_TRUE(bEstPremier(n)) << n;
    for (uint32_t n : {9u, 45u, 4u})
        EXPECT_FALSE(bEstPremier(n)) << n;
    // 195 is 97 + 98, the code units of 'a' and 'b'. The case-insensitive hash of "ab" equals the
    // plain hash of "AB".
    EXPECT_EQ(nHacheTexte(u"ab"), 195u);
    EXPECT_EQ(nHacheTexteSansCasse(u"ab"), nHacheTexte(u"AB"));
}

TEST(CasLimites, DictionaryWalkNeverShrinks)
{
    CXDictionnaire Dico(7);
    Dico.FixeComparaison([](uintptr_t a, uintptr_t b) { return a == b ? 0 : 1; });
    Dico.FixeHachage([](uintptr_t n) { return static_cast<uint32_t>(n); });
    for (uintptr_t n = 1; n <= 400; ++n)
        ASSERT_TRUE(Dico.bAjoute(n, n));
    const uint32_t nAlveoles = Dico.nGetAlveoles();
    uint32_t nPosition = 0;
    uintptr_t nValeur = 0;
    // Starting a walk with bParcourt stops removals from shrinking the buckets until FinParcours
    // ends the walk.
    ASSERT_TRUE(Dico.bParcourt(nPosition, false, &nValeur, nullptr));
    for (uintptr_t n = 1; n <= 390; ++n)
        Dico.bSupprime(n, nullptr, nullptr);
    EXPECT_EQ(Dico.nGetAlveoles(), nAlveoles) << "a walk is in progress";
    Dico.FinParcours();
    // Once the walk has ended, the next removal shrinks the buckets, and the nine remaining keys
    // must still be found.
    Dico.bSupprime(391, nullptr, nullptr);
    EXPECT_LT(Dico.nGetAlveoles(), nAlveoles);
    for (uintptr_t n = 392; n <= 400; ++n)
        EXPECT_TRUE(Dico.bCherche(n, &nValeur, nullptr) && nValeur == n);
}

TEST(CasLimites, ListeInsertBeforeTheFirst)
{
    CXListe Liste(sizeof(int32_t));
    const int32_t a = 1, b = 2;
    // Both insertions go before the current element. The second one becomes the first node, and
    // the cursor moves to it, at index 0.
    Liste.Insere(&a, true);
    Liste.Insere(&b, true);
    EXPECT_EQ(*static_cast<int32_t*>(CXListe::pElementDeNoeud(Liste.pPremier())), 2);
    EXPECT_EQ(Liste.nGetIndex(), 0);
    // Removing the first node keeps the cursor at index 0 on the remaining node. Removing the last
    // node gives index -1 and a null current element.
    Liste.Supprime();
    EXPECT_EQ(Liste.nGetIndex(), 0);
    Liste.Supprime();
    EXPECT_EQ(Liste.nGetIndex(), -1);
    EXPECT_EQ(Liste.pCourant(), nullptr);
}

TEST(CasLimites, MarkedArray)
{
    // Reaching index 6 through pElement grows the count to 7 and the capacity to 10, and marks
    // only slot 6.
    CXTableauMarque Marques(0, 4);
    *Marques.pElement(6) = 42;
    EXPECT_EQ(Marques.nGetNombre(), 7);
    EXPECT_EQ(Marques.nGetCapacite(), 10);
    EXPECT_TRUE(Marques.bMarque(6));
    EXPECT_FALSE(Marques.bMarque(3));
    Marques.EffaceMarques();
    EXPECT_FALSE(Marques.bMarque(6));
}

TEST(CasLimites, SharedStringArraySlots)
{
    // The string allocator must be initialised before any CXChaineVM is used and terminated at the
    // end, after Texte is released.
    ASSERT_TRUE(bInitAllocateurChaine());
    CXTableauChaineVM Chaines(0, 2);
    CXChaineVM Texte(u"abc");
    // The slot shares Texte's block instead of copying it, so the block's counter rises to 2.
    EXPECT_EQ(Chaines.nAjoute(Texte), 1);
    EXPECT_EQ(Texte.nCompteur(), 2) << "the slot shares the block";
    EXPECT_EQ(Chaines.bAjouteTexte(u"de"), 1);
    // bAjouteTexte returns 1 for a null text as well.
    EXPECT_EQ(Chaines.bAjouteTexte(nullptr), 1);
    // Slots 0 to 2 exist, so setting slot 5 creates empty slots 3 and 4. Slot 5 shares the block,
    // and the counter goes to 3.
    ASSERT_TRUE(Chaines.FixeElement(5, Texte.pGetBloc()));
    EXPECT_EQ(Chaines.nGetNombre(), 6);
    EXPECT_EQ(Chaines[3].pGetBloc(), nullptr) << "new slots are empty";
    EXPECT_EQ(Texte.nCompteur(), 3);
    // Removing slot 0 drops its share, counter 2, and "de" moves to index 0.
    Chaines.Supprime(0);
    EXPECT_EQ(Chaines[0].nCompareTexte(u"de"), 0);
    EXPECT_EQ(Texte.nCompteur(), 2);
    {
        CGardePanne Garde(PANNE_MEMOIRE, 1);
        // With the heap refusing, reaching slot 100 returns null, and the count stays 5.
        EXPECT_EQ(Chaines.pElement(100), nullptr);
    }
    EXPECT_EQ(Chaines.nGetNombre(), 5);
    // Emptying the array drops the remaining share in slot 4 (formerly slot 5), leaving only
    // Texte's own reference.
    Chaines.VideTout();
    EXPECT_EQ(Texte.nCompteur(), 1);
    Texte.Libere();
    TermAllocateurChaine();
}
