// The tests' undefined-behaviour check on the web page's script engine, a library built without type information
// whose shared counts the program's own checked code releases: that is left out, and a wrong type of our own is not.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
#if defined(__has_feature)
#if __has_feature(undefined_behavior_sanitizer) || __has_feature(address_sanitizer)
constexpr bool c_isChecked = true;
#else
constexpr bool c_isChecked = false;
#endif
#else
constexpr bool c_isChecked = false;
#endif

TEST(UndefinedCheck, AForeignCountWithoutTypeIsLeftOutAndAWrongTypeOfOursIsReported)
{
    if (!c_isChecked)
        GTEST_SKIP() << "a build without the checks";
    testsupport::TempDir dir;
    struct SCase
    {
        const char* c_szMode;
        bool isReported;
    };
    for (const SCase& c_rCase : {SCase{"foreign", false}, SCase{"ours", true}})
    {
        SCOPED_TRACE(c_rCase.c_szMode);
        const pid_t pid = fork();
        if (pid == 0)
        {
            dup2(open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            // The options every test and every client a test starts is judged with.
            setenv("UBSAN_OPTIONS",
                   "print_stacktrace=1:halt_on_error=1:suppressions=" VESK_SOURCE_ROOT "/tests/ubsan.supp", 1);
            execl(VESK_FOREIGN_SHARED_COUNT, "foreign_shared_count", c_rCase.c_szMode, nullptr);
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string errors = testsupport::ReadFile("err.txt");
        ASSERT_TRUE(WIFEXITED(status)) << errors;
        EXPECT_EQ(WEXITSTATUS(status) != 0, c_rCase.isReported) << errors;
        EXPECT_EQ(errors.find("runtime error") != std::string::npos, c_rCase.isReported) << errors;
    }
}
} // namespace
