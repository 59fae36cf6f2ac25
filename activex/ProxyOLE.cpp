// Service and handle objects: what each slot does with the frame, the site or the host window.
#include "ProxyOLE.h"

#include "AtlHote.h"
#include "CCadreActiveX.h"
#include "COperationAutomation.h"
#include "CSiteControleActiveX.h"

#include <runtime/frame/ModuleComposante.h>
#include <runtime/strings/CXChaineVM.h>

namespace
{
// Host windows are created as visible children of the given parent.
constexpr uint32_t STYLE_HOTE = WS_CHILD | WS_VISIBLE;

// The host interface of an "AtlAxWin" window, or null.
template <typename I> I* pInterfaceHote(HWND hFenetre, REFIID iid)
{
    IUnknown* pHote = nullptr;
    if (FAILED(AtlAxGetHost(hFenetre, &pHote)) || pHote == nullptr)
        return nullptr;
    I* pInterface = nullptr;
    if (FAILED(pHote->QueryInterface(iid, reinterpret_cast<void**>(&pInterface))))
        pInterface = nullptr;
    pHote->Release();
    return pInterface;
}
} // namespace

// Services are not counted: releasing deletes the object at once.
int32_t CProxyServiceActiveX::Libere()
{
    delete this;
    return 0;
}

// The frame becomes the container's and is deleted by its Libere. When bMarqueFenetre fails, no
// container is made and the frame is deleted here.
void* CProxyServiceActiveX::pCreeConteneurFenetre(HWND hFenetre, const char16_t* pszNom,
                                                  const char16_t* pszClasse, uint32_t nMot)
{
    auto* pCadre = new CCadreActiveX(hFenetre, pszNom, pszClasse, nMot);
    if (pCadre == nullptr)
        return nullptr;
    auto* pConteneur = pCadre->bMarqueFenetre() ? new CProxyConteneurActiveX(pCadre) : nullptr;
    if (pConteneur == nullptr)
        delete pCadre;
    return pConteneur;
}

void* CProxyServiceActiveX::pCreeConteneurHote(HWND hParent)
{
    // Registers the ATL host window class that CreateWindowExW below names.
    AtlAxWinInit();
    RECT Rect = {};
    GetClientRect(hParent, &Rect);
    auto* pHote = new stFenetreHote{nullptr};
    if (pHote == nullptr)
        return nullptr;
    // The host window fills the parent's client area; for example, a client rectangle of
    // 0,0,640,480 gives a window at 0,0 that is 640 by 480.
    pHote->hFenetre = CreateWindowExW(0, ATL_CLASSE_HOTE, nullptr, STYLE_HOTE, Rect.left, Rect.top,
                                      Rect.right - Rect.left, Rect.bottom - Rect.top, hParent,
                                      nullptr, gstModule.hModule, nullptr);
    auto* pConteneur = pHote->hFenetre != nullptr ? new CProxyConteneurActiveX(pHote) : nullptr;
    // On failure the window, if one was made, is destroyed and the record is freed, so nothing is
    // left behind.
    if (pConteneur == nullptr)
    {
        if (pHote->hFenetre != nullptr)
            DestroyWindow(pHote->hFenetre);
        delete pHote;
    }
    return pConteneur;
}

// Deletes whichever of frame or host record the constructor set. The other is null, and deleting
// null does nothing.
int32_t CProxyConteneurActiveX::Libere()
{
    // The host window stays the application's, a child of its window.
    delete m_pCadre;
    delete m_pHote;
    delete this;
    return 0;
}

// A frame container switches its frame to design mode. A host-window container sets the host's
// ambient UserMode to false instead, and returns 0 when the host offers no ambient interface.
int32_t CProxyConteneurActiveX::bSetModeConception()
{
    if (m_pCadre != nullptr)
    {
        m_pCadre->SetModeConception(true);
        return 1;
    }
    auto* pAmbiant =
        pInterfaceHote<IAxWinAmbientDispatch>(m_pHote->hFenetre, IID_IAxWinAmbientDispatch);
    if (pAmbiant == nullptr)
        return 0;
    pAmbiant->put_UserMode(VARIANT_FALSE);
    pAmbiant->Release();
    return 1;
}

