// Automation objects driven through the host stand-in: the test server created by name, methods,
// properties and indexed properties with language values of every kind, by reference, arrays of
// 1 to 3 dimensions with both options, each failure with its ids and texts, and events to host
// procedures by interface and by name. Every test leaves BSTRs, SAFEARRAYs, host objects and
// server objects as it found them.
#include "EssaiAutomation.h"

#include <host/ProceduresHote.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>

using namespace hote;

namespace
{

// The test's own servers, on the stack: they count their references, have no type information
// and give DISPID 1 to any name unless they say otherwise.
class CDispatchEssai : public IDispatch
{
public:
    ULONG m_nReferences = 1;

    HRESULT QueryInterface(REFIID iid, void** ppObjet) override
    {
        *ppObjet = iid == IID_IUnknown || iid == IID_IDispatch ? this : nullptr;
        if (*ppObjet == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_nReferences; }
    ULONG Release() override { return --m_nReferences; }
    HRESULT GetTypeInfoCount(UINT* pnNombre) override
    {
        *pnNombre = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPWSTR*, UINT, LCID, DISPID* tabIdentifiants) override
    {
        *tabIdentifiants = 1;
        return S_OK;
    }
};

// A server whose one member, "Position", can move to another DISPID, refuse every call or go
// away; its method answers the DISPID it was called with. It counts the lookups it answers.
class CServeurMobile final : public CDispatchEssai
{
public:
    enum eEtat
    {
        PRESENT,
        REFUSE,
        DISPARU
    };
    DISPID m_nIdentifiant = 5;
    eEtat m_nEtat = PRESENT;
    int m_nRecherches = 0;

    HRESULT GetIDsOfNames(REFIID, LPWSTR* tabNoms, UINT, LCID, DISPID* tabIdentifiants) override
    {
        ++m_nRecherches;
        if (m_nEtat == DISPARU || std::u16string(tabNoms[0]) != u"Position")
            return DISP_E_UNKNOWNNAME;
        *tabIdentifiants = m_nIdentifiant;
        return S_OK;
    }
    HRESULT Invoke(DISPID nIdentifiant, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* pResultat,
                   EXCEPINFO*, UINT*) override
    {
        if (m_nEtat != PRESENT || nIdentifiant != m_nIdentifiant)
            return DISP_E_MEMBERNOTFOUND;
        if (pResultat != nullptr)
        {
            pResultat->vt = VT_I4;
            pResultat->lVal = nIdentifiant;
        }
        return S_OK;
    }
};

// A server whose every member raises an exception when it runs; it counts its runs.
class CServeurLeveur final : public CDispatchEssai
{
public:
    int m_nExecutions = 0;

    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO* pException,
                   UINT*) override
    {
        ++m_nExecutions;
        if (pException != nullptr)
        {
            *pException = EXCEPINFO{};
            pException->scode = E_FAIL;
            pException->bstrSource = SysAllocString(u"Leveur");
            pException->bstrDescription = SysAllocString(u"Valeur refus\u00e9e");
        }
        return DISP_E_EXCEPTION;
    }
};

// An object that, given a replacement, is a server whose methods put the replacement in the
// first element of the array of objects they are given by reference.
class CObjetCompte final : public CDispatchEssai
{
public:
    IDispatch* m_pRemplacant = nullptr;

    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* pParametres, VARIANT*, EXCEPINFO*,
                   UINT*) override
    {
        if (m_pRemplacant == nullptr || pParametres->cArgs != 1 ||
            pParametres->rgvarg[0].vt != (VT_BYREF | VT_ARRAY | VT_DISPATCH))
            return DISP_E_TYPEMISMATCH;
        IDispatch** ppElement = nullptr;
        LONG n = 0;
        if (FAILED(SafeArrayPtrOfIndex(*pParametres->rgvarg[0].pparray, &n,
                                       reinterpret_cast<void**>(&ppElement))))
            return E_INVALIDARG;
        if (*ppElement != nullptr)
            (*ppElement)->Release();
        *ppElement = m_pRemplacant;
        m_pRemplacant->AddRef();
        return S_OK;
    }
};

// A server whose indexed property, when assigned, writes a real no 8-byte integer holds into its
// index passed by reference.
class CServeurIndiceEcrit final : public CDispatchEssai
{
public:
    HRESULT Invoke(DISPID, REFIID, LCID, WORD nDrapeaux, DISPPARAMS* pParametres, VARIANT*,
                   EXCEPINFO*, UINT*) override
    {
        if (nDrapeaux != DISPATCH_PROPERTYPUT || pParametres->cArgs != 2 ||
            pParametres->rgvarg[1].vt != (VT_BYREF | VT_R8))
            return DISP_E_TYPEMISMATCH;
        *pParametres->rgvarg[1].pdblVal = 1e30;
        return S_OK;
    }
};

class CAutomationTest : public CEssaiAutomation
{
protected:
    // Slot 16: a method with the values pushed after the result's place; the result as text.
    bool bMethode(void* pObjet, const char16_t* pszMembre, CPileHote& Pile, int32_t nNombre,
                  bool bResultat = true)
    {
        return Slot<int32_t>(pObjet, 16, pszMembre, Pile.pSommet(), nNombre,
                             static_cast<int32_t>(bResultat), &m_Contexte) != 0;
    }
    // Slot 15 then slot 18: the value assigned to Valeur and read back.
    std::string sAllerRetour(void* pObjet, const stValeurHote& Valeur, int32_t nType)
    {
        CPileHote Pile;
        pPose(Pile, Valeur, nType);
        Pile.pEmpile();
        return sAllerRetourPile(pObjet, Pile);
    }
    std::string sAllerRetourPile(void* pObjet, CPileHote& Pile)
    {
        if (Slot<int32_t>(pObjet, 15, u"Valeur", Pile.pSommet(), 0, &m_Contexte) == 0)
            return "put refused";
        CPileHote Lu;
        void* pLu = Lu.pEmpile();
        if (Slot<int32_t>(pObjet, 18, u"Valeur", pLu, 0, static_cast<const int32_t*>(nullptr),
                          &m_Contexte) == 0)
            return "get refused";
        return sValeur(pLu);
    }
    // Slot 12: a stack value into a VARIANT.
    bool bVersVariant(void* pValeur, VARIANT& v)
    {
        VariantInit(&v);
        return Slot<int32_t>(m_pService, 12, pValeur, &v, &m_Contexte) != 0;
    }
    // Slot 13: a VARIANT into a value.
    bool bDepuisVariant(void* pValeur, VARIANT& v)
    {
        return Slot<int32_t>(m_pService, 13, pValeur, &v, &m_Contexte) != 0;
    }
};

TEST_F(CAutomationTest, ObjectsAreCreatedByNameAttachedOrRefused)
{
    char16_t szClasse[CHARS_IN_GUID];
    StringFromGUID2(CLSID_ServeurEssai, szClasse, CHARS_IN_GUID);
    for (const char16_t* pszNom :
         {gszProgIDServeur, gszProgIDServeurCourant, static_cast<const char16_t*>(szClasse)})
    {
        SCOPED_TRACE(PlatformVersUtf8(pszNom));
        void* pObjet = Slot<void*>(m_pService, 7, reinterpret_cast<uintptr_t>(pszNom),
                                   static_cast<IDispatch*>(nullptr));
        ASSERT_NE(pObjet, nullptr);
        EXPECT_EQ(Numeros(pObjet), (std::vector<int32_t>{3, 1, 13}));
        EXPECT_NE(Slot<IDispatch*>(pObjet, 7), nullptr);
        EXPECT_EQ(Slot<int32_t>(pObjet, 6), 0);
    }
    EXPECT_EQ(Slot<void*>(m_pService, 9, u"QZEssai.Inconnu"), nullptr);
    // Small words are flags, never texts; -1 asks for a running object, which never exists.
    for (uintptr_t n : {uintptr_t{0}, uintptr_t{1}, uintptr_t{2}, uintptr_t{7}})
        EXPECT_EQ(Slot<void*>(m_pService, 7, n, static_cast<IDispatch*>(nullptr)), nullptr);
    void* pObjet = pServeur();
    IDispatch* pDispatch = Slot<IDispatch*>(pObjet, 7);
    void* pAttache = Slot<void*>(m_pService, 7, uintptr_t{3}, pDispatch);
    ASSERT_NE(pAttache, nullptr);
    EXPECT_EQ(Slot<IDispatch*>(pAttache, 7), pDispatch);
    EXPECT_EQ(Slot<void*>(m_pService, 7, uintptr_t{3}, reinterpret_cast<IDispatch*>(-1)), nullptr);
    Slot<int32_t>(pAttache, 6);
    Slot<int32_t>(pObjet, 6);
}

