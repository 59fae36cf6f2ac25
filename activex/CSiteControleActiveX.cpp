// Control site: creation steps, the interfaces the control sees, and the handle's requests.
#include "CSiteControleActiveX.h"

#include "CCadreActiveX.h"
#include "CFluxMemoire.h"
#include "GlobalesOLE.h"
#include "ResolutionClasse.h"

#include <platform/Com.h>

#include <cstring>

namespace
{
constexpr DWORD STYLE_TABSTOP_GROUPE = 0x30000;
constexpr DWORD STYLE_BORDURE = 0x00800000;
constexpr int HORS_ECRAN = 32000;

VARIANT VariantBooleen(bool b)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

void DecaleRect(RECT& Rect, int n)
{
    Rect.left += n;
    Rect.top += n;
    Rect.right += n;
    Rect.bottom += n;
}
} // namespace

// The window class comes from the frame. No handle is bound yet; PrendFenetre binds it once the
// control has a window.
CSiteControleActiveX::CSiteControleActiveX(CCadreActiveX* pCadre, const char16_t* pszTitre)
    : CObjetFenetre(nullptr, pCadre->pszGetClasse(), pszTitre, 0), m_pCadre(pCadre)
{
}

// *phr is always set. *pnEtape names the failing step, and is 0 on success or when a step after
// the site failed. A failed site goes through Detruit, which releases whatever hrCree already
// acquired.
CSiteControleActiveX* CSiteControleActiveX::pCree(CCadreActiveX* pCadre,
                                                  const stCreationControle& Creation, int* pnEtape,
                                                  HRESULT* phr)
{
    *pnEtape = 0;
    auto* pSite = new CSiteControleActiveX(pCadre, Creation.pszTitre);
    if (pSite == nullptr)
    {
        *phr = E_OUTOFMEMORY;
        return nullptr;
    }
    *phr = pSite->hrCree(Creation, pnEtape);
    if (FAILED(*phr))
    {
        pSite->Detruit();
        return nullptr;
    }
    return pSite;
}

// Steps in order: the class id from its text, the initialisation data, the control from the
// in-process class factory, the client site and saved state, the style, the event connections, the
// size, the in-place object and activation, then the window binding and the title.
HRESULT CSiteControleActiveX::hrCree(const stCreationControle& Creation, int* pnEtape)
{
    CLSID clsid;
    if (FAILED(hrClasseDeTexte(Creation.pszClasse, &clsid)))
        return E_FAIL;
    m_DonneesInit.Lit(Creation.hDonneesInit);

    // A control that throws while it is made is a class that is not available.
    HRESULT hr;
    try
    {
        IClassFactory* pFabrique = nullptr;
        hr = CoGetClassObject(clsid, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, nullptr,
                              IID_IClassFactory, reinterpret_cast<void**>(&pFabrique));
        if (SUCCEEDED(hr))
        {
            hr = pFabrique->CreateInstance(nullptr, IID_IOleObject,
                                           reinterpret_cast<void**>(&m_pObjet));
            pFabrique->Release();
        }
    }
    catch (...)
    {
        hr = CLASS_E_CLASSNOTAVAILABLE;
    }
    if (FAILED(hr))
    {
        // Cleared so that Libere, reached through Detruit, finds no object to release.
        m_pObjet = nullptr;
        *pnEtape = ETAPE_CONTROLE;
        return hr;
    }

    *pnEtape = ETAPE_SITE;
    try
    {
        m_pObjet->GetMiscStatus(DVASPECT_CONTENT, &m_nEtatDivers);
        // With OLEMISC_SETCLIENTSITEFIRST the site is given before the state is loaded, otherwise
        // after it.
        const bool bSiteDAbord = (m_nEtatDivers & OLEMISC_SETCLIENTSITEFIRST) != 0;
        if (bSiteDAbord && FAILED(hr = m_pObjet->SetClientSite(this)))
            return hr;
        if (FAILED(hr = hrChargeEtat(Creation.pFluxEtat)))
            return hr;
        if (!bSiteDAbord && FAILED(hr = m_pObjet->SetClientSite(this)))
            return hr;
    }
    catch (...)
    {
        return E_FAIL;
    }

    *pnEtape = 0;
    m_nIdentifiant = Creation.nIdentifiant;
    m_Rect = Creation.Rect;
    // m_nStyle keeps only the bits of m_nMasqueStyle, with bit 1 added for a control that acts
    // like a button. The full requested style still drives Active; it loses WS_VISIBLE for a
    // control invisible at run time outside design mode.
    m_nMasqueStyle = STYLE_TABSTOP_GROUPE;
    if (m_nEtatDivers & OLEMISC_ACTSLIKEBUTTON)
        m_nMasqueStyle |= 1;
    DWORD nStyle = Creation.nStyle;
    if ((m_nEtatDivers & OLEMISC_INVISIBLEATRUNTIME) && !m_pCadre->bModeConception())
        nStyle &= ~static_cast<DWORD>(WS_VISIBLE);
    m_nStyle = nStyle & m_nMasqueStyle;

    // A control without events or connection points simply delivers none.
    if (bTrouveInterfaceEvenements())
        m_nCookieEvenements = nConnecte(m_IidEvenements, &m_PuitsEvenements);
    // The property notification sink is connected for every control, and its cookie is stored as
    // nConnecte gives it.
    m_nCookieNotification = nConnecte(IID_IPropertyNotifySink, &m_PuitsNotification);

    try
    {
        // The result is not checked: a control that refuses the extent keeps the requested
        // rectangle.
        bDimensionne();
        if (FAILED(m_pObjet->QueryInterface(IID_IOleInPlaceObject,
                                            reinterpret_cast<void**>(&m_pEnPlace))))
        {
            m_pEnPlace = nullptr;
            return E_NOINTERFACE;
        }
        Active(nStyle);
    }
    catch (...)
    {
        return E_FAIL;
    }
    // Taken after activation, when the in-place object can report its window.
    PrendFenetre();
    if (Creation.pszTitre != nullptr && Creation.pszTitre[0] != 0)
        SetTitre(Creation.pszTitre);
    // WS_DISABLED and the border bit of the request are passed on even though the mask can drop
    // them from m_nStyle. AppliqueStyle gives them to the control's stock properties or to the
    // window.
    AppliqueStyle(0, m_nStyle | (Creation.nStyle & (WS_DISABLED | STYLE_BORDURE)));
    return S_OK;
}

