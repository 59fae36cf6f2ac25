// Fuzz target of the automation stand-in: the first byte chooses between a type library built
// from a description read from the input (then read back whole: attributes, functions, names,
// implemented types) and VARIANTs and SAFEARRAYs of types, bounds and contents read from the
// input (copied, converted, indexed and destroyed). Each call works or fails cleanly, what is read
// back matches what was described, and no BSTR or SAFEARRAY outlives the run.
#include "platform/Automation.h"
#include "Verifie.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace
{
class CLecteur
{
public:
    CLecteur(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    uint8_t nOctet() { return m_i < m_n ? m_p[m_i++] : 0; }
    uint16_t nMot() { return static_cast<uint16_t>(nOctet() | nOctet() << 8); }
    uint32_t nDouble()
    {
        return static_cast<uint32_t>(nMot() | static_cast<uint32_t>(nMot()) << 16);
    }
    void Lit(void* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            static_cast<uint8_t*>(p)[i] = nOctet();
    }
    // A name of 0 to 299 characters, or null.
    std::u16string* pNom(std::deque<std::u16string>& noms)
    {
        const uint8_t n = nOctet();
        if (n == 0xFF)
            return nullptr;
        std::u16string s;
        // Lengths below 200 give 0 to 11 characters and 200 to 254 give 300 to 354, for example 30
        // gives 6 and 205 gives 305; each character is 'A' plus a byte modulo 40.
        const size_t nLongueur = n < 200 ? n % 12 : n + 100;
        for (size_t i = 0; i < nLongueur; ++i)
            s += static_cast<char16_t>(u'A' + nOctet() % 40);
        // A deque does not move its elements when one is added, so the pointer returned here stays
        // valid while later names are added.
        noms.push_back(s);
        return &noms.back();
    }
    bool bFin() const { return m_i >= m_n; }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_i = 0;
};

LPCWSTR Texte(std::u16string* p)
{
    return p == nullptr ? nullptr : p->c_str();
}

void BibliothequeDecrite(CLecteur& lecteur)
{
    // The description holds raw pointers into these containers, so each one is a deque of vectors:
    // adding a vector never moves the ones whose data() a type or member already points to.
    std::deque<std::u16string> noms;
    std::deque<std::vector<stDescriptionParametre>> parametres;
    std::deque<std::vector<stNomLangue>> langues;
    std::deque<std::vector<stDescriptionMembre>> membres;
    std::deque<std::vector<stTypeImplemente>> implementes;
    // From 0 to 5 types.
    std::vector<stDescriptionType> types(lecteur.nOctet() % 6);
    for (stDescriptionType& type : types)
    {
        type.guid.Data1 = lecteur.nDouble();
        type.nGenre = static_cast<TYPEKIND>(lecteur.nOctet() % 8);
        type.pszNom = Texte(lecteur.pNom(noms));
        membres.emplace_back(lecteur.nOctet() % 8);
        for (stDescriptionMembre& membre : membres.back())
        {
            // A signed byte, so identifiers range from -128 to 127 and members can share one.
            membre.nIdentifiant = static_cast<int8_t>(lecteur.nOctet());
            membre.nGenre = lecteur.nOctet() % 10;
            membre.pszNom = Texte(lecteur.pNom(noms));
            langues.emplace_back(lecteur.nOctet() % 3);
            for (stNomLangue& langue : langues.back())
            {
                langue.nLangue = lecteur.nOctet() % 16;
                langue.pszNom = Texte(lecteur.pNom(noms));
            }
            membre.tabNoms = langues.back().data();
            membre.nNoms = static_cast<UINT>(langues.back().size());
            parametres.emplace_back(lecteur.nOctet() % 4);
            for (stDescriptionParametre& parametre : parametres.back())
            {
                parametre.pszNom = Texte(lecteur.pNom(noms));
                parametre.vt = lecteur.nMot();
                parametre.nDrapeaux = lecteur.nOctet();
            }
            membre.tabParametres = parametres.back().data();
            membre.nParametres = static_cast<UINT>(parametres.back().size());
            membre.vtResultat = lecteur.nMot();
        }
        type.tabMembres = membres.back().data();
        type.nMembres = static_cast<UINT>(membres.back().size());
        implementes.emplace_back(lecteur.nOctet() % 3);
        for (stTypeImplemente& implemente : implementes.back())
        {
            implemente.nType = lecteur.nOctet() % 8;
            implemente.nDrapeaux = lecteur.nOctet();
        }
        type.tabImplementes = implementes.back().data();
        type.nImplementes = static_cast<UINT>(implementes.back().size());
    }
    std::u16string sBibliotheque = u"Bibliotheque";
    const stDescriptionTypeLib description{GUID{}, sBibliotheque.c_str(), types.data(),
                                           static_cast<UINT>(types.size())};
    ITypeLib* pBibliotheque = nullptr;
    const LCID nLocale = lecteur.nOctet() % 16;
    // When creation fails, the output pointer must stay null, so the failure leaves nothing to
    // release.
    if (FAILED(PlatformCreeTypeLib(&description, nLocale, &pBibliotheque)))
    {
        Verifie(pBibliotheque == nullptr);
        return;
    }
    Verifie(pBibliotheque->GetTypeInfoCount() == types.size());
    for (UINT i = 0; i < types.size(); ++i)
    {
        ITypeInfo* pInfo = nullptr;
        Verifie(SUCCEEDED(pBibliotheque->GetTypeInfo(i, &pInfo)));
        TYPEATTR* pAttributs = nullptr;
        Verifie(SUCCEEDED(pInfo->GetTypeAttr(&pAttributs)));
        Verifie(pAttributs->cFuncs == types[i].nMembres &&
                pAttributs->cImplTypes == types[i].nImplementes);
        pInfo->ReleaseTypeAttr(pAttributs);
        // The loop runs one index past the last member, and the check below requires that index,
        // and only that one, to fail.
        for (UINT j = 0; j <= types[i].nMembres; ++j)
        {
            FUNCDESC* pDescription = nullptr;
            const HRESULT hr = pInfo->GetFuncDesc(j, &pDescription);
            Verifie(SUCCEEDED(hr) == (j < types[i].nMembres));
            if (FAILED(hr))
                continue;
            const stDescriptionMembre& membre = types[i].tabMembres[j];
            Verifie(pDescription->memid == membre.nIdentifiant &&
                    pDescription->cParams == static_cast<int16_t>(membre.nParametres));
            // GetNames must give between one and five names. The first is resolved back to an
            // identifier, and every returned BSTR is freed so that the count of live strings
            // returns to its start.
            BSTR tabNoms[5] = {};
            UINT nNoms = 0;
            Verifie(SUCCEEDED(pInfo->GetNames(pDescription->memid, tabNoms, 5, &nNoms)));
            Verifie(nNoms >= 1 && nNoms <= 5);
            DISPID nIdentifiant = 0;
            Verifie(SUCCEEDED(pInfo->GetIDsOfNames(&tabNoms[0], 1, &nIdentifiant)));
            for (UINT k = 0; k < nNoms; ++k)
                SysFreeString(tabNoms[k]);
            pInfo->ReleaseFuncDesc(pDescription);
        }
        for (UINT j = 0; j < types[i].nImplementes; ++j)
        {
            HREFTYPE hType = 0;
            ITypeInfo* pReference = nullptr;
            Verifie(SUCCEEDED(pInfo->GetRefTypeOfImplType(j, &hType)));
            Verifie(SUCCEEDED(pInfo->GetRefTypeInfo(hType, &pReference)));
            pReference->Release();
        }
        pInfo->Release();
    }
    // The library's last reference is released here: the type infos and references taken above
    // must have given back all theirs.
    Verifie(pBibliotheque->Release() == 0);
}

// A scalar VARIANT of any type, holding only what it may own: a BSTR of its own, no interface.
void Remplit(CLecteur& lecteur, VARIANT& v)
{
    // The type ranges from 0 to 23, never VT_BYREF or VT_ARRAY. All eight bytes of the union come
    // from the input, and only the kinds that VariantClear would free or release are overwritten.
    VariantInit(&v);
    v.vt = lecteur.nOctet() % 24;
    lecteur.Lit(&v.llVal, sizeof(v.llVal));
    if (v.vt == VT_BSTR)
    {
        std::u16string s;
        for (uint8_t n = lecteur.nOctet() % 8; n > 0; --n)
            s += static_cast<char16_t>(lecteur.nOctet());
        // A BSTR of 0 to 7 units, each one widened from a single byte.
        v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    }
    else if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN)
        v.punkVal = nullptr;
}

void Tableaux(CLecteur& lecteur)
{
    // Up to four dimensions, which matches the four bounds and indexes kept on the stack.
    const VARTYPE vt = lecteur.nOctet() % 24;
    const UINT nDimensions = lecteur.nOctet() % 5;
    SAFEARRAYBOUND tabBornes[4] = {};
    for (UINT i = 0; i < nDimensions; ++i)
    {
        // Mostly small, sometimes as large as the input says.
        const uint32_t n = lecteur.nDouble();
        // With the high bit set, the input's full count is kept, for example 0x80000003 elements;
        // otherwise 0 to 4.
        tabBornes[i].cElements = (n & 0x80000000) ? n : n % 5;
        tabBornes[i].lLbound = static_cast<int32_t>(lecteur.nDouble());
    }
    // A refused creation leaves nothing to free.
    SAFEARRAY* p = SafeArrayCreate(vt, nDimensions, tabBornes);
    if (p == nullptr)
        return;
    Verifie(SafeArrayGetDim(p) == nDimensions);
    // Elements at indexes read from the input, in or out of bounds.
    for (int nPasses = lecteur.nOctet() % 8; nPasses > 0; --nPasses)
    {
        LONG tabIndices[4] = {};
        for (UINT i = 0; i < nDimensions; ++i)
            tabIndices[i] = static_cast<LONG>(static_cast<int64_t>(tabBornes[i].lLbound) +
                                              static_cast<int8_t>(lecteur.nOctet()) % 6);
        void* pElement = nullptr;
        // Indexes outside the bounds fail and are skipped.
        if (FAILED(SafeArrayPtrOfIndex(p, tabIndices, &pElement)))
            continue;
        if (vt == VT_VARIANT)
        {
            // The old element is cleared first, so a BSTR it held is not leaked by the refill.
            VariantClear(static_cast<VARIANT*>(pElement));
            Remplit(lecteur, *static_cast<VARIANT*>(pElement));
        }
        else if (vt == VT_BSTR)
        {
            // The old string is freed before being replaced, so the live BSTR count stays
            // balanced.
            SysFreeString(*static_cast<BSTR*>(pElement));
            *static_cast<BSTR*>(pElement) = SysAllocString(u"x");
        }
        else if (vt != VT_DISPATCH && vt != VT_UNKNOWN)
            lecteur.Lit(pElement, SafeArrayGetElemsize(p));
    }
    // The array is handed to this VARIANT, whose clear below destroys it; no separate
    // SafeArrayDestroy follows.
    VARIANT tableau;
    VariantInit(&tableau);
    tableau.vt = VT_ARRAY | vt;
    tableau.parray = p;
    VARIANT copie;
    VariantInit(&copie);
    // A copy that succeeds must keep the dimension count. Both copies are cleared whether or not
    // the copy worked.
    if (SUCCEEDED(VariantCopy(&copie, &tableau)))
        Verifie(SafeArrayGetDim(copie.parray) == nDimensions);
    Verifie(SUCCEEDED(VariantClear(&copie)));
    Verifie(SUCCEEDED(VariantClear(&tableau)));
}

void Scalaires(CLecteur& lecteur)
{
    VARIANT source;
    Remplit(lecteur, source);
    // Sometimes through a reference to a VARIANT of the same kind.
    VARIANT reference;
    VariantInit(&reference);
    const bool bReference = lecteur.nOctet() & 1;
    if (bReference)
    {
        // A by-reference VARIANT does not own its target, so clearing it would free nothing;
        // source is still cleared on its own.
        reference.vt = VT_BYREF | VT_VARIANT;
        reference.pvarVal = &source;
    }
    VARIANT resultat;
    VariantInit(&resultat);
    const VARTYPE vt = lecteur.nOctet() % 24;
    if (SUCCEEDED(VariantChangeType(&resultat, bReference ? &reference : &source, 0, vt)))
        Verifie(resultat.vt == vt || bReference);
    VARIANT copie;
    VariantInit(&copie);
    VariantCopy(&copie, &source);
    // An in-place conversion whose outcome is ignored: only the leak counts checked at the end
    // matter for it.
    VariantChangeType(&copie, &copie, 0, lecteur.nOctet() % 24);
    VariantClear(&copie);
    VariantClear(&resultat);
    VariantClear(&source);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    // Counts are taken before the run, so a BSTR or array left alive by any path shows up in the
    // checks at the end.
    const unsigned long nBstr = PlatformBstrVivants();
    const unsigned long nTableaux = PlatformSafeArraysVivants();
    CLecteur lecteur(pDonnees, nTaille);
    switch (lecteur.nOctet() % 3)
    {
    case 0:
        BibliothequeDecrite(lecteur);
        break;
    case 1:
        Tableaux(lecteur);
        break;
    default:
        // Every Scalaires call reads at least one byte, so this loop stops once the input is used
        // up.
        while (!lecteur.bFin())
            Scalaires(lecteur);
        break;
    }
    Verifie(PlatformBstrVivants() == nBstr);
    Verifie(PlatformSafeArraysVivants() == nTableaux);
    return 0;
}
