// The file stream: opening, reads and writes with and without count places, sizes, line readers,
// copies and ranges, each failure in the stream's error object.
#include "FixtureFichiers.h"

#include <common/Pannes.h>

#include <runtime/files/DateHeureFichier.h>
#include <runtime/files/IXStream.h>
#include <runtime/strings/CXChaineW.h>

#include <platform/Error.h>
#include <platform/File.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A stream holding its one reference for the test's duration.
struct stFlux
{
    // The constructor takes the one reference that the destructor's Libere gives back, so each
    // test's stream lives exactly as long as its stFlux.
    stFlux() : p(new IXStream) { p->AjouteReference(); }
    ~stFlux() { p->Libere(); }
    IXStream* operator->() const { return p; }
    IXStream* p;
};

class IXStreamTest : public FixtureFichiers
{
protected:
    // Opens the name through the fixture's D path, sharing reading only; success is any nonzero
    // answer from bOuvre.
    bool Ouvre(stFlux& f, const char* pszNom, uint32_t nCreation,
               uint32_t nAcces = GENERIC_READ | GENERIC_WRITE, int32_t* pbCree = nullptr)
    {
        return f->bOuvre(D(pszNom).c_str(), nAcces, FILE_SHARE_READ, nCreation, 0, pbCree) != 0;
    }
};

TEST_F(IXStreamTest, OpeningCreatesOrRefusesByCreationMode)
{
    stFlux f;
    // Starts at 7 so the test sees that the open writes the flag itself: 1 when it created the
    // file, 0 when it found one.
    int32_t bCree = 7;
    ASSERT_TRUE(Ouvre(f, "\\nouveau", OPEN_ALWAYS, GENERIC_READ | GENERIC_WRITE, &bCree));
    EXPECT_EQ(bCree, 1);
    EXPECT_EQ(f->nGetAcces(), GENERIC_READ | GENERIC_WRITE);
    EXPECT_EQ(std::u16string(f->pszGetChemin()), D("\\nouveau"));
    ASSERT_TRUE(f->bFerme());
    EXPECT_EQ(f->nGetAcces(), 0u);
    EXPECT_TRUE(f->bFerme()) << "closing a closed stream changes nothing";
    // Clears the thread error so that ERROR_ALREADY_EXISTS below can only come from this open.
    SetLastError(0);
    // The upper-case name finds the file created above, so bCree comes back 0.
    ASSERT_TRUE(Ouvre(f, "\\NOUVEAU", OPEN_ALWAYS, GENERIC_READ, &bCree));
    EXPECT_EQ(bCree, 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // CREATE_ALWAYS over an existing file still reports a creation.
    ASSERT_TRUE(Ouvre(f, "\\nouveau", CREATE_ALWAYS, GENERIC_WRITE, &bCree));
    EXPECT_EQ(bCree, 1);
    f->bFerme();

    struct stCas
    {
        const char* pszNom;
        uint32_t nCreation;
        uint32_t nIdMessage;
        int32_t nSysteme;
    };
    // Each case gives a name, a creation mode, the first message id expected (0 for none) and the
    // system code; a missing folder yields 28140 under CREATE_ALWAYS but 28002 under OPEN_ALWAYS.
    const stCas aCas[] = {
        {"\\absent", OPEN_EXISTING, 28139, ERROR_FILE_NOT_FOUND},
        {"\\manque\\x", CREATE_ALWAYS, 28140, ERROR_PATH_NOT_FOUND},
        {"\\manque\\x", OPEN_ALWAYS, 28002, ERROR_PATH_NOT_FOUND},
        {"\\nouveau", CREATE_NEW, 0, ERROR_FILE_EXISTS},
    };
    for (const stCas& cas : aCas)
    {
        SCOPED_TRACE(cas.pszNom);
        EXPECT_FALSE(Ouvre(f, cas.pszNom, cas.nCreation));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(cas.nSysteme)) << "the open's own error";
        VerifieEchec(*f->pGetErreur(), cas.nSysteme, cas.nIdMessage, D(cas.pszNom));
        // Every failed open leaves a debug text with the stream's handle, even though no handle
        // was opened.
        EXPECT_NE(std::u16string(f->pGetErreur()->pszGetInfoDebug()).find(u"##(IXStream)-Handle="),
                  std::u16string::npos);
        EXPECT_FALSE(f->bEstOuvert());
    }
    // A display name replaces the path in the source item; passing null brings the path back.
    ASSERT_TRUE(f->bSetNomErreur(u"nom affiché"));
    EXPECT_FALSE(Ouvre(f, "\\absent", OPEN_EXISTING));
    EXPECT_EQ(TexteEIT(*f->pGetErreur(), EIT_SRCFILE), u"nom affiché");
    ASSERT_TRUE(f->bSetNomErreur(nullptr));
    EXPECT_FALSE(Ouvre(f, "\\absent", OPEN_EXISTING));
    EXPECT_EQ(TexteEIT(*f->pGetErreur(), EIT_SRCFILE), D("\\absent"));
    ASSERT_TRUE(Ouvre(f, "\\nouveau", OPEN_EXISTING));
    // A successful call resets the level left by the failures just before.
    EXPECT_EQ(f->pGetErreur()->nGetNiveau(), NIVEAU_AUCUNE_ERREUR) << "cleared by the next call";
}

