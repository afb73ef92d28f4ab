// A connection lost in the game, on a desktop of its own (Xvfb, no window manager), played with xdotool as a person
// would: the login screen comes back saying why, with the focus on the account field, and it takes letters,
// BackSpace, Tab and the password as it did the first time, so Enter logs in again with what was typed; against the
// demo's server program as ./build.sh play starts it, the network gone between them, Enter logs in again too; and the
// character select it comes to shows as a first login shows it, judged by the select's own picture check.
// Skipped without Xvfb, xdotool or xwininfo.
#include "tests/app/DemoLayout.h"
#include "tests/app/DesktopClientFixture.h"
#include "tests/support/LinkRelay.h"

#include <sstream>

namespace
{
using namespace std::chrono_literals;

using DesktopReconnectTest = testsupport::DesktopClientTest;

// The demo's server program as ./build.sh play starts it (serving on after the client has gone), its output in
// server.log, its ports and record in ports.txt and record.txt; stopped by its own process id.
class CPlayServer
{
public:
    CPlayServer()
    {
        m_pid = fork();
        if (m_pid != 0)
            return;
        const int log = open("server.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, 1);
        dup2(log, 2);
        execl(VESK_TESTSERVER_PROGRAM, "testserver", "--demo", "--sequence", "--stay", "--port-file", "ports.txt",
              "--record", "record.txt", nullptr);
        _exit(127);
    }
    ~CPlayServer()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    CPlayServer(const CPlayServer&) = delete;
    CPlayServer& operator=(const CPlayServer&) = delete;

    // The account and game ports once it wrote them; false when it ended first or took too long.
    bool ReadPorts(uint16_t* pAccount, uint16_t* pGame)
    {
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < end && m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0)
        {
            unsigned account = 0, game = 0;
            if (std::istringstream(testsupport::ReadFile("ports.txt")) >> account >> game)
            {
                *pAccount = uint16_t(account);
                *pGame = uint16_t(game);
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

private:
    pid_t m_pid = -1;
};

// The lines of the server's record that start with the prefix.
size_t CountRecordFile(const std::string& c_rPrefix)
{
    std::istringstream record(testsupport::ReadFile("record.txt"));
    size_t count = 0;
    for (std::string line; std::getline(record, line);)
        count += line.rfind(c_rPrefix, 0) == 0;
    return count;
}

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

// The picture checks' verdict on the play mode's screenshots in the current folder (tools/testserver/play_check.py):
// empty when they pass, else what they print.
std::string PlayCheckProblems()
{
    std::string command = "env PYTHONDONTWRITEBYTECODE=1 ";
#ifdef VESK_JPEG_BLOCKS_PROGRAM
    command += "VESK_JPEG_BLOCKS=" VESK_JPEG_BLOCKS_PROGRAM " ";
#endif
    command += "python3 " VESK_SOURCE_ROOT "/tools/testserver/play_check.py . 800 600 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "play_check.py did not start";
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        out.append(buffer, n);
    const int c_iStatus = pclose(pipe);
    if (c_iStatus != 0 && out.empty())
        out = "play_check.py ended with status " + std::to_string(c_iStatus);
    return c_iStatus == 0 ? std::string() : out;
}

TEST_F(DesktopReconnectTest, TheSelectAfterALoginAgainShowsTheCharacterAndNothingOfTheGame)
{
    testsupport::LayOutDemo();
    ConfigureWindow();
    // The screenshots carry the records the picture checks read.
    m_environment = {{"VESK_SCREENSHOT_PASSES", "1"}, {"VESK_SCREENSHOT_SCENE", "1"}};
    StartPlaying();
    // Print Screen saves the select as the next frame draws it, once the select says that its character stands
    // whole (a character fades in).
    const auto ShootSelect = [&](const std::string& c_rShot, size_t stood)
    {
        ASSERT_TRUE(WaitForMore("demo: select: the character stands", stood)) << Output();
        Xdotool("key Print");
        ASSERT_TRUE(WaitFor("demo: screenshot screenshot/" + c_rShot)) << Output();
    };
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_NO_FATAL_FAILURE(ShootSelect("00_select.jpg", 0));

    Xdotool("key Return");
    ASSERT_TRUE(WaitFor("demo: in the game", 240s)) << Output();
    const size_t focused = CountOutput("demo: focus on the account field");
    m_server->GetGameConnection()->Close();
    ASSERT_TRUE(WaitFor("demo: disconnected: log in again", 240s)) << Output();
    ASSERT_TRUE(WaitForMore("demo: focus on the account field", focused)) << Output();
    const size_t picks = CountOutput("demo: pick a character");
    Xdotool("key Return");
    ASSERT_TRUE(WaitForMore("demo: pick a character", picks, 240s)) << Output();
    ASSERT_NO_FATAL_FAILURE(ShootSelect("01_select.jpg", 1));

    // The first select passes as the tour's does; the one after the game must show the same.
    EXPECT_EQ(PlayCheckProblems(), "");
}

TEST_F(DesktopReconnectTest, ThePlayServerTakesALoginAfterTheNetworkWasLost)
{
    testsupport::LayOutDemo();
    ConfigureWindow();
    CPlayServer server;
    uint16_t wAccountPort = 0, wGamePort = 0;
    ASSERT_TRUE(server.ReadPorts(&wAccountPort, &wGamePort)) << testsupport::ReadFile("server.log");
    // The game's connection goes through a relay the test cuts: both ends see it end, the server as a client gone.
    testsupport::CLinkRelay relay(wGamePort);
    ASSERT_NE(relay.GetPort(), 0);
    StartClient(
        {"--play", "--account-port", std::to_string(wAccountPort), "--game-port", std::to_string(relay.GetPort())});
    ASSERT_TRUE(WaitFor("demo: waiting for a person", 240s)) << Output();
    FindWindow();
    ASSERT_NO_FATAL_FAILURE(LogInAndEnterGame());

    const size_t focused = CountOutput("demo: focus on the account field");
    relay.Cut();
    ASSERT_TRUE(WaitFor("demo: disconnected: log in again", 240s)) << Output();
    ASSERT_TRUE(WaitForMore("demo: focus on the account field", focused)) << Output();

    // The fields keep what was typed: Enter logs in again, and the server answers (a server gone is heard at once).
    const size_t picks = CountOutput("demo: pick a character"), refusals = CountOutput("demo: no connection");
    Xdotool("key Return");
    const auto end = std::chrono::steady_clock::now() + 240s;
    while (CountOutput("demo: pick a character") == picks && CountOutput("demo: no connection") == refusals &&
           std::chrono::steady_clock::now() < end)
        Pause(50ms);
    EXPECT_GT(CountOutput("demo: pick a character"), picks) << Output() << "the server's output:\n"
                                                            << testsupport::ReadFile("server.log");
    EXPECT_EQ(CountRecordFile("account login: credentials after the cipher, account vesk"), 2u)
        << testsupport::ReadFile("record.txt");
    EXPECT_EQ(relay.GetLinkCount(), 2);
}
} // namespace
