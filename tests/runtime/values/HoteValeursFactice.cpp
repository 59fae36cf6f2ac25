// The host of the value tests: texts to integers and reals and back.
#include "HoteValeursFactice.h"

#include <runtime/strings/CXAllocateurChaine.h>

#include <cstdlib>
#include <cstring>
#include <string>

// Counts the calls to nConversion; SetUp zeroes this and nFins before each test, so tests can
// check how often the host was asked.
int stHoteValeursFactice::nConversions = 0;
int stHoteValeursFactice::nFins = 0;
// Host texts handed out by a conversion to TYPE_CHAINE and not yet released through FinConversion;
// SetUp does not reset it, so TearDown expects it back at 0 after every test.
int stHoteValeursFactice::nTextesVivants = 0;
// Numeric objects created by the factory and not yet released; like nTextesVivants, it is not
// reset and must return to 0 by TearDown.
int stHoteValeursFactice::nNumeriquesVivants = 0;
// SetUp resets this to 0 so a forced answer never carries over into the next test.
int32_t stHoteValeursFactice::nReponseForcee = 0;

namespace
{
// A numeric object holding a 64-bit integer; its 18-byte form is the integer and 10 zeros.
class CNumeriqueFactice final : public IXNumerique
{
public:
    // These slots have empty bodies; only the form, copy and sign slots do work in this object.
    void Reserve_0() override {}
    void Reserve_1() override {}
    void Reserve_2() override {}
    void Reserve_3() override {}
    void Reserve_4() override {}
    // The whole TAILLE_FORME_NUMERIQUE area is zeroed first so the bytes past the 8-byte integer
    // are defined; m_n is then copied in native byte order at the start, so m_n = -1 gives eight
    // 0xFF bytes followed by zeros.
    int32_t nGetForme(void* pForme) override
    {
        std::memset(pForme, 0, TAILLE_FORME_NUMERIQUE);
        std::memcpy(pForme, &m_n, sizeof(m_n));
        return 0;
    }
    // Only the first 8 bytes of the form are read back; the rest of the area is ignored.
    int32_t nSetForme(const void* pForme) override
    {
        std::memcpy(&m_n, pForme, sizeof(m_n));
        return 0;
    }
    void Reserve_7() override {}
    void Reserve_8() override {}
    // The source is cast straight to CNumeriqueFactice, so it must be an object made by this
    // factory.
    int32_t nCopieDe(const IXNumerique* pSource) override
    {
        m_n = static_cast<const CNumeriqueFactice*>(pSource)->m_n;
        return 0;
    }
    void Reserve_10() override {}
    void Reserve_11() override {}
    void Reserve_12() override {}
    void Reserve_13() override {}
    void Reserve_14() override {}
    void Reserve_15() override {}
    void Reserve_16() override {}
    void Reserve_17() override {}
    void Reserve_18() override {}
    void Reserve_19() override {}
    void Reserve_20() override {}
    void Reserve_21() override {}
    void Reserve_22() override {}
    int32_t bEstNegatif() override { return m_n < 0 ? 1 : 0; }

