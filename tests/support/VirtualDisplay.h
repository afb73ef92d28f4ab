#pragma once
// A display of our own: Xvfb on a free number, started and stopped by the test (by its own process id). No name
// when Xvfb is missing or does not come up.
#include <filesystem>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{
class CVirtualDisplay
{
public:
    explicit CVirtualDisplay(const char* c_szScreen = "1024x768x24")
    {
        for (int number = 90 + int(getpid() % 50); number < 200 && m_pid <= 0; ++number)
        {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (std::filesystem::exists(socket) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
                continue;
            const std::string name = ":" + std::to_string(number);
            m_pid = fork();
            if (m_pid == 0)
            {
                execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", c_szScreen, "-nolisten", "tcp", nullptr);
                _exit(127);
            }
            // The server is up once its socket exists; it takes well under the limit.
            for (int i = 0; i < 500 && !std::filesystem::exists(socket); ++i)
            {
                int status = 0;
                if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                {
                    m_pid = -1;
                    break;
                }
                usleep(10000);
            }
            if (m_pid > 0 && std::filesystem::exists(socket))
                m_name = name;
        }
    }
    ~CVirtualDisplay() { End(); }
    // Ends the server, as a desktop session ends under its clients.
    void End()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};
} // namespace testsupport
