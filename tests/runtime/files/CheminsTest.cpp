// Paths as texts: absolute and relative forms, splitting, extensions, tests on names, and the
// date-time conversions of file functions.
#include <runtime/files/Chemins.h>
#include <runtime/files/DateHeureFichier.h>
#include <runtime/files/Fichiers.h>
#include <runtime/strings/CXChaineW.h>

#include <platform/File.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// The buffer starts as "#" so an untouched buffer shows as "#"; the answer adds "|" and the last
// decimal digit of the returned length. Example: "\\abcdef" is 7 characters, so a capacity of 7
// leaves "#" and gives "#|7", while 8 leaves room for the terminator and gives "\\abcdef|7".
std::u16string Absolu(const char16_t* pszChemin, size_t nCapacite = 261)
{
    char16_t sz[300] = {u'#', 0};
    const size_t n = nCheminAbsolu(sz, nCapacite, pszChemin);
    return std::u16string(sz) + u"|" + std::u16string(1, static_cast<char16_t>(u'0' + n % 10));
}

TEST(Chemins, AbsoluteFormsResolveDotsWithoutLeavingTheRoot)
{
    struct stCas
    {
        const char16_t* pszChemin;
        const char16_t* pszAttendu;
    };
    // ".." never climbs above the root: "\\a\\..\\..\\..\\x" gives "\\x", and a drive or a server
    // share counts as the root. A trailing ".." is kept as written.
    const stCas aCas[] = {
        {u"\\a\\b\\..\\c", u"\\a\\c"},   {u"\\..\\x", u"\\x"},
        {u"\\a\\.\\b", u"\\a\\b"},       {u"\\a\\..\\..\\..\\x", u"\\x"},
        {u"C:\\a\\..\\..\\x", u"C:\\x"}, {u"\\\\srv\\part\\..\\x", u"\\\\srv\\part\\x"},
        {u"\\a\\b\\..", u"\\a\\b\\.."},
    };
    for (const stCas& cas : aCas)
    {
        char16_t sz[261];
        // Only the n characters returned are compared, not the terminator.
        const size_t n = nCheminAbsolu(sz, 261, cas.pszChemin);
        EXPECT_EQ(std::u16string(sz, n), cas.pszAttendu);
    }
    // Relative: taken from the program's folder.
    CXChaineW sDossier;
    ASSERT_TRUE(bRepertoireProgramme(sDossier));
    char16_t sz[600];
    // A relative path is joined to the program's folder before the dots are resolved, so
    // "x\\..\\y.txt" becomes that folder plus "\\y.txt".
    const size_t n = nCheminAbsolu(sz, 600, u"x\\..\\y.txt");
    EXPECT_EQ(std::u16string(sz, n), std::u16string(sDossier) + u"\\y.txt");
    // Too small: the length is answered, nothing written.
    EXPECT_EQ(Absolu(u"\\abcdef", 7), u"#|7");
    EXPECT_EQ(Absolu(u"\\abcdef", 8), u"\\abcdef|7");
    // An empty path answers 0.
    EXPECT_EQ(nCheminAbsolu(sz, 261, u""), 0u);
}

