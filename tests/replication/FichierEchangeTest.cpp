// Exchange files: the bytes written, plain and enciphered, read back equal; pass phrases matched
// by the verifier; damaged files refused with nothing kept; the states of writing and reading.
#include "ContexteEssai.h"
#include "EssaiRPL.h"
#include "OctetsEssai.h"
#include "common/Pannes.h"

#include <CFichierEchange.h>
#include <CJournalFichier.h>
#include <CTableOperations.h>
#include <ErreursRPL.h>

#include <runtime/buffers/CXCryptage.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using essai::CContexteEssai;

namespace
{
std::string M64(uint64_t n)
{
    return M32(static_cast<uint32_t>(n)) + M32(static_cast<uint32_t>(n >> 32));
}
// Appends one NUL byte, the end mark Description() puts after each name and after the empty
// string.
std::string Z(const std::string& s)
{
    return s + std::string(1, '\0');
}
// A record: header {12, version, lowest version}, length word counting itself, body.
std::string Enreg(uint32_t nVersion, uint32_t nMin, const std::string& sCorps)
{
    // The header is three words with 12 as the first. The length word counts its own 4 bytes plus
    // the body, so a 6-byte body gives 10 and an empty body gives 4.
    return M32(12) + M32(nVersion) + M32(nMin) + M32(static_cast<uint32_t>(4 + sCorps.size())) +
           sCorps;
}
std::string Operation(uint32_t nEstampille, uint8_t nType, const std::string& sCorps)
{
    // An operation's head is 9 bytes: a 4-byte stamp, a 1-byte type, then a length word covering
    // the head and body. The length word therefore sits at offset 5, which the damaged-file cases
    // overwrite at nTables + 5.
    return M32(nEstampille) + std::string(1, static_cast<char>(nType)) +
           M32(static_cast<uint32_t>(9 + sCorps.size())) + sCorps;
}
std::string Cle(const std::string& sCorps)
{
    // A key entry is its length word plus body, so an empty key is 4 bytes long and its word reads
    // 4, the smallest sound length.
    return M32(static_cast<uint32_t>(4 + sCorps.size())) + sCorps;
}
const uint8_t* U(const std::string& s)
{
    // Views the string's bytes as uint8_t. The pointer holds only while the string lives
    // unchanged, and every caller uses it at once.
    return reinterpret_cast<const uint8_t*>(s.data());
}
std::string Tout(const std::vector<std::string>& tab)
{
    // Joins a table's entries into the bytes the table occupies in the file. Fichier and the
    // offset sums in the tests rely on this to get table sizes.
    std::string s;
    for (const std::string& e : tab)
        s += e;
    return s;
}
// The library's cipher under the key of a pass phrase.
std::string Chiffre(std::string s, const char16_t* pszPhrase)
{
    // A fresh cipher object and key on every call. Each table therefore starts the cipher afresh,
    // and enciphering one table never depends on what came before it.
    CXCryptage Cryptage;
    Cryptage.ReCle(pszPhrase);
    // Enciphers the by-value copy in place, so the result has the same length as the input.
    Cryptage.Chiffre(reinterpret_cast<uint8_t*>(s.data()), static_cast<int32_t>(s.size()), nullptr);
    return s;
}

// One exchange entry's three tables. Each string holds an entry's full bytes, head and length word
// included.
struct stTables
{
    std::vector<std::string> tabOperations;
    std::vector<std::string> tabConflits;
    std::vector<std::string> tabSuppressions;
};

// Two operations, one conflict and two deletions, so five rows in all, as nTotalOperations checks.
// One deletion is the empty key. The stamp 0x01020304 has four distinct bytes, so a swapped byte
// order shows in the byte-for-byte check.
const stTables TABLES = {
    {Operation(0x01020304, 0x13, "\x01" + ValeurTexte(18, "Dupont")),
     Operation(7, 0x14, "\x01" + ValeurTexte(18, "Durand"))},
    {Cle("\x01" + ValeurTexte(18, "Martin"))},
    {Cle("\x01" + ValeurTexte(18, "Petit")), Cle("")},
};

class FichierEchangeTest : public EssaiRPL
{
protected:
    void SetUp() override
    {
        // The base setup must run first, because m_pComposante comes from it.
        EssaiRPL::SetUp();
        m_pComposante->SetContexteTQ(&m_Contexte);
        // Declares CLIENT in the test context. Description() must stay in step with it: the genre,
        // the 16 identity bytes and the two items NOM and VILLE reappear there. NOM's true becomes
        // the 1 written after its sizes, and VILLE's default becomes 0.
        essai::stFichier& F = m_Contexte.Fichier(u"CLIENT");
        F.nGenre = 51;
        for (uint8_t i = 0; i < 16; ++i)
            F.tabIdentite[i] = static_cast<uint8_t>(0xA0 + i);
        F.tabRubriques = {{u"NOM", 18, 20, true}, {u"VILLE", 18, 20}};
        m_pSource = new CDescriptionFichier(m_pComposante);
        m_pSource->AjouteReference();
        // The 3 passed here and the range set on the next line come back when the entry is read,
        // as index 3 and low bound 100. Description() writes M32(3) and the 64-bit words 100 and
        // 200 to match.
        ASSERT_TRUE(m_pSource->bConstruit(u"CLIENT", nullptr, false, 3, true, false));
        m_pSource->SetPlage(100, 200);
        // Each object takes a reference as it is made. TearDown drops that reference with Libere.
        m_pSynchro = new CFichierRPL(m_pComposante);
        m_pSynchro->AjouteReference();
    }
    void TearDown() override
    {
        // Releases every exchange before the source and the synchro. The context is detached
        // before its checks, and the live-object count is checked only after the base teardown, so
        // leaks from any released object show there.
        for (CFichierEchange* p : m_tabEchanges)
            p->Libere();
        m_pSource->Libere();
        m_pSynchro->Libere();
        m_pComposante->SetContexteTQ(nullptr);
        EXPECT_TRUE(m_Contexte.Inattendus().empty());
        EssaiRPL::TearDown();
        EXPECT_EQ(m_Contexte.nObjetsVivants(), 0);
    }

