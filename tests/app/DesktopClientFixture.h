#pragma once
// The client program on a desktop of its own (Xvfb, a window manager when a test starts one), driven with xdotool as
// a person would: its output and the demo server's record waited on, its window found, captured and closed.
// Skipped without Xvfb, xdotool or xwininfo.
#include "tests/support/DesktopPrograms.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"
#include "tools/testserver/DemoScenario.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport
{
using namespace std::chrono_literals;

// The client's input trace (VESK_INPUT_TRACE): a pointer's move (WM_MOUSEMOVE), Shift pressed (WM_KEYDOWN of
// VK_SHIFT), and every event waiting delivered.
constexpr const char* c_szInputMouseMove = "input: 0200 ";
constexpr const char* c_szInputShiftDown = "input: 0100 10 ";
constexpr const char* c_szInputIdle = "input: idle";
// The desktop tests' client draws a frame at most this often (VESK_DRAW_INTERVAL_MS).
constexpr std::chrono::milliseconds c_kTestDrawInterval{250};

struct SPixel
{
    int r = 0, g = 0, b = 0;
};

// A window's pixels as the display holds them (true colour of 24 or 32 bits per pixel), unpacked once as they are
// read: the checks look at each of them several times.
struct SPicture
{
    int width = 0, height = 0;
    // 0xRRGGBB, the rows top first.
    std::vector<uint32_t> pixels;

    // What a window shows on the screen (the part of it off the screen cut away, as xwd does), read straight from
    // the display: a dump through xwd and a file cost a poll more than the client it watches. Empty when the window
    // is gone, not shown or off the screen.
    static SPicture Grab(const std::string& c_rDisplay, Window window)
    {
        Display* pDisplay = XOpenDisplay(c_rDisplay.c_str());
        if (!pDisplay)
            return {};
        // A window that goes away meanwhile is an X error, which ends the process unless handled.
        const XErrorHandler c_fnPrevious = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        SPicture p;
        XWindowAttributes kAttributes{};
        int x = 0, y = 0;
        Window child = 0;
        if (XGetWindowAttributes(pDisplay, window, &kAttributes) && kAttributes.map_state == IsViewable &&
            XTranslateCoordinates(pDisplay, window, DefaultRootWindow(pDisplay), 0, 0, &x, &y, &child))
        {
            const int c_iScreenWidth = DisplayWidth(pDisplay, DefaultScreen(pDisplay));
            const int c_iScreenHeight = DisplayHeight(pDisplay, DefaultScreen(pDisplay));
            const int c_iLeft = std::max(0, -x), c_iTop = std::max(0, -y);
            const int c_iWidth = std::min(kAttributes.width, c_iScreenWidth - x) - c_iLeft;
            const int c_iHeight = std::min(kAttributes.height, c_iScreenHeight - y) - c_iTop;
            if (c_iWidth > 0 && c_iHeight > 0)
                if (XImage* pImage = XGetImage(pDisplay, window, c_iLeft, c_iTop, unsigned(c_iWidth),
                                               unsigned(c_iHeight), AllPlanes, ZPixmap))
                {
                    p = Unpack(reinterpret_cast<const uint8_t*>(pImage->data), pImage->width, pImage->height,
                               uint32_t(pImage->bytes_per_line), uint32_t(pImage->bits_per_pixel),
                               pImage->byte_order == MSBFirst,
                               {uint32_t(pImage->red_mask), uint32_t(pImage->green_mask), uint32_t(pImage->blue_mask)});
                    XDestroyImage(pImage);
                }
        }
        XSync(pDisplay, False);
        XSetErrorHandler(c_fnPrevious);
        XCloseDisplay(pDisplay);
        return p;
    }

    static SPicture Unpack(const uint8_t* pRows, int width, int height, uint32_t bytesPerLine, uint32_t bitsPerPixel,
                           bool isBigEndian, std::array<uint32_t, 3> masks)
    {
        if ((bitsPerPixel != 24 && bitsPerPixel != 32) || width <= 0 || height <= 0 ||
            bytesPerLine < size_t(width) * bitsPerPixel / 8)
            return {};
        SPicture p;
        p.width = width;
        p.height = height;
        p.pixels.resize(size_t(width) * size_t(height));
        // The display's own layout (what Xvfb's depth of 24 gives) is already ours: copied a row at a time.
        if (bitsPerPixel == 32 && !isBigEndian && masks == std::array<uint32_t, 3>{0xff0000, 0xff00, 0xff})
        {
            for (int y = 0; y < height; ++y)
                std::memcpy(p.pixels.data() + size_t(y) * size_t(width), pRows + size_t(y) * bytesPerLine,
                            size_t(width) * 4);
            return p;
        }
        const auto Channel = [](uint32_t value, uint32_t mask)
        { return mask ? (value & mask) >> std::countr_zero(mask) : 0; };
        const uint32_t c_uBytesPerPixel = bitsPerPixel / 8;
        uint32_t* pPixel = p.pixels.data();
        for (int y = 0; y < height; ++y)
        {
            const uint8_t* pByte = pRows + size_t(y) * bytesPerLine;
            for (int x = 0; x < width; ++x, pByte += c_uBytesPerPixel)
            {
                uint32_t value = 0;
                for (uint32_t i = 0; i < c_uBytesPerPixel; ++i)
                    value |=
                        isBigEndian ? uint32_t(pByte[i]) << (bitsPerPixel - 8 - 8 * i) : uint32_t(pByte[i]) << (8 * i);
                *pPixel++ = Channel(value, masks[0]) << 16 | Channel(value, masks[1]) << 8 | Channel(value, masks[2]);
            }
        }
        return p;
    }

    SPixel At(int x, int y) const
    {
        const uint32_t c_uPixel = pixels[size_t(y) * size_t(width) + size_t(x)];
        return {int(c_uPixel >> 16 & 0xff), int(c_uPixel >> 8 & 0xff), int(c_uPixel & 0xff)};
    }
};

class DesktopClientTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::ExpectDesktopSuiteName();
        for (const char* c_szProgram : {"xdotool", "xwininfo"})
            if (!testsupport::HaveProgram(c_szProgram))
                GTEST_SKIP() << c_szProgram << " is not installed";
        m_display = std::make_unique<testsupport::CVirtualDisplay>(m_szScreen);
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
        // A failed check shows the client's output; what it wrote to a captured standard error (a sanitizer's
        // report among it) is shown with it.
        if (HasFailure() && m_isErrorCaptured)
            std::cerr << "the client's standard error:\n" << Errors() << '\n';
        m_windowManager.reset();
        m_display.reset();
    }

    // A window manager on the display from here on; false when it cannot run.
    bool StartWindowManager()
    {
        if (!testsupport::HaveProgram("openbox"))
            return false;
        m_windowManager = std::make_unique<testsupport::CWindowManagerRun>(m_display->Name());
        return m_windowManager->IsUp();
    }

    // A window of 800 x 600: no window manager here to give a full screen.
    static void ConfigureWindow() { std::ofstream("tesra2.cfg") << "WIDTH\t800\nHEIGHT\t600\nWINDOWED\t1\n"; }

    // The client in its window, its standard output (the demo's lines, its trace and the input trace) in a file.
    void StartClient(const std::vector<std::string>& c_rArgs = {})
    {
        std::vector<std::string> args{"vesk", "--window"};
        args.insert(args.end(), c_rArgs.begin(), c_rArgs.end());
        m_pid = fork();
        if (m_pid == 0)
        {
            const int fd = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            if (m_isErrorCaptured)
                dup2(open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            setenv("DISPLAY", m_display->Name().c_str(), 1);
            setenv("VESK_INPUT_TRACE", "1", 1);
            // The demo's lines for the tests: each key typed, the focus, the phases (an empty value keeps them off).
            setenv("VESK_DEMO_TRACE", "1", 1);
            setenv("LP_NUM_THREADS", "1", 0); // the software rasteriser keeps to one core
            setenv("VESK_DRAW_INTERVAL_MS", std::to_string(m_drawInterval.count()).c_str(), 0);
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

    // The client's own window (by its process, and its title when given) once it shows, with the keyboard given to
    // it: a window manager activates it, without one nobody else gives it the keyboard.
    void FindWindow(const std::string& c_rTitle = "")
    {
        m_window = testsupport::FindProcessWindow(m_display->Name(), m_pid, c_rTitle, std::chrono::seconds(240),
                                                  [this] { Pause(100ms); });
        ASSERT_FALSE(m_window.empty());
        Focus(m_window);
    }

    void Focus(const std::string& c_rWindow)
    {
        Xdotool((m_windowManager ? "windowactivate " : "windowfocus ") + c_rWindow);
    }

    // What a window manager sends when its close button is pressed; with one here, it is asked to close the window.
    void CloseWindow()
    {
        Display* pDisplay = XOpenDisplay(m_display->Name().c_str());
        ASSERT_NE(pDisplay, nullptr);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = Window(std::stoul(m_window));
        event.xclient.format = 32;
        if (m_windowManager)
        {
            event.xclient.message_type = XInternAtom(pDisplay, "_NET_CLOSE_WINDOW", False);
            event.xclient.data.l[0] = CurrentTime;
            event.xclient.data.l[1] = 2; // from a pager, as a person's request
            XSendEvent(pDisplay, DefaultRootWindow(pDisplay), False, SubstructureRedirectMask | SubstructureNotifyMask,
                       &event);
        }
        else
        {
            event.xclient.message_type = XInternAtom(pDisplay, "WM_PROTOCOLS", False);
            event.xclient.data.l[0] = long(XInternAtom(pDisplay, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(pDisplay, event.xclient.window, False, NoEventMask, &event);
        }
        XFlush(pDisplay);
        XCloseDisplay(pDisplay);
    }

    std::string Output() const { return ReadFile("out.txt"); }
    // The client's standard error, when captured.
    std::string Errors() const { return ReadFile("err.txt"); }

    // Waits for a text in the client's output (or the server's record when there is a server), pumping the server.
    bool WaitFor(const std::string& c_rText, std::chrono::seconds limit = 120s)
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

    // The times a text comes in the client's output.
    size_t CountOutput(const std::string& c_rText) const
    {
        const std::string out = Output();
        size_t n = 0;
        for (size_t at = out.find(c_rText); at != std::string::npos; at = out.find(c_rText, at + 1))
            ++n;
        return n;
    }

    // Waits for the client to print a text once more than the count taken before the action that prints it: a line
    // seen earlier in the run does not answer for the new one.
    bool WaitForMore(const std::string& c_rText, size_t count, std::chrono::seconds limit = 120s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (CountOutput(c_rText) <= count)
        {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            if (m_pid > 0 && waitpid(m_pid, &m_status, WNOHANG) == m_pid)
                m_pid = -1;
            if (m_pid <= 0)
                return CountOutput(c_rText) > count;
            Pause(50ms);
        }
        return true;
    }

    // The demo's server (its scenario as given), and the client given its ports for a person to play, up and waiting
    // with its window found.
    void StartPlaying(testserver::SDemoScenario kScenario = {})
    {
        m_server = std::make_unique<testserver::CDemoServer>(std::move(kScenario));
        m_server->SetChecks({.isSequence = true});
        ASSERT_TRUE(m_server->Listen());
        StartClient({"--play", "--account-port", std::to_string(m_server->GetAccountPort()), "--game-port",
                     std::to_string(m_server->GetGamePort())});
        ASSERT_TRUE(WaitFor("demo: waiting for a person", std::chrono::seconds(240))) << Output();
        FindWindow();
    }

    // Hands the focus on with Tab (Shift-Tab when backwards) and waits for the field to say it has it: the keys typed
    // next go to that field.
    void TabTo(const std::string& c_rField, bool isBackwards = false)
    {
        const std::string c_strLine = "demo: focus on the " + c_rField + " field";
        const size_t count = CountOutput(c_strLine);
        if (!isBackwards)
        {
            Xdotool("key Tab");
            ASSERT_TRUE(WaitForMore(c_strLine, count)) << Output();
            return;
        }
        // Shift is down for a frame first (the keyboard is read once a frame) and up once the field has the focus.
        const size_t shifts = CountOutput(c_szInputShiftDown);
        Xdotool("keydown Shift_L");
        ASSERT_TRUE(WaitForInputRead(c_szInputShiftDown, shifts)) << Output();
        Xdotool("key Tab");
        const bool c_bFocused = WaitForMore(c_strLine, count);
        Xdotool("keyup Shift_L");
        ASSERT_TRUE(c_bFocused) << Output();
    }

    // A person's way from the login screen to the character select: account "vesk", the password, Enter.
    void LogIn()
    {
        Xdotool("type --delay 60 vesk");
        ASSERT_TRUE(WaitFor("demo: typed vesk")) << Output();
        ASSERT_NO_FATAL_FAILURE(TabTo("password"));
        Xdotool("type --delay 60 secret");
        ASSERT_TRUE(WaitFor("demo: typed in the password field")) << Output();
        Xdotool("key Return");
        ASSERT_TRUE(WaitFor("demo: pick a character", 240s)) << Output();
    }

    // On into the game: Enter on the first character.
    void LogInAndEnterGame()
    {
        ASSERT_NO_FATAL_FAILURE(LogIn());
        Xdotool("key Return");
        ASSERT_TRUE(WaitFor("demo: in the game", 240s)) << Output();
    }

    size_t CountRecord(const std::string& c_rPrefix) const
    {
        const std::vector<std::string>& c_rRecord = m_server->GetRecord();
        return size_t(std::count_if(c_rRecord.begin(), c_rRecord.end(),
                                    [&](const std::string& c_rLine) { return c_rLine.rfind(c_rPrefix, 0) == 0; }));
    }

    // Waits for the server to record a line starting with the prefix once more than the count taken before.
    bool WaitForMoreRecord(const std::string& c_rPrefix, size_t count, std::chrono::seconds limit = 120s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (CountRecord(c_rPrefix) <= count)
        {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            Pause(50ms);
        }
        return true;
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

    std::string OnDisplay(const std::string& c_rCommand)
    {
        return testsupport::RunOnDisplay(m_display->Name(), c_rCommand);
    }

    std::string Xdotool(const std::string& c_rArgs) { return testsupport::Xdotool(m_display->Name(), c_rArgs); }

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

    // The window's pixels (the client's, or another one).
    SPicture Capture(const std::string& c_rWindow = "")
    {
        return SPicture::Grab(m_display->Name(),
                              Window(std::stoul(c_rWindow.empty() ? m_window : c_rWindow, nullptr, 0)));
    }

    // Waits for a capture of the window that shows what the test looks for: a positive sign that frames were drawn
    // after something happened, before a test judges that nothing else did. False when none did within the limit
    // or the client ended.
    bool WaitForPicture(const std::function<bool(const SPicture&)>& c_rfnShows, std::chrono::seconds limit = 120s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end)
        {
            if (m_pid > 0 && waitpid(m_pid, &m_status, WNOHANG) == m_pid)
                m_pid = -1;
            if (m_pid <= 0)
                return false;
            const SPicture c_kShot = Capture();
            if (c_kShot.width > 0 && c_rfnShows(c_kShot))
                return true;
            Pause(100ms);
        }
        return false;
    }

    // Waits for the window to take a size (the desktop's resize is answered later).
    bool WaitForWindowSize(std::pair<int, int> size, std::chrono::seconds limit = 120s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (WindowSize() != size)
        {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            Pause(100ms);
        }
        return true;
    }

    // The mean brightness (R + G + B) of a rectangle of a capture; -1 when it lies outside.
    static double MeanBrightness(const SPicture& c_rShot, int x0, int y0, int x1, int y1)
    {
        if (x0 < 0 || y0 < 0 || x1 > c_rShot.width || y1 > c_rShot.height || x0 >= x1 || y0 >= y1)
            return -1.0;
        double sum = 0.0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const SPixel p = c_rShot.At(x, y);
                sum += p.r + p.g + p.b;
            }
        return sum / double((x1 - x0) * (y1 - y0));
    }

    // Waits for the client to trace a message once more than the count taken before the action that sends it, and
    // then to have read every event waiting: the frame that follows sees the message before any later event.
    bool WaitForInputRead(const std::string& c_rMessage, size_t count, std::chrono::seconds limit = 120s)
    {
        const auto IsRead = [&]
        {
            const std::string out = Output();
            size_t at = out.find(c_rMessage);
            for (size_t n = 0; at != std::string::npos && n < count; ++n)
                at = out.find(c_rMessage, at + 1);
            return at != std::string::npos && out.find(c_szInputIdle, at) != std::string::npos;
        };
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!IsRead())
        {
            if (std::chrono::steady_clock::now() >= end || m_pid <= 0)
                return false;
            if (waitpid(m_pid, &m_status, WNOHANG) == m_pid)
                m_pid = -1;
            Pause(50ms);
        }
        return true;
    }

    // Points at a place of the 800 x 600 window (coming from elsewhere), lets a frame see it there, then moves to
    // another place and presses at once: the press must act where it happens, not where the last frame saw the
    // pointer.
    void MoveAndClick(int x, int y, int fromX, int fromY)
    {
        const size_t moves = CountOutput(c_szInputMouseMove);
        Xdotool("mousemove --window " + m_window + " " + std::to_string(fromX) + " " + std::to_string(fromY));
        ASSERT_TRUE(WaitForInputRead(c_szInputMouseMove, moves)) << Output();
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
        OnDisplay("timeout 60 env LC_ALL=C.UTF-8 xdotool type --delay 100 '" + c_rText + "'");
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

    // The display's screen (Xvfb's size and depth), set by a fixture before SetUp.
    const char* m_szScreen = "1024x768x24";
    std::unique_ptr<testsupport::CVirtualDisplay> m_display;
    std::unique_ptr<testsupport::CWindowManagerRun> m_windowManager;
    // The least time between the frames the client draws (it updates each frame all the same): the software
    // rasteriser costs a drawn frame many times what its update costs, and a test that waits on a line or a
    // picture sees no difference but time. A test that judges motion on the screen draws every frame (0). Set in
    // the tests' environment, VESK_DRAW_INTERVAL_MS decides for all of them (0: watch them at the full rate).
    std::chrono::milliseconds m_drawInterval = c_kTestDrawInterval;
    // Set for the client on top of this process's environment.
    std::vector<std::pair<std::string, std::string>> m_environment;
    // The client's standard error goes to a file (Errors()) rather than the test's own.
    bool m_isErrorCaptured = false;
    testsupport::TempDir m_dir;
    std::unique_ptr<testserver::CDemoServer> m_server;
    pid_t m_pid = -1;
    int m_status = 0;
    std::string m_window;
};
} // namespace testsupport
