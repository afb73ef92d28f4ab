// The web page for real: the client in a window of its own display (Xvfb) runs tests/data/app/webpage/system.py,
// which paints the game screen magenta and shows a green page (blue once it has a key) over a rectangle of it; the
// test moves it along step by step and reads the screen back as a capture of the X screen would. Off screen the same
// script runs through with the creation error logged. Skipped without Xvfb or xdotool.
#include "tests/app/ClientRun.h"
#include "tests/app/DemoLayout.h"
#include "tests/app/DesktopClientFixture.h"
#include "tests/support/DesktopPrograms.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::CClientRun;

using RGB = std::array<int, 3>;
constexpr RGB c_kGame{255, 0, 255}, c_kGameRecoloured{0, 255, 255}, c_kPage{0, 192, 0}, c_kPageKeyed{0, 0, 255};

// The client folder: the demo's plain files (no packs, so the plain system.py runs) and the script and page.
void LayOutWebPageRun()
{
    for (const char* c_szName : {"lib", "locale.cfg", "tesra2client.dat"})
        fs::copy(fs::path(VESK_DEMO_FOLDER) / c_szName, c_szName, fs::copy_options::recursive);
    for (const char* c_szName : {"system.py", "page.html"})
        fs::copy(fs::path(VESK_TEST_DATA) / "app/webpage" / c_szName, c_szName);
    testsupport::WriteFile("tesra2.cfg", "WIDTH\t800\nHEIGHT\t600\nWINDOWED\t1\n");
}

void Step(const char* c_szName)
{
    testsupport::WriteFile(c_szName, "");
}

// Pages served over HTTP on 127.0.0.1, each answer held until the test releases its path: a page that has not drawn,
// or a picture that never comes, for as long as the test likes. Pumped in the test's own waits (no thread).
class CHeldPages
{
public:
    CHeldPages()
    {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_listen, 8) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~CHeldPages()
    {
        for (const SClient& c_rClient : m_clients)
            close(c_rClient.fd);
        if (m_listen >= 0)
            close(m_listen);
    }
    CHeldPages(const CHeldPages&) = delete;
    CHeldPages& operator=(const CHeldPages&) = delete;

    std::string URL(const std::string& c_rPath) const { return "http://127.0.0.1:" + std::to_string(m_port) + c_rPath; }
    bool IsAsked(const std::string& c_rPath) const
    {
        return std::any_of(m_clients.begin(), m_clients.end(),
                           [&](const SClient& c_rClient) { return PathOf(c_rClient.request) == c_rPath; }) ||
               m_answered.contains(c_rPath);
    }
    void Release(const std::string& c_rPath, const std::string& c_rBody) { m_bodies[c_rPath] = c_rBody; }

