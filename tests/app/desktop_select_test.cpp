// The character select played by a person on a desktop of its own (Xvfb, no window manager), with xdotool: the Start
// button takes a click anywhere it shows, its lowest row too (a window takes clicks only inside its parent, so a
// button hanging past its panel shows a part that does nothing). Skipped without Xvfb, xdotool or xwininfo.
#include "tests/app/DemoLayout.h"
#include "tests/app/DesktopClientFixture.h"

namespace
{
using namespace std::chrono_literals;

using DesktopSelectTest = testsupport::DesktopClientTest;

struct SBox
{
    int left = 0, top = 0, right = -1, bottom = -1; // the last column and row inside
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// The Start button as the window shows it: the box its gold rim draws on the lower part of the screen, where the
// select's panel lies below the character; the rim's top and bottom are the only long runs of gold there (the title's
// letters share its colour).
SBox StartButton(const testsupport::SPicture& c_rShot)
{
    constexpr int c_iLongRun = 100;
    SBox box{c_rShot.width, c_rShot.height, -1, -1};
    for (int y = c_rShot.height * 2 / 3; y < c_rShot.height; ++y)
        for (int x = 0, run = 0; x < c_rShot.width; ++x)
        {
            const testsupport::SPixel p = c_rShot.At(x, y);
            run = p.r > 200 && p.g > 170 && p.b > 90 && p.b < 160 ? run + 1 : 0;
            if (run == c_iLongRun)
                box = {std::min(box.left, x + 1 - run), std::min(box.top, y), box.right, std::max(box.bottom, y)};
            if (run >= c_iLongRun)
                box.right = std::max(box.right, x);
        }
    return box;
}

TEST_F(DesktopSelectTest, TheStartButtonTakesAClickOnItsLowestRow)
{
    testsupport::LayOutDemo();
    ConfigureWindow();
    StartPlaying();
    ASSERT_NO_FATAL_FAILURE(LogIn());

    // The button's picture is 120 x 28.
    SBox button;
    ASSERT_TRUE(WaitForPicture(
        [&](const testsupport::SPicture& c_rShot)
        {
            button = StartButton(c_rShot);
            return std::abs(button.Width() - 120) <= 2 && std::abs(button.Height() - 28) <= 2;
        }))
        << "no Start button on the select: its rim spans " << button.Width() << " x " << button.Height();

    const int x = (button.left + button.right) / 2, y = button.bottom;
    const size_t moves = CountOutput(testsupport::c_szInputMouseMove);
    Xdotool("mousemove --window " + m_window + " " + std::to_string(x) + " " + std::to_string(y));
    ASSERT_TRUE(WaitForInputRead(testsupport::c_szInputMouseMove, moves)) << Output();
    Xdotool("click 1");
    EXPECT_TRUE(WaitFor("demo: picked slot 0", 60s)) << "a click at " << x << " " << y << "\n" << Output();
    EXPECT_TRUE(WaitFor("character select: slot 0")) << Output();
}
} // namespace
