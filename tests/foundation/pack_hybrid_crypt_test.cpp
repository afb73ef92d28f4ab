/*
 * Checks FNV-0 name hashes, the keys CPackHybridCrypt derives per file name, and the readers that
 * hand key and supplementary blocks to packs. Put, KeyTable and KeyRecord lay out little-endian
 * input by hand, so the expected return values are byte counts that can be added up from the
 * layout. ReadKeys has to fill the object first; __GetKeyAndIV and Crypt then pick a table record
 * by extension and vary it by the CRC of the name. The block tests pass a find callback that turns
 * a pack hash into the object that receives the record.
 */
#include "foundation/base/Crc32.h"
#include "foundation/lzo/WordIO.h"
#include "foundation/pack/Fnv0.h"
#include "foundation/pack/PackHybridCrypt.h"
#include "foundation/pack/PackKeyBlocks.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
void Put(std::vector<BYTE>& out, DWORD v)
{
    // An offset rather than a pointer, because resize may move the bytes.
    const size_t at = out.size();
    out.resize(at + 4);
    StoreLE32(out.data() + at, v);
}

// A key table of count records for the extensions "e0", "e1", ...; key bytes k, iv bytes k + 100.
std::vector<BYTE> KeyTable(DWORD count)
{
    std::vector<BYTE> table;
    Put(table, count);
    for (DWORD i = 0; i < count; ++i)
    {
        // A record is 4 hash bytes, 16 key bytes and 16 iv bytes, 36 in all, so count = 2 gives 4
        // + 2 x 36 = 76 bytes.
        Put(table, GetFnv0Hash("e" + std::to_string(i)));
        for (int b = 0; b < 16; ++b)
            table.push_back(BYTE(i * 16 + b));
        for (int b = 0; b < 16; ++b)
            table.push_back(BYTE(100 + i * 16 + b));
    }
    return table;
}

// length is written as given, so a test can make it disagree with the table. A matching value
// covers the hash and the table but not the length field itself: 4 + 76 = 80 for two keys.
std::vector<BYTE> KeyRecord(DWORD length, DWORD packHash, const std::vector<BYTE>& table)
{
    std::vector<BYTE> record;
    Put(record, length);
    Put(record, packHash);
    record.insert(record.end(), table.begin(), table.end());
    return record;
}
} // namespace

TEST(Fnv0, StartsFromZero)
{
    EXPECT_EQ(GetFnv0Hash(""), 0u);
    EXPECT_EQ(GetFnv0Hash("a"), 0x61u);
    // The multiplication comes before the xor, so with a start value of 0 the first byte comes out
    // unchanged.
    EXPECT_EQ(GetFnv0Hash("ab"), (0x61u * 16777619u) ^ 0x62u);
    EXPECT_EQ(GetFnv0Hash("\xff"), 0xFFu); // bytes are unsigned
}

