// Automation: IDispatch and its call records, type information (ITypeInfo, ITypeLib,
// IProvideClassInfo) built from a description a server gives, connection points, and SAFEARRAYs.
// Interfaces are declared in slot order; the stand-in implements the methods the system calls.
#pragma once

#include "platform/Com.h"

using MEMBERID = DISPID;
using HREFTYPE = DWORD;

#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)
#define DISPID_NEWENUM (-4)

// Dispatch kinds of Invoke (and INVOKEKIND of a member).
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

struct DISPPARAMS
{
    // Arguments in call order reversed: element 0 is the last argument.
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO
{
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    // When set, the caller runs it to fill the texts in.
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO* pInfo);
    SCODE scode;
};

struct ITypeInfo;
struct ITypeLib;

struct IDispatch : IUnknown
{
    virtual HRESULT GetTypeInfoCount(UINT* pnNombre) = 0;
    virtual HRESULT GetTypeInfo(UINT nIndex, LCID nLocale, ITypeInfo** ppInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID iid, LPWSTR* tabNoms, UINT nNoms, LCID nLocale,
                                  DISPID* tabIdentifiants) = 0;
    virtual HRESULT Invoke(DISPID nIdentifiant, REFIID iid, LCID nLocale, WORD nDrapeaux,
                           DISPPARAMS* pParametres, VARIANT* pResultat, EXCEPINFO* pException,
                           UINT* pnArgumentErreur) = 0;

protected:
    ~IDispatch() = default;
};

// Type information.
enum TYPEKIND : int32_t
{
    TKIND_ENUM,
    TKIND_RECORD,
    TKIND_MODULE,
    TKIND_INTERFACE,
    TKIND_DISPATCH,
    TKIND_COCLASS,
    TKIND_ALIAS,
    TKIND_UNION,
};

enum FUNCKIND : int32_t
{
    FUNC_VIRTUAL,
    FUNC_PUREVIRTUAL,
    FUNC_NONVIRTUAL,
    FUNC_STATIC,
    FUNC_DISPATCH,
};

using INVOKEKIND = int32_t;
#define INVOKE_FUNC 1
#define INVOKE_PROPERTYGET 2
#define INVOKE_PROPERTYPUT 4
#define INVOKE_PROPERTYPUTREF 8

// Implemented-type flags of a coclass.
#define IMPLTYPEFLAG_FDEFAULT 0x1
#define IMPLTYPEFLAG_FSOURCE 0x2
#define IMPLTYPEFLAG_FRESTRICTED 0x4

// Parameter flags.
#define PARAMFLAG_NONE 0x0
#define PARAMFLAG_FIN 0x1
#define PARAMFLAG_FOUT 0x2
#define PARAMFLAG_FRETVAL 0x8
#define PARAMFLAG_FOPT 0x10

struct TYPEDESC
{
    // Unused by this layer's descriptions (no pointers, arrays or user types inside them).
    void* lptdesc;
    VARTYPE vt;
};

struct PARAMDESC
{
    void* pparamdescex;
    uint16_t wParamFlags;
};

struct ELEMDESC
{
    TYPEDESC tdesc;
    PARAMDESC paramdesc;
};

struct TYPEATTR
{
    GUID guid;
    LCID lcid;
    DWORD dwReserved;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    LPWSTR lpstrSchema;
    ULONG cbSizeInstance;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD cbSizeVft;
    WORD cbAlignment;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    TYPEDESC tdescAlias;
};

struct FUNCDESC
{
    MEMBERID memid;
    SCODE* lprgscode;
    ELEMDESC* lprgelemdescParam;
    FUNCKIND funckind;
    INVOKEKIND invkind;
    int32_t callconv;
    int16_t cParams;
    int16_t cParamsOpt;
    int16_t oVft;
    int16_t cScodes;
    ELEMDESC elemdescFunc;
    WORD wFuncFlags;
};

struct TLIBATTR
{
    GUID guid;
    LCID lcid;
    int32_t syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
};

