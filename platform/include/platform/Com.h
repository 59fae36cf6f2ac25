// COM and automation as the components use them: result codes, interface identifiers, the
// thread's COM initialisation, object creation by class, BSTR texts, VARIANTs and automation dates.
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
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000B);

static_assert(sizeof(GUID) == 16);
using IID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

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

#define COINIT_MULTITHREADED 0x0
#define CLSCTX_INPROC_SERVER 0x1

// Automation types. DATE counts days from 1899-12-30 00:00, the fraction the time of day (for a
// date before it, the fraction still counts forward from midnight).
using BSTR = char16_t*;
using DATE = double;
using VARIANT_BOOL = int16_t;
using VARTYPE = uint16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

#define VT_EMPTY 0
#define VT_I4 3
#define VT_DATE 7
#define VT_BSTR 8
#define VT_BOOL 11

struct VARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union
    {
        LONG lVal;
        VARIANT_BOOL boolVal;
        DATE date;
        BSTR bstrVal;
    };
};

extern "C"
{
// Counted per thread: S_OK the first time, S_FALSE again; E_INVALIDARG for reserved not null.
PLATFORM_API HRESULT CoInitializeEx(void* pReserve, DWORD nModele);
PLATFORM_API void CoUninitialize();
// The object of a class this layer serves (in-process only), asked for an interface.
// CO_E_NOTINITIALIZED before CoInitializeEx on the thread, REGDB_E_CLASSNOTREG for another class.
PLATFORM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* pExterieur, DWORD nContexte,
                                      REFIID iid, void** ppObjet);

// A BSTR is preceded by its length in bytes and followed by a terminator; null is the empty text.
PLATFORM_API BSTR SysAllocString(const char16_t* psz);
PLATFORM_API BSTR SysAllocStringLen(const char16_t* psz, UINT nLongueur);
PLATFORM_API void SysFreeString(BSTR bstr);
PLATFORM_API UINT SysStringLen(BSTR bstr);

PLATFORM_API void VariantInit(VARIANT* pv);
// Frees a BSTR it holds; VT_EMPTY afterwards.
PLATFORM_API HRESULT VariantClear(VARIANT* pv);

// Years 100 to 9999; answer 0 for a date or a time out of range. The time is kept to the
// millisecond.
PLATFORM_API int VariantTimeToSystemTime(DATE dDate, SYSTEMTIME* pHeure);
PLATFORM_API int SystemTimeToVariantTime(SYSTEMTIME* pHeure, DATE* pdDate);
}
