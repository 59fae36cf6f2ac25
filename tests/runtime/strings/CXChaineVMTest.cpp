// Shared string holders: sharing and copy before change, marker flag, limits, memory failures,
// searches, comparisons and the byte kind.
#include <runtime/strings/CXChaineVM.h>

#include <common/Pannes.h>

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

namespace
{
// Builds the text from the pointer and the stored length, so comparisons go by nLongueur rather
// than by the first zero unit.
std::u16string Texte(const CXChaineVM& s)
{
    return std::u16string(s.pszGet(), s.nLongueur());
}

// Builds the byte text from the pointer and the stored length, read as char so it compares against
// narrow literals.
std::string Octets(const CXChaineVMOctets& s)
{
    return std::string(reinterpret_cast<const char*>(s.pGet()), s.nLongueur());
}

// Makes a byte holder from a narrow literal. strlen gives the length, so the literal's terminating
// zero is not included.
CXChaineVMOctets DepuisOctets(const char* psz)
{
    return CXChaineVMOctets(reinterpret_cast<const uint8_t*>(psz),
                            static_cast<uint32_t>(std::strlen(psz)));
}

// Sets the marker bit straight in the shared block's header, bypassing any holder method. A const
// holder is enough because only the block is written.
void PoseMarque(const CXChaineVM& s)
{
    pEnteteChaine(s.pGetBloc())->nDrapeaux |= DRAPEAU_CHAINE_MARQUE;
}

// Fixture for every test in the first group: each test starts with a freshly initialized string
// allocator and ends by terminating it. The ASSERT in SetUp stops the test if initialization
// fails.
class ChaineVM : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(bInitAllocateurChaine()); }
    void TearDown() override { TermAllocateurChaine(); }
};
} // namespace

// The sharer gets a marker and a non-default type first, so the test can prove that b's
// copy-before-change leaves a's header as well as a's text untouched. Every case starts from a
// fresh pair.
TEST_F(ChaineVM, EveryChangeOfASharedBlockCopiesItFirst)
{
    struct stCas
    {
        const char* pszNom;
        void (*pfnChange)(CXChaineVM&);
        std::u16string sAttendu;
    };
    // The cases cover growing, rewriting and shrinking changes. nReserveUnique(400) keeps the
    // text, and FixeLongueur(2, false) keeps the first two units, as the expectations show.
    const stCas tabCas[] = {
        {"nAffecte", [](CXChaineVM& s) { s.nAffecte(u"xy", 2); }, u"xy"},
        {"nAjoute", [](CXChaineVM& s) { s.nAjoute(u"d", 1); }, u"abcd"},
        {"nAjouteChaine", [](CXChaineVM& s) { s.nAjouteChaine(CXChaineVM(u"!")); }, u"abc!"},
        {"Tronque", [](CXChaineVM& s) { s.Tronque(1); }, u"a"},
        {"nComplete", [](CXChaineVM& s) { s.nComplete(5, u'.'); }, u"abc.."},
        {"nRemplit", [](CXChaineVM& s) { s.nRemplit(1, 3, u'z'); }, u"azz"},
        {"SupprimeCaractere", [](CXChaineVM& s) { s.SupprimeCaractere(u'a'); }, u"bc"},
        {"nReserveUnique", [](CXChaineVM& s) { s.nReserveUnique(400); }, u"abc"},
        {"FixeLongueur", [](CXChaineVM& s) { s.FixeLongueur(2, false); }, u"ab"},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszNom);
        CXChaineVM a(u"abc");
        PoseMarque(a);
        FixeTypeChaineVM(a.pGetBloc(), TYPE_CHAINE_CONVERTIE);
        // Copy construction shares the block, which gives one block and a counter of 2 before any
        // change.
        CXChaineVM b(a);
        ASSERT_EQ(a.pGetBloc(), b.pGetBloc());
        ASSERT_EQ(a.nCompteur(), 2);
        // The change goes through b only. Afterwards both counters read 1, so b let go of its
        // reference to the old block when it copied.
        Cas.pfnChange(b);
        EXPECT_EQ(Texte(b), Cas.sAttendu);
        EXPECT_EQ(Texte(a), u"abc") << "the sharer keeps its text";
        EXPECT_TRUE(a.bMarque()) << "and its flags";
        EXPECT_EQ(nTypeChaineVM(a.pGetBloc()), TYPE_CHAINE_CONVERTIE);
        EXPECT_NE(a.pGetBloc(), b.pGetBloc());
        EXPECT_EQ(a.nCompteur(), 1);
        EXPECT_EQ(b.nCompteur(), 1);
        // The terminator check reads the unit at index nLongueur, which exists only when b holds a
        // block.
        if (b.pGetBloc() != nullptr)
        {
            EXPECT_EQ(b.pszGet()[b.nLongueur()], 0) << "terminated";
        }
    }
}

