// The ATL host window compiled into the component: the window class "AtlAxWin", which creates
// the control its title names (with the saved state its creation data holds) in a frame and site
// of the component's own, and the functions and host interfaces through which it is reached.
#pragma once

#include <runtime/frame/Export.h>

#include <platform/Automation.h>
#include <platform/Ole.h>
#include <platform/Window.h>

inline constexpr const char16_t* ATL_CLASSE_HOTE = u"AtlAxWin";

// The host of a window: creates or takes a control.
struct IAxWinHostWindow : IUnknown
{
    virtual HRESULT CreateControl(LPCWSTR pszNom, HWND hFenetre, IStream* pFlux) = 0;
    virtual HRESULT CreateControlEx(LPCWSTR pszNom, HWND hFenetre, IStream* pFlux,
                                    IUnknown** ppControle, REFIID iidPuits, IUnknown* pPuits) = 0;
    virtual HRESULT AttachControl(IUnknown* pControle, HWND hFenetre) = 0;
    virtual HRESULT QueryControl(REFIID iid, void** ppObjet) = 0;

protected:
    ~IAxWinHostWindow() = default;
};

// The ambient properties of a host that its user may set.
struct IAxWinAmbientDispatch : IDispatch
{
    virtual HRESULT put_UserMode(VARIANT_BOOL bUtilisateur) = 0;
    virtual HRESULT get_UserMode(VARIANT_BOOL* pbUtilisateur) = 0;

protected:
    ~IAxWinAmbientDispatch() = default;
};

inline constexpr IID IID_IAxWinHostWindow = {
    0x6A1F3C10, 0x52B4, 0x4D0E, {0x9C, 0x21, 0x7E, 0x11, 0xC0, 0x00, 0x00, 0x01}};
inline constexpr IID IID_IAxWinAmbientDispatch = {
    0x6A1F3C10, 0x52B4, 0x4D0E, {0x9C, 0x21, 0x7E, 0x11, 0xC0, 0x00, 0x00, 0x02}};

// Creation data of an "AtlAxWin" window holding a control's saved state: a 16-bit byte count,
// then the bytes.
struct stDonneesCreationAtl
{
    uint16_t nOctets;
    uint8_t tabOctets[1];
};

// Registers "AtlAxWin" for the module; TRUE when it is registered.
QZ_EXPORT BOOL AtlAxWinInit();
// The host of an "AtlAxWin" window with a reference for the caller; E_FAIL for another window.
QZ_EXPORT HRESULT AtlAxGetHost(HWND hFenetre, IUnknown** ppHote);
// The control of an "AtlAxWin" window with a reference for the caller; E_FAIL without one.
QZ_EXPORT HRESULT AtlAxGetControl(HWND hFenetre, IUnknown** ppControle);
// Leaves error information on the calling thread: the description (or string nId of hInstance
// when it is a resource identifier), the interface, the class's registered name as source, the
// help file and context. Answers hrResultat, DISP_E_EXCEPTION in place of S_OK.
QZ_EXPORT HRESULT AtlSetErrorInfo(REFCLSID clsid, LPCWSTR pszDescription, DWORD nContexteAide,
                                  LPCWSTR pszFichierAide, REFIID iid, HRESULT hrResultat,
                                  HINSTANCE hInstance);

// ATL's module object: counts the module's users from attach to detach.
void AtlModuleInit();
void AtlModuleTerm();
