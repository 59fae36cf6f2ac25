// The settings record's readers and the component list over good and malformed blocks, and the
// reads of the launcher's own file at the offsets and sizes the settings give.
#include "launcher/InfoExe.h"
#include "launcher/EnvironnementExe.h"
#include "launcher/LocalisationRuntime.h"

#include <platform/File.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using Octets = std::vector<uint8_t>;

void Ajoute16(Octets& o, uint32_t n)
{
    o.push_back(static_cast<uint8_t>(n));
    o.push_back(static_cast<uint8_t>(n >> 8));
}

// A list of the version with the entries {flags, name, number}, then the end flag.
Octets Liste(uint16_t nVersion, const std::vector<std::pair<std::string, uint16_t>>& entrees,
             bool bFin = true)
{
    Octets o(ENTETE_LISTE_QKL, ENTETE_LISTE_QKL + 14);
    Ajoute16(o, nVersion);
    Ajoute16(o, 0);
    for (const auto& [sNom, nNumero] : entrees)
    {
        o.push_back(0x01);
        o.insert(o.end(), sNom.begin(), sNom.end());
        o.push_back(0);
        Ajoute16(o, nNumero);
        Ajoute16(o, nNumero);
        if (nVersion > 0x5800)
            o.insert(o.end(), 4, 0);
        if (nVersion > 0x5900)
            o.insert(o.end(), 4, 0xFF);
    }
    if (bFin)
        o.push_back(0x80);
    return o;
}

TEST(ListeQKLTest, EachVersionReadsItsOwnEntryLength)
{
    const std::vector<std::pair<std::string, uint16_t>> entrees = {
        {"ZN140VM.DLL", 0}, {"ZN140RPL.DLL", 18}, {"", 46}, {"ZN140CE.DLL", 41}};
    for (uint16_t nVersion : {0x5800, 0x5801, 0x5900, 0x5901})
    {
        SCOPED_TRACE(nVersion);
        const Octets o = Liste(nVersion, entrees);
        std::vector<stEntreeListeQKL> lues;
        ASSERT_EQ(nLitListeQKL(o.data(), o.size(), lues), LISTE_QKL_LUE);
        ASSERT_EQ(lues.size(), entrees.size());
        for (size_t i = 0; i < lues.size(); ++i)
        {
            EXPECT_EQ(lues[i].sNom, entrees[i].first);
            EXPECT_EQ(lues[i].nNumero, entrees[i].second);
        }
    }
    // Read as another version, the same bytes no longer hold together.
    Octets o = Liste(0x5800, entrees);
    o[14] = 0x01;
    o[15] = 0x59;
    std::vector<stEntreeListeQKL> lues;
    EXPECT_NE(nLitListeQKL(o.data(), o.size(), lues), LISTE_QKL_LUE);
}

TEST(ListeQKLTest, EndFlagAndRefusedBlocks)
{
    std::vector<stEntreeListeQKL> lues;
    const Octets vide = Liste(0x5901, {});
    EXPECT_EQ(nLitListeQKL(vide.data(), vide.size(), lues), LISTE_QKL_LUE);
    EXPECT_TRUE(lues.empty());

    Octets entete = Liste(0x5901, {{"A.DLL", 1}});
    entete[0] = '#';
    Octets basse = Liste(0x57FF, {{"A.DLL", 1}});
    Octets haute = Liste(0x5902, {{"A.DLL", 1}});
    for (const Octets& o : {entete, basse, haute})
        EXPECT_EQ(nLitListeQKL(o.data(), o.size(), lues), LISTE_QKL_NON_PARCOURUE);
    EXPECT_EQ(nLitListeQKL(entete.data(), 17, lues), LISTE_QKL_NON_PARCOURUE);
    EXPECT_EQ(nLitListeQKL(nullptr, 0, lues), LISTE_QKL_NON_PARCOURUE);

    const Octets sansFin = Liste(0x5901, {{"A.DLL", 1}}, false);
    const Octets separateur = Liste(0x5901, {{"..\\A.DLL", 1}});
    const Octets oblique = Liste(0x5901, {{"sub/A.DLL", 1}});
    const Octets remonte = Liste(0x5901, {{"..", 1}});
    for (const Octets& o : {sansFin, separateur, oblique, remonte})
    {
        EXPECT_EQ(nLitListeQKL(o.data(), o.size(), lues), LISTE_QKL_MALFORMEE);
        EXPECT_TRUE(lues.empty());
    }
    // Every cut of a good list stops inside an entry: malformed, never read past the cut.
    const Octets bonne = Liste(0x5901, {{"ZN140VM.DLL", 0}, {"QZEssai.dll", 100}});
    for (size_t n = 18; n < bonne.size(); ++n)
    {
        const Octets coupe(bonne.begin(), bonne.begin() + static_cast<long>(n));
        EXPECT_EQ(nLitListeQKL(coupe.data(), coupe.size(), lues), LISTE_QKL_MALFORMEE) << n;
    }
}