TEST_F(IXStreamTest, AShortReadFailsOnlyWithoutACountPlace)
{
    // With 140 bytes in the file, a read placed at byte 100 finds only 40: nLus is 40 and the
    // position ends at 100 + 40 = 140.
    Ecrit("donnees", std::string(140, 'x'));
    stFlux f;
    ASSERT_TRUE(Ouvre(f, "\\donnees", OPEN_EXISTING, GENERIC_READ));
    char ac[100];
    uint32_t nLus = 0;
    ASSERT_TRUE(f->bLitA(100, ac, 100, &nLus));
    EXPECT_EQ(nLus, 40u);
    EXPECT_EQ(f->nGetPosition(), 140u);

    // The same short read without a count place fails with system code 0 and message 28003, and
    // the debug text records the exact-read flag and both counts.
    EXPECT_FALSE(f->bLitA(100, ac, 100, nullptr));
    // A reference to the stream's own error object: each later failure overwrites it, so each
    // check sees only the latest call.
    const CXError& e = *f->pGetErreur();
    VerifieEchec(e, 0, 28003, D("\\donnees"));
    const std::u16string sDebug = e.pszGetInfoDebug();
    EXPECT_NE(sDebug.find(u"##(IXStream)-bExact=<1>##"), std::u16string::npos);
    EXPECT_NE(sDebug.find(u"##(IXStream)-A lire=<100>, lu=<40>##"), std::u16string::npos);

    EXPECT_FALSE(f->bEcrit("x", 1, nullptr)) << "read-only access";
    VerifieEchec(e, ERROR_ACCESS_DENIED, 28008, D("\\donnees"));
    EXPECT_FALSE(f->bSeek(-1, FILE_BEGIN));
    VerifieEchec(e, ERROR_NEGATIVE_SEEK, 28005, D("\\donnees"));
    EXPECT_EQ(f->nGetPosition(), 140u) << "a failed seek keeps the position";
}

