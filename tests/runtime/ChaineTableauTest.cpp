// Owned wide strings and growable arrays: exact-size blocks, texts taken from the object itself,
// and allocation failures that leave the object usable.
#include <runtime/CXChaineW.h>
#include <runtime/CXTableau.h>

#include <platform/Memory.h>
#include <platform/Testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::u16string Texte(const CXChaineW& s)
{
    return s.pszGet();
}

// Units of the block behind a string, terminator included.
size_t nUnitesBloc(const CXChaineW& s)
{
    // The heap's byte count is halved into two-byte units, so "abc" gives 4: three characters and
    // the terminator.
    return HeapSize(GetProcessHeap(), 0, s.pszGetBuffer()) / sizeof(char16_t);
}

struct stSansEchec
{
    // -1 lifts any forced allocation failure when the test ends, even when an assertion leaves it
    // early, so later tests get their memory back.
    ~stSansEchec() { PlatformEchecAllocationApres(-1); }
};
} // namespace

TEST(CXChaineW, NullAndEmptyTextReadAsEmpty)
{
    CXChaineW sNulle;
    CXChaineW sVide(u"");
    CXChaineW sDepuisNull(static_cast<const char16_t*>(nullptr));
    for (const CXChaineW* p : {&sNulle, &sVide, &sDepuisNull})
    {
        EXPECT_NE(p->pszGet(), nullptr);
        EXPECT_EQ(Texte(*p), u"");
        EXPECT_TRUE(p->bEstVide());
        EXPECT_EQ(p->nLongueur(), 0u);
    }
    // A default string holds no block at all, yet pszGet still gives an empty text, as checked
    // above.
    EXPECT_EQ(sNulle.pszGetBuffer(), nullptr);
}

TEST(CXChaineW, AffecteKeepsTheBlockAtExactSize)
{
    CXChaineW s(u"abc");
    EXPECT_EQ(nUnitesBloc(s), 4u);
    const char16_t* pAvant = s.pszGetBuffer();
    s = u"xyz";
    EXPECT_EQ(s.pszGetBuffer(), pAvant) << "same length reuses the block";
    s = u"longer text";
    EXPECT_EQ(Texte(s), u"longer text");
    // "longer text" is 11 units in a 12-unit block: growth takes exactly what is needed, with no
    // slack.
    EXPECT_EQ(nUnitesBloc(s), 12u);
    // Assigning its own text must not free the source before copying it.
    s.Affecte(s.pszGet());
    EXPECT_EQ(Texte(s), u"longer text");
    s.Affecte(s.pszGet() + 7); // a tail of its own text
    EXPECT_EQ(Texte(s), u"text");
    // The 4-unit tail shrinks the block to 5.
    EXPECT_EQ(nUnitesBloc(s), 5u);
    s.Affecte(nullptr);
    EXPECT_EQ(s.pszGetBuffer(), nullptr);
}

TEST(CXChaineW, CountedForms)
{
    struct stCas
    {
        const char16_t* pszSource;
        size_t n;
        bool bExact; // AffecteN_ rather than AffecteN
        std::u16string sAttendu;
    };
    const char16_t tabSansFin[] = {u'a', u'b', u'c'};
    // AffecteN stops at a terminator before n, while AffecteN_ copies exactly n units, so an
    // unterminated array works. n = 0 gives an empty text that still owns a 1-unit block.
    const std::vector<stCas> tabCas = {
        {u"abcdef", 3, false, u"abc"},
        {u"ab", 10, false, u"ab"}, // shorter than n: the whole text
        {tabSansFin, 3, true, u"abc"},
        {u"abc", 0, true, u""},
    };
    for (const stCas& Cas : tabCas)
    {
        CXChaineW s(u"old");
        if (Cas.bExact)
            s.AffecteN_(Cas.pszSource, Cas.n);
        else
            s.AffecteN(Cas.pszSource, Cas.n);
        EXPECT_EQ(Texte(s), Cas.sAttendu);
        ASSERT_NE(s.pszGetBuffer(), nullptr);
        // The block is sized to the text kept, not to n: "ab" with n = 10 gives 3 units.
        EXPECT_EQ(nUnitesBloc(s), Cas.sAttendu.size() + 1);
    }
}

