#include "platform/Charsets.h"
#include "platform/CodePage.h"
#include "platform/FontFamilies.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace
{
struct SSample
{
    UINT codePage;
    std::string bytes;
    std::u16string text;
};

// Face names of the East Asian pages, and Latin-1 letters in a European page.
const SSample c_samples[] = {
    {949, "\xB1\xBC\xB8\xB2\xC3\xBC", u"\uAD74\uB9BC\uCCB4"},
    {936, "\xCB\xCE\xCC\xE5", u"\u5B8B\u4F53"},
    {950, "\xB2\xD3\xA9\xFA\xC5\xE9", u"\u7D30\u660E\u9AD4"},
    {932, "\x82\x6C\x82\x72\x20\x82\x6F", u"\uFF2D\uFF33 \uFF30"},
    {1252, "caf\xE9", u"caf\u00E9"},
    {65001, "\xEA\xB5\xB4", u"\uAD74"},
};
} // namespace

TEST(CodePage, RoundTripsThroughUTF16)
{
    for (const SSample& s : c_samples)
    {
        std::u16string wide;
        ASSERT_TRUE(platform::MultiByteToUTF16(s.codePage, s.bytes, wide)) << s.codePage;
        EXPECT_EQ(wide, s.text) << s.codePage;
        std::string back;
        ASSERT_TRUE(platform::UTF16ToMultiByte(s.codePage, wide, back)) << s.codePage;
        EXPECT_EQ(back, s.bytes) << s.codePage;
    }
}

TEST(CodePage, WindowsShapedCallsReportSizesAndFailures)
{
    const char* korean = "\xB1\xBC\xB8\xB2";
    EXPECT_EQ(MultiByteToWideChar(949, 0, korean, -1, nullptr, 0), 3); // two characters and the NUL
    char16_t wide[3];
    EXPECT_EQ(MultiByteToWideChar(949, 0, korean, 4, wide, 2), 2);
    EXPECT_EQ(wide[0], u'\uAD74');
    EXPECT_EQ(MultiByteToWideChar(949, 0, korean, 4, wide, 1), 0); // too small
    EXPECT_EQ(MultiByteToWideChar(949, 0, korean, 0, wide, 3), 0); // empty input

    // An invalid sequence is replaced unless the caller asks for strictness.
    EXPECT_EQ(MultiByteToWideChar(949, 0, "a\xFF", 2, wide, 3), 2);
    EXPECT_EQ(wide[1], u'\uFFFD');
    EXPECT_EQ(MultiByteToWideChar(949, MB_ERR_INVALID_CHARS, "a\xFF", 2, wide, 3), 0);

    // A character the page cannot hold becomes the default character.
    char narrow[8] = {};
    BOOL usedDefault = FALSE;
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a\uAD74b", 3, narrow, 8, nullptr, &usedDefault), 3);
    EXPECT_STREQ(narrow, "a?b");
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(WideCharToMultiByte(949, 0, u"\uAD74", -1, nullptr, 0, nullptr, nullptr), 3);
}

TEST(CodePage, UnknownPageFails)
{
    for (UINT page : {1u, 437u, 1200u, 9999u, 0x10000u + 949u})
    {
        EXPECT_FALSE(platform::IsValidCodePage(page)) << page;
        std::u16string wide = u"x";
        EXPECT_FALSE(platform::MultiByteToUTF16(page, "abc", wide)) << page;
        EXPECT_TRUE(wide.empty());
        std::string narrow = "x";
        EXPECT_FALSE(platform::UTF16ToMultiByte(page, u"abc", narrow)) << page;
        EXPECT_TRUE(narrow.empty());
        char16_t buf[4];
        EXPECT_EQ(MultiByteToWideChar(page, 0, "abc", 3, buf, 4), 0) << page;
        EXPECT_FALSE(IsDBCSLeadByteEx(page, 0xB0)) << page;
    }
}

// Against the converter itself: every two-byte character a double-byte page holds starts with a byte the lead-byte
// test accepts, and every high byte that stands alone as a character is not taken for a lead byte. Stepping a text
// of all of them gives back each character whole.
TEST(CodePage, LeadBytesAgreeWithTheConverterAndSteppingNeverSplitsACharacter)
{
    for (UINT page : {932u, 936u, 949u, 950u})
    {
        std::string text;
        std::vector<std::string> characters;
        for (int lead = 0x80; lead <= 0xFF; ++lead)
        {
            const char single[1] = {char(lead)};
            char16_t unit[2];
            if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, single, 1, unit, 2) == 1)
            {
                EXPECT_FALSE(IsDBCSLeadByteEx(page, BYTE(lead))) << page << " " << lead;
            }
            for (int trail = 0x40; trail <= 0xFE; ++trail)
            {
                const char pair[2] = {char(lead), char(trail)};
                if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, pair, 2, unit, 2) != 1)
                    continue;
                if (IsDBCSLeadByteEx(page, BYTE(lead)))
                {
                    characters.emplace_back(pair, 2);
                    text.append(pair, 2);
                    if (trail % 16 == 0)
                    {
                        characters.emplace_back("]");
                        text += ']';
                    }
                }
                else
                    ADD_FAILURE() << page << ": " << lead << " " << trail << " is one character";
            }
        }
        ASSERT_GT(characters.size(), 5000u) << page;
        size_t index = 0;
        for (const char* p = text.c_str(); *p; p = CharNextExA(WORD(page), p, 0), ++index)
        {
            ASSERT_LT(index, characters.size());
            const char* next = CharNextExA(WORD(page), p, 0);
            ASSERT_EQ(std::string(p, next), characters[index]) << page << " at " << (p - text.c_str());
        }
        EXPECT_EQ(index, characters.size()) << page;
    }
}

TEST(CodePage, SteppingStopsAtTheNul)
{
    const char text[] = "\xB0";
    EXPECT_EQ(CharNextExA(949, text, 0), text + 1); // a lead byte before the NUL stands alone
    EXPECT_EQ(CharNextExA(949, text + 1, 0), text + 1);
    const char latin[] = "\xB0\xA1";
    EXPECT_EQ(CharNextExA(1252, latin, 0), latin + 1);
}

TEST(FontFamilies, FixedListStandsInForTheSystem)
{
    platform::SetFontFamilyList(std::vector<std::string>{"Face A", "Face B"});
    EXPECT_EQ(platform::EnumFontFamilyNames(HANGUL_CHARSET), (std::vector<std::string>{"Face A", "Face B"}));
    platform::SetFontFamilyList(std::nullopt);

    const auto all = platform::EnumFontFamilyNames(DEFAULT_CHARSET);
    EXPECT_NE(std::find(all.begin(), all.end(), "DejaVu Sans"), all.end());
}
