// The master and subscriber description files: their bytes as written, read back, identifier
// ranges of successive subscribers, escaped file texts, stamps by entry, and refusals.
#include "EssaiRPL.h"

#include <CDescriptionReplica.h>
#include <ErreursRPL.h>

#include <string>
#include <vector>

namespace
{
const char* const MAIN_ENTETE = "[MAIN]\r\nDescription = Description de replica Orvane / Orvane "
                                "replica description\r\nVersion = 7000\r\n";

class DescriptionReplicaTest : public EssaiRPL
{
};

TEST_F(DescriptionReplicaTest, MasterAndSubscribersFromAFolder)
{
    CDescriptionMaitre M(nullptr, &Erreur());
    ASSERT_TRUE(M.bCree(D().c_str()));
    EXPECT_EQ(Lit("ReplicaMaitre.RPM"),
              std::string(MAIN_ENTETE) +
                  "RPLType = 1\r\nID = 1\r\nSYNCHROHETEROGENE = 1\r\nRACount = 0\r\n");

    // Two subscribers with a span of 10^9: ranges 1e9-2e9 and 2e9-3e9.
    CDescriptionAbonne A1(nullptr, &Erreur());
    const int32_t n1 = A1.nCreeDepuisMaitre(M, D().c_str(), u"u", 1000000000, 0, false);
    ASSERT_GE(n1, 2);
    EXPECT_LE(n1, 0x7FFF + 2);
    ASSERT_TRUE(M.bAjouteAbonne(A1));
    CDescriptionAbonne A2(nullptr, &Erreur());
    const int32_t n2 = A2.nCreeDepuisMaitre(M, D().c_str(), u"", 1000000000, 0, false);
    ASSERT_GE(n2, 2);
    EXPECT_NE(n2, n1);
    ASSERT_TRUE(M.bAjouteAbonne(A2));
    EXPECT_EQ(
        std::u16string(A2.pGetNom()), std::u16string(u"") + [&] {
            std::u16string s;
            for (char c : std::to_string(n2))
                s += static_cast<char16_t>(c);
            return s;
        }());
    EXPECT_EQ(A1.nGetIDAutoMin(), 1000000000);
    EXPECT_EQ(A1.nGetIDAutoMax(), 2000000000);
    EXPECT_EQ(A2.nGetIDAutoMin(), 2000000000);
    EXPECT_EQ(A2.nGetIDAutoMax(), 3000000000);
    EXPECT_EQ(Lit("Replica_u.RPL"),
              std::string(MAIN_ENTETE) + "RPLType = 2\r\nID = " + std::to_string(n1) +
                  "\r\nSYNCHROHETEROGENE = 1\r\n[RAData]\r\nIDAUTOMin = 1000000000\r\n"
                  "IDAUTOMax = 2000000000\r\nLastSyncTimeRA2RM_ID = 0\r\nLastSyncTimeRM2RA_ID = "
                  "0\r\nLastSyncTimeRA2RM_Time = 0\r\nLastSyncTimeRM2RA_Time = 0\r\nIDUser = "
                  "u\r\nFICHIERSYNCHRO = \r\nFICHIERS = \r\nNumDernierRplTransportable = 0\r\n");
    EXPECT_TRUE(std::filesystem::exists(N("Replica_.RPL")));

    // A name already in use, and a name that is no plain file name.
    CDescriptionAbonne A3(nullptr, &Erreur());
    EXPECT_EQ(A3.nCreeDepuisMaitre(M, D().c_str(), u"U", 0, 0, false), 0);
    EXPECT_EQ(Erreur().nGetIdErreur(), ERREUR_RPL_DESCRIPTION_20);
    for (const char16_t* pszNom : {u"..\\x", u"a/b", u"a:b", u"a*", u"..", u"a\r"})
    {
        EXPECT_EQ(A3.nCreeDepuisMaitre(M, D().c_str(), pszNom, 0, 0, false), 0);
        VerifieErreur(ERREUR_RPL_DESCRIPTION_10, u"RBA234");
    }

    // Read back: the master's entries and the subscriber's own file.
    CDescriptionMaitre Relu(nullptr, &Erreur());
    ASSERT_TRUE(Relu.bOuvre(D("\\ReplicaMaitre.RPM").c_str()));
    ASSERT_EQ(Relu.nGetNombreEntrees(), 2);
    EXPECT_EQ(Relu.nChercheAbonne(u"U"), 0);
    EXPECT_EQ(Relu.nGetNumeroIndex(1), n2);
    EXPECT_EQ(Relu.nPlusGrandIdentifiant(5), 3000000000);
    EXPECT_TRUE(Relu.bEstNom(u"U"));
    EXPECT_EQ(Relu.nGetNumero(), 1);
    CDescriptionAbonne Abonne(nullptr, &Erreur());
    ASSERT_TRUE(Abonne.bOuvre(D("\\Replica_u.RPL").c_str()));
    EXPECT_EQ(Abonne.nGetNumero(), n1);
    EXPECT_EQ(Abonne.nGetIDAutoMax(), 2000000000);
    EXPECT_TRUE(Abonne.bEstNom(u"U"));
}

TEST_F(DescriptionReplicaTest, FileTextsAreEscapedAndStampsGoToTheEntrySection)
{
    CDescriptionMaitre M(nullptr, &Erreur());
    ASSERT_TRUE(M.bCree(D("\\m.rpm").c_str()));
    CDescriptionAbonne A(nullptr, &Erreur());
    for (int i = 0; i < 4; ++i)
    {
        const std::u16string sNom = u"a" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        ASSERT_GT(A.nCreeDepuisMaitre(M, D().c_str(), sNom.c_str(), 0, 0, false), 0);
        ASSERT_TRUE(M.bAjouteAbonne(A));
    }
    const std::u16string sTexte = u"f1\tf2\r\nf3";
    ASSERT_TRUE(M.bSelectionneNom(u"A3"));
    ASSERT_TRUE(M.SetFichiers(sTexte.c_str()));
    stMarqueSynchro Marque{7, {15, 12, 2026, 1000}};
    ASSERT_TRUE(M.SetMarqueEnvoyee(Marque, 3));
    const std::string sFichier = Lit("m.rpm");
    const size_t nSection = sFichier.find("[RA_4]\r\n");
    ASSERT_NE(nSection, std::string::npos);
    EXPECT_NE(sFichier.find("FICHIERS = f1<TAB>f2<RC>f3\r\n", nSection), std::string::npos);
    // The date-time as the 8 bytes read as one little-endian integer.
    const int64_t nTemps = 15 | 12 << 8 | int64_t(2026) << 16 | int64_t(1000) << 32;
    EXPECT_NE(sFichier.find("LastSyncTimeRM2RA_ID = 7\r\nLastSyncTimeRM2RA_Time = " +
                                std::to_string(nTemps) + "\r\n",
                            nSection),
              std::string::npos);

    CDescriptionMaitre Relu(nullptr, &Erreur());
    ASSERT_TRUE(Relu.bOuvre(D("\\m.rpm").c_str()));
    ASSERT_TRUE(Relu.bSelectionneNumero(M.nGetNumeroIndex(3)));
    EXPECT_EQ(std::u16string(Relu.pGetFichiers()), sTexte);
    stMarqueSynchro Lue{};
    Relu.GetMarqueEnvoyee(Lue, 3);
    EXPECT_EQ(Lue.nNumero, 7);
    EXPECT_EQ(Lue.DateHeure.nAnnee, 2026);
    EXPECT_EQ(Lue.DateHeure.nMillisecondes, 1000u);

    // A master file made from that entry holds all its keys in the section of 1.
    ASSERT_TRUE(Relu.bCreeFichier(D("\\seul.RPM").c_str(), 3));
    const std::string sSeul = Lit("seul.RPM");
    EXPECT_NE(sSeul.find("RACount = 1\r\n[RA_1]\r\nID = " + std::to_string(M.nGetNumeroIndex(3)) +
                         "\r\nIDUser = a3\r\nFICHIERSYNCHRO = \r\nFICHIERS = f1<TAB>f2<RC>f3\r\n"),
              std::string::npos);
    EXPECT_NE(sSeul.find("LastSyncTimeRM2RA_ID = 7\r\n"), std::string::npos);
}

TEST_F(DescriptionReplicaTest, RefusalsAndDamagedFiles)
{
    CDescriptionMaitre M(nullptr, &Erreur());
    ASSERT_TRUE(M.bCree(D().c_str()));
    CDescriptionAbonne A(nullptr, &Erreur());
    ASSERT_GT(A.nCreeDepuisMaitre(M, D().c_str(), u"x", 0, 0, false), 0);

    // Kinds crossed.
    CDescriptionMaitre M2(nullptr, &Erreur());
    EXPECT_FALSE(M2.bOuvre(D("\\Replica_x.RPL").c_str()));
    VerifieErreur(ERREUR_RPL_MAUVAIS_TYPE_DESCRIPTION, u"RPM131");
    CDescriptionAbonne A2(nullptr, &Erreur());
    EXPECT_FALSE(A2.bOuvre(D("\\ReplicaMaitre.RPM").c_str()));
    VerifieErreur(ERREUR_RPL_MAUVAIS_TYPE_DESCRIPTION, u"RPLTYPE Invalid");
    // Already there, missing, none of the kind in a folder.
    EXPECT_FALSE(M2.bCree(D().c_str()));
    EXPECT_EQ(Erreur().nGetIdErreur(), ERREUR_RPL_DESCRIPTION_REPLICA);
    EXPECT_FALSE(M2.bOuvre(D("\\absent.RPM").c_str()));
    EXPECT_EQ(Erreur().nGetIdErreur(), ERREUR_RPL_DESCRIPTION_11);
    std::filesystem::create_directories(N("vide"));
    EXPECT_FALSE(M2.bOuvre(D("\\vide").c_str()));
    VerifieErreur(ERREUR_RPL_DESCRIPTION_11, u"RPB122");
    // The folder finds its master description.
    EXPECT_TRUE(M2.bOuvre(D().c_str()));

    // A damaged count and keys: what is missing reads as 0 and nothing crashes; the entries
    // stop at the last section present.
    Ecrit("d.RPM", std::string("[MAIN]\r\nRPLType = 1\r\nRACount = 3\r\n[RA_2]\r\nID = zz\r\n") +
                       std::string(3000, 'x'));
    CDescriptionMaitre D3(nullptr, &Erreur());
    ASSERT_TRUE(D3.bOuvre(D("\\d.RPM").c_str()));
    EXPECT_EQ(D3.nGetNombreEntrees(), 2);
    EXPECT_EQ(D3.nGetNumeroIndex(1), 0);
    EXPECT_EQ(D3.nGetIDAutoMax(), 1000000000);
}

// The count a master file gives against the sections it holds: a huge count makes no entry
// beyond the last section (each opening would otherwise take months), a gap keeps the entries
// after it in place, and a negative count or a numbering that runs far past the sections held
// is refused as damaged (nEntrees -1).
TEST_F(DescriptionReplicaTest, TheSubscriberCountIsBoundedByTheSectionsPresent)
{
    const std::string sMain = "[MAIN]\r\nRPLType = 1\r\nID = 1\r\n";
    struct stCas
    {
        const char* pszCompte;
        std::string sSections;
        int32_t nEntrees;
        std::vector<int32_t> tabNumeros;
    };
    const stCas tabCas[] = {
        {"2000000000", "", 0, {}},
        {"2000000000", "[RA_1]\r\nID = 5\r\n[RA_2]\r\nID = 6\r\n", 2, {5, 6}},
        // A gap, sections found without regard to case, one beyond the count, and names that
        // "RA_%d" never forms.
        {"3", "[RA_1]\r\nID = 5\r\n[ra_3]\r\nID = 7\r\n[RA_4]\r\nID = 8\r\n", 3, {5, 0, 7}},
        {"9", "[RA_1]\r\nID = 5\r\n[RA_02]\r\nID = 6\r\n[RA_+3]\r\n[RA_4x]\r\n", 1, {5}},
        {"0", "[RA_1]\r\nID = 5\r\n", 0, {}},
        // As many missing sections as present ones, a section given twice counted once.
        {"4", "[RA_2]\r\nID = 6\r\n[RA_4]\r\nID = 8\r\n", 4, {0, 6, 0, 8}},
        {"4", "[RA_3]\r\nID = 7\r\n[RA_3]\r\nID = 9\r\n", -1, {}},
        {"2000000000", "[RA_2000000000]", -1, {}},
        {"9", "[RA_1]\r\n[RA_2]\r\n[RA_9]\r\n", -1, {}},
        {"-1", "[RA_1]\r\nID = 5\r\n", -1, {}},
        {"-2000000000", "[RA_1]\r\nID = 5\r\n", -1, {}},
        {"4294967295", "[RA_1]\r\nID = 5\r\n", -1, {}},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(std::string(Cas.pszCompte) + " " + Cas.sSections);
        Ecrit("c.RPM", sMain + "RACount = " + Cas.pszCompte + "\r\n" + Cas.sSections);
        CDescriptionMaitre M(nullptr, &Erreur());
        Erreur().Efface();
        EXPECT_EQ(M.bOuvre(D("\\c.RPM").c_str()), Cas.nEntrees >= 0);
        if (Cas.nEntrees < 0)
            VerifieErreur(ERREUR_RPL_MEMOIRE, u"RACount");
        EXPECT_EQ(M.nGetNombreEntrees(), std::max(Cas.nEntrees, 0));
        for (size_t i = 0; i < Cas.tabNumeros.size(); ++i)
            EXPECT_EQ(M.nGetNumeroIndex(static_cast<int32_t>(i)), Cas.tabNumeros[i]);
    }

    // Many subscribers under a huge count: the file is read once, not once per key.
    std::string sGrand = sMain + "RACount = 2000000000\r\n";
    for (int i = 1; i <= 3000; ++i)
        sGrand += "[RA_" + std::to_string(i) + "]\r\nID = " + std::to_string(i + 1) +
                  "\r\nIDUser = u" + std::to_string(i) + "\r\nIDAUTOMax = 7\r\n";
    Ecrit("c.RPM", sGrand);
    CDescriptionMaitre G(nullptr, &Erreur());
    ASSERT_TRUE(G.bOuvre(D("\\c.RPM").c_str()));
    EXPECT_EQ(G.nGetNombreEntrees(), 3000);
    EXPECT_EQ(G.nGetNumeroIndex(2999), 3001);
    EXPECT_EQ(G.nChercheAbonne(u"u3000"), 2999);
}
} // namespace
