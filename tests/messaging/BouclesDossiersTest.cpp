// Folder walks over a store whose hierarchy loops (the fake messaging library of the fuzz
// targets): the folder list and the walk up to the subtree both end, and a path through the loop
// is refused as damaged data.
#include "CServiceMessagerie.h"
#include "MapiFactice.h"

#include <runtime/errors/CXError.h>
#include <runtime/strings/CXChaineVM.h>

#include <platform/Testing.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
class CBouclesDossiersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_nBlocs = factice::nDebutEssai();
        factice::MondeCourant() = &m_Monde;
        factice::Lie();
        m_pService = static_cast<CServiceMessagerie*>(pFabriqueMessagerie(522));
        ASSERT_NE(m_pService, nullptr);
        m_pService->Libere();
        // Past this many openings a walk that loops fails instead of running on.
        m_Monde.nOuverturesRestantes = 200;
    }
    void TearDown() override
    {
        if (m_pService != nullptr)
            m_pService->nRelache();
        factice::MondeCourant() = nullptr;
        EXPECT_EQ(PlatformBlocsVivants(), m_nBlocs);
    }

    static std::u16string sTexte(const CXChaineVM& s)
    {
        return s.pszGet() != nullptr ? std::u16string(s.pszGet()) : std::u16string();
    }

    factice::CMonde m_Monde;
    CServiceMessagerie* m_pService = nullptr;
    unsigned long m_nBlocs = 0;
};

TEST_F(CBouclesDossiersTest, BothWalksEndOnAHierarchyThatLoops)
{
    // The root lists the Inbox, the Inbox lists A, and A lists the Inbox again: the Inbox's parent
    // is A.
    m_Monde.tabDossiers = {{0, u"", u""},
                           {3, u"Inbox", u"IPF.Note", false, 0},
                           {0, u"Deleted Items", u"IPF.Note"},
                           {1, u"A", u"IPF.Note"}};
    const int32_t nId = m_pService->nOuvreSession(u"", nullptr);
    ASSERT_NE(nId, 0);

    // The list passes over the folder it has met already.
    CXChaineVM sListe;
    EXPECT_EQ(m_pService->bListeDossiers(nId, &sListe, 2), 1);
    EXPECT_EQ(sTexte(sListe), u"S\r\nS\\Inbox\r\nS\\Inbox\\A\r\nS\\Deleted Items");

    // The e-mail folder is the Inbox: walking up from it meets the Inbox again.
    CXChaineVM sChemin;
    EXPECT_EQ(m_pService->bDossierCourriel(nId, &sChemin), 0);
    EXPECT_EQ(m_pService->pGetErreur()->nGetErreurSysteme(), MAPI_E_CORRUPT_DATA);
}
} // namespace
