// The site of one control in an in-place frame: it creates the control from its ProgID or CLSID,
// offers it the client-site, in-place-site, control-site and ambient-property interfaces, and
// places, shows, enables and draws it for the control handle.
#pragma once

#include "CDonneesInitControle.h"
#include "CObjetAutomation.h"
#include "CObjetFenetre.h"
#include "PuitsControle.h"

#include <platform/Automation.h>
#include <platform/Ole.h>

class CCadreActiveX;

// What a creation is given by pCreeControle.
struct stCreationControle
{
    const char16_t* pszClasse; // ProgID or CLSID text
    const char16_t* pszTitre;  // caption
    DWORD nStyle;
    uint32_t nIdentifiant;
    RECT Rect;
    HLOCAL hDonneesInit;
    IStream* pFluxEtat; // the saved state, when given as a stream rather than in the data
};

class CSiteControleActiveX final : public CObjetFenetre,
                                   public IOleClientSite,
                                   public IAdviseSink,
                                   public IOleInPlaceSite,
                                   public IOleControlSite,
                                   public IDispatch
{
public:
    // Creation stages of a failure: the control not made, the client site refused.
    static constexpr int ETAPE_CONTROLE = 1;
    static constexpr int ETAPE_SITE = 2;

    // A site with its control created, placed and shown as asked; null on any failure, with the
    // stage and the status in the outputs.
    static CSiteControleActiveX* pCree(CCadreActiveX* pCadre, const stCreationControle& Creation,
                                       int* pnEtape, HRESULT* phr);
    // Tears the control down; the site goes now, or at its last reference when one is held.
    void Detruit();

    // IUnknown: the count never destroys a live site.
    HRESULT QueryInterface(REFIID iid, void** ppObjet) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // IOleClientSite.
    HRESULT SaveObject() override { return E_NOTIMPL; }
    HRESULT GetMoniker(DWORD, DWORD, IMoniker** ppMoniker) override;
    HRESULT GetContainer(IOleContainer** ppConteneur) override;
    HRESULT ShowObject() override;
    HRESULT OnShowWindow(BOOL) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
    // IAdviseSink.
    void OnDataChange(FORMATETC*, STGMEDIUM*) override {}
    void OnViewChange(DWORD, LONG) override;
    void OnRename(IMoniker*) override {}
    void OnSave() override {}
    void OnClose() override {}
    // IOleWindow, IOleInPlaceSite.
    HRESULT GetWindow(HWND* phFenetre) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
    HRESULT CanInPlaceActivate() override { return S_OK; }
    HRESULT OnInPlaceActivate() override { return S_OK; }
    HRESULT OnUIActivate() override;
    HRESULT GetWindowContext(IOleInPlaceFrame** ppCadre, IOleInPlaceUIWindow** ppDocument,
                             RECT* pPosition, RECT* pDecoupe, OLEINPLACEFRAMEINFO* pInfos) override;
    HRESULT Scroll(SIZEL) override { return S_FALSE; }
    HRESULT OnUIDeactivate(BOOL) override;
    HRESULT OnInPlaceDeactivate() override;
    HRESULT DiscardUndoState() override { return S_OK; }
    HRESULT DeactivateAndUndo() override;
    HRESULT OnPosRectChange(const RECT* pPosition) override;
    // IOleControlSite.
    HRESULT OnControlInfoChanged() override { return S_OK; }
    HRESULT LockInPlaceActive(BOOL) override { return E_NOTIMPL; }
    HRESULT GetExtendedControl(IDispatch** ppControle) override;
    HRESULT TransformCoords(POINTL*, POINTF*, DWORD) override { return S_OK; }
    HRESULT TranslateAccelerator(MSG*, DWORD) override { return E_NOTIMPL; }
    HRESULT OnFocus(BOOL) override { return S_OK; }
    HRESULT ShowPropertyFrame() override { return E_NOTIMPL; }
    // IDispatch: the ambient properties.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPWSTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID nIdentifiant, REFIID iid, LCID nLocale, WORD nDrapeaux,
                   DISPPARAMS* pParametres, VARIANT* pResultat, EXCEPINFO* pException,
                   UINT* pnArgumentErreur) override;

    // What the control handle asks.
    IDispatch* pGetDispatch();
    BOOL bActive(BOOL bActif);
    BOOL bAffiche(int nCommande);
    BOOL bSetPosition(HWND hApres, int x, int y, int cx, int cy, UINT nDrapeaux);
    void Deplace(int x, int y, int cx, int cy);
    BOOL bDessine(HDC hContexte, const RECT* pRect);
    IUnknown* pGetUnknown();
    // The control, no reference added; null once it is gone.
    IUnknown* pGetControle() const { return m_pObjet; }
    CDonneesInitControle& DonneesInit() { return m_DonneesInit; }

    // Events: the callback (null stops the delivery), the event table, what the sinks receive.
    void SetRappel(PFN_RAPPEL_EVENEMENT pfnRappel, uintptr_t nContexte);
    int32_t nGetNbEvenements() const { return m_nNbEvenements; }
    // Null for an index outside the table.
    const stEntreeEvenement* pGetEvenement(int32_t nIndex) const;
    const IID& IidEvenements() const { return m_IidEvenements; }
    HRESULT hrEvenement(DISPID nIdentifiant, DISPPARAMS* pParametres, VARIANT* pResultat);
    void NotifieChangement();

    // The frame keeps the active object the control registered.
    void SetObjetActif(IOleInPlaceActiveObject* pObjet);
    const RECT& Rect() const { return m_Rect; }
    DWORD nGetStyle() const { return m_nStyle; }
    uint32_t nGetIdentifiant() const { return m_nIdentifiant; }

