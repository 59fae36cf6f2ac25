// OLE embedding and controls: the interfaces a container and a control call on each other
// (object, client site, in-place object, site and frame, control site, view, persistence,
// stream, property and view notices), declared in slot order, and the OLE helpers OleRun,
// OleDraw and OleCreateFontIndirect.
#pragma once

#include "platform/Automation.h"
#include "platform/Window.h"

// Interfaces that only appear as arguments of the ones below; nothing here calls them.
struct IMoniker;
struct IOleContainer;
struct IDataObject;
struct IEnumOLEVERB;
struct IEnumSTATDATA;
struct IStorage;
struct ILockBytes;
struct DVTARGETDEVICE;
struct LOGPALETTE;
struct STATSTG;
struct FORMATETC;
struct STGMEDIUM;

struct SIZEL
{
    LONG cx;
    LONG cy;
};

struct RECTL
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct POINTL
{
    LONG x;
    LONG y;
};

struct POINTF
{
    float x;
    float y;
};

// 64-bit offsets and sizes of streams.
struct LARGE_INTEGER
{
    int64_t QuadPart;
};

struct ULARGE_INTEGER
{
    uint64_t QuadPart;
};

using HACCEL = struct stHandleAccelerateurs*;
using HOLEMENU = struct stHandleMenuOle*;
using ULONG_PTR = uintptr_t;

// The first interface in the chain that has its own methods; the in-place object, active object,
// UI window, frame and site interfaces all inherit these two slots first, so their own methods
// start after GetWindow and ContextSensitiveHelp.
struct IOleWindow : IUnknown
{
    virtual HRESULT GetWindow(HWND* phFenetre) = 0;
    virtual HRESULT ContextSensitiveHelp(BOOL bEntre) = 0;

protected:
    // The destructor is protected and non-virtual, so code holding only an interface pointer
    // cannot delete the object through it; lifetime goes through IUnknown's AddRef and Release,
    // and each derived interface repeats this rule.
    ~IOleWindow() = default;
};

// The notices an object sends to whoever called Advise; every method returns void, so a sink has
// no way to report failure back to the sender.
struct IAdviseSink : IUnknown
{
    virtual void OnDataChange(FORMATETC* pFormat, STGMEDIUM* pSupport) = 0;
    virtual void OnViewChange(DWORD nAspect, LONG nIndex) = 0;
    virtual void OnRename(IMoniker* pMoniker) = 0;
    virtual void OnSave() = 0;
    virtual void OnClose() = 0;

protected:
    ~IAdviseSink() = default;
};

// The container's side of an embedding, which the object calls; the container hands it over
// through IOleObject::SetClientSite.
struct IOleClientSite : IUnknown
{
    virtual HRESULT SaveObject() = 0;
    virtual HRESULT GetMoniker(DWORD nAffectation, DWORD nQuel, IMoniker** ppMoniker) = 0;
    virtual HRESULT GetContainer(IOleContainer** ppConteneur) = 0;
    virtual HRESULT ShowObject() = 0;
    virtual HRESULT OnShowWindow(BOOL bAffiche) = 0;
    virtual HRESULT RequestNewObjectLayout() = 0;

protected:
    ~IOleClientSite() = default;
};

