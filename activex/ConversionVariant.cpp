// Language values and VARIANTs, both ways: scalars, variables passed by reference, arrays and
// SAFEARRAYs through the two element tables, and the write-back after a call. Automation calls
// with values (COperationAutomation) and the automation service's slots 12 to 14 rely on it.
#include "COperationAutomation.h"

#include "ParametresAutomation.h"

#include <runtime/dates/DateHeure.h>
#include <runtime/strings/CXChaineVM.h>
#include <runtime/values/Monetaire.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t ERREUR_SANS_VARIANT = 130002;
constexpr uint32_t ERREUR_SANS_VALEUR = 130003;
constexpr uint32_t ERREUR_CODE_NUL = 130005;
// Elements of the SAFEARRAYs held in VARIANT elements, all levels of one conversion together:
// arrays shared between elements would otherwise be converted again at each place, the work
// growing as a power of the depth. The outermost array is not counted: its elements are there.
constexpr uint64_t ELEMENTS_IMBRIQUES_MAX = uint64_t{1} << 18;

// Clears the null mark from the type word, so that a null value and a set value of the same type
// compare equal to the type constants.
uint16_t nTypeSansNull(const CXValeur& Valeur)
{
    return static_cast<uint16_t>(Valeur.nGetType() & ~MARQUE_NULL);
}

// Types whose value form (slot 4) the conversions read: numbers and the date-time. The form
// of other types may hold a reference (texts) that the conversions would have to give back.
bool bFormeLue(uint16_t nType)
{
    // Only these types give their value form through slot 4 into a plain buffer that needs no
    // release afterwards. The callers check this before calling bForme.
    return (nType >= TYPE_BOOLEEN && nType <= TYPE_REEL_8) || nType == TYPE_14 ||
           nType == TYPE_DATEHEURE;
}

// The value form of a record through its slot 4 (numbers, dates: at most 20 bytes).
bool bForme(CXValeur& Valeur, void* pSortie)
{
    // Slot 4 returns zero on success. The caller's buffer must be at least TAILLE_CHARGE bytes,
    // because bScalaireVersVariant and bParReference pass a buffer of that size.
    return Valeur.Slots().pfnGetValeur(&Valeur.Conv(), pSortie) == 0;
}

// The address of a record's value form (slot 3), as an array element is laid out.
void* pFormeValeur(CXValeur& Valeur)
{
    // For objects and arrays, the element is the pointer word kept in the payload itself. Every
    // other type asks slot 3 for the address, and a nonzero status gives null, which
    // bCopieElements treats as a failed element.
    if (nTypeSansNull(Valeur) == TYPE_MOT_OBJET || nTypeSansNull(Valeur) == TYPE_MOT_TABLEAU)
        return Valeur.Conv().m_tabCharge;
    void* p = nullptr;
    return Valeur.Slots().pfnGetAdresseValeur(&Valeur.Conv(), &p) == 0 ? p : nullptr;
}

// A BSTR of a text and its length; null for an empty text (and when memory runs out).
BSTR bstrDe(const char16_t* psz, uint32_t n)
{
    // A null pointer and a zero length both give a null BSTR, which automation reads as an empty
    // string. Callers tell this apart from an allocation failure by checking that n is nonzero.
    return psz == nullptr || n == 0 ? nullptr : SysAllocStringLen(psz, n);
}

// The text of a record through its slots 10 and 11.
bool bTexteValeur(CXValeur& Valeur, const char16_t*& psz, uint32_t& n)
{
    // Both slots must return zero. psz is not terminated by this call, so the length from slot 11
    // is the only bound on the text.
    return Valeur.Slots().pfnGetTexte(&Valeur.Conv(), &psz) == 0 &&
           Valeur.Slots().pfnGetLongueurTexte(&Valeur.Conv(), &n) == 0;
}

// The text of a string holder word.
BSTR bstrDeDetenteur(const void* pDetenteur)
{
    void* pTexte;
    // The holder is read with memcpy because an array element may not be aligned for a pointer.
    // The header before the text supplies the length, so no terminator scan is done.
    std::memcpy(&pTexte, pDetenteur, sizeof(pTexte));
    if (pTexte == nullptr)
        return nullptr;
    return bstrDe(static_cast<const char16_t*>(pTexte), pEnteteChaine(pTexte)->nLongueur);
}

// A holder word takes a new string of the text; the string it held is released.
bool bDetenteurDe(void* pDetenteur, BSTR bstr)
{
    // A nonempty BSTR that yields an empty VM string means the copy could not be made. The holder
    // is left untouched in that case.
    CXChaineVM Chaine(bstr, SysStringLen(bstr));
    if (SysStringLen(bstr) != 0 && Chaine.bEstVide())
        return false;
    void* pAncien;
    std::memcpy(&pAncien, pDetenteur, sizeof(pAncien));
    // The new string is stored first and the old one released after. pAbandonne hands the block
    // over, so Chaine's destructor does not free what the holder now points at.
    void* pNouveau = Chaine.pAbandonne();
    std::memcpy(pDetenteur, &pNouveau, sizeof(pNouveau));
    LibereChaineVM(pAncien);
    return true;
}

// An unsigned 64-bit integer as a real, halved first so that the top bit stays a magnitude.
double dNonSigne8(uint64_t n)
{
    // Example: n = 5 gives 2 * 2 + 1 = 5. Values above 2^53 lose their low bits, as any double
    // does.
    return static_cast<double>(n / 2) * 2 + static_cast<double>(n & 1);
}

// Dates of the three language forms to an automation date; false when there is none.
bool bDateVariant(uint16_t nType, const void* pForme, DATE& d)
{
    // Zero-initialised so that the converters start from a known time. A form they cannot read
    // still reaches SystemTimeToVariantTime, and a nonzero result from that call is the only
    // success signal.
    SYSTEMTIME Heure = {};
    if (nType == TYPE_DATEHEURE)
    {
        DATEHEURE Date;
        std::memcpy(&Date, pForme, sizeof(Date));
        DateHeureVersSystemTime(Date, Heure);
    }
    else
    {
        // Digits and a terminator; a form without its terminator is cut at its size.
        char16_t szTexte[LONGUEUR_HEURE + 1] = {};
        // The three date forms differ. TYPE_DATEHEURE is a binary DATEHEURE, while TYPE_DATE and
        // TYPE_HEURE are fixed-length digit texts. The array, zeroed to one past LONGUEUR_HEURE,
        // supplies the terminator those texts may lack.
        const size_t nLongueur = nType == TYPE_DATE ? LONGUEUR_DATE : LONGUEUR_HEURE;
        std::memcpy(szTexte, pForme, nLongueur * sizeof(char16_t));
        if (nType == TYPE_DATE)
            DateVersSystemTime(szTexte, Heure);
        else
            HeureVersSystemTime(szTexte, Heure);
    }
    return SystemTimeToVariantTime(&Heure, &d) != 0;
}

// The SAFEARRAY of a VARIANT of VT_ARRAY, by reference or not.
SAFEARRAY* pSafeArrayDe(const VARIANT& Variant)
{
    // A VT_BYREF array whose pointer cell is null gives null here, just like an unset parray.
    // Callers then see zero dimensions.
    if (Variant.vt & VT_BYREF)
        return Variant.pparray != nullptr ? *Variant.pparray : nullptr;
    return Variant.parray;
}

// Table L: language type code -> SAFEARRAY element type; VT_EMPTY: no row.
constexpr VARTYPE gtabL[33] = {
    VT_EMPTY, VT_BOOL,  VT_UI1,   VT_UI2,   VT_UI4,     VT_UI8,      VT_I1,    VT_I2,    VT_I4,
    VT_I8,    VT_R8,    VT_R4,    VT_R8,    VT_EMPTY,   VT_I4,       VT_EMPTY, VT_EMPTY, VT_EMPTY,
    VT_EMPTY, VT_BSTR,  VT_EMPTY, VT_EMPTY, VT_EMPTY,   VT_EMPTY,    VT_DATE,  VT_DATE,  VT_DATE,
    VT_EMPTY, VT_EMPTY, VT_EMPTY, VT_EMPTY, VT_VARIANT, VT_DISPATCH,
};

