// Values in memory buffers: the record bytes of each form, round trips through a buffer, and
// records cut short or naming a type that cannot travel, refused without reading past the data.
#include "HoteValeursFactice.h"

#include <runtime/buffers/CXTamponMemoire.h>
#include <runtime/values/CXValeur.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Octets = std::vector<uint8_t>;
using FixtureSerialisation = FixtureHoteValeurs;

// A buffer with no data yields an empty vector instead of a range over a null pointer.
Octets Contenu(const CXTamponMemoire& tampon)
{
    const uint8_t* p = tampon.pGetDonnees();
    return p != nullptr ? Octets(p, p + tampon.nGetTailleBrute()) : Octets{};
}

std::u16string TexteDe(CXValeur& v)
{
    const char16_t* psz = nullptr;
    uint32_t n = 0;
    if (v.Slots().pfnGetTexte(&v.Conv(), &psz) != 0 || psz == nullptr ||
        v.Slots().pfnGetLongueurTexte(&v.Conv(), &n) != 0)
        return u"<none>";
    return std::u16string(psz, n);
}

// A failed ASSERT here only returns from this helper; the caller's test goes on.
void PoseChaineVM(CXValeur& v, const char16_t* psz)
{
    v.SetType(TYPE_CHAINEVM, false);
    ASSERT_EQ(v.Slots().pfnSetTexteUnicode(&v.Conv(), psz), 0);
}

struct stCas
{
    const char* pszNom;
    std::function<void(CXValeur&)> Pose;
    bool bTexte; // written through EcritDansTamponTexte
    bool bUnicode;
    Octets Attendu;
    uint16_t nTypeRelu;
};

TEST_F(FixtureSerialisation, RecordsByteForByteAndBack)
{
    // Every record is a 2-byte little-endian type and, except for the empty value, a 4-byte
    // little-endian size and then the payload. 8-bit texts carry a 1-byte terminator and Unicode
    // texts a 2-byte one inside the size. Unicode records are written as types 16 and 110 and read
    // back as 19 and 18. An integer passed to the text writer stays a binary type 8 record (258 is
    // 02 01 00 00).
    const std::vector<stCas> tabCas = {
        {"empty", [](CXValeur&) {}, false, false, {0, 0}, 0},
        {"int4", [](CXValeur& v) { v.SetEntier_4(-7); }, false, false,
         {8, 0, 4, 0, 0, 0, 0xf9, 0xff, 0xff, 0xff}, 8},
        {"owned text, 8-bit", [](CXValeur& v) { v.SetChaine(u"abc"); }, true, false,
         {18, 0, 4, 0, 0, 0, 'a', 'b', 'c', 0}, 18},
        {"string, 8-bit 1252", [](CXValeur& v) { PoseChaineVM(v, u"\u00e9\u20ac"); },
         true, false, {19, 0, 3, 0, 0, 0, 0xe9, 0x80, 0}, 19},
        {"string, Unicode", [](CXValeur& v) { PoseChaineVM(v, u"ab"); }, true, true,
         {16, 0, 6, 0, 0, 0, 'a', 0, 'b', 0, 0, 0}, 19},
        {"owned text, Unicode", [](CXValeur& v) { v.SetChaine(u"\u0100"); }, true, true,
         {110, 0, 4, 0, 0, 0, 0x00, 0x01, 0, 0}, 18},
        {"empty text", [](CXValeur& v) { v.SetChaine(u""); }, true, false, {18, 0, 1, 0, 0, 0, 0},
         18},
        {"int4 through the text form", [](CXValeur& v) { v.SetEntier_4(258); }, true, false,
         {8, 0, 4, 0, 0, 0, 2, 1, 0, 0}, 8},
        {"real8", [](CXValeur& v) { v.SetReel_8(1.0); }, false, false,
         {12, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}, 12},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszNom);
        CXValeur v;
        Cas.Pose(v);
        CXTamponMemoire tampon;
        ASSERT_TRUE(Cas.bTexte ? CXValeur::EcritDansTamponTexte(tampon, v, Cas.bUnicode)
                               : CXValeur::EcritDansTampon(tampon, v));
        EXPECT_EQ(Contenu(tampon), Cas.Attendu);

        // Reading starts from a non-empty value, so an empty record must actively reset the type
        // to 0.
        CXValeur Relue(5);
        Relue.SetNull(true);
        tampon.SetCurseur(0);
        ASSERT_TRUE(CXValeur::LitDepuisTampon(tampon, Relue));
        // A successful read consumes exactly one record, leaving the cursor at the end.
        EXPECT_EQ(tampon.nGetCurseur(), tampon.nGetTailleBrute());
        EXPECT_EQ(Relue.nGetType(), Cas.nTypeRelu);
        if (Cas.nTypeRelu != 0)
        {
            EXPECT_EQ(TexteDe(Relue), TexteDe(v));
        }
    }
}

