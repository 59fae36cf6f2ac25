// The host's own entry points as components call them: conversions, host values, factories.
#include "FixtureHote.h"

#include <host/EntreesHote.h>
#include <host/InterfaceBinaire.h>
#include <host/ObjetsHote.h>
#include <host/Slots.h>

#include <array>
#include <cstring>
#include <limits>
#include <memory>

using namespace hote;

namespace
{
using CEntreesHoteTest = CEssaiHote;

// An integer payload of any width, read back as the target's width.
struct stCasConversion
{
    // Type codes and the status are what nConversionDepassementEx takes and answers; nAttendu is
    // read back with nLitCible and is checked only when nStatut is 0.
    int32_t nTypeSource;
    int64_t nSource; // bits of the source payload (as unsigned for types 2-5)
    int32_t nTypeCible;
    // 0 means converted; in the table, 105 refuses a value that does not fit the target and 104
    // refuses a pair of types with no conversion.
    int32_t nStatut;
    int64_t nAttendu;
};

// Reads back the target area at the target's width: signed types are sign-extended and unsigned
// ones zero-extended into the int64_t. Boolean and NAT4 are read as 4 unsigned bytes, and any
// other type as 8 bytes, so a NAT8 above INT64_MAX reads as negative. memcpy is used because the
// byte areas carry no alignment for wider types.
int64_t nLitCible(const uint8_t* pZone, int32_t nType)
{
    switch (nType)
    {
    case TYPE_NAT1:
        return pZone[0];
    case TYPE_ENT1:
        return static_cast<int8_t>(pZone[0]);
    case TYPE_NAT2:
    {
        uint16_t n;
        std::memcpy(&n, pZone, 2);
        return n;
    }
    case TYPE_ENT2:
    {
        int16_t n;
        std::memcpy(&n, pZone, 2);
        return n;
    }
    case TYPE_BOOLEEN:
    case TYPE_NAT4:
    {
        uint32_t n;
        std::memcpy(&n, pZone, 4);
        return n;
    }
    case TYPE_ENTIER4:
    {
        int32_t n;
        std::memcpy(&n, pZone, 4);
        return n;
    }
    default:
    {
        int64_t n;
        std::memcpy(&n, pZone, 8);
        return n;
    }
    }
}

TEST_F(CEntreesHoteTest, IntegerConversionsRefuseWhatDoesNotFit)
{
    constexpr int64_t MAX8 = std::numeric_limits<int64_t>::max();
    // Each row sits at the edge of its target's range, for example 255 fits NAT1 but 256 is
    // refused, and -128 fits ENT1 but -129 does not. 7 into a boolean reads back as 1.
    const stCasConversion tabCas[] = {
        {TYPE_ENTIER4, 255, TYPE_NAT1, 0, 255},
        {TYPE_ENTIER4, 256, TYPE_NAT1, 105, 0},
        {TYPE_ENTIER4, -1, TYPE_NAT4, 105, 0},
        {TYPE_ENTIER4, -128, TYPE_ENT1, 0, -128},
        {TYPE_ENTIER4, -129, TYPE_ENT1, 105, 0},
        {TYPE_ENTIER4, 40000, TYPE_ENT2, 105, 0},
        {TYPE_ENTIER4, 40000, TYPE_NAT2, 0, 40000},
        {TYPE_ENTIER8, MAX8, TYPE_NAT8, 0, MAX8},
        {TYPE_ENTIER8, std::numeric_limits<int64_t>::min(), TYPE_ENTIER8, 0,
         std::numeric_limits<int64_t>::min()},
        {TYPE_ENTIER8, int64_t{1} << 31, TYPE_ENTIER4, 105, 0},
        {TYPE_NAT8, -1, TYPE_ENTIER8, 105, 0}, // 2^64 - 1
        {TYPE_NAT4, 0xffffffff, TYPE_ENTIER8, 0, 0xffffffff},
        {TYPE_ENT1, -1, TYPE_ENTIER4, 0, -1},
        {TYPE_ENTIER4, 7, TYPE_BOOLEEN, 0, 1},
        {TYPE_BOOLEEN, 1, TYPE_ENTIER8, 0, 1},
        {TYPE_ENTIER4, 1, TYPE_DATEHEURE, 104, 0}, // no such pair: wrong type
        {TYPE_DATEHEURE, 1, TYPE_ENTIER4, 104, 0},
    };
    for (const stCasConversion& Cas : tabCas)
    {
        SCOPED_TRACE(std::to_string(Cas.nTypeSource) + " " + std::to_string(Cas.nSource) + " -> " +
                     std::to_string(Cas.nTypeCible));
        // The 8 bytes of nSource fill the start of a zeroed area, so each source type reads its
        // own width from the front.
        uint8_t tabSource[20] = {};
        std::memcpy(tabSource, &Cas.nSource, sizeof(Cas.nSource));
        uint8_t tabZone[20];
        // The 0xcc fill shows afterwards whether a refused conversion wrote anything.
        std::memset(tabZone, 0xcc, sizeof(tabZone));
        EXPECT_EQ(nConversionDepassementEx(tabSource, Cas.nTypeSource, tabZone, Cas.nTypeCible, 1),
                  Cas.nStatut);
        if (Cas.nStatut == 0)
        {
            EXPECT_EQ(nLitCible(tabZone, Cas.nTypeCible), Cas.nAttendu);
            // Each successful conversion is released at once, as a component would.
            FinConversion(tabZone, Cas.nTypeCible);
        }
        else
            EXPECT_EQ(tabZone[0], 0xcc); // a refusal leaves the area alone
    }
    // Every row counts once, whether it was converted or refused.
    EXPECT_EQ(VM().Compteurs().nConversionsEx, static_cast<int>(std::size(tabCas)));
    EXPECT_TRUE(VM().Journal().empty());
}

TEST_F(CEntreesHoteTest, TextConversionsGoBothWaysAndAreReleased)
{
    const char16_t* pszSource = u"-1234";
    uint8_t tabZone[20] = {};
    // A text source is passed as the address of its pointer: the area holds the pointer, not the
    // characters.
    ASSERT_EQ(nConversionDepassement(&pszSource, TYPE_TEXTE, tabZone, TYPE_ENTIER4), 0);
    EXPECT_EQ(nLitCible(tabZone, TYPE_ENTIER4), -1234);
    FinConversion(tabZone, TYPE_ENTIER4);

    // Refused in turn: trailing garbage, empty text, a lone sign, more than 64 bits, two signs,
    // and a leading space.
    for (const char16_t* psz :
         {u"12a", u"", u"-", u"99999999999999999999999", u"+-5", u"-+5", u"--5", u" 5"})
        EXPECT_EQ(nConversionDepassement(&psz, TYPE_TEXTE, tabZone, TYPE_ENTIER8), 105)
            << PlatformVersUtf8(psz);
    // One sign, and magnitudes up to 64 bits for the unsigned target.
    const char16_t* pszPlus = u"+18446744073709551615";
    ASSERT_EQ(nConversionDepassement(&pszPlus, TYPE_TEXTE, tabZone, TYPE_NAT8), 0);
    // 2^64 - 1 is all bits set, so nLitCible's 8-byte signed read gives -1.
    EXPECT_EQ(nLitCible(tabZone, TYPE_NAT8), -1);

    const int64_t nSource = -42;
    ASSERT_EQ(nConversionDepassement(&nSource, TYPE_ENTIER8, tabZone, TYPE_TEXTE), 0);
    const char16_t* pszTexte;
    std::memcpy(&pszTexte, tabZone, sizeof(pszTexte));
    EXPECT_EQ(std::u16string(pszTexte), u"-42");
    EXPECT_EQ(VM().Compteurs().nTextesConversion, 1);
    FinConversion(tabZone, TYPE_TEXTE);
    EXPECT_EQ(VM().Compteurs().nTextesConversion, 0);
    EXPECT_EQ(VM().Compteurs().nFinConversions, 2);
}

// A component may hand FinConversion an area the host never filled, or a copy of one already
// released: only texts the host made and still holds are freed, anything else is reported.
TEST_F(CEntreesHoteTest, FinConversionFreesOnlyTextsTheHostMade)
{
    using Zone = std::array<uint8_t, 20>;
    const int64_t nSource = 7;
    Zone Convertie{};
    ASSERT_EQ(nConversionDepassement(&nSource, TYPE_ENTIER8, Convertie.data(), TYPE_TEXTE), 0);
    // The copy still points at the text after the release, so it stands for a stale area.
    const Zone Copie = Convertie;
    FinConversion(Convertie.data(), TYPE_TEXTE);
    EXPECT_EQ(VM().Compteurs().nTextesConversion, 0);
    EXPECT_TRUE(VM().Journal().empty());

    // Builds an area holding only a text pointer, laid out as a text conversion lays it out.
    const auto ZoneDe = [](const char16_t* psz) {
        Zone z{};
        std::memcpy(z.data(), &psz, sizeof(psz));
        return z;
    };
    const char16_t tabPile[] = u"12";
    const auto pszTas = std::make_unique<char16_t[]>(3);
    // A text on the stack, one on the heap, and the copy of the area released above.
    for (const Zone& Etrangere : {ZoneDe(tabPile), ZoneDe(pszTas.get()), Copie})
    {
        // Releasing a copy lets the comparison show the area was not cleared or freed.
        Zone z = Etrangere;
        FinConversion(z.data(), TYPE_TEXTE);
        EXPECT_EQ(z, Etrangere); // left alone
    }
    EXPECT_EQ(VM().Compteurs().nTextesConversion, 0);
    // One report per foreign area: the stack text, the heap text and the stale copy.
    EXPECT_EQ(Evenements("FinConversion: release of a text the host did not make").size(), 3u)
        << sJournal();
}

TEST_F(CEntreesHoteTest, HostValuesAreDistinctAndObjectsAnswerTheirSlots)
{
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Execution(EXECUTION_VM_VALEUR, 3))),
              pszNomProduitHote());
    std::vector<uintptr_t> tabNombres;
    // Sorting and then unique leave the end unchanged only when no two of these values are equal.
    for (uintptr_t k : {1, 2, 4, 5, 8})
        tabNombres.push_back(Execution(EXECUTION_VM_VALEUR, k));
    std::sort(tabNombres.begin(), tabNombres.end());
    EXPECT_EQ(std::unique(tabNombres.begin(), tabNombres.end()), tabNombres.end());
    EXPECT_EQ(Execution(EXECUTION_VM_VALEUR, 7), reinterpret_cast<uintptr_t>(pFabriqueHote()));
    void* pService = reinterpret_cast<void*>(Execution(EXECUTION_VM_VALEUR, 9));
    ASSERT_EQ(pService, pServiceHote());
    EXPECT_EQ(nAppelleSlot<int32_t>(pService, SLOT_SERVICE_NIVEAU), 2);
    // With both switches off, values 7 and 9 answer 0 instead of the host's objects.
    VM().Config().bFabriqueHote = false;
    VM().Config().bServiceHote = false;
    EXPECT_EQ(Execution(EXECUTION_VM_VALEUR, 7), 0u);
    EXPECT_EQ(Execution(EXECUTION_VM_VALEUR, 9), 0u);

    // IXVM slot 13: one answer per k.
    EXPECT_NE(nAppelleSlot<uintptr_t>(pObjetVM(), SLOT_VM_INFO, int32_t{13}, int32_t{1}),
              nAppelleSlot<uintptr_t>(pObjetVM(), SLOT_VM_INFO, int32_t{13}, int32_t{2}));

    // The detach code answers 0 and is counted, which the export tests use to see whether detach
    // told the host.
    EXPECT_EQ(Execution(EXECUTION_VM_DETACHE, 0), 0u);
    EXPECT_EQ(VM().Compteurs().nDetache3052, 1);

    void* pFabrique = pQueryProxy(PROXY_VM_NUMERIQUE);
    ASSERT_EQ(pFabrique, pFabriqueNumerique());
    // A numeric object made by the factory is released through the same factory, and each call has
    // its own counter.
    void* pNumerique = nAppelleSlot<void*>(pFabrique, SLOT_NUMERIQUE_CREE, int32_t{0});
    ASSERT_NE(pNumerique, nullptr);
    nAppelleSlot<void>(pFabrique, SLOT_NUMERIQUE_LIBERE, pNumerique);
    EXPECT_EQ(VM().Compteurs().nNumeriquesCrees, 1);
    EXPECT_EQ(VM().Compteurs().nNumeriquesLiberes, 1);
    EXPECT_EQ(pQueryProxy(60), nullptr);

    void* pJeu = pJeuCaracteres();
    EXPECT_EQ(nAppelleSlot<int32_t>(pJeu, SLOT_JEU_NUMERO), JEU_CARACTERES_HOTE);
    EXPECT_EQ(nAppelleSlot<const stTablesCaracteres*>(pJeu, SLOT_JEU_TABLES), pTablesCaracteres());
    // The shared tables map é to É.
    EXPECT_EQ(pTablesCaracteres()->pMajuscules[u'é'], u'É');
}

