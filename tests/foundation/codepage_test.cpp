#include "foundation/codepage/CodePage.h"
#include "foundation/codepage/LocaleString.h"
#include "platform/FontFamilies.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

namespace
{
const std::string c_gulimCheNative = "\xB1\xBC\xB8\xB2\xC3\xBC";

class CodePageTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        platform::SetFontFamilyList(std::vector<std::string>{});
        SetDefaultCodePage(949);
        SetDefaultFontFace("");
        platform::SetFontFamilyList(std::nullopt);
    }
};
} // namespace

TEST_F(CodePageTest, CharsetTable)
{
    const std::pair<UINT, int> cases[] = {
        {874, 222},  {932, 128},  {936, 134},  {949, 129},  {950, 136},           {1250, 238},
        {1251, 204}, {1252, 1},   {1253, 161}, {1254, 162}, {1255, 177},          {1256, 178},
        {1257, 186}, {1258, 163}, {65001, 1},  {0, 1},      {0x10000 + 949, 129}, // compared as 16 bits
    };
    for (const auto& [page, charset] : cases)
        EXPECT_EQ(GetCharsetByCodePage(page), charset) << page;
}

TEST_F(CodePageTest, FaceChoiceFollowsTheInstalledFamilies)
{
    struct
    {
        UINT page;
        std::vector<std::string> installed; // UTF-8, as the system names them
        std::string face;
    } const cases[] = {
        {949, {"Arial", "\xEA\xB5\xB4\xEB\xA6\xBC\xEC\xB2\xB4", "GulimChe"}, c_gulimCheNative},
        {949, {"gulimche"}, "GulimChe"},
        {949, {"Arial"}, "previous"},
        {936, {"\xE5\xAE\x8B\xE4\xBD\x93"}, "\xCB\xCE\xCC\xE5"},
        {932,
         {"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF"},
         "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E"},
        {950, {"MingLiU"}, "MingLiU"},
        {1256, {"tahoma"}, "Tahoma"},
        {65001, {"Arial"}, "Arial"},
    };
    for (const auto& c : cases)
    {
        SetDefaultFontFace("previous");
        platform::SetFontFamilyList(c.installed);
        EXPECT_EQ(GetFontFaceByCodePage(c.page), c.face) << c.page;
    }
}

TEST_F(CodePageTest, SetDefaultCodePageTakesTheFaceOrKeepsThePreviousOne)
{
    platform::SetFontFamilyList(std::vector<std::string>{"GulimChe", "Tahoma"});
    EXPECT_TRUE(SetDefaultCodePage(949));
    EXPECT_EQ(GetDefaultCodePage(), 949u);
    EXPECT_STREQ(GetDefaultFontFace(), "GulimChe");

    EXPECT_TRUE(SetDefaultCodePage(874));
    EXPECT_STREQ(GetDefaultFontFace(), "Tahoma");

    // No face for the page: the previous default stays and is the answer.
    EXPECT_TRUE(SetDefaultCodePage(1251));
    EXPECT_EQ(GetDefaultCodePage(), 1251u);
    EXPECT_STREQ(GetDefaultFontFace(), "Tahoma");

    SetDefaultFontFace("");
    EXPECT_FALSE(SetDefaultCodePage(1250));
    EXPECT_EQ(GetDefaultCodePage(), 1250u);
    EXPECT_STREQ(GetDefaultFontFace(), "");
}

TEST_F(CodePageTest, FindCharWalksByCharacters)
{
    // In 950 the trail byte of U+4E5F is ']', in 936 that of U+4E42.
    for (const auto& [page, ch] : {std::pair<UINT, std::string>{950, "\xA4\x5D"}, {936, "\x81\x5D"}})
    {
        SetDefaultCodePage(page);
        const std::string text = "a" + ch + "b]c";
        const char* found = LocaleString_FindChar(text.c_str(), int(text.size()), ']');
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found - text.c_str(), 4) << page;
        EXPECT_EQ(LocaleString_FindChar(text.c_str(), 4, ']'), nullptr) << page; // the length bounds the walk
    }
    SetDefaultCodePage(1252); // single-byte: 0xA4 does not take the ']'
    const char latin[] = "a\xA4]";
    EXPECT_EQ(LocaleString_FindChar(latin, 3, ']'), latin + 2);
}

TEST_F(CodePageTest, TrimRightNeverLeavesALoneLeadByte)
{
    // Text, length, what is left (the rest of the length turned to NULs), in code page 949.
    const struct
    {
        std::string text;
        std::string left;
    } cases[] = {
        {"\xB0 ", "\xB0 "},    // a lead byte takes the space after it as one character
        {"\xB0  \t", "\xB0 "}, // only what follows that character goes
        {"a\xB0\xA1 \xB0 \r\n", "a\xB0\xA1 \xB0 "},
        {"\xB0\xA1\xB0", "\xB0\xA1\xB0"},                    // a lead byte at the end stands alone and stays
        {std::string("ab\0 \t", 5), std::string("ab\0", 3)}, // a NUL inside the length stops the trim
        {" \t\r\n", ""},
    };
    SetDefaultCodePage(949);
    for (const auto& c : cases)
    {
        std::string text = c.text;
        const int iLeft = LocaleString_TrimRight(text.data(), int(text.size()));
        EXPECT_EQ(std::string(text.data(), size_t(iLeft)), c.left);
        EXPECT_EQ(text.substr(size_t(iLeft)), std::string(text.size() - size_t(iLeft), '\0'));
    }
}

TEST_F(CodePageTest, TrimRightAndSkip)
{
    char text[] = "ab \t\r\n";
    EXPECT_EQ(LocaleString_TrimRight(text, 6), 2);
    EXPECT_EQ(std::string(text, 6), std::string("ab\0\0\0\0", 6));
    char blank[] = "  ";
    EXPECT_EQ(LocaleString_TrimRight(blank, 2), 0);
    char korean[] = "\xB0\xA1 ";
    EXPECT_EQ(LocaleString_TrimRight(korean, 3), 2);

    const char skip[] = " \t\xB0\xA1\r\nx y";
    EXPECT_EQ(LocaleString_Skip(949, skip), skip + 6);
    const char empty[] = "  ";
    EXPECT_EQ(LocaleString_Skip(949, empty), empty + 2);

    const std::string spaces(10000, ' ');
    testing::internal::CaptureStderr();
    EXPECT_EQ(LocaleString_Skip(949, spaces.c_str()), spaces.c_str() + 9216);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("Infinite loop in LocaleString_Skip ["));
}
