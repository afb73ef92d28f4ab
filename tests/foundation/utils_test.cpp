/*
 * Checks the small text helpers, the clamping functions and the saturating number conversions.
 * Most tests are tables of input and expected output, with the edge cases beside the plain ones.
 * The two splitters differ: SplitText cuts at any character of a set, honours quotes and replaces
 * the output, while SplitString cuts at a whole separator and appends to it.
 */
#include "foundation/base/Saturate.h"
#include "foundation/base/Utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using Tokens = std::vector<std::string>;

TEST(Utils, SplitText)
{
    // The result is true only when the text ends with a complete token, so empty text, text of
    // delimiters alone and an unclosed quote report false. Tokens found before that point stay in
    // the output.
    const struct
    {
        const char* text;
        const char* delimiters;
        bool result;
        Tokens tokens;
    } cases[] = {
        {"a b", " ", true, {"a", "b"}},
        {"a b ", " ", false, {"a", "b"}}, // a trailing delimiter reports false, tokens kept
        {"", " ", false, {}},
        {"  ", " ", false, {}},
        {"\t a,\tb ,c", " \t,", true, {"a", "b", "c"}},
        {"x \"quoted text\" y", " ", true, {"x", "quoted text", "y"}},
        {"\"end\"", " ", true, {"end"}},
        {"x \"unclosed", " ", false, {"x"}},
    };
    for (const auto& c : cases)
    {
        Tokens tokens = {"stale"};
        EXPECT_EQ(SplitText(c.text, c.delimiters, &tokens), c.result) << c.text;
        EXPECT_EQ(tokens, c.tokens) << c.text;
    }
}