// The methods follow each other in slot order, so inserting, removing or reordering one here
// shifts every later slot and breaks any module compiled against the current layout.
struct IOleObject : IUnknown
{
    virtual HRESULT SetClientSite(IOleClientSite* pSite) = 0;
    virtual HRESULT GetClientSite(IOleClientSite** ppSite) = 0;
    virtual HRESULT SetHostNames(LPCWSTR pszApplication, LPCWSTR pszObjet) = 0;
    virtual HRESULT Close(DWORD nOption) = 0;
    virtual HRESULT SetMoniker(DWORD nQuel, IMoniker* pMoniker) = 0;
    virtual HRESULT GetMoniker(DWORD nAffectation, DWORD nQuel, IMoniker** ppMoniker) = 0;
    virtual HRESULT InitFromData(IDataObject* pDonnees, BOOL bCreation, DWORD nReserve) = 0;
    virtual HRESULT GetClipboardData(DWORD nReserve, IDataObject** ppDonnees) = 0;
    // nVerbe takes one of the OLEIVERB values below or a positive verb of the object's own; pRect
    // is the position in hParent's coordinates where the object is shown.
    virtual HRESULT DoVerb(LONG nVerbe, MSG* pMessage, IOleClientSite* pSite, LONG nIndex,
                           HWND hParent, const RECT* pRect) = 0;
    virtual HRESULT EnumVerbs(IEnumOLEVERB** ppEnum) = 0;
    virtual HRESULT Update() = 0;
    virtual HRESULT IsUpToDate() = 0;
    virtual HRESULT GetUserClassID(CLSID* pClsid) = 0;
    virtual HRESULT GetUserType(DWORD nForme, LPWSTR* ppszType) = 0;
    virtual HRESULT SetExtent(DWORD nAspect, SIZEL* pTaille) = 0;
    virtual HRESULT GetExtent(DWORD nAspect, SIZEL* pTaille) = 0;
    virtual HRESULT Advise(IAdviseSink* pPuits, DWORD* pnConnexion) = 0;
    virtual HRESULT Unadvise(DWORD nConnexion) = 0;
    virtual HRESULT EnumAdvise(IEnumSTATDATA** ppEnum) = 0;
    virtual HRESULT GetMiscStatus(DWORD nAspect, DWORD* pnEtat) = 0;
    virtual HRESULT SetColorScheme(LOGPALETTE* pPalette) = 0;

protected:
    ~IOleObject() = default;
};

struct IOleInPlaceObject : IOleWindow
{
    virtual HRESULT InPlaceDeactivate() = 0;
    virtual HRESULT UIDeactivate() = 0;
    virtual HRESULT SetObjectRects(const RECT* pPosition, const RECT* pDecoupe) = 0;
    virtual HRESULT ReactivateAndUndo() = 0;

protected:
    ~IOleInPlaceObject() = default;
};

struct IOleInPlaceActiveObject : IOleWindow
{
    virtual HRESULT TranslateAccelerator(MSG* pMessage) = 0;
    virtual HRESULT OnFrameWindowActivate(BOOL bActive) = 0;
    virtual HRESULT OnDocWindowActivate(BOOL bActive) = 0;
    // The elaborated struct name declares IOleInPlaceUIWindow at this point, because its
    // definition only comes further down.
    virtual HRESULT ResizeBorder(const RECT* pBord, struct IOleInPlaceUIWindow* pFenetre,
                                 BOOL bCadre) = 0;
    virtual HRESULT EnableModeless(BOOL bActive) = 0;

protected:
    ~IOleInPlaceActiveObject() = default;
};

using BORDERWIDTHS = RECT;

struct IOleInPlaceUIWindow : IOleWindow
{
    virtual HRESULT GetBorder(RECT* pBord) = 0;
    virtual HRESULT RequestBorderSpace(const BORDERWIDTHS* pLargeurs) = 0;
    virtual HRESULT SetBorderSpace(const BORDERWIDTHS* pLargeurs) = 0;
    virtual HRESULT SetActiveObject(IOleInPlaceActiveObject* pObjet, LPCWSTR pszNom) = 0;

protected:
    ~IOleInPlaceUIWindow() = default;
};

// One count per menu group; the container fills its groups before InsertMenus and the object fills
// its own.
struct OLEMENUGROUPWIDTHS
{
    LONG width[6];
};

// EnableModeless and TranslateAccelerator reuse the names from IOleInPlaceActiveObject but belong
// to a different interface, and TranslateAccelerator takes an extra command identifier, so they
// are separate slots.
struct IOleInPlaceFrame : IOleInPlaceUIWindow
{
    virtual HRESULT InsertMenus(HMENU hMenu, OLEMENUGROUPWIDTHS* pLargeurs) = 0;
    virtual HRESULT SetMenu(HMENU hMenu, HOLEMENU hMenuOle, HWND hObjet) = 0;
    virtual HRESULT RemoveMenus(HMENU hMenu) = 0;
    virtual HRESULT SetStatusText(LPCWSTR pszTexte) = 0;
    virtual HRESULT EnableModeless(BOOL bActive) = 0;
    virtual HRESULT TranslateAccelerator(MSG* pMessage, WORD nIdentifiant) = 0;

protected:
    ~IOleInPlaceFrame() = default;
};