// Table V: SAFEARRAY element type -> language type code; 0: no row.
constexpr uint16_t gtabV[24] = {0,  0, 7, 8, 11, 12, 0, 12, 19, 32, 0, 1,
                                31, 0, 0, 0, 6,  2,  3, 4,  9,  5,  8, 4};

// Bytes of an element of the SAFEARRAY types table V copies.
size_t nTailleVt(VARTYPE vt)
{
    // These sizes cover only the plain number and date types that tables L and V map. Every type
    // not listed, including VT_R8, VT_DATE and the 8-byte integers, counts 8 bytes.
    switch (vt)
    {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_INT:
    case VT_UINT:
        return 4;
    default:
        return 8;
    }
}

// Bytes of an element of the SAFEARRAY types table V reads, as a SAFEARRAY of that type holds it.
size_t nTailleElementVt(VARTYPE vt)
{
    switch (vt)
    {
    // Pointer-holding elements are counted at their in-memory size, so the comparison in
    // bSafeArrayVersTableauNiveau against SafeArrayGetElemsize matches a well-formed array of that
    // type.
    case VT_BSTR:
    case VT_DISPATCH:
        return sizeof(void*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return nTailleVt(vt);
    }
}

// Elements that hold a pointer: read as another type, they would be followed or freed as what
// they are not.
bool bTypePointeur(VARTYPE vt)
{
    // Used only when the array's own type and the VARIANT's type disagree. A mismatch is refused
    // whenever either side is one of these types.
    return vt == VT_BSTR || vt == VT_VARIANT || vt == VT_UNKNOWN || vt == VT_DISPATCH ||
           vt == VT_RECORD;
}

// The element type an array carries (its own, or the one its features name); VT_EMPTY when it
// carries none.
VARTYPE vtPropre(SAFEARRAY* pSafeArray)
{
    // SafeArrayGetVartype fails for arrays created without the type feature. The VT_EMPTY result
    // then leaves only the size check in force.
    VARTYPE vt = VT_EMPTY;
    return SUCCEEDED(SafeArrayGetVartype(pSafeArray, &vt)) ? vt : VARTYPE{VT_EMPTY};
}

// A language element into a SAFEARRAY element (table L's conversions); nTaille: the language
// element's bytes.
bool bElementVersSafeArray(uint16_t nType, const void* pLangue, size_t nTaille, void* pSA,
                           size_t nTailleSA)
{
    // pSA points into a locked SAFEARRAY, or into a VARIANT's 8-byte payload. Whatever is written
    // here is later freed by SafeArrayDestroy or VariantClear, so strings and objects go in with
    // their own reference.
    switch (nType)
    {
    case TYPE_BOOLEEN:
    {
        uint64_t n = 0;
        // At most 8 bytes are read and any nonzero bit counts as true. Example: a 4-byte boolean
        // holding 2 becomes VARIANT_TRUE.
        std::memcpy(&n, pLangue, nTaille < 8 ? nTaille : 8);
        const VARIANT_BOOL b = n != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        std::memcpy(pSA, &b, sizeof(b));
        return true;
    }
    case TYPE_MONETAIRE:
    {
        MONETAIRE m;
        std::memcpy(&m, pLangue, sizeof(m));
        // Money has no element type in table L beyond a real, so the element receives its double
        // value.
        const double d = dMonetaireVersReel(&m);
        std::memcpy(pSA, &d, sizeof(d));
        return true;
    }
    case TYPE_CHAINEVM:
    {
        // A null holder or an empty text gives a null BSTR, which is a valid empty string element.
        const BSTR bstr = bstrDeDetenteur(pLangue);
        std::memcpy(pSA, &bstr, sizeof(bstr));
        return true;
    }
    case TYPE_DATE:
    case TYPE_HEURE:
    case TYPE_DATEHEURE:
    {
        DATE d;
        if (!bDateVariant(nType, pLangue, d))
            return false;
        std::memcpy(pSA, &d, sizeof(d));
        return true;
    }
    case TYPE_MOT_OBJET:
    {
        IXObjetVM* pObjet;
        std::memcpy(&pObjet, pLangue, sizeof(pObjet));
        // The AddRef balances the Release that SafeArrayDestroy or VariantClear performs on a
        // VT_DISPATCH element. A null object yields a null element.
        IDispatch* pDispatch = pObjet != nullptr ? pObjet->pGetDispatch() : nullptr;
        if (pDispatch != nullptr)
            pDispatch->AddRef();
        std::memcpy(pSA, &pDispatch, sizeof(pDispatch));
        return true;
    }
    default:
        // Numbers of the same width on both sides.
        std::memcpy(pSA, pLangue, nTaille < nTailleSA ? nTaille : nTailleSA);
        return true;
    }
}
} // namespace

VARTYPE vtDeTypeLangage(uint16_t nType)
{
    // An object reference is converted as a plain object. Type codes of 33 and up fall outside
    // table L and give VT_EMPTY, which callers report as unconvertible.
    if (nType == TYPE_MOT_REF_OBJET)
        nType = TYPE_MOT_OBJET;
    return nType < 33 ? gtabL[nType] : static_cast<VARTYPE>(VT_EMPTY);
}

uint16_t nTypeLangageDeVt(VARTYPE vt)
{
    // Element types of 24 and up fall outside table V and give 0, which every caller reads as "no
    // language type".
    return vt < 24 ? gtabV[vt] : 0;
}

// The context is copied by value. A null pointer gives a default-built context, and every later
// use of its sinks and services checks them for null.
COperationAutomation::COperationAutomation(const stContexteOperation* pContexte)
    : m_Contexte(pContexte != nullptr ? *pContexte : stContexteOperation{})
{
}

void COperationAutomation::Erreur(uint32_t nIdErreur, int32_t nMot)
{
    // Without an error sink the error is dropped, and the caller still sees the false it returns.
    if (m_Contexte.pErreur != nullptr)
        m_Contexte.pErreur->AjouteErreur(nIdErreur, nMot);
}

void* COperationAutomation::pCellule(size_t nTaille)
{
    // Cells are handed out from the fixed zone, each aligned to 8 bytes. Example: with m_nZone =
    // 10 and nTaille = 2, the cell starts at 16 and the zone advances to 18. Cells are zeroed, so
    // a BSTR or pointer cell starts null.
    const size_t nDebut = (m_nZone + 7) & ~size_t{7};
    if (nDebut + nTaille > TAILLE_ZONE)
    {
        // Running out of zone is reported with a detail word of 0. The caller gets null and must
        // leave its VARIANT untouched.
        Erreur(ERREUR_SANS_VARIANT, 0);
        return nullptr;
    }
    m_nZone = nDebut + nTaille;
    std::memset(m_tabZone + nDebut, 0, nTaille);
    return m_tabZone + nDebut;
}

void COperationAutomation::LibereVariant(VARIANT& Variant)
{
    // Cells behind VT_BYREF belong to the call; VariantClear leaves them alone.
    if (Variant.vt & VT_BYREF && Variant.byref != nullptr)
    {
        if (Variant.vt & VT_ARRAY)
        {
            SafeArrayDestroy(*Variant.pparray);
            *Variant.pparray = nullptr;
        }
        else if (Variant.vt == (VT_BYREF | VT_BSTR))
        {
            SysFreeString(*Variant.pbstrVal);
            *Variant.pbstrVal = nullptr;
        }
        else if (Variant.vt == (VT_BYREF | VT_DISPATCH) && *Variant.ppdispVal != nullptr)
        {
            (*Variant.ppdispVal)->Release();
            *Variant.ppdispVal = nullptr;
        }
        else if (Variant.vt == (VT_BYREF | VT_VARIANT))
            VariantClear(Variant.pvarVal);
    }
    VariantClear(&Variant);
    // VariantInit leaves the VARIANT as VT_EMPTY, so calling LibereVariant twice on it is
    // harmless.
    VariantInit(&Variant);
}

