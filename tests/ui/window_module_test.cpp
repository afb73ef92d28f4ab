/*
 * Calls the functions of module wndMgr from Python and checks what they return and what they
 * change in the C++ windows and manager. Rec creates the windows, and hWnd is the handle through
 * which a script names one. ExpectNone covers calls that return None, which holds for successful
 * setters as well as for refused arguments, so tests that need to tell the two apart also look at
 * the state or the error log.
 */
#include "tests/ui/WindowFixture.h"

namespace
{
using WindowModuleTest = testsupport::WindowTest;

TEST_F(WindowModuleTest, FlagsByNameIgnoreCase)
{
    Run("a = Rec('a')\nfor f in ('MOVABLE', 'Limit', 'dragable', 'attach', 'restrict_x', 'restrict_y', 'float',\n"
        "          'not_pick', 'ignore_size', 'rtl', ''):\n    wndMgr.AddFlag(a.hWnd, f)");
    // The ten named flags give ten separate bits, 0xF7B together; 0x4 and 0x80 must stay clear.
    EXPECT_EQ(Window("a.hWnd")->GetFlag(), 0x1u | 0x2 | 0x8 | 0x10 | 0x20 | 0x40 | 0x100 | 0x200 | 0x400 | 0x800);
    EXPECT_EQ(EvalLong("wndMgr.IsRTL(a.hWnd)"), 1);
    // LTR is no flag of its own but removes the rtl one, which the next check sees. The unknown
    // name and the missing argument also return None, and the unknown name is logged.
    ExpectNone({"wndMgr.AddFlag(a.hWnd, 'LTR')", "wndMgr.AddFlag(a.hWnd, 'sticky')", "wndMgr.AddFlag(a.hWnd)"});
    EXPECT_EQ(EvalLong("wndMgr.IsRTL(a.hWnd)"), 0);
    EXPECT_NE(ErrorLog().find("Unknown window flag sticky"), std::string::npos);
}

TEST_F(WindowModuleTest, KillFocusInAllItsForms)
{
    Run("a = Rec('a')\nb = Rec('b')\nwndMgr.SetFocus(a.hWnd)");
    struct SCase
    {
        const char* c_szCall;
        bool bKills;
    };
    // A numeric handle other than 0 acts as a condition: the focus is dropped only if that window
    // holds it. No argument, 0 or a value that is no number drops it unconditionally.
    const SCase c_akCases[] = {
        {"wndMgr.KillFocus(b.hWnd)", false}, {"wndMgr.KillFocus(987654)", false}, {"wndMgr.KillFocus(a.hWnd)", true},
        {"wndMgr.KillFocus()", true},        {"wndMgr.KillFocus(0)", true},       {"wndMgr.KillFocus('a')", true},
    };
    for (const SCase& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(c_rkCase.c_szCall);
        // The case before may have taken the focus away, so each one starts by giving it back to
        // a.
        Run("wndMgr.SetFocus(a.hWnd)");
        EXPECT_EQ(EvalLong("wndMgr.IsFocus(a.hWnd)"), 1);
        ExpectNone({c_rkCase.c_szCall});
        EXPECT_EQ(EvalLong("wndMgr.IsFocus(a.hWnd)"), c_rkCase.bKills ? 0 : 1);
    }
    // A destroyed window's handle is no longer the focus window's.
    Run("wndMgr.SetFocus(b.hWnd)\nh = b.hWnd\nwndMgr.Destroy(h)\nwndMgr.SetFocus(a.hWnd)\nwndMgr.KillFocus(h)");
    // The old handle must not be treated like a missing argument or 0, which would have taken the
    // focus from a.
    EXPECT_EQ(EvalLong("wndMgr.IsFocus(a.hWnd)"), 1);
}

TEST_F(WindowModuleTest, GeometryRoundTrips)
{
    // With right and bottom alignment the offset counts back from the parent's far edge, without
    // the child's own size: 100 + 200 - 10 = 290 and 50 + 80 - 20 = 110. The local position stays
    // as it was set.
    Run("p = Rec('p', x=100, y=50, w=200, h=80)\nc = Rec('c', parent=p, x=10, y=20, w=30, h=40)\n"
        "wndMgr.SetLimitBias(c.hWnd, 5, 10, 20, 30)\n"
        "wndMgr.SetWindowHorizontalAlign(c.hWnd, wndMgr.HORIZONTAL_ALIGN_RIGHT)\n"
        "wndMgr.SetWindowVerticalAlign(c.hWnd, wndMgr.VERTICAL_ALIGN_BOTTOM)");
    EXPECT_EQ(EvalText("repr(wndMgr.GetWindowRect(p.hWnd))"), "(100, 50, 200, 80)");
    EXPECT_EQ(EvalText("repr(wndMgr.GetWindowGlobalPosition(c.hWnd))"), "(290, 110)");
    EXPECT_EQ(EvalText("repr(wndMgr.GetWindowLocalPosition(c.hWnd))"), "(10, 20)");
    EXPECT_EQ(EvalText("repr((wndMgr.GetWindowWidth(c.hWnd), wndMgr.GetWindowHeight(c.hWnd)))"), "(30, 40)");
    EXPECT_EQ(EvalLong("wndMgr.GetChildCount(p.hWnd)"), 1);
    // The script passes left, right, top, bottom, while RECT stores left, top, right, bottom, so
    // the middle two values change places.
    const RECT& c_rkBias = Window("c.hWnd")->GetLimitBias();
    EXPECT_EQ(c_rkBias.left, 5);
    EXPECT_EQ(c_rkBias.top, 20);
    EXPECT_EQ(c_rkBias.right, 10);
    EXPECT_EQ(c_rkBias.bottom, 30);

    // The size alone moves nothing until the rectangle is updated.
    Run("wndMgr.SetWindowSize(p.hWnd, 300, 80)");
    EXPECT_EQ(EvalText("repr(wndMgr.GetWindowGlobalPosition(c.hWnd))"), "(290, 110)");
    // The child is placed again from the new width: 100 + 300 - 10 = 390.
    Run("wndMgr.UpdateRect(p.hWnd)");
    EXPECT_EQ(EvalText("repr(wndMgr.GetWindowGlobalPosition(c.hWnd))"), "(390, 110)");
}

TEST_F(WindowModuleTest, NamesShowAndManagerValues)
{
    Run("a = Rec('a', show=False)\nwndMgr.SetName(a.hWnd, '\\uc548\\ub155')\nwndMgr.SetScreenSize(1024, 768)\n"
        "wndMgr.SetAttachingFlag(7)");
    EXPECT_EQ(EvalText("wndMgr.GetName(a.hWnd)"), EvalText("'\\uc548\\ub155'"));
    // Scripts see Unicode text, but the window stores two bytes for each of these characters. The
    // round trip above would also pass with another encoding; this line fixes the bytes.
    EXPECT_EQ(Window("a.hWnd")->GetName(), "\xbe\xc8\xb3\xe7"); // code page 949
    EXPECT_EQ(EvalLong("wndMgr.IsShow(a.hWnd)"), 0);
    Run("wndMgr.Show(a.hWnd)");
    EXPECT_EQ(EvalLong("wndMgr.IsShow(a.hWnd)"), 1);
    // Packs both sizes into one number: 1024 * 10000 + 768.
    EXPECT_EQ(EvalLong("wndMgr.GetScreenWidth() * 10000 + wndMgr.GetScreenHeight()"), 10240768);
    // Any nonzero flag counts as attaching, here 7, without an icon having been attached.
    EXPECT_TRUE(manager->IsAttaching());
    EXPECT_EQ(EvalLong("wndMgr.IsDragging()"), 0);
    Run("wndMgr.SetOutlineFlag(1)");
    EXPECT_EQ(UI::CWindow::GetOutlineFlag(), 1);
    // The outline flag is static, shared by all windows, and would carry over into later tests if
    // it were not set back.
    Run("wndMgr.SetOutlineFlag(0)\nwndMgr.DeattachIcon()");
    EXPECT_FALSE(manager->IsAttaching());
    EXPECT_EQ(EvalLong("wndMgr.VERTICAL_ALIGN_BOTTOM + wndMgr.TEXT_VERTICAL_ALIGN_BOTTOM"), 50);
    EXPECT_EQ(EvalLong("wndMgr.RENDERING_MODE_MODULATE"), 3);
}

TEST_F(WindowModuleTest, OverInNamesAreTracedOncePerChange)
{
    OpenLogFile(true);
    Run("a = Rec('a', w=100, h=100)\nwndMgr.ShowOverInWindowName(1)");
    manager->DispatchMouseMove(10, 10);
    manager->DispatchMouseMove(20, 20);
    // Flushes every open output stream, so that lines still held in a buffer are in the file
    // before it is read.
    std::fflush(nullptr);
    const std::string log = testsupport::ReadFile("log.txt");
    const size_t uFirst = log.find("OverInWindowName [a]");
    // Both moves stay inside a, so a second entry after the first would mean the name is traced
    // per move.
    ASSERT_NE(uFirst, std::string::npos);
    EXPECT_EQ(log.find("OverInWindowName [a]", uFirst + 1), std::string::npos);
}

TEST_F(WindowModuleTest, BadArgumentsReturnNoneWithNothingPending)
{
    Run("a = Rec('a')");
    ExpectNone({"wndMgr.SetScreenSize(1)", "wndMgr.AttachIcon(1, 2, 3, 4)", "wndMgr.SetAttachingFlag('x')",
                "wndMgr.Register()", "wndMgr.Register(a, 5)", "wndMgr.SetName(a.hWnd, 5)",
                "wndMgr.SetParent(a.hWnd, 0)", "wndMgr.SetParent(a.hWnd)", "wndMgr.SetWindowSize(a.hWnd, 1)",
                "wndMgr.SetWindowPosition(a.hWnd, 'x', 1)", "wndMgr.SetLimitBias(a.hWnd, 1, 2, 3)",
                "wndMgr.SetWindowHorizontalAlign(a.hWnd)", "wndMgr.SetColor(a.hWnd)", "wndMgr.SetOutlineFlag()",
                "wndMgr.ShowOverInWindowName(None)", "wndMgr.SetMouseHandler()", "wndMgr.GetWindowRect()",
                "wndMgr.Lock(None)", "wndMgr.SetFocus(1.5)"});
    // Well-formed calls on the same window return None too.
    ExpectNone({"wndMgr.SetColor(a.hWnd, 0xFF00FF00)", "wndMgr.SetTop(a.hWnd)"});
}
} // namespace
