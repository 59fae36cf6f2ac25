// Synchronisation files over a context in memory: their bytes, reading them back, the next file
// made from one, and files refused whole when damaged.
#include "ContexteEssai.h"
#include "EssaiRPL.h"
#include "OctetsEssai.h"

#include <CDescriptionFichier.h>
#include <CFichierSynchro.h>
#include <CGenerationSynchro.h>
#include <CJeuOperations.h>
#include <ErreursRPL.h>

#include <runtime/buffers/CXTamponMemoire.h>
#include <runtime/strings/CXChaineW.h>

#include <platform/Testing.h>

#include <functional>
#include <string>
#include <vector>

using essai::CContexteEssai;
using essai::stFichier;

namespace
{
// 2030-01-02 03:04:05 UTC.
constexpr uint32_t TEMPS_ESSAI = 1893553445;

// A record of version 1: its header, its length and the fields.
std::string Enreg(const std::string& sChamps)
{
    // A record is four 32-bit words followed by the fields. The third word is the lowest reader
    // version, which the damage cases raise to 2. The fourth counts itself and the fields, e.g. 4
    // + 20 = 24 for a set's five words.
    return M32(12) + M32(1) + M32(1) + M32(static_cast<uint32_t>(4 + sChamps.size())) + sChamps;
}
// The stored key description of one of the test's data files: its name, identity (16 bytes
// counting up from its first letter), index, no stamp item, range 0, the key item REF (integer
// of 4 bytes, flag 1) and the settings {policy 0, direction 3}.
std::string Description(const std::string& sFichier, uint32_t nIndex)
{
    // The identity counts up from the first letter, matching the identities SetUp gives the
    // context's files.
    std::string sIdentite;
    for (char i = 0; i < 16; ++i)
        sIdentite += static_cast<char>(sFichier[0] + i);
    // Fields of the ARTICLE description add up to 89 bytes: 8 for the name with its terminator, 16
    // of identity, 8 of index and range, 1, 16, 4, "REF" with its terminator, then 32. With the
    // 16-byte head the record is 105 bytes; STOCK's is 103.
    const std::string sChamps = sFichier + '\0' + sIdentite + M32(nIndex) + M32(0) + '\0' +
                                std::string(16, '\0') + M32(1) + "REF" + '\0' + M32(8) + M32(4) +
                                M32(1) + M32(1) + M32(16) + M32(1) + M32(0) + M32(3);
    return M32(12) + M32(2) + M32(1) + M32(static_cast<uint32_t>(4 + sChamps.size())) + sChamps;
}
std::string JeuStocke(uint32_t nOperations, uint32_t nConflits, uint32_t nTaille,
                      uint32_t nPosition)
{
    // A set's record holds operations, conflicts, block size in bytes, block position and a last
    // zero word: 16 + 20 = 36 bytes.
    return Enreg(M32(nOperations) + M32(nConflits) + M32(nTaille) + M32(nPosition) + M32(0));
}
std::string GenerationStockee(uint32_t nSequence, const std::string& sJeu0,
                              const std::string& sJeu1)
{
    // A generation holds its sequence, time, the count of sets (one per description) and the two
    // sets: 16 + 12 + 72 = 100 bytes.
    return Enreg(M32(nSequence) + M32(TEMPS_ESSAI) + M32(2) + sJeu0 + sJeu1);
}
// The header block of subscriber 5, side M, over ARTICLE and STOCK; sFin: what follows the
// generations (the recreation sequence; nothing in files of earlier versions).
std::string Entete(uint32_t nSuivante, const std::string& sGenerations, uint32_t nGenerations,
                   const std::string& sFin = M32(0))
{
    // Offsets follow from the 4-byte length in front and the 16-byte head. The subscriber sits at
    // 20, the side at 24 and the description count at 28. The descriptions end at 32 + 105 + 103 =
    // 240, where the acknowledged sequence lies; the generation count is at 252 and the
    // generations start at 256.
    const std::string s =
        Enreg(M32(5) + M32(0) + M32(2) + Description("ARTICLE", 0) + Description("STOCK", 1) +
              M32(0) + M32(TEMPS_ESSAI) + M32(nSuivante) + M32(nGenerations) + sGenerations + sFin);
    // The length counts the record only, so with one generation and a 4-byte sFin it holds 356,
    // making the block 360 bytes.
    return M32(static_cast<uint32_t>(s.size())) + s;
}

// A key record: no stamp, the classification in the type byte, the key flag and an integer.
std::string Cle(uint8_t nType, uint32_t nValeur, uint32_t nEstampille = 0)
{
    // The body mirrors the key item REF: the key flag 1, type 8 and size 4 as in the descriptions,
    // then the value, 11 bytes in all.
    const std::string sCorps = std::string(1, '\1') + M16(8) + M32(4) + M32(nValeur);
    // The stored length counts this 9-byte head (stamp, type, length) and the body, 20 in all,
    // which is why each key takes 20 bytes in the blocks.
    return M32(nEstampille) + std::string(1, static_cast<char>(nType)) +
           M32(static_cast<uint32_t>(9 + sCorps.size())) + sCorps;
}

const uint8_t* U(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

class FichierSynchroTest : public EssaiRPL
{
protected:
    void SetUp() override
    {
        EssaiRPL::SetUp();
        SYSTEMTIME h{};
        h.wYear = 2030;
        h.wMonth = 1;
        h.wDay = 2;
        h.wHour = 3;
        h.wMinute = 4;
        h.wSecond = 5;
        // The clock is fixed at the moment TEMPS_ESSAI stands for, so every time the files store
        // equals TEMPS_ESSAI.
        PlatformFixeHorloge(&h);
        m_pComposante->SetContexteTQ(&m_Contexte);
        // The replica name is the stem of each file name; its accents are dropped in the expected
        // "Depot_" names.
        ASSERT_TRUE(m_pComposante->bSetNomReplica(u"Dépôt"));
        for (const char16_t* psz : {u"ARTICLE", u"STOCK"})
        {
            // Each data file gets the identity Description writes, the key item REF (type 8, size
            // 4) and LIBELLE.
            stFichier& F = m_Contexte.Fichier(psz);
            F.nGenre = 51;
            for (uint8_t i = 0; i < 16; ++i)
                F.tabIdentite[i] = static_cast<uint8_t>(psz[0] + i);
            F.tabRubriques = {{u"REF", 8, 4, true, true}, {u"LIBELLE", 18, 30}};
        }
    }
    void TearDown() override
    {
        // Files are released first, then the context is detached and the clock freed. Live objects
        // are counted only after the base teardown, so references it drops are not reported.
        for (CFichierSynchro* p : m_tabFichiers)
            p->Libere();
        m_pComposante->SetContexteTQ(nullptr);
        PlatformFixeHorloge(nullptr);
        // The context must have recorded no unexpected calls.
        EXPECT_TRUE(m_Contexte.Inattendus().empty());
        EssaiRPL::TearDown();
        EXPECT_EQ(m_Contexte.nObjetsVivants(), 0);
    }

    CFichierSynchro& Nouveau()
    {
        // Each file is kept in m_tabFichiers with one reference, released in TearDown. Tests rely
        // on this order, taking the file before the last at size() - 2.
        auto* p = new CFichierSynchro(m_pComposante);
        p->AjouteReference();
        m_tabFichiers.push_back(p);
        return *p;
    }
    // A new side-M file of subscriber 5 over the two data files, one generation.
    CFichierSynchro& Cree(CXChaineW& sNom)
    {
        // ARTICLE is listed with nullptr and STOCK with an empty string as second field.
        static const stFichierListe tab[] = {{u"ARTICLE", nullptr}, {u"STOCK", u""}};
        CFichierSynchro& F = Nouveau();
        // The file belongs to subscriber 5 on side 0, and sNom receives the name made for it.
        EXPECT_TRUE(F.bCreeNouveau(D().c_str(), sNom, 5, 0, tab, 2));
        EXPECT_TRUE(F.bAjouteGeneration());
        return F;
    }
    CJeuOperations& Jeu(CFichierSynchro& F, int32_t nGeneration, int32_t nJeu)
    {
        // The first index picks the generation, the second the set, which follows the description
        // order (0 ARTICLE, 1 STOCK). Neither pointer is checked.
        return *F.pGetGeneration(nGeneration)->pGetJeu(nJeu);
    }
    // File A: the new file of Cree with ARTICLE 7 (unchanged) and 9 (in conflict) and STOCK 4,
    // saved and closed.
    void CreeA(CXChaineW& sNom)
    {
        CFichierSynchro& A = Cree(sNom);
        Ajoute(Jeu(A, 0, 0), Cle(1, 7));
        Ajoute(Jeu(A, 0, 0), Cle(2, 9));
        Ajoute(Jeu(A, 0, 1), Cle(3, 4));
        // Passing -1 saves the sets of every data file; a single index saves one.
        ASSERT_TRUE(A.bSauveTout(SAUVE_ECRIT, -1));
        A.Ferme();
    }
    static void Ajoute(CJeuOperations& Jeu, const std::string& s)
    {
        // An ASSERT in a helper stops only the helper, which is why callers wrap CreeA in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(Jeu.bAjoute(U(s), static_cast<uint32_t>(s.size())));
    }

    CContexteEssai m_Contexte;
    std::vector<CFichierSynchro*> m_tabFichiers;
};

TEST_F(FichierSynchroTest, NewFileWithEmptySets)
{
    CXChaineW sNom;
    CFichierSynchro& F = Cree(sNom);
    // The name drops the accents of "Dépôt", then adds M for the side and 000 for the file's
    // number.
    EXPECT_EQ(std::u16string(sNom.pszGet()), u"Depot_M_000.syn");
    ASSERT_TRUE(F.bSauveTout(SAUVE_ECRIT, -1));
    F.Ferme();

    // Empty blocks take no bytes: every set stands where the header ends.
    const uint32_t nFin = 360;
    const std::string sAttendu =
        Entete(1, GenerationStockee(1, JeuStocke(0, 0, 0, nFin), JeuStocke(0, 0, 0, nFin)), 1);
    ASSERT_EQ(sAttendu.size(), nFin);
    EXPECT_EQ(Lit("Depot_M_000.syn"), sAttendu);

    // The recreation sequence read back; a file of an earlier version, without it, reads as none.
    const std::string sGenerations =
        GenerationStockee(1, JeuStocke(0, 0, 0, nFin - 4), JeuStocke(0, 0, 0, nFin - 4));
    const struct
    {
        std::string sFin;
        int32_t nSequenceRecree;
    } tabFins[] = {{M32(7), 7}, {"", 0}};
    for (const auto& f : tabFins)
    {
        Ecrit("x.syn", Entete(1, sGenerations, 1, f.sFin));
        // x.syn is overwritten in each pass and opened by a new object.
        CFichierSynchro& X = Nouveau();
        ASSERT_TRUE(X.bOuvreLecture(D().c_str(), u"x.syn", 5));
        EXPECT_EQ(X.nGetSequenceRecree(), f.nSequenceRecree);
        EXPECT_EQ(X.nGetNbGenerations(), 1);
    }

    CFichierSynchro& R = Nouveau();
    // Read back, the file shows side 0, acknowledged sequence 0, the fixed time and next sequence
    // 1. It also holds both descriptions in order and one generation whose two sets stand at 360.
    ASSERT_TRUE(R.bOuvreLecture(D().c_str(), sNom.pszGet(), 5));
    EXPECT_EQ(R.nGetCote(), 0);
    EXPECT_EQ(R.nGetSequenceAcquittee(), 0);
    EXPECT_EQ(R.nGetTempsAcquitte(), TEMPS_ESSAI);
    EXPECT_EQ(R.nGetSequenceSuivante(), 1);
    ASSERT_EQ(R.nGetNbDescriptions(), 2);
    EXPECT_EQ(std::u16string(R.pGetDescription(1)->sGetFichier().pszGet()), u"STOCK");
    ASSERT_EQ(R.nGetNbGenerations(), 1);
    EXPECT_EQ(R.pGetGeneration(0)->nGetSequence(), 1);
    for (int32_t i = 0; i < 2; ++i)
    {
        CJeuOperations& J = Jeu(R, 0, i);
        EXPECT_EQ(J.nGetPositionLecture(), nFin);
        // Each set links to the description of the same index, and it loads as empty.
        EXPECT_EQ(J.pGetDescription(), R.pGetDescription(i));
        ASSERT_TRUE(J.bCharge());
        EXPECT_TRUE(J.bEstCharge());
        EXPECT_EQ(J.nGetNombre(), 0u);
    }
}

TEST_F(FichierSynchroTest, GenerationsAndOperationsWrittenAndReadBack)
{
    CXChaineW sNom;
    ASSERT_NO_FATAL_FAILURE(CreeA(sNom));

    // The next file takes the source's generations, loaded from it, and one of its own.
    CFichierSynchro& R = Nouveau();
    ASSERT_TRUE(R.bOuvreLecture(D().c_str(), sNom.pszGet(), 5));
    auto* pEchange = new CFichierRPL(m_pComposante);
    pEchange->AjouteReference();
    // In the source state these values do not reach the header: the expected bytes keep
    // acknowledged sequence 0 and TEMPS_ESSAI, not 7 and TEMPS_ESSAI + 60.
    const stSuiviEchange Suivi{pEchange, 7, TEMPS_ESSAI + 60, 0};
    CFichierSynchro& B = Nouveau();
    CXChaineW sSuivant;
    ASSERT_TRUE(B.bCreeSuivant(D().c_str(), sSuivant, &R, ETAT_SYNCHRO_SOURCE, &Suivi));
    pEchange->Libere();
    EXPECT_EQ(std::u16string(sSuivant.pszGet()), u"Depot_M_001.syn");
    ASSERT_TRUE(B.bAjouteGeneration());
    Ajoute(Jeu(B, 1, 0), Cle(4, 11, 0x01020304));
    // SAUVE_CHARGE loads generation 1's sets from R so they are written into the new file together
    // with B's own set.
    ASSERT_TRUE(B.bSauveTout(SAUVE_CHARGE | SAUVE_ECRIT, -1));
    B.Ferme();

    const uint32_t nFin = 460;
    // The sets lie one after the other from 460. ARTICLE of generation 1 (two keys, one in
    // conflict, 40 bytes) starts at 460 and STOCK at 500. Generation 2's ARTICLE starts at 520,
    // and its empty STOCK at 540, which is 460 + 80.
    const std::string sEntete = Entete(
        2,
        GenerationStockee(1, JeuStocke(2, 1, 40, nFin), JeuStocke(1, 0, 20, nFin + 40)) +
            GenerationStockee(2, JeuStocke(1, 0, 20, nFin + 60), JeuStocke(0, 0, 0, nFin + 80)),
        2);
    ASSERT_EQ(sEntete.size(), nFin);
    EXPECT_EQ(Lit("Depot_M_001.syn"),
              sEntete + Cle(1, 7) + Cle(2, 9) + Cle(3, 4) + Cle(4, 11, 0x01020304));

    CFichierSynchro& L = Nouveau();
    ASSERT_TRUE(L.bOuvreLecture(D().c_str(), sSuivant.pszGet(), 5));
    EXPECT_EQ(L.nGetSequenceSuivante(), 2);
    ASSERT_TRUE(L.bSauveTout(SAUVE_CHARGE, -1) == false) << "a file read is not saved";
    // A file opened for reading is refused with CHECK_SAVE.
    VerifieErreur(ERREUR_RPL_INTERNE, u"CHECK_SAVE");
    const struct
    {
        int32_t nGeneration, nJeu;
        std::vector<std::string> tabCles;
    } tabAttendus[] = {
        {0, 0, {Cle(1, 7), Cle(2, 9)}},
        {0, 1, {Cle(3, 4)}},
        {1, 0, {Cle(4, 11, 0x01020304)}},
        {1, 1, {}},
    };
    for (const auto& a : tabAttendus)
    {
        CJeuOperations& J = Jeu(L, a.nGeneration, a.nJeu);
        ASSERT_TRUE(J.bCharge());
        EXPECT_EQ(J.nGetNombre(), a.tabCles.size());
        for (const std::string& sCle : a.tabCles)
        {
            // pTrouve finds the stored record from the key's bytes, and that record must equal the
            // key written.
            const uint8_t* p = J.pTrouve(U(sCle));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(OctetsDe(p, sCle.size()), sCle);
        }
    }
}
// File A of the test above: header of 356 bytes, then the blocks of ARTICLE (two records from 360)
// and STOCK (one record from 400). Offsets of the fields the cases change:
constexpr size_t DEBUT_BLOCS = 360;
// The file record starts after the 4-byte length, so its third word is at 12. The generation
// record starts at 256, putting its version at 264, length at 268, sequence at 272 and set count
// at 280. The first set starts at 284, with its version at 292, operations at 300 and size at 308.
constexpr size_t VERSION_MIN_FICHIER = 12;
constexpr size_t NUMERO = 20;
constexpr size_t NB_DESCRIPTIONS = 28;
constexpr size_t ACQUITTEE = 240;
constexpr size_t NB_GENERATIONS = 252;
constexpr size_t VERSION_MIN_GENERATION = 264;
constexpr size_t LONGUEUR_GENERATION = 268;
constexpr size_t SEQUENCE_GENERATION = 272;
constexpr size_t NB_JEUX = 280;
constexpr size_t VERSION_MIN_JEU = 292;
constexpr size_t OPERATIONS_JEU = 300;
constexpr size_t TAILLE_JEU = 308;

TEST_F(FichierSynchroTest, DamagedFilesAreRefusedWhole)
{
    CXChaineW sNom;
    ASSERT_NO_FATAL_FAILURE(CreeA(sNom));
    const std::string sSain = Lit("Depot_M_000.syn");
    // The 60 bytes of blocks are three keys of 20 bytes.
    ASSERT_EQ(sSain.size(), DEBUT_BLOCS + 60);

    // A length of 0xFFFF overruns the 420-byte file, and the counts 0x01000000 and 0x10000000
    // exceed what the header's bytes could hold. 0xFFFFFFFF, 0x80000000 and 0xFFFFFFF0 read as -1,
    // INT32_MIN and -16. Five operations cannot fit in a 40-byte block holding two records.
    const struct
    {
        const char* pszCas;
        size_t nPosition;
        uint32_t nValeur;
        uint32_t nId;
        const char16_t* pszTag;
    } tabCas[] = {
        {"header longer than the file", 0, 0xFFFF, ERREUR_RPL_INCOHERENT, u"FLE179"},
        {"file header for a later reader", VERSION_MIN_FICHIER, 2, ERREUR_RPL_ENTETE, u"FSA229"},
        {"another subscriber", NUMERO, 6, ERREUR_RPL_INCOHERENT, u"FSA239"},
        {"more descriptions than bytes", NB_DESCRIPTIONS, 0x01000000, ERREUR_RPL_INCOHERENT,
         u"FSA243"},
        {"negative acknowledged sequence", ACQUITTEE, 0xFFFFFFFF, ERREUR_RPL_INCOHERENT, u"FSA252"},
        {"more generations than bytes", NB_GENERATIONS, 0x10000000, ERREUR_RPL_INCOHERENT,
         u"FSA256"},
        {"generation for a later reader", VERSION_MIN_GENERATION, 2, ERREUR_RPL_ENTETE, u"FS50"},
        {"generation past the header", LONGUEUR_GENERATION, 0x7FFFFFFF, ERREUR_RPL_INCOHERENT,
         u"FS54"},
        {"negative generation sequence", SEQUENCE_GENERATION, 0x80000000, ERREUR_RPL_INCOHERENT,
         u"FS58"},
        {"a set per description missing", NB_JEUX, 1, ERREUR_RPL_INCOHERENT, u"FS62"},
        {"set for a later reader", VERSION_MIN_JEU, 2, ERREUR_RPL_ENTETE, u"FSF91"},
        {"more records than the block holds", OPERATIONS_JEU, 5, ERREUR_RPL_INCOHERENT, u"FSF97"},
        {"negative block size", TAILLE_JEU, 0xFFFFFFF0, ERREUR_RPL_INCOHERENT, u"FSF97"},
    };
    for (const auto& c : tabCas)
    {
        SCOPED_TRACE(c.pszCas);
        std::string s = sSain;
        // Each case overwrites the 4 bytes at its offset with the little-endian value.
        s.replace(c.nPosition, 4, M32(c.nValeur));
        Ecrit("x.syn", s);
        // The error is cleared so that VerifieErreur checks only this case's error.
        m_pComposante->pGetErreur()->Efface();
        CFichierSynchro& F = Nouveau();
        EXPECT_FALSE(F.bOuvreLecture(D().c_str(), u"x.syn", 5));
        VerifieErreur(c.nId, c.pszTag);
        EXPECT_FALSE(F.bEstOuvert());
        EXPECT_EQ(F.nGetNumero(), 0);
        EXPECT_EQ(F.nGetNbDescriptions(), 0);
        EXPECT_EQ(F.nGetNbGenerations(), 0);
        // A refused file returns to its initial state, where the acknowledged sequence is -1
        // rather than the 0 of a created file.
        EXPECT_EQ(F.nGetSequenceAcquittee(), -1);
    }

    // Blocks are checked when a set is loaded: a set refused stays empty.
    const struct
    {
        const char* pszCas;
        size_t nPosition;
        std::string sOctets;
        uint32_t nId;
        const char16_t* pszTag;
    } tabBlocs[] = {
        {"block past the file", TAILLE_JEU, M32(400), ERREUR_RPL_POSITION, u"FLE41"},
        {"record past the block", DEBUT_BLOCS + 5, M32(41), ERREUR_RPL_INCOHERENT, u"FSF200"},
        {"record shorter than its head", DEBUT_BLOCS + 5, M32(8), ERREUR_RPL_INCOHERENT, u"FSF200"},
        {"twice the same key", DEBUT_BLOCS + 36, M32(7), ERREUR_RPL_INCOHERENT, u"FSF200"},
        {"bytes after the records", TAILLE_JEU, M32(41), ERREUR_RPL_INCOHERENT, u"FSF212"},
    };
    // The first record's length is at 365 (360 + 4 of stamp + 1 of type): 41 overruns the 40-byte
    // block and 8 is shorter than the 9-byte head. Offset 396 is the second record's value (380 +
    // 16), set to 7 to repeat the first key. A block size of 400 runs past the 420-byte file,
    // while 41 leaves one byte after the records.
    for (const auto& c : tabBlocs)
    {
        SCOPED_TRACE(c.pszCas);
        std::string s = sSain;
        s.replace(c.nPosition, c.sOctets.size(), c.sOctets);
        Ecrit("x.syn", s);
        CFichierSynchro& F = Nouveau();
        ASSERT_TRUE(F.bOuvreLecture(D().c_str(), u"x.syn", 5));
        CJeuOperations& J = Jeu(F, 0, 0);
        EXPECT_FALSE(J.bCharge());
        VerifieErreur(c.nId, c.pszTag);
        EXPECT_FALSE(J.bEstCharge());
        EXPECT_EQ(J.nGetNombre(), 0u);
        EXPECT_EQ(J.GetBloc().nGetUtilises(), 0);
        // A refused set does not affect the other set of the same generation.
        EXPECT_TRUE(Jeu(F, 0, 1).bCharge()) << "the other set is whole";
        EXPECT_EQ(Jeu(F, 0, 1).nGetNombre(), 1u);
    }
}

// The next file made with a received exchange keeps the generations whose sequence is at least
// the one the exchange acknowledges, and takes the exchange's sequence and time.
TEST_F(FichierSynchroTest, NextFileFromAnExchangeDropsAcknowledgedGenerations)
{
    CXChaineW sNom;
    CFichierSynchro& A = Cree(sNom);
    // Generations 1, 2 and 3.
    for (int i = 0; i < 2; ++i)
    {
        CFichierSynchro& Suivant = Nouveau();
        auto* pEchange = new CFichierRPL(m_pComposante);
        pEchange->AjouteReference();
        const stSuiviEchange Suivi{pEchange, 0, 0, 0};
        CFichierSynchro& Source = *m_tabFichiers[m_tabFichiers.size() - 2];
        CXChaineW s;
        ASSERT_TRUE(Suivant.bCreeSuivant(D().c_str(), s, &Source, ETAT_SYNCHRO_SOURCE, &Suivi));
        pEchange->Libere();
        ASSERT_TRUE(Suivant.bAjouteGeneration());
    }
    CFichierSynchro& C = *m_tabFichiers.back();
    ASSERT_EQ(C.nGetNbGenerations(), 3);
    EXPECT_EQ(C.pGetGeneration(2)->nGetSequence(), 3);
    // The generation objects are shared between files, not copied.
    EXPECT_EQ(C.pGetGeneration(0), A.pGetGeneration(0)) << "generations are shared";

    const struct
    {
        int32_t nAcquittee;
        std::vector<int32_t> tabGardees;
    } tabCas[] = {{0, {1, 2, 3}}, {2, {2, 3}}, {3, {3}}, {9, {}}};
    for (const auto& c : tabCas)
    {
        auto* pEchange = new CFichierRPL(m_pComposante);
        pEchange->AjouteReference();
        // In the exchange state the file takes sequence 12 and time TEMPS_ESSAI + 5 from Suivi.
        const stSuiviEchange Suivi{pEchange, 12, TEMPS_ESSAI + 5, c.nAcquittee};
        CFichierSynchro& N = Nouveau();
        CXChaineW s;
        ASSERT_TRUE(N.bCreeSuivant(D().c_str(), s, &C, ETAT_SYNCHRO_ECHANGE, &Suivi));
        // N still returns the exchange after the test releases its own reference; LibereTout
        // clears it.
        EXPECT_EQ(N.pGetEchange(), pEchange);
        pEchange->Libere();
        EXPECT_EQ(N.nGetSequenceAcquittee(), 12);
        EXPECT_EQ(N.nGetTempsAcquitte(), TEMPS_ESSAI + 5);
        // The next sequence 4 and the name 003 do not depend on how many generations are dropped.
        EXPECT_EQ(N.nGetSequenceSuivante(), 4);
        EXPECT_EQ(std::u16string(s.pszGet()), u"Depot_M_003.syn");
        std::vector<int32_t> tabGardees;
        for (int32_t i = 0; i < N.nGetNbGenerations(); ++i)
            tabGardees.push_back(N.pGetGeneration(i)->nGetSequence());
        EXPECT_EQ(tabGardees, c.tabGardees);
        N.LibereTout();
        EXPECT_EQ(N.pGetEchange(), nullptr);
    }
}

// Sets saved one data file at a time: each block goes after those already in the file, and the
// header keeps its length once blocks follow it.
TEST_F(FichierSynchroTest, BlocksSavedOneAtATimeKeepEachOther)
{
    CXChaineW sNom;
    CFichierSynchro& A = Cree(sNom);
    Ajoute(Jeu(A, 0, 0), Cle(1, 7));
    // Index 0 saves only ARTICLE's set, and the later save with index 1 leaves that set's one
    // operation as it was.
    ASSERT_TRUE(A.bSauveTout(SAUVE_ECRIT, 0));
    Ajoute(Jeu(A, 0, 1), Cle(3, 4));
    ASSERT_TRUE(A.bSauveTout(SAUVE_ECRIT, 1));
    EXPECT_EQ(Jeu(A, 0, 0).nGetOperations(), 1) << "the first set was not saved again";

    // Another generation would lengthen the header over the blocks.
    ASSERT_TRUE(A.bAjouteGeneration());
    EXPECT_FALSE(A.bSauveEntete());
    VerifieErreur(ERREUR_RPL_INTERNE, u"FSA199");
    A.Ferme();

    CFichierSynchro& R = Nouveau();
    ASSERT_TRUE(R.bOuvreLecture(D().c_str(), sNom.pszGet(), 5));
    // The refused header leaves the file on disk with its one generation and both blocks.
    ASSERT_EQ(R.nGetNbGenerations(), 1);
    for (int32_t i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(Jeu(R, 0, i).bCharge());
        EXPECT_EQ(Jeu(R, 0, i).nGetNombre(), 1u);
    }
    EXPECT_NE(Jeu(R, 0, 0).pTrouve(U(Cle(1, 7))), nullptr);
    EXPECT_NE(Jeu(R, 0, 1).pTrouve(U(Cle(3, 4))), nullptr);
}

TEST_F(FichierSynchroTest, OperationsRefusedOutOfTheirState)
{
    CXChaineW sNom;
    CFichierSynchro& A = Cree(sNom);
    static const stFichierListe tabListe[] = {{u"ARTICLE", nullptr}};
    auto* pEchange = new CFichierRPL(m_pComposante);
    pEchange->AjouteReference();
    const stSuiviEchange Suivi{pEchange, 1, 0, 0};
    // Lu is never opened and Neuf is a fresh object, so each case fails on its state alone.
    CFichierSynchro& Lu = Nouveau();
    CFichierSynchro& Neuf = Nouveau();
    CXChaineW s;
    const struct
    {
        const char* pszCas;
        std::function<bool()> pfn;
        const char16_t* pszTag;
    } tabCas[] = {
        {"created twice", [&] { return A.bCreeNouveau(D().c_str(), s, 5, 0, tabListe, 1); },
         u"FSA973"},
        {"next file in state 2", [&] { return Neuf.bCreeSuivant(D().c_str(), s, &A, 2, &Suivi); },
         u"FSA110"},
        {"next file without its received exchange",
         [&] { return Neuf.bCreeSuivant(D().c_str(), s, &A, ETAT_SYNCHRO_ECHANGE, nullptr); },
         u"FSA117"},
        {"next file without the exchange made",
         [&] { return Neuf.bCreeSuivant(D().c_str(), s, &A, ETAT_SYNCHRO_SOURCE, nullptr); },
         u"FSC76"},
        {"header of a file not opened", [&] { return Lu.bSauveEntete(); }, u"FSA186"},
        {"generation of a file not opened", [&] { return Lu.bAjouteGeneration(); }, u"FSA1095"},
        {"block before the header",
         [&] {
             // A was created but its header never saved, so writing a block is refused.
             CXTamponMemoire T;
             return A.bEcritBloc(0, &T);
         },
         u"FSA1136"},
    };
    for (const auto& c : tabCas)
    {
        SCOPED_TRACE(c.pszCas);
        EXPECT_FALSE(c.pfn());
        VerifieErreur(ERREUR_RPL_INTERNE, c.pszTag);
    }
    pEchange->Libere();
}
// A subscriber's first file comes from the exchange it received: the other side, key
// descriptions of the exchange's files, and the ranges the exchange brings applied to the
// database even for identifier items outside the key.
TEST_F(FichierSynchroTest, FirstFileFromAReceivedExchange)
{
    // NUM is an item outside the key, so the description keeps only REF; the range still reaches
    // the context.
    m_Contexte.Fichier(u"ARTICLE").tabRubriques.push_back({u"NUM", 1, 8});
    std::vector<CDescriptionFichier*> tabEntrees;
    int32_t nIndex = 0;
    for (const char16_t* psz : {u"ARTICLE", u"STOCK"})
    {
        auto* p = new CDescriptionFichier(m_pComposante);
        p->AjouteReference();
        tabEntrees.push_back(p);
        ASSERT_TRUE(p->bConstruit(psz, nullptr, false, nIndex++, false, false));
        p->SetPlage(1000000000, 2000000000);
    }
    auto* pEchange = new CFichierRPL(m_pComposante);
    pEchange->AjouteReference();
    const stSuiviEchange Suivi{pEchange, 4, TEMPS_ESSAI + 9, 0};
    CFichierSynchro& F = Nouveau();
    CXChaineW sNom;
    const bool bCree = F.bCreeDepuisEchange(&Suivi, 5, 0, tabEntrees.data(), 2, D().c_str(), sNom);
    pEchange->Libere();
    // The test's references are dropped before ASSERT_TRUE(bCree), so a failed creation returns
    // without leaking them. The checks after this show F works without them.
    for (CDescriptionFichier* p : tabEntrees)
        p->Libere();
    ASSERT_TRUE(bCree);
    // Although side 0 is passed, the name carries A and the side read back is nonzero.
    EXPECT_EQ(std::u16string(sNom.pszGet()), u"Depot_A_000.syn");
    EXPECT_EQ(F.nGetEtat(), ETAT_SYNCHRO_ECHANGE);
    EXPECT_EQ(F.nGetSequenceAcquittee(), 4);
    EXPECT_EQ(F.nGetTempsAcquitte(), TEMPS_ESSAI + 9);
    EXPECT_EQ(F.nGetSequenceSuivante(), 1);
    ASSERT_EQ(F.nGetNbDescriptions(), 2);
    EXPECT_EQ(F.pGetDescription(0)->nGetNbRubriques(), 1) << "key items only";
    EXPECT_EQ(F.pGetDescription(1)->nGetIndex(), 1);
    EXPECT_EQ(F.pGetDescription(0)->nGetPlageBas(), 1000000000);
    // The range set on the descriptions, 1000000000 to 2000000000, is applied to the context's
    // ARTICLE.
    EXPECT_EQ(m_Contexte.Fichier(u"ARTICLE").nPlageBas, 1000000000);
    EXPECT_EQ(m_Contexte.Fichier(u"ARTICLE").nPlageHaut, 2000000000);
    ASSERT_TRUE(F.bAjouteGeneration());
    ASSERT_TRUE(F.bSauveTout(SAUVE_ECRIT, -1));
    F.Ferme();

    CFichierSynchro& R = Nouveau();
    ASSERT_TRUE(R.bOuvreLecture(D().c_str(), sNom.pszGet(), 5));
    EXPECT_NE(R.nGetCote(), 0);
    EXPECT_EQ(R.nGetSequenceAcquittee(), 4);
    EXPECT_EQ(R.pGetDescription(0)->nGetPlageHaut(), 2000000000);
}
} // namespace
