// Value records: every type's converter slots, type changes and marks, setters from texts,
// copies and ownership, typed reads.
#include "HoteValeursFactice.h"

#include <runtime/base/CXObjetCompte.h>
#include <runtime/dates/DateHeure.h>
#include <runtime/strings/CXAllocateurChaine.h>
#include <runtime/values/CXValeur.h>
#include <runtime/values/Monetaire.h>

#include <platform/Memory.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Octets = std::vector<uint8_t>;

// Copies the bytes of v, in machine order, into a vector of exactly sizeof(T) bytes, so
// O<uint16_t>(60000) gives two bytes to compare against a raw form.
template <typename T> Octets O(T v)
{
    Octets o(sizeof(T));
    std::memcpy(o.data(), &v, sizeof(T));
    return o;
}

// Reads the first sizeof(T) bytes of the payload through memcpy, so the payload never has to be
// aligned for T.
template <typename T> T Charge(const CXValeur& v)
{
    T x;
    std::memcpy(&x, v.pCharge(), sizeof(T));
    return x;
}

// Takes n UTF-16 units at 2 bytes each and leaves out the terminator, so OT(u"abc", 3) is 6 bytes,
// which is the raw size that types 16 and 18 report.
Octets OT(const char16_t* psz, size_t n)
{
    Octets o(n * 2);
    std::memcpy(o.data(), psz, n * 2);
    return o;
}

constexpr int32_t SANS = -1; // the slot answers an error

// Holds what the converter slots answered. A size field keeps SANS when its slot returns nonzero,
// nStatutTexte keeps the text slot's answer as returned (0 or an error such as 105), and bPositif
// keeps the sign slot's answer.
struct stSlots
{
    int32_t nValeur = SANS, nBuffer = SANS, nBrut = SANS;
    int32_t nStatutTexte = 0;
    std::u16string sTexte;
    int32_t nLongueur = SANS;
    int32_t bPositif = 1;
};

// Asks every slot of the value's table in turn on the same converter. The raw form is read only
// when the raw-size slot succeeds, and the text is copied only when the text slot answers 0;
// otherwise sTexte stays empty.
stSlots Lit(CXValeur& v, Octets& Brut)
{
    stSlots s;
    CXConvValeur* c = &v.Conv();
    const stTableConvertisseur& t = v.Slots();
    uint32_t n;
    if (t.pfnGetTailleValeur(c, &n) == 0)
        s.nValeur = static_cast<int32_t>(n);
    if (t.pfnGetTailleBuffer(c, &n) == 0)
        s.nBuffer = static_cast<int32_t>(n);
    if (t.pfnGetTailleBrute(c, &n) == 0)
    {
        s.nBrut = static_cast<int32_t>(n);
        // Pre-filling with 0xCC makes any byte the raw slot leaves unwritten differ from the
        // expected zeros instead of matching by chance.
        Brut.assign(n, 0xCC);
        t.pfnGetBrut(c, Brut.data());
    }
    const char16_t* psz = nullptr;
    s.nStatutTexte = t.pfnGetTexte(c, &psz);
    if (s.nStatutTexte == 0)
        s.sTexte = psz;
    if (t.pfnGetLongueurTexte(c, &n) == 0)
        s.nLongueur = static_cast<int32_t>(n);
    // The sign slot is read for every type, including the ones that have no number.
    s.bPositif = t.pfnEstPositif(c);
    return s;
}

// A counted object that records its releases.
class CObjetEssai : public CXObjetCompte
{
public:
    // Only counts calls and frees nothing, so static and stack instances stay valid after their
    // count drops.
    void Detruit(uint32_t) override { ++nDetruits; }
    static int nDetruits;
};
int CObjetEssai::nDetruits = 0;

// Builds a shared string through a temporary of type TYPE_CHAINEVM and takes a reference to it.
// The test below sees a count of 1 afterwards, so that reference is the one left once v is
// destroyed.
void* pChaineVM(const char16_t* psz)
{
    CXValeur v;
    v.SetType(TYPE_CHAINEVM, false);
    v.Slots().pfnSetTexteUnicode(&v.Conv(), psz);
    void* p = nullptr;
    v.nGetChaineVMRef(p);
    return p;
}

int32_t nCompteur(void* pTexte)
{
    return pEnteteChaine(pTexte)->nCompteur;
}