bool COperationAutomation::bStackToVariant(CXValeur& Valeur, VARIANT& Variant)
{
    VariantInit(&Variant);
    const uint16_t nType = nTypeSansNull(Valeur);
    if (nType == TYPE_MOT_TABLEAU)
        return bTableauVersSafeArray(pMotCharge(Valeur), Variant, false);
    if (nType == TYPE_MOT_REFERENCE)
    {
        auto* pReference = static_cast<IXReferenceVM*>(pMotCharge(Valeur));
        if (pReference == nullptr)
            return false;
        const int32_t nGenre = pReference->nGenre();
        const auto nTypeVariable = static_cast<uint16_t>(pReference->nType() & ~MARQUE_NULL);
        // Direct references expose the variable's storage, so numbers can go out pointing straight
        // at it. Other kinds must be read into a temporary first, and their by-reference cell then
        // holds a copy that bEcritReference writes back after the call.
        if (nGenre == GENRE_REFERENCE_DIRECTE_1 || nGenre == GENRE_REFERENCE_DIRECTE_10)
            return bParReference(pReference->pStockage(), nullptr, nTypeVariable, Variant, true);
        if (m_Contexte.pValeurs == nullptr)
            return false;
        CXValeur* pTemporaire = m_Contexte.pValeurs->pCreeValeur();
        if (pTemporaire == nullptr)
            return false;
        const bool bOk =
            pReference->bLit(pTemporaire) != 0 &&
            bParReference(nullptr, pTemporaire, nTypeSansNull(*pTemporaire), Variant, false);
        // The temporary is released whether or not the conversion worked. The VARIANT keeps no
        // pointer into it, because bParReference with bDirect false copies into zone cells.
        m_Contexte.pValeurs->LibereValeur(pTemporaire);
        return bOk;
    }
    if (bScalaireVersVariant(Valeur, Variant))
        return true;
    if (m_Contexte.pErreur != nullptr)
        m_Contexte.pErreur->AjouteInfoDebug(u"COperationAutomation::bStackToVariant()");
    return false;
}

bool COperationAutomation::bValeurVersVariantDurable(CXValeur& Valeur, VARIANT& Variant)
{
    VariantInit(&Variant);
    // Non-references convert as in bStackToVariant. A reference is read and converted as its
    // current value, so the VARIANT does not point into the variable's storage or rely on a
    // write-back.
    if (nTypeSansNull(Valeur) != TYPE_MOT_REFERENCE)
        return bStackToVariant(Valeur, Variant);
    auto* pReference = static_cast<IXReferenceVM*>(pMotCharge(Valeur));
    if (pReference == nullptr || m_Contexte.pValeurs == nullptr)
        return false;
    CXValeur* pTemporaire = m_Contexte.pValeurs->pCreeValeur();
    if (pTemporaire == nullptr)
        return false;
    // A read that yields yet another reference is refused rather than followed.
    const bool bOk = pReference->bLit(pTemporaire) != 0 &&
                     nTypeSansNull(*pTemporaire) != TYPE_MOT_REFERENCE &&
                     bStackToVariant(*pTemporaire, Variant);
    m_Contexte.pValeurs->LibereValeur(pTemporaire);
    return bOk;
}

bool COperationAutomation::bScalaireVersVariant(CXValeur& Valeur, VARIANT& Variant)
{
    VariantInit(&Variant);
    if (Valeur.bEstNull())
    {
        // The null test comes before the type switch, so a null value of any type becomes VT_NULL.
        Variant.vt = VT_NULL;
        return true;
    }
    const uint16_t nType = Valeur.nGetType();
    alignas(8) uint8_t tabForme[TAILLE_CHARGE] = {};
    switch (nType)
    {
    case TYPE_VIDE:
        // An empty value goes out as the automation marker for an omitted argument: VT_ERROR with
        // DISP_E_PARAMNOTFOUND.
        Variant.vt = VT_ERROR;
        Variant.scode = DISP_E_PARAMNOTFOUND;
        return true;
    case TYPE_CHAINEVM:
    {
        const char16_t* psz = nullptr;
        uint32_t n = 0;
        if (!bTexteValeur(Valeur, psz, n))
            return false;
        Variant.bstrVal = bstrDe(psz, n);
        // An empty text legitimately gives a null BSTR. Only a nonempty text that produced no BSTR
        // counts as failure.
        if (n != 0 && Variant.bstrVal == nullptr)
            return false;
        Variant.vt = VT_BSTR;
        return true;
    }
    case TYPE_MOT_OBJET:
    {
        auto* pObjet = static_cast<IXObjetVM*>(pMotCharge(Valeur));
        // The VARIANT owns one reference to the dispatch, released by VariantClear. A null object
        // becomes VT_DISPATCH with a null pointer.
        Variant.pdispVal = pObjet != nullptr ? pObjet->pGetDispatch() : nullptr;
        if (Variant.pdispVal != nullptr)
            Variant.pdispVal->AddRef();
        Variant.vt = VT_DISPATCH;
        return true;
    }
    case TYPE_DATE:
    case TYPE_HEURE:
    {
        void* p = nullptr;
        // Dates and times are digit texts read through the buffer address (slot 12), not through
        // the value form that bFormeLue covers.
        if (Valeur.Slots().pfnGetAdresseBuffer(&Valeur.Conv(), &p) != 0 || p == nullptr ||
            !bDateVariant(nType, p, Variant.date))
            return false;
        Variant.vt = VT_DATE;
        return true;
    }
    default:
        break;
    }
    // Types outside the value-form set and not handled above (arrays, references, others) are
    // refused here with their type code.
    if (!bFormeLue(nType))
    {
        Erreur(ERREUR_SANS_VARIANT, nType);
        return false;
    }
    if (!bForme(Valeur, tabForme))
        return false;
    auto lit = [&tabForme](auto& n) { std::memcpy(&n, tabForme, sizeof(n)); };
    switch (nType)
    {
    case TYPE_BOOLEEN:
    {
        int32_t b;
        lit(b);
        Variant.vt = VT_BOOL;
        // Only a stored 1 gives VARIANT_TRUE. Example: 0 or any other value gives VARIANT_FALSE.
        Variant.boolVal = b == 1 ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
    }
    case TYPE_ENTIER_SANS_SIGNE_1:
        Variant.vt = VT_UI1;
        lit(Variant.bVal);
        return true;
    case TYPE_ENTIER_SANS_SIGNE_2:
        Variant.vt = VT_UI2;
        lit(Variant.uiVal);
        return true;
    case TYPE_ENTIER_SANS_SIGNE_4:
        Variant.vt = VT_UI4;
        lit(Variant.ulVal);
        return true;
    case TYPE_ENTIER_SANS_SIGNE_8:
    {
        uint64_t n;
        lit(n);
        // VARIANT has no unsigned 8-byte case in this conversion, so the value goes out as a
        // double through dNonSigne8.
        Variant.vt = VT_R8;
        Variant.dblVal = dNonSigne8(n);
        return true;
    }
    case TYPE_ENTIER_1:
        Variant.vt = VT_I1;
        lit(Variant.cVal);
        return true;
    case TYPE_ENTIER_2:
        Variant.vt = VT_I2;
        lit(Variant.iVal);
        return true;
    case TYPE_ENTIER_4:
    // TYPE_14 travels as a 4-byte signed integer, as in table L's handling of bParReference.
    case TYPE_14:
        Variant.vt = VT_I4;
        lit(Variant.lVal);
        return true;
    case TYPE_ENTIER_8:
    {
        int64_t n;
        lit(n);
        // 8-byte signed integers also go out as doubles. Values beyond 2^53 in magnitude are
        // rounded.
        Variant.vt = VT_R8;
        Variant.dblVal = static_cast<double>(n);
        return true;
    }
    case TYPE_MONETAIRE:
    {
        MONETAIRE m;
        lit(m);
        Variant.vt = VT_R8;
        Variant.dblVal = dMonetaireVersReel(&m);
        return true;
    }
    case TYPE_REEL_4:
        Variant.vt = VT_R4;
        lit(Variant.fltVal);
        return true;
    case TYPE_REEL_8:
        Variant.vt = VT_R8;
        lit(Variant.dblVal);
        return true;
    case TYPE_DATEHEURE:
        if (!bDateVariant(nType, tabForme, Variant.date))
            return false;
        Variant.vt = VT_DATE;
        return true;
    default:
        return false;
    }
}

