// ATL host window.
#include "AtlHote.h"

#include "CCadreActiveX.h"
#include "CFluxMemoire.h"
#include "CSiteControleActiveX.h"

#include <runtime/frame/Export.h>
#include <runtime/frame/ModuleComposante.h>

#include <platform/Memory.h>
#include <platform/Resource.h>

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <string>

namespace
{
// Counts AtlModuleInit calls not yet matched by AtlModuleTerm. The class is unregistered only when
// the count drops back to zero.
std::atomic<LONG> gnUtilisateursModule = 0;

// The host of one window: a frame over the window and the site of its control. The window holds
// one reference, let go when it is destroyed.
class CHoteAtl final : public IAxWinHostWindow, public IAxWinAmbientDispatch
{
public:
    // The frame wraps the host's own window with no name, no class and a zero word. The count
    // starts at 1: that is the reference the window keeps in GWLP_USERDATA.
    explicit CHoteAtl(HWND hFenetre) : m_Cadre(hFenetre, nullptr, nullptr, 0) {}

    HRESULT QueryInterface(REFIID iid, void** ppObjet) override
    {
        if (ppObjet == nullptr)
            return E_POINTER;
        // IUnknown is answered with the IAxWinHostWindow pointer, so every query for IUnknown
        // gives the same identity.
        if (iid == IID_IUnknown || iid == IID_IAxWinHostWindow)
            *ppObjet = static_cast<IAxWinHostWindow*>(this);
        else if (iid == IID_IDispatch || iid == IID_IAxWinAmbientDispatch)
            *ppObjet = static_cast<IAxWinAmbientDispatch*>(this);
        else
        {
            *ppObjet = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++m_nReferences); }
    // At zero the host deletes itself. The destructor is private, so Release is the only way the
    // host goes.
    ULONG Release() override
    {
        const LONG n = --m_nReferences;
        if (n == 0)
            delete this;
        return static_cast<ULONG>(n);
    }

    HRESULT CreateControl(LPCWSTR pszNom, HWND hFenetre, IStream* pFlux) override
    {
        return CreateControlEx(pszNom, hFenetre, pFlux, nullptr, IID_NULL, nullptr);
    }
    // The window argument and both sink arguments are ignored. The control is always made in this
    // host's frame window and fills its client rectangle. Any earlier control is destroyed first,
    // so a host holds one control at a time.
    HRESULT CreateControlEx(LPCWSTR pszNom, HWND, IStream* pFlux, IUnknown** ppControle, REFIID,
                            IUnknown*) override
    {
        if (ppControle != nullptr)
            *ppControle = nullptr;
        LaisseControle();
        RECT Rect = {};
        m_Cadre.bGetRectClient(&Rect);
        const stCreationControle Creation = {pszNom, nullptr, WS_VISIBLE, 0, Rect, nullptr, pFlux};
        int nEtape = 0;
        HRESULT hr = S_OK;
        m_pSite = CSiteControleActiveX::pCree(&m_Cadre, Creation, &nEtape, &hr);
        // A null site with a non-failing hr still counts as a failure and gives E_FAIL.
        if (m_pSite == nullptr)
            return FAILED(hr) ? hr : E_FAIL;
        // When ppControle is given, the caller receives its own reference through QueryControl.
        return ppControle != nullptr
                   ? QueryControl(IID_IUnknown, reinterpret_cast<void**>(ppControle))
                   : S_OK;
    }
    HRESULT AttachControl(IUnknown*, HWND) override { return E_NOTIMPL; }
    HRESULT QueryControl(REFIID iid, void** ppObjet) override
    {
        if (ppObjet == nullptr)
            return E_POINTER;
        *ppObjet = nullptr;
        // Gives E_FAIL when no control was created or the site holds none.
        IUnknown* pControle = m_pSite != nullptr ? m_pSite->pGetControle() : nullptr;
        return pControle != nullptr ? pControle->QueryInterface(iid, ppObjet) : E_FAIL;
    }

    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPWSTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Every DISPID is unknown here, so UserMode can be reached only through the vtable.
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT put_UserMode(VARIANT_BOOL bUtilisateur) override
    {
        // Only VARIANT_FALSE switches to design mode. Any other value, not only VARIANT_TRUE,
        // means user mode.
        m_Cadre.SetModeConception(bUtilisateur == VARIANT_FALSE);
        return S_OK;
    }
    HRESULT get_UserMode(VARIANT_BOOL* pbUtilisateur) override
    {
        if (pbUtilisateur == nullptr)
            return E_POINTER;
        *pbUtilisateur = m_Cadre.bModeConception() ? VARIANT_FALSE : VARIANT_TRUE;
        return S_OK;
    }

