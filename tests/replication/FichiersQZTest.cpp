// Product files and project element files: the header's checks, the version chain and the
// element table, each read bounded by the file, with the error each failure leaves.
#include "FichiersQZ.h"

#include "common/DossierEssai.h"

#include <CEltProjetFile.h>
#include <CQZFile.h>

#include <runtime/buffers/CXTamponMemoire.h>
#include <runtime/errors/CXError.h>

#include <platform/File.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
using essai::stEnteteQZ;
using essai::stVersionElt;

// Reads one item of the error by its type. An item the error lacks, or one that holds zero, gives
// an empty text; otherwise the stored word is taken as a pointer to a zero-ended UTF-16 text.
std::u16string TexteEIT(const CXError& Erreur, int32_t nType)
{
    uintptr_t nMot = 0;
    if (!Erreur.bGetEIT(nType, &nMot) || nMot == 0)
        return {};
    return reinterpret_cast<const char16_t*>(nMot);
}

// Narrows UTF-16 text to ASCII so it can go into gtest failure messages: each unit at or above
// 0x80 becomes '?', and a null pointer gives an empty string.
std::string U8(const char16_t* psz)
{
    std::string s;
    for (; psz != nullptr && *psz != 0; ++psz)
        s += *psz < 0x80 ? static_cast<char>(*psz) : '?';
    return s;
}

// Fixture for the product-file and element-file tests: files are written with Ecrit and opened by
// the name D builds from them.
class FichiersQZTest : public FixtureFichiers
{
protected:
    // The error's first message id, its debug text and its file item.
    static void VerifieEchec(CXStream& Flux, int32_t nNiveau, uint32_t nMessage,
                             const std::u16string& sDebug, bool bFerme = true)
    {
        CXError* pErreur = Flux.pGetErreur();
        ASSERT_NE(pErreur, nullptr);
        EXPECT_EQ(pErreur->nGetNiveau(), nNiveau);
        // The loop below passes when the expected id sits at any index among the error's ids, so
        // at least one id is required first.
        ASSERT_GE(pErreur->nGetNbIdMessages(), 1);
        bool bTrouve = false;
        for (int32_t i = 0; i < pErreur->nGetNbIdMessages(); ++i)
            bTrouve = bTrouve || pErreur->nGetIdMessage(i) == nMessage;
        EXPECT_TRUE(bTrouve) << "message " << nMessage;
        // The debug text only has to contain sDebug, so an empty sDebug leaves that text
        // unchecked.
        EXPECT_NE(std::u16string(pErreur->pszGetInfoDebug()).find(sDebug), std::u16string::npos)
            << U8(pErreur->pszGetInfoDebug());
        // bFerme is false for failures after a good opening, such as an element read, where the
        // stream must stay open.
        EXPECT_EQ(Flux.bEstOuvert(), !bFerme) << "closed by a failed opening only";
        // The error's file item must name the path of this very stream.
        EXPECT_EQ(TexteEIT(*pErreur, EIT_SRCFILE), std::u16string(Flux.pszGetChemin()));
    }
    bool bOuvre(CQZFile& F, const char* pszNom)
    {
        // Read-only, shared read, existing files only; the 0 is the version a creation would
        // write, which OPEN_EXISTING never does.
        return F.bOuvreQZ(D(pszNom).c_str(), 0, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    }
};

TEST_F(FichiersQZTest, HeadersAreCheckedInTurn)
{
    struct stCas
    {
        const char* pszNom;
        std::string sContenu;
        uint32_t nTypeDemande;
        uint32_t nMessage; // 0: opens
        const char16_t* pszDebug;
    };
    stEnteteQZ Autre;
    Autre.sSignature = std::string("QRW\0", 4);
    stEnteteQZ Court;
    Court.nTaille = 18;
    stEnteteQZ Long;
    Long.nTaille = 40;
    // Each case rewrites file f. Requested type 0 accepts any type in the header. For "other
    // type", 0x140002 and 0x140001 appear in decimal as 1310722 and 1310721. "header past the end"
    // claims 40 bytes but keeps 30, and "cut header" stops at 19 bytes, which is reported as the
    // size read.
    const stCas tabCas[] = {
        {"good", essai::EnteteQZ() + "data", 0x140001, 0, u""},
        {"any type", essai::EnteteQZ() + "data", 0, 0, u""},
        {"other signature", essai::EnteteQZ(Autre), 0x140001, 28555,
         u"Signature gérée=<5657169>, signature lue=<5722705>"},
        {"empty", "", 0x140001, 28555, u"signature lue=<3452816845>"},
        {"other type", essai::EnteteQZ(), 0x140002, 28259,
         u"Type demandé=<1310722>, type lu=<1310721>"},
        {"header below 20", essai::EnteteQZ(Court), 0x140001, 28011,
         u"Taille entête attendue=<20>, Taille entête lue=<18>"},
        {"header past the end", essai::EnteteQZ(Long).substr(0, 30), 0x140001, 28011,
         u"Taille entête lue=<40>"},
        {"cut header", essai::EnteteQZ().substr(0, 19), 0x140001, 28011, u"Taille entête lue=<19>"},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszNom);
        Ecrit("f", Cas.sContenu);
        CQZFile F(Cas.nTypeDemande);
        const bool bOuvert = bOuvre(F, "\\f");
        EXPECT_EQ(bOuvert, Cas.nMessage == 0);
        if (bOuvert)
        {
            // After a good opening the position is 20, just past the header.
            EXPECT_EQ(F.nGetType(), 0x140001u);
            EXPECT_EQ(F.nGetLangue(), 1036);
            EXPECT_EQ(F.nGetPosition(), 20u);
        }
        else
        {
            VerifieEchec(F, NIVEAU_ERREUR_GRAVE, Cas.nMessage, Cas.pszDebug);
        }
        // Closed after every case, failed or not, so the next case can write f again.
        F.bFerme();
    }
}

