// The language tables as the host reads them, and calls of their entry points with results
// through IXVM slot 149 and failures in the component's error object.
#include "FixtureHote.h"

#include <host/ObjetsHote.h>

#include <array>

using namespace hote;

namespace
{
// Builds an integer host value: the number goes in the second field and the text stays empty, so
// Entier(2) is an ENTIER holding 2.
stValeurHote Entier(int64_t n)
{
    return {stValeurHote::ENTIER, n, {}};
}

// Builds a text host value with its number field at 0. The string is moved in, so each call owns
// its own copy of the literal.
stValeurHote Texte(std::u16string s)
{
    return {stValeurHote::TEXTE, 0, std::move(s)};
}

// Fixture for calls through the host: each test loads one module with Charge, and TearDown unloads
// it before the base fixture tears down.
class CAppelsTest : public CEssaiHote
{
protected:
    // A fatal assertion inside a helper only leaves the helper, so a failed load does not stop the
    // calling test by itself; the host's error text is appended to the failure.
    void Charge(const char* pszModule)
    {
        ASSERT_TRUE(m_Composante.bCharge(sChemin(pszModule))) << m_Composante.sGetErreur();
    }
    // The component is unloaded first, so the base fixture's teardown runs with no module still
    // loaded.
    void TearDown() override
    {
        m_Composante.Decharge();
        CEssaiHote::TearDown();
    }

