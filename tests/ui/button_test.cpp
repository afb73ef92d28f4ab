/*
 * Drives script-made buttons with mouse events sent through the window manager, then checks which
 * visual is current, which handler methods the engine called and where the window ended up.
 * MakeButton builds the button and empties the event list, so what a test reads afterwards comes
 * from its own steps. Take returns what was recorded since the last call and empties the whole
 * list, including events its filter leaves out, so its place between the steps matters.
 */
#include "platform/Clock.h"
#include "tests/ui/WidgetFixture.h"
#include "ui/widget/Button.h"

namespace
{
class ButtonTest : public testsupport::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // All four pictures share one size, so the order in which the visuals are set does not
        // affect the button's size.
        WriteImage("up.bmp", 20, 10);
        WriteImage("over.bmp", 20, 10);
        WriteImage("down.bmp", 20, 10);
        WriteImage("disable.bmp", 20, 10);
    }
    // A button of the kind at (10, 10) with all four visuals, and a plain window beside it at (100, 100).
    void MakeButton(const char* c_szKind)
    {
        Run((std::string("b = W('") + c_szKind +
             "', 'b', x=10, y=10)\n"
             "for v in ('Up', 'Over', 'Down', 'Disable'):\n"
             "    getattr(wndMgr, 'Set%sVisual' % v)(b.hWnd, v.lower() + '.bmp')\n"
             "o = Rec('o', x=100, y=100, w=50, h=50)")
                .c_str());
        m_pButton = Widget<UI::CButton>("b.hWnd");
        ASSERT_NE(m_pButton, nullptr);
        Take();
    }
    // Tests compare this pointer with the addresses of the button's own visuals, so pictures that
    // look alike still count as different.
    const CGraphicImageInstance* Current() const { return m_pButton->GetCurrentVisual(); }

    UI::CButton* m_pButton = nullptr;
};

// Pasted as arguments into take(), which matches the names exactly but for every window, not just
// the button.
constexpr const char* c_szButtonEvents =
    "'DownEvent', 'CallEvent', 'ShowToolTip', 'HideToolTip', 'OnToggleUp', 'OnToggleDown', 'OnMove', "
    "'OnMouseOverIn', 'OnMouseOverOut', 'OnMouseLeftButtonUp', 'OnMouseLeftButtonDown'";

TEST_F(ButtonTest, VisualsSizeTheWindowAndPlaceTheCurrentImage)
{
    MakeButton("Button");
    EXPECT_EQ(m_pButton->GetWidth(), 20);
    EXPECT_EQ(m_pButton->GetHeight(), 10);
    EXPECT_EQ(Current(), &m_pButton->GetUpVisual());
    EXPECT_EQ(Current()->GetPosition().x, 10.0f);
    EXPECT_EQ(EvalText("wndMgr.GetUpVisualFileName(b.hWnd)"), "up.bmp");
    EXPECT_EQ(EvalText("wndMgr.GetDownVisualFileName(b.hWnd)"), "down.bmp");

    // A file without a picture leaves the size alone.
    WriteImage("big.bmp", 40, 30);
    // The first name has no file behind it; the second has an extension for which the fixture
    // registers no resource creator.
    ExpectNone({"wndMgr.SetOverVisual(b.hWnd, 'missing.bmp')", "wndMgr.SetOverVisual(b.hWnd, 'big.txt')"});
    EXPECT_EQ(m_pButton->GetWidth(), 20);
    // Setting a visual resizes the window even when that visual is not the one being shown: the up
    // image stays current.
    ExpectNone({"wndMgr.SetDownVisual(b.hWnd, 'big.bmp')"});
    EXPECT_EQ(m_pButton->GetWidth(), 40);
    EXPECT_EQ(Current(), &m_pButton->GetUpVisual());
    Run("wndMgr.SetWindowPosition(b.hWnd, 30, 40)");
    EXPECT_EQ(Current()->GetPosition().x, 30.0f);
    EXPECT_EQ(Current()->GetPosition().y, 40.0f);
}

TEST_F(ButtonTest, PressAndReleaseInsideClicks)
{
    MakeButton("Button");
    manager->DispatchMouseMove(15, 15);
    EXPECT_EQ(Current(), &m_pButton->GetOverVisual());
    manager->DispatchLeftButtonDown(15, 15);
    EXPECT_EQ(Current(), &m_pButton->GetDownVisual());
    EXPECT_EQ(EvalLong("wndMgr.IsDown(b.hWnd)"), 1);
    manager->DispatchLeftButtonUp(15, 15);
    // The mouse events in the filter are absent here, so the button handled them without calling
    // the script's handlers for them.
    EXPECT_EQ(Take(c_szButtonEvents), "b.ShowToolTip b.DownEvent b.CallEvent");
    EXPECT_EQ(Current(), &m_pButton->GetOverVisual());
    EXPECT_EQ(EvalLong("wndMgr.IsDown(b.hWnd)"), 0);
}