TEST(PackHybridCrypt, ExtensionRule)
{
    // The last dot of the last path part counts, except when it is the first character of the
    // whole name: ".hidden" has no extension, while "a/.x" has "x".
    const struct
    {
        const char* name;
        const char* extension;
    } cases[] = {
        {"a/b/file.tga", "tga"}, {"x.tar.gz", "gz"}, {"a.b/file", ""}, {".hidden", ""}, {"a", ""},
        {"a/.x", "x"},           {"name.", ""},      {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPackHybridCrypt::GetLowerExtension(c.name), c.extension) << c.name;
}

TEST(PackHybridCrypt, KeyAndVectorTakeTheNameCrc)
{
    CPackHybridCrypt crypt;
    ASSERT_EQ(crypt.ReadKeys(KeyTable(1)), 4u + 36u);
    // The record's extension is "e0".
    int cipher = -1;
    BYTE key[16], iv[16];
    ASSERT_TRUE(crypt.__GetKeyAndIV("Dir/File.E0", &cipher, key, iv));
    // The CRC is taken over the lower-case name, so the spelling "Dir/File.E0" above must lead to
    // the same key.
    const DWORD crc = GetCRC32("dir/file.e0");
    EXPECT_EQ(cipher, int(crc % 3)); // the default table is in order
    const BYTE rawKey[4] = {0, 1, 2, 3};
    // The CRC is xored into the first word of the key and the last word of the iv. Table bytes 12
    // to 15 of the iv are 112 to 115.
    EXPECT_EQ(LoadLE32(key), LoadLE32(rawKey) ^ crc);
    const BYTE rawIV[4] = {112, 113, 114, 115};
    EXPECT_EQ(LoadLE32(iv + 12), LoadLE32(rawIV) ^ crc);

    EXPECT_FALSE(crypt.__GetKeyAndIV("dir/file.e1", &cipher, key, iv));
    // The dot belongs to the folder, so the name has no extension to look up.
    EXPECT_FALSE(crypt.__GetKeyAndIV("dir.e0/file", &cipher, key, iv));
}

TEST(PackHybridCrypt, SameExtensionDifferentKeysAndRoundTrip)
{
    CPackHybridCrypt crypt;
    crypt.ReadKeys(KeyTable(1));
    std::vector<BYTE> plain(1000);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = BYTE(i * 7);
    // Names picked to cover all three ciphers.
    int seen[3] = {};
    std::vector<std::vector<BYTE>> outputs;
    for (int n = 0; n < 12; ++n)
    {
        const std::string name = "f" + std::to_string(n) + ".e0";
        int cipher = 0;
        BYTE key[16], iv[16];
        ASSERT_TRUE(crypt.__GetKeyAndIV(name.c_str(), &cipher, key, iv));
        ++seen[cipher];
        std::vector<BYTE> ciphered(plain.size()), back(plain.size());
        ASSERT_TRUE(crypt.Crypt(name.c_str(), plain, ciphered.data()));
        // Applying the same call to its own output restores the input, so Crypt takes no
        // direction.
        ASSERT_TRUE(crypt.Crypt(name.c_str(), ciphered, back.data()));
        EXPECT_EQ(back, plain) << name;
        // All names share one table record, so only the name's CRC can make the outputs differ.
        for (const auto& other : outputs)
            EXPECT_NE(other, ciphered);
        outputs.push_back(ciphered);
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

TEST(PackHybridCrypt, SupplementaryBlocks)
{
    CPackHybridCrypt crypt;
    std::vector<BYTE> record;
    Put(record, GetFnv0Hash("a/b.txt"));
    record.push_back(3);
    record.insert(record.end(), {7, 8, 9});
    // 4 hash bytes, 1 size byte and 3 data bytes.
    EXPECT_EQ(crypt.ReadSDBData(record), 8u);
    const BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(crypt.GetSDBData("A/B.TXT", &data, &size));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(data[2], 9);

    // A zero-length block is stored but reported absent.
    record[4] = 0;
    record.resize(5);
    // The hash is the same as before, so the empty block has to take the place of the 3-byte one;
    // otherwise the lookup below would still succeed.
    EXPECT_EQ(crypt.ReadSDBData(record), 5u);
    EXPECT_FALSE(crypt.GetSDBData("a/b.txt", &data, &size));
    // A record cut short is refused.
    record[4] = 10;
    // The size byte promises 10 bytes and none follow. A result of 0 can only mean failure, since
    // even an empty block takes 5.
    EXPECT_EQ(crypt.ReadSDBData(record), 0u);
}

TEST(PackKeyBlocks, WalkingRecords)
{
    testsupport::TempDir dir;
    testsupport::SyserrCapture syserr;
    CPackHybridCrypt crypt;
    const DWORD packHash = GetFnv0Hash("mine");
    // An unknown hash yields an empty target; the walk must still step over that record.
    const auto find = [&](DWORD hash) -> SHybridCryptTarget
    {
        if (hash == packHash)
            return {&crypt, "mine"};
        return {};
    };

    // R = 0 reads 4 bytes and changes nothing.
    std::vector<BYTE> empty;
    Put(empty, 0);
    EXPECT_EQ(ReadHybridCryptKeyBlock(empty, find), 4u);
    EXPECT_EQ(crypt.GetKeyCount(), 0u);

    // K = 2 (76 bytes) under L = 80: silent, next record 84 bytes on; under L = 76: logged, next record 80 on.
    const std::vector<BYTE> table = KeyTable(2);
    ASSERT_EQ(table.size(), 76u);
    for (DWORD length : {80u, 76u})
    {
        std::vector<BYTE> block;
        Put(block, 2);
        auto first = KeyRecord(length, packHash, table);
        // Under L = 76 this drops the last 4 iv bytes of the second key, so the 76 bytes the table
        // needs reach into the next record.
        first.resize(length + 4);
        block.insert(block.end(), first.begin(), first.end());
        const size_t second = block.size();
        // The table here is just a key count of 0, so L = 8 covers the hash and that count.
        const auto other = KeyRecord(4 + 4, GetFnv0Hash("other"), {0, 0, 0, 0});
        block.insert(block.end(), other.begin(), other.end());

        // 4 + 84 + 12 = 100 for L = 80 and 4 + 80 + 12 = 96 for L = 76: the step follows L, not
        // the bytes the table took.
        EXPECT_EQ(ReadHybridCryptKeyBlock(block, find), second + other.size()) << length;
        // Still 2 on the second pass: reading the same extensions again does not add up to 4.
        EXPECT_EQ(crypt.GetKeyCount(), 2u);
    }
    // The received figure is L without the hash, 76 - 4 = 72; the other is the size of the table
    // as read.
    EXPECT_TRUE(syserr.Has("CVeskPackManager::RetrieveHybridCryptPackKeys\tcryptokey length of file(mine) is not "
                           "matched. received(72) != haved(76)"));
    EXPECT_FALSE(syserr.Has("received(76)"));
}

TEST(PackKeyBlocks, HostileBlocksStopAtTheEnd)
{
    testsupport::TempDir dir;
    testsupport::SyserrCapture syserr;
    CPackHybridCrypt crypt;
    const auto find = [&](DWORD) { return SHybridCryptTarget{&crypt, "p"}; };

    // L < 4 is refused; K x 36 beyond the block is refused before anything is taken.
    std::vector<BYTE> shortLength;
    Put(shortLength, 1);
    Put(shortLength, 3);
    Put(shortLength, 0);
    // L = 3 cannot even hold the hash, so the walk stops right after the record count.
    EXPECT_EQ(ReadHybridCryptKeyBlock(shortLength, find), 4u);

    std::vector<BYTE> hugeCount;
    Put(hugeCount, 1);
    Put(hugeCount, 8);
    Put(hugeCount, 0);
    // 0x10000000 x 36 is 0x240000000, which does not fit in 32 bits, so the size check must not be
    // done in a wrapped DWORD.
    Put(hugeCount, 0x10000000);
    EXPECT_EQ(ReadHybridCryptKeyBlock(hugeCount, find), hugeCount.size());
    EXPECT_EQ(crypt.GetKeyCount(), 0u);

    // A count of records far beyond the bytes, and a length past the end.
    std::vector<BYTE> manyRecords;
    Put(manyRecords, 0x7FFFFFFF);
    Put(manyRecords, 0xFFFFFFF0);
    Put(manyRecords, 0);
    Put(manyRecords, 0);
    // Only the upper bound matters here: the returned position must not pass the end.
    EXPECT_LE(ReadHybridCryptKeyBlock(manyRecords, find), manyRecords.size());
    EXPECT_EQ(ReadHybridCryptKeyBlock({}, find), 0u);

    std::vector<BYTE> sdb;
    Put(sdb, 5);
    Put(sdb, 1);
    Put(sdb, 2);
    sdb.push_back(200);
    // The bytes run out inside the first record, which the log numbers 0.
    ReadHybridCryptSDBBlock(sdb, find);
    const BYTE* data = nullptr;
    DWORD size = 0;
    EXPECT_TRUE(syserr.Has("RetrieveHybridCryptPackSDB - record 0 is cut off"));
    EXPECT_FALSE(crypt.GetSDBData("", &data, &size));
}
