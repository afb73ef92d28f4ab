// The client program on a desktop of its own (Xvfb), driven with xdotool as a person would: clicks reach the
// scripts' events, typed characters the focused field, Escape the window manager's escape dispatch, the wheel the
// application, and both Exit and the window manager's close end the client cleanly. Skipped without Xvfb or xdotool.
#include "tests/app/DemoLayout.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool HaveProgram(const char* c_szName)
{
    return std::system((std::string("command -v ") + c_szName + " >/dev/null 2>&1").c_str()) == 0;
}

class DesktopInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!HaveProgram("xdotool"))
            GTEST_SKIP() << "xdotool is not installed";
        m_display = std::make_unique<testsupport::CVirtualDisplay>();
        if (m_display->Name().empty())
            GTEST_SKIP() << "no Xvfb";
        testsupport::LayOutDemo();
    }
    void TearDown() override
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_display.reset();
    }

    // The client in its window, its standard output (the demo's lines and the input trace) in a file.
    void StartClient(bool isFramesAwaited = true)
    {
        // A window: no window manager here to give a full screen.
        std::ofstream("tesra2.cfg") << "WIDTH\t800\nHEIGHT\t600\nWINDOWED\t1\n";
        m_pid = fork();
        if (m_pid == 0)
        {
            const int fd = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            setenv("DISPLAY", m_display->Name().c_str(), 1);
            setenv("VESK_INPUT_TRACE", "1", 1);
            setenv("LP_NUM_THREADS", "1", 0); // the software rasteriser keeps to one core
            // The sanitizers' leak check judges the client as it judges the tests.
            setenv("LSAN_OPTIONS", "suppressions=" VESK_SOURCE_ROOT "/tests/lsan.supp:print_suppressions=0", 0);
            execl(VESK_CLIENT_PROGRAM, "vesk", "--window", nullptr);
            _exit(127);
        }
        ASSERT_GT(m_pid, 0);
        // Frames run steadily once the demo's screenshot is taken: the cursor is then polled before each click.
        ASSERT_TRUE(WaitForOutput(isFramesAwaited ? "demo: screenshot" : "demo: login screen shown", 60s)) << Output();
        m_window = Xdotool("search --sync --onlyvisible --name .");
        ASSERT_FALSE(m_window.empty());
        // No window manager gives it the keyboard: we do.
        Xdotool("windowfocus " + m_window);
    }

    std::string Output() const { return testsupport::ReadFile("out.txt"); }

    bool WaitForOutput(const std::string& text, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end)
        {
            if (Output().find(text) != std::string::npos)
                return true;
            if (waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            {
                m_pid = -1;
                return Output().find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // The client's exit status once it ended by itself; -1 when it did not within the limit.
    int WaitForExit(std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (m_pid > 0 && std::chrono::steady_clock::now() < end)
        {
            if (waitpid(m_pid, &m_status, WNOHANG) == m_pid)
                m_pid = -1;
            else
                std::this_thread::sleep_for(50ms);
        }
        if (m_pid > 0)
            return -1;
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
    }

    // Runs xdotool on our display; its first output line.
    std::string Xdotool(const std::string& args)
    {
        const std::string command = "DISPLAY=" + m_display->Name() + " xdotool " + args;
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char line[256];
            if (fgets(line, sizeof(line), pipe))
                out = line;
            pclose(pipe);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }

    // Points at a place of the 800 x 600 window, lets a frame see it, then clicks.
    void Click(int x, int y)
    {
        Xdotool("mousemove --window " + m_window + " " + std::to_string(x) + " " + std::to_string(y));
        std::this_thread::sleep_for(300ms);
        Xdotool("click 1");
    }

    std::unique_ptr<testsupport::CVirtualDisplay> m_display;
    testsupport::TempDir m_dir;
    pid_t m_pid = -1;
    int m_status = 0;
    std::string m_window;
};

// The panel stands at (250, 200); its buttons 120 x 28 at (25, 160) and (155, 160) within it.
constexpr int c_iLoginX = 250 + 25 + 60, c_iExitX = 250 + 155 + 60, c_iButtonY = 200 + 160 + 14;

TEST_F(DesktopInputTest, ClicksKeysTextAndWheelReachTheScriptsAndExitEndsTheClient)
{
    StartClient();
    Click(c_iLoginX, c_iButtonY);
    EXPECT_TRUE(WaitForOutput("demo: login pressed", 20s)) << Output();

    // The account field has the focus.
    Xdotool("type --delay 60 vesk1");
    EXPECT_TRUE(WaitForOutput("demo: typed vesk1", 20s)) << Output();
    std::vector<std::string> typed;
    std::istringstream lines(Output());
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("demo: typed ", 0) == 0 && line.size() > 12 &&
            (typed.empty() || typed.back() != line.substr(12)))
            typed.push_back(line.substr(12));
    EXPECT_EQ(typed, (std::vector<std::string>{"v", "ve", "ves", "vesk", "vesk1"}));

    // Held across frames: DirectInput sees keys once per frame.
    Xdotool("keydown Escape sleep 0.3 keyup Escape");
    EXPECT_TRUE(WaitForOutput("demo: escape pressed", 20s)) << Output();

    // One notch away from the user: WM_MOUSEWHEEL (020a) with +120 in the high word.
    Xdotool("click 4");
    EXPECT_TRUE(WaitForOutput("input: 020a 780000 ", 20s)) << Output();

    Click(c_iExitX, c_iButtonY);
    EXPECT_EQ(WaitForExit(60s), 0) << Output();
    EXPECT_NE(testsupport::ReadFile("tesra2.cfg").find("WIDTH"), std::string::npos) << "tesra2.cfg not rewritten";
}

TEST_F(DesktopInputTest, TheWindowManagersCloseEndsTheClient)
{
    StartClient(false);
    // What a window manager sends when its close button is pressed.
    Display* pDisplay = XOpenDisplay(m_display->Name().c_str());
    ASSERT_NE(pDisplay, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(std::stoul(m_window));
    event.xclient.message_type = XInternAtom(pDisplay, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(pDisplay, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(pDisplay, event.xclient.window, False, NoEventMask, &event);
    XFlush(pDisplay);
    XCloseDisplay(pDisplay);
    EXPECT_EQ(WaitForExit(60s), 0) << Output();
    EXPECT_NE(testsupport::ReadFile("tesra2.cfg").find("WIDTH"), std::string::npos) << "tesra2.cfg not rewritten";
}
} // namespace
