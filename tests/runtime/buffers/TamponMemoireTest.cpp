// Memory buffer: typed values and texts at the cursor byte for byte, the growth rule, blocks and
// record headers, the stored form (compressed, then enciphered after the plain prefix) pinned by
// golden bytes and converted only when an access needs it, and clean refusals of short or
// corrupt contents and of a heap that refuses.
#include "DonneesEssai.h"

#include <common/DossierEssai.h>
#include <common/Pannes.h>

#include <runtime/buffers/CXTamponMemoire.h>
#include <runtime/files/CXStream.h>
#include <runtime/strings/CXChaineW.h>

#include <platform/File.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using Octets = std::vector<uint8_t>;

// Copies the raw bytes as they lie, stored form or not, nGetTailleBrute of them; a null data
// pointer gives an empty vector.
Octets Contenu(const CXTamponMemoire& tampon)
{
    const uint8_t* p = tampon.pGetDonnees();
    return p != nullptr ? Octets(p, p + tampon.nGetTailleBrute()) : Octets{};
}

Octets Texte(const char* psz)
{
    return Octets(psz, psz + std::strlen(psz));
}

TEST(TamponMemoire, TypedWritesAreLittleEndianAndReadBack)
{
    CXTamponMemoire tampon;
    EXPECT_EQ(tampon.nGetTailleBrute(), 0);
    tampon.EcritOctet(0xF0);
    tampon.EcritMot(0x1234);
    tampon.EcritEntier(-2);
    tampon.EcritTexteW(u"\u00E9a");
    tampon.EcritTexteW(static_cast<const char16_t*>(nullptr));
    // Trace: F0; 0x1234 as 34 12; -2 as FE FF FF FF; é as E9 00, 'a' as 61 00, terminator 00 00;
    // the null text writes only its 2-byte terminator: 15 bytes.
    EXPECT_EQ(Contenu(tampon),
              (Octets{0xF0, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0xE9, 0, 'a', 0, 0, 0, 0, 0}));

    tampon.SetCurseur(0);
    // 0xF0 read as signed is -16.
    EXPECT_EQ(tampon.LitOctetSigne(), -16);
    uint8_t abMot[2];
    // Skips the 2-byte word.
    EXPECT_TRUE(tampon.bLitOctetsExact(abMot, 2));
    EXPECT_EQ(tampon.LitEntier(), -2);
    // The text sits at an odd offset: read byte by byte.
    EXPECT_EQ(std::u16string(tampon.LitTexteW()), u"\u00E9a");
    CXChaineW s(u"x");
    // The empty text written for null reads back successfully and clears s, which held "x".
    EXPECT_TRUE(tampon.LitTexteW(s));
    EXPECT_TRUE(s.bEstVide());
    EXPECT_EQ(tampon.nGetCurseur(), 15);
    // No bytes left: the read gives 0 and the cursor stays at 15.
    EXPECT_EQ(tampon.LitEntier(), 0) << "nothing left";
    EXPECT_EQ(tampon.nGetCurseur(), 15);

    tampon.SetCurseur(13);
    uint8_t ab[4] = {};
    // 13 + 4 passes the 15 bytes: the exact read fails without moving, while nLitOctets takes the
    // 2 there and advances.
    EXPECT_FALSE(tampon.bLitOctetsExact(ab, 4));
    EXPECT_EQ(tampon.nGetCurseur(), 13);
    EXPECT_EQ(tampon.nLitOctets(ab, 4), 2);
    EXPECT_EQ(tampon.nGetCurseur(), 15);
}

