// A connection lost in the game, on a desktop of its own (Xvfb, no window manager), played with xdotool as a person
// would: the login screen comes back saying why, with the focus on the account field, and it takes letters,
// BackSpace, Tab and the password as it did the first time, so Enter logs in again with what was typed. Skipped
// without Xvfb, xdotool, xwininfo or xwd.
#include "tests/app/DemoLayout.h"
#include "tests/app/DesktopClientFixture.h"

namespace
{
using namespace std::chrono_literals;

using DesktopReconnectTest = testsupport::DesktopClientTest;

// The columns of the login panel's status line (below the password field, above the buttons, in a window of 800 x
// 600) that show its pale yellow text on the dark panel.
int StatusLineColumns(const testsupport::SPicture& c_rShot)
{
    constexpr int c_iLeft = 262, c_iRight = 550, c_iTop = 338, c_iBottom = 358;
    if (c_rShot.width < c_iRight || c_rShot.height < c_iBottom)
        return 0;
    int columns = 0;
    for (int x = c_iLeft; x < c_iRight; ++x)
        for (int y = c_iTop; y < c_iBottom; ++y)
        {
            const testsupport::SPixel p = c_rShot.At(x, y);
            if (p.r > 150 && p.g > 150 && p.r - p.b > 30)
            {
                ++columns;
                break;
            }
        }
    return columns;
}

TEST_F(DesktopReconnectTest, TheLoginScreenTakesTypingAfterTheConnectionWasLostInTheGame)
{
    testsupport::LayOutDemo();
    ConfigureWindow();
    StartPlaying();
    ASSERT_NO_FATAL_FAILURE(LogInAndEnterGame());

    const size_t focused = CountOutput("demo: focus on the account field");
    m_server->GetGameConnection()->Close();
    ASSERT_TRUE(WaitFor("demo: disconnected: log in again", 240s)) << Output();
    // The screen says it too, where "No connection" would stand: the fields are filled in for a reason.
    EXPECT_TRUE(WaitForPicture([](const testsupport::SPicture& c_rShot) { return StatusLineColumns(c_rShot) > 60; }))
        << "no reason on the login screen";
    ASSERT_TRUE(WaitForMore("demo: focus on the account field", focused)) << Output();

    // The account field keeps "vesk": a letter, BackSpace and another letter edit it.
    Xdotool("type --delay 60 3");
    ASSERT_TRUE(WaitFor("demo: typed vesk3")) << Output();
    Xdotool("key BackSpace");
    Xdotool("type --delay 60 4");
    ASSERT_TRUE(WaitFor("demo: typed vesk4")) << Output();
    ASSERT_NO_FATAL_FAILURE(TabTo("password"));
    const size_t typed = CountOutput("demo: typed in the password field");
    Xdotool("type --delay 60 x");
    ASSERT_TRUE(WaitForMore("demo: typed in the password field", typed)) << Output();

    const size_t picks = CountOutput("demo: pick a character");
    Xdotool("key Return");
    EXPECT_TRUE(WaitFor("account login: credentials after the cipher, account vesk4", 240s)) << Output();
    EXPECT_TRUE(WaitForMore("demo: pick a character", picks, 240s)) << Output();
}
} // namespace
