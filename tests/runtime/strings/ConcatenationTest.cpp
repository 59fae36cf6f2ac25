// Code-page conversions of shared strings with their end markers, and the bringing of typed
// strings to one kind before they are joined.
#include <runtime/strings/ConcatenationChaines.h>

#include <platform/Testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// The fixture brings the string allocator up before each test and ends it after, so each block a
// test makes has to be released before the test ends.
class Concatenation : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(bInitAllocateurChaine()); }
    void TearDown() override { TermAllocateurChaine(); }
};

std::u16string Texte(const CXChaineVM& s)
{
    return std::u16string(s.pGet(), s.nLongueur());
}

// Reads a block's bytes up to the length kept in its header, not up to a terminator, so zero bytes
// inside the text are kept; a null block reads as an empty string.
std::string Octets(const void* pTexte)
{
    if (pTexte == nullptr)
        return {};
    return std::string(static_cast<const char*>(pTexte),
                       pEnteteChaine(const_cast<void*>(pTexte))->nLongueur);
}

void Marque(void* pTexte)
{
    // Sets the marker bit straight in the block header, as a marked source would carry it, before
    // a conversion reads the block.
    pEnteteChaine(pTexte)->nDrapeaux |= DRAPEAU_CHAINE_MARQUE;
}
} // namespace

TEST_F(Concatenation, MarkersCrossCodePagesExceptUtf8)
{
    const uint8_t tabMarque[] = {'a', 0xE9, 0xFF};
    CXChaineVMOctets Source(tabMarque, 3);
    Marque(Source.pGetBloc());
    CXChaineVM s;
    // Through code page 1252 the byte 0xE9 becomes U+00E9, but the marked 0xFF is not converted
    // and is stored as 0xFFFF; the result keeps the marker and has the converted kind.
    ASSERT_EQ(s.nDepuisOctetsCP(Source, 1252, 0), 0);
    EXPECT_EQ(Texte(s), (std::u16string{u'a', u'\u00e9', 0xFFFF}));
    EXPECT_TRUE(s.bMarque());
    EXPECT_EQ(nTypeChaineVM(s.pGetBloc()), TYPE_CHAINE_CONVERTIE);

    // Back to bytes: the marker is not handed to the code page and comes back as 0xFF.
    CXChaineVMOctets Retour;
    ASSERT_EQ(Retour.nDepuisChaineCP(s, 1252, 0, nullptr, nullptr), 0);
    // The unit 0xFFFF turns back into the byte 0xFF without going through the code page, so all
    // three bytes come back unchanged.
    EXPECT_EQ(Octets(Retour.pGetBloc()), std::string("a\xE9\xFF"));
    EXPECT_TRUE(Retour.bMarque());

    // UTF-8 knows no marker: 0xFF goes to the conversion like any byte, which refuses it.
    const uint8_t tabUtf8[] = {'a', 'b', 0xFF};
    CXChaineVMOctets SourceUtf8(tabUtf8, 3);
    Marque(SourceUtf8.pGetBloc());
    // A failed conversion returns the status and leaves s emptied and unmarked; its earlier text
    // is not kept.
    EXPECT_EQ(s.nDepuisOctetsCP(SourceUtf8, 65001, 0), STATUT_CHAINE_CONVERSION);
    EXPECT_EQ(s.nLongueur(), 0u);
    EXPECT_FALSE(s.bMarque());
    EXPECT_EQ(nTypeChaineVM(s.pGetBloc()), TYPE_CHAINE_CONVERTIE) << "an empty block of the kind";
}

TEST_F(Concatenation, EmptyAndFailedConversions)
{
    CXChaineVM s(u"avant");
    // A length of -1 reads up to the terminator. An empty result releases the block, so an empty
    // string is held as no block at all.
    EXPECT_EQ(s.nAffecteAnsi("", -1, 1252, 0), 0);
    EXPECT_EQ(s.pGetBloc(), nullptr);
    EXPECT_EQ(s.nAffecteAnsi("abc", -1, 1252, 0), 0);
    EXPECT_EQ(Texte(s), u"abc");

    CXChaineVMOctets o;
    // Each byte becomes a two-byte unit stored low byte first, and the result is kept in a
    // byte-string block, not a text one.
    EXPECT_EQ(o.nAffecteAnsiUnicode("ab", 2, 1252, 0), 0);
    EXPECT_EQ(Octets(o.pGetBloc()), std::string("a\0b\0", 4));
    EXPECT_EQ(nTypeChaineVM(o.pGetBloc()), TYPE_CHAINE_OCTETS);
    int32_t bDefaut = 0;
    const char16_t tabTexte[] = {u'x', u'\u4e00'};
    // U+4E00 has no form in code page 1252, so the given default "?" stands in for it and bDefaut
    // reports that the default was used.
    EXPECT_EQ(o.nAffecteUnicodeCP(tabTexte, 2, 1252, 0, "?", &bDefaut), 0);
    EXPECT_EQ(Octets(o.pGetBloc()), "x?");
    EXPECT_EQ(bDefaut, 1);

    // Here the next allocation fails: the assignment returns the memory status and s ends with no
    // block, its earlier "abc" gone.
    PlatformEchecAllocationApres(0);
    EXPECT_EQ(s.nAffecteAnsi("abc", 3, 1252, 0), STATUT_CHAINE_MEMOIRE);
    PlatformEchecAllocationApres(-1);
    EXPECT_EQ(s.pGetBloc(), nullptr);
}