TEST_F(CAutomationTest, AMethodWithArgumentsAndAPropertyReadAndWritten)
{
    void* pObjet = pServeur();
    CPileHote Pile;
    void* pResultat = Pile.pEmpile();
    pPose(Pile, E(2), 8);
    pPose(Pile, E(40), 6);
    ASSERT_TRUE(bMethode(pObjet, u"Additionne", Pile, 2)) << PlatformVersUtf8(Erreur().sMessage);
    EXPECT_EQ(sValeur(pResultat), "8:42");

    // An omitted argument (type 0) goes out as DISP_E_PARAMNOTFOUND: the server takes its default.
    CPileHote Omis;
    void* pSomme = Omis.pEmpile();
    pPose(Omis, E(4), 8);
    Omis.pEmpile();
    ASSERT_TRUE(bMethode(pObjet, u"Additionne", Omis, 2));
    EXPECT_EQ(sValeur(pSomme), "8:4");

    EXPECT_EQ(sAllerRetour(pObjet, T(u"abc"), 19), "13:abc");
    // A member answering to one kind only is found by the sequences.
    CPileHote Seule;
    void* pSeule = Seule.pEmpile();
    ASSERT_TRUE(bMethode(pObjet, u"SeulementLecture", Seule, 0));
    EXPECT_EQ(sValeur(pSeule), "8:7");
    CPileHote Affecte;
    pPose(Affecte, E(9), 8);
    Affecte.pEmpile();
    ASSERT_TRUE(
        Slot<int32_t>(pObjet, 15, u"SeulementAffectation", Affecte.pSommet(), 0, &m_Contexte));
    CPileHote Lu;
    void* pLu = Lu.pEmpile();
    ASSERT_TRUE(bMethode(pObjet, u"Valeur", Lu, 0));
    EXPECT_EQ(sValeur(pLu), "8:9");
    // A French-only name resolves in the third locale.
    CPileHote Salut;
    void* pSalut = Salut.pEmpile();
    ASSERT_TRUE(bMethode(pObjet, u"Bonjour", Salut, 0));
    EXPECT_EQ(sValeur(pSalut), "13:Bonjour");
    Slot<int32_t>(pObjet, 6);
}

TEST_F(CAutomationTest, ScalarValuesGoOutAsTheTableSaysAndComeBack)
{
    void* pObjet = pServeur();
    const struct
    {
        const char* pszCas;
        stValeurHote Valeur;
        int32_t nType;
        std::string sRetour; // the value read back from the server's VARIANT property
    } tabCas[] = {
        {"boolean as VT_BOOL", B(true), 1, "1:1"},
        {"unsigned 1 as VT_UI1", E(200), 2, "8:200"},
        {"unsigned 2 as VT_UI2", E(60000), 3, "8:60000"},
        {"unsigned 4 as VT_UI4", E(4000000000), 4, "4:4000000000"},
        {"odd unsigned 8 as VT_R8, its low bit kept", E(5), 5, "c:5"},
        {"signed 1 as VT_I1, sign-extended back", E(-5), 6, "8:-5"},
        {"signed 2 as VT_I2", E(-300), 7, "8:-300"},
        {"signed 4 as VT_I4", E(-70000), 8, "8:-70000"},
        {"type 14 as VT_I4", E(14), 14, "8:14"},
        {"signed 8 as VT_R8", E(-5000000000), 9, "c:-5000000000"},
        {"currency as VT_R8", {stValeurHote::REEL, 0, {}, 1.5}, 10, "c:1.5"},
        {"real 4 widened back", {stValeurHote::REEL, 0, {}, 0.25}, 11, "c:0.25"},
        {"real 8", {stValeurHote::REEL, 0, {}, -2.5}, 12, "c:-2.5"},
        {"empty text as a null BSTR", T(u""), 19, "13:"},
        {"date-time as VT_DATE, a serial back", T(u"19000101120000000"), 26, "c:2.5"},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        EXPECT_EQ(sAllerRetour(pObjet, Cas.Valeur, Cas.nType), Cas.sRetour);
    }
    // 2^63 + 1 stays positive: the nearest real, 2^63.
    CPileHote Pile;
    void* pGrand = Pile.pEmpile();
    const uint64_t nGrand = (uint64_t{1} << 63) + 1;
    PoseBrut(pGrand, 5, &nGrand, 8);
    VARIANT v;
    ASSERT_TRUE(bVersVariant(pGrand, v));
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_EQ(v.dblVal, std::ldexp(1.0, 63));
    // Null goes out as VT_NULL; VT_NULL, VT_EMPTY and a non-zero VT_ERROR come back a null integer.
    void* pNul = Pile.pEmpile();
    int32_t nStatut;
    ASSERT_TRUE(bPoseValeur(pNul, PivotDe(E(3)), 8 | 0x100, nStatut));
    ASSERT_TRUE(bVersVariant(pNul, v));
    EXPECT_EQ(v.vt, VT_NULL);
    for (VARTYPE vt : {VARTYPE{VT_NULL}, VARTYPE{VT_EMPTY}, VARTYPE{VT_ERROR}})
    {
        VariantInit(&v);
        v.vt = vt;
        v.scode = DISP_E_PARAMNOTFOUND;
        void* pValeur = Pile.pEmpile();
        ASSERT_TRUE(bDepuisVariant(pValeur, v));
        EXPECT_EQ(sValeur(pValeur).substr(0, 4), "108:");
    }
    // An omitted argument goes out as VT_ERROR DISP_E_PARAMNOTFOUND.
    ASSERT_TRUE(bVersVariant(Pile.pEmpile(), v));
    EXPECT_EQ(v.vt, VT_ERROR);
    EXPECT_EQ(v.scode, DISP_E_PARAMNOTFOUND);
    // A text that is no scalar of the table (type 18) is refused with the debug text.
    void* pTexte = pPose(Pile, T(u"x"), 18);
    EXPECT_FALSE(bVersVariant(pTexte, v));
    EXPECT_NE(Erreur().sDebug.find(u"COperationAutomation::bStackToVariant()"),
              std::u16string::npos);
    Slot<int32_t>(pObjet, 6);
}

TEST_F(CAutomationTest, VariantsWithoutALanguageFormAreRefused)
{
    CPileHote Pile;
    const struct
    {
        const char* pszCas;
        VARIANT v;
        uint32_t nErreur;
    } tabCas[] = {
        {"VT_ERROR with code 0",
         [] {
             VARIANT v{};
             v.vt = VT_ERROR;
             return v;
         }(),
         130005},
        {"VT_DECIMAL",
         [] {
             VARIANT v{};
             v.vt = VT_DECIMAL;
             return v;
         }(),
         130003},
        {"by reference to nothing",
         [] {
             VARIANT v{};
             v.vt = VT_BYREF | VT_I4;
             return v;
         }(),
         130003},
        {"array of VT_CY",
         [] {
             VARIANT v{};
             v.vt = VT_ARRAY | VT_CY;
             return v;
         }(),
         130003},
    };
    for (auto Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        VideErreurHote(m_pErreur);
        EXPECT_FALSE(bDepuisVariant(Pile.pEmpile(), Cas.v));
        EXPECT_EQ(Erreur().nId, Cas.nErreur);
    }
    // A reference to a reference is refused: it could lead back to itself.
    VARIANT Interieur;
    VariantInit(&Interieur);
    VARIANT Exterieur;
    Exterieur.vt = VT_BYREF | VT_VARIANT;
    Exterieur.pvarVal = &Interieur;
    Interieur.vt = VT_BYREF | VT_VARIANT;
    Interieur.pvarVal = &Exterieur;
    VideErreurHote(m_pErreur);
    EXPECT_FALSE(bDepuisVariant(Pile.pEmpile(), Exterieur));
    EXPECT_EQ(Erreur().nId, 130003u);
    // VT_UNKNOWN gives the pointer's bits as an 8-byte integer on this build.
    VARIANT Inconnu;
    VariantInit(&Inconnu);
    Inconnu.vt = VT_UNKNOWN;
    Inconnu.punkVal = reinterpret_cast<IUnknown*>(uintptr_t{0x12345678});
    void* pValeur = Pile.pEmpile();
    ASSERT_TRUE(bDepuisVariant(pValeur, Inconnu));
    EXPECT_EQ(sValeur(pValeur), "9:305419896");
}

