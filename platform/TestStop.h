#pragma once
// A test that must change the world at one moment of the program's run (its display killed while the window is made)
// names the moment in VESK_TEST_STOP_AT: the process stops itself there (SIGSTOP) and goes on when the test has done
// it and continues the process (SIGCONT). No timing guesses: the moment is where the code says. Without the variable
// nothing stops.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform
{
// c_szMoment: a short name ("window made"), the same in the test. Stops the first time the moment comes only.
inline void StopForTest(const char* c_szMoment)
{
    static const char* s_szStopAt = std::getenv("VESK_TEST_STOP_AT");
    if (!s_szStopAt || std::strcmp(s_szStopAt, c_szMoment) != 0)
        return;
    s_szStopAt = nullptr;
    // Said where a person who set the variable by mistake sees why the program stands still.
    std::printf("VESK_TEST_STOP_AT: stopped at \"%s\" until continued (kill -CONT)\n", c_szMoment);
    std::fflush(stdout);
    std::raise(SIGSTOP);
}
} // namespace platform