void* CProxyConteneurActiveX::pCreeControle(HWND* phFenetre, const char16_t* pszClasse,
                                            const char16_t* pszTitre, uint32_t nStyle,
                                            uint32_t nIdentifiant, const RECT* pRect,
                                            HLOCAL hDonneesInit)
{
    // The output handle is cleared first, so every failed path leaves it null.
    if (phFenetre != nullptr)
        *phFenetre = nullptr;
    if (m_pCadre != nullptr)
    {
        // A control given no rectangle gets 0,0,200,200.
        const stCreationControle Creation = {pszClasse,
                                             pszTitre,
                                             nStyle,
                                             nIdentifiant,
                                             pRect != nullptr ? *pRect : RECT{0, 0, 200, 200},
                                             hDonneesInit,
                                             nullptr};
        int nEtape = 0;
        HRESULT hr = S_OK;
        CSiteControleActiveX* pSite = CSiteControleActiveX::pCree(m_pCadre, Creation, &nEtape, &hr);
        if (pSite == nullptr)
            return nullptr;
        // The frame is subclassed only once a site exists. If the handle cannot be made, the site
        // is destroyed so that it is not left without an owner.
        m_pCadre->SousClasse();
        auto* pControle = new CProxyControleActiveX(pSite);
        if (pControle == nullptr)
        {
            pSite->Detruit();
            return nullptr;
        }
        if (phFenetre != nullptr)
            *phFenetre = pSite->hGetFenetre();
        return pControle;
    }
    auto* pHoteFenetre = pInterfaceHote<IAxWinHostWindow>(m_pHote->hFenetre, IID_IAxWinHostWindow);
    if (pHoteFenetre == nullptr)
        return nullptr;
    // The control named by the class text is created inside the container's own host window.
    const HRESULT hr = pHoteFenetre->CreateControl(pszClasse, m_pHote->hFenetre, nullptr);
    pHoteFenetre->Release();
    // The control gets its own record of the same window. Releasing the control then deletes only
    // that record, not the window or the container's record.
    auto* pObjetHote = SUCCEEDED(hr) ? new stFenetreHote{m_pHote->hFenetre} : nullptr;
    auto* pControle = pObjetHote != nullptr ? new CProxyControleActiveX(pObjetHote) : nullptr;
    if (pControle == nullptr)
    {
        delete pObjetHote;
        return nullptr;
    }
    // On this path the handle returned is the host window itself.
    if (phFenetre != nullptr)
        *phFenetre = m_pHote->hFenetre;
    return pControle;
}

// A site-based control destroys its site. A host-window control only frees its record, and the
// window stays.
int32_t CProxyControleActiveX::Libere()
{
    if (m_pSite != nullptr)
        m_pSite->Detruit();
    delete m_pHote;
    delete this;
    return 0;
}

// Both flags are true: the handle adds its own reference to the site's dispatch and releases it
// when let go. A missing site or dispatch gives null.
void* CProxyControleActiveX::pGetObjetAutomation()
{
    IDispatch* pDispatch = m_pSite != nullptr ? m_pSite->pGetDispatch() : nullptr;
    return pDispatch != nullptr ? CProxyObjetAutomation::pCree(pDispatch, true, true) : nullptr;
}

// This and the next three methods forward to the site when there is one, and otherwise apply the
// matching window call to the host window.
int32_t CProxyControleActiveX::bActive(int32_t bActif)
{
    if (m_pSite != nullptr)
        return m_pSite->bActive(bActif);
    return EnableWindow(m_pHote->hFenetre, bActif);
}

int32_t CProxyControleActiveX::bAffiche(int32_t nCommande)
{
    if (m_pSite != nullptr)
        return m_pSite->bAffiche(nCommande);
    return ShowWindow(m_pHote->hFenetre, nCommande);
}

int32_t CProxyControleActiveX::bSetPosition(HWND hApres, int32_t x, int32_t y, int32_t cx,
                                            int32_t cy, uint32_t nDrapeaux)
{
    if (m_pSite != nullptr)
        return m_pSite->bSetPosition(hApres, x, y, cx, cy, nDrapeaux);
    return SetWindowPos(m_pHote->hFenetre, hApres, x, y, cx, cy, nDrapeaux);
}

