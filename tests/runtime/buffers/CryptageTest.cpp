// Buffer ciphers: the fixed values and both derivations pinned by golden bytes (from a separate
// model of the algorithms), the RC5 core against the published RC5-32/12/16 vectors, and every
// range length back through its inverse.
#include "DonneesEssai.h"

#include <runtime/buffers/CXCryptageRC5.h>
#include <runtime/buffers/ConstantesCryptage.h>
#include <runtime/buffers/PetitBoutiste.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Octets = std::vector<uint8_t>;
using Cle = std::array<uint8_t, 16>;

// The one key behind every golden case; its little-endian 16-bit word sum is 0x4038, low bytes
// 0+2+…+14 = 0x38 and high bytes 1+3+…+15 = 0x40.
constexpr Cle CLE_0_15 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

Octets Texte(const char* psz)
{
    // Takes the C string's bytes without the terminator, so "" gives an empty vector and the
    // length-zero case needs no special input.
    return Octets(psz, psz + std::strlen(psz));
}

TEST(Cryptage, Somme16FoldsLittleEndianWords)
{
    const uint8_t ab123[] = {1, 2, 3};
    const uint8_t ab1010[] = {1, 0, 1, 0};
    EXPECT_EQ(nSomme16(ab123, 3), 6);
    // Two words 0x0001 and 0x0001 add to 2.
    EXPECT_EQ(nSomme16(ab1010, 4), 2);
    // The 16-byte key yields its eight words' sum, traced at the key's definition.
    EXPECT_EQ(nSomme16(CLE_0_15.data(), 16), 0x4038);
}

TEST(Cryptage, EnciphersToTheGoldenBytes)
{
    struct stCas
    {
        const char* pszClair;
        Octets chiffre;
    };
    // Lengths 0, 1, 10 and 11 reach the empty, single-byte, even and odd paths.
    const stCas cas[] = {
        {"", {}},
        // (0x41 + the one-byte constant) XOR the low byte of the key's checksum.
        {"A", {0xa6}},
        {"ABCDEFGHIJ", {0x93, 0x45, 0x80, 0xd1, 0xda, 0x3a, 0xb7, 0x01, 0x42, 0x17}},
        // Odd: the middle byte takes the second constant.
        {"ABCDEFGHIJK", {0xe7, 0x97, 0xd7, 0xfb, 0x2f, 0x61, 0xa7, 0xfa, 0x4e, 0x9f, 0x6b}},
    };
    // The key travels with each call rather than being set on the object, so one object serves
    // every case.
    CXCryptage cryptage;
    for (const stCas& c : cas)
    {
        Octets b = Texte(c.pszClair);
        // Enciphering works in place on the vector's bytes.
        cryptage.Chiffre(b.data(), static_cast<int32_t>(b.size()), CLE_0_15.data());
        EXPECT_EQ(b, c.chiffre) << c.pszClair;
        // Deciphering in place under the same key must give the text back, so each golden case
        // also checks the inverse.
        cryptage.Dechiffre(b.data(), static_cast<int32_t>(b.size()), CLE_0_15.data());
        EXPECT_EQ(b, Texte(c.pszClair)) << c.pszClair;
    }
}

TEST(Cryptage, DerivesKeysFromPassPhrases)
{
    struct stCas
    {
        const char16_t* pszPhrase;
        Cle cle;
    };
    const stCas cas[] = {
        {u"Quiet harbour lamps flicker by the sea.",
         {0xe2, 0x97, 0x55, 0x4d, 0x40, 0x7c, 0xfe, 0xbd, 0x85, 0xfb, 0xeb, 0xd0, 0x82, 0xe2, 0x1e,
          0xf2}},
        // Code page 1252 (0x80), and the remainder of a negative first byte.
        {u"\u20ACab",
         {0xfb, 0x40, 0x7c, 0x35, 0xc1, 0x69, 0x14, 0xba, 0xf6, 0xc6, 0x3c, 0x03, 0xf0, 0xee, 0xe4,
          0x2f}},
    };
    CXCryptage cryptage;
    for (const stCas& c : cas)
    {
        // Zeroed first, so any byte the derivation leaves unwritten shows up as a mismatch.
        Cle cle{};
        // 1 means a key was derived into the caller's buffer.
        EXPECT_EQ(cryptage.SetClePhraseW(cle.data(), c.pszPhrase), 1);
        EXPECT_EQ(cle, c.cle);
        // ReCle derives from the same phrase into the object's own key, read back through pGetCle;
        // both paths must give the same 16 bytes.
        EXPECT_EQ(cryptage.ReCle(c.pszPhrase), 1);
        EXPECT_EQ(std::memcmp(cryptage.pGetCle(), c.cle.data(), 16), 0);
    }

    Cle cle = CLE_0_15;
    // A wide phrase that is empty or null returns 0 and leaves the caller's key as it was.
    EXPECT_EQ(cryptage.SetClePhraseW(cle.data(), u""), 0);
    EXPECT_EQ(cryptage.SetClePhraseW(cle.data(), nullptr), 0);
    EXPECT_EQ(cle, CLE_0_15) << "an empty phrase changes nothing";
    // The narrow call differs: an empty text returns 0 yet writes CRYPTAGE_MODELE_CLE into the
    // buffer.
    EXPECT_EQ(cryptage.CleDepuisTexte(cle.data(), ""), 0);
    EXPECT_EQ(std::memcmp(cle.data(), CRYPTAGE_MODELE_CLE, 16), 0);
}

