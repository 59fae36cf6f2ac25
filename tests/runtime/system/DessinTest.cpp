// Drawing primitives on a memory context: an inverted rectangle and a line, as pixels.
#include <runtime/system/Dessin.h>

#include <gtest/gtest.h>

#include <climits>

namespace
{
class Dessin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hContexte = CreateCompatibleDC(nullptr);
        // Makes an 8 by 6 bitmap and selects it into a memory context. The object it replaces is
        // kept so TearDown can select it back before deleting the bitmap.
        m_hBitmap = CreateCompatibleBitmap(m_hContexte, 8, 6);
        m_hAncien = SelectObject(m_hContexte, m_hBitmap);
        ASSERT_NE(m_hAncien, nullptr);
    }

    void TearDown() override
    {
        SelectObject(m_hContexte, m_hAncien);
        DeleteObject(m_hBitmap);
        DeleteDC(m_hContexte);
    }

    // Pixels are read row after row, 8 to a row, so the index is y * 8 + x.
    DWORD Pixel(int x, int y) const { return PlatformPixelsBitmap(m_hBitmap)[y * 8 + x]; }

    // The pixels as rows of '#' (white) and '.' (black).
    std::string Image() const
    {
        std::string s;
        for (int y = 0; y < 6; ++y)
        {
            for (int x = 0; x < 8; ++x)
            {
                // Any colour other than pure white or pure black shows as '?', so such a pixel
                // makes the expected image mismatch.
                s += Pixel(x, y) == 0xFFFFFF ? '#' : Pixel(x, y) == 0 ? '.' : '?';
            }
            s += '\n';
        }
        return s;
    }

    HDC m_hContexte = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hAncien = nullptr;
};

TEST_F(Dessin, InvertingARectangleTwiceGivesBackThePixelsAndStaysInsideTheBitmap)
{
    // The right and bottom edges are left out: {1, 1, 4, 3} turns columns 1 to 3 of rows 1 and 2
    // from black to white.
    InverseRectangle(m_hContexte, {1, 1, 4, 3});
    EXPECT_EQ(Image(), "........\n"
                       ".###....\n"
                       ".###....\n"
                       "........\n"
                       "........\n"
                       "........\n");
    // Partly outside, and the widest rectangle the 32-bit coordinates allow.
    InverseRectangle(m_hContexte, {6, 4, 20, 20});
    // The two full-range inversions cancel each other, and inverting {1, 1, 4, 3} again turns that
    // block black. What stays white is the clipped corner of {6, 4, 20, 20}: columns 6 and 7 of
    // rows 4 and 5.
    InverseRectangle(m_hContexte, {INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    InverseRectangle(m_hContexte, {INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    InverseRectangle(m_hContexte, {1, 1, 4, 3});
    EXPECT_EQ(Image(), "........\n"
                       "........\n"
                       "........\n"
                       "........\n"
                       "......##\n"
                       "......##\n");
}

TEST_F(Dessin, ALineLeavesOutItsEndPointAndFarPointsAreClipped)
{
    HPEN hStylo = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    // Selects a one-pixel white pen; the old pen is selected back before this pen is deleted.
    HGDIOBJ hAncien = SelectObject(m_hContexte, hStylo);
    // The line from (0, 0) to (5, 5) lights (0, 0) through (4, 4), and the one from (7, 0) to (7,
    // 3) lights rows 0 to 2; row 5 is filled by the last line.
    TraceLigne(m_hContexte, 0, 0, 5, 5);
    TraceLigne(m_hContexte, 7, 0, 7, 3);
    // Through the bitmap from far outside: only the part inside is drawn, at once.
    TraceLigne(m_hContexte, INT_MIN, 5, INT_MAX, 5);
    EXPECT_EQ(Image(), "#......#\n"
                       ".#.....#\n"
                       "..#....#\n"
                       "...#....\n"
                       "....#...\n"
                       "########\n");
    SelectObject(m_hContexte, hAncien);
    DeleteObject(hStylo);
}
} // namespace