void CProxyControleActiveX::Deplace(int32_t x, int32_t y, int32_t cx, int32_t cy,
                                    int32_t bRedessine)
{
    // bRedessine reaches only MoveWindow; the site path does not take it.
    if (m_pSite != nullptr)
        m_pSite->Deplace(x, y, cx, cy);
    else
        MoveWindow(m_pHote->hFenetre, x, y, cx, cy, bRedessine);
}

void CProxyControleActiveX::SetCallbackEvenement(void* pfnRappel, uintptr_t nContexte)
{
    // A host window's control delivers no events: the callback is only kept.
    if (m_pSite != nullptr)
        m_pSite->SetRappel(reinterpret_cast<PFN_RAPPEL_EVENEMENT>(pfnRappel), nContexte);
    // The callback is stored on both paths.
    m_pfnRappel = pfnRappel;
    m_nContexteRappel = nContexte;
}

int32_t CProxyControleActiveX::nGetNbEvenements()
{
    // A host-window control reports 0 events.
    return m_pSite != nullptr ? m_pSite->nGetNbEvenements() : 0;
}

void CProxyControleActiveX::GetEvenement(int32_t nIndex, DISPID* pnIdentifiant, void* pNom)
{
    const stEntreeEvenement* pEntree =
        m_pSite != nullptr ? m_pSite->pGetEvenement(nIndex) : nullptr;
    // An index with no entry, or no site, leaves both outputs untouched.
    if (pEntree == nullptr)
        return;
    if (pnIdentifiant != nullptr)
        *pnIdentifiant = pEntree->nIdentifiant;
    // The name is copied with its BSTR length from SysStringLen, not up to a terminator.
    if (pNom != nullptr)
        static_cast<CXChaineVM*>(pNom)->nAffecte(pEntree->bstrNom, SysStringLen(pEntree->bstrNom));
}

int32_t CProxyControleActiveX::bDessine(HDC hContexte, const RECT* pRect)
{
    // A host-window control draws nothing and returns 0.
    return m_pSite != nullptr ? m_pSite->bDessine(hContexte, pRect) : 0;
}

int32_t CProxyControleActiveX::bSetParametreControle(int32_t nSelecteur, uint32_t nValeur)
{
    // Only selector 0 is accepted, and its value is cut to 16 bits, so 0x12345 is stored as
    // 0x2345.
    if (m_pSite == nullptr || nSelecteur != 0)
        return 0;
    m_pSite->DonneesInit().SetGenre(static_cast<uint16_t>(nValeur));
    return 1;
}

IUnknown* CProxyControleActiveX::pGetUnknown()
{
    if (m_pSite != nullptr)
        return m_pSite->pGetUnknown();
    // The control from AtlAxGetControl is queried for IUnknown and then released. The returned
    // IUnknown carries one reference for the caller.
    IUnknown* pControle = nullptr;
    if (FAILED(AtlAxGetControl(m_pHote->hFenetre, &pControle)) || pControle == nullptr)
        return nullptr;
    IUnknown* pUnknown = nullptr;
    if (FAILED(pControle->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnknown))))
        pUnknown = nullptr;
    pControle->Release();
    return pUnknown;
}

int32_t CProxyServiceAutomation::Libere()
{
    delete this;
    return 0;
}

void* CProxyServiceAutomation::pCreeObjetAutomation(uintptr_t nDrapeauxOuTexte,
                                                    IDispatch* pDispatch)
{
    // -1 asks for the running object, which this platform never gives.
    if (pDispatch == reinterpret_cast<IDispatch*>(-1))
        return nullptr;
    // With a dispatch, bit value 1 of the word asks for an added reference and bit value 2 for a
    // release when let go; 3 sets both.
    if (pDispatch != nullptr)
        return CProxyObjetAutomation::pCree(pDispatch, (nDrapeauxOuTexte & 1) != 0,
                                            (nDrapeauxOuTexte & 2) != 0);
    // Small words are flags, never texts.
    if (nDrapeauxOuTexte <= 0xFFFF)
        return nullptr;
    // Otherwise the word is read as the address of a name text for pCreeParNom.
    return CProxyObjetAutomation::pCreeParNom(reinterpret_cast<const char16_t*>(nDrapeauxOuTexte));
}