// A stream passed in takes precedence over the persistent block of the initialisation data. With
// neither, the control is not asked for IPersistStreamInit, so a control without it fails creation
// only when there is state to load.
HRESULT CSiteControleActiveX::hrChargeEtat(IStream* pFluxEtat)
{
    HLOCAL hEtat = m_DonneesInit.hGetPersistant(0);
    if (hEtat == nullptr && pFluxEtat == nullptr)
        return S_OK;
    IPersistStreamInit* pPersistance = nullptr;
    HRESULT hr =
        m_pObjet->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&pPersistance));
    if (FAILED(hr))
        return hr;
    if (pFluxEtat != nullptr)
        hr = pPersistance->Load(pFluxEtat);
    else
    {
        // The block stays the initialisation data's.
        IStream* pFlux = nullptr;
        hr = pCreeFluxMemoire(hEtat, FALSE, &pFlux);
        if (SUCCEEDED(hr))
        {
            hr = pPersistance->Load(pFlux);
            pFlux->Release();
        }
    }
    pPersistance->Release();
    return hr;
}

// The frame's window is the parent and m_Rect the position given to the control.
HRESULT CSiteControleActiveX::hrVerbe(LONG nVerbe)
{
    return m_pObjet->DoVerb(nVerbe, nullptr, static_cast<IOleClientSite*>(this), 0,
                            m_pCadre->hGetFenetre(), &m_Rect);
}

// For a hidden control, m_Rect is moved by -HORS_ECRAN while the verbs run and moved back after: a
// left edge of 100 is -31900 during activation and 100 again afterwards. The real rectangle
// reaches the in-place object only when both verbs succeeded.
void CSiteControleActiveX::Active(DWORD nStyle)
{
    if (nStyle & WS_VISIBLE)
    {
        hrVerbe(OLEIVERB_INPLACEACTIVATE);
        return;
    }
    // Activated out of sight, hidden, then put back where it belongs.
    DecaleRect(m_Rect, -HORS_ECRAN);
    const bool bActive = SUCCEEDED(hrVerbe(OLEIVERB_INPLACEACTIVATE));
    const bool bCache = bActive && SUCCEEDED(hrVerbe(OLEIVERB_HIDE));
    DecaleRect(m_Rect, HORS_ECRAN);
    if (bCache)
        m_pEnPlace->SetObjectRects(&m_Rect, &m_Rect);
}