TEST(Chemins, RelativePathsAgainstABase)
{
    struct stCas
    {
        const char16_t* pszChemin;
        const char16_t* pszBase;
        bool bArretRacine;
        const char16_t* pszAttendu; // null: false
    };
    // Names match whatever their case, and the results come out upper-cased. With bArretRacine
    // set, a path sharing only the root with its base is refused; paths on different drives are
    // refused; an empty base gives back the path unchanged.
    const stCas aCas[] = {
        {u"\\A\\B\\C\\F", u"\\A\\B", false, u".\\C\\F"},
        {u"\\A\\B\\C\\F", u"\\A\\X", false, u"..\\B\\C\\F"},
        {u"\\a\\b\\f", u"\\A\\X\\Y\\", false, u"..\\..\\B\\F"},
        {u"\\a\\f", u"\\x", false, u"..\\A\\F"},
        {u"\\a\\f", u"\\x", true, nullptr},
        {u"D:\\a", u"C:\\a", false, nullptr},
        {u"\\a\\f", u"", false, u"\\a\\f"},
    };
    for (const stCas& cas : aCas)
    {
        char16_t sz[261];
        const bool b = bCheminRelatif(sz, cas.pszChemin, cas.pszBase, cas.bArretRacine);
        // The streamed length tells the failing case apart.
        EXPECT_EQ(b, cas.pszAttendu != nullptr) << std::u16string(cas.pszChemin).size();
        if (b && cas.pszAttendu != nullptr)
        {
            EXPECT_EQ(std::u16string(sz), cas.pszAttendu);
        }
    }

    // The reverse: "." gives the base itself, each ".." drops one level of the base, and an
    // absolute path is returned as it is.
    const stCas aDepuis[] = {
        {u".", u"\\a\\b", false, u"\\a\\b"},
        {u".\\x\\y", u"\\a\\b\\", false, u"\\a\\b\\x\\y"},
        {u"..\\..\\x", u"\\a\\b\\c", false, u"\\a\\x"},
        {u"\\z", u"\\a", false, u"\\z"},
    };
    for (const stCas& cas : aDepuis)
    {
        char16_t sz[261];
        ASSERT_TRUE(bCheminAbsoluDepuis(sz, cas.pszChemin, cas.pszBase));
        EXPECT_EQ(std::u16string(sz), cas.pszAttendu);
    }
    // A 300-character relative path cannot fit the 261-character result and is refused.
    std::u16string sLong(300, u'a');
    char16_t sz[261];
    EXPECT_FALSE(bCheminAbsoluDepuis(sz, sLong.c_str(), u"\\b"));
}

TEST(Chemins, SplittingIntoRootDirectoryNameAndExtension)
{
    struct stCas
    {
        const char16_t* pszChemin;
        const char16_t* pszRacine;
        const char16_t* pszRepertoire;
        const char16_t* pszNom;
        const char16_t* pszExtension;
    };
    // The extension is taken from the last dot of the name alone, so the dot in "dir.x" is ignored
    // and "nom.tar.gz" splits as "nom.tar" plus ".gz". A server path's root includes its share, a
    // mixed separator stays as written, and "//srv/part" is all root.
    const stCas aCas[] = {
        {u"C:\\dir.x\\nom.tar.gz", u"C:", u"\\dir.x\\", u"nom.tar", u".gz"},
        {u"\\\\srv\\part\\d/f.txt", u"\\\\srv\\part", u"\\d/", u"f", u".txt"},
        {u"//srv/part", u"//srv/part", u"", u"", u""},
        {u"\\a\\b\\", u"", u"\\a\\b\\", u"", u""},
        {u"nom", u"", u"", u"nom", u""},
    };
    for (const stCas& cas : aCas)
    {
        CXChaineW sRacine, sRepertoire, sNom, sExtension;
        DecoupeChemin(cas.pszChemin, &sRacine, &sRepertoire, &sNom, &sExtension);
        EXPECT_EQ(std::u16string(sRacine), cas.pszRacine);
        EXPECT_EQ(std::u16string(sRepertoire), cas.pszRepertoire);
        EXPECT_EQ(std::u16string(sNom), cas.pszNom);
        EXPECT_EQ(std::u16string(sExtension), cas.pszExtension);
        char16_t sz[8];
        // With 8 characters, the directory is cut to 7 plus the terminator; "\\dir.x\\" is exactly
        // 7 and fits whole.
        nExtraitRepertoire(sz, 8, cas.pszChemin);
        EXPECT_EQ(std::u16string(sz), std::u16string(cas.pszRepertoire).substr(0, 7)) << "cut";
    }
    CXChaineW sDossier, sNom;
    DecoupeCheminNom(u"C:\\a\\b.c", &sDossier, &sNom);
    EXPECT_EQ(std::u16string(sDossier) + u"|" + std::u16string(sNom), u"C:\\a\\|b.c");
    EXPECT_EQ(std::u16string(pszNomFichier(u"C:nom.txt")), u"nom.txt");
    EXPECT_EQ(std::u16string(pszNomFichier(u"\\a/b\\c")), u"c");

    // The root's length is 2 for a drive and 10 for "\\\\srv\\part" with or without a rest; a
    // server with no share and a plain "\\x" have no root.
    const size_t aRacines[] = {nLongueurRacine(u"C:\\x"), nLongueurRacine(u"\\\\srv\\part\\x"),
                               nLongueurRacine(u"\\\\srv\\part"), nLongueurRacine(u"\\\\srv"),
                               nLongueurRacine(u"\\x")};
    EXPECT_EQ(std::vector<size_t>(std::begin(aRacines), std::end(aRacines)),
              (std::vector<size_t>{2, 10, 10, 0, 0}));
}

