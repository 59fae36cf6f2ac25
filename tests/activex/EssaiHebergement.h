// Helpers of the tests of hosted controls: the test control registered, an application window,
// the ActiveX service, containers and controls made by slot, the control's journal and properties.
#pragma once

#include "EssaiOLE.h"
#include "com/FixturesCom.h"

// SetUp registers the test control, loads its module, empties its journal, creates a visible
// 240x160 window of a registered class and takes service 110. TearDown undoes these in reverse
// order.
class CEssaiHebergement : public CEssaiOLE
{
protected:
    void SetUp() override
    {
        CEssaiOLE::SetUp();
        ASSERT_TRUE(EnregistreControleEssai());
        m_hControleEssai = LoadLibraryW(gszModuleControle);
        ASSERT_NE(m_hControleEssai, nullptr);
        // The journal is emptied so that each test sees only the lines its own calls produce;
        // OublieJournal calls the same export.
        Fonction<PFN_CONTROLE_REINITIALISE>("ControleEssaiReinitialise")();
        WNDCLASSW Classe{};
        Classe.lpfnWndProc = DefWindowProcW;
        Classe.lpszClassName = u"ApplicationEssai";
        ASSERT_NE(RegisterClassW(&Classe), 0);
        m_hFenetre = CreateWindowExW(0, u"ApplicationEssai", u"", WS_VISIBLE, 0, 0, 240, 160,
                                     nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_hFenetre, nullptr);
        m_pService = pQueryProxy(110);
        ASSERT_NE(m_pService, nullptr);
    }
    void TearDown() override
    {
        // The service is released before the window it may refer to is destroyed.
        Slot<int32_t>(m_pService, 6);
        DestroyWindow(m_hFenetre);
        UnregisterClassW(u"ApplicationEssai", nullptr);
        // Every control the component made is gone.
        EXPECT_EQ(Fonction<PFN_CONTROLE_OBJETS>("ControleEssaiObjets")(), 0u);
        // The module is freed only after its live-object count has been read through one of its
        // own exports.
        FreeLibrary(m_hControleEssai);
        CEssaiOLE::TearDown();
    }

    template <typename F> F Fonction(const char* pszNom)
    {
        return reinterpret_cast<F>(GetProcAddress(m_hControleEssai, pszNom));
    }
    std::u16string sJournalControle()
    {
        char16_t sz[8192];
        Fonction<PFN_CONTROLE_JOURNAL>("ControleEssaiJournal")(sz, 8192);
        // The string is built up to the first null the export wrote into the buffer.
        return sz;
    }
    void OublieJournal() { Fonction<PFN_CONTROLE_REINITIALISE>("ControleEssaiReinitialise")(); }
    bool bJournalContient(const std::u16string& sLigne)
    {
        // Adding "\n" in front lets the first line match. The searched line must still end with
        // "\n": for the journal "A\nB\n", the search finds "\nB\n" in "\nA\nB\n".
        return (u"\n" + sJournalControle()).find(u"\n" + sLigne + u"\n") != std::u16string::npos;
    }

    void* pConteneur() { return Slot<void*>(m_pService, 8, m_hFenetre, u"Fiche", u"Classe", 5u); }
    void* pControle(void* pConteneur, const char16_t* pszClasse, const char16_t* pszTitre,
                    DWORD nStyle, HLOCAL hDonnees = nullptr, HWND* phFenetre = nullptr)
    {
        // The handle starts as a non-null value, so that on failure the check at 542 proves the
        // slot wrote null into it.
        HWND hFenetre = reinterpret_cast<HWND>(1);
        // The control is placed at (10, 20) and is 100 wide by 50 high.
        const RECT Rect{10, 20, 110, 70};
        void* p = Slot<void*>(pConteneur, 8, &hFenetre, pszClasse, pszTitre,
                              static_cast<uint32_t>(nStyle), 12u, &Rect, hDonnees);
        if (p == nullptr)
        {
            EXPECT_EQ(hFenetre, nullptr);
        }
        if (phFenetre != nullptr)
            *phFenetre = hFenetre;
        return p;
    }
    // A property of the control, read through its automation handle.
    VARIANT Propriete(void* pControle, DISPID nIdentifiant)
    {
        VARIANT v;
        VariantInit(&v);
        // Slot 9 gives a new automation handle, which is released through slot 6 at 562. The
        // IDispatch taken from it at 557 is only borrowed and is used before that release.
        void* pObjet = Slot<void*>(pControle, 9);
        EXPECT_NE(pObjet, nullptr);
        if (pObjet == nullptr)
            return v;
        IDispatch* pDispatch = Slot<IDispatch*>(pObjet, 7);
        DISPPARAMS Aucun{nullptr, nullptr, 0, 0};
        EXPECT_EQ(pDispatch->Invoke(nIdentifiant, IID_NULL, 0, DISPATCH_PROPERTYGET, &Aucun, &v,
                                    nullptr, nullptr),
                  S_OK);
        Slot<int32_t>(pObjet, 6);
        return v;
    }
    std::u16string sTitre(void* pControle)
    {
        VARIANT v = Propriete(pControle, DISPID_CAPTION);
        // Any type other than VT_BSTR gives "?"; the variant is cleared either way, because this
        // method owns it.
        std::u16string s = v.vt == VT_BSTR ? v.bstrVal : u"?";
        VariantClear(&v);
        return s;
    }

    HMODULE m_hControleEssai = nullptr;
    HWND m_hFenetre = nullptr;
    void* m_pService = nullptr;
};