TEST_F(IXStreamTest, SizesGrowAndShrinkWithoutMovingThePosition)
{
    stFlux f;
    ASSERT_TRUE(Ouvre(f, "\\taille", CREATE_ALWAYS));
    ASSERT_TRUE(f->bEcrit("0123456789", 10, nullptr));
    ASSERT_TRUE(f->bSeek(3, FILE_BEGIN));
    EXPECT_EQ(f->nGetTaille(), 10);
    EXPECT_EQ(f->nGetPosition(), 3u);
    // Origin 2 is refused. With origin 1 the value is taken from the current size rather than from
    // position 3: 10 − 2 = 8.
    EXPECT_FALSE(f->bSetTaille(4, 2));
    EXPECT_EQ(f->nGetTaille(), 10) << "origin 2 changes nothing";
    ASSERT_TRUE(f->bSetTaille(static_cast<uint64_t>(-2), 1));
    EXPECT_EQ(f->nGetTaille(), 8);
    // Growing adds to the size, 8 + 4 = 12; growing by 0 keeps 12, which nSeekFin also reports.
    ASSERT_TRUE(f->bAgrandit(4));
    EXPECT_EQ(f->nGetTaille(), 12);
    ASSERT_TRUE(f->bAgrandit(0));
    EXPECT_EQ(f->nSeekFin(), 12);
    // bReserve sets the size outright, here shrinking 12 to 5; with 0 it answers false yet leaves
    // the size at 0.
    ASSERT_TRUE(f->bReserve(5));
    EXPECT_EQ(f->nGetTaille(), 5);
    EXPECT_FALSE(f->bReserve(0));
    EXPECT_EQ(f->nGetTaille(), 0);
    ASSERT_TRUE(f->bFlush());
    EXPECT_TRUE(f->bVerrouille(0, 10));
    EXPECT_TRUE(f->bDeverrouille(0, 10));
    f->bFerme();
    // After closing, the size is −1 and the error carries ERROR_INVALID_HANDLE with the same
    // message id 28005 as the negative seek.
    EXPECT_EQ(f->nGetTaille(), -1);
    VerifieEchec(*f->pGetErreur(), ERROR_INVALID_HANDLE, 28005, D("\\taille"));
}

TEST_F(IXStreamTest, FormattedWritesAreWideTextCutAt1025Characters)
{
    stFlux f;
    ASSERT_TRUE(Ouvre(f, "\\texte", CREATE_ALWAYS));
    // Each call writes wide text; the second call's 2000 characters are cut to 1025, and the file
    // holds exactly the bytes Octets gives for that text.
    ASSERT_TRUE(f->bEcritFormat(u"%d-%s|", 42, u"été"));
    const std::u16string sLong(2000, u'a');
    ASSERT_TRUE(f->bEcritFormat(u"%s", sLong.c_str()));
    f->bFerme();
    EXPECT_EQ(Lit("texte"), Octets(u"42-été|" + sLong.substr(0, 1025)));
}

// Every line a file gives, as "text" or "text/cut", and "end" for the false answer.
std::vector<std::u16string> Lignes(IXStream* p, uint32_t nCapacite, uint32_t nOptions)
{
    // At most 100 lines are collected, so a reader that never answers false still ends the loop; a
    // line that filled the buffer gets "/cut".
    std::vector<std::u16string> tab;
    std::vector<char16_t> tampon(nCapacite);
    for (int i = 0; i < 100; ++i)
    {
        int32_t bCoupe = 0;
        if (!p->bLitLigne(tampon.data(), nCapacite, &bCoupe, nOptions))
        {
            tab.emplace_back(u"end");
            return tab;
        }
        tab.push_back(std::u16string(tampon.data()) + (bCoupe ? u"/cut" : u""));
    }
    return tab;
}

