/*
 * Checks how text is split into lines by width and by "|", counting lines and fetching each one by
 * its index. Widths are in bytes, and a two-byte character is never cut in half.
 */
#include "ui/module/SplitingText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct SSplitCase
{
    std::string text;
    int width;
    std::vector<std::string> lines;
};

TEST(SplitingTextTest, Table)
{
    const std::string ga = "\xb0\xa1"; // one two-byte character
    // The width is tested before a character is added, so a two-byte one may overshoot: at width
    // 3, two of them make a four-byte line. Width 0 still takes one character a line.
    const SSplitCase c_akCases[] = {
        {"", 4, {}},
        {"abcdef", 4, {"abcd", "ef"}},
        {"ab|cd", 10, {"ab", "cd"}},
        {"|ab", 10, {"ab"}},
        {"ab||cd", 10, {"ab", "cd"}},
        {"abcd|ef", 4, {"abcd", "ef"}},
        {ga + ga + ga, 3, {ga + ga, ga}},
        {"a" + ga, 2, {"a" + ga}},
        {"|||", 3, {}},
        {"abc", 0, {"a", "b", "c"}},
    };
    for (const SSplitCase& c : c_akCases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GetSplitingTextLineCount(c.text, c.width), int(c.lines.size()));
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(GetSplitingTextLine(c.text, c.width, int(i)), c.lines[i]);
        // An index past the last line yields an empty string.
        EXPECT_EQ(GetSplitingTextLine(c.text, c.width, int(c.lines.size())), "");
    }
}

TEST(SplitingTextTest, LeadByteAtTheEndIsNotReadPast)
{
    const std::string text = "ab\xb0";
    EXPECT_EQ(GetSplitingTextLineCount(std::string_view(text.data(), 3), 10), 1);
    EXPECT_EQ(GetSplitingTextLine(std::string_view(text.data(), 3), 10, 0), "ab\xb0");
    EXPECT_EQ(GetSplitingTextLineCount(std::string_view(text.data(), 3), 2), 2);
    EXPECT_EQ(GetSplitingTextLine(std::string_view(text.data(), 3), 2, 1), "\xb0");
}
} // namespace