TEST(InfoExeTest, FieldsAreReadWithinTheRecord)
{
    stInfoExe Info;
    // An unterminated text field ends with its field.
    std::memset(Info.abOctets + INFOEXE_NOM_VM, 'A', TAILLE_TEXTE_INFOEXE);
    EXPECT_EQ(Info.sTexte(INFOEXE_NOM_VM, TAILLE_TEXTE_INFOEXE).size(), TAILLE_TEXTE_INFOEXE);
    Info.EcritTexte(INFOEXE_PROJET, TAILLE_TEXTE_INFOEXE, std::string(400, 'p'));
    EXPECT_EQ(Info.sTexte(INFOEXE_PROJET, TAILLE_TEXTE_INFOEXE).size(), TAILLE_TEXTE_INFOEXE - 1);
    Info.Ecrit32(INFOEXE_PARAM_1028, 0x01020304);
    EXPECT_EQ(Info.nLit32(INFOEXE_PARAM_1028), 0x01020304u);
    // Fields past the record answer nothing.
    EXPECT_EQ(Info.nLit32(TAILLE_INFOEXE - 2), 0u);
    EXPECT_EQ(Info.nLit64(TAILLE_INFOEXE), 0u);
    EXPECT_TRUE(Info.sTexte(TAILLE_INFOEXE - 10, 25).empty());
}

TEST(InfoExeTest, ComponentFileTableByNumber)
{
    ASSERT_NE(pChercheFichierComposant(0), nullptr);
    EXPECT_EQ(std::u16string(pChercheFichierComposant(0)->pszNom), u"ZN140VM.DLL");
    EXPECT_EQ(std::u16string(pChercheFichierComposant(41)->pszNom), u"ZN140CE.DLL");
    EXPECT_EQ(std::u16string(pChercheFichierComposant(56)->pszNom), u"ZN140NET2");
    for (uint32_t nAbsent : {22u, 46u, 57u, 0xFFFFFFFFu})
        EXPECT_EQ(pChercheFichierComposant(nAbsent), nullptr) << nAbsent;
}

// The trailer's and the splash image's offset and size come from settings a damaged file may
// hold: a range outside the file fails before anything its size asks for is allocated, and leaves
// no bytes of an earlier read in the block.
TEST(FichierExeTest, ARangeOutsideTheFileFailsWithAnEmptyBlock)
{
    constexpr const char16_t* CHEMIN = u"\\lanceur-lecture.exe";
    const std::string sContenu = "MZ0123456789";
    HANDLE h = CreateFileW(CHEMIN, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD nEcrits = 0;
    ASSERT_TRUE(
        WriteFile(h, sContenu.data(), static_cast<DWORD>(sContenu.size()), &nEcrits, nullptr));
    CloseHandle(h);
    const struct
    {
        uint64_t nDecalage;
        uint32_t nTaille;
        const char* pszAttendu; // null: refused
    } tabCas[] = {
        {2, 4, "0123"},           {12, 0, ""},
        {11, 2, nullptr},         {13, 0, nullptr},
        {0, 0xFFFFFFF0, nullptr}, {0xFFFFFFFFFFFFFFF0ull, 32, nullptr},
    };
    for (const auto& Cas : tabCas)
    {
        CXBlocMemoire Bloc;
        ASSERT_TRUE(Bloc.Affecte("ancien", 6));
        const bool bLu = bLitFichier(CHEMIN, Cas.nDecalage, Cas.nTaille, Bloc);
        EXPECT_EQ(bLu, Cas.pszAttendu != nullptr) << Cas.nDecalage << " " << Cas.nTaille;
        const std::string sLu(reinterpret_cast<const char*>(Bloc.pGetDonnees()), Bloc.nGetTaille());
        EXPECT_EQ(sLu, Cas.pszAttendu != nullptr ? Cas.pszAttendu : "");
    }
    CXBlocMemoire Bloc;
    EXPECT_FALSE(bLitFichier(u"\\absent.exe", 0, 0, Bloc));
    DeleteFileW(CHEMIN);
}

TEST(VersionTest, ComparedFromTheFourthCharacterIgnoringCase)
{
    const struct
    {
        const char16_t* pszInstallee;
        const char16_t* pszRequise;
        int nSigne;
    } cas[] = {
        {u"06F140021e", u"06F140022a", -1}, {u"06F140022A", u"06f140022a", 0},
        {u"XYZ140023a", u"06F140022a", 1}, // the first three characters are not compared
        {u"06", u"06F140022a", -1},         {u"06F140022a", u"", 1},
    };
    for (const auto& c : cas)
    {
        const int n = nCompareVersions(c.pszInstallee, c.pszRequise);
        EXPECT_EQ((n > 0) - (n < 0), c.nSigne);
    }
}
} // namespace
