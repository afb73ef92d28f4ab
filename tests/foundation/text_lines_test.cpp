/*
 * Checks how CMemoryTextFileLoader cuts a block of bytes into lines, and a line into tokens or tab
 * fields. Each test walks a table of cases, binds the text, asks for the pieces and compares them
 * with the expected list. Line ends depend on the default code page, which is shared state, so the
 * fixture sets 949 again after each test.
 */
#include "foundation/file/MemoryTextFileLoader.h"

#include "foundation/codepage/CodePage.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

Lines Bind(const std::string& text)
{
    CMemoryTextFileLoader loader;
    loader.Bind(text.size(), text.data());
    Lines lines;
    for (DWORD i = 0; i < loader.GetLineCount(); ++i)
        lines.push_back(loader.GetLineString(i));
    return lines;
}

class TextLinesTest : public ::testing::Test
{
protected:
    void TearDown() override { SetDefaultCodePage(949); }
};
} // namespace

TEST_F(TextLinesTest, BindLineEnds)
{
    // Any two CR or LF bytes in a row make one line end, so three LFs leave one empty line between
    // "a" and "b". A line end at the end of the text still opens a last, empty line. The NUL case
    // passes its length, since a plain literal would stop at the zero byte.
    struct
    {
        std::string text;
        Lines lines;
    } const cases[] = {
        {"a\n\nb", {"a", "b"}},       {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n", {"a", ""}},           {"a\n\rb\r\rc", {"a", "b", "c"}},
        {"a\n\n\nb", {"a", "", "b"}}, {"", {""}},
        {"\r\n", {"", ""}},           {std::string("a\0b", 3), {std::string("a\0b", 3)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bind(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST_F(TextLinesTest, OnlyLeadBytesOfTheActiveDoubleBytePageTakeTheNextByte)
{
    struct
    {
        UINT codePage;
        std::string text;
        Lines lines;
    } const cases[] = {
        // 949: a lead byte swallows the CR after it, as the data was written.
        {949, "\xB0\r\nb", {"\xB0\r", "b"}},
        {949, "\xB0\xA1\r\nb", {"\xB0\xA1", "b"}},
        {949, "x\xB0", {"x\xB0"}}, // a lead byte at the very end stands alone
        {936, "\xC4\n", {"\xC4\n"}},
        {950, "\xA4\n", {"\xA4\n"}},
        // 932: 0xA0-0xDF are single-byte katakana, not lead bytes.
        {932, "\x82\nb", {"\x82\nb"}},
        {932, "\xB1\nb", {"\xB1", "b"}},
        // Single-byte pages: an accented letter before a line end keeps the lines apart.
        {1252, "caf\xE9\r\nb", {"caf\xE9", "b"}},
        {1250, "\xE8\nb", {"\xE8", "b"}},
        {874, "\xA1\rb", {"\xA1", "b"}},
    };
    for (const auto& c : cases)
    {
        // The page must be active before the text is cut, because it decides whether a high byte
        // takes the CR or LF after it.
        SetDefaultCodePage(c.codePage);
        EXPECT_EQ(Bind(c.text), c.lines) << c.codePage << " " << testing::PrintToString(c.text);
    }
}

TEST_F(TextLinesTest, SplitLine)
{
    // Result 0 means success, -1 no token at all, and -2 an unclosed quote, with the tokens before
    // it kept. A quote groups text only at the start of a token: a"b" keeps its quotes, while
    // "q"tail gives two tokens.
    struct
    {
        std::string line;
        const char* delimiters;
        int result;
        Lines tokens;
    } const cases[] = {
        {"a \"b c\"", " \t", 0, {"a", "b c"}},
        {"a \"b c", " \t", -2, {"a"}},
        {"  \t ", " \t", -1, {}},
        {"", " \t", -1, {}},
        {"\"\" x", " \t", 0, {"", "x"}},
        {"a\"b\" c", " \t", 0, {"a\"b\"", "c"}},
        {"\tkey\t\tvalue  ", " \t", 0, {"key", "value"}},
        {"\"q\"tail", " \t", 0, {"q", "tail"}},
        {"a,b;;c", ",;", 0, {"a", "b", "c"}},
    };
    CMemoryTextFileLoader loader;
    for (const auto& c : cases)
    {
        loader.Bind(c.line.size(), c.line.data());
        // The stale entry shows that old contents are dropped, even when the split fails.
        CTokenVector tokens{"stale"};
        EXPECT_EQ(loader.SplitLine2(0, &tokens, c.delimiters), c.result) << c.line;
        EXPECT_EQ(tokens, c.tokens) << c.line;
        EXPECT_EQ(loader.SplitLine(0, &tokens, c.delimiters), c.result == 0) << c.line;
    }
}

TEST_F(TextLinesTest, SplitLineByTab)
{
    // Unlike SplitLine, two tabs in a row keep the empty field between them, and spaces do not
    // split. A tab at the end adds no field after it, so a lone tab gives one empty field.
    struct
    {
        std::string line;
        bool result;
        Lines fields;
    } const cases[] = {
        {"a\t\tb", true, {"a", "", "b"}}, {"a\t", true, {"a"}}, {"\ta", true, {"", "a"}}, {"\t", true, {""}},
        {"a b", true, {"a b"}},           {"", false, {}},
    };
    CMemoryTextFileLoader loader;
    for (const auto& c : cases)
    {
        loader.Bind(c.line.size(), c.line.data());
        CTokenVector fields{"stale"};
        EXPECT_EQ(loader.SplitLineByTab(0, &fields), c.result) << c.line;
        EXPECT_EQ(fields, c.fields) << c.line;
    }
}
