/*
 * Checks how pack index bytes become SPackIndexEntry records, in plain form and as a compressed
 * block under the index key. PlainIndex builds the 12-byte header and the entries, with the stated
 * count independent of the entries present, so that the two can disagree. Block in the fixture
 * compresses such bytes with the key in force at that moment, and ReadPackIndex must find the same
 * key when it decodes. Decoded bytes then meet the same count check as plain ones, and every
 * failure is expected to leave the entry list empty.
 */
#include "foundation/lzo/LZObject.h"
#include "foundation/lzo/WordIO.h"
#include "foundation/pack/PackIndex.h"
#include "foundation/settings/ChosenValues.h"
#include "foundation/settings/PackValues.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
std::vector<BYTE> PlainIndex(int32_t count, size_t entriesPresent, DWORD version = PACK_INDEX_VERSION)
{
    // The header holds the code at 0, the version at 4 and the count at 8; the entries follow from
    // byte 12.
    std::vector<BYTE> bytes(PACK_INDEX_HEADER_SIZE + entriesPresent * PACK_INDEX_ENTRY_SIZE);
    StoreLE32(bytes.data(), PACK_INDEX_FOURCC);
    StoreLE32(bytes.data() + 4, version);
    StoreLE32(bytes.data() + 8, DWORD(count));
    for (size_t i = 0; i < entriesPresent; ++i)
    {
        SPackIndexEntry entry;
        std::snprintf(entry.filename, sizeof(entry.filename), "d/f%zu", i);
        entry.filename_crc = DWORD(i + 1);
        entry.data_size = DWORD(10 * i);
        // The values depend on i, so a test can tell which record it got: entry 1 is "d/f1" at
        // position 100.
        entry.data_position = DWORD(100 * i);
        entry.compressed_type = BYTE(i % 6);
        WritePackIndexEntry(entry, bytes.data() + PACK_INDEX_HEADER_SIZE + i * PACK_INDEX_ENTRY_SIZE);
    }
    return bytes;
}
} // namespace

TEST(PackIndex, EntryFieldsAtTheirOffsets)
{
    SPackIndexEntry entry;
    std::strcpy(entry.filename, "a/b.txt");
    // Each field gets its own value, so two swapped offsets would show.
    entry.id = 0x01020304;
    entry.filename_crc = 0x11111111;
    entry.real_data_size = 0x22222222;
    entry.data_size = 0x33333333;
    entry.data_crc = 0x44444444;
    entry.data_position = 0x55555555;
    entry.compressed_type = 5;
    BYTE record[PACK_INDEX_ENTRY_SIZE];
    WritePackIndexEntry(entry, record);
    EXPECT_EQ(LoadLE32(record), 0x01020304u);
    // Eight bytes take in the NUL after the seven characters.
    EXPECT_EQ(std::memcmp(record + 4, "a/b.txt", 8), 0);
    // The name starts at 4 and takes 161 bytes, up to 165; the next field begins at 168, which
    // leaves three bytes between them.
    EXPECT_EQ(LoadLE32(record + 168), 0x11111111u);
    EXPECT_EQ(LoadLE32(record + 172), 0x22222222u);
    EXPECT_EQ(LoadLE32(record + 176), 0x33333333u);
    EXPECT_EQ(LoadLE32(record + 180), 0x44444444u);
    EXPECT_EQ(LoadLE32(record + 184), 0x55555555u);
    EXPECT_EQ(record[188], 5);

    // A 161-byte name without NUL is read with its last byte forced to NUL.
    std::memset(record + 4, 'x', PACK_FILENAME_SIZE);
    SPackIndexEntry back;
    ReadPackIndexEntry(record, &back);
    EXPECT_EQ(std::strlen(back.filename), PACK_FILENAME_SIZE - 1);
    EXPECT_EQ(back.data_position, 0x55555555u);
    EXPECT_EQ(back.compressed_type, 5);
}

