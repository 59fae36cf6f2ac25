// Block compression: the block format byte for byte, round trips through every code width and a
// dictionary reset, and blocks that lie about their contents refused without reading or writing
// out of bounds.
#include "DonneesEssai.h"

#include <runtime/buffers/CXCompresseur.h>

#include <platform/Testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{
using Octets = std::vector<uint8_t>;

Octets Compresse(const Octets& entree)
{
    CXCompresseur compresseur(METHODE_LZW);
    Octets sortie(static_cast<size_t>(compresseur.nTailleMax(static_cast<int32_t>(entree.size()))));
    compresseur.SetEntree(entree.data(), static_cast<int32_t>(entree.size()));
    compresseur.SetSortie(sortie.data(), static_cast<int32_t>(sortie.size()));
    const int32_t nBloc = compresseur.nCompresse();
    EXPECT_GT(nBloc, 0);
    sortie.resize(static_cast<size_t>(nBloc));
    return sortie;
}

// The bytes produced; an empty answer for a refused block. The output area is exactly the
// capacity asked, so that a write past it shows under the address sanitizer.
Octets Decompresse(const Octets& bloc, size_t nCapacite)
{
    CXCompresseur compresseur(METHODE_LZW);
    Octets sortie(nCapacite);
    compresseur.SetEntree(bloc.data(), static_cast<int32_t>(bloc.size()));
    compresseur.SetSortie(sortie.data(), static_cast<int32_t>(sortie.size()));
    sortie.resize(static_cast<size_t>(compresseur.nDecompresse()));
    return sortie;
}

// An LZW block of 9-bit codes, packed from the low bit, with the header's sizes as given.
Octets BlocLZW(const std::vector<uint32_t>& codes, uint32_t nDecompresse)
{
    Octets flux;
    uint32_t nBits = 0;
    uint32_t nNombre = 0;
    for (uint32_t nCode : codes)
    {
        nBits |= nCode << nNombre;
        for (nNombre += 9; nNombre >= 8; nNombre -= 8, nBits >>= 8)
            flux.push_back(static_cast<uint8_t>(nBits));
    }
    if (nNombre > 0)
        flux.push_back(static_cast<uint8_t>(nBits));
    Octets bloc = {METHODE_LZW};
    for (uint32_t n : {static_cast<uint32_t>(flux.size()), nDecompresse})
        for (int i = 0; i < 4; ++i)
            bloc.push_back(static_cast<uint8_t>(n >> (8 * i)));
    bloc.insert(bloc.end(), {0, 0});
    bloc.insert(bloc.end(), flux.begin(), flux.end());
    return bloc;
}

TEST(Compresseur, ShortInputsAreStoredWithTheirLength)
{
    for (size_t n : {0, 1, 19})
    {
        const Octets entree = essai::Texte(n);
        Octets attendu = {0, static_cast<uint8_t>(n), 0, 0, 0};
        attendu.insert(attendu.end(), entree.begin(), entree.end());
        EXPECT_EQ(Compresse(entree), attendu) << n;
        EXPECT_EQ(Decompresse(attendu, n), entree) << n;
    }
}

TEST(Compresseur, TwentyIdenticalBytesGiveTheExactLZWBlock)
{
    const Octets entree(20, 'a');
    // Codes 98 ('a' + 1), 258, 259, 260, 261, 261, then the end code 257, 9 bits each.
    const Octets attendu = {4, 8,    0,    0,    0,    20,   0,    0,    0,   0,
                            0, 0x62, 0x04, 0x0e, 0x24, 0x58, 0xb0, 0x60, 0x40};
    const Octets bloc = Compresse(entree);
    EXPECT_EQ(bloc, attendu);
    EXPECT_EQ(Decompresse(bloc, 20), entree);

    CXCompresseur compresseur(METHODE_LZW);
    EXPECT_EQ(compresseur.nTailleBloc(bloc.data(), static_cast<int32_t>(bloc.size())), 19);
    EXPECT_EQ(compresseur.nTailleDecompressee(bloc.data(), static_cast<int32_t>(bloc.size())), 20);
}

// Long inputs cross every code width, fill the dictionary's probe table (a reset) or the
// dictionary itself (the ratio watch) and, for the noise, give up and store. Sizes and fingerprints
// come from a separate model of the format.
TEST(Compresseur, LongInputsGiveTheModelsBlocksAndComeBack)
{
    struct stCas
    {
        const char* pszNom;
        Octets entree;
        size_t nBloc;
        uint8_t nMethode;
        uint32_t nEmpreinte;
    };
    const stCas cas[] = {
        {"text", essai::Texte(400000), 74488, METHODE_LZW, 0x9c69dba6},
        {"nibbles", essai::Quartets(100000), 58937, METHODE_LZW, 0xac2bfc67},
        {"noise", essai::Aleatoire(1000), 1005, METHODE_STOCKE, 0x4fef17bd},
        // Runs of zeros and every byte pair once fill the dictionary without a probe-table
        // reset; the ratio watch then keeps it through more zeros and resets it in the noise.
        {"full dictionary",
         [] {
             Octets v(2000000, 0);
             const Octets paires = essai::DeBruijn();
             v.insert(v.end(), paires.begin(), paires.end());
             v.insert(v.end(), 100000, 0);
             const Octets bruit = essai::Aleatoire(30000);
             v.insert(v.end(), bruit.begin(), bruit.end());
             return v;
         }(),
         172323, METHODE_LZW, 0x7160a715},
    };
    for (const stCas& c : cas)
    {
        const Octets bloc = Compresse(c.entree);
        EXPECT_EQ(bloc.size(), c.nBloc) << c.pszNom;
        EXPECT_EQ(bloc[0], c.nMethode) << c.pszNom;
        EXPECT_EQ(essai::nEmpreinte(bloc.data(), bloc.size()), c.nEmpreinte) << c.pszNom;
        EXPECT_TRUE(Decompresse(bloc, c.entree.size()) == c.entree) << c.pszNom;
    }
}