// The counts in SharedStringsCountTheirReferences (4 before, 3 after) show a net effect of one
// reference fewer. The manual decrement runs while v still holds the text, so the final release to
// zero happens in v's destructor.
void LibereChaine(void* pTexte)
{
    CXValeur v;
    v.SetChaineVM(pTexte);
    if (pTexte != nullptr)
        --pEnteteChaine(pTexte)->nCompteur;
}

using FixtureValeurs = FixtureHoteValeurs;
} // namespace

// Each row gives the sizes of the value, the buffer and the raw form, then the text status, the
// text, the text length and the sign. A size of SANS means that slot failed, and 105 is the text
// status of types that have no text form.
TEST_F(FixtureValeurs, EveryTypeAnswersItsSlots)
{
    // These are static so that the lambdas, which capture nothing, can still use them.
    static MONETAIRE mUnEtDemi;
    pMonetaireDepuisTexte(&mUnEtDemi, u"-1.5");
    static uint8_t tabZone[5] = {1, 2, 3, 4, 5};
    static CObjetEssai Objet;
    // The counter is static, so it is reset before this run.
    CObjetEssai::nDetruits = 0;
    static const CXValeur tabElements[2] = {CXValeur(1), CXValeur(u"x")};
    // Pointer-sized forms follow the build: 8 bytes on 64-bit, 4 on 32-bit.
    const int P = sizeof(void*);
    struct stCas
    {
        uint16_t nType;
        std::function<void(CXValeur&)> Pose;
        stSlots Attendu;
        Octets Brut;
    };
    // Buffer sizes count the terminator and raw sizes do not: "abc" gives 8 and 6, and "abcd"
    // gives 10 and 8. The sign slot answers 0 only for negative signed integers, currency, the
    // 4-byte real and type 15; type 14 and durations answer 1 even when negative.
    const stCas tabCas[] = {
        {0, [](CXValeur&) {}, {SANS, SANS, SANS, 105, u"", SANS, 1}, {}},
        {1, [](CXValeur& v) { v.SetBooleen(7); }, {4, 4, 4, 105, u"", SANS, 1}, O<uint32_t>(1)},
        {2,
         [](CXValeur& v) { v.SetEntierSansSigne_1(200); },
         {1, 1, 1, 105, u"", SANS, 1},
         O<uint8_t>(200)},
        {3,
         [](CXValeur& v) { v.SetEntierSansSigne_2(60000); },
         {2, 2, 2, 105, u"", SANS, 1},
         O<uint16_t>(60000)},
        {4,
         [](CXValeur& v) { v.SetEntierSansSigne_4(4000000000u); },
         {4, 4, 4, 105, u"", SANS, 1},
         O<uint32_t>(4000000000u)},
        {5,
         [](CXValeur& v) { v.SetEntierSansSigne_8(~0ull); },
         {8, 8, 8, 105, u"", SANS, 1},
         O<uint64_t>(~0ull)},
        {6, [](CXValeur& v) { v.SetEntier_1(-5); }, {1, 1, 1, 105, u"", SANS, 0}, O<int8_t>(-5)},
        {7,
         [](CXValeur& v) { v.SetEntier_2(-300); },
         {2, 2, 2, 105, u"", SANS, 0},
         O<int16_t>(-300)},
        {8, [](CXValeur& v) { v.SetEntier_4(-7); }, {4, 4, 4, 105, u"", SANS, 0}, O<int32_t>(-7)},
        {9, [](CXValeur& v) { v.SetEntier_8(-1); }, {8, 8, 8, 105, u"", SANS, 0}, O<int64_t>(-1)},
        {10,
         [](CXValeur& v) { v.SetMonetaire(mUnEtDemi); },
         {10, 10, 10, 105, u"", SANS, 0},
         O(mUnEtDemi)},
        {11, [](CXValeur& v) { v.SetReel_4(-2.5f); }, {4, 4, 4, 105, u"", SANS, 0}, O(-2.5f)},
        {12, [](CXValeur& v) { v.SetReel_8(2.5); }, {8, 8, 8, 105, u"", SANS, 1}, O(2.5)},
        {13,
         [](CXValeur& v) { v.SetType(13, false); },
         {P, 18, 18, 105, u"", SANS, 1},
         Octets(18, 0)},
        {14, [](CXValeur& v) { v.SetType14(-3); }, {4, 4, 4, 105, u"", SANS, 1}, O<int32_t>(-3)},
        {15,
         [](CXValeur& v) {
             v.SetType(15, false);
             // Four 0xFF bytes read back as int32 -1, which is why this row expects sign 0.
             v.SetBuffer("\xff\xff\xff\xff");
         },
         {4, 4, 4, 105, u"", SANS, 0},
         O<int32_t>(-1)},
        {16,
         [](CXValeur& v) {
             v.SetType(16, false);
             // An ANSI text still gives a UTF-16 raw form here: six bytes for three characters.
             v.Slots().pfnSetTexteAnsi(&v.Conv(), "abc");
         },
         {P, 8, 6, 0, u"abc", 3, 1},
         OT(u"abc", 3)},
        {17,
         [](CXValeur& v) { v.SetCaractere(u'é'); },
         {2, 2, 2, 0, u"é", 1, 1},
         O<char16_t>(u'é')},
        {18, [](CXValeur& v) { v.SetChaine(u"abc"); }, {P, 8, 6, 0, u"abc", 3, 1}, OT(u"abc", 3)},
        {19,
         [](CXValeur& v) {
             v.SetType(19, false);
             v.Slots().pfnSetTexteUnicode(&v.Conv(), u"abcd");
         },
         {P, 10, 8, 0, u"abcd", 4, 1},
         OT(u"abcd", 4)},
        {24,
         [](CXValeur& v) { v.SetDate(u"2024022999"); },
         {16, 18, 16, 0, u"20240229", SANS, 1},
         OT(u"20240229", 8)},
        {25,
         [](CXValeur& v) { v.SetHeure(u"1230"); },
         {18, 20, 8, 0, u"1230", SANS, 1},
         OT(u"1230", 4)},
        {25,
         [](CXValeur& v) { v.SetType(25, false); },
         {18, 20, 18, 0, u"000000000", SANS, 1},
         OT(u"000000000", 9)},
        {26,
         [](CXValeur& v) {
             // The value and raw forms are both 8 bytes, so the whole struct is compared byte for
             // byte.
             DATEHEURE d{29, 2, 2024, 5};
             v.SetDateHeure(d);
         },
         {8, 8, 8, 105, u"", SANS, 1},
         O(DATEHEURE{29, 2, 2024, 5})},
        {27, [](CXValeur& v) { v.SetDuree(-5); }, {8, 8, 8, 105, u"", SANS, 1}, O<int64_t>(-5)},
        {28,
         [](CXValeur& v) { v.SetChaineBinaireOctets("\x01\x02\x03", 3); },
         {P, 3, 3, 105, u"", SANS, 1},
         Octets{1, 2, 3}},
        {29,
         [](CXValeur& v) { v.SetZoneMemoire(tabZone, 5); },
         {P + 4, 5, 5, 105, u"", SANS, 1},
         Octets{1, 2, 3, 4, 5}},
        {30,
         [](CXValeur& v) { v.SetType30(&Objet); },
         {P, P, P, 105, u"", SANS, 1},
         O<void*>(&Objet)},
        {50,
         [](CXValeur& v) { v.SetTableau(&Objet); },
         {P, P, P, 105, u"", SANS, 1},
         O<void*>(&Objet)},
        {65,
         [](CXValeur& v) { v.SetType65(nullptr); },
         {P, P, P, 105, u"", SANS, 1},
         O<void*>(nullptr)},
        {83,
         [](CXValeur& v) { v.SetTableauValeurs(tabElements, 2); },
         {P + 4, SANS, SANS, 105, u"", SANS, 1},
         {}},
    };
    for (const stCas& c : tabCas)
    {
        SCOPED_TRACE("type " + std::to_string(c.nType));
        CXValeur v;
        // The type-0 row sets nothing, so a default value must report type 0.
        c.Pose(v);
        EXPECT_EQ(v.nGetType(), c.nType);
        Octets Brut;
        const stSlots s = Lit(v, Brut);
        EXPECT_EQ(s.nValeur, c.Attendu.nValeur);
        EXPECT_EQ(s.nBuffer, c.Attendu.nBuffer);
        EXPECT_EQ(s.nBrut, c.Attendu.nBrut);
        EXPECT_EQ(s.nStatutTexte, c.Attendu.nStatutTexte);
        EXPECT_EQ(s.sTexte, c.Attendu.sTexte);
        EXPECT_EQ(s.nLongueur, c.Attendu.nLongueur);
        EXPECT_EQ(s.bPositif, c.Attendu.bPositif);
        // Rows with no raw form (types 0 and 83) leave Brut empty and skip this comparison.
        if (!c.Brut.empty())
        {
            EXPECT_EQ(Brut, c.Brut);
        }
        // A copy carries the same forms.
        CXValeur Copie(v);
        Octets BrutCopie;
        Lit(Copie, BrutCopie);
        // A copy of type 83 takes only the marks and reads as type 0, while every other type must
        // copy its raw bytes exactly.
        EXPECT_EQ(Copie.nGetType(), c.nType != 83 ? c.nType : 0) << "arrays copy their marks only";
        if (c.nType != 83)
        {
            EXPECT_EQ(BrutCopie, Brut);
        }
    }
    // Objet served as the payload of types 30 and 50; each value and its copy are destroyed at the
    // end of their loop pass.
    EXPECT_EQ(Objet.nGetCompteur(), 0) << "every reference the values took was released";
}

