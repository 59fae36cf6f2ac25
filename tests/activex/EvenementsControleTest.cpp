// Events of a hosted control: the event table, the event record handed to the host's callback,
// property changes as a registered message, and the notifications the frame window reflects to
// the control's window.
#include "EssaiHebergement.h"

#include <host/AutomationHote.h>
#include <host/ObjetsHote.h>

#include <vector>

using namespace hote;

namespace
{
struct stMessageRecu
{
    HWND hFenetre;
    UINT nMessage;
    WPARAM wParam;
    LPARAM lParam;
};
// The window procedures are plain functions with no context, so the messages they record go to
// globals. SetUp clears this list once the control exists, so the messages sent while creating it
// are not counted.
std::vector<stMessageRecu> gtabMessages;
// This holds the control window's own procedure, saved when ProcedureControle is put in its place;
// TearDown puts it back.
WNDPROC gpfnControle = nullptr;

LRESULT Enregistre(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    gtabMessages.push_back({hFenetre, nMessage, wParam, lParam});
    return 0;
}
LRESULT ProcedureApplication(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    Enregistre(hFenetre, nMessage, wParam, lParam);
    return DefWindowProcW(hFenetre, nMessage, wParam, lParam);
}
LRESULT ProcedureControle(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    Enregistre(hFenetre, nMessage, wParam, lParam);
    // Passing each message on to the saved procedure keeps the control working while its messages
    // are recorded.
    return CallWindowProcW(gpfnControle, hFenetre, nMessage, wParam, lParam);
}

class CEvenementsControleTest : public CEssaiHebergement
{
protected:
    void SetUp() override
    {
        CEssaiHebergement::SetUp();
        // The application's own procedure records what the frame passes on to it.
        SetWindowLongPtrW(m_hFenetre, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(&ProcedureApplication));
        m_pConteneur = pConteneur();
        ASSERT_NE(m_pConteneur, nullptr);
        m_pControle = pControle(m_pConteneur, gszProgIDControle, u"", WS_CHILD | WS_VISIBLE,
                                nullptr, &m_hControle);
        ASSERT_NE(m_pControle, nullptr);
        gpfnControle = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            m_hControle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProcedureControle)));
        // Messages and events are cleared last, so that a test sees only what its own body causes.
        gtabMessages.clear();
        EvenementsRecus().clear();
        // The event answer is reset, so no result is written unless a test sets one, as at 757.
        FixeReponseEvenement(false, 0);
    }
    void TearDown() override
    {
        // The control's procedure is put back before the control is released, so its window is
        // destroyed through its own procedure.
        SetWindowLongPtrW(m_hControle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gpfnControle));
        // The control is released before the container that holds it.
        Slot<int32_t>(m_pControle, 6);
        Slot<int32_t>(m_pConteneur, 6);
        CEssaiHebergement::TearDown();
    }
    HRESULT hrEvenement(DISPID nIdentifiant, UINT nArgs, VARIANT* tabArgs, VARIANT* pResultat)
    {
        // This calls the test control's event export directly, with a null first argument.
        return Fonction<PFN_CONTROLE_EVENEMENT>("ControleEssaiEvenement")(
            nullptr, nIdentifiant, nArgs, tabArgs, pResultat);
    }
    // Messages a window received, by number.
    static std::vector<stMessageRecu> Recus(HWND hFenetre, UINT nMessage)
    {
        std::vector<stMessageRecu> tab;
        // Messages are kept in the order they arrived.
        for (const auto& m : gtabMessages)
        {
            if (m.hFenetre == hFenetre && m.nMessage == nMessage)
                tab.push_back(m);
        }
        return tab;
    }

    void* m_pConteneur = nullptr;
    void* m_pControle = nullptr;
    HWND m_hControle = nullptr;
};

