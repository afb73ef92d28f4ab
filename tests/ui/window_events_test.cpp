/*
 * Sends mouse, key and input method events into a window manager and checks which script windows
 * receive them, and in what order. Windows are built from Python with Rec, the manager's Dispatch
 * calls stand in for real input, and the handlers' calls collect in one shared record. Take
 * returns that record as a string and empties it, dropping the entries its filter leaves out, so
 * an expectation covers the calls since the last Take. A value of 1 in a window's answers means
 * the handler took the event, which ends the search for a receiver.
 */
#include "platform/Clock.h"
#include "tests/ui/WindowFixture.h"

namespace
{
class WindowEventsTest : public testsupport::WindowTest
{
protected:
    void TearDown() override
    {
        // The time source set by a test may capture a local variable by reference, which is gone
        // once the test body returns. It is reset before the base teardown, so nothing that runs
        // there can read the clock through a dangling reference.
        platform::SetTimeSource({});
        WindowTest::TearDown();
    }
};

TEST_F(WindowEventsTest, TheLaterOfTwoOverlappingWindowsIsPickedAndDrawnLast)
{
    Run("a = Rec('a', w=100, h=100)\nb = Rec('b', x=50, y=50, w=100, h=100)");
    // a covers 0 to 100 and b 50 to 150 on both axes, so (75, 75) lies in both and (20, 20) in a
    // alone. The old window hears that the cursor left before the new one hears that it came.
    manager->DispatchMouseMove(75, 75);
    EXPECT_EQ(Take("'OnMouseOverIn'"), "b.OnMouseOverIn");
    manager->DispatchMouseMove(20, 20);
    EXPECT_EQ(Take("'OnMouseOverIn', 'OnMouseOverOut'"), "b.OnMouseOverOut a.OnMouseOverIn");
    manager->Render();
    EXPECT_EQ(Take("'OnRender'"), "a.OnRender b.OnRender");
    manager->Update();
    EXPECT_EQ(Take("'OnUpdate'"), "a.OnUpdate b.OnUpdate");
    EXPECT_EQ(EvalLong("wndMgr.IsPickedWindow(a.hWnd)"), 1);
}

TEST_F(WindowEventsTest, AHiddenParentHidesItsSubtree)
{
    // c is shown itself; the hidden parent alone keeps it from being picked, updated or drawn.
    Run("p = Rec('p', w=100, h=100, show=False)\nc = Rec('c', parent=p, w=50, h=50)");
    manager->DispatchMouseMove(10, 10);
    manager->Update();
    manager->Render();
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(manager->GetPointWindow(), nullptr);

    Run("wndMgr.Show(p.hWnd)");
    // The cursor has not moved, but a move to the same point picks again and so finds the window
    // that has just been shown.
    manager->DispatchMouseMove(10, 10);
    EXPECT_EQ(Take("'OnMouseOverIn'"), "c.OnMouseOverIn");
}

TEST_F(WindowEventsTest, PickAlwaysComesFirstButSkipsHiddenWindows)
{
    // under covers the same point as the other three. It is picked as long as both pick-always
    // windows are out of sight: hidden by its own flag, inner through its parent p.
    Run("under = Rec('under', layer='CURTAIN', w=100, h=100)\n"
        "hidden = Rec('hidden', w=100, h=100, show=False)\n"
        "p = Rec('p', w=100, h=100, show=False)\n"
        "inner = Rec('inner', parent=p, w=100, h=100)\n"
        "wndMgr.SetPickAlways(hidden.hWnd)\nwndMgr.SetPickAlways(inner.hWnd)");
    manager->DispatchMouseMove(10, 10);
    EXPECT_EQ(Take("'OnMouseOverIn'"), "under.OnMouseOverIn");
    Run("wndMgr.Show(p.hWnd)");
    manager->DispatchMouseMove(10, 10);
    EXPECT_EQ(Take("'OnMouseOverIn'"), "inner.OnMouseOverIn");
    // With both pick-always windows visible, the one that was added first wins.
    Run("wndMgr.Show(hidden.hWnd)");
    manager->DispatchMouseMove(10, 10);
    EXPECT_EQ(Take("'OnMouseOverIn'"), "hidden.OnMouseOverIn");
}

TEST_F(WindowEventsTest, ALockWindowConfinesPickingKeysAndInput)
{
    Run("lock = Rec('lock', x=300, y=300, w=100, h=100)\n"
        "inner = Rec('inner', parent=lock, w=10, h=10)\n"
        "other = Rec('other', w=100, h=100)\n"
        "other.answers.update(OnKeyDown=1, OnIMETab=1, OnIMEReturn=1)\n"
        "wndMgr.SetFocus(other.hWnd)\nwndMgr.Lock(lock.hWnd)");
    // Locking takes the focus away from a window outside the locked subtree.
    EXPECT_EQ(Take(), "other.OnSetFocus other.OnKillFocus");
    // (10, 10) lies over other and far outside lock, yet lock becomes the window under the cursor.
    // Inside the subtree normal picking applies: inner covers 300 to 310, so (305, 305) finds it.
    manager->DispatchMouseMove(10, 10);
    EXPECT_EQ(Take("'OnMouseOverIn'"), "lock.OnMouseOverIn");
    manager->DispatchMouseMove(305, 305);
    EXPECT_EQ(Take("'OnMouseOverIn'"), "inner.OnMouseOverIn");

    manager->DispatchKeyDown(30);
    manager->DispatchKeyUp(30);
    // False shows that nobody took the Tab: lock gave no answer, and other, which would have taken
    // it, was not asked.
    EXPECT_FALSE(manager->DispatchIMETab());
    EXPECT_FALSE(manager->DispatchIMEReturn());
    // With a lock window and no focus, a key from the input method arrives as OnKeyDown, not as
    // OnIMEKeyDown.
    manager->DispatchIMEKeyDown(31);
    manager->DispatchEscapeKey();
    EXPECT_EQ(Take("'OnKeyDown', 'OnKeyUp', 'OnIMETab', 'OnIMEReturn', 'OnPressEscapeKey'"),
              "lock.OnKeyDown(30,) lock.OnKeyUp(30,) lock.OnIMETab lock.OnIMEReturn lock.OnKeyDown(31,) "
              "lock.OnPressEscapeKey");

    // Unlocking gives the focus back to the window that lost it to the lock, and keys reach it
    // again.
    Run("wndMgr.Unlock()");
    EXPECT_EQ(Take(), "other.OnSetFocus");
    manager->DispatchKeyDown(30);
    EXPECT_TRUE(manager->DispatchIMETab());
    EXPECT_EQ(Take("'OnKeyDown', 'OnIMETab'"), "other.OnKeyDown(30,) other.OnIMETab");
}

TEST_F(WindowEventsTest, LocksStackAndUnwind)
{
    // Locking the window that already holds the lock adds no second level, so one Unlock is enough
    // to get from b back to a.
    Run("a = Rec('a')\nb = Rec('b')\nwndMgr.Lock(a.hWnd)\nwndMgr.Lock(b.hWnd)\nwndMgr.Lock(b.hWnd)");
    EXPECT_EQ(manager->GetLockWindow(), Window("b.hWnd"));
    Run("wndMgr.Unlock()");
    EXPECT_EQ(manager->GetLockWindow(), Window("a.hWnd"));
    // The second of these calls finds no lock left and must do nothing.
    Run("wndMgr.Unlock()\nwndMgr.Unlock()");
    EXPECT_EQ(manager->GetLockWindow(), nullptr);
}

TEST_F(WindowEventsTest, FocusMovesThroughTheFocusHistory)
{
    // Setting the focus to b a second time sends no events. KillFocus then hands the focus back to
    // a, the previous holder, instead of leaving it empty.
    Run("a = Rec('a')\nb = Rec('b')\nc = Rec('c')\n"
        "wndMgr.SetFocus(a.hWnd)\nwndMgr.SetFocus(b.hWnd)\nwndMgr.SetFocus(b.hWnd)\nwndMgr.KillFocus()");
    EXPECT_EQ(Take(), "a.OnSetFocus a.OnKillFocus b.OnSetFocus b.OnKillFocus a.OnSetFocus");
    // With the history used up, the first call takes the focus from a and the second has nobody
    // left to notify.
    Run("wndMgr.KillFocus()\nwndMgr.KillFocus()");
    EXPECT_EQ(Take(), "a.OnKillFocus");
    EXPECT_EQ(manager->GetFocusWindow(), nullptr);

    // Tab with nobody taking it cycles through the history, oldest first.
    Run("wndMgr.SetFocus(a.hWnd)\nwndMgr.SetFocus(b.hWnd)\nwndMgr.SetFocus(c.hWnd)");
    Take();
    // With a, b, c focused in that order, three Tabs go from c to a, to b and back to c.
    EXPECT_TRUE(manager->DispatchIMETab());
    EXPECT_EQ(Take("'OnSetFocus', 'OnKillFocus'"), "c.OnKillFocus a.OnSetFocus");
    EXPECT_TRUE(manager->DispatchIMETab());
    EXPECT_EQ(Take("'OnSetFocus', 'OnKillFocus'"), "a.OnKillFocus b.OnSetFocus");
    EXPECT_TRUE(manager->DispatchIMETab());
    EXPECT_EQ(Take("'OnSetFocus', 'OnKillFocus'"), "b.OnKillFocus c.OnSetFocus");
}

TEST_F(WindowEventsTest, TabIsOfferedToTheFocusThenTheTreeAndRaisesTheGameWindow)
{
    Run("g1 = Rec('g1', layer='GAME')\ng2 = Rec('g2', layer='GAME')\nedit = Rec('edit', parent=g1)\n"
        "wndMgr.AddFlag(g1.hWnd, 'float')\n"
        "wndMgr.SetFocus(edit.hWnd)\nwndMgr.SetFocus(g2.hWnd)");
    Take();
    EXPECT_TRUE(manager->DispatchIMETab());
    // The focus first, then the tree from the top-most window down, then the history.
    EXPECT_EQ(Take(), "g2.OnIMETab g2.OnIMETab g1.OnIMETab edit.OnIMETab g2.OnKillFocus edit.OnSetFocus g1.OnTop");
    // The last child of a layer is the top-most one. Giving the focus to edit raised g1, the
    // floating window that contains it, above g2.
    EXPECT_EQ(manager->GetLayer("GAME")->GetChildren().back(), Window("g1.hWnd"));

    // edit now has the focus and takes the Tab, so neither the tree nor the history is consulted.
    Run("edit.answers['OnIMETab'] = 1");
    EXPECT_TRUE(manager->DispatchIMETab());
    EXPECT_EQ(Take(), "edit.OnIMETab");
}

TEST_F(WindowEventsTest, TheKeyUpGoesToTheWindowThatTookTheKeyDown)
{
    Run("a = Rec('a')\nb = Rec('b')\na.answers['OnKeyDown'] = 1\nb.answers['OnKeyDown'] = 1\n"
        "wndMgr.SetFocus(a.hWnd)");
    manager->DispatchKeyDown(30);
    Run("wndMgr.SetFocus(b.hWnd)");
    manager->DispatchKeyDown(30); // auto-repeat
    // The first key up goes to a alone: the auto-repeat taken by b did not replace the entry made
    // by the first key down. The second finds no entry and reaches b as the focus, then b and a
    // through the tree.
    manager->DispatchKeyUp(30);
    manager->DispatchKeyUp(30); // no entry left: the focus, then the tree
    EXPECT_EQ(Take("'OnKeyDown', 'OnKeyUp'"),
              "a.OnKeyDown(30,) b.OnKeyDown(30,) a.OnKeyUp(30,) b.OnKeyUp(30,) b.OnKeyUp(30,) a.OnKeyUp(30,)");
}

TEST_F(WindowEventsTest, KeysWithoutFocusGoToTheTreeTopFirst)
{
    Run("a = Rec('a')\nb = Rec('b')\nhidden = Rec('hidden', show=False)\nhidden.answers['OnKeyDown'] = 1\n"
        "a.answers['OnKeyDown'] = 1");
    // hidden would take the key but is not asked, and b is asked but does not take it. The key up
    // then goes straight to a, passing over b.
    manager->DispatchKeyDown(40);
    manager->DispatchKeyUp(40);
    EXPECT_EQ(Take("'OnKeyDown', 'OnKeyUp'"), "b.OnKeyDown(40,) a.OnKeyDown(40,) a.OnKeyUp(40,)");
}

TEST_F(WindowEventsTest, EscapeAsksTheDeepestWindowsFirst)
{
    Run("p = Rec('p')\nc1 = Rec('c1', parent=p)\nc2 = Rec('c2', parent=p)\nq = Rec('q')\n"
        "h = Rec('h', show=False)");
    manager->DispatchEscapeKey();
    EXPECT_EQ(Take(), "q.OnPressEscapeKey c2.OnPressEscapeKey c1.OnPressEscapeKey p.OnPressEscapeKey");
    // The focus has no priority for Escape. p holds it, but c1 lies deeper and takes the key
    // before p is reached.
    Run("c1.answers['OnPressEscapeKey'] = 1\nwndMgr.SetFocus(p.hWnd)");
    Take();
    manager->DispatchEscapeKey();
    EXPECT_EQ(Take(), "q.OnPressEscapeKey c2.OnPressEscapeKey c1.OnPressEscapeKey");
}

TEST_F(WindowEventsTest, ExitAsksTheFocusThenEveryChildAfterItsSubtree)
{
    Run("p = Rec('p')\nc1 = Rec('c1', parent=p)\nc2 = Rec('c2', parent=p, show=False)\n"
        "g = Rec('g', parent=c2)\nq = Rec('q')\nwndMgr.SetFocus(c1.hWnd)");
    Take();
    manager->DispatchExitKey();
    // A hidden child's subtree is still asked; the hidden child itself is not.
    EXPECT_EQ(Take(), "c1.OnPressExitKey q.OnPressExitKey g.OnPressExitKey c1.OnPressExitKey p.OnPressExitKey");
    Run("c1.answers['OnPressExitKey'] = 1");
    manager->DispatchExitKey();
    EXPECT_EQ(Take(), "c1.OnPressExitKey");
}

TEST_F(WindowEventsTest, InputMethodEventsReachTheShownFocusWindowOnly)
{
    Run("p = Rec('p')\nedit = Rec('edit', parent=p)\nwndMgr.SetFocus(edit.hWnd)");
    Take();
    manager->DispatchIMEUpdate();
    manager->DispatchIMEKeyDown(65);
    manager->DispatchIMEChangeCodePage();
    manager->DispatchIMEOpenCandidateList();
    manager->DispatchIMECloseCandidateList();
    manager->DispatchIMEOpenReadingWnd();
    manager->DispatchIMECloseReadingWnd();
    EXPECT_EQ(Take(), "edit.OnIMEUpdate edit.OnIMEKeyDown(65,) edit.OnIMEChangeCodePage edit.OnIMEOpenCandidateList "
                      "edit.OnIMECloseCandidateList edit.OnIMEOpenReadingWnd edit.OnIMECloseReadingWnd");
    // edit keeps its own show state; hiding its parent is enough to cut it off from input method
    // events.
    Run("wndMgr.Hide(p.hWnd)");
    manager->DispatchIMEUpdate();
    EXPECT_FALSE(manager->DispatchIMEReturn());
    EXPECT_EQ(Take(), "");
}

TEST_F(WindowEventsTest, PressesRaiseFloatingWindowsAndDragMovesWithinTheLimit)
{
    // back fills the whole 800 by 600 screen, so a press on it raises it above w and covers w
    // completely.
    Run("back = Rec('back', w=800, h=600)\n"
        "w = Rec('w', x=100, y=100, w=200, h=50)\n"
        "wndMgr.AddFlag(w.hWnd, 'movable')\nwndMgr.AddFlag(w.hWnd, 'limit')\n"
        "wndMgr.AddFlag(back.hWnd, 'float')");
    manager->DispatchMouseMove(10, 10);
    manager->DispatchLeftButtonDown(10, 10);
    EXPECT_EQ(Take("'OnTop', 'OnMouseLeftButtonDown'"), "back.OnTop back.OnMouseLeftButtonDown");
    manager->DispatchLeftButtonUp(10, 10);
    // w has to be on top again, or the press at (110, 110) below would land on back.
    Run("wndMgr.SetTop(w.hWnd)\nwndMgr.AddFlag(w.hWnd, 'float')\nwndMgr.SetTop(w.hWnd)");
    Take();

    manager->DispatchMouseMove(110, 110);
    manager->DispatchLeftButtonDown(110, 110);
    // The press took w 10 units from its corner, and the drag keeps that offset until the limit
    // applies. The largest x is 800 - 200 = 600, the largest y is 600 - 50 = 550, and the smallest
    // of both is 0.
    manager->DispatchMouseMove(5000, 110);
    manager->DispatchMouseMove(-700, 110);
    manager->DispatchMouseMove(-700, 9000);
    EXPECT_EQ(Take("'OnMoveWindow'"), "w.OnMoveWindow(600,100) w.OnMoveWindow(0,100) w.OnMoveWindow(0,550)");
    EXPECT_TRUE(manager->IsDragging());

    // The bias arguments are left, right, top, bottom. x now runs from 5 to 800 - 200 - 10 = 590.
    // restrict_y makes y ignore the cursor, but the limit still pulls it from 550 to 600 - 50 - 30
    // = 520.
    Run("wndMgr.AddFlag(w.hWnd, 'restrict_y')\nwndMgr.SetLimitBias(w.hWnd, 5, 10, 20, 30)");
    manager->DispatchMouseMove(-700, 0);
    manager->DispatchMouseMove(5000, 0);
    EXPECT_EQ(Take("'OnMoveWindow'"), "w.OnMoveWindow(5,520) w.OnMoveWindow(590,520)");
    // The release is far from w, which stands at (590, 520), but it still belongs to the window
    // that was pressed.
    manager->DispatchLeftButtonUp(0, 0);
    EXPECT_EQ(Take("'OnMouseLeftButtonUp'"), "w.OnMouseLeftButtonUp");
}

TEST_F(WindowEventsTest, DragableWindowsGetDragEventsAndAttachedOnesPassThePressUp)
{
    Run("top = Rec('top', w=300, h=300)\nchild = Rec('child', parent=top, x=10, y=10, w=100, h=100)\n"
        "wndMgr.AddFlag(child.hWnd, 'attach')\nwndMgr.AddFlag(top.hWnd, 'dragable')");
    manager->DispatchMouseMove(20, 30);
    manager->DispatchLeftButtonDown(20, 30);
    // The drag event carries the distance from the press: 25 - 20 = 5 and 40 - 30 = 10. top gets
    // it because the attached child passed the press on.
    manager->DispatchMouseMove(25, 40);
    EXPECT_EQ(Take("'OnMouseLeftButtonDown', 'OnMouseDrag'"), "top.OnMouseLeftButtonDown top.OnMouseDrag(5,10)");
}

TEST_F(WindowEventsTest, AReleaseWithinTheOnceIgnoreTimeIsDropped)
{
    DWORD dwNow = 1000;
    platform::SetTimeSource([&dwNow] { return dwNow; });
    Run("a = Rec('a', w=100, h=100)");
    manager->DispatchMouseMove(10, 10);

    // These are the two sides of the limit: a release 499 ms after the call is dropped, one at 500
    // ms is delivered.
    for (DWORD dwDelay : {499u, 500u})
    {
        SCOPED_TRACE(dwDelay);
        Take();
        manager->DispatchLeftButtonDown(10, 10);
        Run("wndMgr.OnceIgnoreMouseLeftButtonUpEvent()");
        dwNow += dwDelay;
        manager->DispatchLeftButtonUp(50, 50);
        if (dwDelay < 500)
        {
            EXPECT_EQ(Take("'OnMouseLeftButtonUp'"), "");
            // A dropped release does not move the stored cursor position either; it stays at the
            // press, not at (50, 50).
            EXPECT_EQ(EvalText("repr(wndMgr.GetMousePosition())"), "(10, 10)");
            manager->DispatchLeftButtonUp(20, 20); // only the first release is tested
        }
        EXPECT_EQ(Take("'OnMouseLeftButtonUp'"), "a.OnMouseLeftButtonUp");
    }
}

TEST_F(WindowEventsTest, ARightReleaseNobodyTakesDropsTheAttachedIcon)
{
    Run("class MouseHandler:\n    def DeattachObject(self):\n        events.append('mouse.DeattachObject')\n"
        "mouse = MouseHandler()\nwndMgr.SetMouseHandler(mouse)\n"
        "a = Rec('a', w=100, h=100)\nwndMgr.AttachIcon(1, 27010, 5, 257, 3)");
    BYTE byWidth = 0;
    BYTE byHeight = 0;
    manager->GetAttachedIconSize(&byWidth, &byHeight);
    // The width of 257 does not fit into a BYTE and comes back as 257 - 256 = 1.
    EXPECT_EQ(byWidth, 1);
    EXPECT_EQ(byHeight, 3);
    EXPECT_EQ(manager->GetAttachingIndex(), 27010u);

    Run("a.answers['OnMouseRightButtonUp'] = 1");
    manager->DispatchMouseMove(10, 10);
    manager->DispatchRightButtonDown(10, 10);
    manager->DispatchRightButtonUp(10, 10);
    EXPECT_TRUE(manager->IsAttaching());
    EXPECT_EQ(Take("'OnMouseRightButtonDown', 'OnMouseRightButtonUp', 'DeattachObject'"),
              "a.OnMouseRightButtonDown a.OnMouseRightButtonUp");

    Run("a.answers['OnMouseRightButtonUp'] = 0");
    manager->DispatchRightButtonDown(10, 10);
    manager->DispatchRightButtonUp(10, 10);
    // DeattachObject in the script only records its call, so it is the manager that clears the
    // attached state.
    EXPECT_FALSE(manager->IsAttaching());
    EXPECT_EQ(Take("'OnMouseRightButtonUp', 'DeattachObject'"),
              "a.OnMouseRightButtonUp a.OnMouseRightButtonUp mouse.DeattachObject");
}

TEST_F(WindowEventsTest, MiddleAndDoubleClicksGoToTheWindowUnderTheCursor)
{
    Run("a = Rec('a', w=100, h=100)\nb = Rec('b', x=200, w=100, h=100)\n"
        "a.answers['OnMouseMiddleButtonUp'] = 1");
    manager->DispatchMouseMove(10, 10);
    manager->DispatchMiddleButtonDown(10, 10);
    manager->DispatchMouseMove(210, 10);
    // The first release goes to a, where the button went down, although the cursor is over b. The
    // second has no press behind it and goes to b.
    manager->DispatchMiddleButtonUp(210, 10);
    manager->DispatchMiddleButtonUp(210, 10);
    manager->DispatchLeftButtonDoubleClick(210, 10);
    EXPECT_EQ(Take("'OnMouseMiddleButtonDown', 'OnMouseMiddleButtonUp', 'OnMouseLeftButtonDoubleClick'"),
              "a.OnMouseMiddleButtonDown a.OnMouseMiddleButtonUp b.OnMouseMiddleButtonUp "
              "b.OnMouseLeftButtonDoubleClick");
}

TEST_F(WindowEventsTest, CursorPositionsAreScaledToTheScreen)
{
    manager->SetClientSize(400, 300);
    // A size with a zero or negative side is ignored as a whole, so 400 by 300 stays in force: 101
    // * 800 / 400 = 202 and 51 * 600 / 300 = 102.
    manager->SetClientSize(0, 600);
    manager->SetClientSize(600, -1);
    manager->DispatchMouseMove(101, 51);
    EXPECT_EQ(EvalText("repr(wndMgr.GetMousePosition())"), "(202, 102)");
    EXPECT_FLOAT_EQ(float(PyFloat_AsDouble(python::PyObjectPtr(Eval("wndMgr.GetAspect()")).get())), 400.0f / 300);

    // The layers follow the screen size, while the root window keeps its width of 0.
    Run("wndMgr.SetScreenSize(1024, 768)");
    EXPECT_EQ(manager->GetLayer("CURTAIN")->GetWidth(), 1024);
    EXPECT_EQ(manager->GetLayer("GAME")->GetRect().bottom, 768);
    EXPECT_EQ(manager->GetRootWindow()->GetWidth(), 0);

    Run("a = Rec('a', x=100, y=100, w=10, h=10)");
    // 60 * 1024 / 400 is 153.6, cut to 153, which is 53 from the window's left edge at 100. The y
    // axis gives the same with 768 / 300.
    manager->DispatchMouseMove(60, 60);
    EXPECT_EQ(EvalText("repr(wndMgr.GetMouseLocalPosition(a.hWnd))"), "(53, 53)");
}

TEST_F(WindowEventsTest, AnAttachedIconKeepsTheCursorFromPassingTheScreenSize)
{
    manager->SetClientSize(800, 600);
    manager->AttachIcon(0, 0, 0, 1, 1);
    // The limit is the screen size itself, so the cursor may stand at 800, one past the last
    // column.
    manager->DispatchMouseMove(900, 700);
    EXPECT_EQ(EvalText("repr(wndMgr.GetMousePosition())"), "(800, 600)");
}

TEST(WindowManagerAspectTest, AZeroClientHeightGivesOne)
{
    UI::CWindowManager manager;
    EXPECT_EQ(manager.GetAspect(), 1.0f);
    // Without a client size there is nothing to scale by, and the position must come out as 0
    // instead of dividing by zero. Starting x and y at -1 shows that both are really written.
    manager.SetMousePosition(10, 10);
    int32_t x = -1;
    int32_t y = -1;
    manager.GetMousePosition(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}
} // namespace
