// The component's 8-bit profile functions: what the reader finds, what the writer changes and
// what it leaves byte for byte, and a failed rewrite that keeps the old file.
#include "common/DossierEssai.h"
#include "common/Pannes.h"

#include <ProfilPrive.h>

#include <runtime/strings/CXChaineA.h>

#include <string>

namespace
{
class ProfilPriveTest : public FixtureFichiers
{
protected:
    std::u16string C() const { return D("\\p.ini"); }
    std::string Cle(const char* pszSection, const char* pszCle, int32_t nTaille = 64,
                    const char* pszDefaut = "def")
    {
        std::string s(static_cast<size_t>(nTaille > 0 ? nTaille : 1), 'X');
        const int32_t n =
            nLitProfilA(pszSection, pszCle, pszDefaut, s.data(), nTaille, C().c_str());
        EXPECT_EQ(static_cast<size_t>(n), nTaille > 0 ? std::string(s.c_str()).size() : 0);
        return s.c_str();
    }
};

TEST_F(ProfilPriveTest, ReaderSkipsBlanksCaseAndComments)
{
    Ecrit("p.ini", "x = 0\r\n  [Main]\r\n ; Cle = commentaire\r\n\tCleLongue = non\r\n"
                   "  cle =   valeur  \r\nAutre=1\r\n[Suite]\r\nCle = suite\r\nSans");
    const struct
    {
        const char* pszSection;
        const char* pszCle;
        const char* pszAttendu;
    } tab[] = {
        {"MAIN", "Cle", "valeur  "}, // indented, other case, leading blanks skipped, trailing kept
        {"main", "autre", "1"},      {"Main", "x", "def"},     // before the section: not in it
        {"Main", "Suite", "def"},                              // the next section ends the search
        {"Suite", "Cle", "suite"},   {"Suite", "Sans", "def"}, // a last line without "=" nor CR LF
        {"Absente", "Cle", "def"},
    };
    for (const auto& Cas : tab)
        EXPECT_EQ(Cle(Cas.pszSection, Cas.pszCle), Cas.pszAttendu) << Cas.pszSection << Cas.pszCle;
    EXPECT_EQ(Cle("Main", "Cle", 4), "val");
    EXPECT_EQ(Cle("Main", "Cle", 0), "X");
    CXChaineA sValeur;
    EXPECT_TRUE(bLitValeurProfilA("main", "CLE", sValeur, C().c_str()));
    EXPECT_STREQ(sValeur.pszGet(), "valeur  ");
    EXPECT_FALSE(bLitValeurProfilA("main", "rien", sValeur, C().c_str()));
}

// A file read once answers every key as the file reader does, sections found through its index:
// repeated sections (the first one counts), other cases, blanks, names holding "]", a section
// line with text after it, a NUL byte, and a section that is a prefix of another.
TEST_F(ProfilPriveTest, LoadedFileReadsAsTheFileReader)
{
    const std::string tabFichiers[] = {
        "[A]\r\nk = 1\r\n[a]\r\nk = 2\r\nj = 3\r\n[B]x\r\nk = 4\r\n [RA_1]\r\nk = 5\r\n",
        "[A]b]\r\nk = 6\r\n[A]\r\nk = 7\r\n[A\r\nk = 8\r\n[RA_10]\r\nk = 9\r\n[]\r\nk = 10",
        std::string("[A]\r\nk = 1\0[B]\r\nk = 2\r\n[B]\r\nj = 3\r\n", 33),
        "",
    };
    const char* const tabSections[] = {"A", "a", "B", "b", "RA_1", "RA_10", "A]b", "", "C"};
    for (const std::string& sFichier : tabFichiers)
    {
        Ecrit("p.ini", sFichier);
        CProfilCharge Profil;
        ASSERT_TRUE(Profil.bCharge(C().c_str()));
        for (const char* pszSection : tabSections)
            for (const char* pszCle : {"k", "j", "K"})
            {
                CXChaineA sFichierLu, sCharge;
                const bool bFichier =
                    bLitValeurProfilA(pszSection, pszCle, sFichierLu, C().c_str());
                EXPECT_EQ(Profil.bLitValeur(pszSection, pszCle, sCharge), bFichier)
                    << sFichier << " [" << pszSection << "] " << pszCle;
                EXPECT_STREQ(sCharge.pszGet(), sFichierLu.pszGet());
            }
    }
    EXPECT_EQ(CProfilCharge().nDernierNumero("RA_", 100), 0);
    CProfilCharge Absent;
    EXPECT_FALSE(Absent.bCharge(D("\\absent.ini").c_str()));
}

TEST_F(ProfilPriveTest, MissingFileGivesTheDefault)
{
    EXPECT_EQ(Cle("S", "K"), "def");
    EXPECT_EQ(Cle("S", "K", 64, nullptr), "");
}

TEST_F(ProfilPriveTest, ValuesAreReadWhole)
{
    const std::string sLongue(5000, 'v');
    Ecrit("p.ini", "[S]\r\nK = " + sLongue + "\r\n");
    CXChaineA sValeur;
    ASSERT_TRUE(bLitValeurProfilA("S", "K", sValeur, C().c_str()));
    EXPECT_EQ(sValeur.pszGet(), sLongue);
}

TEST_F(ProfilPriveTest, WriterChangesOnlyItsLine)
{
    const auto Ecrit_ = [this](const char* pszSection, const char* pszCle, const char* pszValeur) {
        return bEcritProfilA(pszSection, pszCle, pszValeur, C().c_str());
    };
    // A new file: the section line and the key line.
    ASSERT_TRUE(Ecrit_("MAIN", "ID", "1"));
    EXPECT_EQ(Lit("p.ini"), "[MAIN]\r\nID = 1\r\n");
    ASSERT_TRUE(Ecrit_("MAIN", "Version", "7000"));
    ASSERT_TRUE(Ecrit_("RA_1", "ID", "5"));
    EXPECT_EQ(Lit("p.ini"), "[MAIN]\r\nID = 1\r\nVersion = 7000\r\n[RA_1]\r\nID = 5\r\n");
    // Replaced in place: a key that only begins like it stays; the lines after stay as they were.
    Ecrit("p.ini", "[MAIN]\r\nIDX = 9\r\nID=1\r\n;c\r\n[RA_1]\r\n  odd  \r\n");
    ASSERT_TRUE(Ecrit_("MAIN", "ID", "22"));
    EXPECT_EQ(Lit("p.ini"), "[MAIN]\r\nIDX = 9\r\nID = 22\r\n;c\r\n[RA_1]\r\n  odd  \r\n");
    // Inserted before the next section.
    ASSERT_TRUE(Ecrit_("MAIN", "RACount", "0"));
    EXPECT_EQ(Lit("p.ini"),
              "[MAIN]\r\nIDX = 9\r\nID = 22\r\n;c\r\nRACount = 0\r\n[RA_1]\r\n  odd  \r\n");
    // The writer finds sections by their exact name: another case makes a second section.
    Ecrit("p.ini", "[main]\r\nID = 1");
    ASSERT_TRUE(Ecrit_("MAIN", "ID", "2"));
    EXPECT_EQ(Lit("p.ini"), "[main]\r\nID = 1\r\n[MAIN]\r\nID = 2\r\n");
    // A last line without CR LF is ended before the key is added after it.
    Ecrit("p.ini", "[S]\r\nA = 1");
    ASSERT_TRUE(Ecrit_("S", "B", "2"));
    EXPECT_EQ(Lit("p.ini"), "[S]\r\nA = 1\r\nB = 2\r\n");
}

TEST_F(ProfilPriveTest, WriterRefusesLineBreaks)
{
    for (const char* psz : {"a\rb", "a\nb"})
    {
        EXPECT_FALSE(bEcritProfilA("S", "K", psz, C().c_str()));
        EXPECT_FALSE(bEcritProfilA("S", psz, "v", C().c_str()));
        EXPECT_FALSE(bEcritProfilA(psz, "K", "v", C().c_str()));
    }
    EXPECT_FALSE(bEcritProfilA(nullptr, "K", "v", C().c_str()));
    EXPECT_FALSE(std::filesystem::exists(N("p.ini")));
}

TEST_F(ProfilPriveTest, FailedRewriteKeepsTheOldFile)
{
    const std::string sAvant = "[S]\r\nA = 1\r\nB = 2\r\n[T]\r\nC = 3\r\n";
    ParcoursPannes(PANNE_ECRITURE, [&] {
        Ecrit("p.ini", sAvant);
        const bool b = bEcritProfilA("S", "A", "nouveau", C().c_str());
        const std::string sApres = Lit("p.ini");
        if (b)
            EXPECT_EQ(sApres, "[S]\r\nA = nouveau\r\nB = 2\r\n[T]\r\nC = 3\r\n");
        else
            EXPECT_EQ(sApres, sAvant);
        EXPECT_FALSE(std::filesystem::exists(N("p.ini~")));
        return b;
    });
}

TEST_F(ProfilPriveTest, WideFunctionsGoThroughCodePage1252)
{
    ASSERT_TRUE(bEcritProfilW(u"Sé", u"Clé", u"été €", C().c_str()));
    EXPECT_EQ(Lit("p.ini"), "[S\xE9]\r\nCl\xE9 = \xE9t\xE9 \x80\r\n");
    char16_t sz[16];
    EXPECT_EQ(nLitProfilW(u"s\u00e9", u"CL\u00e9", u"d", sz, 16, C().c_str()), 5);
    EXPECT_EQ(std::u16string(sz), u"été €");
    // The 8-bit read runs on one byte more and answers its own length.
    EXPECT_EQ(nLitProfilW(u"Sé", u"Clé", u"d", sz, 3, C().c_str()), 3);
    EXPECT_EQ(std::u16string(sz), u"ét");
    EXPECT_EQ(nLitProfilW(u"Sé", u"x", u"défaut", sz, 16, C().c_str()), 6);
    EXPECT_EQ(std::u16string(sz), u"défaut");
}
} // namespace
