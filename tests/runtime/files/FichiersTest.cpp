// File and directory functions over the device root: each failure with its message, system code
// and path items; tree walks and deletes; temporary files; free space.
#include "FixtureFichiers.h"

#include <runtime/files/Fichiers.h>
#include <runtime/strings/CXChaineW.h>

#include <platform/Error.h>
#include <platform/File.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// An error object the test holds.
struct stErreur
{
    // The constructor takes the only reference and the destructor gives it back.
    stErreur() : p(new CXError) { p->AjouteReference(); }
    ~stErreur() { p->Libere(); }
    CXError* p;
};

class FichiersTest : public FixtureFichiers
{
protected:
    // One error object per test; every call in a test reports into it.
    stErreur m_e;
};

TEST_F(FichiersTest, DeletesMovesCopiesAndReplacesReportTheirPaths)
{
    Ecrit("lecture", "garde");
    // The read-only attribute makes the plain delete fail with access denied, message 28123 and
    // the path; the forced delete succeeds, and the success leaves the object at
    // NIVEAU_AUCUNE_ERREUR.
    ASSERT_TRUE(bSetAttributs(D("\\lecture").c_str(), FILE_ATTRIBUTE_READONLY, m_e.p));
    EXPECT_FALSE(bSupprimeFichier(D("\\lecture").c_str(), m_e.p));
    VerifieEchec(*m_e.p, ERROR_ACCESS_DENIED, 28123, D("\\lecture"));
    EXPECT_TRUE(bSupprimeFichierForce(D("\\lecture").c_str(), m_e.p));
    EXPECT_EQ(m_e.p->nGetNiveau(), NIVEAU_AUCUNE_ERREUR);
    EXPECT_FALSE(fs::exists(N("lecture")));
    // The forced delete still fails when the file is missing.
    EXPECT_FALSE(bSupprimeFichierForce(D("\\absent").c_str(), m_e.p));
    VerifieEchec(*m_e.p, ERROR_FILE_NOT_FOUND, 28123, D("\\absent"));

    Ecrit("source", "nouveau");
    Ecrit("cible", "ancien");
    // The destination comes first and the source second; a move refuses an existing destination
    // and leaves both files as they were.
    EXPECT_FALSE(bDeplaceFichier(D("\\cible").c_str(), D("\\source").c_str(), m_e.p));
    VerifieEchec(*m_e.p, ERROR_ALREADY_EXISTS, 28124, D("\\source"), D("\\cible"));
    EXPECT_EQ(Lit("source") + Lit("cible"), "nouveauancien");

    // A copy overwrites an existing destination.
    EXPECT_TRUE(bCopieFichier(D("\\copie").c_str(), D("\\cible").c_str(), m_e.p));
    EXPECT_TRUE(bCopieFichier(D("\\copie").c_str(), D("\\source").c_str(), m_e.p));
    EXPECT_EQ(Lit("copie"), "nouveau") << "an existing destination is overwritten";
    EXPECT_FALSE(bCopieFichier(D("\\copie").c_str(), D("\\absent").c_str(), m_e.p));
    VerifieEchec(*m_e.p, ERROR_FILE_NOT_FOUND, 28125, D("\\absent"), D("\\copie"));

    // A replace moves the source onto the destination, so the source no longer exists afterwards.
    EXPECT_TRUE(bRemplaceFichier(D("\\cible").c_str(), D("\\source").c_str(), m_e.p));
    EXPECT_EQ(Lit("cible"), "nouveau");
    EXPECT_FALSE(fs::exists(N("source")));
    // The same file, named with other case and a trailing space, succeeds without being moved.
    EXPECT_TRUE(bRemplaceFichier(D("\\cible").c_str(), D("\\CIBLE ").c_str(), m_e.p))
        << "the same path is done at once";
    // A missing source reports 28124 with both paths and keeps the destination.
    EXPECT_FALSE(bRemplaceFichier(D("\\cible").c_str(), D("\\absent").c_str(), m_e.p));
    VerifieEchec(*m_e.p, ERROR_FILE_NOT_FOUND, 28124, D("\\absent"), D("\\cible"));
    EXPECT_EQ(Lit("cible"), "nouveau") << "a failed replace keeps the destination";
}