TEST_F(ChaineVM, SelfAssignmentAndSelfAppend)
{
    CXChaineVM s(u"abc");
    CXChaineVM& t = s;
    // Self-assignment through a reference must leave the text alone and must not raise the counter
    // to 2.
    s = t;
    EXPECT_EQ(Texte(s), u"abc");
    EXPECT_EQ(s.nCompteur(), 1);
    // The source and destination are the same holder, so "abc" is read while "abc" is appended to
    // it.
    s.nAjouteChaine(s);
    EXPECT_EQ(Texte(s), u"abcabc");
    // The source pointer lies inside s's own block: units 1 and 2 ("bc") are appended.
    s.nAjoute(s.pszGet() + 1, 2);
    EXPECT_EQ(Texte(s), u"abcabcbc");
    // Appending its own text past the block's room: the block moves while it is read.
    while (s.nLongueur() < 300)
        ASSERT_EQ(s.nAjoute(s.pszGet(), s.nLongueur()), 0);
    // Each pass appends the whole text, so the text stays whole copies of "abcabcbc". The length
    // doubles 8, 16, …, 512, stopping at 512. That gives 512 / 8 = 64 non-overlapping occurrences.
    EXPECT_EQ(s.nCompteOccurrences(u"abcabcbc"), static_cast<int32_t>(s.nLongueur() / 8));
    // Units 3 to 5 of the repeated text are "abc", taken from the block that is being overwritten.
    s.nAffecte(s.pszGet() + 3, 3);
    EXPECT_EQ(Texte(s), u"abc");
    s.nConcatene(s, s, 1);
    EXPECT_EQ(Texte(s), u"abcabc");
    // The expectation shows extraction from itself starting at unit 1 for two units of "abcabc".
    s.nExtrait(s, 1, 2);
    EXPECT_EQ(Texte(s), u"bc");
    // Short appends of its own first units, each block filled to its last unit before it grows
    // (a block that moves leaves its memory to the heap or to a free list).
    s.nAffecte(u"abcdefgh", 8);
    std::u16string sModele = u"abcdefgh";
    // The first 8 units are always "abcdefgh", so each pass adds the same 8 units to the model.
    // The loop ends at exactly 1200 units (8 + 149 × 8).
    while (s.nLongueur() < 1200)
    {
        ASSERT_EQ(s.nAjoute(s.pszGet(), 8), 0);
        sModele += u"abcdefgh";
    }
    EXPECT_EQ(Texte(s), sModele);
}

TEST_F(ChaineVM, UnsharedBlockIsReusedInPlace)
{
    CXChaineVM s;
    // The capacity recorded here is the baseline for the in-place reuse that follows.
    ASSERT_EQ(s.nAlloue(20, u"abc", 3), 0);
    PoseMarque(s);
    FixeTypeChaineVM(s.pGetBloc(), TYPE_CHAINE_CONVERTIE);
    void* pBloc = s.pGetBloc();
    EXPECT_EQ(pEnteteChaine(pBloc)->nCapacite, 104u);
    // Ten units fit the current room and the block is unshared. The same block is therefore
    // rewritten, and its marker and type survive.
    ASSERT_EQ(s.nAffecte(u"0123456789", 10), 0);
    EXPECT_EQ(s.pGetBloc(), pBloc);
    EXPECT_EQ(nTypeChaineVM(pBloc), TYPE_CHAINE_CONVERTIE);
    EXPECT_TRUE(s.bMarque());
    // Growth goes through the block's allocator and keeps the text.
    ASSERT_EQ(s.nAjoute(std::u16string(100, u'x').c_str(), 100), 0);
    EXPECT_EQ(pEnteteChaine(s.pGetBloc())->nCapacite, 1000u);
    EXPECT_EQ(Texte(s).substr(0, 11), u"0123456789x");
    // Reads the two bytes that sit capacity bytes past the block's start and expects both to be
    // zero.
    const uint8_t* pFin = static_cast<const uint8_t*>(s.pGetBloc()) + 1000;
    EXPECT_EQ(pFin[0] | pFin[1], 0);
}

