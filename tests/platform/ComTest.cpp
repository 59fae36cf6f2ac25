// In-process servers through the stand-in: the test control and the test automation server
// registered in the test's device root, created by ProgID, by "CurVer" and by class text, their
// type information, connection points, members and failures, and the unloading of their modules.
#include "FixturesCom.h"

#include <common/Pannes.h>
#include <platform/Gdi.h>
#include <platform/Memory.h>
#include <platform/Testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The text of a ProgID, of a version-independent ProgID or of a class to its class, as a
// container resolves it: the ProgID, then the "CurVer" it names, then the class text.
HRESULT ClasseDe(const char16_t* pszTexte, CLSID& clsid)
{
    // A ProgID resolves directly. Otherwise the default value of "<text>\CurVer" under
    // HKEY_CLASSES_ROOT is tried as a ProgID. Last, the text is parsed as a class string; if a
    // CurVer value was read, it is that value, not the original text, that is parsed.
    if (SUCCEEDED(CLSIDFromProgID(pszTexte, &clsid)))
        return S_OK;
    HKEY hCle = nullptr;
    std::u16string sTexte = pszTexte;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, (sTexte + u"\\CurVer").c_str(), 0, KEY_READ, &hCle) ==
        ERROR_SUCCESS)
    {
        // 202 units is 404 bytes; offering 402 lets the value fill at most 201 units, so the last
        // unit stays zero as a terminator.
        char16_t szVersion[202] = {};
        DWORD nTaille = sizeof(szVersion) - 2;
        if (RegQueryValueExW(hCle, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(szVersion),
                             &nTaille) == ERROR_SUCCESS)
            sTexte = szVersion;
        RegCloseKey(hCle);
        if (SUCCEEDED(CLSIDFromProgID(sTexte.c_str(), &clsid)))
            return S_OK;
    }
    return CLSIDFromString(sTexte.c_str(), &clsid);
}

// Looks only in a module that is already loaded and never loads one; answers null when either the
// module or the export is absent.
template <typename F> F Fonction(const char16_t* pszModule, const char* pszNom)
{
    HMODULE hModule = GetModuleHandleW(pszModule);
    return hModule == nullptr ? nullptr : reinterpret_cast<F>(GetProcAddress(hModule, pszNom));
}

std::u16string Journal()
{
    // Empty when the control's module is not loaded, for example after its objects are gone and it
    // has been freed.
    auto pfn = Fonction<PFN_CONTROLE_JOURNAL>(gszModuleControle, "ControleEssaiJournal");
    if (pfn == nullptr)
        return {};
    // The first call with a null buffer gives the length. The buffer gets one extra unit, then is
    // cut to the count the second call returns.
    std::u16string s(static_cast<size_t>(pfn(nullptr, 0)) + 1, u'\0');
    s.resize(static_cast<size_t>(pfn(s.data(), static_cast<int>(s.size()))));
    return s;
}

std::string Etroit(const std::u16string& s)
{
    // Narrows each unit by plain truncation, which keeps ASCII names and event texts readable in
    // traces.
    return std::string(s.begin(), s.end());
}

// An event sink for one dispinterface, and a property-notify sink: it notes what reaches it.
class CPuits final : public IDispatch, public IPropertyNotifySink
{
public:
    // m_iid is the one dispinterface the sink answers for besides IUnknown and IDispatch. A
    // connection point that asks for another interface gets E_NOINTERFACE, which is what makes a
    // sink built for the wrong interface refused.
    explicit CPuits(const IID& iid) : m_iid(iid) {}

    // The sink's own dispinterface resolves to the IDispatch base, and IPropertyNotifySink to the
    // other base; every success adds a reference.
    HRESULT QueryInterface(REFIID iid, void** ppObjet) override
    {
        *ppObjet = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_iid)
            *ppObjet = static_cast<IDispatch*>(this);
        else if (iid == IID_IPropertyNotifySink)
            *ppObjet = static_cast<IPropertyNotifySink*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // The count is only counted and the object is never deleted. The sinks live on the test's
    // stack, and the tests read nReferences to see whether a connection point still holds them.
    ULONG AddRef() override { return ++nReferences; }
    ULONG Release() override { return --nReferences; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPWSTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Records "event <id>" and then each argument as text in call order. Because rgvarg holds
    // arguments last-first, argument i is read at cArgs-1-i. For example ("abc", 5, a by-reference
    // bool) records "event 2 abc 5 -1".
    HRESULT Invoke(DISPID nIdentifiant, REFIID, LCID, WORD, DISPPARAMS* pParametres,
                   VARIANT* pResultat, EXCEPINFO*, UINT*) override
    {
        std::string s = "event " + std::to_string(nIdentifiant);
        for (UINT i = 0; i < pParametres->cArgs; ++i)
        {
            VARIANT texte;
            VariantInit(&texte);
            const VARIANT& argument = pParametres->rgvarg[pParametres->cArgs - 1 - i];
            // The bool is set through its reference before the conversion reads it, so the caller
            // sees VARIANT_TRUE and the record shows -1.
            if (argument.vt == (VT_BYREF | VT_BOOL))
                *argument.pboolVal = VARIANT_TRUE;
            if (SUCCEEDED(VariantChangeType(&texte, &argument, 0, VT_BSTR)))
                s += " " + Etroit(texte.bstrVal);
            VariantClear(&texte);
        }
        recus.push_back(s);
        // When a result is asked for, it answers the integer 99, which the control test checks
        // comes back to whoever fired the event.
        if (pResultat != nullptr)
        {
            pResultat->vt = VT_I4;
            pResultat->lVal = 99;
        }
        return S_OK;
    }
    HRESULT OnChanged(DISPID nIdentifiant) override
    {
        // Property changes are recorded with the same list as events, so the order of events and
        // notices can be checked together.
        recus.push_back("changed " + std::to_string(nIdentifiant));
        return S_OK;
    }
    HRESULT OnRequestEdit(DISPID) override { return S_OK; }

    std::vector<std::string> recus;
    ULONG nReferences = 1;

private:
    IID m_iid;
};

class CComTest : public ::testing::Test
{
protected:
    // Starts COM on the thread, registers the two test servers, and then takes the baselines that
    // TearDown compares against.
    void SetUp() override
    {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_TRUE(EnregistreControleEssai());
        ASSERT_TRUE(EnregistreServeurEssai());
        m_nModules = PlatformModulesCharges();
        m_nBstr = PlatformBstrVivants();
        m_nTableaux = PlatformSafeArraysVivants();
    }
    void TearDown() override
    {
        // Frees idle server modules before counting, so a module kept only because nobody asked to
        // unload it is not taken for a leak.
        CoFreeUnusedLibraries();
        EXPECT_EQ(PlatformModulesCharges(), m_nModules) << "server modules left loaded";
        EXPECT_EQ(PlatformBstrVivants(), m_nBstr) << "BSTRs left behind";
        EXPECT_EQ(PlatformSafeArraysVivants(), m_nTableaux) << "SAFEARRAYs left behind";
        // Balances the CoInitializeEx in SetUp; a test that uninitializes must initialize again
        // before it ends.
        CoUninitialize();
    }