TEST(TamponMemoire, TextsRunningPastTheEndGiveNullAndLeaveTheCursor)
{
    CXTamponMemoire tampon;
    tampon.EcritOctets("ab\0cd", 5);
    tampon.SetCurseur(0);
    EXPECT_STREQ(tampon.pszLitTexteA(), "ab");
    // "cd" has no zero before the data's end, so the read gives null and the cursor stays at 3.
    EXPECT_EQ(tampon.pszLitTexteA(), nullptr);
    EXPECT_EQ(tampon.nGetCurseur(), 3);

    // A zero pair across two characters is no terminator.
    CXTamponMemoire large;
    // From offset 0 the pairs are (A,0) and (0,B), so no terminator; from offset 1 the pair (0,0)
    // ends an empty text.
    large.EcritOctets("A\0\0B", 4);
    large.SetCurseur(0);
    EXPECT_EQ(large.LitTexteW(), nullptr);
    EXPECT_EQ(large.nGetCurseur(), 0);
    large.SetCurseur(1);
    EXPECT_EQ(std::u16string(large.LitTexteW()), u"");

    // An odd last byte is no half of a terminator, whatever lies past the data (here a zero
    // left in the buffer's room): the search stays within the data.
    CXTamponMemoire impair;
    impair.EcritOctets("a\0\0\0", 4);
    // Four bytes written, then the size cut to 3: the data is "a\0\0" with a fourth zero left in
    // the room past it.
    ASSERT_TRUE(impair.SetTaille(3));
    impair.SetCurseur(0);
    EXPECT_EQ(impair.LitTexteW(), nullptr);
    EXPECT_EQ(impair.nGetCurseur(), 0);
}

TEST(TamponMemoire, TextModeChoosesCodePage1252OrUtf16)
{
    CXTamponMemoire tampon;
    // Code page 1252 by default: é as 0xE9, € as 0x80, then one zero, 3 bytes in all.
    EXPECT_EQ(tampon.nEcritTexte(u"\u00E9\u20AC"), 3);
    // EcritChaine follows the same mode: 'z' and one zero.
    EXPECT_TRUE(tampon.EcritChaine(CXChaineW(u"z")));
    EXPECT_EQ(Contenu(tampon), (Octets{0xE9, 0x80, 0, 'z', 0}));
    tampon.SetCurseur(0);
    EXPECT_EQ(std::u16string(tampon.pszLitTexte()), u"\u00E9\u20AC");
    CXChaineW s;
    EXPECT_TRUE(tampon.LitChaine(s));
    EXPECT_EQ(std::u16string(s.pszGet()), u"z");

    CXTamponMemoire unicode;
    unicode.SetModeUnicode(true);
    // Unicode mode writes UTF-16: E9 00 and a 2-byte terminator, 4 bytes.
    EXPECT_EQ(unicode.nEcritTexte(u"\u00E9"), 4);
    EXPECT_EQ(Contenu(unicode), (Octets{0xE9, 0, 0, 0}));
    unicode.SetCurseur(0);
    EXPECT_EQ(std::u16string(unicode.pszLitTexte()), u"\u00E9");
}

TEST(TamponMemoire, SizeFollowsTheGrowthRule)
{
    // The size given to the constructor is the raw size at once.
    CXTamponMemoire initial(16);
    EXPECT_EQ(initial.nGetTailleBrute(), 16);

    CXTamponMemoire tampon;
    struct stEtape
    {
        int32_t nTaille;
        int32_t nCapacite;
    };
    // Grow step 100: small growths take a whole step, large ones the exact size; shrinking
    // keeps the room while less than a step would be freed.
    const stEtape etapes[] = {{10, 100}, {150, 200}, {500, 500}, {450, 500}, {300, 300}, {0, 0}};
    for (const stEtape& e : etapes)
    {
        EXPECT_TRUE(tampon.SetTaille(e.nTaille));
        EXPECT_EQ(tampon.nGetTailleBrute(), e.nTaille);
        EXPECT_EQ(tampon.nGetCapacite(), e.nCapacite) << e.nTaille;
    }
    EXPECT_EQ(tampon.pGetDonnees(), nullptr);

    tampon.SetTaille(50);
    tampon.SetCurseur(40);
    tampon.SetTaille(30);
    EXPECT_EQ(tampon.nGetCurseur(), 0) << "the cursor lay beyond the new size";
    // Seeking 10 past the end of 30 lands at 40 and extends the data to 40.
    EXPECT_EQ(tampon.Seek(10, 2), 40);
    EXPECT_EQ(tampon.nGetTailleBrute(), 40);
    // SeekBorne clamps 40 + 100 to the size, 40.
    EXPECT_EQ(tampon.SeekBorne(100, 1), 40);
    EXPECT_EQ(tampon.nGetCurseur(), 40);
    // 40 - 50 clamps at 0.
    EXPECT_EQ(tampon.Seek(-50, 1), 0);
    // Reserve raises capacity to at least 1000 but leaves the size at 0.
    EXPECT_TRUE(tampon.Reserve(1000, 10));
    EXPECT_EQ(tampon.nGetTailleBrute(), 0);
    EXPECT_GE(tampon.nGetCapacite(), 1000);
}

