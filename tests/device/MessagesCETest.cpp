// The component's message block, byte by byte: its index, its id encoding, its markers and the
// search by id.
#include "MessagesCE.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
TEST(MessagesCETest, BlockLayoutIndexAndIdBytes)
{
    size_t nTaille = 0;
    const uint8_t* pBloc = pGetBlocMessagesCE(nTaille);
    const uint16_t* pIndex = pGetIndexMessagesCE();
    ASSERT_EQ(pIndex[0], 0);
    // Record k starts at the sum of the first k + 1 index values plus 3 k.
    size_t nDebut = 0;
    uint32_t nIdPrecedent = 0;
    for (size_t k = 0; k < NB_ENREGISTREMENTS_BLOC; ++k)
    {
        nDebut += pIndex[k];
        ASSERT_LT(nDebut + 2, nTaille);
        const uint8_t* p = pBloc + nDebut + 3 * k;
        ASSERT_NE(p[0], 0);
        ASSERT_NE(p[1], 0);
        const char* pszTexte = reinterpret_cast<const char*>(p + 2);
        if (k == 0)
        {
            EXPECT_EQ(p[0], 1);
            EXPECT_EQ(p[1], 1);
            EXPECT_STREQ(pszTexte, "ORVANE RES BLOC ANSI START");
        }
        else if (k == NB_ENREGISTREMENTS_BLOC - 1)
        {
            EXPECT_EQ(p[0], 0xFF);
            EXPECT_EQ(p[1], 0xFF);
            EXPECT_STREQ(pszTexte, "ORVANE RES BLOC ANSI STOP");
            EXPECT_EQ(nDebut + 3 * k + 2 + std::strlen(pszTexte) + 1, nTaille);
        }
        else
        {
            const uint32_t nId = (p[0] - 1u) * 255 + (p[1] - 1u);
            EXPECT_GT(nId, nIdPrecedent) << "record " << k;
            nIdPrecedent = nId;
            // Every text of the block is found again by its id.
            EXPECT_EQ(pszTexteMessageCE(static_cast<uint16_t>(nId)), pszTexte);
        }
        if (k + 1 < NB_ENREGISTREMENTS_BLOC)
        {
            EXPECT_EQ(pIndex[k + 1], std::strlen(pszTexte)) << "record " << k;
        }
    }
}

TEST(MessagesCETest, LookupByIdAnswersTheCodePage1252Text)
{
    // 3726 = 14 * 255 + 156: stored as 0x0F 0x9D.
    const char* psz = pszTexteMessageCE(3726);
    ASSERT_NE(psz, nullptr);
    EXPECT_EQ(static_cast<uint8_t>(psz[-2]), 0x0F);
    EXPECT_EQ(static_cast<uint8_t>(psz[-1]), 0x9D);
    EXPECT_STREQ(psz, "La base de donn\xE9"
                      "es '%1' n'est pas ouverte.");
    EXPECT_STREQ(pszTexteMessageCE(28307), "Impossible de d\xE9termi"
                                           "ner le r\xE9pertoire en cours.");
    EXPECT_STREQ(pszTexteMessageCE(5244),
                 "La fonction d'\xE9num\xE9ration des fen\xEAtres a renvoy\xE9 une erreur.");
    for (uint16_t nId : {0, 1, 3737, 5000, 28006, 65024, 65535})
        EXPECT_EQ(pszTexteMessageCE(nId), nullptr) << nId;
}
} // namespace