bool COperationAutomation::bParReference(void* pStockage, CXValeur* pSource, uint16_t nType,
                                         VARIANT& Variant, bool bDirect)
{
    VariantInit(&Variant);
    // A direct reference with no storage cannot be pointed at. A non-direct call needs pSource
    // instead.
    if (bDirect && pStockage == nullptr)
        return false;
    // The value form, from the variable's storage or from the value read.
    alignas(8) uint8_t tabForme[TAILLE_CHARGE] = {};
    const void* pForme = pStockage;
    // For value-form types that are not direct, the form is read into the local buffer. Direct
    // references read the form straight from the variable's storage.
    if (!bDirect && bFormeLue(nType))
    {
        if (!bForme(*pSource, tabForme))
            return false;
        pForme = tabForme;
    }
    // Each cell is zeroed, and the VARIANT is marked VT_BYREF only once its cell exists. A failed
    // allocation therefore leaves the VARIANT empty.
    auto cellule = [this, &Variant](VARTYPE vt, size_t nTaille) -> void* {
        void* p = pCellule(nTaille);
        if (p != nullptr)
        {
            Variant.vt = static_cast<VARTYPE>(VT_BYREF | vt);
            Variant.byref = p;
        }
        return p;
    };
    switch (nType)
    {
    case TYPE_BOOLEEN:
    {
        int32_t b;
        std::memcpy(&b, pForme, sizeof(b));
        auto* p = static_cast<VARIANT_BOOL*>(cellule(VT_BOOL, sizeof(VARIANT_BOOL)));
        if (p == nullptr)
            return false;
        *p = b == 1 ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
    }
    case TYPE_ENTIER_SANS_SIGNE_1:
    case TYPE_ENTIER_SANS_SIGNE_2:
    case TYPE_ENTIER_SANS_SIGNE_4:
    case TYPE_ENTIER_1:
    case TYPE_ENTIER_2:
    case TYPE_ENTIER_4:
    case TYPE_14:
    case TYPE_REEL_4:
    case TYPE_REEL_8:
    {
        // Direct numbers share the variable's memory: the server writes into the variable itself
        // during the call. This relies on the language form having the width table L gives the
        // type.
        const VARTYPE vt = nType == TYPE_14 ? VARTYPE{VT_I4} : gtabL[nType];
        if (bDirect)
        {
            Variant.vt = static_cast<VARTYPE>(VT_BYREF | vt);
            Variant.byref = pStockage;
            return true;
        }
        // The cell receives exactly the width of the VARIANT type. Example: TYPE_ENTIER_2 copies 2
        // bytes into a VT_I2 cell.
        const size_t nTaille = nTailleVt(vt);
        void* p = cellule(vt, nTaille);
        if (p == nullptr)
            return false;
        std::memcpy(p, pForme, nTaille);
        return true;
    }
    case TYPE_ENTIER_SANS_SIGNE_8:
    case TYPE_ENTIER_8:
    case TYPE_MONETAIRE:
    {
        double d;
        if (nType == TYPE_MONETAIRE)
        {
            MONETAIRE m;
            std::memcpy(&m, pForme, sizeof(m));
            d = dMonetaireVersReel(&m);
        }
        else
        {
            uint64_t n;
            std::memcpy(&n, pForme, sizeof(n));
            // These three types all travel as a VT_R8 cell, so the server can return a changed
            // double for bEcritReference to read back.
            d = nType == TYPE_ENTIER_8 ? static_cast<double>(static_cast<int64_t>(n))
                                       : dNonSigne8(n);
        }
        auto* p = static_cast<double*>(cellule(VT_R8, sizeof(double)));
        if (p == nullptr)
            return false;
        *p = d;
        return true;
    }
    case TYPE_CHAINEVM:
    // Codes 21 to 23 are taken only from a value read through its text slots. With direct storage
    // they break out to the error below.
    case 21:
    case 22:
    case 23:
    {
        BSTR bstr = nullptr;
        if (bDirect)
        {
            if (nType != TYPE_CHAINEVM)
                break;
            bstr = bstrDeDetenteur(pStockage);
        }
        else
        {
            const char16_t* psz = nullptr;
            uint32_t n = 0;
            if (!bTexteValeur(*pSource, psz, n))
                return false;
            bstr = bstrDe(psz, n);
        }
        auto* p = static_cast<BSTR*>(cellule(VT_BSTR, sizeof(BSTR)));
        if (p == nullptr)
        {
            // The BSTR was made before the cell, so it is freed here when no cell could be had.
            // SysFreeString accepts a null BSTR.
            SysFreeString(bstr);
            return false;
        }
        *p = bstr;
        return true;
    }
    case TYPE_DATE:
    case TYPE_HEURE:
    case TYPE_DATEHEURE:
    {
        // Date and time texts that are not direct come from the value's buffer (slot 12), which
        // replaces pForme. TYPE_DATEHEURE keeps the value form read above.
        if (!bDirect && nType != TYPE_DATEHEURE &&
            (pSource->Slots().pfnGetAdresseBuffer(&pSource->Conv(), const_cast<void**>(&pForme)) !=
                 0 ||
             pForme == nullptr))
            return false;
        DATE d;
        if (!bDateVariant(nType, pForme, d))
            return false;
        auto* p = static_cast<DATE*>(cellule(VT_DATE, sizeof(DATE)));
        if (p == nullptr)
            return false;
        *p = d;
        return true;
    }
    case TYPE_MOT_VALEUR:
    {
        auto* p = static_cast<VARIANT*>(cellule(VT_VARIANT, sizeof(VARIANT)));
        // The cell holds a whole VARIANT filled by the scalar conversion. LibereVariant clears it
        // through VT_BYREF | VT_VARIANT.
        return p != nullptr &&
               bScalaireVersVariant(bDirect ? *static_cast<CXValeur*>(pStockage) : *pSource, *p);
    }
    case TYPE_MOT_OBJET:
    case TYPE_MOT_REF_OBJET:
    {
        // Objects read through a non-direct reference are not sent. The break reports them as
        // unconvertible.
        if (!bDirect)
            break;
        IXObjetVM* pObjet;
        std::memcpy(&pObjet, pStockage, sizeof(pObjet));
        IDispatch* pDispatch = pObjet != nullptr ? pObjet->pGetDispatch() : nullptr;
        // A plain object goes out by value. An object reference gets a cell holding the dispatch
        // pointer, which the server may replace. Either way one reference is added.
        if (nType == TYPE_MOT_OBJET)
        {
            Variant.vt = VT_DISPATCH;
            Variant.pdispVal = pDispatch;
        }
        else
        {
            auto* p = static_cast<IDispatch**>(cellule(VT_DISPATCH, sizeof(IDispatch*)));
            if (p == nullptr)
                return false;
            *p = pDispatch;
        }
        if (pDispatch != nullptr)
            pDispatch->AddRef();
        return true;
    }
    case TYPE_MOT_VARIANT:
    {
        VARIANT Tenu;
        std::memcpy(&Tenu, bDirect ? pStockage : pSource->pCharge(), sizeof(Tenu));
        // VariantCopy makes its own copy of the held VARIANT, so the variable keeps its original.
        // The result is by value even though the argument came through a reference.
        return SUCCEEDED(VariantCopy(&Variant, &Tenu));
    }
    case TYPE_MOT_TABLEAU:
    {
        void* pTableau;
        std::memcpy(&pTableau, bDirect ? pStockage : pSource->pCharge(), sizeof(pTableau));
        return bTableauVersSafeArray(pTableau, Variant, true);
    }
    default:
        break;
    }
    Erreur(ERREUR_SANS_VARIANT, nType);
    return false;
}