TEST(TamponMemoire, LengthPrefixedBlocks)
{
    CXTamponMemoire tampon;
    tampon.SetTaille(8);
    tampon.SetCurseur(8);
    const int32_t nBloc = tampon.nReserveLongueurBloc();
    // The reserved 4-byte length sits at the cursor, 8; that offset is handed to FixeLongueurBloc.
    EXPECT_EQ(nBloc, 8);
    tampon.EcritOctets("12345678", 8);
    EXPECT_TRUE(tampon.FixeLongueurBloc(nBloc));
    // 8 + 4 + 8 = 20: the placeholder and the 8 bytes lie behind the cursor.
    EXPECT_EQ(tampon.nGetCurseur(), 20);
    const int32_t nSans = tampon.nReserveLongueur();
    tampon.EcritOctets("abc", 3);
    EXPECT_TRUE(tampon.FixeLongueur(nSans));

    tampon.SetCurseur(8);
    int32_t nLongueur = 0;
    EXPECT_EQ(tampon.nLitLongueurBloc(&nLongueur), 20);
    // The block length counts its own 4-byte field: 4 + 8 = 12, ending at 20.
    EXPECT_EQ(nLongueur, 12);
    tampon.SetCurseur(20);
    // nReserveLongueur's length excludes its field: 3 for "abc".
    EXPECT_EQ(tampon.LitEntier(), 3);

    // A length running past the data ends at the data's end; too few bytes give 0.
    EXPECT_TRUE(tampon.EcritEntierA(20, 1000));
    tampon.SetCurseur(20);
    EXPECT_EQ(tampon.nLitLongueurBloc(&nLongueur), 27);
    EXPECT_EQ(nLongueur, 7);
    tampon.SetCurseur(25);
    // At 25 only 2 bytes remain, under a length field: the end is 25 and the length 0.
    EXPECT_EQ(tampon.nLitLongueurBloc(&nLongueur), 25);
    EXPECT_EQ(nLongueur, 0);
    // Bytes 24..27 would pass the 27-byte data; EcritEntierA never extends it.
    EXPECT_FALSE(tampon.EcritEntierA(24, 1)) << "past the data";
}

