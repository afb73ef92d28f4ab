// The desktop taken away from under the client, at the login screen and in the game: another program destroys its
// window (xdotool windowclose), or its connection to the display is cut (xdotool windowkill, as xkill or the end of a
// desktop session does). The client ends at once with status 1 and one line on standard error that says which: no
// signal, no abort, no sanitizer report, and the log says the same. Skipped without Xvfb, xdotool or xwininfo.
#include "tests/app/DemoLayout.h"
#include "tests/app/DesktopClientFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct SLossCase
{
    const char* c_szName;
    bool isInGame;
    const char* c_szCommand; // xdotool's, on the client's window
    const char* c_szLine;    // what the one line on standard error says
    friend void PrintTo(const SLossCase& c_rCase, std::ostream* pOut) { *pOut << c_rCase.c_szName; }
};

class DesktopLossTest : public testsupport::DesktopClientTest, public testing::WithParamInterface<SLossCase>
{
};

std::vector<std::string> Lines(const std::string& c_rText)
{
    std::vector<std::string> lines;
    std::istringstream in(c_rText);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_P(DesktopLossTest, TheClientEndsAtOnceWithOneLineAndStatusOne)
{
    const SLossCase& c_rCase = GetParam();
    testsupport::LayOutDemo();
    ConfigureWindow();
    m_isErrorCaptured = true;
    StartPlaying();
    if (c_rCase.isInGame)
        ASSERT_NO_FATAL_FAILURE(LogInAndEnterGame());
    Xdotool(std::string(c_rCase.c_szCommand) + " " + m_window);
    EXPECT_EQ(WaitForExit(240s), 1) << Output() << Errors();
    const std::vector<std::string> lines = Lines(Errors());
    ASSERT_EQ(lines.size(), 1u) << Errors();
    EXPECT_NE(lines[0].find(c_rCase.c_szLine), std::string::npos) << lines[0];
    EXPECT_EQ(Output().find("demo: leaving"), std::string::npos) << "left as if the person had chosen to";
    // Standard error is the log's from its opening on: the sanitizers' reports land there.
    const std::string c_strLog = testsupport::ReadFile("syserr.txt");
    EXPECT_NE(c_strLog.find(c_rCase.c_szLine), std::string::npos) << c_strLog;
    for (const char* c_szReport : {"Sanitizer", "runtime error", "X Error", "X connection"})
        EXPECT_EQ(c_strLog.find(c_szReport), std::string::npos) << c_strLog;
}

using DesktopLossBoxTest = testsupport::DesktopClientTest;

// A box a script asks for once the window is gone is written to the terminal, not shown: shown, it would wait for a
// person on a desktop the client no longer has, and the client would never end.
TEST_F(DesktopLossBoxTest, ABoxAfterTheWindowWasTakenAwayIsWrittenNotShown)
{
    fs::create_directory("lib");
    std::ofstream("system.py") << "import app, dbg, sys\n"
                                  "app.Create('Vesk loss', 800, 600, 1)\n"
                                  "print('window up')\n"
                                  "sys.stdout.flush()\n"
                                  "app.Loop()\n"
                                  "dbg.LogBox('The loop ended', 'Vesk box')\n"
                                  "print('box passed')\n";
    ConfigureWindow();
    m_isErrorCaptured = true;
    StartClient();
    ASSERT_TRUE(WaitFor("window up", 240s)) << Output();
    FindWindow("Vesk loss");
    Xdotool("windowclose " + m_window);
    EXPECT_EQ(WaitForExit(240s), 1) << Output() << Errors();
    EXPECT_NE(Output().find("box passed"), std::string::npos) << Output();
    EXPECT_NE(Errors().find("The loop ended"), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("another program closed the window"), std::string::npos) << Errors();
    EXPECT_EQ(Errors().find("X Error"), std::string::npos) << Errors();
    EXPECT_EQ(OnDisplay("xwininfo -root -tree").find("Vesk box"), std::string::npos);
}

// The display killed at a moment of the start-up: the client stops itself there (VESK_TEST_STOP_AT) and goes on once
// the display is gone. It ends as every other loss does: status 1, the one line, the settings written; no crash in the
// GL library, no wait for an answer the display never gives, no end by the page's toolkit.
struct SStartMoment
{
    const char* c_szName;
    const char* c_szMoment;
    friend void PrintTo(const SStartMoment& c_rMoment, std::ostream* pOut) { *pOut << c_rMoment.c_szName; }
};

class DesktopStartLossTest : public testsupport::DesktopClientTest, public testing::WithParamInterface<SStartMoment>
{
protected:
    // Waits for the client to stop itself; false when it ended first or took longer than the limit.
    bool WaitForStop(std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end)
        {
            const pid_t c_pid = waitpid(m_pid, &m_status, WNOHANG | WUNTRACED);
            if (c_pid == m_pid && WIFSTOPPED(m_status))
                return true;
            if (c_pid == m_pid)
            {
                m_pid = -1;
                return false;
            }
            Pause(50ms);
        }
        return false;
    }
};