bool COperationAutomation::bTableauVersSafeArray(void* pTableau, VARIANT& Variant,
                                                 bool bParReference)
{
    VariantInit(&Variant);
    if (pTableau == nullptr)
    {
        // No SAFEARRAY is made for a missing array. The VARIANT carries only the array and
        // by-reference flags.
        Variant.vt = VT_BYREF | VT_ARRAY;
        return true;
    }
    if (m_Contexte.pValeurs == nullptr)
        return false;
    const auto* pEntete = static_cast<const stEnteteTableauVM*>(pTableau);
    const uint16_t nTypeElement = pEntete->nTypeElement;
    const VARTYPE vt = vtDeTypeLangage(nTypeElement);
    const int32_t nDimensions = pEntete->nDimensions;
    if (vt == VT_EMPTY)
    {
        Erreur(ERREUR_SANS_VARIANT, nTypeElement);
        return false;
    }
    if (nDimensions < 1 || nDimensions > NB_DIMENSIONS_MAX)
        return false;
    SAFEARRAYBOUND tabBornes[NB_DIMENSIONS_MAX];
    bool bVide = false;
    const int32_t nBase = gstParametresAutomation.nBaseTableau;
    for (int32_t i = 0; i < nDimensions; ++i)
    {
        if (pEntete->tabTailles[i] < 0)
            return false;
        // Every dimension uses the same configured lower bound. A zero size anywhere marks the
        // whole array as empty.
        tabBornes[i] = {static_cast<ULONG>(pEntete->tabTailles[i]), static_cast<LONG>(nBase)};
        bVide = bVide || pEntete->tabTailles[i] == 0;
    }
    // The last index of each dimension is a 32-bit subscript of the SAFEARRAY.
    for (int32_t i = 0; i < nDimensions && !bVide; ++i)
    {
        // Example: base 1 with size 2147483647 ends at INT32_MAX and passes, while base 2 with the
        // same size would end at 2^31 and is refused.
        if (int64_t{nBase} + pEntete->tabTailles[i] - 1 > INT32_MAX)
        {
            Erreur(ERREUR_SANS_VARIANT, nBase);
            return false;
        }
    }
    SAFEARRAY* pSafeArray = nullptr;
    if (!bVide)
    {
        // Sizes whose product overflows are refused by the creation.
        pSafeArray = SafeArrayCreate(vt, static_cast<UINT>(nDimensions), tabBornes);
        if (pSafeArray == nullptr)
            return false;
        // The lock keeps the data pointer fixed for SafeArrayPtrOfIndex during the copy. A failed
        // copy destroys the array, releasing any strings or objects already placed in it.
        SafeArrayLock(pSafeArray);
        const bool bCopie = bCopieElements(pTableau, pSafeArray, nDimensions, pEntete->tabTailles,
                                           true, nTypeElement, vt);
        SafeArrayUnlock(pSafeArray);
        if (!bCopie)
        {
            SafeArrayDestroy(pSafeArray);
            return false;
        }
    }
    // Empty arrays, and all arrays when the setting asks for by-value passing, go out as VT_ARRAY
    // with parray directly. An empty array has a null parray.
    if (!bParReference || gstParametresAutomation.bTableauParValeur != 0 || bVide)
    {
        Variant.vt = static_cast<VARTYPE>(vt | VT_ARRAY);
        Variant.parray = pSafeArray;
        return true;
    }
    // For by-reference passing, the SAFEARRAY pointer lives in a zone cell. This lets the server
    // swap in a new array that bEcritReference then reads back.
    auto* pCellule = static_cast<SAFEARRAY**>(this->pCellule(sizeof(SAFEARRAY*)));
    if (pCellule == nullptr)
    {
        SafeArrayDestroy(pSafeArray);
        return false;
    }
    *pCellule = pSafeArray;
    Variant.vt = static_cast<VARTYPE>(vt | VT_ARRAY | VT_BYREF);
    Variant.pparray = pCellule;
    return true;
}

bool COperationAutomation::bCopieElements(void* pTableau, SAFEARRAY* pSafeArray,
                                          int32_t nDimensions, const int32_t* tabTailles,
                                          bool bVersSafeArray, uint16_t nTypeElement, VARTYPE vt)
{
    int32_t tabIndices[NB_DIMENSIONS_MAX];
    LONG tabIndicesSA[NB_DIMENSIONS_MAX];
    LONG tabBas[NB_DIMENSIONS_MAX];
    for (int32_t i = 0; i < nDimensions; ++i)
    {
        // Language indices run from 1. Toward a SAFEARRAY the bounds are the configured base just
        // used to create it. From a SAFEARRAY each dimension's own lower bound is read, 0 or 1 as
        // bSafeArrayVersTableauNiveau allows.
        tabIndices[i] = 1;
        tabBas[i] = gstParametresAutomation.nBaseTableau;
        if (!bVersSafeArray)
            SafeArrayGetLBound(pSafeArray, static_cast<UINT>(i + 1), &tabBas[i]);
    }
    // nTaille is the language element's width and nTailleSA the SAFEARRAY's. The per-type
    // converters copy the smaller where widths may differ.
    const auto nTaille = static_cast<size_t>(m_Contexte.pValeurs->nTailleElement(pTableau));
    const size_t nTailleSA = SafeArrayGetElemsize(pSafeArray);
    for (;;)
    {
        for (int32_t i = 0; i < nDimensions; ++i)
            tabIndicesSA[i] = tabBas[i] + (tabIndices[i] - 1);
        void* pLangue = m_Contexte.pValeurs->pAdresseElement(pTableau, nDimensions, tabIndices,
                                                             m_Contexte.pErreur);
        void* pSA = nullptr;
        if (pLangue == nullptr || FAILED(SafeArrayPtrOfIndex(pSafeArray, tabIndicesSA, &pSA)))
            return false;
        bool bOk;
        if (bVersSafeArray && nTypeElement == TYPE_MOT_VALEUR)
        {
            // A VARIANT of the contained value's row, converted by that row.
            auto& Contenu = *static_cast<CXValeur*>(pLangue);
            auto& Element = *static_cast<VARIANT*>(pSA);
            const uint16_t nType = nTypeSansNull(Contenu);
            const VARTYPE vtContenu = vtDeTypeLangage(nType);
            void* pForme = nType == TYPE_VIDE ? nullptr : pFormeValeur(Contenu);
            if (nType == TYPE_VIDE)
            {
                Element.vt = VT_ERROR;
                Element.scode = DISP_E_PARAMNOTFOUND;
                bOk = true;
            }
            else if (vtContenu == VT_EMPTY || vtContenu == VT_VARIANT || pForme == nullptr)
                bOk = false;
            else
            {
                uint32_t nTailleContenu = 0;
                // The value's own width bounds the copy into the payload. Objects count a pointer
                // width, because their form is the object word itself.
                Contenu.Slots().pfnGetTailleValeur(&Contenu.Conv(), &nTailleContenu);
                if (nType == TYPE_MOT_OBJET)
                    nTailleContenu = sizeof(void*);
                bOk = bElementVersSafeArray(nType, pForme, nTailleContenu, &Element.llVal, 8);
                if (bOk)
                    Element.vt = vtContenu;
            }
        }
        else if (bVersSafeArray)
        {
            const uint16_t nType =
                nTypeElement == TYPE_MOT_REF_OBJET ? TYPE_MOT_OBJET : nTypeElement;
            bOk = bElementVersSafeArray(nType, pLangue, nTaille, pSA, nTailleSA);
        }
        else
            bOk = bElementDepuisSafeArray(vt, pSA, pLangue, nTaille);
        if (!bOk)
            return false;
        // The last dimension turns fastest.
        int32_t i = nDimensions - 1;
        // Example with sizes {2, 3}: the order is (1,1), (1,2), (1,3), (2,1), (2,2), (2,3). When
        // the first index wraps, i drops to -1 and the copy ends.
        for (; i >= 0; --i)
        {
            if (++tabIndices[i] <= tabTailles[i])
                break;
            tabIndices[i] = 1;
        }
        if (i < 0)
            return true;
    }
}

