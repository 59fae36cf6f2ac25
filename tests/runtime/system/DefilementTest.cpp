// Scroll-bar helpers: hidden bars stay hidden, shown ones stay shown.
#include <runtime/system/Defilement.h>

#include <gtest/gtest.h>

namespace
{
class Defilement : public ::testing::Test
{
protected:
    // Registers the class from which every test creates its windows, with the default window
    // procedure; the result is not checked.
    void SetUp() override
    {
        WNDCLASSW classe{};
        classe.lpfnWndProc = DefWindowProcW;
        classe.lpszClassName = u"Defile";
        RegisterClassW(&classe);
    }

    void TearDown() override
    {
        // Destroys each window that Cree made, so no window outlives its test.
        for (HWND h : m_tabFenetres)
        {
            DestroyWindow(h);
        }
    }

    HWND Cree(DWORD nStyle)
    {
        HWND h = CreateWindowExW(0, u"Defile", u"", nStyle, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
        m_tabFenetres.push_back(h);
        return h;
    }

    static bool bMontre(HWND h, int nBarre)
    {
        // A bar counts as shown when its scroll style bit is set on the window, whatever its range
        // is.
        return (GetWindowLongW(h, GWL_STYLE) & (nBarre == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
    }

    std::vector<HWND> m_tabFenetres;
};

TEST_F(Defilement, RangeKeepsAHiddenBarHiddenAndAShownBarShown)
{
    HWND hCachee = Cree(0);
    // Setting a range on a window created without WS_VSCROLL does not add that style.
    SetPlageDefilement(hCachee, SB_VERT, 0, 100, 10);
    EXPECT_FALSE(bMontre(hCachee, SB_VERT));

    HWND hMontree = Cree(WS_VSCROLL);
    SetPlageDefilement(hMontree, SB_VERT, 0, 100, 10);
    EXPECT_TRUE(bMontre(hMontree, SB_VERT));
    int nMin = -1, nMax = -1;
    // Reading the range back gives exactly the minimum and maximum that were set, with the page
    // not taken off.
    ASSERT_TRUE(bGetPlageDefilement(hMontree, SB_VERT, &nMin, &nMax));
    EXPECT_EQ(nMin, 0);
    EXPECT_EQ(nMax, 100);
    // Nothing left to scroll: still shown, disabled.
    SetPlageDefilement(hMontree, SB_VERT, 0, 5, 10);
    EXPECT_TRUE(bMontre(hMontree, SB_VERT));
    EXPECT_TRUE(PlatformBarreDesactivee(hMontree, SB_VERT));
    // The other bar was never there.
    EXPECT_FALSE(bGetPlageDefilement(hMontree, SB_HORZ, &nMin, &nMax));
}

TEST_F(Defilement, HideDisableAndPosition)
{
    HWND h = Cree(WS_HSCROLL | WS_VSCROLL);
    SetPlageDefilement(h, SB_HORZ, 0, 100, 10);
    // Asks for position 95. With range 0..100 and page 10 the highest position is 100 - 10 + 1 =
    // 91, so 91 is what is read back.
    SCROLLINFO infos{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 95, 0};
    SetScrollInfo(h, SB_HORZ, &infos, TRUE);
    EXPECT_EQ(nGetPositionDefilement(h, SB_HORZ), 91);

    CacheDefilement(h, SB_HORZ);
    EXPECT_FALSE(bMontre(h, SB_HORZ));
    EXPECT_TRUE(bMontre(h, SB_VERT));
    // Hiding a hidden bar changes nothing.
    CacheDefilement(h, SB_HORZ);
    EXPECT_FALSE(bMontre(h, SB_HORZ));

    // Disabling a shown bar keeps it shown.
    DesactiveDefilement(h, SB_VERT);
    EXPECT_TRUE(bMontre(h, SB_VERT));
    EXPECT_TRUE(PlatformBarreDesactivee(h, SB_VERT));
    // The horizontal bar was hidden above, yet after disabling it the bar is shown.
    DesactiveDefilement(h, SB_HORZ);
    EXPECT_TRUE(bMontre(h, SB_HORZ));
}
} // namespace