    template <typename T> T* Cree(const CLSID& clsid, const IID& iid)
    {
        void* p = nullptr;
        // EXPECT rather than ASSERT, because a value must be returned; callers check the pointer
        // for null themselves.
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &p), S_OK);
        return static_cast<T*>(p);
    }

    // A member called with arguments in call order; answers Invoke's answer.
    static HRESULT Appelle(IDispatch* p, DISPID nIdentifiant, WORD nDrapeaux,
                           std::vector<VARIANT> arguments, VARIANT* pResultat,
                           EXCEPINFO* pException = nullptr, UINT* pnErreur = nullptr)
    {
        // COM wants arguments last-first, so the call-order list is reversed. For a property put,
        // the one named argument DISPID_PROPERTYPUT marks rgvarg[0], the last argument in call
        // order, as the value. The VARIANTs are copied as structs only, so the caller keeps owning
        // any BSTR or array inside them.
        std::vector<VARIANT> tabCom(arguments.rbegin(), arguments.rend());
        DISPID nAffecte = DISPID_PROPERTYPUT;
        const bool bAffecte = (nDrapeaux & DISPATCH_PROPERTYPUT) != 0;
        DISPPARAMS parametres{tabCom.data(), bAffecte ? &nAffecte : nullptr,
                              static_cast<UINT>(tabCom.size()), bAffecte ? 1u : 0u};
        if (pResultat != nullptr)
            VariantInit(pResultat);
        return p->Invoke(nIdentifiant, IID_NULL, 0, nDrapeaux, &parametres, pResultat, pException,
                         pnErreur);
    }

    static VARIANT Entier(LONG n)
    {
        // A plain VT_I4 owns nothing, so these values need no clearing.
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = n;
        return v;
    }

private:
    // Baselines of loaded modules, live BSTRs and live SAFEARRAYs, taken after registration in
    // SetUp.
    unsigned long m_nModules = 0;
    unsigned long m_nBstr = 0;
    unsigned long m_nTableaux = 0;
};

TEST_F(CComTest, ControlAndServerCreatedByProgIdCurVerAndClassText)
{
    struct stCas
    {
        const char16_t* pszTexte;
        CLSID clsid;
    };
    // The two class strings use upper- and lower-case hex digits, so parsing is checked to ignore
    // case.
    const stCas tabCas[] = {
        {gszProgIDControle, CLSID_ControleEssai},
        {gszProgIDControleCourant, CLSID_ControleEssai},
        {u"{6A1F3C10-52B4-4D0E-9C21-7E11A0000001}", CLSID_ControleEssai},
        {gszProgIDServeur, CLSID_ServeurEssai},
        {gszProgIDServeurCourant, CLSID_ServeurEssai},
        {u"{6a1f3c10-52b4-4d0e-9c21-7e11b0000001}", CLSID_ServeurEssai},
    };
    for (const stCas& cas : tabCas)
    {
        SCOPED_TRACE(Etroit(cas.pszTexte));
        CLSID clsid{};
        ASSERT_EQ(ClasseDe(cas.pszTexte, clsid), S_OK);
        EXPECT_TRUE(clsid == cas.clsid);
        auto* pObjet = Cree<IDispatch>(clsid, IID_IDispatch);
        ASSERT_NE(pObjet, nullptr);
        VARIANT resultat;
        const bool bControle = clsid == CLSID_ControleEssai;
        // The control answers its caption and the server its name, which tells the two classes
        // apart.
        ASSERT_EQ(Appelle(pObjet, bControle ? DISPID_CAPTION : DISPID_NOM, DISPATCH_PROPERTYGET, {},
                          &resultat),
                  S_OK);
        EXPECT_EQ(std::u16string(resultat.bstrVal), bControle ? u"Essai" : u"ServeurEssai");
        VariantClear(&resultat);
        // Zero proves the test held the only reference, so the object is gone before the next
        // case.
        EXPECT_EQ(pObjet->Release(), 0u);
    }
    // The version-independent ProgID has no class of its own.
    CLSID clsid{};
    // A version-independent ProgID resolves only through ClasseDe's CurVer step; by itself it is
    // not a class.
    EXPECT_EQ(CLSIDFromProgID(gszProgIDControleCourant, &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(u"QZEssai.Inconnu", &clsid), CO_E_CLASSSTRING);
}

TEST_F(CComTest, ClassesThatCannotBeServedAnswerTheDeviceCodes)
{
    // Four classes share one prefix and differ in the last byte. The first is never registered,
    // and the other three are registered just below with a missing module, a module without the
    // export, and a module that does not serve the class.
    const CLSID clsidAbsent = {0x6A1F3C10, 0x52B4, 0x4D0E, {0x9C, 0x21, 0, 0, 0, 0, 0, 1}};
    const CLSID clsidSansModule = {0x6A1F3C10, 0x52B4, 0x4D0E, {0x9C, 0x21, 0, 0, 0, 0, 0, 2}};
    const CLSID clsidSansExport = {0x6A1F3C10, 0x52B4, 0x4D0E, {0x9C, 0x21, 0, 0, 0, 0, 0, 3}};
    const CLSID clsidNonServi = {0x6A1F3C10, 0x52B4, 0x4D0E, {0x9C, 0x21, 0, 0, 0, 0, 0, 4}};
    ASSERT_TRUE(
        EnregistreServeurCom(clsidSansModule, u"ModuleAbsent.dll", u"QZEssai.A.1", u"QZEssai.A"));
    ASSERT_TRUE(
        EnregistreServeurCom(clsidSansExport, u"ModuleVide.dll", u"QZEssai.B.1", u"QZEssai.B"));
    ASSERT_TRUE(
        EnregistreServeurCom(clsidNonServi, gszModuleServeur, u"QZEssai.C.1", u"QZEssai.C"));
    struct stCas
    {
        CLSID clsid;
        DWORD nContexte;
        HRESULT hr;
        const char* pszNom;
    };
    const stCas tabCas[] = {
        {clsidAbsent, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG, "not registered"},
        {CLSID_ServeurEssai, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG, "no local servers"},
        {clsidSansModule, CLSCTX_INPROC_SERVER, CO_E_DLLNOTFOUND, "module missing"},
        {clsidSansExport, CLSCTX_INPROC_SERVER, CO_E_ERRORINDLL, "module without its export"},
        {clsidNonServi, CLSCTX_INPROC_SERVER, CLASS_E_CLASSNOTAVAILABLE, "class not served"},
    };
    for (const stCas& cas : tabCas)
    {
        SCOPED_TRACE(cas.pszNom);
        const unsigned long nModules = PlatformModulesCharges();
        // Points at itself, so the null check afterwards proves the failing call cleared the
        // output.
        void* p = &p;
        EXPECT_EQ(CoCreateInstance(cas.clsid, nullptr, cas.nContexte, IID_IUnknown, &p), cas.hr);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(CoGetClassObject(cas.clsid, cas.nContexte, nullptr, IID_IClassFactory, &p),
                  cas.hr);
        // A failed creation must leave no module loaded, even one it had to open to look for the
        // export.
        EXPECT_EQ(PlatformModulesCharges(), nModules);
    }
    void* p = nullptr;
    IUnknown* pExterieur = Cree<IUnknown>(CLSID_ServeurEssai, IID_IUnknown);
    // The server refuses to be aggregated, and asking it for an interface it lacks fails after the
    // class was found.
    EXPECT_EQ(
        CoCreateInstance(CLSID_ServeurEssai, pExterieur, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
        CLASS_E_NOAGGREGATION);
    EXPECT_EQ(
        CoCreateInstance(CLSID_ServeurEssai, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, &p),
        E_NOINTERFACE);
    pExterieur->Release();
    // Before COM is started on the thread.
    CoUninitialize();
    EXPECT_EQ(CoCreateInstance(CLSID_ServeurEssai, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
              CO_E_NOTINITIALIZED);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
}

TEST_F(CComTest, ModuleUnloadedOnceItsLastObjectAndLockAreGone)
{
    const unsigned long nModules = PlatformModulesCharges();
    IClassFactory* pFabrique = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_ServeurEssai, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&pFabrique)),
              S_OK);
    // The lock, not the factory reference, is what must keep the module; the factory is released
    // at once to show that.
    EXPECT_EQ(pFabrique->LockServer(TRUE), S_OK);
    pFabrique->Release();
    IDispatch* pServeur = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ServeurEssai, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&pServeur)),
              S_OK);
    // Fetching the class object loaded the server module, hence one more than before.
    EXPECT_EQ(PlatformModulesCharges(), nModules + 1);
    auto pfnObjets = Fonction<PFN_SERVEUR_OBJETS>(gszModuleServeur, "ServeurEssaiObjets");
    ASSERT_NE(pfnObjets, nullptr);
    // The module's count of live objects: just the one server.
    EXPECT_EQ(pfnObjets(), 1u);
    CoFreeUnusedLibraries();
    EXPECT_EQ(PlatformModulesCharges(), nModules + 1) << "an object is alive";
    pServeur->Release();
    CoFreeUnusedLibraries();
    EXPECT_EQ(PlatformModulesCharges(), nModules + 1) << "the server is locked";
    // The earlier factory pointer was released, so a new one is fetched only to undo the lock.
    ASSERT_EQ(CoGetClassObject(CLSID_ServeurEssai, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&pFabrique)),
              S_OK);
    pFabrique->LockServer(FALSE);
    pFabrique->Release();
    CoFreeUnusedLibraries();
    EXPECT_EQ(PlatformModulesCharges(), nModules);
    // A null handle shows the module really left the process, not just the counter.
    EXPECT_EQ(GetModuleHandleW(gszModuleServeur), nullptr);
}