// Nothing happens without an in-place object, when it reports no window, or when that window is
// already bound. Otherwise the handle is bound and tagged with the site, so the site can be found
// from the handle. ShowObject calls this again.
void CSiteControleActiveX::PrendFenetre()
{
    HWND hFenetre = nullptr;
    if (m_pEnPlace == nullptr || FAILED(m_pEnPlace->GetWindow(&hFenetre)) ||
        hFenetre == hGetFenetre())
        return;
    Lie(hFenetre);
    SetPropW(hFenetre, pszProprieteOCX(), static_cast<CObjetFenetre*>(this));
}

// The Caption stock property is tried first, and Text only when Caption is refused. The BSTR is
// freed once, after both tries.
void CSiteControleActiveX::SetTitre(const char16_t* pszTitre)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(pszTitre);
    if (!bPutStock(DISPID_CAPTION, v))
        bPutStock(DISPID_TEXT, v);
    VariantClear(&v);
}

// nRetire changes only m_nStyle; the window style only ever gains bits. Disabled and border go to
// stock properties first and reach the window style only when the control refuses them. Example:
// nAjoute = WS_DISABLED with Enabled accepted leaves nAjoute 0, so nApres equals nAvant and
// SetWindowLongW is skipped.
void CSiteControleActiveX::AppliqueStyle(DWORD nRetire, DWORD nAjoute)
{
    m_nStyle = ((m_nStyle & ~nRetire) | nAjoute) & m_nMasqueStyle;
    if (nAjoute & WS_DISABLED)
    {
        VARIANT v = VariantBooleen(false);
        if (bPutStock(DISPID_ENABLED, v))
            nAjoute &= ~static_cast<DWORD>(WS_DISABLED);
    }
    if (nAjoute & STYLE_BORDURE)
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I2;
        v.iVal = 1;
        if (bPutStock(DISPID_BORDERSTYLE, v))
            nAjoute &= ~STYLE_BORDURE;
    }
    const auto nAvant = static_cast<DWORD>(GetWindowLongW(hGetFenetre(), GWL_STYLE));
    const DWORD nApres = nAvant | nAjoute;
    if (nApres != nAvant)
        SetWindowLongW(hGetFenetre(), GWL_STYLE, static_cast<LONG>(nApres));
}

// The control's IDispatch is asked for on first use and kept in m_Automation. The result is null
// when there is no control or it has no IDispatch.
IDispatch* CSiteControleActiveX::pGetDispatch()
{
    if (m_Automation.pGetDispatch() == nullptr && m_pObjet != nullptr)
    {
        IDispatch* pDispatch = nullptr;
        if (SUCCEEDED(
                m_pObjet->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&pDispatch))))
            m_Automation.Attache(pDispatch, true);
    }
    return m_Automation.pGetDispatch();
}

// Puts one value, by DISPID, through the automation object; false when the control has no
// IDispatch.
bool CSiteControleActiveX::bPutStock(DISPID nIdentifiant, VARIANT& Valeur)
{
    return pGetDispatch() != nullptr && m_Automation.bAffecteProprieteId(nIdentifiant, &Valeur, 1);
}

// The control is offered the width and height of m_Rect, and the extent it reports back resizes
// m_Rect from its top-left corner. Asked for 200 by 50 and answering 200 by 40, the bottom moves
// up by 10. When only the read-back fails, the requested size stays.
bool CSiteControleActiveX::bDimensionne()
{
    SIZEL Taille = {m_Rect.right - m_Rect.left, m_Rect.bottom - m_Rect.top};
    if (FAILED(m_pObjet->SetExtent(DVASPECT_CONTENT, &Taille)))
        return false;
    if (SUCCEEDED(m_pObjet->GetExtent(DVASPECT_CONTENT, &Taille)))
    {
        m_Rect.right = m_Rect.left + Taille.cx;
        m_Rect.bottom = m_Rect.top + Taille.cy;
    }
    return true;
}

