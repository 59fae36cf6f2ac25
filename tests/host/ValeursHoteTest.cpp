// Language values end to end: the host's conversions both ways for every type it converts, value
// records handed as arguments (slot 143 and type 31), results and properties read through their
// converter slots, and a failed conversion reported in both languages.
#include "FixtureHote.h"

#include <host/ConversionHote.h>
#include <host/EntreesHote.h>
#include <host/ScriptHote.h>

#include <cstring>

using namespace hote;

namespace
{
// One round trip: the text is converted to nType, then the value is converted back to text, which
// must equal sRetour.
struct stAller
{
    int32_t nType;
    std::u16string sTexte; // the value as a text, converted to the type and back
    // Empty means the first conversion must fail with STATUT_DATE, as for "1230", too short for a
    // time, or "20230229", a day that 2023 does not have.
    std::u16string sRetour;
};

class CValeursHoteTest : public CEssaiHote
{
protected:
    // Order matters: unload, then check that every conversion text was released and that as many
    // numerics were freed as made, then run the base TearDown.
    void TearDown() override
    {
        m_Composante.Decharge();
        EXPECT_EQ(VM().Compteurs().nTextesConversion, 0) << "every conversion text released";
        EXPECT_EQ(VM().Compteurs().nNumeriquesCrees, VM().Compteurs().nNumeriquesLiberes);
        CEssaiHote::TearDown();
    }
    // Each call runs the script through a new CScriptHote over m_Composante and returns its
    // output; every test that uses it loads the component first.
    std::string sScript(const char* psz)
    {
        CScriptHote Script(m_Composante);
        return Script.sExecute(psz);
    }

    CHoteComposante m_Composante;
};
} // namespace

TEST_F(CValeursHoteTest, ConversionsRoundTripThroughText)
{
    const stAller tabCas[] = {
        {TYPE_ENTIER4, u"-42", u"-42"},
        {TYPE_ENTIER8, u"-9223372036854775808", u"-9223372036854775808"},
        {TYPE_NAT8, u"18446744073709551615", u"18446744073709551615"},
        {TYPE_REEL8, u"2.5", u"2.5"},
        {TYPE_REEL4, u"0.25", u"0.25"},
        {TYPE_MONETAIRE, u"-12.345678", u"-12.345678"},
        {TYPE_MONETAIRE, u"604462909807314587.353087", u"604462909807314587.353087"},
        {TYPE_NUMERIQUE, u"7.5", u"7.5"},
        {TYPE_BOOLEEN, u"vrai", u"1"},
        {TYPE_CARACTERE, u"xyz", u"x"},
        {TYPE_DATE, u"20240229", u"20240229"},
        {TYPE_HEURE, u"1230", u""}, // too short for a time
        {TYPE_HEURE, u"123005", u"123005000"},
        {TYPE_DATEHEURE, u"20240229133005123", u"20240229133005123"},
        {TYPE_DATEHEURE, u"20240229", u"20240229000000000"},
        {TYPE_DATEHEURE, u"20230229", u""},
        {TYPE_DUREE, u"-1010101001", u"-1010101001"},
    };
    for (const stAller& Cas : tabCas)
    {
        SCOPED_TRACE(PlatformVersUtf8(Cas.sTexte) + " -> " + std::to_string(Cas.nType));
        const char16_t* psz = Cas.sTexte.c_str();
        // Zones of 20 bytes, zeroed; a text value travels as a pointer stored in the first bytes
        // of its zone, hence the memcpy of psz.
        uint8_t tabSource[20] = {}, tabValeur[20] = {}, tabTexte[20] = {};
        std::memcpy(tabSource, &psz, sizeof(psz));
        // Text goes to the type through the Ex entry, and the value comes back to text through
        // nConversionDepassement; both answer 0 on success.
        const int32_t nStatut =
            nConversionDepassementEx(tabSource, TYPE_TEXTE, tabValeur, Cas.nType, 1);
        if (Cas.sRetour.empty())
        {
            EXPECT_EQ(nStatut, STATUT_DATE);
            continue;
        }
        ASSERT_EQ(nStatut, 0);
        ASSERT_EQ(nConversionDepassement(tabValeur, Cas.nType, tabTexte, TYPE_TEXTE), 0);
        const char16_t* pszRetour;
        // The converted text comes back as a pointer in tabTexte; it is copied into a u16string
        // before FinConversion releases it.
        std::memcpy(&pszRetour, tabTexte, sizeof(pszRetour));
        EXPECT_EQ(std::u16string(pszRetour), Cas.sRetour);
        // Both results are released, the text then the value, as the counters checked in TearDown
        // require.
        FinConversion(tabTexte, TYPE_TEXTE);
        FinConversion(tabValeur, Cas.nType);
    }
}