TEST_F(CAutomationTest, VariablesPassedByReferenceComeBackChanged)
{
    void* pObjet = pServeur();
    const struct
    {
        const char* pszCas;
        const char16_t* pszMembre;
        int32_t nGenre;
        uint16_t nType;
        stValeurHote Valeur;
        std::string sApres;
    } tabCas[] = {
        {"integer with its storage", u"Double", 1, 8, E(21), "8:42"},
        {"integer read and written", u"Double", 0, 8, E(21), "8:42"},
        {"real with its storage", u"Double", 10, 12, {stValeurHote::REEL, 0, {}, 1.25}, "c:2.5"},
        {"string through a BSTR cell", u"Marque", 1, 19, T(u"ab"), "13:ab*"},
        {"boolean through a VARIANT_BOOL cell", u"Inverse", 0, 1, B(false), "1:1"},
        {"value record through a VARIANT cell", u"Double", 1, 31, E(8), "8:16"},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        void* pVariable = pCreeReferenceHote(Cas.nGenre, Cas.nType);
        int32_t nStatut;
        ASSERT_TRUE(bPoseValeur(pValeurReferenceHote(pVariable), PivotDe(Cas.Valeur),
                                Cas.nType == 31 ? 8 : Cas.nType, nStatut));
        CPileHote Pile;
        Pile.pEmpile();
        PoseReference(Pile.pEmpile(), pVariable);
        EXPECT_TRUE(bMethode(pObjet, Cas.pszMembre, Pile, 1))
            << PlatformVersUtf8(Erreur().sMessage);
        EXPECT_EQ(sValeur(pValeurReferenceHote(pVariable)), Cas.sApres);
        DetruitReferenceHote(pVariable);
    }
    // Through the service a variable gives its value: the VARIANT outlives the call's cells.
    void* pEntier = pCreeReferenceHote(0, 8);
    int32_t nEntier;
    ASSERT_TRUE(bPoseValeur(pValeurReferenceHote(pEntier), PivotDe(E(6)), 8, nEntier));
    CPileHote Service;
    void* pReference = Service.pEmpile();
    PoseReference(pReference, pEntier);
    VARIANT v;
    ASSERT_TRUE(bVersVariant(pReference, v));
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 6);
    DetruitReferenceHote(pEntier);
    // A variable that refuses writing keeps its value.
    void* pFige = pCreeReferenceHote(0, 8, true);
    int32_t nStatut;
    ASSERT_TRUE(bPoseValeur(pValeurReferenceHote(pFige), PivotDe(E(5)), 8, nStatut));
    CPileHote Pile;
    Pile.pEmpile();
    PoseReference(Pile.pEmpile(), pFige);
    EXPECT_TRUE(bMethode(pObjet, u"Double", Pile, 1));
    EXPECT_EQ(sValeur(pValeurReferenceHote(pFige)), "8:5");
    DetruitReferenceHote(pFige);
    // An object without its storage cannot go by reference.
    void* pObjetRef = pCreeReferenceHote(0, 32);
    CPileHote Refus;
    Refus.pEmpile();
    PoseReference(Refus.pEmpile(), pObjetRef);
    VideErreurHote(m_pErreur);
    EXPECT_FALSE(bMethode(pObjet, u"Double", Refus, 1));
    // 130002 (message 1186) for the argument, then the call's 130001 (message 1189).
    const std::vector<uint32_t> tabIds = Erreur().tabIdsMessages;
    EXPECT_NE(std::find(tabIds.begin(), tabIds.end(), 1186u), tabIds.end());
    EXPECT_EQ(Erreur().nId, 130001u);
    DetruitReferenceHote(pObjetRef);
    Slot<int32_t>(pObjet, 6);
}

TEST_F(CAutomationTest, ByReferenceCellsBeyondTheScratchAreaAreRefusedAndReleased)
{
    void* pObjet = pServeur();
    // Value records take 16-byte cells: 256 of them fill the 4096 bytes of one call exactly, and
    // the server is called (it refuses so many arguments); one more cell does not fit.
    for (int32_t nNombre : {256, 257})
    {
        SCOPED_TRACE(nNombre);
        std::vector<void*> tabVariables;
        CPileHote Pile;
        Pile.pEmpile();
        for (int32_t i = 0; i < nNombre; ++i)
        {
            tabVariables.push_back(pCreeReferenceHote(1, 31));
            int32_t nStatut;
            ASSERT_TRUE(bPoseValeur(pValeurReferenceHote(tabVariables.back()), PivotDe(T(u"t")), 19,
                                    nStatut));
            PoseReference(Pile.pEmpile(), tabVariables.back());
        }
        VideErreurHote(m_pErreur);
        EXPECT_FALSE(bMethode(pObjet, u"Additionne", Pile, nNombre));
        const std::vector<uint32_t> tabIds = Erreur().tabIdsMessages;
        EXPECT_EQ(std::find(tabIds.begin(), tabIds.end(), 1186u) != tabIds.end(), nNombre > 256);
        EXPECT_EQ(std::find(tabIds.begin(), tabIds.end(), 1204u) != tabIds.end(), nNombre == 256);
        for (void* p : tabVariables)
            DetruitReferenceHote(p);
    }
    Slot<int32_t>(pObjet, 6);
}

TEST_F(CAutomationTest, RefusedArgumentsAndLostWriteBacksCarryTheirErrors)
{
    void* pObjet = pServeur();
    // An 8-bit string (type 16) has no VARIANT form, by value or by reference; nothing of it is
    // kept.
    CPileHote Pile;
    VARIANT v;
    VideErreurHote(m_pErreur);
    EXPECT_FALSE(bVersVariant(pPose(Pile, T(u"ansi"), 16), v));
    EXPECT_EQ(Erreur().nId, 130002u);
    void* pAnsi = pCreeReferenceHote(0, 16);
    int32_t nStatut;
    ASSERT_TRUE(bPoseValeur(pValeurReferenceHote(pAnsi), PivotDe(T(u"ansi")), 16, nStatut));
    CPileHote Appel;
    Appel.pEmpile();
    PoseReference(Appel.pEmpile(), pAnsi);
    VideErreurHote(m_pErreur);
    EXPECT_FALSE(bMethode(pObjet, u"Double", Appel, 1));
    const std::vector<uint32_t> tabIds = Erreur().tabIdsMessages;
    EXPECT_NE(std::find(tabIds.begin(), tabIds.end(), 1186u), tabIds.end());
    DetruitReferenceHote(pAnsi);

    // The server doubles 9e18 into a real an 8-byte integer variable cannot take: the call ran, the
    // variable keeps its value and the failure names the member.
    void* pEntier8 = pCreeReferenceHote(1, 9);
    ASSERT_TRUE(
        bPoseValeur(pValeurReferenceHote(pEntier8), PivotDe(E(9000000000000000000)), 9, nStatut));
    CPileHote Retour;
    Retour.pEmpile();
    PoseReference(Retour.pEmpile(), pEntier8);
    VideErreurHote(m_pErreur);
    EXPECT_FALSE(bMethode(pObjet, u"Double", Retour, 1));
    EXPECT_EQ(Erreur().nId, 130001u);
    EXPECT_NE(Erreur().sMessage.find(u"Double"), std::u16string::npos)
        << PlatformVersUtf8(Erreur().sMessage);
    EXPECT_EQ(sValeur(pValeurReferenceHote(pEntier8)), "9:9000000000000000000");

    // The same after a property put, through an index passed by reference: the value was
    // assigned, the index did not come back.
    CServeurIndiceEcrit Indice;
    void* pIndice = Slot<void*>(m_pService, 10, 3u, static_cast<IDispatch*>(&Indice));
    ASSERT_NE(pIndice, nullptr);
    CPileHote Affectation;
    pPose(Affectation, E(1), 8);
    Affectation.pEmpile();
    PoseReference(Affectation.pEmpile(), pEntier8);
    VideErreurHote(m_pErreur);
    EXPECT_FALSE(Slot<int32_t>(pIndice, 15, u"Element", Affectation.pSommet(), 1, &m_Contexte));
    EXPECT_EQ(Erreur().nId, 130001u);
    EXPECT_NE(Erreur().sMessage.find(u"Element"), std::u16string::npos)
        << PlatformVersUtf8(Erreur().sMessage);
    EXPECT_EQ(sValeur(pValeurReferenceHote(pEntier8)), "9:9000000000000000000");
    Slot<int32_t>(pIndice, 6);
    DetruitReferenceHote(pEntier8);
    Slot<int32_t>(pObjet, 6);
}