    int64_t m_n = 0;
    ~CNumeriqueFactice() = default;
};

// Each creation raises nNumeriquesVivants and each release lowers it, which lets TearDown spot an
// object that was never released; the int32_t argument of pCreeNumerique is ignored.
class CFabriqueFactice : public IXFabriqueNumerique
{
public:
    void* pCreeNumerique(int32_t) override
    {
        ++stHoteValeursFactice::nNumeriquesVivants;
        // The void pointer carries the IXNumerique base address, and LibereNumerique goes back
        // through IXNumerique* before reaching the class, so both casts must stay in step.
        return static_cast<IXNumerique*>(new CNumeriqueFactice);
    }
    void LibereNumerique(void* p) override
    {
        --stHoteValeursFactice::nNumeriquesVivants;
        delete static_cast<CNumeriqueFactice*>(static_cast<IXNumerique*>(p));
    }
};

// The single factory that SetUp plugs into gstModule.
CFabriqueFactice gFabrique;

// Turns the source into an 8-bit std::string first and then parses or copies it into the target
// type. A TYPE_CHAINE source has each char16_t cut to one char, a TYPE_ENTIER_4 source is printed
// in decimal, and any other source type returns 105.
int32_t nConversion(const void* pSource, int32_t nTypeSource, void* pResultat, int32_t nTypeCible)
{
    ++stHoteValeursFactice::nConversions;
    // The call is counted before the forced answer is returned, so nConversions includes refused
    // conversions.
    if (stHoteValeursFactice::nReponseForcee != 0)
        return stHoteValeursFactice::nReponseForcee;
    std::string sTexte;
    if (nTypeSource == TYPE_CHAINE)
    {
        const char16_t* psz;
        // The area at pSource holds the text pointer itself, not the characters; a null pointer
        // reads as an empty text.
        std::memcpy(&psz, pSource, sizeof(psz));
        for (; psz != nullptr && *psz != 0; ++psz)
            sTexte += static_cast<char>(*psz);
    }
    else if (nTypeSource == TYPE_ENTIER_4)
    {
        int32_t n;
        std::memcpy(&n, pSource, sizeof(n));
        sTexte = std::to_string(n);
    }
    else
        return 105;
    char* pFin = nullptr;
    switch (nTypeCible)
    {
    case TYPE_ENTIER_4:
    {
        // The text must be non-empty and be read to its end: "12" gives 12, while "12a" stops at
        // 'a' and "" reads nothing, and both return 105.
        const long n = std::strtol(sTexte.c_str(), &pFin, 10);
        if (*pFin != 0 || sTexte.empty())
            return 105;
        const int32_t n4 = static_cast<int32_t>(n);
        std::memcpy(pResultat, &n4, sizeof(n4));
        return 0;
    }
    case TYPE_REEL_8:
    {
        // The same whole-text rule as for integers applies; "2.5" stores 2.5 and returns 7.
        const double d = std::strtod(sTexte.c_str(), &pFin);
        if (*pFin != 0 || sTexte.empty())
            return 105;
        std::memcpy(pResultat, &d, sizeof(d));
        return 7; // success below 100 is passed on
    }
    case TYPE_CHAINE:
    {
        // The size + 1 units include the terminating 0, because the loop runs to i == size. Each
        // byte is widened as unsigned, so 0xE9 becomes U+00E9. The new pointer is stored in the
        // result area and must be released through FinConversion.
        auto* psz = new char16_t[sTexte.size() + 1];
        for (size_t i = 0; i <= sTexte.size(); ++i)
            psz[i] = static_cast<unsigned char>(sTexte.c_str()[i]);
        std::memcpy(pResultat, &psz, sizeof(psz));
        ++stHoteValeursFactice::nTextesVivants;
        return 0;
    }
    default:
        return 105;
    }
}

// Every call is counted, but only a TYPE_CHAINE result owns memory; it is freed with delete[] to
// match the new[] in nConversion.
void FinConversion(void* pResultat, int32_t nTypeCible)
{
    ++stHoteValeursFactice::nFins;
    if (nTypeCible == TYPE_CHAINE)
    {
        char16_t* psz;
        std::memcpy(&psz, pResultat, sizeof(psz));
        delete[] psz;
        --stHoteValeursFactice::nTextesVivants;
    }
}
} // namespace

void FixtureHoteValeurs::SetUp()
{
    // ASSERT stops the test here if the string allocator cannot start, before any callback is
    // installed.
    ASSERT_TRUE(bInitAllocateurChaine());
    stHoteValeursFactice::nConversions = stHoteValeursFactice::nFins = 0;
    stHoteValeursFactice::nReponseForcee = 0;
    gstModule.pfnConversionDepassement = &nConversion;
    gstModule.pfnFinConversion = &FinConversion;
    gstModule.pFabriqueNumerique = &gFabrique;
}

// Leaks are checked before the callbacks are unbound, so objects released during unbinding cannot
// hide them. The allocator is ended last, after nothing else can reach it.
void FixtureHoteValeurs::TearDown()
{
    EXPECT_EQ(stHoteValeursFactice::nTextesVivants, 0) << "every host text handed back";
    EXPECT_EQ(stHoteValeursFactice::nNumeriquesVivants, 0) << "every numeric object released";
    gstModule.pfnConversionDepassement = nullptr;
    gstModule.pfnFinConversion = nullptr;
    gstModule.pFabriqueNumerique = nullptr;
    TermAllocateurChaine();
}