TEST_F(ChaineVM, ShortAppendsOfEveryLengthFillEachBlockToItsLastUnit)
{
    // Sources start at every offset so that a copy of the wrong words shows in the text.
    const char16_t szSource[] = u"0123456789abcdef";
    // For each append length from 1 to 8, text is built until at least 700 units, and every step
    // is checked against a std::u16string model.
    for (uint32_t n = 1; n <= 8; ++n)
    {
        SCOPED_TRACE(n);
        CXChaineVM s;
        std::u16string sModele;
        for (uint32_t i = 0; sModele.size() < 700; ++i)
        {
            // The offset cycles through 0–7, so successive appends start at different positions in
            // the source.
            const char16_t* pSource = szSource + i % 8;
            void* pAvant = s.pGetBloc();
            // Computed before the append. Room remains when twice the new unit count is within
            // nCapacite, so capacity is compared in bytes.
            const bool bPlace =
                pAvant != nullptr && 2 * (sModele.size() + n) <= pEnteteChaine(pAvant)->nCapacite;
            ASSERT_EQ(s.nAjoute(pSource, n), 0);
            sModele.append(pSource, n);
            ASSERT_EQ(Texte(s), sModele);
            ASSERT_EQ(s.pszGet()[s.nLongueur()], 0) << "terminated";
            // After every append, the text's bytes never exceed the capacity.
            ASSERT_LE(2 * s.nLongueur(), pEnteteChaine(s.pGetBloc())->nCapacite);
            // Only a predicted fit pins the block. When room ran out, the block may or may not
            // move.
            if (bPlace)
            {
                ASSERT_EQ(s.pGetBloc(), pAvant) << "room left: written in place";
            }
        }
    }
}

TEST_F(ChaineVM, MarkerFlagRules)
{
    // One marked holder is the source for the cases whose flag comes from an appended holder.
    CXChaineVM Marquee(u"m");
    PoseMarque(Marquee);
    struct stCas
    {
        const char* pszNom;
        void (*pfnChange)(CXChaineVM&, const CXChaineVM&);
        bool bMarqueAvant;
        bool bMarqueApres;
    };
    // Raw appends and cuts clear the marker. Holder appends copy the appended holder's flag,
    // whatever s had before. Padding keeps the marker.
    const stCas tabCas[] = {
        {"raw append clears", [](CXChaineVM& s, const CXChaineVM&) { s.nAjoute(u"x", 1); }, true,
         false},
        {"cut clears", [](CXChaineVM& s, const CXChaineVM&) { s.Tronque(1); }, true, false},
        {"holder append takes its flag",
         [](CXChaineVM& s, const CXChaineVM& m) { s.nAjouteChaine(m); }, false, true},
        {"holder append takes a clear flag",
         [](CXChaineVM& s, const CXChaineVM&) { s.nAjouteChaine(CXChaineVM(u"z")); }, true, false},
        {"padding keeps", [](CXChaineVM& s, const CXChaineVM&) { s.nComplete(9, u' '); }, true,
         true},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszNom);
        CXChaineVM s(u"abc");
        if (Cas.bMarqueAvant)
            PoseMarque(s);
        Cas.pfnChange(s, Marquee);
        EXPECT_EQ(s.bMarque(), Cas.bMarqueApres);
    }
    // Concatenation takes the marker of its right operand.
    CXChaineVM a(u"a"), r;
    // Left "a" is unmarked and right "m" is marked, so the result is marked.
    ASSERT_EQ(r.nConcatene(a, Marquee, 0), 0);
    EXPECT_EQ(Texte(r), u"am");
    EXPECT_TRUE(r.bMarque());
}

