// A connection lost in the game, on a desktop of its own (Xvfb, no window manager), played with xdotool as a person
// would: the login screen comes back with the focus on the account field, and it takes letters, BackSpace, Tab and
// the password as it did the first time, so Enter logs in again with what was typed. Skipped without Xvfb, xdotool,
// xwininfo or xwd.
#include "tests/app/DemoLayout.h"
#include "tests/app/DesktopClientFixture.h"

namespace
{
using namespace std::chrono_literals;

using DesktopReconnectTest = testsupport::DesktopClientTest;

TEST_F(DesktopReconnectTest, TheLoginScreenTakesTypingAfterTheConnectionWasLostInTheGame)
{
    testsupport::LayOutDemo();
    ConfigureWindow();
    StartPlaying();
    ASSERT_NO_FATAL_FAILURE(LogInAndEnterGame());

    const size_t focused = CountOutput("demo: focus on the account field");
    m_server->GetGameConnection()->Close();
    ASSERT_TRUE(WaitFor("demo: disconnected: log in again", 240s)) << Output();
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