    CFichierEchange& Nouveau()
    {
        auto* p = new CFichierEchange(m_pComposante);
        p->AjouteReference();
        m_tabEchanges.push_back(p);
        return *p;
    }
    stOrigineEchange Origine(int32_t nCote = 1, int32_t nDescriptions = 1)
    {
        // These values come back in the header: subscriber 7, the given side, sequence 10 read
        // back as 11, acknowledged sequence 4 and acknowledged time 1111. Then come the
        // description pointer and the description count.
        return {m_pSynchro, 7, nCote, 10, 4, 1111, &m_pSource, nDescriptions};
    }
    // An exchange of the CLIENT entry written under the phrase into "e.RPA"; its time out.
    bool bEcrit(const char16_t* pszPhrase, const stTables& T, uint32_t* pnTemps = nullptr)
    {
        // The pass phrase is set on the component, not on the exchange. bRelit and the matrix test
        // must set the reader's phrase the same way before opening.
        m_pComposante->bPasse(pszPhrase);
        CFichierEchange& E = Nouveau();
        const stOrigineEchange O = Origine();
        CXChaineW sNom(u"e.RPA");
        // Bind, create, then choose entry 0. StepsOutOfOrderAreRefused shows that any other order
        // fails.
        if (!E.bLieEcriture(&O) || !E.bCreeFichier(D().c_str(), sNom) ||
            !E.bChoisitEntreeEcriture(0))
            return false;
        CJournalFichier& J = *E.pGetEntreeCourante();
        for (const std::string& s : T.tabOperations)
            if (!J.Operations().bAjoute(U(s)))
                return false;
        for (const std::string& s : T.tabConflits)
            if (!J.Conflits().bAjoute(U(s)))
                return false;
        for (const std::string& s : T.tabSuppressions)
            if (!J.Suppressions().bAjoute(U(s)))
                return false;
        // The time is taken while the exchange is still open for writing, so it is the value the
        // header carries. Fichier needs it to rebuild the expected bytes.
        if (pnTemps != nullptr)
            *pnTemps = E.nGetTemps();
        // Finishing writes the current entry's tables and the header. The result of the whole
        // write is this call's result.
        return E.bTermineEcriture();
    }
    // The tables of entry 0 read back, or false.
    bool bRelit(const char16_t* pszPhrase, stTables& T)
    {
        m_pComposante->bPasse(pszPhrase);
        CFichierEchange& E = Nouveau();
        // The file name is fixed at e.RPA, the name bEcrit writes.
        if (!E.bOuvreLecture(D().c_str(), u"e.RPA") || !E.bChoisitEntreeLecture(0))
            return false;
        CJournalFichier& J = *E.pGetEntreeCourante();
        auto Prend = [](CTableOperations& Table, std::vector<std::string>& tab) {
            // Each table is cleared first, so T holds only what was read.
            tab.clear();
            // b keeps the value bDebut returned. An empty table skips the loop, and otherwise only
            // a null from pSuivant ends it.
            for (bool b = Table.bDebut(); b;)
            {
                const uint8_t* p = Table.pSuivant();
                if (p == nullptr)
                    break;
                // Copies each entry by its own length word, so an entry read back compares equal
                // to the bytes added.
                tab.push_back(OctetsDe(p, Table.nLongueur(p)));
            }
        };
        Prend(J.Operations(), T.tabOperations);
        Prend(J.Conflits(), T.tabConflits);
        Prend(J.Suppressions(), T.tabSuppressions);
        // A failed close fails the whole read-back.
        return E.bFermeLecture();
    }
    // The CLIENT description record as the entry stores it (full, settings {1, 3}).
    static std::string Description()
    {
        // Layout: the name with its NUL and the 16 identity bytes. Then words 3 and 0, an empty
        // string, the 64-bit range 100..200 and the item count 2. Each item follows as its name,
        // 18, 20, its flag and 1. Four closing words end it. The record is marked version 2,
        // lowest version 1.
        std::string s = Z("CLIENT");
        for (int i = 0; i < 16; ++i)
            s += static_cast<char>(0xA0 + i);
        s += M32(3) + M32(0) + Z("") + M64(100) + M64(200) + M32(2);
        s += Z("NOM") + M32(18) + M32(20) + M32(1) + M32(1);
        s += Z("VILLE") + M32(18) + M32(20) + M32(0) + M32(1);
        s += M32(16) + M32(1) + M32(1) + M32(3);
        return Enreg(2, 1, s);
    }
    // The whole file: header block, then the tables as given (plain or enciphered).
    static std::string Fichier(uint32_t nTemps, const char16_t* pszPhrase, const stTables& T)
    {
        const std::string sOps = Tout(T.tabOperations);
        const std::string sConflits = Tout(T.tabConflits);
        const std::string sSuppressions = Tout(T.tabSuppressions);
        // A null or empty phrase means a plain file. Only a non-empty phrase raises the entry
        // record to version 2 and adds the verifier and the per-table sizes.
        const bool bPhrase = pszPhrase != nullptr && pszPhrase[0] != 0;
        const uint32_t nVersion = bPhrase ? 2 : 1;
        auto Entree = [&](uint64_t nPosition) {
            // The entry's fields are: the description, the three table counts, the total bytes of
            // all three tables, and the 64-bit file position where the tables start.
            std::string s =
                Description() + M32(static_cast<uint32_t>(T.tabOperations.size())) +
                M32(static_cast<uint32_t>(T.tabConflits.size())) +
                M32(static_cast<uint32_t>(T.tabSuppressions.size())) +
                M32(static_cast<uint32_t>(sOps.size() + sConflits.size() + sSuppressions.size())) +
                M64(nPosition);
            if (bPhrase)
            {
                // The verifier is always 32 bytes. Each UTF-16 unit is cut to its low byte, units
                // past the 32nd are dropped, and shorter phrases are padded with zeros. "sésame"
                // gives six bytes, é as 0xE9, then 26 zeros. The padded block is enciphered under
                // the whole phrase's key.
                std::string sVerificateur(32, '\0');
                const std::u16string sPhrase(pszPhrase);
                for (size_t i = 0; i < sPhrase.size() && i < 32; ++i)
                    sVerificateur[i] = static_cast<char>(sPhrase[i]);
                // The three per-table byte sizes follow the verifier. Their sum must equal the
                // total written above, which EncipheredSizesAreCheckedAgainstTheTableBytes relies
                // on.
                s += Chiffre(sVerificateur, pszPhrase) + M32(static_cast<uint32_t>(sOps.size())) +
                     M32(static_cast<uint32_t>(sConflits.size())) +
                     M32(static_cast<uint32_t>(sSuppressions.size()));
            }
            return Enreg(nVersion, nVersion, s);
        };
        auto Entete = [&](uint64_t nPosition) {
            // The header fields are: subscriber 7, side 1, sequence 11, the write time,
            // acknowledged sequence 4, acknowledged time 1111 and entry count 1. The one entry
            // record follows them.
            return Enreg(1, 1,
                         M32(7) + M32(1) + M32(11) + M32(nTemps) + M32(4) + M32(1111) + M32(1) +
                             Entree(nPosition));
        };
        // The position is a fixed 8-byte word, so the header's size does not depend on its value.
        // A first build with 0 measures the header. The real position is 4 + nEntete: the tables
        // start right after the block-length word and the header.
        const size_t nEntete = Entete(0).size();
        std::string s = M32(static_cast<uint32_t>(nEntete)) + Entete(4 + nEntete);
        if (!bPhrase)
            return s + sOps + sConflits + sSuppressions;
        // Each table is enciphered on its own, in the order operations, conflicts, deletions,
        // matching the sizes stored in the entry.
        return s + Chiffre(sOps, pszPhrase) + Chiffre(sConflits, pszPhrase) +
               Chiffre(sSuppressions, pszPhrase);
    }