struct ITypeInfo : IUnknown
{
    // The attributes, until ReleaseTypeAttr.
    virtual HRESULT GetTypeAttr(TYPEATTR** ppAttributs) = 0;
    virtual HRESULT GetTypeComp(void** ppComp) = 0;
    // The index-th function (0 to cFuncs - 1), until ReleaseFuncDesc; TYPE_E_ELEMENTNOTFOUND
    // outside.
    virtual HRESULT GetFuncDesc(UINT nIndex, FUNCDESC** ppDescription) = 0;
    virtual HRESULT GetVarDesc(UINT nIndex, void** ppDescription) = 0;
    // The member's name, then its parameters' names, at most nMax BSTRs the caller frees.
    virtual HRESULT GetNames(MEMBERID nMembre, BSTR* tabNoms, UINT nMax, UINT* pnNoms) = 0;
    // A coclass's index-th implemented type.
    virtual HRESULT GetRefTypeOfImplType(UINT nIndex, HREFTYPE* phType) = 0;
    virtual HRESULT GetImplTypeFlags(UINT nIndex, int32_t* pnDrapeaux) = 0;
    // Names (ignoring case) to the member's identifier, then its parameters' positions;
    // DISP_E_UNKNOWNNAME when one is not found (its identifier is DISPID_UNKNOWN).
    virtual HRESULT GetIDsOfNames(LPWSTR* tabNoms, UINT nNoms, MEMBERID* tabIdentifiants) = 0;
    virtual HRESULT Invoke(void* pObjet, MEMBERID nMembre, WORD nDrapeaux, DISPPARAMS* pParametres,
                           VARIANT* pResultat, EXCEPINFO* pException, UINT* pnArgumentErreur) = 0;
    virtual HRESULT GetDocumentation(MEMBERID nMembre, BSTR* pNom, BSTR* pDoc, DWORD* pnAide,
                                     BSTR* pFichierAide) = 0;
    virtual HRESULT GetDllEntry(MEMBERID nMembre, INVOKEKIND nGenre, BSTR* pModule, BSTR* pNom,
                                WORD* pnOrdinal) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE hType, ITypeInfo** ppInfo) = 0;
    virtual HRESULT AddressOfMember(MEMBERID nMembre, INVOKEKIND nGenre, void** ppAdresse) = 0;
    virtual HRESULT CreateInstance(IUnknown* pExterieur, REFIID iid, void** ppObjet) = 0;
    virtual HRESULT GetMops(MEMBERID nMembre, BSTR* pMops) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** ppBibliotheque, UINT* pnIndex) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* pAttributs) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* pDescription) = 0;
    virtual void ReleaseVarDesc(void* pDescription) = 0;

protected:
    ~ITypeInfo() = default;
};

struct ITypeLib : IUnknown
{
    virtual UINT GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(UINT nIndex, ITypeInfo** ppInfo) = 0;
    virtual HRESULT GetTypeInfoType(UINT nIndex, TYPEKIND* pnGenre) = 0;
    virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppInfo) = 0;
    virtual HRESULT GetLibAttr(TLIBATTR** ppAttributs) = 0;
    virtual HRESULT GetTypeComp(void** ppComp) = 0;
    // nIndex -1: the library itself.
    virtual HRESULT GetDocumentation(int nIndex, BSTR* pNom, BSTR* pDoc, DWORD* pnAide,
                                     BSTR* pFichierAide) = 0;
    virtual HRESULT IsName(LPWSTR pszNom, ULONG nHachage, BOOL* pbTrouve) = 0;
    virtual HRESULT FindName(LPWSTR pszNom, ULONG nHachage, ITypeInfo** tabInfos,
                             MEMBERID* tabMembres, WORD* pnTrouves) = 0;
    virtual void ReleaseTLibAttr(TLIBATTR* pAttributs) = 0;

protected:
    ~ITypeLib() = default;
};

// An object's coclass type information.
struct IProvideClassInfo : IUnknown
{
    virtual HRESULT GetClassInfo(ITypeInfo** ppInfo) = 0;

protected:
    ~IProvideClassInfo() = default;
};

// Connection points.
struct CONNECTDATA
{
    IUnknown* pUnk;
    DWORD dwCookie;
};

struct IConnectionPoint;
struct IConnectionPointContainer;

struct IEnumConnections : IUnknown
{
    // Up to n connections, each sink with a reference the caller releases; S_FALSE when fewer.
    virtual HRESULT Next(ULONG n, CONNECTDATA* tabConnexions, ULONG* pnLus) = 0;
    virtual HRESULT Skip(ULONG n) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections** ppCopie) = 0;

protected:
    ~IEnumConnections() = default;
};

struct IEnumConnectionPoints : IUnknown
{
    virtual HRESULT Next(ULONG n, IConnectionPoint** tabPoints, ULONG* pnLus) = 0;
    virtual HRESULT Skip(ULONG n) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints** ppCopie) = 0;

protected:
    ~IEnumConnectionPoints() = default;
};