    // Can be called repeatedly: a second call finds no site and does nothing.
    void LaisseControle()
    {
        if (m_pSite != nullptr)
            m_pSite->Detruit();
        m_pSite = nullptr;
    }

private:
    // The body runs before the m_Cadre member is destroyed, so the site is torn down while the
    // frame it was made with still exists.
    ~CHoteAtl() { LaisseControle(); }

    CCadreActiveX m_Cadre;
    CSiteControleActiveX* m_pSite = nullptr;
    LONG m_nReferences = 1;
};

CHoteAtl* pHoteDe(HWND hFenetre)
{
    // The buffer holds ten characters, so a longer class name reports more than 8 and is refused:
    // "AtlAxWin2" gives 9. The name must be exactly "AtlAxWin", compared case-sensitively.
    char16_t szClasse[10] = {};
    if (GetClassNameW(hFenetre, szClasse, 10) != 8 ||
        std::char_traits<char16_t>::compare(szClasse, ATL_CLASSE_HOTE, 8) != 0)
        return nullptr;
    // Gives null once WM_DESTROY has cleared the user data.
    return reinterpret_cast<CHoteAtl*>(GetWindowLongPtrW(hFenetre, GWLP_USERDATA));
}

// The saved state of the creation data, in a stream over a copy of its own.
IStream* pFluxCreation(const CREATESTRUCTW* pCreation)
{
    const auto* pDonnees = static_cast<const stDonneesCreationAtl*>(pCreation->lpCreateParams);
    // With no creation data or a zero count there is no stream, and the control is created without
    // saved state.
    if (pDonnees == nullptr || pDonnees->nOctets == 0)
        return nullptr;
    HLOCAL hCopie = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, pDonnees->nOctets);
    if (hCopie == nullptr)
        return nullptr;
    std::memcpy(hCopie, pDonnees->tabOctets, pDonnees->nOctets);
    IStream* pFlux = nullptr;
    // The stream is made to free the copy itself when it goes. Only when the stream cannot be made
    // is the copy freed here.
    if (FAILED(pCreeFluxMemoire(hCopie, TRUE, &pFlux)))
    {
        LocalFree(hCopie);
        return nullptr;
    }
    return pFlux;
}

LRESULT ProcedureHote(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    switch (nMessage)
    {
    case WM_CREATE:
    {
        // The pointer is stored before the control is created, so pHoteDe finds the host during
        // creation.
        auto* pHote = new CHoteAtl(hFenetre);
        SetWindowLongPtrW(hFenetre, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pHote));
        const auto* pCreation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // An empty or missing title makes a bare host. A control can be created in it later
        // through the host interface.
        if (pCreation->lpszName != nullptr && pCreation->lpszName[0] != 0)
        {
            IStream* pFlux = pFluxCreation(pCreation);
            const HRESULT hr = pHote->CreateControl(pCreation->lpszName, hFenetre, pFlux);
            // Only this function's own reference to the stream is dropped here.
            if (pFlux != nullptr)
                pFlux->Release();
            // Returning -1 from WM_CREATE makes the creation of the window fail.
            if (FAILED(hr))
                return -1;
        }
        return 0;
    }
    case WM_DESTROY:
    {
        CHoteAtl* pHote = pHoteDe(hFenetre);
        // The user data is cleared first, so no later lookup through pHoteDe reaches a host that
        // is being released.
        SetWindowLongPtrW(hFenetre, GWLP_USERDATA, 0);
        if (pHote != nullptr)
        {
            // The control goes with the window even if callers of AtlAxGetHost still keep the host
            // alive.
            pHote->LaisseControle();
            pHote->Release();
        }
        return 0;
    }
    default:
        return DefWindowProcW(hFenetre, nMessage, wParam, lParam);
    }
}
} // namespace

