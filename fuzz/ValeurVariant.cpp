// Fuzz target of language values made into VARIANTs: a method call with values (slot 16 of an
// automation object) on a server of our own that answers, fails or writes through by-reference
// arguments as the input says (arrays of the argument's type or of another), then each value again
// through the service's slot 12. Values are scalars with any payload bytes (dates without digits or
// terminators), strings, objects, VARIANTs, arrays of 1 to 3 dimensions of every element type
// (value records inside), and variables by reference of every kind. Calls work or fail cleanly, and
// leave no BSTR, SAFEARRAY, host object or server reference behind.
#include "AutomationOLE.h"

#include <iterator>
#include <memory>
#include <vector>

using namespace fuzz_ole;

namespace
{
// Codes 18, 19, 28, 32 and 71 have their own branches in PoseScalaire; every other code is posed
// as raw payload bytes.
constexpr uint16_t gtabScalaires[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                      12, 14, 18, 19, 24, 25, 26, 27, 28, 32, 71};
// Codes 31, 19, 32 and 0x1020 get their own filling in PoseTableau; the others take raw bytes.
constexpr uint16_t gtabElements[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                     11, 12, 14, 19, 24, 25, 26, 31, 32, 0x1020};

// The server: every name is member 1; Invoke answers and writes as the input says.
class CServeur final : public IDispatch
{
public:
    explicit CServeur(CLecteur& L) : m_L(L) {}
    HRESULT QueryInterface(REFIID, void** pp) override
    {
        *pp = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Any name maps to member 1, so the call's name never makes it fail.
    HRESULT GetIDsOfNames(REFIID, LPWSTR*, UINT, LCID, DISPID* p) override
    {
        *p = 1;
        return S_OK;
    }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* pParametres, VARIANT* pResultat,
                   EXCEPINFO* pException, UINT* pnArgument) override
    {
        // The low two bits of one byte choose: 0 fails with an exception whose BSTR description
        // the caller must free; 1 fails with a type mismatch naming an argument index 0 to 255,
        // which may exceed cArgs; 2 and 3 go on.
        switch (m_L.nOctet() % 4)
        {
        case 0:
            if (pException != nullptr)
                pException->bstrDescription = SysAllocString(u"echec");
            return DISP_E_EXCEPTION;
        case 1:
            if (pnArgument != nullptr)
                *pnArgument = m_L.nOctet();
            return DISP_E_TYPEMISMATCH;
        default:
            break;
        }
        // Each argument is offered to Ecrit, which writes only through by-reference ones.
        for (UINT i = 0; i < pParametres->cArgs; ++i)
            Ecrit(pParametres->rgvarg[i]);
        if (pResultat != nullptr)
        {
            // The result is an I4 from the reader; one byte in three replaces it with a
            // one-dimensional BSTR array, created with empty elements.
            pResultat->vt = VT_I4;
            pResultat->lVal = static_cast<LONG>(m_L.nDouble());
            if (m_L.nOctet() % 3 == 0)
            {
                // Element count then lower bound, each 0 to 2: bytes 5 and 7 give 2 elements
                // starting at index 1.
                SAFEARRAYBOUND Borne{m_L.nOctet() % 3u, static_cast<LONG>(m_L.nOctet() % 3)};
                pResultat->vt = VT_ARRAY | VT_BSTR;
                pResultat->parray = SafeArrayCreate(VT_BSTR, 1, &Borne);
            }
        }
        return S_OK;
    }

private:
    // A by-reference argument rewritten with a value of its own type.
    void Ecrit(VARIANT& v)
    {
        // Nothing is written unless the argument is by reference with a non-null pointer, and then
        // only one byte in two.
        if (!(v.vt & VT_BYREF) || v.byref == nullptr || m_L.nOctet() % 2 == 0)
            return;
        const auto vt = static_cast<VARTYPE>(v.vt & ~VT_BYREF);
        if (vt & VT_ARRAY)
        {
            // The old array is destroyed before the pointer is overwritten; the new one has one
            // dimension and 0 to 2 elements.
            SafeArrayDestroy(*v.pparray);
            SAFEARRAYBOUND Borne{m_L.nOctet() % 3u, static_cast<LONG>(m_L.nOctet() % 3)};
            // Now and then an array of another type than the argument's.
            constexpr VARTYPE tabAutres[] = {VT_I1, VT_I4, VT_I8, VT_BSTR, VT_VARIANT, VT_UNKNOWN};
            const uint8_t nAutre = m_L.nOctet();
            // One byte in four takes an element type from tabAutres at (nAutre / 4) % 6: nAutre 20
            // gives index 5, VT_UNKNOWN. Other bytes keep the argument's own element type.
            const VARTYPE vtFait = nAutre % 4 == 0 ? tabAutres[(nAutre / 4) % std::size(tabAutres)]
                                                   : static_cast<VARTYPE>(vt & ~VT_ARRAY);
            *v.pparray = m_L.nOctet() % 2 == 0 ? nullptr : SafeArrayCreate(vtFait, 1, &Borne);
            return;
        }
        switch (vt)
        {
        case VT_BSTR:
            // The old string is freed before the new one is stored.
            SysFreeString(*v.pbstrVal);
            *v.pbstrVal = SysAllocString(m_L.sTexte().c_str());
            return;
        case VT_DISPATCH:
            // The old object is released, then null or the empty object with a reference of its
            // own is stored.
            if (*v.ppdispVal != nullptr)
                (*v.ppdispVal)->Release();
            *v.ppdispVal = m_L.nOctet() % 2 == 0 ? nullptr : &ObjetVide();
            if (*v.ppdispVal != nullptr)
                (*v.ppdispVal)->AddRef();
            return;
        case VT_VARIANT:
            // VariantClear frees the old contents before the variant becomes an R8 or a BSTR.
            VariantClear(v.pvarVal);
            v.pvarVal->vt = m_L.nOctet() % 2 == 0 ? VT_R8 : VT_BSTR;
            if (v.pvarVal->vt == VT_BSTR)
                v.pvarVal->bstrVal = SysAllocString(m_L.sTexte().c_str());
            else
                m_L.Lit(&v.pvarVal->dblVal, 8);
            return;
        case VT_BOOL:
        case VT_I2:
        case VT_UI2:
            // Numeric and boolean targets take exactly their width in raw bytes: 2, 1, 4 or 8
            // below.
            m_L.Lit(v.byref, 2);
            return;
        case VT_I1:
        case VT_UI1:
            m_L.Lit(v.byref, 1);
            return;
        case VT_I4:
        case VT_UI4:
        case VT_R4:
            m_L.Lit(v.byref, 4);
            return;
        case VT_R8:
        case VT_DATE:
            m_L.Lit(v.byref, 8);
            return;
        // Any other type is left as the caller passed it.
        default:
            return;
        }
    }

