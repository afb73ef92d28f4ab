#include "tests/app/ApplicationFixture.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::ApplicationTest;

class InputTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        ASSERT_TRUE(Create());
        m_hWnd = m_app->GetWindowHandle();
    }

    void Post(UINT uMsg, WPARAM wParam = 0, int x = 10, int y = 20)
    {
        platform::InjectMessage(m_hWnd, uMsg, wParam, MAKELPARAM(x, y));
    }
    // Handles every waiting message, as the loop does between frames.
    void Pump()
    {
        while (m_app->IsMessage())
            ASSERT_TRUE(m_app->MessageProcess());
    }

    HWND m_hWnd = nullptr;
};

TEST_F(InputTest, TheCaptureStaysWhileAnyButtonIsHeld)
{
    Post(WM_LBUTTONDOWN);
    Post(WM_RBUTTONDOWN);
    Post(WM_LBUTTONUP);
    Pump();
    EXPECT_EQ(GetCapture(), m_hWnd);
    Post(WM_RBUTTONUP);
    Pump();
    EXPECT_EQ(GetCapture(), nullptr);

    // A release whose press happened elsewhere changes nothing.
    Post(WM_MBUTTONDOWN);
    Pump();
    ReleaseCapture();
    Post(WM_MBUTTONUP);
    Post(WM_LBUTTONDOWN);
    Pump();
    EXPECT_EQ(GetCapture(), m_hWnd);
}

TEST_F(InputTest, TheCursorMessageSetsTheHardwareCursorOnlyWhileShown)
{
    ASSERT_TRUE(m_app->SetCursorNum(CPythonApplication::CURSOR_SHAPE_ATTACK));
    HCURSOR hAttack = GetCursor();
    SetCursor(nullptr);
    EXPECT_EQ(SendMessageA(m_hWnd, WM_SETCURSOR, 0, 0), 0);
    EXPECT_EQ(GetCursor(), hAttack);

    m_app->SetCursorVisible(FALSE);
    SendMessageA(m_hWnd, WM_SETCURSOR, 0, 0);
    EXPECT_EQ(GetCursor(), nullptr);
}

TEST_F(InputTest, MessagesTheApplicationKeepsFromTheSystem)
{
    EXPECT_EQ(SendMessageA(m_hWnd, WM_IME_STARTCOMPOSITION, 0, 0), 1);
    EXPECT_EQ(SendMessageA(m_hWnd, WM_SYSKEYUP, VK_MENU, 0), 0);
    // Closing asks the scripts and leaves the window and the loop alone.
    EXPECT_EQ(SendMessageA(m_hWnd, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(m_hWnd));
    EXPECT_FALSE(m_app->IsMessage());
}
} // namespace