TEST(Compresseur, RefusesAnOutputAreaBelowTheBound)
{
    const Octets entree(100, 'x');
    CXCompresseur compresseur(METHODE_LZW);
    Octets sortie(106);
    compresseur.SetEntree(entree.data(), 100);
    compresseur.SetSortie(sortie.data(), 106);
    EXPECT_EQ(compresseur.nCompresse(), 0);
}

TEST(Compresseur, BlocksThatCannotBeExpandedGiveNothing)
{
    const Octets stocke = {0, 3, 0, 0, 0, 'a', 'b', 'c'};
    Octets methode2 = BlocLZW({98, 257}, 1);
    methode2[0] = METHODE_LZW_ANCIEN;
    struct stCas
    {
        const char* pszNom;
        Octets bloc;
        size_t nCapacite;
    };
    const stCas cas[] = {
        {"stored block longer than the output", stocke, 2},
        {"stored length past the block", {0, 4, 0, 0, 0, 'a', 'b', 'c'}, 10},
        {"method 2", methode2, 10},
        {"unknown method", {7, 0, 0, 0, 0}, 10},
        {"header cut short", {4, 1, 0, 0, 0, 1}, 10},
        {"unpacked length above the output", BlocLZW({98, 99, 257}, 3), 2},
        {"code-stream length past the block",
         [] {
             Octets b = BlocLZW({98, 99, 257}, 2);
             b[1] = 200;
             return b;
         }(),
         10},
        {"entry code at the start", BlocLZW({258, 257}, 2), 10},
        {"entry code right after a reset", BlocLZW({98, 0, 258, 257}, 3), 10},
        {"code above the next free code", BlocLZW({98, 99, 260, 257}, 5), 10},
        {"end code before the promised length", BlocLZW({98, 99, 257}, 3), 10},
        {"stream runs out", BlocLZW({98, 99}, 3), 10},
        {"strings pass the promised length", BlocLZW({98, 99, 258}, 3), 10},
    };
    for (const stCas& c : cas)
        EXPECT_TRUE(Decompresse(c.bloc, c.nCapacite).empty()) << c.pszNom;

    CXCompresseur compresseur(METHODE_LZW);
    EXPECT_EQ(compresseur.nTailleBloc(methode2.data(), static_cast<int32_t>(methode2.size())),
              static_cast<int32_t>(methode2.size()));
    EXPECT_EQ(compresseur.nTailleDecompressee(methode2.data(), 11), 1);
    EXPECT_EQ(compresseur.nTailleBloc(stocke.data(), 4), -1) << "header cut short";
    const uint8_t inconnu[11] = {9};
    EXPECT_EQ(compresseur.nTailleBloc(inconnu, 11), -1);
    EXPECT_EQ(compresseur.nTailleDecompressee(inconnu, 11), -1);
}

TEST(Compresseur, DecodesTheCodeBeingDefinedAndResets)
{
    // 'a', then 258 = "aa" while it is being defined, a reset, 'b' and the end.
    EXPECT_EQ(Decompresse(BlocLZW({98, 258, 0, 99, 257}, 4), 4), (Octets{'a', 'a', 'a', 'b'}));
    // The promised length reached: the end code is not needed.
    EXPECT_EQ(Decompresse(BlocLZW({98, 99}, 2), 2), (Octets{'a', 'b'}));
}

TEST(Compresseur, WithoutHeapTheBlockIsStoredAndExpansionRefused)
{
    const Octets entree = essai::Texte(5000);
    const Octets bloc = Compresse(entree);
    ASSERT_EQ(bloc[0], METHODE_LZW);
    PlatformEchecAllocationApres(0);
    const Octets stocke = Compresse(entree);
    const Octets vide = Decompresse(bloc, entree.size());
    PlatformEchecAllocationApres(-1);
    EXPECT_EQ(stocke.size(), entree.size() + 5);
    EXPECT_EQ(stocke[0], METHODE_STOCKE);
    EXPECT_TRUE(vide.empty());
    EXPECT_TRUE(Decompresse(bloc, entree.size()) == entree);
}

TEST(Compresseur, HandlesOnSeveralThreadsTakeTurns)
{
    const Octets texte = essai::Texte(60000);
    const Octets quartets = essai::Quartets(60000);
    const Octets blocTexte = Compresse(texte);
    const Octets blocQuartets = Compresse(quartets);
    bool bTexteJuste = true;
    bool bQuartetsJuste = true;
    auto Travail = [](const Octets& entree, const Octets& bloc, bool& bJuste) {
        for (int i = 0; i < 20; ++i)
            bJuste =
                bJuste && Compresse(entree) == bloc && Decompresse(bloc, entree.size()) == entree;
    };
    std::thread autre(Travail, std::cref(quartets), std::cref(blocQuartets),
                      std::ref(bQuartetsJuste));
    Travail(texte, blocTexte, bTexteJuste);
    autre.join();
    EXPECT_TRUE(bTexteJuste);
    EXPECT_TRUE(bQuartetsJuste);
}

TEST(Compresseur, MethodZeroStaysUntilBound)
{
    EXPECT_EQ(CXCompresseur(0).nGetMethode(), METHODE_STOCKE);
    CXCompresseur compresseur(9);
    EXPECT_EQ(compresseur.nGetMethode(), METHODE_LZW);
    compresseur.SetMethode(0);
    EXPECT_EQ(compresseur.nGetMethode(), METHODE_LZW);
}
} // namespace
