#pragma once
// The client program run by a test in the current folder: its standard output in out.txt, its error stream in
// err.txt; killed (by its own process id) if it is still running when the object goes.
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{
class CClientRun
{
public:
    // Environment settings as "NAME=value"; the leak checker judges the client with the tests' suppressions.
    CClientRun(const std::vector<std::string>& c_rArgs, const std::vector<std::pair<std::string, std::string>>& c_rEnv)
    {
        m_pid = fork();
        if (m_pid != 0)
            return;
        const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        for (const auto& [name, value] : c_rEnv)
            setenv(name.c_str(), value.c_str(), 1);
        setenv("LP_NUM_THREADS", "1", 0); // the software rasteriser keeps to one core
        setenv("LSAN_OPTIONS", "suppressions=" VESK_SOURCE_ROOT "/tests/lsan.supp:print_suppressions=0", 0);
        std::vector<char*> argv{const_cast<char*>("vesk")};
        for (const std::string& arg : c_rArgs)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(VESK_CLIENT_PROGRAM, argv.data());
        _exit(127);
    }
    ~CClientRun()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    CClientRun(const CClientRun&) = delete;
    CClientRun& operator=(const CClientRun&) = delete;

    bool IsStarted() const { return m_pid > 0 || m_status >= 0; }
    pid_t Pid() const { return m_pid; }
    std::string Output() const { return ReadFile("out.txt"); }
    std::string Errors() const { return ReadFile("err.txt"); }

    // False when the text did not come within the limit or the client ended without it.
    bool WaitForOutput(const std::string& c_rText, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end)
        {
            if (Output().find(c_rText) != std::string::npos)
                return true;
            if (!IsRunning())
                return Output().find(c_rText) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The exit status once the client ended by itself (128 + signal when a signal ended it); -1 past the limit.
    int WaitForExit(std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (IsRunning() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (m_pid > 0)
            return -1;
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
    }

private:
    bool IsRunning()
    {
        if (m_pid > 0 && waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_pid = -1;
        return m_pid > 0;
    }

    pid_t m_pid = -1;
    int m_status = -1;
};
} // namespace testsupport