    void Pump()
    {
        for (int fd; (fd = accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;)
            m_clients.push_back({fd, {}});
        for (SClient& rClient : m_clients)
        {
            char buf[4096];
            for (ssize_t n; (n = recv(rClient.fd, buf, sizeof(buf), 0)) > 0;)
                rClient.request.append(buf, size_t(n));
        }
        std::erase_if(m_clients,
                      [&](const SClient& c_rClient)
                      {
                          const std::string c_strPath = PathOf(c_rClient.request);
                          const auto it = m_bodies.find(c_strPath);
                          if (it == m_bodies.end())
                              return false;
                          const std::string c_strAnswer =
                              "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                              std::to_string(it->second.size()) + "\r\n\r\n" + it->second;
                          (void)send(c_rClient.fd, c_strAnswer.data(), c_strAnswer.size(), MSG_NOSIGNAL);
                          shutdown(c_rClient.fd, SHUT_WR);
                          close(c_rClient.fd);
                          m_answered.insert(c_strPath);
                          return true;
                      });
    }

private:
    struct SClient
    {
        int fd;
        std::string request;
    };
    // The path of a whole request's first line; empty until the request is whole.
    static std::string PathOf(const std::string& c_rRequest)
    {
        if (c_rRequest.find("\r\n\r\n") == std::string::npos)
            return {};
        const size_t begin = c_rRequest.find(' ');
        const size_t end = begin == std::string::npos ? begin : c_rRequest.find(' ', begin + 1);
        return end == std::string::npos ? std::string() : c_rRequest.substr(begin + 1, end - begin - 1);
    }

    int m_listen = -1;
    uint16_t m_port = 0;
    std::vector<SClient> m_clients;
    std::map<std::string, std::string> m_bodies;
    std::set<std::string> m_answered;
};

class WebPageDesktopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::ExpectDesktopSuiteName();
        if (!testsupport::HaveProgram("xdotool"))
            GTEST_SKIP() << "xdotool is not installed";
        m_display = std::make_unique<testsupport::CVirtualDisplay>();
        if (m_display->Name().empty())
            GTEST_SKIP() << "no Xvfb";
        m_pX = XOpenDisplay(m_display->Name().c_str());
        ASSERT_NE(m_pX, nullptr);
        LayOutWebPageRun();
    }
    void TearDown() override
    {
        m_client.reset();
        if (m_pX)
            XCloseDisplay(m_pX);
        m_display.reset();
    }

    std::string Xdotool(const std::string& c_rArgs) { return testsupport::Xdotool(m_display->Name(), c_rArgs); }

    // The screen's colour at a point of the game window's client area, read from the root window as xwd reads it.
    RGB ColourAt(int x, int y)
    {
        XImage* pImage =
            XGetImage(m_pX, DefaultRootWindow(m_pX), m_iOriginX + x, m_iOriginY + y, 1, 1, AllPlanes, ZPixmap);
        if (!pImage)
            return {-1, -1, -1};
        const unsigned long pixel = XGetPixel(pImage, 0, 0);
        XDestroyImage(pImage);
        return {int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff)};
    }

    // Waits for a condition, serving the pages meanwhile.
    bool Until(const std::function<bool()>& c_rfnDone, std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do
        {
            m_pages.Pump();
            if (c_rfnDone())
                return true;
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    bool WaitForColour(int x, int y, const RGB& c_rColour)
    {
        return Until([&] { return ColourAt(x, y) == c_rColour; }, 120s);
    }

    // The window that has the keyboard.
    Window FocusWindow()
    {
        Window focus = None;
        int iRevert = 0;
        XGetInputFocus(m_pX, &focus, &iRevert);
        return focus;
    }

    // Whether the keyboard is in a window the game window holds: the page's.
    bool IsFocusInside(Window game)
    {
        const Window focus = FocusWindow();
        Window root = None, parent = None;
        Window* pChildren = nullptr;
        unsigned int uChildren = 0;
        if (focus == None || focus == PointerRoot || !XQueryTree(m_pX, focus, &root, &parent, &pChildren, &uChildren))
            return false;
        if (pChildren)
            XFree(pChildren);
        return parent == game;
    }

    // The client on the display with the game screen up; its window's id (not the page's: those come and go).
    std::string StartClient(std::vector<std::pair<std::string, std::string>> environment)
    {
        environment.emplace_back("DISPLAY", m_display->Name());
        if (!std::getenv("VESK_DRAW_INTERVAL_MS"))
            environment.emplace_back("VESK_DRAW_INTERVAL_MS", std::to_string(testsupport::c_kTestDrawInterval.count()));
        m_client = std::make_unique<CClientRun>(std::vector<std::string>{"--window"}, environment);
        if (!m_client->WaitForOutput("web: ready", 240s))
        {
            ADD_FAILURE() << m_client->Errors();
            return {};
        }
        const std::string window = testsupport::FindProcessWindow(m_display->Name(), m_client->Pid(), "webpage", 240s,
                                                                  [] { std::this_thread::sleep_for(100ms); });
        if (window.empty())
            return {};
        Window child = 0;
        XTranslateCoordinates(m_pX, Window(std::stoul(window)), DefaultRootWindow(m_pX), 0, 0, &m_iOriginX, &m_iOriginY,
                              &child);
        return window;
    }

    int KeyDowns() const
    {
        const std::string out = m_client->Output();
        int n = 0;
        for (size_t at = out.find("input: 0100 "); at != std::string::npos; at = out.find("input: 0100 ", at + 1))
            ++n;
        return n;
    }

    std::unique_ptr<testsupport::CVirtualDisplay> m_display;
    testsupport::TempDir m_dir;
    CHeldPages m_pages;
    Display* m_pX = nullptr;
    std::unique_ptr<CClientRun> m_client;
    int m_iOriginX = 0, m_iOriginY = 0;
};

TEST_F(WebPageDesktopTest, PageShowsOverItsRectangleTakesTheKeysMovesAtItsFirstSizeAndGoes)
{
    const std::string window = StartClient({{"VESK_INPUT_TRACE", "1"}});
    ASSERT_FALSE(window.empty());
    Xdotool("windowfocus " + window);
    ASSERT_TRUE(WaitForColour(400, 300, c_kGame));

    // Shown over (100, 80)-(400, 280): the page inside, the game's own pixels around it.
    Step("show");
    // The first page starts the web view module: on a loaded machine that takes a while.
    ASSERT_TRUE(m_client->WaitForOutput("web: shown 1", 240s)) << m_client->Output();
    ASSERT_TRUE(WaitForColour(250, 180, c_kPage)) << m_client->Errors();
    for (auto [x, y] : {std::pair{101, 81}, {398, 81}, {101, 278}, {398, 278}})
        EXPECT_EQ(ColourAt(x, y), c_kPage) << x << "," << y;
    // The game's own pixels come back with its next frame where the page's window passed on its way in.
    for (auto [x, y] : {std::pair{98, 180}, {402, 180}, {250, 78}, {250, 282}, {700, 500}})
        EXPECT_TRUE(WaitForColour(x, y, c_kGame)) << x << "," << y;

    // Keys go to the page, not the game.
    const int iKeyDownsBefore = KeyDowns();
    Xdotool("key x");
    EXPECT_TRUE(WaitForColour(250, 180, c_kPageKeyed));
    EXPECT_EQ(KeyDowns(), iKeyDownsBefore);

    // Moved to (300, 250)-(500, 350): it goes there at its first size, 300 x 200; the old place is the game's again.
    Step("move");
    ASSERT_TRUE(m_client->WaitForOutput("web: moved", 30s));
    EXPECT_TRUE(WaitForColour(301, 251, c_kPageKeyed));
    EXPECT_TRUE(WaitForColour(150, 120, c_kGame));
    for (auto [x, y] : {std::pair{598, 448}, {550, 400}})
        EXPECT_EQ(ColourAt(x, y), c_kPageKeyed) << x << "," << y;
    for (auto [x, y] : {std::pair{298, 300}, {602, 300}, {450, 452}, {250, 180}})
        EXPECT_EQ(ColourAt(x, y), c_kGame) << x << "," << y;

    // Hidden: nothing of it is left, and keys reach the game again.
    Step("hide");
    ASSERT_TRUE(m_client->WaitForOutput("web: hidden 0", 30s));
    EXPECT_TRUE(WaitForColour(450, 350, c_kGame));
    for (int y = 5; y < 600; y += 30)
        for (int x = 5; x < 800; x += 30)
            ASSERT_EQ(ColourAt(x, y), c_kGame) << x << "," << y;
    Xdotool("key y");
    EXPECT_TRUE(m_client->WaitForOutput("input: 0100 ", 20s)) << m_client->Output();

    // The client ends with a page shown: a clean exit, no sanitizer report.
    Step("end");
    EXPECT_TRUE(m_client->WaitForOutput("web: shown again 1", 30s));
    EXPECT_EQ(m_client->WaitForExit(60s), 0) << m_client->Errors();
    EXPECT_EQ(m_client->Errors().find("Sanitizer"), std::string::npos) << m_client->Errors();
}

// A page that has not drawn yet (its server holds the answer) leaves the game on the screen over its rectangle, not a
// blank box; once it has drawn it shows there, and the client goes on to a clean end.
TEST_F(WebPageDesktopTest, APageComesOverTheGameOnceItHasDrawn)
{
    testsupport::WriteFile("page.url", m_pages.URL("/page.html"));
    const std::string window = StartClient({});
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitForColour(400, 300, c_kGame));

    Step("show");
    // The view asked for the page: its window has been made, and stands wherever it stands until the page draws.
    ASSERT_TRUE(Until([&] { return m_pages.IsAsked("/page.html"); }, 240s)) << m_client->Output() << m_client->Errors();
    ASSERT_TRUE(m_client->WaitForOutput("web: shown 1", 30s)) << m_client->Output();
    for (int i = 0; i < 30; ++i)
    {
        m_pages.Pump();
        ASSERT_EQ(ColourAt(250, 180), c_kGame) << "a box over the game before the page drew (sample " << i << ")";
        std::this_thread::sleep_for(100ms);
    }

    m_pages.Release("/page.html", testsupport::ReadFile(fs::path(VESK_TEST_DATA) / "app/webpage/page.html"));
    ASSERT_TRUE(Until([&] { return ColourAt(250, 180) == c_kPage; }, 120s)) << m_client->Errors();
    for (auto [x, y] : {std::pair{101, 81}, {398, 278}})
        EXPECT_TRUE(WaitForColour(x, y, c_kPage)) << x << "," << y;
    EXPECT_TRUE(WaitForColour(402, 180, c_kGame));

    for (const char* c_szStep : {"move", "hide", "end"})
        Step(c_szStep);
    EXPECT_EQ(m_client->WaitForExit(120s), 0) << m_client->Errors();
}