TEST(Chemins, ExtensionsAreChangedInsideTheFileNameOnly)
{
    struct stCas
    {
        const char16_t* pszChemin;
        size_t nCapacite;
        const char16_t* pszExtension;
        const char16_t* pszAttendu;
    };
    // The extension may come with or without its dot, and an empty one leaves the dot alone.
    // Capacity 7: "\\d\\a" (4) plus "." plus "t" is 6, plus the terminator makes 7, so the text is
    // cut. Capacity 5: 4 plus "." plus the terminator makes 6, too many, so the path stays as it
    // was. The answer is the resulting length.
    const stCas aCas[] = {
        {u"\\dir.x\\name", 40, u"txt", u"\\dir.x\\name.txt"},
        {u"\\d\\a.old", 40, u".new", u"\\d\\a.new"},
        {u"\\d\\a.old", 40, u"", u"\\d\\a."},
        {u"\\d\\a", 7, u"txt", u"\\d\\a.t"},
        {u"\\d\\a", 5, u"txt", u"\\d\\a"},
    };
    for (const stCas& cas : aCas)
    {
        char16_t sz[40];
        // copy writes no terminator, so the next line adds one.
        std::u16string(cas.pszChemin).copy(sz, 40);
        sz[std::u16string(cas.pszChemin).size()] = 0;
        const size_t n = nChangeExtension(sz, cas.nCapacite, cas.pszExtension);
        EXPECT_EQ(std::u16string(sz), cas.pszAttendu);
        EXPECT_EQ(n, std::u16string(cas.pszAttendu).size());
    }
    char16_t sz[] = u"\\d.x\\nom";
    // The only dot is in the folder's name, so nothing is removed.
    SupprimeExtension(sz);
    EXPECT_EQ(std::u16string(sz), u"\\d.x\\nom");
    CXChaineW s;
    ConstruitChemin(s, u"\\d", u"f", u"txt");
    EXPECT_EQ(std::u16string(s), u"\\d\\f.txt");
    ConstruitChemin(s, u"\\d\\", u"f", u".txt");
    EXPECT_EQ(std::u16string(s), u"\\d\\f.txt");
    // A null folder and a null extension are both skipped.
    ConstruitChemin(s, nullptr, u"f", nullptr);
    EXPECT_EQ(std::u16string(s), u"f") << "an empty folder is skipped";
}