// Steps wrap in two's complement. Answer 1 reports the wrap for the unsigned types, the 1-, 2- and
// 4-byte signed integers and type 14, while 8-byte signed integers wrap with answer 0. For
// example, Entier_1 127 up gives -128 and 1, and Entier_8 INT64_MAX up gives INT64_MIN and 0.
// Adding 1 to the largest float leaves it unchanged.
TEST_F(FixtureValeurs, SteppingByOneReportsOverflow)
{
    struct stCas
    {
        std::function<void(CXValeur&)> Pose;
        bool bMonte;
        int32_t nReponse;
        Octets Apres;
    };
    MONETAIRE mDemi, mUnEtDemi;
    pMonetaireDepuisTexte(&mDemi, u"0.5");
    pMonetaireDepuisTexte(&mUnEtDemi, u"1.5");
    const stCas tabCas[] = {
        {[](CXValeur& v) { v.SetEntierSansSigne_1(255); }, true, 1, O<uint8_t>(0)},
        {[](CXValeur& v) { v.SetEntierSansSigne_2(0); }, false, 1, O<uint16_t>(65535)},
        {[](CXValeur& v) { v.SetEntierSansSigne_4(7); }, true, 0, O<uint32_t>(8)},
        {[](CXValeur& v) { v.SetEntierSansSigne_8(~0ull); }, true, 1, O<uint64_t>(0)},
        {[](CXValeur& v) { v.SetEntierSansSigne_8(0x7FFFFFFFFFFFFFFFull); }, true, 0,
         O<uint64_t>(0x8000000000000000ull)},
        {[](CXValeur& v) { v.SetEntier_1(127); }, true, 1, O<int8_t>(-128)},
        {[](CXValeur& v) { v.SetEntier_2(-32768); }, false, 1, O<int16_t>(32767)},
        {[](CXValeur& v) { v.SetEntier_4(-1); }, true, 0, O<int32_t>(0)},
        {[](CXValeur& v) { v.SetType14(INT32_MAX); }, true, 1, O<int32_t>(INT32_MIN)},
        {[](CXValeur& v) { v.SetEntier_8(INT64_MAX); }, true, 0, O<int64_t>(INT64_MIN)},
        {[](CXValeur& v) { v.SetEntier_8(INT64_MIN); }, false, 0, O<int64_t>(INT64_MAX)},
        {[&](CXValeur& v) { v.SetMonetaire(mDemi); }, true, 0, O(mUnEtDemi)},
        {[](CXValeur& v) { v.SetReel_4(3.4028234663852886e38f); }, true, 0,
         O(3.4028234663852886e38f)},
        {[](CXValeur& v) { v.SetReel_8(0.5); }, false, 0, O(-0.5)},
        {[](CXValeur& v) { v.SetChaine(u"a"); }, true, 105, {}},
        {[](CXValeur& v) { v.SetBooleen(1); }, true, 105, {}},
    };
    for (size_t i = 0; i < std::size(tabCas); ++i)
    {
        SCOPED_TRACE(i);
        CXValeur v;
        tabCas[i].Pose(v);
        const stTableConvertisseur& t = v.Slots();
        // bMonte picks the increment slot, and false picks the decrement slot.
        EXPECT_EQ(tabCas[i].bMonte ? t.pfnIncremente(&v.Conv()) : t.pfnDecremente(&v.Conv()),
                  tabCas[i].nReponse);
        // Rows answering 105 have no expected payload; the others are compared only over the width
        // of their type.
        if (!tabCas[i].Apres.empty())
        {
            EXPECT_EQ(0, std::memcmp(v.pCharge(), tabCas[i].Apres.data(), tabCas[i].Apres.size()));
        }
    }
}

