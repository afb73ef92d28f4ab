// The tests' leak check on a list XQueryTree gave and a program dropped: reported when our code drops it, under the
// suppressions the tests and the clients they start run with; left out only inside the pause SDL's calls take.
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool c_isLeakChecked = true;
#else
constexpr bool c_isLeakChecked = false;
#endif
#else
constexpr bool c_isLeakChecked = false;
#endif

TEST(LeakCheck, AWindowListOurCodeDropsIsReportedAndOnlySdlsPauseLeavesItOut)
{
    if (!c_isLeakChecked)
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
    for (const SCase& c_rCase : {SCase{"ours", true}, SCase{"paused", false}})
    {
        SCOPED_TRACE(c_rCase.c_szMode);
        const pid_t pid = fork();
        if (pid == 0)
        {
            dup2(open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            setenv("DISPLAY", display.Name().c_str(), 1);
            // The suppressions every test and every client a test starts is judged with.
            setenv("LSAN_OPTIONS", "suppressions=" VESK_SOURCE_ROOT "/tests/lsan.supp:print_suppressions=0", 1);
            execl(VESK_DROPPED_WINDOW_LIST, "dropped_window_list", c_rCase.c_szMode, nullptr);
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string errors = testsupport::ReadFile("err.txt");
        ASSERT_TRUE(WIFEXITED(status)) << errors;
        if (c_rCase.isReported)
        {
            EXPECT_NE(WEXITSTATUS(status), 0) << errors;
            EXPECT_NE(errors.find("ERROR: LeakSanitizer"), std::string::npos) << errors;
            EXPECT_NE(errors.find("in XQueryTree"), std::string::npos) << errors;
        }
        else
        {
            EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
            EXPECT_EQ(errors.find("LeakSanitizer"), std::string::npos) << errors;
        }
    }
}
} // namespace
