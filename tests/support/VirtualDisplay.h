#pragma once
// A display of our own: Xvfb on a free number, started and stopped by the test (by its own process id). No name
// when Xvfb is missing or does not come up.
#include <string>

#include <fcntl.h>
#include <poll.h>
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
        // The server picks the number itself and writes it to the pipe: a number chosen here from the lock files
        // races with another test starting at once, and the loser's server fails while the winner's socket makes it
        // look up (its test then draws on a display that ends under it).
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0)
        {
            fcntl(fds[1], F_SETFD, 0);
            const std::string fd = std::to_string(fds[1]);
            // No autorepeat (-r): a key xdotool holds past the repeat delay, its process held up on a busy machine,
            // would type its character again.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-r", "-screen", "0", c_szScreen, "-nolisten", "tcp",
                   nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        // It takes well under the limit, on a busy machine too.
        for (int waited = 0; m_pid > 0 && waited < 120; ++waited)
        {
            pollfd poll_fd{fds[0], POLLIN, 0};
            if (poll(&poll_fd, 1, 1000) <= 0)
                continue;
            char c = 0;
            while (read(fds[0], &c, 1) == 1 && c != '\n')
                number += c;
            break;
        }
        close(fds[0]);
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
            m_name = ":" + number;
        else
            End();
    }
    ~CVirtualDisplay() { End(); }
    CVirtualDisplay(const CVirtualDisplay&) = delete;
    CVirtualDisplay& operator=(const CVirtualDisplay&) = delete;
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
