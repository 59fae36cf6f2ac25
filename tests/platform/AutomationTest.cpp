// Automation pieces of the stand-in on their own: VARIANTs of every type, type changes,
// SAFEARRAYs, error information, class identifier texts, the task allocator, atoms, window
// properties, registered messages and the font object.
#include "platform/Memory.h"
#include "platform/Module.h"
#include "platform/Ole.h"
#include "platform/Testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

namespace
{
// An object that counts its references, to see who holds one.
class CCompte final : public IDispatch
{
public:
    // Every interface request is refused: the tests only store this object as an IDispatch or
    // IUnknown pointer, so only AddRef and Release are exercised.
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // AddRef and Release just move the counter and return its new value; nothing is deleted at
    // zero because the object lives on the test's stack.
    ULONG AddRef() override { return ++nReferences; }
    ULONG Release() override { return --nReferences; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPWSTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    // Starts at 1 for the stack owner; once every VARIANT or array that took a reference has let
    // it go, the tests expect it back at 1.
    ULONG nReferences = 1;
};

// Live BSTRs and SAFEARRAYs are back where they were when the guard goes.
class CCompteursTest : public ::testing::Test
{
protected:
    // Snapshots the live BSTR, SAFEARRAY and block counts before the body; TearDown expects each
    // unchanged, so a test on this fixture must free every text, array and copy it makes.
    void SetUp() override
    {
        m_nBstr = PlatformBstrVivants();
        m_nTableaux = PlatformSafeArraysVivants();
        m_nBlocs = PlatformBlocsVivants();
    }
    void TearDown() override
    {
        EXPECT_EQ(PlatformBstrVivants(), m_nBstr) << "BSTRs left behind";
        EXPECT_EQ(PlatformSafeArraysVivants(), m_nTableaux) << "SAFEARRAYs left behind";
        EXPECT_EQ(PlatformBlocsVivants(), m_nBlocs) << "blocks left behind";
    }

private:
    unsigned long m_nBstr = 0;
    unsigned long m_nTableaux = 0;
    unsigned long m_nBlocs = 0;
};

using VariantTest = CCompteursTest;
using SafeArrayTest = CCompteursTest;

// Returns a one-dimension VT_BSTR array owned by the caller, one fresh SysAllocString per text;
// the test hands it to a VARIANT whose VariantClear frees it.
SAFEARRAY* TableauTextes(std::initializer_list<const char16_t*> textes)
{
    // Lower bound 0, so {u"a", u"b"} fills indices 0 and 1.
    SAFEARRAYBOUND borne{static_cast<ULONG>(textes.size()), 0};
    SAFEARRAY* p = SafeArrayCreate(VT_BSTR, 1, &borne);
    LONG i = 0;
    for (const char16_t* psz : textes)
    {
        void* pElement = nullptr;
        // EXPECT rather than ASSERT because gtest's ASSERT macros return void and cannot be used
        // in a function that returns a pointer.
        EXPECT_EQ(SafeArrayPtrOfIndex(p, &i, &pElement), S_OK);
        *static_cast<BSTR*>(pElement) = SysAllocString(psz);
        ++i;
    }
    return p;
}

TEST_F(VariantTest, CopyAndClearOwnTextsArraysAndReferencesOfEveryType)
{
    // Lives on the stack; the DISPATCH and UNKNOWN cases each add a reference that their
    // VariantClear must give back.
    CCompte objet;
    // Target of the by-reference case; a copy shares the pointer and clearing must not touch the
    // value, checked after the loop.
    LONG nCible = 5;
    struct stCas
    {
        VARIANT v;
        const char* pszNom;
    };
    // Builds an initialised VARIANT of type vt and lets the generic callback fill its union
    // member.
    auto fait = [](VARTYPE vt, auto remplit) {
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        remplit(v);
        return v;
    };
    stCas tabCas[] = {
        {fait(VT_EMPTY, [](VARIANT&) {}), "empty"},
        {fait(VT_NULL, [](VARIANT&) {}), "null"},
        {fait(VT_I2, [](VARIANT& v) { v.iVal = -2; }), "I2"},
        {fait(VT_I4, [](VARIANT& v) { v.lVal = -4; }), "I4"},
        {fait(VT_R4, [](VARIANT& v) { v.fltVal = 1.5f; }), "R4"},
        {fait(VT_R8, [](VARIANT& v) { v.dblVal = 2.5; }), "R8"},
        {fait(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 12345; }), "CY"},
        {fait(VT_DATE, [](VARIANT& v) { v.date = 36526.5; }), "DATE"},
        {fait(VT_BSTR, [](VARIANT& v) { v.bstrVal = SysAllocString(u"texte"); }), "BSTR"},
        {fait(VT_BSTR, [](VARIANT& v) { v.bstrVal = nullptr; }), "null BSTR"},
        {fait(VT_DISPATCH,
              [&](VARIANT& v) {
                  // The VARIANT holds a reference of its own, released when the case is cleared at
                  // the end of the loop.
                  v.pdispVal = &objet;
                  objet.AddRef();
              }),
         "DISPATCH"},
        {fait(VT_ERROR, [](VARIANT& v) { v.scode = DISP_E_PARAMNOTFOUND; }), "ERROR"},
        {fait(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }), "BOOL"},
        {fait(VT_UNKNOWN,
              [&](VARIANT& v) {
                  v.punkVal = &objet;
                  objet.AddRef();
              }),
         "UNKNOWN"},
        {fait(VT_I1, [](VARIANT& v) { v.cVal = -1; }), "I1"},
        {fait(VT_UI1, [](VARIANT& v) { v.bVal = 255; }), "UI1"},
        {fait(VT_UI2, [](VARIANT& v) { v.uiVal = 65535; }), "UI2"},
        {fait(VT_UI4, [](VARIANT& v) { v.ulVal = 0xFFFFFFFF; }), "UI4"},
        {fait(VT_I8, [](VARIANT& v) { v.llVal = INT64_MIN; }), "I8"},
        {fait(VT_UI8, [](VARIANT& v) { v.ullVal = UINT64_MAX; }), "UI8"},
        {fait(VT_INT, [](VARIANT& v) { v.intVal = 7; }), "INT"},
        {fait(VT_UINT, [](VARIANT& v) { v.uintVal = 8; }), "UINT"},
        {fait(VT_BYREF | VT_I4, [&](VARIANT& v) { v.plVal = &nCible; }), "by reference"},
        {fait(VT_ARRAY | VT_BSTR,
              [](VARIANT& v) {
                  // The array becomes owned by this VARIANT and is freed by its VariantClear.
                  v.parray = TableauTextes({u"a", u"b"});
              }),
         "array of texts"},
    };
    for (stCas& cas : tabCas)
    {
        SCOPED_TRACE(cas.pszNom);
        VARIANT copie;
        VariantInit(&copie);
        // ASSERT so that a failed copy stops before its result is compared or cleared.
        ASSERT_EQ(VariantCopy(&copie, &cas.v), S_OK);
        EXPECT_EQ(copie.vt, cas.v.vt);
        // An owned text must be copied into a new allocation with the same content; the null BSTR
        // case falls to the bitwise branch, where a null pointer is copied as is.
        if (cas.v.vt == VT_BSTR && cas.v.bstrVal != nullptr)
        {
            EXPECT_NE(copie.bstrVal, cas.v.bstrVal);
            EXPECT_EQ(std::u16string(copie.bstrVal), u"texte");
        }
        else if (cas.v.vt == (VT_ARRAY | VT_BSTR))
        {
            // An array of texts is copied deeply: a new array whose element 1 still reads "b".
            EXPECT_NE(copie.parray, cas.v.parray);
            LONG i = 1;
            void* pElement = nullptr;
            ASSERT_EQ(SafeArrayPtrOfIndex(copie.parray, &i, &pElement), S_OK);
            EXPECT_EQ(std::u16string(*static_cast<BSTR*>(pElement)), u"b");
        }
        else
        {
            // Every other type compares the 8 bytes from llVal: values are copied as bits, and
            // DISPATCH, UNKNOWN and by-reference copies hold the same pointer, the interface ones
            // with an added reference.
            EXPECT_EQ(std::memcmp(&copie.llVal, &cas.v.llVal, sizeof(copie.llVal)), 0);
        }
        // Clearing the copy releases what it holds and resets it to VT_EMPTY.
        EXPECT_EQ(VariantClear(&copie), S_OK);
        EXPECT_EQ(copie.vt, VT_EMPTY);
        EXPECT_EQ(VariantClear(&cas.v), S_OK);
    }
    // Back to 1 only if each AddRef made by the table and by each copy was matched by a Release.
    EXPECT_EQ(objet.nReferences, 1u);
    EXPECT_EQ(nCible, 5);

