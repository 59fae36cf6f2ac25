// The window base class: objects bound to their windows through the creation hook or after
// creation, messages handed to them, the registry kept in step, and the splash's layouts.
#include "launcher/CFenetreBase.h"
#include "launcher/CSplashExe.h"

#include <platform/Window.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Log of the hooks' calls and of the destructor, in order; cleared in SetUp and on each loop pass
// so that one case's events do not reach the next.
std::vector<std::string> gtabEvenements;

// Window object whose bClasseLanceur chooses the class: true gives "QZEXEWnd" and false gives
// "OrvaneObject", as the first test checks.
class CFenetreEssai : public CFenetreBase
{
public:
    explicit CFenetreEssai(bool bLanceur) : m_bLanceur(bLanceur) {}
    ~CFenetreEssai() override { gtabEvenements.push_back("deleted"); }

    int32_t bClasseLanceur() const override { return m_bLanceur ? 1 : 0; }
    void ApresCreation1() override { gtabEvenements.push_back("after 1"); }
    void ApresCreation2() override { gtabEvenements.push_back("after 2"); }
    // Only WM_USER has a handler here; Utilisateur answers wParam + lParam, so WM_USER with 3 and
    // 4 gives 7.
    PFN_GESTIONNAIRE pGestionnaire(UINT nMessage) const override
    {
        return nMessage == WM_USER ? &Utilisateur : nullptr;
    }
    // Sets 99 for every message but claims only WM_USER + 1, for which the sender gets 99.
    bool bPreFiltre(UINT nMessage, WPARAM, LPARAM, LRESULT& nResultat) override
    {
        nResultat = 99;
        return nMessage == WM_USER + 1;
    }

private:
    static LRESULT Utilisateur(CFenetreBase*, WPARAM wParam, LPARAM lParam)
    {
        return static_cast<LRESULT>(wParam) + lParam;
    }
    bool m_bLanceur;
};

class FenetreBaseTest : public ::testing::Test
{
protected:
    // Each test gets a fresh registry and both classes registered; the asserts stop the test if
    // either registration fails.
    void SetUp() override
    {
        gtabEvenements.clear();
        gpRegistreFenetres = new CXTableHachageEntier(ALVEOLES_REGISTRE_FENETRES);
        ASSERT_TRUE(bEnregistreClasseLanceur(nullptr));
        ASSERT_TRUE(bPrepareClasseObjet(nullptr));
    }
    void TearDown() override
    {
        LibereSlotCreation();
        delete gpRegistreFenetres;
        gpRegistreFenetres = nullptr;
    }

    // Looks the handle up in the registry; the tests expect null for a destroyed window or for one
    // made without an object.
    static CFenetreBase* pRegistre(HWND h)
    {
        return reinterpret_cast<CFenetreBase*>(
            gpRegistreFenetres->nValeur(reinterpret_cast<uintptr_t>(h)));
    }
};

TEST_F(FenetreBaseTest, ObjectsAreBoundThroughTheHookOrAfterCreationAndGetTheirMessages)
{
    for (bool bLanceur : {true, false})
    {
        SCOPED_TRACE(bLanceur ? "QZEXEWnd" : "OrvaneObject");
        gtabEvenements.clear();
        auto* pObjet = new CFenetreEssai(bLanceur);
        // With auto release on, the object is deleted when its window closes, so "deleted" is the
        // last event after WM_CLOSE.
        pObjet->FixeAutoLiberation(true);
        EXPECT_EQ(pObjet->nCree(u"t", WS_POPUP, {1, 2, 11, 22}, nullptr, nullptr, nullptr), 0u);
        HWND h = pObjet->hGetFenetre();
        ASSERT_NE(h, nullptr);
        char16_t acClasse[32] = {};
        GetClassNameW(h, acClasse, 32);
        EXPECT_EQ(std::u16string(acClasse), bLanceur ? u"QZEXEWnd" : u"OrvaneObject");
        EXPECT_EQ(pRegistre(h), pObjet);
        EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_WNDPROC)),
                  &CFenetreBase::ProcedureObjet);
        // The hooks after creation are the class of the object's own, second then first.
        const std::vector<std::string> tabApres =
            bLanceur ? std::vector<std::string>{} : std::vector<std::string>{"after 2", "after 1"};
        EXPECT_EQ(gtabEvenements, tabApres);
        // The window answers MESSAGE_OBJET_FENETRE with its object, compared here as the
        // CFenetreBase pointer it hands back.
        EXPECT_EQ(SendMessageW(h, MESSAGE_OBJET_FENETRE, 0, 0),
                  reinterpret_cast<LRESULT>(static_cast<CFenetreBase*>(pObjet)));
        EXPECT_EQ(SendMessageW(h, WM_USER, 3, 4), 7);
        EXPECT_EQ(SendMessageW(h, WM_USER + 1, 0, 0), 99);
        // Closing goes through the default processing; the object goes with its window.
        SendMessageW(h, WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(pRegistre(h), nullptr);
        EXPECT_EQ(gtabEvenements.back(), "deleted");
    }
}

