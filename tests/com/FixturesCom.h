// The test control and the test automation server: their classes, names, members and events,
// the module functions through which a test steers them, and their registration under
// HKEY_CLASSES_ROOT (each test registers what it uses in its own device root).
#pragma once

#include <platform/Module.h>
#include <platform/Ole.h>
#include <platform/Registry.h>

#include <string>

// The test control: module ControleEssai.dll, ProgID "QZEssai.Controle.1", version-independent
// ProgID "QZEssai.Controle" (only "CurVer", no class of its own).
inline constexpr CLSID CLSID_ControleEssai = {
    0x6A1F3C10, 0x52B4, 0x4D0E, {0x9C, 0x21, 0x7E, 0x11, 0xA0, 0x00, 0x00, 0x01}};
// Its properties (dispinterface) and its events (source dispinterface).
inline constexpr IID DIID_ControleEssai = {
    0x6A1F3C10, 0x52B4, 0x4D0E, {0x9C, 0x21, 0x7E, 0x11, 0xA0, 0x00, 0x00, 0x02}};
inline constexpr IID DIID_EvenementsControleEssai = {
    0x6A1F3C10, 0x52B4, 0x4D0E, {0x9C, 0x21, 0x7E, 0x11, 0xA0, 0x00, 0x00, 0x03}};
inline constexpr const char16_t* gszModuleControle = u"ControleEssai.dll";
inline constexpr const char16_t* gszProgIDControle = u"QZEssai.Controle.1";
inline constexpr const char16_t* gszProgIDControleCourant = u"QZEssai.Controle";

// What the control does: it answers IOleObject, IOleInPlaceObject (IOleWindow), IViewObject,
// IDispatch, IPersistStreamInit, IProvideClassInfo and IConnectionPointContainer. DoVerb with
// OLEIVERB_INPLACEACTIVATE, OLEIVERB_SHOW, OLEIVERB_UIACTIVATE or OLEIVERB_PRIMARY activates it in
// place through the site's IOleInPlaceSite (CanInPlaceActivate, OnInPlaceActivate,
// GetWindowContext, OnUIActivate for OLEIVERB_UIACTIVATE, then the client site's ShowObject) in a
// visible child window of the window given (else the in-place site's) at the rectangle given (else
// the one GetWindowContext answers); OLEIVERB_HIDE hides that window; InPlaceDeactivate and Close
// destroy it. SetObjectRects moves it; it paints white with its caption centred and a black
// border when BorderStyle is 1, in its window and through IViewObject::Draw. Its stock
// properties: Enabled (VT_BOOL), Caption and Text (VT_BSTR, caption "Essai" at creation),
// BorderStyle (0 or 1). Its saved state (IPersistStreamInit Load and Save) is the caption: a
// 32-bit little-endian count of characters (at most 4096), then as many UTF-16 characters.
// The control's own property (an array of 10 VARIANTs, indexes 0 to 9): "Element"(index).
#define DISPID_ELEMENT_CONTROLE 1
// Its events: "Clic"() and "Modification"(Texte as BSTR, Valeur as I4, Annule as BOOL by
// reference).
#define DISPID_CLIC 1
#define DISPID_MODIFICATION 2

// Steering the test control, through the module's exports (LoadLibraryW + GetProcAddress).
// Every call its container makes is written to a journal, one line each: the interface method's
// name, then its main arguments ("DoVerb -5", "SetExtent 200 200", "Invoke -518 4").
// ControleEssaiReinitialise: empty journal, no failure, misc status 0, no control left over.
using PFN_CONTROLE_REINITIALISE = void (*)();
// The journal, lines separated by '\n', into the buffer; answers its length in characters.
using PFN_CONTROLE_JOURNAL = int (*)(char16_t* pszTexte, int nCapacite);
// The method of that name (as written in the journal, without arguments) answers hr from now
// on (S_OK: works again); bLeve: it throws a C++ exception instead.
using PFN_CONTROLE_ECHEC = void (*)(const char16_t* pszAppel, HRESULT hr, BOOL bLeve);
// What GetMiscStatus answers for the controls made from now on.
using PFN_CONTROLE_ETAT_DIVERS = void (*)(DWORD nEtat);
// The event nIdentifiant of the control (null: the last one made) to every sink connected, with
// the arguments in COM order (element 0 is the last argument); answers the last sink's answer,
// S_FALSE when none is connected.
using PFN_CONTROLE_EVENEMENT = HRESULT (*)(IUnknown* pControle, DISPID nIdentifiant, UINT nArgs,
                                           VARIANT* tabArgs, VARIANT* pResultat);
// OnChanged(nIdentifiant) to every property-notify sink of the control (null: the last one).
using PFN_CONTROLE_NOTIFICATION = HRESULT (*)(IUnknown* pControle, DISPID nIdentifiant);
// Controls alive.
using PFN_CONTROLE_OBJETS = ULONG (*)();

// The test automation server: module ServeurEssai.dll, ProgID "QZEssai.Serveur.1",
// version-independent ProgID "QZEssai.Serveur".
inline constexpr CLSID CLSID_ServeurEssai = {
    0x6A1F3C10, 0x52B4, 0x4D0E, {0x9C, 0x21, 0x7E, 0x11, 0xB0, 0x00, 0x00, 0x01}};
inline constexpr IID DIID_ServeurEssai = {
    0x6A1F3C10, 0x52B4, 0x4D0E, {0x9C, 0x21, 0x7E, 0x11, 0xB0, 0x00, 0x00, 0x02}};
