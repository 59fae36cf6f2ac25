// Data-file descriptions over a context in memory: building, the stored record and its check
// against the database, record bodies byte for byte, stamps, key records, loading, and the bounds
// every decoder keeps.
#include "ContexteEssai.h"
#include "EssaiRPL.h"
#include "OctetsEssai.h"

#include <CDescriptionFichier.h>
#include <CPaquetEnreg.h>
#include <ErreursRPL.h>
#include <TempsRPL.h>

#include <runtime/buffers/CXTamponMemoire.h>
#include <runtime/dates/DateHeure.h>

#include <cstring>
#include <string>

using essai::CContexteEssai;
using essai::stFichier;
using essai::stRubrique;

namespace
{
// Builds the body bytes of one integer value: the 16-bit tag 8, the width 4, then the value, ten
// bytes in all; Entier(10) is 08 00 04 00 00 00 0A 00 00 00.
std::string Entier(int32_t n)
{
    return M16(8) + M32(4) + M32(static_cast<uint32_t>(n));
}

// Runs each test against the in-memory context m_Contexte. Descriptions come from Nouvelle and are
// released at teardown, and the context must end with no unexpected call and no live object or
// access.
class DescriptionTest : public EssaiRPL
{
protected:
    void SetUp() override
    {
        EssaiRPL::SetUp();
        // Every description built in a test finds its files, items and values in m_Contexte
        // through the component.
        m_pComposante->SetContexteTQ(&m_Contexte);
    }
    void TearDown() override
    {
        // Releases each description while the context is still attached, because a release may
        // still need to reach it.
        for (CDescriptionFichier* p : m_tabDescriptions)
            p->Libere();
        if (m_pComposante != nullptr)
            m_pComposante->SetContexteTQ(nullptr);
        EXPECT_TRUE(m_Contexte.Inattendus().empty());
        EssaiRPL::TearDown();
        // These counts are checked after the base teardown, so anything it frees is counted as
        // gone.
        EXPECT_EQ(m_Contexte.nObjetsVivants(), 0);
        EXPECT_EQ(m_Contexte.nAccesVivants(), 0);
    }

    CDescriptionFichier& Nouvelle()
    {
        // The fixture owns this reference. TearDown drops it with one Libere per entry, so a test
        // never releases a description itself.
        auto* p = new CDescriptionFichier(m_pComposante);
        p->AjouteReference();
        m_tabDescriptions.push_back(p);
        return *p;
    }