TEST(TamponMemoire, RecordHeaderChecks)
{
    struct stCas
    {
        const char* pszNom;
        Octets entete;
        int32_t nVersion;
        int32_t nVersionMin;
        int32_t nAttendu;
    };
    // Header size 12, version 5, lowest reader version 3.
    const Octets normal = {12, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0};
    Octets etendu = {16, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0, 9, 9, 9, 9};
    // Trace: reader 4 with minimum 2 accepts version 5 with minimum 3 (0); reader 2 is under 3
    // (-1); version 5 is under minimum 6 (-2); a short header gives 1; a declared size under 12
    // gives 2; a 16-byte header with nothing after it also gives 2.
    const stCas cas[] = {
        {"accepted", normal, 4, 2, 0},
        {"written for a later version", normal, 2, 2, -1},
        {"older than accepted", normal, 4, 6, -2},
        {"cut short", {12, 0, 0}, 4, 2, 1},
        {"cut after the version", {12, 0, 0, 0, 5, 0, 0, 0}, 4, 2, 1},
        {"header too small", {8, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0}, 4, 2, 2},
        {"extra header bytes up to the end", etendu, 4, 2, 2},
    };
    for (const stCas& c : cas)
    {
        CXTamponMemoire tampon;
        tampon.EcritOctets(c.entete.data(), static_cast<int32_t>(c.entete.size()));
        int32_t nLue = 0;
        int32_t nMinLue = 0;
        EXPECT_EQ(tampon.nLitEnteteEnregDebut(c.nVersion, c.nVersionMin, &nLue, &nMinLue),
                  c.nAttendu)
            << c.pszNom;
    }
    // One byte after the 16-byte header makes it acceptable; the 4 extra header bytes are skipped
    // and the read lands on 7.
    etendu.push_back(7);
    CXTamponMemoire tampon;
    tampon.EcritOctets(etendu.data(), static_cast<int32_t>(etendu.size()));
    int32_t nLue = 0;
    int32_t nMinLue = 0;
    EXPECT_EQ(tampon.nLitEnteteEnregDebut(5, 5, &nLue, &nMinLue), 0);
    EXPECT_EQ(nLue, 5);
    EXPECT_EQ(nMinLue, 3);
    EXPECT_EQ(tampon.LitOctet(), 7);
}