    VARIANT inconnu;
    VariantInit(&inconnu);
    // A type value that VariantClear refuses with DISP_E_BADVARTYPE, leaving vt as it was.
    inconnu.vt = 15;
    EXPECT_EQ(VariantClear(&inconnu), DISP_E_BADVARTYPE);
    EXPECT_EQ(inconnu.vt, 15);
    VARIANT copie;
    VariantInit(&copie);
    // VariantCopy refuses the same type.
    EXPECT_EQ(VariantCopy(&copie, &inconnu), DISP_E_BADVARTYPE);
}

TEST_F(VariantTest, ChangeTypeBetweenNumbersTextsAndCurrency)
{
    // Makes a VT_R8 and, for any other vt, converts it in place with source and destination the
    // same VARIANT.
    auto nombre = [](VARTYPE vt, double d) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_R8;
        v.dblVal = d;
        if (vt != VT_R8)
        {
            EXPECT_EQ(VariantChangeType(&v, &v, 0, vt), S_OK);
        }
        return v;
    };
    struct stCas
    {
        VARIANT source;
        VARTYPE vt;
        HRESULT hr;
        double dAttendu;
        const char* pszNom;
    };
    VARIANT cy;
    VariantInit(&cy);
    cy.vt = VT_CY;
    cy.cyVal.int64 = 123456; // 12.3456
    VARIANT texte;
    VariantInit(&texte);
    texte.vt = VT_BSTR;
    texte.bstrVal = SysAllocString(u" 12.5 ");
    VARIANT mauvais;
    VariantInit(&mauvais);
    mauvais.vt = VT_BSTR;
    mauvais.bstrVal = SysAllocString(u"12a");
    VARIANT vide;
    VariantInit(&vide);
    VARIANT erreur;
    VariantInit(&erreur);
    erreur.vt = VT_ERROR;
    erreur.scode = DISP_E_PARAMNOTFOUND;
    // Currency is scaled by 10000: 1.23456789 is 12345.6789 units, rounded to 12346, read back as
    // 1.2346; -0.00004 is -0.4 units, which rounds to 0. Halves go to even: 2.5 gives 2, 3.5 gives
    // 4, " 12.5 " gives 12. VARIANT_TRUE reads back as -1. 40000 passes 32767 and 1e39 passes the
    // single's range. The cases are bitwise copies sharing texte's and mauvais's BSTRs, so only
    // those originals are cleared, at the end.
    stCas tabCas[] = {
        {cy, VT_R8, S_OK, 12.3456, "currency to real"},
        {nombre(VT_R8, 1.23456789), VT_CY, S_OK, 1.2346, "real to currency, rounded"},
        {nombre(VT_R8, -0.00004), VT_CY, S_OK, 0, "real to currency, below its unit"},
        {nombre(VT_R8, 1e300), VT_CY, DISP_E_OVERFLOW, 0, "real too large for currency"},
        {nombre(VT_R8, 2.5), VT_I4, S_OK, 2, "real to integer, half to even"},
        {nombre(VT_R8, 3.5), VT_I2, S_OK, 4, "real to short, half to even"},
        {nombre(VT_R8, 40000), VT_I2, DISP_E_OVERFLOW, 0, "short overflow"},
        {nombre(VT_R8, -1), VT_UI4, DISP_E_OVERFLOW, 0, "negative to unsigned"},
        {nombre(VT_R8, 255), VT_UI1, S_OK, 255, "byte at its limit"},
        {nombre(VT_R8, 256), VT_UI1, DISP_E_OVERFLOW, 0, "byte overflow"},
        {nombre(VT_R8, 3), VT_BOOL, S_OK, -1, "non-zero to true"},
        {nombre(VT_R8, 0), VT_BOOL, S_OK, 0, "zero to false"},
        {texte, VT_R8, S_OK, 12.5, "decimal text to real"},
        {texte, VT_I4, S_OK, 12, "decimal text to integer"},
        {mauvais, VT_I4, DISP_E_TYPEMISMATCH, 0, "text that is no number"},
        {vide, VT_I4, S_OK, 0, "empty to integer"},
        {erreur, VT_I4, DISP_E_TYPEMISMATCH, 0, "error code"},
        {nombre(VT_R8, 1e39), VT_R4, DISP_E_OVERFLOW, 0, "single overflow"},
    };
    for (stCas& cas : tabCas)
    {
        SCOPED_TRACE(cas.pszNom);
        VARIANT resultat;
        VariantInit(&resultat);
        EXPECT_EQ(VariantChangeType(&resultat, &cas.source, 0, cas.vt), cas.hr);
        if (cas.hr != S_OK)
        {
            // A failed conversion leaves the destination VT_EMPTY.
            EXPECT_EQ(resultat.vt, VT_EMPTY);
            continue;
        }
        EXPECT_EQ(resultat.vt, cas.vt);
        VARIANT reel;
        VariantInit(&reel);
        // Every successful result is converted back to a real so all cases compare on one scale,
        // within 1e-9.
        ASSERT_EQ(VariantChangeType(&reel, &resultat, 0, VT_R8), S_OK);
        EXPECT_NEAR(reel.dblVal, cas.dAttendu, 1e-9);
    }
    // NaN and the infinities go from a real to a real as they are (through a reference too),
    // and into nothing else.
    for (double d : {std::nan(""), HUGE_VAL, -HUGE_VAL})
    {
        SCOPED_TRACE(d);
        // The source is by reference, so the conversion must read the real through its pointer.
        double dCellule = d;
        VARIANT source;
        VariantInit(&source);
        source.vt = VT_BYREF | VT_R8;
        source.pdblVal = &dCellule;
        VARIANT reel;
        VariantInit(&reel);
        ASSERT_EQ(VariantChangeType(&reel, &source, 0, VT_R8), S_OK);
        // Bits are compared so that a NaN matches itself, which == never does.
        EXPECT_EQ(std::memcmp(&reel.dblVal, &d, sizeof(d)), 0);
        // NaN matches any NaN; the infinities must compare equal.
        auto pareil = [d](double x) { return std::isnan(d) ? std::isnan(x) : x == d; };
        // In place to single and back to double keeps NaN and the signed infinities.
        ASSERT_EQ(VariantChangeType(&reel, &reel, 0, VT_R4), S_OK);
        EXPECT_TRUE(pareil(reel.fltVal));
        ASSERT_EQ(VariantChangeType(&reel, &reel, 0, VT_R8), S_OK);
        EXPECT_TRUE(pareil(reel.dblVal));
        // Integer, currency, boolean, text and date all refuse these values with DISP_E_OVERFLOW
        // and leave the destination empty.
        for (VARTYPE vt :
             {VARTYPE{VT_I4}, VARTYPE{VT_CY}, VARTYPE{VT_BOOL}, VARTYPE{VT_BSTR}, VARTYPE{VT_DATE}})
        {
            VARIANT autre;
            VariantInit(&autre);
            EXPECT_EQ(VariantChangeType(&autre, &source, 0, vt), DISP_E_OVERFLOW) << vt;
            EXPECT_EQ(autre.vt, VT_EMPTY);
        }
    }
    // Integers and currency to text, and a by-reference source read through its pointer.
    VARIANT resultat;
    VariantInit(&resultat);
    // The currency 123456 units reads as its four decimals.
    ASSERT_EQ(VariantChangeType(&resultat, &cy, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::u16string(resultat.bstrVal), u"12.3456");
    LONG n = -42;
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_BYREF | VT_I4;
    reference.plVal = &n;
    // A VT_BYREF | VT_I4 source is read through plVal, so the text is that of -42.
    ASSERT_EQ(VariantChangeType(&resultat, &reference, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::u16string(resultat.bstrVal), u"-42");
    // texte and mauvais are cleared here once, since the table only held bitwise copies of them.
    VariantClear(&resultat);
    VariantClear(&texte);
    VariantClear(&mauvais);
}

TEST_F(SafeArrayTest, OneToThreeDimensionsWithTheirBoundsAndLayout)
{
    for (UINT nDimensions = 1; nDimensions <= 3; ++nDimensions)
    {
        SCOPED_TRACE(nDimensions);
        // Each bound is {count, lower bound}; only the first nDimensions entries are used.
        const SAFEARRAYBOUND tabBornes[] = {{2, 1}, {3, -1}, {4, 0}};
        SAFEARRAY* p = SafeArrayCreate(VT_I4, nDimensions, tabBornes);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(SafeArrayGetDim(p), nDimensions);
        EXPECT_EQ(SafeArrayGetElemsize(p), 4u);
        for (UINT i = 1; i <= nDimensions; ++i)
        {
            LONG nBas = 0;
            LONG nHaut = 0;
            EXPECT_EQ(SafeArrayGetLBound(p, i, &nBas), S_OK);
            EXPECT_EQ(SafeArrayGetUBound(p, i, &nHaut), S_OK);
            EXPECT_EQ(nBas, tabBornes[i - 1].lLbound);
            // Upper bound is lower + count - 1: 1+2-1 = 2, -1+3-1 = 1, 0+4-1 = 3.
            EXPECT_EQ(nHaut,
                      tabBornes[i - 1].lLbound + static_cast<LONG>(tabBornes[i - 1].cElements) - 1);
        }
        LONG nBorne = 0;
        // Dimensions are numbered from 1, so both 0 and nDimensions + 1 are out of range.
        EXPECT_EQ(SafeArrayGetLBound(p, nDimensions + 1, &nBorne), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayGetLBound(p, 0, &nBorne), DISP_E_BADINDEX);
        // The leftmost index varies fastest.
        const LONG tabPremier[] = {1, -1, 0};
        // Only the first index moves, from 1 to 2; the only index arrays' entries read are the
        // first nDimensions.
        const LONG tabSuivant[] = {2, -1, 0};
        const LONG tabDehors[] = {3, -1, 0};
        void* pPremier = nullptr;
        void* pSuivant = nullptr;
        ASSERT_EQ(SafeArrayPtrOfIndex(p, tabPremier, &pPremier), S_OK);
        ASSERT_EQ(SafeArrayPtrOfIndex(p, tabSuivant, &pSuivant), S_OK);
        // One step of the first index is one 4-byte VT_I4 element.
        EXPECT_EQ(static_cast<char*>(pSuivant) - static_cast<char*>(pPremier), 4);
        // The lowest indices sit at the start of pvData.
        EXPECT_EQ(pPremier, p->pvData);
        // First index 3 is past the first dimension's upper bound of 2.
        EXPECT_EQ(SafeArrayPtrOfIndex(p, tabDehors, &pPremier), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayLock(p), S_OK);
        // A locked array cannot be destroyed; one unlock balances the one lock, and a second finds
        // the count at zero.
        EXPECT_EQ(SafeArrayDestroy(p), DISP_E_ARRAYISLOCKED);
        EXPECT_EQ(SafeArrayUnlock(p), S_OK);
        EXPECT_EQ(SafeArrayUnlock(p), E_UNEXPECTED);
        EXPECT_EQ(SafeArrayDestroy(p), S_OK);
    }
}

TEST_F(SafeArrayTest, SizesAreCheckedBeforeAnythingIsAllocated)
{
    const SAFEARRAYBOUND tabEnorme[] = {{0x10000, 0}, {0x10000, 0}, {0x10000, 0}};
    // 0x10000 cubed is 2^48 elements, refused before any allocation.
    EXPECT_EQ(SafeArrayCreate(VT_I4, 3, tabEnorme), nullptr);
    const SAFEARRAYBOUND tabLimite[] = {{0x20000000, 0}};
    // 2^29 elements of 8 bytes total 2^32 bytes, refused as well.
    EXPECT_EQ(SafeArrayCreate(VT_R8, 1, tabLimite), nullptr);
    // VT_EMPTY is no element type, and zero dimensions are refused.
    EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, tabLimite), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, tabLimite), nullptr);
    // A dimension of no element makes an array without data.
    const SAFEARRAYBOUND tabVide[] = {{3, 0}, {0, 0}};
    // 3 × 0 elements is none: the descriptor exists, pvData stays null and any index is out of
    // range.
    SAFEARRAY* p = SafeArrayCreate(VT_VARIANT, 2, tabVide);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pvData, nullptr);
    const LONG tabIndices[] = {0, 0};
    void* pElement = nullptr;
    EXPECT_EQ(SafeArrayPtrOfIndex(p, tabIndices, &pElement), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayDestroy(p), S_OK);
}