TEST_F(ChaineVM, TooLongIsRefusedBeforeAllocating)
{
    CXChaineVM s(u"abc");
    void* pBloc = s.pGetBloc();
    // The allocation count is read before and after, proving that no request too long reaches the
    // allocator. s keeps its block and text, and the empty holder stays blockless.
    const unsigned long nAvant = PlatformNombreAllocations();
    CXChaineVM Vide;
    EXPECT_EQ(Vide.nAlloue(LONGUEUR_MAX_CHAINE_VM, nullptr, 0), 108);
    EXPECT_EQ(s.nAffecte(u"x", LONGUEUR_MAX_CHAINE_VM), 108);
    EXPECT_EQ(s.nReserveUnique(LONGUEUR_MAX_CHAINE_VM), 108);
    // 3 existing units plus LONGUEUR_MAX_CHAINE_VM - 2 is one over the limit, so even this sum is
    // refused.
    EXPECT_EQ(s.nAjoute(u"x", LONGUEUR_MAX_CHAINE_VM - 2), 108);
    CXChaineVMOctets o;
    // The byte kind refuses the largest uint32_t request with the same code.
    EXPECT_EQ(o.nAlloue(0xffffffffu, nullptr, 0), 108);
    EXPECT_EQ(PlatformNombreAllocations(), nAvant);
    EXPECT_EQ(s.pGetBloc(), pBloc);
    EXPECT_EQ(Texte(s), u"abc");
    EXPECT_EQ(Vide.pGetBloc(), nullptr);
}

TEST_F(ChaineVM, OutOfMemoryLeavesAStateToTest)
{
    CXChaineVM s(u"abc");
    // While the guard is armed, memory requests fail, as every check up to nDesarme shows. s got
    // its block before arming.
    CGardePanne Garde(PANNE_MEMOIRE, 1);
    CXChaineVM t(u"new");
    // A constructor has no code to return, so its failure shows only as a holder without a block.
    EXPECT_EQ(t.pGetBloc(), nullptr);
    // In place: the old text stays, whether a long or a short append needed the room.
    EXPECT_EQ(s.nAjoute(std::u16string(200, u'x').c_str(), 200), 100);
    EXPECT_EQ(Texte(s), u"abc");
    // Raising the length to 52 makes even a one-unit append need more room here, as that append's
    // failure shows.
    s.FixeLongueur(52, false);
    EXPECT_EQ(s.nAjoute(u"d", 1), 100);
    EXPECT_EQ(s.nLongueur(), 52u);
    // Cutting back to 3 units shows the first three were never overwritten by the failed appends.
    s.Tronque(3);
    EXPECT_EQ(Texte(s), u"abc");
    // Copy of a shared block: the holder ends empty, the sharer is untouched.
    CXChaineVM u(s);
    EXPECT_EQ(u.nAjoute(u"d", 1), 100);
    EXPECT_EQ(u.pGetBloc(), nullptr);
    EXPECT_EQ(Texte(s), u"abc");
    EXPECT_EQ(s.nCompteur(), 1);
    Garde.nDesarme();
    // A module left without an allocator makes no block, and says so.
    s.Libere();
    TermAllocateurChaine();
    EXPECT_EQ(s.nAffecte(u"x", 1), 100);
    EXPECT_EQ(s.pGetBloc(), nullptr);
}

TEST_F(ChaineVM, OrdinalComparisonIsByBytesInMemoryOrder)
{
    // The units are compared as bytes in memory order. 'A' starts with byte 0x41 and U+0100 starts
    // with 0x00 (low byte first), so "A" is greater even though its unit value is smaller.
    EXPECT_GT(CXChaineVM(u"A").nCompare(CXChaineVM(u"\u0100")), 0);
    EXPECT_GT(nCompareTexteBinaire(u"A", u"\u0100"), 0);
    EXPECT_LT(CXChaineVM(u"ab").nCompare(CXChaineVM(u"abc")), 0);
    EXPECT_EQ(CXChaineVM().nCompareTexte(u""), 0);
    // Only the first n units count: "ab" equals "ab" at n = 2, while at n = 3 'c' < 'd'.
    EXPECT_EQ(CXChaineVM(u"abc").nCompareN(CXChaineVM(u"abd"), 2), 0);
    EXPECT_LT(CXChaineVM(u"abc").nCompareN(CXChaineVM(u"abd"), 3), 0);
    EXPECT_TRUE(CXChaineVM(u"abc").bCommencePar(CXChaineVM(u"ab")));
    EXPECT_FALSE(CXChaineVM(u"ab").bCommencePar(CXChaineVM(u"abc")));
    // The empty holder is a prefix of anything.
    EXPECT_TRUE(CXChaineVM(u"ab").bCommencePar(CXChaineVM()));
}

