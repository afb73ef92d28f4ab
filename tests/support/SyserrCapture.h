#pragma once
// Sends error lines to "syserr.txt" in the current folder while the object lives, then gives stderr back.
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
    SyserrCapture()
    {
        std::fflush(stderr);
        m_savedStderr = dup(STDERR_FILENO);
        OpenLogFile(false);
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

private:
    int m_savedStderr = -1;
};
} // namespace testsupport