// A page whose picture never comes (its server holds it) shows once its document has drawn. It comes while another
// program has the keyboard and leaves it there; the game window given the keyboard again passes it on to the page.
TEST_F(WebPageDesktopTest, APageWaitingForAPictureShowsAndTakesTheKeysOnlyThroughTheGameWindow)
{
    testsupport::WriteFile("page.url", m_pages.URL("/page.html"));
    const std::string window = StartClient({{"VESK_INPUT_TRACE", "1"}});
    ASSERT_FALSE(window.empty());
    const Window game = Window(std::stoul(window));
    Xdotool("windowfocus " + window);
    ASSERT_TRUE(WaitForColour(400, 300, c_kGame));
    Step("show");
    ASSERT_TRUE(Until([&] { return m_pages.IsAsked("/page.html"); }, 240s)) << m_client->Output() << m_client->Errors();
    ASSERT_TRUE(m_client->WaitForOutput("web: shown 1", 30s)) << m_client->Output();

    // Another program's window, beside the game's, takes the keyboard while the page loads.
    const Window other =
        XCreateSimpleWindow(m_pX, DefaultRootWindow(m_pX), 0, 0, 40, 40, 0, 0, WhitePixel(m_pX, DefaultScreen(m_pX)));
    XMapRaised(m_pX, other);
    XSync(m_pX, False);
    ASSERT_TRUE(Until(
        [&]
        {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(m_pX, other, &attributes) && attributes.map_state == IsViewable;
        },
        30s));
    XSetInputFocus(m_pX, other, RevertToParent, CurrentTime);
    XSync(m_pX, False);

    std::string strPage = testsupport::ReadFile(fs::path(VESK_TEST_DATA) / "app/webpage/page.html");
    strPage.insert(strPage.find("</body>"), "<img src=\"/picture.png\" width=\"10\" height=\"10\">");
    m_pages.Release("/page.html", strPage);
    ASSERT_TRUE(Until([&] { return ColourAt(250, 180) == c_kPage; }, 120s)) << m_client->Errors();
    EXPECT_TRUE(m_pages.IsAsked("/picture.png"));
    EXPECT_TRUE(WaitForColour(398, 278, c_kPage));
    EXPECT_EQ(FocusWindow(), other) << "the page took the keyboard from another program";

    // Back in the game window, the keys go to the page, not the game.
    const int iKeyDownsBefore = KeyDowns();
    Xdotool("windowfocus " + window);
    ASSERT_TRUE(Until([&] { return IsFocusInside(game); }, 60s)) << "focus on " << FocusWindow();
    Xdotool("key x");
    EXPECT_TRUE(WaitForColour(250, 180, c_kPageKeyed));
    EXPECT_EQ(KeyDowns(), iKeyDownsBefore);

    for (const char* c_szStep : {"move", "hide", "end"})
        Step(c_szStep);
    EXPECT_EQ(m_client->WaitForExit(120s), 0) << m_client->Errors();
    XDestroyWindow(m_pX, other);
}