TEST(CXChaineW, AppendAndPrefix)
{
    CXChaineW s;
    s.Ajoute(u"de");
    // A null append changes nothing.
    s.Ajoute(nullptr);
    s.Prefixe(u"abc");
    s.AjouteN(u"fg\0", 3); // a counted trailing terminator is dropped
    EXPECT_EQ(Texte(s), u"abcdefg");
    EXPECT_EQ(nUnitesBloc(s), 8u);
    // Appending from offset 4 ("efg") gives abcdefgefg. Prefixing from offset 8 of that ("fg")
    // gives fgabcdefgefg. Both sources are read from the string's own buffer before it is
    // replaced.
    s.Ajoute(s.pszGet() + 4); // its own tail, moved by the reallocation
    s.Prefixe(s.pszGet() + 8);
    EXPECT_EQ(Texte(s), u"fgabcdefgefg");
}

TEST(CXChaineW, AffecteMultiOctetConvertsCodePage1252)
{
    CXChaineW s;
    // In code page 1252, 0xE9 is é and 0x80 is €, so six bytes give six characters and a 7-unit
    // block.
    s.AffecteMultiOctet("caf\xe9 \x80", 1252);
    EXPECT_EQ(Texte(s), u"café €");
    EXPECT_EQ(nUnitesBloc(s), 7u);
    s.AffecteMultiOctet("\xc3\xa9t\xc3\xa9", 65001); // fewer characters than bytes
    EXPECT_EQ(Texte(s), u"été");
    // Five UTF-8 bytes give three characters and a 4-unit block: the block is sized from the
    // converted length, not the byte count.
    EXPECT_EQ(nUnitesBloc(s), 4u);
    s.AffecteMultiOctet(nullptr, 1252);
    EXPECT_EQ(s.pszGetBuffer(), nullptr);
}

TEST(CXChaineW, RefusedHeapEmptiesTheStringWhichStaysUsable)
{
    stSansEchec Garde;
    CXChaineW s(u"abc");
    // 0 makes the next allocation fail. The copy below shows later ones fail as well, until -1
    // lifts it.
    PlatformEchecAllocationApres(0);
    s.Ajoute(u"def");
    // The failed append drops the old "abc" too, leaving no block rather than the previous text.
    EXPECT_EQ(s.pszGetBuffer(), nullptr);
    EXPECT_EQ(Texte(s), u"");
    CXChaineW sCopie(u"x");
    EXPECT_EQ(Texte(sCopie), u"");
    PlatformEchecAllocationApres(-1);
    // Once the heap answers again, the string appends from empty.
    s.Ajoute(u"def");
    EXPECT_EQ(Texte(s), u"def");
}

namespace
{
std::vector<int32_t> Contenu(const CXTableau& tab)
{
    // Reads each element as int32_t in index order, so it fits only arrays built with that element
    // size.
    std::vector<int32_t> v;
    for (int32_t i = 0; i < tab.nGetNombre(); ++i)
        v.push_back(tab.Element<int32_t>(i));
    return v;
}
} // namespace