TEST_F(Concatenation, EveryPairOfTypesGivesTheUnifiedKind)
{
    CXChaineVM t19(u"ab");
    CXChaineVM t16(u"cd");
    FixeTypeChaineVM(t16.pGetBloc(), TYPE_CHAINE_CONVERTIE);
    const uint8_t tabOctets[] = {'e', 'f'};
    CXChaineVMOctets o28(tabOctets, 2);
    // memcpy copies the holder's bytes and takes no reference, so each operand borrows its block
    // while the holders keep ownership.
    auto Typee = [](const void* pDetenteur, uint16_t nType) {
        stChaineTypee c{};
        memcpy(c.tabDetenteur, pDetenteur, sizeof(c.tabDetenteur));
        c.nType = nType;
        return c;
    };
    const stChaineTypee tabOperandes[] = {Typee(&t19, 19), Typee(&t16, 16), Typee(&o28, 28)};
    struct stCas
    {
        int a, b, nType;
        std::string sOctets; // bytes of b's converted form, when it was converted
    };
    // Each row gives operand indexes a and b and the kind expected. 19 with 16 gives 16, and 28
    // wins over both, so a text operand beside a byte string is converted; for example, 19 "ab"
    // becomes the bytes "ab".
    const stCas tabCas[] = {
        {0, 0, 19, ""}, {0, 1, 16, ""},   {0, 2, 28, ""},   {1, 0, 16, ""}, {1, 1, 16, ""},
        {1, 2, 28, ""}, {2, 0, 28, "ab"}, {2, 1, 28, "cd"}, {2, 2, 28, ""},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(std::to_string(Cas.a) + "," + std::to_string(Cas.b));
        stConcatenationChaines Record{};
        const int32_t nType =
            nPrepareConcatenation2(Record, &tabOperandes[Cas.a], &tabOperandes[Cas.b]);
        EXPECT_EQ(nType, Cas.nType);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(nTypeChaineVM(Record.tabTextes[i]), Cas.nType);
        if (!Cas.sOctets.empty())
        {
            EXPECT_EQ(Octets(Record.tabTextes[1]), Cas.sOctets);
        }
        // Operands of the result kind are lent, never copied.
        EXPECT_EQ(Record.nCopies, (Cas.a == Cas.b ? 0 : 1));
        // Releasing the record drops any copies it made, so each row starts again from the same
        // operands.
        LibereConcatenation(Record);
    }

    stConcatenationChaines Record{};
    // Kinds 19, 16 and 28 give 28. The first two are converted, which makes two copies, and the
    // byte string is lent as its own block.
    EXPECT_EQ(nPrepareConcatenation3(Record, &tabOperandes[0], &tabOperandes[1], &tabOperandes[2]),
              28);
    EXPECT_EQ(Record.nCopies, 2);
    EXPECT_EQ(Octets(Record.tabTextes[0]), "ab");
    EXPECT_EQ(Record.tabTextes[2], o28.pGetBloc());
    LibereConcatenation(Record);

    const stChaineTypee* tabQuatre[] = {&tabOperandes[0], &tabOperandes[0], &tabOperandes[1],
                                        &tabOperandes[2]};
    // Four operands are more than the record takes. The call refuses with its code before it
    // copies anything.
    EXPECT_EQ(nPrepareConcatenation(Record, tabQuatre, 4, nullptr, 0),
              CONCATENATION_TROP_D_OPERANDES);
    EXPECT_EQ(Record.nCopies, 0);

    // The one-array form converts the elements in place and keeps the array's address.
    CXTableauChaineVM Tableau(0, 4);
    Tableau.nAjoute(t19);
    Tableau.nAjoute(t16);
    // The array holds 19 and 16, so with a first operand of 19 the kind they are brought to is 16.
    EXPECT_EQ(nPrepareConcatenationTableau(Record, &tabOperandes[0], &Tableau), 16);
    EXPECT_EQ(Record.pTableau, &Tableau);
    // Element 0 now holds a new block of kind 16 in the array's slot, while t19, which shared the
    // old block, still has kind 19.
    EXPECT_EQ(nTypeChaineVM(Tableau[0].pGetBloc()), 16);
    EXPECT_EQ(Texte(Tableau[0]), u"ab");
    EXPECT_EQ(nTypeChaineVM(t19.pGetBloc()), 19) << "the shared original is untouched";
    LibereConcatenation(Record);
}
