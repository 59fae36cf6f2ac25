// Tests of windows: messages and their dispatch, the top-level windows every process lists, their
// order, visibility and the foreground one.
#include "ProcessusEssai.h"

#include "platform/Error.h"
#include "platform/Kernel.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
// One record per call to Procedure: the window, the message and its wParam. The lParam is not
// kept, so tests can check only the first three.
struct stRecu
{
    HWND hFenetre;
    UINT nMessage;
    WPARAM wParam;
};

// Shared by Procedure and the fixture. SetUp empties it, and tests empty it again just before a
// step, so that counts and indexes cover only the messages that step caused.
std::vector<stRecu> gRecus;

// Converts the steady clock to milliseconds and cuts it to 32 bits. The unsigned subtraction at
// the timer test still gives the right elapsed time across a wraparound.
DWORD GetTickCountEssai()
{
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
}

// Every message is recorded before it is handled. When WM_CREATE carries the creation parameter 1,
// the procedure answers -1, which makes creation fail. Every other message, WM_CLOSE included,
// goes on to DefWindowProcW.
LRESULT Procedure(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    gRecus.push_back({hFenetre, nMessage, wParam});
    if (nMessage == WM_CREATE)
    {
        const auto* pCreation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        return pCreation->lpCreateParams == reinterpret_cast<void*>(1) ? -1 : 0;
    }
    return DefWindowProcW(hFenetre, nMessage, wParam, lParam);
}

class WindowTest : public ProcessusEssai
{
protected:
    // The base fixture runs first. Then the record is emptied and the class "Classe" is registered
    // with Procedure, so every window a test creates reports to gRecus.
    void SetUp() override
    {
        ProcessusEssai::SetUp();
        gRecus.clear();
        WNDCLASSW classe{};
        classe.lpfnWndProc = Procedure;
        classe.lpszClassName = u"Classe";
        RegisterClassW(&classe);
    }

    // Every window starts at (10,20) and is 100 by 50. The width of 100 is why a window moved to x
    // 5 reports a right edge of 105.
    static HWND Cree(LPCWSTR pszTitre, DWORD nStyle = WS_VISIBLE, HWND hParent = nullptr,
                     void* pParam = nullptr)
    {
        return CreateWindowExW(0, u"Classe", pszTitre, nStyle, 10, 20, 100, 50, hParent, nullptr,
                               nullptr, pParam);
    }

    // FindWindowW with no class and no title returns some top-level window. GW_HWNDFIRST goes from
    // it to the top of the order, and GW_HWNDNEXT walks down until null, so front() is the topmost
    // window.
    static std::vector<HWND> Ordre()
    {
        std::vector<HWND> ordre;
        for (HWND h = GetWindow(FindWindowW(nullptr, nullptr), GW_HWNDFIRST); h != nullptr;
             h = GetWindow(h, GW_HWNDNEXT))
        {
            ordre.push_back(h);
        }
        return ordre;
    }

    // Each comparison adds 1 when it holds and 0 when it does not.
    static size_t Nombre(UINT nMessage)
    {
        size_t n = 0;
        for (const stRecu& recu : gRecus)
        {
            n += recu.nMessage == nMessage;
        }
        return n;
    }
};