TEST_F(CEntreesHoteTest, UnansweredSlotsAreReportedNotFatal)
{
    EXPECT_EQ(nAppelleSlot<uintptr_t>(pObjetVM(), 12), 0u);
    EXPECT_EQ(nAppelleSlot<uintptr_t>(pFabriqueHote(), 6), 0u);
    // Unanswered slots return 0 and each one leaves a line naming the interface and the slot.
    EXPECT_EQ(VM().Journal(), (std::vector<std::string>{"unexpected IXVM slot 12",
                                                        "unexpected IXFabriqueHote slot 6"}));
    VM().Compteurs().nSlotsInattendus = 0; // expected here
}

TEST_F(CEntreesHoteTest, HostAllocatorBlocksCarryTheSharedHeader)
{
    void* pAllocateur = pAllocateurHote(0);
    // The holder starts one byte into the array, so it is unaligned; the pointer is therefore
    // copied in and out with memcpy.
    unsigned char tabDetenteur[1 + sizeof(void*)] = {}; // an unaligned holder
    void* pDetenteur = tabDetenteur + 1;
    ASSERT_EQ(nAppelleSlot<int32_t>(pAllocateur, 5, pDetenteur, uint32_t{10}), 0);
    char16_t* pszTexte;
    std::memcpy(&pszTexte, pDetenteur, sizeof(pszTexte));
    stEnteteChaineVM Entete;
    // The shared header sits just before the first character, so it is read at the text pointer
    // minus its size.
    std::memcpy(&Entete, reinterpret_cast<uint8_t*>(pszTexte) - sizeof(Entete), sizeof(Entete));
    EXPECT_EQ(Entete.pAllocateur, pAllocateur);
    EXPECT_EQ(Entete.nCompteur, 1);
    EXPECT_EQ(Entete.nCapacite, 104u);
    EXPECT_EQ(Entete.nLongueur, 0u);

    ASSERT_EQ(nAppelleSlot<int32_t>(pAllocateur, 6, pDetenteur, uint32_t{400}), 0);
    // The holder is read again, since slot 6 may leave a different block in it.
    std::memcpy(&pszTexte, pDetenteur, sizeof(pszTexte));
    std::memcpy(pszTexte, u"abc", 6);
    // Setting the header's length to 3 is what lets bLitChaineVM return exactly u"abc".
    reinterpret_cast<stEnteteChaineVM*>(reinterpret_cast<uint8_t*>(pszTexte) - sizeof(Entete))
        ->nLongueur = 3;
    std::u16string sTexte;
    EXPECT_TRUE(bLitChaineVM(pDetenteur, sTexte));
    EXPECT_EQ(sTexte, u"abc");

    EXPECT_EQ(nAppelleSlot<void*>(pAllocateur, 0, uint32_t{104}), nullptr);
    EXPECT_EQ(nAppelleSlot<int32_t>(pAllocateur, 4), 1);
    // With the switch off the host allocator keeps a released block in its own free list.
    nAppelleSlot<void>(pAllocateur, 7, static_cast<void*>(pszTexte));
    EXPECT_EQ(VM().Compteurs().nBlocsChaines, 1);
    // The block kept in the free list comes back even for a larger request of 1000.
    EXPECT_EQ(nAppelleSlot<void*>(pAllocateur, 0, uint32_t{1000}), pszTexte);
    // Slot 8 leaves no string block counted, where slot 7 left one.
    nAppelleSlot<void>(pAllocateur, 8, static_cast<void*>(pszTexte));
    EXPECT_EQ(VM().Compteurs().nBlocsChaines, 0);
}
} // namespace
