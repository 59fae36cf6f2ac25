// The wide INI file in memory and its presentation through the host's settings interface.
#include "common/DossierEssai.h"

#include "ParametresEssai.h"

#include <CFichierIniHote.h>

#include <string>

namespace
{
// Writes r.ini as UTF-16 text: the two bytes FF FE, the little-endian byte order mark, and then
// Octets of the text. C gives the path the tests open, built with the same file name r.ini.
class FichierIniTest : public FixtureFichiers
{
protected:
    void EcritIni(const std::u16string& s) { Ecrit("r.ini", "\xFF\xFE" + Octets(s)); }
    std::u16string C() const { return D("\\r.ini"); }
};

TEST_F(FichierIniTest, LoadsSectionsAndPairs)
{
    // Three sections come out of this text. "Général" has its surrounding spaces trimmed,
    // "Ouverte" has no closing bracket, and "général" is the third. The comment lines, the line
    // without "=" and the pair before any header add no section.
    EcritIni(u"avant = rien\r\n; commentaire\r\n  [Général]  \r\n// autre\r\n"
             u" Clé = valeur un \r\ncle=deux\r\nsans egal\r\nN = 42\r\nX = XX\r\n"
             u"[Ouverte\r\nA = 1\r\n[général]\r\nClé = seconde\r\n");
    CFichierIni Ini(C().c_str());
    ASSERT_TRUE(Ini.bCharge());
    EXPECT_EQ(Ini.nGetNombreSections(), 3); // sections of one name stay separate
    const struct
    {
        const char16_t* pszSection;
        const char16_t* pszCle;
        const char16_t* pszAttendu;
    } tab[] = {
        {u"general", u"CLE", u"valeur un"}, // case and accents ignored, the first value wins
        {u"Ouverte", u"a", u"1"},           // a header without its bracket
        {u"", u"avant", u"def"},            // lines before the first section are ignored
        {u"Général", u"sans egal", u"def"},
        {u"Absente", u"Clé", u"def"},
    };
    for (const auto& Cas : tab)
        EXPECT_EQ(std::u16string(Ini.pszLitTexte(Cas.pszSection, Cas.pszCle, u"def")),
                  Cas.pszAttendu);
    EXPECT_EQ(Ini.nLitEntier(u"Général", u"N", 7), 42);
    // "XX" is not an integer, so it falls back to the default 7, just as a missing key does.
    EXPECT_EQ(Ini.nLitEntier(u"Général", u"X", 7), 7);
    EXPECT_EQ(Ini.nLitEntier(u"Général", u"Absente", 7), 7);

    // Changes go to the last section of the name; reads keep the first.
    Ini.FixeCle(u"GENERAL", u"Clé", u"changée");
    Ini.AjouteCleSiAbsente(u"général", u"Nouvelle", u"n");
    // The key now exists, so this second call leaves "n" in place.
    Ini.AjouteCleSiAbsente(u"général", u"Nouvelle", u"autre");
    // FixeCle does not create a missing section. The lookup below still finds no "Absente", and
    // only pAssureSection brings the count from 3 to 4.
    Ini.FixeCle(u"Absente", u"K", u"v");
    ASSERT_NE(Ini.pSectionModifiable(u"Général"), nullptr);
    // The value set through "GENERAL" shows up in the later "général" section, which held
    // "seconde". Section names and keys match without regard to case.
    EXPECT_EQ(std::u16string(Ini.pSectionModifiable(u"Général")->pszCherche(u"clé")), u"changée");
    EXPECT_EQ(std::u16string(Ini.pSectionModifiable(u"Général")->pszCherche(u"nouvelle")), u"n");
    EXPECT_EQ(Ini.pSectionModifiable(u"Absente"), nullptr);
    ASSERT_NE(Ini.pAssureSection(u"Absente"), nullptr);
    EXPECT_EQ(Ini.nGetNombreSections(), 4);
}

TEST_F(FichierIniTest, MissingFileLoadsEmpty)
{
    CFichierIni Ini(C().c_str());
    EXPECT_TRUE(Ini.bCharge());
    EXPECT_EQ(Ini.nGetNombreSections(), 0);
    // On the path D() gives without a file name, bCharge fails and no section is kept, while a
    // missing r.ini loads as empty.
    CFichierIni Dossier(D().c_str());
    EXPECT_FALSE(Dossier.bCharge());
    EXPECT_EQ(Dossier.nGetNombreSections(), 0);
}

TEST_F(FichierIniTest, HostInterfaceAnswersFromMemory)
{
    // "[]" opens a section with an empty name. nLitTexte and nLitEntier, called without a section,
    // read K and N from it.
    EcritIni(u"[]\r\nK = sans section\r\nN = 3\r\n[S1]\r\nK1 = oui\r\n"
             u"[S2]\r\nK2 = texte long\r\nN2 = 9\r\n");
    CParametresEssai Hote(C());
    CFichierIniHote Ini(&Hote);
    ASSERT_TRUE(Ini.bCharge());
    IXFichierParametres* p = Ini.pGetInterface();
    EXPECT_EQ(p->nGetNumeroInterface(), 4);
    EXPECT_EQ(p->nGetVersion(), 1);
    EXPECT_EQ(p->nGetNumeroComposante(), 18);
    EXPECT_EQ(std::u16string(p->pszGetChemin()), u"");
    char16_t sz[6];
    // The buffer holds 6 characters, so "texte long" is cut to its first 5 plus the terminator,
    // and 5 is returned.
    EXPECT_EQ(p->nLitTexteSection(u"S2", u"K2", u"d", sz, 6), 5);
    EXPECT_EQ(std::u16string(sz), u"texte");
    EXPECT_EQ(p->nLitTexte(u"K", u"d", sz, 6), 5);
    EXPECT_EQ(p->nLitEntier(u"N", 0), 3);
    EXPECT_EQ(p->nLitEntierSection(u"S2", u"N2", 0), 9);
    // K1 exists in S1, so the value read is that of S2/absente. That key is missing, so the read
    // falls back to "déf", 3 characters.
    EXPECT_EQ(p->nLitTexteSiSection(u"S1", u"K1", u"S2", u"absente", u"déf", sz, 6), 3);
    EXPECT_EQ(std::u16string(sz), u"déf");
    // S1 has no key "absente", so nothing is read: 0 characters and an empty string.
    EXPECT_EQ(p->nLitTexteSiSection(u"S1", u"absente", u"S2", u"K2", u"déf", sz, 6), 0);
    EXPECT_EQ(std::u16string(sz), u"");
    // For integers, the first pair is read when it exists, giving 9 from S2/N2. Otherwise the
    // second pair is read, here N = 3 from the empty-named section.
    EXPECT_EQ(p->nLitEntierSiSection(u"S2", u"N2", u"", u"N", 0), 9);
    EXPECT_EQ(p->nLitEntierSiSection(u"S2", u"absente", u"", u"N", 0), 3);
    EXPECT_EQ(p->nLitEntierSi(u"absente", u"absente", 5), 5);
    EXPECT_EQ(std::u16string(p->pszGetPhrasePasse()), u"phrase");
    p->Operation8();
    p->Operation18();
    p->Libere();
    // Operation8, Operation18 and Libere must each reach the host exactly once.
    EXPECT_EQ(Hote.m_n8, 1);
    EXPECT_EQ(Hote.m_n18, 1);
    EXPECT_EQ(Hote.m_nLibere, 1);
}
} // namespace
