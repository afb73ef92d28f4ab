// What the client tells the terminal on a desktop of its own (Xvfb, no window manager): a person's game says what the
// person needs, each once, without what they typed or said (those lines are the tests', with VESK_DEMO_TRACE); a
// failure told with its reason is told once. Skipped without Xvfb, xdotool or xwininfo.
#include "tests/app/DemoLayout.h"
#include "tests/app/DesktopClientFixture.h"

#include <sstream>

namespace
{
using namespace std::chrono_literals;

class DesktopTerminalTest : public testsupport::DesktopClientTest
{
protected:
    // The lines of a text, without the input trace the fixture asks for.
    static std::vector<std::string> Told(const std::string& c_rText)
    {
        std::vector<std::string> lines;
        std::istringstream in(c_rText);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("input: ", 0) != 0)
                lines.push_back(line);
        return lines;
    }
};

TEST_F(DesktopTerminalTest, APersonsGameTellsWhatThePersonNeedsOnce)
{
    testsupport::LayOutDemo();
    ConfigureWindow();
    m_isErrorCaptured = true;
    m_environment = {{"VESK_DEMO_TRACE", ""}};
    StartPlaying();

    // The keys come in order: the account, Tab, the password, Enter.
    Xdotool("type --delay 60 vesk");
    Xdotool("key Tab");
    Xdotool("type --delay 60 secret");
    Xdotool("key Return");
    ASSERT_TRUE(WaitFor("account login: credentials after the cipher, account vesk", 240s)) << Output();
    ASSERT_TRUE(WaitFor("demo: pick a character", 240s)) << Output();
    Xdotool("key Return");
    ASSERT_TRUE(WaitFor("demo: in the game", 240s)) << Output();
    // Enter opens the chat line, the text goes into it, Enter sends it; Escape asks and Enter leaves.
    Xdotool("key Return");
    Xdotool("type --delay 60 'hello there'");
    Xdotool("key Return");
    ASSERT_TRUE(WaitFor("chat: hello there", 240s)) << Output();
    // The question is open once the client has read the Escape.
    const size_t escapes = CountOutput("input: 0100 1b ");
    Xdotool("key Escape");
    ASSERT_TRUE(WaitForInputRead("input: 0100 1b ", escapes)) << Output();
    Xdotool("key Return");
    ASSERT_EQ(WaitForExit(240s), 0) << Output() << Errors();

    // Each of these once, and nothing else but the game phase's frame report.
    const std::vector<std::string> c_kOnce{"demo: waiting for a person", "demo: logging in",
                                           "demo: pick a character: Enter or Start", "demo: picked slot 0, Vesk",
                                           "demo: in the game: click the ground"};
    const std::vector<std::string> c_kTold = Told(Output());
    for (const std::string& c_rLine : c_kTold)
    {
        const bool c_bKnown = c_rLine.rfind("demo: game phase: ", 0) == 0 ||
                              std::any_of(c_kOnce.begin(), c_kOnce.end(),
                                          [&](const std::string& c_rOnce) { return c_rLine.rfind(c_rOnce, 0) == 0; });
        EXPECT_TRUE(c_bKnown) << c_rLine;
    }
    for (const std::string& c_rOnce : c_kOnce)
        EXPECT_EQ(std::count_if(c_kTold.begin(), c_kTold.end(),
                                [&](const std::string& c_rLine) { return c_rLine.rfind(c_rOnce, 0) == 0; }),
                  1)
            << c_rOnce << "\n"
            << Output();
    for (const char* c_szPrivate : {"vesk", "secret", "hello there", "FrameSkip"})
        EXPECT_EQ(Output().find(c_szPrivate), std::string::npos) << c_szPrivate;
    EXPECT_EQ(Errors().find("FrameSkip"), std::string::npos) << Errors();
}

// The display taken away under the scripted visit while its notice page is up (the client's connection cut, as the
// end of a desktop session does): the client says so in one line and ends with status 1; the visit's script and the
// start-up add nothing to it.
TEST_F(DesktopTerminalTest, TheDisplayTakenAwayUnderTheScriptedVisitIsToldOnce)
{
    testsupport::LayOutDemo();
    ConfigureWindow();
    m_isErrorCaptured = true;
    // A server that is never pumped: the visit waits at the login, where nothing ends it before the display goes.
    testserver::CDemoServer server;
    ASSERT_TRUE(server.Listen());
    StartClient({"--account-port", std::to_string(server.GetAccountPort()), "--game-port",
                 std::to_string(server.GetGamePort())});
    ASSERT_TRUE(WaitFor("demo: web page shown", 240s)) << Output() << Errors();
    FindWindow();
    Xdotool("windowkill " + m_window);
    EXPECT_EQ(WaitForExit(240s), 1) << Output() << Errors();

    const std::string c_strTerminal = Output() + Errors();
    const std::string c_strLine = "the connection to the display";
    const size_t at = c_strTerminal.find(c_strLine);
    EXPECT_NE(at, std::string::npos) << c_strTerminal;
    EXPECT_EQ(c_strTerminal.find(c_strLine, at + 1), std::string::npos) << c_strTerminal;
    for (const char* c_szMore : {"the visit did not complete", "RunMain Error", "Traceback"})
        EXPECT_EQ(c_strTerminal.find(c_szMore), std::string::npos) << c_szMore << "\n" << c_strTerminal;
}
} // namespace
