// Windows destroyed from inside their own events, twice, or through handles that are no longer valid. Run under
// the address sanitizer, these show that no walk or dispatch touches a deleted window.
#include "foundation/python/ScriptHandles.h"
#include "tests/ui/WindowFixture.h"

namespace
{
using WindowDestroyTest = testsupport::WindowTest;

TEST_F(WindowDestroyTest, DestroyFromInsideOnRenderDeletesAtTheNextUpdate)
{
    // a also opens new windows in the layer being walked, enough to move the layer's list in memory.
    Run("a = Rec('a')\nb = Rec('b')\nc = Rec('c', parent=a)\nextra = []\n"
        "a.actions['OnRender'] = lambda: (wndMgr.Destroy(a.hWnd), wndMgr.Destroy(b.hWnd),\n"
        "                                 extra.extend(Rec('x%d' % i) for i in range(64)))");
    const size_t uWindows = manager->GetWindowCount();
    manager->Render();
    // c was a's child: detached and hidden before the walk reached it; b never drew; the new ones wait a frame.
    EXPECT_EQ(Take("'OnRender'"), "a.OnRender");
    EXPECT_EQ(manager->GetPendingDeleteCount(), 2u);
    EXPECT_EQ(manager->GetWindowCount(), uWindows + 64);
    manager->Update();
    EXPECT_EQ(manager->GetPendingDeleteCount(), 0u);
    EXPECT_EQ(manager->GetWindowCount(), uWindows + 62);
    Run("extra[:] = [x for x in extra if x.name == 'x63']");
    manager->Render();
    EXPECT_EQ(Take("'OnRender'"), "x63.OnRender");
}

TEST_F(WindowDestroyTest, DestroyAndReparentFromInsideOnUpdate)
{
    Run("p = Rec('p')\nc1 = Rec('c1', parent=p)\nc2 = Rec('c2', parent=p)\nq = Rec('q')\nr = Rec('r')\n"
        "c1.actions['OnUpdate'] = lambda: (wndMgr.Destroy(p.hWnd), wndMgr.SetParent(r.hWnd, q.hWnd))");
    manager->Update();
    // The walk keeps the windows it started with: r is updated under q and again where it stood.
    EXPECT_EQ(Take("'OnUpdate'"), "p.OnUpdate c1.OnUpdate q.OnUpdate r.OnUpdate r.OnUpdate");
    manager->Update();
    EXPECT_EQ(Take("'OnUpdate'"), "q.OnUpdate r.OnUpdate");
}

TEST_F(WindowDestroyTest, DestroyFromInsideOnKeyDownLeavesNoKeyEntry)
{
    Run("p = Rec('p')\nedit = Rec('edit', parent=p)\nother = Rec('other')\n"
        "edit.answers['OnKeyDown'] = 1\n"
        "edit.actions['OnKeyDown'] = lambda: (wndMgr.Destroy(edit.hWnd), wndMgr.Destroy(p.hWnd))\n"
        "wndMgr.SetFocus(edit.hWnd)");
    manager->DispatchKeyDown(30);
    EXPECT_EQ(manager->GetFocusWindow(), nullptr);
    manager->Update();
    manager->DispatchKeyUp(30);
    EXPECT_EQ(Take("'OnKeyDown', 'OnKeyUp'"), "edit.OnKeyDown(30,) other.OnKeyUp(30,)");

    // The same through the tree walk, with the window destroying itself on the first key.
    Run("other.answers['OnKeyDown'] = 1\nother.actions['OnKeyDown'] = lambda: wndMgr.Destroy(other.hWnd)");
    manager->DispatchKeyDown(31);
    manager->Update();
    manager->DispatchKeyUp(31);
    EXPECT_EQ(Take("'OnKeyDown', 'OnKeyUp'"), "other.OnKeyDown(31,)");
}

TEST_F(WindowDestroyTest, DestroyFromInsideMouseEvents)
{
    Run("a = Rec('a', w=100, h=100)\n"
        "wndMgr.AddFlag(a.hWnd, 'movable')\n"
        "a.actions['OnMouseLeftButtonDown'] = lambda: wndMgr.Destroy(a.hWnd)\n"
        "b = Rec('b', x=200, w=100, h=100)\n"
        "b.actions['OnMouseOverOut'] = lambda: wndMgr.Destroy(a.hWnd)");
    manager->DispatchMouseMove(10, 10);
    manager->DispatchLeftButtonDown(10, 10);
    manager->DispatchMouseMove(20, 20);
    manager->DispatchLeftButtonUp(20, 20);
    manager->Update();
    EXPECT_EQ(Take("'OnMouseOverIn', 'OnMouseLeftButtonDown'"), "a.OnMouseOverIn a.OnMouseLeftButtonDown");

    // Leaving b destroys the window the cursor enters: it must not become the window under the cursor.
    Run("a = Rec('a', w=100, h=100)");
    manager->DispatchMouseMove(210, 10);
    manager->DispatchMouseMove(10, 10);
    EXPECT_EQ(manager->GetPointWindow(), nullptr);
    manager->Update();
    manager->DispatchLeftButtonDown(10, 10);
    manager->DispatchMouseMove(10, 10);
    EXPECT_EQ(Take("'OnMouseOverIn', 'OnMouseOverOut', 'OnMouseLeftButtonDown'"), "b.OnMouseOverIn b.OnMouseOverOut");
}

TEST_F(WindowDestroyTest, FocusLockAndPickAlwaysForgetADestroyedWindow)
{
    Run("a = Rec('a', w=100, h=100)\nb = Rec('b')\n"
        "wndMgr.SetFocus(a.hWnd)\nwndMgr.SetFocus(b.hWnd)\nwndMgr.Lock(a.hWnd)\nwndMgr.Lock(b.hWnd)\n"
        "wndMgr.SetPickAlways(a.hWnd)\nwndMgr.SetPickAlways(a.hWnd)\n"
        "b.actions['OnKillFocus'] = lambda: wndMgr.Destroy(a.hWnd)");
    Run("wndMgr.KillFocus()");
    EXPECT_EQ(manager->GetFocusWindow(), nullptr);
    Run("wndMgr.Unlock()");
    EXPECT_EQ(manager->GetLockWindow(), nullptr);
    manager->Update();
    manager->DispatchMouseMove(10, 10);
    manager->DispatchIMETab();
    EXPECT_EQ(manager->GetPointWindow(), nullptr);
}

TEST_F(WindowDestroyTest, SecondDestroyStaleAndBogusHandlesAreIgnored)
{
    Run("a = Rec('a')\nh = a.hWnd\nwndMgr.Destroy(h)");
    UI::CWindow* pStale = nullptr;
    ExpectNone({"wndMgr.Destroy(h)", "wndMgr.Show(h)", "wndMgr.IsShow(h)", "wndMgr.GetName(h)",
                "wndMgr.SetParent(h, h)", "wndMgr.SetFocus(h)", "wndMgr.Lock(h)", "wndMgr.GetWindowRect(h)",
                "wndMgr.IsShow(123456)", "wndMgr.IsShow(-5)", "wndMgr.IsShow(2**40)", "wndMgr.IsShow('x')",
                "wndMgr.Destroy(0)", "wndMgr.SetWindowSize(h, 1, 2)"});
    EXPECT_EQ(Window("h"), pStale);
    EXPECT_EQ(manager->GetPendingDeleteCount(), 1u);
    manager->Update();
    ExpectNone({"wndMgr.Destroy(h)", "wndMgr.SetTop(h)"});

    // Directly, too: a second destroy of the same window is ignored, as is the destroy of a layer.
    Run("b = Rec('b')");
    UI::CWindow* pB = Window("b.hWnd");
    manager->DestroyWindow(pB);
    manager->DestroyWindow(pB);
    manager->DestroyWindow(manager->GetLayer("UI"));
    EXPECT_EQ(manager->GetPendingDeleteCount(), 1u);
    manager->Update();
}

TEST_F(WindowDestroyTest, AnUnknownLayerRegistersNothing)
{
    const size_t uWindows = manager->GetWindowCount();
    ExpectNone({"wndMgr.Register(Rec, 'NOPE')", "wndMgr.Register(Rec, 'ui')", "wndMgr.Register(Rec)"});
    EXPECT_EQ(manager->GetWindowCount(), uWindows);
    EXPECT_NE(ErrorLog().find("unknown layer [NOPE]"), std::string::npos);
}

TEST_F(WindowDestroyTest, FormerChildrenStayAliveDetachedHiddenAndWithoutHandler)
{
    Run("p = Rec('p')\nc = Rec('c', parent=p, w=10, h=10)\ng = Rec('g', parent=c)\nwndMgr.Destroy(p.hWnd)");
    manager->Update();
    UI::CWindow* pChild = Window("c.hWnd");
    ASSERT_NE(pChild, nullptr);
    EXPECT_EQ(pChild->GetParent(), nullptr);
    EXPECT_EQ(pChild->GetChildCount(), 0u);
    EXPECT_FALSE(pChild->IsShow());
    EXPECT_FALSE(pChild->HasHandler());
    EXPECT_FALSE(Window("g.hWnd")->HasHandler());
    Take();

    // Shown again, it is in no layer: nothing draws it or gives it events.
    Run("wndMgr.Show(c.hWnd)\nwndMgr.SetFocus(c.hWnd)");
    manager->Render();
    manager->DispatchIMEUpdate();
    EXPECT_EQ(Take(), "");
    Run("wndMgr.Destroy(c.hWnd)\nwndMgr.Destroy(g.hWnd)");
    manager->Update();
}

TEST_F(WindowDestroyTest, AWindowCannotBecomeAChildOfItsOwnSubtree)
{
    Run("p = Rec('p')\nc = Rec('c', parent=p)\nwndMgr.SetParent(p.hWnd, c.hWnd)\nwndMgr.SetParent(p.hWnd, p.hWnd)");
    EXPECT_EQ(Window("p.hWnd")->GetParent(), manager->GetLayer("UI"));
    EXPECT_NE(ErrorLog().find("cannot become a child of its own subtree"), std::string::npos);
    manager->Update();
    manager->Render();
}

TEST_F(WindowDestroyTest, AHandlerDroppedWithoutDestroyLeavesASilentWindow)
{
    Run("gone = Rec('gone', w=100, h=100)\nh = gone.hWnd\ndel gone");
    manager->DispatchMouseMove(10, 10);
    manager->Update();
    manager->Render();
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(EvalLong("wndMgr.IsPickedWindow(h)"), 1);
    Run("wndMgr.Destroy(h)");
}

TEST_F(WindowDestroyTest, HandlersThatCannotBeWeaklyReferencedAreRefused)
{
    Run("plain = wndMgr.Register(5, 'UI')\nnone = wndMgr.Register(None, 'UI')");
    EXPECT_FALSE(Window("plain")->HasHandler());
    EXPECT_FALSE(Window("none")->HasHandler());
    EXPECT_NE(ErrorLog().find("cannot be weakly referenced"), std::string::npos);
}

TEST(WindowHandleTest, HandlesDieWithTheirWindows)
{
    DWORD dwHandle = 0;
    {
        UI::CWindowManager manager;
        UI::CWindow* pWindow = manager.Register(nullptr, "UI");
        ASSERT_NE(pWindow, nullptr);
        dwHandle = pWindow->GetHandle();
        EXPECT_EQ(python::ResolveScriptHandle<UI::CWindow>(dwHandle), pWindow);
    }
    EXPECT_EQ(python::ResolveScriptHandle<UI::CWindow>(dwHandle), nullptr);
}
} // namespace