// A control that refuses the size leaves the previous rectangle in place and the in-place object
// untouched. Otherwise the new rectangle is both position and clip.
void CSiteControleActiveX::PlaceEtDimensionne(int x, int y, int cx, int cy)
{
    const RECT Avant = m_Rect;
    m_Rect = {x, y, x + cx, y + cy};
    if (!bDimensionne())
    {
        m_Rect = Avant;
        return;
    }
    if (m_pEnPlace != nullptr)
        m_pEnPlace->SetObjectRects(&m_Rect, &m_Rect);
}

// Enabling goes only through the Enabled stock property; TRUE when the control took it.
BOOL CSiteControleActiveX::bActive(BOOL bActif)
{
    VARIANT v = VariantBooleen(bActif != FALSE);
    return bPutStock(DISPID_ENABLED, v) ? TRUE : FALSE;
}

// Returns the visibility before the command. SW_HIDE hides, commands 1, 4 and 5 show, and any
// other command does nothing.
BOOL CSiteControleActiveX::bAffiche(int nCommande)
{
    const BOOL bVisible = IsWindowVisible(hGetFenetre());
    if (nCommande == SW_HIDE)
        hrVerbe(OLEIVERB_HIDE);
    else if (nCommande == 1 || nCommande == 4 || nCommande == 5)
        hrVerbe(OLEIVERB_SHOW);
    return bVisible;
}

// Moving and sizing go through the control; the window call always gets SWP_NOSIZE and SWP_NOMOVE,
// so only z-order and the other flags reach it. With SWP_NOMOVE alone, x and y come from m_Rect
// and only cx and cy change. Hiding runs before the move and showing after it.
BOOL CSiteControleActiveX::bSetPosition(HWND hApres, int x, int y, int cx, int cy, UINT nDrapeaux)
{
    if (nDrapeaux & SWP_HIDEWINDOW)
        bAffiche(SW_HIDE);
    if ((nDrapeaux & (SWP_NOSIZE | SWP_NOMOVE)) != (SWP_NOSIZE | SWP_NOMOVE))
    {
        if (nDrapeaux & SWP_NOMOVE)
        {
            x = m_Rect.left;
            y = m_Rect.top;
        }
        if (nDrapeaux & SWP_NOSIZE)
        {
            cx = m_Rect.right - m_Rect.left;
            cy = m_Rect.bottom - m_Rect.top;
        }
        PlaceEtDimensionne(x, y, cx, cy);
    }
    if (nDrapeaux & SWP_SHOWWINDOW)
        bAffiche(SW_SHOW);
    return SetWindowPos(hGetFenetre(), hApres, x, y, cx, cy,
                        (nDrapeaux & ~static_cast<UINT>(SWP_HIDEWINDOW | SWP_SHOWWINDOW)) |
                            SWP_NOSIZE | SWP_NOMOVE);
}

void CSiteControleActiveX::Deplace(int x, int y, int cx, int cy)
{
    PlaceEtDimensionne(x, y, cx, cy);
}

BOOL CSiteControleActiveX::bDessine(HDC hContexte, const RECT* pRect)
{
    return SUCCEEDED(OleDraw(m_pObjet, DVASPECT_CONTENT, hContexte, pRect)) ? TRUE : FALSE;
}

// The pointer comes with a reference added, which the caller must release.
IUnknown* CSiteControleActiveX::pGetUnknown()
{
    AddRef();
    return static_cast<IOleClientSite*>(this);
}

// The new object is referenced before the old one is released, so passing the pointer already held
// keeps it alive.
void CSiteControleActiveX::SetObjetActif(IOleInPlaceActiveObject* pObjet)
{
    if (pObjet != nullptr)
        pObjet->AddRef();
    if (m_pObjetActif != nullptr)
        m_pObjetActif->Release();
    m_pObjetActif = pObjet;
}

