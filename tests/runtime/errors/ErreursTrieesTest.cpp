// A component with a sorted error table (binary search) and a plain 8-bit message block.
#include "ProfilEssaiTrie.h"

#include <runtime/errors/CXError.h>
#include <runtime/frame/MessagesModule.h>
#include <runtime/strings/CXChaineW.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
struct stDetruitErreur
{
    // Frees the error through Detruit(1) instead of delete.
    void operator()(CXError* p) const { p->Detruit(1); }
};
using PErreur = std::unique_ptr<CXError, stDetruitErreur>;
} // namespace

TEST(ErreursTriees, BinarySearchFindsTheFirstRowOfAnId)
{
    struct stCas
    {
        uint32_t nIdErreur;
        int32_t nNiveau;
        uint32_t nCodeSecondaire;
        std::u16string sMessage;
    };
    // Each id is expected to give its level, secondary code, message and the component name, with
    // the same argument u"a" given to every id.
    const std::vector<stCas> tabCas = {
        {880002, NIVEAU_ERREUR_GRAVE, 0, u"Opération refusée."},
        {880003, NIVEAU_ERREUR, 1, u"Premier."},
        {880005, NIVEAU_ERREUR, 3, u"Fichier <a> €."},
        {880007, NIVEAU_ERREUR, 4, u"Opération refusée."},
        {880009, NIVEAU_ERREUR_GRAVE, 5, u"Second."},
    };
    for (const stCas& Cas : tabCas)
    {
        PErreur e(new CXError(Cas.nIdErreur, u"a"));
        EXPECT_EQ(e->nGetIdErreur(), Cas.nIdErreur);
        EXPECT_EQ(e->nGetNiveau(), Cas.nNiveau) << Cas.nIdErreur;
        EXPECT_EQ(e->nGetCodeSecondaire(), Cas.nCodeSecondaire) << Cas.nIdErreur;
        EXPECT_EQ(std::u16string(e->pszGetMessage()), Cas.sMessage);
        EXPECT_EQ(std::u16string(e->pszGetNomComposante()), u"QZTRIE.DLL");
    }
}

TEST(ErreursTriees, IdsWithoutRowAndTheLevelOneRow)
{
    // These are 0, the id just below the first row, gaps between rows (880004, 880008), the id
    // just past the last row, and one far beyond; each must give a grave level with the id reset
    // to 0.
    for (uint32_t nId : {0u, 880000u, 880004u, 880008u, 880010u, 999999u})
    {
        PErreur e(new CXError(nId));
        EXPECT_EQ(e->nGetNiveau(), NIVEAU_ERREUR_GRAVE) << nId;
        EXPECT_EQ(e->nGetIdErreur(), 0u);
        // rfind with position 0 returning 0 is the starts-with test.
        EXPECT_EQ(std::u16string(e->pszGetInfoDebug()).rfind(u"##(CXError)-Pas de définition", 0),
                  0u)
            << nId;
    }
    PErreur e(new CXError(880002));
    // Adding the no-error entry to an existing grave error resets its level, id and message.
    e->AjouteErreur(ERREUR_TRIEE_AUCUNE);
    EXPECT_EQ(e->nGetNiveau(), NIVEAU_AUCUNE_ERREUR);
    EXPECT_EQ(e->nGetIdErreur(), 0u);
    EXPECT_EQ(std::u16string(e->pszGetMessage()), u"");
}

TEST(ErreursTriees, PlainBlockCountsTheTerminator)
{
    struct stCas
    {
        uint32_t nId;
        int32_t nCapacite;
        int32_t nResultat;
        std::u16string sAttendu;
    };
    // "Opération refusée." has 18 characters; this block's result of 19 counts the terminator, so
    // a capacity of 18 cannot hold it and gives 0 with only an empty string written.
    const std::vector<stCas> tabCas = {
        {MESSAGE_TRIE_REFUS, 40, 19, u"Opération refusée."},
        {MESSAGE_TRIE_REFUS, 19, 19, u"Opération refusée."},
        {MESSAGE_TRIE_REFUS, 18, 0, u""}, // does not fit
        {9999, 40, 0, u""},
    };
    for (const stCas& Cas : tabCas)
    {
        std::vector<char16_t> vBuffer(48, u'#');
        EXPECT_EQ(nChargeTexteMessage(Cas.nId, vBuffer.data(), Cas.nCapacite), Cas.nResultat);
        EXPECT_EQ(std::u16string(vBuffer.data()), Cas.sAttendu);
        // The slot at index nCapacite must stay untouched, so no write goes past the stated
        // capacity.
        EXPECT_EQ(vBuffer[static_cast<size_t>(Cas.nCapacite)], u'#');
    }
}

TEST(ErreursTriees, LibraryMessagesStayAvailable)
{
    CXChaineW s;
    // The library's default message stays reachable from a component that has its own sorted
    // table.
    EXPECT_TRUE(bChargeTexteMessage(ID_MESSAGE_DEFAUT, s));
    EXPECT_EQ(std::u16string(s.pszGet()), u"Une erreur inattendue s'est produite.");
}
