// In-place frame.
#include "CCadreActiveX.h"

#include "CSiteControleActiveX.h"
#include "GlobalesOLE.h"

#include <runtime/frame/Export.h>

#include <cstdlib>

CCadreActiveX::CCadreActiveX(HWND hFenetre, const char16_t* pszNom, const char16_t* pszClasse,
                             uint32_t nMot)
    : CObjetFenetre(hFenetre, pszNom, pszClasse, nMot)
{
}

// The saved procedure is put back only if SousClasse ran. The property is removed only when it
// still points to this frame, so a frame that never marked the window leaves another frame's mark
// in place.
CCadreActiveX::~CCadreActiveX()
{
    if (m_pfnProcedure != nullptr)
        SetWindowLongPtrW(hGetFenetre(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnProcedure));
    if (pDeFenetre(hGetFenetre()) == this)
        RemovePropW(hGetFenetre(), pszProprieteConteneur());
    if (m_pPolice != nullptr)
        m_pPolice->Release();
}

CCadreActiveX* CCadreActiveX::pDeFenetre(HWND hFenetre)
{
    return static_cast<CCadreActiveX*>(GetPropW(hFenetre, pszProprieteConteneur()));
}

HRESULT CCadreActiveX::QueryInterface(REFIID iid, void** ppObjet)
{
    if (ppObjet == nullptr)
        return E_POINTER;
    // Only IUnknown and IOleInPlaceFrame are answered. IOleWindow and IOleInPlaceUIWindow give
    // E_NOINTERFACE, although the class implements them as bases.
    if (iid == IID_IUnknown || iid == IID_IOleInPlaceFrame)
    {
        *ppObjet = static_cast<IOleInPlaceFrame*>(this);
        AddRef();
        return S_OK;
    }
    *ppObjet = nullptr;
    return E_NOINTERFACE;
}

ULONG CCadreActiveX::AddRef()
{
    return static_cast<ULONG>(++m_nReferences);
}

ULONG CCadreActiveX::Release()
{
    // Only counts: reaching zero deletes nothing.
    return static_cast<ULONG>(--m_nReferences);
}

HRESULT CCadreActiveX::GetWindow(HWND* phFenetre)
{
    if (phFenetre == nullptr)
        return E_INVALIDARG;
    *phFenetre = hGetFenetre();
    // The handle is written even when it is null, and the answer is then E_FAIL.
    return hGetFenetre() != nullptr ? S_OK : E_FAIL;
}

HRESULT CCadreActiveX::SetActiveObject(IOleInPlaceActiveObject* pObjet, LPCWSTR)
{
    // The name is ignored. Without a UI-active site the call does nothing and still succeeds.
    if (m_pSiteActif != nullptr)
        m_pSiteActif->SetObjetActif(pObjet);
    return S_OK;
}

bool CCadreActiveX::bMarqueFenetre()
{
    if (pDeFenetre(hGetFenetre()) != nullptr)
        return false;
    return SetPropW(hGetFenetre(), pszProprieteConteneur(), this) != FALSE;
}

void CCadreActiveX::SousClasse()
{
    // A second call would otherwise save WndProcFrame as the window's own procedure, and
    // WndProcFrame would then call itself.
    if (m_pfnProcedure != nullptr)
        return;
    m_pfnProcedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hGetFenetre(), GWLP_WNDPROC));
    SetWindowLongPtrW(hGetFenetre(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WndProcFrame));
}

void CCadreActiveX::LitCouleurs()
{
    // The background colour keeps its initial 0xFFFFFFFF until the first read. After that, both
    // colours are cached for the frame's life.
    if (m_nCouleurFond != 0xFFFFFFFF)
        return;
    HDC hContexte = hGetContexteFenetre();
    // The window is sent WM_CTLCOLORSTATIC about itself, so the colours read back are whatever its
    // procedure sets on the device context.
    nEnvoie(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hContexte),
            reinterpret_cast<LPARAM>(hGetFenetre()));
    m_nCouleurFond = GetBkColor(hContexte);
    m_nCouleurTexte = GetTextColor(hContexte);
    nLibereContexte(hContexte);
}

COLORREF CCadreActiveX::nGetCouleurFond()
{
    LitCouleurs();
    return m_nCouleurFond;
}

COLORREF CCadreActiveX::nGetCouleurTexte()
{
    LitCouleurs();
    return m_nCouleurTexte;
}