// The stored form of a record: the header in plain, the body compressed (an LZW block) and then
// enciphered under the key of the default pass phrase.
TEST(TamponMemoire, StoredFormIsCompressedThenEncipheredAfterThePrefix)
{
    CXTamponMemoire tampon(CRYPTAGE_TAMPON, true, 0, 100, static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(tampon.EcritEnteteEnregDebut(5, 3));
    std::string corps;
    for (int i = 0; i < 6; ++i)
        corps += "record body, ";
    // 6 × 13 = 78 body bytes after the 12-byte header; Encode below stores them as 56 bytes.
    tampon.EcritOctets(corps.data(), static_cast<int32_t>(corps.size()));
    ASSERT_TRUE(tampon.Encode());
    Octets attendu = {12, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0};
    const Octets stocke = {0xf6, 0x71, 0xa4, 0x9e, 0xd6, 0x69, 0x57, 0xd3, 0x61, 0x8a, 0x1f, 0x14,
                           0x32, 0xf2, 0x44, 0xbd, 0xbb, 0xe6, 0xa6, 0xca, 0x66, 0x79, 0xe5, 0x15,
                           0xdb, 0x4f, 0xbc, 0x28, 0x20, 0x5e, 0xb7, 0xd1, 0xb9, 0x0f, 0xfb, 0x8a,
                           0xac, 0x9f, 0x4d, 0xdd, 0x38, 0xd3, 0x8b, 0x5e, 0xa6, 0x11, 0x3b, 0x77,
                           0xac, 0x4e, 0xe0, 0xb7, 0x9d, 0x41, 0x73, 0x92};
    attendu.insert(attendu.end(), stocke.begin(), stocke.end());
    EXPECT_EQ(Contenu(tampon), attendu);
    EXPECT_TRUE(tampon.bEstCompresse() && tampon.bEstCrypte() && tampon.bEstEncode());

    // Inside the prefix the stored form stays; past it the buffer decodes.
    int32_t nLue = 0;
    int32_t nMinLue = 0;
    // Reading the header stays inside the prefix, so the buffer stays encoded.
    EXPECT_EQ(tampon.nLitEnteteEnregDebut(5, 1, &nLue, &nMinLue), 0);
    EXPECT_TRUE(tampon.bEstEncode());
    tampon.SetCurseur(0);
    tampon.EcritEntier(12);
    EXPECT_TRUE(tampon.bEstEncode());
    tampon.SetCurseur(12);
    // Writing at 12 is past the prefix: the body is decoded first, then 'R' replaces its first
    // byte.
    tampon.EcritOctet('R');
    EXPECT_FALSE(tampon.bEstEncode());
    corps[0] = 'R';
    Octets clair = {12, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0};
    clair.insert(clair.end(), corps.begin(), corps.end());
    EXPECT_EQ(Contenu(tampon), clair);
}

TEST(TamponMemoire, DefaultPassPhraseIsASetting)
{
    const uint8_t abCle[16] = {1, 2, 3};
    // A raw key is taken as given: 1, 2, 3 and thirteen zeros.
    CXTamponMemoire avecCle(CRYPTAGE_TAMPON, false, 0, 100, abCle);
    EXPECT_EQ(std::memcmp(avecCle.pGetCle(), abCle, 16), 0);

    CXTamponMemoire replique(CRYPTAGE_TAMPON, false, 0, 100, u"replica");
    replique.EcritOctets("hello", 5);
    replique.Encode();
    // Compression is off here, so the 5 bytes stay 5 bytes, only enciphered.
    EXPECT_EQ(Contenu(replique), (Octets{0xab, 0x6e, 0xa4, 0x49, 0xa6}));

    // The default phrase is read when a buffer is built with a null phrase; setting null
    // afterwards restores the built-in phrase.
    FixePhraseTamponDefaut(u"replica");
    CXTamponMemoire parDefaut(CRYPTAGE_TAMPON, false, 0, 100,
                              static_cast<const char16_t*>(nullptr));
    FixePhraseTamponDefaut(nullptr);
    EXPECT_EQ(std::memcmp(parDefaut.pGetCle(), replique.pGetCle(), 16), 0);
    EXPECT_EQ(std::u16string(pszGetPhraseTamponDefaut()),
              u"Quiet harbour lamps flicker by the sea.");
}

TEST(TamponMemoire, CorruptStoredFormIsRefusedAndStaysEncoded)
{
    CXTamponMemoire tampon(true, 0, 100);
    tampon.EcritOctets("\x04\x30\x00\x00\x00\x10\x00\x00\x00\x00\x00\x62\x00", 13);
    // The 13 bytes are declared the stored form.
    ASSERT_TRUE(tampon.SetTailleEncodee(13));
    EXPECT_FALSE(tampon.bDecode());
    EXPECT_TRUE(tampon.bEstEncode());
    EXPECT_EQ(tampon.nGetTailleBrute(), 13);
    // The decode failed, so the raw 13 bytes stay and the decoded size reads -1.
    EXPECT_EQ(tampon.nGetTaille(), -1);
    tampon.SetCurseur(0);
    EXPECT_EQ(tampon.LitOctet(), 0) << "a read past the prefix cannot decode";
    EXPECT_FALSE(tampon.EcritOctet(1));
}

TEST(TamponMemoire, BuffersInsideBuffersAndCopies)
{
    CXTamponMemoire source(CRYPTAGE_TAMPON, true, 0, 100, u"phrase");
    const Octets texte = essai::Texte(3000);
    source.EcritOctets(texte.data(), 3000);
    source.Encode();

    CXTamponMemoire conteneur;
    conteneur.EcritOctet(9);
    // EcritTampon writes a 4-byte size and the 3000 decoded bytes, then leaves the source cursor
    // at 0.
    ASSERT_TRUE(CXTamponMemoire::EcritTampon(source, conteneur));
    EXPECT_EQ(conteneur.nGetTailleBrute(), 1 + 4 + 3000);
    EXPECT_EQ(source.nGetCurseur(), 0);

    conteneur.SetCurseur(1);
    CXTamponMemoire lu;
    ASSERT_TRUE(CXTamponMemoire::LitTampon(conteneur, lu));
    EXPECT_EQ(Contenu(lu), texte);
    EXPECT_EQ(lu.nGetCurseur(), 0);
    // A size running past the data: nothing read, the cursor where it was.
    conteneur.EcritEntierA(1, 3001);
    conteneur.SetCurseur(1);
    EXPECT_FALSE(CXTamponMemoire::LitTampon(conteneur, lu));
    EXPECT_EQ(conteneur.nGetCurseur(), 1);
    EXPECT_EQ(lu.nGetTailleBrute(), 0);

    source.Encode();
    // The copy of an encoded buffer gives the plain text and the same key.
    CXTamponMemoire copie(source);
    EXPECT_EQ(Contenu(copie), texte);
    EXPECT_EQ(std::memcmp(copie.pGetCle(), source.pGetCle(), 16), 0);
    CXTamponMemoire affecte;
    source.Encode();
    affecte = source;
    EXPECT_EQ(Contenu(affecte), texte);
    affecte.Encode();
    source.Encode();
    // Encoding is deterministic: equal settings and text give equal stored bytes.
    EXPECT_EQ(Contenu(affecte), Contenu(source)) << "same settings, same stored form";

    CXTamponMemoire partiel;
    source.SetCurseur(10);
    // Five bytes from the source's cursor 10; 3000 from there passes the 2990 left, so the second
    // call fails and the 5 bytes stay.
    EXPECT_TRUE(partiel.CopieVersTampon(source, 5));
    EXPECT_FALSE(partiel.CopieVersTampon(source, 3000));
    EXPECT_EQ(Contenu(partiel), Octets(texte.begin() + 10, texte.begin() + 15));
    // Moves 3 bytes from offset 2 to offset 0, giving t12 t13 t14 t13 t14.
    EXPECT_TRUE(partiel.Deplace(0, 2, 3));
    EXPECT_EQ(Contenu(partiel), (Octets{texte[12], texte[13], texte[14], texte[13], texte[14]}));
    // A destination of 3 plus 3 bytes passes the 5-byte data.
    EXPECT_FALSE(partiel.Deplace(3, 0, 3));
}

TEST(TamponMemoire, EncodedWritesAndDeclaredForms)
{
    CXTamponMemoire tampon(CRYPTAGE_TAMPON, false, 0, 100, u"replica");
    // A 2-byte prefix keeps "XY" plain while the bytes appended next count as stored form.
    tampon.SetTailleEntete(2);
    tampon.EcritOctets("XY", 2);
    // The 5 bytes "hello" enciphered under "replica" earlier.
    EXPECT_TRUE(tampon.EcritOctetsEncodes("\xab\x6e\xa4\x49\xa6", 5));
    EXPECT_TRUE(tampon.bEstEncode());
    // Asking the decoded size gives 2 + 5; the raw bytes read next are plain.
    EXPECT_EQ(tampon.nGetTaille(), 7);
    EXPECT_EQ(Contenu(tampon), Texte("XYhello"));

    // No cipher and no compression leave Encode nothing to change.
    tampon.SetCryptageEtat(CRYPTAGE_AUCUN, false);
    tampon.Encode();
    EXPECT_EQ(Contenu(tampon), Texte("XYhello")) << "no cipher, nothing to encode";
    tampon.Vide();
    EXPECT_EQ(tampon.nGetTailleBrute(), 0);
}

// Every allocation of a buffer's life refused in turn: each step fails cleanly, gives back what
// it took, and never answers wrong contents.
TEST(TamponMemoire, RefusedAllocationsFailCleanly)
{
    const Octets texte = essai::Texte(2000);
    // A step that fails returns false to end its run; a run that gets through must read the exact
    // text back.
    ParcoursPannes(PANNE_MEMOIRE, [&] {
        CXTamponMemoire tampon(CRYPTAGE_TAMPON, true, 16, 100, u"phrase");
        if (!tampon.EcritEnteteEnregDebut(1, 1) ||
            !tampon.EcritOctets(texte.data(), static_cast<int32_t>(texte.size())) ||
            !tampon.Encode())
            return false;
        CXTamponMemoire copie;
        if (!copie.CopieDepuis(tampon))
            return false;
        // 12 skips the record header written by EcritEnteteEnregDebut.
        copie.SetCurseur(12);
        Octets lu(texte.size());
        if (!copie.bLitOctetsExact(lu.data(), static_cast<int32_t>(lu.size())))
            return false;
        EXPECT_EQ(lu, texte);
        return true;
    });
}
} // namespace

