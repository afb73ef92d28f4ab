#pragma once
// The two ways the desktop is taken away from under a window of the process (its connection cut, as a kill from the
// desktop does; the window destroyed by another program), each run in a child process on a display of its own: the
// child gives 0 when it lived through the loss as it should, and the loss must be told with the line for its way.
#include "tests/support/ChildRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace testsupport
{
// fnChild(isKill) runs in the child with DISPLAY set.
template <class TChild>
void ExpectEachDesktopLossTold(TChild&& fnChild)
{
    CVirtualDisplay display;
    if (display.Name().empty())
        GTEST_SKIP() << "no Xvfb";
    TempDir dir;
    struct SCase
    {
        const char* c_szName;
        bool isKill;
        const char* c_szLine;
    };
    for (const SCase& c_rCase : {SCase{"connection cut", true, "the connection to the display"},
                                 SCase{"window closed", false, "another program closed the window"}})
    {
        SCOPED_TRACE(c_rCase.c_szName);
        const SChildEnd end = RunChild(
            [&]
            {
                setenv("DISPLAY", display.Name().c_str(), 1);
                return fnChild(c_rCase.isKill);
            });
        ASSERT_TRUE(end.status) << end.errors;
        EXPECT_EQ(*end.status, 0) << end.errors;
        EXPECT_NE(end.errors.find(c_rCase.c_szLine), std::string::npos) << end.errors;
    }
}
} // namespace testsupport