TEST_F(CEvenementsControleTest, TheEventTableNamesTheDefaultSourceInterfacesEvents)
{
    // Slot 15 gives the number of events, and slot 16 fills in the DISPID and name of the event at
    // the given index.
    ASSERT_EQ(Slot<int32_t>(m_pControle, 15), 2);
    const struct
    {
        int32_t nIndex;
        DISPID nIdentifiant;
        std::u16string sNom;
    } tabCas[] = {{0, DISPID_CLIC, u"Clic"}, {1, DISPID_MODIFICATION, u"Modification"}};
    for (const auto& Cas : tabCas)
    {
        // The value −99 is a sentinel, so a value the slot never wrote shows as unchanged.
        DISPID nIdentifiant = -99;
        void* pNom = nullptr;
        Slot<void>(m_pControle, 16, Cas.nIndex, &nIdentifiant, static_cast<void*>(&pNom));
        std::u16string sNom;
        EXPECT_TRUE(bLitChaineVM(&pNom, sNom));
        EXPECT_EQ(nIdentifiant, Cas.nIdentifiant);
        EXPECT_EQ(sNom, Cas.sNom);
        // The name is a virtual-machine string: it is read into sNom first and then freed through
        // the host.
        LibereChaineHote(pNom);
    }
    // An index outside the table writes nothing.
    for (int32_t nIndex : {-1, 2})
    {
        DISPID nIdentifiant = -99;
        void* pNom = nullptr;
        Slot<void>(m_pControle, 16, nIndex, &nIdentifiant, static_cast<void*>(&pNom));
        EXPECT_EQ(nIdentifiant, -99);
        EXPECT_EQ(pNom, nullptr);
    }
}

TEST_F(CEvenementsControleTest, EventsReachTheCallbackAsTheRecord)
{
    // Without a callback events are answered and dropped.
    EXPECT_EQ(hrEvenement(DISPID_CLIC, 0, nullptr, nullptr), S_OK);
    EXPECT_TRUE(EvenementsRecus().empty());

    // Slot 14 sets the callback and a context value, which comes back unchanged as the record's
    // nContexte (77).
    Slot<void>(m_pControle, 14, reinterpret_cast<void*>(&RappelEvenementHote), uintptr_t{77});
    VARIANT_BOOL bAnnule = VARIANT_FALSE;
    VARIANT tabArgs[3];
    for (VARIANT& v : tabArgs)
        VariantInit(&v);
    // The arguments are stored last first. Element 0, the BOOL passed by reference, is the last
    // argument. The texts therefore come back in call order: element 2 gives "texte", element 1
    // gives "5" and element 0 gives "0".
    tabArgs[0].vt = VT_BYREF | VT_BOOL;
    tabArgs[0].pboolVal = &bAnnule;
    tabArgs[1].vt = VT_I4;
    tabArgs[1].lVal = 5;
    tabArgs[2].vt = VT_BSTR;
    tabArgs[2].bstrVal = SysAllocString(u"texte");
    VARIANT Resultat;
    VariantInit(&Resultat);
    // The result is preset to VT_I2, so the change to VT_I4 holding 9 shows that the answer set at
    // 757 was written.
    Resultat.vt = VT_I2;
    FixeReponseEvenement(true, 9);
    EXPECT_EQ(hrEvenement(DISPID_MODIFICATION, 3, tabArgs, &Resultat), S_OK);
    ASSERT_EQ(EvenementsRecus().size(), 1u);
    const stEvenementRecu& Recu = EvenementsRecus()[0];
    EXPECT_EQ(Recu.nContexte, 77u);
    EXPECT_EQ(Recu.nIdentifiant, DISPID_MODIFICATION);
    EXPECT_EQ(Recu.nNombre, 3);
    // The control's own array, element 0 being the last argument.
    EXPECT_EQ(Recu.tabArguments, tabArgs);
    EXPECT_EQ(Recu.tabTextes, (std::vector<std::u16string>{u"texte", u"5", u"0"}));
    EXPECT_TRUE(Recu.bResultat);
    EXPECT_EQ(Resultat.vt, VT_I4);
    EXPECT_EQ(Resultat.lVal, 9);
    // Only element 2 owns data, namely the BSTR allocated at 753.
    VariantClear(&tabArgs[2]);

    // No result wanted: the record's result address is 0.
    EXPECT_EQ(hrEvenement(DISPID_CLIC, 0, nullptr, nullptr), S_OK);
    ASSERT_EQ(EvenementsRecus().size(), 2u);
    EXPECT_FALSE(EvenementsRecus()[1].bResultat);

    // Invoke with an interface other than IID_NULL calls nothing.
    void* pObjet = Slot<void*>(m_pControle, 9);
    ASSERT_NE(pObjet, nullptr);
    // The control's event sink is reached through its connection points, so it can be called
    // directly with a non-null interface id.
    IConnectionPointContainer* pPoints = nullptr;
    ASSERT_EQ(Slot<IDispatch*>(pObjet, 7)->QueryInterface(IID_IConnectionPointContainer,
                                                          reinterpret_cast<void**>(&pPoints)),
              S_OK);
    IUnknown* pPuits = nullptr;
    ASSERT_EQ(PlatformPuitsConnectes(pPoints, DIID_EvenementsControleEssai, &pPuits, 1), 1u);
    DISPPARAMS Aucun{nullptr, nullptr, 0, 0};
    // The call is refused with E_INVALIDARG, and no record is added, which the count of 2 below
    // confirms.
    EXPECT_EQ(static_cast<IDispatch*>(pPuits)->Invoke(DISPID_CLIC, IID_IDispatch, 0,
                                                      DISPATCH_METHOD, &Aucun, nullptr, nullptr,
                                                      nullptr),
              E_INVALIDARG);
    EXPECT_EQ(EvenementsRecus().size(), 2u);
    // The sink, the container and then the handle are each released once, undoing the references
    // taken above.
    pPuits->Release();
    pPoints->Release();
    Slot<int32_t>(pObjet, 6);

    // A null callback stops the delivery.
    Slot<void>(m_pControle, 14, static_cast<void*>(nullptr), uintptr_t{0});
    EXPECT_EQ(hrEvenement(DISPID_CLIC, 0, nullptr, nullptr), S_OK);
    EXPECT_EQ(EvenementsRecus().size(), 2u);
}

