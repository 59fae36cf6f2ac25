// SAFEARRAYs: a descriptor with its bounds (rightmost dimension first) and the element type kept
// in front of it, elements from the process heap, the leftmost index varying fastest.
#include "Interne.h"
#include "platform/Automation.h"
#include "platform/Memory.h"

#include <atomic>
#include <cstring>

namespace
{
// Counts arrays made by SafeArrayCreate and not yet passed to SafeArrayDestroy; it is atomic so
// that threads creating and destroying at the same time keep it exact.
std::atomic<unsigned long> gnTableauxVivants{0};

// Also sizes the bound buffer that SafeArrayCopy keeps on the stack.
constexpr UINT gnDimensionsMax = 64;
// A 32-bit device never holds more.
constexpr uint64_t gnOctetsMax = 0x7FFFFFFF;

// Room for the element type in front of the descriptor, keeping it aligned.
constexpr size_t gnEnTete = alignof(std::max_align_t);

// Reads the element type stored gnEnTete bytes before the descriptor; this is valid only for
// descriptors from SafeArrayCreate, which marks them with FADF_HAVEVARTYPE.
VARTYPE& TypeDe(SAFEARRAY* p)
{
    return *reinterpret_cast<VARTYPE*>(reinterpret_cast<char*>(p) - gnEnTete);
}

// A result of 0 marks a type these arrays do not hold, and SafeArrayCreate refuses it.
ULONG TailleElement(VARTYPE vt)
{
    switch (vt)
    {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        return 8;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
        return sizeof(void*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

// Flags element types that own a string or a reference, so LibereElements and CopieElements free
// or duplicate each element instead of handling raw bytes.
uint16_t Traits(VARTYPE vt)
{
    switch (vt)
    {
    case VT_BSTR:
        return FADF_BSTR;
    case VT_UNKNOWN:
        return FADF_UNKNOWN;
    case VT_DISPATCH:
        return FADF_DISPATCH;
    case VT_VARIANT:
        return FADF_VARIANT;
    default:
        return 0;
    }
}

// The number of elements, 0 for a descriptor of no dimension.
uint64_t NombreElements(const SAFEARRAY* p)
{
    uint64_t n = p->cDims == 0 ? 0 : 1;
    // Example: bounds of 3 and 4 elements give 12, and any bound of 0 gives 0.
    for (UINT i = 0; i < p->cDims; ++i)
    {
        n *= p->rgsabound[i].cElements;
    }
    return n;
}

// Frees what each element owns but not the element memory itself, and does nothing without a data
// block; elements are reached in cbElements strides.
void LibereElements(SAFEARRAY* p)
{
    const uint64_t n = NombreElements(p);
    auto* pOctets = static_cast<char*>(p->pvData);
    for (uint64_t i = 0; pOctets != nullptr && i < n; ++i)
    {
        void* pElement = pOctets + i * p->cbElements;
        if (p->fFeatures & FADF_BSTR)
            SysFreeString(*static_cast<BSTR*>(pElement));
        else if (p->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH))
        {
            IUnknown* pInterface = *static_cast<IUnknown**>(pElement);
            if (pInterface != nullptr)
                pInterface->Release();
        }
        else if (p->fFeatures & FADF_VARIANT)
            VariantClear(static_cast<VARIANT*>(pElement));
    }
}

// Copies the elements of pSource into the fresh array pCopie of the same shape.
HRESULT CopieElements(SAFEARRAY* pSource, SAFEARRAY* pCopie)
{
    const uint64_t n = NombreElements(pSource);
    // The copy is already zeroed and shaped like the source, so nothing remains to do when there
    // is no data.
    if (pSource->pvData == nullptr || n == 0)
        return S_OK;
    if ((pSource->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT)) == 0)
    {
        std::memcpy(pCopie->pvData, pSource->pvData, n * pSource->cbElements);
        return S_OK;
    }
    // A failure midway leaves the later elements zeroed, as null strings, null interfaces or
    // VT_EMPTY variants, so SafeArrayDestroy on the copy frees only what was copied.
    for (uint64_t i = 0; i < n; ++i)
    {
        void* pDe = static_cast<char*>(pSource->pvData) + i * pSource->cbElements;
        void* pVers = static_cast<char*>(pCopie->pvData) + i * pSource->cbElements;
        if (pSource->fFeatures & FADF_BSTR)
        {
            BSTR bstr = *static_cast<BSTR*>(pDe);
            // A null BSTR stays null in the copy, which the zeroed memory already holds.
            if (bstr == nullptr)
                continue;
            BSTR copie = SysAllocStringLen(bstr, SysStringLen(bstr));
            if (copie == nullptr)
                return E_OUTOFMEMORY;
            *static_cast<BSTR*>(pVers) = copie;
        }
        else if (pSource->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH))
        {
            IUnknown* pInterface = *static_cast<IUnknown**>(pDe);
            if (pInterface != nullptr)
                pInterface->AddRef();
            *static_cast<IUnknown**>(pVers) = pInterface;
        }
        else
        {
            const HRESULT hr =
                VariantCopy(static_cast<VARIANT*>(pVers), static_cast<VARIANT*>(pDe));
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}
} // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT nDimensions, const SAFEARRAYBOUND* tabBornes)
{
    const ULONG nTaille = TailleElement(vt);
    // Zero dimensions, more than 64, an unsupported type or missing bounds are refused before
    // anything is allocated.
    if (nTaille == 0 || nDimensions == 0 || nDimensions > gnDimensionsMax || tabBornes == nullptr)
        return Echec(ERROR_INVALID_PARAMETER, static_cast<SAFEARRAY*>(nullptr));
    uint64_t nOctets = nTaille;
    // Checked after each product: nOctets is at most 0x7FFFFFFF before it is multiplied by a
    // 32-bit count, so the 64-bit product cannot wrap. Example: VT_I4 with 65536 by 65536 reaches
    // 262144 and then 17179869184, which fails.
    for (UINT i = 0; i < nDimensions; ++i)
    {
        nOctets *= tabBornes[i].cElements;
        if (nOctets > gnOctetsMax)
            return Echec(ERROR_NOT_ENOUGH_MEMORY, static_cast<SAFEARRAY*>(nullptr));
    }
    // SAFEARRAY already contains one SAFEARRAYBOUND, so only nDimensions - 1 more are added after
    // the gnEnTete bytes for the type.
    const size_t nDescripteur =
        gnEnTete + sizeof(SAFEARRAY) + (nDimensions - 1) * sizeof(SAFEARRAYBOUND);
    auto* pBloc = static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, nDescripteur));
    if (pBloc == nullptr)
        return nullptr;
    auto* p = reinterpret_cast<SAFEARRAY*>(pBloc + gnEnTete);
    // When any dimension has 0 elements, no data block is made and pvData stays null.
    if (nOctets > 0)
    {
        p->pvData = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<SIZE_T>(nOctets));
        if (p->pvData == nullptr)
        {
            HeapFree(GetProcessHeap(), 0, pBloc);
            return nullptr;
        }
    }
    TypeDe(p) = vt;
    p->cDims = static_cast<uint16_t>(nDimensions);
    p->fFeatures = static_cast<uint16_t>(FADF_HAVEVARTYPE | Traits(vt));
    p->cbElements = nTaille;
    // Bounds are stored reversed: the caller's first, leftmost bound goes into the last slot of
    // rgsabound, so with two dimensions tabBornes[0] lands in rgsabound[1].
    for (UINT i = 0; i < nDimensions; ++i)
    {
        p->rgsabound[nDimensions - 1 - i] = tabBornes[i];
    }
    ++gnTableauxVivants;
    return p;
}

