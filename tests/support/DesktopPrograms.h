#pragma once
// What the desktop tests run on their display besides the client: xdotool for the input a person gives, searches
// for the client's own window that survive windows coming and going, and a window manager of their own.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{
inline bool HaveProgram(const char* c_szName)
{
    return std::system((std::string("command -v ") + c_szName + " >/dev/null 2>&1").c_str()) == 0;
}

// A test that runs the client on a display of its own costs a minute or more of CPU on a busy machine: its suite's
// name holds "Desktop", which gives it a process of its own under CTest with a limit to match, where a shard of such
// tests would run into its own.
inline void ExpectDesktopSuiteName()
{
    const std::string c_strSuite = testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    EXPECT_NE(c_strSuite.find("Desktop"), std::string::npos)
        << "the suite " << c_strSuite << " runs the client on a display: name it with \"Desktop\"";
}

// Runs a program on the display (a command line that starts with the program's name); its whole standard output.
// The shell hands its process to the program: the tests' polls run many of them.
inline std::string RunOnDisplay(const std::string& c_rDisplay, const std::string& c_rCommand)
{
    const std::string command = "DISPLAY=" + c_rDisplay + " exec " + c_rCommand;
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

// xdotool's first output line; a minute at the most.
inline std::string Xdotool(const std::string& c_rDisplay, const std::string& c_rArgs)
{
    std::string out = RunOnDisplay(c_rDisplay, "timeout 60 xdotool " + c_rArgs);
    out = out.substr(0, out.find('\n'));
    while (!out.empty() && out.back() == '\r')
        out.pop_back();
    return out;
}

// The shown window of that process (and name, when given), once it shows; empty past the limit. A search walks every
// window of the display, and one that goes away meanwhile ends it with an X error: it is tried again. The keep-going
// callback runs between tries (a server to pump).
template <typename TKeepGoing>
std::string FindProcessWindow(const std::string& c_rDisplay, pid_t pid, const std::string& c_rName,
                              std::chrono::seconds limit, TKeepGoing keepGoing)
{
    std::string args = "search --all --onlyvisible --pid " + std::to_string(pid);
    if (!c_rName.empty())
        args += " --name '^" + c_rName + "$'";
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        std::string window = RunOnDisplay(c_rDisplay, "timeout 10 xdotool " + args + " 2>/dev/null");
        window = window.substr(0, window.find('\n'));
        if (!window.empty() || std::chrono::steady_clock::now() >= end)
            return window;
        keepGoing();
    }
}

// A light window manager (openbox) on the display, up once it has said so on the root window; stopped by its own
// process id.
class CWindowManagerRun
{
public:
    explicit CWindowManagerRun(const std::string& c_rDisplay)
    {
        m_pid = fork();
        if (m_pid == 0)
        {
            setenv("DISPLAY", c_rDisplay.c_str(), 1);
            execlp("openbox", "openbox", "--sm-disable", nullptr);
            _exit(127);
        }
        Display* pDisplay = XOpenDisplay(c_rDisplay.c_str());
        if (!pDisplay)
            return;
        const Atom check = XInternAtom(pDisplay, "_NET_SUPPORTING_WM_CHECK", False);
        for (int i = 0; i < 1000 && !m_isUp && m_pid > 0; ++i)
        {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* pData = nullptr;
            if (XGetWindowProperty(pDisplay, DefaultRootWindow(pDisplay), check, 0, 1, False, XA_WINDOW, &type, &format,
                                   &count, &after, &pData) == Success &&
                count == 1)
                m_isUp = true;
            if (pData)
                XFree(pData);
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                m_pid = -1;
            if (!m_isUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        XCloseDisplay(pDisplay);
    }
    ~CWindowManagerRun()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    CWindowManagerRun(const CWindowManagerRun&) = delete;
    CWindowManagerRun& operator=(const CWindowManagerRun&) = delete;

    bool IsUp() const { return m_isUp; }

private:
    pid_t m_pid = -1;
    bool m_isUp = false;
};
} // namespace testsupport