// In a full screen that scales the game onto a larger display, the page covers its rectangle as it is seen there, and
// follows it when moved; the game shows everywhere else, where the unscaled rectangle would be too.
TEST_F(WebPageDesktopTest, InAFullScreenThatScalesTheGameThePageCoversItsRectangleAsSeen)
{
    testsupport::WriteFile("tesra2.cfg", "WIDTH\t800\nHEIGHT\t600\nWINDOWED\t0\n");
    const std::string window = StartClient({});
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Until(
        [&]
        {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(m_pX, Window(std::stoul(window)), &attributes) && attributes.width == 1024 &&
                   attributes.height == 768;
        },
        120s));
    Window child = 0;
    XTranslateCoordinates(m_pX, Window(std::stoul(window)), DefaultRootWindow(m_pX), 0, 0, &m_iOriginX, &m_iOriginY,
                          &child);
    // The game's 800 x 600 is seen at 1024 x 768.
    const auto Seen = [](int v) { return v * 1024 / 800; };
    ASSERT_TRUE(WaitForColour(Seen(400), Seen(300), c_kGame));

    Step("show");
    ASSERT_TRUE(m_client->WaitForOutput("web: shown 1", 240s)) << m_client->Output();
    ASSERT_TRUE(WaitForColour(Seen(250), Seen(180), c_kPage)) << m_client->Errors();
    for (auto [x, y] : {std::pair{Seen(100) + 1, Seen(80) + 1},
                        {Seen(400) - 2, Seen(80) + 1},
                        {Seen(100) + 1, Seen(280) - 2},
                        {Seen(400) - 2, Seen(280) - 2}})
        EXPECT_TRUE(WaitForColour(x, y, c_kPage)) << x << "," << y;
    for (auto [x, y] : {std::pair{Seen(100) - 3, Seen(180)},
                        {Seen(400) + 3, Seen(180)},
                        {Seen(250), Seen(80) - 3},
                        {Seen(250), Seen(280) + 3},
                        {105, 85}})
        EXPECT_TRUE(WaitForColour(x, y, c_kGame)) << x << "," << y;

    // Moved to (300, 250): there, at its first size as seen.
    Step("move");
    ASSERT_TRUE(m_client->WaitForOutput("web: moved", 30s));
    for (auto [x, y] : {std::pair{Seen(300) + 1, Seen(250) + 1}, {Seen(600) - 2, Seen(450) - 2}})
        EXPECT_TRUE(WaitForColour(x, y, c_kPage)) << x << "," << y;
    for (auto [x, y] : {std::pair{Seen(250), Seen(180)}, {Seen(300) - 3, Seen(300)}, {Seen(600) + 3, Seen(300)}})
        EXPECT_TRUE(WaitForColour(x, y, c_kGame)) << x << "," << y;

    for (const char* c_szStep : {"hide", "end"})
        Step(c_szStep);
    EXPECT_EQ(m_client->WaitForExit(120s), 0)
        << m_client->Output() << m_client->Errors() << testsupport::ReadFile("syserr.txt");
}