// Teardown order: the handle is unbound and untagged, automation is let go, the sinks are
// disconnected, the control is deactivated in place, its client site is cleared, then the control
// is released. Each control call has its own catch, so one that throws does not stop the rest. The
// frame forgets the site if it was the active one.
void CSiteControleActiveX::Libere()
{
    HWND hFenetre = hGetFenetre();
    if (hFenetre != nullptr)
        RemovePropW(hFenetre, pszProprieteOCX());
    Lie(nullptr);
    // A control that throws while it is taken down is let go all the same.
    try
    {
        m_Automation.LaisseAller();
    }
    catch (...)
    {
    }
    DeconnectePuits();
    if (m_pEnPlace != nullptr)
    {
        try
        {
            m_pEnPlace->InPlaceDeactivate();
            m_pEnPlace->Release();
        }
        catch (...)
        {
        }
        m_pEnPlace = nullptr;
    }
    if (m_pObjet != nullptr)
    {
        try
        {
            m_pObjet->SetClientSite(nullptr);
        }
        catch (...)
        {
        }
        try
        {
            m_pObjet->Release();
        }
        catch (...)
        {
        }
        m_pObjet = nullptr;
    }
    SetObjetActif(nullptr);
    if (m_pCadre->pGetSiteActif() == this)
        m_pCadre->SetSiteActif(nullptr);
}

// Marks the site destroyed after releasing the control and the event names. It is deleted here
// when no reference remains, otherwise by the last Release.
void CSiteControleActiveX::Detruit()
{
    Libere();
    for (int32_t i = 0; i < m_nNbEvenements; ++i)
        SysFreeString(m_tabEvenements[i].bstrNom);
    LibereMemoire(m_tabEvenements);
    m_tabEvenements = nullptr;
    m_nNbEvenements = 0;
    m_bDetruit = true;
    if (m_nReferences == 0)
        delete this;
}