TEST_F(FixtureValeurs, SetTypeKeepsOrResetsThePayloadAndMarks)
{
    // After SetType to TYPE_ENTIER_4 the 5 still reads back, so this change keeps the payload.
    CXValeur v(5);
    v.SetType(TYPE_ENTIER_4, false);
    int32_t n;
    EXPECT_EQ(v.nGetEntier(n), 0);
    EXPECT_EQ(n, 5);
    // MARQUE_NULL set through the type word marks the value null, and the integer read then fails
    // and zeroes n.
    v.SetType(TYPE_ENTIER_4 | MARQUE_NULL, false);
    EXPECT_TRUE(v.bEstNull());
    EXPECT_EQ(v.nGetEntier(n), 105) << "a marked value is not read as an integer";
    EXPECT_EQ(n, 0);
    EXPECT_EQ(v.nGetEntier4(n), 105) << "32-bit reads compare the whole type word";
    v.SetEntier_2(-2);
    // A null 2-byte integer answers 103, while the seconde mark below makes the same read answer
    // 105.
    v.SetNull(true);
    int16_t n2;
    EXPECT_EQ(v.nGetEntier2(n2), 103);
    v.SetNull(false);
    v.SetMarque(true);
    EXPECT_EQ(v.nGetType(), TYPE_ENTIER_2 | MARQUE_SECONDE);
    EXPECT_EQ(v.nGetEntier2(n2), 105);
    v.SetEntierSansSigne_4(9);
    EXPECT_EQ(v.nGetEntier(n), 105) << "unsigned 4-byte values are not integers here";
    // Each of these codes, 110 included, leaves type 0 after SetType, even from a string.
    for (uint16_t nCode : {20, 31, 84, 110, 255})
    {
        v.SetChaine(u"x");
        v.SetType(nCode, false);
        EXPECT_EQ(v.nGetType(), 0) << nCode;
    }
    v.SetEntier_1(-3);
    // A 1-byte signed value is widened by nGetEntier, giving -3. nGetReel refuses integers with
    // 105 but widens a 4-byte real to 1.5.
    EXPECT_EQ(v.nGetEntier(n), 0);
    EXPECT_EQ(n, -3);
    double d;
    EXPECT_EQ(v.nGetReel(d), 105);
    v.SetReel_4(1.5f);
    EXPECT_EQ(v.nGetReel(d), 0);
    EXPECT_EQ(d, 1.5);
}

