// The client program on a desktop of its own (Xvfb, no window manager), driven with xdotool as a person would: the
// window at its configured size, the login screen on it, clicks where they land even right after a move, typed
// characters in the focused field, quick key taps, the wheel, a whole visit played by hand against the demo's server,
// SDL's message box for LogBox, and Exit, Escape and the window manager's close ending the client cleanly. Skipped
// without Xvfb, xdotool, xwininfo or xwd.
#include "tests/app/DemoLayout.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"
#include "tools/testserver/DemoScenario.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

struct SPixel
{
    int r = 0, g = 0, b = 0;
};

// A window dump as xwd writes it: a big-endian header, the colour map, then the rows in the server's byte order.
// Only true-colour dumps of 24 or 32 bits per pixel are read.
struct SPicture
{
    int width = 0, height = 0;
    std::string bytes;
    uint32_t headerSize = 0, byteOrder = 0, bitsPerPixel = 0, bytesPerLine = 0, masks[3] = {}, colours = 0;

    static uint32_t Big(const std::string& c_rBytes, size_t at)
    {
        return uint32_t(uint8_t(c_rBytes[at])) << 24 | uint32_t(uint8_t(c_rBytes[at + 1])) << 16 |
               uint32_t(uint8_t(c_rBytes[at + 2])) << 8 | uint32_t(uint8_t(c_rBytes[at + 3]));
    }
    static SPicture Read(const fs::path& c_rPath)
    {
        SPicture p;
        p.bytes = testsupport::ReadFile(c_rPath);
        if (p.bytes.size() < 100)
            return {};
        const auto Field = [&](int index) { return Big(p.bytes, size_t(index) * 4); };
        p.headerSize = Field(0);
        p.width = int(Field(4));
        p.height = int(Field(5));
        p.byteOrder = Field(7);
        p.bitsPerPixel = Field(11);
        p.bytesPerLine = Field(12);
        p.masks[0] = Field(14);
        p.masks[1] = Field(15);
        p.masks[2] = Field(16);
        p.colours = Field(19);
        const size_t need = p.headerSize + size_t(p.colours) * 12 + size_t(p.bytesPerLine) * size_t(p.height);
        if ((p.bitsPerPixel != 24 && p.bitsPerPixel != 32) || p.bytes.size() < need)
            return {};
        return p;
    }
    SPixel At(int x, int y) const
    {
        const size_t at = headerSize + size_t(colours) * 12 + size_t(y) * bytesPerLine + size_t(x) * bitsPerPixel / 8;
        uint32_t value = 0;
        for (uint32_t i = 0; i < bitsPerPixel / 8; ++i)
        {
            const uint32_t byte = uint8_t(bytes[at + i]);
            value |= byteOrder == 0 ? byte << (8 * i) : byte << (bitsPerPixel - 8 - 8 * i);
        }
        const auto Channel = [&](uint32_t mask) { return mask ? int((value & mask) >> std::countr_zero(mask)) : 0; };
        return {Channel(masks[0]), Channel(masks[1]), Channel(masks[2])};
    }
};

class DesktopInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* c_szProgram : {"xdotool", "xwininfo", "xwd"})
            if (!HaveProgram(c_szProgram))
                GTEST_SKIP() << c_szProgram << " is not installed";
        m_display = std::make_unique<testsupport::CVirtualDisplay>();
        if (m_display->Name().empty())
            GTEST_SKIP() << "no Xvfb";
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

    // A window of 800 x 600: no window manager here to give a full screen.
    static void ConfigureWindow() { std::ofstream("tesra2.cfg") << "WIDTH\t800\nHEIGHT\t600\nWINDOWED\t1\n"; }

    // The client in its window, its standard output (the demo's lines and the input trace) in a file.
    void StartClient(const std::vector<std::string>& c_rArgs = {})
    {
        std::vector<std::string> args{"vesk", "--window"};
        args.insert(args.end(), c_rArgs.begin(), c_rArgs.end());
        m_pid = fork();
        if (m_pid == 0)
        {
            const int fd = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            setenv("DISPLAY", m_display->Name().c_str(), 1);
            setenv("VESK_INPUT_TRACE", "1", 1);
            setenv("LP_NUM_THREADS", "1", 0); // the software rasteriser keeps to one core
            for (const auto& [c_rName, c_rValue] : m_environment)
                setenv(c_rName.c_str(), c_rValue.c_str(), 1);
            // The sanitizers' leak check judges the client as it judges the tests.
            setenv("LSAN_OPTIONS", "suppressions=" VESK_SOURCE_ROOT "/tests/lsan.supp:print_suppressions=0", 0);
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(VESK_CLIENT_PROGRAM, argv.data());
            _exit(127);
        }
        ASSERT_GT(m_pid, 0);
    }

    // The client's window once it shows, with the keyboard given to it: no window manager gives it.
    void FindWindow(const char* c_szName = ".")
    {
        m_window = Xdotool(std::string("search --sync --onlyvisible --name '") + c_szName + "'");
        ASSERT_FALSE(m_window.empty());
        Xdotool("windowfocus " + m_window);
    }

    std::string Output() const { return testsupport::ReadFile("out.txt"); }

    // Waits for a text in the client's output (or the server's record when there is a server), pumping the server.
    bool WaitFor(const std::string& c_rText, std::chrono::seconds limit = 30s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end)
        {
            if (Output().find(c_rText) != std::string::npos || RecordHas(c_rText))
                return true;
            if (m_pid > 0 && waitpid(m_pid, &m_status, WNOHANG) == m_pid)
                m_pid = -1;
            if (m_pid <= 0)
                return Output().find(c_rText) != std::string::npos || RecordHas(c_rText);
            Pause(50ms);
        }
        return false;
    }

    bool RecordHas(const std::string& c_rText) const
    {
        if (!m_server)
            return false;
        const std::vector<std::string>& c_rRecord = m_server->GetRecord();
        return std::any_of(c_rRecord.begin(), c_rRecord.end(),
                           [&](const std::string& c_rLine) { return c_rLine.find(c_rText) != std::string::npos; });
    }

    size_t CountRecord(const std::string& c_rPrefix) const
    {
        const std::vector<std::string>& c_rRecord = m_server->GetRecord();
        return size_t(std::count_if(c_rRecord.begin(), c_rRecord.end(),
                                    [&](const std::string& c_rLine) { return c_rLine.rfind(c_rPrefix, 0) == 0; }));
    }

    // Sleeps, keeping the server going.
    void Pause(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        do
        {
            if (m_server)
                m_server->Pump();
            std::this_thread::sleep_for(10ms);
        } while (std::chrono::steady_clock::now() < end);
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
                Pause(50ms);
        }
        if (m_pid > 0)
            return -1;
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
    }

    // Runs a program on our display; its whole output.
    std::string OnDisplay(const std::string& c_rCommand)
    {
        const std::string command = "DISPLAY=" + m_display->Name() + " " + c_rCommand;
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[4096];
            for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
                out.append(buffer, n);
            pclose(pipe);
        }
        return out;
    }

    // xdotool's first output line; a minute at the most (a search waits for its window).
    std::string Xdotool(const std::string& c_rArgs)
    {
        std::string out = OnDisplay("timeout 60 xdotool " + c_rArgs);
        out = out.substr(0, out.find('\n'));
        while (!out.empty() && out.back() == '\r')
            out.pop_back();
        return out;
    }

    // The size xwininfo gives the window.
    std::pair<int, int> WindowSize()
    {
        const std::string info = OnDisplay("xwininfo -id " + m_window);
        const auto Field = [&](const char* c_szName)
        {
            const size_t at = info.find(c_szName);
            return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::strlen(c_szName));
        };
        return {Field("Width: "), Field("Height: ")};
    }

    // The window's pixels, captured with xwd.
    SPicture Capture()
    {
        OnDisplay("xwd -silent -id " + m_window + " -out shot.xwd");
        return SPicture::Read("shot.xwd");
    }

    // Points at a place of the 800 x 600 window, lets frames see it there, then moves to another place and presses
    // at once: the press must act where it happens, not where the last frame saw the pointer.
    void MoveAndClick(int x, int y, int fromX, int fromY)
    {
        Xdotool("mousemove --window " + m_window + " " + std::to_string(fromX) + " " + std::to_string(fromY));
        Pause(300ms);
        Xdotool("mousemove --window " + m_window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

    // xdotool types a character the keyboard lacks by binding it to a spare key for a moment, and a client that reads
    // its events later than that finds the key unbound again: the characters get spare keys of their own at once.
    void BindSpareKeys(std::initializer_list<KeySym> keysyms)
    {
        Display* pDisplay = XOpenDisplay(m_display->Name().c_str());
        ASSERT_NE(pDisplay, nullptr);
        int first = 0, last = 0, width = 0;
        XDisplayKeycodes(pDisplay, &first, &last);
        KeySym* pMap = XGetKeyboardMapping(pDisplay, KeyCode(first), last - first + 1, &width);
        auto keysym = keysyms.begin();
        for (int code = last; code >= first && keysym != keysyms.end(); --code)
        {
            const KeySym* pRow = pMap + size_t(code - first) * size_t(width);
            if (std::any_of(pRow, pRow + width, [](KeySym k) { return k != NoSymbol; }))
                continue;
            std::vector<KeySym> row(size_t(width), NoSymbol);
            row[0] = *keysym;
            if (width > 1)
                row[1] = *keysym;
            XChangeKeyboardMapping(pDisplay, code, width, row.data(), 1);
            ++keysym;
        }
        XFree(pMap);
        XSync(pDisplay, False);
        XCloseDisplay(pDisplay);
        EXPECT_EQ(keysym, keysyms.end()) << "no spare keys";
    }

    // Types text of any script through xdotool, which reads its argument in the locale's encoding.
    void TypeUtf8(const std::string& c_rText)
    {
        OnDisplay("LC_ALL=C.UTF-8 timeout 60 xdotool type --delay 100 '" + c_rText + "'");
    }

    // Where the chat line's text is white on its dark bar: the first column with ink, and whether each pixel of the
    // next columns is lit.
    static std::vector<bool> ChatLineInk(const SPicture& c_rShot, int iColumns)
    {
        constexpr int c_iTop = 566, c_iBottom = 590, c_iLeft = 10, c_iRight = 430;
        const auto Lit = [&](int x, int y)
        {
            const SPixel p = c_rShot.At(x, y);
            return std::min({p.r, p.g, p.b}) > 180;
        };
        std::vector<bool> ink;
        if (c_rShot.width < c_iRight || c_rShot.height < c_iBottom)
            return ink;
        for (int x = c_iLeft; x < c_iRight - iColumns && ink.empty(); ++x)
            for (int y = c_iTop; y < c_iBottom && ink.empty(); ++y)
                if (Lit(x, y))
                    for (int cx = x; cx < x + iColumns; ++cx)
                        for (int cy = c_iTop; cy < c_iBottom; ++cy)
                            ink.push_back(Lit(cx, cy));
        return ink;
    }

    std::unique_ptr<testsupport::CVirtualDisplay> m_display;
    std::vector<std::pair<std::string, std::string>> m_environment;
    testsupport::TempDir m_dir;
    std::unique_ptr<testserver::CDemoServer> m_server;
    pid_t m_pid = -1;
    int m_status = 0;
    std::string m_window;
};

// The panel stands at (250, 200); its buttons 120 x 28 at (25, 160) and (155, 160) within it.
constexpr int c_iLoginX = 250 + 25 + 60, c_iExitX = 250 + 155 + 60, c_iButtonY = 200 + 160 + 14;

TEST_F(DesktopInputTest, TheLoginScreenShowsAtItsSizeAndTakesClicksKeysTextAndTheWheel)
{
    testsupport::LayOutDemo();
    ConfigureWindow();
    StartClient();
    // Frames run steadily once the demo's screenshot is taken.
    ASSERT_TRUE(WaitFor("demo: screenshot", 60s)) << Output();
    FindWindow();
    EXPECT_EQ(WindowSize(), std::make_pair(800, 600));

    // The login screen on the window: not black, and the panel darker than the background around it.
    const SPicture c_kShot = Capture();
    ASSERT_EQ(c_kShot.width, 800);
    ASSERT_EQ(c_kShot.height, 600);
    const auto Brightness = [](SPixel p) { return p.r + p.g + p.b; };
    EXPECT_GT(Brightness(c_kShot.At(100, 100)), 60);
    EXPECT_LT(Brightness(c_kShot.At(540, 250)), Brightness(c_kShot.At(100, 100)));

    // From a rest on Exit straight to Login and pressed in the same moment: Login, and the client goes on.
    MoveAndClick(c_iLoginX, c_iButtonY, c_iExitX, c_iButtonY);
    EXPECT_TRUE(WaitFor("demo: login pressed", 20s)) << Output();
    EXPECT_GT(m_pid, 0) << "the press reached Exit";

    // The account field has the focus.
    Xdotool("type --delay 60 vesk1");
    EXPECT_TRUE(WaitFor("demo: typed vesk1", 20s)) << Output();
    std::vector<std::string> typed;
    std::istringstream lines(Output());
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("demo: typed ", 0) == 0 && line.size() > 12 &&
            (typed.empty() || typed.back() != line.substr(12)))
            typed.push_back(line.substr(12));
    EXPECT_EQ(typed, (std::vector<std::string>{"v", "ve", "ves", "vesk", "vesk1"}));

    // A quick tap, shorter than a frame, still reaches the scripts.
    Xdotool("key Escape");
    EXPECT_TRUE(WaitFor("demo: escape pressed", 20s)) << Output();

    // One notch away from the user: WM_MOUSEWHEEL (020a) with +120 in the high word.
    Xdotool("click 4");
    EXPECT_TRUE(WaitFor("input: 020a 780000 ", 20s)) << Output();

    // Made larger from the desktop: the frame is scaled onto the window, and so are the clicks on it.
    Xdotool("windowsize " + m_window + " 1000 750");
    Pause(500ms);
    EXPECT_EQ(WindowSize(), std::make_pair(1000, 750));
    MoveAndClick(c_iExitX * 5 / 4, c_iButtonY * 5 / 4, c_iLoginX * 5 / 4, c_iButtonY * 5 / 4);
    EXPECT_EQ(WaitForExit(60s), 0) << Output();
    EXPECT_NE(testsupport::ReadFile("tesra2.cfg").find("WIDTH"), std::string::npos) << "tesra2.cfg not rewritten";
}