HRESULT CCadreActiveX::hrGetPolice(IDispatch** ppPolice)
{
    // The font is made on the first request. On failure m_pPolice stays null, so the next call
    // tries again.
    if (m_pPolice == nullptr)
    {
        const PFN_CREE_POLICE pfnCree = pfnCreePolice();
        if (pfnCree == nullptr)
            return E_NOTIMPL;
        LOGFONTW Police = {};
        GetObjectW(hGetPolice(), sizeof Police, &Police);
        HDC hContexte = hGetContexteFenetre();
        // Vertical pixels per logical inch, used to turn the font's pixel height into points.
        const int nPoints = GetDeviceCaps(hContexte, LOGPIXELSY);
        nLibereContexte(hContexte);
        FONTDESC Description = {};
        Description.cbSizeofstruct = 32;
        Description.lpstrName = Police.lfFaceName;
        if (nPoints > 0)
            Description.cySize.int64 =
                static_cast<uint32_t>(int64_t{std::abs(Police.lfHeight)} * 720000 / nPoints);
        Description.sWeight = static_cast<int16_t>(Police.lfWeight);
        Description.sCharset = Police.lfCharSet;
        Description.fItalic = Police.lfItalic;
        Description.fUnderline = Police.lfUnderline;
        Description.fStrikethrough = Police.lfStrikeOut;
        const HRESULT hr =
            pfnCree(&Description, IID_IFontDisp, reinterpret_cast<void**>(&m_pPolice));
        if (FAILED(hr))
        {
            m_pPolice = nullptr;
            return hr;
        }
    }
    // Each call hands the caller a reference of its own. The frame's own reference is released in
    // the destructor.
    m_pPolice->AddRef();
    *ppPolice = m_pPolice;
    return S_OK;
}

namespace
{
// The window a notification message of the frame window is about, or null.
HWND hCibleMessage(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam, bool& bMenu)
{
    bMenu = false;
    // Each message keeps its target window in a different place. Owner-draw messages for menus
    // have no control window and set bMenu instead.
    switch (nMessage)
    {
    case WM_DRAWITEM:
    {
        const auto* pDessin = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (pDessin == nullptr)
            return nullptr;
        bMenu = pDessin->CtlType == ODT_MENU;
        return bMenu ? nullptr : pDessin->hwndItem;
    }
    case WM_MEASUREITEM:
    {
        const auto* pMesure = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
        if (pMesure == nullptr)
            return nullptr;
        bMenu = pMesure->CtlType == ODT_MENU;
        // MEASUREITEMSTRUCT carries no window handle, so the control is found by its identifier
        // among the frame window's children.
        return bMenu ? nullptr : GetDlgItem(hFenetre, static_cast<int>(pMesure->CtlID));
    }
    case WM_DELETEITEM:
    {
        const auto* pSuppression = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam);
        return pSuppression != nullptr ? pSuppression->hwndItem : nullptr;
    }
    case WM_COMPAREITEM:
    {
        const auto* pComparaison = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam);
        return pComparaison != nullptr ? pComparaison->hwndItem : nullptr;
    }
    case WM_NOTIFY:
    {
        const auto* pEntete = reinterpret_cast<const NMHDR*>(lParam);
        return pEntete != nullptr ? pEntete->hwndFrom : nullptr;
    }
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
        return reinterpret_cast<HWND>(lParam);
    default:
        // The WM_CTLCOLOR messages carry the control's window in lParam, like the messages handled
        // just above.
        if (nMessage >= WM_CTLCOLORMSGBOX && nMessage <= WM_CTLCOLORSTATIC)
            return reinterpret_cast<HWND>(lParam);
        (void)wParam;
        return nullptr;
    }
}
} // namespace

QZ_EXPORT LRESULT WndProcFrame(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    CCadreActiveX* pCadre = CCadreActiveX::pDeFenetre(hFenetre);
    // A window without a frame, or not yet subclassed, has no saved procedure to pass messages on
    // to.
    if (pCadre == nullptr || pCadre->pfnGetProcedure() == nullptr)
        return DefWindowProcW(hFenetre, nMessage, wParam, lParam);
    // Notifications about a hosted control go back to the control's own window.
    bool bMenu = false;
    HWND hCible = hCibleMessage(hFenetre, nMessage, wParam, lParam, bMenu);
    // Messages are reflected only to windows that carry the OCX property. Notifications about
    // ordinary child windows go to the saved procedure unchanged.
    if (hCible != nullptr && GetPropW(hCible, pszProprieteOCX()) != nullptr)
        return SendMessageW(hCible, nMessage + DECALAGE_REFLEXION, wParam, lParam);
    return CallWindowProcW(pCadre->pfnGetProcedure(), hFenetre, nMessage, wParam, lParam);
}
