// The window object: its texts, and the window calls with their defaults and tests.
#include "CObjetFenetre.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A window whose WM_GETFONT answer the test sets.
class CObjetFenetreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSW Classe{};
        Classe.lpfnWndProc = Procedure;
        Classe.lpszClassName = u"ObjetFenetreEssai";
        ASSERT_NE(RegisterClassW(&Classe), 0);
        m_hFenetre = CreateWindowExW(0, u"ObjetFenetreEssai", u"", WS_VISIBLE, 0, 0, 40, 30,
                                     nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_hFenetre, nullptr);
        // The font handle is static, so it is reset for each test and nothing carries over from an
        // earlier one.
        ghPolice = nullptr;
    }
    void TearDown() override
    {
        DestroyWindow(m_hFenetre);
        UnregisterClassW(u"ObjetFenetreEssai", nullptr);
    }

    static LRESULT Procedure(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
    {
        // Only WM_GETFONT is answered here, from ghPolice; every other message goes to the default
        // procedure.
        if (nMessage == WM_GETFONT)
            return reinterpret_cast<LRESULT>(ghPolice);
        return DefWindowProcW(hFenetre, nMessage, wParam, lParam);
    }

    static inline HFONT ghPolice = nullptr;
    HWND m_hFenetre = nullptr;
};

TEST_F(CObjetFenetreTest, TextsAreCutToTheirFieldsAndTheWindowOutlivesTheObject)
{
    const std::u16string sNom(300, u'n');
    const std::u16string sClasse(40, u'c');
    {
        CObjetFenetre Objet(m_hFenetre, sNom.c_str(), sClasse.c_str(), 77);
        // 300 characters come back as the first 259, and 40 as the first 29.
        EXPECT_EQ(std::u16string(Objet.pszGetNom()), sNom.substr(0, 259));
        EXPECT_EQ(std::u16string(Objet.pszGetClasse()), sClasse.substr(0, 29));
        EXPECT_EQ(Objet.nGetMot(), 77u);
        EXPECT_EQ(Objet.hGetFenetre(), m_hFenetre);
    }
    // Destroying the object leaves the window it was given.
    EXPECT_TRUE(IsWindow(m_hFenetre));

    CObjetFenetre Vide(nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(std::u16string(Vide.pszGetNom()), u"");
    EXPECT_EQ(std::u16string(Vide.pszGetClasse()), u"");
    EXPECT_EQ(Vide.hGetFenetre(), nullptr);
    // Redrawing without a window answers false; after Lie binds one, it answers true.
    EXPECT_FALSE(Vide.bRedessine(TRUE));
    Vide.Lie(m_hFenetre);
    EXPECT_TRUE(Vide.bRedessine(TRUE));
}

TEST_F(CObjetFenetreTest, StyleChangesAnswerWhetherTheStyleChanged)
{
    CObjetFenetre Objet(m_hFenetre, nullptr, nullptr, 0);
    const DWORD nStyle = static_cast<DWORD>(Objet.nGetStyle());
    ASSERT_TRUE(nStyle & WS_VISIBLE);
    // Removing and adding the same bit that is set: nothing.
    EXPECT_EQ(Objet.bModifieStyle(WS_VISIBLE, WS_VISIBLE, 0x20), 0);
    EXPECT_EQ(static_cast<DWORD>(Objet.nGetStyle()), nStyle);
    // Answers 1 only when the style really changed: adding an unset bit, then removing it again.
    EXPECT_EQ(Objet.bModifieStyle(0, WS_DISABLED, 0), 1);
    EXPECT_EQ(static_cast<DWORD>(Objet.nGetStyle()), nStyle | WS_DISABLED);
    EXPECT_EQ(Objet.bModifieStyle(WS_DISABLED, 0, 0x20), 1);
    EXPECT_EQ(static_cast<DWORD>(Objet.nGetStyle()), nStyle);
    // nSetStyle answers the style it replaced.
    EXPECT_EQ(static_cast<DWORD>(Objet.nSetStyle(static_cast<LONG>(nStyle | 0x30000))), nStyle);
}

TEST_F(CObjetFenetreTest, WindowCallsAnswerWhatThePlatformAnswers)
{
    CObjetFenetre Objet(m_hFenetre, nullptr, nullptr, 0);
    // A window without a font of its own has the system font.
    EXPECT_EQ(Objet.hGetPolice(), static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    // A made-up handle, only compared and never drawn with; it comes back unchanged.
    ghPolice = reinterpret_cast<HFONT>(0x1234);
    EXPECT_EQ(Objet.hGetPolice(), ghPolice);
    RECT Rect{};
    EXPECT_TRUE(Objet.bGetRectClient(&Rect));
    // The client area is 40 by 30, the size the window was created with.
    EXPECT_EQ(Rect.right, 40);
    EXPECT_EQ(Rect.bottom, 30);
    HDC hContexte = Objet.hGetContexteFenetre();
    EXPECT_NE(hContexte, nullptr);
    EXPECT_EQ(Objet.nLibereContexte(hContexte), 1);
    // The window has no child windows, so the lookup answers null.
    EXPECT_EQ(CObjetFenetre::hGetEnfant(m_hFenetre, 5), nullptr);

    // Redrawing a destroyed window answers 0.
    HWND hAutre = CreateWindowExW(0, u"ObjetFenetreEssai", u"", 0, 0, 0, 5, 5, nullptr, nullptr,
                                  nullptr, nullptr);
    CObjetFenetre Autre(hAutre, nullptr, nullptr, 0);
    DestroyWindow(hAutre);
    // The object still holds the handle after the window is destroyed.
    EXPECT_FALSE(Autre.bRedessine(FALSE));
}
} // namespace
