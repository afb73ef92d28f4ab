// The tests' undefined-behaviour check on the web page's script engine, a library built without type information
// whose shared counts the program's own checked code releases: that is left out, and a shared pointer of ours that
// deletes its object as a wrong type, in the same header's code, is not.
#include "tests/support/ChildRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace
{
TEST(UndefinedCheck, AForeignCountWithoutTypeIsLeftOutAndASharedPointerOfOursDeletingAWrongTypeIsReported)
{
    if (!testsupport::c_isSanitized)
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
        const testsupport::SChildEnd end = testsupport::RunChild(
            [&]
            {
                // The options every test and every client a test starts is judged with.
                setenv("UBSAN_OPTIONS",
                       "print_stacktrace=1:halt_on_error=1:suppressions=" VESK_SOURCE_ROOT "/tests/ubsan.supp", 1);
                execl(VESK_FOREIGN_SHARED_COUNT, "foreign_shared_count", c_rCase.c_szMode, nullptr);
                return 127;
            });
        ASSERT_TRUE(end.status) << end.errors;
        EXPECT_EQ(*end.status != 0, c_rCase.isReported) << end.errors;
        EXPECT_EQ(end.errors.find("runtime error") != std::string::npos, c_rCase.isReported) << end.errors;
        if (c_rCase.isReported)
            EXPECT_NE(end.errors.find("bits/shared_ptr_base.h"), std::string::npos) << end.errors;
    }
}
} // namespace