TEST_F(CAutomationTest, ValuesAreWrittenIntoTheTargetsOfByReferenceVariants)
{
    CPileHote Pile;
    VARIANT Cible;
    CY Monnaie{0};
    DATE dDate = 0;
    BSTR bstr = SysAllocString(u"ancien");
    VARIANT_BOOL b = 0;
    VARIANT Tenu;
    VariantInit(&Tenu);
    const struct
    {
        const char* pszCas;
        VARTYPE vt;
        void* pCible;
        stValeurHote Valeur;
        int32_t nType;
    } tabCas[] = {
        {"currency from an integer", VT_CY, &Monnaie, E(3), 8},
        {"date from a date-time", VT_DATE, &dDate, T(u"19000101120000000"), 26},
        {"BSTR from an integer", VT_BSTR, &bstr, E(42), 8},
        {"boolean", VT_BOOL, &b, B(true), 1},
        {"VARIANT by the scalar rules", VT_VARIANT, &Tenu, T(u"x"), 19},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        VariantInit(&Cible);
        Cible.vt = static_cast<VARTYPE>(VT_BYREF | Cas.vt);
        Cible.byref = Cas.pCible;
        EXPECT_TRUE(Slot<int32_t>(m_pService, 14, pPose(Pile, Cas.Valeur, Cas.nType), VARTYPE{0},
                                  &Cible, &m_Contexte));
    }
    EXPECT_EQ(Monnaie.int64, 30000);
    EXPECT_EQ(dDate, 2.5);
    EXPECT_EQ(std::u16string(bstr), u"42");
    EXPECT_EQ(b, VARIANT_TRUE);
    EXPECT_EQ(Tenu.vt, VT_BSTR);
    SysFreeString(bstr);
    VariantClear(&Tenu);
    // Another type writes nothing and fails with 130002.
    LONG n = 5;
    VariantInit(&Cible);
    Cible.vt = VT_BYREF | VT_I4;
    Cible.plVal = &n;
    VideErreurHote(m_pErreur);
    EXPECT_FALSE(
        Slot<int32_t>(m_pService, 14, pPose(Pile, E(7), 8), VARTYPE{0}, &Cible, &m_Contexte));
    EXPECT_EQ(Erreur().nId, 130002u);
    EXPECT_EQ(n, 5);
}

// The language array's elements as "v v v", the last dimension fastest.
std::string sElements(void* pTableau)
{
    const std::vector<int32_t> tabTailles = TaillesHote(pTableau);
    std::vector<int32_t> tabIndices(tabTailles.size(), 1);
    std::string s;
    for (;;)
    {
        int32_t n = 0;
        std::memcpy(&n, pElementHote(pTableau, tabIndices), 4);
        s += (s.empty() ? "" : " ") + std::to_string(n);
        size_t i = tabIndices.size();
        while (i > 0 && ++tabIndices[i - 1] > tabTailles[i - 1])
            tabIndices[--i] = 1;
        if (i == 0)
            return s;
    }
}

TEST_F(CAutomationTest, SafeArraysOfOneToThreeDimensionsBecomeLanguageArrays)
{
    void* pObjet = pServeur();
    const struct
    {
        int32_t nDimensions;
        int32_t nBorne;
        std::vector<int32_t> tabTailles;
        std::string sDebut; // the first elements
    } tabCas[] = {
        {1, 0, {2}, "0 100"},
        {2, 1, {2, 3}, "0 10"},
        {3, 0, {2, 3, 4}, "0 1 2 3 10 11 12 13"},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.nDimensions);
        CPileHote Pile;
        void* pResultat = Pile.pEmpile();
        pPose(Pile, E(Cas.nDimensions), 8);
        pPose(Pile, E(Cas.nBorne), 8);
        ASSERT_TRUE(bMethode(pObjet, u"FaitTableau", Pile, 2));
        ASSERT_EQ(sValeur(pResultat), "?"); // an array, not a scalar
        void* pTableau = pMotValeur(pResultat);
        EXPECT_EQ(nTypeElementHote(pTableau), 8);
        // Lower bound 0: sizes are the upper bounds + 1; lower bound 1: the upper bounds.
        EXPECT_EQ(TaillesHote(pTableau), Cas.tabTailles);
        EXPECT_EQ(sElements(pTableau).substr(0, Cas.sDebut.size()), Cas.sDebut);
    }
    // A lower bound of 2 is refused.
    CPileHote Pile;
    Pile.pEmpile();
    pPose(Pile, E(1), 8);
    pPose(Pile, E(2), 8);
    VideErreurHote(m_pErreur);
    EXPECT_FALSE(bMethode(pObjet, u"FaitTableau", Pile, 2));
    EXPECT_EQ(Erreur().nId, 130003u);
    EXPECT_NE(Erreur().sDebug.find(u"Tableau avec trop de dimensions : 1"), std::u16string::npos);
    Slot<int32_t>(pObjet, 6);
}

TEST_F(CAutomationTest, LanguageArraysGoOutWithTheBaseSubscriptAndByValueOptions)
{
    void* pObjet = pServeur();
    void* pTableau = pCreeTableauHote(8, {3});
    for (int32_t i = 1; i <= 3; ++i)
        std::memcpy(pElementHote(pTableau, {i}), &i, 4);
    CPileHote Pile;
    void* pValeur = Pile.pEmpile();
    PoseTableau(pValeur, pTableau);
    VARIANT v;
    for (int32_t nBase : {0, 1})
    {
        AppelleFonction(m_Composante, u"AutomationParameter", {E(1), E(nBase)});
        ASSERT_TRUE(bVersVariant(pValeur, v));
        EXPECT_EQ(v.vt, VT_ARRAY | VT_I4);
        LONG nBas = -1;
        LONG nHaut = -1;
        SafeArrayGetLBound(v.parray, 1, &nBas);
        SafeArrayGetUBound(v.parray, 1, &nHaut);
        EXPECT_EQ(nBas, nBase);
        EXPECT_EQ(nHaut, nBase + 2);
        VariantClear(&v);
    }
    // The last subscript must fit 32 bits: a base of 2^31 - 3 takes 3 elements, 2^31 - 2 does not.
    for (int32_t nBase : {INT32_MAX - 2, INT32_MAX - 1})
    {
        SCOPED_TRACE(nBase);
        AppelleFonction(m_Composante, u"AutomationParameter", {E(1), E(nBase)});
        VideErreurHote(m_pErreur);
        const bool bOk = bVersVariant(pValeur, v);
        EXPECT_EQ(bOk, nBase == INT32_MAX - 2);
        EXPECT_EQ(Erreur().nId, bOk ? 0u : 130002u);
        LONG nHaut = 0;
        SafeArrayGetUBound(v.parray, 1, &nHaut);
        EXPECT_EQ(nHaut, bOk ? INT32_MAX : 0);
        VariantClear(&v);
    }
    AppelleFonction(m_Composante, u"AutomationParameter", {E(1), E(0)});
    // By reference the array goes as VT_BYREF and comes back; by value it does not come back.
    void* pVariable = pCreeReferenceHote(1, TYPE_MOT_TABLEAU);
    PoseTableau(pValeurReferenceHote(pVariable), pTableau);
    for (bool bParValeur : {false, true})
    {
        SCOPED_TRACE(bParValeur);
        AppelleFonction(m_Composante, u"AutomationParameter", {E(2), B(bParValeur)});
        void* pAvant = pMotValeur(pValeurReferenceHote(pVariable));
        CPileHote Appel;
        void* pSomme = Appel.pEmpile();
        PoseReference(Appel.pEmpile(), pVariable);
        ASSERT_TRUE(bMethode(pObjet, u"SommeTableau", Appel, 1));
        EXPECT_EQ(sValeur(pSomme), "c:6");
        void* pApres = pMotValeur(pValeurReferenceHote(pVariable));
        EXPECT_EQ(pApres == pAvant, bParValeur);
        EXPECT_EQ(sElements(pApres), "1 2 3");
    }
    DetruitReferenceHote(pVariable);
    // An empty dimension gives the array type with no SAFEARRAY; a null array a null reference.
    void* pVide = pCreeTableauHote(12, {2, 0});
    PoseTableau(pValeur, pVide);
    LibereCompteHote(pVide);
    ASSERT_TRUE(bVersVariant(pValeur, v));
    EXPECT_EQ(v.vt, VT_ARRAY | VT_R8);
    EXPECT_EQ(v.parray, nullptr);
    PoseTableau(pValeur, nullptr);
    ASSERT_TRUE(bVersVariant(pValeur, v));
    EXPECT_EQ(v.vt, VT_BYREF | VT_ARRAY);
    LibereCompteHote(pTableau);
    Slot<int32_t>(pObjet, 6);
}

