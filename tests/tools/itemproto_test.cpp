// The item-table writer's record list: what it refuses, with the line, and the header fields its options replace.
#include "actors/item/ItemTable.h"
#include "tools/itemproto/ItemProto.h"

#include <gtest/gtest.h>

namespace
{
TEST(ItemProtoList, RefusedLinesNameTheLineAndTheReason)
{
    const std::pair<const char*, const char*> c_cases[] = {
        {"vnum=1\ncolour=3\n", "line 2: unknown field 'colour'"},
        {"vnum=abc\n", "line 1: field 'vnum' takes a number from 0 to 4294967295, not 'abc'"},
        {"vnum=4294967296\n", "line 1: field 'vnum' takes a number"},
        {"vnum=-1\n", "line 1: field 'vnum' takes a number"},
        {"type=256\n", "line 1: field 'type' takes a number from 0 to 255"},
        {"value0=2147483648\n", "line 1: field 'value0' takes a number from -2147483648 to 2147483647"},
        {"reserved151=0x1000000\n", "line 1: field 'reserved151' takes a number"},
        {"name=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\n", "line 1: a name is at most 25 bytes"},
        {"# note\n\nname=\"open\n", "line 3: unclosed quote"},
        {"vnum 5\n", "line 1: expected name=value"},
        {"vnum=5 =3\n", "line 1: expected name=value"},
    };
    for (const auto& [c_szText, c_szError] : c_cases)
    {
        std::vector<SItemTable> records;
        std::string error;
        EXPECT_FALSE(itemproto::ParseRecords(c_szText, &records, &error)) << c_szText;
        // Searching backwards from position 0 can match only at the start, so a case may give just
        // the beginning of the message.
        EXPECT_EQ(error.rfind(c_szError, 0), 0u) << error;
    }
}

// One text mixes CRLF ends, a tab between fields, a hexadecimal number and a last line with no
// line end. Only the two lines with fields become records.
TEST(ItemProtoList, CommentsBlankLinesAndLineEnds)
{
    std::vector<SItemTable> records;
    std::string error;
    ASSERT_TRUE(itemproto::ParseRecords("# header\r\n\r\n  vnum=0x10\tname=\"two words\" value0=-5\r\nvnum=2", &records,
                                        &error))
        << error;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].dwVnum, 16u);
    EXPECT_STREQ(records[0].szName, "two words");
    EXPECT_EQ(records[0].alValues[0], -5);
    EXPECT_EQ(records[1].dwVnum, 2u);
}

TEST(ItemProtoWriter, HeaderFieldsAndOptions)
{
    std::vector<SItemTable> records(3);
    std::vector<BYTE> file;
    std::string error;
    // Holds the vector by reference, so after the second write it reads the new file.
    const auto Word = [&file](size_t at) { return itemtable::LoadU32(file.data() + at); };

    ASSERT_TRUE(itemproto::WriteItemProto(records, {}, &file, &error));
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "TIPX");
    EXPECT_EQ(Word(4), 1u);
    EXPECT_EQ(Word(8), 156u);
    EXPECT_EQ(Word(12), 3u);
    // The word at 16 counts the bytes after the 20-byte header.
    EXPECT_EQ(Word(16), file.size() - 20);

    itemproto::SOptions options;
    options.bOldLayout = true;
    options.count = 7;
    ASSERT_TRUE(itemproto::WriteItemProto(records, options, &file, &error));
    // The old layout has a 12-byte header: the count moves to offset 4 and the size to 8. The
    // count reads 7 though three records were passed, because the option replaces it.
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "TIPT");
    EXPECT_EQ(Word(4), 7u);
    EXPECT_EQ(Word(8), file.size() - 12);

    // Both tags read above fill four bytes; this one has seven characters and is refused.
    options.tag = "TOOLONG";
    EXPECT_FALSE(itemproto::WriteItemProto(records, options, &file, &error));
}
} // namespace
