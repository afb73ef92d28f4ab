#pragma once
// Runs a piece of a test in a process of its own, its standard error kept in "err.txt" of the current folder: for
// what must not touch the test's own process (its sanitizers' options read at start, its display handlers, an end
// on the spot).
#include "tests/support/TempDir.h"

#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{
struct SChildEnd
{
    std::optional<int> status; // the exit status; none when it ended by a signal or could not be run
    std::string errors;
};

// fChild runs in the child and gives its exit status (or execs another program).
template <class TChild>
SChildEnd RunChild(TChild&& fChild)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        _exit(fChild());
    }
    SChildEnd end;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        end.status = WEXITSTATUS(status);
    end.errors = ReadFile("err.txt");
    return end;
}

// Whether the build runs the sanitizers' checks (the tests' build does).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool c_isSanitized = true;
#else
constexpr bool c_isSanitized = false;
#endif
#else
constexpr bool c_isSanitized = false;
#endif
} // namespace testsupport