bool COperationAutomation::bElementDepuisSafeArray(VARTYPE vt, const void* pSA, void* pLangue,
                                                   size_t nTaille)
{
    switch (vt)
    {
    case VT_BSTR:
    {
        BSTR bstr;
        std::memcpy(&bstr, pSA, sizeof(bstr));
        // The SAFEARRAY keeps its BSTR. The language holder gets its own new string, and the one
        // it held before is released.
        return bDetenteurDe(pLangue, bstr);
    }
    case VT_DISPATCH:
    {
        IDispatch* pDispatch;
        std::memcpy(&pDispatch, pSA, sizeof(pDispatch));
        CXObjetCompte* pObjet = nullptr;
        if (pDispatch != nullptr)
        {
            if (m_Contexte.pObjets == nullptr)
                return false;
            // A non-null dispatch gets a new counted object, made before the old one is released.
            // If creation fails, the element keeps its previous object.
            pObjet = m_Contexte.pObjets->pCreeObjet(nullptr, pDispatch, GENRE_OBJET_LU);
            if (pObjet == nullptr)
                return false;
        }
        CXObjetCompte* pAncien;
        std::memcpy(&pAncien, pLangue, sizeof(pAncien));
        std::memcpy(pLangue, &pObjet, sizeof(pObjet));
        if (pAncien != nullptr)
            pAncien->Libere();
        return true;
    }
    case VT_BOOL:
    {
        VARIANT_BOOL b;
        std::memcpy(&b, pSA, sizeof(b));
        // The whole language element is zeroed before its first byte takes 0 or 1. Any nonzero
        // VARIANT_BOOL counts as true.
        std::memset(pLangue, 0, nTaille);
        *static_cast<uint8_t*>(pLangue) = b != 0 ? 1 : 0;
        return true;
    }
    case VT_VARIANT:
    {
        auto& Element = *static_cast<CXValeur*>(pLangue);
        const auto& Variant = *static_cast<const VARIANT*>(pSA);
        return bPoseElementVariant(Element, Variant);
    }
    default:
    {
        const size_t n = nTailleVt(vt);
        // Plain numbers copy the smaller of the two widths. Example: a VT_I2 element into a 4-byte
        // language element fills 2 bytes.
        std::memcpy(pLangue, pSA, n < nTaille ? n : nTaille);
        return true;
    }
    }
}

bool COperationAutomation::bPoseElementVariant(CXValeur& Element, const VARIANT& Variant)
{
    const VARTYPE vt = Variant.vt;
    if (vt & VT_ARRAY)
    {
        // A failure leaves the element empty; past a bound of the whole conversion the
        // conversion stops.
        if (bSafeArrayVersTableau(Element, Variant))
            return true;
        Element.Vide();
        // Once bInterromps has set m_bInterrompu, the false return stops bCopieElements at every
        // level above.
        return !m_bInterrompu;
    }
    const uint16_t nType = nTypeLangageDeVt(vt);
    switch (nType)
    {
    // Element types with no language row, and nested VARIANTs (which would need one more level of
    // type), leave the element empty without failing.
    case 0:
    case TYPE_MOT_VALEUR:
        Element.Vide();
        return true;
    case TYPE_CHAINEVM:
    {
        CXChaineVM Chaine(Variant.bstrVal, SysStringLen(Variant.bstrVal));
        // A null BSTR has length 0 and gives an empty string. The element takes the block through
        // SetChaineVM, whose zero return means success.
        return Element.SetChaineVM(Chaine.pGetBloc()) == 0;
    }
    case TYPE_MOT_OBJET:
        if (m_Contexte.pObjets == nullptr)
            return false;
        m_Contexte.pObjets->pCreeObjet(&Element, Variant.pdispVal, GENRE_OBJET_LU);
        // pCreeObjet's result is not used. Success is judged by the element having become an
        // object, or by the dispatch being null.
        return Variant.pdispVal == nullptr || nTypeSansNull(Element) == TYPE_MOT_OBJET;
    case TYPE_BOOLEEN:
        return Element.SetBooleen(Variant.boolVal != 0 ? 1 : 0) == 0;
    case TYPE_ENTIER_1:
        return Element.SetEntier_1(static_cast<int8_t>(Variant.cVal)) == 0;
    case TYPE_ENTIER_2:
        return Element.SetEntier_2(Variant.iVal) == 0;
    case TYPE_ENTIER_4:
        return Element.SetEntier_4(Variant.lVal) == 0;
    case TYPE_ENTIER_8:
        return Element.SetEntier_8(Variant.llVal) == 0;
    case TYPE_ENTIER_SANS_SIGNE_1:
        return Element.SetEntierSansSigne_1(Variant.bVal) == 0;
    case TYPE_ENTIER_SANS_SIGNE_2:
        return Element.SetEntierSansSigne_2(Variant.uiVal) == 0;
    case TYPE_ENTIER_SANS_SIGNE_4:
        return Element.SetEntierSansSigne_4(Variant.ulVal) == 0;
    case TYPE_ENTIER_SANS_SIGNE_8:
        return Element.SetEntierSansSigne_8(Variant.ullVal) == 0;
    case TYPE_REEL_4:
        return Element.SetReel_4(Variant.fltVal) == 0;
    default:
        // Every mapped type not listed above is read from dblVal, the double member of the VARIANT
        // payload.
        return Element.SetReel_8(Variant.dblVal) == 0;
    }
}

template <typename... T>
bool COperationAutomation::bInterromps(int32_t nMot, const char16_t* pszDebug,
                                       const T&... tabArguments)
{
    // The flag makes the failure reach the outermost conversion instead of being absorbed as an
    // emptied element. The return value is false for every call.
    m_bInterrompu = true;
    Erreur(ERREUR_SANS_VALEUR, nMot);
    if (m_Contexte.pErreur != nullptr)
        m_Contexte.pErreur->AjouteInfoDebug(pszDebug, tabArguments...);
    return false;
}

bool COperationAutomation::bSafeArrayVersTableau(CXValeur& Valeur, const VARIANT& Variant)
{
    // Arrays held in VARIANT elements of arrays: a bounded depth, no array inside itself and a
    // bounded number of elements in all. Past these the whole conversion fails: nothing is cut.
    if (m_nProfondeur == 0)
    {
        // A call at depth 0 starts a new conversion, so the element count and the stop flag from
        // any earlier conversion are cleared here.
        m_nElementsImbriques = 0;
        m_bInterrompu = false;
    }
    SAFEARRAY* pSafeArray = pSafeArrayDe(Variant);
    // The depth is checked before the path entry is written, so m_tabChemin is never indexed at
    // PROFONDEUR_MAX.
    if (m_nProfondeur >= PROFONDEUR_MAX)
        return bInterromps(PROFONDEUR_MAX, u"Tableaux imbriqu\u00e9s sur plus de %1!d! niveaux",
                           PROFONDEUR_MAX);
    // m_tabChemin holds the arrays being converted on the current path. Meeting one of them again
    // means an array contains itself. Null arrays are not compared.
    for (int i = 0; i < m_nProfondeur && pSafeArray != nullptr; ++i)
    {
        if (m_tabChemin[i] == pSafeArray)
            return bInterromps(i + 1, u"Tableau contenu dans lui-m\u00eame au niveau %1!d!", i + 1);
    }
    m_tabChemin[m_nProfondeur++] = pSafeArray;
    const bool bOk = bSafeArrayVersTableauNiveau(Valeur, Variant);
    // The depth is restored on every return, so sibling elements at the same level see the same
    // path.
    --m_nProfondeur;
    return bOk;
}