TEST_F(CComTest, EachCreationCallFailedAnswersItsCodeAndLeaksNothing)
{
    // The sequence tries four creations in turn. A creation that fails must answer E_FAIL and
    // leave a null pointer, and whatever was obtained is released before the lambda returns. It
    // returns whether every step succeeded. ParcoursPannes receives it with PANNE_COM, and
    // TearDown's counts catch any leak.
    auto sequence = []() {
        IUnknown* pControle = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_ControleEssai, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IUnknown, reinterpret_cast<void**>(&pControle));
        if (FAILED(hr))
        {
            EXPECT_EQ(hr, E_FAIL);
            EXPECT_EQ(pControle, nullptr);
            CoFreeUnusedLibraries();
            return false;
        }
        IDispatch* pServeur = nullptr;
        hr = CoCreateInstance(CLSID_ServeurEssai, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&pServeur));
        ITypeInfo* pInfo = nullptr;
        if (SUCCEEDED(hr))
            hr = pServeur->GetTypeInfo(0, 12, &pInfo);
        char16_t szNom[] = u"Fixe";
        // CY holds a value scaled by 10000, so 100000 is 10.
        FONTDESC description{sizeof(FONTDESC), szNom, CY{100000}, FW_NORMAL, 0, 0, 0, 0};
        IDispatch* pFonte = nullptr;
        if (SUCCEEDED(hr))
            hr = OleCreateFontIndirect(&description, IID_IFontDisp,
                                       reinterpret_cast<void**>(&pFonte));
        EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << std::hex << hr;
        // Released in reverse order of creation; steps that never ran are null and skipped.
        for (IUnknown* p : {static_cast<IUnknown*>(pFonte), static_cast<IUnknown*>(pInfo),
                            static_cast<IUnknown*>(pServeur), pControle})
        {
            if (p != nullptr)
                p->Release();
        }
        CoFreeUnusedLibraries();
        return SUCCEEDED(hr);
    };
    EXPECT_GT(ParcoursPannes(PANNE_COM, sequence), 0);
}