struct IConnectionPoint : IUnknown
{
    virtual HRESULT GetConnectionInterface(IID* pIid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppConteneur) = 0;
    // Keeps the sink (asked for the point's interface, so one reference) and answers a cookie
    // that is never 0; CONNECT_E_CANNOTCONNECT when the sink lacks the interface.
    virtual HRESULT Advise(IUnknown* pPuits, DWORD* pnCookie) = 0;
    // CONNECT_E_NOCONNECTION for a cookie not in use.
    virtual HRESULT Unadvise(DWORD nCookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** ppEnum) = 0;

protected:
    ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown
{
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
    // CONNECT_E_NOCONNECTION for an interface without a point.
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** ppPoint) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

// Error information: what a failing call leaves for its caller on the calling thread.
struct IErrorInfo : IUnknown
{
    virtual HRESULT GetGUID(GUID* pGuid) = 0;
    // Each text is a new BSTR the caller frees (null for a text never set).
    virtual HRESULT GetSource(BSTR* pSource) = 0;
    virtual HRESULT GetDescription(BSTR* pDescription) = 0;
    virtual HRESULT GetHelpFile(BSTR* pFichierAide) = 0;
    virtual HRESULT GetHelpContext(DWORD* pnContexteAide) = 0;

protected:
    ~IErrorInfo() = default;
};

// Fills an error information made by CreateErrorInfo; each text is copied.
struct ICreateErrorInfo : IUnknown
{
    virtual HRESULT SetGUID(REFGUID guid) = 0;
    virtual HRESULT SetSource(LPCWSTR pszSource) = 0;
    virtual HRESULT SetDescription(LPCWSTR pszDescription) = 0;
    virtual HRESULT SetHelpFile(LPCWSTR pszFichierAide) = 0;
    virtual HRESULT SetHelpContext(DWORD nContexteAide) = 0;

protected:
    ~ICreateErrorInfo() = default;
};

inline constexpr IID IID_IErrorInfo = {
    0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
inline constexpr IID IID_ICreateErrorInfo = {
    0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

inline constexpr IID IID_IDispatch = {
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_ITypeInfo = {
    0x00020401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_ITypeLib = {
    0x00020402, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IProvideClassInfo = {
    0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnectionPoints = {
    0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnections = {
    0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// SAFEARRAYs: bounds are stored rightmost dimension first (rgsabound[0] is the last dimension),
// elements with the leftmost index varying fastest.
struct SAFEARRAYBOUND
{
    ULONG cElements;
    LONG lLbound;
};

struct SAFEARRAY
{
    uint16_t cDims;
    uint16_t fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
};

#define FADF_RECORD 0x0020
#define FADF_HAVEIID 0x0040
#define FADF_HAVEVARTYPE 0x0080
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800

// Description of a type library, from which PlatformCreeTypeLib builds ITypeLib and ITypeInfo.
// Names may be given in several languages: a member's name in the library's language (its
// primary language, the low 10 bits of the locale) when it has one, else its default name.
struct stNomLangue
{
    WORD nLangue;
    LPCWSTR pszNom;
};

struct stDescriptionParametre
{
    LPCWSTR pszNom;
    VARTYPE vt;
    uint16_t nDrapeaux;
};

struct stDescriptionMembre
{
    DISPID nIdentifiant;
    // INVOKE_FUNC, INVOKE_PROPERTYGET, INVOKE_PROPERTYPUT or INVOKE_PROPERTYPUTREF.
    INVOKEKIND nGenre;
    LPCWSTR pszNom;
    const stNomLangue* tabNoms;
    UINT nNoms;
    const stDescriptionParametre* tabParametres;
    UINT nParametres;
    VARTYPE vtResultat;
};

// A coclass's implemented type: the index of an interface of the same library and its flags.
struct stTypeImplemente
{
    UINT nType;
    int32_t nDrapeaux;
};

struct stDescriptionType
{
    GUID guid;
    // TKIND_DISPATCH (members) or TKIND_COCLASS (implemented types).
    TYPEKIND nGenre;
    LPCWSTR pszNom;
    const stDescriptionMembre* tabMembres;
    UINT nMembres;
    const stTypeImplemente* tabImplementes;
    UINT nImplementes;
};

struct stDescriptionTypeLib
{
    GUID guid;
    LPCWSTR pszNom;
    const stDescriptionType* tabTypes;
    UINT nTypes;
};

extern "C"
{
// Builds a type library in the names of nLocale's language. The description is checked whole:
// E_INVALIDARG for a null or nameless type, member or parameter, an unknown kind, an implemented
// type that is out of range or no interface, two members of one kind with one identifier, or more
// than 1024 types, members or parameters; E_OUTOFMEMORY. Everything is copied: the description may
// go once the call returns.
PLATFORM_API HRESULT PlatformCreeTypeLib(const stDescriptionTypeLib* pDescription, LCID nLocale,
                                         ITypeLib** ppBibliotheque);

// A new, empty error information (answering ICreateErrorInfo and IErrorInfo) with one reference
// for the caller; E_OUTOFMEMORY.
PLATFORM_API HRESULT CreateErrorInfo(ICreateErrorInfo** ppCreation);
// The calling thread's error information: SetErrorInfo replaces it (null clears it; the thread
// keeps a reference, released at the next change or when the thread ends), GetErrorInfo hands it
// to the caller and clears it (S_FALSE and null when there is none).
PLATFORM_API HRESULT SetErrorInfo(DWORD nReserve, IErrorInfo* pInfo);
PLATFORM_API HRESULT GetErrorInfo(DWORD nReserve, IErrorInfo** ppInfo);

// IDispatch::GetIDsOfNames through a type information (names ignoring case).
PLATFORM_API HRESULT DispGetIDsOfNames(ITypeInfo* pInfo, LPWSTR* tabNoms, UINT nNoms,
                                       DISPID* tabIdentifiants);

// The stand-in's own: a connection point container for a server object, one point per
// interface. The container and its points forward AddRef and Release to pProprietaire (the
// server's IUnknown, which must outlive nothing it does not own) and keep no reference on it; the
// server answers QueryInterface(IID_IConnectionPointContainer) with the container and destroys it
// with PlatformDetruitPointsConnexion, which releases every sink still connected.
PLATFORM_API HRESULT PlatformCreePointsConnexion(IUnknown* pProprietaire, const IID* tabIid,
                                                 UINT nIid,
                                                 IConnectionPointContainer** ppConteneur);
PLATFORM_API void PlatformDetruitPointsConnexion(IConnectionPointContainer* pConteneur);
// The sinks connected to a point, in the order of their connection, each with a reference the
// caller releases: at most nMax into tabPuits; answers how many are connected.
PLATFORM_API UINT PlatformPuitsConnectes(IConnectionPointContainer* pConteneur, REFIID iid,
                                         IUnknown** tabPuits, UINT nMax);

// SAFEARRAYs of any element type VARIANT knows (not VT_EMPTY, VT_NULL, VT_DECIMAL) and 1 to 64
// dimensions; null when the size of the elements, counted in 64 bits, passes 2 GiB, or for
// memory (from the process heap, zeroed).
PLATFORM_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT nDimensions,
                                        const SAFEARRAYBOUND* tabBornes);
// Frees the elements (BSTRs, references, VARIANTs) and the array; DISP_E_ARRAYISLOCKED when
// locked; null does nothing.
PLATFORM_API HRESULT SafeArrayDestroy(SAFEARRAY* pTableau);
PLATFORM_API HRESULT SafeArrayLock(SAFEARRAY* pTableau);
// E_UNEXPECTED when not locked.
PLATFORM_API HRESULT SafeArrayUnlock(SAFEARRAY* pTableau);
PLATFORM_API HRESULT SafeArrayAccessData(SAFEARRAY* pTableau, void** ppDonnees);
PLATFORM_API HRESULT SafeArrayUnaccessData(SAFEARRAY* pTableau);
// tabIndices in dimension order, leftmost first; DISP_E_BADINDEX outside the bounds.
PLATFORM_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* pTableau, const LONG* tabIndices,
                                         void** ppElement);
PLATFORM_API UINT SafeArrayGetDim(SAFEARRAY* pTableau);
PLATFORM_API UINT SafeArrayGetElemsize(SAFEARRAY* pTableau);
// The element type: the one kept at creation when FADF_HAVEVARTYPE is set, else the one its
// features name (FADF_RECORD, FADF_BSTR, FADF_UNKNOWN, FADF_DISPATCH, FADF_VARIANT); E_INVALIDARG
// for an array that carries none.
PLATFORM_API HRESULT SafeArrayGetVartype(SAFEARRAY* pTableau, VARTYPE* pvt);
// nDimension from 1; DISP_E_BADINDEX outside.
PLATFORM_API HRESULT SafeArrayGetLBound(SAFEARRAY* pTableau, UINT nDimension, LONG* pnBorne);
PLATFORM_API HRESULT SafeArrayGetUBound(SAFEARRAY* pTableau, UINT nDimension, LONG* pnBorne);
// A new array of the same shape with copies of the elements.
PLATFORM_API HRESULT SafeArrayCopy(SAFEARRAY* pSource, SAFEARRAY** ppCopie);

// The stand-in's own: SAFEARRAYs created and not yet destroyed, in the whole process.
PLATFORM_API unsigned long PlatformSafeArraysVivants();
}
