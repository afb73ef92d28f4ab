/*
 * Checks that a guild number becomes a picture path with at least three digits, in a folder that
 * SetGuildSymbolPath changes only for acceptable names.
 */
#include "foundation/locale/GuildSymbol.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace
{
TEST(GuildSymbolTest, FileNamesAndRefusedFolders)
{
    EXPECT_STREQ(GetGuildSymbolFileName(7), "mark/10/007.jpg");
    EXPECT_STREQ(GetGuildSymbolFileName(1234), "mark/10/1234.jpg");
    EXPECT_STREQ(GetGuildSymbolFileName(4294967295u), "mark/10/4294967295.jpg");

    EXPECT_TRUE(SetGuildSymbolPath("21"));
    EXPECT_STREQ(GetGuildSymbolFileName(42), "mark/21/042.jpg");

    testsupport::TempDir dir;
    testsupport::SyserrCapture syserr;
    for (const char* c_szName : {"..", "../x", "a\\b", "c:", ""})
        EXPECT_FALSE(SetGuildSymbolPath(c_szName)) << c_szName;
    EXPECT_STREQ(GetGuildSymbolPath(), "mark/21/");
    EXPECT_TRUE(syserr.Has("SetGuildSymbolPath"));
    // The folder is shared by the whole process; left at mark/21/, it would break the first checks
    // on a repeated run.
    guild_symbol::Reset();
}
} // namespace