// Leaving cancels the press: coming back shows the tooltip again, but there is no second DownEvent
// and the release gives no CallEvent.
TEST_F(ButtonTest, PressLeaveReenterReleaseGivesNoClick)
{
    MakeButton("Button");
    manager->DispatchMouseMove(15, 15);
    manager->DispatchLeftButtonDown(15, 15);
    manager->DispatchMouseMove(300, 300);
    EXPECT_EQ(Current(), &m_pButton->GetUpVisual());
    manager->DispatchMouseMove(15, 15);
    manager->DispatchLeftButtonUp(15, 15);
    EXPECT_EQ(Take(c_szButtonEvents), "b.ShowToolTip b.DownEvent b.HideToolTip b.ShowToolTip");
}

TEST_F(ButtonTest, ReleaseOverAnotherWindowGoesToThatWindow)
{
    MakeButton("Button");
    manager->DispatchMouseMove(15, 15);
    manager->DispatchLeftButtonDown(15, 15);
    // The plain window spans 100 to 150 on both axes, so this point lies inside it and well clear
    // of the button.
    manager->DispatchMouseMove(120, 120);
    manager->DispatchLeftButtonUp(120, 120);
    EXPECT_EQ(Take("'CallEvent', 'OnMouseLeftButtonUp'"), "o.OnMouseLeftButtonUp");
}

TEST_F(ButtonTest, DisabledButtonSwallowsPresses)
{
    // A window under the button would take the press if the button let it through.
    Run("under = Rec('under', x=0, y=0, w=100, h=100)\nunder.answers['OnMouseLeftButtonDown'] = 1");
    MakeButton("Button");
    Run("wndMgr.Disable(b.hWnd)");
    EXPECT_EQ(Current(), &m_pButton->GetDisableVisual());
    manager->DispatchMouseMove(15, 15);
    manager->DispatchLeftButtonDown(15, 15);
    manager->DispatchLeftButtonUp(15, 15);
    // The filter covers the window underneath as well, so an empty result shows that neither
    // window's handler saw the cursor or the press.
    EXPECT_EQ(Take(c_szButtonEvents), "");
    EXPECT_EQ(Current(), &m_pButton->GetDisableVisual());
    EXPECT_FALSE(m_pButton->IsDown());

    Run("wndMgr.Enable(b.hWnd)");
    // The cursor is still at (15, 15), yet enabling returns to the up image, not the over image.
    EXPECT_EQ(Current(), &m_pButton->GetUpVisual());
}

// The button has no disable visual to switch to. Down called from the script also fires DownEvent,
// just as a mouse press does.
TEST_F(ButtonTest, DisableWithoutItsImageKeepsTheLastImage)
{
    Run("b = W('Button', 'b')\nwndMgr.SetUpVisual(b.hWnd, 'up.bmp')\nwndMgr.SetDownVisual(b.hWnd, 'down.bmp')\n"
        "wndMgr.Down(b.hWnd)\nwndMgr.Disable(b.hWnd)");
    m_pButton = Widget<UI::CButton>("b.hWnd");
    EXPECT_EQ(Current(), &m_pButton->GetDownVisual());
    EXPECT_EQ(Take(c_szButtonEvents), "b.DownEvent");
}

TEST_F(ButtonTest, RadioButtonStaysDownUntilTheScriptRaisesIt)
{
    MakeButton("RadioButton");
    manager->DispatchMouseMove(15, 15);
    manager->DispatchLeftButtonDown(15, 15);
    manager->DispatchLeftButtonUp(15, 15);
    // The button is already down, so this second press adds neither DownEvent nor CallEvent.
    manager->DispatchLeftButtonDown(15, 15);
    manager->DispatchMouseMove(300, 300);
    EXPECT_EQ(Take(c_szButtonEvents), "b.ShowToolTip b.DownEvent b.CallEvent b.HideToolTip");
    EXPECT_EQ(Current(), &m_pButton->GetDownVisual());
    Run("wndMgr.SetUp(b.hWnd)");
    manager->DispatchMouseMove(15, 15);
    manager->DispatchLeftButtonDown(15, 15);
    // CallEvent arrives without any release: a radio button reports its click on the press.
    EXPECT_EQ(Take(c_szButtonEvents), "b.ShowToolTip b.DownEvent b.CallEvent");
}

// Two presses and a double click give three toggles, and the odd count leaves the button down.
TEST_F(ButtonTest, ToggleButtonDoubleClickEndsDown)
{
    MakeButton("ToggleButton");
    manager->DispatchMouseMove(15, 15);
    manager->DispatchLeftButtonDown(15, 15);
    manager->DispatchLeftButtonUp(15, 15);
    manager->DispatchLeftButtonDown(15, 15);
    manager->DispatchLeftButtonDoubleClick(15, 15);
    manager->DispatchLeftButtonUp(15, 15);
    EXPECT_EQ(Take("'OnToggleUp', 'OnToggleDown'"), "b.OnToggleDown b.OnToggleUp b.OnToggleDown");
    EXPECT_TRUE(m_pButton->IsDown());
    // Leaving keeps a pressed toggle down.
    manager->DispatchMouseMove(300, 300);
    EXPECT_EQ(Current(), &m_pButton->GetDownVisual());
}