TEST_F(SafeArrayTest, ArraysOfVariantsAndInterfacesReleaseTheirElements)
{
    CCompte objet;
    const SAFEARRAYBOUND borne{2, 0};
    SAFEARRAY* pVariants = SafeArrayCreate(VT_VARIANT, 1, &borne);
    SAFEARRAY* pObjets = SafeArrayCreate(VT_DISPATCH, 1, &borne);
    ASSERT_NE(pVariants, nullptr);
    ASSERT_NE(pObjets, nullptr);
    // Element 0 holds an owned text, element 1 an interface with its own reference.
    auto* tabVariants = static_cast<VARIANT*>(pVariants->pvData);
    tabVariants[0].vt = VT_BSTR;
    tabVariants[0].bstrVal = SysAllocString(u"x");
    tabVariants[1].vt = VT_DISPATCH;
    tabVariants[1].pdispVal = &objet;
    objet.AddRef();
    static_cast<IDispatch**>(pObjets->pvData)[1] = &objet;
    objet.AddRef();
    SAFEARRAY* pCopie = nullptr;
    ASSERT_EQ(SafeArrayCopy(pObjets, &pCopie), S_OK);
    // 4 = the stack owner, the VARIANT, pObjets's element, and the reference SafeArrayCopy adds
    // for its copy.
    EXPECT_EQ(objet.nReferences, 4u);
    VARTYPE vt = 0;
    EXPECT_EQ(SafeArrayGetVartype(pCopie, &vt), S_OK);
    EXPECT_EQ(vt, VT_DISPATCH);
    EXPECT_EQ(SafeArrayDestroy(pCopie), S_OK);
    EXPECT_EQ(SafeArrayDestroy(pObjets), S_OK);
    EXPECT_EQ(SafeArrayDestroy(pVariants), S_OK);
    // Each destruction releases the interfaces its elements hold, and the VARIANT array also frees
    // "x", which the fixture checks.
    EXPECT_EQ(objet.nReferences, 1u);
}

