// A person's visit on a desktop with and without a window manager, full screen and in a window: another window takes
// the focus and gives it back, and the game goes on being drawn and taking clicks (full screen meanwhile, it is
// minimised under a window manager and stays whole without one); closing the window asks whether to leave, and Yes or
// a second close ends the client with status 0.
#include "tests/app/DemoLayout.h"
#include "tests/app/DesktopClientFixture.h"

#include <X11/Xutil.h>

namespace
{
using namespace std::chrono_literals;

struct SDesktopCase
{
    const char* c_szName;
    bool isWindowManager;
    bool isFullScreen;
    bool isSecondClose; // leaves by closing again, else by Yes
    friend void PrintTo(const SDesktopCase& c_rCase, std::ostream* pOut) { *pOut << c_rCase.c_szName; }
};

class DesktopFocusTest : public testsupport::DesktopClientTest, public testing::WithParamInterface<SDesktopCase>
{
protected:
    void TearDown() override
    {
        if (m_pOther)
        {
            XDestroyWindow(m_pOther, m_other);
            XCloseDisplay(m_pOther);
        }
        DesktopClientTest::TearDown();
    }

    // A window of another program, shown and given the focus.
    void FocusAnotherWindow()
    {
        if (!m_pOther)
        {
            m_pOther = XOpenDisplay(m_display->Name().c_str());
            ASSERT_NE(m_pOther, nullptr);
            m_other = XCreateSimpleWindow(m_pOther, DefaultRootWindow(m_pOther), 40, 40, 200, 150, 0, 0,
                                          WhitePixel(m_pOther, DefaultScreen(m_pOther)));
            XStoreName(m_pOther, m_other, "another program");
            XMapRaised(m_pOther, m_other);
            XFlush(m_pOther);
        }
        const std::string other = std::to_string(m_other);
        // Mapped (and, with a window manager, taken in by it) before it can take the focus.
        for (int i = 0; i < 100 && !IsMappedOnScreen(other); ++i)
            Pause(50ms);
        Focus(other);
    }

    bool IsMappedOnScreen(const std::string& c_rWindow)
    {
        return OnDisplay("xwininfo -id " + c_rWindow).find("IsViewable") != std::string::npos;
    }

    // The frame's pixels on a coarse grid of the window.
    std::vector<uint32_t> Pixels()
    {
        const auto [width, height] = WindowSize();
        std::vector<uint32_t> pixels;
        Display* pDisplay = XOpenDisplay(m_display->Name().c_str());
        if (!pDisplay || width <= 0 || height <= 0)
        {
            if (pDisplay)
                XCloseDisplay(pDisplay);
            return pixels;
        }
        // A window gone meanwhile is no picture, not the end of the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        if (XImage* pImage = XGetImage(pDisplay, Window(std::stoul(m_window)), 0, 0, unsigned(width), unsigned(height),
                                       AllPlanes, ZPixmap))
        {
            for (int y = height / 16; y < height; y += height / 8)
                for (int x = width / 16; x < width; x += width / 8)
                    pixels.push_back(uint32_t(XGetPixel(pImage, x, y)));
            XDestroyImage(pImage);
        }
        XSync(pDisplay, False);
        XSetErrorHandler(nullptr);
        XCloseDisplay(pDisplay);
        return pixels;
    }

    Display* m_pOther = nullptr;
    Window m_other = 0;
};

// What the window procedure is told when the client's window loses and gets the focus.
constexpr const char* c_szFocusLost = "input: 001c 0 0";
constexpr const char* c_szFocusGained = "input: 001c 1 0";

TEST_P(DesktopFocusTest, TheGameIsDrawnAndTakesClicksAgainOnceTheFocusComesBackAndClosingAsks)
{
    const SDesktopCase& c_rCase = GetParam();
    if (c_rCase.isWindowManager && !StartWindowManager())
        GTEST_SKIP() << "no window manager (openbox)";
    testsupport::LayOutDemo();
    // A new user's client is full screen.
    if (!c_rCase.isFullScreen)
        ConfigureWindow();
    StartPlaying();
    ASSERT_NO_FATAL_FAILURE(LogInAndEnterGame());

    // Away and back.
    const size_t lost = CountOutput(c_szFocusLost), gained = CountOutput(c_szFocusGained);
    FocusAnotherWindow();
    ASSERT_TRUE(WaitForMore(c_szFocusLost, lost, 240s)) << Output();
    if (c_rCase.isFullScreen && c_rCase.isWindowManager)
    {
        // The desktop's mode back and the window minimised, until it is brought back.
        for (int i = 0; i < 1200 && IsMappedOnScreen(m_window); ++i)
            Pause(100ms);
        EXPECT_FALSE(IsMappedOnScreen(m_window));
    }
    else if (c_rCase.isFullScreen)
    {
        // Nothing minimises the window without a window manager: the game stays whole over the display until the
        // focus comes back, not a piece of it over black.
        ASSERT_TRUE(WaitForInputRead(c_szFocusLost, lost)) << Output();
        EXPECT_EQ(WindowSize(), std::pair(1024, 768));
        EXPECT_GT(MeanBrightness(Capture(), 824, 618, 1024, 768), 30.0) << "black beside a piece of the game";
    }
    // Given back as soon as the window can take it (a window manager may still be minimising it).
    for (int i = 0; i < 20; ++i)
    {
        Focus(m_window);
        if (WaitForMore(c_szFocusGained, gained, 3s))
            break;
    }
    ASSERT_GT(CountOutput(c_szFocusGained), gained) << Output();

    // Back at its size: the display's full screen, or the configured window.
    const std::pair<int, int> c_kSize = c_rCase.isFullScreen ? std::pair(1024, 768) : std::pair(800, 600);
    for (int i = 0; i < 1200 && WindowSize() != c_kSize; ++i)
        Pause(100ms);
    ASSERT_EQ(WindowSize(), c_kSize);

    // A click on the ground above the character walks it there: the server hears of it and the picture follows.
    const auto [width, height] = c_kSize;
    const std::vector<uint32_t> before = Pixels();
    const size_t moves = CountRecord("move:");
    MoveAndClick(400 * width / 800, 180 * height / 600, 600 * width / 800, 500 * height / 600);
    for (int i = 0; i < 1200 && CountRecord("move:") <= moves; ++i)
        Pause(100ms);
    EXPECT_GT(CountRecord("move:"), moves) << Output();
    std::vector<uint32_t> after = Pixels();
    for (int i = 0; i < 1200 && after == before; ++i, Pause(100ms))
        after = Pixels();
    EXPECT_NE(after, before) << "the picture did not change";

    // Closing asks; then Yes or a second close leaves.
    CloseWindow();
    ASSERT_TRUE(WaitFor("demo: asked to leave")) << Output();
    if (c_rCase.isSecondClose)
        CloseWindow();
    else
        Xdotool("key Return");
    EXPECT_EQ(WaitForExit(240s), 0) << Output();
    EXPECT_TRUE(WaitFor("demo: leaving")) << Output();
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopFocusTest,
                         testing::Values(SDesktopCase{"WindowNoManager", false, false, true},
                                         SDesktopCase{"FullScreenNoManager", false, true, false},
                                         SDesktopCase{"WindowWithManager", true, false, false},
                                         SDesktopCase{"FullScreenWithManager", true, true, true}),
                         [](const testing::TestParamInfo<SDesktopCase>& c_rInfo) { return c_rInfo.param.c_szName; });
} // namespace
