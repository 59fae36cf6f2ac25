// Charset, code page and language tables; the host character set; conversions by code page.
#include <runtime/text/ConversionCodePage.h>
#include <runtime/text/JeuCaracteres.h>
#include <runtime/text/TablesCaracteres.h>
#include <runtime/text/TexteSimple.h>

#include <common/Pannes.h>
#include <platform/Locale.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using std::u16string;

// Charset numbers map both ways: to a code page and language id, and back from a language id.
// Charsets missing from the table (1, 2, 127) give 0 for both, and 65001 maps to itself.
TEST(JeuCaracteres, CharsetCodePageAndLanguageTables)
{
    struct stCharset
    {
        int32_t nCharset;
        uint32_t nCodePage, nLangId;
    };
    // A row with 0 in both columns is a charset the lookups do not know; 0 and 255 share the same
    // page and language.
    const stCharset tabCharsets[] = {
        {0, 1252, 0},     {128, 932, 17},    {129, 949, 18},    {130, 1361, 18}, {134, 936, 2052},
        {136, 950, 1028}, {161, 1253, 8},    {162, 1254, 31},   {163, 1258, 42}, {177, 1255, 13},
        {178, 1256, 1},   {186, 1257, 37},   {204, 1251, 1049}, {222, 874, 30},  {238, 1250, 21},
        {255, 1252, 0},   {65001, 65001, 0}, {1, 0, 0},         {2, 0, 0},       {127, 0, 0},
    };
    for (const stCharset& Cas : tabCharsets)
    {
        // Streaming the charset names the failing row in the test output.
        EXPECT_EQ(nCodePageDeCharset(Cas.nCharset), Cas.nCodePage) << Cas.nCharset;
        EXPECT_EQ(nLangIdDeCharset(Cas.nCharset), Cas.nLangId) << Cas.nCharset;
    }
    struct stLangue
    {
        uint32_t nLangId;
        int32_t nCharset;
    };
    // Same low bits with different upper bits can give different charsets (0x0C1A against 0x041A),
    // while 0x042B and 0x002B give the same one. Ids no row knows, and 0, give charset 0.
    const stLangue tabLangues[] = {
        {0x0404, 136}, {0x0804, 134},   {0x0C1A, 204}, {0x041A, 238}, {0x042B, 65001},
        {0x0843, 204}, {0x002B, 65001}, {0x0419, 204}, {0x0411, 128}, {0x0412, 129},
        {0x040C, 0},   {0x0409, 0},     {0x0444, 0},   {0, 0},        {0x0427, 186},
    };
    for (const stLangue& Cas : tabLangues)
        EXPECT_EQ(nCharsetDeLangId(Cas.nLangId), Cas.nCharset) << Cas.nLangId;
    // 67 | (2 << 10) is 0x0843, the table's row giving 204; bare 67 gives 238, so the bits from 10
    // upward choose between them.
    EXPECT_EQ(nCharsetDeLangId(67 | (2 << 10)), 204);
    EXPECT_EQ(nCharsetDeLangId(67), 238);
    // For 43 (0x2B) the plain lookup gives 65001, which does not fit in a byte; the byte variant
    // returns 233 instead. Bit 16 set on 0x0419 changes nothing here: still 204.
    EXPECT_EQ(nCharsetOctetDeLangId(43), 233);
    EXPECT_EQ(nCharsetOctetDeLangId(0x10000 | 0x0419), 204);
}

// The host's interface, declared here in slot order.
class CJeuEssai final : public IXJeuCaracteres
{
public:
    // The empty reserved methods only hold their slots, so nGetJeu and pGetTables sit where the
    // interface places them.
    void Reserve_0() override {}
    int32_t nGetJeu() override { return nJeu; }
    void Reserve_2() override {}
    const stTablesCaracteres* pGetTables() override { return pTables; }

    // The test writes these fields directly. pGetTables reads pTables on each call, and a null
    // pTables means the interface offers no tables.
    int32_t nJeu = 0;
    const stTablesCaracteres* pTables = nullptr;
};