TEST_F(SafeArrayTest, ADescriptorMadeElsewhereGivesTheTypeItsFeaturesName)
{
    // Nothing is kept in front of such a descriptor: its type comes from its features alone.
    const struct
    {
        uint16_t nTraits;
        HRESULT hr;
        VARTYPE vt;
    } tabCas[] = {
        {0, E_INVALIDARG, VT_EMPTY},
        {FADF_BSTR, S_OK, VT_BSTR},
        {FADF_HAVEIID | FADF_UNKNOWN, S_OK, VT_UNKNOWN},
        {FADF_DISPATCH, S_OK, VT_DISPATCH},
        {FADF_VARIANT, S_OK, VT_VARIANT},
        {FADF_RECORD, S_OK, VT_RECORD},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.nTraits);
        // A bare descriptor with only cDims and fFeatures set, as code outside the allocator would
        // build it.
        SAFEARRAY Descripteur{};
        Descripteur.cDims = 1;
        Descripteur.fFeatures = Cas.nTraits;
        // 99 shows the output is written even on failure, to VT_EMPTY when no feature names a
        // type.
        VARTYPE vt = 99;
        EXPECT_EQ(SafeArrayGetVartype(&Descripteur, &vt), Cas.hr);
        EXPECT_EQ(vt, Cas.vt);
    }
}