// By OLE's rule, the caller of GetWindowContext sets cb to the structure's size before the call,
// and the site fills in the remaining fields.
struct OLEINPLACEFRAMEINFO
{
    UINT cb;
    BOOL fMDIApp;
    HWND hwndFrame;
    HACCEL haccel;
    UINT cAccelEntries;
};

struct IOleInPlaceSite : IOleWindow
{
    virtual HRESULT CanInPlaceActivate() = 0;
    virtual HRESULT OnInPlaceActivate() = 0;
    virtual HRESULT OnUIActivate() = 0;
    virtual HRESULT GetWindowContext(IOleInPlaceFrame** ppCadre, IOleInPlaceUIWindow** ppDocument,
                                     RECT* pPosition, RECT* pDecoupe,
                                     OLEINPLACEFRAMEINFO* pInfos) = 0;
    // The scroll amounts come by value in a SIZEL, cx horizontal and cy vertical.
    virtual HRESULT Scroll(SIZEL nDefilement) = 0;
    virtual HRESULT OnUIDeactivate(BOOL bAnnulable) = 0;
    virtual HRESULT OnInPlaceDeactivate() = 0;
    virtual HRESULT DiscardUndoState() = 0;
    virtual HRESULT DeactivateAndUndo() = 0;
    virtual HRESULT OnPosRectChange(const RECT* pPosition) = 0;

protected:
    ~IOleInPlaceSite() = default;
};

// The container's side for a control, which the control calls; TransformCoords converts between
// HIMETRIC POINTL values and container POINTF values, and nDrapeaux picks the direction.
struct IOleControlSite : IUnknown
{
    virtual HRESULT OnControlInfoChanged() = 0;
    virtual HRESULT LockInPlaceActive(BOOL bVerrou) = 0;
    virtual HRESULT GetExtendedControl(IDispatch** ppControle) = 0;
    virtual HRESULT TransformCoords(POINTL* pHimetric, POINTF* pConteneur, DWORD nDrapeaux) = 0;
    virtual HRESULT TranslateAccelerator(MSG* pMessage, DWORD nModificateurs) = 0;
    virtual HRESULT OnFocus(BOOL bFocus) = 0;
    virtual HRESULT ShowPropertyFrame() = 0;

protected:
    ~IOleControlSite() = default;
};

struct IViewObject : IUnknown
{
    // pLimites bounds the drawing in hContexte; when pfnContinue is given, it is called with
    // nContinue during a long drawing, and an answer of FALSE stops the drawing.
    virtual HRESULT Draw(DWORD nAspect, LONG nIndex, void* pAspect, DVTARGETDEVICE* pCible,
                         HDC hContexteCible, HDC hContexte, const RECTL* pLimites,
                         const RECTL* pLimitesMeta, BOOL (*pfnContinue)(ULONG_PTR),
                         ULONG_PTR nContinue) = 0;
    virtual HRESULT GetColorSet(DWORD nAspect, LONG nIndex, void* pAspect, DVTARGETDEVICE* pCible,
                                HDC hContexteCible, LOGPALETTE** ppCouleurs) = 0;
    virtual HRESULT Freeze(DWORD nAspect, LONG nIndex, void* pAspect, DWORD* pnGel) = 0;
    virtual HRESULT Unfreeze(DWORD nGel) = 0;
    virtual HRESULT SetAdvise(DWORD nAspects, DWORD nDrapeaux, IAdviseSink* pPuits) = 0;
    virtual HRESULT GetAdvise(DWORD* pnAspects, DWORD* pnDrapeaux, IAdviseSink** ppPuits) = 0;

protected:
    ~IViewObject() = default;
};

struct ISequentialStream : IUnknown
{
    // At the end of the stream *pnLus may come back lower than nOctets, so a caller checks the
    // count and not only the HRESULT.
    virtual HRESULT Read(void* pDestination, ULONG nOctets, ULONG* pnLus) = 0;
    virtual HRESULT Write(const void* pSource, ULONG nOctets, ULONG* pnEcrits) = 0;

protected:
    ~ISequentialStream() = default;
};

