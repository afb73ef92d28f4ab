/*
 * Tests the conversion between code page 1258 bytes and UTF-16. In bytes a toned Vietnamese letter
 * is a base letter followed by a tone byte, while the wide form is one composed letter, so lengths
 * differ between the two sides. Two helpers wrap the buffer handling, and the results are compared
 * with fixed values, with a round trip and with the system converter. The last test covers the
 * functions that choose the conversion by code page number.
 */
#include "graphics/text/CodePage1258.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
std::u16string ToWide(const std::string& bytes)
{
    // The extra unit keeps the buffer from being empty for empty input; the result is then cut to
    // the count the converter returns.
    std::u16string out(bytes.size() + 1, u'\0');
    out.resize(size_t(MultiByteToWideChar1258(bytes.data(), int(bytes.size()), out.data(), int(out.size()))));
    return out;
}

std::string ToBytes(const std::u16string& text, int size = 64)
{
    // The size is a parameter so that a test can make the output too short on purpose.
    std::string out(size_t(size), '\0');
    out.resize(size_t(WideCharToMultiByte1258(text.data(), int(text.size()), out.data(), size)));
    return out;
}
} // namespace

TEST(CodePage1258Test, ToneBytesComposeWithTheLetterBefore)
{
    EXPECT_EQ(ToWide("\x56\x69\x65\xD2\x74"), (std::u16string{u'V', u'i', 0x1EBB, u't'}));
    EXPECT_EQ(ToWide("\x78\xEC"), u"x"); // no base letter: the tone is dropped
    EXPECT_EQ(ToWide("\xD5\xF2"), std::u16string(1, 0x1EE2));
    EXPECT_EQ(ToWide("\xEC"), std::u16string(1, 0x0301)); // a lone tone stays a combining mark
    EXPECT_EQ(ToWide(""), u"");

    // A negative length converts the terminating zero too; the output size is respected.
    char16_t out[8] = {};
    // The literal is split because "\xECb" would be read as a single hex escape. The three units
    // are the composed letter, b and the terminating zero.
    EXPECT_EQ(MultiByteToWideChar1258("a\xEC"
                                      "b",
                                      -1, out, 8),
              3);
    EXPECT_EQ(out[0], 0x00E1);
    EXPECT_EQ(out[2], u'\0');
    EXPECT_EQ(MultiByteToWideChar1258("abc", 3, out, 2), 2);
    // Without an output buffer the result is 0, not the needed size that the Windows function
    // would report.
    EXPECT_EQ(MultiByteToWideChar1258("abc", 3, nullptr, 0), 0);
}

TEST(CodePage1258Test, ComposedLettersDecomposeAndOthersFollowTheTable)
{
    EXPECT_EQ(ToBytes(std::u16string(1, 0x1EA0)), "\x41\xF2");
    EXPECT_EQ(ToBytes(std::u16string(1, 0x20AC)), "");
    EXPECT_EQ(ToBytes(std::u16string{0x0110, 0x0111, 0x201C, 0x201D, 0x20AB, 0x0102, 0x01B0}),
              "\xD0\xF0\x22\x22\xFE\xC3\xFD");
    // The second letter needs two bytes and only one is left, so its base letter is written alone
    // instead of being dropped.
    EXPECT_EQ(ToBytes(u"A\u00E9", 2), "A\x65"); // no room for the tone byte
    char out[4] = {};
    EXPECT_EQ(WideCharToMultiByte1258(u"ab", -1, out, 4), 3);
}

TEST(CodePage1258Test, EveryComposedLetterRoundTripsAndMatchesTheSystemConverter)
{
    std::set<char16_t> seen;
    for (int base = 0; base < cp1258::BASE_LETTER_COUNT; ++base)
        for (int tone = 0; tone < cp1258::TONE_COUNT; ++tone)
        {
            const char16_t composed = cp1258::Composed(base, tone);
            // A failed insert would mean that two pairs of base letter and tone share one composed
            // letter, and then the round trip could not work.
            EXPECT_TRUE(seen.insert(composed).second) << std::hex << int(composed);
            const std::string bytes = ToBytes(std::u16string(1, composed));
            ASSERT_EQ(bytes.size(), 2u);
            EXPECT_EQ(ToWide(bytes), std::u16string(1, composed)) << base << " " << tone;

            // The system converter composes the same pair into the same letter.
            std::u16string system;
            ASSERT_TRUE(platform::MultiByteToUTF16(1258, bytes, system));
            EXPECT_EQ(system, std::u16string(1, composed)) << base << " " << tone;
        }
    EXPECT_EQ(seen.size(), 120u);
}

TEST(CodePage1258Test, SingleBytesAgreeWithTheSystemConverterExceptTheUndefinedOnes)
{
    const std::set<int> undefined = {0x81, 0x8A, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9D, 0x9E};
    // Zero is left out. Lone tone bytes are included and must give one unit, since there is no
    // letter to join.
    for (int value = 1; value < 256; ++value)
    {
        const std::string byte(1, char(value));
        const std::u16string ours = ToWide(byte);
        ASSERT_EQ(ours.size(), 1u);
        if (undefined.count(value))
        {
            // Bytes that the code page leaves undefined keep their own value and are not compared
            // with the system.
            EXPECT_EQ(ours[0], char16_t(value));
            continue;
        }
        char16_t system[4] = {};
        ASSERT_EQ(MultiByteToWideChar(1258, MB_ERR_INVALID_CHARS, byte.data(), 1, system, 4), 1) << value;
        EXPECT_EQ(ours[0], system[0]) << std::hex << value;
    }
}

TEST(CodePage1258Test, ConvertersPickTheCodePage)
{
    char16_t wide[8] = {};
    // The same two bytes become one unit in 1258, where the second is a tone, and two units in
    // 1252, where it is a letter.
    EXPECT_EQ(ConvertToWide(1258, 0, "a\xEC", 2, wide, 8), 1);
    EXPECT_EQ(wide[0], 0x00E1);
    EXPECT_EQ(ConvertToWide(1252, 0, "a\xEC", 2, wide, 8), 2);
    EXPECT_EQ(wide[1], 0x00EC);

    char bytes[8] = {};
    const char16_t text[] = {0x00E1};
    EXPECT_EQ(ConvertToMultiByte(1258, 0, text, 1, bytes, 8, nullptr, nullptr), 2);
    EXPECT_EQ(ConvertToMultiByte(1252, 0, text, 1, bytes, 8, nullptr, nullptr), 1);
    EXPECT_EQ(BYTE(bytes[0]), 0xE1);
}
