// The in-place frame of an application window: the IOleInPlaceFrame its controls see, the
// ambient colours and font of the window, the UI-active site, and the window's procedure kept
// while WndProcFrame stands in for it.
#pragma once

#include "CObjetFenetre.h"

#include <runtime/frame/Export.h>

#include <platform/Automation.h>
#include <platform/Ole.h>

class CSiteControleActiveX;

class CCadreActiveX final : public CObjetFenetre, public IOleInPlaceFrame
{
public:
    CCadreActiveX(HWND hFenetre, const char16_t* pszNom, const char16_t* pszClasse, uint32_t nMot);
    ~CCadreActiveX() override;

    // The frame of a window, or null.
    static CCadreActiveX* pDeFenetre(HWND hFenetre);

    // IUnknown: the count never destroys the frame, which its container handle owns.
    HRESULT QueryInterface(REFIID iid, void** ppObjet) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // IOleWindow, IOleInPlaceUIWindow, IOleInPlaceFrame.
    HRESULT GetWindow(HWND* phFenetre) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT GetBorder(RECT*) override { return E_NOTIMPL; }
    HRESULT RequestBorderSpace(const BORDERWIDTHS*) override { return E_NOTIMPL; }
    HRESULT SetBorderSpace(const BORDERWIDTHS*) override { return E_NOTIMPL; }
    HRESULT SetActiveObject(IOleInPlaceActiveObject* pObjet, LPCWSTR pszNom) override;
    HRESULT InsertMenus(HMENU, OLEMENUGROUPWIDTHS*) override { return E_NOTIMPL; }
    HRESULT SetMenu(HMENU, HOLEMENU, HWND) override { return E_NOTIMPL; }
    HRESULT RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT SetStatusText(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT EnableModeless(BOOL) override { return S_OK; }
    HRESULT TranslateAccelerator(MSG*, WORD) override { return E_NOTIMPL; }

    // Marks the window as carrying this frame; false when it already carries one (its
    // WndProcFrame would then call itself) or the property cannot be set.
    bool bMarqueFenetre();
    // Subclasses the window at the first control made in it.
    void SousClasse();
    WNDPROC pfnGetProcedure() const { return m_pfnProcedure; }

    void SetModeConception(bool bConception) { m_bModeConception = bConception ? 1 : 0; }
    bool bModeConception() const { return m_bModeConception != 0; }
    CSiteControleActiveX* pGetSiteActif() const { return m_pSiteActif; }
    void SetSiteActif(CSiteControleActiveX* pSite) { m_pSiteActif = pSite; }
    // The background and text colours of the window, read once.
    COLORREF nGetCouleurFond();
    COLORREF nGetCouleurTexte();
    // The ambient font, made once from the window's font; E_NOTIMPL without the font function.
    HRESULT hrGetPolice(IDispatch** ppPolice);

private:
    void LitCouleurs();

    WNDPROC m_pfnProcedure = nullptr;
    LONG m_nReferences = 0;
    CSiteControleActiveX* m_pSiteActif = nullptr;
    COLORREF m_nCouleurFond = 0xFFFFFFFF;
    COLORREF m_nCouleurTexte = 0xFFFFFFFF;
    IDispatch* m_pPolice = nullptr;
    int32_t m_bModeConception = 0;
};

// Messages reflected to a hosted control's window arrive with this added to their number.
constexpr UINT DECALAGE_REFLEXION = 0x2000;

// The procedure of a window whose frame has made a control: notifications about a hosted control
// (owner drawing, WM_COMMAND, WM_NOTIFY, scrolling, colours) are reflected to the control's own
// window; every other message goes to the window's own procedure.
QZ_EXPORT LRESULT WndProcFrame(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam);
