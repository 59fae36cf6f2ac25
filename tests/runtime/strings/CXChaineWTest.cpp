// Owned wide strings: exact-size blocks, texts taken from the object itself, and allocation
// failures that leave the object usable.
#include <runtime/strings/CXChaineA.h>
#include <runtime/strings/CXChaineW.h>

#include <common/Pannes.h>
#include <platform/Error.h>
#include <platform/File.h>
#include <platform/Memory.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Reads up to the first zero unit, unlike the length-based helper of the shared holders.
std::u16string Texte(const CXChaineW& s)
{
    return s.pszGet();
}

// Units of the block behind a string, terminator included.
size_t nUnitesBloc(const CXChaineW& s)
{
    // HeapSize reports the block's bytes on the process heap. Dividing by the unit size counts the
    // terminator and any spare units, which lets tests check exact sizing.
    return HeapSize(GetProcessHeap(), 0, s.pszGetBuffer()) / sizeof(char16_t);
}

} // namespace

TEST(CXChaineW, NullAndEmptyTextReadAsEmpty)
{
    CXChaineW sNulle;
    CXChaineW sVide(u"");
    CXChaineW sDepuisNull(static_cast<const char16_t*>(nullptr));
    // The default, empty-literal and null-pointer forms all read as an empty, non-null text. Only
    // the default one holds no buffer.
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
    // Exact size: 3 units plus the terminator.
    EXPECT_EQ(nUnitesBloc(s), 4u);
    const char16_t* pAvant = s.pszGetBuffer();
    s = u"xyz";
    EXPECT_EQ(s.pszGetBuffer(), pAvant) << "same length reuses the block";
    s = u"longer text";
    EXPECT_EQ(Texte(s), u"longer text");
    EXPECT_EQ(nUnitesBloc(s), 12u);
    // Assigning its own text, or a tail of it at offset 7, must read the source before the block
    // is resized. The tail "text" shrinks the block to 5 units.
    s.Affecte(s.pszGet());
    EXPECT_EQ(Texte(s), u"longer text");
    s.Affecte(s.pszGet() + 7); // a tail of its own text
    EXPECT_EQ(Texte(s), u"text");
    EXPECT_EQ(nUnitesBloc(s), 5u);
    // A null assignment frees the buffer, leaving none.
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
    // No terminator: only AffecteN_ with the exact count can read this array.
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
        // Every result, the empty one included, gets its own block holding exactly the text plus
        // the terminator.
        EXPECT_EQ(nUnitesBloc(s), Cas.sAttendu.size() + 1);
    }
}

TEST(CXChaineW, AppendAndPrefix)
{
    CXChaineW s;
    // Appending null changes nothing, and Prefixe inserts in front, giving "abcde" before the
    // counted append.
    s.Ajoute(u"de");
    s.Ajoute(nullptr);
    s.Prefixe(u"abc");
    s.AjouteN(u"fg\0", 3); // a counted trailing terminator is dropped
    EXPECT_EQ(Texte(s), u"abcdefg");
    EXPECT_EQ(nUnitesBloc(s), 8u);
    // Offset 4 of "abcdefg" is "efg", read from the block that grows, which gives "abcdefgefg".
    // Offset 8 of that is "fg", which is put in front.
    s.Ajoute(s.pszGet() + 4); // its own tail, moved by the reallocation
    s.Prefixe(s.pszGet() + 8);
    EXPECT_EQ(Texte(s), u"fgabcdefgefg");
}

TEST(CXChaineW, AffecteMultiOctetConvertsCodePage1252)
{
    CXChaineW s;
    // Each byte of code page 1252 gives one unit: 6 characters plus the terminator make a 7-unit
    // block.
    s.AffecteMultiOctet("caf\xe9 \x80", 1252);
    EXPECT_EQ(Texte(s), u"café €");
    EXPECT_EQ(nUnitesBloc(s), 7u);
    // Code page 65001 (UTF-8) turns 5 bytes into 3 units, and the block is sized by units, not
    // bytes.
    s.AffecteMultiOctet("\xc3\xa9t\xc3\xa9", 65001); // fewer characters than bytes
    EXPECT_EQ(Texte(s), u"été");
    EXPECT_EQ(nUnitesBloc(s), 4u);
    s.AffecteMultiOctet(nullptr, 1252);
    EXPECT_EQ(s.pszGetBuffer(), nullptr);
}