TEST(Chemins, TestsOnNamesAndComparisons)
{
    // A drive alone counts as absolute but a drive followed by a name is relative; the empty path
    // is relative and "/x" is not.
    EXPECT_FALSE(bEstCheminRelatif(u"C:"));
    EXPECT_TRUE(bEstCheminRelatif(u"C:nom"));
    EXPECT_TRUE(bEstCheminRelatif(u""));
    EXPECT_FALSE(bEstCheminRelatif(u"/x"));
    EXPECT_TRUE(bEstLecteur(u"z:"));
    EXPECT_FALSE(bEstLecteur(u"1:"));
    EXPECT_TRUE(bEstCheminUNC(u"\\\\srv\\part"));
    EXPECT_FALSE(bEstCheminUNC(u"\\\\srv"));
    EXPECT_TRUE(bNomFichierValide(u"a b.txt"));
    // Each of these characters makes a name invalid, the backslash included.
    for (const char16_t* psz : {u"a/b", u"a:b", u"a*", u"a?", u"\"", u"<", u">", u"|", u"\\"})
    {
        EXPECT_FALSE(bNomFichierValide(psz));
    }
    EXPECT_TRUE(bEstPointOuPointPoint(u".."));
    EXPECT_FALSE(bEstPointOuPointPoint(u"..."));

    // bCheminsIdentiques ignores case and trailing spaces but not a trailing separator; the
    // SansSeparateur form also ignores the separator, and bCheminsEgauxSansSeparateur still tells
    // case apart.
    EXPECT_TRUE(bCheminsIdentiques(u"\\a\\B  ", u"\\A\\b"));
    EXPECT_FALSE(bCheminsIdentiques(u"\\a\\b\\", u"\\a\\b"));
    EXPECT_TRUE(bCheminsIdentiquesSansSeparateur(u"\\a\\b\\", u"\\A\\B"));
    EXPECT_FALSE(bCheminsEgauxSansSeparateur(u"\\a\\b\\", u"\\A\\B"));
    EXPECT_TRUE(bCheminsEgauxSansSeparateur(u"\\a\\b\\", u"\\a\\b"));
    // The folder must match whole components, ignoring case: "\\a" does not contain "\\ab", and an
    // empty folder contains nothing.
    EXPECT_TRUE(bEstDansRepertoire(u"\\A", u"\\a\\b"));
    EXPECT_FALSE(bEstDansRepertoire(u"\\a", u"\\ab"));
    EXPECT_FALSE(bEstDansRepertoire(u"", u"\\a"));

    // "\\a\\b\\" is 5 characters plus the terminator and fits the 8.
    char16_t sz[8] = u"\\a/b";
    SeparateursEnAntislash(sz);
    EXPECT_EQ(std::u16string(sz), u"\\a\\b");
    AjouteSeparateurFinal(sz, 8);
    EXPECT_EQ(std::u16string(sz), u"\\a\\b\\");
    SupprimeSeparateursFinaux(sz);
    EXPECT_EQ(std::u16string(sz), u"\\a\\b");
    // Five characters hold only "\\a\\b" and its terminator, so no separator is added.
    char16_t szPlein[5] = u"\\a\\b";
    AjouteSeparateurFinal(szPlein, 5);
    EXPECT_EQ(std::u16string(szPlein), u"\\a\\b") << "no room";
}

TEST(DateHeureFichier, PackedAndFileTimeConversions)
{
    // The packed form keeps seconds in 2-second steps and no milliseconds, so 47.500 comes back as
    // 46.000. The top 7 bits hold the year minus 1980: 2008 - 1980 = 28.
    const stDateHeureFichier d = {2008, 11, 4, 10, 39, 47, 500};
    uint32_t nFAT = 0;
    ASSERT_TRUE(DateHeureVersFAT(d, nFAT));
    stDateHeureFichier retour{};
    ASSERT_TRUE(FATVersDateHeure(nFAT, retour));
    const stDateHeureFichier attendu = {2008, 11, 4, 10, 39, 46, 0};
    EXPECT_EQ(nCompareDateHeureFichier(retour, attendu), 0);
    EXPECT_EQ(nFAT >> 25, 28u);

    // A year before 1980 is stored as 1980.
    const stDateHeureFichier avant1980 = {1975, 1, 1, 0, 0, 0, 0};
    ASSERT_TRUE(DateHeureVersFAT(avant1980, nFAT));
    FATVersDateHeure(nFAT, retour);
    EXPECT_EQ(retour.nAnnee, 1980) << "held at the form's first year, not wrapped";

    stDateHeureFichier b = d;
    b.nMinute = 41;
    // Minutes 39 against 41 answer 2, and swapping the two dates flips the sign.
    EXPECT_EQ(nCompareDateHeureFichier(d, b), 2);
    EXPECT_EQ(nCompareDateHeureFichier(b, d), -2);

    // The round trip through FILETIME keeps every field, milliseconds included.
    FILETIME ft;
    ASSERT_TRUE(bDateHeureVersFiletime(d, ft));
    ASSERT_TRUE(bFiletimeVersDateHeure(ft, retour));
    EXPECT_EQ(nCompareDateHeureFichier(retour, d), 0);
    // 2009 has no 29 February, so the conversion fails.
    const stDateHeureFichier mauvaise = {2009, 2, 29, 0, 0, 0, 0};
    EXPECT_FALSE(bDateHeureVersFiletime(mauvaise, ft));
}
} // namespace