// A positive n adds n references and a negative n releases -n; for example, -2 calls Release
// twice. A null interface is ignored, and the result is always 0.
int32_t CProxyServiceAutomation::AjusteReference(IUnknown* pInterface, int32_t n)
{
    if (pInterface == nullptr)
        return 0;
    for (; n > 0; --n)
        pInterface->AddRef();
    for (; n < 0; ++n)
        pInterface->Release();
    return 0;
}

void* CProxyServiceAutomation::pCreeObjetAutomationNom(const char16_t* pszNom)
{
    return CProxyObjetAutomation::pCreeParNom(pszNom);
}

int32_t CProxyServiceAutomation::bValeurVersVariant(CXValeur* pValeur, VARIANT* pVariant,
                                                    const stContexteOperation* pContexte)
{
    // Each conversion builds a COperationAutomation on the call's context. A null value or variant
    // fails with 0.
    if (pValeur == nullptr || pVariant == nullptr)
        return 0;
    COperationAutomation Operation(pContexte);
    return Operation.bValeurVersVariantDurable(*pValeur, *pVariant) ? 1 : 0;
}

int32_t CProxyServiceAutomation::bVariantVersValeur(CXValeur* pValeur, VARIANT* pVariant,
                                                    const stContexteOperation* pContexte)
{
    if (pValeur == nullptr || pVariant == nullptr)
        return 0;
    COperationAutomation Operation(pContexte);
    return Operation.bVariantVersValeur(*pValeur, *pVariant) ? 1 : 0;
}

int32_t CProxyServiceAutomation::bConvertitVariant(CXValeur* pValeur, VARTYPE, VARIANT* pVariant,
                                                   const stContexteOperation* pContexte)
{
    if (pValeur == nullptr || pVariant == nullptr)
        return 0;
    COperationAutomation Operation(pContexte);
    return Operation.bConvertitVariant(*pValeur, *pVariant) ? 1 : 0;
}

void* CProxyServiceAutomation::pAttacheDispatch(uint32_t nDrapeaux, IDispatch* pDispatch)
{
    // Takes the same two flag bits as pCreeObjetAutomation.
    if (pDispatch == nullptr)
        return nullptr;
    return CProxyObjetAutomation::pCree(pDispatch, (nDrapeaux & 1) != 0, (nDrapeaux & 2) != 0);
}

CProxyObjetAutomation* CProxyObjetAutomation::pCree(IDispatch* pDispatch, bool bAjoute,
                                                    bool bLibere)
{
    auto* pObjet = new CProxyObjetAutomation;
    if (pObjet == nullptr)
        return nullptr;
    // bAjoute adds a reference before the dispatch is attached, and bLibere is handed to Attache.
    if (bAjoute)
        pDispatch->AddRef();
    pObjet->m_Objet.Attache(pDispatch, bLibere);
    return pObjet;
}

CProxyObjetAutomation* CProxyObjetAutomation::pCreeParNom(const char16_t* pszNom)
{
    auto* pObjet = new CProxyObjetAutomation;
    if (pObjet == nullptr)
        return nullptr;
    // A failed creation deletes the half-made handle and returns null.
    if (!pObjet->m_Objet.bCreeParNom(pszNom))
    {
        delete pObjet;
        return nullptr;
    }
    return pObjet;
}

int32_t CProxyObjetAutomation::bAffecteProprieteNom(const char16_t* pszMembre, VARIANT* tabValeurs,
                                                    uint32_t nNombre)
{
    return m_Objet.bAffecteProprieteNom(pszMembre, tabValeurs, nNombre) ? 1 : 0;
}

int32_t CProxyObjetAutomation::bLitProprieteNom(const char16_t* pszMembre, VARIANT* pResultat,
                                                uint32_t nNombre, VARIANT* tabValeurs)
{
    return m_Objet.bLitProprieteNom(pszMembre, pResultat, nNombre, tabValeurs) ? 1 : 0;
}