TEST(PackIndex, PlainFormCases)
{
    const struct
    {
        const char* what;
        std::vector<BYTE> bytes;
        EPackIndexError error;
        size_t entries;
        // Whole records after the listed ones, which are not read.
        size_t unlisted = 0;
    } cases[] = {
        {"11 bytes",
         []
         {
             // One byte less than the header, which is refused before any field in it counts.
             auto b = PlainIndex(0, 0);
             b.pop_back();
             return b;
         }(),
         EPackIndexError::Header, 0},
        {"12 bytes, N = 0", PlainIndex(0, 0), EPackIndexError::None, 0},
        {"N = 2", PlainIndex(2, 2), EPackIndexError::None, 2},
        {"a count short of the records", PlainIndex(1, 3), EPackIndexError::None, 1, 2},
        {"trailing bytes short of a record",
         []
         {
             auto b = PlainIndex(2, 2);
             // One byte more would make a third whole record and count as unlisted.
             b.resize(b.size() + PACK_INDEX_ENTRY_SIZE - 1);
             return b;
         }(),
         EPackIndexError::None, 2},
        {"N = 3, two entries", PlainIndex(3, 2), EPackIndexError::Size, 0},
        {"negative count", PlainIndex(-1, 1), EPackIndexError::Size, 0},
        {"huge count", PlainIndex(0x7FFFFFFF, 1), EPackIndexError::Size, 0},
        {"version 1", PlainIndex(0, 0, 1), EPackIndexError::Version, 0},
        {"version 3", PlainIndex(0, 0, 3), EPackIndexError::Version, 0},
        {"fourcc",
         []
         {
             // Only the first byte of the code is changed; the version and count stay valid, so
             // the error can come only from the code.
             auto b = PlainIndex(0, 0);
             b[0] = 'X';
             return b;
         }(),
         EPackIndexError::FourCC, 0},
    };
    for (const auto& c : cases)
    {
        const SPackIndexRead read = ReadPackIndex(c.bytes);
        EXPECT_EQ(read.error, c.error) << c.what;
        EXPECT_EQ(read.entries.size(), c.entries) << c.what;
        // Only whole records beyond the count are reported: 3 present with a count of 1 gives 2,
        // and a partial record gives 0.
        EXPECT_EQ(read.unlistedRecords, c.unlisted) << c.what;
        EXPECT_FALSE(read.compressed) << c.what;
    }
    // The count is the header's own figure, kept even though the size check failed and no entry
    // was returned.
    EXPECT_EQ(ReadPackIndex(PlainIndex(3, 2)).count, 3);
    const SPackIndexRead two = ReadPackIndex(PlainIndex(2, 2));
    EXPECT_STREQ(two.entries[1].filename, "d/f1");
    EXPECT_EQ(two.entries[1].data_position, 100u);
}

class PackIndexBlockTest : public ::testing::Test
{
protected:
    // EXPECT is used because a fatal ASSERT needs a function that returns void.
    std::vector<BYTE> Block(const std::vector<BYTE>& plain)
    {
        std::vector<BYTE> block;
        const packvalues::TKey128 key = packvalues::GetIndexKey();
        EXPECT_TRUE(m_lzo.CompressMemory(&block, plain.data(), DWORD(plain.size()), key.data()));
        return block;
    }

    testsupport::TempDir m_dir;
    // Declared after m_dir, so it is destroyed before the folder object.
    testsupport::SyserrCapture m_syserr;
    CLZO m_lzo;
};

TEST_F(PackIndexBlockTest, CompressedFormReadsLikeThePlainOne)
{
    auto plain = PlainIndex(3, 3);
    plain[0] = 'Z'; // the code inside is not checked
    const SPackIndexRead read = ReadPackIndex(Block(plain));
    EXPECT_EQ(read.error, EPackIndexError::None);
    EXPECT_TRUE(read.compressed);
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_STREQ(read.entries[2].filename, "d/f2");

    // Fewer than 12 decoded bytes.
    EXPECT_EQ(ReadPackIndex(Block(std::vector<BYTE>(11, 1))).error, EPackIndexError::Decode);
    // The decoded bytes still go through the size check.
    EXPECT_EQ(ReadPackIndex(Block(PlainIndex(4, 3))).error, EPackIndexError::Size);
}

TEST_F(PackIndexBlockTest, BrokenBlocksFailCleanly)
{
    const std::vector<BYTE> good = Block(PlainIndex(2, 2));

    // Another index key: the deciphered code does not match.
    chosen::LoadValuesText("pack.index_key = 00112233445566778899aabbccddeeff\n");
    EXPECT_EQ(ReadPackIndex(good).error, EPackIndexError::Decode);
    // The earlier key must be back before the cases below, or they would fail for the wrong
    // reason.
    chosen::ClearValues();
    EXPECT_TRUE(m_syserr.Has("LZObject: key incorrect"));

    // Real size one larger than the data gives.
    auto bigger = good;
    // Offset 12 of the block holds the real size. The compressed data is untouched, so decoding
    // yields one byte less than is now claimed.
    StoreLE32(bigger.data() + 12, LoadLE32(bigger.data() + 12) + 1);
    EXPECT_EQ(ReadPackIndex(bigger).error, EPackIndexError::Decode);

    // Cut at every length: never more than a clean failure.
    for (size_t length = 0; length < good.size(); ++length)
    {
        const SPackIndexRead read = ReadPackIndex({good.data(), length});
        EXPECT_NE(read.error, EPackIndexError::None) << length;
        EXPECT_TRUE(read.entries.empty());
    }
    // Shows that the failures above came from the changes made and that clearing the values
    // brought the key back.
    EXPECT_EQ(ReadPackIndex(good).error, EPackIndexError::None);
}