    // CLIENT: two texts, an array of three integers, a binary memo and a composite key of both
    // texts; engine stamps (kind 51).
    stFichier& Clients(const std::u16string& sNom = u"CLIENT")
    {
        stFichier& F = m_Contexte.Fichier(sNom);
        F.nGenre = 51;
        // The identity bytes run 0xA0 to 0xAF. The stored record carries them at offset 23, and a
        // description read back must give the same 16 bytes.
        for (uint8_t i = 0; i < 16; ++i)
            F.tabIdentite[i] = static_cast<uint8_t>(0xA0 + i);
        // Assigning the whole list resets any change an earlier case made, which is why each case
        // of the stored-record check calls Clients again. CLE_NV is the only key and is composite
        // over NOM and VILLE, so a full build counts four body items.
        F.tabRubriques = {
            {u"NOM", 18, 20},
            {u"VILLE", 18, 20},
            {u"NOTES", 8, 4, false, false, false, false, 3},
            {u"PHOTO", 31, -1, false, false, true, true},
            {u"CLE_NV", 18, -1, true, false, false, false, 1, {u"NOM", u"VILLE"}},
        };
        return F;
    }
    void RemplitClient(const std::u16string& sFichier = u"CLIENT")
    {
        m_Contexte.Valeur(sFichier, u"NOM").SetChaine(u"Dupont");
        m_Contexte.Valeur(sFichier, u"VILLE").SetChaine(u"Lyon");
        // NOTES is indexed from 1, and its three values 10, 20, 30 are the ones CorpsClient and
        // the key records expect.
        for (int32_t n = 1; n <= 3; ++n)
            m_Contexte.Valeur(sFichier, u"NOTES", n).SetEntier_4(n * 10);
        m_Contexte.Fichier(sFichier).Memos[u"PHOTO"] = "PNG!";
        // The memo information is tab-separated. CorpsClient shows what it becomes: the file name,
        // the kind 20, the size 4, a time of 0 (the time field is empty), and the comment.
        m_Contexte.Fichier(sFichier).Infos[u"PHOTO"] = u"IMG\tphoto.png\t4\t20240102\t\tnote";
        // The engine stamp appears as the first four bytes of every record packet built from this
        // record.
        m_Contexte.Fichier(sFichier).nEstampille = 0x01020304;
    }
    // Expected body of the filled CLIENT record. Each item is preceded by one byte (0 for the
    // texts and the array, 4 for the memo), then comes the memo length and data and the
    // information length and bytes. The information takes 10 + 16 + 5 = 31 bytes, which equals 9 +
    // 4 + 18 as the memo-information test states.
    std::string CorpsClient() const
    {
        const std::string sInfo =
            std::string("photo.png") + '\0' + M32(20) + M32(0) + M32(4) + M32(0) + "note" + '\0';
        return std::string(1, '\0') + ValeurTexte(18, "Dupont") + std::string(1, '\0') +
               ValeurTexte(18, "Lyon") + std::string(1, '\0') + Entier(10) + Entier(20) +
               Entier(30) + std::string(1, '\4') + M32(4) + "PNG!" +
               M32(static_cast<uint32_t>(sInfo.size())) + sInfo;
    }