inline constexpr IID DIID_EvenementsServeurEssai = {
    0x6A1F3C10, 0x52B4, 0x4D0E, {0x9C, 0x21, 0x7E, 0x11, 0xB0, 0x00, 0x00, 0x03}};
inline constexpr const char16_t* gszModuleServeur = u"ServeurEssai.dll";
inline constexpr const char16_t* gszProgIDServeur = u"QZEssai.Serveur.1";
inline constexpr const char16_t* gszProgIDServeurCourant = u"QZEssai.Serveur";

// The server's members: name (default; English 9 and French 12 where given), kinds, arguments.
enum eMembreServeur : DISPID
{
    // Additionne(a I4, b I4 optional = 0) -> I4: a method, also readable as a property.
    DISPID_ADDITIONNE = 1,
    // Valeur: a VARIANT property, read and assigned (also by reference).
    DISPID_VALEUR = 2,
    // Nom -> BSTR "ServeurEssai": read only.
    DISPID_NOM = 3,
    // SeulementMethode() -> I4 42: answers DISPATCH_METHOD alone, no other kind or mix.
    DISPID_SEULEMENT_METHODE = 4,
    // SeulementLecture -> I4 7: answers DISPATCH_PROPERTYGET alone.
    DISPID_SEULEMENT_LECTURE = 5,
    // SeulementAffectation = VARIANT: answers DISPATCH_PROPERTYPUT alone; Valeur reads it back.
    DISPID_SEULEMENT_AFFECTATION = 6,
    // Salutation -> BSTR: "Greeting" in English (9), "Bonjour" in French (12).
    DISPID_SALUTATION = 7,
    // Double(ref n: I4, R8 or VARIANT holding one) doubles its argument in place.
    DISPID_DOUBLE = 8,
    // Marque(ref s: BSTR) appends "*" to its argument.
    DISPID_MARQUE = 9,
    // Inverse(ref b: BOOL) negates its argument.
    DISPID_INVERSE = 10,
    // FaitTableau(dimensions 1..3, lower bound) -> VT_ARRAY | VT_I4 of sizes 2, 3, 4 whose
    // element (i, j, k) counted from 0 is 100 i + 10 j + k.
    DISPID_FAIT_TABLEAU = 11,
    // SommeTableau(array of numbers or VARIANTs, any bounds, by value or by reference) -> R8, the
    // sum; DimensionsTableau(array) -> I4.
    DISPID_SOMME_TABLEAU = 12,
    DISPID_DIMENSIONS_TABLEAU = 13,
    // Echoue(): DISP_E_EXCEPTION with EXCEPINFO {scode E_FAIL, source "ServeurEssai",
    // description "Echec demande", help file "essai.hlp"}; EchoueDiffere() the same texts through
    // the deferred fill-in function.
    DISPID_ECHOUE = 14,
    DISPID_ECHOUE_DIFFERE = 15,
    // Compte() -> I4: its own runs so far, this one included.
    DISPID_COMPTE = 16,
    // Declenche(event DISPID, argument VARIANT): raises the event with that one argument (Tic
    // takes an I4, Tac a BSTR); answers the number of sinks reached.
    DISPID_DECLENCHE = 17,
    // Somme(up to 5 numbers, VARIANTs) -> R8: their sum, omitted ones left out.
    DISPID_SOMME = 18,
};

// The server's events.
#define DISPID_TIC 1
#define DISPID_TAC 2

// Runs of Compte since the module was loaded; servers alive.
using PFN_SERVEUR_EXECUTIONS = LONG (*)();
using PFN_SERVEUR_OBJETS = ULONG (*)();

// Registration of an in-process server: HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 = module,
// ProgID\CLSID = {clsid}, and the version-independent ProgID with CurVer = ProgID.
inline bool EnregistreServeurCom(const CLSID& clsid, const char16_t* pszModule,
                                 const char16_t* pszProgID, const char16_t* pszProgIDCourant)
{
    char16_t szClasse[CHARS_IN_GUID];
    StringFromGUID2(clsid, szClasse, CHARS_IN_GUID);
    auto ecrit = [](const std::u16string& sCle, const char16_t* pszValeur) {
        HKEY hCle = nullptr;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, sCle.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &hCle, nullptr) != ERROR_SUCCESS)
            return false;
        const std::u16string sValeur(pszValeur);
        const LONG n =
            RegSetValueExW(hCle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(sValeur.c_str()),
                           static_cast<DWORD>((sValeur.size() + 1) * sizeof(char16_t)));
        RegCloseKey(hCle);
        return n == ERROR_SUCCESS;
    };
    return ecrit(std::u16string(u"CLSID\\") + szClasse + u"\\InprocServer32", pszModule) &&
           ecrit(std::u16string(pszProgID) + u"\\CLSID", szClasse) &&
           ecrit(std::u16string(pszProgIDCourant) + u"\\CurVer", pszProgID);
}

inline bool EnregistreControleEssai()
{
    return EnregistreServeurCom(CLSID_ControleEssai, gszModuleControle, gszProgIDControle,
                                gszProgIDControleCourant);
}

inline bool EnregistreServeurEssai()
{
    return EnregistreServeurCom(CLSID_ServeurEssai, gszModuleServeur, gszProgIDServeur,
                                gszProgIDServeurCourant);
}
