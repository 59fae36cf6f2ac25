// Drawing: painting messages, window surfaces saved as PNG pictures, images, text layout, and
// contexts whose objects are gone.
#include <common/Png.h>

#include "platform/Error.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
// Passes every message to DefWindowProcW. The first test depends on this when a dispatched
// WM_PAINT validates the window without drawing.
LRESULT Procedure(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hFenetre, nMessage, wParam, lParam);
}

// Registers the "Dessin" window class before each test and destroys, after it, the windows made
// through Cree.
class Dessin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSW Classe{};
        Classe.lpfnWndProc = Procedure;
        Classe.lpszClassName = u"Dessin";
        // The result is not checked, so registration runs again at the start of every test.
        RegisterClassW(&Classe);
    }

    void TearDown() override
    {
        // IsWindow skips handles a test has already destroyed itself, as the surface test does.
        for (HWND h : m_tabFenetres)
            if (IsWindow(h))
                DestroyWindow(h);
    }

    // Always adds WS_POPUP and places the window at (5, 5) with no parent. Each handle is
    // recorded, even a null one.
    HWND Cree(DWORD nStyle, int nLargeur = 40, int nHauteur = 20)
    {
        HWND h = CreateWindowExW(0, u"Dessin", u"", nStyle | WS_POPUP, 5, 5, nLargeur, nHauteur,
                                 nullptr, nullptr, nullptr, nullptr);
        m_tabFenetres.push_back(h);
        return h;
    }

    std::vector<HWND> m_tabFenetres;
};

// A memory context over a new black bitmap.
struct stMemoire
{
    // hContexte is declared before hBitmap, so it is initialised first and already exists when the
    // bitmap is made compatible with it.
    explicit stMemoire(int nLargeur, int nHauteur)
        : hContexte(CreateCompatibleDC(nullptr)),
          hBitmap(CreateCompatibleBitmap(hContexte, nLargeur, nHauteur)), nLargeur(nLargeur),
          nHauteur(nHauteur)
    {
        // Keeps the context's initial bitmap so the destructor can put it back.
        hAncien = SelectObject(hContexte, hBitmap);
    }
    ~stMemoire()
    {
        // The bitmap is deselected before it is deleted, and the context goes last.
        SelectObject(hContexte, hAncien);
        DeleteObject(hBitmap);
        DeleteDC(hContexte);
    }
    // Row-major index with no bounds check: for a 4-wide bitmap, (3, 1) reads element 7. Callers
    // keep x below nLargeur and y below nHauteur.
    DWORD Pixel(int x, int y) const { return PlatformPixelsBitmap(hBitmap)[y * nLargeur + x]; }
    // First and last columns and rows holding something other than black; -1 when none.
    RECT Encre() const
    {
        // left < 0 marks "nothing found yet". Rows are scanned top to bottom, so top stays at the
        // first hit, bottom is the latest hit's y, and left and right widen by min and max.
        RECT r{-1, -1, -1, -1};
        for (int y = 0; y < nHauteur; ++y)
            for (int x = 0; x < nLargeur; ++x)
                if (Pixel(x, y) != 0)
                    r = r.left < 0
                            ? RECT{x, y, x, y}
                            : RECT{std::min(r.left, LONG{x}), r.top, std::max(r.right, LONG{x}), y};
        return r;
    }

    HDC hContexte;
    HBITMAP hBitmap;
    HGDIOBJ hAncien = nullptr;
    int nLargeur;
    int nHauteur;
};

