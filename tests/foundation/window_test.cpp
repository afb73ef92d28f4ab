/*
 * Exercises the application window against a simulated window system. The tests inject messages,
 * cursor positions and failures through the platform calls, then check what the window object
 * reports or which messages it handled. A recording subclass notes what reaches its window
 * procedure before passing it on. The simulated windows are shared by the whole process, so the
 * fixture resets them around each test.
 */
#include "foundation/window/MSApplication.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class CRecordingApp : public CMSApplication
{
public:
    LRESULT WindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam) override
    {
        // Recording comes first, so if the base handler causes further messages, they are listed
        // after the one that caused them.
        m_messages.push_back(uiMsg);
        return CMSApplication::WindowProcedure(hWnd, uiMsg, wParam, lParam);
    }
    std::vector<UINT> m_messages;
};

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::ResetWindows();
        m_app.Initialize(GetModuleHandleA(nullptr));
    }
    // Runs while m_app is still alive, because the fixture object is destroyed only after
    // TearDown.
    void TearDown() override { platform::ResetWindows(); }

    CRecordingApp m_app;
};

TEST_F(WindowTest, WindowsWithTheSameSettingsShareOneClassRegisteredOnce)
{
    const int before = platform::GetRegisterClassCount();
    CMSWindow first, second;
    ASSERT_TRUE(first.Create("one"));
    ASSERT_TRUE(second.Create("two"));
    EXPECT_EQ(platform::GetWindowClassName(first.GetWindowHandle()),
              platform::GetWindowClassName(second.GetWindowHandle()));
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(platform::GetWindowClassName(first.GetWindowHandle())->rfind("vesk - s0:b4:p:", 0), 0u);
    // The bound also admits 0, the result when the class was registered before the baseline was
    // taken.
    EXPECT_LE(platform::GetRegisterClassCount() - before, 1);

    CMSWindow other;
    ASSERT_TRUE(other.Create("three", WHITE_BRUSH));
    EXPECT_NE(platform::GetWindowClassName(other.GetWindowHandle()),
              platform::GetWindowClassName(first.GetWindowHandle()));
}

TEST_F(WindowTest, ShowMinimiseAndRestoreDriveTheActiveAndVisibleFlags)
{
    ASSERT_TRUE(m_app.Create("app"));
    EXPECT_FALSE(m_app.IsVisible());
    m_app.SetSize(800, 600);
    m_app.Show(true);
    EXPECT_TRUE(m_app.IsActive());
    EXPECT_TRUE(m_app.IsVisible());

    platform::MinimizeWindowByUser(m_app.GetWindowHandle());
    EXPECT_FALSE(m_app.IsActive());
    EXPECT_FALSE(m_app.IsVisible());
    EXPECT_EQ(platform::GetInvalidateCount(m_app.GetWindowHandle()), 1);

    platform::RestoreWindowByUser(m_app.GetWindowHandle());
    EXPECT_TRUE(m_app.IsActive());
    EXPECT_TRUE(m_app.IsVisible());
}

TEST_F(WindowTest, SetSizeGivesTheAskedClientAreaAndTheCursorIsInClientCoordinates)
{
    ASSERT_TRUE(m_app.Create("app"));
    m_app.SetSize(800, 600);
    RECT rc{};
    m_app.GetClientRect(&rc);
    EXPECT_EQ(rc.right, 800);
    EXPECT_EQ(rc.bottom, 600);

    m_app.SetPosition(100, 50);
    RECT outer{};
    GetWindowRect(m_app.GetWindowHandle(), &outer);
    POINT origin{0, 0};
    ClientToScreen(m_app.GetWindowHandle(), &origin);
    EXPECT_EQ(outer.left, 100);
    // The client origin minus the outer left edge is the width of one side border, and the window
    // has two. With an origin at x 104 the border is 4 and the outer width 808.
    EXPECT_EQ(outer.right - outer.left, 800 + 2 * (origin.x - 100));

    platform::InjectCursorPos(origin.x + 10, origin.y + 20);
    POINT pt{};
    m_app.GetMousePosition(&pt);
    EXPECT_EQ(pt.x, 10);
    EXPECT_EQ(pt.y, 20);

    platform::SetScreenSize(1920, 1080);
    EXPECT_EQ(m_app.GetScreenWidth(), 1920);
    EXPECT_EQ(m_app.GetScreenHeight(), 1080);
}

TEST_F(WindowTest, CreationMessagesReachOnlyTheDefaultProcedure)
{
    ASSERT_TRUE(m_app.Create("app"));
    // The pump tests below lean on this: they read index 0 of m_messages as the first injected
    // message.
    EXPECT_TRUE(m_app.m_messages.empty());
}

TEST_F(WindowTest, FailedCreationReturnsFalse)
{
    platform::FailNextCreateWindow();
    EXPECT_FALSE(m_app.Create("app"));
    EXPECT_EQ(m_app.GetWindowHandle(), nullptr);
}

TEST_F(WindowTest, CloseEndsThePumpAfterTheMessagesBeforeIt)
{
    ASSERT_TRUE(m_app.Create("app"));
    const HWND hWnd = m_app.GetWindowHandle();
    platform::InjectMessage(hWnd, WM_USER, 0, 0);
    platform::InjectMessage(hWnd, WM_CLOSE, 0, 0);

    ASSERT_TRUE(m_app.IsMessage());
    EXPECT_TRUE(m_app.MessageProcess()); // WM_USER
    EXPECT_TRUE(m_app.MessageProcess()); // WM_CLOSE
    EXPECT_EQ(m_app.m_messages.front(), WM_USER);
    EXPECT_EQ(m_app.m_messages[1], WM_CLOSE);
    // Handling WM_CLOSE leaves a quit message in the queue, so the pump still has something to
    // fetch. MessageProcess removes it and returns false, which is the signal to leave the main
    // loop.
    EXPECT_TRUE(m_app.IsMessage());
    EXPECT_FALSE(m_app.MessageProcess()); // the quit message
    EXPECT_FALSE(m_app.IsMessage());
}

TEST_F(WindowTest, KeyPressesAreTranslatedIntoCharacters)
{
    ASSERT_TRUE(m_app.Create("app"));
    platform::InjectMessage(m_app.GetWindowHandle(), WM_KEYDOWN, 'A', 0);
    // The queue is drained in a loop because WM_CHAR is added only while WM_KEYDOWN is being
    // processed.
    while (m_app.IsMessage())
        ASSERT_TRUE(m_app.MessageProcess());
    EXPECT_EQ(m_app.m_messages, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR}));
}

TEST_F(WindowTest, DestroyForgetsTheWindowAndItsQueuedMessages)
{
    ASSERT_TRUE(m_app.Create("app"));
    // Copied before Destroy, so that IsWindow is asked about the old handle.
    const HWND hWnd = m_app.GetWindowHandle();
    m_app.Show(true);
    platform::InjectMessage(hWnd, WM_USER, 0, 0);
    m_app.Destroy();
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_FALSE(m_app.IsVisible());
    EXPECT_FALSE(m_app.IsMessage());
}
} // namespace