TEST_P(DesktopStartLossTest, TheClientEndsWithOneLineStatusOneAndItsSettingsWritten)
{
    testsupport::LayOutDemo();
    ConfigureWindow();
    m_isErrorCaptured = true;
    // A server never pumped: the scripted visit waits at the login, where it shows its notice page.
    testserver::CDemoServer server;
    ASSERT_TRUE(server.Listen());
    m_environment = {{"VESK_TEST_STOP_AT", GetParam().c_szMoment}};
    StartClient({"--account-port", std::to_string(server.GetAccountPort()), "--game-port",
                 std::to_string(server.GetGamePort())});
    ASSERT_TRUE(WaitForStop(240s)) << Output() << Errors();
    m_display->End();
    kill(m_pid, SIGCONT);
    EXPECT_EQ(WaitForExit(240s), 1) << Output() << Errors();

    const std::vector<std::string> lines = Lines(Errors());
    ASSERT_EQ(lines.size(), 1u) << Errors();
    EXPECT_NE(lines[0].find("the connection to the display"), std::string::npos) << lines[0];
    EXPECT_NE(testsupport::ReadFile("tesra2.cfg").find("SHADOW_LEVEL"), std::string::npos) << "settings not written";
    const std::string c_strLog = testsupport::ReadFile("syserr.txt");
    for (const char* c_szReport : {"Sanitizer", "runtime error", "X Error", "X connection"})
        EXPECT_EQ(c_strLog.find(c_szReport), std::string::npos) << c_strLog;
}

INSTANTIATE_TEST_SUITE_P(Moments, DesktopStartLossTest,
                         testing::Values(SStartMoment{"DisplayOpened", "display opened"},
                                         SStartMoment{"WindowMade", "window made"},
                                         SStartMoment{"ContextMade", "context made"},
                                         SStartMoment{"ShowingTheWindow", "showing the window"},
                                         SStartMoment{"PageToolkitStarted", "page toolkit started"},
                                         SStartMoment{"PageHelperStarted", "page helper started"}),
                         [](const testing::TestParamInfo<SStartMoment>& c_rInfo) { return c_rInfo.param.c_szName; });

INSTANTIATE_TEST_SUITE_P(
    Phases, DesktopLossTest,
    testing::Values(SLossCase{"WindowClosedAtLogin", false, "windowclose", "another program closed the window"},
                    SLossCase{"ConnectionCutAtLogin", false, "windowkill", "the connection to the display"},
                    SLossCase{"WindowClosedInGame", true, "windowclose", "another program closed the window"},
                    SLossCase{"ConnectionCutInGame", true, "windowkill", "the connection to the display"}),
    [](const testing::TestParamInfo<SLossCase>& c_rInfo) { return c_rInfo.param.c_szName; });
} // namespace
