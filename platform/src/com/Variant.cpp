// VARIANTs: clearing what they own, copying, and changing the type of numbers and their texts.
#include "Interne.h"
#include "platform/Automation.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
// Types a VARIANT may carry by value, by reference or (but VT_EMPTY and VT_NULL) in an array.
bool TypeConnu(VARTYPE vt)
{
    // The base type is the low bits and only VT_ARRAY and VT_BYREF may be set above them; any
    // other flag, any base beyond VT_UINT, and the base 15 make the type unknown.
    const VARTYPE nBase = vt & VT_TYPEMASK;
    if ((vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) != 0 || nBase > VT_UINT || nBase == 15)
        return false;
    if ((vt & (VT_ARRAY | VT_BYREF)) != 0 && (nBase == VT_EMPTY || nBase == VT_NULL))
        return false;
    // VT_DECIMAL is known to no one here.
    return nBase != VT_DECIMAL;
}

// A number read from a VARIANT, in the widest form that holds it exactly.
struct stNombre
{
    // nGenre says which field holds the value: n for SIGNE and MONNAIE, u for NATUREL, d for REEL;
    // the other fields are left at whatever they held.
    enum eGenre
    {
        SIGNE,
        NATUREL,
        REEL,
        // Ten-thousandths.
        MONNAIE,
    } nGenre = SIGNE;
    int64_t n = 0;
    uint64_t u = 0;
    double d = 0;
};

// Reads ASCII text with surrounding spaces or tabs and an optional leading '+' as a whole int64
// first, else as a finite double: " 42 " gives SIGNE 42, "1.5" gives REEL 1.5, and
// "99999999999999999999" is out of int64 range and so becomes a REEL.
bool LitTexte(const char16_t* psz, UINT nLongueur, stNombre& nombre)
{
    std::string s;
    for (UINT i = 0; i < nLongueur; ++i)
    {
        // Any character beyond ASCII makes the whole text unreadable rather than being skipped.
        if (psz[i] > 0x7F)
            return false;
        s += static_cast<char>(psz[i]);
    }
    const size_t nDebut = s.find_first_not_of(" \t");
    const size_t nFin = s.find_last_not_of(" \t");
    // Empty or blank text is no number.
    if (nDebut == std::string::npos)
        return false;
    const char* pDebut = s.data() + nDebut;
    const char* pFin = s.data() + nFin + 1;
    // std::from_chars accepts a leading '-' but not '+', so the '+' is skipped by hand.
    if (*pDebut == '+')
        ++pDebut;
    int64_t n = 0;
    auto [pEntier, erreurEntier] = std::from_chars(pDebut, pFin, n);
    // The integer must take the whole text; "1.5" stops at the '.' and falls through to the real.
    if (erreurEntier == std::errc() && pEntier == pFin)
    {
        nombre.nGenre = stNombre::SIGNE;
        nombre.n = n;
        return true;
    }
    double d = 0;
    auto [pReel, erreurReel] = std::from_chars(pDebut, pFin, d);
    // Also rejects overflowing text such as "1e400" and the "inf" and "nan" words that from_chars
    // reads.
    if (erreurReel != std::errc() || pReel != pFin || !std::isfinite(d))
        return false;
    nombre.nGenre = stNombre::REEL;
    nombre.d = d;
    return true;
}