    // Handed to the component in SetUp. TearDown checks that it saw no unexpected calls and that
    // no objects are left alive.
    CContexteEssai m_Contexte;
    CDescriptionFichier* m_pSource = nullptr;
    CFichierRPL* m_pSynchro = nullptr;
    // Exchanges made by Nouveau, each with one reference that TearDown releases.
    std::vector<CFichierEchange*> m_tabEchanges;
};

TEST_F(FichierEchangeTest, PlainAndEncipheredFilesByteForByteAndReadBackEqual)
{
    // The verifier takes the first 32 bytes of a longer phrase, under the key of all of it.
    for (const char16_t* pszPhrase :
         {u"", u"s\u00e9same", u"une phrase de passe de plus de 32 octets"})
    {
        SCOPED_TRACE(std::u16string(pszPhrase).size());
        uint32_t nTemps = 0;
        ASSERT_TRUE(bEcrit(pszPhrase, TABLES, &nTemps));
        // The written file must match the rebuilt one byte for byte, so any change to the layout
        // or the cipher fails here before the read-back.
        EXPECT_EQ(Lit("e.RPA"), Fichier(nTemps, pszPhrase, TABLES));
        stTables Lues;
        ASSERT_TRUE(bRelit(pszPhrase, Lues));
        EXPECT_EQ(Lues.tabOperations, TABLES.tabOperations);
        EXPECT_EQ(Lues.tabConflits, TABLES.tabConflits);
        EXPECT_EQ(Lues.tabSuppressions, TABLES.tabSuppressions);
    }
    // The verifier as a peer finds it (docs/exchange-files.md).
    auto* J = new CJournalFichier(m_pComposante);
    J->AjouteReference();
    uint8_t tabVerificateur[TAILLE_VERIFICATEUR];
    ASSERT_TRUE(J->bVerificateur(u"s\u00e9same", tabVerificateur));
    J->Libere();
    EXPECT_EQ(OctetsDe(tabVerificateur, TAILLE_VERIFICATEUR),
              "\xbe\x0b\x6d\xbb\x16\x7a\x29\x81\x55\xbf\xdf\xb3\xb5\xdc\xeb\xf1"
              "\x5e\x28\x7a\xe5\xda\x3b\x96\x92\x4a\xa3\xe3\xa3\x4d\xe0\x27\x60");
}

TEST_F(FichierEchangeTest, HeaderFieldsAndEntryReadBack)
{
    // A plain file, so the entry reads as not enciphered.
    ASSERT_TRUE(bEcrit(u"", TABLES));
    CFichierEchange& E = Nouveau();
    ASSERT_TRUE(E.bOuvreLecture(D().c_str(), u"e.RPA"));
    EXPECT_EQ(E.nGetAbonne(), 7u);
    EXPECT_EQ(E.nGetCote(), 1);
    // Origine gave sequence 10. The header stores 11, as the rebuilt file in Fichier does.
    EXPECT_EQ(E.nGetSequence(), 11) << "the next sequence, then one more";
    EXPECT_EQ(E.nGetSequenceAcquittee(), 4);
    EXPECT_EQ(E.nGetTempsAcquitte(), 1111u);
    ASSERT_EQ(E.nGetNbEntrees(), 1);
    // 5 is the two operations, one conflict and two deletions of TABLES summed.
    EXPECT_EQ(E.nTotalOperations(), 5);
    // Entries are found by their index, 3 here, not by their position. 0 is no entry's index, so
    // the search gives -1.
    EXPECT_EQ(E.nChercheEntree(3), 0);
    EXPECT_EQ(E.nChercheEntree(0), -1);
    const CJournalFichier& J = *E.pGetEntree(0);
    EXPECT_EQ(J.pGetEchange(), &E);
    EXPECT_EQ(J.nGetIndex(), 3);
    EXPECT_EQ(J.nGetNbRubriques(), 2) << "the entry describes every item";
    EXPECT_EQ(J.nGetPlageBas(), 100);
    EXPECT_FALSE(J.bCrypte());
    ASSERT_TRUE(E.bChoisitEntreeLecture(0));
    // The entry counts as loaded only after it is chosen for reading.
    EXPECT_TRUE(E.pGetEntree(0)->bCharge());
    ASSERT_TRUE(E.bFermeLecture());
    // Closing drops the entries. A second close on a closed exchange succeeds without doing
    // anything.
    EXPECT_EQ(E.nGetNbEntrees(), 0);
    EXPECT_TRUE(E.bFermeLecture()) << "closed: true at once";
}

TEST_F(FichierEchangeTest, PassPhraseMatrix)
{
    struct
    {
        const char16_t* pszEcrivain;
        const char16_t* pszLecteur;
        uint32_t nErreur; // 0: read
        const char16_t* pszTag;
    } tabCas[] = {
        {u"", u"", 0, nullptr},
        {u"cle", u"cle", 0, nullptr},
        {u"cle", u"Cle", ERREUR_RPL_PHRASE_DIFFERENTE, u"FJ106"},
        {u"cle", u"", ERREUR_RPL_PHRASE_DIFFERENTE, u"FJ106"},
        {u"", u"cle", ERREUR_RPL_ECHANGE_CLAIR, u"FJ100"},
    };
    for (const auto& Cas : tabCas)
    {
        // The case is traced by its index in tabCas.
        SCOPED_TRACE(&Cas - tabCas);
        // Each case writes e.RPA afresh under that case's writer phrase.
        ASSERT_TRUE(bEcrit(Cas.pszEcrivain, TABLES));
        // The error is cleared so that VerifieErreur sees only this opening's error.
        m_pComposante->EffaceErreur();
        m_pComposante->bPasse(Cas.pszLecteur);
        CFichierEchange& E = Nouveau();
        EXPECT_EQ(E.bOuvreLecture(D().c_str(), u"e.RPA"), Cas.nErreur == 0);
        if (Cas.nErreur == 0)
            continue;
        VerifieErreur(Cas.nErreur, Cas.pszTag);
        // The message must name the file that was refused.
        EXPECT_NE(std::u16string(Erreur().pszGetMessage()).find(u"e.RPA"), std::u16string::npos);
        // Refused: nothing kept, and the exchange may open another file.
        EXPECT_EQ(E.nGetEtat(), CFichierEchange::NOUVEAU);
        EXPECT_EQ(E.nGetNbEntrees(), 0);
        EXPECT_EQ(E.nGetSequence(), -1);
        // Restoring the writer's phrase lets the same refused object open the file, which proves
        // the refusal left no state behind.
        m_pComposante->bPasse(Cas.pszEcrivain);
        EXPECT_TRUE(E.bOuvreLecture(D().c_str(), u"e.RPA"));
    }
}

TEST_F(FichierEchangeTest, DamagedFilesAreRefusedWithNothingKept)
{
    uint32_t nTemps = 0;
    ASSERT_TRUE(bEcrit(u"", TABLES, &nTemps));
    const std::string sBon = Lit("e.RPA");
    // The header's fields start at offset 20: subscriber at 20, side 24, sequence 28, time 32,
    // acknowledged sequence 36, acknowledged time 40 and entry count 44. Offsets 12 and 16 are the
    // header record's lowest-version and length words.
    const size_t nEntete = 4 + 12 + 4;      // block length, record header and length
    // The entry record starts at 48, after the seven header words. Its lowest-version word is at
    // +8 and its length word at +12.
    const size_t nEntree = nEntete + 7 * 4; // the entry record's header
    // Past the entry's record header, length word and description lie its counts. Operations sit
    // at +0, conflicts +4, deletions +8, total table bytes +12 and the 64-bit position +16.
    const size_t nChamps = nEntree + 16 + Description().size(); // its counts
    // The offset of the first table byte, and so of the first operation. nTables + 5 is that
    // operation's length word.
    const size_t nTables = sBon.size() - Tout(TABLES.tabOperations).size() -
                           Tout(TABLES.tabConflits).size() - Tout(TABLES.tabSuppressions).size();
    struct
    {
        const char* pszCas;
        size_t nPosition;
        std::string sOctets;
        uint32_t nErreur;
        const char16_t* pszTag;
        bool bALaLecture; // refused when the tables are read, not at opening
    } tabCas[] = {
        {"header for a later reader", 12, M32(2), ERREUR_RPL_ENTETE, u"FJA285", false},
        {"header length past the block", 16, M32(0x10000), ERREUR_RPL_INCOHERENT, u"FJA290", false},
        {"negative sequence", 28, M32(0xffffffff), ERREUR_RPL_INCOHERENT, u"FJA298", false},
        {"negative acknowledged sequence", 36, M32(0x80000000), ERREUR_RPL_INCOHERENT, u"FJA306",
         false},
        {"more entries than bytes", 44, M32(100), ERREUR_RPL_INCOHERENT, u"FJA310", false},
        {"entry for a later reader", nEntree + 8, M32(3), ERREUR_RPL_ENTETE, u"FJ82", false},
        {"entry length past the header", nEntree + 12, M32(0x7fff), ERREUR_RPL_INCOHERENT, u"FJ84",
         false},
        {"more operations than table bytes", nChamps, M32(20), ERREUR_RPL_INCOHERENT, u"FJ114",
         false},
        {"negative table bytes", nChamps + 12, M32(0xfffffff0), ERREUR_RPL_INCOHERENT, u"FJ95",
         false},
        {"tables past the file", nChamps + 16, M64(sBon.size() - 10), ERREUR_RPL_POSITION, u"FLE41",
         true},
        // Checked against the file before any memory is taken for them.
        {"table bytes past the file", nChamps + 12, M32(0x7ffffff0), ERREUR_RPL_POSITION, u"FLE41",
         true},
        {"operation shorter than its head", nTables + 5, M32(8), ERREUR_RPL_INCOHERENT, u"TE82",
         true},
        {"operation past the tables", nTables + 5, M32(1000), ERREUR_RPL_INCOHERENT, u"TE82", true},
        {"key entry shorter than its length word", nTables + 46, M32(3), ERREUR_RPL_INCOHERENT,
         u"TE82", true},
        {"bytes the counts leave over", nChamps + 8, M32(1), ERREUR_RPL_INCOHERENT, u"FJ244", true},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        std::string s = sBon;
        // Keeps each patch inside the file.
        ASSERT_LE(Cas.nPosition + Cas.sOctets.size(), s.size());
        s.replace(Cas.nPosition, Cas.sOctets.size(), Cas.sOctets);
        // The damaged copy goes to d.RPA, so sBon and e.RPA stay untouched for the next case.
        Ecrit("d.RPA", s);
        m_pComposante->EffaceErreur();
        CFichierEchange& E = Nouveau();
        const bool bOuvert = E.bOuvreLecture(D().c_str(), u"d.RPA");
        EXPECT_EQ(bOuvert, Cas.bALaLecture);
        if (bOuvert)
        {
            // The failed load leaves the operations table empty, and once a load has failed, the
            // next attempt is refused too.
            EXPECT_FALSE(E.bChoisitEntreeLecture(0));
            EXPECT_EQ(E.pGetEntree(0)->Operations().nGetNombre(), 0);
            EXPECT_FALSE(E.bChoisitEntreeLecture(0)) << "a failed step refuses the next";
        }
        else
        {
            EXPECT_EQ(E.nGetEtat(), CFichierEchange::NOUVEAU);
            EXPECT_EQ(E.nGetNbEntrees(), 0);
            // The subscriber back at 0 shows that no header field of the refused file was kept.
            EXPECT_EQ(E.nGetAbonne(), 0u);
        }
        VerifieErreur(Cas.nErreur, Cas.pszTag);
    }

    // Cut anywhere, the file is refused with an error, at opening or when its tables are read.
    for (size_t n = 0; n < sBon.size(); ++n)
    {
        Ecrit("c.RPA", sBon.substr(0, n));
        m_pComposante->EffaceErreur();
        CFichierEchange& E = Nouveau();
        const bool bLu = E.bOuvreLecture(D().c_str(), u"c.RPA") && E.bChoisitEntreeLecture(0);
        EXPECT_FALSE(bLu) << n;
        EXPECT_NE(Erreur().nGetNiveau(), NIVEAU_AUCUNE_ERREUR) << n;
    }
}

TEST_F(FichierEchangeTest, EncipheredSizesAreCheckedAgainstTheTableBytes)
{
    ASSERT_TRUE(bEcrit(u"cle", TABLES));
    const std::string sBon = Lit("e.RPA");
    // The first per-table size of the enciphered file. The sum runs: the 48-byte header part, the
    // entry's 16-byte record head, the description, the 24 bytes of counts, total and position,
    // then the 32-byte verifier. The operations size is at +0 and the conflicts size at +4.
    const size_t nTailles = 4 + 12 + 4 + 7 * 4 + 16 + Description().size() + 24 + 32;
    struct
    {
        const char* pszCas;
        size_t nDecalage;
        uint32_t nValeur;
        const char16_t* pszTag;
    } tabCas[] = {
        {"sizes above the table bytes", 0, 1000, u"FJ112"},
        {"a negative size", 4, 0xffffffff, u"FJ112"},
        {"sizes below the table bytes", 4, 0, u"FJ112"},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        std::string s = sBon;
        // Each case changes only one size, so the three sizes no longer sum to the stored total.
        s.replace(nTailles + Cas.nDecalage, 4, M32(Cas.nValeur));
        Ecrit("d.RPA", s);
        CFichierEchange& E = Nouveau();
        EXPECT_FALSE(E.bOuvreLecture(D().c_str(), u"d.RPA"));
        VerifieErreur(ERREUR_RPL_INCOHERENT, Cas.pszTag);
    }
    // Sizes moved between tables keep their sum: the count check catches what they cannot hold.
    std::string s = sBon;
    const uint32_t nOps = static_cast<uint32_t>(Tout(TABLES.tabOperations).size());
    const uint32_t nConflits = static_cast<uint32_t>(Tout(TABLES.tabConflits).size());
    // The sum still matches the total, but the conflicts table gets 3 bytes. That is less than one
    // key's 4-byte length word, so its count of one cannot fit.
    s.replace(nTailles, 8, M32(nOps + nConflits - 3) + M32(3));
    Ecrit("d.RPA", s);
    CFichierEchange& E = Nouveau();
    EXPECT_FALSE(E.bOuvreLecture(D().c_str(), u"d.RPA"));
    VerifieErreur(ERREUR_RPL_INCOHERENT, u"FJ114");
    // Sizes that pass both checks but cut the tables elsewhere: refused when the tables are read.
    s = sBon;
    // Three bytes moved from the conflicts to the operations. The sum and the counts both pass, so
    // the open succeeds, but the operations table then ends inside the first conflict's bytes.
    s.replace(nTailles, 8, M32(nOps + 3) + M32(nConflits - 3));
    Ecrit("d.RPA", s);
    CFichierEchange& L = Nouveau();
    ASSERT_TRUE(L.bOuvreLecture(D().c_str(), u"d.RPA"));
    EXPECT_FALSE(L.bChoisitEntreeLecture(0));
    EXPECT_EQ(Erreur().nGetIdErreur(), ERREUR_RPL_INCOHERENT);
    // Nothing of the misread table is kept.
    EXPECT_EQ(L.pGetEntree(0)->Operations().nGetNombre(), 0);
}

TEST_F(FichierEchangeTest, EmptyEntriesKeepTheirPositionAndTakeNoBytes)
{
    // The same source twice gives two entries, 0 and 1.
    CDescriptionFichier* tabSources[2] = {m_pSource, m_pSource};
    stOrigineEchange O = Origine();
    O.ppDescriptions = tabSources;
    O.nNbDescriptions = 2;
    CFichierEchange& E = Nouveau();
    CXChaineW sNom(u"v.RPA");
    ASSERT_TRUE(E.bLieEcriture(&O));
    ASSERT_TRUE(E.bCreeFichier(D().c_str(), sNom));
    // Entry 0 is chosen and then left with no rows when entry 1 is chosen.
    ASSERT_TRUE(E.bChoisitEntreeEcriture(0));
    ASSERT_TRUE(E.bChoisitEntreeEcriture(1));
    ASSERT_TRUE(E.pGetEntreeCourante()->Operations().bAjoute(U(TABLES.tabOperations[0])));
    // Finished while an entry is current: that entry's tables are written first.
    ASSERT_TRUE(E.bTermineEcriture());

    const std::string s = Lit("v.RPA");
    CFichierEchange& L = Nouveau();
    ASSERT_TRUE(L.bOuvreLecture(D().c_str(), u"v.RPA"));
    ASSERT_EQ(L.nGetNbEntrees(), 2);
    const uint64_t nApresEntete =
        4 + static_cast<uint64_t>(static_cast<uint8_t>(s[0]) | static_cast<uint8_t>(s[1]) << 8);
    EXPECT_EQ(L.pGetEntree(0)->nGetPositionTables(), nApresEntete);
    EXPECT_EQ(L.pGetEntree(0)->nGetTailleTables(), 0);
    // The empty entry takes no bytes, so entry 1's tables start at the same position as entry 0's.
    EXPECT_EQ(L.pGetEntree(1)->nGetPositionTables(), nApresEntete);
    // The file ends right after entry 1's single operation.
    EXPECT_EQ(s.size(), nApresEntete + TABLES.tabOperations[0].size());
    ASSERT_TRUE(L.bChoisitEntreeLecture(0));
    // Entry 0 loads with no rows even though it shares its position with entry 1.
    EXPECT_EQ(L.pGetEntreeCourante()->Operations().nGetNombre(), 0);
    ASSERT_TRUE(L.bChoisitEntreeLecture(1));
    EXPECT_EQ(L.pGetEntreeCourante()->Operations().nGetNombre(), 1);
}

TEST_F(FichierEchangeTest, DefaultNamesStayInTheFolder)
{
    struct
    {
        int32_t nCote;
        const char16_t* pszReplica;
        const char16_t* pszNom;
    } tabCas[] = {
        {0, u"Stock", u"To_Stock_00A.RPA"},
        {1, u"Stock", u"From_Stock_00A.RPA"},
        // Punctuation is no part of the file-name form: no name leaves the folder.
        {0, u"..", u"To__00A.RPA"},
        {1, u"a\\..\\b:", u"From_ab_00A.RPA"},
    };
    for (const auto& Cas : tabCas)
    {
        ASSERT_TRUE(m_pComposante->bSetNomReplica(Cas.pszReplica));
        CFichierEchange& E = Nouveau();
        const stOrigineEchange O = Origine(Cas.nCote);
        // An empty name asks bCreeFichier to form the name, and it hands the name back in sNom.
        CXChaineW sNom;
        ASSERT_TRUE(E.bLieEcriture(&O));
        ASSERT_TRUE(E.bCreeFichier(D().c_str(), sNom));
        EXPECT_EQ(std::u16string(sNom.pszGet()), Cas.pszNom);
        ASSERT_TRUE(E.bTermineEcriture());
        // The file exists under exactly the reported name, directly in the test folder.
        EXPECT_TRUE(std::filesystem::exists(m_dossier / std::u16string(Cas.pszNom)));
    }
}

TEST_F(FichierEchangeTest, AnExchangeTakesItsNameOnlyOnceWhole)
{
    const stOrigineEchange O = Origine();
    const auto Fichiers = [&] {
        std::vector<std::string> tab;
        for (const auto& e : std::filesystem::directory_iterator(m_dossier))
            tab.push_back(e.path().filename().string());
        std::sort(tab.begin(), tab.end());
        return tab;
    };
    // An older exchange of the same name stays whole until the new one replaces it.
    ASSERT_TRUE(bEcrit(u"", TABLES));
    const std::string sAncien = Lit("e.RPA");
    // Stage 0 creates and writes nothing. Stage 1 adds one operation. Stage 2 also fails the
    // finish with a write fault.
    for (int nEtape = 0; nEtape < 3; ++nEtape)
    {
        SCOPED_TRACE(nEtape);
        CFichierEchange& E = Nouveau();
        CXChaineW sNom(u"e.RPA");
        ASSERT_TRUE(E.bLieEcriture(&O));
        ASSERT_TRUE(E.bCreeFichier(D().c_str(), sNom));
        if (nEtape >= 1)
        {
            ASSERT_TRUE(E.bChoisitEntreeEcriture(0));
            ASSERT_TRUE(E.pGetEntreeCourante()->Operations().bAjoute(U(TABLES.tabOperations[0])));
        }
        if (nEtape >= 2)
        {
            // The header's rewrite fails: the file stays under its provisional name.
            CGardePanne Panne(PANNE_ECRITURE, 2, PANNE_UNE_FOIS);
            EXPECT_FALSE(E.bTermineEcriture());
            EXPECT_EQ(Panne.nDesarme(), 1u);
        }
        // While the new exchange is open or has failed, the older file keeps its bytes, because
        // the new one is written under another name.
        EXPECT_EQ(Lit("e.RPA"), sAncien);
        // Let go unfinished, it leaves nothing.
        m_tabEchanges.pop_back();
        E.Libere();
        // Releasing the unfinished exchange removes its file, so only the older e.RPA is left in
        // the folder.
        EXPECT_EQ(Fichiers(), std::vector<std::string>{"e.RPA"});
        EXPECT_EQ(Lit("e.RPA"), sAncien);
    }
}

TEST_F(FichierEchangeTest, StepsOutOfOrderAreRefused)
{
    const stOrigineEchange O = Origine();
    // Shared by every Cree call, so each creation gets a new name: o1.RPA, o2.RPA and so on.
    int nFichiers = 0;
    using Etape = std::function<bool(CFichierEchange&)>;
    const Etape Lie = [&](CFichierEchange& E) { return E.bLieEcriture(&O); };
    const Etape Cree = [&](CFichierEchange& E) {
        CXChaineW sNom;
        sNom.Formate(u"o%d.RPA", ++nFichiers);
        return E.bCreeFichier(D().c_str(), sNom);
    };
    // Entry 5 with only one description.
    const Etape Choisit = [](CFichierEchange& E) { return E.bChoisitEntreeEcriture(5); };
    const Etape Termine = [](CFichierEchange& E) { return E.bTermineEcriture(); };
    const Etape Lit = [](CFichierEchange& E) { return E.bChoisitEntreeLecture(0); };
    const Etape Ferme = [](CFichierEchange& E) { return E.bFermeLecture(); };
    const Etape Ouvre = [&](CFichierEchange& E) { return E.bOuvreLecture(D().c_str(), u"o1.RPA"); };
    struct
    {
        std::vector<Etape> tabAvant;
        Etape Refusee;
        const char16_t* pszTag;
    } tabCas[] = {
        {{}, Cree, u"FJA124"},
        {{}, Termine, u"FJA175"},
        {{}, Lit, u"FJA549"},
        {{}, Ferme, u"FJA215"},
        {{Lie}, Lie, u"FJA100"},
        {{Lie}, Choisit, u"FJA508"},
        {{Lie, Cree}, Ouvre, u"FJA57"},
        // A null entry may be chosen, but not left for another.
        {{Lie, Cree, Choisit}, Choisit, u"FJA514"},
        {{Lie, Cree, Choisit}, Termine, u"FJA514"},
    };
    // Each case uses a fresh exchange. Its earlier steps must succeed, then the refused step must
    // fail with an internal error carrying the case's tag.
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(&Cas - tabCas);
        m_pComposante->EffaceErreur();
        CFichierEchange& E = Nouveau();
        for (const Etape& Avant : Cas.tabAvant)
            ASSERT_TRUE(Avant(E));
        EXPECT_FALSE(Cas.Refusee(E));
        VerifieErreur(ERREUR_RPL_INTERNE, Cas.pszTag);
    }
    CFichierEchange& E = Nouveau();
    // A null origin is refused with its own tag, before any state is taken.
    EXPECT_FALSE(E.bLieEcriture(nullptr));
    VerifieErreur(ERREUR_RPL_INTERNE, u"FSC76");
}