namespace
{
// An empty subclass so the stream tests have their own fixture name over FixtureFichiers.
class TamponFlux : public FixtureFichiers
{
};

// Saved in stored form through a stream, read back under the same key: the header is readable
// at once, the body once a read passes the prefix.
TEST_F(TamponFlux, SavedEncipheredAndReadBack)
{
    const std::vector<uint8_t> texte = essai::Texte(5000);
    {
        CXTamponMemoire tampon(CRYPTAGE_TAMPON, true, 0, 100, u"replica");
        tampon.EcritEnteteEnregDebut(2, 1);
        tampon.EcritOctets(texte.data(), static_cast<int32_t>(texte.size()));
        CXStream flux;
        ASSERT_TRUE(flux.bOuvre(D("\\enreg.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                CREATE_ALWAYS, 0, nullptr));
        uint32_t nEcrits = 0;
        // The buffer is encoded before writing: the count equals the raw size, stays under 5000
        // and the buffer stays encoded.
        ASSERT_TRUE(tampon.bEcritDansFlux(&flux, &nEcrits));
        EXPECT_EQ(nEcrits, static_cast<uint32_t>(tampon.nGetTailleBrute()));
        EXPECT_LT(nEcrits, texte.size()) << "compressed";
        EXPECT_TRUE(tampon.bEstEncode());
    }
    const std::string stocke = Lit("enreg.bin");
    // The header stays plain on disk: size 12, version 2, minimum 1.
    EXPECT_EQ(stocke.substr(0, 12), std::string("\x0c\0\0\0\x02\0\0\0\x01\0\0\0", 12));

    CXStream flux;
    ASSERT_TRUE(flux.bOuvre(D("\\enreg.bin").c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0, nullptr));
    CXTamponMemoire lu(CRYPTAGE_TAMPON, true, 0, 100, u"replica");
    uint32_t nLus = 0;
    // The whole file is read in stored form; it decodes only once a read passes the header.
    ASSERT_TRUE(lu.bLitDepuisFlux(&flux, 100000, &nLus));
    EXPECT_EQ(nLus, stocke.size());
    EXPECT_TRUE(lu.bEstEncode());
    int32_t nVersion = 0;
    int32_t nVersionMin = 0;
    EXPECT_EQ(lu.nLitEnteteEnregDebut(2, 1, &nVersion, &nVersionMin), 0);
    EXPECT_TRUE(lu.bEstEncode());
    std::vector<uint8_t> corps(texte.size());
    EXPECT_TRUE(lu.bLitOctetsExact(corps.data(), static_cast<int32_t>(corps.size())));
    EXPECT_FALSE(lu.bEstEncode());
    EXPECT_EQ(corps, texte);

    // Read at the cursor after a plain prefix: the bytes count as stored form.
    CXTamponMemoire suite(CRYPTAGE_TAMPON, true, 0, 100, u"replica");
    suite.EcritEnteteEnregDebut(2, 1);
    // The 12 header bytes already written stay; the stream bytes land after them as stored form.
    ASSERT_TRUE(suite.bLitDepuisFluxCurseurA(&flux, 12, 100000, &nLus));
    EXPECT_EQ(nLus, stocke.size() - 12);
    EXPECT_EQ(suite.nGetTailleBrute(), static_cast<int32_t>(stocke.size()));
    // Decoded, the buffer is the 12-byte header and the 5000 body bytes.
    EXPECT_EQ(suite.nGetTaille(), static_cast<int32_t>(12 + texte.size()));
    suite.SetCurseur(12);
    EXPECT_TRUE(suite.bLitOctetsExact(corps.data(), static_cast<int32_t>(corps.size())));
    EXPECT_EQ(corps, texte);
}
} // namespace
