// OLE helpers: running and drawing an object, and the font object of ambient fonts, whose
// properties are read and written through its IDispatch.
#include "platform/Ole.h"
#include "CompteCom.h"
#include "Interne.h"

#include <new>
#include <string>

namespace
{
// Pairs each property name that GetIDsOfNames accepts with the dispatch identifier that Invoke,
// Lit and Ecrit switch on.
struct stProprieteFonte
{
    const char16_t* pszNom;
    DISPID nIdentifiant;
};

// Names are compared with _wcsicmp, so case does not matter: "bold" and "BOLD" both give
// DISPID_FONT_BOLD.
constexpr stProprieteFonte gtabProprietes[] = {
    {u"Name", DISPID_FONT_NAME},       {u"Size", DISPID_FONT_SIZE},
    {u"Bold", DISPID_FONT_BOLD},       {u"Italic", DISPID_FONT_ITALIC},
    {u"Underline", DISPID_FONT_UNDER}, {u"Strikethrough", DISPID_FONT_STRIKE},
    {u"Weight", DISPID_FONT_WEIGHT},   {u"Charset", DISPID_FONT_CHARSET},
};

// A font whose state lives in its own fields and is exposed only through IDispatch. It offers no
// type information, and every property read or write goes through Invoke to Lit or Ecrit.
class CFonte final : public CCompte<IDispatch>
{
public:
    // Copies every FONTDESC field except the name, which bNomme sets afterwards because copying it
    // can fail for memory; each of the three flags becomes true for any non-zero value.
    explicit CFonte(const FONTDESC& description)
        : m_Taille(description.cySize), m_nGraisse(description.sWeight),
          m_nJeu(description.sCharset), m_bItalique(description.fItalic != 0),
          m_bSouligne(description.fUnderline != 0), m_bBarre(description.fStrikethrough != 0)
    {
    }