// The error information, filled, handed to the thread and taken back once; one thread's is not
// another's, and goes with its thread.
TEST(InfoErreurTest, EachThreadKeepsItsErrorInformationUntilItIsTaken)
{
    // No fixture here, so the BSTR count is taken by hand and checked at the end.
    const unsigned long nBstr = PlatformBstrVivants();
    const GUID guid = {0x11, 0x22, 0x33, {1, 2, 3, 4, 5, 6, 7, 8}};
    ICreateErrorInfo* pCreation = nullptr;
    ASSERT_EQ(CreateErrorInfo(&pCreation), S_OK);
    EXPECT_EQ(pCreation->SetGUID(guid), S_OK);
    EXPECT_EQ(pCreation->SetSource(u"Essai.Source"), S_OK);
    EXPECT_EQ(pCreation->SetDescription(u"Premi\u00e8re"), S_OK);
    // The second description replaces the first; the final count shows the first was freed.
    EXPECT_EQ(pCreation->SetDescription(u"Seconde"), S_OK);
    EXPECT_EQ(pCreation->SetHelpContext(7), S_OK);
    IErrorInfo* pInfo = nullptr;
    // The same object read through IErrorInfo; releasing the creation interface next leaves it
    // alive through pInfo.
    ASSERT_EQ(pCreation->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&pInfo)), S_OK);
    pCreation->Release();
    // SetErrorInfo keeps a reference of its own, so pInfo can be released right after.
    EXPECT_EQ(SetErrorInfo(0, pInfo), S_OK);
    pInfo->Release();

    // Another thread sees none; what it sets is released when it ends.
    std::thread([] {
        IErrorInfo* pAutre = nullptr;
        // S_FALSE with a null pointer: the first thread's information is not visible here.
        EXPECT_EQ(GetErrorInfo(0, &pAutre), S_FALSE);
        EXPECT_EQ(pAutre, nullptr);
        ICreateErrorInfo* pSienne = nullptr;
        ASSERT_EQ(CreateErrorInfo(&pSienne), S_OK);
        pSienne->SetDescription(u"Autre");
        pSienne->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&pAutre));
        pSienne->Release();
        // Left set when this thread ends; its "Autre" text must be freed then, or the count at the
        // end differs.
        SetErrorInfo(0, pAutre);
        pAutre->Release();
    }).join();

    // Hands over the thread's reference and clears the slot, as the later S_FALSE shows.
    ASSERT_EQ(GetErrorInfo(0, &pInfo), S_OK);
    ASSERT_NE(pInfo, nullptr);
    GUID relu{};
    BSTR bstr = nullptr;
    DWORD nContexte = 0;
    EXPECT_EQ(pInfo->GetGUID(&relu), S_OK);
    EXPECT_TRUE(relu == guid);
    EXPECT_EQ(pInfo->GetSource(&bstr), S_OK);
    EXPECT_EQ(std::u16string(bstr), u"Essai.Source");
    SysFreeString(bstr);
    EXPECT_EQ(pInfo->GetDescription(&bstr), S_OK);
    EXPECT_EQ(std::u16string(bstr), u"Seconde");
    SysFreeString(bstr);
    EXPECT_EQ(pInfo->GetHelpFile(&bstr), S_OK);
    // No help file was set, so it reads as a null BSTR.
    EXPECT_EQ(bstr, nullptr);
    EXPECT_EQ(pInfo->GetHelpContext(&nContexte), S_OK);
    EXPECT_EQ(nContexte, 7u);
    ICreateErrorInfo* pRetour = nullptr;
    EXPECT_EQ(pInfo->QueryInterface(IID_ICreateErrorInfo, reinterpret_cast<void**>(&pRetour)),
              S_OK);
    // Both interfaces share one count: this release leaves pInfo's reference, and the next one
    // ends the object.
    EXPECT_EQ(pRetour->Release(), 1u);
    EXPECT_EQ(pInfo->Release(), 0u);
    EXPECT_EQ(GetErrorInfo(0, &pInfo), S_FALSE);
    EXPECT_EQ(pInfo, nullptr);
    EXPECT_EQ(PlatformBstrVivants(), nBstr);
}

