// The ActiveX/OLE component as the host sees it: its numbers and tables, its service objects and
// their handles, and AutomationParameter.
#include "EssaiOLE.h"

#include <platform/Automation.h>
#include <platform/Window.h>

using namespace hote;

namespace
{
class CComposanteOLETest : public CEssaiOLE
{
};

// Each request number is passed to the component's info entry with a second argument of 0 and must
// give the listed value; request 1 gives 13, the same number nGetNumero reports.
TEST_F(CComposanteOLETest, NumbersAndTablesOfTheComponent)
{
    const PFN_INFO pfnInfo = m_Composante.Entrees().pfnInfo;
    const struct
    {
        int32_t nRequete;
        uintptr_t nAttendu;
    } tabCas[] = {{0, 3}, {1, 13}, {2, 12}, {3, 1}, {13, 0}, {22, 11}, {24, 2}, {25, 0}, {27, 0}};
    for (const auto& Cas : tabCas)
        EXPECT_EQ(pfnInfo(Cas.nRequete, 0), Cas.nAttendu) << Cas.nRequete;
    EXPECT_EQ(m_Composante.nGetNumero(), 13);

    // The window-property atoms live while the host services are bound.
    EXPECT_NE(GlobalFindAtomW(u"QZContainer"), 0);
    EXPECT_NE(GlobalFindAtomW(u"QZOCX"), 0);
    // Unloading the component removes both global atoms, so they last no longer than the host
    // services.
    m_Composante.Decharge();
    EXPECT_EQ(GlobalFindAtomW(u"QZContainer"), 0);
    EXPECT_EQ(GlobalFindAtomW(u"QZOCX"), 0);
    // The component is loaded again because the rest of this test reads its tables and the
    // fixture's TearDown unloads it.
    ASSERT_TRUE(m_Composante.bCharge(sChemin("ZN130OLE.so"))) << m_Composante.sGetErreur();

    // There are 11 rows; only the six listed below are checked by name and signature, while the
    // loop at 127 checks every row.
    ASSERT_EQ(m_Composante.Fonctions().size(), 11u);
    const struct
    {
        size_t nIndex;
        const char16_t* pszFrancais;
        const char16_t* pszAnglais;
        std::vector<std::vector<uint32_t>> tabSignatures; // result, then parameters
    } tabFonctions[] = {
        {0, u"OLECharge", u"OLELoad", {{1, 18, 18}}},
        {3, u"OLECr\u00e9eCopie", u"OLECreateCopy", {{1, 18, 18}, {1, 18, 18, 1}}},
        {6, u"OLEJoue", u"OLEPlay", {{1, 18, 18}, {19, 18}}},
        {8, u"OLEServeur", u"OLEServer", {{19}}},
        {9, u"ObjetActif", u"GetActiveObject", {{32, 18}}},
        {10, u"AutomationParam\u00e8tre", u"AutomationParameter", {{31, 8}, {31, 8, 31}}},
    };
    for (const auto& Attendu : tabFonctions)
    {
        const stFonctionHote& F = m_Composante.Fonctions()[Attendu.nIndex];
        SCOPED_TRACE(PlatformVersUtf8(Attendu.pszAnglais));
        EXPECT_EQ(F.sNomFrancais, Attendu.pszFrancais);
        EXPECT_EQ(F.sNomAnglais, Attendu.pszAnglais);
        // This is an ASSERT and not an EXPECT: the inner loop indexes Attendu.tabSignatures by the
        // row's syntax count and must not read past it.
        ASSERT_EQ(F.tabSyntaxes.size(), Attendu.tabSignatures.size());
        for (size_t k = 0; k < F.tabSyntaxes.size(); ++k)
        {
            // The result type goes first and the parameter types follow, so one syntax compares
            // with one expected vector; for example, OLECreateCopy's second syntax flattens to {1,
            // 18, 18, 1}.
            std::vector<uint32_t> tab = {F.tabSyntaxes[k].nTypeRetour};
            tab.insert(tab.end(), F.tabSyntaxes[k].tabTypes.begin(),
                       F.tabSyntaxes[k].tabTypes.end());
            EXPECT_EQ(tab, Attendu.tabSignatures[k]) << k;
        }
    }
    // Every row: flags, number word, and entry points only in AutomationParameter's.
    for (size_t i = 0; i < m_Composante.Fonctions().size(); ++i)
    {
        const stFonctionHote& F = m_Composante.Fonctions()[i];
        EXPECT_EQ(F.nDrapeaux, 0x28618u) << i;
        // The number word holds the syntax count in bits 24 and up, 13 in bits 16–23 and the row
        // index below; AutomationParameter, at index 10 with two syntaxes, gives 0x020D000A.
        EXPECT_EQ(F.nNumero, (F.tabSyntaxes.size() << 24) | (13u << 16) | i);
        for (const stSyntaxeHote& S : F.tabSyntaxes)
            EXPECT_EQ(S.pfnPointEntree != nullptr, i == 10) << i;
    }

    ASSERT_EQ(m_Composante.Constantes().size(), 2u);
    const stConstanteHote& Base = m_Composante.Constantes()[0];
    const stConstanteHote& ParValeur = m_Composante.Constantes()[1];
    EXPECT_EQ(Base.sNomAnglais, u"apArrayBaseSubscript");
    EXPECT_EQ(ParValeur.sNomFrancais, u"apTableauParValeur");
    EXPECT_EQ(Base.nValeur, 1u);
    EXPECT_EQ(ParValeur.nValeur, 2u);
    // Both constants share the same flags and type word, so only their names and values differ.
    for (const stConstanteHote& C : m_Composante.Constantes())
    {
        EXPECT_EQ(C.nDrapeaux, 0x218u);
        EXPECT_EQ(C.nType, 8u);
    }
}

TEST_F(CComposanteOLETest, ServiceObjectsAndTheirHandlesAnswerTheirNumbers)
{
    // Only ids 110 and 111 give a service object here; 112 gives null.
    EXPECT_EQ(pQueryProxy(112), nullptr);
    void* pServiceActiveX = pQueryProxy(110);
    void* pServiceAutomation = pQueryProxy(111);
    ASSERT_NE(pServiceActiveX, nullptr);
    ASSERT_NE(pServiceAutomation, nullptr);
    // Each query makes a new object rather than returning the one already given, and slot 6 on the
    // next line releases this extra one.
    void* pAutre = pQueryProxy(110);
    EXPECT_NE(pAutre, pServiceActiveX);
    Slot<int32_t>(pAutre, 6);
    EXPECT_EQ(Numeros(pServiceActiveX), (std::vector<int32_t>{1, 1, 13}));
    EXPECT_EQ(Numeros(pServiceAutomation), (std::vector<int32_t>{3, 2, 13}));
    EXPECT_EQ(Slot<int32_t>(pServiceActiveX, 7), 0);

    // An automation handle over an IDispatch of the test's own: made with one reference, slot 13
    // adds one, slot 6 takes one and destroys at 0; the IDispatch is released once, as asked.
    struct CDispatchCompte : IDispatch
    {
        // Release only counts down and never deletes, because the object lives on the test's
        // stack; nReferences starts at 1 to stand for the test's own reference.
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return ++nReferences; }
        ULONG Release() override { return --nReferences; }
        HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
        HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
        HRESULT GetIDsOfNames(REFIID, LPWSTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
        HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                       UINT*) override
        {
            return E_NOTIMPL;
        }
        ULONG nReferences = 1;
    } Dispatch;
    // With a null IDispatch, slot 10 makes no handle.
    EXPECT_EQ(Slot<void*>(pServiceAutomation, 10, 0u, static_cast<IDispatch*>(nullptr)), nullptr);
    void* pObjet = Slot<void*>(pServiceAutomation, 10, 3u, static_cast<IDispatch*>(&Dispatch));
    ASSERT_NE(pObjet, nullptr);
    // Making the handle added one reference to the IDispatch: 1 + 1 = 2.
    EXPECT_EQ(Dispatch.nReferences, 2u);
    EXPECT_EQ(Numeros(pObjet), (std::vector<int32_t>{3, 1, 13}));
    // Slot 7 gives back the very IDispatch the handle wraps.
    EXPECT_EQ(Slot<IDispatch*>(pObjet, 7), &Dispatch);
    EXPECT_EQ(Slot<int32_t>(pObjet, 13), 2);
    // The first slot 6 lowers only the handle's own count, from 2 to 1, and leaves the IDispatch
    // untouched.
    EXPECT_EQ(Slot<int32_t>(pObjet, 6), 1);
    EXPECT_EQ(Dispatch.nReferences, 2u);
    EXPECT_EQ(Slot<int32_t>(pObjet, 6), 0);
    EXPECT_EQ(Dispatch.nReferences, 1u);