TEST_F(IXStreamTest, LinesEndAtCRLFAndLoneCROrLFUnlessOnlyCRLFIsAsked)
{
    const std::u16string s79(79, u'x');
    struct stCas
    {
        std::u16string sContenu;
        uint32_t nCapacite;
        uint32_t nOptions;
        std::vector<std::u16string> tabLignes;
    };
    // With capacity 4 a line holds 3 characters plus the terminator: "abcdef" comes back as
    // "abc/cut" then "def", while "abc" fits and is not cut.
    const std::vector<stCas> tabCas = {
        {u"ab\r\ncd", 50, 0, {u"ab", u"cd", u"end"}},
        {u"a\rb\nc\r\n\r\nd\n", 50, 0, {u"a", u"b", u"c", u"", u"d", u"end"}},
        {u"a\rb\nc\r\nd", 50, LIGNE_CRLF_SEULEMENT, {u"a\rb\nc", u"d", u"end"}},
        {u"", 50, 0, {u"end"}},
        {u"abcdef\r\n", 4, 0, {u"abc/cut", u"def", u"end"}},
        {u"abc\r\n", 4, 0, {u"abc", u"end"}},
        // The CR is the chunk's last character and its LF the next chunk's first.
        {s79 + u"\r\nz", 200, 0, {s79, u"z", u"end"}},
        {s79 + u"\r\nz", 200, LIGNE_CRLF_SEULEMENT, {s79, u"z", u"end"}},
        {s79 + u"\rz", 200, LIGNE_CRLF_SEULEMENT, {s79 + u"\rz", u"end"}},
        {s79 + u"\rz", 200, 0, {s79, u"z", u"end"}},
    };
    for (const stCas& cas : tabCas)
    {
        SCOPED_TRACE(std::to_string(cas.sContenu.size()) + " characters, options " +
                     std::to_string(cas.nOptions));
        Ecrit("lignes", Octets(cas.sContenu));
        stFlux f;
        ASSERT_TRUE(Ouvre(f, "\\lignes", OPEN_EXISTING, GENERIC_READ));
        EXPECT_EQ(Lignes(f.p, cas.nCapacite, cas.nOptions), cas.tabLignes);
    }

    // A line of 200 characters read 49 at a time: the next read starts at character 50.
    std::u16string s200;
    // The letters cycle A to Z, so each offset shows where a read resumed.
    for (int i = 0; i < 200; ++i)
        s200 += static_cast<char16_t>(u'A' + i % 26);
    Ecrit("long", Octets(s200));
    stFlux f;
    ASSERT_TRUE(Ouvre(f, "\\long", OPEN_EXISTING, GENERIC_READ));
    char16_t sz[50];
    int32_t bCoupe = 0;
    ASSERT_TRUE(f->bLitLigneW(sz, 50, &bCoupe, 0));
    EXPECT_EQ(std::u16string(sz), s200.substr(0, 49));
    // The 49 characters filled the 50-place buffer, so the line is marked cut and the next read
    // continues from character 49.
    EXPECT_EQ(bCoupe, 1);
    ASSERT_TRUE(f->bLitLigne(sz, 50, &bCoupe, 0));
    EXPECT_EQ(std::u16string(sz), s200.substr(49, 49));
}

TEST_F(IXStreamTest, TheBufferedReaderFindsLineEndsAcrossFills)
{
    // 32767 characters then CR LF: the CR is the block's last character.
    const std::u16string sPremiere(32767, u'p');
    Ecrit("tampon", Octets(sPremiere + u"\r\ncourte\rfin\nsep::la::") + "\x01");
    stFlux f;
    ASSERT_TRUE(Ouvre(f, "\\tampon", OPEN_EXISTING, GENERIC_READ));
    char16_t sz[16];
    CXChaineW sLongue;
    // A 16-place buffer cannot hold the 32767-character line, so the answer points into sLongue
    // instead of sz.
    const char16_t* psz = f->bLitLigneTampon(sz, 16, sLongue, nullptr);
    ASSERT_NE(psz, nullptr);
    EXPECT_EQ(psz, sLongue.pszGet()) << "a longer line goes to the string";
    EXPECT_EQ(std::u16string(psz), sPremiere);
    std::vector<std::u16string> tab;
    // Two reads end at CR and LF; the two "::" reads split "sep::la::". The fifth finds only the
    // trailing odd byte, which makes no character, and answers null.
    for (const char16_t* pszSep : {(const char16_t*)nullptr, (const char16_t*)nullptr, u"::", u"::",
                                   (const char16_t*)nullptr})
    {
        psz = f->bLitLigneTampon(sz, 16, sLongue, pszSep);
        tab.emplace_back(psz != nullptr ? psz : u"<null>");
    }
    EXPECT_EQ(tab, (std::vector<std::u16string>{u"courte", u"fin", u"sep", u"la", u"<null>"}));

    // The file ends with the CR that closes a full block.
    Ecrit("fin-cr", Octets(std::u16string(32767, u'q') + u"\r"));
    stFlux g;
    ASSERT_TRUE(Ouvre(g, "\\fin-cr", OPEN_EXISTING, GENERIC_READ));
    psz = g->bLitLigneTampon(sz, 16, sLongue, nullptr);
    ASSERT_NE(psz, nullptr);
    EXPECT_EQ(std::u16string(psz), std::u16string(32767, u'q'));
    // A final CR ends the last line; no empty line follows it.
    EXPECT_EQ(g->bLitLigneTampon(sz, 16, sLongue, nullptr), nullptr);
}

