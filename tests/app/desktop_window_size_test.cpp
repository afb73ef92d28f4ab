// A window configured larger than the desktop holds, on a desktop of its own (Xvfb, 1024 x 768) with and without a
// window manager: one line on the terminal names the size used, the window with the frame it is given lies on the
// screen, and the size used is the one written back. Without a window manager nobody draws a frame, and the window
// stands where it was asked to be (the top left), not below an empty strip. Skipped without Xvfb, xdotool or
// xwininfo.
#include "tests/app/DemoLayout.h"
#include "tests/app/DesktopClientFixture.h"

namespace
{
using namespace std::chrono_literals;

struct SSizeCase
{
    const char* c_szName;
    bool isWindowManager;
    friend void PrintTo(const SSizeCase& c_rCase, std::ostream* pOut) { *pOut << c_rCase.c_szName; }
};

struct SFrameBox
{
    int x = 0, y = 0, width = 0, height = 0;
};

class DesktopWindowSizeTest : public testsupport::DesktopClientTest, public testing::WithParamInterface<SSizeCase>
{
protected:
    // The window on the screen that holds the client's: the window manager's frame, or the client's own without one.
    SFrameBox TopLevelBox()
    {
        SFrameBox box;
        Display* pDisplay = XOpenDisplay(m_display->Name().c_str());
        if (!pDisplay)
            return box;
        Window window = Window(std::stoul(m_window));
        for (;;)
        {
            Window root = 0, parent = 0;
            Window* pChildren = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(pDisplay, window, &root, &parent, &pChildren, &count))
                break;
            if (pChildren)
                XFree(pChildren);
            if (parent == root || parent == 0)
                break;
            window = parent;
        }
        XWindowAttributes attributes{};
        Window child = 0;
        if (XGetWindowAttributes(pDisplay, window, &attributes) &&
            XTranslateCoordinates(pDisplay, window, attributes.root, 0, 0, &box.x, &box.y, &child))
        {
            const int border = attributes.border_width;
            box = {box.x - border, box.y - border, attributes.width + 2 * border, attributes.height + 2 * border};
        }
        XCloseDisplay(pDisplay);
        return box;
    }
};

TEST_P(DesktopWindowSizeTest, AWindowLargerThanTheDesktopIsToldStandsWhereAskedAndItsFrameFitsTheScreen)
{
    if (GetParam().isWindowManager && !StartWindowManager())
        GTEST_SKIP() << "no window manager (openbox)";
    testsupport::LayOutDemo();
    std::ofstream("tesra2.cfg") << "WIDTH\t16384\nHEIGHT\t16384\nWINDOWED\t1\n";
    m_isErrorCaptured = true;
    StartClient();
    ASSERT_TRUE(WaitFor("demo: screenshot", 240s)) << Output();
    FindWindow();

    // The largest window whose frame (3 pixels at the sides and below, 26 above) the 1024 x 768 screen holds; the
    // window manager's own frame (1 pixel at the sides, 20 above, 5 below) is no larger.
    EXPECT_EQ(WindowSize(), std::make_pair(1018, 739));
    // A window manager's frame is told after the window shows, and the window moved then: waited for.
    const auto Fits = [](const SFrameBox& c_rBox)
    {
        return c_rBox.width > 0 && c_rBox.x >= 0 && c_rBox.y >= 0 && c_rBox.x + c_rBox.width <= 1024 &&
               c_rBox.y + c_rBox.height <= 768;
    };
    SFrameBox box = TopLevelBox();
    for (const auto c_kEnd = std::chrono::steady_clock::now() + 30s;
         !Fits(box) && std::chrono::steady_clock::now() < c_kEnd; box = TopLevelBox())
        Pause(100ms);
    const SFrameBox c_kBox = box;
    EXPECT_GT(c_kBox.width, 0);
    EXPECT_GE(c_kBox.x, 0);
    EXPECT_GE(c_kBox.y, 0);
    EXPECT_LE(c_kBox.x + c_kBox.width, 1024) << c_kBox.x << " + " << c_kBox.width;
    EXPECT_LE(c_kBox.y + c_kBox.height, 768) << c_kBox.y << " + " << c_kBox.height;
    if (!GetParam().isWindowManager)
        EXPECT_EQ(std::make_pair(c_kBox.x, c_kBox.y), std::make_pair(0, 0));

    CloseWindow();
    EXPECT_EQ(WaitForExit(240s), 0) << Output();
    const std::string c_strLine =
        "tesra2.cfg: WIDTH 16384 HEIGHT 16384: a window that large does not fit on the desktop; 1018 x 739 is used";
    const std::string c_strErrors = Errors();
    const size_t at = c_strErrors.find(c_strLine);
    EXPECT_NE(at, std::string::npos) << c_strErrors;
    EXPECT_EQ(c_strErrors.find("tesra2.cfg", at + 1), std::string::npos) << c_strErrors;
    EXPECT_NE(testsupport::ReadFile("tesra2.cfg").find("WIDTH\t\t\t\t\t\t1018\r\nHEIGHT\t\t\t\t\t\t739\r\n"),
              std::string::npos)
        << testsupport::ReadFile("tesra2.cfg");
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopWindowSizeTest,
                         testing::Values(SSizeCase{"NoWindowManager", false}, SSizeCase{"WindowManager", true}),
                         [](const testing::TestParamInfo<SSizeCase>& c_rInfo)
                         { return std::string(c_rInfo.param.c_szName); });
} // namespace
