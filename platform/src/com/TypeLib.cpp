// Type libraries built from a server's description: the library and its type informations share
// one reference count, so a type information handed out keeps its library alive.
#include "CompteCom.h"
#include "Interne.h"
#include "platform/Automation.h"

#include <new>
#include <string>
#include <vector>

namespace
{
// The upper bound that DescriptionValide puts on every count: types, members, implemented types,
// parameters and localized names.
constexpr UINT gnElementsMax = 1024;
// Used for the constructor and destructor ids and, in GetDocumentation, to ask for the type's own
// name.
constexpr MEMBERID MEMBERID_NIL = -1;
constexpr int32_t CC_STDCALL = 4;
constexpr WORD TYPEFLAG_FCANCREATE = 0x2;
constexpr WORD TYPEFLAG_FDISPATCHABLE = 0x1000;

// Owned copies of the caller's description, made by Remplit, so the library needs none of the
// caller's memory afterwards.
struct stParametre
{
    std::u16string sNom;
    VARTYPE vt;
    uint16_t nDrapeaux;
};

// Within one type, the pair of nIdentifiant and nGenre is unique, as DescriptionValide enforces,
// so a property get and put may share one id.
struct stMembre
{
    DISPID nIdentifiant;
    INVOKEKIND nGenre;
    std::u16string sNom;
    std::vector<stParametre> parametres;
    VARTYPE vtResultat;
};

struct stType
{
    GUID guid;
    TYPEKIND nGenre;
    std::u16string sNom;
    std::vector<stMembre> membres;
    // Indexes of other types in this library, each a dispatch type; GetRefTypeOfImplType hands
    // them out as HREFTYPE values.
    std::vector<stTypeImplemente> implementes;
};

bool EgauxSansCasse(std::u16string_view a, std::u16string_view b)
{
    // Strings of different lengths never match; otherwise both sides are compared after
    // PlatformPlie.
    return a.size() == b.size() && PlatformPlie(a) == PlatformPlie(b);
}

HRESULT NouveauBstr(const std::u16string& s, BSTR* p)
{
    // A null destination means the caller did not ask for this string, so nothing is made and S_OK
    // is returned.
    if (p == nullptr)
        return S_OK;
    *p = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    return *p == nullptr ? E_OUTOFMEMORY : S_OK;
}

class CTypeLib;

// One type of the library, found by its index. It has no count of its own: AddRef and Release go
// to the library, and only the library's destructor deletes it.
class CTypeInfo final : public ITypeInfo
{
public:
    CTypeInfo(CTypeLib& bibliotheque, UINT nIndex) : m_Bibliotheque(bibliotheque), m_nIndex(nIndex)
    {
    }

