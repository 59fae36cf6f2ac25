// The stream holder, and every read and write of copies, appends, moves and replaces failed in
// turn: nothing is lost, and each failure is reported.
#include "FixtureFichiers.h"

#include <common/Pannes.h>
#include <runtime/files/CXStream.h>
#include <runtime/files/Fichiers.h>

#include <platform/Error.h>
#include <platform/File.h>

#include <string>

namespace fs = std::filesystem;

namespace
{
class CXStreamTest : public FixtureFichiers
{
};

// A holder built empty answers with null path and error, not open, access 0, size -1, and its
// close returns false. A stream handed in gains one reference for as long as the holder keeps it
// and loses it at the close; a stream the holder made itself stays held after the close.
TEST_F(CXStreamTest, AStreamHandedInIsGivenUpAtCloseOneMadeIsKept)
{
    Ecrit("f", "abc");
    CXStream vide;
    EXPECT_EQ(vide.pszGetChemin(), nullptr);
    EXPECT_EQ(vide.pGetErreur(), nullptr);
    EXPECT_FALSE(vide.bEstOuvert());
    EXPECT_EQ(vide.nGetAcces(), 0u);
    EXPECT_FALSE(vide.bFerme());
    EXPECT_EQ(vide.nGetTaille(), -1);

    // The test takes its own reference first, so the count reads 1 before the holder adds its own
    // and 2 while the holder keeps it.
    auto* pFlux = new IXStream;
    pFlux->AjouteReference();
    {
        CXStream porteur(pFlux);
        EXPECT_EQ(pFlux->nGetCompteur(), 2);
        EXPECT_EQ(porteur.pGetFluxAttache(), pFlux);
        ASSERT_TRUE(porteur.bOuvre(D("\\f").c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0, nullptr));
        EXPECT_TRUE(pFlux->bEstOuvert());
        ASSERT_TRUE(porteur.bFerme());
        EXPECT_EQ(pFlux->nGetCompteur(), 1) << "released at the close";
        EXPECT_EQ(porteur.pGetFluxAttache(), nullptr);
    }
    // Leaving the scope after the close releases nothing more, so the test's own reference is
    // still the only one and its Libere drops the last.
    EXPECT_EQ(pFlux->nGetCompteur(), 1);
    pFlux->Libere();

    CXStream fait;
    ASSERT_TRUE(fait.bOuvre(D("\\f").c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0, nullptr));
    // The error object is fetched before the close so that its pointer can be compared after it.
    CXError* pErreur = fait.pGetErreur();
    ASSERT_TRUE(fait.bFerme());
    EXPECT_EQ(fait.pGetErreur(), pErreur) << "a stream the holder made stays held";
    EXPECT_EQ(fait.pGetFluxAttache(), nullptr);
    // Eight characters hold both "un" and "2" with their terminators; bCoupe receives whether a
    // line was cut.
    char16_t sz[8];
    int32_t bCoupe = 0;
    ASSERT_TRUE(fait.bOuvre(D("\\lignes").c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                            0, nullptr));
    ASSERT_TRUE(fait.bEcritLigne(u"un"));
    // The format writes "2" with its own line end, so the next line read gives "2" with no end
    // mark left over.
    ASSERT_TRUE(fait.bEcritFormat(u"%d\r\n", 2));
    ASSERT_TRUE(fait.bSeek(0, FILE_BEGIN));
    ASSERT_TRUE(fait.bLitLigne(sz, 8, &bCoupe));
    EXPECT_EQ(std::u16string(sz), u"un");
    ASSERT_TRUE(fait.bLitLigneW(sz, 8, &bCoupe));
    EXPECT_EQ(std::u16string(sz), u"2");

    CXStream copie;
    // Setting the error name succeeds on a holder that has nothing open yet.
    ASSERT_TRUE(copie.bSetNomErreur(u"copie")) << "makes its stream first";
    ASSERT_TRUE(copie.bOuvre(D("\\copie").c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(fait.bSeek(0, FILE_BEGIN));
    // A count of -1 copies up to the end of the source, from the position the seek just set back
    // to 0.
    ASSERT_TRUE(fait.bCopieVers(&copie, -1));
    copie.bFerme();
    EXPECT_EQ(Lit("copie"), Lit("lignes"));
    EXPECT_FALSE(fait.bCopieVers(nullptr, -1));
}

// An error object of the body's own, given back when the body ends.
struct stErreur
{
    // The constructor takes the only reference and the destructor gives it back, so each run of
    // the body gets a fresh error object.
    stErreur() : p(new CXError) { p->AjouteReference(); }
    ~stErreur() { p->Libere(); }
    CXError* p;
};

TEST_F(CXStreamTest, EveryReadAndWriteOfCopiesAndReplacesFailsWithoutLosingData)
{
    // Several copy blocks, so that reads and writes in the middle fail too.
    std::string sGros;
    // 150000 bytes cycling through 23 letters: i = 0 gives 'a', i = 22 gives 'w', i = 23 gives 'a'
    // again.
    for (int i = 0; i < 150000; ++i)
        sGros += static_cast<char>('a' + i % 23);
    // Each run rewrites the three files first, so every run starts from the same contents; the
    // body answers true only when all four steps succeeded.
    auto corps = [&]() {
        Ecrit("source", sGros);
        Ecrit("cible", "ancien");
        Ecrit("ajout", "debut");
        stErreur e;
        const bool bCopie = bCopieFichier(D("\\cible").c_str(), D("\\source").c_str(), e.p);
        EXPECT_EQ(Lit("cible"), bCopie ? sGros : "ancien") << "the destination is whole";
        if (!bCopie)
            VerifieEchec(*e.p, e.p->nGetErreurSysteme(), 28125, D("\\source"), D("\\cible"));

        // With no error object, a failed append must leave "debut" followed by a leading part of
        // the source, never less than "debut".
        const bool bAjout = bAjouteFichier(D("\\ajout").c_str(), D("\\source").c_str());
        const std::string sAjout = Lit("ajout");
        if (bAjout)
            EXPECT_EQ(sAjout, "debut" + sGros);
        else
            EXPECT_EQ(sAjout, ("debut" + sGros).substr(0, sAjout.size())) << "nothing lost";

        IXStream* pSource = new IXStream;
        IXStream* pExtrait = new IXStream;
        pSource->AjouteReference();
        pExtrait->AjouteReference();
        // The && skips the extract when the open fails; the extract asks for 70000 bytes from
        // offset 100.
        bool bFlux =
            pSource->bOuvre(D("\\source").c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0, nullptr) &&
            pSource->bExtraitVersFichier(D("\\extrait").c_str(), 100, 70000);
        EXPECT_EQ(fs::exists(N("extrait")), bFlux) << "a failed extract leaves no file";
        if (bFlux)
            EXPECT_EQ(Lit("extrait"), sGros.substr(100, 70000));
        else
            EXPECT_EQ(pSource->pGetErreur()->nGetNiveau(), NIVEAU_ERREUR_GRAVE);
        fs::remove(N("extrait"));
        pSource->Libere();
        pExtrait->Libere();

        // The replace must succeed under every read or write failure and leaves the destination
        // holding the source's bytes.
        const bool bRemplace = bRemplaceFichier(D("\\cible").c_str(), D("\\source").c_str(), e.p);
        EXPECT_TRUE(bRemplace) << "a move reads and writes nothing";
        EXPECT_EQ(Lit("cible"), sGros);
        // rfind with position 0 checks only for a prefix, so any name starting with ".copie" fails
        // the test.
        for (const auto& entree : fs::directory_iterator(m_dossier))
            EXPECT_EQ(entree.path().filename().string().rfind(".copie", 0), std::string::npos)
                << "a copy leaves nothing beside";
        return bCopie && bAjout && bFlux && bRemplace;
    };
    // Each walk's answer must exceed 4, once for read failures and once for write failures.
    EXPECT_GT(ParcoursPannes(PANNE_LECTURE, corps), 4);
    EXPECT_GT(ParcoursPannes(PANNE_ECRITURE, corps), 4);
}

// A read of the source failing after a first block was appended: the destination is cut back to
// what it held, not left with part of the source.
TEST_F(CXStreamTest, AFailedAppendIsRolledBack)
{
    std::string sGros;
    for (int i = 0; i < 150000; ++i)
        sGros += static_cast<char>('a' + i % 23);
    Ecrit("source", sGros);
    // Steps 1 to 3 choose which read fails, and PANNE_UNE_FOIS limits it to one failure, so later
    // reads go through.
    for (long nEtape = 1; nEtape <= 3; ++nEtape)
    {
        SCOPED_TRACE(nEtape);
        Ecrit("ajout", "debut");
        CGardePanne Garde(PANNE_LECTURE, nEtape, PANNE_UNE_FOIS);
        EXPECT_FALSE(bAjouteFichier(D("\\ajout").c_str(), D("\\source").c_str()));
        // nDesarme must answer 1 at each step.
        EXPECT_EQ(Garde.nDesarme(), 1u);
        // Even when a later read fails after earlier blocks were appended, the destination is back
        // to "debut".
        EXPECT_EQ(Lit("ajout"), "debut");
    }
}
} // namespace