TEST_F(WindowTest, MessagesArePostedThenDispatchedToTheWindowProcedure)
{
    // The parameter 1 makes Procedure refuse the window. The procedure still saw its WM_CREATE and
    // exactly one WM_DESTROY, and no window of the class is left.
    EXPECT_EQ(Cree(u"Refusee", WS_VISIBLE, nullptr, reinterpret_cast<void*>(1)), nullptr);
    EXPECT_EQ(Nombre(WM_DESTROY), 1u);
    EXPECT_EQ(FindWindowW(u"Classe", nullptr), nullptr);

    HWND hFenetre = Cree(u"Principale");
    ASSERT_NE(hFenetre, nullptr);
    // There are two WM_CREATE records because the refused window's record was not cleared.
    EXPECT_EQ(Nombre(WM_CREATE), 2u);
    EXPECT_TRUE(PostMessageW(hFenetre, WM_USER + 1, 7, 8));
    EXPECT_TRUE(PostMessageW(hFenetre, WM_COMMAND, 1, 0));
    MSG message{};
    // The filter limits the peek to WM_COMMAND, so it finds the second posted message. PM_NOREMOVE
    // leaves it in the queue, so GetMessageW still returns WM_USER + 1 first.
    EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_COMMAND));
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    EXPECT_EQ(message.hwnd, hFenetre);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_USER + 1));
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_EQ(message.lParam, 8);
    // Clearing here lets the size check prove that DispatchMessageW calls the procedure exactly
    // once.
    gRecus.clear();
    DispatchMessageW(&message);
    ASSERT_EQ(gRecus.size(), 1u);
    EXPECT_EQ(gRecus[0].nMessage, static_cast<UINT>(WM_USER + 1));
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_COMMAND));

    // After PostQuitMessage, GetMessageW answers false and carries the exit code 3 in wParam.
    PostQuitMessage(3);
    EXPECT_FALSE(GetMessageW(&message, nullptr, 0, 0));
    EXPECT_EQ(message.wParam, 3u);

    EXPECT_EQ(SendMessageW(hFenetre, WM_CLOSE, 0, 0), 0);
    // This WM_DESTROY is the only one since the clear, so it comes from DefWindowProcW handling
    // WM_CLOSE.
    EXPECT_EQ(Nombre(WM_DESTROY), 1u);
    EXPECT_FALSE(IsWindow(hFenetre));
    EXPECT_FALSE(PostMessageW(hFenetre, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, TopLevelWindowsKeepAnOrderAndAForegroundWindow)
{
    HWND hA = Cree(u"A");
    // Style 0 makes B hidden, yet Ordre still lists it.
    HWND hB = Cree(u"B", 0);
    HWND hC = Cree(u"C");
    // Children and owned windows: a child is not top-level, an owned window is.
    HWND hEnfant = Cree(u"Enfant", WS_CHILD | WS_VISIBLE, hA);
    HWND hPossedee = Cree(u"Possedee", WS_VISIBLE, hEnfant);
    ASSERT_TRUE(hA && hB && hC && hEnfant && hPossedee);
    // Windows are listed newest first. The child is not in the list, and the window created with
    // the child as its parent is owned by the child's top-level window, hA.
    EXPECT_EQ(Ordre(), (std::vector<HWND>{hPossedee, hC, hB, hA}));
    EXPECT_EQ(GetWindow(hPossedee, GW_OWNER), hA);
    EXPECT_EQ(GetWindow(hA, GW_CHILD), hEnfant);
    EXPECT_EQ(GetWindow(hEnfant, GW_HWNDNEXT), nullptr);
    // FindWindowW matches both the class and the title regardless of case.
    EXPECT_EQ(FindWindowW(u"CLASSE", u"b"), hB);

    EXPECT_TRUE(SetWindowPos(hA, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_TRUE(SetWindowPos(hC, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_TRUE(SetWindowPos(hB, hA, 5, 6, 0, 0, SWP_NOSIZE));
    // A is moved to the top, C to the bottom, and B placed right after A (also moved to 5,6). This
    // gives A, B, Possedee, C.
    EXPECT_EQ(Ordre(), (std::vector<HWND>{hA, hB, hPossedee, hC}));
    RECT rect{};
    EXPECT_TRUE(GetWindowRect(hB, &rect));
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.top, 6);
    EXPECT_EQ(rect.right, 105);
    // An insert-after handle that names no window makes SetWindowPos fail.
    EXPECT_FALSE(SetWindowPos(hB, reinterpret_cast<HWND>(12345), 0, 0, 0, 0, SWP_NOMOVE));

    // Emptied so that gRecus holds only the three records left by the two SetForegroundWindow
    // calls.
    gRecus.clear();
    EXPECT_TRUE(SetForegroundWindow(hC));
    EXPECT_EQ(GetForegroundWindow(), hC);
    EXPECT_EQ(Ordre().front(), hC);
    // Asking for the child makes its top-level parent, A, the foreground window. C is told it is
    // inactive, then A that it is active.
    EXPECT_TRUE(SetForegroundWindow(hEnfant));
    EXPECT_EQ(GetForegroundWindow(), hA);
    ASSERT_EQ(gRecus.size(), 3u);
    EXPECT_EQ(gRecus[1].hFenetre, hC);
    EXPECT_EQ(gRecus[1].wParam, static_cast<WPARAM>(WA_INACTIVE));
    EXPECT_EQ(gRecus[2].hFenetre, hA);
    EXPECT_EQ(gRecus[2].wParam, static_cast<WPARAM>(WA_ACTIVE));

    DWORD nProcessus = 0;
    EXPECT_EQ(GetWindowThreadProcessId(hEnfant, &nProcessus), GetCurrentThreadId());
    EXPECT_EQ(nProcessus, GetCurrentProcessId());
    char16_t acClasse[4];
    // The buffer holds 4 characters, so "Classe" is cut to 3 characters plus the terminator, and
    // the call returns 3.
    EXPECT_EQ(GetClassNameW(hB, acClasse, 4), 3);
    EXPECT_EQ(std::u16string(acClasse), u"Cla");

    // A parent's destruction takes its children; the foreground goes with its window.
    EXPECT_TRUE(DestroyWindow(hA));
    EXPECT_FALSE(IsWindow(hEnfant));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_EQ(Ordre(), (std::vector<HWND>{hC, hB, hPossedee}));
}

TEST_F(WindowTest, ShowWindowAnswersThePreviousVisibilityAndTellsTheWindow)
{
    HWND hFenetre = Cree(u"Cachee", 0);
    ASSERT_NE(hFenetre, nullptr);
    gRecus.clear();
    struct stCas
    {
        int nCommande;
        BOOL bAvant;
        DWORD nStyle;
    };
    // Each case gives a command, the visibility ShowWindow must report from before it, and the
    // resulting visible and minimized bits. The second SW_HIDE answers FALSE because the window is
    // already hidden.
    const stCas aCas[] = {
        {SW_SHOW, FALSE, WS_VISIBLE},
        {SW_MINIMIZE, TRUE, WS_VISIBLE | WS_MINIMIZE},
        {SW_RESTORE, TRUE, WS_VISIBLE},
        {SW_HIDE, TRUE, 0},
        {SW_HIDE, FALSE, 0},
        {SW_SHOWNA, FALSE, WS_VISIBLE},
    };
    for (const stCas& cas : aCas)
    {
        EXPECT_EQ(ShowWindow(hFenetre, cas.nCommande), cas.bAvant) << cas.nCommande;
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hFenetre, GWL_STYLE)) &
                      (WS_VISIBLE | WS_MINIMIZE),
                  cas.nStyle)
            << cas.nCommande;
    }
    // One notice per change of visibility, and no activation.
    ASSERT_EQ(Nombre(WM_SHOWWINDOW), 3u);
    // The show comes first (wParam 1), then the first hide (wParam 0). Minimizing, restoring and
    // the repeated hide send no WM_SHOWWINDOW.
    EXPECT_EQ(gRecus[0].wParam, 1u);
    EXPECT_EQ(gRecus[1].wParam, 0u);
    EXPECT_EQ(Nombre(WM_ACTIVATE), 0u);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    // Command 42 is not a show command, so the call fails with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(ShowWindow(hFenetre, 42));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(WindowTest, TheWindowsOfAProcessThatEndedAreGone)
{
    // The child process prints "pret" once its window exists. Its window procedure then answers
    // each notice with a line that Ligne reads here.
    CXEnfant enfant({"premiere-instance", "Fin.exe"});
    ASSERT_EQ(enfant.Ligne(), "pret");
    HWND hFenetre = FindWindowW(u"qz7wnd", u"application");
    ASSERT_NE(hFenetre, nullptr);
    // Hidden and shown again from here: its procedure hears both.
    EXPECT_TRUE(ShowWindow(hFenetre, SW_HIDE));
    EXPECT_EQ(enfant.Ligne(), "cache");
    EXPECT_FALSE(IsWindowVisible(hFenetre));
    EXPECT_FALSE(ShowWindow(hFenetre, SW_SHOW));
    EXPECT_EQ(enfant.Ligne(), "montre");
    // Another process's window can be shown, hidden and posted to, but not destroyed from here.
    EXPECT_EQ(DestroyWindow(hFenetre), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_TRUE(PostMessageW(hFenetre, WM_USER, 0, 0));
    enfant.Tue();
    // Once the child is killed, its class is not found even with different case, and every call on
    // the old handle fails.
    EXPECT_EQ(FindWindowW(u"QZ7Wnd", nullptr), nullptr);
    EXPECT_FALSE(IsWindow(hFenetre));
    EXPECT_FALSE(PostMessageW(hFenetre, WM_USER, 0, 0));
    EXPECT_FALSE(SetForegroundWindow(hFenetre));
}

TEST_F(WindowTest, CursorsOfTheSystem)
{
    HCURSOR hAttente = LoadCursorW(nullptr, IDC_WAIT);
    ASSERT_NE(hAttente, nullptr);
    EXPECT_NE(hAttente, LoadCursorW(nullptr, IDC_ARROW));
    // SetCursor returns the cursor it replaces, so restoring hAvant must hand back hAttente.
    HCURSOR hAvant = SetCursor(hAttente);
    EXPECT_EQ(GetCursor(), hAttente);
    EXPECT_EQ(SetCursor(hAvant), hAttente);
    // A resource id that names no system cursor gives null and ERROR_RESOURCE_NAME_NOT_FOUND.
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}
} // namespace

namespace
{
TEST_F(WindowTest, ScrollBarsShowWhenTheRangeIsMoreThanAPage)
{
    HWND h = Cree(u"defile");
    SCROLLINFO infos{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    // The window has no bar until SetScrollInfo is first called, so reading one fails.
    EXPECT_FALSE(GetScrollInfo(h, SB_VERT, &infos));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SCROLLBARS));

    struct stCas
    {
        UINT nMasque;
        int nMin, nMax;
        UINT nPage;
        bool bMontree, bDesactivee;
        UINT nPageLue;
    };
    // In the first case the range 0..100 holds 101 positions, more than the page of 10, so the bar
    // is shown. In the second, 0..9 holds 10, no more than the page, so the bar is hidden.
    // SIF_DISABLENOSCROLL keeps the bar shown but disabled. For 5..5 the bar is hidden. A page of
    // 50 over 0..3 is read back as 4, the size of the range.
    const stCas aCas[] = {
        {SIF_RANGE | SIF_PAGE, 0, 100, 10, true, false, 10},
        {SIF_RANGE | SIF_PAGE, 0, 9, 10, false, false, 10},
        {SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 1, 2, true, true, 2},
        {SIF_RANGE | SIF_PAGE, 5, 5, 0, false, false, 0},
        {SIF_RANGE | SIF_PAGE, 0, 3, 50, false, false, 4},
    };
    for (const stCas& cas : aCas)
    {
        SCROLLINFO pose{sizeof(SCROLLINFO), cas.nMasque, cas.nMin, cas.nMax, cas.nPage, 0, 0};
        SetScrollInfo(h, SB_VERT, &pose, TRUE);
        EXPECT_EQ((GetWindowLongW(h, GWL_STYLE) & WS_VSCROLL) != 0, cas.bMontree) << cas.nMax;
        EXPECT_EQ(PlatformBarreDesactivee(h, SB_VERT) != FALSE, cas.bDesactivee) << cas.nMax;
        ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &infos));
        EXPECT_EQ(infos.nPage, cas.nPageLue);
    }
    // Bar number 7 is not SB_VERT, SB_HORZ or the others, so the call returns 0.
    EXPECT_EQ(SetScrollInfo(h, 7, &infos, TRUE), 0);
    DestroyWindow(h);
}
} // namespace