TEST_F(ChaineVM, JoiningWithASeparatorNeverDoublesIt)
{
    struct stCas
    {
        const char16_t* pszDebut;
        const char16_t* pszElement; // null: no element
        uint32_t nOptions;
        std::u16string sAttendu;
    };
    // One separator ends up between the parts whether the start ends with one or the element
    // begins with one. An empty element adds nothing, and a null one leaves a trailing separator.
    // With an empty start, option 1 adds no separator and option 0 does.
    const stCas tabCas[] = {
        {u"dir", u"a.txt", 0, u"dir\\a.txt"},   {u"dir\\", u"a.txt", 0, u"dir\\a.txt"},
        {u"dir", u"\\a.txt", 0, u"dir\\a.txt"}, {u"dir", u"", 0, u"dir"},
        {u"dir", nullptr, 0, u"dir\\"},         {u"", u"a.txt", 1, u"a.txt"},
        {u"", u"a.txt", 0, u"\\a.txt"},         {u"", nullptr, 1, u""},
    };
    const CXChaineVM Separateur(u"\\");
    for (const stCas& Cas : tabCas)
    {
        CXChaineVM s(Cas.pszDebut);
        // The element is only passed when its text pointer is non-null; otherwise nullptr stands
        // for no element.
        const CXChaineVM Element(Cas.pszElement);
        EXPECT_EQ(s.nAjouteAvecSeparateur(
                      Separateur, Cas.pszElement != nullptr ? &Element : nullptr, Cas.nOptions),
                  0);
        EXPECT_EQ(Texte(s), Cas.sAttendu);
    }
}

TEST_F(ChaineVM, Searches)
{
    const CXChaineVM s(u"abcabc");
    // The result is a unit index or -1. An empty needle and a start past the end both give -1.
    EXPECT_EQ(s.nCherche(u"bc", 0), 1);
    EXPECT_EQ(s.nCherche(u"bc", 2), 4);
    EXPECT_EQ(s.nCherche(u"", 0), -1);
    EXPECT_EQ(s.nCherche(u"x", 0), -1);
    EXPECT_EQ(s.nCherche(u"a", 99), -1);
    EXPECT_EQ(s.nChercheChaine(CXChaineVM(u"ca"), 0), 2);
    EXPECT_EQ(s.nChercheChaine(CXChaineVM(u"bc"), 5), -1);
    // The second argument bounds the starting positions: from 99 the last "abc" is at 3, and from
    // 2 only the one at 0 qualifies.
    EXPECT_EQ(s.nChercheArriere(CXChaineVM(u"abc"), 99), 3);
    EXPECT_EQ(s.nChercheArriere(CXChaineVM(u"abc"), 2), 0);
    EXPECT_EQ(s.nChercheArriere(CXChaineVM(), 2), -1);
    // Occurrences do not overlap: "aaaa" holds "aa" twice, not three times.
    EXPECT_EQ(CXChaineVM(u"aaaa").nCompteOccurrences(u"aa"), 2);
    // Milieu takes a start and a count. A count of -1 or one past the end takes the rest, and a
    // start at the length gives a holder without a block.
    EXPECT_EQ(Texte(s.Milieu(2, 3)), u"cab");
    EXPECT_EQ(Texte(s.Milieu(4, -1)), u"bc");
    EXPECT_EQ(Texte(s.Milieu(4, 100)), u"bc");
    EXPECT_EQ(s.Milieu(6, 1).pGetBloc(), nullptr);
}