TEST_F(FichierEchangeTest, TablesKeepTheirEntriesInOrderAndRefuseBadOnes)
{
    CTableOperations Operations(m_pComposante);
    EXPECT_FALSE(Operations.bAjoute(nullptr));
    VerifieErreur(ERREUR_RPL_INTERNE, u"TE45");
    // Its length word 8 is below the 9-byte head, so the row is refused before it is stored.
    const std::string sCourte = M32(0) + std::string(1, '\x13') + M32(8);
    EXPECT_FALSE(Operations.bAjoute(U(sCourte)));
    VerifieErreur(ERREUR_RPL_INCOHERENT, u"TE50");
    int32_t nTotal = 0;
    // A null destination is refused, and it is refused while the table is still empty.
    EXPECT_FALSE(Operations.bEcritDans(nullptr, nTotal));
    VerifieErreur(ERREUR_RPL_INTERNE, u"TE109");

    // Enough entries to move the block several times.
    std::string sTout;
    for (uint32_t i = 0; i < 20000; ++i)
    {
        // Lengths run from 13 to 19 bytes (9 + 4 + i % 7), changing from one entry to the next.
        const std::string s = Operation(i, 0x13, M32(i) + std::string(i % 7, 'x'));
        ASSERT_TRUE(Operations.bAjoute(U(s)));
        sTout += s;
    }
    CTableOperations Copie(m_pComposante);
    const std::string sPlus = sTout + "reste";
    // nRemplit reads exactly 20000 entries and returns the bytes it used. The five trailing bytes
    // of "reste" are left unread.
    ASSERT_EQ(Copie.nRemplit(U(sPlus), static_cast<int32_t>(sPlus.size()), 20000),
              static_cast<int32_t>(sTout.size()));
    uint32_t i = 0;
    ASSERT_TRUE(Operations.bDebut());
    ASSERT_TRUE(Copie.bDebut());
    // The table built by adding and the table filled from bytes must give the same entries in the
    // same order. The copy must end at the same point.
    for (const uint8_t* p = Operations.pSuivant(); p != nullptr; p = Operations.pSuivant(), ++i)
    {
        const uint8_t* q = Copie.pSuivant();
        ASSERT_NE(q, nullptr);
        ASSERT_EQ(OctetsDe(p, Operations.nLongueur(p)),
                  Operation(i, 0x13, M32(i) + std::string(i % 7, 'x')));
        ASSERT_EQ(OctetsDe(q, Copie.nLongueur(q)), OctetsDe(p, Operations.nLongueur(p)));
    }
    EXPECT_EQ(i, 20000u);
    EXPECT_EQ(Copie.pSuivant(), nullptr);

    CTableCles Cles(m_pComposante);
    const std::string sCles = Cle("") + Cle("ab");
    // The empty key's 4 bytes plus the "ab" key's 6 bytes give 10.
    EXPECT_EQ(Cles.nRemplit(U(sCles), static_cast<int32_t>(sCles.size()), 2), 10);
    // Asking for one more key than the bytes hold fails the whole fill, and no key from it is
    // kept.
    EXPECT_EQ(Cles.nRemplit(U(sCles), static_cast<int32_t>(sCles.size()), 3), -1);
    VerifieErreur(ERREUR_RPL_INCOHERENT, u"TE82");
    EXPECT_EQ(Cles.nGetNombre(), 0);
    // An emptied table has no first entry, so bDebut fails.
    Cles.Vide();
    EXPECT_FALSE(Cles.bDebut());
}
// Entries of one length are checked several at once: a damaged entry anywhere in such a run, or
// a run cut by the end of the bytes or of the count, is found as in a table of mixed lengths.
TEST_F(FichierEchangeTest, RunsOfEqualEntriesAreCheckedEntryByEntry)
{
    struct stCas
    {
        const char* pszCas;
        bool bCles;
        // nEntrees entries of nLongueur bytes; the one at nAbimee says nLongueurAbimee (and has
        // as many bytes when that is a sound length).
        int32_t nEntrees;
        uint32_t nLongueur;
        int32_t nAbimee;
        uint32_t nLongueurAbimee;
        // Bytes cut from the end, entries asked for, what the fill answers.
        int32_t nCoupe;
        int32_t nNombre;
        int32_t nAttendu;
    };
    // With 40 entries of 12 bytes, a full read is 480 and reading 37 of them is 444. One entry of
    // 13 makes 481. With keys, 40 empty keys of 4 bytes make 160.
    const stCas tabCas[] = {
        {"one length throughout", false, 40, 12, -1, 0, 0, 40, 480},
        {"fewer asked than stand there", false, 40, 12, -1, 0, 0, 37, 444},
        {"a longer entry inside a run", false, 40, 12, 20, 13, 0, 40, 481},
        {"a run's last entry longer", false, 40, 12, 39, 13, 0, 40, 481},
        {"shorter than the head inside a run", false, 40, 12, 20, 8, 0, 40, -1},
        {"a zero length inside a run", false, 40, 12, 27, 0, 0, 40, -1},
        {"past the bytes inside a run", false, 40, 12, 21, 0x7fffffff, 0, 40, -1},
        {"a length word of all ones", false, 40, 12, 33, 0xffffffff, 0, 40, -1},
        {"the last entry cut", false, 40, 12, -1, 0, 1, 40, -1},
        {"a run's last entry longer than what is left", false, 40, 12, 39, 13, 1, 40, -1},
        {"more asked than stand there", false, 40, 12, -1, 0, 0, 41, -1},
        {"empty keys throughout", true, 40, 4, -1, 0, 0, 40, 160},
        {"a longer key inside a run", true, 40, 4, 30, 5, 0, 40, 161},
        {"a key shorter than its word", true, 40, 4, 30, 3, 0, 40, -1},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        // The smallest sound length: a 9-byte operation head, or a key's 4-byte length word.
        const uint32_t nMin = Cas.bCles ? 4 : 9;
        std::string sOctets;
        for (int32_t i = 0; i < Cas.nEntrees; ++i)
        {
            const uint32_t n = i == Cas.nAbimee ? Cas.nLongueurAbimee : Cas.nLongueur;
            // Lengths outside 9..64 (or 4..64 for keys), such as 0, 8 or 0x7fffffff, are written
            // with the normal length's bytes. The length word then disagrees with the bytes that
            // follow it.
            const uint32_t nOctets = n >= nMin && n <= 64 ? n : Cas.nLongueur;
            const std::string sCorps(nOctets - nMin, 'x');
            sOctets += Cas.bCles ? M32(n) + sCorps
                                 : M32(static_cast<uint32_t>(i)) + std::string(1, '\x13') + M32(n) +
                                       sCorps;
        }
        // Cutting one byte leaves the last entry short of its declared length.
        sOctets.resize(sOctets.size() - static_cast<size_t>(Cas.nCoupe));
        CTableOperations Operations(m_pComposante);
        CTableCles Cles(m_pComposante);
        // CTableCles is used through its CTableOperations base, so both kinds of table go through
        // the same nRemplit call.
        CTableOperations& Table = Cas.bCles ? Cles : Operations;
        EXPECT_EQ(Table.nRemplit(U(sOctets), static_cast<int32_t>(sOctets.size()), Cas.nNombre),
                  Cas.nAttendu);
        if (Cas.nAttendu < 0)
        {
            // Every refusal carries the same tag and leaves the table empty.
            VerifieErreur(ERREUR_RPL_INCOHERENT, u"TE82");
            EXPECT_EQ(Table.nGetNombre(), 0);
            continue;
        }
        EXPECT_EQ(Table.nGetNombre(), Cas.nNombre);
        // nGetTaille matches the byte count nRemplit returned.
        EXPECT_EQ(Table.nGetTaille(), Cas.nAttendu);
    }
}
} // namespace