TEST_F(Dessin, AShownOrInvalidatedWindowIsPaintedWhenNothingIsPosted)
{
    // Made without WS_VISIBLE, so nothing is due for painting until it is shown.
    HWND hCachee = Cree(0);
    MSG Message{};
    EXPECT_FALSE(PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE));
    ShowWindow(hCachee, SW_SHOW);
    // The posted message comes out first; WM_PAINT is given only once nothing posted is left.
    PostMessageW(hCachee, WM_USER, 0, 0);
    ASSERT_TRUE(PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(Message.message, static_cast<UINT>(WM_USER));
    // Painting stays due until the window is painted, whatever the removal flag says.
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(Message.message, static_cast<UINT>(WM_PAINT));
        EXPECT_EQ(Message.hwnd, hCachee);
    }
    PAINTSTRUCT Peinture{};
    // After being shown, the whole 40 x 20 client area is due.
    ASSERT_NE(BeginPaint(hCachee, &Peinture), nullptr);
    EXPECT_EQ(Peinture.rcPaint.right, 40);
    EXPECT_EQ(Peinture.rcPaint.bottom, 20);
    EndPaint(hCachee, &Peinture);
    // EndPaint validated the window, so no WM_PAINT is left.
    EXPECT_FALSE(PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE));

    // Invalidated parts add up; DefWindowProcW paints nothing and validates.
    const RECT a{1, 2, 3, 4};
    // The expected rectangle is the union's bounds: left min(1,5)=1, top min(2,0)=0, right
    // max(3,9)=9, bottom max(4,3)=4.
    const RECT b{5, 0, 9, 3};
    InvalidateRect(hCachee, &a, TRUE);
    InvalidateRect(hCachee, &b, TRUE);
    ASSERT_NE(BeginPaint(hCachee, &Peinture), nullptr);
    EXPECT_EQ(Peinture.rcPaint.left, 1);
    EXPECT_EQ(Peinture.rcPaint.top, 0);
    EXPECT_EQ(Peinture.rcPaint.right, 9);
    EXPECT_EQ(Peinture.rcPaint.bottom, 4);
    EndPaint(hCachee, &Peinture);
    InvalidateRect(hCachee, nullptr, TRUE);
    // GetMessageW yields the WM_PAINT, and dispatching it through Procedure validates the window,
    // so the queue ends empty.
    ASSERT_TRUE(GetMessageW(&Message, nullptr, 0, 0));
    DispatchMessageW(&Message);
    EXPECT_FALSE(PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE));
    // A handle that was never created is refused.
    EXPECT_FALSE(InvalidateRect(reinterpret_cast<HWND>(uintptr_t{12345}), nullptr, TRUE));
}

TEST_F(Dessin, AWindowsSurfaceIsSavedAsAPngPictureAndGoesWithTheWindow)
{
    HWND hFenetre = Cree(WS_VISIBLE, 6, 4);
    HDC hContexte = GetDC(hFenetre);
    ASSERT_NE(hContexte, nullptr);
    // Fills pixels (1,1), (2,1), (1,2) and (2,2) with white.
    PatBlt(hContexte, 1, 1, 2, 2, WHITENESS);
    HPEN hStylo = CreatePen(PS_SOLID, 1, RGB(0x12, 0x34, 0x56));
    SelectObject(hContexte, hStylo);
    // The line runs from x 0 up to x 6, which is past the 6-pixel width, so it covers all of row
    // 3.
    const POINT tabPoints[] = {{0, 3}, {6, 3}};
    EXPECT_TRUE(Polyline(hContexte, tabPoints, 2));
    ReleaseDC(hFenetre, hContexte);
    DeleteObject(hStylo);

    // The process id in the name keeps concurrent runs from sharing one file.
    const std::string sChemin =
        (std::filesystem::temp_directory_path() / ("dessin-" + std::to_string(getpid()) + ".png"))
            .string();
    HBITMAP hSurface = PlatformSurfaceFenetre(hFenetre);
    ASSERT_TRUE(PlatformSauvePng(hSurface, sChemin.c_str()));
    stPng Image;
    ASSERT_TRUE(bLitPng(sChemin, Image));
    // The file is removed before the comparison, so a failed check leaves nothing behind.
    std::filesystem::remove(sChemin);
    // Six pixels per row, top row first. Pixels hold red in the high byte, so RGB(0x12, 0x34,
    // 0x56) reads back as 0x123456.
    EXPECT_EQ(Image.pixels, (std::vector<uint32_t>{0,        0,        0,        0,        0, 0, //
                                                   0,        0xFFFFFF, 0xFFFFFF, 0,        0, 0, //
                                                   0,        0xFFFFFF, 0xFFFFFF, 0,        0, 0, //
                                                   0x123456, 0x123456, 0x123456, 0x123456,       //
                                                   0x123456, 0x123456}));
    // An unwritable path makes the save fail.
    EXPECT_FALSE(PlatformSauvePng(hSurface, "/nonexistent-folder/x.png"));
    DestroyWindow(hFenetre);
    // Once the window is destroyed, its surface has no pixels and it gives no context.
    EXPECT_EQ(PlatformPixelsBitmap(hSurface), nullptr);
    EXPECT_EQ(GetDC(hFenetre), nullptr);
}

