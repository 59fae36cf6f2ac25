// Owned wide strings: exact-size blocks, texts taken from the object itself, and allocation
// failures that leave the object usable.
#include <runtime/strings/CXChaineW.h>

#include <common/Pannes.h>
#include <platform/Memory.h>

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
    return HeapSize(GetProcessHeap(), 0, s.pszGetBuffer()) / sizeof(char16_t);
}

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
    EXPECT_EQ(nUnitesBloc(s), 12u);
    s.Affecte(s.pszGet());
    EXPECT_EQ(Texte(s), u"longer text");
    s.Affecte(s.pszGet() + 7); // a tail of its own text
    EXPECT_EQ(Texte(s), u"text");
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
        EXPECT_EQ(nUnitesBloc(s), Cas.sAttendu.size() + 1);
    }
}

TEST(CXChaineW, AppendAndPrefix)
{
    CXChaineW s;
    s.Ajoute(u"de");
    s.Ajoute(nullptr);
    s.Prefixe(u"abc");
    s.AjouteN(u"fg\0", 3); // a counted trailing terminator is dropped
    EXPECT_EQ(Texte(s), u"abcdefg");
    EXPECT_EQ(nUnitesBloc(s), 8u);
    s.Ajoute(s.pszGet() + 4); // its own tail, moved by the reallocation
    s.Prefixe(s.pszGet() + 8);
    EXPECT_EQ(Texte(s), u"fgabcdefgefg");
}

TEST(CXChaineW, AffecteMultiOctetConvertsCodePage1252)
{
    CXChaineW s;
    s.AffecteMultiOctet("caf\xe9 \x80", 1252);
    EXPECT_EQ(Texte(s), u"café €");
    EXPECT_EQ(nUnitesBloc(s), 7u);
    s.AffecteMultiOctet("\xc3\xa9t\xc3\xa9", 65001); // fewer characters than bytes
    EXPECT_EQ(Texte(s), u"été");
    EXPECT_EQ(nUnitesBloc(s), 4u);
    s.AffecteMultiOctet(nullptr, 1252);
    EXPECT_EQ(s.pszGetBuffer(), nullptr);
}

TEST(CXChaineW, RefusedHeapEmptiesTheStringWhichStaysUsable)
{
    CXChaineW s(u"abc");
    CGardePanne Garde(PANNE_MEMOIRE, 1);
    s.Ajoute(u"def");
    EXPECT_EQ(s.pszGetBuffer(), nullptr);
    EXPECT_EQ(Texte(s), u"");
    CXChaineW sCopie(u"x");
    EXPECT_EQ(Texte(sCopie), u"");
    Garde.nDesarme();
    s.Ajoute(u"def");
    EXPECT_EQ(Texte(s), u"def");
}
