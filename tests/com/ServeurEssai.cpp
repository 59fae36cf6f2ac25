// The test automation server: members of every dispatch kind, some answering one kind alone,
// names in several languages, by-reference arguments, arrays of 1 to 3 dimensions, failures
// with exception information, a member counting its runs, and events.
#include "FixturesCom.h"
#include "ModuleCom.h"

#include <cstring>
#include <iterator>
#include <string>

namespace
{
using namespace module_com;

// Identifier of the type library that the server builds for itself at run time from gDescription;
// it is not registered anywhere.
constexpr GUID LIBID_ServeurEssai = {
    0x6A1F3C10, 0x52B4, 0x4D0E, {0x9C, 0x21, 0x7E, 0x11, 0xB0, 0x00, 0x00, 0x04}};

// Runs of Compte since the module was loaded. It is shared by every server object and read from
// outside through the ServeurEssaiExecutions export.
LONG gnExecutions = 0;

// Additionne's parameters. The second one is flagged optional, so type information callers may
// leave it out; Additionne then treats a missing argument or a VT_ERROR DISP_E_PARAMNOTFOUND as
// omitted.
constexpr stDescriptionParametre gtabAdditionne[] = {{u"a", VT_I4, PARAMFLAG_FIN},
                                                     {u"b", VT_I4, PARAMFLAG_FIN | PARAMFLAG_FOPT}};
constexpr stDescriptionParametre gtabValeur[] = {{u"Valeur", VT_VARIANT, PARAMFLAG_FIN}};
// Double is declared as a VARIANT by reference so that callers may hand it an I4 or an R8 variable
// alike; ParReference then tells the two apart.
constexpr stDescriptionParametre gtabDouble[] = {
    {u"n", VT_VARIANT | VT_BYREF, PARAMFLAG_FIN | PARAMFLAG_FOUT}};
constexpr stDescriptionParametre gtabMarque[] = {
    {u"s", VT_BSTR | VT_BYREF, PARAMFLAG_FIN | PARAMFLAG_FOUT}};
constexpr stDescriptionParametre gtabInverse[] = {
    {u"b", VT_BOOL | VT_BYREF, PARAMFLAG_FIN | PARAMFLAG_FOUT}};
constexpr stDescriptionParametre gtabFaitTableau[] = {{u"Dimensions", VT_I4, PARAMFLAG_FIN},
                                                      {u"Borne", VT_I4, PARAMFLAG_FIN}};
constexpr stDescriptionParametre gtabTableau[] = {{u"Tableau", VT_VARIANT, PARAMFLAG_FIN}};
constexpr stDescriptionParametre gtabDeclenche[] = {{u"Evenement", VT_I4, PARAMFLAG_FIN},
                                                    {u"Argument", VT_VARIANT, PARAMFLAG_FIN}};
// Somme's five parameters are all optional, and Somme skips any that arrive as missing.
constexpr stDescriptionParametre gtabSomme[] = {{u"a", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT},
                                                {u"b", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT},
                                                {u"c", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT},
                                                {u"d", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT},
                                                {u"e", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT}};
// Salutation's names per language (9 and 12). Under any other language the member keeps its
// default name.
constexpr stNomLangue gtabNomsSalutation[] = {{9, u"Greeting"}, {12, u"Bonjour"}};
// Every member the dispinterface describes. Valeur has two entries, a get and a put, sharing one
// DISPID. GetIDsOfNames resolves names through the type library built from this table, while
// Execute does the actual dispatch by DISPID.
constexpr stDescriptionMembre gtabMembres[] = {
    {DISPID_ADDITIONNE, INVOKE_FUNC, u"Additionne", nullptr, 0, gtabAdditionne, 2, VT_I4},
    {DISPID_VALEUR, INVOKE_PROPERTYGET, u"Valeur", nullptr, 0, nullptr, 0, VT_VARIANT},
    {DISPID_VALEUR, INVOKE_PROPERTYPUT, u"Valeur", nullptr, 0, gtabValeur, 1, VT_VOID},
    {DISPID_NOM, INVOKE_PROPERTYGET, u"Nom", nullptr, 0, nullptr, 0, VT_BSTR},
    {DISPID_SEULEMENT_METHODE, INVOKE_FUNC, u"SeulementMethode", nullptr, 0, nullptr, 0, VT_I4},
    {DISPID_SEULEMENT_LECTURE, INVOKE_PROPERTYGET, u"SeulementLecture", nullptr, 0, nullptr, 0,
     VT_I4},
    {DISPID_SEULEMENT_AFFECTATION, INVOKE_PROPERTYPUT, u"SeulementAffectation", nullptr, 0,
     gtabValeur, 1, VT_VOID},
    {DISPID_SALUTATION, INVOKE_PROPERTYGET, u"Salutation", gtabNomsSalutation, 2, nullptr, 0,
     VT_BSTR},
    {DISPID_DOUBLE, INVOKE_FUNC, u"Double", nullptr, 0, gtabDouble, 1, VT_VARIANT},
    {DISPID_MARQUE, INVOKE_FUNC, u"Marque", nullptr, 0, gtabMarque, 1, VT_VOID},
    {DISPID_INVERSE, INVOKE_FUNC, u"Inverse", nullptr, 0, gtabInverse, 1, VT_VOID},
    {DISPID_FAIT_TABLEAU, INVOKE_FUNC, u"FaitTableau", nullptr, 0, gtabFaitTableau, 2,
     VT_ARRAY | VT_I4},
    {DISPID_SOMME_TABLEAU, INVOKE_FUNC, u"SommeTableau", nullptr, 0, gtabTableau, 1, VT_R8},
    {DISPID_DIMENSIONS_TABLEAU, INVOKE_FUNC, u"DimensionsTableau", nullptr, 0, gtabTableau, 1,
     VT_I4},
    {DISPID_ECHOUE, INVOKE_FUNC, u"Echoue", nullptr, 0, nullptr, 0, VT_VOID},
    {DISPID_ECHOUE_DIFFERE, INVOKE_FUNC, u"EchoueDiffere", nullptr, 0, nullptr, 0, VT_VOID},
    {DISPID_COMPTE, INVOKE_FUNC, u"Compte", nullptr, 0, nullptr, 0, VT_I4},
    {DISPID_DECLENCHE, INVOKE_FUNC, u"Declenche", nullptr, 0, gtabDeclenche, 2, VT_I4},
    {DISPID_SOMME, INVOKE_FUNC, u"Somme", nullptr, 0, gtabSomme, 5, VT_R8},
};
constexpr stDescriptionParametre gtabTic[] = {{u"n", VT_I4, PARAMFLAG_FIN}};
constexpr stDescriptionParametre gtabTac[] = {{u"s", VT_BSTR, PARAMFLAG_FIN}};
// The source dispinterface. Its sinks receive Tic with an I4 and Tac with a BSTR, each through a
// single argument.
constexpr stDescriptionMembre gtabEvenements[] = {
    {DISPID_TIC, INVOKE_FUNC, u"Tic", nullptr, 0, gtabTic, 1, VT_VOID},
    {DISPID_TAC, INVOKE_FUNC, u"Tac", nullptr, 0, gtabTac, 1, VT_VOID},
};
// The coclass's implemented types, given by their position in gtabTypes: entry 0 is the default
// interface and entry 1 is the default source.
constexpr stTypeImplemente gtabImplementes[] = {{0, IMPLTYPEFLAG_FDEFAULT},
                                                {1, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
// The order here matters. GetTypeInfo answers entry 0 (the server's dispinterface), and
// GetClassInfo answers entry 2 (the coclass).
constexpr stDescriptionType gtabTypes[] = {
    {DIID_ServeurEssai, TKIND_DISPATCH, u"ServeurEssai", gtabMembres,
     sizeof(gtabMembres) / sizeof(gtabMembres[0]), nullptr, 0},
    {DIID_EvenementsServeurEssai, TKIND_DISPATCH, u"EvenementsServeurEssai", gtabEvenements, 2,
     nullptr, 0},
    {CLSID_ServeurEssai, TKIND_COCLASS, u"ServeurEssaiClasse", nullptr, 0, gtabImplementes, 2},
};
// The count 3 must match the number of entries in gtabTypes.
constexpr stDescriptionTypeLib gDescription = {LIBID_ServeurEssai, u"ServeurEssaiLib", gtabTypes,
                                               3};

// The languages the server names its members in: neutral (default names), English, French.
constexpr WORD gtabLangues[] = {0, 9, 12};

// Fills the exception information for Echoue and EchoueDiffere. Echoue calls it at once;
// EchoueDiffere leaves it as the deferred fill-in, so the caller gets the texts only when it calls
// it.
HRESULT RemplitException(EXCEPINFO* pInfo)
{
    pInfo->bstrSource = SysAllocString(u"ServeurEssai");
    pInfo->bstrDescription = SysAllocString(u"Echec demande");
    pInfo->bstrHelpFile = SysAllocString(u"essai.hlp");
    pInfo->scode = E_FAIL;
    return S_OK;
}

// The VARIANT an argument holds, through a by-reference VARIANT.
const VARIANT& Valeur(const VARIANT& v)
{
    // Follows one level of VT_BYREF | VT_VARIANT only. A reference with a null target answers the
    // outer VARIANT itself.
    return v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal != nullptr ? *v.pvarVal : v;
}

// The array an argument holds (by value, by reference, or in a VARIANT); null when none.
SAFEARRAY* Tableau(const VARIANT& argument, bool& bTableau)
{
    const VARIANT& v = Valeur(argument);
    bTableau = (v.vt & VT_ARRAY) != 0;
    if (!bTableau)
        return nullptr;
    // An array held by reference yields the array that its pointer designates, or null if that
    // pointer is null. bTableau still reports true in that case, so callers can tell a null array
    // apart from a non-array argument.
    return (v.vt & VT_BYREF) ? (v.pparray == nullptr ? nullptr : *v.pparray) : v.parray;
}

// The automation object. It dispatches by hand in Execute, builds its type libraries lazily per
// language, and keeps a connection point container for its events. Its reference count starts at
// 1, which is the reference the factory drops after its QueryInterface.
class CServeur final : public IDispatch, public IProvideClassInfo
{
public:
    // Counting here, and uncounting in the destructor, lets DllCanUnloadNow refuse while any
    // server is alive.
    CServeur()
    {
        ++gnObjets;
        VariantInit(&m_Valeur);
    }
    CServeur(const CServeur&) = delete;
    CServeur& operator=(const CServeur&) = delete;

    // The factory calls this before handing the object out. Until it succeeds m_pPoints is null,
    // and QueryInterface for IConnectionPointContainer could not be answered.
    HRESULT Initialise()
    {
        const IID tabPoints[] = {DIID_EvenementsServeurEssai};
        return PlatformCreePointsConnexion(static_cast<IDispatch*>(this), tabPoints, 1, &m_pPoints);
    }

    HRESULT QueryInterface(REFIID iid, void** ppObjet) override
    {
        if (ppObjet == nullptr)
            return E_POINTER;
        *ppObjet = nullptr;
        // DIID_ServeurEssai is answered with the IDispatch pointer, because this object serves
        // that dispinterface through IDispatch.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_ServeurEssai)
            *ppObjet = static_cast<IDispatch*>(this);
        else if (iid == IID_IProvideClassInfo)
            *ppObjet = static_cast<IProvideClassInfo*>(this);
        else if (iid == IID_IConnectionPointContainer)
            return m_pPoints->QueryInterface(iid, ppObjet);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_nReferences; }
    // The count is read from the decrement itself, so two threads releasing at once cannot both
    // see zero.
    ULONG Release() override
    {
        const ULONG n = --m_nReferences;
        if (n == 0)
            delete this;
        return n;
    }

    HRESULT GetTypeInfoCount(UINT* pnNombre) override
    {
        if (pnNombre == nullptr)
            return E_INVALIDARG;
        *pnNombre = 1;
        return S_OK;
    }
    // The type information comes from the library in the caller's locale language, so the member
    // names follow that language. Only index 0 exists, matching GetTypeInfoCount.
    HRESULT GetTypeInfo(UINT nIndex, LCID nLocale, ITypeInfo** ppInfo) override
    {
        if (ppInfo == nullptr)
            return E_INVALIDARG;
        *ppInfo = nullptr;
        if (nIndex != 0)
            return DISP_E_BADINDEX;
        ITypeLib* pBibliotheque = nullptr;
        const HRESULT hr = Bibliotheque(nLocale, pBibliotheque);
        return FAILED(hr) ? hr : pBibliotheque->GetTypeInfo(0, ppInfo);
    }
    // Names resolve through the locale's type information. For example, under a French locale
    // "Bonjour" maps to DISPID_SALUTATION, while the default name "Salutation" works under a
    // neutral one.
    HRESULT GetIDsOfNames(REFIID, LPWSTR* tabNoms, UINT nNoms, LCID nLocale,
                          DISPID* tabIdentifiants) override
    {
        ITypeInfo* pInfo = nullptr;
        HRESULT hr = GetTypeInfo(0, nLocale, &pInfo);
        if (FAILED(hr))
            return hr;
        hr = DispGetIDsOfNames(pInfo, tabNoms, nNoms, tabIdentifiants);
        pInfo->Release();
        return hr;
    }
    // Only IID_NULL is accepted. Execute fills a local VARIANT, so the caller's result is touched
    // only on success.
    HRESULT Invoke(DISPID nIdentifiant, REFIID iid, LCID, WORD nDrapeaux, DISPPARAMS* pParametres,
                   VARIANT* pResultat, EXCEPINFO* pException, UINT* pnArgumentErreur) override
    {
        if (!(iid == IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        if (pParametres == nullptr || (pParametres->cArgs > 0 && pParametres->rgvarg == nullptr))
            return E_INVALIDARG;
        VARIANT resultat;
        VariantInit(&resultat);
        const HRESULT hr =
            Execute(nIdentifiant, nDrapeaux, *pParametres, resultat, pException, pnArgumentErreur);
        // The caller's previous result is cleared before being overwritten, so no value it held
        // leaks. A result nobody asked for is freed here.
        if (FAILED(hr) || pResultat == nullptr)
            VariantClear(&resultat);
        else
        {
            VariantClear(pResultat);
            *pResultat = resultat;
        }
        return hr;
    }

    // The class information comes from the neutral library.
    HRESULT GetClassInfo(ITypeInfo** ppInfo) override
    {
        if (ppInfo == nullptr)
            return E_POINTER;
        *ppInfo = nullptr;
        ITypeLib* pBibliotheque = nullptr;
        const HRESULT hr = Bibliotheque(0, pBibliotheque);
        return FAILED(hr) ? hr : pBibliotheque->GetTypeInfo(2, ppInfo);
    }

private:
    // Releases the libraries cached by Bibliotheque, one per language slot, and destroys the
    // connection points created by Initialise.
    ~CServeur()
    {
        VariantClear(&m_Valeur);
        for (ITypeLib* pBibliotheque : m_tabBibliotheques)
        {
            if (pBibliotheque != nullptr)
                pBibliotheque->Release();
        }
        if (m_pPoints != nullptr)
            PlatformDetruitPointsConnexion(m_pPoints);
        --gnObjets;
    }

    // The library in the names of the locale's language (neutral for any other), made once.
    HRESULT Bibliotheque(LCID nLocale, ITypeLib*& pBibliotheque)
    {
        // The primary language is the low 10 bits of the locale. For example, 0x040C gives 12,
        // which is index 2 (French). Any language missing from gtabLangues keeps index 0, the
        // neutral names.
        size_t n = 0;
        for (size_t i = 0; i < std::size(gtabLangues); ++i)
        {
            if (gtabLangues[i] == (nLocale & 0x3FF))
                n = i;
        }
        // Each library is built on first use and kept for the object's lifetime. Callers get an
        // uncounted pointer and must not release it.
        if (m_tabBibliotheques[n] == nullptr)
        {
            const HRESULT hr =
                PlatformCreeTypeLib(&gDescription, gtabLangues[n], &m_tabBibliotheques[n]);
            if (FAILED(hr))
                return hr;
        }
        pBibliotheque = m_tabBibliotheques[n];
        return S_OK;
    }

    // Argument i in call order.
    static VARIANT& Argument(DISPPARAMS& parametres, UINT i)
    {
        // rgvarg holds arguments in reverse order. With cArgs 2, argument 0 (the first one
        // written) is rgvarg[1].
        return parametres.rgvarg[parametres.cArgs - 1 - i];
    }

    // Converts argument i into v, looking through a VARIANT reference. On failure it reports the
    // position in rgvarg, not in call order: with cArgs 2 and i 0, *pnArgumentErreur becomes 1.
    static HRESULT Convertit(DISPPARAMS& parametres, UINT i, VARTYPE vt, VARIANT& v,
                             UINT* pnArgumentErreur)
    {
        VariantInit(&v);
        const HRESULT hr = VariantChangeType(&v, &Valeur(Argument(parametres, i)), 0, vt);
        if (FAILED(hr))
        {
            if (pnArgumentErreur != nullptr)
                *pnArgumentErreur = parametres.cArgs - 1 - i;
            // Overflow is passed on as it is; every other conversion failure becomes a type
            // mismatch.
            return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
        }
        return S_OK;
    }

    HRESULT Execute(DISPID nIdentifiant, WORD nDrapeaux, DISPPARAMS& parametres, VARIANT& resultat,
                    EXCEPINFO* pException, UINT* pnArgumentErreur)
    {
        // A property put must carry exactly one named argument, DISPID_PROPERTYPUT, as the
        // assigned value. Any other call must carry no named arguments at all.
        const bool bAffectation =
            (nDrapeaux & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
        if (bAffectation &&
            (parametres.cNamedArgs != 1 || parametres.rgdispidNamedArgs == nullptr ||
             parametres.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
            return DISP_E_PARAMNOTOPTIONAL;
        if (!bAffectation && parametres.cNamedArgs != 0)
            return DISP_E_NONAMEDARGS;
        const bool bMethode = (nDrapeaux & DISPATCH_METHOD) != 0;
        const bool bLecture = (nDrapeaux & DISPATCH_PROPERTYGET) != 0;
        // Checks that the argument count is exactly n.
        auto nombre = [&](UINT n) { return parametres.cArgs == n ? S_OK : DISP_E_BADPARAMCOUNT; };
        switch (nIdentifiant)
        {
        case DISPID_ADDITIONNE:
            // Additionne answers a method call or a property read.
            return bMethode || bLecture ? Additionne(parametres, resultat, pnArgumentErreur)
                                        : DISP_E_MEMBERNOTFOUND;
        // For a put, rgvarg[0] is the value being assigned, and the VARIANT it may refer to is
        // copied.
        case DISPID_VALEUR:
            if (bAffectation)
                return nombre(1) != S_OK ? DISP_E_BADPARAMCOUNT
                                         : VariantCopy(&m_Valeur, &Valeur(parametres.rgvarg[0]));
            if (!bLecture)
                return DISP_E_MEMBERNOTFOUND;
            return nombre(0) != S_OK ? DISP_E_BADPARAMCOUNT : VariantCopy(&resultat, &m_Valeur);
        case DISPID_NOM:
        case DISPID_SALUTATION:
            if (!bLecture)
                return DISP_E_MEMBERNOTFOUND;
            if (nombre(0) != S_OK)
                return DISP_E_BADPARAMCOUNT;
            // Salutation's value is "Bonjour" under every locale; only its name changes with the
            // language.
            resultat.vt = VT_BSTR;
            resultat.bstrVal =
                SysAllocString(nIdentifiant == DISPID_NOM ? u"ServeurEssai" : u"Bonjour");
            return resultat.bstrVal == nullptr ? E_OUTOFMEMORY : S_OK;
        case DISPID_SEULEMENT_METHODE:
        case DISPID_SEULEMENT_LECTURE:
            // The flags must equal the single kind exactly. For example, DISPATCH_METHOD |
            // DISPATCH_PROPERTYGET is refused for both members.
            if (nDrapeaux !=
                (nIdentifiant == DISPID_SEULEMENT_METHODE ? DISPATCH_METHOD : DISPATCH_PROPERTYGET))
                return DISP_E_MEMBERNOTFOUND;
            if (nombre(0) != S_OK)
                return DISP_E_BADPARAMCOUNT;
            resultat.vt = VT_I4;
            resultat.lVal = nIdentifiant == DISPID_SEULEMENT_METHODE ? 42 : 7;
            return S_OK;
        case DISPID_SEULEMENT_AFFECTATION:
            if (nDrapeaux != DISPATCH_PROPERTYPUT)
                return DISP_E_MEMBERNOTFOUND;
            return nombre(1) != S_OK ? DISP_E_BADPARAMCOUNT
                                     : VariantCopy(&m_Valeur, &Valeur(parametres.rgvarg[0]));
        // These three members modify their single argument in place. Double also answers the
        // doubled value.
        case DISPID_DOUBLE:
        case DISPID_MARQUE:
        case DISPID_INVERSE:
            if (!bMethode)
                return DISP_E_MEMBERNOTFOUND;
            if (nombre(1) != S_OK)
                return DISP_E_BADPARAMCOUNT;
            return ParReference(nIdentifiant, Argument(parametres, 0), resultat, pnArgumentErreur);
        case DISPID_FAIT_TABLEAU:
            return bMethode ? FaitTableau(parametres, resultat, pnArgumentErreur)
                            : DISP_E_MEMBERNOTFOUND;
        case DISPID_SOMME_TABLEAU:
        case DISPID_DIMENSIONS_TABLEAU:
            if (!bMethode)
                return DISP_E_MEMBERNOTFOUND;
            if (nombre(1) != S_OK)
                return DISP_E_BADPARAMCOUNT;
            return LitTableau(nIdentifiant, Argument(parametres, 0), resultat, pnArgumentErreur);
        case DISPID_ECHOUE:
        case DISPID_ECHOUE_DIFFERE:
            if (!bMethode)
                return DISP_E_MEMBERNOTFOUND;
            // EXCEPINFO is zeroed first so that no field holds stale data. Echoue fills the texts
            // now, while EchoueDiffere only sets the deferred fill-in function.
            if (pException != nullptr)
            {
                *pException = EXCEPINFO{};
                if (nIdentifiant == DISPID_ECHOUE)
                    RemplitException(pException);
                else
                    pException->pfnDeferredFillIn = RemplitException;
            }
            return DISP_E_EXCEPTION;
        case DISPID_COMPTE:
            if (!bMethode)
                return DISP_E_MEMBERNOTFOUND;
            resultat.vt = VT_I4;
            // The count is incremented before it is answered, so the first run answers 1.
            resultat.lVal = ++gnExecutions;
            return S_OK;
        case DISPID_DECLENCHE:
            if (!bMethode)
                return DISP_E_MEMBERNOTFOUND;
            if (nombre(2) != S_OK)
                return DISP_E_BADPARAMCOUNT;
            return Declenche(parametres, resultat, pnArgumentErreur);
        case DISPID_SOMME:
            return bMethode || bLecture ? Somme(parametres, resultat, pnArgumentErreur)
                                        : DISP_E_MEMBERNOTFOUND;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

    // Sums up to five arguments as R8. For example, (1, omitted, "2.5") gives 3.5, since the
    // string converts through VariantChangeType.
    static HRESULT Somme(DISPPARAMS& parametres, VARIANT& resultat, UINT* pnArgumentErreur)
    {
        if (parametres.cArgs > 5)
            return DISP_E_BADPARAMCOUNT;
        double dSomme = 0;
        for (UINT i = 0; i < parametres.cArgs; ++i)
        {
            const VARIANT& a = Argument(parametres, i);
            // VT_ERROR with DISP_E_PARAMNOTFOUND is how an omitted optional argument arrives.
            if (a.vt == VT_ERROR && a.scode == DISP_E_PARAMNOTFOUND)
                continue;
            VARIANT v;
            if (const HRESULT hr = Convertit(parametres, i, VT_R8, v, pnArgumentErreur); FAILED(hr))
                return hr;
            dSomme += v.dblVal;
        }
        resultat.vt = VT_R8;
        resultat.dblVal = dSomme;
        return S_OK;
    }

    // Accepts one or two arguments, and converts a before looking at b.
    static HRESULT Additionne(DISPPARAMS& parametres, VARIANT& resultat, UINT* pnArgumentErreur)
    {
        if (parametres.cArgs < 1 || parametres.cArgs > 2)
            return DISP_E_BADPARAMCOUNT;
        VARIANT a;
        VARIANT b;
        VariantInit(&b);
        HRESULT hr = Convertit(parametres, 0, VT_I4, a, pnArgumentErreur);
        if (FAILED(hr))
            return hr;
        // The second argument is treated as omitted when it is absent or arrives as VT_ERROR
        // DISP_E_PARAMNOTFOUND.
        const bool bOmis =
            parametres.cArgs < 2 || (Argument(parametres, 1).vt == VT_ERROR &&
                                     Argument(parametres, 1).scode == DISP_E_PARAMNOTFOUND);
        if (!bOmis)
        {
            hr = Convertit(parametres, 1, VT_I4, b, pnArgumentErreur);
            if (FAILED(hr))
                return hr;
        }
        // The addition is done in 64 bits so that overflow can be detected. For example,
        // 2147483647 + 1 gives 2147483648, which is above INT32_MAX, so the call answers
        // DISP_E_OVERFLOW.
        const int64_t nSomme = static_cast<int64_t>(a.lVal) + b.lVal;
        if (nSomme < INT32_MIN || nSomme > INT32_MAX)
            return DISP_E_OVERFLOW;
        resultat.vt = VT_I4;
        resultat.lVal = static_cast<LONG>(nSomme);
        return S_OK;
    }

    static HRESULT ParReference(DISPID nIdentifiant, VARIANT& argument, VARIANT& resultat,
                                UINT* pnArgumentErreur)
    {
        // The target is the VARIANT that a VT_BYREF | VT_VARIANT argument designates. When &v
        // equals &argument, the argument was passed by value, and plain values in that case are
        // refused.
        VARIANT& v = argument.vt == (VT_BYREF | VT_VARIANT) && argument.pvarVal != nullptr
                         ? *argument.pvarVal
                         : argument;
        if (pnArgumentErreur != nullptr)
            *pnArgumentErreur = 0;
        // Writes through the reference, or into the VARIANT itself when it is held by value.
        switch (nIdentifiant)
        {
        case DISPID_DOUBLE:
            if (v.vt == (VT_BYREF | VT_I4))
                *v.plVal *= 2;
            else if (v.vt == (VT_BYREF | VT_R8))
                *v.pdblVal *= 2;
            else if (v.vt == VT_I4 && &v != &argument)
                v.lVal *= 2;
            else if (v.vt == VT_R8 && &v != &argument)
                v.dblVal *= 2;
            else
                return DISP_E_TYPEMISMATCH;
            // The doubled value is copied into the result as I4 or R8, with the reference dropped.
            // For example, a VT_BYREF | VT_I4 holding 21 becomes 42 and the answer is 42.
            return VariantChangeType(&resultat, &v, 0, v.vt & VT_TYPEMASK);
        case DISPID_MARQUE:
        {
            // The string to change is either the one a BSTR reference points to, or the BSTR held
            // inside a referenced VARIANT.
            BSTR* pTexte = v.vt == (VT_BYREF | VT_BSTR)         ? v.pbstrVal
                           : v.vt == VT_BSTR && &v != &argument ? &v.bstrVal
                                                                : nullptr;
            if (pTexte == nullptr)
                return DISP_E_TYPEMISMATCH;
            // Builds a new string one character longer, copies the old one and appends '*'. For
            // example, "ab" becomes "ab*". The old string is then freed and replaced in place.
            const UINT n = SysStringLen(*pTexte);
            BSTR nouveau = SysAllocStringLen(nullptr, n + 1);
            if (nouveau == nullptr)
                return E_OUTOFMEMORY;
            for (UINT i = 0; i < n; ++i)
            {
                nouveau[i] = (*pTexte)[i];
            }
            nouveau[n] = u'*';
            SysFreeString(*pTexte);
            *pTexte = nouveau;
            return S_OK;
        }
        default:
            // Inverse: VARIANT_TRUE becomes VARIANT_FALSE, and any non-zero value becomes
            // VARIANT_FALSE as well.
            if (v.vt == (VT_BYREF | VT_BOOL))
                *v.pboolVal = *v.pboolVal ? VARIANT_FALSE : VARIANT_TRUE;
            else if (v.vt == VT_BOOL && &v != &argument)
                v.boolVal = v.boolVal ? VARIANT_FALSE : VARIANT_TRUE;
            else
                return DISP_E_TYPEMISMATCH;
            return S_OK;
        }
    }

    // Builds an I4 array of 1 to 3 dimensions, all starting at the same lower bound. Any other
    // number of dimensions answers E_INVALIDARG.
    static HRESULT FaitTableau(DISPPARAMS& parametres, VARIANT& resultat, UINT* pnArgumentErreur)
    {
        if (parametres.cArgs != 2)
            return DISP_E_BADPARAMCOUNT;
        VARIANT dimensions;
        VARIANT borne;
        HRESULT hr = Convertit(parametres, 0, VT_I4, dimensions, pnArgumentErreur);
        if (SUCCEEDED(hr))
            hr = Convertit(parametres, 1, VT_I4, borne, pnArgumentErreur);
        if (FAILED(hr))
            return hr;
        if (dimensions.lVal < 1 || dimensions.lVal > 3)
            return E_INVALIDARG;
        const UINT n = static_cast<UINT>(dimensions.lVal);
        SAFEARRAYBOUND tabBornes[3];
        for (UINT i = 0; i < n; ++i)
        {
            // Dimension i has i + 2 elements, which gives sizes 2, 3 and 4 in that order.
            tabBornes[i] = SAFEARRAYBOUND{i + 2, borne.lVal};
        }
        SAFEARRAY* pTableau = SafeArrayCreate(VT_I4, n, tabBornes);
        if (pTableau == nullptr)
            return E_OUTOFMEMORY;
        // Dimensions that do not exist count as size 1, so the loops below visit each element
        // exactly once.
        const LONG nTaille[3] = {2, n > 1 ? 3 : 1, n > 2 ? 4 : 1};
        for (LONG i = 0; i < nTaille[0]; ++i)
        {
            for (LONG j = 0; j < nTaille[1]; ++j)
            {
                for (LONG k = 0; k < nTaille[2]; ++k)
                {
                    // With 2 dimensions and a bound of 1, the element at (2, 3) has i 1 and j 2,
                    // so it holds 120.
                    const LONG tabIndices[3] = {borne.lVal + i, borne.lVal + j, borne.lVal + k};
                    void* pElement = nullptr;
                    if (SUCCEEDED(SafeArrayPtrOfIndex(pTableau, tabIndices, &pElement)))
                        *static_cast<LONG*>(pElement) = 100 * i + 10 * j + k;
                }
            }
        }
        resultat.vt = VT_ARRAY | VT_I4;
        resultat.parray = pTableau;
        return S_OK;
    }

    // Counts the dimensions of an array argument, or sums its elements as R8. Anything that is not
    // an array gives a type mismatch on argument 0.
    static HRESULT LitTableau(DISPID nIdentifiant, const VARIANT& argument, VARIANT& resultat,
                              UINT* pnArgumentErreur)
    {
        bool bTableau = false;
        SAFEARRAY* pTableau = Tableau(argument, bTableau);
        if (!bTableau)
        {
            if (pnArgumentErreur != nullptr)
                *pnArgumentErreur = 0;
            return DISP_E_TYPEMISMATCH;
        }
        if (nIdentifiant == DISPID_DIMENSIONS_TABLEAU)
        {
            resultat.vt = VT_I4;
            resultat.lVal = static_cast<LONG>(SafeArrayGetDim(pTableau));
            return S_OK;
        }
        VARTYPE vt = VT_EMPTY;
        double dSomme = 0;
        const UINT nDimensions = SafeArrayGetDim(pTableau);
        // The sum is made only when an array is actually present and its element type is known;
        // otherwise the answer is 0.
        if (pTableau != nullptr && SUCCEEDED(SafeArrayGetVartype(pTableau, &vt)))
        {
            // Every index combination, the first dimension fastest.
            LONG tabIndices[64];
            LONG tabBas[64];
            LONG tabHaut[64];
            bool bVide = false;
            // The lower and upper bound of each dimension are read, and the indices start at the
            // lower bounds. A dimension with no elements sets bVide, so nothing is summed and the
            // answer is 0.
            for (UINT i = 0; i < nDimensions; ++i)
            {
                SafeArrayGetLBound(pTableau, i + 1, &tabBas[i]);
                SafeArrayGetUBound(pTableau, i + 1, &tabHaut[i]);
                tabIndices[i] = tabBas[i];
                bVide = bVide || tabHaut[i] < tabBas[i];
            }
            while (!bVide)
            {
                void* pElement = nullptr;
                if (FAILED(SafeArrayPtrOfIndex(pTableau, tabIndices, &pElement)))
                    return E_UNEXPECTED;
                VARIANT element;
                VariantInit(&element);
                // VARIANT elements are copied as they are. Other element types are rebuilt as a
                // VARIANT of that type from the element's raw bytes, so that VariantChangeType can
                // convert them.
                if (vt == VT_VARIANT)
                    element = *static_cast<VARIANT*>(pElement);
                else
                {
                    element.vt = vt;
                    std::memcpy(&element.llVal, pElement, SafeArrayGetElemsize(pTableau));
                }
                VARIANT reel;
                VariantInit(&reel);
                if (FAILED(VariantChangeType(&reel, &element, 0, VT_R8)))
                    return DISP_E_TYPEMISMATCH;
                dSomme += reel.dblVal;
                // The indices advance like an odometer with the first dimension fastest. For
                // bounds 0..1 by 0..2 the order is (0,0), (1,0), (0,1) and so on. The walk ends
                // when every dimension has wrapped around.
                UINT i = 0;
                for (; i < nDimensions; ++i)
                {
                    if (++tabIndices[i] <= tabHaut[i])
                        break;
                    tabIndices[i] = tabBas[i];
                }
                bVide = i == nDimensions;
            }
        }
        resultat.vt = VT_R8;
        resultat.dblVal = dSomme;
        return S_OK;
    }

    // Converts the event DISPID, copies the argument it will send, and answers how many sinks were
    // called.
    HRESULT Declenche(DISPPARAMS& parametres, VARIANT& resultat, UINT* pnArgumentErreur)
    {
        VARIANT evenement;
        if (const HRESULT hr = Convertit(parametres, 0, VT_I4, evenement, pnArgumentErreur);
            FAILED(hr))
            return hr;
        VARIANT argument;
        VariantInit(&argument);
        if (const HRESULT hr = VariantCopy(&argument, &Valeur(Argument(parametres, 1))); FAILED(hr))
            return hr;
        // The event carries the argument as a single positional parameter with no named arguments.
        DISPPARAMS appel{&argument, nullptr, 1, 0};
        UINT n = 0;
        // Sinks' answers and results are ignored here; only the number of sinks reached matters.
        module_com::Declenche(m_pPoints, DIID_EvenementsServeurEssai, evenement.lVal, appel,
                              nullptr, &n);
        VariantClear(&argument);
        resultat.vt = VT_I4;
        resultat.lVal = static_cast<LONG>(n);
        return S_OK;
    }

    std::atomic<ULONG> m_nReferences{1};
    ITypeLib* m_tabBibliotheques[std::size(gtabLangues)] = {};
    IConnectionPointContainer* m_pPoints = nullptr;
    VARIANT m_Valeur;
};

// The module's one factory. Its references and LockServer locks are counted in gnVerrous.
CFabrique<CServeur> gFabrique;
} // namespace

// Answers the factory only for CLSID_ServeurEssai.
EXPORT_MODULE HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppObjet)
{
    return ObjetClasse(gFabrique, CLSID_ServeurEssai, clsid, iid, ppObjet);
}

// The module can be unloaded only when no server object is alive and the factory holds no
// references or locks.
EXPORT_MODULE HRESULT DllCanUnloadNow()
{
    return PeutDecharger();
}

// Lets a test read the Compte run count without creating a server.
EXPORT_MODULE LONG ServeurEssaiExecutions()
{
    return gnExecutions;
}

// The number of server objects currently alive.
EXPORT_MODULE ULONG ServeurEssaiObjets()
{
    return static_cast<ULONG>(gnObjets.load());
}