TEST_F(Dessin, ImagesAreScaledByTheNearestPixelClippedAndCheckedBeforeUse)
{
    stMemoire Memoire(4, 4);
    // 2 x 2 top-down: red, green / blue, white (blue, green, red, 0 each).
    const uint8_t abPixels[] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    BITMAPINFO Infos{};
    // The negative height of -2 makes the rows top-down.
    Infos.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // Each source pixel covers 2 x 2 destination pixels from (1, 1). Column 4 and row 4 fall
    // outside the 4 x 4 bitmap and are clipped. For example, x=3 maps to source column (3-1)*2/4 =
    // 1, which is green. The return value is the source line count, 2.
    EXPECT_EQ(StretchDIBits(Memoire.hContexte, 1, 1, 4, 4, 0, 0, 2, 2, abPixels, &Infos,
                            DIB_RGB_COLORS, SRCCOPY),
              2);
    // Outside the destination, so still black.
    EXPECT_EQ(Memoire.Pixel(0, 0), 0u);
    EXPECT_EQ(Memoire.Pixel(1, 1), 0xFF0000u);
    EXPECT_EQ(Memoire.Pixel(2, 2), 0xFF0000u);
    EXPECT_EQ(Memoire.Pixel(3, 1), 0x00FF00u);
    EXPECT_EQ(Memoire.Pixel(1, 3), 0x0000FFu);
    EXPECT_EQ(Memoire.Pixel(3, 3), 0xFFFFFFu);

    // Each case must return 0 and set ERROR_INVALID_PARAMETER. All cases use the same 16-byte
    // buffer. Starting at column 1 with width 2 reaches past the 2-pixel image. A width of 2^30 at
    // 4 bytes a pixel gives 2^32-byte rows. Compression 1 is not BI_RGB.
    const struct
    {
        const char* pszCas;
        BITMAPINFOHEADER entete;
        int xSource, nLargeurSource;
    } tabRefus[] = {
        {"bottom-up rows", {40, 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, 0, 2},
        {"24 bits", {40, 2, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, 0, 2},
        {"compressed", {40, 2, -2, 1, 32, 1, 0, 0, 0, 0, 0}, 0, 2},
        {"source past the image", {40, 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, 1, 2},
        {"huge width", {40, 1 << 30, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, 0, 2},
    };
    for (const auto& Cas : tabRefus)
    {
        BITMAPINFO Refus{};
        Refus.bmiHeader = Cas.entete;
        EXPECT_EQ(StretchDIBits(Memoire.hContexte, 0, 0, 4, 4, Cas.xSource, 0, Cas.nLargeurSource,
                                2, abPixels, &Refus, DIB_RGB_COLORS, SRCCOPY),
                  0)
            << Cas.pszCas;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << Cas.pszCas;
    }
}

TEST_F(Dessin, TextIsBrokenBetweenWordsAndAlignedWithinItsRectangle)
{
    stMemoire Memoire(120, 60);
    // White text with no background fill, so only glyphs make pixels non-zero for Encre.
    SetTextColor(Memoire.hContexte, RGB(255, 255, 255));
    SetBkMode(Memoire.hContexte, TRANSPARENT);
    EXPECT_EQ(GetDeviceCaps(Memoire.hContexte, LOGPIXELSY), 96);

    RECT Une{0, 0, 120, 60};
    // With DT_CALCRECT, the call measures without drawing and returns the height of one line.
    // Requiring it above 8 keeps the multiples below meaningful.
    const int nLigne = DrawTextW(Memoire.hContexte, u"mot", -1, &Une, DT_CALCRECT);
    ASSERT_GT(nLigne, 8);
    RECT Calcul{0, 0, 60, 60};
    // At 60 pixels wide the phrase breaks into exactly two lines, and the computed width stays
    // within 60.
    EXPECT_EQ(
        DrawTextW(Memoire.hContexte, u"un deux trois", -1, &Calcul, DT_WORDBREAK | DT_CALCRECT),
        2 * nLigne);
    EXPECT_LE(Calcul.right, 60);
    // Calcul is reused as the previous call left it. A single line ignores word breaks and gives
    // one line height.
    EXPECT_EQ(
        DrawTextW(Memoire.hContexte, u"un deux trois", -1, &Calcul, DT_SINGLELINE | DT_CALCRECT),
        nLigne);
    // "\r\n" and "\n" each count as one break, giving three lines.
    EXPECT_EQ(DrawTextW(Memoire.hContexte, u"un\r\ndeux\ntrois", -1, &Calcul, DT_CALCRECT),
              3 * nLigne);
    // Nothing drawn for the calculations.
    EXPECT_EQ(Memoire.Encre().left, -1);

    // Right-aligned: the ink ends at the rectangle's right edge; left-aligned it starts at its
    // left; both clipped to it.
    RECT Droite{10, 0, 100, 30};
    DrawTextW(Memoire.hContexte, u"Version 14.0", -1, &Droite, DT_WORDBREAK | DT_RIGHT);
    const RECT Encre = Memoire.Encre();
    // The last inked column lies within four pixels of the right edge at 100 and inside it.
    EXPECT_GE(Encre.right, 96);
    EXPECT_LT(Encre.right, 100);
    // The text starts well past the left edge at 10, so it was moved right.
    EXPECT_GT(Encre.left, 30);
    // Encre scans the whole bitmap, so the earlier ink is cleared between cases.
    PatBlt(Memoire.hContexte, 0, 0, 120, 60, BLACKNESS);
    RECT Gauche{10, 0, 100, 30};
    DrawTextW(Memoire.hContexte, u"Version 14.0", -1, &Gauche, DT_WORDBREAK);
    EXPECT_GE(Memoire.Encre().left, 10);
    EXPECT_LT(Memoire.Encre().left, 14);
    // Alignment only moves the text, so the ink width is the same both ways.
    EXPECT_EQ(Memoire.Encre().right - Memoire.Encre().left, Encre.right - Encre.left);

    // A word longer than the rectangle keeps its line and is clipped; bold is wider.
    PatBlt(Memoire.hContexte, 0, 0, 120, 60, BLACKNESS);
    RECT Etroit{0, 0, 20, 60};
    // A word is not split by letters: it stays on one line and is clipped at x 20.
    EXPECT_EQ(DrawTextW(Memoire.hContexte, u"anticonstitutionnellement", -1, &Etroit, DT_WORDBREAK),
              nLigne);
    EXPECT_LT(Memoire.Encre().right, 20);
    LOGFONTW Police{};
    // A negative height asks for an 11-unit character height.
    Police.lfHeight = -11;
    Police.lfWeight = FW_BOLD;
    HFONT hGras = CreateFontIndirectW(&Police);
    RECT Normal{0, 0, 120, 60};
    // Measured with the default font, before the bold one is selected.
    DrawTextW(Memoire.hContexte, u"Version 14.0", -1, &Normal, DT_CALCRECT);
    SelectObject(Memoire.hContexte, hGras);
    RECT Epais{0, 0, 120, 60};
    DrawTextW(Memoire.hContexte, u"Version 14.0", -1, &Epais, DT_CALCRECT);
    EXPECT_GT(Epais.right, Normal.right);
    // A deleted font leaves the context with its default one.
    DeleteObject(hGras);
    RECT Apres{0, 0, 120, 60};
    DrawTextW(Memoire.hContexte, u"Version 14.0", -1, &Apres, DT_CALCRECT);
    EXPECT_EQ(Apres.right, Normal.right);
}

TEST_F(Dessin, ContextsAndObjectsThatAreGoneAreRefusedOrDrawNothing)
{
    HDC hContexte = CreateCompatibleDC(nullptr);
    HBITMAP hBitmap = CreateCompatibleBitmap(hContexte, 4, 4);
    HGDIOBJ hInitial = SelectObject(hContexte, hBitmap);
    ASSERT_NE(hInitial, nullptr);
    // The bitmap deleted while selected: drawing then draws nothing.
    EXPECT_TRUE(DeleteObject(hBitmap));
    // Drawing into a context whose bitmap was deleted still succeeds and changes nothing.
    EXPECT_TRUE(PatBlt(hContexte, 0, 0, 4, 4, DSTINVERT));
    // Selecting back hands out the deleted bitmap's handle value.
    EXPECT_EQ(SelectObject(hContexte, hInitial), hBitmap);
    // The initial bitmap is never deleted.
    EXPECT_TRUE(DeleteObject(hInitial));
    EXPECT_EQ(SelectObject(hContexte, hInitial), hInitial);
    // SRCCOPY needs a source, which PatBlt does not take, so it is refused even on a live context.
    EXPECT_FALSE(PatBlt(hContexte, 0, 0, 1, 1, SRCCOPY));
    EXPECT_TRUE(DeleteDC(hContexte));
    // After DeleteDC the handle is stale. Drawing fails with ERROR_INVALID_HANDLE, and a second
    // DeleteDC fails too.
    EXPECT_FALSE(PatBlt(hContexte, 0, 0, 1, 1, DSTINVERT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(DeleteDC(hContexte));
    RECT Rect{0, 0, 10, 10};
    EXPECT_EQ(DrawTextW(hContexte, u"x", -1, &Rect, 0), 0);
    // A zero width and a height of 100000 are both refused.
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 0, 4), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 4, 100000), nullptr);
    // PlatformFixeEcran changes the screen size for everything that follows. Passing zeros
    // restores the default of 240 x 320, so later tests see the usual size.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
    PlatformFixeEcran(480, 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 640);
    PlatformFixeEcran(0, 0);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 320);
}
} // namespace