// A show that fails (here the toolkit cannot open the display) leaves the rectangle to the game: its frames keep
// coming there.
TEST_F(WebPageDesktopTest, AShowThatFailsLeavesTheRectangleToTheGame)
{
    const std::string window = StartClient({{"GDK_BACKEND", "wayland"}});
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitForColour(250, 180, c_kGame));
    Step("show");
    ASSERT_TRUE(m_client->WaitForOutput("web: shown 0", 240s)) << m_client->Output() << m_client->Errors();
    EXPECT_NE(testsupport::ReadFile("syserr.txt").find("web page: the toolkit cannot open the X display"),
              std::string::npos)
        << testsupport::ReadFile("syserr.txt");

    testsupport::WriteFile("colour", "");
    ASSERT_TRUE(WaitForColour(700, 500, c_kGameRecoloured));
    for (auto [x, y] : {std::pair{250, 180}, {101, 81}, {398, 278}})
        EXPECT_TRUE(WaitForColour(x, y, c_kGameRecoloured)) << x << "," << y;

    for (const char* c_szStep : {"move", "hide", "end"})
        Step(c_szStep);
    EXPECT_EQ(m_client->WaitForExit(120s), 0) << m_client->Errors();
}

// The desktop taken away while the page's toolkit runs beside the game: another program closes the game window, cuts
// the game's connection (xkill), or the X server itself ends, taking the toolkit's connection too. The client's own
// handlers end it with status 1 and one line, through its normal end (its settings written); the toolkit's exit on a
// lost display never runs.
struct SPageLossCase
{
    const char* c_szName;
    const char* c_szCommand; // xdotool's on the game window; null: the server ends
    const char* c_szLine;
};

