// The tests' leak check on a list XQueryTree gave and a program dropped: reported when our code drops it, under the
// suppressions the tests and the clients they start run with, also when SDL called that code inside its pause; left
// out only for SDL's own calls inside the pause.
#include "tests/support/ChildRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace
{
TEST(LeakCheck, AWindowListOurCodeDropsIsReportedAndOnlySdlsOwnCallsInThePauseLeaveItOut)
{
    if (!testsupport::c_isSanitized)
        GTEST_SKIP() << "a build without the leak check";
    testsupport::CVirtualDisplay display;
    if (display.Name().empty())
        GTEST_SKIP() << "no Xvfb";
    testsupport::TempDir dir;
    struct SCase
    {
        const char* c_szMode;
        bool isReported;
    };
    for (const SCase& c_rCase : {SCase{"ours", true}, SCase{"paused", false}, SCase{"called back", true}})
    {
        SCOPED_TRACE(c_rCase.c_szMode);
        const testsupport::SChildEnd end = testsupport::RunChild(
            [&]
            {
                setenv("DISPLAY", display.Name().c_str(), 1);
                // The suppressions every test and every client a test starts is judged with.
                setenv("LSAN_OPTIONS", "suppressions=" VESK_SOURCE_ROOT "/tests/lsan.supp:print_suppressions=0", 1);
                execl(VESK_DROPPED_WINDOW_LIST, "dropped_window_list", c_rCase.c_szMode, nullptr);
                return 127;
            });
        ASSERT_TRUE(end.status) << end.errors;
        EXPECT_EQ(*end.status != 0, c_rCase.isReported) << end.errors;
        if (c_rCase.isReported)
        {
            EXPECT_NE(end.errors.find("ERROR: LeakSanitizer"), std::string::npos) << end.errors;
            EXPECT_NE(end.errors.find("in XQueryTree"), std::string::npos) << end.errors;
        }
        else
        {
            EXPECT_EQ(end.errors.find("LeakSanitizer"), std::string::npos) << end.errors;
        }
    }
}
} // namespace
