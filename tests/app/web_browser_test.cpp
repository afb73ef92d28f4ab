/*
 * Checks the embedded web browser calls through the platform layer's windows, without a real page
 * being drawn. A fixture starts the browser code and gives the focus to a parent window; each test
 * then shows, moves, navigates or hides a page and reads the outcome from the focus, the client
 * rectangle and the reported address. The browser's window handle is never returned by the show,
 * so the tests take it from GetFocus() right after a successful one. Start-up and clean-up must
 * pair up, which the OLE initialize count verifies at the end of every test.
 */
#include "app/webpage/WebBrowser.h"
#include "platform/d3d/D3DBackend.h"
#include "platform/web/DesktopWebView.h"
#include "platform/web/WebBrowserControl.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace
{
class WebBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::ResetWindows();
        // Read before start-up, so that TearDown can tell whether clean-up gave back every OLE
        // initialization made in between.
        m_iOleBefore = platform::GetOleInitializeCount();
        ASSERT_TRUE(WebBrowser_Startup(nullptr));
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "GameWindow";
        RegisterClassA(&wc);
        m_hParent = CreateWindowExA(0, "GameWindow", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        // The parent holds the focus before any page is shown; the tests rely on this to see it
        // taken and given back.
        SetFocus(m_hParent);
    }
    void TearDown() override
    {
        // The browser goes before the clean-up, and the count is compared only after both.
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
    // The rectangle is left, top, right, bottom: {10, 20, 310, 220} is 300 wide and 200 high.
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
    // 310 - 10 = 300; had the refused call resized the window, this would be 50.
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
    // Width 105 - 5 = 100 and height 55 - 5 = 50, down from 400 x 300.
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
    // Hiding with nothing shown must leave the focus alone, and the show after it succeeds without
    // any reset: an injected failure is used up by one attempt.
    WebBrowser_Hide();
    EXPECT_EQ(GetFocus(), m_hParent);
    EXPECT_TRUE(WebBrowser_Show(m_hParent, "http://127.0.0.1/", {0, 0, 100, 100}));
}

TEST_F(WebBrowserTest, NavigateNeedsABrowserWindow)
{
    // The parent is a valid window but holds no browser, hence -5; a null address on a real
    // browser window gives -6.
    EXPECT_EQ(WebBrowser_Navigate(m_hParent, "http://127.0.0.1/"), -5);
    ASSERT_TRUE(WebBrowser_Show(m_hParent, "http://127.0.0.1/", {0, 0, 100, 100}));
    EXPECT_EQ(WebBrowser_Navigate(GetFocus(), nullptr), -6);
    EXPECT_EQ(WebBrowser_Navigate(GetFocus(), "http://127.0.0.1/b"), 0);
    EXPECT_EQ(WebBrowser_GetLocationURL(), "http://127.0.0.1/b");
}

TEST_F(WebBrowserTest, OnlyHttpHttpsAndFileAddressesLoad)
{
    ASSERT_TRUE(WebBrowser_Show(m_hParent, "file:///srv/news.html", {0, 0, 100, 100}));
    const HWND hBrowser = GetFocus();
    for (const char* c_szRefused : {"javascript:alert(1)", "data:text/html,x", "ftp://127.0.0.1/", " http://x/",
                                    "about:blank", "httpx://x/", "news", ":x"})
    {
        // A refused address still returns 0, so only the unchanged location shows that it was not
        // loaded.
        EXPECT_EQ(WebBrowser_Navigate(hBrowser, c_szRefused), 0);
        EXPECT_EQ(WebBrowser_GetLocationURL(), "file:///srv/news.html") << c_szRefused;
    }
    for (const char* c_szAllowed : {"HTTPS://127.0.0.1/", "http://127.0.0.1/a", "File:///srv/b.html"})
    {
        WebBrowser_Navigate(hBrowser, c_szAllowed);
        // The scheme is matched without regard to case, and the location keeps the spelling it was
        // given.
        EXPECT_EQ(WebBrowser_GetLocationURL(), c_szAllowed);
    }
}

using WebBrowserOwnProcess = WebBrowserTest;

// A desktop whose toolkit cannot be loaded: the page fails as a window that cannot be made, and the game goes on.
TEST_F(WebBrowserOwnProcess, WithoutTheToolkitTheShowFails)
{
    // Undoes the fixture's start-up so that the one below runs under the window backend;
    // TearDown's clean-up then pairs with that second start-up.
    WebBrowser_Cleanup();
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    platform::web::SetWebViewModulePath("/nonexistent/libvesk_webview.so");
    platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Window);
    ASSERT_TRUE(WebBrowser_Startup(nullptr));
    EXPECT_FALSE(WebBrowser_Show(m_hParent, "http://127.0.0.1/", {0, 0, 100, 100}));
    EXPECT_FALSE(WebBrowser_IsVisible());
    EXPECT_EQ(GetFocus(), m_hParent);
    // The backend choice is not part of the fixture, so the test itself switches back.
    platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Headless);
}

// Start-up in window mode leaves the toolkit alone: the first page loads it (here, fails to), and the next page does
// not try again.
TEST_F(WebBrowserOwnProcess, TheToolkitStartsWithTheFirstPage)
{
    WebBrowser_Cleanup();
    testsupport::TempDir dir;
    // Capturing begins before start-up, so a toolkit message logged too early would be seen.
    testsupport::SyserrCapture syserr;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    platform::web::SetWebViewModulePath("/nonexistent/libvesk_webview.so");
    platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Window);
    ASSERT_TRUE(WebBrowser_Startup(nullptr));
    EXPECT_EQ(syserr.Text().find("web page:"), std::string::npos) << syserr.Text();
    EXPECT_FALSE(WebBrowser_Show(m_hParent, "http://127.0.0.1/", {0, 0, 100, 100}));
    const std::string c_strAfterFirst = syserr.Text();
    EXPECT_NE(c_strAfterFirst.find("web page: no web view module"), std::string::npos) << c_strAfterFirst;
    EXPECT_FALSE(WebBrowser_Show(m_hParent, "http://127.0.0.1/", {0, 0, 100, 100}));
    // An unchanged log is the evidence: a second loading attempt would have added another line.
    EXPECT_EQ(syserr.Text(), c_strAfterFirst);
    platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Headless);
}

TEST_F(WebBrowserTest, OffScreenTheShowFails)
{
    // Switched after the fixture's start-up and with no restart, so the failure has to come from
    // the show itself.
    platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Offscreen);
    EXPECT_FALSE(WebBrowser_Show(m_hParent, "http://127.0.0.1/", {0, 0, 100, 100}));
    EXPECT_FALSE(WebBrowser_IsVisible());
    platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Headless);
}
} // namespace