TEST_F(FichiersTest, DirectoryTreesAreCreatedLevelByLevel)
{
    // A trailing separator is accepted and every missing level is made.
    EXPECT_TRUE(bCreeRepertoire(D("\\a\\b\\c\\").c_str(), m_e.p));
    EXPECT_TRUE(fs::is_directory(N("a/b/c")));
    EXPECT_TRUE(bCreeRepertoire(D("\\a\\b").c_str(), m_e.p)) << "an existing directory";
    EXPECT_EQ(m_e.p->nGetNiveau(), NIVEAU_AUCUNE_ERREUR);
    Ecrit("fichier", "");
    // A file in the path gives path not found and message 28126; a file already holding the name
    // also fails with 28126.
    EXPECT_FALSE(bCreeRepertoire(D("\\fichier\\sous").c_str(), m_e.p));
    VerifieEchec(*m_e.p, ERROR_PATH_NOT_FOUND, 28126, D("\\fichier\\sous"));
    EXPECT_FALSE(bCreeRepertoire(D("\\fichier").c_str(), m_e.p));
    EXPECT_EQ(m_e.p->nGetIdMessage(0), 28126u);
    // A 300-character name fails with ERROR_FILENAME_EXCED_RANGE instead of being cut.
    EXPECT_FALSE(bCreeRepertoire((D("\\") + std::u16string(300, u'x')).c_str(), m_e.p))
        << "too long is refused, not cut";
    EXPECT_EQ(m_e.p->nGetErreurSysteme(), ERROR_FILENAME_EXCED_RANGE);

    // A folder that is not empty gives message 28127.
    EXPECT_FALSE(bSupprimeRepertoireVide(D("\\a").c_str(), m_e.p));
    VerifieEchec(*m_e.p, ERROR_DIR_NOT_EMPTY, 28127, D("\\a"));
    // The existence checks ignore case; bFichierExiste answers false for a folder and for null.
    EXPECT_TRUE(bRepertoireExiste(D("\\A\\B").c_str()));
    EXPECT_FALSE(bFichierExiste(D("\\a").c_str()));
    EXPECT_TRUE(bFichierExiste(D("\\fichier").c_str()));
    EXPECT_FALSE(bFichierExiste(nullptr));
    EXPECT_TRUE(bFichierOuRepertoireExiste(D("\\a").c_str()));

    uint32_t nAttributs = 0;
    // ".." is resolved before the attributes are read, so the failure names the resolved
    // "\\absent" with message 28130.
    EXPECT_TRUE(bGetAttributs(nAttributs, D("\\a\\b\\..\\b").c_str(), m_e.p));
    EXPECT_EQ(nAttributs, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(bGetAttributs(nAttributs, D("\\x\\..\\absent").c_str(), m_e.p));
    VerifieEchec(*m_e.p, ERROR_FILE_NOT_FOUND, 28130, D("\\absent"));
    Ecrit("cinq", "12345");
    // A missing file answers a size of -1.
    EXPECT_EQ(nTailleFichierChemin(D("\\cinq").c_str()), 5);
    EXPECT_EQ(nTailleFichierChemin(D("\\absent").c_str()), -1);
}

TEST_F(FichiersTest, SearchesFilterByAttributes)
{
    fs::create_directory(N("vide"));
    stRecherche r;
    // An empty folder gives false without an error; a missing one gives path not found and message
    // 28135.
    EXPECT_FALSE(bChercheFichier(D("\\vide\\*.*").c_str(), r, 0, 0, m_e.p));
    EXPECT_EQ(m_e.p->nGetNiveau(), NIVEAU_AUCUNE_ERREUR) << "an empty folder is no failure";
    EXPECT_FALSE(bChercheFichier(D("\\absent\\*.*").c_str(), r, 0, 0, m_e.p));
    VerifieEchec(*m_e.p, ERROR_PATH_NOT_FOUND, 28135, D("\\absent\\*.*"), {}, false);

    Ecrit("a.txt", "aa");
    Ecrit("b.txt", "bbb");
    fs::create_directory(N("d.txt"));
    ASSERT_TRUE(bSetAttributs(D("\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY, m_e.p));
    struct stCas
    {
        uint32_t nRequis;
        uint32_t nExclus;
        std::vector<std::u16string> tabNoms;
    };
    // The required attributes must all be present and the excluded ones absent; names come back in
    // the order listed, the folder made at the start included.
    const stCas aCas[] = {
        {0, 0, {u"a.txt", u"b.txt", u"d.txt", u"vide"}},
        {0, FILE_ATTRIBUTE_DIRECTORY, {u"a.txt", u"b.txt"}},
        {FILE_ATTRIBUTE_DIRECTORY, 0, {u"d.txt", u"vide"}},
        {FILE_ATTRIBUTE_READONLY, 0, {u"b.txt"}},
    };
    for (const stCas& cas : aCas)
    {
        std::vector<std::u16string> tabNoms;
        for (bool b = bChercheFichier(D("\\*").c_str(), r, cas.nRequis, cas.nExclus, m_e.p); b;
             b = bChercheSuivant(r, m_e.p))
            tabNoms.emplace_back(r.szNom);
        EXPECT_EQ(tabNoms, cas.tabNoms);
        EXPECT_EQ(m_e.p->nGetNiveau(), NIVEAU_AUCUNE_ERREUR);
        // The walk closes its handle once the last entry has been read, and closing it again still
        // succeeds.
        EXPECT_EQ(r.hRecherche, INVALID_HANDLE_VALUE) << "closed at the end";
        EXPECT_TRUE(bFermeRecherche(r, m_e.p));
    }
    // A search for one file fills its size, attributes and write date.
    ASSERT_TRUE(bChercheFichier(D("\\b.txt").c_str(), r, 0, 0, m_e.p));
    EXPECT_EQ(r.nTaille, 3u);
    EXPECT_EQ(r.nAttributs, FILE_ATTRIBUTE_READONLY);
    EXPECT_GE(r.DateEcriture.nAnnee, 2020);
    EXPECT_TRUE(bFermeRecherche(r, m_e.p));
}

TEST_F(FichiersTest, TreeDeletesTakeReadOnlyFilesAndNeverFollowLinks)
{
    fs::create_directories(N("arbre/a/b"));
    Ecrit("arbre/a/b/f", "f");
    Ecrit("arbre/g", "g");
    Ecrit("arbre/a/lecture", "l");
    fs::create_directories(N("dehors"));
    Ecrit("dehors/garde", "garde");
    fs::create_directory_symlink(N("dehors"), N("arbre/a/lien"));
    ASSERT_TRUE(bSetAttributs(D("\\arbre\\a\\lecture").c_str(), FILE_ATTRIBUTE_READONLY, m_e.p));

    std::vector<std::u16string> tabVus;
    // The lambdas capture nothing so they convert to plain function pointers; they reach the
    // vector through this static pointer.
    static std::vector<std::u16string>* gpVus;
    gpVus = &tabVus;
    auto pfnNote = [](const char16_t* psz, CXError*) {
        gpVus->emplace_back(psz);
        return true;
    };
    ASSERT_TRUE(bPourChaqueFichier((D("\\arbre\\")).c_str(), u"*", pfnNote, m_e.p, false, true));
    // Files of a folder come before its subfolders' contents; the link is listed as an entry, and
    // nothing inside "dehors" appears.
    EXPECT_EQ(tabVus, (std::vector<std::u16string>{D("\\arbre\\g"), D("\\arbre\\a\\lecture"),
                                                   D("\\arbre\\a\\lien"), D("\\arbre\\a\\b\\f")}));
    tabVus.clear();
    auto pfnRepertoire = [](const char16_t* psz, void*) {
        gpVus->emplace_back(psz);
        // True for the first folder, false for the second, so the walk stops after two.
        return gpVus->size() < 2;
    };
    EXPECT_FALSE(
        bPourChaqueRepertoire(D("\\arbre\\").c_str(), u"*", pfnRepertoire, nullptr, true, true))
        << "a false answer stops the walk";
    EXPECT_EQ(tabVus, (std::vector<std::u16string>{D("\\arbre\\a"), D("\\arbre\\a\\b")}));

    // The plain tree delete stops at the read-only file and names it; the forced delete removes
    // the whole tree.
    EXPECT_FALSE(bSupprimeRepertoire(D("\\arbre").c_str(), m_e.p));
    VerifieEchec(*m_e.p, ERROR_ACCESS_DENIED, 28123, D("\\arbre\\a\\lecture"));
    ASSERT_TRUE(bSupprimeRepertoireForce(D("\\arbre").c_str(), m_e.p));
    EXPECT_FALSE(fs::exists(N("arbre")));
    // Only the link is removed; the file it leads to survives.
    EXPECT_EQ(Lit("dehors/garde"), "garde") << "the link went, never what it points to";

    fs::create_directories(N("vider/x"));
    Ecrit("vider/x/y", "");
    // The contents go and the folder stays; emptying an empty folder succeeds, and an empty path
    // fails.
    ASSERT_TRUE(bVideRepertoire(D("\\vider").c_str(), m_e.p));
    EXPECT_TRUE(fs::is_empty(N("vider")));
    EXPECT_TRUE(bVideRepertoire(D("\\vider").c_str(), m_e.p)) << "already empty";
    EXPECT_FALSE(bVideRepertoire(u"", m_e.p));
}

TEST_F(FichiersTest, TemporaryFilesProgramFolderAndFreeSpace)
{
    // "\\Temp" is removed first, so the creation has to make it; the name starts with
    // "\\Temp\\qz".
    RemoveDirectoryW(u"\\Temp");
    char16_t szNom[261];
    ASSERT_TRUE(bCreeFichierTemp(szNom, u"qz", m_e.p)) << "the folder is made when missing";
    EXPECT_EQ(std::u16string(szNom).substr(0, 8), u"\\Temp\\qz");
    EXPECT_TRUE(bFichierExiste(szNom));
    EXPECT_TRUE(DeleteFileW(szNom));
    // A missing folder gives message 28134 with an empty path item.
    EXPECT_FALSE(bGetNomFichierTemp(szNom, D("\\absent").c_str(), u"qz", m_e.p));
    VerifieEchec(*m_e.p, ERROR_PATH_NOT_FOUND, 28134, u"");

    char16_t szExe[261];
    ASSERT_TRUE(bGetRepertoireExe(szExe, m_e.p));
    const std::u16string sExe = szExe;
    EXPECT_FALSE(sExe.empty());
    // The program's folder ends without a '/'.
    EXPECT_NE(sExe.back(), u'/');

    uint64_t nTotal = 0;
    uint64_t nLibre = 0;
    ASSERT_TRUE(bGetEspaceDisque(D().c_str(), &nTotal, &nLibre, m_e.p));
    EXPECT_GT(nTotal, 0u);
    EXPECT_LE(nLibre, nTotal);
    // A null path is accepted.
    ASSERT_TRUE(bGetEspaceLibre(nullptr, &nLibre, m_e.p));
    // A missing drive gives ERROR_INVALID_NAME, reported with its root "Q:\\".
    EXPECT_FALSE(bGetEspaceDisque(u"Q:\\x", &nTotal, &nLibre, m_e.p));
    VerifieEchec(*m_e.p, ERROR_INVALID_NAME, 28138, u"Q:\\");

    char16_t szPetit[8];
    size_t nNecessaire = 0;
    // When the result does not fit, the size needed (the length plus the terminator) is given back
    // and no error is set; an empty path gives message 28131.
    EXPECT_FALSE(bCheminAbsolu(szPetit, 8, D("\\long").c_str(), &nNecessaire, m_e.p));
    EXPECT_EQ(nNecessaire, D("\\long").size() + 1);
    EXPECT_EQ(m_e.p->nGetNiveau(), NIVEAU_AUCUNE_ERREUR) << "no message when it does not fit";
    EXPECT_FALSE(bCheminAbsolu(szPetit, 8, u"", &nNecessaire, m_e.p));
    EXPECT_EQ(m_e.p->nGetIdMessage(0), 28131u);
}

TEST_F(FichiersTest, RangesOfFilesAreExtractedAndAppended)
{
    Ecrit("source", "0123456789");
    // From offset 7, the ten-byte source gives only its last three bytes.
    EXPECT_TRUE(bExtraitFichierVersFichier(D("\\extrait").c_str(), D("\\source").c_str(), 7, 10));
    EXPECT_EQ(Lit("extrait"), "789");
    EXPECT_FALSE(bExtraitFichierVersFichier(D("\\x").c_str(), D("\\absent").c_str(), 0, 1));
    EXPECT_FALSE(fs::exists(N("absent"))) << "a missing source is not made";
    // Appending adds to an existing file and creates a missing one.
    EXPECT_TRUE(bAjouteFichier(D("\\extrait").c_str(), D("\\source").c_str()));
    EXPECT_EQ(Lit("extrait"), "7890123456789");
    EXPECT_TRUE(bAjouteFichier(D("\\nouveau").c_str(), D("\\source").c_str()));
    EXPECT_EQ(Lit("nouveau"), "0123456789");
}
} // namespace