    HRESULT QueryInterface(REFIID iid, void** ppObjet) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeAttr(TYPEATTR** ppAttributs) override;
    HRESULT GetTypeComp(void** ppComp) override
    {
        if (ppComp != nullptr)
            *ppComp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetFuncDesc(UINT nIndex, FUNCDESC** ppDescription) override;
    // Every member is described as a function, so no variable is ever found.
    HRESULT GetVarDesc(UINT, void** ppDescription) override
    {
        if (ppDescription != nullptr)
            *ppDescription = nullptr;
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetNames(MEMBERID nMembre, BSTR* tabNoms, UINT nMax, UINT* pnNoms) override;
    HRESULT GetRefTypeOfImplType(UINT nIndex, HREFTYPE* phType) override;
    HRESULT GetImplTypeFlags(UINT nIndex, int32_t* pnDrapeaux) override;
    HRESULT GetIDsOfNames(LPWSTR* tabNoms, UINT nNoms, MEMBERID* tabIdentifiants) override;
    HRESULT Invoke(void*, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetDocumentation(MEMBERID nMembre, BSTR* pNom, BSTR* pDoc, DWORD* pnAide,
                             BSTR* pFichierAide) override;
    HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
    HRESULT GetRefTypeInfo(HREFTYPE hType, ITypeInfo** ppInfo) override;
    HRESULT AddressOfMember(MEMBERID, INVOKEKIND, void**) override { return E_NOTIMPL; }
    HRESULT CreateInstance(IUnknown*, REFIID, void** ppObjet) override
    {
        if (ppObjet != nullptr)
            *ppObjet = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetMops(MEMBERID, BSTR* pMops) override
    {
        if (pMops != nullptr)
            *pMops = nullptr;
        return S_OK;
    }
    HRESULT GetContainingTypeLib(ITypeLib** ppBibliotheque, UINT* pnIndex) override;
    // Pairs with GetTypeAttr, which allocates with new.
    void ReleaseTypeAttr(TYPEATTR* pAttributs) override { delete pAttributs; }
    void ReleaseFuncDesc(FUNCDESC* pDescription) override
    {
        // One block: the description, then its parameters.
        delete[] reinterpret_cast<char*>(pDescription);
    }
    void ReleaseVarDesc(void*) override {}

private:
    const stType& Type() const;
    const stMembre* pMembre(MEMBERID nMembre) const;

    CTypeLib& m_Bibliotheque;
    UINT m_nIndex;
};

// Owns the copied types and one CTypeInfo per type; its single count covers every type information
// handed out.
class CTypeLib final : public CCompte<ITypeLib>
{
public:
    CTypeLib(const GUID& guid, LCID nLocale) : m_guid(guid), m_nLocale(nLocale) {}
    CTypeLib(const CTypeLib&) = delete;
    CTypeLib& operator=(const CTypeLib&) = delete;

    HRESULT QueryInterface(REFIID iid, void** ppObjet) override
    {
        return hrInterface(iid, ppObjet, {&IID_ITypeLib});
    }
    UINT GetTypeInfoCount() override { return static_cast<UINT>(m_types.size()); }
    // The index is also the HREFTYPE used by GetRefTypeInfo; the reference added is the library's,
    // the same count that the type information's Release lowers.
    HRESULT GetTypeInfo(UINT nIndex, ITypeInfo** ppInfo) override
    {
        if (ppInfo == nullptr)
            return E_INVALIDARG;
        *ppInfo = nullptr;
        if (nIndex >= m_infos.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *ppInfo = m_infos[nIndex];
        AddRef();
        return S_OK;
    }
    HRESULT GetTypeInfoType(UINT nIndex, TYPEKIND* pnGenre) override
    {
        if (pnGenre == nullptr)
            return E_INVALIDARG;
        if (nIndex >= m_types.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *pnGenre = m_types[nIndex].nGenre;
        return S_OK;
    }
    // Returns the first type with the GUID; an absent GUID gives TYPE_E_ELEMENTNOTFOUND.
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppInfo) override
    {
        if (ppInfo == nullptr)
            return E_INVALIDARG;
        *ppInfo = nullptr;
        for (UINT i = 0; i < m_types.size(); ++i)
        {
            if (m_types[i].guid == guid)
                return GetTypeInfo(i, ppInfo);
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }
    // The caller frees the result with ReleaseTLibAttr, which uses delete.
    HRESULT GetLibAttr(TLIBATTR** ppAttributs) override
    {
        if (ppAttributs == nullptr)
            return E_INVALIDARG;
        *ppAttributs = new (std::nothrow) TLIBATTR{m_guid, m_nLocale, 1, 1, 0, 0};
        return *ppAttributs == nullptr ? E_OUTOFMEMORY : S_OK;
    }
    HRESULT GetTypeComp(void** ppComp) override
    {
        if (ppComp != nullptr)
            *ppComp = nullptr;
        return E_NOTIMPL;
    }
    // Index -1 names the library itself and 0 to count - 1 name a type; no documentation strings
    // or help are kept, so those outputs are cleared.
    HRESULT GetDocumentation(int nIndex, BSTR* pNom, BSTR* pDoc, DWORD* pnAide,
                             BSTR* pFichierAide) override
    {
        if (nIndex < -1 || nIndex >= static_cast<int>(m_types.size()))
            return TYPE_E_ELEMENTNOTFOUND;
        if (pDoc != nullptr)
            *pDoc = nullptr;
        if (pnAide != nullptr)
            *pnAide = 0;
        if (pFichierAide != nullptr)
            *pFichierAide = nullptr;
        return NouveauBstr(nIndex == -1 ? m_sNom : m_types[static_cast<size_t>(nIndex)].sNom, pNom);
    }
    // Matches type names and member names, ignoring case, across all types; parameter names are
    // not searched, and the hash argument is unused.
    HRESULT IsName(LPWSTR pszNom, ULONG, BOOL* pbTrouve) override
    {
        if (pszNom == nullptr || pbTrouve == nullptr)
            return E_INVALIDARG;
        *pbTrouve = FALSE;
        for (const stType& type : m_types)
        {
            bool bTrouve = EgauxSansCasse(type.sNom, pszNom);
            for (const stMembre& membre : type.membres)
            {
                bTrouve = bTrouve || EgauxSansCasse(membre.sNom, pszNom);
            }
            *pbTrouve = *pbTrouve || bTrouve;
        }
        return S_OK;
    }
    HRESULT FindName(LPWSTR, ULONG, ITypeInfo**, MEMBERID*, WORD* pnTrouves) override
    {
        if (pnTrouves != nullptr)
            *pnTrouves = 0;
        return E_NOTIMPL;
    }
    void ReleaseTLibAttr(TLIBATTR* pAttributs) override { delete pAttributs; }

    LCID nLocale() const { return m_nLocale; }
    const std::vector<stType>& Types() const { return m_types; }

    // Copies the description in the names of the locale's language.
    HRESULT Remplit(const stDescriptionTypeLib& description);

private:
    // Private, so the library ends only through Release; it deletes the type informations with it,
    // so none of them outlives its last reference.
    ~CTypeLib()
    {
        for (CTypeInfo* pInfo : m_infos)
        {
            delete pInfo;
        }
    }

    GUID m_guid;
    LCID m_nLocale;
    std::u16string m_sNom;
    std::vector<stType> m_types;
    // m_infos[i] describes m_types[i]; Remplit fills both once and nothing changes them later, so
    // the index and references each CTypeInfo relies on stay valid.
    std::vector<CTypeInfo*> m_infos;
};

// The name of an element in the language of the locale when it has one, else its default one.
std::u16string NomLocal(const stDescriptionMembre& membre, LCID nLocale)
{
    // The low ten bits of an LCID are its primary language, so all locales of one language share
    // names: 0x0809 & 0x3FF and 0x0409 & 0x3FF both give 0x009.
    const WORD nLangue = static_cast<WORD>(nLocale & 0x3FF);
    for (UINT i = 0; i < membre.nNoms; ++i)
    {
        // Null or empty localized names are skipped, and the first match in array order wins.
        if (membre.tabNoms[i].nLangue == nLangue && membre.tabNoms[i].pszNom != nullptr &&
            membre.tabNoms[i].pszNom[0] != 0)
            return membre.tabNoms[i].pszNom;
    }
    return membre.pszNom;
}

bool GenreValide(INVOKEKIND nGenre)
{
    return nGenre == INVOKE_FUNC || nGenre == INVOKE_PROPERTYGET || nGenre == INVOKE_PROPERTYPUT ||
           nGenre == INVOKE_PROPERTYPUTREF;
}

bool TexteValide(LPCWSTR psz)
{
    // 255 characters is the longest name accepted for the library, types, members and parameters.
    return psz != nullptr && psz[0] != 0 && wcslen(psz) <= 255;
}

// Checks everything that Remplit and the type informations rely on, so they can index without
// further checks.
bool DescriptionValide(const stDescriptionTypeLib& description)
{
    if (!TexteValide(description.pszNom) || description.nTypes > gnElementsMax ||
        (description.nTypes > 0 && description.tabTypes == nullptr))
        return false;
    for (UINT i = 0; i < description.nTypes; ++i)
    {
        const stDescriptionType& type = description.tabTypes[i];
        if (!TexteValide(type.pszNom) || type.nMembres > gnElementsMax ||
            type.nImplementes > gnElementsMax ||
            (type.nMembres > 0 && type.tabMembres == nullptr) ||
            (type.nImplementes > 0 && type.tabImplementes == nullptr))
            return false;
        // Only dispatch interfaces and coclasses are allowed.
        if (type.nGenre != TKIND_DISPATCH && type.nGenre != TKIND_COCLASS)
            return false;
        for (UINT j = 0; j < type.nImplementes; ++j)
        {
            const UINT nType = type.tabImplementes[j].nType;
            // Only a coclass may list implemented types, and each must be the index of a dispatch
            // type in the same description.
            if (type.nGenre != TKIND_COCLASS || nType >= description.nTypes ||
                description.tabTypes[nType].nGenre != TKIND_DISPATCH)
                return false;
        }
        for (UINT j = 0; j < type.nMembres; ++j)
        {
            const stDescriptionMembre& membre = type.tabMembres[j];
            // Only dispatch types carry members, so a coclass with any member is refused.
            if (type.nGenre != TKIND_DISPATCH || !TexteValide(membre.pszNom) ||
                !GenreValide(membre.nGenre) || membre.nParametres > gnElementsMax ||
                membre.nNoms > gnElementsMax || (membre.nNoms > 0 && membre.tabNoms == nullptr) ||
                (membre.nParametres > 0 && membre.tabParametres == nullptr))
                return false;
            for (UINT k = 0; k < membre.nNoms; ++k)
            {
                // A localized name may be null or empty, which NomLocal then skips, but it may not
                // be longer than 255 characters.
                if (membre.tabNoms[k].pszNom != nullptr && wcslen(membre.tabNoms[k].pszNom) > 255)
                    return false;
            }
            for (UINT k = 0; k < membre.nParametres; ++k)
            {
                if (!TexteValide(membre.tabParametres[k].pszNom))
                    return false;
            }
            // Compares each member with every earlier one: an id may appear once per kind, so a
            // property get and put can share it. The cap of 1024 members keeps this quadratic
            // check bounded.
            for (UINT k = 0; k < j; ++k)
            {
                if (type.tabMembres[k].nIdentifiant == membre.nIdentifiant &&
                    type.tabMembres[k].nGenre == membre.nGenre)
                    return false;
            }
        }
    }
    return true;
}

HRESULT CTypeLib::Remplit(const stDescriptionTypeLib& description)
{
    // Any bad_alloc becomes E_OUTOFMEMORY with the library partly filled, and PlatformCreeTypeLib
    // then releases it.
    try
    {
        m_sNom = description.pszNom;
        for (UINT i = 0; i < description.nTypes; ++i)
        {
            const stDescriptionType& source = description.tabTypes[i];
            stType type{source.guid, source.nGenre, source.pszNom, {}, {}};
            for (UINT j = 0; j < source.nMembres; ++j)
            {
                const stDescriptionMembre& membre = source.tabMembres[j];
                // Member names are the localized ones, while type and parameter names are copied
                // as given.
                stMembre copie{membre.nIdentifiant,
                               membre.nGenre,
                               NomLocal(membre, m_nLocale),
                               {},
                               membre.vtResultat};
                for (UINT k = 0; k < membre.nParametres; ++k)
                {
                    const stDescriptionParametre& parametre = membre.tabParametres[k];
                    copie.parametres.push_back(
                        stParametre{parametre.pszNom, parametre.vt, parametre.nDrapeaux});
                }
                type.membres.push_back(std::move(copie));
            }
            type.implementes.assign(source.tabImplementes,
                                    source.tabImplementes + source.nImplementes);
            m_types.push_back(std::move(type));
        }
        // The type informations are made only after every type is in place, so m_types no longer
        // moves; reserving first means push_back cannot throw and lose a CTypeInfo already
        // allocated.
        m_infos.reserve(m_types.size());
        for (UINT i = 0; i < m_types.size(); ++i)
        {
            auto* pInfo = new (std::nothrow) CTypeInfo(*this, i);
            if (pInfo == nullptr)
                return E_OUTOFMEMORY;
            m_infos.push_back(pInfo);
        }
        return S_OK;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}

HRESULT CTypeInfo::QueryInterface(REFIID iid, void** ppObjet)
{
    if (ppObjet == nullptr)
        return E_POINTER;
    *ppObjet = nullptr;
    // Only IUnknown and ITypeInfo are answered, and the reference added lands on the library.
    if (!(iid == IID_IUnknown) && !(iid == IID_ITypeInfo))
        return E_NOINTERFACE;
    *ppObjet = static_cast<ITypeInfo*>(this);
    AddRef();
    return S_OK;
}

ULONG CTypeInfo::AddRef()
{
    return m_Bibliotheque.AddRef();
}

ULONG CTypeInfo::Release()
{
    return m_Bibliotheque.Release();
}

const stType& CTypeInfo::Type() const
{
    return m_Bibliotheque.Types()[m_nIndex];
}

const stMembre* CTypeInfo::pMembre(MEMBERID nMembre) const
{
    // Returns the first member with the id in description order; when a get and a put share an id,
    // the earlier one is found.
    for (const stMembre& membre : Type().membres)
    {
        if (membre.nIdentifiant == nMembre)
            return &membre;
    }
    return nullptr;
}

HRESULT CTypeInfo::GetTypeAttr(TYPEATTR** ppAttributs)
{
    // The caller frees the result with ReleaseTypeAttr; on allocation failure *ppAttributs is left
    // null.
    if (ppAttributs == nullptr)
        return E_INVALIDARG;
    const stType& type = Type();
    auto* pAttributs = new (std::nothrow) TYPEATTR{};
    *ppAttributs = pAttributs;
    if (pAttributs == nullptr)
        return E_OUTOFMEMORY;
    pAttributs->guid = type.guid;
    pAttributs->lcid = m_Bibliotheque.nLocale();
    pAttributs->memidConstructor = MEMBERID_NIL;
    pAttributs->memidDestructor = MEMBERID_NIL;
    pAttributs->typekind = type.nGenre;
    // cFuncs counts all members; a coclass has none and reports its implemented types in
    // cImplTypes instead.
    pAttributs->cFuncs = static_cast<WORD>(type.membres.size());
    pAttributs->cImplTypes = static_cast<WORD>(type.implementes.size());
    pAttributs->cbAlignment = alignof(void*);
    if (type.nGenre == TKIND_DISPATCH)
    {
        // The seven slots of IDispatch.
        pAttributs->cbSizeVft = 7 * sizeof(void*);
        pAttributs->wTypeFlags = TYPEFLAG_FDISPATCHABLE;
    }
    else
    {
        pAttributs->wTypeFlags = TYPEFLAG_FCANCREATE;
    }
    pAttributs->wMajorVerNum = 1;
    return S_OK;
}

HRESULT CTypeInfo::GetFuncDesc(UINT nIndex, FUNCDESC** ppDescription)
{
    if (ppDescription == nullptr)
        return E_INVALIDARG;
    *ppDescription = nullptr;
    // Describes the member at position nIndex, not the member with that id; the result is freed
    // with ReleaseFuncDesc.
    const stType& type = Type();
    if (nIndex >= type.membres.size())
        return TYPE_E_ELEMENTNOTFOUND;
    const stMembre& membre = type.membres[nIndex];
    const size_t nParametres = membre.parametres.size();
    // The block is zeroed, so every field not set below reads as zero.
    auto* pBloc = new (std::nothrow) char[sizeof(FUNCDESC) + nParametres * sizeof(ELEMDESC)]();
    if (pBloc == nullptr)
        return E_OUTOFMEMORY;
    // Placement new puts the FUNCDESC at the start of the block, and the ELEMDESC array follows it
    // in the same block.
    auto* pDescription = new (pBloc) FUNCDESC{};
    auto* tabParametres = reinterpret_cast<ELEMDESC*>(pBloc + sizeof(FUNCDESC));
    pDescription->memid = membre.nIdentifiant;
    pDescription->lprgelemdescParam = nParametres > 0 ? tabParametres : nullptr;
    pDescription->funckind = FUNC_DISPATCH;
    pDescription->invkind = membre.nGenre;
    pDescription->callconv = CC_STDCALL;
    pDescription->cParams = static_cast<int16_t>(nParametres);
    pDescription->elemdescFunc.tdesc.vt = membre.vtResultat;
    for (size_t i = 0; i < nParametres; ++i)
    {
        tabParametres[i].tdesc.vt = membre.parametres[i].vt;
        tabParametres[i].paramdesc.wParamFlags = membre.parametres[i].nDrapeaux;
        // Example: three parameters of which the last two carry PARAMFLAG_FOPT give cParams 3 and
        // cParamsOpt 2.
        if (membre.parametres[i].nDrapeaux & PARAMFLAG_FOPT)
            ++pDescription->cParamsOpt;
    }
    *ppDescription = pDescription;
    return S_OK;
}

HRESULT CTypeInfo::GetNames(MEMBERID nMembre, BSTR* tabNoms, UINT nMax, UINT* pnNoms)
{
    if (tabNoms == nullptr || pnNoms == nullptr)
        return E_INVALIDARG;
    *pnNoms = 0;
    const stMembre* p = pMembre(nMembre);
    if (p == nullptr)
        return TYPE_E_ELEMENTNOTFOUND;
    // The member name comes first, then the parameter names in order, with at most nMax in all.
    // Example: a member with two parameters gives three names for nMax 10, but only the member
    // name and the first parameter for nMax 2. The caller frees each BSTR.
    UINT n = 0;
    for (; n < nMax && n <= p->parametres.size(); ++n)
    {
        const HRESULT hr = NouveauBstr(n == 0 ? p->sNom : p->parametres[n - 1].sNom, &tabNoms[n]);
        if (FAILED(hr))
        {
            // On failure the strings already made are freed and nulled, and *pnNoms stays 0.
            for (UINT i = 0; i < n; ++i)
            {
                SysFreeString(tabNoms[i]);
                tabNoms[i] = nullptr;
            }
            return hr;
        }
    }
    *pnNoms = n;
    return S_OK;
}

HRESULT CTypeInfo::GetRefTypeOfImplType(UINT nIndex, HREFTYPE* phType)
{
    if (phType == nullptr)
        return E_INVALIDARG;
    if (nIndex >= Type().implementes.size())
        return TYPE_E_ELEMENTNOTFOUND;
    *phType = Type().implementes[nIndex].nType;
    return S_OK;
}

HRESULT CTypeInfo::GetImplTypeFlags(UINT nIndex, int32_t* pnDrapeaux)
{
    if (pnDrapeaux == nullptr)
        return E_INVALIDARG;
    if (nIndex >= Type().implementes.size())
        return TYPE_E_ELEMENTNOTFOUND;
    *pnDrapeaux = Type().implementes[nIndex].nDrapeaux;
    return S_OK;
}

HRESULT CTypeInfo::GetIDsOfNames(LPWSTR* tabNoms, UINT nNoms, MEMBERID* tabIdentifiants)
{
    if ((nNoms > 0 && (tabNoms == nullptr || tabIdentifiants == nullptr)) || nNoms == 0)
        return E_INVALIDARG;
    for (UINT i = 0; i < nNoms; ++i)
    {
        tabIdentifiants[i] = DISPID_UNKNOWN;
    }
    // The first name selects a member; the others are matched against that member's parameter
    // names, each giving the parameter's 0-based position. Example: a member "Move" with
    // parameters "x" and "y", asked for {"move", "Y"}, gives its id and 1. A name left unmatched
    // stays DISPID_UNKNOWN and makes the result DISP_E_UNKNOWNNAME.
    const stMembre* p = nullptr;
    for (const stMembre& membre : Type().membres)
    {
        if (tabNoms[0] != nullptr && EgauxSansCasse(membre.sNom, tabNoms[0]))
        {
            p = &membre;
            break;
        }
    }
    if (p == nullptr)
        return DISP_E_UNKNOWNNAME;
    tabIdentifiants[0] = p->nIdentifiant;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < nNoms; ++i)
    {
        for (size_t j = 0; j < p->parametres.size(); ++j)
        {
            // There is no break, so when parameter names repeat, the last matching position is
            // kept.
            if (tabNoms[i] != nullptr && EgauxSansCasse(p->parametres[j].sNom, tabNoms[i]))
                tabIdentifiants[i] = static_cast<MEMBERID>(j);
        }
        if (tabIdentifiants[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT CTypeInfo::GetDocumentation(MEMBERID nMembre, BSTR* pNom, BSTR* pDoc, DWORD* pnAide,
                                    BSTR* pFichierAide)
{
    // MEMBERID_NIL asks for the type itself; any other id must name a member.
    const stMembre* p = nMembre == MEMBERID_NIL ? nullptr : pMembre(nMembre);
    if (nMembre != MEMBERID_NIL && p == nullptr)
        return TYPE_E_ELEMENTNOTFOUND;
    if (pDoc != nullptr)
        *pDoc = nullptr;
    if (pnAide != nullptr)
        *pnAide = 0;
    if (pFichierAide != nullptr)
        *pFichierAide = nullptr;
    return NouveauBstr(p == nullptr ? Type().sNom : p->sNom, pNom);
}

HRESULT CTypeInfo::GetRefTypeInfo(HREFTYPE hType, ITypeInfo** ppInfo)
{
    // HREFTYPE values here are type indexes, as GetRefTypeOfImplType hands them out.
    return m_Bibliotheque.GetTypeInfo(hType, ppInfo);
}

HRESULT CTypeInfo::GetContainingTypeLib(ITypeLib** ppBibliotheque, UINT* pnIndex)
{
    if (ppBibliotheque == nullptr)
        return E_INVALIDARG;
    *ppBibliotheque = &m_Bibliotheque;
    m_Bibliotheque.AddRef();
    if (pnIndex != nullptr)
        *pnIndex = m_nIndex;
    return S_OK;
}
} // namespace

HRESULT PlatformCreeTypeLib(const stDescriptionTypeLib* pDescription, LCID nLocale,
                            ITypeLib** ppBibliotheque)
{
    if (ppBibliotheque == nullptr)
        return E_INVALIDARG;
    *ppBibliotheque = nullptr;
    // Validation runs before anything is allocated, and the library is handed over without a
    // further AddRef.
    if (pDescription == nullptr || !DescriptionValide(*pDescription))
        return E_INVALIDARG;
    // When PlatformPanne(PANNE_COM) is true, no library is made and E_FAIL is returned.
    if (PlatformPanne(PANNE_COM))
        return E_FAIL;
    auto* pBibliotheque = new (std::nothrow) CTypeLib(pDescription->guid, nLocale);
    if (pBibliotheque == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = pBibliotheque->Remplit(*pDescription);
    if (FAILED(hr))
    {
        // The partly filled library is released rather than deleted, since its destructor is
        // private.
        pBibliotheque->Release();
        return hr;
    }
    *ppBibliotheque = pBibliotheque;
    return S_OK;
}

HRESULT DispGetIDsOfNames(ITypeInfo* pInfo, LPWSTR* tabNoms, UINT nNoms, DISPID* tabIdentifiants)
{
    if (pInfo == nullptr)
        return E_INVALIDARG;
    // Forwards to the type information's GetIDsOfNames, which takes no interface IID and no
    // locale.
    return pInfo->GetIDsOfNames(tabNoms, nNoms, tabIdentifiants);
}