TEST_F(CComTest, TypeInformationReadBackMemberByMember)
{
    auto* pServeur = Cree<IDispatch>(CLSID_ServeurEssai, IID_IDispatch);
    ASSERT_NE(pServeur, nullptr);
    ITypeInfo* pInfo = nullptr;
    ASSERT_EQ(pServeur->GetTypeInfo(0, 2048, &pInfo), S_OK);
    TYPEATTR* pAttributs = nullptr;
    ASSERT_EQ(pInfo->GetTypeAttr(&pAttributs), S_OK);
    EXPECT_TRUE(pAttributs->guid == DIID_ServeurEssai);
    EXPECT_EQ(pAttributs->typekind, TKIND_DISPATCH);
    // 19 functions, so the valid indexes are 0 to 18 and index 19 is refused further down.
    EXPECT_EQ(pAttributs->cFuncs, 19);
    pInfo->ReleaseTypeAttr(pAttributs);
    struct stCas
    {
        UINT nIndex;
        DISPID nIdentifiant;
        INVOKEKIND nGenre;
        std::vector<const char16_t*> noms;
        std::vector<VARTYPE> types;
        VARTYPE vtResultat;
    };
    // A property put has one VARIANT parameter named like the property and returns VT_VOID;
    // FaitTableau returns an array of VT_I4.
    const stCas tabCas[] = {
        {0, DISPID_ADDITIONNE, INVOKE_FUNC, {u"Additionne", u"a", u"b"}, {VT_I4, VT_I4}, VT_I4},
        {2, DISPID_VALEUR, INVOKE_PROPERTYPUT, {u"Valeur", u"Valeur"}, {VT_VARIANT}, VT_VOID},
        {6,
         DISPID_SEULEMENT_AFFECTATION,
         INVOKE_PROPERTYPUT,
         {u"SeulementAffectation", u"Valeur"},
         {VT_VARIANT},
         VT_VOID},
        {7, DISPID_SALUTATION, INVOKE_PROPERTYGET, {u"Salutation"}, {}, VT_BSTR},
        {8, DISPID_DOUBLE, INVOKE_FUNC, {u"Double", u"n"}, {VT_BYREF | VT_VARIANT}, VT_VARIANT},
        {11,
         DISPID_FAIT_TABLEAU,
         INVOKE_FUNC,
         {u"FaitTableau", u"Dimensions", u"Borne"},
         {VT_I4, VT_I4},
         VT_ARRAY | VT_I4},
    };
    for (const stCas& cas : tabCas)
    {
        SCOPED_TRACE(Etroit(cas.noms[0]));
        FUNCDESC* pDescription = nullptr;
        ASSERT_EQ(pInfo->GetFuncDesc(cas.nIndex, &pDescription), S_OK);
        EXPECT_EQ(pDescription->memid, cas.nIdentifiant);
        EXPECT_EQ(pDescription->invkind, cas.nGenre);
        EXPECT_EQ(pDescription->funckind, FUNC_DISPATCH);
        EXPECT_EQ(pDescription->elemdescFunc.tdesc.vt, cas.vtResultat);
        // ASSERT so the parameter loop never reads past what the description holds.
        ASSERT_EQ(pDescription->cParams, static_cast<int16_t>(cas.types.size()));
        for (size_t i = 0; i < cas.types.size(); ++i)
        {
            EXPECT_EQ(pDescription->lprgelemdescParam[i].tdesc.vt, cas.types[i]);
        }
        pInfo->ReleaseFuncDesc(pDescription);
        BSTR tabNoms[4] = {};
        UINT nNoms = 0;
        // Names are looked up by member id, not by index. For puts the test does not compare them
        // and only frees however many came back.
        ASSERT_EQ(pInfo->GetNames(cas.nIdentifiant, tabNoms, 4, &nNoms), S_OK);
        if (cas.nGenre != INVOKE_PROPERTYPUT)
        {
            ASSERT_EQ(nNoms, cas.noms.size());
            for (UINT i = 0; i < nNoms; ++i)
            {
                EXPECT_EQ(std::u16string(tabNoms[i]), cas.noms[i]);
            }
        }
        // Every returned BSTR is freed, checked or not; otherwise TearDown's BSTR count would
        // differ.
        for (UINT i = 0; i < nNoms; ++i)
        {
            SysFreeString(tabNoms[i]);
        }
    }
    FUNCDESC* pDescription = nullptr;
    EXPECT_EQ(pInfo->GetFuncDesc(19, &pDescription), TYPE_E_ELEMENTNOTFOUND);
    char16_t szMembre[] = u"additionne";
    char16_t szParametre[] = u"B";
    LPWSTR tabNoms[] = {szMembre, szParametre};
    DISPID tabIdentifiants[2] = {};
    // Matching ignores case: "additionne" finds the member and "B" finds its second parameter,
    // whose id is its position, 1.
    EXPECT_EQ(pInfo->GetIDsOfNames(tabNoms, 2, tabIdentifiants), S_OK);
    EXPECT_EQ(tabIdentifiants[0], DISPID_ADDITIONNE);
    EXPECT_EQ(tabIdentifiants[1], 1);
    pInfo->Release();

    // The class: the default interface, then the default source of its events.
    IProvideClassInfo* pClasse = nullptr;
    ASSERT_EQ(pServeur->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&pClasse)),
              S_OK);
    ASSERT_EQ(pClasse->GetClassInfo(&pInfo), S_OK);
    ASSERT_EQ(pInfo->GetTypeAttr(&pAttributs), S_OK);
    EXPECT_EQ(pAttributs->typekind, TKIND_COCLASS);
    EXPECT_TRUE(pAttributs->guid == CLSID_ServeurEssai);
    // Two implemented types; the one at index 1 must be the default source of events.
    ASSERT_EQ(pAttributs->cImplTypes, 2);
    pInfo->ReleaseTypeAttr(pAttributs);
    int32_t nDrapeaux = 0;
    EXPECT_EQ(pInfo->GetImplTypeFlags(1, &nDrapeaux), S_OK);
    // Masking with 7 keeps the default, source and restricted bits, so the restricted bit must be
    // clear.
    EXPECT_EQ(nDrapeaux & 7, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    HREFTYPE hType = 0;
    ASSERT_EQ(pInfo->GetRefTypeOfImplType(1, &hType), S_OK);
    ITypeInfo* pEvenements = nullptr;
    ASSERT_EQ(pInfo->GetRefTypeInfo(hType, &pEvenements), S_OK);
    ASSERT_EQ(pEvenements->GetTypeAttr(&pAttributs), S_OK);
    EXPECT_TRUE(pAttributs->guid == DIID_EvenementsServeurEssai);
    EXPECT_EQ(pAttributs->cFuncs, 2);
    pEvenements->ReleaseTypeAttr(pAttributs);
    BSTR bstrNom = nullptr;
    UINT nNoms = 0;
    ASSERT_EQ(pEvenements->GetNames(DISPID_TAC, &bstrNom, 1, &nNoms), S_OK);
    EXPECT_EQ(std::u16string(bstrNom), u"Tac");
    SysFreeString(bstrNom);
    // Index 2 is past the two implemented types.
    EXPECT_EQ(pInfo->GetRefTypeOfImplType(2, &hType), TYPE_E_ELEMENTNOTFOUND);
    ITypeLib* pBibliotheque = nullptr;
    ASSERT_EQ(pEvenements->GetContainingTypeLib(&pBibliotheque, nullptr), S_OK);
    // Three type descriptions in the library that holds the event interface.
    EXPECT_EQ(pBibliotheque->GetTypeInfoCount(), 3u);
    pBibliotheque->Release();
    pEvenements->Release();
    pInfo->Release();
    pClasse->Release();

    // Names in the languages the server knows them in.
    struct stNom
    {
        const char16_t* pszNom;
        LCID nLocale;
        HRESULT hr;
    };
    // The same name is accepted under some locale values and refused under others, so the lookup
    // is checked per locale.
    const stNom tabLocales[] = {
        {u"Bonjour", 2048, DISP_E_UNKNOWNNAME},
        {u"Bonjour", 9, DISP_E_UNKNOWNNAME},
        {u"Bonjour", 12, S_OK},
        {u"Bonjour", 1036, S_OK},
        {u"Greeting", 9, S_OK},
        {u"Salutation", 2048, S_OK},
        {u"Salutation", 12, DISP_E_UNKNOWNNAME},
        {u"Additionne", 12, S_OK},
    };
    for (const stNom& cas : tabLocales)
    {
        SCOPED_TRACE(Etroit(cas.pszNom) + " " + std::to_string(cas.nLocale));
        std::u16string sNom = cas.pszNom;
        LPWSTR pszNom = sNom.data();
        DISPID nIdentifiant = 0;
        EXPECT_EQ(pServeur->GetIDsOfNames(IID_NULL, &pszNom, 1, cas.nLocale, &nIdentifiant),
                  cas.hr);
        // A refused name answers DISPID_UNKNOWN; an accepted one answers its member's id.
        EXPECT_EQ(nIdentifiant,
                  cas.hr == S_OK ? (sNom == u"Additionne" ? DISPID_ADDITIONNE : DISPID_SALUTATION)
                                 : DISPID_UNKNOWN);
    }
    pServeur->Release();
}

TEST(TypeLibTest, DescriptionsThatDoNotHoldTogetherAreRefused)
{
    const GUID guid{};
    // A parameter with no name, which a description must refuse.
    const stDescriptionParametre parametreSansNom{nullptr, VT_I4, 0};
    const stDescriptionMembre membre{1, INVOKE_FUNC, u"M", nullptr, 0, nullptr, 0, VT_VOID};
    const stDescriptionMembre membreGenre{1, 3, u"M", nullptr, 0, nullptr, 0, VT_VOID};
    const stDescriptionMembre membreParametre{1, INVOKE_FUNC,       u"M", nullptr,
                                              0, &parametreSansNom, 1,    VT_VOID};
    const stDescriptionMembre tabDouble[] = {membre, membre};
    // Index 5 names no type. Index 0 is the only type in each of these libraries, the class
    // itself.
    const stTypeImplemente horsLimite{5, IMPLTYPEFLAG_FDEFAULT};
    const stTypeImplemente classe{0, IMPLTYPEFLAG_FDEFAULT};
    struct stCas
    {
        std::vector<stDescriptionType> types;
        const char* pszNom;
    };
    const stCas tabCas[] = {
        {{{guid, TKIND_DISPATCH, nullptr, nullptr, 0, nullptr, 0}}, "type without a name"},
        {{{guid, TKIND_ENUM, u"T", nullptr, 0, nullptr, 0}}, "unknown kind"},
        {{{guid, TKIND_DISPATCH, u"T", &membreGenre, 1, nullptr, 0}}, "unknown dispatch kind"},
        {{{guid, TKIND_DISPATCH, u"T", &membreParametre, 1, nullptr, 0}}, "parameter unnamed"},
        {{{guid, TKIND_DISPATCH, u"T", tabDouble, 2, nullptr, 0}}, "one identifier twice"},
        {{{guid, TKIND_DISPATCH, u"T", nullptr, 3, nullptr, 0}}, "members missing"},
        {{{guid, TKIND_COCLASS, u"C", nullptr, 0, &horsLimite, 1}}, "implemented out of range"},
        {{{guid, TKIND_COCLASS, u"C", nullptr, 0, &classe, 1}}, "a class implementing a class"},
    };
    for (const stCas& cas : tabCas)
    {
        SCOPED_TRACE(cas.pszNom);
        const stDescriptionTypeLib description{guid, u"L", cas.types.data(),
                                               static_cast<UINT>(cas.types.size())};
        // Points at itself, so the null check proves a refusal clears the output.
        ITypeLib* p = reinterpret_cast<ITypeLib*>(&p);
        EXPECT_EQ(PlatformCreeTypeLib(&description, 0, &p), E_INVALIDARG);
        EXPECT_EQ(p, nullptr);
    }
}