TEST(Cryptage, KeyBytesBeyondSixteenAreIgnoredAndMissingOnesZero)
{
    CXCryptage cryptage;
    const uint8_t abOctets[20] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2, 1, 9, 8};
    // Only the first 16 of the 20 bytes become the key.
    cryptage.SetCleOctets(abOctets, 20);
    EXPECT_EQ(std::memcmp(cryptage.pGetCle(), abOctets, 16), 0);
    // With 3 bytes the other 13 are zeroed, clearing what the 20-byte key left behind.
    cryptage.SetCleOctets(abOctets, 3);
    const uint8_t abAttendu[16] = {9, 8, 7};
    EXPECT_EQ(std::memcmp(cryptage.pGetCle(), abAttendu, 16), 0);
}

TEST(CryptageRC5, CoreMatchesThePublishedVectors)
{
    // RC5-32/12/16: each ciphertext is the next plaintext; bytes in memory order.
    struct stVecteur
    {
        Cle cle;
        uint8_t abClair[8];
        uint8_t abChiffre[8];
    };
    const stVecteur vecteurs[] = {
        {{}, {0, 0, 0, 0, 0, 0, 0, 0}, {0x21, 0xA5, 0xDB, 0xEE, 0x15, 0x4B, 0x8F, 0x6D}},
        {{0x91, 0x5F, 0x46, 0x19, 0xBE, 0x41, 0xB2, 0x51, 0x63, 0x55, 0xA5, 0x01, 0x10, 0xA9, 0xCE,
          0x91},
         {0x21, 0xA5, 0xDB, 0xEE, 0x15, 0x4B, 0x8F, 0x6D},
         {0xF7, 0xC0, 0x13, 0xAC, 0x5B, 0x2B, 0x89, 0x52}},
        {{0x78, 0x33, 0x48, 0xE7, 0x5A, 0xEB, 0x0F, 0x2F, 0xD7, 0xB1, 0x69, 0xBB, 0x8D, 0xC1, 0x67,
          0x87},
         {0xF7, 0xC0, 0x13, 0xAC, 0x5B, 0x2B, 0x89, 0x52},
         {0x2F, 0x42, 0xB3, 0xB7, 0x03, 0x69, 0xFC, 0x92}},
        {{0xDC, 0x49, 0xDB, 0x13, 0x75, 0xA5, 0x58, 0x4F, 0x64, 0x85, 0xB4, 0x13, 0xB5, 0xF1, 0x2B,
          0xAF},
         {0x2F, 0x42, 0xB3, 0xB7, 0x03, 0x69, 0xFC, 0x92},
         {0x65, 0xC1, 0x78, 0xB2, 0x84, 0xD1, 0x97, 0xCC}},
        {{0x52, 0x69, 0xF1, 0x49, 0xD4, 0x1B, 0xA0, 0x15, 0x24, 0x97, 0x57, 0x4D, 0x7F, 0x15, 0x31,
          0x25},
         {0x65, 0xC1, 0x78, 0xB2, 0x84, 0xD1, 0x97, 0xCC},
         {0xEB, 0x44, 0xE4, 0x15, 0xDA, 0x31, 0x98, 0x24}},
    };
    for (const stVecteur& v : vecteurs)
    {
        // Twelve rounds, as in the RC5-32/12/16 set, and a fresh object for each vector.
        CXCryptageRC5 rc5(12);
        rc5.SetCle(v.cle.data());
        // The block's two 32-bit halves are read little-endian from memory order, as the vectors
        // are laid out.
        uint32_t A = nLitEntierLE(v.abClair);
        uint32_t B = nLitEntierLE(v.abClair + 4);
        // ASSERT stops the loop if the core refuses the block, since the comparisons would then
        // mean nothing.
        ASSERT_TRUE(rc5.ChiffreBloc(A, B));
        EXPECT_EQ(A, nLitEntierLE(v.abChiffre));
        EXPECT_EQ(B, nLitEntierLE(v.abChiffre + 4));
        ASSERT_TRUE(rc5.DechiffreBloc(A, B));
        EXPECT_EQ(A, nLitEntierLE(v.abClair));
        EXPECT_EQ(B, nLitEntierLE(v.abClair + 4));
    }
}