TEST_F(CAutomationTest, AnObjectOverwrittenInAnArrayElementIsReleased)
{
    CObjetCompte Ancien;
    CObjetCompte Nouveau;
    CObjetCompte Serveur;
    Serveur.m_pRemplacant = &Nouveau;
    void* pServeur = Slot<void*>(m_pService, 10, 3u, static_cast<IDispatch*>(&Serveur));
    ASSERT_NE(pServeur, nullptr);
    // A variable holding an array of one object, passed by reference; the server puts another
    // object in its place.
    void* pTableau = pCreeTableauHote(32, {1});
    void* pObjet = pCreeObjetHote(&Ancien, 3);
    std::memcpy(pElementHote(pTableau, {1}), &pObjet, sizeof(pObjet));
    void* pVariable = pCreeReferenceHote(1, TYPE_MOT_TABLEAU);
    PoseTableau(pValeurReferenceHote(pVariable), pTableau);
    LibereCompteHote(pTableau);
    const int nComptes = nComptesVivants();
    EXPECT_EQ(Ancien.m_nReferences, 2u);
    CPileHote Pile;
    PoseReference(Pile.pEmpile(), pVariable);
    ASSERT_TRUE(bMethode(pServeur, u"Remplace", Pile, 1, false))
        << PlatformVersUtf8(Erreur().sMessage);
    void* pApres = pMotValeur(pValeurReferenceHote(pVariable));
    void* pElement = nullptr;
    std::memcpy(&pElement, pElementHote(pApres, {1}), sizeof(pElement));
    EXPECT_EQ(pDispatchObjetHote(pElement), &Nouveau);
    // The old object is let go with the old array; the new one is held once, by its element.
    EXPECT_EQ(Ancien.m_nReferences, 1u);
    EXPECT_EQ(Nouveau.m_nReferences, 2u);
    EXPECT_EQ(nComptesVivants(), nComptes);
    DetruitReferenceHote(pVariable);
    EXPECT_EQ(Nouveau.m_nReferences, 1u);
    Slot<int32_t>(pServeur, 6);
    EXPECT_EQ(Serveur.m_nReferences, 1u);
}

TEST_F(CAutomationTest, ArraysOfValueRecordsCarryEachElementsOwnRow)
{
    void* pTableau = pCreeTableauHote(TYPE_MOT_VALEUR, {4});
    int32_t nStatut;
    ASSERT_TRUE(bPoseValeur(pElementHote(pTableau, {1}), PivotDe(E(7)), 9, nStatut));
    ASSERT_TRUE(bPoseValeur(pElementHote(pTableau, {2}), PivotDe(T(u"z")), 19, nStatut));
    ASSERT_TRUE(bPoseValeur(pElementHote(pTableau, {3}), PivotDe(B(true)), 1, nStatut));
    CPileHote Pile;
    void* pValeur = Pile.pEmpile();
    PoseTableau(pValeur, pTableau);
    LibereCompteHote(pTableau);
    VARIANT v;
    ASSERT_TRUE(bVersVariant(pValeur, v));
    ASSERT_EQ(v.vt, VT_ARRAY | VT_VARIANT);
    const VARTYPE tabAttendus[] = {VT_I8, VT_BSTR, VT_BOOL, VT_ERROR};
    for (LONG i = 0; i < 4; ++i)
    {
        VARIANT* pElement = nullptr;
        ASSERT_EQ(SafeArrayPtrOfIndex(v.parray, &i, reinterpret_cast<void**>(&pElement)), S_OK);
        EXPECT_EQ(pElement->vt, tabAttendus[i]);
    }
    // And back: the elements by table V, records of each VARIANT's row.
    void* pRetour = Pile.pEmpile();
    ASSERT_TRUE(bDepuisVariant(pRetour, v));
    void* pTableauRetour = pMotValeur(pRetour);
    EXPECT_EQ(sValeur(pElementHote(pTableauRetour, {1})), "9:7");
    EXPECT_EQ(sValeur(pElementHote(pTableauRetour, {2})), "13:z");
    EXPECT_EQ(sValeur(pElementHote(pTableauRetour, {3})), "1:1");
    VariantClear(&v);
}

// SAFEARRAYs made and let go by the test, and the VARIANTs that hand them over. Elements are not
// cleared with the arrays, since arrays of VARIANTs share what they hold.
class CTableauxEssai
{
public:
    enum eChemin
    {
        PAR_VALEUR,
        PAR_REFERENCE,
        DANS_UN_ELEMENT, // the VARIANT element of an array of one VARIANT
    };

    ~CTableauxEssai()
    {
        for (SAFEARRAY* p : m_tab)
        {
            size_t nOctets = p->cbElements;
            for (UINT i = 0; i < p->cDims; ++i)
                nOctets *= p->rgsabound[i].cElements;
            if (p->pvData != nullptr)
                std::memset(p->pvData, 0, nOctets);
            SafeArrayDestroy(p);
        }
    }
    SAFEARRAY* pCree(VARTYPE vt, std::initializer_list<SAFEARRAYBOUND> tabBornes)
    {
        SAFEARRAY* p = SafeArrayCreate(vt, static_cast<UINT>(tabBornes.size()), tabBornes.begin());
        EXPECT_NE(p, nullptr);
        if (p != nullptr)
            m_tab.push_back(p);
        return p;
    }
    // A descriptor as another maker lays it out: no type kept in front, only its features, and
    // exactly the bytes of its elements.
    SAFEARRAY* pSansType(uint16_t nTraits, ULONG nTailleElement, ULONG nElements)
    {
        auto& Descripteur = m_tabDescripteurs.emplace_back();
        Descripteur.cDims = 1;
        Descripteur.fFeatures = nTraits;
        Descripteur.cbElements = nTailleElement;
        Descripteur.rgsabound[0] = {nElements, 0};
        Descripteur.pvData = m_tabDonnees.emplace_back(nTailleElement * nElements).data();
        return &Descripteur;
    }
    // nNiveaux arrays of nElements VARIANTs, each element holding the next level's array; the
    // last level holds integers, or with bBoucle the first array again.
    VARIANT Imbriques(int nNiveaux, ULONG nElements, bool bBoucle)
    {
        std::vector<SAFEARRAY*> tabNiveaux;
        for (int i = 0; i < nNiveaux; ++i)
            tabNiveaux.push_back(pCree(VT_VARIANT, {{nElements, 0}}));
        for (int i = 0; i < nNiveaux; ++i)
        {
            for (LONG n = 0; n < static_cast<LONG>(nElements); ++n)
            {
                VARIANT* p = nullptr;
                SafeArrayPtrOfIndex(tabNiveaux[i], &n, reinterpret_cast<void**>(&p));
                if (i + 1 < nNiveaux || bBoucle)
                {
                    p->vt = VT_ARRAY | VT_VARIANT;
                    p->parray = tabNiveaux[(i + 1) % nNiveaux];
                }
                else
                {
                    p->vt = VT_I4;
                    p->lVal = 1000 + n;
                }
            }
        }
        return Variant(VT_VARIANT, tabNiveaux.front(), PAR_VALEUR);
    }
    // The array handed over as an array of vt.
    VARIANT Variant(VARTYPE vt, SAFEARRAY* pTableau, eChemin nChemin)
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = static_cast<VARTYPE>(VT_ARRAY | vt);
        v.parray = pTableau;
        if (nChemin == PAR_REFERENCE)
        {
            v.vt |= VT_BYREF;
            v.pparray = &m_tabCellules.emplace_back(pTableau);
        }
        else if (nChemin == DANS_UN_ELEMENT)
        {
            SAFEARRAY* pExterieur = pCree(VT_VARIANT, {{1, 0}});
            *static_cast<VARIANT*>(pExterieur->pvData) = v;
            return Variant(VT_VARIANT, pExterieur, PAR_VALEUR);
        }
        return v;
    }

private:
    std::vector<SAFEARRAY*> m_tab;
    std::deque<SAFEARRAY> m_tabDescripteurs;
    std::deque<std::vector<uint8_t>> m_tabDonnees;
    std::deque<SAFEARRAY*> m_tabCellules;
};