    // False for memory.
    bool bNomme(const char16_t* pszNom)
    {
        try
        {
            // A null name is stored as the empty string, so Lit always has a string to copy.
            m_sNom = pszNom == nullptr ? u"" : pszNom;
            return true;
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
    }

    HRESULT QueryInterface(REFIID iid, void** ppObjet) override
    {
        return hrInterface(iid, ppObjet, {&IID_IDispatch, &IID_IFontDisp});
    }
    // Reports no type information, which matches GetTypeInfo returning E_NOTIMPL.
    HRESULT GetTypeInfoCount(UINT* pnNombre) override
    {
        if (pnNombre == nullptr)
            return E_INVALIDARG;
        *pnNombre = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppInfo) override
    {
        if (ppInfo != nullptr)
            *ppInfo = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPWSTR* tabNoms, UINT nNoms, LCID,
                          DISPID* tabIdentifiants) override
    {
        if (tabNoms == nullptr || tabIdentifiants == nullptr || nNoms == 0)
            return E_INVALIDARG;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < nNoms; ++i)
        {
            tabIdentifiants[i] = DISPID_UNKNOWN;
            for (const stProprieteFonte& propriete : gtabProprietes)
            {
                if (i == 0 && tabNoms[0] != nullptr && _wcsicmp(tabNoms[0], propriete.pszNom) == 0)
                    tabIdentifiants[0] = propriete.nIdentifiant;
            }
            // Any name left at DISPID_UNKNOWN makes the call return DISP_E_UNKNOWNNAME, while the
            // identifiers already found stay filled in.
            if (tabIdentifiants[i] == DISPID_UNKNOWN)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    HRESULT Invoke(DISPID nIdentifiant, REFIID, LCID, WORD nDrapeaux, DISPPARAMS* pParametres,
                   VARIANT* pResultat, EXCEPINFO*, UINT*) override
    {
        if (pParametres == nullptr)
            return E_INVALIDARG;
        // Get is tested before put, so flags holding both are served as a get; a call with neither
        // gets DISP_E_MEMBERNOTFOUND.
        if (nDrapeaux & DISPATCH_PROPERTYGET)
        {
            if (pParametres->cArgs != 0)
                return DISP_E_BADPARAMCOUNT;
            // With no result VARIANT, the call succeeds without reading anything.
            return pResultat == nullptr ? S_OK : Lit(nIdentifiant, *pResultat);
        }
        if (nDrapeaux & DISPATCH_PROPERTYPUT)
        {
            // A put takes exactly one argument, the value in rgvarg[0].
            if (pParametres->cArgs != 1 || pParametres->rgvarg == nullptr)
                return DISP_E_BADPARAMCOUNT;
            return Ecrit(nIdentifiant, pParametres->rgvarg[0]);
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    ~CFonte() = default;

    HRESULT Lit(DISPID nIdentifiant, VARIANT& v)
    {
        // The result is initialized first, so on E_OUTOFMEMORY or DISP_E_MEMBERNOTFOUND the caller
        // still holds a VT_EMPTY VARIANT.
        VariantInit(&v);
        switch (nIdentifiant)
        {
        case DISPID_FONT_NAME:
            // The caller owns the new BSTR; vt is set only after the allocation has succeeded, so
            // a failure never leaves VT_BSTR with a null string.
            v.bstrVal = SysAllocStringLen(m_sNom.data(), static_cast<UINT>(m_sNom.size()));
            if (v.bstrVal == nullptr)
                return E_OUTOFMEMORY;
            v.vt = VT_BSTR;
            return S_OK;
        case DISPID_FONT_SIZE:
            v.vt = VT_CY;
            v.cyVal = m_Taille;
            return S_OK;
        case DISPID_FONT_BOLD:
            // Bold is derived from the weight: 600 or more reads true, so a weight of 550 reads
            // false and 700 reads true.
            return Booleen(m_nGraisse >= 600, v);
        case DISPID_FONT_ITALIC:
            return Booleen(m_bItalique, v);
        case DISPID_FONT_UNDER:
            return Booleen(m_bSouligne, v);
        case DISPID_FONT_STRIKE:
            return Booleen(m_bBarre, v);
        case DISPID_FONT_WEIGHT:
            v.vt = VT_I2;
            v.iVal = m_nGraisse;
            return S_OK;
        case DISPID_FONT_CHARSET:
            v.vt = VT_I2;
            v.iVal = m_nJeu;
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

    static HRESULT Booleen(bool b, VARIANT& v)
    {
        v.vt = VT_BOOL;
        v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // Each value is first converted with VariantChangeType to the property's type, so a VT_I4 of
    // 12 written to Size becomes a CY of 12; a failed conversion returns its HRESULT and changes
    // nothing.
    HRESULT Ecrit(DISPID nIdentifiant, const VARIANT& valeur)
    {
        if (nIdentifiant == DISPID_FONT_NAME)
        {
            VARIANT v;
            VariantInit(&v);
            // The name is converted to a temporary BSTR, copied into m_sNom by bNomme, then freed
            // by VariantClear on every path, so the font keeps no pointer to it.
            HRESULT hr = VariantChangeType(&v, &valeur, 0, VT_BSTR);
            if (SUCCEEDED(hr) && !bNomme(v.bstrVal))
                hr = E_OUTOFMEMORY;
            VariantClear(&v);
            return hr;
        }
        // Size converts to VT_CY, Weight and Charset to VT_I2, and every other identifier to
        // VT_BOOL; an unknown identifier still converts and then reaches DISP_E_MEMBERNOTFOUND
        // below.
        const VARTYPE vt =
            nIdentifiant == DISPID_FONT_SIZE                                            ? VT_CY
            : nIdentifiant == DISPID_FONT_WEIGHT || nIdentifiant == DISPID_FONT_CHARSET ? VT_I2
                                                                                        : VT_BOOL;
        VARIANT v;
        VariantInit(&v);
        const HRESULT hr = VariantChangeType(&v, &valeur, 0, vt);
        if (FAILED(hr))
            return hr;
        switch (nIdentifiant)
        {
        case DISPID_FONT_SIZE:
            m_Taille = v.cyVal;
            return S_OK;
        case DISPID_FONT_BOLD:
            // Writing Bold replaces the weight with FW_BOLD (700) or FW_NORMAL (400), so an
            // earlier weight such as 550 is lost.
            m_nGraisse = v.boolVal ? FW_BOLD : FW_NORMAL;
            return S_OK;
        case DISPID_FONT_ITALIC:
            m_bItalique = v.boolVal != 0;
            return S_OK;
        case DISPID_FONT_UNDER:
            m_bSouligne = v.boolVal != 0;
            return S_OK;
        case DISPID_FONT_STRIKE:
            m_bBarre = v.boolVal != 0;
            return S_OK;
        case DISPID_FONT_WEIGHT:
            m_nGraisse = v.iVal;
            return S_OK;
        case DISPID_FONT_CHARSET:
            m_nJeu = v.iVal;
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

    std::u16string m_sNom;
    // Size as a CY, a fixed-point value scaled by 10000: a size of 12 is stored as 120000.
    CY m_Taille;
    // The weight as given or last put; Bold has no field of its own and is read from and written
    // into this one.
    int16_t m_nGraisse;
    int16_t m_nJeu;
    bool m_bItalique;
    bool m_bSouligne;
    bool m_bBarre;
};
} // namespace

// Only checks the pointer: any non-null object reports success, and nothing is called on it.
HRESULT OleRun(IUnknown* pObjet)
{
    return pObjet == nullptr ? E_INVALIDARG : S_OK;
}

HRESULT OleDraw(IUnknown* pObjet, DWORD nAspect, HDC hContexte, const RECT* pRect)
{
    if (pObjet == nullptr || pRect == nullptr)
        return E_INVALIDARG;
    IViewObject* pVue = nullptr;
    // Drawing goes through the object's IViewObject; an object without one returns the
    // QueryInterface failure unchanged.
    HRESULT hr = pObjet->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&pVue));
    if (FAILED(hr))
        return hr;
    // IViewObject::Draw takes its bounds as a RECTL, so the RECT is copied field by field.
    const RECTL limites{pRect->left, pRect->top, pRect->right, pRect->bottom};
    // An lindex of -1 asks for the whole of the aspect, with no target device, information context
    // or continuation callback.
    hr = pVue->Draw(nAspect, -1, nullptr, nullptr, nullptr, hContexte, &limites, nullptr, nullptr,
                    0);
    // The reference from QueryInterface is dropped whatever Draw returned.
    pVue->Release();
    return hr;
}

HRESULT OleCreateFontIndirect(const FONTDESC* pDescription, REFIID iid, void** ppObjet)
{
    if (ppObjet == nullptr)
        return E_INVALIDARG;
    *ppObjet = nullptr;
    if (pDescription == nullptr)
        return E_INVALIDARG;
    // When PlatformPanne(PANNE_COM) is true, nothing is created and E_FAIL is returned.
    if (PlatformPanne(PANNE_COM))
        return E_FAIL;
    auto* pFonte = new (std::nothrow) CFonte(*pDescription);
    // A font whose name cannot be copied is released and reported as E_OUTOFMEMORY, the same as a
    // failed allocation.
    if (pFonte == nullptr || !pFonte->bNomme(pDescription->lpstrName))
    {
        if (pFonte != nullptr)
            pFonte->Release();
        return E_OUTOFMEMORY;
    }
    // The local reference is dropped in every case; on success, the reference that QueryInterface
    // added is the one the caller keeps.
    const HRESULT hr = pFonte->QueryInterface(iid, ppObjet);
    pFonte->Release();
    return hr;
}