// Every status comes from text converted through nConversionDepassement: 105 for text that does
// not parse or does not fit the type, 110 for month 13, and 104 for type 83.
TEST_F(CValeursHoteTest, ImpossibleConversionsSayWhy)
{
    struct stCas
    {
        const char16_t* pszTexte;
        int32_t nType;
        int32_t nStatut;
    };
    for (const stCas c : {stCas{u"abc", TYPE_ENTIER4, 105},
                          {u"300", TYPE_NAT1, 105},
                          {u"1e300", TYPE_REEL4, 105},
                          {u"1e300", TYPE_MONETAIRE, 105},
                          {u"20241301", TYPE_DATE, 110},
                          {u"12", 83, 104}})
    {
        const char16_t* psz = c.pszTexte;
        uint8_t tabSource[20] = {}, tabZone[20] = {};
        std::memcpy(tabSource, &psz, sizeof(psz));
        EXPECT_EQ(nConversionDepassement(tabSource, TYPE_TEXTE, tabZone, c.nType), c.nStatut)
            << PlatformVersUtf8(c.pszTexte);
    }
    uint8_t tabZone[20] = {};
    // A DATEHEURE of zero, handed as the value itself rather than as text, cannot go to ENTIER4
    // and answers 104.
    const uint64_t nDate = 0;
    EXPECT_EQ(nConversionDepassement(&nDate, TYPE_DATEHEURE, tabZone, TYPE_ENTIER4), 104);
}

TEST_F(CValeursHoteTest, ValuesCrossAsRecordsAndFailInBothLanguages)
{
    ASSERT_TRUE(m_Composante.bCharge(sChemin("QZEssai.so"))) << m_Composante.sGetErreur();
    // TestValueType answers the type number of its argument: 12 for 2.5, 18 for a text, 1 for
    // true.
    EXPECT_EQ(sScript("TestValueType(2.5)\nTestValueType(\"x\")\nTestValueType(true)\n"),
              "TestValueType(2.5) = 12\nTestValueType(\"x\") = 18\nTestValueType(true) = 1\n");
    EXPECT_EQ(sScript("TestConvert(\"123\", 8)\nTestValue\n"),
              "TestConvert(\"123\", 8) = true\nTestValue = [type 8] 123\n");
    EXPECT_EQ(
        sScript("TestConvert(\"20240229133005123\", 26)\nTestValue\n"),
        "TestConvert(\"20240229133005123\", 26) = true\nTestValue = [type 26] 20240229133005123\n");
    EXPECT_EQ(sScript("TestConvert(1.5, 10)\nTestValue\nTestConvert(7, 13)\nTestValue\n"),
              "TestConvert(1.5, 10) = true\nTestValue = [type 10] 1.5\n"
              "TestConvert(7, 13) = true\nTestValue = [type 13] 7\n");
    // A failed TestConvert answers false and reports error 990006 with both type numbers and the
    // conversion's status, 105 here; the text is French until SetLangue(1) and English after it.
    EXPECT_EQ(sScript("TestConvert(\"abc\", 8)\n"),
              "TestConvert(\"abc\", 8) = false\n  error 990006 (level 2): Une valeur de type 18 ne "
              "peut pas être convertie en type 8 (code 105).\n");
    m_Composante.SetLangue(1);
    EXPECT_EQ(sScript("TestConvert(\"20241301\", 24)\n"),
              "TestConvert(\"20241301\", 24) = false\n  error 990006 (level 2): A value of type 18 "
              "cannot be converted to type 24 (code 110).\n");
}

TEST_F(CValeursHoteTest, ValuePropertiesAreWrittenInPlace)
{
    ASSERT_TRUE(m_Composante.bCharge(sChemin("QZEssai.so"))) << m_Composante.sGetErreur();
    // TestValue starts as type 0 and empty; each assignment replaces both type and content: the
    // text gives type 18, then 2.5 gives type 12.
    EXPECT_EQ(sScript("TestValue\nTestValue = \"texte\"\nTestValue\nTestValue = 2.5\nTestValue\n"),
              "TestValue = [type 0] \nTestValue = \"texte\": ok\nTestValue = [type 18] \"texte\"\n"
              "TestValue = 2.5: ok\nTestValue = [type 12] 2.5\n");
}