TEST_F(FixtureValeurs, TextSettersOfEveryKind)
{
    CXValeur v;
    v.SetType(TYPE_CHAINE, false);
    const stTableConvertisseur* t = &v.Slots();
    // Non-ASCII ANSI bytes; the next check fixes which characters the default conversion must
    // give.
    const char szAnsi[] = "\xe9t\xe9 \x80";
    auto Texte = [&] {
        const char16_t* psz = nullptr;
        v.Slots().pfnGetTexte(&v.Conv(), &psz);
        return std::u16string(psz);
    };
    EXPECT_EQ(t->pfnSetTexteAnsi(&v.Conv(), szAnsi), 0);
    EXPECT_EQ(Texte(), u"été €");
    // The size counts source bytes, so 2 bytes give "ét".
    EXPECT_EQ(t->pfnSetTexteAnsiTaille(&v.Conv(), szAnsi, 2), 0);
    EXPECT_EQ(Texte(), u"ét");
    // 65001 is the UTF-8 code page: three bytes give two characters.
    EXPECT_EQ(t->pfnSetTexteAnsiTailleCP(&v.Conv(), 65001, "\xc3\xa9!", 3), 0);
    EXPECT_EQ(Texte(), u"é!");
    EXPECT_EQ(t->pfnSetTexteUnicodeTaille(&v.Conv(), u"abcdef", 3), 0);
    EXPECT_EQ(Texte(), u"abc");
    // The text stops at its terminator, giving "ab", but the block is sized for the requested 5
    // characters plus a terminator: 6 units of 2 bytes make 12.
    EXPECT_EQ(t->pfnSetTexteUnicodeTailleOption(&v.Conv(), u"ab", 5, 1), 0);
    EXPECT_EQ(Texte(), u"ab");
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, Charge<char16_t*>(v)), 12u);
    // The temporary string from Texte() lives until the end of the full expression, so the setter
    // still reads valid characters.
    EXPECT_EQ(t->pfnSetChaine(&v.Conv(), Texte().c_str()), 0);
    // The empty text is stored as a null pointer, yet reading it back still yields "".
    EXPECT_EQ(t->pfnSetBuffer(&v.Conv(), u""), 0);
    EXPECT_EQ(Charge<char16_t*>(v), nullptr) << "the empty text is null";
    EXPECT_EQ(Texte(), u"");
    // A null source with a size of 4 gives the empty text, not 4 bytes read through null.
    EXPECT_EQ(t->pfnSetTexteAnsiTaille(&v.Conv(), nullptr, 4), 0);
    EXPECT_EQ(Texte(), u"");
    // Its own text as the source.
    v.SetChaine(u"soi");
    const char16_t* pszSoi = nullptr;
    v.Slots().pfnGetTexte(&v.Conv(), &pszSoi);
    // pszSoi points into the value's own text, and the result must still be "soi".
    EXPECT_EQ(v.Slots().pfnSetBuffer(&v.Conv(), pszSoi), 0);
    EXPECT_EQ(Texte(), u"soi");

    v.SetType(TYPE_CARACTERE, false);
    // A character keeps only the first character: "\x80z" gives "€" and "qr" gives "q".
    EXPECT_EQ(v.Slots().pfnSetTexteAnsi(&v.Conv(), "\x80z"), 0);
    EXPECT_EQ(Texte(), u"€");
    EXPECT_EQ(v.Slots().pfnSetTexteUnicode(&v.Conv(), u"qr"), 0);
    EXPECT_EQ(Texte(), u"q");

    v.SetType(TYPE_DATE, false);
    // A date keeps its first 8 characters; the time below gets the 4 units the size allows.
    EXPECT_EQ(v.Slots().pfnSetTexteAnsi(&v.Conv(), "2024010112"), 0);
    EXPECT_EQ(Texte(), u"20240101");
    v.SetType(TYPE_HEURE, false);
    EXPECT_EQ(v.Slots().pfnSetTexteUnicodeTaille(&v.Conv(), u"123456789", 4), 0);
    EXPECT_EQ(Texte(), u"1234");

    // Types without a text form take the text's bytes, never more than it has.
    v.SetType(TYPE_ENTIER_8, false);
    EXPECT_EQ(v.Slots().pfnSetTexteUnicode(&v.Conv(), u"A"), 0);
    // 'A' lands as a UTF-16 unit followed by zero bytes; the rest of the 8-byte payload is zero.
    EXPECT_EQ(0, std::memcmp(v.pCharge(), "A\0\0\0\0\0\0\0", 8));
    v.SetType(TYPE_CHAINE_BINAIRE, false);
    EXPECT_EQ(v.Slots().pfnSetTexteAnsi(&v.Conv(), "xyz"), 0);
    uint32_t n;
    v.Slots().pfnGetTailleBuffer(&v.Conv(), &n);
    // The three ANSI bytes become the buffer with no terminator counted.
    EXPECT_EQ(n, 3u);
    for (uint16_t nType : {TYPE_NUMERIQUE, TYPE_30, TYPE_TABLEAU_VALEURS})
    {
        v.SetType(nType, false);
        // These types refuse text with 105 from both the Unicode setter and the code-page setter.
        EXPECT_EQ(v.Slots().pfnSetTexteUnicode(&v.Conv(), u"texte"), 105) << nType;
        EXPECT_EQ(v.Slots().pfnSetTexteAnsiCP(&v.Conv(), 1252, "texte"), 105) << nType;
    }
}

