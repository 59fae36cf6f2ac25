// Conversions through the host, values read from free text, type names, and value lists.
#include "HoteValeursFactice.h"

#include <runtime/values/CXListeValeurs.h>
#include <runtime/values/CXValeur.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
using FixtureConversion = FixtureHoteValeurs;

std::u16string Texte(CXValeur& v)
{
    const char16_t* psz = nullptr;
    // A failed read gives "?", so a failure shows as a mismatch instead of building a string from
    // null.
    return v.Slots().pfnGetTexte(&v.Conv(), &psz) == 0 ? psz : u"?";
}
} // namespace

TEST_F(FixtureConversion, TheHostConvertsAndItsResultIsHandedBack)
{
    CXValeur v(8);
    // A value of 8 converted to TYPE_ENTIER_4 leaves the host's conversion count at 0.
    EXPECT_EQ(v.nConvertit(TYPE_ENTIER_4), 0);
    EXPECT_EQ(stHoteValeursFactice::nConversions, 0) << "same type: the host is not asked";

    v.SetNull(true);
    v.SetMarque(true);
    // The null and seconde marks survive the conversion. The host's "8" is copied in, and its end
    // callback runs once, leaving no host text alive.
    EXPECT_EQ(v.nConvertit(TYPE_CHAINE), 0);
    EXPECT_EQ(v.nGetType(), TYPE_CHAINE | MARQUE_NULL | MARQUE_SECONDE) << "marks kept";
    EXPECT_EQ(Texte(v), u"8");
    EXPECT_EQ(stHoteValeursFactice::nFins, 1);
    EXPECT_EQ(stHoteValeursFactice::nTextesVivants, 0) << "the value owns a copy";

    v.SetChaine(u"2.5");
    // Host answers below 100 are passed through as is: the answer is 7 and the value is still
    // converted to 2.5.
    EXPECT_EQ(v.nConvertit(TYPE_REEL_8), 7) << "answers below 100 reach the caller";
    double d;
    EXPECT_EQ(v.nGetReel(d), 0);
    EXPECT_EQ(d, 2.5);

    v.SetChaine(u"abc");
    // A failure answers 105 and keeps the text and type, but the host's end callback still runs,
    // bringing nFins to 2.
    EXPECT_EQ(v.nConvertit(TYPE_ENTIER_4), 105);
    EXPECT_EQ(Texte(v), u"abc") << "a failure leaves the value";
    EXPECT_EQ(stHoteValeursFactice::nFins, 2);
    EXPECT_EQ(v.nConvertit(TYPE_CHAINE_UNICODE), 105);
    EXPECT_EQ(v.nGetType(), TYPE_CHAINE);

    uint8_t tab[TAILLE_CHARGE];
    // The result goes into the caller's buffer, and the test ends the conversion with
    // FinConversionHote.
    EXPECT_EQ(nConvertitTexte(u"-12", tab, TYPE_ENTIER_4), 0);
    int32_t n;
    std::memcpy(&n, tab, sizeof(n));
    EXPECT_EQ(n, -12);
    FinConversionHote(tab, TYPE_ENTIER_4);

    // With the binding cleared, both conversion paths answer 105.
    gstModule.pfnConversionDepassement = nullptr;
    v.SetEntier_4(3);
    EXPECT_EQ(v.nConvertit(TYPE_CHAINE), 105) << "no binding, no conversion";
    EXPECT_EQ(nConvertitTexte(u"1", tab, TYPE_ENTIER_4), 105);
}