TEST_F(CAutomationTest, NestedSafeArraysConvertWholeOrFailInBoundedTime)
{
    CPileHote Pile;
    // Eight levels convert whole: the innermost integers are there.
    {
        CTableauxEssai Tableaux;
        VARIANT v = Tableaux.Imbriques(8, 1, false);
        void* pValeur = Pile.pEmpile();
        ASSERT_TRUE(bDepuisVariant(pValeur, v)) << PlatformVersUtf8(Erreur().sDebug);
        for (int i = 0; i < 7; ++i)
            pValeur = pElementHote(pMotValeur(pValeur), {1});
        EXPECT_EQ(sValeur(pElementHote(pMotValeur(pValeur), {1})), "8:1000");
    }
    using C = CTableauxEssai;
    const struct
    {
        const char* pszCas;
        VARIANT (*pfnVariant)(C&);
        const char16_t* pszDebug;
    } tabCas[] = {
        // The innermost data would be lost: the conversion fails rather than cut it.
        {"nine levels", [](C& T) { return T.Imbriques(9, 1, false); }, u"sur plus de 8 niveaux"},
        // Elements holding their own array: each level would convert it again.
        {"an array inside itself", [](C& T) { return T.Imbriques(1, 4, true); },
         u"contenu dans lui-m\u00eame au niveau 1"},
        {"a loop of two arrays", [](C& T) { return T.Imbriques(2, 3, true); },
         u"contenu dans lui-m\u00eame au niveau 1"},
        // An array shared by all elements of the level above: 6 + 6^2 + ... + 6^7 elements.
        {"shared levels", [](C& T) { return T.Imbriques(8, 6, false); },
         u"de plus de 262144 \u00e9l\u00e9ments"},
        // The first level inside an element counts.
        {"one level inside an element one element past the bound",
         [](C& T) {
             return T.Variant(VT_I4, T.pCree(VT_I4, {{262145, 0}}), C::DANS_UN_ELEMENT);
         },
         u"de plus de 262144 \u00e9l\u00e9ments"},
        // Arrays of one type handed over as another: read as they are said to be, their elements
        // would be read past the array's end or followed as pointers.
        {"integers as VARIANTs",
         [](C& T) {
             return T.Variant(VT_VARIANT, T.pCree(VT_I4, {{3, 0}}), C::PAR_VALEUR);
         },
         u"3 de 4 octets lu comme c"},
        {"integers as texts, by reference",
         [](C& T) {
             return T.Variant(VT_BSTR, T.pCree(VT_I4, {{3, 0}}), C::PAR_REFERENCE);
         },
         u"3 de 4 octets lu comme 8"},
        {"8-byte integers as texts of the same size, in an element",
         [](C& T) {
             return T.Variant(VT_BSTR, T.pCree(VT_I8, {{3, 0}}), C::DANS_UN_ELEMENT);
         },
         u"14 de 8 octets lu comme 8"},
        {"texts as 8-byte integers",
         [](C& T) {
             return T.Variant(VT_I8, T.pCree(VT_BSTR, {{3, 0}}), C::PAR_VALEUR);
         },
         u"8 de 8 octets lu comme 14"},
        {"unknown interfaces as objects, by reference",
         [](C& T) {
             return T.Variant(VT_DISPATCH, T.pCree(VT_UNKNOWN, {{3, 0}}), C::PAR_REFERENCE);
         },
         u"d de 8 octets lu comme 9"},
        {"VARIANTs as reals",
         [](C& T) {
             return T.Variant(VT_R8, T.pCree(VT_VARIANT, {{3, 0}}), C::DANS_UN_ELEMENT);
         },
         u"c de 16 octets lu comme 5"},
        {"an array carrying no type, of 2-byte elements, as integers",
         [](C& T) { return T.Variant(VT_I4, T.pSansType(0, 2, 3), C::PAR_VALEUR); },
         u"0 de 2 octets lu comme 3"},
        {"an array of texts by its features alone, as reals",
         [](C& T) { return T.Variant(VT_R8, T.pSansType(FADF_BSTR, 8, 3), C::PAR_REFERENCE); },
         u"8 de 8 octets lu comme 5"},
        // 2^31 elements or more (beside an empty dimension, so that nothing is allocated) have no
        // language size: refused, never an empty element in their place.
        {"2^31 + 1 elements from 0",
         [](C& T) {
             return T.Variant(VT_I4, T.pCree(VT_I4, {{0, 0}, {0x80000001, 0}}), C::PAR_VALEUR);
         },
         u"ou plus en dimension 2"},
        {"2^31 elements from 0, in an element",
         [](C& T) {
             return T.Variant(VT_I4, T.pCree(VT_I4, {{0, 0}, {0x80000000, 0}}), C::DANS_UN_ELEMENT);
         },
         u"ou plus en dimension 2"},
        {"2^31 elements from 1, in an element",
         [](C& T) {
             return T.Variant(VT_I4, T.pCree(VT_I4, {{0, 0}, {0x80000000, 1}}), C::DANS_UN_ELEMENT);
         },
         u"ou plus en dimension 2"},
        {"a lower bound of 2, in an element",
         [](C& T) {
             return T.Variant(VT_I4, T.pCree(VT_I4, {{2, 2}}), C::DANS_UN_ELEMENT);
         },
         u"trop de dimensions : 1"},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        CTableauxEssai Tableaux;
        VARIANT v = Cas.pfnVariant(Tableaux);
        VideErreurHote(m_pErreur);
        void* pValeur = Pile.pEmpile();
        EXPECT_FALSE(bDepuisVariant(pValeur, v));
        EXPECT_EQ(Erreur().nId, 130003u);
        EXPECT_NE(Erreur().sDebug.find(Cas.pszDebug), std::u16string::npos)
            << PlatformVersUtf8(Erreur().sDebug);
    }
    // Numbers of one size read as other numbers of that size are what the VARIANT says.
    CTableauxEssai Tableaux;
    SAFEARRAY* pEntiers = Tableaux.pCree(VT_I4, {{1, 0}});
    *static_cast<LONG*>(pEntiers->pvData) = -1;
    VARIANT v = Tableaux.Variant(VT_UI4, pEntiers, CTableauxEssai::PAR_REFERENCE);
    void* pValeur = Pile.pEmpile();
    ASSERT_TRUE(bDepuisVariant(pValeur, v)) << PlatformVersUtf8(Erreur().sDebug);
    EXPECT_EQ(nTypeElementHote(pMotValeur(pValeur)), 4);
    uint32_t n = 0;
    std::memcpy(&n, pElementHote(pMotValeur(pValeur), {1}), sizeof(n));
    EXPECT_EQ(n, 0xFFFFFFFFu);
}

TEST_F(CAutomationTest, AnArrayOfAnyTypeHandedOverAsAnyOtherIsReadAsItIsOrRefused)
{
    // What arrays are made of, and what a VARIANT may say they hold.
    constexpr VARTYPE tabFaits[] = {VT_I2,      VT_I4,      VT_R4,       VT_R8,    VT_CY,
                                    VT_DATE,    VT_BSTR,    VT_DISPATCH, VT_ERROR, VT_BOOL,
                                    VT_VARIANT, VT_UNKNOWN, VT_I1,       VT_UI1,   VT_UI2,
                                    VT_UI4,     VT_I8,      VT_UI8,      VT_INT,   VT_UINT};
    constexpr VARTYPE tabDits[] = {VT_I2,       VT_I4,   VT_R4,      VT_R8,  VT_DATE, VT_BSTR,
                                   VT_DISPATCH, VT_BOOL, VT_VARIANT, VT_I1,  VT_UI1,  VT_UI2,
                                   VT_UI4,      VT_I8,   VT_UI8,     VT_INT, VT_UINT};
    CPileHote Pile;
    for (VARTYPE vtFait : tabFaits)
    {
        for (VARTYPE vtDit : tabDits)
        {
            for (auto nChemin : {CTableauxEssai::PAR_VALEUR, CTableauxEssai::PAR_REFERENCE,
                                 CTableauxEssai::DANS_UN_ELEMENT})
            {
                SCOPED_TRACE(testing::Message() << vtFait << " as " << vtDit << " by " << nChemin);
                CTableauxEssai Tableaux;
                SAFEARRAY* p = Tableaux.pCree(vtFait, {{2, 0}});
                // Numbers hold bytes that are no pointer; pointers are null, as they may be.
                if (vtFait != VT_BSTR && vtFait != VT_DISPATCH && vtFait != VT_UNKNOWN &&
                    vtFait != VT_VARIANT)
                    std::memset(p->pvData, 0xA5, 2 * p->cbElements);
                VARIANT v = Tableaux.Variant(vtDit, p, nChemin);
                VideErreurHote(m_pErreur);
                const bool bOk = bDepuisVariant(Pile.pEmpile(), v);
                EXPECT_TRUE(bOk || Erreur().nId == 130003u);
                // An array read as what it is always converts.
                EXPECT_TRUE(bOk || vtFait != vtDit) << PlatformVersUtf8(Erreur().sDebug);
            }
        }
    }
}

TEST_F(CAutomationTest, IndexedPropertiesPassTheirIndexesInComOrder)
{
    void* pObjet = pServeur();
    // Additionne read as a property with two indexes: the first index is the first argument.
    const int32_t tabIndices[] = {30, 12};
    CPileHote Lu;
    void* pLu = Lu.pEmpile();
    ASSERT_TRUE(Slot<int32_t>(pObjet, 18, u"Additionne", pLu, 2, tabIndices, &m_Contexte));
    EXPECT_EQ(sValeur(pLu), "8:42");
    // An indexed put that the server refuses is error 130004.
    CPileHote Pile;
    pPose(Pile, E(1), 8);
    for (int i = 0; i < 4; ++i)
        Pile.pEmpile();
    VideErreurHote(m_pErreur);
    EXPECT_FALSE(Slot<int32_t>(pObjet, 17, u"Nom", Pile.pSommet(), 2, tabIndices, &m_Contexte));
    EXPECT_EQ(Erreur().nId, 130004u);
    VideErreurHote(m_pErreur);
    EXPECT_FALSE(Slot<int32_t>(pObjet, 18, u"Inconnu", pLu, 2, tabIndices, &m_Contexte));
    EXPECT_EQ(Erreur().nId, 130004u);
    Slot<int32_t>(pObjet, 6);
}