int32_t CProxyObjetAutomation::bAppelleMethodeNom(const char16_t* pszMembre, uint32_t nNombre,
                                                  VARIANT* tabValeurs, VARIANT* pResultat)
{
    return m_Objet.bAppelleMethodeNom(pszMembre, nNombre, tabValeurs, pResultat) ? 1 : 0;
}

const char16_t* CProxyObjetAutomation::nGetInfoErreur(const char16_t** ppszSource,
                                                      const char16_t** ppszAide, int32_t* pnCode)
{
    // Each of the three outputs is optional, and the message is the return value.
    if (ppszSource != nullptr)
        *ppszSource = m_Objet.pszGetSource();
    if (ppszAide != nullptr)
        *ppszAide = m_Objet.pszGetAide();
    if (pnCode != nullptr)
        *pnCode = m_Objet.nGetCode();
    return m_Objet.pszGetMessage();
}

int32_t CProxyObjetAutomation::nGetLongueurErreur()
{
    const char16_t* psz = m_Objet.pszGetMessage();
    // Counts char16_t units up to the terminator; a null message gives 0.
    int32_t n = 0;
    while (psz != nullptr && psz[n] != 0)
        ++n;
    return n;
}

int32_t CProxyObjetAutomation::bAffecteProprieteValeur(const char16_t* pszMembre, CXValeur* pSommet,
                                                       int32_t nNombre,
                                                       const stContexteOperation* pContexte)
{
    // Each value-based call builds an operation on the given context and passes this handle to it.
    COperationAutomation Operation(pContexte);
    return Operation.bAffectePropriete(*this, pszMembre, pSommet, nNombre) ? 1 : 0;
}

int32_t CProxyObjetAutomation::bAppelleMethodeValeurs(const char16_t* pszMembre, CXValeur* pSommet,
                                                      int32_t nNombre, int32_t bResultat,
                                                      const stContexteOperation* pContexte)
{
    COperationAutomation Operation(pContexte);
    return Operation.bAppelleMethode(*this, pszMembre, pSommet, nNombre, bResultat != 0) ? 1 : 0;
}

int32_t CProxyObjetAutomation::bAffecteProprieteIndicee(const char16_t* pszMembre,
                                                        CXValeur* pSommet, int32_t nNombre,
                                                        const int32_t* tabIndices,
                                                        const stContexteOperation* pContexte)
{
    COperationAutomation Operation(pContexte);
    return Operation.bAffecteProprieteIndicee(*this, pszMembre, pSommet, nNombre, tabIndices) ? 1
                                                                                              : 0;
}

int32_t CProxyObjetAutomation::bLitProprieteIndicee(const char16_t* pszMembre, CXValeur* pResultat,
                                                    int32_t nNombre, const int32_t* tabIndices,
                                                    const stContexteOperation* pContexte)
{
    // A null result pointer fails at once, before any operation is built.
    if (pResultat == nullptr)
        return 0;
    COperationAutomation Operation(pContexte);
    return Operation.bLitProprieteIndicee(*this, pszMembre, *pResultat, nNombre, tabIndices) ? 1
                                                                                             : 0;
}

int32_t CProxyObjetAutomation::bConnecteEvenement(stConnexionEvenement* pConnexion)
{
    // A null connection fails with 0.
    return pConnexion != nullptr && m_Objet.bConnecteEvenement(*pConnexion) ? 1 : 0;
}

int32_t CProxyObjetAutomation::nRelease()
{
    // The new count is kept in a local, so nothing is read from the object after it is deleted at
    // zero.
    const int32_t n = --m_nReferences;
    if (n == 0)
        delete this;
    return n;
}

// Casting to IXProxy* before void* makes the pointer hold the IXProxy address, which a caller
// turning it back into IXProxy* needs. 110 gives the ActiveX service, 111 the automation service,
// and any other number gives null.
void* pFabriqueOLE(int32_t nId)
{
    if (nId == 110)
        return static_cast<IXProxy*>(new CProxyServiceActiveX);
    if (nId == 111)
        return static_cast<IXProxy*>(new CProxyServiceAutomation);
    return nullptr;
}