TEST_F(FixtureValeurs, SharedStringsCountTheirReferences)
{
    void* pTexte = pChaineVM(u"partagé");
    ASSERT_NE(pTexte, nullptr);
    EXPECT_EQ(nCompteur(pTexte), 1);
    {
        CXValeur v;
        // Taking the text as a value adds one reference, from 1 to 2; the copy adds another,
        // making 3.
        v.SetChaineVMAnsi(pTexte);
        EXPECT_EQ(nCompteur(pTexte), 2);
        CXValeur Copie(v);
        EXPECT_EQ(Copie.nGetType(), TYPE_CHAINEVM_ANSI) << "a copy keeps type 16";
        stChaineVMValeur Chaine;
        ASSERT_EQ(Copie.nGetChaineVM(Chaine), 0);
        EXPECT_EQ(Chaine.pTexte, pTexte);
        EXPECT_EQ(nCompteur(pTexte), 3);
        void* pValeur = nullptr;
        // Reading the value form hands out one more reference, and LibereChaine returns it,
        // bringing the count back to 3.
        v.Slots().pfnGetValeur(&v.Conv(), &pValeur);
        EXPECT_EQ(nCompteur(pTexte), 4) << "the value form is one more reference";
        LibereChaine(pValeur);
        // nCopie through the buffer and raw size makes a string of the same characters.
        CXValeur Autre;
        // nCopie builds a separate string of the 7 characters of "partagé" instead of sharing the
        // original.
        ASSERT_EQ(Autre.nCopie(v), 0);
        ASSERT_EQ(Autre.nGetChaineVM(Chaine), 0);
        EXPECT_NE(Chaine.pTexte, pTexte);
        EXPECT_EQ(std::u16string(static_cast<const char16_t*>(Chaine.pTexte)), u"partagé");
        EXPECT_EQ(pEnteteChaine(Chaine.pTexte)->nLongueur, 7u);
    }
    // v and Copie released their references on leaving the block, and Autre held its own string.
    EXPECT_EQ(nCompteur(pTexte), 1);
    // This drops the reference that pChaineVM took.
    LibereChaine(pTexte);
}