private:
    CSiteControleActiveX(CCadreActiveX* pCadre, const char16_t* pszTitre);
    ~CSiteControleActiveX() override = default;

    HRESULT hrCree(const stCreationControle& Creation, int* pnEtape);
    // The saved state, from the stream or the initialisation data, through IPersistStreamInit.
    HRESULT hrChargeEtat(IStream* pFluxEtat);
    HRESULT hrVerbe(LONG nVerbe);
    void Active(DWORD nStyle);
    void PrendFenetre();
    void SetTitre(const char16_t* pszTitre);
    void AppliqueStyle(DWORD nRetire, DWORD nAjoute);
    bool bPutStock(DISPID nIdentifiant, VARIANT& Valeur);
    bool bDimensionne();
    void PlaceEtDimensionne(int x, int y, int cx, int cy);
    void Libere();
    // The default source interface from the coclass's type information, and its event table.
    bool bTrouveInterfaceEvenements();
    void ConstruitTableEvenements(ITypeInfo* pInfo);
    DWORD nConnecte(const IID& iid, IUnknown* pPuits);
    void Deconnecte(const IID& iid, DWORD& nCookie);
    void DeconnectePuits();

    LONG m_nReferences = 0;
    bool m_bDetruit = false;
    CDonneesInitControle m_DonneesInit;
    IOleObject* m_pObjet = nullptr;
    RECT m_Rect = {0, 0, 200, 200};
    uint32_t m_nIdentifiant = 0;
    DWORD m_nMasqueStyle = 0;
    DWORD m_nStyle = 0;
    DWORD m_nEtatDivers = 0;
    IOleInPlaceObject* m_pEnPlace = nullptr;
    IOleInPlaceActiveObject* m_pObjetActif = nullptr;
    CCadreActiveX* m_pCadre;
    CObjetAutomation m_Automation;
    IID m_IidEvenements = IID_NULL;
    DWORD m_nCookieEvenements = 0;
    DWORD m_nCookieNotification = 0;
    PFN_RAPPEL_EVENEMENT m_pfnRappel = nullptr;
    uintptr_t m_nContexteRappel = 0;
    int32_t m_nNbEvenements = 0;
    stEntreeEvenement* m_tabEvenements = nullptr;
    CPuitsEvenementControle m_PuitsEvenements{this};
    CPuitsNotificationPropriete m_PuitsNotification{this};
};