    // The loaded module; every lookup and call in these tests goes through it.
    CHoteComposante m_Composante;
};

// Each function row must keep its names, flags, index and syntaxes in declaration order, and each
// syntax must keep the order of its types.
TEST_F(CAppelsTest, FunctionRowsKeepTheirSyntaxesInOrder)
{
    Charge("QZEssai.so");
    const auto& tabFonctions = m_Composante.Fonctions();
    // The exact count guards the loop below, which indexes tabAttendus by the same position and so
    // needs its twelve entries.
    ASSERT_EQ(tabFonctions.size(), 12u);
    const struct
    {
        const char16_t* pszFrancais;
        const char16_t* pszAnglais;
        uint32_t nDrapeaux;
        int32_t nIndex;
        std::vector<std::vector<uint32_t>> tabSignatures; // return type, then parameters
        // One flag per syntax, compared with bRepete; only the last parameter of a syntax can be
        // the repeating one in the rows checked here.
        std::vector<bool> tabRepete;
    } tabAttendus[] = {
        {u"EssaiAddition",
         u"TestAdd",
         0x28400,
         0,
         {{8, 8, 8}, {8, 8, 8, 8}, {9, 18, 18}},
         {false, false, false}},
        {u"EssaiSomme", u"TestSum", 0x28418, 1, {{8, 8}}, {true}},
        {u"EssaiVerifie", u"TestCheck", 0x28600, 2, {{1, 8}}, {false}},
        {u"EssaiErreur", u"TestError", 0x28601, 3, {{1, 18}}, {false}},
        {u"EssaiLibShop", u"TestLibShop", 0x20600, 4, {{1}}, {false}},
        // A second French name of function 0.
        {u"EssaiAjoute",
         u"TestAdd",
         0x428601,
         0,
         {{8, 8, 8}, {8, 8, 8, 8}, {9, 18, 18}},
         {false, false, false}},
        // Three listed texts, the third repeating.
        {u"EssaiJoint", u"TestJoin", 0x28618, 6, {{8, 18, 18, 18}}, {true}},
        {u"EssaiInfoVM", u"TestVMInfo", 0x28619, 7, {{9, 8}}, {false}},
        {u"EssaiCompareTables", u"TestCompareTables", 0x28600, 8, {{8, 18, 18}}, {false}},
        {u"EssaiTypeValeur", u"TestValueType", 0x28600, 9, {{8, 31}}, {false}},
        {u"EssaiConvertit", u"TestConvert", 0x28600, 10, {{1, 31, 8}}, {false}},
        {u"EssaiCopie", u"TestCopy", 0x28600, 11, {{9, 8}}, {false}},
    };
    // Rows are compared by position. The synonym at position 5 carries index 0, so the indexes
    // read 0 to 4, 0, then 6 to 11, and 5 never appears.
    for (size_t i = 0; i < tabFonctions.size(); ++i)
    {
        const stFonctionHote& Fonction = tabFonctions[i];
        const auto& Attendu = tabAttendus[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(Fonction.sNomFrancais, Attendu.pszFrancais);
        EXPECT_EQ(Fonction.sNomAnglais, Attendu.pszAnglais);
        EXPECT_EQ(Fonction.nDrapeaux, Attendu.nDrapeaux);
        EXPECT_EQ(Fonction.nIndex, Attendu.nIndex);
        // Bits 16 to 23 of every row's number must be 99, the same number the component-number
        // slot answers in the component object tests.
        EXPECT_EQ((Fonction.nNumero >> 16) & 0xff, 99u);
        ASSERT_EQ(Fonction.tabSyntaxes.size(), Attendu.tabSignatures.size());
        for (size_t s = 0; s < Fonction.tabSyntaxes.size(); ++s)
        {
            const stSyntaxeHote& Syntaxe = Fonction.tabSyntaxes[s];
            // The return type comes first and the parameter types follow, the layout of the
            // expected vectors; TestAdd's third syntax gives {9, 18, 18}.
            std::vector<uint32_t> tabSignature{Syntaxe.nTypeRetour};
            tabSignature.insert(tabSignature.end(), Syntaxe.tabTypes.begin(),
                                Syntaxe.tabTypes.end());
            EXPECT_EQ(tabSignature, Attendu.tabSignatures[s]) << "syntax " << s;
            EXPECT_EQ(Syntaxe.bRepete, Attendu.tabRepete[s]);
            // Every syntax must resolve to an entry point, the synonym's included, because the
            // calls below go straight through these pointers.
            EXPECT_NE(Syntaxe.pfnPointEntree, nullptr);
        }
    }
    // The synonym row calls the very same entry points.
    EXPECT_EQ(tabFonctions[5].tabSyntaxes[1].pfnPointEntree,
              tabFonctions[0].tabSyntaxes[1].pfnPointEntree);
}

// Table-driven operations of a component follow the character set the host hands over, and
// the host's changes of it while the interface is kept.
TEST_F(CAppelsTest, TableDrivenOperationsFollowTheHostCharacterSet)
{
    // The comparison function returns an integer for two texts. The same pair is compared before
    // and after each change of character set, so only the set differs between the answers.
    Charge("QZEssai.so");
    const stFonctionHote* pFonction = m_Composante.pTrouveFonction(u"TestCompareTables");
    ASSERT_NE(pFonction, nullptr);
    // The call's failure is a non-fatal expectation, so a refused call is reported and the test
    // goes on with the next comparison.
    const auto nCompare = [&](const char16_t* psz1, const char16_t* psz2) {
        stResultatHote Resultat;
        std::string sErreur;
        EXPECT_TRUE(
            m_Composante.bAppelle(*pFonction, {Texte(psz1), Texte(psz2)}, Resultat, sErreur))
            << sErreur;
        return Resultat.nEntier;
    };
    // The library's own set until the host speaks: '-' is ignorable there.
    EXPECT_EQ(nCompare(u"a-b", u"AB"), 2);
    // The host's own set ignores blanks only.
    ASSERT_TRUE(m_Composante.bDonneJeuCaracteres(true));
    // Once the host set is handed over, the same pair gives 1 instead of 2, while a blank in place
    // of the dash gives 2.
    EXPECT_EQ(nCompare(u"a-b", u"AB"), 1);
    EXPECT_EQ(nCompare(u"a b", u"AB"), 2);
    // Another set, through the kept interface: digits ignorable, no case pairs.
    std::array<uint16_t, 256> tabIdentite{};
    std::array<uint8_t, 256> tabClasses{};
    for (int c = 0; c < 256; ++c)
    {
        tabIdentite[c] = static_cast<uint16_t>(c);
        // Only the ten digits get class 8; every other code keeps class 0.
        tabClasses[c] = c >= '0' && c <= '9' ? 8 : 0;
    }
    const stTablesCaracteres Tables{tabIdentite.data(), tabIdentite.data(), tabIdentite.data(),
                                    tabClasses.data(),  tabIdentite.data(), 1049};
    // The tables go to the component through the interface kept by the earlier hand-over, with no
    // new hand-over call in between.
    ChangeJeuCaracteres(204, &Tables);
    EXPECT_EQ(nCompare(u"a1b2", u"ab"), 2);
    // With identity maps, upper and lower case are different codes, which gives this pair the
    // answer 3.
    EXPECT_EQ(nCompare(u"ab", u"AB"), 3);
    // 4876 hands the set without an interface: the component keeps what it was given.
    ASSERT_TRUE(m_Composante.bDonneJeuCaracteres(false));
    // Clearing the host's set without any hand-over leaves the component comparing with the tables
    // it already holds, so the answer stays 2.
    ChangeJeuCaracteres(0, nullptr);
    EXPECT_EQ(nCompare(u"a1b2", u"ab"), 2);
    ASSERT_TRUE(m_Composante.bDonneJeuCaracteres(false));
    // Only the second hand-over without an interface changes the answer, to 1.
    EXPECT_EQ(nCompare(u"a1b2", u"ab"), 1);
}

// Constant rows are read with their kind: the first carries a number, the second a text, and the
// third has type 0 and its own flags.
TEST_F(CAppelsTest, ConstantAndPropertyRowsAreRead)
{
    Charge("QZEssai.so");
    const auto& tabConstantes = m_Composante.Constantes();
    ASSERT_EQ(tabConstantes.size(), 3u);
    EXPECT_EQ(tabConstantes[0].sNomAnglais, u"testOne");
    EXPECT_EQ(tabConstantes[0].nType, 8u);
    EXPECT_EQ(tabConstantes[0].nValeur, 1u);
    EXPECT_EQ(tabConstantes[1].sNomFrancais, u"essaiTexte");
    EXPECT_EQ(tabConstantes[1].nType, 18u);
    EXPECT_EQ(tabConstantes[1].sTexte, u"bonjour");
    EXPECT_EQ(tabConstantes[2].nType, 0u);
    EXPECT_EQ(tabConstantes[2].nDrapeaux, 0x610u);

    const auto& tabProprietes = m_Composante.Proprietes();
    // The four property rows keep declaration order, with indexes 1 to 4 in turn.
    ASSERT_EQ(tabProprietes.size(), 4u);
    const struct
    {
        const char16_t* pszAnglais;
        uint32_t nType;
        int32_t nIndex;
    } tabAttendues[] = {{u"TestCounter", 8, 1},
                        {u"TestActive", 1, 2},
                        {u"TestReadOnly", 8, 3},
                        {u"TestValue", 31, 4}};
    for (size_t i = 0; i < tabProprietes.size(); ++i)
    {
        EXPECT_EQ(tabProprietes[i].sNomAnglais, tabAttendues[i].pszAnglais);
        EXPECT_EQ(tabProprietes[i].nType, tabAttendues[i].nType);
        EXPECT_EQ(tabProprietes[i].nIndex, tabAttendues[i].nIndex);
    }
}

// A second module whose rows the host reads from records of their own: four functions, two
// constants and no properties, with a disposition of 3.
TEST_F(CAppelsTest, Version13RowsAreReadFromTheirOwnRecords)
{
    Charge("QZEssai13.so");
    EXPECT_EQ(m_Composante.nGetDisposition(), 3);
    const auto& tabFonctions = m_Composante.Fonctions();
    ASSERT_EQ(tabFonctions.size(), 4u);
    EXPECT_EQ(tabFonctions[0].sNomAnglais, u"Test13Add");
    ASSERT_EQ(tabFonctions[0].tabSyntaxes.size(), 1u);
    EXPECT_EQ(tabFonctions[0].tabSyntaxes[0].nTypeRetour, 8u);
    EXPECT_EQ(tabFonctions[0].tabSyntaxes[0].tabTypes, (std::vector<uint32_t>{8, 8}));
    EXPECT_EQ(tabFonctions[1].sNomFrancais, u"Essai13Verifie");
    EXPECT_EQ(tabFonctions[1].tabSyntaxes[0].nTypeRetour, 1u);
    ASSERT_EQ(m_Composante.Constantes().size(), 2u);
    EXPECT_EQ(m_Composante.Constantes()[1].sNomAnglais, u"test13Two");
    EXPECT_EQ(m_Composante.Constantes()[1].nValeur, 2u);
    EXPECT_TRUE(m_Composante.Proprietes().empty());
}

// One parameterised call: the module and language to use, the function name and arguments, the
// expected result type and integer, and the expected contents of the error object.
struct stCasAppel
{
    const char* pszModule;
    int32_t nLangue;
    const char16_t* pszNom;
    std::vector<stValeurHote> tabArguments;
    int32_t nType;
    int64_t nResultat;
    // The error object after the call.
    int32_t nNiveau;
    uint32_t nIdErreur;
    const char16_t* pszMessage;
};

void PrintTo(const stCasAppel& Cas, std::ostream* pFlux)
{
    *pFlux << Cas.pszModule << " " << PlatformVersUtf8(Cas.pszNom) << "/" << Cas.tabArguments.size()
           << (Cas.nLangue != 0 ? " en" : "");
}

// Combines the call fixture with the parameter interface. SetUp and TearDown only forward, so each
// case loads and unloads exactly as the plain tests do.
class CAppelsCasTest : public CAppelsTest, public ::testing::WithParamInterface<stCasAppel>
{
protected:
    void SetUp() override { CAppelsTest::SetUp(); }
    void TearDown() override { CAppelsTest::TearDown(); }
};

TEST_P(CAppelsCasTest, ResultComesThroughSlot149AndTheErrorThroughSlot17)
{
    const stCasAppel& Cas = GetParam();
    Charge(Cas.pszModule);
    // The language is set before the lookup and the call, so cases with nLangue 1 expect the
    // English message of the same error id.
    m_Composante.SetLangue(Cas.nLangue);
    // The lookup matches either language's name regardless of case, which is how "essaiaddition"
    // finds EssaiAddition.
    const stFonctionHote* pFonction = m_Composante.pTrouveFonction(Cas.pszNom);
    ASSERT_NE(pFonction, nullptr);
    stResultatHote Resultat;
    std::string sErreur;
    // Every case is one the host accepts. A failure inside the component, such as text that is not
    // a number, still returns true and shows only in the result and the error object.
    ASSERT_TRUE(m_Composante.bAppelle(*pFonction, Cas.tabArguments, Resultat, sErreur)) << sErreur;
    EXPECT_EQ(Resultat.nType, Cas.nType);
    EXPECT_EQ(Resultat.nEntier, Cas.nResultat);
    // The parameter count equals the number of arguments given, the repeated extras included, so
    // TestSum with four values reports 4.
    EXPECT_EQ(Resultat.nNbParametres, static_cast<int32_t>(Cas.tabArguments.size()));
    // The error object is read after every call; a successful call leaves level 1 with no id and
    // an empty message.
    const stErreurComposante Erreur = m_Composante.LitErreur();
    EXPECT_EQ(Erreur.nNiveau, Cas.nNiveau);
    EXPECT_EQ(Erreur.nIdErreur, Cas.nIdErreur);
    EXPECT_EQ(Erreur.sMessage, Cas.pszMessage);
    // Nothing may be logged under IXVM during the call; the whole journal is printed if something
    // is.
    EXPECT_TRUE(Evenements("IXVM").empty()) << sJournal();
}

// Worked cases: 2 + 3 = 5 as type 8, and 1 + 2 + 3 = 6 through the four-type syntax. Texts "12"
// and "30" pick the syntax returning type 9 and give 42. 9000000000 - 1 = 8999999999 comes back
// whole past 32 bits. In the last TestJoin case, 12 contributes "12" and "été" three UTF-16
// characters, so with an empty separator the length is 5 characters, not the 7 bytes of UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Essai, CAppelsCasTest,
    ::testing::Values(
        stCasAppel{"QZEssai.so", 0, u"TestAdd", {Entier(2), Entier(3)}, 8, 5, 1, 0, u""},
        stCasAppel{
            "QZEssai.so", 0, u"essaiaddition", {Entier(1), Entier(2), Entier(3)}, 8, 6, 1, 0, u""},
        stCasAppel{"QZEssai.so", 0, u"TestAdd", {Texte(u"12"), Texte(u"30")}, 9, 42, 1, 0, u""},
        stCasAppel{"QZEssai.so",
                   0,
                   u"TestAdd",
                   {Texte(u"9000000000"), Texte(u"-1")},
                   9,
                   8999999999,
                   1,
                   0,
                   u""},
        stCasAppel{"QZEssai.so",
                   0,
                   u"TestAdd",
                   {Texte(u"12"), Texte(u"abc")},
                   9,
                   0,
                   2,
                   990005,
                   u"Le texte abc n'est pas un nombre."},
        stCasAppel{"QZEssai.so", 0, u"EssaiAjoute", {Entier(-2), Entier(3)}, 8, 1, 1, 0, u""},
        // The repeating parameter: extras come from IXVM slot 144.
        stCasAppel{"QZEssai.so", 0, u"TestSum", {Entier(5)}, 8, 5, 1, 0, u""},
        stCasAppel{"QZEssai.so",
                   0,
                   u"TestSum",
                   {Entier(1), Entier(2), Entier(3), Entier(4)},
                   8,
                   10,
                   1,
                   0,
                   u""},
        stCasAppel{"QZEssai.so",
                   0,
                   u"TestSum",
                   {Entier(1), Texte(u"x")},
                   8,
                   0,
                   3,
                   0,
                   u"the value cannot be converted to type 8"},
        stCasAppel{"QZEssai.so", 0, u"TestCheck", {Entier(0)}, 1, 1, 1, 0, u""},
        stCasAppel{"QZEssai.so",
                   0,
                   u"TestCheck",
                   {Entier(-5)},
                   1,
                   0,
                   2,
                   990001,
                   u"La valeur -5 est négative."},
        stCasAppel{"QZEssai.so",
                   1,
                   u"TestCheck",
                   {Entier(-5)},
                   1,
                   0,
                   2,
                   990001,
                   u"The value -5 is negative."},
        // An id without a row: level 3, no id, no message (the detail goes to the debug text).
        stCasAppel{"QZEssai.so", 0, u"TestCheck", {Entier(-99)}, 1, 0, 3, 0, u""},
        stCasAppel{"QZEssai.so",
                   0,
                   u"TestError",
                   {Texte(u"stop")},
                   1,
                   0,
                   3,
                   990002,
                   u"Erreur demandée par EssaiErreur : stop"},
        stCasAppel{"QZEssai.so",
                   1,
                   u"TestError",
                   {Texte(u"stop")},
                   1,
                   0,
                   3,
                   990002,
                   u"Error asked by TestError: stop"},
        stCasAppel{"QZEssai.so", 0, u"TestLibShop", {}, 1, 1, 1, 0, u""},
        // Every argument read back through IXVM slot 144 and joined: the length in characters.
        stCasAppel{"QZEssai.so",
                   0,
                   u"TestJoin",
                   {Texte(u","), Texte(u"ab"), Texte(u"cde")},
                   8,
                   7,
                   1,
                   0,
                   u""},
        stCasAppel{"QZEssai.so",
                   0,
                   u"TestJoin",
                   {Texte(u"--"), Texte(u"a"), Texte(u"bb"), Texte(u"ccc"), Texte(u"dddd")},
                   8,
                   18,
                   1,
                   0,
                   u""},
        stCasAppel{
            "QZEssai.so", 0, u"TestJoin", {Texte(u""), Entier(12), Texte(u"été")}, 8, 5, 1, 0, u""},
        // The host's answer to IXVM slot 13, passed on whole.
        stCasAppel{"QZEssai.so", 0, u"TestVMInfo", {Entier(1)}, 9, 1301, 1, 0, u""},
        stCasAppel{"QZEssai.so", 0, u"TestVMInfo", {Entier(3)}, 9, 1303, 1, 0, u""},
        stCasAppel{"QZEssai13.so", 0, u"Test13Add", {Entier(40), Entier(2)}, 8, 42, 1, 0, u""},
        stCasAppel{"QZEssai13.so",
                   0,
                   u"Essai13Verifie",
                   {Entier(-1)},
                   1,
                   0,
                   2,
                   980001,
                   u"La valeur -1 est négative."},
        stCasAppel{"QZEssaiAnsi.so",
                   0,
                   u"AnsiTestCheck",
                   {Entier(-3)},
                   1,
                   0,
                   2,
                   970002,
                   u"La valeur -3 est négative."},
        stCasAppel{"QZEssaiAnsi.so", 0, u"EssaiAnsiVerifie", {Entier(3)}, 1, 1, 1, 0, u""}));

// Calls the host refuses before the component runs: bAppelle answers false and explains why in the
// error text.
TEST_F(CAppelsTest, CallsThatCannotBeMadeAreRefusedByTheHost)
{
    Charge("QZEssai.so");
    const struct
    {
        const char16_t* pszNom;
        std::vector<stValeurHote> tabArguments;
        const char* pszErreur;
    } tabCas[] = {
        {u"TestAdd", {Entier(1)}, "no syntax takes these 1 arguments"},
        {u"TestSum", {}, "no syntax takes these 0 arguments"},
        {u"TestCheck",
         {Entier(int64_t{1} << 40)},
         "argument 1: the value cannot be converted to type 8"},
        {u"TestCheck", {Texte(u"abc")}, "argument 1: the value cannot be converted to type 8"},
        {u"TestLibShop", {Entier(1)}, "no syntax takes these 1 arguments"},
        // The repeating third text still has to be there once.
        {u"TestJoin", {Texte(u","), Texte(u"a")}, "no syntax takes these 2 arguments"},
    };
    // Each refusal is checked for its exact text: a wrong argument count names the count given,
    // and a bad argument names its 1-based position and the target type.
    for (const auto& Cas : tabCas)
    {
        stResultatHote Resultat;
        std::string sErreur;
        EXPECT_FALSE(m_Composante.bAppelle(*m_Composante.pTrouveFonction(Cas.pszNom),
                                           Cas.tabArguments, Resultat, sErreur));
        EXPECT_EQ(sErreur, Cas.pszErreur);
    }
    // An unknown name gives a null row rather than a failure.
    EXPECT_EQ(m_Composante.pTrouveFonction(u"Inconnue"), nullptr);
}
} // namespace