TEST_F(FixtureValeurs, RawPayloadsAreReleasedOnce)
{
    CXValeur v(u"propriétaire");
    uint8_t tab[TAILLE_CHARGE] = {};
    // The heap pointer is copied in as the raw payload, so the value owns "neuf" and releases
    // "propriétaire".
    char16_t* psz = pszCopieTas(u"neuf");
    std::memcpy(tab, &psz, sizeof(psz));
    v.SetBrut(TYPE_CHAINE, tab);
    const char16_t* pszLu = nullptr;
    v.Slots().pfnGetTexte(&v.Conv(), &pszLu);
    EXPECT_EQ(std::u16string(pszLu), u"neuf");
    // A marked type word of the same type still releases the current text, once.
    psz = pszCopieTas(u"autre");
    std::memcpy(tab, &psz, sizeof(psz));
    v.SetBrut(TYPE_CHAINE | MARQUE_NULL, tab);
    EXPECT_EQ(v.nGetType(), TYPE_CHAINE | MARQUE_NULL);
    // A zeroed payload as TYPE_ENTIER_4 leaves nothing to own. Raw TYPE_CHAINE_UNICODE then gives
    // type 0, as SetType does for code 110.
    std::memset(tab, 0, sizeof(tab));
    v.SetBrut(TYPE_ENTIER_4, tab);
    v.SetBrut(TYPE_CHAINE_UNICODE, tab);
    EXPECT_EQ(v.nGetType(), 0);
}

TEST_F(FixtureValeurs, ArraysOfValuesOwnTheirCopies)
{
    CXValeur tabSource[2] = {CXValeur(u"un"), CXValeur(2)};
    CXValeur v;
    // The elements are copied into a new block, so pBloc differs from tabSource while its first
    // entry is still a string.
    ASSERT_EQ(v.SetTableauValeurs(tabSource, 2), 0);
    CXValeur* pBloc = nullptr;
    v.Slots().pfnGetAdresseBuffer(&v.Conv(), reinterpret_cast<void**>(&pBloc));
    ASSERT_NE(pBloc, nullptr);
    EXPECT_NE(pBloc, tabSource);
    EXPECT_EQ(pBloc[0].nGetType(), TYPE_CHAINE);
    CXValeur Copie(v);
    EXPECT_EQ(Copie.nGetType(), 0) << "a copy takes the marks only";
    v.SetNull(true);
    // CopieVers carries the null mark over into Copie.
    v.CopieVers(Copie);
    EXPECT_TRUE(Copie.bEstNull());
    // With an element pointer as the buffer, the first entry of the block then reads back as the
    // integer 2.
    v.SetBuffer(&tabSource[1]);
    v.Slots().pfnGetAdresseBuffer(&v.Conv(), reinterpret_cast<void**>(&pBloc));
    int32_t n;
    EXPECT_EQ(pBloc[0].nGetEntier(n), 0);
    EXPECT_EQ(n, 2);
}

