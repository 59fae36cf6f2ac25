// The replication file base: paths, opening, blocks and the header block, with the bounds
// checked against the file and every write failure reported.
#include "EssaiRPL.h"

#include "common/Pannes.h"

#include <CFichierRPL.h>
#include <ErreursRPL.h>

#include <runtime/buffers/CXTamponMemoire.h>

#include <platform/File.h>

#include <filesystem>

namespace
{
// One file and one buffer are made on first use, each holding a reference taken here. Both are
// released in TearDown before the base teardown runs.
class FichierRPLTest : public EssaiRPL
{
protected:
    void TearDown() override
    {
        if (m_pFichier != nullptr)
            m_pFichier->Libere();
        if (m_pTampon != nullptr)
            m_pTampon->Libere();
        EssaiRPL::TearDown();
    }
    CFichierRPL& Fichier()
    {
        if (m_pFichier == nullptr)
        {
            m_pFichier = new CFichierRPL(m_pComposante);
            m_pFichier->AjouteReference();
        }
        return *m_pFichier;
    }
    CXTamponMemoire& Tampon()
    {
        if (m_pTampon == nullptr)
        {
            m_pTampon = new CXTamponMemoire;
            m_pTampon->AjouteReference();
        }
        return *m_pTampon;
    }
    // A file in the test's folder with a header block and the bytes after it.
    bool bCreeAvec(const std::string& sEntete, const std::string& sBlocs)
    {
        // The header is written from the start of the buffer after rewinding it to 0. The block
        // needs write mode, since bEcritBloc refuses with CHECK_SAVE otherwise. Reads are refused
        // in write mode, so the mode is switched off again before returning.
        CXTamponMemoire& T = Tampon();
        T.Vide();
        T.EcritOctets(sEntete.data(), static_cast<int32_t>(sEntete.size()));
        T.SetCurseur(0);
        if (!Fichier().bSetChemin(D().c_str(), u"f.syn") || !Fichier().bCree() ||
            !Fichier().bEcritEntete(&T))
            return false;
        Fichier().SetModeEcriture(true);
        T.Vide();
        T.EcritOctets(sBlocs.data(), static_cast<int32_t>(sBlocs.size()));
        const bool b = Fichier().bEcritBloc(static_cast<int32_t>(sBlocs.size()), &T);
        Fichier().SetModeEcriture(false);
        return b;
    }
    std::string Contenu(CXTamponMemoire& T)
    {
        const int32_t n = T.nGetTaille();
        return std::string(reinterpret_cast<const char*>(T.pGetDonnees()), static_cast<size_t>(n));
    }