bool COperationAutomation::bSafeArrayVersTableauNiveau(CXValeur& Valeur, const VARIANT& Variant)
{
    const auto vt = static_cast<VARTYPE>(Variant.vt & ~(VT_ARRAY | VT_BYREF));
    // An element type with no row in table V cannot be read at all. This is reported as an error,
    // with the VARIANT's full type in the debug text.
    if (nTypeLangageDeVt(vt) == 0)
    {
        Erreur(ERREUR_SANS_VALEUR, Variant.vt);
        if (m_Contexte.pErreur != nullptr)
            m_Contexte.pErreur->AjouteInfoDebug(
                u"Tableau avec type des \u00e9l\u00e9ments non g\u00e9r\u00e9 : %1!x!",
                static_cast<uint32_t>(Variant.vt));
        return false;
    }
    SAFEARRAY* pSafeArray = pSafeArrayDe(Variant);
    const UINT nDimensions = pSafeArray != nullptr ? SafeArrayGetDim(pSafeArray) : 0;
    // What the array cannot be read as fails the whole conversion, nested or not: an element
    // emptied in its place would pass for what the server sent.
    auto trop = [this, nDimensions] {
        const auto n = static_cast<int32_t>(nDimensions);
        return bInterromps(n, u"Tableau avec trop de dimensions : %1!d!", n);
    };
    // A null array pointer also has zero dimensions. It becomes an array-typed value with no array
    // behind it.
    if (nDimensions == 0)
    {
        // An empty array value: the type word alone.
        Valeur.Vide();
        Valeur.Conv().m_nType = TYPE_MOT_TABLEAU;
        return true;
    }
    if (nDimensions > static_cast<UINT>(NB_DIMENSIONS_MAX))
        return trop();
    // The elements are read as the VARIANT's type says and stepped by the array's own size: the
    // two must agree on the size, and on the type itself where either holds pointers.
    const size_t nTailleSA = SafeArrayGetElemsize(pSafeArray);
    const VARTYPE vtTableau = vtPropre(pSafeArray);
    // Example: a VT_I4 array read as VT_R4 passes, since both are 4 bytes and neither holds
    // pointers. A VT_BSTR array read as an 8-byte number is refused even on a build where the
    // sizes match.
    if (nTailleSA != nTailleElementVt(vt) || (vtTableau != VT_EMPTY && vtTableau != vt &&
                                              (bTypePointeur(vtTableau) || bTypePointeur(vt))))
        return bInterromps(Variant.vt,
                           u"Tableau d'\u00e9l\u00e9ments %1!x! de %2!d! octets lu comme %3!x!",
                           static_cast<uint32_t>(vtTableau), static_cast<int32_t>(nTailleSA),
                           static_cast<uint32_t>(vt));
    int32_t tabTailles[NB_DIMENSIONS_MAX];
    for (UINT i = 0; i < nDimensions; ++i)
    {
        LONG nBas = 0;
        LONG nHaut = 0;
        SafeArrayGetLBound(pSafeArray, i + 1, &nBas);
        SafeArrayGetUBound(pSafeArray, i + 1, &nHaut);
        // Only lower bounds 0 and 1 are accepted. Any other bound fails through the same report as
        // too many dimensions.
        if (nBas != 0 && nBas != 1)
            return trop();
        // 2^31 elements or more make an upper bound past 32 bits: no language size holds them.
        if (nHaut < nBas - 1 || (nBas == 0 && nHaut == INT32_MAX))
            return bInterromps(static_cast<int32_t>(i + 1),
                               u"Tableau de 2^31 \u00e9l\u00e9ments ou plus en dimension %1!d!",
                               static_cast<int32_t>(i + 1));
        // Example: bounds 0 to 4 give size 5, and bounds 1 to 0 give size 0. Bounds 1 to -1 are
        // refused by the test above.
        tabTailles[i] = nHaut - nBas + 1;
    }
    // Depth 1 is the outermost array, whose elements are not counted against the nested bound.
    if (m_nProfondeur > 1)
    {
        // Counted up to just past the bound: the product of ten sizes does not fit 64 bits.
        uint64_t nElements = 1;
        for (UINT i = 0; i < nDimensions; ++i)
            nElements = std::min(nElements * static_cast<uint32_t>(tabTailles[i]),
                                 ELEMENTS_IMBRIQUES_MAX + 1);
        m_nElementsImbriques += nElements;
        if (m_nElementsImbriques > ELEMENTS_IMBRIQUES_MAX)
            return bInterromps(static_cast<int32_t>(ELEMENTS_IMBRIQUES_MAX),
                               u"Tableaux imbriqu\u00e9s de plus de %1!d! \u00e9l\u00e9ments",
                               static_cast<int32_t>(ELEMENTS_IMBRIQUES_MAX));
    }
    if (m_Contexte.pValeurs == nullptr)
        return false;
    // The language array is created and placed in Valeur before any element is read. A failure
    // during the copy leaves that partly filled array in Valeur.
    void* pTableau = m_Contexte.pValeurs->pCreeTableau(
        &Valeur, nTypeLangageDeVt(vt), static_cast<int32_t>(nDimensions), tabTailles);
    if (pTableau == nullptr)
        return false;
    for (UINT i = 0; i < nDimensions; ++i)
    {
        // An empty dimension leaves nothing to copy. The array already exists with its sizes, so
        // the SAFEARRAY is not locked.
        if (tabTailles[i] == 0)
            return true;
    }
    if (FAILED(SafeArrayLock(pSafeArray)))
        return false;
    const bool bOk = bCopieElements(pTableau, pSafeArray, static_cast<int32_t>(nDimensions),
                                    tabTailles, false, nTypeLangageDeVt(vt), vt);
    SafeArrayUnlock(pSafeArray);
    return bOk;
}

bool COperationAutomation::bVariantVersValeur(CXValeur& Valeur, const VARIANT& Variant)
{
    return bVariantVersValeurProfondeur(Valeur, Variant, 0);
}