namespace
{
TEST_F(WindowTest, TimersComeWhenNothingElseIsQueuedAndStopWithTheirWindow)
{
    HWND hFenetre = Cree(u"Minuterie");
    ASSERT_NE(hFenetre, nullptr);
    // Window data set after an unrelated failure left its last error.
    SetLastError(ERROR_FILE_NOT_FOUND);
    SetWindowLongPtrW(hFenetre, GWLP_USERDATA, 42);
    EXPECT_EQ(GetWindowLongPtrW(hFenetre, GWLP_USERDATA), 42);
    // Painted once, so that only the posted message and the timer are due.
    PAINTSTRUCT peinture{};
    ASSERT_NE(BeginPaint(hFenetre, &peinture), nullptr);
    EndPaint(hFenetre, &peinture);

    // With a window, SetTimer answers the identifier it was given.
    ASSERT_EQ(SetTimer(hFenetre, 7, 20, nullptr), 7u);
    EXPECT_TRUE(PostMessageW(hFenetre, WM_USER, 0, 0));
    MSG message{};
    const DWORD nDebut = GetTickCountEssai();
    // The posted message comes out before the timer even if the timer is already due. The timer
    // comes only once nothing else is queued, at least 15 ms after the start of a 20 ms interval.
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_USER));
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_GE(GetTickCountEssai() - nDebut, 15u);
    EXPECT_TRUE(KillTimer(hFenetre, 7));
    // A timer already killed cannot be killed again, and it leaves no WM_TIMER behind.
    EXPECT_FALSE(KillTimer(hFenetre, 7));
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    // A timer of a destroyed window is dropped.
    SetTimer(hFenetre, 8, 1, nullptr);
    DestroyWindow(hFenetre);
    // Five milliseconds is past timer 8's 1 ms interval, so it would be due had it outlived its
    // window.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}
} // namespace