TEST_F(ButtonTest, DragButtonClampsToItsAreaAndReportsMoves)
{
    // The size is set after the visual because setting a visual resizes the window. With the
    // picture's width of 20, the clamped x below would be 80 instead of 90.
    Run("p = Rec('p', x=200, y=100, w=300, h=100)\n"
        "d = W('DragButton', 'd', parent=p)\nwndMgr.SetUpVisual(d.hWnd, 'up.bmp')\n"
        "wndMgr.SetWindowSize(d.hWnd, 10, 10)\nwndMgr.SetRestrictMovementArea(d.hWnd, 0, 0, 100, 20)");
    UI::CWindow* pDrag = Window("d.hWnd");
    EXPECT_FALSE(pDrag->IsFlag(UI::CWindow::FLAG_NOT_CAPTURE));

    // The area ends at x = 100 and the button is 10 wide, so 500 becomes 90, while 3 is within 0
    // to 10 and stays. Adding the parent's (200, 100) gives the global (290, 103).
    Run("wndMgr.SetWindowPosition(d.hWnd, 500, 3)");
    EXPECT_EQ(EvalText("repr(wndMgr.GetWindowLocalPosition(d.hWnd))"), "(90, 3)");
    EXPECT_EQ(EvalText("repr(wndMgr.GetWindowGlobalPosition(d.hWnd))"), "(290, 103)");
    Run("wndMgr.SetWindowPosition(d.hWnd, -5, 50)");
    EXPECT_EQ(EvalText("repr(wndMgr.GetWindowLocalPosition(d.hWnd))"), "(0, 10)");
    // Moves made by the script are clamped but not reported; OnMove belongs to dragging.
    EXPECT_EQ(Take("'OnMove'"), "");

    // Dragged with the mouse: moves are reported while pressed, also once the cursor has left the button.
    Run("wndMgr.AddFlag(d.hWnd, 'movable')");
    // The button is at local (0, 10), which is global (200, 110), so this point is its middle.
    manager->DispatchMouseMove(205, 115);
    manager->DispatchLeftButtonDown(205, 115);
    // A shift of 195 is cut to 90. The button then ends at global x = 300, so the cursor is
    // outside it.
    manager->DispatchMouseMove(400, 115);
    EXPECT_EQ(EvalText("repr(wndMgr.GetWindowLocalPosition(d.hWnd))"), "(90, 10)");
    EXPECT_EQ(Take("'OnMove', 'DownEvent', 'OnMouseOverOut'"), "d.DownEvent d.OnMove d.OnMouseOverOut");
    // Both coordinates are already at their upper limits, yet the drag still reports the move.
    manager->DispatchMouseMove(420, 116);
    EXPECT_EQ(Take("'OnMove'"), "d.OnMove");
}

TEST_F(ButtonTest, FlashingButtonBlinksWhileTheCursorIsAway)
{
    MakeButton("Button");
    Run("wndMgr.Flash(b.hWnd)");
    EXPECT_TRUE(m_pButton->IsFlash());
    DWORD dwNow = 1000;
    // The lambda reads dwNow by reference, so assigning to it in the loop moves the clock.
    platform::SetTimeSource([&] { return dwNow; });
    STATEMANAGER.BeginScene();
    for (DWORD dwTime : {1000u, 1500u})
    {
        dwNow = dwTime;
        // Cleared on each pass so that the counts and events belong to this frame alone.
        Recorder().Clear();
        Take();
        manager->Render();
        const bool bOddHalfSecond = (dwTime / 500) % 2;
        // 1000 / 500 = 2 is even and the button is drawn; 1500 / 500 = 3 is odd and nothing is
        // drawn. The window beside it only records events, so it adds no draw calls.
        EXPECT_EQ(Recorder().Count("DrawPrimitive") + Recorder().Count("DrawIndexedPrimitive") > 0, !bOddHalfSecond)
            << dwTime;
        EXPECT_EQ(Take("'OnRender'").find("b.OnRender") != std::string::npos, !bOddHalfSecond) << dwTime;
    }
    STATEMANAGER.EndScene();
    // Removes the lambda before the dwNow it refers to goes out of scope.
    platform::SetTimeSource({});
}

// Covers a window of the wrong kind, a plain button given a drag button's function, a zero handle
// and a surplus argument.
TEST_F(ButtonTest, ButtonFunctionsRefuseOtherKinds)
{
    MakeButton("Button");
    Run("box = W('Box', 'box')");
    ExpectNone({"wndMgr.Down(box.hWnd)", "wndMgr.SetUpVisual(box.hWnd, 'up.bmp')", "wndMgr.IsDown(box.hWnd)",
                "wndMgr.GetUpVisualFileName(o.hWnd)", "wndMgr.SetRestrictMovementArea(b.hWnd, 0, 0, 1, 1)",
                "wndMgr.Flash(0)", "wndMgr.Enable(b.hWnd, 1)"});
    // Still zero: the refused SetUpVisual did not size the box to the picture.
    EXPECT_EQ(Window("box.hWnd")->GetWidth(), 0);
    EXPECT_EQ(Take(c_szButtonEvents), "");
}
} // namespace