TEST_F(FixtureValeurs, CountedObjectsAndNumbersOfTheHost)
{
    CObjetEssai Objet;
    {
        CXValeur v;
        // Each value holding Objet adds a reference: 1, then 2 for the copy. The copy switching to
        // type 65 with the same object keeps the count at 2.
        v.SetTableau(&Objet);
        EXPECT_EQ(Objet.nGetCompteur(), 1);
        CXValeur Copie(v);
        EXPECT_EQ(Objet.nGetCompteur(), 2);
        Copie.SetType65(&Objet);
        EXPECT_EQ(Objet.nGetCompteur(), 2);
    }
    // Both references are released when the values leave the block.
    EXPECT_EQ(Objet.nGetCompteur(), 0);

    CXValeur v;
    v.SetType(TYPE_NUMERIQUE, false);
    int64_t n = -42;
    uint8_t tabForme[18] = {};
    std::memcpy(tabForme, &n, sizeof(n));
    // A numeric form is 18 bytes and a 17-byte form is refused; the first 8 bytes hold -42, so the
    // sign slot answers 0.
    EXPECT_EQ(v.Slots().pfnSetBufferTaille(&v.Conv(), tabForme, 18), 0);
    EXPECT_EQ(v.Slots().pfnSetBufferTaille(&v.Conv(), tabForme, 17), 105) << "a short form";
    EXPECT_EQ(v.Slots().pfnEstPositif(&v.Conv()), 0);
    void* p;
    // A numeric value has no buffer address to give out.
    EXPECT_EQ(v.Slots().pfnGetAdresseBuffer(&v.Conv(), &p), 105);
    // The copy gets its own host object: equal bytes but a different payload pointer, and two
    // numerics live in the host.
    CXValeur Copie(v);
    uint8_t tabLu[18];
    ASSERT_EQ(Copie.Slots().pfnGetBuffer(&Copie.Conv(), tabLu), 0);
    EXPECT_EQ(0, std::memcmp(tabLu, tabForme, 18));
    EXPECT_NE(Charge<void*>(Copie), Charge<void*>(v));
    EXPECT_EQ(stHoteValeursFactice::nNumeriquesVivants, 2);

    // Without the host's factory the payload stays null and its slots answer 105.
    auto* pFabrique = gstModule.pFabriqueNumerique;
    // The saved factory is put back at the end so the rest of the module keeps it.
    gstModule.pFabriqueNumerique = nullptr;
    CXValeur Sans;
    Sans.SetType(TYPE_NUMERIQUE, false);
    EXPECT_EQ(Sans.Slots().pfnGetBuffer(&Sans.Conv(), tabLu), 105);
    EXPECT_EQ(Sans.SetNumerique(nullptr), 105);
    gstModule.pFabriqueNumerique = pFabrique;
}

TEST_F(FixtureValeurs, ByteStringsBecomeDateTimesOnlyAtEightBytes)
{
    CXValeur v;
    v.SetChaineBinaireOctets("1234567", 7);
    // Seven bytes are refused with 104 and the type stays a byte string.
    EXPECT_EQ(v.nChaineBinaireVersDateHeure(), 104);
    EXPECT_EQ(v.nGetType(), TYPE_CHAINE_BINAIRE);
    const DATEHEURE d{31, 12, 2024, 1000};
    v.SetChaineBinaireOctets(&d, 8);
    // Eight bytes of a DATEHEURE convert and compare equal to the source.
    EXPECT_EQ(v.nChaineBinaireVersDateHeure(), 0);
    DATEHEURE r{};
    EXPECT_EQ(v.nGetDateHeure(r), 0);
    EXPECT_EQ(nCompareDateHeure(r, d), 0);
    v.SetChaineBinaireOctets("\x05\0\0\0\0\0\0\0", 8);
    // The first call turns the 8 bytes into a duration of 5. The second answers 104 because the
    // value is no longer a byte string.
    EXPECT_EQ(v.nChaineBinaireVersDuree(), 0);
    EXPECT_EQ(v.nGetType(), TYPE_DUREE);
    EXPECT_EQ(v.nChaineBinaireVersDuree(), 104);
}
