// An operation set in memory: records equal by length and body replace each other whatever
// their stamps, the dictionary follows the block when it moves, and malformed records are refused.
#include "EssaiRPL.h"
#include "OctetsEssai.h"

#include <CJeuOperations.h>
#include <ErreursRPL.h>

#include <set>
#include <string>

namespace
{
// A record: stamp, type byte, total length, body.
std::string Enreg(uint32_t nEstampille, uint8_t nType, const std::string& sCorps)
{
    return M32(nEstampille) + std::string(1, static_cast<char>(nType)) +
           M32(static_cast<uint32_t>(9 + sCorps.size())) + sCorps;
}

const uint8_t* U(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

class JeuOperationsTest : public EssaiRPL
{
};

TEST_F(JeuOperationsTest, EqualBodiesReplaceEachOther)
{
    CJeuOperations Jeu(m_pComposante);
    const std::string a1 = Enreg(1, 0x13, "\x01" + M32(7));
    const std::string a2 = Enreg(99, 0x24, "\x01" + M32(7)); // other stamp and type
    const std::string b = Enreg(1, 0x13, "\x01" + M32(8));
    const std::string c = Enreg(1, 0x13, "\x01" + M32(7) + "x"); // longer
    ASSERT_TRUE(Jeu.bAjoute(U(a1), static_cast<uint32_t>(a1.size())));
    ASSERT_TRUE(Jeu.bAjoute(U(b), static_cast<uint32_t>(b.size())));
    ASSERT_TRUE(Jeu.bAjoute(U(a2), static_cast<uint32_t>(a2.size())));
    EXPECT_EQ(Jeu.nGetNombre(), 2u);
    const uint8_t* p = Jeu.pTrouve(U(a1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(OctetsDe(p, a2.size()), a2); // the last one added
    EXPECT_EQ(Jeu.pTrouve(U(c)), nullptr);
    Jeu.Retire(p);
    EXPECT_EQ(Jeu.nGetNombre(), 1u);
    EXPECT_EQ(Jeu.pTrouve(U(a1)), nullptr);
    Jeu.Reinitialise();
    EXPECT_EQ(Jeu.nGetNombre(), 0u);
    EXPECT_EQ(Jeu.GetBloc().nGetUtilises(), 0);
}

TEST_F(JeuOperationsTest, KeysFollowTheBlockWhenItMoves)
{
    CJeuOperations Jeu(m_pComposante);
    // Integer keys of one width: many records, several moves of the block.
    const int n = 5000;
    for (int i = 0; i < n; ++i)
    {
        const std::string s = Enreg(static_cast<uint32_t>(i), 0x01, "\x01" + M32(i) + M32(0));
        ASSERT_TRUE(Jeu.bAjoute(U(s), static_cast<uint32_t>(s.size())));
    }
    EXPECT_EQ(Jeu.nGetNombre(), static_cast<uint32_t>(n));
    std::set<uint32_t> Vus;
    uint32_t nPosition = 0;
    while (const uint8_t* p = Jeu.pSuivant(nPosition))
    {
        EXPECT_GE(p, Jeu.GetBloc().pGetDonnees());
        EXPECT_LT(p, Jeu.GetBloc().pGetDonnees() + Jeu.GetBloc().nGetUtilises());
        Vus.insert(p[10] | p[11] << 8);
    }
    EXPECT_EQ(Vus.size(), static_cast<size_t>(n));
    const std::string s = Enreg(0, 0, "\x01" + M32(4321) + M32(0));
    EXPECT_NE(Jeu.pTrouve(U(s)), nullptr);
}

TEST_F(JeuOperationsTest, MalformedRecordsAreRefused)
{
    CJeuOperations Jeu(m_pComposante);
    const std::string s = Enreg(1, 1, "abc");
    EXPECT_FALSE(Jeu.bAjoute(U(s), 8));                                   // shorter than its head
    EXPECT_FALSE(Jeu.bAjoute(U(s), static_cast<uint32_t>(s.size() - 1))); // length word differs
    EXPECT_FALSE(Jeu.bAjoute(nullptr, 9));
    EXPECT_EQ(Erreur().nGetIdErreur(), ERREUR_RPL_INCOHERENT);
    EXPECT_EQ(Jeu.nGetNombre(), 0u);
}
} // namespace
