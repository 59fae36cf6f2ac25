// Fuzz target of VARIANTs a server hands back, made into language values by the automation
// service's slot 13: scalars of every type, by-reference VARIANTs (to nothing, to themselves, to
// other references), SAFEARRAYs of any element type, 0 to 12 dimensions and any bounds (2^31
// elements or more beside an empty dimension), handed over as arrays of their own type or of
// another, with VARIANT elements holding further arrays, deeper than the conversion goes, and
// arrays already made again: shared by several elements or held inside themselves. Each conversion
// works or fails cleanly and in bounded time, and the value made and the VARIANT given leave no
// BSTR, SAFEARRAY, host object or reference behind.
#include "AutomationOLE.h"

#include <algorithm>
#include <deque>
#include <vector>

using namespace fuzz_ole;

namespace
{
constexpr VARTYPE gtabScalaires[] = {VT_EMPTY,   VT_NULL, VT_I2,   VT_I4,       VT_R4,      VT_R8,
                                     VT_CY,      VT_DATE, VT_BSTR, VT_DISPATCH, VT_ERROR,   VT_BOOL,
                                     VT_UNKNOWN, VT_I1,   VT_UI1,  VT_UI2,      VT_UI4,     VT_I8,
                                     VT_UI8,     VT_INT,  VT_UINT, VT_DECIMAL,  VT_VARIANT, 99};
constexpr VARTYPE gtabElements[] = {
    VT_I2,  VT_I4,  VT_R4,  VT_R8, VT_DATE, VT_BSTR, VT_DISPATCH, VT_BOOL, VT_VARIANT, VT_I1,
    VT_UI1, VT_UI2, VT_UI4, VT_I8, VT_UI8,  VT_INT,  VT_UINT,     VT_CY,   VT_ERROR};

// Levels of VARIANT elements holding arrays: past the 8 the conversion takes.
constexpr int PROFONDEUR_TABLEAUX = 11;

// What a run builds and frees itself: by-reference cells and the VARIANTs they point at; the
// arrays of VARIANTs made so far, which later elements may hold again, and the VARIANTs holding
// one again, emptied before the arrays are freed (each array is freed once, by its first place).
struct stConstruction
{
    std::vector<SAFEARRAY*> tabTableauxVariants;
    std::vector<VARIANT*> tabPartages;
    std::deque<VARIANT> tabVariants;
    std::deque<BSTR> tabBstr;
    std::deque<SAFEARRAY*> tabTableaux;
    std::deque<IDispatch*> tabObjets;
    std::deque<uint64_t> tabCellules;
};

void Scalaire(CLecteur& L, VARIANT& v, VARTYPE vt)
{
    VariantInit(&v);
    v.vt = vt;
    L.Lit(&v.llVal, 8);
    if (vt == VT_BSTR)
        v.bstrVal = L.nOctet() % 4 == 0 ? nullptr : SysAllocString(L.sTexte().c_str());
    else if (vt == VT_DISPATCH)
        v.pdispVal = L.nOctet() % 2 == 0 ? nullptr : &ObjetVide();
    if (vt == VT_DISPATCH && v.pdispVal != nullptr)
        v.pdispVal->AddRef();
    if (vt == VT_UNKNOWN)
        v.punkVal = nullptr;
    // Types VariantClear does not know hold nothing to free.
    if (vt == VT_DECIMAL || vt == VT_VARIANT || vt == 99)
        v.llVal = 0;
}

void Construit(CLecteur& L, VARIANT& v, int nProfondeur, stConstruction& C);

SAFEARRAY* pTableau(CLecteur& L, VARTYPE vt, int nProfondeur, stConstruction& C)
{
    const UINT nDimensions = L.nOctet() % 13;
    SAFEARRAYBOUND tabBornes[12];
    uint64_t nElements = 1;
    for (UINT i = 0; i < nDimensions; ++i)
    {
        // Now and then about 2^31 elements, which only an empty dimension lets be made.
        const uint8_t n = L.nOctet();
        tabBornes[i].cElements = n >= 0xF0 ? 0x7FFFFFF8u + (n & 0x0F) : n % 4u;
        tabBornes[i].lLbound = static_cast<LONG>(L.nOctet() % 4) - 1;
        nElements = std::min<uint64_t>(nElements * tabBornes[i].cElements, 65);
    }
    if (nDimensions == 0 || nElements > 64)
        return nullptr;
    SAFEARRAY* p = SafeArrayCreate(vt, nDimensions, tabBornes);
    if (p == nullptr)
        return nullptr;
    if (vt == VT_VARIANT)
        C.tabTableauxVariants.push_back(p);
    LONG tabIndices[12];
    for (UINT i = 0; i < nDimensions; ++i)
        tabIndices[i] = tabBornes[i].lLbound;
    for (size_t n = 0; n < nElements; ++n)
    {
        void* pElement = nullptr;
        Verifie(SafeArrayPtrOfIndex(p, tabIndices, &pElement) == S_OK);
        VARIANT Element;
        if (vt == VT_VARIANT)
        {
            if (nProfondeur < PROFONDEUR_TABLEAUX)
                Construit(L, *static_cast<VARIANT*>(pElement), nProfondeur + 1, C);
            // A by-reference element points at cells the run frees itself.
        }
        else
        {
            Scalaire(L, Element, vt);
            std::memcpy(pElement, &Element.llVal, SafeArrayGetElemsize(p));
        }
        for (UINT i = 0; i < nDimensions; ++i)
        {
            if (++tabIndices[i] < tabBornes[i].lLbound + static_cast<LONG>(tabBornes[i].cElements))
                break;
            tabIndices[i] = tabBornes[i].lLbound;
        }
    }
    return p;
}

void Construit(CLecteur& L, VARIANT& v, int nProfondeur, stConstruction& C)
{
    VariantInit(&v);
    switch (L.nOctet() % 6)
    {
    case 0:
    case 1:
        Scalaire(L, v, gtabScalaires[L.nOctet() % std::size(gtabScalaires)]);
        return;
    case 2:
    {
        // A reference to a scalar cell, to nothing, or to a VARIANT.
        const VARTYPE vt = gtabScalaires[L.nOctet() % std::size(gtabScalaires)];
        v.vt = static_cast<VARTYPE>(VT_BYREF | vt);
        if (L.nOctet() % 8 == 0)
            return;
        if (vt == VT_VARIANT)
        {
            C.tabVariants.emplace_back();
            VARIANT& Pointe = C.tabVariants.back();
            if (nProfondeur < 3 && L.nOctet() % 4 != 0)
                Construit(L, Pointe, nProfondeur + 1, C);
            else
            {
                Pointe.vt = VT_BYREF | VT_VARIANT;
                Pointe.pvarVal = &v;
            }
            v.pvarVal = &Pointe;
            return;
        }
        VARIANT Lu;
        Scalaire(L, Lu, vt);
        C.tabCellules.push_back(static_cast<uint64_t>(Lu.llVal));
        if (vt == VT_BSTR)
            C.tabBstr.push_back(Lu.bstrVal);
        if (vt == VT_DISPATCH && Lu.pdispVal != nullptr)
            C.tabObjets.push_back(Lu.pdispVal);
        v.byref = &C.tabCellules.back();
        return;
    }
    case 5:
        // An array of VARIANTs made before, an enclosing one included.
        if (C.tabTableauxVariants.empty())
            return;
        v.vt = VT_ARRAY | VT_VARIANT;
        v.parray = C.tabTableauxVariants[L.nOctet() % C.tabTableauxVariants.size()];
        C.tabPartages.push_back(&v);
        return;
    default:
    {
        const VARTYPE vt = gtabElements[L.nOctet() % std::size(gtabElements)];
        SAFEARRAY* p = pTableau(L, vt, nProfondeur, C);
        // Mostly handed over as what it is; now and then as an array of another type.
        const uint8_t nAutre = L.nOctet();
        const VARTYPE vtDit =
            nAutre % 4 == 0 ? gtabElements[(nAutre / 4) % std::size(gtabElements)] : vt;
        if (L.nOctet() % 3 == 0)
        {
            C.tabTableaux.push_back(p);
            C.tabCellules.push_back(0);
            std::memcpy(&C.tabCellules.back(), &p, sizeof(p));
            v.vt = static_cast<VARTYPE>(VT_BYREF | VT_ARRAY | vtDit);
            v.byref = &C.tabCellules.back();
        }
        else
        {
            v.vt = static_cast<VARTYPE>(VT_ARRAY | vtDit);
            v.parray = p;
        }
        return;
    }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    void* pService = pServiceAutomation();
    const stComptes Avant;
    void* pErreur = hote::pCreeErreurHote();
    const hote::stContexteOperationHote Contexte = hote::ContexteOperation(pErreur);
    CLecteur L(pDonnees, nTaille);
    {
        stConstruction C;
        VARIANT v;
        Construit(L, v, 0, C);
        alignas(8) uint8_t tabValeur[hote::valeur::TAILLE];
        hote::InitialiseValeur(tabValeur);
        Slot<int32_t>(pService, 13, static_cast<void*>(tabValeur), &v, &Contexte);
        hote::LibereValeur(tabValeur);
        for (VARIANT* pPartage : C.tabPartages)
            VariantInit(pPartage);
        VariantClear(&v);
        for (VARIANT& Pointe : C.tabVariants)
        {
            if (!(Pointe.vt & VT_BYREF))
                VariantClear(&Pointe);
        }
        for (BSTR bstr : C.tabBstr)
            SysFreeString(bstr);
        for (SAFEARRAY* p : C.tabTableaux)
            SafeArrayDestroy(p);
        for (IDispatch* p : C.tabObjets)
            p->Release();
    }
    hote::LibereErreurHote(pErreur);
    Avant.Verifie();
    return 0;
}