TEST_F(CEvenementsControleTest, PropertyChangesArriveAsTheRegisteredMessage)
{
    // Notification −518 sent to the control produces exactly one registered "QZOcxPropertyChanged"
    // message at the control window, with wParam and lParam both 0.
    ASSERT_EQ(Fonction<PFN_CONTROLE_NOTIFICATION>("ControleEssaiNotification")(nullptr, -518),
              S_OK);
    const UINT nMessage = RegisterWindowMessageW(u"QZOcxPropertyChanged");
    const std::vector<stMessageRecu> tab = Recus(m_hControle, nMessage);
    ASSERT_EQ(tab.size(), 1u);
    EXPECT_EQ(tab[0].wParam, 0u);
    EXPECT_EQ(tab[0].lParam, 0);
}

TEST_F(CEvenementsControleTest, NotificationsAboutTheControlAreReflectedToItsWindow)
{
    // A plain child window of the application's own class, which is not a control, shows which
    // messages the frame does not reflect.
    HWND hSimple = CreateWindowExW(0, u"ApplicationEssai", u"", WS_CHILD, 0, 0, 10, 10, m_hFenetre,
                                   nullptr, nullptr, nullptr);
    const WPARAM wCommande = 0x00010005;
    SendMessageW(m_hFenetre, WM_COMMAND, wCommande, reinterpret_cast<LPARAM>(m_hControle));
    SendMessageW(m_hFenetre, WM_COMMAND, wCommande, reinterpret_cast<LPARAM>(hSimple));
    // The notification comes from the control's window, with id 12 and code 7.
    NMHDR Entete{m_hControle, 12, 7};
    SendMessageW(m_hFenetre, WM_NOTIFY, 12, reinterpret_cast<LPARAM>(&Entete));
    DRAWITEMSTRUCT Menu{};
    Menu.CtlType = ODT_MENU;
    Menu.hwndItem = m_hControle;
    SendMessageW(m_hFenetre, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&Menu));
    DRAWITEMSTRUCT Bouton = Menu;
    // The copy differs from Menu only in its control type, which is not ODT_MENU.
    Bouton.CtlType = 4;
    SendMessageW(m_hFenetre, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&Bouton));

    // A reflected message reaches the control window with its number raised by 0x2000, and its
    // wParam and lParam unchanged.
    const std::vector<stMessageRecu> tabCommande = Recus(m_hControle, WM_COMMAND + 0x2000);
    ASSERT_EQ(tabCommande.size(), 1u);
    EXPECT_EQ(tabCommande[0].wParam, wCommande);
    EXPECT_EQ(tabCommande[0].lParam, reinterpret_cast<LPARAM>(m_hControle));
    EXPECT_EQ(Recus(m_hControle, WM_NOTIFY + 0x2000).size(), 1u);
    EXPECT_EQ(Recus(m_hControle, WM_DRAWITEM + 0x2000).size(), 1u);
    // The plain child's command and the menu item stay with the application's procedure.
    const std::vector<stMessageRecu> tabApplication = Recus(m_hFenetre, WM_COMMAND);
    ASSERT_EQ(tabApplication.size(), 1u);
    EXPECT_EQ(tabApplication[0].lParam, reinterpret_cast<LPARAM>(hSimple));
    // The ODT_MENU draw item reaches the application's procedure once and is not reflected.
    EXPECT_EQ(Recus(m_hFenetre, WM_DRAWITEM).size(), 1u);
    // The plain child window is destroyed here, before TearDown destroys its parent.
    DestroyWindow(hSimple);
}
} // namespace