TEST(ClasseTest, ClassIdentifierTextsRoundTripAndRefuseOtherForms)
{
    const CLSID clsid = {
        0x0123ABCD, 0x4567, 0x89EF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    LPWSTR pszTexte = nullptr;
    ASSERT_EQ(StringFromCLSID(clsid, &pszTexte), S_OK);
    // Braces, upper-case hex, groups 8-4-4-4-12, the last eight bytes split two and six.
    EXPECT_EQ(std::u16string(pszTexte), u"{0123ABCD-4567-89EF-0123-456789ABCDEF}");
    CLSID relu{};
    EXPECT_EQ(CLSIDFromString(pszTexte, &relu), S_OK);
    EXPECT_TRUE(relu == clsid);
    CoTaskMemFree(pszTexte);
    // Lower-case hex reads back to the same identifier.
    EXPECT_EQ(CLSIDFromString(u"{0123abcd-4567-89ef-0123-456789abcdef}", &relu), S_OK);
    EXPECT_TRUE(relu == clsid);
    // Missing braces, a missing closing brace, a non-hex digit, a wrong separator, a trailing
    // character, an empty text and a program name are each refused, and the output is left
    // untouched.
    for (const char16_t* psz :
         {u"0123ABCD-4567-89EF-0123-456789ABCDEF", u"{0123ABCD-4567-89EF-0123-456789ABCDEF",
          u"{0123ABCD-4567-89EF-0123-456789ABCDEG}", u"{0123ABCD+4567-89EF-0123-456789ABCDEF}",
          u"{0123ABCD-4567-89EF-0123-456789ABCDEF}x", u"", u"Prog.Id"})
    {
        CLSID intact = clsid;
        EXPECT_EQ(CLSIDFromString(psz, &intact), CO_E_CLASSSTRING);
        EXPECT_TRUE(intact == clsid);
    }
    char16_t szCourt[CHARS_IN_GUID - 1];
    // A buffer one character short of CHARS_IN_GUID gets nothing written and 0 returned.
    EXPECT_EQ(StringFromGUID2(clsid, szCourt, CHARS_IN_GUID - 1), 0);
}

TEST(ClasseTest, TaskBlocksShareTheHeapWithLocalBlocks)
{
    const unsigned long nBlocs = PlatformBlocsVivants();
    // A block made by LocalAlloc grows and goes through the task allocator.
    auto* p = static_cast<char*>(LocalAlloc(LMEM_MOVEABLE, 4));
    std::memcpy(p, "abcd", 4);
    // A LocalAlloc block can be grown by CoTaskMemRealloc with its content kept, and LocalSize
    // then sees the new size.
    p = static_cast<char*>(CoTaskMemRealloc(p, 1000));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    EXPECT_EQ(LocalSize(p), 1000u);
    // Reallocating to 0 frees the block and answers null, bringing the block count back.
    EXPECT_EQ(CoTaskMemRealloc(p, 0), nullptr);
    EXPECT_EQ(PlatformBlocsVivants(), nBlocs);
    // Memory failure is armed for one allocation so CoTaskMemAlloc answers null, then disarmed so
    // later tests allocate normally.
    PlatformArmePanne(PANNE_MEMOIRE, 1, PANNE_UNE_FOIS);
    EXPECT_EQ(CoTaskMemAlloc(8), nullptr);
    PlatformDesarmePanne(PANNE_MEMOIRE);
}

TEST(AtomeTest, AtomsAreCountedAndPropertiesFollowTheirNames)
{
    unsigned long nAtomes = PlatformAtomesVivants();
    const ATOM nAtome = GlobalAddAtomW(u"QZContainer");
    // Text atoms are numbered from 0xC000 up.
    ASSERT_GE(nAtome, 0xC000);
    // Names are matched without regard to case; this second add counts a second reference to the
    // same atom.
    EXPECT_EQ(GlobalAddAtomW(u"qzcontainer"), nAtome);
    EXPECT_EQ(GlobalFindAtomW(u"QZCONTAINER"), nAtome);
    char16_t szNom[64];
    // The name comes back in its first spelling; 11 characters, terminator not counted.
    EXPECT_EQ(GlobalGetAtomNameW(nAtome, szNom, 64), 11u);
    EXPECT_EQ(std::u16string(szNom), u"QZContainer");
    // "#12" names the integer atom 12 itself.
    EXPECT_EQ(GlobalAddAtomW(u"#12"), 12);
    EXPECT_EQ(GlobalAddAtomW(u""), 0);
    // An empty name and a 256-character name are both refused with 0.
    EXPECT_EQ(GlobalAddAtomW(std::u16string(256, u'a').c_str()), 0);

    WNDCLASSW classe{};
    classe.lpfnWndProc = DefWindowProcW;
    classe.lpszClassName = u"ProprietesEssai";
    ASSERT_NE(RegisterClassW(&classe), 0);
    HWND hFenetre = CreateWindowExW(0, u"ProprietesEssai", u"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(hFenetre, nullptr);
    int nValeur = 0;
    // Set by the atom, read by the name; an atom that names nothing is refused.
    EXPECT_TRUE(SetPropW(hFenetre, MAKEINTATOM(nAtome), &nValeur));
    // Set through the atom, found by its name in any case.
    EXPECT_EQ(GetPropW(hFenetre, u"QZCONTAINER"), &nValeur);
    EXPECT_EQ(GetPropW(hFenetre, u"QZOCX"), nullptr);
    // An atom that names nothing and a handle that is no window are both refused.
    EXPECT_FALSE(SetPropW(hFenetre, MAKEINTATOM(0xFFFE), &nValeur));
    EXPECT_FALSE(SetPropW(reinterpret_cast<HWND>(0x12345), u"QZOCX", &nValeur));
    // Integer atom 12 and the text "#12" reach the same property.
    EXPECT_TRUE(SetPropW(hFenetre, MAKEINTATOM(12), &nAtomes));
    EXPECT_EQ(GetPropW(hFenetre, u"#12"), &nAtomes);
    // Removal returns the stored pointer once; a second removal finds nothing.
    EXPECT_EQ(RemovePropW(hFenetre, u"QZContainer"), &nValeur);
    EXPECT_EQ(RemovePropW(hFenetre, u"QZContainer"), nullptr);
    // Properties go with their window.
    EXPECT_TRUE(SetPropW(hFenetre, u"QZOCX", &nValeur));
    DestroyWindow(hFenetre);
    // Once the window is destroyed, its handle finds none of its properties.
    EXPECT_EQ(GetPropW(hFenetre, u"QZOCX"), nullptr);
    UnregisterClassW(u"ProprietesEssai", nullptr);

    // The atom was added twice, so the first deletion returns 0 and leaves it findable, the second
    // removes it, and a third fails by returning the atom.
    EXPECT_EQ(GlobalDeleteAtom(nAtome), 0);
    EXPECT_EQ(GlobalFindAtomW(u"QZContainer"), nAtome);
    EXPECT_EQ(GlobalDeleteAtom(nAtome), 0);
    EXPECT_EQ(GlobalFindAtomW(u"QZContainer"), 0);
    EXPECT_EQ(GlobalDeleteAtom(nAtome), nAtome);
    // Back to the starting count, so the integer atom 12 added no live atom.
    EXPECT_EQ(PlatformAtomesVivants(), nAtomes);

    const UINT nMessage = RegisterWindowMessageW(u"QZOcxPropertyChanged");
    // Registered messages start at 0xC000, ignore case, differ by name, and an empty name gets 0.
    EXPECT_GE(nMessage, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageW(u"qzocxpropertychanged"), nMessage);
    EXPECT_NE(RegisterWindowMessageW(u"Autre"), nMessage);
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
}

TEST(OleTest, FontObjectFromTheLibraryLoadedByName)
{
    // Loaded by name, with the font function fetched through GetProcAddress.
    HMODULE hBibliotheque = LoadLibraryW(u"OLEAUT32.DLL");
    ASSERT_NE(hBibliotheque, nullptr);
    using PFN_FONTE = HRESULT (*)(const FONTDESC*, REFIID, void**);
    auto pfnFonte =
        reinterpret_cast<PFN_FONTE>(GetProcAddress(hBibliotheque, "OleCreateFontIndirect"));
    ASSERT_NE(pfnFonte, nullptr);
    char16_t szNom[] = u"Tahoma";
    // Size is currency, 80000 / 10000 = 8; bold weight, italic on, underline and strike-through
    // off.
    FONTDESC description{sizeof(FONTDESC), szNom, CY{80000}, FW_BOLD, 0, TRUE, FALSE, FALSE};
    IDispatch* pFonte = nullptr;
    ASSERT_EQ(pfnFonte(&description, IID_IFontDisp, reinterpret_cast<void**>(&pFonte)), S_OK);
    // Property gets take no arguments.
    DISPPARAMS aucun{nullptr, nullptr, 0, 0};
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(pFonte->Invoke(DISPID_FONT_NAME, IID_NULL, 0, DISPATCH_PROPERTYGET, &aucun, &v,
                             nullptr, nullptr),
              S_OK);
    EXPECT_EQ(std::u16string(v.bstrVal), u"Tahoma");
    VariantClear(&v);
    ASSERT_EQ(pFonte->Invoke(DISPID_FONT_SIZE, IID_NULL, 0, DISPATCH_PROPERTYGET, &aucun, &v,
                             nullptr, nullptr),
              S_OK);
    EXPECT_EQ(v.vt, VT_CY);
    EXPECT_EQ(v.cyVal.int64, 80000);
    ASSERT_EQ(pFonte->Invoke(DISPID_FONT_BOLD, IID_NULL, 0, DISPATCH_PROPERTYGET, &aucun, &v,
                             nullptr, nullptr),
              S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    VARIANT italique;
    VariantInit(&italique);
    italique.vt = VT_BOOL;
    DISPID nAffecte = DISPID_PROPERTYPUT;
    // A put passes its value as the one named argument DISPID_PROPERTYPUT.
    DISPPARAMS affecte{&italique, &nAffecte, 1, 1};
    EXPECT_EQ(pFonte->Invoke(DISPID_FONT_ITALIC, IID_NULL, 0, DISPATCH_PROPERTYPUT, &affecte,
                             nullptr, nullptr, nullptr),
              S_OK);
    ASSERT_EQ(pFonte->Invoke(DISPID_FONT_ITALIC, IID_NULL, 0, DISPATCH_PROPERTYGET, &aucun, &v,
                             nullptr, nullptr),
              S_OK);
    // Italic, on at creation, reads back off after the put.
    EXPECT_EQ(v.boolVal, VARIANT_FALSE);
    // 0: the only reference was the one creation gave.
    EXPECT_EQ(pFonte->Release(), 0u);
    // A font offers no IOleObject; the failure also sets the output to null.
    EXPECT_EQ(
        OleCreateFontIndirect(&description, IID_IOleObject, reinterpret_cast<void**>(&pFonte)),
        E_NOINTERFACE);
    EXPECT_EQ(pFonte, nullptr);
    FreeLibrary(hBibliotheque);

    // A device without the library.
    PlatformBibliothequeAbsente(u"OLEAUT32.DLL", TRUE);
    EXPECT_EQ(LoadLibraryW(u"OLEAUT32.DLL"), nullptr);
    PlatformBibliothequeAbsente(u"OLEAUT32.DLL", FALSE);
}
} // namespace