    CContexteEssai m_Contexte;
    std::vector<CDescriptionFichier*> m_tabDescriptions;
};

TEST_F(DescriptionTest, FullAndKeyRecordsOfACompositeKeyByteForByte)
{
    Clients();
    RemplitClient();
    CDescriptionFichier& D = Nouvelle();
    ASSERT_TRUE(D.bConstruit(u"CLIENT", nullptr, true, 0, false, false));
    ASSERT_EQ(D.nGetNbRubriques(), 4) << "the composite item is no item of the body";
    ASSERT_NE(D.pGetCleComposee(), nullptr);
    EXPECT_EQ(std::u16string(D.pszPremiereCle()), u"CLE_NV");

    CPaquetEnreg Paquet(m_pComposante);
    ASSERT_TRUE(D.bFaitOperation(Paquet, 3, false));
    const std::string sCorps = CorpsClient();
    // A packet has a 9-byte header: the 32-bit stamp, one type byte (0x13 for operation 3 here)
    // and the total length including the header.
    const std::string sAttendu =
        M32(0x01020304) + std::string(1, '\x13') + M32(static_cast<uint32_t>(sCorps.size() + 9));
    const uint8_t* p = Paquet.pGetTampon();
    EXPECT_EQ(OctetsDe(p, 9), sAttendu);
    EXPECT_EQ(OctetsDe(p + 9, sCorps.size()), sCorps);

    // The key record of the full one: the byte 1 and the composite value.
    const std::string sComplet = OctetsDe(p, sCorps.size() + 9);
    Paquet.Libere();
    ASSERT_TRUE(D.bDeriveCle(reinterpret_cast<const uint8_t*>(sComplet.data()),
                             static_cast<uint32_t>(sComplet.size()), Paquet));
    // A key record is the byte 1 followed by the key value. A composite value is one text with
    // each part followed by 0x01.
    const std::string sCle = std::string(1, '\1') + ValeurTexte(18, "Dupont\x01Lyon\x01");
    EXPECT_EQ(OctetsDe(Paquet.pGetTampon(), sCle.size() + 9),
              M32(0x01020304) + '\x13' + M32(static_cast<uint32_t>(sCle.size() + 9)) + sCle);

    // A key-only description makes the same key record from the current record.
    Paquet.Libere();
    CDescriptionFichier& K = Nouvelle();
    // With the fifth argument true the description holds only the key, so it counts no body item.
    ASSERT_TRUE(K.bConstruit(u"CLIENT", nullptr, true, 0, true, false));
    EXPECT_EQ(K.nGetNbRubriques(), 0);
    ASSERT_TRUE(K.bFaitOperation(Paquet, 3, true));
    EXPECT_EQ(OctetsDe(Paquet.pGetTampon() + 9, sCle.size()), sCle);
}

TEST_F(DescriptionTest, ASimpleKeyWinsOverACompositeOneAndArraysKeepAllTheirValues)
{
    stFichier& F = Clients();
    F.tabRubriques[2].bCle = true; // NOTES, dimension 3
    RemplitClient();
    CDescriptionFichier& K = Nouvelle();
    ASSERT_TRUE(K.bConstruit(u"CLIENT", nullptr, true, 0, true, false));
    EXPECT_EQ(K.pGetCleComposee(), nullptr);
    ASSERT_EQ(K.nGetNbRubriques(), 1);
    CPaquetEnreg Paquet(m_pComposante);
    ASSERT_TRUE(K.bFaitOperation(Paquet, 1, true));
    // The whole array is the key: all three integers follow the byte 1, giving 31 bytes and a
    // total of 40.
    const std::string sCle = std::string(1, '\1') + Entier(10) + Entier(20) + Entier(30);
    // Header bytes 5 to 8 hold the total length.
    EXPECT_EQ(OctetsDe(Paquet.pGetTampon() + 5, 4), M32(static_cast<uint32_t>(sCle.size() + 9)));
    EXPECT_EQ(OctetsDe(Paquet.pGetTampon() + 9, sCle.size()), sCle);

    // Derived from the full record, the key record is the same.
    CDescriptionFichier& D = Nouvelle();
    ASSERT_TRUE(D.bConstruit(u"CLIENT", nullptr, true, 0, false, false));
    CPaquetEnreg Complet(m_pComposante);
    ASSERT_TRUE(D.bFaitOperation(Complet, 1, false));
    const uint32_t nComplet = static_cast<uint32_t>(CorpsClient().size() + 9);
    Paquet.Libere();
    ASSERT_TRUE(D.bDeriveCle(Complet.pGetTampon(), nComplet, Paquet));
    EXPECT_EQ(OctetsDe(Paquet.pGetTampon() + 9, sCle.size()), sCle);
}

TEST_F(DescriptionTest, StoredDescriptionReadsBackAndIsCheckedAgainstTheDatabase)
{
    Clients();
    CDescriptionFichier& D = Nouvelle();
    D.SetPlage(100, 200);
    ASSERT_TRUE(D.bConstruit(u"CLIENT", nullptr, true, 3, false, false));
    CXTamponMemoire Tampon;
    ASSERT_TRUE(D.bEcrit(Tampon));

    // Layout: header, length, name, identity, index, reserved, stamp item, range, items.
    const std::string s = OctetsDe(Tampon.pGetDonnees(), static_cast<size_t>(Tampon.nGetTaille()));
    // Offsets traced: the name "CLIENT" plus its nul fills 16 to 22, the identity 23 to 38, and
    // the index as 8 bytes 39 to 46. An empty stamp item name is one nul at 47, the range as two
    // 8-byte values takes 48 to 63, and the item count 4 sits at 64. The items start at 68.
    EXPECT_EQ(s.substr(0, 12), M32(12) + M32(2) + M32(1));
    // The length at offset 12 counts every byte after it.
    EXPECT_EQ(s.substr(12, 4), M32(static_cast<uint32_t>(s.size() - 12)));
    EXPECT_EQ(s.substr(16, 7), std::string("CLIENT") + '\0');
    EXPECT_EQ(static_cast<uint8_t>(s[23]), 0xA0);
    EXPECT_EQ(s.substr(39, 8), M32(3) + M32(0));
    EXPECT_EQ(s.substr(47, 1), std::string(1, '\0'));
    EXPECT_EQ(s.substr(48, 20), M32(100) + M32(0) + M32(200) + M32(0) + M32(4));
    EXPECT_EQ(s.substr(68, 20), std::string("NOM") + '\0' + M32(18) + M32(20) + M32(0) + M32(1));
    EXPECT_EQ(s.substr(s.size() - 16), M32(16) + M32(1) + M32(1) + M32(3));

    struct
    {
        const char* pszCas;
        void (*pfnChange)(stFichier&);
        uint32_t nErreur;
    } tabCas[] = {
        {"unchanged", [](stFichier&) {}, 0},
        {"a non-key item removed",
         [](stFichier& F) { F.tabRubriques.erase(F.tabRubriques.begin() + 2); }, 0},
        {"an item of another size", [](stFichier& F) { F.tabRubriques[1].nTaille = 30; },
         ERREUR_RPL_STRUCTURE},
        {"a new key item", [](stFichier& F) { F.tabRubriques[0].bCle = true; },
         ERREUR_RPL_STRUCTURE},
        {"no engine stamp", [](stFichier& F) { F.nGenre = 3; }, ERREUR_RPL_SANS_ESTAMPILLE},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        stFichier& F = Clients();
        Cas.pfnChange(F);
        // Each case reads the same stored bytes from the start with a fresh description.
        Tampon.SetCurseur(0);
        CDescriptionFichier& L = Nouvelle();
        const bool bLue = L.bLit(Tampon);
        EXPECT_EQ(bLue, Cas.nErreur == 0);
        if (!bLue)
        {
            VerifieErreur(Cas.nErreur, Cas.nErreur == ERREUR_RPL_STRUCTURE ? u"FD174" : u"FD209");
            continue;
        }
        // A successful read consumes the record exactly.
        EXPECT_EQ(Tampon.nGetCurseur(), Tampon.nGetTailleBrute());
        EXPECT_EQ(L.nGetIndex(), 3);
        EXPECT_EQ(L.nGetPlageHaut(), 200);
        EXPECT_EQ(L.nGetNbRubriques(), 4);
        EXPECT_NE(L.pGetCleComposee(), nullptr) << "taken from the database";
        EXPECT_EQ(std::memcmp(L.pGetIdentite(), F.tabIdentite, 16), 0);
    }
}

TEST_F(DescriptionTest, AStoredKeyItemMissingFromTheDatabaseFails)
{
    stFichier& F = Clients();
    F.tabRubriques[0].bCle = true;
    CDescriptionFichier& D = Nouvelle();
    ASSERT_TRUE(D.bConstruit(u"CLIENT", nullptr, true, 0, true, false));
    CXTamponMemoire Tampon;
    ASSERT_TRUE(D.bEcrit(Tampon));
    F.tabRubriques.erase(F.tabRubriques.begin());
    // Making VILLE the key keeps the number of key items at one, so the refusal comes from the
    // stored key name NOM no longer being found.
    F.tabRubriques[0].bCle = true; // the count of key items stays the same
    Tampon.SetCurseur(0);
    EXPECT_FALSE(Nouvelle().bLit(Tampon));
    VerifieErreur(ERREUR_RPL_STRUCTURE, u"FD174");
}

TEST_F(DescriptionTest, BuildingFailsWithoutAStampOrWithAForeignStampItem)
{
    stFichier& F = Clients();
    F.nGenre = 3;
    EXPECT_FALSE(Nouvelle().bConstruit(u"CLIENT", nullptr, true, 0, false, false));
    VerifieErreur(ERREUR_RPL_SANS_ESTAMPILLE, u"FD217");
    // DATEMAJ is not an item of CLIENT, and the error message must name it.
    EXPECT_FALSE(Nouvelle().bConstruit(u"CLIENT", u"DATEMAJ", true, 0, false, false));
    VerifieErreur(ERREUR_RPL_RUBRIQUE_HORS_FICHIER, u"FD210");
    EXPECT_NE(std::u16string(Erreur().pszGetMessage()).find(u"DATEMAJ"), std::u16string::npos);
    EXPECT_FALSE(Nouvelle().bConstruit(u"ABSENT", nullptr, true, 0, false, false));
    VerifieErreur(ERREUR_RPL_FICHIER_INCONNU, u"FD154");
}

TEST_F(DescriptionTest, StoredRecordsThatDoNotHoldTogetherAreRefused)
{
    Clients();
    CDescriptionFichier& D = Nouvelle();
    ASSERT_TRUE(D.bConstruit(u"CLIENT", nullptr, true, 0, false, false));
    CXTamponMemoire Tampon;
    ASSERT_TRUE(D.bEcrit(Tampon));
    const std::string sEnreg =
        OctetsDe(Tampon.pGetDonnees(), static_cast<size_t>(Tampon.nGetTaille()));

    // Each attempt copies the bytes into a new buffer and reads them with a new description, so no
    // failure can leave state behind.
    auto Lit = [&](const std::string& s) {
        CXTamponMemoire T;
        T.EcritOctets(s.data(), static_cast<int32_t>(s.size()));
        T.SetCurseur(0);
        return Nouvelle().bLit(T);
    };
    // Every cut of the record fails cleanly.
    for (size_t n = 0; n < sEnreg.size(); ++n)
    {
        EXPECT_FALSE(Lit(sEnreg.substr(0, n))) << n;
        EXPECT_TRUE(Erreur().nGetIdErreur() == ERREUR_RPL_INCOHERENT ||
                    Erreur().nGetIdErreur() == ERREUR_RPL_ENTETE)
            << n;
    }
    std::string s = sEnreg;
    // Offset 8 holds the lowest version able to read the record. Here it is set to 3.
    s.replace(8, 4, M32(3)); // lowest version above this reader's
    EXPECT_FALSE(Lit(s));
    VerifieErreur(ERREUR_RPL_ENTETE, u"FD122");
    s = sEnreg;
    // The length counts from offset 12, so 9 ends the record at offset 21, inside the name that
    // spans 16 to 22.
    s.replace(12, 4, M32(9)); // a record length that ends inside the name
    EXPECT_FALSE(Lit(s));
    VerifieErreur(ERREUR_RPL_INCOHERENT, u"FD130");
    s = sEnreg;
    // The replacement name has the same length, so only the name lookup can fail.
    s.replace(16, 6, "ABSENT");
    EXPECT_FALSE(Lit(s));
    VerifieErreur(ERREUR_RPL_FICHIER_HORS_CONTEXTE, u"FD134");
    s = sEnreg;
    // Offset 64 is the item count of the traced layout above.
    s.replace(64, 4, M32(0x7fffffff)); // item count
    EXPECT_FALSE(Lit(s));
    VerifieErreur(ERREUR_RPL_INCOHERENT, u"FD109");
    // The unchanged record still reads after all these refusals.
    EXPECT_TRUE(Lit(sEnreg));
}

TEST_F(DescriptionTest, AReceivedRecordLoadsIntoAnotherDatabaseFile)
{
    Clients();
    RemplitClient();
    Clients(u"COPIE");
    CDescriptionFichier& D = Nouvelle();
    ASSERT_TRUE(D.bConstruit(u"CLIENT", nullptr, true, 0, false, false));
    CPaquetEnreg Paquet(m_pComposante);
    m_Contexte.Fichier(u"CLIENT").nEtat = 2;
    ASSERT_TRUE(D.bFaitOperation(Paquet, 3, false));
    // The type byte is 0x15 here rather than the 0x13 of the byte-for-byte test.
    EXPECT_EQ(Paquet.pGetTampon()[4], 0x15) << "a record of state 2 travels as type 5";
    bool bPlage = true;
    const uint32_t nTaille = static_cast<uint32_t>(CorpsClient().size() + 9);
    ASSERT_TRUE(D.bCharge(Paquet.pGetTampon(), nTaille, bPlage, u"COPIE"));
    // bCharge sets the flag to false for this record.
    EXPECT_FALSE(bPlage);
    CXValeur Nom;
    m_Contexte.Valeur(u"COPIE", u"NOM").CopieVers(Nom);
    EXPECT_EQ(Nom.nGetCode(), TYPE_CHAINE);
    for (int32_t n = 1; n <= 3; ++n)
    {
        int32_t nNote = 0;
        EXPECT_EQ(m_Contexte.Valeur(u"COPIE", u"NOTES", n).nGetEntier(nNote), 0);
        EXPECT_EQ(nNote, n * 10);
    }
    const stFichier& Copie = m_Contexte.Fichier(u"COPIE");
    EXPECT_EQ(Copie.Memos.at(u"PHOTO"), "PNG!");
    // The written information starts with 4 bytes before the file name, as the 32-bit length
    // precedes it in the body.
    EXPECT_EQ(Copie.InfosEcrites.at(0).substr(4, 10), std::string("photo.png") + '\0');
    EXPECT_EQ(Copie.nApresEtat, 1);

    // Every cut of the record fails with 180034 and writes nothing past it.
    for (uint32_t n = 9; n < nTaille; ++n)
    {
        std::string s = OctetsDe(Paquet.pGetTampon(), n);
        // The length field is patched to the cut size n, so the header agrees and only the body is
        // short.
        s.replace(5, 4, M32(n));
        EXPECT_FALSE(D.bCharge(reinterpret_cast<const uint8_t*>(s.data()), n, bPlage, u"COPIE"))
            << n;
        EXPECT_EQ(Erreur().nGetIdErreur(), ERREUR_RPL_INCOHERENT) << n;
    }
    // Eight bytes cannot hold the 9-byte header.
    EXPECT_FALSE(D.bCharge(Paquet.pGetTampon(), 8, bPlage, u"COPIE"));
}

TEST_F(DescriptionTest, StampsFromAnItemOrTheEngine)
{
    // Kind 3 gives no engine stamp, so the stamp must come from an item named in bConstruit.
    stFichier& F = m_Contexte.Fichier(u"STAMP");
    F.nGenre = 3;
    F.tabRubriques = {{u"ID", 8, 4, true}, {u"MAJ", 26, 8}, {u"COMPTE", 8, 4}};
    m_Contexte.Valeur(u"STAMP", u"ID").SetEntier_4(7);
    DATEHEURE Date{};
    Date.nJour = 15;
    Date.nMois = 6;
    Date.nAnnee = 2024;
    Date.nMillisecondes = (10 * 3600 + 20 * 60 + 30) * 1000;
    m_Contexte.Valeur(u"STAMP", u"MAJ").SetDateHeure(Date);
    m_Contexte.Valeur(u"STAMP", u"COMPTE").SetEntier_4(123456);

    // SYSTEMTIME fields in order are year, month, day of week, day, hour, minute, second and
    // millisecond. This is the same moment as the MAJ value, 15 June 2024 at 10:20:30.
    SYSTEMTIME Locale{2024, 6, 0, 15, 10, 20, 30, 0};
    int64_t nSecondes = 0;
    ASSERT_TRUE(bSecondesDepuisLocale(Locale, nSecondes));
    const struct
    {
        const char16_t* pszRubrique;
        uint32_t nEstampille;
    } tabCas[] = {{u"MAJ", static_cast<uint32_t>(nSecondes)}, {u"COMPTE", 123456}};
    for (const auto& Cas : tabCas)
    {
        CDescriptionFichier& D = Nouvelle();
        ASSERT_TRUE(D.bConstruit(u"STAMP", Cas.pszRubrique, true, 0, true, false));
        CPaquetEnreg Paquet(m_pComposante);
        ASSERT_TRUE(D.bFaitOperation(Paquet, 4, true));
        // The first five bytes are the stamp and the type byte 0x24 for operation 4 on a key-only
        // description.
        EXPECT_EQ(OctetsDe(Paquet.pGetTampon(), 5), M32(Cas.nEstampille) + '\x24');
    }
    // A stamp that cannot be read is 0, not what the packet held before.
    m_Contexte.Valeur(u"STAMP", u"COMPTE").SetChaine(u"pas un nombre");
    CDescriptionFichier& D = Nouvelle();
    ASSERT_TRUE(D.bConstruit(u"STAMP", u"COMPTE", true, 0, true, false));
    CPaquetEnreg Paquet(m_pComposante);
    ASSERT_TRUE(D.bFaitOperation(Paquet, 4, true));
    Paquet.Libere();
    // Filling the header with 0xEE after Libere shows the unreadable stamp is written as 0 rather
    // than left over.
    std::memset(Paquet.pGetTampon(), 0xEE, 5);
    ASSERT_TRUE(D.bFaitOperation(Paquet, 4, true));
    EXPECT_EQ(OctetsDe(Paquet.pGetTampon(), 5), M32(0) + '\x24');
}

TEST_F(DescriptionTest, MemoInformationKindsAndTimes)
{
    stFichier& F = Clients();
    RemplitClient();
    SYSTEMTIME Locale{2024, 1, 0, 2, 3, 4, 5, 0};
    int64_t nSecondes = 0;
    ASSERT_TRUE(bSecondesDepuisLocale(Locale, nSecondes));
    const struct
    {
        const char16_t* pszInfo;
        uint32_t nGenre;
        uint32_t nTemps;
    } tabCas[] = {
        {u"IMG\ta\t1\t20240102\t030405\t", 20, static_cast<uint32_t>(nSecondes)},
        {u"WAV\ta\t1\t20240102\t\t", 21, 0},
        {u"OLE\ta\t1\t\t\t", 22, 0},
        {u"img\ta\t1\t\t\t", 23, 0},
        {u"BIN\ta\t1\t20241302\t030405\t", 23, 0},
    };
    for (const auto& Cas : tabCas)
    {
        F.Infos[u"PHOTO"] = Cas.pszInfo;
        CDescriptionFichier& D = Nouvelle();
        ASSERT_TRUE(D.bConstruit(u"CLIENT", nullptr, true, 0, false, false));
        ASSERT_TRUE(D.bCorps(false));
        const std::string s = OctetsDe(D.pGetTampon()->pGetDonnees(),
                                       static_cast<size_t>(D.pGetTampon()->nGetTaille()));
        // The last "a" plus nul is the file name inside the information. The 4 bytes before it
        // hold its length, 1 + 0 + 18 = 19.
        const size_t nInfo = s.rfind(std::string("a") + '\0');
        ASSERT_NE(nInfo, std::string::npos);
        EXPECT_EQ(s.substr(nInfo - 4, 4), M32(19)) << "length(name) + length(comment) + 18";
        // The two name bytes are skipped to reach the kind, 0, the size and the time.
        EXPECT_EQ(s.substr(nInfo + 2, 16), M32(Cas.nGenre) + M32(0) + M32(1) + M32(Cas.nTemps));
    }
    // Without engine stamps the information size is still there, as 0.
    F.nGenre = 3;
    CDescriptionFichier& D = Nouvelle();
    ASSERT_TRUE(D.bConstruit(u"CLIENT", u"NOM", true, 0, false, false));
    ASSERT_TRUE(D.bCorps(false));
    const std::string s =
        OctetsDe(D.pGetTampon()->pGetDonnees(), static_cast<size_t>(D.pGetTampon()->nGetTaille()));
    // The body ends with the memo (byte 4, length 4, "PNG!") and an information length of 0: 1 + 4
    // + 4 + 4 = 13 bytes.
    EXPECT_EQ(s.substr(s.size() - 13), std::string(1, '\4') + M32(4) + "PNG!" + M32(0));
}
} // namespace