TEST(CXChaineW, NomFichierTemporaireMakesAFileInTheTemporaryFolder)
{
    CXChaineW s(u"avant");
    // Removing the folder first makes the first call run without it. The string is then emptied
    // rather than left as "avant".
    RemoveDirectoryW(u"\\Temp");
    s.NomFichierTemporaire(u"qz");
    EXPECT_TRUE(s.bEstVide()) << "no temporary folder";

    // A folder left over from an earlier run is accepted.
    ASSERT_TRUE(CreateDirectoryW(u"\\Temp", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    s.NomFichierTemporaire(u"qz");
    // The name is the folder, a backslash and the prefix, and the file already exists with normal
    // attributes. A second call yields a different name. The holders are passed straight to the
    // Windows calls as wide paths.
    EXPECT_EQ(Texte(s).substr(0, 8), u"\\Temp\\qz");
    EXPECT_EQ(GetFileAttributesW(s), FILE_ATTRIBUTE_NORMAL);
    CXChaineW sAutre;
    sAutre.NomFichierTemporaire(u"qz");
    EXPECT_NE(Texte(sAutre), Texte(s));
    EXPECT_TRUE(DeleteFileW(s));
    EXPECT_TRUE(DeleteFileW(sAutre));
}

TEST(CXChaineW, RefusedHeapEmptiesTheStringWhichStaysUsable)
{
    CXChaineW s(u"abc");
    // While armed, the append fails and empties the string, and a new holder gets no text. After
    // disarming, appending to the empty string starts afresh.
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

namespace
{
struct stCasTexte
{
    CXChaineW s;
    std::u16string sAttendu;
};

// Collects the variable arguments into a va_list for the constructor that formats. va_end runs
// only after the string is built.
CXChaineW Formate(const char16_t* pszFormat, ...)
{
    va_list Arguments;
    va_start(Arguments, pszFormat);
    CXChaineW s(pszFormat, Arguments);
    va_end(Arguments);
    return s;
}
} // namespace

TEST(CXChaineW, FormattingBoundIsNeverBelowTheOutput)
{
    // Each output would be cut (and the string emptied) by a bound below it.
    const std::u16string sLong(300, u'x');
    // Expected outputs: a null %s prints "(null)". A negative * width means left-justify in 40. A
    // negative * precision is ignored. %S, %hs and %C take narrow arguments and %ls takes a wide
    // one. %.40d pads with zeros to 40 digits, and the two 300-unit strings exceed any small
    // bound.
    const stCasTexte tabCas[] = {
        {Formate(u"[%s]", nullptr), u"[(null)]"},
        {Formate(u"%10.2s|", u"abcdef"), u"        ab|"},
        {Formate(u"%-*d|", -40, 7), u"7" + std::u16string(39, u' ') + u"|"},
        {Formate(u"%*.*s|", 12, -1, u"abc"), u"         abc|"},
        {Formate(u"%S/%hs/%ls/%C", "\xe9t\xe9", "h", u"l", 'c'), u"\u00e9t\u00e9/h/l/c"},
        {Formate(u"%I64d %lld %#x %.40d", int64_t{-5}, 6LL, 255, 1),
         u"-5 6 0xff " + std::u16string(39, u'0') + u"1"},
        {Formate(u"%s%s", sLong.c_str(), sLong.c_str()), sLong + sLong},
        {Formate(u"%%%c%%", u'\u20ac'), u"%\u20ac%"},
    };
    for (const stCasTexte& Cas : tabCas)
    {
        EXPECT_EQ(Texte(Cas.s), Cas.sAttendu);
        // After formatting, the block is trimmed to the text plus the terminator.
        EXPECT_EQ(nUnitesBloc(Cas.s), Cas.sAttendu.size() + 1) << "made exact";
    }
    // 1e308 has 309 integer digits, followed by the point and 300 decimals.
    const CXChaineW sReel = Formate(u"%.300f", 1e308);
    EXPECT_EQ(sReel.nLongueur(), 309u + 1 + 300);
    // %n never writes through its argument: the string is left empty.
    int n = 7;
    CXChaineW s(u"old");
    // A format containing %n leaves the string empty and n unchanged.
    s.Formate(u"ab%n", &n);
    EXPECT_TRUE(s.bEstVide());
    EXPECT_EQ(n, 7);
}

TEST(CXChaineW, ExtractsAndSearches)
{
    const CXChaineW s(u"hello");
    // PrefixeDe keeps the leading units found in the set "eh". PrefixeHors keeps those before the
    // first 'l'. Milieu and Suite clamp past the end.
    const stCasTexte tabCas[] = {
        {s.Droite(0), u""},          {s.Droite(100), u"hello"},    {s.Droite(2), u"lo"},
        {s.Gauche(2), u"he"},        {s.Milieu(1, 3), u"ell"},     {s.Milieu(4, 9), u"o"},
        {s.Milieu(9, 1), u""},       {s.Suite(3), u"lo"},          {s.Suite(9), u""},
        {s.PrefixeDe(u"eh"), u"he"}, {s.PrefixeHors(u"l"), u"he"},
    };
    for (const stCasTexte& Cas : tabCas)
        EXPECT_EQ(Texte(Cas.s), Cas.sAttendu);
    EXPECT_EQ(s.nCherche(u"l", 0), 2);
    EXPECT_EQ(s.nCherche(u"l", 3), 3);
    EXPECT_EQ(s.nChercheCaractere(u'o', 0), 4);
    EXPECT_EQ(s.nChercheDernier(u"l"), 3);
    // The last match may overlap an earlier one: "aa" in "aaa" is found at 1.
    EXPECT_EQ(CXChaineW(u"aaa").nChercheDernier(u"aa"), 1) << "overlapping";
    EXPECT_EQ(s.nChercheDernierCaractere(u'h'), 0);
    EXPECT_EQ(s.nChercheSansCasse(u"LO", 0), 3);
    EXPECT_EQ(s.nChercheSansCasse(u"LO", 4), -1);
    // This returns the first index holding any unit of the set: 'l' at 2 comes before 'o'.
    EXPECT_EQ(s.nChercheUnDe(u"xol"), 2);
    EXPECT_EQ(CXChaineW(u"aaaa").nCompteOccurrences(u"aa"), 2);
    EXPECT_EQ(CXChaineW().nCherche(u"a", 0), -1);
    EXPECT_TRUE(s.bCommencePar(u"he"));
    EXPECT_TRUE(CXChaineW(u"\u00c9t\u00e9").bEgalSansCasse(u"ete"));
    EXPECT_TRUE(CXChaineW(u"Fichier.TXT").bFinitParSansCasse(u".txt"));
    EXPECT_TRUE(CXChaineW(u"Fichier.TXT").bCommenceParSansCasse(u"FICH"));
    EXPECT_FALSE(CXChaineW().bEgalSansCasse(u"a"));
    EXPECT_TRUE(CXChaineW().bEgalSansCasse(u""));
    // "1fz" read in base 16 stops at 'z': 0x1f = 31. The second call reads the binary "10" at
    // index 2, giving 2.
    EXPECT_EQ(CXChaineW(u"1fz").nVersEntier(16, 0, -1), 31);
    EXPECT_EQ(CXChaineW(u"zz10").nVersEntier(2, 2, 2), 2);
}

TEST(CXChaineW, FieldsAndTokens)
{
    struct stCas
    {
        const char16_t* psz;
        int32_t n;
        bool bExiste;
        std::u16string sChamp;
    };
    // Fields are numbered from 0, and empty fields count. A field that does not exist returns
    // false and leaves the output untouched.
    for (const stCas& Cas : {stCas{u"a;b;c", 2, true, u"c"}, stCas{u"a;b;c", 3, false, u""},
                             stCas{u"a;;c", 1, true, u""}, stCas{u"a;", 1, true, u""}})
    {
        CXChaineW sChamp(u"untouched");
        EXPECT_EQ(CXChaineW(Cas.psz).bExtraitChampCaractere(Cas.n, u';', sChamp), Cas.bExiste);
        EXPECT_EQ(Texte(sChamp), Cas.bExiste ? Cas.sChamp : u"untouched");
    }
    CXChaineW sChamp;
    // A separator may span several units: field 1 of "a<>bb<>c" is "bb".
    EXPECT_TRUE(CXChaineW(u"a<>bb<>c").bExtraitChamp(1, u"<>", sChamp));
    EXPECT_EQ(Texte(sChamp), u"bb");
    CXChaineW s(u"a;b;c");
    // Field 1 is replaced in place. The empty last field of "a;" can be replaced too, and a field
    // past the end returns false.
    EXPECT_TRUE(s.RemplaceChamp(1, u";", u"xyz"));
    EXPECT_EQ(Texte(s), u"a;xyz;c");
    s = u"a;";
    EXPECT_TRUE(s.RemplaceChamp(1, u";", u"end"));
    EXPECT_EQ(Texte(s), u"a;end");
    EXPECT_FALSE(s.RemplaceChamp(5, u";", u"no"));
    // Tokens skip empty runs, so ",,a,,b," holds only "a" and "b", and index 2 fails.
    EXPECT_TRUE(CXChaineW(u",,a,,b,").bExtraitJeton(1, u",", sChamp));
    EXPECT_EQ(Texte(sChamp), u"b");
    EXPECT_FALSE(CXChaineW(u",,a,,b,").bExtraitJeton(2, u",", sChamp));
}

TEST(CXChaineW, ReplacementsAndInPlaceChanges)
{
    CXChaineW s(u"AbcAB");
    // With 0, every case-insensitive match is replaced. With 1 on "abab", only the match at index
    // 2 changes.
    s.RemplaceSansCasse(u"ab", u"x", 0);
    EXPECT_EQ(Texte(s), u"xcx");
    s = u"abab";
    s.Remplace(u"ab", u"-", 1);
    EXPECT_EQ(Texte(s), u"ab-");
    // A result past the stack buffer is built on the heap.
    s = std::u16string(600, u'a').c_str();
    // 600 units become 1200 units, and the result's block is still exact.
    s.Remplace(u"a", u"bb", 0);
    EXPECT_EQ(Texte(s), std::u16string(1200, u'b'));
    EXPECT_EQ(nUnitesBloc(s), 1201u);
    s = u"a b";
    s.RemplaceEspacesInsecables();
    EXPECT_EQ(Texte(s), u"a\u00a0b");
    s = u"abcdef";
    // The replacement text "ef" lies inside s itself. Units 1–2 ("bc") become "ef".
    s.RemplacePartie(1, 2, s.pszGet() + 4);
    EXPECT_EQ(Texte(s), u"aefdef");
    // Supprime takes a start and a count. A count past the end removes to the end.
    s.Supprime(1, 2);
    EXPECT_EQ(Texte(s), u"adef");
    s.Supprime(2, 99);
    EXPECT_EQ(Texte(s), u"ad");
    // Cutting to zero keeps a buffer, unlike assigning null.
    s.Tronque(0);
    EXPECT_NE(s.pszGetBuffer(), nullptr);
    EXPECT_TRUE(s.bEstVide());
    s = u"xx  ab\t ";
    s.SupprimeCaractereDebut(u'x');
    s.SupprimeEspaces();
    EXPECT_EQ(Texte(s), u"ab");
    s.AjusteLongueur(4, u'.');
    EXPECT_EQ(Texte(s), u"ab..");
    s.Inverse();
    EXPECT_EQ(Texte(s), u"..ba");
    // With 1, only the dot at index 1 becomes '-'.
    s.RemplaceCaractere(u'.', u'-', 1);
    EXPECT_EQ(Texte(s), u".-ba");
    s = u"\u00c9t\u00e9 Ok";
    s.SansAccents();
    EXPECT_EQ(Texte(s), u"Ete Ok");
    s.Majuscules();
    EXPECT_EQ(Texte(s), u"ETE OK");
    // The null middle part is skipped. The third part is s's own buffer, read before the result
    // replaces it.
    s.Affecte3(u"a", nullptr, s.pszGet());
    EXPECT_EQ(Texte(s), u"aETE OK");
    EXPECT_EQ(Texte(s + u"!"), u"aETE OK!");
    s.PrefixeCaractere(u'<');
    s.AjouteCaractere(u'>');
    EXPECT_EQ(Texte(s), u"<aETE OK>");
}

TEST(CXChaineA, EightBitStrings)
{
    // Built from wide text, é is stored as the byte shown.
    CXChaineA s(u"\u00e9t\u00e9");
    EXPECT_STREQ(s.pszGet(), "\xe9t\xe9");
    // %S formats a wide argument into the 8-bit string.
    s.Formate("%S-%d-%s", u"w", 5, "n");
    EXPECT_STREQ(s.pszGet(), "w-5-n");
    s = "  a-b-a  ";
    s.SupprimeEspaces();
    s.Remplace("a", "xy");
    EXPECT_STREQ(s.pszGet(), "xy-b-xy");
    EXPECT_TRUE(s.bEgalSansCasse("XY-B-XY"));
    EXPECT_EQ(s.nChercheSansCasse("B", 0), 3);
    EXPECT_EQ(Texte(CXChaineW(s.Droite(2).pszGet())), u"xy");
    s.Majuscules();
    EXPECT_STREQ(s.pszGet(), "XY-B-XY");
    char sz[] = " \t x \n";
    // Both calls edit the array in place: trailing blanks go first, then leading ones.
    SupprimeEspacesFinA(sz);
    SupprimeEspacesDebutA(sz);
    EXPECT_STREQ(sz, "x");
}