// Seek origins: nDeplacement is counted from the start, from the current position or from the end;
// with the last two a negative LARGE_INTEGER moves backward.
#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

struct IStream : ISequentialStream
{
    // Offsets and sizes come by value as 64-bit integers; *pnPosition, when it is not null,
    // receives the new position from the start.
    virtual HRESULT Seek(LARGE_INTEGER nDeplacement, DWORD nOrigine,
                         ULARGE_INTEGER* pnPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER nTaille) = 0;
    virtual HRESULT CopyTo(IStream* pCible, ULARGE_INTEGER nOctets, ULARGE_INTEGER* pnLus,
                           ULARGE_INTEGER* pnEcrits) = 0;
    virtual HRESULT Commit(DWORD nDrapeaux) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER nDebut, ULARGE_INTEGER nOctets, DWORD nGenre) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER nDebut, ULARGE_INTEGER nOctets, DWORD nGenre) = 0;
    virtual HRESULT Stat(STATSTG* pEtat, DWORD nDrapeaux) = 0;
    virtual HRESULT Clone(IStream** ppCopie) = 0;

protected:
    ~IStream() = default;
};

struct IPersist : IUnknown
{
    virtual HRESULT GetClassID(CLSID* pClsid) = 0;

protected:
    ~IPersist() = default;
};

struct IPersistStreamInit : IPersist
{
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* pFlux) = 0;
    // A true bEfface clears the dirty state once the save succeeds, so IsDirty then answers
    // S_FALSE until the next change.
    virtual HRESULT Save(IStream* pFlux, BOOL bEfface) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* pnTaille) = 0;
    // Under OLE's rules, one of InitNew or Load is called once, before the object is used; calling
    // both, or calling either one twice, is an error.
    virtual HRESULT InitNew() = 0;

protected:
    ~IPersistStreamInit() = default;
};

struct IPropertyNotifySink : IUnknown
{
    // OnChanged reports a property already changed; OnRequestEdit asks before a change, and any
    // answer other than S_OK refuses it.
    virtual HRESULT OnChanged(DISPID nIdentifiant) = 0;
    virtual HRESULT OnRequestEdit(DISPID nIdentifiant) = 0;

protected:
    ~IPropertyNotifySink() = default;
};

// A font description for OleCreateFontIndirect.
struct FONTDESC
{
    // The caller sets this field to the structure's size.
    UINT cbSizeofstruct;
    LPWSTR lpstrName;
    // The size is in points as an Automation currency, whose integer is scaled by 10000: 12 points
    // is held as 120000.
    CY cySize;
    int16_t sWeight;
    int16_t sCharset;
    BOOL fItalic;
    BOOL fUnderline;
    BOOL fStrikethrough;
};

// Properties of the font object's IFontDisp (an IDispatch).
#define DISPID_FONT_NAME 0
#define DISPID_FONT_SIZE 2
#define DISPID_FONT_BOLD 3
#define DISPID_FONT_ITALIC 4
#define DISPID_FONT_UNDER 5
#define DISPID_FONT_STRIKE 6
#define DISPID_FONT_WEIGHT 7
#define DISPID_FONT_CHARSET 8

// Stock properties and ambient properties of controls.
#define DISPID_AUTOSIZE (-500)
#define DISPID_BACKCOLOR (-501)
#define DISPID_BORDERSTYLE (-504)
#define DISPID_ENABLED (-514)
#define DISPID_TEXT (-517)
#define DISPID_CAPTION (-518)
#define DISPID_AMBIENT_BACKCOLOR (-701)
#define DISPID_AMBIENT_DISPLAYNAME (-702)
#define DISPID_AMBIENT_FONT (-703)
#define DISPID_AMBIENT_FORECOLOR (-704)
#define DISPID_AMBIENT_LOCALEID (-705)
#define DISPID_AMBIENT_MESSAGEREFLECT (-706)
#define DISPID_AMBIENT_SCALEUNITS (-707)
#define DISPID_AMBIENT_TEXTALIGN (-708)
#define DISPID_AMBIENT_USERMODE (-709)
#define DISPID_AMBIENT_UIDEAD (-710)
#define DISPID_AMBIENT_SHOWGRABHANDLES (-711)
#define DISPID_AMBIENT_SHOWHATCHING (-712)
#define DISPID_AMBIENT_DISPLAYASDEFAULT (-713)
#define DISPID_AMBIENT_SUPPORTSMNEMONICS (-714)
#define DISPID_AMBIENT_AUTOCLIP (-715)
#define DISPID_AMBIENT_APPEARANCE (-716)

