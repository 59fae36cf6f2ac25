// Reading of controls' initialisation data: the block forms and the blobs taken from them, never
// past the block.
#include "CDonneesInitControle.h"

#include <platform/Memory.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// A block: header (magic, version, kind, four sizes) then the bytes given.
std::vector<uint8_t> Bloc(const char* pszMagie, uint16_t nVersion, uint16_t nGenre,
                          std::vector<uint32_t> tabTailles, std::vector<uint8_t> tabOctets)
{
    stEnteteDonneesInit Entete = {};
    Entete.nDrapeaux = 7;
    Entete.nVersion = nVersion;
    std::memcpy(Entete.szMagie, pszMagie, 6);
    Entete.nGenre = nGenre;
    for (size_t i = 0; i < 4; ++i)
        Entete.tabTailles[i] = tabTailles[i];
    tabOctets.insert(tabOctets.begin(), reinterpret_cast<const uint8_t*>(&Entete),
                     reinterpret_cast<const uint8_t*>(&Entete + 1));
    return tabOctets;
}

// The block in a movable memory block, read, then freed.
void Lit(CDonneesInitControle& Donnees, const std::vector<uint8_t>& tab)
{
    HLOCAL hBloc = LocalAlloc(LMEM_MOVEABLE, tab.size());
    ASSERT_NE(hBloc, nullptr);
    std::memcpy(hBloc, tab.data(), tab.size());
    Donnees.Lit(hBloc);
    LocalFree(hBloc);
}

std::vector<uint8_t> Octets(HLOCAL hBloc)
{
    const auto* p = static_cast<const uint8_t*>(hBloc);
    return hBloc != nullptr ? std::vector<uint8_t>(p, p + LocalSize(hBloc))
                            : std::vector<uint8_t>();
}

TEST(DonneesInitTest, BlocksGiveTheirBlobsOrAreTakenWhole)
{
    const std::vector<uint8_t> tabQuatre = {'A', 0, 'b', 0, 'A', 'b', 0, 1, 2, 3, 9};
    const struct
    {
        const char* pszCas;
        std::vector<uint8_t> tabBloc;
        uint16_t nGenre;
        const char16_t* pszTexte;  // blob 1, or null
        const char* pszTexteAnsi;  // blob 2, or null
        std::vector<uint8_t> tab3; // blob 3 (empty: absent)
        std::vector<uint8_t> tab4;
    } tabCas[] = {
        {"four blobs",
         Bloc("Vexol", 5011, 2, {4, 3, 3, 1}, tabQuatre),
         2,
         u"Ab",
         "Ab",
         {1, 2, 3},
         {9}},
        {"no blobs", Bloc("Vexol", 5011, 3, {0, 0, 0, 0}, {}), 3, nullptr, nullptr, {}, {}},
        {"another version",
         Bloc("Vexol", 5010, 2, {4, 3, 3, 1}, tabQuatre),
         0,
         nullptr,
         nullptr,
         {},
         {}},
        {"20 bytes",
         std::vector<uint8_t>(20, 0x55),
         0,
         nullptr,
         nullptr,
         std::vector<uint8_t>(20, 0x55),
         {}},
        // A sixth magic byte other than zero: foreign, whole.
        {"foreign magic",
         Bloc("Vexolx", 5011, 2, {0, 0, 0, 0}, {}),
         0,
         nullptr,
         nullptr,
         Bloc("Vexolx", 5011, 2, {0, 0, 0, 0}, {}),
         {}},
        // Sizes beyond the block: what fits is read, a blob that does not fit and all after it
        // stay absent.
        {"blob 3 past the end",
         Bloc("Vexol", 5011, 1, {4, 0, 100, 1}, {'A', 0, 'b', 0, 5}),
         1,
         u"Ab",
         nullptr,
         {},
         {}},
        {"blob 1 past the end",
         Bloc("Vexol", 5011, 1, {0xFFFFFFFF, 0, 1, 0}, {7}),
         1,
         nullptr,
         nullptr,
         {},
         {}},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        CDonneesInitControle Donnees;
        Lit(Donnees, Cas.tabBloc);
        EXPECT_EQ(Donnees.Entete().nGenre, Cas.nGenre);
        if (Cas.pszTexte == nullptr)
            EXPECT_EQ(Donnees.pGetTexte(), nullptr);
        else
            EXPECT_EQ(std::u16string(Donnees.pGetTexte()), Cas.pszTexte);
        if (Cas.pszTexteAnsi == nullptr)
            EXPECT_EQ(Donnees.pGetTexteAnsi(), nullptr);
        else
            EXPECT_STREQ(Donnees.pGetTexteAnsi(), Cas.pszTexteAnsi);
        EXPECT_EQ(Octets(Donnees.hGetPersistant(0)), Cas.tab3);
        EXPECT_EQ(Octets(Donnees.hGetPersistant(1)), Cas.tab4);
        EXPECT_EQ(Donnees.Entete().tabTailles[2],
                  Cas.pszCas == std::string("20 bytes") ? 20u : Donnees.Entete().tabTailles[2]);
    }
}

TEST(DonneesInitTest, NullHandleAndRereadingLeaveNothingBehind)
{
    CDonneesInitControle Donnees;
    Donnees.Lit(nullptr);
    EXPECT_EQ(Donnees.hGetPersistant(0), nullptr);
    EXPECT_EQ(Donnees.Entete().nVersion, 0);

    // A second reading replaces the first; the kind is what the virtual machine sets.
    Lit(Donnees, std::vector<uint8_t>(20, 1));
    ASSERT_NE(Donnees.hGetPersistant(0), nullptr);
    Lit(Donnees, Bloc("Vexol", 5011, 0, {0, 0, 0, 2}, {4, 5}));
    EXPECT_EQ(Donnees.hGetPersistant(0), nullptr);
    EXPECT_EQ(Octets(Donnees.hGetPersistant(1)), (std::vector<uint8_t>{4, 5}));
    Donnees.SetGenre(static_cast<uint16_t>(0x10002));
    EXPECT_EQ(Donnees.Entete().nGenre, 2);
}
} // namespace