TEST_F(WindowTest, ChildrenByIdentifierAndTheContextsAndFontsOfControlHosting)
{
    HWND hCadre = Cree(u"Cadre");
    ASSERT_NE(hCadre, nullptr);
    // For a child window, the menu argument carries the identifier 7 that GetDlgItem looks up.
    HWND hEnfant = CreateWindowExW(0, u"Classe", u"", WS_CHILD | WS_VISIBLE, 1, 2, 30, 40, hCadre,
                                   reinterpret_cast<HMENU>(uintptr_t{7}), nullptr, nullptr);
    ASSERT_NE(hEnfant, nullptr);
    EXPECT_EQ(GetDlgItem(hCadre, 7), hEnfant);
    EXPECT_EQ(GetDlgItem(hCadre, 8), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
    EXPECT_EQ(GetParent(hEnfant), hCadre);
    EXPECT_EQ(GetParent(hCadre), nullptr);
    EXPECT_TRUE(MoveWindow(hEnfant, 5, 6, 20, 10, TRUE));
    RECT rect{};
    // The client rectangle of the moved child matches the 20 by 10 passed to MoveWindow.
    GetClientRect(hEnfant, &rect);
    EXPECT_EQ(rect.right, 20);
    EXPECT_EQ(rect.bottom, 10);

    HDC hContexte = GetWindowDC(hCadre);
    ASSERT_NE(hContexte, nullptr);
    EXPECT_EQ(GetBkColor(hContexte), RGB(255, 255, 255));
    SetTextColor(hContexte, RGB(1, 2, 3));
    EXPECT_EQ(GetTextColor(hContexte), RGB(1, 2, 3));
    ReleaseDC(hCadre, hContexte);
    // After ReleaseDC the context no longer answers, and GetTextColor gives 0xFFFFFFFF.
    EXPECT_EQ(GetTextColor(hContexte), 0xFFFFFFFFu);

    // The stock font gives its LOGFONT and outlives DeleteObject.
    HGDIOBJ hPolice = GetStockObject(SYSTEM_FONT);
    ASSERT_NE(hPolice, nullptr);
    EXPECT_EQ(GetStockObject(SYSTEM_FONT), hPolice);
    EXPECT_EQ(GetStockObject(0), nullptr);
    LOGFONTW police{};
    // GetObjectW fills the whole LOGFONTW and returns its size in bytes.
    ASSERT_EQ(GetObjectW(hPolice, sizeof(police), &police), static_cast<int>(sizeof(LOGFONTW)));
    EXPECT_EQ(police.lfHeight, -11);
    EXPECT_EQ(police.lfWeight, FW_NORMAL);
    EXPECT_TRUE(DeleteObject(hPolice));
    EXPECT_EQ(GetObjectW(hPolice, sizeof(police), &police), static_cast<int>(sizeof(LOGFONTW)));
    // A 10-byte buffer is too small for a LOGFONTW, so nothing is copied and the call returns 0.
    EXPECT_EQ(GetObjectW(hPolice, 10, &police), 0);
    DestroyWindow(hCadre);
}