TEST(JeuCaracteres, HostSetComesFromTheInterfaceThenTheKeptValues)
{
    // With no interface and the kept values at their start, the host set is charset 0 with the
    // library's tables.
    EXPECT_EQ(nGetCharsetHote(), 0);
    EXPECT_EQ(pGetTablesHote(), &gstTablesBibliotheque);
    const stTablesCaracteres Autres = gstTablesBibliotheque;
    FixeJeuCaracteresHote(127, &Autres);
    // The checked getter reports 0 for 127, a charset the first test shows has no code page. The
    // raw getter returns the kept 127 unchanged.
    EXPECT_EQ(nGetCharsetHote(), 0);
    EXPECT_EQ(nGetCharsetHoteBrut(), 127);
    // The tables are kept by address, so Autres must stay alive until the kept values are reset at
    // the end of the test.
    EXPECT_EQ(pGetTablesHote(), &Autres);

    CJeuEssai Jeu;
    Jeu.nJeu = 204;
    FixeInterfaceJeuCaracteres(&Jeu);
    // A registered interface is asked before the kept values: 204 comes from it, and 1251 is that
    // charset's page in the first table.
    EXPECT_EQ(nGetCharsetHote(), 204);
    EXPECT_EQ(nCodePageHote(), 1251u);
    EXPECT_EQ(pGetTablesHote(), &gstTablesBibliotheque); // the interface has none
    // The interface is asked again at every call, so a field changed after registration shows at
    // once.
    Jeu.pTables = &Autres;
    EXPECT_EQ(pGetTablesHote(), &Autres);
    // The interface goes first, then the kept values. Otherwise the pointer to the local Autres
    // would outlive this test, and later tests would not start from charset 0 and page 1252.
    FixeInterfaceJeuCaracteres(nullptr);
    FixeJeuCaracteresHote(0, nullptr);
    EXPECT_EQ(nCodePageHote(), 1252u);
}

TEST(JeuCaracteres, ThreadLocaleThroughTheCoreLibraryByName)
{
    EXPECT_TRUE(SetThreadLocale(1036));
    // Charset 0 has language 0 in the table, so the call fails and leaves the thread locale at
    // 1036.
    EXPECT_EQ(FixeLocaleThread(0), 0);
    EXPECT_EQ(GetThreadLocale(), 1036u);
    // 204 maps to language 1049, which becomes the thread locale; the call returns 1.
    EXPECT_EQ(FixeLocaleThread(204), 1);
    EXPECT_EQ(GetThreadLocale(), 1049u);
    EXPECT_EQ(FixeLocaleThread(136), 1);
    EXPECT_EQ(GetThreadLocale(), 1028u);
    // A locale the platform refuses: its answer comes back.
    PlatformRefuseLocale(1049);
    // While the platform refuses 1049, the same call returns 0.
    EXPECT_EQ(FixeLocaleThread(204), 0);
    PlatformRefuseLocale(0);
    // The core library is loaded at each call, and not at all for a charset without language.
    PlatformArmePanne(PANNE_MODULE, 1, PANNE_PERSISTANTE);
    // Charsets 0 and 2 both have language 0, so they fail before any load. The persistent module
    // fault therefore fires for neither, as the zero count shows.
    EXPECT_EQ(FixeLocaleThread(0), 0);
    EXPECT_EQ(FixeLocaleThread(2), 0);
    EXPECT_EQ(PlatformPannesInjectees(PANNE_MODULE), 0u);
    // 204 needs the library, so the armed fault makes it fail. Disarming then reports one injected
    // fault, from this single call.
    EXPECT_EQ(FixeLocaleThread(204), 0);
    EXPECT_EQ(PlatformDesarmePanne(PANNE_MODULE), 1u);
    // The library loads, but the one-shot symbol fault hides the function, so the call returns 0.
    PlatformArmePanne(PANNE_SYMBOLE, 1, PANNE_UNE_FOIS);
    EXPECT_EQ(FixeLocaleThread(204), 0); // the function missing
    EXPECT_EQ(PlatformDesarmePanne(PANNE_SYMBOLE), 1u);
    EXPECT_EQ(GetThreadLocale(), 1028u); // unchanged by the failed calls
    EXPECT_TRUE(SetThreadLocale(1036));
}

// Holds the outputs of one conversion and frees both pointers when it leaves scope, so an ASSERT
// that returns early still releases them. n starts at -1 so that a call that sets it shows.
struct CConverti
{
    char16_t* psz = nullptr;
    char* pszA = nullptr;
    int32_t n = -1;
    ~CConverti()
    {
        LibereChaine(psz);
        LibereChaine(pszA);
    }
};

