// COM and automation as the components use them: result codes, interface identifiers, the
// thread's COM initialisation, class objects and object creation (the classes this layer serves
// and in-process servers registered under HKEY_CLASSES_ROOT), class identifiers as text, the task
// allocator, BSTR texts, VARIANTs and automation dates. The OLE interfaces are in Ole.h, IDispatch,
// type information, connection points and SAFEARRAYs in Automation.h.
#pragma once

#include "platform/Time.h"
#include "platform/Types.h"

#include <cstring>

// HRESULT, S_OK, E_INVALIDARG, GUID and CLSID come from Types.h.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9);
constexpr HRESULT REGDB_E_READREGDB = static_cast<HRESULT>(0x80040150);
constexpr HRESULT REGDB_E_IIDNOTREG = static_cast<HRESULT>(0x80040155);
constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200);
constexpr HRESULT CONNECT_E_ADVISELIMIT = static_cast<HRESULT>(0x80040201);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202);
constexpr HRESULT OLE_E_BLANK = static_cast<HRESULT>(0x80040007);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = static_cast<HRESULT>(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000B);
constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000D);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = static_cast<HRESULT>(0x8002000F);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = static_cast<HRESULT>(0x8002802B);

static_assert(sizeof(GUID) == 16);
using IID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

inline bool operator==(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

// Every interface begins with these three slots.
struct IUnknown
{
    virtual HRESULT QueryInterface(REFIID iid, void** ppObjet) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// What a server's DllGetClassObject hands out: it makes the class's objects.
struct IClassFactory : IUnknown
{
    virtual HRESULT CreateInstance(IUnknown* pExterieur, REFIID iid, void** ppObjet) = 0;
    virtual HRESULT LockServer(BOOL bVerrou) = 0;

protected:
    ~IClassFactory() = default;
};

inline constexpr IID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

#define COINIT_MULTITHREADED 0x0
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10

// The two exports of an in-process server module.
using PFN_DLLGETCLASSOBJECT = HRESULT (*)(REFCLSID clsid, REFIID iid, void** ppObjet);
using PFN_DLLCANUNLOADNOW = HRESULT (*)();

// A class identifier's text form: 38 characters, braces included, and the terminator.
#define CHARS_IN_GUID 39

// Automation types. DATE counts days from 1899-12-30 00:00, the fraction the time of day (for a
// date before it, the fraction still counts forward from midnight).
using BSTR = char16_t*;
using DATE = double;
using VARIANT_BOOL = int16_t;
using VARTYPE = uint16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

using SCODE = LONG;
using DISPID = LONG;

#define VT_EMPTY 0
#define VT_NULL 1
#define VT_I2 2
#define VT_I4 3
#define VT_R4 4
#define VT_R8 5
#define VT_CY 6
#define VT_DATE 7
#define VT_BSTR 8
#define VT_DISPATCH 9
#define VT_ERROR 10
#define VT_BOOL 11
#define VT_VARIANT 12
#define VT_UNKNOWN 13
#define VT_DECIMAL 14
#define VT_I1 16
#define VT_UI1 17
#define VT_UI2 18
#define VT_UI4 19
#define VT_I8 20
#define VT_UI8 21
#define VT_INT 22
#define VT_UINT 23
#define VT_VOID 24
#define VT_HRESULT 25
#define VT_RECORD 36
#define VT_ARRAY 0x2000
#define VT_BYREF 0x4000
#define VT_TYPEMASK 0x0FFF

// Currency: a 64-bit count of ten-thousandths.
struct CY
{
    int64_t int64;
};

struct IDispatch;
struct SAFEARRAY;
struct VARIANT;

// 16 bytes on the device; the pointers make it 16 here as well (8 + 8).
struct VARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union
    {
        int64_t llVal;
        LONG lVal;
        BYTE bVal;
        int16_t iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        int16_t* piVal;
        LONG* plVal;
        int64_t* pllVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
        char cVal;
        uint16_t uiVal;
        ULONG ulVal;
        uint64_t ullVal;
        int32_t intVal;
        uint32_t uintVal;
        char* pcVal;
        uint16_t* puiVal;
        ULONG* pulVal;
        uint64_t* pullVal;
        int32_t* pintVal;
        uint32_t* puintVal;
    };
};
using VARIANTARG = VARIANT;

// Flags of VariantChangeType.
#define VARIANT_NOVALUEPROP 0x01

extern "C"
{
// Counted per thread: S_OK the first time, S_FALSE again; E_INVALIDARG for reserved not null.
PLATFORM_API HRESULT CoInitializeEx(void* pReserve, DWORD nModele);
PLATFORM_API void CoUninitialize();
// The class object of a class: one this layer serves, or an in-process server registered as
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 (default value: the module, named as LoadLibraryW
// names modules), loaded and asked through its DllGetClassObject. CO_E_NOTINITIALIZED before
// CoInitializeEx on the thread; REGDB_E_CLASSNOTREG when the class is not registered for an
// in-process context; CO_E_DLLNOTFOUND when the module cannot be loaded; CO_E_ERRORINDLL when it
// has no DllGetClassObject; else the server's answer. The module stays loaded until
// CoFreeUnusedLibraries finds its DllCanUnloadNow answering S_OK.
PLATFORM_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD nContexte, void* pServeur, REFIID iid,
                                      void** ppObjet);
// The class object's CreateInstance: CoGetClassObject's failures, then the factory's.
// Contexts other than in-process are accepted and ignored: this layer has no other servers.
PLATFORM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* pExterieur, DWORD nContexte,
                                      REFIID iid, void** ppObjet);
// Unloads every server module whose DllCanUnloadNow answers S_OK (a module without it stays).
PLATFORM_API void CoFreeUnusedLibraries();

// The class of a ProgID: HKEY_CLASSES_ROOT\<ProgID>\CLSID's default value. CO_E_CLASSSTRING for
// an unknown ProgID or a value that is no class identifier text; E_INVALIDARG for null.
PLATFORM_API HRESULT CLSIDFromProgID(LPCWSTR pszProgID, CLSID* pClsid);
// Only the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hexadecimal digits of either
// case); anything else is CO_E_CLASSSTRING and leaves the class as it was.
PLATFORM_API HRESULT CLSIDFromString(LPCWSTR pszTexte, CLSID* pClsid);
// The registry form in upper case, in a block of the task allocator the caller frees.
PLATFORM_API HRESULT StringFromCLSID(REFCLSID clsid, LPWSTR* ppszTexte);
// Same text into a buffer; answers the characters written with the terminator, 0 when it is
// shorter than CHARS_IN_GUID.
PLATFORM_API int StringFromGUID2(REFGUID guid, LPWSTR pszTexte, int nCapacite);

// The task allocator shares the process heap with LocalAlloc: a block of either may be resized
// and freed by the other. Realloc of null allocates, to 0 frees and answers null.
PLATFORM_API void* CoTaskMemAlloc(SIZE_T nOctets);
PLATFORM_API void* CoTaskMemRealloc(void* pBloc, SIZE_T nOctets);
PLATFORM_API void CoTaskMemFree(void* pBloc);

// A BSTR is preceded by its length in bytes and followed by a terminator; null is the empty text.
PLATFORM_API BSTR SysAllocString(const char16_t* psz);
PLATFORM_API BSTR SysAllocStringLen(const char16_t* psz, UINT nLongueur);
PLATFORM_API void SysFreeString(BSTR bstr);
PLATFORM_API UINT SysStringLen(BSTR bstr);

PLATFORM_API void VariantInit(VARIANT* pv);
// Frees what it holds (a BSTR, a SAFEARRAY with its elements, a reference on an interface; nothing
// behind VT_BYREF); VT_EMPTY afterwards. DISP_E_BADVARTYPE for a type this layer does not know
// (the VARIANT is left as it was), DISP_E_ARRAYISLOCKED for a locked array.
PLATFORM_API HRESULT VariantClear(VARIANT* pv);
// Clears the destination, then copies: a new BSTR, a copy of an array and its elements, one more
// reference on an interface; a by-reference VARIANT is copied as the reference. On failure the
// destination is VT_EMPTY.
PLATFORM_API HRESULT VariantCopy(VARIANT* pDestination, const VARIANT* pSource);
// The source's value (read through VT_BYREF) as type vt into the destination (which may be the
// source): between the numbers (VT_I1 to VT_UINT, VT_R4, VT_R8, VT_CY, VT_DATE, VT_BOOL) with
// DISP_E_OVERFLOW when it does not fit, to and from VT_BSTR as decimal text (DISP_E_TYPEMISMATCH
// when the text is no number), VT_EMPTY to any of them as 0; anything else DISP_E_TYPEMISMATCH.
// A failure leaves the destination as it was.
PLATFORM_API HRESULT VariantChangeType(VARIANT* pDestination, const VARIANT* pSource,
                                       WORD nDrapeaux, VARTYPE vt);

// Years 100 to 9999; answer 0 for a date or a time out of range. The time is kept to the
// millisecond.
PLATFORM_API int VariantTimeToSystemTime(DATE dDate, SYSTEMTIME* pHeure);
PLATFORM_API int SystemTimeToVariantTime(SYSTEMTIME* pHeure, DATE* pdDate);

// The stand-in's own: BSTRs allocated and not yet freed, in the whole process.
PLATFORM_API unsigned long PlatformBstrVivants();
}