TEST_F(ChaineVM, TrimsAndPadding)
{
    struct stCas
    {
        const char16_t* pszAvant;
        void (*pfnChange)(CXChaineVM&);
        std::u16string sAttendu;
    };
    // SupprimeEspaces strips tabs, CR, LF and U+00A0 at both ends but keeps inner spaces.
    // nComplete pads or cuts to exactly n units. nRemplit(a, n, c) makes the length n and fills
    // units from index a with c: "ab" with (1, 4) becomes "a***".
    const stCas tabCas[] = {
        {u"ab  ", [](CXChaineVM& s) { s.SupprimeBlancsFin(); }, u"ab"},
        {u" \t a b\u00a0\r\n", [](CXChaineVM& s) { s.SupprimeEspaces(); }, u"a b"},
        {u" \t ", [](CXChaineVM& s) { s.SupprimeEspaces(); }, u""},
        {u"xxaxbxx", [](CXChaineVM& s) { s.SupprimeCaractere(u'x'); }, u"axb"},
        {u"ab", [](CXChaineVM& s) { s.nComplete(4, u'-'); }, u"ab--"},
        {u"abcdef", [](CXChaineVM& s) { s.nComplete(2, u'-'); }, u"ab"},
        {u"", [](CXChaineVM& s) { s.nComplete(3, u'-'); }, u"---"},
        {u"abcdef", [](CXChaineVM& s) { s.nRemplit(2, 4, u'*'); }, u"ab**"},
        {u"ab", [](CXChaineVM& s) { s.nRemplit(1, 4, u'*'); }, u"a***"},
    };
    for (const stCas& Cas : tabCas)
    {
        CXChaineVM s(Cas.pszAvant);
        Cas.pfnChange(s);
        // The trace shows only the first unit of the starting text, narrowed to char.
        EXPECT_EQ(Texte(s), Cas.sAttendu) << std::string(Cas.pszAvant, Cas.pszAvant + 1);
    }
}

TEST_F(ChaineVM, KindsAndTypes)
{
    // A null block reads as the text type.
    EXPECT_EQ(nTypeChaineVM(nullptr), TYPE_CHAINE_TEXTE);
    CXChaineVM s(u"abc");
    EXPECT_EQ(nTypeChaineVM(s.pGetBloc()), TYPE_CHAINE_TEXTE);
    struct stCas
    {
        uint32_t nDrapeaux;
        int32_t nType;
    };
    // Per the table, bits 1 and 2 leave the type alone, bit 4 gives 16 and bit 8 gives 28. When
    // both 4 and 8 are set (12), 16 wins.
    for (const stCas& Cas : {stCas{0, 19}, {2, 19}, {4, 16}, {8, 28}, {6, 19}, {12, 16}, {1, 19}})
    {
        pEnteteChaine(s.pGetBloc())->nDrapeaux = Cas.nDrapeaux;
        EXPECT_EQ(nTypeChaineVM(s.pGetBloc()), Cas.nType) << Cas.nDrapeaux;
    }
    // Setting type 28 swaps bit 4 for bit 8 and keeps bit 1. Asking for 12 leaves the flags as
    // they were, and a null block is accepted.
    pEnteteChaine(s.pGetBloc())->nDrapeaux = 1 | 4;
    FixeTypeChaineVM(s.pGetBloc(), 28);
    EXPECT_EQ(pEnteteChaine(s.pGetBloc())->nDrapeaux, 1u | 8u);
    FixeTypeChaineVM(s.pGetBloc(), 12);
    EXPECT_EQ(pEnteteChaine(s.pGetBloc())->nDrapeaux, 1u | 8u);
    FixeTypeChaineVM(nullptr, 19);
}

TEST_F(ChaineVM, HoldersLiveUnalignedInPackedRecords)
{
    // Placing the holder at offset 3 of an 8-aligned buffer misaligns it. Copying, sharing and
    // copy-before-append must still work there. Placement new needs the explicit destructor call
    // at the end.
    alignas(8) uint8_t tabRecord[3 + sizeof(CXChaineVM)] = {};
    auto* p = new (tabRecord + 3) CXChaineVM(u"packed");
    CXChaineVM Copie(*p);
    EXPECT_EQ(Copie.nCompteur(), 2);
    p->nAjoute(u"!", 1);
    EXPECT_EQ(Texte(*p), u"packed!");
    EXPECT_EQ(Texte(Copie), u"packed");
    p->~CXChaineVM();
}