QZ_EXPORT BOOL AtlAxWinInit()
{
    WNDCLASSW Classe = {};
    // When the class is already registered for this module, nothing is done and the answer is
    // TRUE.
    if (GetClassInfoW(gstModule.hModule, ATL_CLASSE_HOTE, &Classe))
        return TRUE;
    Classe.lpfnWndProc = ProcedureHote;
    Classe.hInstance = gstModule.hModule;
    Classe.lpszClassName = ATL_CLASSE_HOTE;
    return RegisterClassW(&Classe) != 0;
}

QZ_EXPORT HRESULT AtlAxGetHost(HWND hFenetre, IUnknown** ppHote)
{
    if (ppHote == nullptr)
        return E_POINTER;
    *ppHote = nullptr;
    CHoteAtl* pHote = pHoteDe(hFenetre);
    if (pHote == nullptr)
        return E_FAIL;
    // The caller owns the reference given and must release it.
    return pHote->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ppHote));
}

QZ_EXPORT HRESULT AtlAxGetControl(HWND hFenetre, IUnknown** ppControle)
{
    if (ppControle == nullptr)
        return E_POINTER;
    *ppControle = nullptr;
    CHoteAtl* pHote = pHoteDe(hFenetre);
    if (pHote == nullptr)
        return E_FAIL;
    return pHote->QueryControl(IID_IUnknown, reinterpret_cast<void**>(ppControle));
}

QZ_EXPORT HRESULT AtlSetErrorInfo(REFCLSID clsid, LPCWSTR pszDescription, DWORD nContexteAide,
                                  LPCWSTR pszFichierAide, REFIID iid, HRESULT hrResultat,
                                  HINSTANCE hInstance)
{
    char16_t szTexte[256] = {};
    // A resource identifier given in place of text is loaded as a string of hInstance, at most 255
    // characters. If loading fails, the description stays empty.
    if (pszDescription != nullptr && IS_INTRESOURCE(pszDescription))
    {
        LoadStringW(hInstance, static_cast<UINT>(reinterpret_cast<uintptr_t>(pszDescription)),
                    szTexte, 256);
        pszDescription = szTexte;
    }
    ICreateErrorInfo* pCreation = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&pCreation)))
    {
        pCreation->SetDescription(pszDescription);
        pCreation->SetGUID(iid);
        LPWSTR pszSource = nullptr;
        // The source is left unset when the class has no registered name.
        if (SUCCEEDED(nNomClasse(clsid, &pszSource)))
        {
            pCreation->SetSource(pszSource);
            CoTaskMemFree(pszSource);
        }
        pCreation->SetHelpFile(pszFichierAide);
        pCreation->SetHelpContext(nContexteAide);
        IErrorInfo* pInfo = nullptr;
        if (SUCCEEDED(pCreation->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&pInfo))))
        {
            // Replaces the calling thread's current error object.
            SetErrorInfo(0, pInfo);
            pInfo->Release();
        }
        pCreation->Release();
    }
    // The caller reports a failure: S_OK given by mistake would hide it.
    return hrResultat == S_OK ? DISP_E_EXCEPTION : hrResultat;
}

void AtlModuleInit()
{
    // Each module attach adds one user.
    ++gnUtilisateursModule;
}

void AtlModuleTerm()
{
    // The class goes with the module, whose procedure it names.
    if (--gnUtilisateursModule == 0)
        UnregisterClassW(ATL_CLASSE_HOTE, gstModule.hModule);
}