TEST_F(FenetreBaseTest, ReleasingAnObjectDestroysItsWindowAndAWindowWithoutRecordStillWorks)
{
    // No auto release here, so the object goes by reference count; the release that answers 0
    // destroys the window and removes its registry entry.
    auto* pObjet = new CFenetreEssai(true);
    pObjet->nCree(u"", WS_POPUP, {0, 0, 5, 5}, nullptr, nullptr, nullptr);
    HWND h = pObjet->hGetFenetre();
    EXPECT_EQ(pObjet->nAjouteReference(), 1);
    EXPECT_EQ(pObjet->nRequete(), reinterpret_cast<uintptr_t>(static_cast<CFenetreBase*>(pObjet)));
    EXPECT_EQ(pObjet->nLibere(), 2);
    EXPECT_EQ(pObjet->nLibere(), 1);
    EXPECT_EQ(pObjet->nLibere(), 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(pRegistre(h), nullptr);

    // "QZEXEWnd" made by anyone else: the hook has no record and leaves the window to the
    // default procedure.
    HWND hSeule = CreateWindowExW(0, u"QZEXEWnd", u"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(hSeule, nullptr);
    EXPECT_EQ(SendMessageW(hSeule, MESSAGE_OBJET_FENETRE, 0, 0), 0);
    EXPECT_EQ(pRegistre(hSeule), nullptr);
    EXPECT_TRUE(DestroyWindow(hSeule));

    // Registering again: the same procedure is accepted, another is not.
    EXPECT_TRUE(bEnregistreClasseLanceur(nullptr));
    WNDCLASSW Autre{};
    Autre.lpfnWndProc = DefWindowProcW;
    Autre.lpszClassName = u"OrvaneObject";
    // A foreign OrvaneObject class using DefWindowProcW makes bPrepareClasseObjet fail; it is
    // removed again at the end, because the next SetUp asserts that preparing succeeds.
    UnregisterClassW(u"OrvaneObject", nullptr);
    RegisterClassW(&Autre);
    EXPECT_FALSE(bPrepareClasseObjet(nullptr));
    UnregisterClassW(u"OrvaneObject", nullptr);
}

// Screen of 240 x 320. When centred, 101 x 51 gives left (240 - 101) / 2 = 69.5, truncated to 69,
// and top 134.5, truncated to 134; 300 x 400 is larger than the screen and gives -30 and -40;
// centre 0 with full screen 1 gives the whole screen.
TEST(SplashDisposition, CentredFullScreenAndStripLayouts)
{
    const struct
    {
        uint32_t nCentre, nEcran;
        int32_t nLargeur, nHauteur;
        RECT attendu;
    } tabCas[] = {
        // Halves in floating point, truncated.
        {1, 0, 101, 51, {69, 134, 170, 185}},
        {1, 1, 300, 400, {-30, -40, 270, 360}},
        {0, 1, 101, 51, {0, 0, 240, 320}},
        // One frame of 10 x 8, rounded.
        {0, 0, 105, 84, {114, 154, 125, 165}},
        {0, 0, 104, 83, {115, 155, 125, 165}},
    };
    for (const auto& Cas : tabCas)
    {
        stInfoExe Info;
        Info.Ecrit32(INFOEXE_SPLASH_CENTRE, Cas.nCentre);
        Info.Ecrit32(INFOEXE_SPLASH_ECRAN, Cas.nEcran);
        // Made with new and ended with nLibere, never deleted directly.
        auto* pSplash = new CSplashExe(nullptr, nullptr, Info);
        // Strip case: the width is divided by 10 and the height by 8, so 105 x 84 gives 10.5 x
        // 10.5, rounded to 11 x 11 and placed at 114, 154; 104 x 83 gives 10 x 10 at 115, 155.
        const RECT r = pSplash->Disposition(240, 320, Cas.nLargeur, Cas.nHauteur);
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<LONG>{Cas.attendu.left, Cas.attendu.top, Cas.attendu.right,
                                     Cas.attendu.bottom}))
            << Cas.nCentre << Cas.nEcran << " " << Cas.nLargeur;
        pSplash->nLibere();
    }
}
} // namespace