HRESULT SafeArrayDestroy(SAFEARRAY* pTableau)
{
    if (pTableau == nullptr)
        return S_OK;
    // A locked array is left untouched; otherwise the elements are freed before the block that
    // holds them.
    if (pTableau->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    LibereElements(pTableau);
    if (pTableau->pvData != nullptr)
        HeapFree(GetProcessHeap(), 0, pTableau->pvData);
    // The block began gnEnTete bytes before the descriptor, so only descriptors from
    // SafeArrayCreate may come here.
    HeapFree(GetProcessHeap(), 0, reinterpret_cast<char*>(pTableau) - gnEnTete);
    --gnTableauxVivants;
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* pTableau)
{
    if (pTableau == nullptr)
        return E_INVALIDARG;
    // Locks nest up to 65535, and each one needs its SafeArrayUnlock before SafeArrayDestroy will
    // free the array.
    if (pTableau->cLocks >= 0xFFFF)
        return E_UNEXPECTED;
    ++pTableau->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* pTableau)
{
    if (pTableau == nullptr)
        return E_INVALIDARG;
    if (pTableau->cLocks == 0)
        return E_UNEXPECTED;
    --pTableau->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* pTableau, void** ppDonnees)
{
    if (pTableau == nullptr || ppDonnees == nullptr)
        return E_INVALIDARG;
    // Locks the array and returns its data block, which is null for an array with no elements;
    // SafeArrayUnaccessData must follow.
    const HRESULT hr = SafeArrayLock(pTableau);
    *ppDonnees = SUCCEEDED(hr) ? pTableau->pvData : nullptr;
    return hr;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* pTableau)
{
    return SafeArrayUnlock(pTableau);
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* pTableau, const LONG* tabIndices, void** ppElement)
{
    if (pTableau == nullptr || tabIndices == nullptr || ppElement == nullptr)
        return E_INVALIDARG;
    // tabIndices gives one index per dimension, leftmost first, and the leftmost varies fastest.
    // Example: with a leftmost bound of 0 and 3 elements, a rightmost bound of 1 and 4 elements,
    // and indices {2, 3}, the position is 2*1 + (3-1)*3 = 8, so the element sits at 8*cbElements.
    // No lock is taken.
    uint64_t nPosition = 0;
    uint64_t nPas = 1;
    for (UINT i = 0; i < pTableau->cDims; ++i)
    {
        const SAFEARRAYBOUND& borne = pTableau->rgsabound[pTableau->cDims - 1 - i];
        const int64_t nRang = static_cast<int64_t>(tabIndices[i]) - borne.lLbound;
        if (nRang < 0 || nRang >= static_cast<int64_t>(borne.cElements))
            return DISP_E_BADINDEX;
        nPosition += static_cast<uint64_t>(nRang) * nPas;
        nPas *= borne.cElements;
    }
    if (pTableau->pvData == nullptr)
        return DISP_E_BADINDEX;
    *ppElement = static_cast<char*>(pTableau->pvData) + nPosition * pTableau->cbElements;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* pTableau)
{
    return pTableau == nullptr ? 0 : pTableau->cDims;
}

UINT SafeArrayGetElemsize(SAFEARRAY* pTableau)
{
    return pTableau == nullptr ? 0 : pTableau->cbElements;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* pTableau, VARTYPE* pvt)
{
    if (pTableau == nullptr || pvt == nullptr)
        return E_INVALIDARG;
    // A descriptor made elsewhere keeps nothing in front of it unless its features say so.
    const uint16_t nTraits = pTableau->fFeatures;
    if (nTraits & FADF_HAVEVARTYPE)
        *pvt = TypeDe(pTableau);
    else if (nTraits & FADF_RECORD)
        *pvt = VT_RECORD;
    else if (nTraits & FADF_BSTR)
        *pvt = VT_BSTR;
    else if (nTraits & FADF_UNKNOWN)
        *pvt = VT_UNKNOWN;
    else if (nTraits & FADF_DISPATCH)
        *pvt = VT_DISPATCH;
    else if (nTraits & FADF_VARIANT)
        *pvt = VT_VARIANT;
    else
    {
        *pvt = VT_EMPTY;
        return E_INVALIDARG;
    }
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* pTableau, UINT nDimension, LONG* pnBorne)
{
    if (pTableau == nullptr || pnBorne == nullptr)
        return E_INVALIDARG;
    // Dimensions are numbered from 1, leftmost first, and the leftmost sits at the end of
    // rgsabound.
    if (nDimension < 1 || nDimension > pTableau->cDims)
        return DISP_E_BADINDEX;
    *pnBorne = pTableau->rgsabound[pTableau->cDims - nDimension].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* pTableau, UINT nDimension, LONG* pnBorne)
{
    if (pTableau == nullptr || pnBorne == nullptr)
        return E_INVALIDARG;
    if (nDimension < 1 || nDimension > pTableau->cDims)
        return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& borne = pTableau->rgsabound[pTableau->cDims - nDimension];
    *pnBorne = static_cast<LONG>(static_cast<int64_t>(borne.lLbound) + borne.cElements - 1);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* pSource, SAFEARRAY** ppCopie)
{
    if (pSource == nullptr || ppCopie == nullptr)
        return E_INVALIDARG;
    *ppCopie = nullptr;
    // The bounds are put back in the caller's order because SafeArrayCreate reverses them again.
    SAFEARRAYBOUND tabBornes[gnDimensionsMax];
    for (UINT i = 0; i < pSource->cDims; ++i)
    {
        tabBornes[i] = pSource->rgsabound[pSource->cDims - 1 - i];
    }
    // The element type is read from in front of the descriptor, so the source must come from
    // SafeArrayCreate; any creation failure is returned as E_OUTOFMEMORY.
    SAFEARRAY* pCopie = SafeArrayCreate(TypeDe(pSource), pSource->cDims, tabBornes);
    if (pCopie == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = CopieElements(pSource, pCopie);
    if (FAILED(hr))
    {
        // Destroying the partial copy frees the elements copied before the failure.
        SafeArrayDestroy(pCopie);
        return hr;
    }
    *ppCopie = pCopie;
    return S_OK;
}

unsigned long PlatformSafeArraysVivants()
{
    // Each successful SafeArrayCreate adds one to this count and each freeing SafeArrayDestroy
    // removes one.
    return gnTableauxVivants.load();
}