TEST_F(FixtureConversion, ValuesReadFromFreeText)
{
    struct stCas
    {
        const char16_t* pszTexte;
        int32_t nType;
        const char16_t* pszTexteApres; // type 18 results
    };
    // A ",qk" suffix names a type, and when the text does not fit that type only the part before
    // the comma stays as a string ("x"). Quotes are stripped only in pairs, so a lone quote stays
    // as it is.
    const stCas tabCas[] = {
        {u"123", TYPE_ENTIER_4, nullptr},
        {u"-5", TYPE_ENTIER_4, nullptr},
        {u"1.5e3", TYPE_REEL_8, nullptr},
        {u"1.2.3", TYPE_CHAINE, u"1.2.3"},
        {u"1e2e3", TYPE_CHAINE, u"1e2e3"},
        {u"vrai", TYPE_BOOLEEN, nullptr},
        {u"False", TYPE_BOOLEEN, nullptr},
        // The Boolean words ignore case, not accents.
        {u"vrâi", TYPE_CHAINE, u"vrâi"},
        {u"FÀUX", TYPE_CHAINE, u"FÀUX"},
        {u"\"quoted\"", TYPE_CHAINE, u"quoted"},
        {u"\"", TYPE_CHAINE, u"\""},
        {u"12,qkRéel_8", TYPE_REEL_8, nullptr},
        {u"12,QKREEL_8", TYPE_REEL_8, nullptr},
        {u"7,qkInt_4", TYPE_ENTIER_4, nullptr},
        {u"x,qkInt_4", TYPE_CHAINE, u"x"},
        {u"a,b", TYPE_CHAINE, u"a,b"},
        {u"", TYPE_CHAINE, u""},
        {u"+-", TYPE_CHAINE, u"+-"},
    };
    for (const stCas& c : tabCas)
    {
        CXValeur v;
        // The length is printed only to tell the failing case apart.
        EXPECT_EQ(v.nSetDepuisTexte(c.pszTexte), c.nType) << std::u16string(c.pszTexte).size();
        EXPECT_EQ(v.nGetCode(), c.nType);
        if (c.pszTexteApres != nullptr)
        {
            EXPECT_EQ(Texte(v), c.pszTexteApres);
        }
    }
    CXValeur v;
    // Boolean words ignore case, so "VRAI" reads back as 1.
    v.nSetDepuisTexte(u"VRAI");
    int32_t b;
    EXPECT_EQ(v.nGetBooleen(b), 0);
    EXPECT_EQ(b, 1);
}

TEST(TypesValeur, NamesInBothLanguagesIgnoringCaseAndAccents)
{
    struct stCas
    {
        const char16_t* pszNom;
        int32_t nType;
    };
    // French and English names map to the same code, ignoring case and accents. "qkInt" and the
    // empty name give 0, as does the null name below.
    for (const stCas c : {stCas{u"qkBooléen", 1},
                          {u"QKBOOLEEN", 1},
                          {u"qkUnsignedInt_8", 5},
                          {u"qkEntier_2", 7},
                          {u"qkCurrency", 10},
                          {u"qkreel_4", 11},
                          {u"qkNumérique", 13},
                          {u"qkString", 18},
                          {u"qkDate", 24},
                          {u"qkTime", 25},
                          {u"qkDateTime", 26},
                          {u"qkDurée", 27},
                          {u"qkChaineBinaire", 28},
                          {u"qkChaîneUnicode", 110},
                          {u"qkUnicodeString", 110},
                          {u"qkInt", 0},
                          {u"", 0}})
        EXPECT_EQ(nTypeDepuisNom(c.pszNom), c.nType);
    EXPECT_EQ(nTypeDepuisNom(nullptr), 0);
}

TEST_F(FixtureConversion, ListsGrowAndCopyTheirOwnRecords)
{
    CXListeValeurs Liste(1, 0);
    EXPECT_EQ(Liste.nGetCapacite(), 1u);
    ASSERT_TRUE(Liste.bAjoute(CXValeur(u"premier")));
    // The source is a record of the list and the list must grow first.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Liste.bAjoute(*Liste.pValeur(0)));
    EXPECT_EQ(Liste.nGetNombre(), 6u);
    EXPECT_EQ(Texte(*Liste.pValeur(5)), u"premier");

    // Reaching past the end grows the list to 21 entries but marks only index 20 as used; the new
    // record is type 0.
    CXValeur* p = Liste.pValeur(20);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Liste.nGetNombre(), 21u);
    EXPECT_GE(Liste.nGetCapacite(), 21u);
    EXPECT_TRUE(Liste.bUtilise(20));
    EXPECT_FALSE(Liste.bUtilise(19));
    EXPECT_EQ(p->nGetType(), 0);
    p->SetChaine(u"loin");
    // After Vide, index 20 gives a fresh type-0 record and the "loin" text is gone.
    Liste.Vide();
    EXPECT_EQ(Liste.nGetNombre(), 0u);
    EXPECT_FALSE(Liste.bUtilise(20));
    EXPECT_EQ(Liste.pValeur(20)->nGetType(), 0);
}