TEST_F(FichiersQZTest, ContentStartsBehindALongerHeader)
{
    stEnteteQZ E;
    E.nTaille = 24;
    // A size of 24 makes EnteteQZ append 4 filler bytes, so reading "xyz" shows the reader skips
    // the header by its size field.
    Ecrit("f", essai::EnteteQZ(E) + "xyz");
    CQZFile F(0x140001);
    ASSERT_TRUE(bOuvre(F, "\\f"));
    char sLu[3];
    uint32_t nLus = 0;
    ASSERT_TRUE(F.bLit(sLu, 3, &nLus));
    EXPECT_EQ(std::string(sLu, nLus), "xyz");
}

TEST_F(FichiersQZTest, CreatingWritesTheHeaderAndAnExistingFileKeepsIts)
{
    {
        CQZFile F(0x140002);
        // OPEN_ALWAYS on a missing file creates it and writes a 20-byte header carrying version 7.
        ASSERT_TRUE(
            F.bOuvreQZ(D("\\n").c_str(), 7, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS, 0));
        EXPECT_EQ(F.nGetPosition(), 20u);
    }
    const std::string sEntete = Lit("n");
    ASSERT_EQ(sEntete.size(), 20u);
    // Signature, size 20 (0x14) and type 0x140002, each in little-endian order.
    EXPECT_EQ(sEntete.substr(0, 12), std::string("QRV\0\x14\0\0\0\x02\0\x14\0", 12));
    EXPECT_EQ(static_cast<uint8_t>(sEntete[14]), 14);
    EXPECT_EQ(static_cast<uint8_t>(sEntete[15]), 6);
    EXPECT_EQ(sEntete[16], 7);
    // French user: 1036 in bytes 18 and 19.
    EXPECT_EQ(static_cast<uint8_t>(sEntete[18]), 0x0C);
    // 0x040C is 1036, stored low byte first.
    EXPECT_EQ(static_cast<uint8_t>(sEntete[19]), 0x04);

    CQZFile G(0x140002);
    // The file exists now, so version 9 is not written and the 7 already there is read back.
    ASSERT_TRUE(G.bOuvreQZ(D("\\n").c_str(), 9, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS, 0));
    EXPECT_EQ(G.nGetVersion(), 7) << "read, not written again";
}

TEST_F(FichiersQZTest, ProductNames)
{
    EXPECT_EQ(U8(CQZFile::pszNomProduit(6)), "Orvane Mobile");
    EXPECT_EQ(U8(CQZFile::pszNomProduit(30)), "Marivo");
    // Product 7 has no name and gives null rather than an empty text.
    EXPECT_EQ(CQZFile::pszNomProduit(7), nullptr);
}

class EltProjetTest : public FichiersQZTest
{
protected:
    // A block with the given version and elements, no name table and the default oldest version.
    static stVersionElt Version(uint32_t nVersion, std::vector<std::string> tabElements)
    {
        stVersionElt V;
        V.nVersion = nVersion;
        V.tabElements = std::move(tabElements);
        return V;
    }
    // Reads element n into a memory buffer; "<failed>" marks a read that returned false.
    std::string Element(CEltProjetFile& F, uint32_t n)
    {
        CXTamponMemoire T;
        if (!F.bLitElement(n, &T))
            return "<failed>";
        return std::string(reinterpret_cast<const char*>(T.pGetDonnees()),
                           static_cast<size_t>(T.nGetTaille()));
    }
};