// The aspect to pass to OleDraw and to IViewObject's methods for the object's ordinary rendering.
#define DVASPECT_CONTENT 1

// Verbs for IOleObject::DoVerb: 0 is the object's default action and the negatives are the
// standard actions; an object's own verbs are positive.
#define OLEIVERB_PRIMARY 0
#define OLEIVERB_SHOW (-1)
#define OLEIVERB_OPEN (-2)
#define OLEIVERB_HIDE (-3)
#define OLEIVERB_UIACTIVATE (-4)
#define OLEIVERB_INPLACEACTIVATE (-5)

// Bits answered by GetMiscStatus; with OLEMISC_SETCLIENTSITEFIRST the container calls
// SetClientSite before InitNew or Load, not after.
#define OLEMISC_INVISIBLEATRUNTIME 0x00000400
#define OLEMISC_ACTSLIKEBUTTON 0x00001000
#define OLEMISC_SETCLIENTSITEFIRST 0x00020000

// Options for IOleObject::Close: save first if dirty, or discard the changes.
#define OLECLOSE_SAVEIFDIRTY 0
#define OLECLOSE_NOSAVE 1

// The cast keeps the 32-bit pattern; with the high bit set the HRESULT is negative, which is how
// callers tell these apart as failures.
constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001);
constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009);
constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070);

// Interface identifiers, one per interface declared above, compared by QueryInterface; inline
// constexpr gives every file that includes this header the same single definition.
inline constexpr IID IID_IOleObject = {
    0x00000112, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleClientSite = {
    0x00000118, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleWindow = {
    0x00000114, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleInPlaceUIWindow = {
    0x00000115, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleInPlaceFrame = {
    0x00000116, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleInPlaceActiveObject = {
    0x00000117, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleInPlaceSite = {
    0x00000119, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleInPlaceObject = {
    0x00000113, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IAdviseSink = {
    0x0000010F, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IViewObject = {
    0x0000010D, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPersist = {
    0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_ISequentialStream = {
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
inline constexpr IID IID_IStream = {
    0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPersistStreamInit = {
    0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
inline constexpr IID IID_IOleControlSite = {
    0xB196B289, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IPropertyNotifySink = {
    0x9BFBBC02, 0xEFF1, 0x101A, {0x84, 0xED, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
// The identifier OleCreateFontIndirect accepts for the font object; any other identifier except
// IUnknown's gets E_NOINTERFACE.
inline constexpr IID IID_IFontDisp = {
    0xBEF6E003, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

// C linkage keeps the exported names unmangled, so GetProcAddress can find these functions by
// their plain names.
extern "C"
{
// Puts an in-process object in its running state: they all run from their creation here, so
// S_OK for any object; E_INVALIDARG for null.
PLATFORM_API HRESULT OleRun(IUnknown* pObjet);
// Asks the object's IViewObject to draw the aspect into the context, within the rectangle;
// E_INVALIDARG for a null object or rectangle, else QueryInterface's failure or Draw's answer.
PLATFORM_API HRESULT OleDraw(IUnknown* pObjet, DWORD nAspect, HDC hContexte, const RECT* pRect);
// A font object (IFontDisp, an IDispatch; also answers IUnknown) holding the description: its
// properties name, size (currency of points), bold, italic, underline, strike-through, weight and
// character set are read and written through Invoke. Found in the system library "OLEAUT32.DLL"
// by name as well. E_INVALIDARG for a null description or result, E_NOINTERFACE for another
// interface, E_OUTOFMEMORY.
PLATFORM_API HRESULT OleCreateFontIndirect(const FONTDESC* pDescription, REFIID iid,
                                           void** ppObjet);
}
