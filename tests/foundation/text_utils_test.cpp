/*
 * Checks the Base64 decoder, with and without its XOR scramble, and the indented file printer.
 * base64::DecodeBytes turns text into plain bytes, while Base64Decode also undoes the scramble and
 * writes a terminated string into a buffer of fixed size. The scramble starts from an offset held
 * in the chosen values, which are shared state, so the test that loads its own offset clears them
 * again.
 */
#include "foundation/settings/ChosenValues.h"
#include "foundation/settings/TextValues.h"
#include "foundation/text/Base64Decode.h"
#include "foundation/text/PrintfTabs.h"
#include "tests/support/Base64Encode.h"
#include "tests/support/TempDir.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace
{
using testsupport::Base64Encode;

std::string Encode(std::string_view text, uint8_t offset)
{
    return testsupport::EncodeCommandLineToken(text, offset);
}
} // namespace

TEST(Base64Decode, StandardVectors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9vYmFy", "foobar"},
        {"Zm9v\r\nYm Fy", "foobar"}, // spaces and line breaks are skipped
        {"Zm9vY", "foo"},            // an incomplete group is dropped
        {"AGEA", "a"},               // zero bytes are left out
        {"+/+/", "\xFB\xFF\xBF"},
    };
    for (const auto& [encoded, decoded] : cases)
        EXPECT_EQ(base64::DecodeBytes(encoded), decoded) << encoded;
}

TEST(Base64Decode, RoundTripsWithTheScramble)
{
    // Drops values loaded earlier, so that the loop runs with the default offset.
    chosen::ClearValues();
    const std::string texts[] = {"", "x", "id pass 1 2", std::string(60, 'k') + "\xB0\xA1 end"};
    for (const std::string& text : texts)
    {
        const std::string encoded = Encode(text, chosen::GetBase64XorOffset());
        std::array<char, 512> out{};
        ASSERT_TRUE(Base64Decode(encoded, out)) << text;
        EXPECT_STREQ(out.data(), text.c_str());
    }

    // The offset is a chosen value: a values file changes both sides.
    ASSERT_EQ(chosen::LoadValuesText("base64_xor_offset = 05\n"), 1u);
    EXPECT_EQ(chosen::GetBase64XorOffset(), 5);
    std::array<char, 32> out{};
    ASSERT_TRUE(Base64Decode(Encode("offset five", 5), out));
    EXPECT_STREQ(out.data(), "offset five");
    chosen::ClearValues();
}

TEST(Base64Decode, OutputLimitHolds)
{
    const std::string encoded = Encode("abcdefgh", chosen::GetBase64XorOffset());
    // The eight characters need nine bytes with the terminator. With room for four, the decoder
    // writes "abc" and a zero, reports false and leaves the '#' bytes behind them alone.
    std::array<char, 8> out;
    out.fill('#');
    EXPECT_FALSE(Base64Decode(encoded, std::span<char>(out).first(4)));
    EXPECT_EQ(std::string(out.data(), 8), std::string("abc\0####", 8));

    std::array<char, 9> exact{};
    EXPECT_TRUE(Base64Decode(encoded, exact));
    EXPECT_STREQ(exact.data(), "abcdefgh");
    // An empty span has no room even for the terminator, so this fails too.
    EXPECT_FALSE(Base64Decode(encoded, std::span<char>()));
}

TEST(Base64Decode, ScrambleStopsAtTheFirstZero)
{
    const uint8_t offset = chosen::GetBase64XorOffset();
    // The third byte turns into 0: the text ends before it.
    std::string scrambled = {char('a' ^ offset), char('b' ^ (offset + 1)), char(offset + 2), char('z' ^ (offset + 3))};
    std::array<char, 16> out{};
    EXPECT_TRUE(Base64Decode(Base64Encode(scrambled), out));
    EXPECT_STREQ(out.data(), "ab");
}

TEST(PrintfTabs, IndentsAndKeepsThePercentSign)
{
    testsupport::TempDir dir;
    // Binary mode keeps the C library from changing line ends, so the CR in the expected text
    // comes from PrintfTabs itself.
    FILE* fp = std::fopen("out.txt", "wb");
    ASSERT_NE(fp, nullptr);
    // Two levels of indent give eight spaces. The percent sign arrives as an argument and must not
    // be read as a format again.
    PrintfTabs(fp, 2, "%s %d\n", "100%", 5);
    PrintfTabs(fp, 0, "end");
    std::fclose(fp);
    EXPECT_EQ(testsupport::ReadFile("out.txt"), "        100% 5\r\nend");
}
