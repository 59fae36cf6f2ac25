// The DISPIDs kept for member names: found only under the exact name and locale that answered,
// the oldest entry making room once the table is full, a removed entry freeing its place.
#include "CCacheIdentifiants.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::u16string Nom(int i)
{
    return u"Membre" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
           std::u16string(static_cast<size_t>(i / 26), u'x');
}

// The DISPID kept for a name in a locale, -1 when none.
DISPID Cherche(const CCacheIdentifiants& Cache, const std::u16string& sNom, LCID nLocale)
{
    DISPID n = -1;
    return Cache.bCherche(sNom.c_str(), sNom.size(), nLocale, n) ? n : -1;
}

TEST(CCacheIdentifiantsTest, NamesAreKeptPerLocaleAndTheOldestMakesRoom)
{
    CCacheIdentifiants Cache;
    const std::u16string sNom = u"Somme";
    Cache.Ajoute(sNom.c_str(), sNom.size(), 2048, 18);
    Cache.Ajoute(sNom.c_str(), sNom.size(), 9, 7);
    EXPECT_EQ(Cherche(Cache, sNom, 2048), 18);
    EXPECT_EQ(Cherche(Cache, sNom, 9), 7);
    EXPECT_EQ(Cherche(Cache, sNom, 12), -1);
    // Compared exactly: another case or a prefix is another name.
    for (const std::u16string& sAutre : {std::u16string(u"somme"), std::u16string(u"Somm")})
        EXPECT_EQ(Cherche(Cache, sAutre, 2048), -1);

    Cache.Retire(sNom.c_str(), sNom.size(), 9);
    EXPECT_EQ(Cherche(Cache, sNom, 9), -1);
    EXPECT_EQ(Cherche(Cache, sNom, 2048), 18);

    // Filled past its size: the first names go, in the order they came, the others stay right.
    const int nTotal = CCacheIdentifiants::NOMBRE_MAX + 3;
    for (int i = 0; i < nTotal; ++i)
        Cache.Ajoute(Nom(i).c_str(), Nom(i).size(), 2048, 100 + i);
    EXPECT_EQ(Cherche(Cache, sNom, 2048), -1);
    for (int i = 0; i < nTotal; ++i)
        EXPECT_EQ(Cherche(Cache, Nom(i), 2048), i < 3 ? -1 : 100 + i) << i;
    // A name removed from the full table leaves room: the next one evicts nothing.
    Cache.Retire(Nom(10).c_str(), Nom(10).size(), 2048);
    Cache.Ajoute(sNom.c_str(), sNom.size(), 2048, 18);
    for (int i = 3; i < nTotal; ++i)
        EXPECT_EQ(Cherche(Cache, Nom(i), 2048), i == 10 ? -1 : 100 + i) << i;
    EXPECT_EQ(Cherche(Cache, sNom, 2048), 18);

    Cache.Vide();
    EXPECT_EQ(Cherche(Cache, sNom, 2048), -1);
}
} // namespace