TEST(CryptageRC5, ChainsBlocksAndEnciphersTheTailByNibbles)
{
    // Sixteen rounds, so these outputs are not the published vectors.
    CXCryptageRC5 rc5(16);
    // The tail chains from byte 0 of the last enciphered block.
    const Octets attendu = {0x21, 0x6a, 0x1d, 0x81, 0x3e, 0x3a, 0x08, 0x06, 0x94, 0x1b, 0xa0};
    // Eleven bytes are one 8-byte block plus a 3-byte tail.
    Octets b = Texte("ABCDEFGHIJK");
    ASSERT_TRUE(rc5.Chiffre(b.data(), 11, CLE_0_15.data()));
    EXPECT_EQ(b, attendu);
    Octets huit = Texte("ABCDEFGH");
    // With a null key the cipher uses the key given on the earlier call: the first 8 bytes match,
    // showing the block does not depend on the tail.
    rc5.Chiffre(huit.data(), 8, nullptr);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(huit[i], attendu[i]);
        EXPECT_NE(huit[i], "ABCDEFGH"[i]) << i;
    }
    // A null key again; all 11 bytes, tail included, must come back.
    rc5.Dechiffre(b.data(), 11, nullptr);
    EXPECT_EQ(b, Texte("ABCDEFGHIJK"));
}

TEST(CryptageRC5, DerivesKeysThroughItsDigest)
{
    struct stCas
    {
        // Kept as bytes so a phrase can hold 0x80 and bytes that are not text.
        Octets phrase;
        Cle cle;
    };
    const stCas cas[] = {
        {Texte("Quiet harbour lamps flicker by the sea."),
         {0x62, 0x23, 0x24, 0xb2, 0x48, 0x13, 0x30, 0xd7, 0x62, 0x26, 0xbd, 0x6c, 0x26, 0x2f, 0xc6,
          0x81}},
        // 60 bytes: the length word overwrites the byte 1 in the one block.
        {Octets(60, 'x'),
         {0xed, 0xf1, 0xec, 0xad, 0xb7, 0x15, 0x09, 0xc5, 0x7d, 0x37, 0x26, 0x83, 0x8d, 0x4b, 0x18,
          0x13}},
        // Two blocks: the working words carry over.
        {[] {
             // 70 bytes 0..69, so byte values 1..69 hold no zero once the first is replaced.
             Octets o(70);
             for (size_t i = 0; i < o.size(); ++i)
                 o[i] = static_cast<uint8_t>(i);
             o[0] = 0x80; // a zero would end the text
             return o;
         }(),
         {0x23, 0x52, 0x16, 0x84, 0xed, 0xd3, 0x3a, 0x96, 0x42, 0x89, 0xd6, 0x22, 0x04, 0x9b, 0x88,
          0x03}},
    };
    CXCryptageRC5 rc5(16);
    for (const stCas& c : cas)
    {
        // Through c_str, CleDepuisTexte sees the bytes up to the first zero.
        std::string texte(c.phrase.begin(), c.phrase.end());
        Cle cle{};
        EXPECT_EQ(rc5.CleDepuisTexte(cle.data(), texte.c_str()), 1);
        EXPECT_EQ(cle, c.cle) << texte;
    }
    Cle cle{};
    // The wide call on the ASCII phrase must give the same key as the narrow call on its bytes.
    ASSERT_EQ(rc5.SetClePhraseW(cle.data(), u"Quiet harbour lamps flicker by the sea."), 1);
    EXPECT_EQ(cle, cas[0].cle);
}

TEST(Cryptage, EveryLengthComesBackForBothCiphers)
{
    CXCryptage cryptage;
    CXCryptageRC5 rc5(16);
    Cle cle{};
    // The base cipher takes its key per call from cle; rc5 keeps the key derived by ReCle inside
    // the object.
    ASSERT_EQ(cryptage.SetClePhraseW(cle.data(), u"phrase"), 1);
    rc5.ReCle(u"phrase");
    // Both run through a CXCryptage pointer; rc5 is handed a null key so it uses its own, the base
    // cipher the derived one.
    for (CXCryptage* pCryptage : {&cryptage, static_cast<CXCryptage*>(&rc5)})
    {
        // 0..40 covers the empty text, every tail length 1..7 and up to five 8-byte blocks.
        for (int32_t n = 0; n <= 40; ++n)
        {
            // The length also seeds the sequence, so every length gets its own data.
            const Octets clair = essai::Aleatoire(static_cast<size_t>(n), static_cast<uint32_t>(n));
            Octets b = clair;
            pCryptage->Chiffre(b.data(), n, pCryptage == &rc5 ? nullptr : cle.data());
            // Lengths 0 and 1 are exempt from the inequality; every length must still come back.
            if (n >= 2)
            {
                EXPECT_NE(b, clair) << n;
            }
            pCryptage->Dechiffre(b.data(), n, pCryptage == &rc5 ? nullptr : cle.data());
            EXPECT_EQ(b, clair) << n;
        }
    }
}
} // namespace