    // AjusteReference adds and releases as many as asked; a null interface is ignored.
    EXPECT_EQ(Slot<int32_t>(pServiceAutomation, 8, static_cast<IUnknown*>(&Dispatch), 3), 0);
    // Slot 8 with a count of 3 gives three AddRef calls: 1 + 3 = 4.
    EXPECT_EQ(Dispatch.nReferences, 4u);
    Slot<int32_t>(pServiceAutomation, 8, static_cast<IUnknown*>(&Dispatch), -3);
    // A count of −3 gives three Release calls: 4 − 3 = 1.
    EXPECT_EQ(Dispatch.nReferences, 1u);
    EXPECT_EQ(Slot<int32_t>(pServiceAutomation, 8, static_cast<IUnknown*>(nullptr), 2), 0);
    EXPECT_EQ(Slot<void*>(pServiceAutomation, 11), nullptr);

    // Container and control handles need a window and a control: their numbers are checked
    // where controls are hosted.
    Slot<int32_t>(pServiceActiveX, 6);
    Slot<int32_t>(pServiceAutomation, 6);
}

// The Lit calls pass only the option, and the Fixe calls pass the option and a value.
TEST_F(CComposanteOLETest, AutomationParameterReadsAndSetsTheTwoOptions)
{
    // The options are module-wide: each test loads the module afresh.
    const auto Lit = [this](int64_t nOption) {
        return AppelleFonction(m_Composante, u"AutomationParameter", {E(nOption)});
    };
    const auto Fixe = [this](int64_t nOption, const stValeurHote& Valeur) {
        return AppelleFonction(m_Composante, u"AutomationParameter", {E(nOption), Valeur});
    };
    const struct
    {
        const char* pszCas;
        int64_t nOption;
        bool bFixe;
        stValeurHote Valeur;
        uint16_t nType;        // of the result
        std::u16string sTexte; // the result as text
    } tabCas[] = {
        {"option 1 at first", 1, false, {}, 8, u"0"},
        {"option 1 set to 5", 1, true, E(5), 8, u"0"},
        {"option 1 read", 1, false, {}, 8, u"5"},
        {"option 1 set from a text", 1, true, T(u"12"), 8, u"5"},
        {"option 1 from a text that is no number", 1, true, T(u"douze"), 8, u"0"},
        {"option 1 unchanged", 1, false, {}, 8, u"12"},
        {"option 2 set to true", 2, true, B(true), 1, u"0"},
        {"option 2 read", 2, false, {}, 1, u"1"},
        {"option 3 set", 3, true, E(7), 8, u"0"},
        {"option 3 read", 3, false, {}, 8, u"0"},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        // The cases run in order and each depends on the state left by the earlier ones. Setting
        // answers the previous value, so "set to 5" answers 0 and the text "12" answers 5. A text
        // that is not a number answers 0 and leaves 12 in place. Option 3 keeps nothing, so it
        // reads 0 after being set to 7.
        const stResultatHote R = Cas.bFixe ? Fixe(Cas.nOption, Cas.Valeur) : Lit(Cas.nOption);
        EXPECT_EQ(R.nType, 31);
        // Only the low byte of the value type is compared.
        EXPECT_EQ(R.nTypeValeur & 0xFF, Cas.nType);
        EXPECT_EQ(R.sTexte, Cas.sTexte);
    }
}
} // namespace