class WebPageDesktopLossTest : public WebPageDesktopTest, public testing::WithParamInterface<SPageLossCase>
{
};

TEST_P(WebPageDesktopLossTest, TheClientEndsWithOneLineAndStatusOne)
{
    const SPageLossCase& c_rCase = GetParam();
    const std::string window = StartClient({});
    ASSERT_FALSE(window.empty());
    Step("show");
    ASSERT_TRUE(m_client->WaitForOutput("web: shown 1", 240s)) << m_client->Output();
    ASSERT_TRUE(WaitForColour(250, 180, c_kPage)) << m_client->Errors();

    if (c_rCase.c_szCommand)
    {
        Xdotool(std::string(c_rCase.c_szCommand) + " " + window);
    }
    else
    {
        // This process's own connection goes first: its loss would end the test.
        XCloseDisplay(m_pX);
        m_pX = nullptr;
        m_display->End();
    }
    EXPECT_EQ(m_client->WaitForExit(240s), 1) << m_client->Errors();
    const std::string c_strErrors = m_client->Errors();
    EXPECT_EQ(std::count(c_strErrors.begin(), c_strErrors.end(), '\n'), 1) << c_strErrors;
    EXPECT_NE(c_strErrors.find(c_rCase.c_szLine), std::string::npos) << c_strErrors;
    for (const char* c_szReport : {"Sanitizer", "runtime error", "X Error", "X connection", "Gdk-"})
        EXPECT_EQ(c_strErrors.find(c_szReport), std::string::npos) << c_strErrors;
    // Standard error is the log's from its opening on: the sanitizers' reports land there, and the toolkit's words
    // as its own handler ends the process.
    const std::string c_strLog = testsupport::ReadFile("syserr.txt");
    for (const char* c_szReport : {"Sanitizer", "runtime error", "X connection", "Fatal IO error",
                                   "lost its connection", "X Window System error", "X Error"})
        EXPECT_EQ(c_strLog.find(c_szReport), std::string::npos) << c_strLog;
    // The scripts' loop ended and the client's end ran to its close: the settings are the client's own writing.
    EXPECT_NE(m_client->Output().find("web: end after"), std::string::npos) << m_client->Output();
    EXPECT_NE(testsupport::ReadFile("tesra2.cfg").find("WIDTH\t\t\t\t\t\t800\r\n"), std::string::npos)
        << testsupport::ReadFile("tesra2.cfg");
}