TEST_F(CComTest, ConnectionPointAdvisedFiredEnumeratedAndUnadvised)
{
    auto* pServeur = Cree<IDispatch>(CLSID_ServeurEssai, IID_IDispatch);
    ASSERT_NE(pServeur, nullptr);
    IConnectionPointContainer* pConteneur = nullptr;
    ASSERT_EQ(pServeur->QueryInterface(IID_IConnectionPointContainer,
                                       reinterpret_cast<void**>(&pConteneur)),
              S_OK);
    IConnectionPoint* pPoint = nullptr;
    // The server offers only its event point, with no property-notify point.
    EXPECT_EQ(pConteneur->FindConnectionPoint(IID_IPropertyNotifySink, &pPoint),
              CONNECT_E_NOCONNECTION);
    ASSERT_EQ(pConteneur->FindConnectionPoint(DIID_EvenementsServeurEssai, &pPoint), S_OK);
    CPuits puits(DIID_EvenementsServeurEssai);
    CPuits etranger(DIID_ServeurEssai);
    DWORD nCookie = 0;
    // The point asks the sink for the events interface; this sink answers only for the server's
    // own dispinterface, so the connection is refused.
    EXPECT_EQ(pPoint->Advise(static_cast<IPropertyNotifySink*>(&etranger), &nCookie),
              CONNECT_E_CANNOTCONNECT);
    ASSERT_EQ(pPoint->Advise(static_cast<IDispatch*>(&puits), &nCookie), S_OK);
    EXPECT_NE(nCookie, 0u);
    // Two references: the test's own and the one the point keeps.
    EXPECT_EQ(puits.nReferences, 2u);

    VARIANT texte;
    VariantInit(&texte);
    texte.vt = VT_BSTR;
    texte.bstrVal = SysAllocString(u"tac");
    VARIANT resultat;
    // Fires the event named by the first argument with the rest as its arguments. The result is
    // the number of sinks reached: 1 here and 0 after Unadvise.
    ASSERT_EQ(Appelle(pServeur, DISPID_DECLENCHE, DISPATCH_METHOD, {Entier(DISPID_TIC), Entier(7)},
                      &resultat),
              S_OK);
    EXPECT_EQ(resultat.lVal, 1);
    ASSERT_EQ(Appelle(pServeur, DISPID_DECLENCHE, DISPATCH_METHOD, {Entier(DISPID_TAC), texte},
                      &resultat),
              S_OK);
    EXPECT_EQ(puits.recus, (std::vector<std::string>{"event 1 7", "event 2 tac"}));

    IEnumConnections* pEnum = nullptr;
    ASSERT_EQ(pPoint->EnumConnections(&pEnum), S_OK);
    CONNECTDATA tabConnexions[2] = {};
    ULONG nLus = 0;
    // Asking for 2 when only 1 exists answers S_FALSE with the 1 found; the returned sink carries
    // a reference that must be released.
    EXPECT_EQ(pEnum->Next(2, tabConnexions, &nLus), S_FALSE);
    ASSERT_EQ(nLus, 1u);
    EXPECT_EQ(tabConnexions[0].dwCookie, nCookie);
    EXPECT_EQ(tabConnexions[0].pUnk, static_cast<IDispatch*>(&puits));
    tabConnexions[0].pUnk->Release();
    pEnum->Release();
    IEnumConnectionPoints* pPoints = nullptr;
    ASSERT_EQ(pConteneur->EnumConnectionPoints(&pPoints), S_OK);
    IConnectionPoint* tabPoints[2] = {};
    EXPECT_EQ(pPoints->Next(2, tabPoints, &nLus), S_FALSE);
    EXPECT_EQ(nLus, 1u);
    EXPECT_EQ(tabPoints[0], pPoint);
    tabPoints[0]->Release();
    pPoints->Release();

    EXPECT_EQ(pPoint->Unadvise(nCookie), S_OK);
    // A cookie works once; after Unadvise it is unknown.
    EXPECT_EQ(pPoint->Unadvise(nCookie), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(puits.nReferences, 1u);
    ASSERT_EQ(Appelle(pServeur, DISPID_DECLENCHE, DISPATCH_METHOD, {Entier(DISPID_TIC), Entier(8)},
                      &resultat),
              S_OK);
    // No sink is left, so nothing new is recorded.
    EXPECT_EQ(resultat.lVal, 0);
    EXPECT_EQ(puits.recus.size(), 2u);
    // Appelle copied only the struct, so the BSTR is still owned here and freed once.
    VariantClear(&texte);
    pPoint->Release();
    pConteneur->Release();
    // A sink still connected when the server goes is released with it.
    ASSERT_EQ(pServeur->QueryInterface(IID_IConnectionPointContainer,
                                       reinterpret_cast<void**>(&pConteneur)),
              S_OK);
    ASSERT_EQ(pConteneur->FindConnectionPoint(DIID_EvenementsServeurEssai, &pPoint), S_OK);
    ASSERT_EQ(pPoint->Advise(static_cast<IDispatch*>(&puits), &nCookie), S_OK);
    pPoint->Release();
    pConteneur->Release();
    // The server goes with the sink still advised, and the sink's count returns to 1, so the point
    // released it.
    EXPECT_EQ(pServeur->Release(), 0u);
    EXPECT_EQ(puits.nReferences, 1u);
}

TEST_F(CComTest, ServerMembersByDispatchKind)
{
    auto* pServeur = Cree<IDispatch>(CLSID_ServeurEssai, IID_IDispatch);
    ASSERT_NE(pServeur, nullptr);
    struct stCas
    {
        DISPID nIdentifiant;
        WORD nDrapeaux;
        std::vector<VARIANT> arguments;
        HRESULT hr;
        LONG nResultat;
        const char* pszNom;
    };
    VARIANT omis;
    VariantInit(&omis);
    // VT_ERROR with DISP_E_PARAMNOTFOUND marks an omitted optional argument; Additionne then adds
    // only 2.
    omis.vt = VT_ERROR;
    omis.scode = DISP_E_PARAMNOTFOUND;
    // The cases run in order and share the server's state. "assignment alone" stores 4, which
    // "value assigned before" reads back. 0x7FFFFFFF + 1 does not fit VT_I4, so it is refused.
    const stCas tabCas[] = {
        {DISPID_ADDITIONNE, DISPATCH_METHOD, {Entier(2), Entier(3)}, S_OK, 5, "method"},
        {DISPID_ADDITIONNE,
         DISPATCH_METHOD | DISPATCH_PROPERTYGET,
         {Entier(2)},
         S_OK,
         2,
         "method read as a property, one argument"},
        {DISPID_ADDITIONNE, DISPATCH_METHOD, {Entier(2), omis}, S_OK, 2, "argument omitted"},
        {DISPID_ADDITIONNE,
         DISPATCH_METHOD,
         {Entier(0x7FFFFFFF), Entier(1)},
         DISP_E_OVERFLOW,
         0,
         "overflow"},
        {DISPID_ADDITIONNE, DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT, 0, "no argument"},
        {DISPID_SEULEMENT_METHODE,
         DISPATCH_METHOD | DISPATCH_PROPERTYGET,
         {},
         DISP_E_MEMBERNOTFOUND,
         0,
         "method alone refuses a mix"},
        {DISPID_SEULEMENT_METHODE, DISPATCH_METHOD, {}, S_OK, 42, "method alone"},
        {DISPID_SEULEMENT_LECTURE,
         DISPATCH_METHOD | DISPATCH_PROPERTYGET,
         {},
         DISP_E_MEMBERNOTFOUND,
         0,
         "read alone refuses a mix"},
        {DISPID_SEULEMENT_LECTURE, DISPATCH_PROPERTYGET, {}, S_OK, 7, "read alone"},
        {DISPID_SEULEMENT_AFFECTATION,
         DISPATCH_METHOD,
         {Entier(4)},
         DISP_E_MEMBERNOTFOUND,
         0,
         "assignment alone refuses a call"},
        {DISPID_SEULEMENT_AFFECTATION,
         DISPATCH_PROPERTYPUT,
         {Entier(4)},
         S_OK,
         0,
         "assignment alone"},
        {DISPID_VALEUR, DISPATCH_PROPERTYGET, {}, S_OK, 4, "value assigned before"},
        {DISPID_COMPTE, DISPATCH_METHOD, {}, S_OK, 1, "first run"},
        {DISPID_COMPTE, DISPATCH_METHOD, {}, S_OK, 2, "second run"},
        {99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 0, "unknown member"},
    };
    auto pfnExecutions =
        Fonction<PFN_SERVEUR_EXECUTIONS>(gszModuleServeur, "ServeurEssaiExecutions");
    ASSERT_NE(pfnExecutions, nullptr);
    // The execution counter belongs to the module and may have advanced before, so Compte's
    // results are checked against this baseline: the first run answers baseline + 1.
    const LONG nExecutions = pfnExecutions();
    for (const stCas& cas : tabCas)
    {
        SCOPED_TRACE(cas.pszNom);
        VARIANT resultat;
        EXPECT_EQ(Appelle(pServeur, cas.nIdentifiant, cas.nDrapeaux, cas.arguments, &resultat),
                  cas.hr);
        // A zero expected result means there is nothing to convert and check.
        if (cas.hr == S_OK && cas.nResultat != 0)
        {
            VARIANT entier;
            VariantInit(&entier);
            ASSERT_EQ(VariantChangeType(&entier, &resultat, 0, VT_I4), S_OK);
            EXPECT_EQ(entier.lVal - (cas.nIdentifiant == DISPID_COMPTE ? nExecutions : 0),
                      cas.nResultat);
        }
        VariantClear(&resultat);
    }
    // Only the two Compte cases count as executions.
    EXPECT_EQ(pfnExecutions(), nExecutions + 2);

    // A type mismatch names its argument (COM order).
    VARIANT texte;
    VariantInit(&texte);
    texte.vt = VT_BSTR;
    texte.bstrVal = SysAllocString(u"x");
    // Starts at 99 so a written 0 is visible.
    UINT nErreur = 99;
    // "x" is the second argument in call order and the first in COM order, hence 0.
    EXPECT_EQ(Appelle(pServeur, DISPID_ADDITIONNE, DISPATCH_METHOD, {Entier(1), texte}, nullptr,
                      nullptr, &nErreur),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(nErreur, 0u);

    // By-reference arguments are written in place.
    LONG n = 21;
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_BYREF | VT_I4;
    reference.plVal = &n;
    // The server writes through the pointer: 21 becomes 42 in n itself.
    EXPECT_EQ(Appelle(pServeur, DISPID_DOUBLE, DISPATCH_METHOD, {reference}, nullptr), S_OK);
    EXPECT_EQ(n, 42);
    VARIANT_BOOL b = VARIANT_FALSE;
    reference.vt = VT_BYREF | VT_BOOL;
    reference.pboolVal = &b;
    EXPECT_EQ(Appelle(pServeur, DISPID_INVERSE, DISPATCH_METHOD, {reference}, nullptr), S_OK);
    EXPECT_EQ(b, VARIANT_TRUE);
    reference.vt = VT_BYREF | VT_BSTR;
    // The server replaces the string behind the reference with "x*", so texte now owns that new
    // BSTR and clears it below.
    reference.pbstrVal = &texte.bstrVal;
    EXPECT_EQ(Appelle(pServeur, DISPID_MARQUE, DISPATCH_METHOD, {reference}, nullptr), S_OK);
    EXPECT_EQ(std::u16string(texte.bstrVal), u"x*");
    EXPECT_EQ(
        Appelle(pServeur, DISPID_MARQUE, DISPATCH_METHOD, {Entier(1)}, nullptr, nullptr, &nErreur),
        DISP_E_TYPEMISMATCH);
    VariantClear(&texte);

    // Failures with exception information, given at once or through the fill-in function.
    for (DISPID nIdentifiant : {DISPID_ECHOUE, DISPID_ECHOUE_DIFFERE})
    {
        EXCEPINFO exception{};
        EXPECT_EQ(Appelle(pServeur, nIdentifiant, DISPATCH_METHOD, {}, nullptr, &exception),
                  DISP_E_EXCEPTION);
        if (exception.pfnDeferredFillIn != nullptr)
            exception.pfnDeferredFillIn(&exception);
        EXPECT_EQ(exception.scode, E_FAIL);
        ASSERT_NE(exception.bstrDescription, nullptr);
        EXPECT_EQ(std::u16string(exception.bstrDescription), u"Echec demande");
        EXPECT_EQ(std::u16string(exception.bstrSource), u"ServeurEssai");
        EXPECT_EQ(std::u16string(exception.bstrHelpFile), u"essai.hlp");
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrHelpFile);
    }
    pServeur->Release();
}

TEST_F(CComTest, ServerArraysOfOneToThreeDimensions)
{
    auto* pServeur = Cree<IDispatch>(CLSID_ServeurEssai, IID_IDispatch);
    ASSERT_NE(pServeur, nullptr);
    struct stCas
    {
        LONG nDimensions;
        LONG nBorne;
        double dSomme;
    };
    // Sizes 2, 3, 4; element (i, j, k) = 100 i + 10 j + k.
    const stCas tabCas[] = {{1, 0, 100}, {2, 1, 300 + 2 * 30}, {3, 0, 1200 + 240 + 2 * 3 * 6}};
    for (const stCas& cas : tabCas)
    {
        SCOPED_TRACE(cas.nDimensions);
        VARIANT tableau;
        ASSERT_EQ(Appelle(pServeur, DISPID_FAIT_TABLEAU, DISPATCH_METHOD,
                          {Entier(cas.nDimensions), Entier(cas.nBorne)}, &tableau),
                  S_OK);
        ASSERT_EQ(tableau.vt, VT_ARRAY | VT_I4);
        EXPECT_EQ(SafeArrayGetDim(tableau.parray), static_cast<UINT>(cas.nDimensions));
        LONG nBas = 0;
        LONG nHaut = 0;
        EXPECT_EQ(SafeArrayGetLBound(tableau.parray, 1, &nBas), S_OK);
        EXPECT_EQ(SafeArrayGetUBound(tableau.parray, 1, &nHaut), S_OK);
        EXPECT_EQ(nBas, cas.nBorne);
        // The first dimension has size 2, so its upper bound is its lower bound + 1.
        EXPECT_EQ(nHaut, cas.nBorne + 1);
        // The second element in each dimension, so i = j = k = 1, which gives 100, 110 or 111.
        // Indexes past the array's dimensions are not read.
        const LONG tabIndices[] = {cas.nBorne + 1, cas.nBorne + 1, cas.nBorne + 1};
        void* pElement = nullptr;
        ASSERT_EQ(SafeArrayPtrOfIndex(tableau.parray, tabIndices, &pElement), S_OK);
        EXPECT_EQ(*static_cast<LONG*>(pElement), cas.nDimensions == 1   ? 100
                                                 : cas.nDimensions == 2 ? 110
                                                                        : 111);
        // The same array back, by value and by reference.
        VARIANT resultat;
        ASSERT_EQ(Appelle(pServeur, DISPID_SOMME_TABLEAU, DISPATCH_METHOD, {tableau}, &resultat),
                  S_OK);
        // The sum comes back as a double.
        EXPECT_EQ(resultat.dblVal, cas.dSomme);
        VARIANT reference;
        VariantInit(&reference);
        reference.vt = VT_BYREF | VT_ARRAY | VT_I4;
        // Points at the array that tableau still owns, so VariantClear below is the only
        // destruction.
        reference.pparray = &tableau.parray;
        ASSERT_EQ(
            Appelle(pServeur, DISPID_DIMENSIONS_TABLEAU, DISPATCH_METHOD, {reference}, &resultat),
            S_OK);
        EXPECT_EQ(resultat.lVal, cas.nDimensions);
        VariantClear(&tableau);
    }
    VARIANT resultat;
    // Four dimensions is beyond what FaitTableau makes.
    EXPECT_EQ(
        Appelle(pServeur, DISPID_FAIT_TABLEAU, DISPATCH_METHOD, {Entier(4), Entier(0)}, &resultat),
        E_INVALIDARG);
    pServeur->Release();
}

TEST_F(CComTest, ControlRaisesEventsAndNoticesAndJournalsItsCalls)
{
    // Loaded here so its exports stay valid for the whole test; FreeLibrary at the end balances
    // it.
    HMODULE hModule = LoadLibraryW(gszModuleControle);
    ASSERT_NE(hModule, nullptr);
    auto pfnReinitialise = reinterpret_cast<PFN_CONTROLE_REINITIALISE>(
        GetProcAddress(hModule, "ControleEssaiReinitialise"));
    auto pfnEchec =
        reinterpret_cast<PFN_CONTROLE_ECHEC>(GetProcAddress(hModule, "ControleEssaiEchec"));
    auto pfnEtat = reinterpret_cast<PFN_CONTROLE_ETAT_DIVERS>(
        GetProcAddress(hModule, "ControleEssaiEtatDivers"));
    auto pfnEvenement =
        reinterpret_cast<PFN_CONTROLE_EVENEMENT>(GetProcAddress(hModule, "ControleEssaiEvenement"));
    auto pfnNotification = reinterpret_cast<PFN_CONTROLE_NOTIFICATION>(
        GetProcAddress(hModule, "ControleEssaiNotification"));
    ASSERT_TRUE(pfnReinitialise && pfnEchec && pfnEtat && pfnEvenement && pfnNotification);
    pfnReinitialise();
    // Sets the status bits that GetMiscStatus answers, checked right below.
    pfnEtat(OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTSLIKEBUTTON);

    auto* pControle = Cree<IOleObject>(CLSID_ControleEssai, IID_IOleObject);
    ASSERT_NE(pControle, nullptr);
    DWORD nEtat = 0;
    EXPECT_EQ(pControle->GetMiscStatus(DVASPECT_CONTENT, &nEtat), S_OK);
    EXPECT_EQ(nEtat, static_cast<DWORD>(OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTSLIKEBUTTON));
    SIZEL taille{200, 100};
    EXPECT_EQ(pControle->SetExtent(DVASPECT_CONTENT, &taille), S_OK);

    // Events and notices reach the sinks connected to the control's two points.
    IConnectionPointContainer* pConteneur = nullptr;
    ASSERT_EQ(pControle->QueryInterface(IID_IConnectionPointContainer,
                                        reinterpret_cast<void**>(&pConteneur)),
              S_OK);
    CPuits puits(DIID_EvenementsControleEssai);
    IConnectionPoint* tabPoints[2] = {};
    DWORD tabCookies[2] = {};
    ASSERT_EQ(pConteneur->FindConnectionPoint(DIID_EvenementsControleEssai, &tabPoints[0]), S_OK);
    ASSERT_EQ(pConteneur->FindConnectionPoint(IID_IPropertyNotifySink, &tabPoints[1]), S_OK);
    ASSERT_EQ(tabPoints[0]->Advise(static_cast<IDispatch*>(&puits), &tabCookies[0]), S_OK);
    ASSERT_EQ(tabPoints[1]->Advise(static_cast<IDispatch*>(&puits), &tabCookies[1]), S_OK);
    VARIANT_BOOL bAnnule = VARIANT_FALSE;
    // COM order, last-first: the event receives "abc", then 5, then the bool by reference. The
    // sink sets that bool and answers 99.
    VARIANT tabArgs[3];
    for (VARIANT& v : tabArgs)
    {
        VariantInit(&v);
    }
    tabArgs[2].vt = VT_BSTR;
    tabArgs[2].bstrVal = SysAllocString(u"abc");
    tabArgs[1] = Entier(5);
    tabArgs[0].vt = VT_BYREF | VT_BOOL;
    tabArgs[0].pboolVal = &bAnnule;
    VARIANT resultat;
    VariantInit(&resultat);
    EXPECT_EQ(pfnEvenement(pControle, DISPID_MODIFICATION, 3, tabArgs, &resultat), S_OK);
    EXPECT_EQ(bAnnule, VARIANT_TRUE);
    EXPECT_EQ(resultat.lVal, 99);
    EXPECT_EQ(pfnEvenement(nullptr, DISPID_CLIC, 0, nullptr, nullptr), S_OK);
    // DISPID_CAPTION is -518, as the recorded notice shows.
    EXPECT_EQ(pfnNotification(pControle, DISPID_CAPTION), S_OK);
    EXPECT_EQ(puits.recus,
              (std::vector<std::string>{"event 2 abc 5 -1", "event 1", "changed -518"}));
    VariantClear(&tabArgs[2]);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(tabPoints[i]->Unadvise(tabCookies[i]), S_OK);
        tabPoints[i]->Release();
    }
    pConteneur->Release();
    // With every sink gone, firing reaches nobody and answers S_FALSE.
    EXPECT_EQ(pfnEvenement(pControle, DISPID_CLIC, 0, nullptr, nullptr), S_FALSE);

    // The indexed property, then a drawing into a bitmap.
    IDispatch* pDispatch = nullptr;
    ASSERT_EQ(pControle->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&pDispatch)), S_OK);
    // In call order the index comes first and the value last, and Appelle marks that last
    // argument, 33, as the assigned value.
    EXPECT_EQ(Appelle(pDispatch, DISPID_ELEMENT_CONTROLE, DISPATCH_PROPERTYPUT,
                      {Entier(3), Entier(33)}, nullptr),
              S_OK);
    ASSERT_EQ(
        Appelle(pDispatch, DISPID_ELEMENT_CONTROLE, DISPATCH_PROPERTYGET, {Entier(3)}, &resultat),
        S_OK);
    EXPECT_EQ(resultat.lVal, 33);
    EXPECT_EQ(
        Appelle(pDispatch, DISPID_ELEMENT_CONTROLE, DISPATCH_PROPERTYGET, {Entier(10)}, &resultat),
        DISP_E_BADINDEX);
    EXPECT_EQ(Appelle(pDispatch, DISPID_BORDERSTYLE, DISPATCH_PROPERTYPUT, {Entier(1)}, nullptr),
              S_OK);
    // A 20 by 10 bitmap: pixel 0 is the top-left corner, 20 + 1 is row 1, column 1 inside the
    // border, and 20 * 9 + 19 is the bottom-right corner. Masking with 0xFFFFFF keeps only the
    // colour.
    HDC hContexte = CreateCompatibleDC(nullptr);
    HBITMAP hImage = CreateCompatibleBitmap(hContexte, 20, 10);
    SelectObject(hContexte, hImage);
    const RECT rect{0, 0, 20, 10};
    EXPECT_EQ(OleDraw(pControle, DVASPECT_CONTENT, hContexte, &rect), S_OK);
    const DWORD* pPixels = PlatformPixelsBitmap(hImage);
    ASSERT_NE(pPixels, nullptr);
    EXPECT_EQ(pPixels[0] & 0xFFFFFF, 0u) << "border";
    EXPECT_EQ(pPixels[20 + 1] & 0xFFFFFF, 0xFFFFFFu) << "background";
    EXPECT_EQ(pPixels[20 * 9 + 19] & 0xFFFFFF, 0u) << "border";
    DeleteDC(hContexte);
    DeleteObject(hImage);

    // A call made to fail, then to throw.
    pfnEchec(u"Invoke", DISP_E_EXCEPTION, FALSE);
    EXPECT_EQ(Appelle(pDispatch, DISPID_CAPTION, DISPATCH_PROPERTYGET, {}, &resultat),
              DISP_E_EXCEPTION);
    pfnEchec(u"Invoke", S_OK, FALSE);
    pfnEchec(u"DoVerb", S_OK, TRUE);
    EXPECT_ANY_THROW(pControle->DoVerb(OLEIVERB_HIDE, nullptr, nullptr, 0, nullptr, &rect));
    // One line per control call: the indexed put (flags 4), the two gets (flags 2, including the
    // refused index 10), the border put (-504), the draw, the failed caption get and DoVerb -3.
    // Failed and throwing calls are journaled too, while events and notices fired from outside are
    // not.
    EXPECT_EQ(Journal(), u"GetMiscStatus 1\nSetExtent 200 100\nInvoke 1 4\nInvoke 1 2\n"
                         u"Invoke 1 2\nInvoke -504 4\nDraw 0 0 20 10\nInvoke -518 2\n"
                         u"DoVerb -3\n");
    pfnReinitialise();
    pDispatch->Release();
    EXPECT_EQ(pControle->Release(), 0u);
    FreeLibrary(hModule);
}

