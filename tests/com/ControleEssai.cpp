// The test control: an in-process control with a window of its own, stock properties and an
// indexed one, type information, events and property notices through connection points, and a
// journal of every call its container makes. A test makes any of those calls fail or throw.
#include "FixturesCom.h"
#include "ModuleCom.h"

#include <platform/Memory.h>
#include <platform/Module.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

namespace
{
using namespace module_com;

// Identity of the type library that Initialise builds from gDescription; the class and the two
// dispatch interfaces take their ids from the shared headers.
constexpr GUID LIBID_ControleEssai = {
    0x6A1F3C10, 0x52B4, 0x4D0E, {0x9C, 0x21, 0x7E, 0x11, 0xA0, 0x00, 0x00, 0x04}};
// Window class name that EnregistreClasse registers once per process and that EntreeModule
// unregisters when the process detaches.
constexpr const char16_t* gszClasseFenetre = u"ControleEssaiFenetre";
// Number of slots in the indexed Element property; Index accepts 0 to 9, so index 10 or -1 gives
// DISP_E_BADINDEX.
constexpr UINT gnElements = 10;

// Module handle saved on DLL_PROCESS_ATTACH; used both to register the window class and to create
// each control window.
HINSTANCE ghInstance = nullptr;
// Set only once RegisterClassW has succeeded, so a failed registration is tried again at the next
// activation.
bool gbClasseEnregistree = false;
// Journal with one line per container call: the call name, then a space and its arguments when
// there are any. ControleEssaiReinitialise clears it and ControleEssaiJournal reads it.
std::u16string gsJournal;
// What Entree answers for one call name: it throws when bLeve is set, and otherwise returns hr.
struct stEchec
{
    HRESULT hr;
    bool bLeve;
};
// Keyed by the exact name each method passes to Entree, such as u"DoVerb"; a name with no entry
// answers S_OK.
std::map<std::u16string, stEchec> gEchecs;
// Misc status that each control copies when it is constructed, so setting it affects only controls
// created afterwards.
DWORD gnEtatDivers = 0;
class CControle;
// Most recently constructed control that is still alive; used when a test passes no object to the
// event and notification exports.
CControle* gpDernier = nullptr;

// Widens each char to one char16_t, which suits the ASCII argument text the methods build; "-5"
// becomes u"-5".
std::u16string Texte(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Writes the call to the journal; answers what a test asked the call to answer (S_OK: nothing).
HRESULT Entree(const char16_t* pszAppel, const std::string& sArguments = {})
{
    // The journal line is written before any configured failure is looked up, so a call made to
    // fail or throw still appears; DoVerb with verb -5 adds "DoVerb -5".
    gsJournal += pszAppel;
    if (!sArguments.empty())
        gsJournal += u" " + Texte(sArguments);
    gsJournal += u"\n";
    const auto it = gEchecs.find(pszAppel);
    if (it == gEchecs.end())
        return S_OK;
    // No method of the control catches this exception, so it reaches whoever called into the
    // control.
    if (it->second.bLeve)
        throw std::runtime_error("ControleEssai: exception on request");
    // Any stored code is returned, success codes included; callers go on only when the answer is
    // exactly S_OK, so a stored S_FALSE also skips the method's work.
    return it->second.hr;
}

// Formats a rectangle as "left top right bottom", so {0,0,100,50} gives "0 0 100 50", and a null
// pointer gives "null".
std::string Rect(const RECT* p)
{
    return p == nullptr ? "null"
                        : std::to_string(p->left) + " " + std::to_string(p->top) + " " +
                              std::to_string(p->right) + " " + std::to_string(p->bottom);
}

// The type library: the control's properties, its events, the class.
constexpr stDescriptionParametre gtabValeurBool[] = {{u"Valeur", VT_BOOL, PARAMFLAG_FIN}};
constexpr stDescriptionParametre gtabValeurTexte[] = {{u"Valeur", VT_BSTR, PARAMFLAG_FIN}};
constexpr stDescriptionParametre gtabValeurEntier[] = {{u"Valeur", VT_I4, PARAMFLAG_FIN}};
constexpr stDescriptionParametre gtabIndex[] = {{u"Index", VT_I4, PARAMFLAG_FIN}};
constexpr stDescriptionParametre gtabIndexValeur[] = {{u"Index", VT_I4, PARAMFLAG_FIN},
                                                      {u"Valeur", VT_VARIANT, PARAMFLAG_FIN}};
// Each property has a get entry and a put entry that share one DISPID; the Element get takes
// Index, and the Element put takes Index and then Valeur.
constexpr stDescriptionMembre gtabProprietes[] = {
    {DISPID_ENABLED, INVOKE_PROPERTYGET, u"Enabled", nullptr, 0, nullptr, 0, VT_BOOL},
    {DISPID_ENABLED, INVOKE_PROPERTYPUT, u"Enabled", nullptr, 0, gtabValeurBool, 1, VT_VOID},
    {DISPID_CAPTION, INVOKE_PROPERTYGET, u"Caption", nullptr, 0, nullptr, 0, VT_BSTR},
    {DISPID_CAPTION, INVOKE_PROPERTYPUT, u"Caption", nullptr, 0, gtabValeurTexte, 1, VT_VOID},
    {DISPID_TEXT, INVOKE_PROPERTYGET, u"Text", nullptr, 0, nullptr, 0, VT_BSTR},
    {DISPID_TEXT, INVOKE_PROPERTYPUT, u"Text", nullptr, 0, gtabValeurTexte, 1, VT_VOID},
    {DISPID_BORDERSTYLE, INVOKE_PROPERTYGET, u"BorderStyle", nullptr, 0, nullptr, 0, VT_I4},
    {DISPID_BORDERSTYLE, INVOKE_PROPERTYPUT, u"BorderStyle", nullptr, 0, gtabValeurEntier, 1,
     VT_VOID},
    {DISPID_ELEMENT_CONTROLE, INVOKE_PROPERTYGET, u"Element", nullptr, 0, gtabIndex, 1, VT_VARIANT},
    {DISPID_ELEMENT_CONTROLE, INVOKE_PROPERTYPUT, u"Element", nullptr, 0, gtabIndexValeur, 2,
     VT_VOID},
};
// Arguments of the Modification event; Annule is a by-reference in/out bool, so a sink can write
// its answer back into the caller's variant.
constexpr stDescriptionParametre gtabModification[] = {
    {u"Texte", VT_BSTR, PARAMFLAG_FIN},
    {u"Valeur", VT_I4, PARAMFLAG_FIN},
    {u"Annule", VT_BOOL | VT_BYREF, PARAMFLAG_FIN | PARAMFLAG_FOUT}};
// Event interface that Evenement fires through the first connection point set up in Initialise.
constexpr stDescriptionMembre gtabEvenements[] = {
    {DISPID_CLIC, INVOKE_FUNC, u"Clic", nullptr, 0, nullptr, 0, VT_VOID},
    {DISPID_MODIFICATION, INVOKE_FUNC, u"Modification", nullptr, 0, gtabModification, 3, VT_VOID},
};
// The coclass marks type 0 as its default interface and type 1 as its default source; the numbers
// are positions in gtabTypes.
constexpr stTypeImplemente gtabImplementes[] = {{0, IMPLTYPEFLAG_FDEFAULT},
                                                {1, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
// Order matters: the IDispatch methods ask the library for type 0 and expect ControleEssai there,
// and GetClassInfo asks for type 2, the coclass.
constexpr stDescriptionType gtabTypes[] = {
    {DIID_ControleEssai, TKIND_DISPATCH, u"ControleEssai", gtabProprietes,
     sizeof(gtabProprietes) / sizeof(gtabProprietes[0]), nullptr, 0},
    {DIID_EvenementsControleEssai, TKIND_DISPATCH, u"EvenementsControleEssai", gtabEvenements, 2,
     nullptr, 0},
    {CLSID_ControleEssai, TKIND_COCLASS, u"ControleEssaiClasse", nullptr, 0, gtabImplementes, 2},
};
constexpr stDescriptionTypeLib gDescription = {LIBID_ControleEssai, u"ControleEssaiLib", gtabTypes,
                                               3};

// Declared ahead so that EnregistreClasse, inside the class, can take its address.
LRESULT ProcedureFenetre(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam);

class CControle final : public IOleObject,
                        public IOleInPlaceObject,
                        public IViewObject,
                        public IDispatch,
                        public IPersistStreamInit,
                        public IProvideClassInfo
{
public:
    // Raises the live object count that the destructor lowers, makes this the target for
    // null-object test calls, and sets every Element slot to VT_EMPTY so that VariantCopy and
    // VariantClear can work on it later.
    CControle()
    {
        ++gnObjets;
        gpDernier = this;
        for (VARIANT& v : m_tabElements)
        {
            VariantInit(&v);
        }
    }
    CControle(const CControle&) = delete;
    CControle& operator=(const CControle&) = delete;

    // Must succeed before the dispatch, class info or connection point methods are used, because
    // the constructor leaves the library and the points null. On failure it returns at once and
    // leaves cleanup to the destructor; the caption is set only on success.
    HRESULT Initialise()
    {
        HRESULT hr = PlatformCreeTypeLib(&gDescription, 0, &m_pBibliotheque);
        if (FAILED(hr))
            return hr;
        // Events come first and property notices second; Notification looks up the second point by
        // IID_IPropertyNotifySink.
        const IID tabPoints[] = {DIID_EvenementsControleEssai, IID_IPropertyNotifySink};
        // The IOleObject base is passed because QueryInterface hands that same pointer out for
        // IID_IUnknown, which is the object's identity.
        hr = PlatformCreePointsConnexion(static_cast<IOleObject*>(this), tabPoints, 2, &m_pPoints);
        if (FAILED(hr))
            return hr;
        m_sCaption = u"Essai";
        return S_OK;
    }

    // IUnknown
    HRESULT QueryInterface(REFIID iid, void** ppObjet) override
    {
        if (ppObjet == nullptr)
            return E_POINTER;
        *ppObjet = nullptr;
        // IID_IUnknown maps to the IOleObject base, and pControle depends on that cast to recover
        // the class from an interface.
        if (iid == IID_IUnknown || iid == IID_IOleObject)
            *ppObjet = static_cast<IOleObject*>(this);
        else if (iid == IID_IOleInPlaceObject || iid == IID_IOleWindow)
            *ppObjet = static_cast<IOleInPlaceObject*>(this);
        else if (iid == IID_IViewObject)
            *ppObjet = static_cast<IViewObject*>(this);
        else if (iid == IID_IDispatch || iid == DIID_ControleEssai)
            *ppObjet = static_cast<IDispatch*>(this);
        else if (iid == IID_IPersistStreamInit || iid == IID_IPersist)
            *ppObjet = static_cast<IPersistStreamInit*>(this);
        else if (iid == IID_IProvideClassInfo)
            *ppObjet = static_cast<IProvideClassInfo*>(this);
        else if (iid == IID_IConnectionPointContainer)
            return m_pPoints->QueryInterface(iid, ppObjet);
        else
            return E_NOINTERFACE;
        // Only interfaces the class implements itself are counted here; the connection point
        // branch has already returned with the reference taken by m_pPoints.
        AddRef();
        return S_OK;
    }
    // The counter starts at 1, so the creator holds the first reference without calling AddRef.
    ULONG AddRef() override { return ++m_nReferences; }
    ULONG Release() override
    {
        // The decremented value is kept in a local, so the return after delete does not read the
        // freed object.
        const ULONG n = --m_nReferences;
        if (n == 0)
            delete this;
        return n;
    }

    // IOleObject
    HRESULT SetClientSite(IOleClientSite* pSite) override
    {
        // The argument is "null" only for a null site; otherwise the journal line is just
        // "SetClientSite".
        if (const HRESULT hr = Entree(u"SetClientSite", pSite == nullptr ? "null" : ""); hr != S_OK)
            return hr;
        // The new site is AddRef'd before the old one is released, so setting the same site again
        // never drops its count to zero.
        if (pSite != nullptr)
            pSite->AddRef();
        if (m_pSite != nullptr)
            m_pSite->Release();
        m_pSite = pSite;
        return S_OK;
    }
    HRESULT GetClientSite(IOleClientSite** ppSite) override
    {
        // Neither journaled nor open to configured failures; it hands out an extra reference to
        // the stored site, or null.
        if (ppSite == nullptr)
            return E_POINTER;
        *ppSite = m_pSite;
        if (m_pSite != nullptr)
            m_pSite->AddRef();
        return S_OK;
    }
    // Journals the call and returns the configured answer; the names themselves are ignored.
    HRESULT SetHostNames(LPCWSTR, LPCWSTR) override { return Entree(u"SetHostNames"); }
    HRESULT Close(DWORD nOption) override
    {
        // The option appears in the journal, such as "Close 0"; the window and the in-place site
        // are torn down, but the client site stays.
        if (const HRESULT hr = Entree(u"Close", std::to_string(nOption)); hr != S_OK)
            return hr;
        Desactive();
        return S_OK;
    }
    HRESULT SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT GetMoniker(DWORD, DWORD, IMoniker** ppMoniker) override
    {
        // The out pointer is cleared before E_NOTIMPL, so the caller never reads an unset value;
        // the other unimplemented getters do the same.
        if (ppMoniker != nullptr)
            *ppMoniker = nullptr;
        return E_NOTIMPL;
    }
    HRESULT InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT GetClipboardData(DWORD, IDataObject** ppDonnees) override
    {
        if (ppDonnees != nullptr)
            *ppDonnees = nullptr;
        return E_NOTIMPL;
    }
    HRESULT DoVerb(LONG nVerbe, MSG*, IOleClientSite* pSite, LONG, HWND hParent,
                   const RECT* pRect) override
    {
        if (const HRESULT hr = Entree(u"DoVerb", std::to_string(nVerbe)); hr != S_OK)
            return hr;
        switch (nVerbe)
        {
        // Hiding keeps the window and the in-place site, so a later show verb only calls
        // ShowWindow again, because Active returns early while a window exists.
        case OLEIVERB_HIDE:
            if (m_hFenetre != nullptr)
                ShowWindow(m_hFenetre, SW_HIDE);
            return S_OK;
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        case OLEIVERB_UIACTIVATE:
        case OLEIVERB_INPLACEACTIVATE:
            // A site passed with the verb is used before the stored one, and only
            // OLEIVERB_UIACTIVATE makes Active call OnUIActivate.
            return Active(pSite != nullptr ? pSite : m_pSite, hParent, pRect,
                          nVerbe == OLEIVERB_UIACTIVATE);
        default:
            // Any other verb, including the properties verb and positive verbs, is journaled and
            // then refused.
            return E_NOTIMPL;
        }
    }
    HRESULT EnumVerbs(IEnumOLEVERB** ppEnum) override
    {
        if (ppEnum != nullptr)
            *ppEnum = nullptr;
        return E_NOTIMPL;
    }
    // Update and IsUpToDate always succeed and are not journaled.
    HRESULT Update() override { return S_OK; }
    HRESULT IsUpToDate() override { return S_OK; }
    HRESULT GetUserClassID(CLSID* pClsid) override { return GetClassID(pClsid); }
    HRESULT GetUserType(DWORD, LPWSTR* ppszType) override
    {
        if (ppszType != nullptr)
            *ppszType = nullptr;
        return E_NOTIMPL;
    }
    HRESULT SetExtent(DWORD nAspect, SIZEL* pTaille) override
    {
        // A null size is refused before journaling, so it leaves no journal line; a wrong aspect
        // is journaled, as in "SetExtent 200 100", and then refused without storing.
        if (pTaille == nullptr)
            return E_INVALIDARG;
        if (const HRESULT hr = Entree(u"SetExtent", std::to_string(pTaille->cx) + " " +
                                                        std::to_string(pTaille->cy));
            hr != S_OK)
            return hr;
        if (nAspect != DVASPECT_CONTENT)
            return E_INVALIDARG;
        // The stored extent starts at 100 by 50 and is what GetExtent returns.
        m_Etendue = *pTaille;
        return S_OK;
    }
    HRESULT GetExtent(DWORD nAspect, SIZEL* pTaille) override
    {
        // Same order as SetExtent: the null check comes first, then the journal and the configured
        // answer, then the aspect check.
        if (pTaille == nullptr)
            return E_INVALIDARG;
        if (const HRESULT hr = Entree(u"GetExtent"); hr != S_OK)
            return hr;
        if (nAspect != DVASPECT_CONTENT)
            return E_INVALIDARG;
        *pTaille = m_Etendue;
        return S_OK;
    }
    HRESULT Advise(IAdviseSink* pPuits, DWORD* pnConnexion) override
    {
        // The control has one advise slot, shared with IViewObject::SetAdvise; a second Advise
        // replaces the first sink, and the connection number is always 1.
        if (pPuits == nullptr || pnConnexion == nullptr)
            return E_INVALIDARG;
        if (const HRESULT hr = Entree(u"Advise"); hr != S_OK)
            return hr;
        RemplaceAvis(pPuits);
        *pnConnexion = 1;
        return S_OK;
    }
    HRESULT Unadvise(DWORD nConnexion) override
    {
        if (const HRESULT hr = Entree(u"Unadvise"); hr != S_OK)
            return hr;
        // Checked after journaling: any number other than 1, or an empty slot, gives E_INVALIDARG.
        if (nConnexion != 1 || m_pAvis == nullptr)
            return E_INVALIDARG;
        RemplaceAvis(nullptr);
        return S_OK;
    }
    HRESULT EnumAdvise(IEnumSTATDATA** ppEnum) override
    {
        if (ppEnum != nullptr)
            *ppEnum = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetMiscStatus(DWORD nAspect, DWORD* pnEtat) override
    {
        if (pnEtat == nullptr)
            return E_POINTER;
        if (const HRESULT hr = Entree(u"GetMiscStatus", std::to_string(nAspect)); hr != S_OK)
            return hr;
        *pnEtat = m_nEtatDivers;
        return S_OK;
    }
    HRESULT SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceObject
    HRESULT GetWindow(HWND* phFenetre) override
    {
        if (phFenetre == nullptr)
            return E_POINTER;
        if (const HRESULT hr = Entree(u"GetWindow"); hr != S_OK)
            return hr;
        *phFenetre = m_hFenetre;
        return m_hFenetre == nullptr ? E_FAIL : S_OK;
    }
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT InPlaceDeactivate() override
    {
        if (const HRESULT hr = Entree(u"InPlaceDeactivate"); hr != S_OK)
            return hr;
        // Destroys the window and notifies and releases the in-place site; a second call finds
        // nothing to undo.
        Desactive();
        return S_OK;
    }
    // Journals the call only; the control keeps no separate UI-active state to undo.
    HRESULT UIDeactivate() override { return Entree(u"UIDeactivate"); }
    HRESULT SetObjectRects(const RECT* pPosition, const RECT* pDecoupe) override
    {
        if (pPosition == nullptr)
            return E_INVALIDARG;
        // The clip rectangle is only journaled, as in "SetObjectRects 0 0 100 50 / null".
        if (const HRESULT hr = Entree(u"SetObjectRects", Rect(pPosition) + " / " + Rect(pDecoupe));
            hr != S_OK)
            return hr;
        m_Position = *pPosition;
        // Right and bottom are turned into a size, so {10,20,110,70} puts the window at (10,20)
        // with a size of 100 by 50.
        if (m_hFenetre != nullptr)
            SetWindowPos(m_hFenetre, nullptr, pPosition->left, pPosition->top,
                         pPosition->right - pPosition->left, pPosition->bottom - pPosition->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        return S_OK;
    }
    HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }

    // IViewObject
    HRESULT Draw(DWORD nAspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hContexte,
                 const RECTL* pLimites, const RECTL*, BOOL (*)(ULONG_PTR), ULONG_PTR) override
    {
        // Bounds are required; they are converted from RECTL to RECT for the journal and for
        // drawing on hContexte, and the first HDC argument is ignored.
        if (pLimites == nullptr)
            return E_INVALIDARG;
        const RECT rect{pLimites->left, pLimites->top, pLimites->right, pLimites->bottom};
        if (const HRESULT hr = Entree(u"Draw", Rect(&rect)); hr != S_OK)
            return hr;
        if (nAspect != DVASPECT_CONTENT)
            return E_INVALIDARG;
        Dessine(hContexte, rect);
        return S_OK;
    }
    HRESULT GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** ppCouleurs) override
    {
        if (ppCouleurs != nullptr)
            *ppCouleurs = nullptr;
        // S_FALSE with a null palette tells the caller the control has no color set.
        return S_FALSE;
    }
    HRESULT Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT Unfreeze(DWORD) override { return E_NOTIMPL; }
    HRESULT SetAdvise(DWORD, DWORD, IAdviseSink* pPuits) override
    {
        // Shares the single advise slot with Advise, so either call replaces the other's sink, and
        // a null sink empties the slot; aspect and flags are ignored.
        if (const HRESULT hr = Entree(u"SetAdvise"); hr != S_OK)
            return hr;
        RemplaceAvis(pPuits);
        return S_OK;
    }
    HRESULT GetAdvise(DWORD*, DWORD*, IAdviseSink** ppPuits) override
    {
        // Only the sink is returned, with an added reference; the aspect and flag outputs are left
        // as the caller passed them.
        if (ppPuits != nullptr)
        {
            *ppPuits = m_pAvis;
            if (m_pAvis != nullptr)
                m_pAvis->AddRef();
        }
        return S_OK;
    }

    // IDispatch
    HRESULT GetTypeInfoCount(UINT* pnNombre) override
    {
        if (pnNombre == nullptr)
            return E_INVALIDARG;
        *pnNombre = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT nIndex, LCID, ITypeInfo** ppInfo) override
    {
        if (ppInfo == nullptr)
            return E_INVALIDARG;
        *ppInfo = nullptr;
        // Index 0 maps to type 0 of the library, ControleEssai; any other index is refused.
        return nIndex != 0 ? DISP_E_BADINDEX : m_pBibliotheque->GetTypeInfo(0, ppInfo);
    }
    HRESULT GetIDsOfNames(REFIID, LPWSTR* tabNoms, UINT nNoms, LCID,
                          DISPID* tabIdentifiants) override
    {
        std::string sNom;
        // Only the first name is journaled, and each non-ASCII character becomes '?'; a null or
        // empty array gives an empty name.
        for (const char16_t* p =
                 nNoms > 0 && tabNoms != nullptr && tabNoms[0] != nullptr ? tabNoms[0] : u"";
             *p != 0; ++p)
            sNom += static_cast<char>(*p < 0x80 ? *p : '?');
        if (const HRESULT hr = Entree(u"GetIDsOfNames", sNom); hr != S_OK)
            return hr;
        ITypeInfo* pInfo = nullptr;
        HRESULT hr = m_pBibliotheque->GetTypeInfo(0, &pInfo);
        if (FAILED(hr))
            return hr;
        // Names are resolved against the ControleEssai type alone, so the event names and the
        // coclass name are not found here.
        hr = DispGetIDsOfNames(pInfo, tabNoms, nNoms, tabIdentifiants);
        pInfo->Release();
        return hr;
    }
    HRESULT Invoke(DISPID nIdentifiant, REFIID iid, LCID, WORD nDrapeaux, DISPPARAMS* pParametres,
                   VARIANT* pResultat, EXCEPINFO*, UINT* pnArgumentErreur) override
    {
        // The journal holds the numbers, so a get of Caption gives "Invoke -518 2"
        // (DISPID_CAPTION, DISPATCH_PROPERTYGET).
        if (const HRESULT hr =
                Entree(u"Invoke", std::to_string(nIdentifiant) + " " + std::to_string(nDrapeaux));
            hr != S_OK)
            return hr;
        if (!(iid == IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        if (pParametres == nullptr || (pParametres->cArgs > 0 && pParametres->rgvarg == nullptr))
            return E_INVALIDARG;
        // Put flags are tested first, so a call that combines a put with a get is handled as a
        // put; a plain method call finds no member because the interface has only properties.
        if (nDrapeaux & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
            return Affecte(nIdentifiant, *pParametres, pnArgumentErreur);
        if (nDrapeaux & DISPATCH_PROPERTYGET)
            return Lit(nIdentifiant, *pParametres, pResultat, pnArgumentErreur);
        return DISP_E_MEMBERNOTFOUND;
    }

    // IPersist, IPersistStreamInit: the caption, as a 32-bit length in characters and its text.
    HRESULT GetClassID(CLSID* pClsid) override
    {
        if (pClsid == nullptr)
            return E_POINTER;
        *pClsid = CLSID_ControleEssai;
        return S_OK;
    }
    // Always S_FALSE: nothing marks the control as changed since its last save.
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(IStream* pFlux) override
    {
        // The journal and the configured answer come before the null check, so a null stream still
        // leaves a "Load" line.
        if (const HRESULT hr = Entree(u"Load"); hr != S_OK)
            return hr;
        if (pFlux == nullptr)
            return E_POINTER;
        uint32_t nLongueur = 0;
        ULONG nLus = 0;
        // The length is capped at 4096 characters, which bounds the string below, and a short read
        // of the 4-byte count fails the load.
        if (FAILED(pFlux->Read(&nLongueur, sizeof(nLongueur), &nLus)) ||
            nLus != sizeof(nLongueur) || nLongueur > 4096)
            return E_FAIL;
        std::u16string sTexte(nLongueur, u'\0');
        // The byte count is at most 8192 here, so nLongueur * 2 cannot overflow.
        if (FAILED(pFlux->Read(sTexte.data(), nLongueur * 2, &nLus)) || nLus != nLongueur * 2)
            return E_FAIL;
        // The caption changes only after a full read, and no redraw is asked for, so an open
        // window shows the old text until its next paint.
        m_sCaption = sTexte;
        return S_OK;
    }
    HRESULT Save(IStream* pFlux, BOOL) override
    {
        if (const HRESULT hr = Entree(u"Save"); hr != S_OK)
            return hr;
        if (pFlux == nullptr)
            return E_POINTER;
        // Mirrors Load: a 4-byte character count and then UTF-16 units, so "Essai" writes 5 and
        // then 10 bytes; the clear-dirty flag is ignored.
        const auto nLongueur = static_cast<uint32_t>(m_sCaption.size());
        HRESULT hr = pFlux->Write(&nLongueur, sizeof(nLongueur), nullptr);
        if (SUCCEEDED(hr))
            hr = pFlux->Write(m_sCaption.data(), nLongueur * 2, nullptr);
        return hr;
    }
    HRESULT GetSizeMax(ULARGE_INTEGER* pnTaille) override
    {
        if (pnTaille == nullptr)
            return E_POINTER;
        // Count prefix plus two bytes per character, so the caption "Essai" gives 4 + 10 = 14.
        pnTaille->QuadPart = 4 + 2 * m_sCaption.size();
        return S_OK;
    }
    // Journals only; the caption stays "Essai", as Initialise set it.
    HRESULT InitNew() override { return Entree(u"InitNew"); }

    // IProvideClassInfo
    HRESULT GetClassInfo(ITypeInfo** ppInfo) override
    {
        if (ppInfo == nullptr)
            return E_POINTER;
        *ppInfo = nullptr;
        if (const HRESULT hr = Entree(u"GetClassInfo"); hr != S_OK)
            return hr;
        // Index 2 is the coclass in gtabTypes.
        return m_pBibliotheque->GetTypeInfo(2, ppInfo);
    }

    // What the test asks of the control.
    HRESULT Evenement(DISPID nIdentifiant, UINT nArgs, VARIANT* tabArgs, VARIANT* pResultat)
    {
        // The arguments go out unchanged with no named arguments, so tabArgs must already be in
        // IDispatch order, with the last argument first.
        DISPPARAMS parametres{tabArgs, nullptr, nArgs, 0};
        return Declenche(m_pPoints, DIID_EvenementsControleEssai, nIdentifiant, parametres,
                         pResultat);
    }
    HRESULT Notification(DISPID nIdentifiant)
    {
        // At most 16 sinks are collected; each is called and then released, and the result is the
        // last sink's answer, or S_FALSE when none is connected.
        IUnknown* tabPuits[16] = {};
        const UINT n = PlatformPuitsConnectes(m_pPoints, IID_IPropertyNotifySink, tabPuits, 16);
        HRESULT hr = S_FALSE;
        for (UINT i = 0; i < n && i < 16; ++i)
        {
            hr = static_cast<IPropertyNotifySink*>(tabPuits[i])->OnChanged(nIdentifiant);
            tabPuits[i]->Release();
        }
        return hr;
    }
    void Peint(HWND hFenetre)
    {
        // Paints the whole client area with the same drawing that IViewObject::Draw uses.
        PAINTSTRUCT peinture;
        HDC hContexte = BeginPaint(hFenetre, &peinture);
        RECT rect{};
        GetClientRect(hFenetre, &rect);
        Dessine(hContexte, rect);
        EndPaint(hFenetre, &peinture);
    }
    // Reached from WM_DESTROY when the window is destroyed by anything other than Desactive, such
    // as the parent's destruction, so no stale handle stays behind.
    void FenetreDetruite() { m_hFenetre = nullptr; }

private:
    // Private, so deletion goes only through Release. The window and in-place site are torn down
    // before the client site is released, and gpDernier is cleared only when it still points here,
    // so the death of an older control leaves a newer one reachable.
    ~CControle()
    {
        Desactive();
        RemplaceAvis(nullptr);
        if (m_pSite != nullptr)
            m_pSite->Release();
        if (m_pPoints != nullptr)
            PlatformDetruitPointsConnexion(m_pPoints);
        if (m_pBibliotheque != nullptr)
            m_pBibliotheque->Release();
        for (VARIANT& v : m_tabElements)
        {
            VariantClear(&v);
        }
        if (gpDernier == this)
            gpDernier = nullptr;
        --gnObjets;
    }

    // The same AddRef-before-Release order as SetClientSite keeps a sink that is set twice alive.
    void RemplaceAvis(IAdviseSink* pPuits)
    {
        if (pPuits != nullptr)
            pPuits->AddRef();
        if (m_pAvis != nullptr)
            m_pAvis->Release();
        m_pAvis = pPuits;
    }

    // Runs the in-place handshake with the site, creates the child window and stores the in-place
    // site; bInterface adds UI activation.
    HRESULT Active(IOleClientSite* pSite, HWND hParent, const RECT* pRect, bool bInterface)
    {
        // An existing window is only shown again; the site handshake and any UI activation are not
        // repeated.
        if (m_hFenetre != nullptr)
        {
            ShowWindow(m_hFenetre, SW_SHOW);
            return S_OK;
        }
        if (pSite == nullptr)
            return E_UNEXPECTED;
        IOleInPlaceSite* pSiteEnPlace = nullptr;
        if (FAILED(pSite->QueryInterface(IID_IOleInPlaceSite,
                                         reinterpret_cast<void**>(&pSiteEnPlace))))
            return E_NOINTERFACE;
        // Only an exact S_OK allows activation; S_FALSE from the site is treated as a refusal.
        if (pSiteEnPlace->CanInPlaceActivate() != S_OK)
        {
            pSiteEnPlace->Release();
            return E_FAIL;
        }
        pSiteEnPlace->OnInPlaceActivate();
        IOleInPlaceFrame* pCadre = nullptr;
        IOleInPlaceUIWindow* pDocument = nullptr;
        RECT position{};
        RECT decoupe{};
        OLEINPLACEFRAMEINFO infos{sizeof(OLEINPLACEFRAMEINFO), FALSE, nullptr, nullptr, 0};
        // Frame and document windows are released at once; only the position from the window
        // context is kept, and a rectangle passed by the caller replaces it.
        if (SUCCEEDED(
                pSiteEnPlace->GetWindowContext(&pCadre, &pDocument, &position, &decoupe, &infos)))
        {
            if (pCadre != nullptr)
                pCadre->Release();
            if (pDocument != nullptr)
                pDocument->Release();
        }
        if (pRect != nullptr)
            position = *pRect;
        // Without a parent from the caller, the site's own window becomes the parent.
        if (hParent == nullptr)
            pSiteEnPlace->GetWindow(&hParent);
        m_Position = position;
        if (!EnregistreClasse())
        {
            pSiteEnPlace->Release();
            return E_OUTOFMEMORY;
        }
        // Passing this as the creation parameter lets WM_CREATE attach the control to the window;
        // a control whose Enabled is false starts disabled, and {0,0,100,50} gives a 100 by 50
        // window.
        m_hFenetre =
            CreateWindowExW(0, gszClasseFenetre, m_sCaption.c_str(),
                            WS_CHILD | WS_VISIBLE | (m_bActif ? 0 : WS_DISABLED), position.left,
                            position.top, position.right - position.left,
                            position.bottom - position.top, hParent, nullptr, ghInstance, this);
        if (m_hFenetre == nullptr)
        {
            // The site hears that activation ended, because OnInPlaceActivate has already been
            // sent.
            pSiteEnPlace->OnInPlaceDeactivate();
            pSiteEnPlace->Release();
            return E_FAIL;
        }
        // The reference from QueryInterface is kept here until Desactive releases it.
        m_pSiteEnPlace = pSiteEnPlace;
        if (bInterface)
            m_pSiteEnPlace->OnUIActivate();
        pSite->ShowObject();
        return S_OK;
    }

    void Desactive()
    {
        // The member and the window's user data are cleared before DestroyWindow, so WM_DESTROY
        // and any later messages no longer reach this control.
        if (m_hFenetre != nullptr)
        {
            HWND hFenetre = m_hFenetre;
            m_hFenetre = nullptr;
            SetWindowLongPtrW(hFenetre, GWLP_USERDATA, 0);
            DestroyWindow(hFenetre);
        }
        if (m_pSiteEnPlace != nullptr)
        {
            // The member is cleared before the site is called, so a reentrant Desactive from
            // OnInPlaceDeactivate finds nothing and cannot release twice.
            IOleInPlaceSite* pSite = m_pSiteEnPlace;
            m_pSiteEnPlace = nullptr;
            pSite->OnInPlaceDeactivate();
            pSite->Release();
        }
    }

    static bool EnregistreClasse()
    {
        // Registration happens once per process; EntreeModule clears the flag on detach.
        if (gbClasseEnregistree)
            return true;
        WNDCLASSW classe{};
        classe.lpfnWndProc = ProcedureFenetre;
        classe.hInstance = ghInstance;
        classe.lpszClassName = gszClasseFenetre;
        gbClasseEnregistree = RegisterClassW(&classe) != 0;
        return gbClasseEnregistree;
    }

    void Dessine(HDC hContexte, const RECT& rect)
    {
        // Fills white, draws the caption centred on one line, and adds a frame when BorderStyle is
        // 1; the frame uses right - 1 and bottom - 1 so it stays inside the rectangle, and it
        // repeats the first point to close.
        PatBlt(hContexte, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               WHITENESS);
        RECT texte = rect;
        SetBkMode(hContexte, TRANSPARENT);
        DrawTextW(hContexte, m_sCaption.c_str(), -1, &texte, DT_CENTER | DT_SINGLELINE);
        if (m_nBordure != 0)
        {
            const POINT tabPoints[] = {{rect.left, rect.top},
                                       {rect.right - 1, rect.top},
                                       {rect.right - 1, rect.bottom - 1},
                                       {rect.left, rect.bottom - 1},
                                       {rect.left, rect.top}};
            Polyline(hContexte, tabPoints, 5);
        }
    }

    void Redessine()
    {
        // Without a window nothing happens; otherwise the whole client area is queued for repaint
        // with erasing.
        if (m_hFenetre != nullptr)
            InvalidateRect(m_hFenetre, nullptr, TRUE);
    }

    // Converts argument nPosition to vt into v, which the caller must clear when it holds a BSTR.
    // Positions count from the last argument, and on failure the position goes to
    // pnArgumentErreur.
    static HRESULT Nombre(DISPPARAMS& parametres, UINT nPosition, VARTYPE vt, VARIANT& v,
                          UINT* pnArgumentErreur)
    {
        VariantInit(&v);
        const HRESULT hr = VariantChangeType(&v, &parametres.rgvarg[nPosition], 0, vt);
        if (FAILED(hr) && pnArgumentErreur != nullptr)
            *pnArgumentErreur = nPosition;
        return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
    }

    HRESULT Index(DISPPARAMS& parametres, UINT nPosition, UINT& nIndex, UINT* pnArgumentErreur)
    {
        VARIANT v;
        if (FAILED(Nombre(parametres, nPosition, VT_I4, v, pnArgumentErreur)))
            return DISP_E_TYPEMISMATCH;
        // The converted value must fall in 0 to gnElements - 1, so a string "3" becomes 3, and -1
        // or 10 gives DISP_E_BADINDEX.
        if (v.lVal < 0 || static_cast<UINT>(v.lVal) >= gnElements)
            return DISP_E_BADINDEX;
        nIndex = static_cast<UINT>(v.lVal);
        return S_OK;
    }

    HRESULT Lit(DISPID nIdentifiant, DISPPARAMS& parametres, VARIANT* pResultat,
                UINT* pnArgumentErreur)
    {
        // The member is checked before the argument count, so an unknown DISPID gives
        // DISP_E_MEMBERNOTFOUND whatever the count; only Element takes an argument, its index.
        const UINT nAttendus = nIdentifiant == DISPID_ELEMENT_CONTROLE ? 1 : 0;
        if (nIdentifiant != DISPID_ENABLED && nIdentifiant != DISPID_CAPTION &&
            nIdentifiant != DISPID_TEXT && nIdentifiant != DISPID_BORDERSTYLE &&
            nIdentifiant != DISPID_ELEMENT_CONTROLE)
            return DISP_E_MEMBERNOTFOUND;
        if (parametres.cArgs != nAttendus)
            return DISP_E_BADPARAMCOUNT;
        VARIANT v;
        VariantInit(&v);
        switch (nIdentifiant)
        {
        case DISPID_ENABLED:
            v.vt = VT_BOOL;
            v.boolVal = m_bActif ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case DISPID_CAPTION:
        case DISPID_TEXT:
        {
            const std::u16string& s = nIdentifiant == DISPID_CAPTION ? m_sCaption : m_sTexte;
            v.vt = VT_BSTR;
            // The explicit length keeps any embedded null characters in the copy.
            v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
            if (v.bstrVal == nullptr)
                return E_OUTOFMEMORY;
            break;
        }
        case DISPID_BORDERSTYLE:
            v.vt = VT_I4;
            v.lVal = m_nBordure;
            break;
        default:
        {
            UINT nIndex = 0;
            if (const HRESULT hr = Index(parametres, 0, nIndex, pnArgumentErreur); FAILED(hr))
                return hr;
            // VariantCopy makes a deep copy, so the caller owns the result and the slot keeps its
            // own value.
            if (const HRESULT hr = VariantCopy(&v, &m_tabElements[nIndex]); FAILED(hr))
                return hr;
        }
        }
        // With no result pointer the value is discarded, and VariantClear's answer is returned.
        if (pResultat == nullptr)
            return VariantClear(&v);
        // The caller's earlier contents are freed before being overwritten.
        VariantClear(pResultat);
        *pResultat = v;
        return S_OK;
    }

    HRESULT Affecte(DISPID nIdentifiant, DISPPARAMS& parametres, UINT* pnArgumentErreur)
    {
        const UINT nAttendus = nIdentifiant == DISPID_ELEMENT_CONTROLE ? 2 : 1;
        // Exactly one named argument, DISPID_PROPERTYPUT, is required, and this is checked before
        // the count; the new value is then always at rgvarg[0].
        if (parametres.cNamedArgs != 1 || parametres.rgdispidNamedArgs == nullptr ||
            parametres.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTOPTIONAL;
        if (parametres.cArgs != nAttendus)
            return DISP_E_BADPARAMCOUNT;
        VARIANT v;
        switch (nIdentifiant)
        {
        case DISPID_ENABLED:
            if (FAILED(Nombre(parametres, 0, VT_BOOL, v, pnArgumentErreur)))
                return DISP_E_TYPEMISMATCH;
            // Any nonzero VARIANT_BOOL counts as true.
            m_bActif = v.boolVal != 0;
            if (m_hFenetre != nullptr)
                EnableWindow(m_hFenetre, m_bActif ? TRUE : FALSE);
            return S_OK;
        case DISPID_CAPTION:
        case DISPID_TEXT:
        {
            if (FAILED(Nombre(parametres, 0, VT_BSTR, v, pnArgumentErreur)))
                return DISP_E_TYPEMISMATCH;
            std::u16string& s = nIdentifiant == DISPID_CAPTION ? m_sCaption : m_sTexte;
            // A null BSTR becomes an empty string, which matches SysStringLen returning 0 for it.
            s.assign(v.bstrVal == nullptr ? u"" : v.bstrVal, SysStringLen(v.bstrVal));
            VariantClear(&v);
            Redessine();
            return S_OK;
        }
        case DISPID_BORDERSTYLE:
            if (FAILED(Nombre(parametres, 0, VT_I4, v, pnArgumentErreur)))
                return DISP_E_TYPEMISMATCH;
            // Only 0 and 1 are accepted; 2 gives E_INVALIDARG and leaves the border unchanged.
            if (v.lVal != 0 && v.lVal != 1)
                return E_INVALIDARG;
            m_nBordure = v.lVal;
            Redessine();
            return S_OK;
        case DISPID_ELEMENT_CONTROLE:
        {
            UINT nIndex = 0;
            // The index is at position 1 because the value sits at position 0.
            if (const HRESULT hr = Index(parametres, 1, nIndex, pnArgumentErreur); FAILED(hr))
                return hr;
            const VARIANT& valeur = parametres.rgvarg[0];
            // A by-reference variant is followed one level; other by-reference types are copied as
            // they are, and VariantCopy first frees the slot's old contents.
            const VARIANT* pValeur =
                valeur.vt == (VT_BYREF | VT_VARIANT) ? valeur.pvarVal : &valeur;
            return VariantCopy(&m_tabElements[nIndex], pValeur);
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

    // Atomic so that AddRef and Release stay consistent across threads; starts at 1 for the
    // creator's reference.
    std::atomic<ULONG> m_nReferences{1};
    ITypeLib* m_pBibliotheque = nullptr;
    // Owned; PlatformDetruitPointsConnexion destroys it in the destructor, not Release.
    IConnectionPointContainer* m_pPoints = nullptr;
    IOleClientSite* m_pSite = nullptr;
    // Set only while a window exists; holds the reference taken during activation.
    IOleInPlaceSite* m_pSiteEnPlace = nullptr;
    // The single advise sink shared by IOleObject::Advise and IViewObject::SetAdvise.
    IAdviseSink* m_pAvis = nullptr;
    HWND m_hFenetre = nullptr;
    RECT m_Position{};
    SIZEL m_Etendue{100, 50};
    // Copied from gnEtatDivers when the control is constructed.
    DWORD m_nEtatDivers = gnEtatDivers;
    // The Enabled property; it decides WS_DISABLED at creation and is applied to a live window
    // through EnableWindow.
    bool m_bActif = true;
    // The BorderStyle property, always 0 or 1 after Affecte.
    LONG m_nBordure = 0;
    std::u16string m_sCaption;
    std::u16string m_sTexte;
    // Element slots, VT_EMPTY until set through Invoke.
    VARIANT m_tabElements[gnElements];
};

LRESULT ProcedureFenetre(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    // WM_CREATE arrives inside CreateWindowExW, before m_hFenetre is assigned; messages before it
    // find empty user data and get default handling.
    if (nMessage == WM_CREATE)
    {
        const auto* pCreation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hFenetre, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(pCreation->lpCreateParams));
        return 0;
    }
    auto* pControle = reinterpret_cast<CControle*>(GetWindowLongPtrW(hFenetre, GWLP_USERDATA));
    if (nMessage == WM_PAINT && pControle != nullptr)
    {
        pControle->Peint(hFenetre);
        return 0;
    }
    // The control forgets its handle, and default processing still runs.
    if (nMessage == WM_DESTROY && pControle != nullptr)
        pControle->FenetreDetruite();
    return DefWindowProcW(hFenetre, nMessage, wParam, lParam);
}

CFabrique<CControle> gFabrique;

// A null object means the latest control. Otherwise the IOleObject pointer is cast back to the
// class, and the reference from QueryInterface is dropped at once, so the result stays valid only
// while the caller holds pObjet.
CControle* pControle(IUnknown* pObjet)
{
    if (pObjet == nullptr)
        return gpDernier;
    IOleObject* pOle = nullptr;
    if (FAILED(pObjet->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&pOle))))
        return nullptr;
    pOle->Release();
    return static_cast<CControle*>(pOle);
}

BOOL EntreeModule(HINSTANCE hModule, DWORD nRaison, LPVOID)
{
    // The handle is saved on attach; on detach the window class is unregistered only when
    // registration happened.
    if (nRaison == DLL_PROCESS_ATTACH)
        ghInstance = hModule;
    else if (nRaison == DLL_PROCESS_DETACH && gbClasseEnregistree)
    {
        UnregisterClassW(gszClasseFenetre, ghInstance);
        gbClasseEnregistree = false;
    }
    return TRUE;
}

struct stInitialisation
{
    // Hands EntreeModule to DeclareEntreeModule during static initialisation, before any export
    // can be called.
    stInitialisation() { DeclareEntreeModule(EntreeModule); }
} gInitialisation;
} // namespace

EXPORT_MODULE HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppObjet)
{
    // Serves only CLSID_ControleEssai through the single factory.
    return ObjetClasse(gFabrique, CLSID_ControleEssai, clsid, iid, ppObjet);
}

EXPORT_MODULE HRESULT DllCanUnloadNow()
{
    return PeutDecharger();
}

// Clears the journal and the failures and resets the misc status for new controls; live controls
// keep their copied status.
EXPORT_MODULE void ControleEssaiReinitialise()
{
    gsJournal.clear();
    gEchecs.clear();
    gnEtatDivers = 0;
}

EXPORT_MODULE int ControleEssaiJournal(char16_t* pszTexte, int nCapacite)
{
    // Copies at most nCapacite - 1 characters plus a terminator; a 30-character journal with
    // capacity 10 copies 9. The full length is always returned, so a null buffer asks for the
    // size.
    if (pszTexte != nullptr && nCapacite > 0)
    {
        const size_t n = std::min(gsJournal.size(), static_cast<size_t>(nCapacite - 1));
        gsJournal.copy(pszTexte, n);
        pszTexte[n] = 0;
    }
    return static_cast<int>(gsJournal.size());
}

EXPORT_MODULE void ControleEssaiEchec(const char16_t* pszAppel, HRESULT hr, BOOL bLeve)
{
    if (pszAppel == nullptr)
        return;
    // S_OK without throwing removes the entry; anything else replaces an earlier one, as (u"Draw",
    // E_FAIL, FALSE) makes every later Draw fail.
    if (hr == S_OK && !bLeve)
        gEchecs.erase(pszAppel);
    else
        gEchecs[pszAppel] = stEchec{hr, bLeve != 0};
}

EXPORT_MODULE void ControleEssaiEtatDivers(DWORD nEtat)
{
    // Applies only to controls constructed after this call.
    gnEtatDivers = nEtat;
}

EXPORT_MODULE HRESULT ControleEssaiEvenement(IUnknown* pObjet, DISPID nIdentifiant, UINT nArgs,
                                             VARIANT* tabArgs, VARIANT* pResultat)
{
    CControle* p = pControle(pObjet);
    // A null object picks the latest live control; an object that does not answer IOleObject gives
    // E_INVALIDARG.
    return p == nullptr ? E_INVALIDARG : p->Evenement(nIdentifiant, nArgs, tabArgs, pResultat);
}

EXPORT_MODULE HRESULT ControleEssaiNotification(IUnknown* pObjet, DISPID nIdentifiant)
{
    CControle* p = pControle(pObjet);
    // Same lookup as the event export; the answer is the last sink's reply.
    return p == nullptr ? E_INVALIDARG : p->Notification(nIdentifiant);
}

EXPORT_MODULE ULONG ControleEssaiObjets()
{
    // Count of live objects, raised in the constructor and lowered in the destructor.
    return static_cast<ULONG>(gnObjets.load());
}