INSTANTIATE_TEST_SUITE_P(WithThePageShown, WebPageDesktopLossTest,
                         testing::Values(SPageLossCase{"WindowClosed", "windowclose",
                                                       "another program closed the window"},
                                         SPageLossCase{"ConnectionCut", "windowkill", "the connection to the display"},
                                         SPageLossCase{"ServerEnded", nullptr, "the connection to the display"}),
                         [](const testing::TestParamInfo<SPageLossCase>& c_rInfo)
                         { return std::string(c_rInfo.param.c_szName); });

// The scripted visit in a window, its notice page shown over the login screen, and the display ended as the game
// phase begins, under its loading picture: the one line, and no report of the game's frames, which never showed.
using WebPageDesktopVisitLossTest = testsupport::DesktopClientTest;

TEST_F(WebPageDesktopVisitLossTest, TheDisplayEndedBeforeTheGameShowedReportsNoGameFrames)
{
    testsupport::LayOutDemo();
    ConfigureWindow();
    m_isErrorCaptured = true;
    m_server = std::make_unique<testserver::CDemoServer>();
    m_server->SetChecks({.isSequence = true});
    ASSERT_TRUE(m_server->Listen());
    StartClient({"--account-port", std::to_string(m_server->GetAccountPort()), "--game-port",
                 std::to_string(m_server->GetGamePort())});
    ASSERT_TRUE(WaitFor("demo: web page shown", 240s)) << Output() << Errors();
    ASSERT_TRUE(WaitFor("demo: game phase\n", 240s)) << Output() << Errors();
    m_display->End();
    EXPECT_EQ(WaitForExit(240s), 1) << Output() << Errors();
    const std::string c_strErrors = Errors();
    EXPECT_EQ(std::count(c_strErrors.begin(), c_strErrors.end(), '\n'), 1) << c_strErrors;
    EXPECT_NE(c_strErrors.find("the connection to the display"), std::string::npos) << c_strErrors;
    const std::string c_strOutput = Output();
    if (c_strOutput.find("demo: game shown") == std::string::npos)
        EXPECT_EQ(c_strOutput.find("demo: game phase:"), std::string::npos) << c_strOutput;
    EXPECT_EQ(c_strOutput.find(" 0 frames"), std::string::npos) << c_strOutput;
}

using WebPageOffscreenTest = testing::Test;

TEST_F(WebPageOffscreenTest, TheScriptRunsThroughWithTheCreationErrorLogged)
{
    testsupport::TempDir dir;
    LayOutWebPageRun();
    for (const char* c_szStep : {"show", "move", "hide", "end"})
        Step(c_szStep);
    CClientRun client({"--offscreen"}, {});
    EXPECT_EQ(client.WaitForExit(120s), 0) << client.Errors();
    const std::string out = client.Output();
    for (const char* c_szLine : {"web: shown 0", "web: moved", "web: hidden 0", "web: shown again 0", "web: end after"})
        EXPECT_NE(out.find(c_szLine), std::string::npos) << c_szLine << "\n" << out;
    EXPECT_NE(testsupport::ReadFile("syserr.txt").find("CREATE_WEBBROWSER_ERROR:"), std::string::npos);
    EXPECT_EQ(client.Errors().find("Sanitizer"), std::string::npos) << client.Errors();
}
} // namespace