TEST_F(EltProjetTest, VersionsAreNumberedFromTheEndOfTheChain)
{
    // Blocks are written newest first, yet they are numbered from the oldest: oldest 1, middle 2,
    // newest 3.
    Ecrit("f", essai::FichierElt({Version(0x00090000, {"newest", "n1"}),
                                  Version(0x00030001, {"middle", "m1"}),
                                  Version(0x00020000, {"oldest", "o1"})}));
    struct stCas
    {
        uint32_t nDemandee;
        const char* pszElement0;
    };
    for (const stCas& Cas :
         {stCas{0, "newest"}, stCas{3, "newest"}, stCas{2, "middle"}, stCas{1, "oldest"}})
    {
        SCOPED_TRACE(Cas.nDemandee);
        CEltProjetFile F(0x140001);
        F.SetVersionDemandee(Cas.nDemandee);
        ASSERT_TRUE(bOuvre(F, "\\f"));
        // Requesting 0 means the newest, reported as 3.
        EXPECT_EQ(F.nGetVersionDemandee(), Cas.nDemandee == 0 ? 3u : Cas.nDemandee);
        EXPECT_EQ(F.nGetNombreElements(), 2u);
        EXPECT_EQ(Element(F, 0), Cas.pszElement0);
    }
    CEltProjetFile F(0x140001);
    F.SetVersionDemandee(4);
    EXPECT_FALSE(bOuvre(F, "\\f"));
    // Requesting past the chain's three blocks fails at level NIVEAU_ERREUR and closes the file.
    VerifieEchec(F, NIVEAU_ERREUR, 28428, u"Version demandée=<4>, version max=<3>");
}

TEST_F(EltProjetTest, ElementsFollowOneAnotherAfterTheDataStart)
{
    stVersionElt V = Version(0x00090000, {std::string(10, 'a'), std::string(25, 'b')});
    // The 300-character name is cut to 261 bytes by BlocElt. The single byte \xE8 must come back
    // as è through code page 1252.
    V.tabNoms = {"Premi\xE8re", std::string(300, 'n')};
    Ecrit("f", essai::FichierElt({V}));
    CEltProjetFile F(0x140001);
    ASSERT_TRUE(bOuvre(F, "\\f"));
    EXPECT_EQ(F.nGetTailleElement(1), 25u);
    // The elements lie back to back, so element 1 starts 10 bytes after the data start, just
    // behind element 0.
    EXPECT_EQ(F.nGetPositionElement(1), F.nGetDebutDonnees() + 10);
    EXPECT_EQ(Element(F, 1), std::string(25, 'b'));
    EXPECT_EQ(std::string(F.pszGetTexteVersion()), "14.0.1");
    ASSERT_EQ(F.nGetNombreNoms(), 2u);
    EXPECT_EQ(std::u16string(F.pGetNom(0)->szNom), u"Première") << "code page 1252";
    EXPECT_EQ(std::u16string(F.pGetNom(1)->szNom).size(), 261u) << "ends at 261 characters";

    EXPECT_EQ(Element(F, 2), "<failed>");
    // Index 2 is past the count of two; the error is raised while the file stays open.
    VerifieEchec(F, NIVEAU_ERREUR, 28239, u"", false);
    EXPECT_TRUE(F.bEstOuvert()) << "a failed element read leaves the file open";

    // Destroyed through the stream's deleter, an open file gives back its tables.
    auto* pAutre = new CEltProjetFile(0x140001);
    ASSERT_TRUE(bOuvre(*pAutre, "\\f"));
    static_cast<CXStream*>(pAutre)->Detruit(1);
}

TEST_F(EltProjetTest, MajorOneTakesTheTableAt32AndMajorZeroIsRefused)
{
    Ecrit("one", essai::FichierElt({Version(0x00010000, {"abc"})}));
    CEltProjetFile F(0x140001);
    ASSERT_TRUE(bOuvre(F, "\\one"));
    // For major version 1, BlocElt writes 999 as the table position, yet the table is found at 32
    // past the block start, the length of the short head.
    EXPECT_EQ(F.nGetPositionTable(), F.nGetDebutBloc() + 32);
    EXPECT_EQ(Element(F, 0), "abc");

    Ecrit("zero", essai::FichierElt({Version(0x00000005, {"abc"})}));
    CEltProjetFile G(0x140001);
    EXPECT_FALSE(bOuvre(G, "\\zero"));
    VerifieEchec(G, NIVEAU_ERREUR, 28238,
                 u"Version entete majeure attendu=<9>, Version entete majeure lu=<0>");
    // For major version 0 the refusal's id must be the first one, not just any of them.
    EXPECT_EQ(G.pGetErreur()->nGetIdMessage(0), 28238u);

    stVersionElt Recent = Version(0x000A0000, {"abc"});
    Recent.nPlusAncien = 0x000A0000;
    Ecrit("newer", essai::FichierElt({Recent}));
    CEltProjetFile H(0x140001);
    EXPECT_FALSE(bOuvre(H, "\\newer"));
    // 0x000A0000 is 655360; with the oldest version also 10, the file is refused.
    VerifieEchec(H, NIVEAU_ERREUR, 28901, u"Version entete majeure lu=<655360>");
}