TEST_F(IXStreamTest, CopiesStopAtTheEndOfTheFile)
{
    Ecrit("source", "abcdefghij");
    stFlux src;
    stFlux dst;
    ASSERT_TRUE(Ouvre(src, "\\source", OPEN_EXISTING, GENERIC_READ));
    ASSERT_TRUE(Ouvre(dst, "\\copie", CREATE_ALWAYS, GENERIC_WRITE));
    // From offset 2, copying 3 bytes gives "cde" and leaves the position at 5; asking 100 then
    // copies the five bytes left.
    ASSERT_TRUE(src->bSeek(2, FILE_BEGIN));
    ASSERT_TRUE(src->bCopieVers(dst.p, 3));
    EXPECT_EQ(src->nGetPosition(), 5u);
    ASSERT_TRUE(src->bCopieVers(dst.p, 100)) << "fewer bytes than asked is no failure";
    ASSERT_TRUE(src->bCopieVers(dst.p, -1)) << "at the end: nothing to do";
    dst->bFerme();
    EXPECT_EQ(Lit("copie"), "cdefghij");

    // From offset 1, four bytes "bcde" go to a new file; the failure below lands in the source
    // stream's error object but names the destination path.
    ASSERT_TRUE(src->bExtraitVersFichier(D("\\extrait").c_str(), 1, 4));
    EXPECT_EQ(Lit("extrait"), "bcde");
    EXPECT_FALSE(src->bExtraitVersFichier(D("\\manque\\x").c_str(), 1, 4));
    VerifieEchec(*src->pGetErreur(), ERROR_PATH_NOT_FOUND, 28140, D("\\manque\\x"));

    // Reopened with read and write access; appending from offset 8 of the 10-byte source adds only
    // "ij" after the existing eight bytes.
    ASSERT_TRUE(Ouvre(dst, "\\copie", OPEN_EXISTING));
    ASSERT_TRUE(dst->bAjouteDepuisFichier(D("\\source").c_str(), 8, 10));
    EXPECT_FALSE(dst->bAjouteDepuisFichier(D("\\absent").c_str(), 0, 1));
    VerifieEchec(*dst->pGetErreur(), ERROR_FILE_NOT_FOUND, 28139, D("\\absent"));
    dst->bFerme();
    EXPECT_EQ(Lit("copie"), "cdefghijij");
}

TEST_F(IXStreamTest, FileTimesAreReadAndSetInLocalTime)
{
    stFlux f;
    ASSERT_TRUE(Ouvre(f, "\\date", CREATE_ALWAYS));
    const stDateHeureFichier d = {2008, 11, 4, 10, 39, 47, 0};
    // Creation time is skipped by passing null; access and write times are set to the same value
    // and must read back equal.
    ASSERT_TRUE(f->SetDatesFichier(nullptr, &d, &d));
    stDateHeureFichier ecriture{};
    stDateHeureFichier acces{};
    ASSERT_TRUE(f->GetDatesFichier(nullptr, &acces, &ecriture));
    EXPECT_EQ(nCompareDateHeureFichier(ecriture, d), 0);
    EXPECT_EQ(nCompareDateHeureFichier(acces, d), 0);
}
TEST_F(IXStreamTest, WithoutAnErrorObjectFailuresOnlyAnswerFalse)
{
    // Built without an error object, so pGetErreur is null and each failure is seen only through
    // the thread's last error.
    auto* p = new IXStream(false);
    p->AjouteReference();
    EXPECT_EQ(p->pGetErreur(), nullptr);
    EXPECT_FALSE(p->bOuvre(D("\\absent").c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    char c;
    // Reading a stream that never opened reports ERROR_INVALID_HANDLE.
    EXPECT_FALSE(p->bLit(&c, 1, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    p->Libere();

    stFlux f;
    {
        // Under the memory-failure guard, setting a display name answers false, and the later
        // failure still names the path, so no name was kept.
        CGardePanne Garde(PANNE_MEMOIRE, 1);
        EXPECT_FALSE(f->bSetNomErreur(u"nom"));
    }
    EXPECT_FALSE(Ouvre(f, "\\absent", OPEN_EXISTING));
    EXPECT_EQ(TexteEIT(*f->pGetErreur(), EIT_SRCFILE), D("\\absent")) << "the path is used";
}
} // namespace
