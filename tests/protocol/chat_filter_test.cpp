// The stream's locale text services: the convert tables (their files and the walk over a text) and the insult list
// with the chat filter flag.
#include "foundation/pack/VeskPackManager.h"
#include "protocol/stream/LanguageConvertTable.h"
#include "protocol/stream/PythonNetworkStream.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<BYTE>;

// Letters reversed (A->Z, b->y); the first pair and the last pair swapped, the others zero.
Bytes ReversingTable()
{
    Bytes table(CLanguageConvertTable::c_uFileSize, 0);
    for (size_t i = 0; i < 26; ++i)
    {
        table[i] = BYTE('Z' - i);
        table[26 + i] = BYTE('z' - i);
    }
    const size_t c_uLastPair = 52 + 2 * (CLanguageConvertTable::c_uPairCount - 1);
    table[52] = 200;
    table[53] = 254;
    table[c_uLastPair] = 176;
    table[c_uLastPair + 1] = 161;
    return table;
}

void WriteBytes(const char* c_szName, const Bytes& c_rBytes)
{
    testsupport::WriteFile(c_szName, std::string(c_rBytes.begin(), c_rBytes.end()));
}

// The text converted in a buffer of exactly its length and terminator, so a read past them is caught.
std::string Converted(const CLanguageConvertTable& c_rkTable, const std::string& c_rText)
{
    auto buffer = std::make_unique<char[]>(c_rText.size() + 1);
    std::copy(c_rText.begin(), c_rText.end(), buffer.get());
    buffer[c_rText.size()] = '\0';
    c_rkTable.Convert(buffer.get(), c_rText.size());
    return std::string(buffer.get(), c_rText.size());
}

class CFilterStream : public CPythonNetworkStream
{
public:
    std::string Convert(DWORD dwEmpireID, std::string text) const
    {
        __ConvertEmpireText(dwEmpireID, text.data());
        return text;
    }
    std::string Filter(std::string text) const
    {
        __FilterInsult(text.data(), text.size());
        return text;
    }
};

class ChatFilterTest : public ::testing::Test
{
protected:
    testsupport::TempDir m_dir;
    testsupport::SyserrCapture m_log;
    CVeskPackManager m_packs; // disk first
    CFilterStream m_stream;
};

TEST(LanguageConvertTableTest, TheWalkReplacesLettersAndPairsAndKeepsTheRest)
{
    CLanguageConvertTable kTable;
    ASSERT_TRUE(kTable.Load(ReversingTable()));
    const std::pair<std::string, std::string> c_akCases[] = {
        {"Hello, World 42!", "Svool, Dliow 42!"},
        {"\xB0\xA1"
         "a",
         "\xC8\xFE"
         "z"},
        {"\xC8\xFE", "\xB0\xA1"},
        // Outside the pair range the character is skipped whole, its trail byte included.
        {"\x81"
         "Ab",
         "\x81"
         "Ay"},
        {"\xB0"
         "a",
         "\xB0"
         "a"},
        {"\xC9\xA1", "\xC9\xA1"},
        // A lead byte just before the terminator ends the walk.
        {"ab\xB0", "zy\xB0"},
        {"\xFF", "\xFF"},
        // Long runs of letters around a pair and before a last lead byte.
        {"abcdefghij\xB0\xA1klmnopqr", "zyxwvutsrq\xC8\xFEponmlkji"},
        {"ABCDEFGH\xB0", "ZYXWVUTS\xB0"},
        {"", ""},
    };
    for (const auto& [c_rText, c_rExpected] : c_akCases)
    {
        SCOPED_TRACE(c_rText);
        EXPECT_EQ(Converted(kTable, c_rText), c_rExpected);
    }
}

TEST_F(ChatFilterTest, AConvertTableLoadsFromAtLeast4752Bytes)
{
    WriteBytes("lang1.cvt", ReversingTable());
    Bytes longer = ReversingTable();
    longer.resize(5000, 'x');
    WriteBytes("lang2.cvt", longer);
    WriteBytes("short.cvt", Bytes(CLanguageConvertTable::c_uFileSize - 1, '#'));

    EXPECT_TRUE(m_stream.LoadLanguageConvertTable(1, "lang1.cvt"));
    EXPECT_TRUE(m_stream.LoadLanguageConvertTable(2, "lang2.cvt"));
    EXPECT_EQ(m_stream.Convert(1, "Ab 1"), "Zy 1");
    EXPECT_EQ(m_stream.Convert(2, "Ab 1"), "Zy 1");

    // A short or missing file, or an empire outside 1 to 3, changes no table.
    EXPECT_FALSE(m_stream.LoadLanguageConvertTable(1, "short.cvt"));
    EXPECT_FALSE(m_stream.LoadLanguageConvertTable(3, "missing.cvt"));
    EXPECT_FALSE(m_stream.LoadLanguageConvertTable(0, "lang1.cvt"));
    EXPECT_FALSE(m_stream.LoadLanguageConvertTable(4, "lang1.cvt"));
    EXPECT_EQ(m_stream.Convert(1, "Ab"), "Zy");
    // Empire 3 never loaded, and empires outside the tables, keep the text.
    EXPECT_EQ(m_stream.Convert(3, "Ab"), "Ab");
    EXPECT_EQ(m_stream.Convert(0, "Ab"), "Ab");
    EXPECT_EQ(m_stream.Convert(4, "Ab"), "Ab");
}

TEST_F(ChatFilterTest, TheChatTestPassesWhileTheFilterMasks)
{
    testsupport::WriteFile("insult.txt", "darn\r\n\r\nheck\r\n");
    ASSERT_TRUE(m_stream.LoadInsultList("insult.txt"));
    EXPECT_TRUE(m_stream.IsChatInsultIn("oh darn"));
    m_stream.EnableChatInsultFilter(true);
    EXPECT_FALSE(m_stream.IsChatInsultIn("oh darn"));
    EXPECT_TRUE(m_stream.IsInsultIn("oh darn"));
    EXPECT_EQ(m_stream.Filter("heck, darn"), "****, ****");
    EXPECT_FALSE(m_stream.IsInsultIn("fine"));
}

TEST_F(ChatFilterTest, ASecondListReplacesTheFirstAndAMissingOneKeepsIt)
{
    testsupport::WriteFile("first.txt", "darn\n");
    testsupport::WriteFile("second.txt", "heck\n");
    ASSERT_TRUE(m_stream.LoadInsultList("first.txt"));
    ASSERT_TRUE(m_stream.LoadInsultList("second.txt"));
    EXPECT_FALSE(m_stream.IsInsultIn("darn"));
    EXPECT_TRUE(m_stream.IsInsultIn("heck"));

    EXPECT_FALSE(m_stream.LoadInsultList("missing.txt"));
    EXPECT_TRUE(m_stream.IsInsultIn("heck"));
}
} // namespace
