#include "app/webpage/WebBrowser.h"
#include "platform/web/WebBrowserControl.h"

#include <gtest/gtest.h>

namespace
{
class WebBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::ResetWindows();
        m_iOleBefore = platform::GetOleInitializeCount();
        ASSERT_TRUE(WebBrowser_Startup(nullptr));
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "GameWindow";
        RegisterClassA(&wc);
        m_hParent = CreateWindowExA(0, "GameWindow", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        SetFocus(m_hParent);
    }
    void TearDown() override
    {
        WebBrowser_Destroy();
        WebBrowser_Cleanup();
        EXPECT_EQ(platform::GetOleInitializeCount(), m_iOleBefore);
        platform::ResetWindows();
    }

    HWND m_hParent = nullptr;
    int m_iOleBefore = 0;
};

TEST_F(WebBrowserTest, ShowNavigatesAndTakesTheFocusHideGivesItBack)
{
    ASSERT_TRUE(WebBrowser_Show(m_hParent, "http://127.0.0.1/news", {10, 20, 310, 220}));
    EXPECT_TRUE(WebBrowser_IsVisible());
    EXPECT_EQ(WebBrowser_GetLocationURL(), "http://127.0.0.1/news");
    const HWND hBrowser = GetFocus();
    EXPECT_NE(hBrowser, m_hParent);
    EXPECT_EQ(platform::GetWindowClassName(hBrowser), "WEBBROWSER");

    // A second page while one is shown is refused: the first stays, with its rectangle.
    EXPECT_FALSE(WebBrowser_Show(m_hParent, "http://127.0.0.1/other", {0, 0, 50, 50}));
    EXPECT_EQ(WebBrowser_GetLocationURL(), "http://127.0.0.1/news");
    RECT rc{};
    GetClientRect(hBrowser, &rc);
    EXPECT_EQ(rc.right, 300);

    WebBrowser_Hide();
    EXPECT_FALSE(WebBrowser_IsVisible());
    EXPECT_FALSE(IsWindow(hBrowser));
    EXPECT_EQ(GetFocus(), m_hParent);
}

TEST_F(WebBrowserTest, MoveResizesTheWindowNotTheBrowser)
{
    WebBrowser_Move({0, 0, 10, 10}); // nothing shown: nothing happens
    ASSERT_TRUE(WebBrowser_Show(m_hParent, "http://127.0.0.1/", {0, 0, 400, 300}));
    const HWND hBrowser = GetFocus();
    WebBrowser_Move({5, 5, 105, 55});
    RECT rc{};
    GetClientRect(hBrowser, &rc);
    EXPECT_EQ(rc.right, 100);
    EXPECT_EQ(rc.bottom, 50);
}

TEST_F(WebBrowserTest, FailedEmbeddingFailsTheShow)
{
    for (int iResult : {-2, -3, -4})
    {
        platform::FailNextWebBrowserEmbed(iResult);
        EXPECT_FALSE(WebBrowser_Show(m_hParent, "http://127.0.0.1/", {0, 0, 100, 100}));
        EXPECT_FALSE(WebBrowser_IsVisible());
        EXPECT_EQ(GetFocus(), m_hParent);
    }
    WebBrowser_Hide();
    EXPECT_EQ(GetFocus(), m_hParent);
    EXPECT_TRUE(WebBrowser_Show(m_hParent, "http://127.0.0.1/", {0, 0, 100, 100}));
}

TEST_F(WebBrowserTest, NavigateNeedsABrowserWindow)
{
    EXPECT_EQ(WebBrowser_Navigate(m_hParent, "http://127.0.0.1/"), -5);
    ASSERT_TRUE(WebBrowser_Show(m_hParent, "http://127.0.0.1/", {0, 0, 100, 100}));
    EXPECT_EQ(WebBrowser_Navigate(GetFocus(), nullptr), -6);
    EXPECT_EQ(WebBrowser_Navigate(GetFocus(), "http://127.0.0.1/b"), 0);
    EXPECT_EQ(WebBrowser_GetLocationURL(), "http://127.0.0.1/b");
}
} // namespace
