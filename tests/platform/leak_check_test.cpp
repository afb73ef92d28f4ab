// The tests' leak check on a list XQueryTree gave and code of ours dropped: reported under the options the tests run
// with, and under those of a client on a display, whose suppressions for SDL's losses must not cover ours.
#include "tests/support/LeakCheckEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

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

TEST(LeakCheck, AWindowListDroppedByOurCodeIsReported)
{
    if (!c_isLeakChecked)
        GTEST_SKIP() << "a build without the leak check";
    testsupport::CVirtualDisplay display;
    if (display.Name().empty())
        GTEST_SKIP() << "no Xvfb";
    testsupport::TempDir dir;
    for (const bool isClient : {false, true})
    {
        SCOPED_TRACE(isClient ? "a client's options" : "the tests' options");
        const pid_t pid = fork();
        if (pid == 0)
        {
            dup2(open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            setenv("DISPLAY", display.Name().c_str(), 1);
            if (isClient)
                testsupport::SetClientLeakCheckEnvironment();
            else
                testsupport::SetLeakCheckEnvironment();
            execl(VESK_DROPPED_WINDOW_LIST, "dropped_window_list", nullptr);
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string errors = testsupport::ReadFile("err.txt");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << errors;
        EXPECT_NE(errors.find("ERROR: LeakSanitizer"), std::string::npos) << errors;
        EXPECT_NE(errors.find("in XQueryTree"), std::string::npos) << errors;
        // The full unwinder reaches past libX11 to the caller, which the suppressions are matched against.
        if (isClient)
            EXPECT_NE(errors.find("CountChildren"), std::string::npos) << errors;
    }
}
} // namespace