TEST(JeuCaracteres, CodePageRoundTrips)
{
    struct stCas
    {
        uint32_t nPage;
        std::string sOctets;
        u16string sTexte;
    };
    // Each row pairs the bytes of a text in one page with its UTF-16 form. The 1252 and 65001 rows
    // encode the same text.
    const stCas tabCas[] = {
        {1252, "\xC9t\xE9 \x80", u"\u00C9t\u00E9 \u20AC"},
        {65001, "\xC3\x89t\xC3\xA9 \xE2\x82\xAC", u"\u00C9t\u00E9 \u20AC"},
        {932, "\x93\xFA\x96\x7B", u"\u65E5\u672C"},
        {1251, "\xCF\xF0\xE8", u"\u041F\u0440\u0438"},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.nPage);
        CConverti Texte;
        ASSERT_TRUE(
            bMultiOctetVersUnicodeCP(Cas.sOctets.c_str(), -1, Cas.nPage, &Texte.psz, &Texte.n, 0));
        EXPECT_EQ(u16string(Texte.psz), Cas.sTexte);
        // With a source length of -1, the terminator is counted: the 1252 row's five units give 6.
        EXPECT_EQ(Texte.n, static_cast<int32_t>(Cas.sTexte.size()) + 1); // terminator counted
        CConverti Octets;
        // Here the length excludes the terminator, and so does the byte count returned. The 65001
        // row gives 9 (2 + 1 + 2 + 1 + 3), not 10.
        ASSERT_TRUE(bUnicodeVersMultiOctet(Texte.psz, static_cast<int32_t>(Cas.sTexte.size()),
                                           &Octets.pszA, &Octets.n, Cas.nPage));
        EXPECT_EQ(std::string(Octets.pszA), Cas.sOctets);
        EXPECT_EQ(Octets.n, static_cast<int32_t>(Cas.sOctets.size()));
        // Through UTF-16 to UTF-8 and back.
        CConverti Utf8;
        ASSERT_TRUE(
            bConvertitCodePage(Cas.sOctets.c_str(), -1, Cas.nPage, &Utf8.pszA, &Utf8.n, 65001));
        CConverti Retour;
        // Converting back from UTF-8 must restore the page's exact bytes, so each page's text
        // survives both trips.
        ASSERT_TRUE(bConvertitCodePage(Utf8.pszA, -1, 65001, &Retour.pszA, &Retour.n, Cas.nPage));
        EXPECT_EQ(std::string(Retour.pszA), Cas.sOctets);
    }
}

TEST(JeuCaracteres, ConversionFailuresClearTheOutputs)
{
    CConverti Texte;
    // n is preset to 5, so clearing it to 0 on failure is visible.
    Texte.n = 5;
    EXPECT_FALSE(bMultiOctetVersUnicode("a\xFF", -1, 65001, &Texte.psz, &Texte.n, 8));
    EXPECT_EQ(Texte.psz, nullptr);
    EXPECT_EQ(Texte.n, 0);
    // Page 437 is refused here: the conversion fails.
    EXPECT_FALSE(bMultiOctetVersUnicode("a", -1, 437, &Texte.psz, &Texte.n, 0));
    CConverti Octets;
    // A single byte that page 932 does not accept on its own makes the conversion fail, and the
    // output stays null.
    EXPECT_FALSE(bConvertitCodePage("\x82", 1, 932, &Octets.pszA, &Octets.n, 1252));
    EXPECT_EQ(Octets.pszA, nullptr);
    // While the memory fault is armed, both allocating conversions fail. Each must leave its
    // output null.
    CGardePanne Garde(PANNE_MEMOIRE, 1);
    EXPECT_FALSE(bAnsiVersUnicode1252(&Texte.psz, "abc"));
    EXPECT_FALSE(bUnicodeVersAnsiHote(&Octets.pszA, u"abc", -1));
    Garde.nDesarme();
    EXPECT_EQ(Texte.psz, nullptr);

    // Equal pages copy the bytes, terminated.
    EXPECT_TRUE(bConvertitCodePage("abcdef", 3, 1252, &Octets.pszA, &Octets.n, 1252));
    EXPECT_EQ(std::string(Octets.pszA), "abc");
    EXPECT_EQ(Octets.n, 3);
}

TEST(JeuCaracteres, HostPageConversions)
{
    CConverti Texte;
    // A null source succeeds and yields a null text rather than an empty one.
    EXPECT_TRUE(bAnsiHoteVersUnicode(&Texte.psz, nullptr, 0, -1));
    EXPECT_EQ(Texte.psz, nullptr);
    // Host charset 128 selects page 932, so the same bytes as in the 932 round trip decode the
    // same way.
    FixeJeuCaracteresHote(128, nullptr);
    ASSERT_TRUE(bAnsiHoteVersUnicode(&Texte.psz, "\x93\xFA", 0, -1));
    EXPECT_EQ(u16string(Texte.psz), u"\u65E5");
    CConverti Octets;
    ASSERT_TRUE(bUnicodeVersAnsiHote(&Octets.pszA, u"\u672C", -1));
    EXPECT_EQ(std::string(Octets.pszA), "\x96\x7B");
    EXPECT_EQ(nCaractereUnicodeHote('\xB1', 0), u'\uFF71'); // half-width katakana
    // A byte that begins a two-byte sequence cannot convert on its own, so it comes back widened
    // to its own value.
    EXPECT_EQ(nCaractereUnicodeHote('\x93', 0), u'\x93');   // a lead byte alone
    // Back on charset 0 (page 1252), where the byte 0x80 is the euro sign, as in the round-trip
    // table. This also restores the default for the following tests.
    FixeJeuCaracteresHote(0, nullptr);
    EXPECT_EQ(nCaractereUnicodeHote('\x80', 0), u'\u20AC');
}
} // namespace