// The number a VARIANT holds (through VT_BYREF); DISP_E_TYPEMISMATCH for anything else.
HRESULT LitNombre(const VARIANT& v, stNombre& nombre)
{
    const bool bRef = (v.vt & VT_BYREF) != 0;
    // An array is never a number, and a reference without a target is refused before any read.
    if ((v.vt & VT_ARRAY) != 0 || (bRef && v.byref == nullptr))
        return DISP_E_TYPEMISMATCH;
    // One level of reference to a VARIANT holding the number.
    if (v.vt == (VT_BYREF | VT_VARIANT))
        return (v.pvarVal->vt & VT_BYREF) != 0 && v.pvarVal->vt == v.vt
                   ? DISP_E_TYPEMISMATCH
                   : LitNombre(*v.pvarVal, nombre);
    // The value is read from the start of the union through llVal, or from the reference's target,
    // so each case copies exactly as many bytes as its own type has.
    const void* p = bRef ? v.byref : &v.llVal;
    auto lit = [p](auto& valeur) { std::memcpy(&valeur, p, sizeof(valeur)); };
    switch (v.vt & VT_TYPEMASK)
    {
    // Most cases leave nGenre as it was, so the caller must pass a fresh stNombre whose kind is
    // still SIGNE.
    case VT_EMPTY:
        if (bRef)
            return DISP_E_TYPEMISMATCH;
        nombre.n = 0;
        return S_OK;
    case VT_I1:
    {
        int8_t x;
        lit(x);
        nombre.n = x;
        return S_OK;
    }
    case VT_I2:
    // VT_BOOL is read as a 16-bit signed value, so VARIANT_TRUE becomes -1.
    case VT_BOOL:
    {
        int16_t x;
        lit(x);
        nombre.n = x;
        return S_OK;
    }
    case VT_I4:
    case VT_INT:
    {
        int32_t x;
        lit(x);
        nombre.n = x;
        return S_OK;
    }
    case VT_I8:
        lit(nombre.n);
        return S_OK;
    case VT_UI1:
    {
        uint8_t x;
        lit(x);
        nombre.n = x;
        return S_OK;
    }
    case VT_UI2:
    {
        uint16_t x;
        lit(x);
        nombre.n = x;
        return S_OK;
    }
    // Unsigned 32-bit values fit in n, so only VT_UI8 needs the NATUREL kind.
    case VT_UI4:
    case VT_UINT:
    {
        uint32_t x;
        lit(x);
        nombre.n = x;
        return S_OK;
    }
    case VT_UI8:
        nombre.nGenre = stNombre::NATUREL;
        lit(nombre.u);
        return S_OK;
    case VT_R4:
    {
        float x;
        lit(x);
        nombre.nGenre = stNombre::REEL;
        nombre.d = x;
        return S_OK;
    }
    case VT_R8:
    case VT_DATE:
        nombre.nGenre = stNombre::REEL;
        lit(nombre.d);
        // A real that is no number goes on to another real only (Convertit); a date never.
        return std::isfinite(nombre.d) || (v.vt & VT_TYPEMASK) == VT_R8 ? S_OK : DISP_E_OVERFLOW;
    // The currency's raw 64-bit count is kept, not divided, so no precision is lost before
    // conversion.
    case VT_CY:
        nombre.nGenre = stNombre::MONNAIE;
        lit(nombre.n);
        return S_OK;
    case VT_BSTR:
    {
        BSTR bstr;
        lit(bstr);
        // Text that is not a number is a type mismatch, not an overflow.
        return LitTexte(bstr == nullptr ? u"" : bstr, SysStringLen(bstr), nombre)
                   ? S_OK
                   : DISP_E_TYPEMISMATCH;
    }
    // VT_NULL, interfaces, errors and every other type hold no number.
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// The number as a whole count in [nMin, nMax] (reals and currency rounded half to even).
bool EnEntier(const stNombre& nombre, long double nMin, long double nMax, int64_t& nResultat,
              uint64_t& uResultat)
{
    // The value goes to long double only for the range test and for rounding reals.
    long double x = 0;
    switch (nombre.nGenre)
    {
    case stNombre::SIGNE:
        x = static_cast<long double>(nombre.n);
        break;
    case stNombre::NATUREL:
        x = static_cast<long double>(nombre.u);
        break;
    case stNombre::REEL:
        // Under the default rounding mode nearbyint rounds half to even: 2.5 gives 2 and 3.5 gives
        // 4; currency 25000 (2.5) gives 2.
        x = std::nearbyint(static_cast<long double>(nombre.d));
        break;
    case stNombre::MONNAIE:
        x = std::nearbyint(static_cast<long double>(nombre.n) / 10000.0L);
        break;
    }
    // Written as a negation, so a NaN fails the test too.
    if (!(x >= nMin && x <= nMax))
        return false;
    // Integer kinds take their exact value rather than x, which could lose low bits where long
    // double is no wider than double.
    if (nombre.nGenre == stNombre::NATUREL)
    {
        uResultat = nombre.u;
        nResultat = static_cast<int64_t>(nombre.u);
    }
    else if (nombre.nGenre == stNombre::SIGNE)
    {
        nResultat = nombre.n;
        uResultat = static_cast<uint64_t>(nombre.n);
    }
    else if (x >= 0x1p63L)
    {
        uResultat = static_cast<uint64_t>(x);
        nResultat = static_cast<int64_t>(uResultat);
    }
    else
    {
        nResultat = static_cast<int64_t>(x);
        uResultat = static_cast<uint64_t>(nResultat);
    }
    return true;
}

// Large 64-bit integers round to the nearest double; currency 12345 gives 1.2345.
double EnReel(const stNombre& nombre)
{
    switch (nombre.nGenre)
    {
    case stNombre::SIGNE:
        return static_cast<double>(nombre.n);
    case stNombre::NATUREL:
        return static_cast<double>(nombre.u);
    case stNombre::MONNAIE:
        return static_cast<double>(nombre.n) / 10000.0;
    case stNombre::REEL:
        break;
    }
    return nombre.d;
}

bool NonNul(const stNombre& nombre)
{
    switch (nombre.nGenre)
    {
    case stNombre::NATUREL:
        return nombre.u != 0;
    case stNombre::REEL:
        return nombre.d != 0;
    case stNombre::SIGNE:
    case stNombre::MONNAIE:
        break;
    }
    return nombre.n != 0;
}

// A double is written in the shortest form that reads back to the same value, which fits in the 64
// characters.
HRESULT EnTexte(const stNombre& nombre, VARIANT& v)
{
    char sz[64];
    std::to_chars_result r{};
    if (nombre.nGenre == stNombre::SIGNE)
        r = std::to_chars(sz, sz + sizeof(sz), nombre.n);
    else if (nombre.nGenre == stNombre::NATUREL)
        r = std::to_chars(sz, sz + sizeof(sz), nombre.u);
    else if (nombre.nGenre == stNombre::REEL)
        r = std::to_chars(sz, sz + sizeof(sz), nombre.d);
    else
    {
        // Currency: the whole part, then the fraction without its trailing zeros.
        const uint64_t nAbsolu =
            nombre.n < 0 ? 0 - static_cast<uint64_t>(nombre.n) : static_cast<uint64_t>(nombre.n);
        // For n = -12500, nAbsolu is 12500, the whole part "-1" and the fraction 2500; 12500
        // becomes "2500", then "25", so the text is "-1.25"; n = 50 gives "0.005".
        std::string s = (nombre.n < 0 ? "-" : "") + std::to_string(nAbsolu / 10000);
        uint64_t nFraction = nAbsolu % 10000;
        if (nFraction != 0)
        {
            // Adding 10000 and dropping the first digit keeps the leading zeros of the four-digit
            // fraction.
            std::string sFraction = std::to_string(nFraction + 10000).substr(1);
            sFraction.erase(sFraction.find_last_not_of('0') + 1);
            s += "." + sFraction;
        }
        std::memcpy(sz, s.data(), s.size());
        r.ptr = sz + s.size();
    }
    // The text is all ASCII, so each char widens to one UTF-16 unit.
    std::u16string sTexte(sz, r.ptr);
    BSTR bstr = SysAllocStringLen(sTexte.data(), static_cast<UINT>(sTexte.size()));
    if (bstr == nullptr)
        return E_OUTOFMEMORY;
    // v changes only after the allocation succeeds, so on E_OUTOFMEMORY it stays as Convertit
    // zeroed it.
    v.vt = VT_BSTR;
    v.bstrVal = bstr;
    return S_OK;
}

// v is zeroed first and gets its type only at the end, so each failure leaves it VT_EMPTY, owning
// nothing.
HRESULT Convertit(const stNombre& nombre, VARTYPE vt, VARIANT& v)
{
    int64_t n = 0;
    uint64_t u = 0;
    VariantInit(&v);
    auto entier = [&](long double nMin, long double nMax) {
        return EnEntier(nombre, nMin, nMax, n, u);
    };
    // NaN and the infinities copy from a real to a real as they are; nothing else holds them.
    if (nombre.nGenre == stNombre::REEL && !std::isfinite(nombre.d) && vt != VT_R4 && vt != VT_R8)
        return DISP_E_OVERFLOW;
    switch (vt)
    {
    case VT_I1:
        if (!entier(-128, 127))
            return DISP_E_OVERFLOW;
        // The range test already passed, so narrowing n loses nothing.
        v.cVal = static_cast<char>(n);
        break;
    case VT_UI1:
        if (!entier(0, 255))
            return DISP_E_OVERFLOW;
        v.bVal = static_cast<BYTE>(n);
        break;
    case VT_I2:
        if (!entier(-32768, 32767))
            return DISP_E_OVERFLOW;
        v.iVal = static_cast<int16_t>(n);
        break;
    case VT_UI2:
        if (!entier(0, 65535))
            return DISP_E_OVERFLOW;
        v.uiVal = static_cast<uint16_t>(n);
        break;
    case VT_I4:
    case VT_INT:
        if (!entier(INT32_MIN, INT32_MAX))
            return DISP_E_OVERFLOW;
        v.lVal = static_cast<LONG>(n);
        break;
    case VT_UI4:
    case VT_UINT:
        if (!entier(0, UINT32_MAX))
            return DISP_E_OVERFLOW;
        v.ulVal = static_cast<ULONG>(n);
        break;
    case VT_I8:
        if (!entier(static_cast<long double>(INT64_MIN), 0x1p63L - 1))
            return DISP_E_OVERFLOW;
        v.llVal = n;
        break;
    case VT_UI8:
        if (!entier(0, 0x1p64L - 1))
            return DISP_E_OVERFLOW;
        v.ullVal = u;
        break;
    // Only a finite value beyond float's range overflows; NaN and the infinities pass through, and
    // tiny values may underflow towards zero without error.
    case VT_R4:
    {
        const double d = EnReel(nombre);
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
            return DISP_E_OVERFLOW;
        v.fltVal = static_cast<float>(d);
        break;
    }
    case VT_R8:
    case VT_DATE:
        v.dblVal = EnReel(nombre);
        break;
    // The value is scaled to ten-thousandths and a real rounded after scaling: 1.23456 gives
    // 12345.6 and so 12346.
    case VT_CY:
    {
        long double x = 0;
        if (nombre.nGenre == stNombre::MONNAIE)
            x = static_cast<long double>(nombre.n);
        else if (nombre.nGenre == stNombre::SIGNE)
            x = static_cast<long double>(nombre.n) * 10000.0L;
        else if (nombre.nGenre == stNombre::NATUREL)
            x = static_cast<long double>(nombre.u) * 10000.0L;
        else
            x = std::nearbyint(static_cast<long double>(nombre.d) * 10000.0L);
        // The range is half-open, [-2^63, 2^63), so the cast to int64 cannot overflow.
        if (!(x >= -0x1p63L && x < 0x1p63L))
            return DISP_E_OVERFLOW;
        v.cyVal.int64 = static_cast<int64_t>(x);
        break;
    }
    case VT_BOOL:
        // Any non-zero value is true, whatever its kind.
        v.boolVal = NonNul(nombre) ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_BSTR:
        // EnTexte sets vt itself.
        return EnTexte(nombre, v);
    default:
        // VT_EMPTY, VT_NULL, interfaces, arrays and references are no targets of a conversion.
        return DISP_E_TYPEMISMATCH;
    }
    v.vt = vt;
    return S_OK;
}
} // namespace

// Zeroing the whole VARIANT leaves vt as VT_EMPTY.
void VariantInit(VARIANT* pv)
{
    if (pv != nullptr)
        std::memset(pv, 0, sizeof(*pv));
}

HRESULT VariantClear(VARIANT* pv)
{
    if (pv == nullptr)
        return E_INVALIDARG;
    // An unknown type is refused before anything is freed.
    if (!TypeConnu(pv->vt))
        return DISP_E_BADVARTYPE;
    // A reference owns nothing, so it is only reset.
    if ((pv->vt & VT_BYREF) == 0)
    {
        if ((pv->vt & VT_ARRAY) != 0)
        {
            // If the array cannot be destroyed, the VARIANT is left as it was and the error
            // returned.
            const HRESULT hr = SafeArrayDestroy(pv->parray);
            if (FAILED(hr))
                return hr;
        }
        else if (pv->vt == VT_BSTR)
            SysFreeString(pv->bstrVal);
        else if ((pv->vt == VT_DISPATCH || pv->vt == VT_UNKNOWN) && pv->punkVal != nullptr)
            pv->punkVal->Release();
    }
    // The zeroed VT_EMPTY makes a second clear harmless.
    std::memset(pv, 0, sizeof(*pv));
    return S_OK;
}

HRESULT VariantCopy(VARIANT* pDestination, const VARIANT* pSource)
{
    if (pDestination == nullptr || pSource == nullptr)
        return E_INVALIDARG;
    // Copying onto itself would clear the source before it is read.
    if (pDestination == pSource)
        return S_OK;
    // The source is checked before the destination is cleared, so a bad source leaves the
    // destination intact.
    if (!TypeConnu(pSource->vt))
        return DISP_E_BADVARTYPE;
    // From here on a failure leaves the destination empty rather than as it was.
    HRESULT hr = VariantClear(pDestination);
    if (FAILED(hr))
        return hr;
    // A shallow copy first; owned parts are then replaced by their own copies, while references
    // copy only the pointer.
    VARIANT copie = *pSource;
    if ((copie.vt & VT_BYREF) == 0)
    {
        if ((copie.vt & VT_ARRAY) != 0)
        {
            // A null array stays null.
            copie.parray = nullptr;
            if (pSource->parray != nullptr)
                hr = SafeArrayCopy(pSource->parray, &copie.parray);
        }
        else if (copie.vt == VT_BSTR && pSource->bstrVal != nullptr)
        {
            copie.bstrVal = SysAllocStringLen(pSource->bstrVal, SysStringLen(pSource->bstrVal));
            hr = copie.bstrVal == nullptr ? E_OUTOFMEMORY : S_OK;
        }
        else if ((copie.vt == VT_DISPATCH || copie.vt == VT_UNKNOWN) && copie.punkVal != nullptr)
            copie.punkVal->AddRef();
    }
    if (FAILED(hr))
        return hr;
    *pDestination = copie;
    return S_OK;
}

// The flags argument is unnamed and ignored.
HRESULT VariantChangeType(VARIANT* pDestination, const VARIANT* pSource, WORD, VARTYPE vt)
{
    if (pDestination == nullptr || pSource == nullptr)
        return E_INVALIDARG;
    if (!TypeConnu(pSource->vt) || !TypeConnu(vt))
        return DISP_E_BADVARTYPE;
    // The result is built apart, so the destination is untouched on failure, and pDestination may
    // equal pSource: the source is read fully before the destination is cleared.
    VARIANT resultat;
    VariantInit(&resultat);
    HRESULT hr = S_OK;
    // Equal types are copied, whatever they are; otherwise only numbers and numeric text convert:
    // VT_BSTR "12" to VT_I2 gives 12.
    if (vt == pSource->vt)
        hr = VariantCopy(&resultat, pSource);
    else
    {
        // A fresh stNombre, since LitNombre relies on its default kind.
        stNombre nombre;
        hr = LitNombre(*pSource, nombre);
        if (SUCCEEDED(hr))
            hr = Convertit(nombre, vt, resultat);
    }
    if (FAILED(hr))
        return hr;
    // If the old destination cannot be cleared, the new result is freed and the destination kept.
    hr = VariantClear(pDestination);
    if (FAILED(hr))
    {
        VariantClear(&resultat);
        return hr;
    }
    *pDestination = resultat;
    return S_OK;
}