// The smallest container side of in-place activation: a client site that is also the in-place
// site, on one parent window; it notes the calls the control makes.
class CSiteEnPlace final : public IOleClientSite, public IOleInPlaceSite
{
public:
    // Both bases count references on one field and never delete, since the site lives on the
    // test's stack. GetWindow hands out the parent window given here.
    explicit CSiteEnPlace(HWND hParent) : m_hParent(hParent) {}

    // IOleWindow is served by the in-place site base, the one that carries GetWindow.
    HRESULT QueryInterface(REFIID iid, void** ppObjet) override
    {
        *ppObjet = nullptr;
        if (iid == IID_IUnknown || iid == IID_IOleClientSite)
            *ppObjet = static_cast<IOleClientSite*>(this);
        else if (iid == IID_IOleInPlaceSite || iid == IID_IOleWindow)
            *ppObjet = static_cast<IOleInPlaceSite*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++nReferences; }
    ULONG Release() override { return --nReferences; }
    HRESULT SaveObject() override { return E_NOTIMPL; }
    HRESULT GetMoniker(DWORD, DWORD, IMoniker** pp) override
    {
        *pp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetContainer(IOleContainer** pp) override
    {
        *pp = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT ShowObject() override { return Note("ShowObject"); }
    HRESULT OnShowWindow(BOOL) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
    HRESULT GetWindow(HWND* ph) override
    {
        *ph = m_hParent;
        return S_OK;
    }
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT CanInPlaceActivate() override { return Note("CanInPlaceActivate"); }
    HRESULT OnInPlaceActivate() override { return Note("OnInPlaceActivate"); }
    HRESULT OnUIActivate() override { return Note("OnUIActivate"); }
    // Offers no frame and no document window, only a position and a clip. The position is 40 wide,
    // like the rect passed to DoVerb, so the width check in the test holds for either.
    HRESULT GetWindowContext(IOleInPlaceFrame** ppCadre, IOleInPlaceUIWindow** ppDocument,
                             RECT* pPosition, RECT* pDecoupe, OLEINPLACEFRAMEINFO*) override
    {
        *ppCadre = nullptr;
        *ppDocument = nullptr;
        *pPosition = RECT{5, 5, 45, 25};
        *pDecoupe = RECT{0, 0, 100, 100};
        return Note("GetWindowContext");
    }
    HRESULT Scroll(SIZEL) override { return S_FALSE; }
    HRESULT OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT OnInPlaceDeactivate() override { return Note("OnInPlaceDeactivate"); }
    HRESULT DiscardUndoState() override { return S_OK; }
    HRESULT DeactivateAndUndo() override { return S_OK; }
    HRESULT OnPosRectChange(const RECT*) override { return S_OK; }

    std::vector<std::string> appels;
    ULONG nReferences = 1;

private:
    // Records the call's name and answers S_OK, so every noted step lets activation go on.
    HRESULT Note(const char* psz)
    {
        appels.emplace_back(psz);
        return S_OK;
    }

    HWND m_hParent;
};

TEST_F(CComTest, ControlActivatesInPlaceInItsOwnWindowAndDrawsItself)
{
    WNDCLASSW classe{};
    classe.lpfnWndProc = DefWindowProcW;
    classe.lpszClassName = u"CadreEssai";
    // The frame uses the default window procedure, since the test only needs a parent.
    ASSERT_NE(RegisterClassW(&classe), 0);
    HWND hCadre = CreateWindowExW(0, u"CadreEssai", u"", WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(hCadre, nullptr);
    CSiteEnPlace site(hCadre);
    auto* pControle = Cree<IOleObject>(CLSID_ControleEssai, IID_IOleObject);
    ASSERT_NE(pControle, nullptr);
    ASSERT_EQ(pControle->SetClientSite(&site), S_OK);
    const RECT rect{10, 20, 50, 40};
    ASSERT_EQ(pControle->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, hCadre, &rect), S_OK);
    // The order the control must call its site in while activating in place.
    EXPECT_EQ(site.appels, (std::vector<std::string>{"CanInPlaceActivate", "OnInPlaceActivate",
                                                     "GetWindowContext", "ShowObject"}));
    IOleInPlaceObject* pEnPlace = nullptr;
    ASSERT_EQ(pControle->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&pEnPlace)),
              S_OK);
    HWND hControle = nullptr;
    ASSERT_EQ(pEnPlace->GetWindow(&hControle), S_OK);
    EXPECT_EQ(GetWindow(hCadre, GW_CHILD), hControle);
    EXPECT_TRUE(IsWindowVisible(hControle));
    RECT position{};
    GetWindowRect(hControle, &position);
    EXPECT_EQ(position.right - position.left, 40);
    const RECT nouvelle{0, 0, 30, 10};
    // Resizes the control's window to 30 by 10, and its client area shows the new size.
    EXPECT_EQ(pEnPlace->SetObjectRects(&nouvelle, &nouvelle), S_OK);
    GetClientRect(hControle, &position);
    EXPECT_EQ(position.right, 30);
    EXPECT_EQ(position.bottom, 10);
    // The control paints its window white when its turn comes.
    MSG message;
    // Painting happens only when the queued messages are dispatched, so the queue is emptied
    // before the pixels are read.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        DispatchMessageW(&message);
    }
    const DWORD* pPixels = PlatformPixelsBitmap(PlatformSurfaceFenetre(hControle));
    ASSERT_NE(pPixels, nullptr);
    EXPECT_EQ(pPixels[0] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(pControle->DoVerb(OLEIVERB_HIDE, nullptr, &site, 0, hCadre, &rect), S_OK);
    EXPECT_FALSE(IsWindowVisible(hControle));
    // Deactivation destroys the control's window, after which the control has no window to give.
    EXPECT_EQ(pEnPlace->InPlaceDeactivate(), S_OK);
    EXPECT_FALSE(IsWindow(hControle));
    EXPECT_EQ(site.appels.back(), "OnInPlaceDeactivate");
    EXPECT_EQ(pEnPlace->GetWindow(&hControle), E_FAIL);
    pEnPlace->Release();
    // Clearing the site drops the control's reference, so the site's count is back to its initial
    // 1.
    EXPECT_EQ(pControle->SetClientSite(nullptr), S_OK);
    EXPECT_EQ(site.nReferences, 1u);
    EXPECT_EQ(pControle->Release(), 0u);
    DestroyWindow(hCadre);
    // Removing the class leaves the name free for other tests that register it.
    UnregisterClassW(u"CadreEssai", nullptr);
}
} // namespace
