/*
 * Checks that bytes parsed from settings text replace the caller's default, which otherwise comes
 * back as the very same memory.
 */
#include "foundation/settings/ChosenValues.h"

#include <array>
#include <gtest/gtest.h>

TEST(ChosenValues, DefaultsUntilAFileReplacesThem)
{
    chosen::ClearValues();
    constexpr std::array<uint8_t, 2> def{1, 2};
    EXPECT_EQ(chosen::GetBytes("key", def).data(), def.data());

    // Of five lines only key loads: abc has an odd digit count and zz is not hex.
    EXPECT_EQ(chosen::LoadValuesText("# comment\n key = 0a0B ff\r\nbad line\nodd = abc\nnothex = zz\n"), 1u);
    const auto got = chosen::GetBytes("key", def);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], 0x0A);
    EXPECT_EQ(got[1], 0x0B);
    EXPECT_EQ(got[2], 0xFF);
    EXPECT_EQ(chosen::GetBytes("odd", def).data(), def.data());

    chosen::ClearValues();
    EXPECT_EQ(chosen::GetBytes("key", def).data(), def.data());
}