TEST_F(DesktopInputTest, ANewUsersFullScreenCoversTheDisplayAndTheWindowManagersCloseEndsTheClient)
{
    // No configuration: full screen, which no window manager sizes here.
    testsupport::LayOutDemo();
    StartClient();
    ASSERT_TRUE(WaitFor("demo: login screen shown", 60s)) << Output();
    FindWindow();
    EXPECT_EQ(WindowSize(), std::make_pair(1024, 768));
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

TEST_F(DesktopInputTest, APersonLogsInPicksWalksByClickAndKeysChatsAndLeaves)
{
    testsupport::LayOutDemo();
    ConfigureWindow();
    m_server = std::make_unique<testserver::CDemoServer>();
    m_server->SetChecks({.isSequence = true});
    ASSERT_TRUE(m_server->Listen());
    // A UTF-8 locale: the scripts' output takes the code page's text all the same.
    m_environment = {{"LANG", "C.UTF-8"}};
    StartClient({"--play", "--account-port", std::to_string(m_server->GetAccountPort()), "--game-port",
                 std::to_string(m_server->GetGamePort())});
    ASSERT_TRUE(WaitFor("demo: waiting for a person", 60s)) << Output();
    FindWindow();

    // Escape asks; Escape again stays.
    Xdotool("key Escape");
    ASSERT_TRUE(WaitFor("demo: asked to leave")) << Output();
    Xdotool("key Escape");
    ASSERT_TRUE(WaitFor("demo: staying")) << Output();

    // The account, Tab, the password (never printed), Shift-Tab back to the account and one more letter taken back.
    Xdotool("type --delay 60 vesk");
    ASSERT_TRUE(WaitFor("demo: typed vesk")) << Output();
    Xdotool("key Tab");
    Pause(300ms);
    Xdotool("type --delay 60 secret-walk");
    ASSERT_TRUE(WaitFor("demo: typed in the password field")) << Output();
    // Shift is held over a few frames first: the keyboard is read once a frame.
    Xdotool("keydown Shift_L sleep 1 key Tab sleep 0.3 keyup Shift_L");
    Pause(300ms);
    Xdotool("type --delay 60 2");
    ASSERT_TRUE(WaitFor("demo: typed vesk2")) << Output();
    EXPECT_EQ(Output().find("secret-walk"), std::string::npos);

    // Enter logs in with what was typed.
    Xdotool("key Return");
    ASSERT_TRUE(WaitFor("account login: credentials after the cipher, account vesk2")) << Output();
    ASSERT_TRUE(WaitFor("demo: pick a character", 60s)) << Output();
    Xdotool("key Return");
    ASSERT_TRUE(WaitFor("enter game", 60s)) << Output();
    ASSERT_TRUE(WaitFor("demo: in the game", 60s)) << Output();
    Pause(2s);

    // A click on the ground above the character walks it there; then the arrow keys walk it.
    const size_t moves = CountRecord("move:");
    MoveAndClick(400, 180, 600, 500);
    const auto MovedAfter = [&](size_t count)
    {
        for (int i = 0; i < 300 && CountRecord("move:") <= count; ++i)
            Pause(100ms);
        return CountRecord("move:") > count;
    };
    EXPECT_TRUE(MovedAfter(moves)) << Output();
    Pause(2s);
    const size_t clickMoves = CountRecord("move:");
    Xdotool("keydown Left sleep 1 keyup Left");
    EXPECT_TRUE(MovedAfter(clickMoves)) << Output();

    // Enter opens the chat line; what is typed goes to the server with the next Enter, in the code page's bytes.
    // Hangul shows as its own glyphs, not as the box of a face without them: one syllable and then another in its
    // place change the line's pixels. A character the page lacks becomes "?".
    BindSpareKeys({0x100D55C, 0x100AE00, 0xFC, 0xDF}); // U+D55C, U+AE00, u-umlaut, sharp s
    Xdotool("key Return");
    Pause(500ms);
    const auto InkAfter = [&](const std::vector<bool>& c_rBefore)
    {
        std::vector<bool> ink;
        for (int i = 0; i < 100 && (ink.empty() || ink == c_rBefore); ++i, Pause(200ms))
            ink = ChatLineInk(Capture(), 12);
        return ink;
    };
    TypeUtf8("\xED\x95\x9C"); // U+D55C
    ASSERT_TRUE(WaitFor("demo: typed \xED\x95\x9C")) << Output();
    const std::vector<bool> c_kFirst = InkAfter({});
    ASSERT_GT(std::count(c_kFirst.begin(), c_kFirst.end(), true), 20) << "no text on the chat line";
    Xdotool("key BackSpace");
    TypeUtf8("\xEA\xB8\x80 hello Gr\xC3\xBC\xC3\x9F"
             "e"); // U+AE00, then Latin with u-umlaut and sharp s
    ASSERT_TRUE(WaitFor("demo: typed \xEA\xB8\x80 hello Gr?\xC3\x9F"
                        "e"))
        << Output();
    EXPECT_NE(InkAfter(c_kFirst), c_kFirst) << "two syllables drawn alike: boxes";
    Xdotool("key Return");
    EXPECT_TRUE(WaitFor("chat: \xB1\xDB hello Gr?\xA9\xAC"
                        "e"))
        << Output();
    EXPECT_TRUE(WaitFor("demo: said: ")) << Output();

    Xdotool("key Escape");
    EXPECT_EQ(WaitForExit(60s), 0) << Output();
    for (const std::string& c_rLine : m_server->GetRecord())
        EXPECT_EQ(c_rLine.find("secret-walk"), std::string::npos) << c_rLine;
    const std::string c_strLog = testsupport::ReadFile("syserr.txt");
    EXPECT_EQ(c_strLog.find("Traceback"), std::string::npos) << c_strLog;
}

TEST_F(DesktopInputTest, TheDefaultWindowFillsTheScreenAndLogBoxShowsAModalBox)
{
    // A client folder of its own: no configuration (1,024 x 768, full screen), a main script that opens the window
    // and shows a box.
    fs::create_directory("lib");
    std::ofstream("system.py") << "import app, dbg, sys\n"
                                  "app.Create('Vesk size', 800, 600, 1)\n"
                                  "print('window up')\n"
                                  "sys.stdout.flush()\n"
                                  "dbg.LogBox('The window is up', 'Vesk box')\n"
                                  "print('box closed')\n";
    StartClient();
    ASSERT_TRUE(WaitFor("window up", 60s)) << Output();
    FindWindow("Vesk size");
    EXPECT_EQ(WindowSize(), std::make_pair(1024, 768));

    // The box waits for its OK; Enter presses it. It names itself only as xwininfo reads names.
    std::string box;
    for (int i = 0; i < 300 && box.empty(); ++i, Pause(100ms))
    {
        std::istringstream tree(OnDisplay("xwininfo -root -tree"));
        for (std::string line; box.empty() && std::getline(tree, line);)
            if (line.find("\"Vesk box\"") != std::string::npos)
                std::istringstream(line) >> box;
    }
    ASSERT_FALSE(box.empty()) << OnDisplay("xwininfo -root -tree");
    Pause(500ms);
    EXPECT_EQ(Output().find("box closed"), std::string::npos);
    Xdotool("windowfocus " + box + " key Return");
    EXPECT_TRUE(WaitFor("box closed", 20s)) << Output();
    EXPECT_EQ(WaitForExit(60s), 0) << Output();
}
} // namespace