HRESULT CSiteControleActiveX::QueryInterface(REFIID iid, void** ppObjet)
{
    if (ppObjet == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
        *ppObjet = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IAdviseSink)
        *ppObjet = static_cast<IAdviseSink*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
        *ppObjet = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleControlSite)
        *ppObjet = static_cast<IOleControlSite*>(this);
    else if (iid == IID_IDispatch)
        *ppObjet = static_cast<IDispatch*>(this);
    else
    {
        *ppObjet = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CSiteControleActiveX::AddRef()
{
    return static_cast<ULONG>(++m_nReferences);
}

// A count reaching zero deletes the site only after Detruit; before that the site stays alive even
// without references.
ULONG CSiteControleActiveX::Release()
{
    const LONG n = --m_nReferences;
    if (n == 0 && m_bDetruit)
        delete this;
    return static_cast<ULONG>(n);
}

// The out pointer is nulled, so the caller gets null together with the failure code.
HRESULT CSiteControleActiveX::GetMoniker(DWORD, DWORD, IMoniker** ppMoniker)
{
    if (ppMoniker != nullptr)
        *ppMoniker = nullptr;
    return E_NOTIMPL;
}

HRESULT CSiteControleActiveX::GetContainer(IOleContainer** ppConteneur)
{
    if (ppConteneur != nullptr)
        *ppConteneur = nullptr;
    return E_NOINTERFACE;
}

// Picks up a window the control creates after activation.
HRESULT CSiteControleActiveX::ShowObject()
{
    PrendFenetre();
    return S_OK;
}

// InvalidateRect is skipped once the handle is no longer a window.
void CSiteControleActiveX::OnViewChange(DWORD, LONG)
{
    if (IsWindow(hGetFenetre()))
        InvalidateRect(hGetFenetre(), nullptr, TRUE);
}

HRESULT CSiteControleActiveX::GetWindow(HWND* phFenetre)
{
    return m_pCadre->GetWindow(phFenetre);
}

// Another site that is UI-active and has an in-place object is UI-deactivated first, so that this
// site becomes the frame's only active one.
HRESULT CSiteControleActiveX::OnUIActivate()
{
    CSiteControleActiveX* pActif = m_pCadre->pGetSiteActif();
    if (pActif != nullptr && pActif != this && pActif->m_pEnPlace != nullptr)
        pActif->m_pEnPlace->UIDeactivate();
    m_pCadre->SetSiteActif(this);
    return S_OK;
}

// The frame is handed out with a reference added. There is no document window and no accelerator
// table, and the clip is the frame's client area.
HRESULT CSiteControleActiveX::GetWindowContext(IOleInPlaceFrame** ppCadre,
                                               IOleInPlaceUIWindow** ppDocument, RECT* pPosition,
                                               RECT* pDecoupe, OLEINPLACEFRAMEINFO* pInfos)
{
    if (ppCadre != nullptr)
    {
        *ppCadre = m_pCadre;
        m_pCadre->AddRef();
    }
    if (ppDocument != nullptr)
        *ppDocument = nullptr;
    if (pPosition != nullptr)
        *pPosition = m_Rect;
    if (pDecoupe != nullptr)
        m_pCadre->bGetRectClient(pDecoupe);
    if (pInfos != nullptr)
    {
        pInfos->fMDIApp = FALSE;
        pInfos->hwndFrame = m_pCadre->hGetFenetre();
        pInfos->haccel = nullptr;
        pInfos->cAccelEntries = 0;
    }
    return S_OK;
}

HRESULT CSiteControleActiveX::OnUIDeactivate(BOOL)
{
    m_pCadre->SetSiteActif(nullptr);
    return S_OK;
}

HRESULT CSiteControleActiveX::OnInPlaceDeactivate()
{
    if (m_pEnPlace != nullptr)
        m_pEnPlace->UIDeactivate();
    return S_OK;
}

HRESULT CSiteControleActiveX::DeactivateAndUndo()
{
    return OnInPlaceDeactivate();
}

// The control's rectangle is accepted as is, with the frame's client area as clip.
HRESULT CSiteControleActiveX::OnPosRectChange(const RECT* pPosition)
{
    if (pPosition == nullptr)
        return E_INVALIDARG;
    m_Rect = *pPosition;
    RECT Client = {};
    m_pCadre->bGetRectClient(&Client);
    if (m_pEnPlace != nullptr)
        m_pEnPlace->SetObjectRects(&m_Rect, &Client);
    return S_OK;
}

HRESULT CSiteControleActiveX::GetExtendedControl(IDispatch** ppControle)
{
    if (ppControle != nullptr)
        *ppControle = nullptr;
    return E_NOTIMPL;
}

// Answers the ambient properties. Any other DISPID gives DISP_E_MEMBERNOTFOUND, and a font request
// that fails returns its own HRESULT. When the caller gives no result VARIANT, VariantClear frees
// the BSTR or the font reference.
HRESULT CSiteControleActiveX::Invoke(DISPID nIdentifiant, REFIID, LCID, WORD, DISPPARAMS*,
                                     VARIANT* pResultat, EXCEPINFO*, UINT*)
{
    VARIANT v;
    VariantInit(&v);
    switch (nIdentifiant)
    {
    case DISPID_AMBIENT_APPEARANCE:
        v.vt = VT_I2;
        v.iVal = 1;
        break;
    case DISPID_AMBIENT_AUTOCLIP:
    case DISPID_AMBIENT_SUPPORTSMNEMONICS:
    case DISPID_AMBIENT_MESSAGEREFLECT:
        v = VariantBooleen(true);
        break;
    case DISPID_AMBIENT_DISPLAYASDEFAULT:
        // True only for a button-like control whose style has bit 1, the bit hrCree adds to the
        // mask.
        v = VariantBooleen((m_nEtatDivers & OLEMISC_ACTSLIKEBUTTON) && (m_nStyle & 1));
        break;
    case DISPID_AMBIENT_SHOWHATCHING:
    case DISPID_AMBIENT_SHOWGRABHANDLES:
    case DISPID_AMBIENT_UIDEAD:
        v = VariantBooleen(false);
        break;
    case DISPID_AMBIENT_USERMODE:
        v = VariantBooleen(!m_pCadre->bModeConception());
        break;
    case DISPID_AMBIENT_SCALEUNITS:
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(u"pixels");
        break;
    case DISPID_AMBIENT_LOCALEID:
        v.vt = VT_I4;
        v.lVal = 1024;
        break;
    case DISPID_AMBIENT_FORECOLOR:
        v.vt = VT_I4;
        v.lVal = static_cast<LONG>(m_pCadre->nGetCouleurTexte());
        break;
    case DISPID_AMBIENT_BACKCOLOR:
        v.vt = VT_I4;
        v.lVal = static_cast<LONG>(m_pCadre->nGetCouleurFond());
        break;
    case DISPID_AMBIENT_FONT:
    {
        IDispatch* pPolice = nullptr;
        const HRESULT hr = m_pCadre->hrGetPolice(&pPolice);
        if (FAILED(hr))
            return hr;
        v.vt = VT_DISPATCH;
        v.pdispVal = pPolice;
        break;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    if (pResultat != nullptr)
        *pResultat = v;
    else
        VariantClear(&v);
    return S_OK;
}