TEST_F(FixtureSerialisation, ForcedTypeAndSeveralRecordsInARow)
{
    CXValeur a(7);
    CXValeur b(u"xy");
    CXValeur vide;
    CXTamponMemoire tampon;
    ASSERT_TRUE(CXValeur::EcritDansTampon(tampon, a, true, 4));
    ASSERT_TRUE(CXValeur::EcritDansTamponTexte(tampon, b, false));
    ASSERT_TRUE(CXValeur::EcritDansTampon(tampon, vide));
    // Forcing type 0 leaves the empty record whatever the value.
    ASSERT_TRUE(CXValeur::EcritDansTampon(tampon, a, true, 0));
    const Octets Donnees = Contenu(tampon);
    // 6 + 4 bytes for the forced integer, 6 + "xy" + terminator for the text, and 2 bytes for each
    // empty record.
    ASSERT_EQ(Donnees.size(), 10u + 9u + 2u + 2u);
    // The forced type word 4 replaces the value's own type.
    EXPECT_EQ(Donnees[0], 4);

    const uint8_t* p = Donnees.data();
    const uint8_t* pFin = p + Donnees.size();
    CXValeur v;
    // The pointer form returns the position just after the record, so consecutive reads chain
    // through the data; it returns null on refusal.
    p = CXValeur::LitDepuisTampon(p, pFin - p, v);
    ASSERT_NE(p, nullptr);
    uint32_t n = 0;
    EXPECT_EQ(v.nGetType(), 4);
    EXPECT_EQ(v.nGetNonSigne4(n), 0);
    EXPECT_EQ(n, 7u);
    p = CXValeur::LitDepuisTampon(p, pFin - p, v);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(TexteDe(v), u"xy");
    // Each empty record must reset a value that was first set to an integer.
    for (int i = 0; i < 2; ++i)
    {
        v.SetEntier_4(1);
        p = CXValeur::LitDepuisTampon(p, pFin - p, v);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(v.nGetType(), 0);
    }
    EXPECT_EQ(p, pFin);
}

TEST_F(FixtureSerialisation, UnterminatedTextPayloadsAreReadWithinTheRecord)
{
    // The record ends exactly where the data does: no setter may look past it for a terminator.
    for (uint8_t nType = TYPE_CARACTERE; nType <= 28; ++nType)
    {
        SCOPED_TRACE(nType);
        const Octets Enreg = {nType, 0, 12, 0, 0, 0, '2', '0', '2', '4', '0', '1', '0', '2',
                              '1', '2', '3', '4'};
        // A heap block of exactly the record's size, without a terminator, lets memory tools catch
        // any read past its end. Each type must either refuse the record or consume all of it.
        auto* pDonnees = new uint8_t[Enreg.size()];
        std::copy(Enreg.begin(), Enreg.end(), pDonnees);
        CXValeur v;
        const uint8_t* p = CXValeur::LitDepuisTampon(pDonnees, Enreg.size(), v);
        EXPECT_TRUE(p == nullptr || p == pDonnees + Enreg.size());
        delete[] pDonnees;
    }
}

TEST_F(FixtureSerialisation, ShortOrUntransportableRecordsAreRefused)
{
    const Octets Entier = {8, 0, 4, 0, 0, 0, 1, 2, 3, 4};
    // Every cut of a whole record: too short for the header or for the size it announces.
    for (size_t n = 0; n < Entier.size(); ++n)
    {
        SCOPED_TRACE(n);
        const Octets Coupe(Entier.begin(), Entier.begin() + static_cast<ptrdiff_t>(n));
        CXValeur v(5);
        EXPECT_EQ(CXValeur::LitDepuisTampon(Coupe.data(), Coupe.size(), v), nullptr);
        EXPECT_EQ(v.nGetType(), 8);
        CXTamponMemoire tampon;
        if (!Coupe.empty())
        {
            ASSERT_TRUE(tampon.EcritOctets(Coupe.data(), static_cast<int32_t>(Coupe.size())));
        }
        tampon.SetCurseur(0);
        EXPECT_FALSE(CXValeur::LitDepuisTampon(tampon, v));
        EXPECT_EQ(tampon.nGetCurseur(), 0);
    }
    const std::vector<Octets> tabRefuses = {
        {8, 0, 0xff, 0xff, 0xff, 0xff, 1},   // size near 4 GB
        {29, 0, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, // a memory zone would point into the record
        {50, 0, 0, 0, 0, 0},                 // objects do not travel as bytes
        {0x08, 0x01, 0, 0, 0, 0},            // a marked type word
    };
    // Each of these records must be refused with null, whatever its payload.
    for (const Octets& Enreg : tabRefuses)
    {
        CXValeur v(5);
        EXPECT_EQ(CXValeur::LitDepuisTampon(Enreg.data(), Enreg.size(), v), nullptr);
    }
}
} // namespace