TEST_F(ChaineVM, ByteStrings)
{
    CXChaineVMOctets o = DepuisOctets("abcd");
    EXPECT_EQ(nTypeChaineVM(o.pGetBloc()), TYPE_CHAINE_OCTETS);
    // Bytes keep the marker on append, and a cut to the present length clears it.
    pEnteteChaine(o.pGetBloc())->nDrapeaux |= DRAPEAU_CHAINE_MARQUE;
    o.nAjoute(reinterpret_cast<const uint8_t*>("ef"), 2);
    EXPECT_EQ(Octets(o), "abcdef");
    EXPECT_TRUE(o.bMarque());
    // A cut to the present length (6) changes no bytes, yet it still clears the marker.
    o.Tronque(6);
    EXPECT_FALSE(o.bMarque());
    // The third argument is the first position searched: "de" is at 3, so a search from 5 finds
    // nothing.
    EXPECT_EQ(o.nCherche(reinterpret_cast<const uint8_t*>("de"), 2, 0), 3);
    EXPECT_EQ(o.nCherche(reinterpret_cast<const uint8_t*>("de"), 2, 5), -1);
    // An unshared text block moves to the byte holder and back; a shared one is copied.
    CXChaineVM t(u"hi");
    void* pBloc = t.pGetBloc();
    // The unshared text block moves as is: same pointer, t emptied, and 2 units read as 4 bytes.
    ASSERT_EQ(o.nAdopteTexte(t), 0);
    EXPECT_EQ(o.pGetBloc(), pBloc);
    EXPECT_EQ(t.pGetBloc(), nullptr);
    EXPECT_EQ(o.nLongueur(), 4u);
    ASSERT_EQ(o.nAjoute(reinterpret_cast<const uint8_t*>("!"), 1), 0);
    // Going back, 5 bytes give 2 units.
    ASSERT_EQ(t.nAdopteOctets(o), 0);
    EXPECT_EQ(Texte(t), u"hi") << "the odd last byte is dropped";
    EXPECT_EQ(o.pGetBloc(), nullptr);
    // Partage shares t's block, so adoption must copy instead of taking it. The byte length is
    // still 4.
    const CXChaineVM Partage(t);
    ASSERT_EQ(o.nAdopteTexte(t), 0);
    EXPECT_NE(o.pGetBloc(), Partage.pGetBloc());
    EXPECT_EQ(o.nLongueur(), 4u);
    // Fixing the length of a shared block copies it first.
    CXChaineVMOctets p(o);
    // p shares o's block, so setting p's length copies first and o keeps 4 bytes.
    ASSERT_EQ(p.nFixeLongueur(2), 0);
    EXPECT_EQ(o.nLongueur(), 4u);
    EXPECT_EQ(p.nLongueur(), 2u);
    // With equal leading bytes, the longer byte string compares as exactly 1.
    EXPECT_EQ(DepuisOctets("a b ").nCompare(DepuisOctets("a b")), 1);
}

TEST_F(ChaineVM, ComparisonsIgnoringCaseAccentsAndBlanks)
{
    struct stCas
    {
        const char16_t* psz1;
        const char16_t* psz2;
        int32_t nSansCasse;
        int32_t nNormalise;
        int32_t nSansBlancs;
    };
    // The columns are results ignoring case, normalized, and ignoring blanks. Accents and case
    // vanish in all three. Only the normalized comparison treats "" and "   " as different.
    const stCas tabCas[] = {
        {u"\u00e9T\u00e9", u"ETE", 0, 0, 0},
        {u"abc", u"ABD", -1, -1, -1},
        {u"  ab ", u"AB", 0, 0, 0}, // blanks are ignorable symbols
        {u"", u"   ", 0, -1, 0},
        {u"", u"-", 0, -1, -1}, // a lone ignorable symbol transforms to nothing
        {u"", u"", 0, 0, 0},
        {u"ab", u"abc", -1, -1, -1},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(testing::PrintToString(std::u16string(Cas.psz1)));
        const CXChaineVM a(Cas.psz1), b(Cas.psz2);
        EXPECT_EQ(a.nCompareSansCasse(b), Cas.nSansCasse);
        EXPECT_EQ(a.nCompareNormalise(b), Cas.nNormalise);
        EXPECT_EQ(a.nCompareSansBlancs(b), Cas.nSansBlancs);
    }
    // The byte kind also ignores blanks and case: " abc " equals "ABC".
    EXPECT_EQ(DepuisOctets(" abc ").nCompareSansBlancs(DepuisOctets("ABC")), 0);
}