TEST(Utils, SplitString)
{
    // The count is the number of separators found, not of pieces: "a::b" gives 2 whether or not
    // the empty piece is kept. Without a match the count is 0 and nothing is added, not even the
    // whole text.
    const struct
    {
        const char* text;
        const char* separator;
        bool keepEmpty;
        int count;
        Tokens pieces;
    } cases[] = {
        {"a::b", ":", false, 2, {"a", "b"}},
        {"a::b", ":", true, 2, {"a", "", "b"}},
        {"abc", ":", true, 0, {}},
        {"", ":", true, 0, {}},
        {"abc", "", true, 0, {}},
        {":a:", ":", true, 2, {"", "a", ""}},
        {"one, two, three", ", ", false, 2, {"one", "two", "three"}},
        {"aaa", "aa", true, 2, {"", "", ""}}, // overlapping matches never cut backwards
    };
    for (const auto& c : cases)
    {
        Tokens pieces;
        EXPECT_EQ(SplitString(c.text, c.separator, &pieces, c.keepEmpty), c.count) << c.text;
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
    // Pieces are appended, not replaced.
    Tokens pieces = {"x"};
    SplitString("a|b", "|", &pieces, false);
    EXPECT_EQ(pieces, (Tokens{"x", "a", "b"}));
}

TEST(Utils, CaseFoldingTouchesOnlyAscii)
{
    // The two high bytes stand for text outside ASCII, where changing a byte could turn it into
    // another character.
    std::string text = "AbC-Z\xc1\xe1";
    StringToLower(text);
    EXPECT_EQ(text, "abc-z\xc1\xe1");
    char buffer[] = "MiXeD";
    StringToLower(buffer);
    EXPECT_STREQ(buffer, "mixed");
    // '@' and '[' sit right before 'A' and right after 'Z', so they catch a range that is one too
    // wide.
    EXPECT_EQ(CharToLower('@'), '@');
    EXPECT_EQ(CharToLower('['), '[');
}

TEST(Utils, StaticSprintfTruncates)
{
    EXPECT_STREQ(StaticSprintf("%d-%s", 12, "ab"), "12-ab");
    const std::string longText(1000, 'x');
    const char* result = StaticSprintf("%s", longText.c_str());
    // 255 characters remain of 1000; the rest is cut off without an error.
    EXPECT_EQ(std::string(result), std::string(255, 'x'));
}

TEST(Utils, MinMax)
{
    // The arguments are the lower bound, the value and the upper bound, in that order.
    EXPECT_EQ(MinMaxInt(10, 5, 3), 10);
    EXPECT_EQ(MinMaxInt(10, 20, 3), 20); // max below min: the larger of min and value
    EXPECT_EQ(MinMaxInt(0, 5, 3), 3);
    EXPECT_EQ(MinMaxInt(0, -5, 3), 0);
    EXPECT_EQ(MinMaxInt(0, 2, 3), 2);
    EXPECT_EQ(MinInt(-1, 2), -1);
    EXPECT_EQ(MaxInt(-1, 2), 2);
    EXPECT_FLOAT_EQ(MinMaxFloat(1.0f, 5.0f, 3.0f), 3.0f);
    EXPECT_FLOAT_EQ(MinMaxFloat(1.0f, 2.0f, 3.0f), 2.0f);
    EXPECT_FLOAT_EQ(MinFloat(1.5f, -1.5f), -1.5f);
    EXPECT_FLOAT_EQ(MaxFloat(1.5f, -1.5f), 1.5f);
}

TEST(Saturate, FloatsTruncateInRangeAndSaturateOutside)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // A plain cast of a float outside the target range is undefined in C++, so the limits are
    // tested from both sides. -2147483648.75 still truncates to INT32_MIN, while 2147483648.0 is
    // the first value too large. NaN has no nearest limit and gives 0.
    const std::pair<double, int32_t> cases[] = {
        {0.0, 0},
        {-0.5, 0},
        {2.9, 2},
        {-2.9, -2},
        {2147483647.0, INT32_MAX},
        {2147483647.75, INT32_MAX},
        {2147483648.0, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {-2147483648.75, INT32_MIN},
        {-2147483649.0, INT32_MIN},
        {1e308, INT32_MAX},
        {-1e308, INT32_MIN},
        {inf, INT32_MAX},
        {-inf, INT32_MIN},
        {std::nan(""), 0},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(SaturateCast<int32_t>(value), expected) << value;
    EXPECT_EQ(SaturateCast<uint8_t>(255.9), 255);
    EXPECT_EQ(SaturateCast<uint8_t>(256.0), 255);
    EXPECT_EQ(SaturateCast<uint8_t>(-1.0), 0);
    // INT64_MAX has no exact double and rounds up to 2^63, about 9.22e18, so a limit compared as a
    // double needs care.
    EXPECT_EQ(SaturateCast<int64_t>(9.3e18), INT64_MAX);
    EXPECT_EQ(SaturateCast<int64_t>(-9.3e18), INT64_MIN);
    EXPECT_EQ(SaturateCast<uint64_t>(1.8446744073709552e19), UINT64_MAX);
    // This is the largest double below 2^64. Doubles are 2048 apart there, so the result is 2^64 -
    // 2048 and must not saturate.
    EXPECT_EQ(SaturateCast<uint64_t>(1.8446744073709550e19), 18446744073709549568ull);
}

TEST(Saturate, IntegerSumsStayInTheirRange)
{
    EXPECT_EQ(SaturateAdd(INT32_MAX, 1), INT32_MAX);
    EXPECT_EQ(SaturateAdd(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(SaturateAdd(-5, 3), -2);
    EXPECT_EQ(SaturateSub(INT32_MIN, 1), INT32_MIN);
    // Negating INT32_MIN gives 2^31, one more than INT32_MAX can hold.
    EXPECT_EQ(SaturateSub(0, INT32_MIN), INT32_MAX);
    // The product is 2^32, which would wrap to 0 in 32 bits.
    EXPECT_EQ(SaturateMul(65536, 65536), INT32_MAX);
    EXPECT_EQ(SaturateMul(-65536, 65536), INT32_MIN);
    // The sign must be looked at before any conversion to unsigned, or -1 would turn into a huge
    // value and give 65535.
    EXPECT_EQ(SaturateInt<uint16_t>(-1), 0);
    EXPECT_EQ(SaturateInt<uint16_t>(70000), 65535);
    EXPECT_EQ(SaturateInt<int8_t>(uint64_t(200)), 127);
}