TEST_F(CAutomationTest, EachFailureLeavesItsMessagesAndTexts)
{
    void* pObjet = pServeur();
    void* pErreurObjet = Slot<void*>(pObjet, 14);
    VARIANT Resultat;
    VARIANT Argument;
    VariantInit(&Argument);
    Argument.vt = VT_I4;

    // A name unknown in every locale.
    EXPECT_FALSE(Slot<int32_t>(pObjet, 9, u"Inconnu", &Resultat, 0u, &Argument));
    EXPECT_EQ(LitObjetErreur(pErreurObjet).sMessage, u"Erreur 80020006, Nom inconnu");
    // A get refused three times: messages 1204, 1205, 1206.
    EXPECT_FALSE(Slot<int32_t>(pObjet, 9, u"SeulementAffectation", &Resultat, 0u, &Argument));
    EXPECT_EQ(IdsMessages(pErreurObjet), (std::vector<uint32_t>{1204, 1205, 1206}));
    EXPECT_EQ(Resultat.vt, VT_EMPTY);
    // A method call refused four times: 1204, 1206, 1205, 1207.
    EXPECT_FALSE(Slot<int32_t>(pObjet, 10, u"Additionne", 0u, &Argument, &Resultat));
    EXPECT_EQ(IdsMessages(pErreurObjet), (std::vector<uint32_t>{1204, 1206, 1205, 1207}));
    // A put refused twice keeps both texts.
    EXPECT_FALSE(Slot<int32_t>(pObjet, 8, u"Nom", &Argument, 1u));
    EXPECT_EQ(LitObjetErreur(pErreurObjet).sMessage,
              u"Erreur 80020003, Le membre demand\u00e9 n'existe pas\r\n"
              u"Erreur 80020003, Le membre demand\u00e9 n'existe pas");
    // A type mismatch on the second argument names its position.
    VARIANT tabArguments[2];
    VariantInit(&tabArguments[0]);
    tabArguments[0].vt = VT_BSTR;
    tabArguments[0].bstrVal = SysAllocString(u"x");
    VariantInit(&tabArguments[1]);
    tabArguments[1].vt = VT_I4;
    EXPECT_FALSE(Slot<int32_t>(pObjet, 9, u"Additionne", &Resultat, 2u, tabArguments));
    const char16_t* pszSource = nullptr;
    const char16_t* pszAide = nullptr;
    int32_t nCode = -1;
    std::u16string sMessage = Slot<const char16_t*>(pObjet, 11, &pszSource, &pszAide, &nCode);
    EXPECT_EQ(sMessage, u"Erreur 80020005, Type incorrect pour le param\u00e8tre 2");
    EXPECT_EQ(Slot<int32_t>(pObjet, 12), static_cast<int32_t>(sMessage.size()));
    VariantClear(&tabArguments[0]);

    // A raising method runs once, with the exception's texts.
    const LONG nAvant = Fonction<PFN_SERVEUR_EXECUTIONS>("ServeurEssaiExecutions")();
    CPileHote Pile;
    Pile.pEmpile();
    ASSERT_TRUE(bMethode(pObjet, u"Compte", Pile, 0));
    EXPECT_EQ(Fonction<PFN_SERVEUR_EXECUTIONS>("ServeurEssaiExecutions")(), nAvant + 1);
    for (const char16_t* pszMembre : {u"Echoue", u"EchoueDiffere"})
    {
        SCOPED_TRACE(PlatformVersUtf8(pszMembre));
        VideErreurHote(m_pErreur);
        CPileHote Echec;
        Echec.pEmpile();
        EXPECT_FALSE(bMethode(pObjet, pszMembre, Echec, 0));
        EXPECT_EQ(IdsMessages(pErreurObjet), (std::vector<uint32_t>{1204}));
        sMessage = Slot<const char16_t*>(pObjet, 11, &pszSource, &pszAide, &nCode);
        EXPECT_EQ(sMessage, u"Erreur 80004005 : Echec demande");
        EXPECT_EQ(std::u16string(pszSource), u"ServeurEssai");
        EXPECT_EQ(std::u16string(pszAide), u"essai.hlp");
        EXPECT_EQ(nCode, 0);
        // The call's error: the object's, then 130001 with the member.
        EXPECT_EQ(Erreur().nId, 130001u);
        EXPECT_NE(Erreur().sMessage.find(u"Echec demande"), std::u16string::npos);
    }
    // An argument that does not convert: 1187 with its position, the debug text, then 130001.
    CPileHote Mauvais;
    Mauvais.pEmpile();
    pPose(Mauvais, E(1), 8);
    pPose(Mauvais, T(u"x"), 18);
    VideErreurHote(m_pErreur);
    EXPECT_FALSE(bMethode(pObjet, u"Additionne", Mauvais, 2));
    EXPECT_EQ(Erreur().nId, 130001u);
    EXPECT_NE(Erreur().sDebug.find(u"__pPrepareParametreAppelAutomation(0)"), std::u16string::npos);
    Slot<int32_t>(pObjet, 6);
}

TEST_F(CAutomationTest, APropertyWriteThatRaisesRunsOnceAndCarriesTheException)
{
    CServeurLeveur Leveur;
    void* pObjet = Slot<void*>(m_pService, 10, 3u, static_cast<IDispatch*>(&Leveur));
    ASSERT_NE(pObjet, nullptr);
    CPileHote Pile;
    pPose(Pile, E(1), 8);
    Pile.pEmpile();
    VideErreurHote(m_pErreur);
    EXPECT_FALSE(Slot<int32_t>(pObjet, 15, u"Valeur", Pile.pSommet(), 0, &m_Contexte));
    // The member ran and raised: it is not written again by reference.
    EXPECT_EQ(Leveur.m_nExecutions, 1);
    EXPECT_EQ(Erreur().nId, 130001u);
    EXPECT_NE(Erreur().sMessage.find(u"Erreur 80004005 : Valeur refus\u00e9e"),
              std::u16string::npos)
        << PlatformVersUtf8(Erreur().sMessage);
    Slot<int32_t>(pObjet, 6);
}

TEST_F(CAutomationTest, EventsRunHostProceduresByInterfaceAndByName)
{
    std::vector<std::u16string> tabRecus;
    DeclareProcedure(u"SurTic", [&tabRecus](const std::vector<stValeurHote>& tab,
                                            std::optional<stValeurHote>&, std::u16string&) {
        tabRecus.push_back(u"Tic " + PlatformDepuisUtf8(std::to_string(tab.at(0).nEntier)));
        return true;
    });
    DeclareProcedure(u"SurTac", [&tabRecus](const std::vector<stValeurHote>& tab,
                                            std::optional<stValeurHote>&, std::u16string&) {
        tabRecus.push_back(u"Tac " + tab.at(0).sTexte);
        return true;
    });
    auto procedure = [](const char16_t* pszNom) {
        uintptr_t h = 0;
        int32_t bTrouve = 0;
        bTrouveProcedure(nullptr, pszNom, 0, &h, nullptr, &bTrouve);
        return reinterpret_cast<void*>(h);
    };
    void* pObjet = pServeur();
    char16_t szInterface[CHARS_IN_GUID];
    StringFromGUID2(DIID_EvenementsServeurEssai, szInterface, CHARS_IN_GUID);
    struct stConnexion
    {
        int32_t nMot0;
        const char16_t* pszTexte;
        int32_t nIdentifiant;
        void* pProcedure;
        void* pErreur;
    };
    stConnexion ParInterface{0, szInterface, DISPID_TIC, procedure(u"SurTic"), m_pErreur};
    ASSERT_TRUE(Slot<int32_t>(pObjet, 19, &ParInterface));
    stConnexion ParNom{0, u"Tac", -1, procedure(u"SurTac"), m_pErreur};
    ASSERT_TRUE(Slot<int32_t>(pObjet, 19, &ParNom));
    EXPECT_EQ(ParNom.nIdentifiant, DISPID_TAC);
    // A second handler of a DISPID changes nothing: the first wins.
    stConnexion Second{0, szInterface, DISPID_TIC, procedure(u"SurTac"), m_pErreur};
    ASSERT_TRUE(Slot<int32_t>(pObjet, 19, &Second));

    for (const auto& [nEvenement, Argument, nType] :
         {std::tuple{DISPID_TIC, E(5), 8}, std::tuple{DISPID_TAC, T(u"ok"), 19}})
    {
        CPileHote Pile;
        void* pAtteints = Pile.pEmpile();
        pPose(Pile, E(nEvenement), 8);
        pPose(Pile, Argument, nType);
        ASSERT_TRUE(bMethode(pObjet, u"Declenche", Pile, 2));
        // One sink for the interface, however many handlers.
        EXPECT_EQ(sValeur(pAtteints), "8:1");
    }
    EXPECT_EQ(tabRecus, (std::vector<std::u16string>{u"Tic 5", u"Tac ok"}));

    const struct
    {
        const char* pszCas;
        stConnexion Connexion;
        uint32_t nErreur;
    } tabEchecs[] = {
        {"interface text invalid", {0, u"{pas un identifiant}", 1, nullptr, m_pErreur}, 130008},
        {"name differing in case", {0, u"tic", -1, nullptr, m_pErreur}, 130006},
        {"interface without a point",
         {0, u"{6A1F3C10-52B4-4D0E-9C21-7E11B0000009}", 1, nullptr, m_pErreur},
         130007},
    };
    for (auto Cas : tabEchecs)
    {
        SCOPED_TRACE(Cas.pszCas);
        VideErreurHote(m_pErreur);
        EXPECT_FALSE(Slot<int32_t>(pObjet, 19, &Cas.Connexion));
        EXPECT_EQ(Erreur().nId, Cas.nErreur);
    }
    Slot<int32_t>(pObjet, 6);
    VideProcedures();
}