TEST(CXTableau, GrowsByItsStepAndKeepsOrder)
{
    // With a step of 3 and a slack of 2, the first append takes 3 slots and the fourth grows them
    // to 6.
    CXTableau tab(sizeof(int32_t), 3, 2);
    std::vector<int32_t> vCapacites;
    for (int32_t n = 1; n <= 4; ++n)
    {
        EXPECT_EQ(tab.nAjoute(&n), n);
        vCapacites.push_back(tab.nGetCapacite());
    }
    EXPECT_EQ(vCapacites, (std::vector<int32_t>{3, 3, 3, 6}));
    const int32_t n9 = 9;
    // Insertion at 0 and at the end (index 5, the count) both work, each returning the new count.
    EXPECT_EQ(tab.nInsere(&n9, 0), 5);
    EXPECT_EQ(tab.nInsere(&n9, 5), 6);
    tab.Remplace(&n9, 2);
    tab.Supprime(1);
    // Traced: [1,2,3,4], insert 9 at 0 gives [9,1,2,3,4], at 5 gives [9,1,2,3,4,9], replacing
    // index 2 gives [9,1,9,3,4,9], removing index 1 gives [9,9,3,4,9].
    EXPECT_EQ(Contenu(tab), (std::vector<int32_t>{9, 9, 3, 4, 9}));
    EXPECT_EQ(tab.RetireFin(2), 5);
    EXPECT_EQ(Contenu(tab), (std::vector<int32_t>{9, 9, 3}));
    // Neither Supprime nor RetireFin gave back any of the 6 slots.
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
    tab.nInsere(tab.pGet(1), 0);
    // Traced: [1,2], appending element 0 gives [1,2,1], inserting element 1 (the 2) at 0 gives
    // [2,1,2,1].
    EXPECT_EQ(Contenu(tab), (std::vector<int32_t>{2, 1, 2, 1}));
}

TEST(CXTableau, ShrinksOnlyBeyondItsSlack)
{
    // With a step of 10 and a slack of 5, the block is cut back only when more than 5 slots lie
    // unused.
    CXTableau tab(sizeof(int32_t), 10, 5);
    for (int32_t n = 0; n < 10; ++n)
        tab.nAjoute(&n);
    for (int32_t i = 0; i < 5; ++i)
        tab.SupprimeEtAjuste(0);
    EXPECT_EQ(tab.nGetCapacite(), 10) << "slack 5 not exceeded";
    tab.SupprimeEtAjuste(0);
    // The sixth removal leaves 6 slots unused, over the slack, so the block shrinks to exactly the
    // 4 elements left.
    EXPECT_EQ(tab.nGetCapacite(), 4);
    EXPECT_EQ(Contenu(tab), (std::vector<int32_t>{6, 7, 8, 9}));
    tab.RetireFin(4);
    // Fitting an empty array frees its block, after which pGet gives null.
    tab.Ajuste();
    EXPECT_EQ(tab.nGetCapacite(), 0);
    EXPECT_EQ(tab.pGet(0), nullptr);
}

TEST(CXTableau, RemplitAndTransfer)
{
    CXTableau tab(sizeof(int32_t), 4, 0);
    const int32_t n7 = 7;
    // nRemplit takes exactly 3 slots despite the step of 4.
    EXPECT_EQ(tab.nRemplit(&n7, 3), 3);
    EXPECT_EQ(tab.nGetCapacite(), 3);
    EXPECT_EQ(Contenu(tab), (std::vector<int32_t>{7, 7, 7}));
    CXTableau tabAutre(sizeof(int32_t), 4, 0);
    tabAutre.nAjoute(&n7);
    // The target's own element gives way to the source's three, and the source is left with no
    // block.
    tabAutre.TransfereDonnees(tab);
    EXPECT_EQ(Contenu(tabAutre), (std::vector<int32_t>{7, 7, 7}));
    EXPECT_EQ(tab.nGetNombre(), 0);
    EXPECT_EQ(tab.nGetCapacite(), 0);
    EXPECT_EQ(tab.nAjoute(&n7), 1) << "the emptied array is still usable";
}

TEST(CXTableau, FailureToGrowKeepsTheArray)
{
    stSansEchec Garde;
    CXTableau tab(sizeof(int32_t), 2, 0);
    const int32_t n1 = 1;
    const int32_t n2 = 2;
    tab.nAjoute(&n1);
    tab.nAjoute(&n2);
    // The full array (2 of 2) can no longer grow. Each adding call returns 0 and leaves the
    // contents and capacity untouched.
    PlatformEchecAllocationApres(0);
    EXPECT_EQ(tab.nAjoute(&n1), 0);
    EXPECT_EQ(tab.nInsere(&n1, 0), 0);
    EXPECT_EQ(tab.nRemplit(&n1, 5), 0);
    EXPECT_EQ(Contenu(tab), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(tab.nGetCapacite(), 2);
    PlatformEchecAllocationApres(-1);
    EXPECT_EQ(tab.nAjoute(&n1), 3);
}