    CLecteur& m_L;
};

// What a run made besides its stack: variables, freed at its end.
struct stConstruction
{
    // Each reference Pose makes; they are destroyed after the stack that holds values pointing at
    // them is gone.
    std::vector<void*> tabReferences;
};

// Declared ahead because Pose and PoseTableau call each other.
void Pose(CLecteur& L, void* pValeur, int nProfondeur, stConstruction& C);

void PoseScalaire(CLecteur& L, void* pValeur, uint16_t nType)
{
    uint8_t tabCharge[20];
    // Twenty payload bytes are read for every type, even by the branches that use other input.
    L.Lit(tabCharge, sizeof(tabCharge));
    switch (nType)
    {
    case 18:
    case 19:
    case 28:
    {
        const std::u16string s = L.sTexte();
        // Codes 18 and 19 are posed as 19, 28 stays 28; the length is in bytes, twice the unit
        // count. On failure the value is freed.
        if (!hote::bPoseDetenu(pValeur, nType == 28 ? 28 : 19, s.data(), 2 * s.size()))
            hote::LibereValeur(pValeur);
        return;
    }
    case 32:
    {
        // Half the time a null object; the run's own count is let go right after posing, null or
        // not.
        void* pObjet = L.nOctet() % 2 == 0 ? nullptr : hote::pCreeObjetHote(&ObjetVide(), 3);
        hote::PoseObjet(pValeur, pObjet);
        hote::LibereCompteHote(pObjet);
        return;
    }
    case 71:
    {
        VARIANT v;
        VariantInit(&v);
        // VT_I4 or VT_R8 chosen by a byte; the 8 bytes read into llVal cover either, and the whole
        // VARIANT is posed as raw bytes.
        v.vt = L.nOctet() % 2 == 0 ? VT_I4 : VT_R8;
        L.Lit(&v.llVal, 8);
        hote::PoseBrut(pValeur, 71, &v, sizeof(v));
        return;
    }
    default:
        // One byte in eight adds 0x100 to the code: type 5 with byte 16 becomes 0x105.
        hote::PoseBrut(pValeur, static_cast<uint16_t>(nType | (L.nOctet() % 8 == 0 ? 0x100 : 0)),
                       tabCharge, sizeof(tabCharge));
        return;
    }
}

void PoseTableau(CLecteur& L, void* pValeur, int nProfondeur, stConstruction& C)
{
    // Element type, then 1 to 3 dimensions of 0 to 3 elements each.
    const uint16_t nType = gtabElements[L.nOctet() % std::size(gtabElements)];
    std::vector<int32_t> tabTailles(1 + L.nOctet() % 3);
    for (int32_t& n : tabTailles)
        n = L.nOctet() % 4;
    // One byte in ten poses a null array and stops there.
    void* pTableau = L.nOctet() % 10 == 0 ? nullptr : hote::pCreeTableauHote(nType, tabTailles);
    hote::PoseTableau(pValeur, pTableau);
    if (pTableau == nullptr)
        return;
    // Indices start at 1 in every dimension.
    std::vector<int32_t> tabIndices(tabTailles.size(), 1);
    for (int32_t n : tabTailles)
    {
        // A dimension of size 0 leaves no element to fill, so only the count is let go.
        if (n == 0)
        {
            hote::LibereCompteHote(pTableau);
            return;
        }
    }
    for (;;)
    {
        auto* pElement = static_cast<uint8_t*>(hote::pElementHote(pTableau, tabIndices));
        if (nType == 31)
        {
            // A value element is filled only below depth 2; deeper ones stay as created.
            if (nProfondeur < 2)
                Pose(L, pElement, nProfondeur + 1, C);
        }
        else if (nType == 19)
        {
            void* pTexte = hote::pChaineHote(L.sTexte());
            // The element's bytes receive the pointer to a host string made from input text.
            std::memcpy(pElement, &pTexte, sizeof(pTexte));
        }
        else if (nType == 32 || nType == 0x1020)
        {
            void* pObjet = L.nOctet() % 2 == 0 ? nullptr : hote::pCreeObjetHote(&ObjetVide(), 3);
            std::memcpy(pElement, &pObjet, sizeof(pObjet));
        }
        else
            L.Lit(pElement, nType == 10 ? 10 : nType == 24 ? 18 : nType == 25 ? 20 : 1);
        // Advances like an odometer from the last index. Sizes {2,3} and indices {1,3}: the last
        // wraps to 1 and the first becomes 2, giving {2,1}; from {2,3} both wrap, i reaches 0 and
        // the loop ends.
        size_t i = tabIndices.size();
        while (i > 0 && ++tabIndices[i - 1] > tabTailles[i - 1])
            tabIndices[--i] = 1;
        if (i == 0)
            break;
    }
    hote::LibereCompteHote(pTableau);
}

void Pose(CLecteur& L, void* pValeur, int nProfondeur, stConstruction& C)
{
    // 0 builds an array, 1 a variable by reference, 2 and 3 a scalar; at depth 2 case 1 falls
    // through to a scalar.
    switch (L.nOctet() % 4)
    {
    case 0:
        PoseTableau(L, pValeur, nProfondeur, C);
        return;
    case 1:
        if (nProfondeur < 2)
        {
            constexpr int32_t tabGenres[] = {0, 1, 10, 5};
            const int32_t nGenre = tabGenres[L.nOctet() % 4];
            const uint16_t tabTypes[] = {8, 12, 19, 1, 2, 31, 32, 0x1020, 0x1022, 71, 26, 10};
            const uint16_t nType = tabTypes[L.nOctet() % std::size(tabTypes)];
            // A kind, a type and a flag set one byte in eight; the reference is kept in C so it
            // outlives this call.
            void* pReference = hote::pCreeReferenceHote(nGenre, nType, L.nOctet() % 8 == 0);
            C.tabReferences.push_back(pReference);
            void* pVariable = hote::pValeurReferenceHote(pReference);
            // 0x1022 gets an array and 31 a scalar of code 8, while 0x1020 is left as created.
            if (nType == 0x1022)
                PoseTableau(L, pVariable, nProfondeur + 1, C);
            else if (nType != 31 && nType != 0x1020)
                PoseScalaire(L, pVariable, nType);
            else if (nType == 31)
                PoseScalaire(L, pVariable, 8);
            hote::PoseReference(pValeur, pReference);
            return;
        }
        [[fallthrough]];
    default:
        PoseScalaire(L, pValeur, gtabScalaires[L.nOctet() % std::size(gtabScalaires)]);
        return;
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
    CServeur Serveur(L);
    {
        stConstruction C;
        // One slot is pushed before the values; the later reads use positions 1 to nNombre.
        auto pPile = std::make_unique<hote::CPileHote>();
        pPile->pEmpile();
        // Zero to five values.
        const int32_t nNombre = L.nOctet() % 6;
        for (int32_t i = 0; i < nNombre; ++i)
            Pose(L, pPile->pEmpile(), 0, C);
        void* pObjet = Slot<void*>(pService, 10, 0u, static_cast<IDispatch*>(&Serveur));
        Verifie(pObjet != nullptr);
        // The name is any, since the server maps every name to member 1; the values start at the
        // top of the stack, with a 0 or 1 flag from the input.
        Slot<int32_t>(pObjet, 16, u"Membre", pPile->pSommet(), nNombre,
                      static_cast<int32_t>(L.nOctet() % 2), &Contexte);
        for (int32_t k = 1; k <= nNombre; ++k)
        {
            VARIANT v;
            VariantInit(&v);
            // Each value is made into a VARIANT again through slot 12; VariantClear frees whatever
            // BSTR or SAFEARRAY it got.
            Slot<int32_t>(pService, 12, pPile->pValeur(static_cast<size_t>(k)), &v, &Contexte);
            VariantClear(&v);
        }
        Slot<int32_t>(pObjet, 6);
        // The stack goes first, then the references its values point at.
        pPile.reset();
        for (void* p : C.tabReferences)
            hote::DetruitReferenceHote(p);
    }
    hote::LibereErreurHote(pErreur);
    // Any BSTR, SAFEARRAY, host object or server reference left over shows as a count different
    // from the one taken before the run.
    Avant.Verifie();
    return 0;
}
