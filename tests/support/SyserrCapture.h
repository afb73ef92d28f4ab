#pragma once
// Sends error lines to "syserr.txt" (and, when asked, the other lines to "log.txt") in the current folder while the
// object lives, then gives stderr back.
#include "foundation/log/Debug.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace testsupport
{
class SyserrCapture
{
public:
    // With bLogFile the informational lines go to "log.txt" as well.
    explicit SyserrCapture(bool bLogFile = false)
    {
        std::fflush(stderr);
        m_savedStderr = dup(STDERR_FILENO);
        OpenLogFile(bLogFile);
    }
    ~SyserrCapture()
    {
        logging::Reset();
        std::fflush(stderr);
        dup2(m_savedStderr, STDERR_FILENO);
        close(m_savedStderr);
    }
    SyserrCapture(const SyserrCapture&) = delete;
    SyserrCapture& operator=(const SyserrCapture&) = delete;

    std::string Text() const
    {
        std::fflush(stderr);
        return ReadFile("syserr.txt");
    }
    bool Has(const std::string& line) const { return Text().find(line) != std::string::npos; }
    std::string LogText() const { return ReadFile("log.txt"); }

private:
    int m_savedStderr = -1;
};
} // namespace testsupport