    CFichierRPL* m_pFichier = nullptr;
    CXTamponMemoire* m_pTampon = nullptr;
};

// The directory has 251 characters and the separator adds one. A 7-character name gives 259 and is
// accepted; an 8-character name gives 260 and is refused. The path is stored in both cases.
TEST_F(FichierRPLTest, PathsFrom259CharactersOnAreRefused)
{
    const std::u16string sRepertoire = u"\\" + std::u16string(250, u'r');
    struct
    {
        size_t nNom;
        bool bAccepte;
    } tabCas[] = {{7, true}, {8, false}};
    for (const auto& Cas : tabCas)
    {
        const std::u16string sNom(Cas.nNom, u'n');
        EXPECT_EQ(Fichier().bSetChemin(sRepertoire.c_str(), sNom.c_str()), Cas.bAccepte);
        EXPECT_EQ(Fichier().sGetChemin().nLongueur(), 251 + 1 + Cas.nNom);
        if (!Cas.bAccepte)
            VerifieErreur(ERREUR_RPL_CHEMIN_LONG, u"FLE105");
    }
}

// A separator is added only when the directory does not already end with one. An empty directory
// or an empty name leaves the other part on its own.
TEST_F(FichierRPLTest, PathJoinsWithOneSeparator)
{
    struct
    {
        const char16_t* pszRepertoire;
        const char16_t* pszNom;
        const char16_t* pszChemin;
    } tabCas[] = {
        {u"\\a", u"b.syn", u"\\a\\b.syn"},
        {u"\\a\\", u"b.syn", u"\\a\\b.syn"},
        {u"", u"b.syn", u"b.syn"},
        {u"\\a", u"", u"\\a"},
    };
    for (const auto& Cas : tabCas)
    {
        ASSERT_TRUE(Fichier().bSetChemin(Cas.pszRepertoire, Cas.pszNom));
        EXPECT_EQ(std::u16string(Fichier().sGetChemin().pszGet()), Cas.pszChemin);
    }
    // A null directory and a null name each fail, with distinct tags.
    EXPECT_FALSE(Fichier().bSetChemin(nullptr, u"b"));
    VerifieErreur(ERREUR_RPL_INTERNE, u"FLE93");
    EXPECT_FALSE(Fichier().bSetChemin(u"\\a", nullptr));
    VerifieErreur(ERREUR_RPL_INTERNE, u"FLE96");
}

TEST_F(FichierRPLTest, BlockEndingAtTheEndOfTheFileIsReadAndOneByteMoreIsNot)
{
    ASSERT_TRUE(bCreeAvec("tete", "0123456789"));
    ASSERT_TRUE(Fichier().bOuvre());
    // Header: 4 bytes of length and "tete"; the blocks from offset 8 to 18.
    ASSERT_TRUE(Fichier().bLitBloc(12, 6, &Tampon()));
    EXPECT_EQ(Contenu(Tampon()), "456789");
    // The read leaves the buffer's cursor at 0, ready to be read from its start.
    EXPECT_EQ(Tampon().nGetCurseur(), 0);
    // Six bytes from 12 end at 18, the end of the file; seven would end at 19 and are refused.
    EXPECT_FALSE(Fichier().bLitBloc(12, 7, &Tampon()));
    VerifieErreur(ERREUR_RPL_POSITION, u"FLE41");
    // A start past the end is refused even for 0 bytes.
    EXPECT_FALSE(Fichier().bLitBloc(19, 0, &Tampon()));
    VerifieErreur(ERREUR_RPL_POSITION, u"FLE41");
    // UINT64_MAX + 2 would wrap to 1 in 64-bit unsigned arithmetic, yet the read must still be
    // refused.
    EXPECT_FALSE(Fichier().bLitBloc(UINT64_MAX, 2, &Tampon())) << "no wrap past the end";
    EXPECT_FALSE(Fichier().bLitBloc(0, 1, nullptr));
    VerifieErreur(ERREUR_RPL_INTERNE, u"FLE45");

    // bLitEntete gives the header bytes without their 4-byte length.
    ASSERT_TRUE(Fichier().bLitEntete(&Tampon()));
    EXPECT_EQ(Contenu(Tampon()), "tete");
}

TEST_F(FichierRPLTest, HeaderLongerThanTheFileReadsNothing)
{
    // The length says 11 but only 10 bytes follow. The refusal leaves the earlier content "avant"
    // of the buffer untouched.
    Ecrit("f.syn", std::string("\x0b\x00\x00\x00", 4) + "0123456789");
    ASSERT_TRUE(Fichier().bSetChemin(D().c_str(), u"f.syn"));
    ASSERT_TRUE(Fichier().bOuvre());
    Tampon().EcritOctets("avant", 5);
    EXPECT_FALSE(Fichier().bLitEntete(&Tampon()));
    VerifieErreur(ERREUR_RPL_INCOHERENT, u"FLE179");
    EXPECT_EQ(Contenu(Tampon()), "avant");

    // Only 2 of the 4 length bytes exist, which counts as a read error rather than an inconsistent
    // length.
    Ecrit("g.syn", std::string("\x0a\x00", 2));
    ASSERT_TRUE(Fichier().bSetChemin(D().c_str(), u"g.syn"));
    ASSERT_TRUE(Fichier().bOuvre());
    EXPECT_FALSE(Fichier().bLitEntete(&Tampon())) << "a length cut short";
    VerifieErreur(ERREUR_RPL_LECTURE, u"FLE154");
}

TEST_F(FichierRPLTest, ModesAndStateAreChecked)
{
    // With no path set, opening and creating fail. Reading blocks, reading the header and writing
    // the header on a file never opened fail with internal errors.
    EXPECT_FALSE(Fichier().bOuvre()) << "no path";
    VerifieErreur(ERREUR_RPL_OUVERTURE, u"FLE105");
    EXPECT_FALSE(Fichier().bCree());
    VerifieErreur(ERREUR_RPL_CREATION, u"FLE127");
    EXPECT_FALSE(Fichier().bLitBloc(0, 0, &Tampon()));
    VerifieErreur(ERREUR_RPL_INTERNE, u"FLE34");
    EXPECT_FALSE(Fichier().bLitEntete(&Tampon()));
    VerifieErreur(ERREUR_RPL_INTERNE, u"FLE145");
    EXPECT_FALSE(Fichier().bEcritEntete(&Tampon()));
    VerifieErreur(ERREUR_RPL_INTERNE, u"FLE175");

    ASSERT_TRUE(Fichier().bSetChemin(D().c_str(), u"absent.syn"));
    EXPECT_FALSE(Fichier().bOuvre());
    VerifieErreur(ERREUR_RPL_OUVERTURE, u"FLE115");
    // The error message names the missing file.
    EXPECT_NE(std::u16string(Erreur().pszGetMessage()).find(u"absent.syn"), std::u16string::npos);

    // An empty header takes only its 4-byte length, so the block "abc" lies at 4 to 7.
    ASSERT_TRUE(bCreeAvec("", "abc"));
    EXPECT_FALSE(Fichier().bEcritBloc(3, &Tampon())) << "not in write mode";
    VerifieErreur(ERREUR_RPL_INTERNE, u"CHECK_SAVE");
    Fichier().SetModeEcriture(true);
    EXPECT_FALSE(Fichier().bLitBloc(4, 3, &Tampon())) << "in write mode";
    VerifieErreur(ERREUR_RPL_INTERNE, u"CHECK_NOT_SAVE");
    EXPECT_FALSE(Fichier().bEcritBloc(3, nullptr));
    VerifieErreur(ERREUR_RPL_INTERNE, u"FLE70");
}

TEST_F(FichierRPLTest, ReadOnlyFileOpensForReading)
{
    ASSERT_TRUE(bCreeAvec("ro", "lu"));
    Fichier().Ferme();
    // A read-only file still opens for reading, and its block sits at 6, after the 4-byte length
    // and "ro". The attribute is cleared again at the end.
    ASSERT_TRUE(SetFileAttributesW(D("\\f.syn").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(Fichier().bOuvre());
    ASSERT_TRUE(Fichier().bLitBloc(6, 2, &Tampon()));
    EXPECT_EQ(Contenu(Tampon()), "lu");
    Fichier().Ferme();
    SetFileAttributesW(D("\\f.syn").c_str(), 0);
}

// Each of the first three write steps is made to fail, either once or for good. Every failure must
// reach the caller as a write error at error level. With no fault armed, creation succeeds again
// on the same objects.
TEST_F(FichierRPLTest, FailedWritesFail)
{
    const std::string sBloc(5000, 'b');
    for (eModePanne nMode : {PANNE_UNE_FOIS, PANNE_PERSISTANTE})
    {
        for (long nEtape = 1; nEtape <= 3; ++nEtape)
        {
            CGardePanne Panne(PANNE_ECRITURE, nEtape, nMode);
            EXPECT_FALSE(bCreeAvec("entete", sBloc)) << "step " << nEtape;
            // nDesarme must report at least one, so the armed step was actually reached.
            EXPECT_GE(Panne.nDesarme(), 1u);
            EXPECT_EQ(Erreur().nGetIdErreur(), ERREUR_RPL_ECRITURE);
            EXPECT_EQ(Erreur().nGetNiveau(), NIVEAU_ERREUR);
            Fichier().Ferme();
        }
    }
    EXPECT_TRUE(bCreeAvec("entete", sBloc));
}
} // namespace