bool COperationAutomation::bVariantVersValeurProfondeur(CXValeur& Valeur, const VARIANT& Variant,
                                                        int nProfondeur)
{
    const VARTYPE vt = Variant.vt;
    auto refuse = [this, vt] {
        Erreur(ERREUR_SANS_VALEUR, vt);
        if (m_Contexte.pErreur != nullptr)
            m_Contexte.pErreur->AjouteInfoDebug(u"Type du variant OLE : %1!x!",
                                                static_cast<uint32_t>(vt));
        return false;
    };
    auto nulle = [&Valeur] {
        if (Valeur.SetEntier_4(0) != 0)
            return false;
        Valeur.SetNull(true);
        return true;
    };
    if (vt & VT_ARRAY)
        return nProfondeur < PROFONDEUR_MAX && bSafeArrayVersTableau(Valeur, Variant);
    if (vt & VT_BYREF)
    {
        if (Variant.byref == nullptr)
            return refuse();
        const auto vtPointe = static_cast<VARTYPE>(vt & ~VT_BYREF);
        if (vtPointe == VT_VARIANT)
        {
            // A reference to a reference is refused: it could point back at itself.
            if (Variant.pvarVal->vt & VT_BYREF)
                return refuse();
            // A VARIANT behind one reference is converted at one more depth. Its own vt is checked
            // above, so a chain of references is never followed.
            return bVariantVersValeurProfondeur(Valeur, *Variant.pvarVal, nProfondeur + 1);
        }
        if (vtPointe == VT_DISPATCH)
        {
            if (m_Contexte.pObjets == nullptr)
                return false;
            IDispatch* pDispatch = *Variant.ppdispVal;
            // A dispatch held by reference becomes an object of the reference genre. The null and
            // type test after the call is the only success check.
            m_Contexte.pObjets->pCreeObjet(&Valeur, pDispatch, GENRE_OBJET_REFERENCE);
            return pDispatch == nullptr || nTypeSansNull(Valeur) == TYPE_MOT_OBJET;
        }
        VARIANT Lu;
        VariantInit(&Lu);
        Lu.vt = vtPointe;
        switch (vtPointe)
        {
        case VT_I2:
        case VT_I1:
        case VT_I4:
        case VT_UNKNOWN:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_R4:
        case VT_R8:
        case VT_DATE:
        case VT_CY:
        case VT_BSTR:
        case VT_BOOL:
            // The pointed-to value is copied into a by-value VARIANT of the same type and
            // converted below at the same depth. BSTR and IUnknown copy a pointer, and the others
            // copy their nTailleVt width.
            std::memcpy(&Lu.llVal, Variant.byref,
                        vtPointe == VT_BSTR || vtPointe == VT_UNKNOWN ? sizeof(void*)
                                                                      : nTailleVt(vtPointe));
            return bVariantVersValeurProfondeur(Valeur, Lu, nProfondeur);
        default:
            return refuse();
        }
    }
    switch (vt)
    {
    case VT_EMPTY:
    case VT_NULL:
        return nulle();
    case VT_I2:
        // The small integer types, signed and unsigned up to 2 bytes, all widen to a 4-byte signed
        // integer. Example: VT_UI2 65535 becomes 65535.
        return Valeur.SetEntier_4(Variant.iVal) == 0;
    case VT_I1:
        return Valeur.SetEntier_4(static_cast<int8_t>(Variant.cVal)) == 0;
    case VT_I4:
        return Valeur.SetEntier_4(Variant.lVal) == 0;
    case VT_UNKNOWN:
        // The pointer's bits: 8 bytes on this build.
        return Valeur.SetEntier_8(
                   static_cast<int64_t>(reinterpret_cast<intptr_t>(Variant.punkVal))) == 0;
    case VT_UI1:
        return Valeur.SetEntier_4(Variant.bVal) == 0;
    case VT_UI2:
        return Valeur.SetEntier_4(Variant.uiVal) == 0;
    case VT_UI4:
        return Valeur.SetEntierSansSigne_4(Variant.ulVal) == 0;
    case VT_R4:
        return Valeur.SetReel_8(Variant.fltVal) == 0;
    case VT_R8:
    case VT_DATE:
        // A date is kept as its raw double, the automation day count, not as a language date.
        return Valeur.SetReel_8(Variant.dblVal) == 0;
    case VT_CY:
    {
        VARIANT Reel;
        VariantInit(&Reel);
        // Currency is changed to a double by the automation library. A failed change makes the
        // whole conversion fail.
        if (FAILED(VariantChangeType(&Reel, &Variant, 0, VT_R8)))
            return false;
        return Valeur.SetReel_8(Reel.dblVal) == 0;
    }
    case VT_BSTR:
    {
        const UINT n = SysStringLen(Variant.bstrVal);
        CXChaineVM Chaine(Variant.bstrVal, n);
        if (n != 0 && Chaine.bEstVide())
            return false;
        return Valeur.SetChaineVM(Chaine.pGetBloc()) == 0;
    }
    case VT_DISPATCH:
        if (m_Contexte.pObjets == nullptr)
            return false;
        m_Contexte.pObjets->pCreeObjet(&Valeur, Variant.pdispVal, GENRE_OBJET_LU);
        return Variant.pdispVal == nullptr || nTypeSansNull(Valeur) == TYPE_MOT_OBJET;
    case VT_BOOL:
        return Valeur.SetBooleen(Variant.boolVal != 0 ? 1 : 0) == 0;
    case VT_ERROR:
        // A nonzero code, such as DISP_E_PARAMNOTFOUND for an omitted argument, becomes a null
        // value. A zero code is reported as an error.
        if (Variant.scode != 0)
            return nulle();
        Erreur(ERREUR_CODE_NUL, Variant.scode);
        return false;
    default:
        return refuse();
    }
}

bool COperationAutomation::bConvertitVariant(CXValeur& Valeur, VARIANT& Variant)
{
    // Only a by-reference VARIANT with a cell can receive a value. The cell is overwritten in its
    // own type, so the server sees the type it asked for.
    if (!(Variant.vt & VT_BYREF) || Variant.byref == nullptr)
    {
        Erreur(ERREUR_SANS_VARIANT, Variant.vt);
        return false;
    }
    // Conversions go through the host on a copy; the value stays as it was.
    CXValeur Copie;
    // The host conversions change the value they run on, so they work on a copy. A status of 100
    // or more from nConvertit counts as failure.
    if (Copie.nCopie(Valeur) != 0)
        return false;
    switch (Variant.vt & ~VT_BYREF)
    {
    case VT_CY:
    {
        double d;
        // The value goes through a language double, then VariantChangeType makes the currency. The
        // cell changes only once both steps have succeeded.
        if (Copie.nConvertit(TYPE_REEL_8) >= 100 || Copie.nGetReel8(d) != 0)
            return false;
        VARIANT Reel;
        VariantInit(&Reel);
        Reel.vt = VT_R8;
        Reel.dblVal = d;
        VARIANT Monnaie;
        VariantInit(&Monnaie);
        if (FAILED(VariantChangeType(&Monnaie, &Reel, 0, VT_CY)))
            return false;
        *Variant.pcyVal = Monnaie.cyVal;
        return true;
    }
    case VT_DATE:
    {
        DATEHEURE Date;
        SYSTEMTIME Heure;
        if (Copie.nConvertit(TYPE_DATEHEURE) >= 100 || Copie.nGetDateHeure(Date) != 0)
            return false;
        DateHeureVersSystemTime(Date, Heure);
        return SystemTimeToVariantTime(&Heure, Variant.pdate) != 0;
    }
    case VT_BSTR:
    {
        const char16_t* psz = nullptr;
        uint32_t n = 0;
        if (Copie.nConvertit(TYPE_CHAINEVM) >= 100 || !bTexteValeur(Copie, psz, n))
            return false;
        BSTR bstr = bstrDe(psz, n);
        if (n != 0 && bstr == nullptr)
            return false;
        // The cell's old string is freed only after the new one exists. A failed conversion
        // therefore leaves the cell as it was.
        SysFreeString(*Variant.pbstrVal);
        *Variant.pbstrVal = bstr;
        return true;
    }
    case VT_BOOL:
    {
        int32_t b = 0;
        if (Copie.nConvertit(TYPE_BOOLEEN) >= 100 || Copie.nGetBooleen(b) != 0)
            return false;
        *Variant.pboolVal = b == 1 ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
    }
    case VT_VARIANT:
        // The VARIANT in the cell is cleared before being refilled, so a string or object it held
        // is released. The original value, not the copy, is converted.
        VariantClear(Variant.pvarVal);
        return bScalaireVersVariant(Valeur, *Variant.pvarVal);
    default:
        Erreur(ERREUR_SANS_VARIANT, Variant.vt);
        return false;
    }
}

bool COperationAutomation::bEcritReference(IXReferenceVM* pReference, const VARIANT& Variant)
{
    // Only what went out by reference can have come back changed.
    if (pReference == nullptr || !(Variant.vt & VT_BYREF) || pReference->bRefuseEcriture() != 0 ||
        (pReference->nType() & ~MARQUE_NULL) == TYPE_MOT_OBJET)
        return true;
    if (m_Contexte.pValeurs == nullptr)
        return false;
    CXValeur* pTemporaire = m_Contexte.pValeurs->pCreeValeur();
    if (pTemporaire == nullptr)
        return false;
    const bool bOk =
        bVariantVersValeur(*pTemporaire, Variant) && pReference->bEcrit(pTemporaire) != 0;
    m_Contexte.pValeurs->LibereValeur(pTemporaire);
    return bOk;
}