TEST_F(CAutomationTest, AHandlerThatLetsTheObjectGoDuringItsEventIsSafe)
{
    void* pObjet = pServeur();
    // A second handle on the same server raises the event the first one listens to.
    void* pAutre = Slot<void*>(m_pService, 10, 3u, Slot<IDispatch*>(pObjet, 7));
    ASSERT_NE(pAutre, nullptr);
    int nAppels = 0;
    DeclareProcedure(u"Lache", [&](const std::vector<stValeurHote>&, std::optional<stValeurHote>&,
                                   std::u16string&) {
        ++nAppels;
        EXPECT_EQ(Slot<int32_t>(pObjet, 6), 0);
        return true;
    });
    uintptr_t h = 0;
    int32_t bTrouve = 0;
    bTrouveProcedure(nullptr, u"Lache", 0, &h, nullptr, &bTrouve);
    struct
    {
        int32_t nMot0;
        const char16_t* pszTexte;
        int32_t nIdentifiant;
        void* pProcedure;
        void* pErreur;
    } Connexion{0, u"Tic", -1, reinterpret_cast<void*>(h), m_pErreur};
    ASSERT_TRUE(Slot<int32_t>(pObjet, 19, &Connexion));
    CPileHote Pile;
    Pile.pEmpile();
    pPose(Pile, E(DISPID_TIC), 8);
    pPose(Pile, E(1), 8);
    ASSERT_TRUE(bMethode(pAutre, u"Declenche", Pile, 2));
    EXPECT_EQ(nAppels, 1);
    Slot<int32_t>(pAutre, 6);
    VideProcedures();
}
TEST_F(CAutomationTest, NamesLookedUpOnceStayWithTheirObjectAndFollowAMovedMember)
{
    CServeurMobile Mobile;
    void* pMobile = Slot<void*>(m_pService, 10, 3u, static_cast<IDispatch*>(&Mobile));
    ASSERT_NE(pMobile, nullptr);
    void* pObjet = pServeur();
    VARIANT Resultat;
    VARIANT Argument;
    VariantInit(&Argument);
    // Slot 10 with no argument: the I4 answered, else the object's last failure text.
    auto appelle = [&](void* p, const char16_t* pszMembre) {
        VariantInit(&Resultat);
        if (Slot<int32_t>(p, 10, pszMembre, 0u, &Argument, &Resultat) != 0 && Resultat.vt == VT_I4)
            return std::to_string(Resultat.lVal);
        return PlatformVersUtf8(Slot<const char16_t*>(p, 11, static_cast<const char16_t**>(nullptr),
                                                      static_cast<const char16_t**>(nullptr),
                                                      static_cast<int32_t*>(nullptr)));
    };
    // Each object resolves names with its own server, however often a name was asked of another.
    CPileHote Pile;
    void* pSomme = Pile.pEmpile();
    pPose(Pile, E(2), 8);
    pPose(Pile, E(40), 8);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(appelle(pMobile, u"Position"), "5");
        ASSERT_TRUE(bMethode(pObjet, u"Additionne", Pile, 2));
        EXPECT_EQ(sValeur(pSomme), "8:42");
        EXPECT_EQ(appelle(pObjet, u"Position"), "Erreur 80020006, Nom inconnu");
        EXPECT_EQ(appelle(pMobile, u"Additionne"), "Erreur 80020006, Nom inconnu");
    }
    // "Position" was looked up once; each other call on the mobile server looked "Additionne" up
    // in the three locales.
    EXPECT_EQ(Mobile.m_nRecherches, 1 + 2 * 3);

    // A kept DISPID the server no longer knows: the name is looked up again, once, and the call
    // ends as it would have without the kept one.
    const struct
    {
        CServeurMobile::eEtat nEtat;
        DISPID nIdentifiant;
        int nRecherches;
        std::string sAttendu;
        std::vector<uint32_t> tabMessages;
    } tabCas[] = {
        {CServeurMobile::PRESENT, 6, 1, "6", {}},
        {CServeurMobile::REFUSE,
         6,
         1,
         "Erreur 80020003, Le membre demand\u00e9 n'existe pas",
         {1204, 1206, 1205, 1207}},
        {CServeurMobile::DISPARU, 6, 3, "Erreur 80020006, Nom inconnu", {}},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.sAttendu);
        Mobile.m_nIdentifiant = 5;
        Mobile.m_nEtat = CServeurMobile::PRESENT;
        ASSERT_EQ(appelle(pMobile, u"Position"), "5");
        Mobile.m_nRecherches = 0;
        Mobile.m_nIdentifiant = Cas.nIdentifiant;
        Mobile.m_nEtat = Cas.nEtat;
        EXPECT_EQ(appelle(pMobile, u"Position"), Cas.sAttendu);
        EXPECT_EQ(Mobile.m_nRecherches, Cas.nRecherches);
        if (!Cas.tabMessages.empty())
        {
            EXPECT_EQ(IdsMessages(Slot<void*>(pMobile, 14)), Cas.tabMessages);
        }
    }
    // Once found again, the moved member is kept under its new DISPID.
    Mobile.m_nEtat = CServeurMobile::PRESENT;
    Mobile.m_nRecherches = 0;
    EXPECT_EQ(appelle(pMobile, u"Position"), "6");
    EXPECT_EQ(appelle(pMobile, u"Position"), "6");
    EXPECT_EQ(Mobile.m_nRecherches, 1);
    Slot<int32_t>(pMobile, 6);
    Slot<int32_t>(pObjet, 6);
}

TEST_F(CAutomationTest, AnAutomationScriptRunThroughTheRunnerEndsCleanly)
{
    // The runner loads the component itself, in a process of its own, over this test's device
    // root where the test server is registered; the script's objects outlive its last line.
    for (const char* pszScript : {QZ_DEMO_DIR "/automation.qzs", "inconnu"})
    {
        SCOPED_TRACE(pszScript);
        std::string sScript = pszScript;
        if (sScript == "inconnu")
        {
            sScript = (m_pRacine->Chemin() / "deux.qzs").string();
            std::FILE* pFichier = std::fopen(sScript.c_str(), "w");
            ASSERT_NE(pFichier, nullptr);
            std::fputs("automation x = \"QZEssai.Inconnu\"\nx.Nom\n", pFichier);
            std::fclose(pFichier);
        }
        const std::string sCommande =
            std::string("'" QZ_BIN_DIR "/qzrun' '" QZ_BIN_DIR "/ZN130OLE.so' '") + sScript +
            "' 2>&1";
        std::FILE* pSortie = popen(sCommande.c_str(), "r");
        ASSERT_NE(pSortie, nullptr);
        std::string sSortie;
        char tab[512];
        for (size_t n; (n = std::fread(tab, 1, sizeof(tab), pSortie)) > 0;)
            sSortie.append(tab, n);
        const int nStatut = pclose(pSortie);
        ASSERT_TRUE(WIFEXITED(nStatut)) << sSortie;
        if (sScript == pszScript)
        {
            EXPECT_EQ(WEXITSTATUS(nStatut), 0) << sSortie;
            EXPECT_NE(sSortie.find("serveur.Additionne(2, 40) = 42"), std::string::npos) << sSortie;
        }
        else
        {
            // The object was never made: its member is an error of the script, told as one.
            EXPECT_EQ(WEXITSTATUS(nStatut), 1) << sSortie;
            EXPECT_NE(sSortie.find("line 2: x.Nom: unknown function or property"),
                      std::string::npos)
                << sSortie;
        }
    }
}
} // namespace