TEST_F(EltProjetTest, DamagedFilesFailBeforeAnythingIsAllocatedOrReadPastTheEnd)
{
    const std::string sBon = essai::FichierElt({Version(0x00090000, {"abcdef", "ghij"})});
    auto Modifie = [&](size_t nPosition, uint64_t nValeur, int nOctets) {
        std::string s = sBon;
        std::string sValeur;
        essai::AjouteLE(sValeur, nValeur, nOctets);
        s.replace(nPosition, static_cast<size_t>(nOctets), sValeur);
        return s;
    };
    // The block starts at 24: distance at 24, table position at 40, table count at 24 + 57.
    struct stCas
    {
        const char* pszNom;
        std::string sContenu;
        uint32_t nMessage;
    };
    // Layout of sBon: header 20 bytes, integer 4, so the block starts at 24. The distance is at
    // 24, the data size at 32, the version at 36, the table position at 40 and the names at 48.
    // The 25 extended bytes end the head at 81, which is 24 + 57. The count takes 4 bytes; then
    // each element has a flag byte and a 4-byte size. "cut table" keeps 87 bytes: the count,
    // element 0's flag and one byte of its size.
    const stCas tabCas[] = {
        {"no integer after the header", sBon.substr(0, 22), 28010},
        {"chain cut", sBon.substr(0, 28), 28240},
        {"distance backwards", Modifie(24, 0xFFFFFFFFFFFFFFF0ull, 8), 28240},
        {"distance below a word", Modifie(24, 4, 8), 28240},
        {"distance past the end", Modifie(24, 1u << 20, 8), 28240},
        {"table position past the end", Modifie(40, 1ull << 40, 8), 28238},
        {"huge element count", Modifie(24 + 57, 0xFFFFFFFFu, 4), 28238},
        {"cut table", sBon.substr(0, 24 + 57 + 6), 28238},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszNom);
        Ecrit("f", Cas.sContenu);
        CEltProjetFile F(0x140001);
        EXPECT_FALSE(bOuvre(F, "\\f"));
        // Every damaged file must fail at level NIVEAU_ERREUR and end closed.
        VerifieEchec(F, NIVEAU_ERREUR, Cas.nMessage, u"");
    }

    // An element whose size reaches past the end is refused without reading.
    Ecrit("f", Modifie(24 + 57 + 4 + 5 + 1, 1000, 4));
    CEltProjetFile F(0x140001);
    ASSERT_TRUE(bOuvre(F, "\\f"));
    // Element 0 lies before the bad size and still reads.
    EXPECT_EQ(Element(F, 0), "abcdef");
    EXPECT_EQ(Element(F, 1), "<failed>");
}

TEST_F(EltProjetTest, TheElementCountSetBeforeOrAfterOpeningBoundsTheTable)
{
    Ecrit("f", essai::FichierElt({Version(0x00090000, {"abc", "de"})}));
    CEltProjetFile F(0x140001);
    // A count set before opening is replaced by the table's count of 2.
    ASSERT_TRUE(F.bSetNombreElements(5));
    ASSERT_TRUE(bOuvre(F, "\\f"));
    EXPECT_EQ(F.nGetNombreElements(), 2u) << "the table's count replaces the one set";
    ASSERT_TRUE(F.bSetNombreElements(1));
    EXPECT_EQ(Element(F, 0), "abc");
    // Shrinking the count to 1 after opening cuts element 1 off.
    EXPECT_EQ(Element(F, 1), "<failed>");
    ASSERT_TRUE(F.bSetNombreElements(3));
    EXPECT_EQ(F.nGetTailleElement(2), 0u) << "new entries are empty";
    EXPECT_TRUE(F.bFerme());
    // After closing, no element can be read.
    EXPECT_EQ(Element(F, 0), "<failed>");
}
} // namespace
