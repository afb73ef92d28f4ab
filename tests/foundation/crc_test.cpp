#include "foundation/base/Crc32.h"

#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

TEST(Crc32, CheckValueAndCaseFolding)
{
    EXPECT_EQ(GetCRC32("123456789"), 0xCBF43926u);
    EXPECT_EQ(GetCRC32(""), 0u);
    EXPECT_EQ(GetCaseCRC32("d:/Quor Work/Item.DDS"), GetCRC32("D:/QUOR WORK/ITEM.DDS"));
    EXPECT_NE(GetCRC32("abc"), GetCRC32("ABC"));
    // Bytes of 0x80 and above are hashed unchanged by both.
    const char high[] = "\xe1\xb0\xa1";
    EXPECT_EQ(GetCaseCRC32(high), GetCRC32(high));
}

TEST(Crc32, EveryLengthMatchesZlib)
{
    // Short keys take their own eight-byte steps, long ones zlib's: both must be the one CRC, at every length and
    // alignment around the step size and the switch between them.
    std::string bytes(300, '\0');
    DWORD seed = 1;
    for (char& c : bytes)
        c = char((seed = seed * 1103515245u + 12345u) >> 24);
    for (size_t offset = 0; offset < 3; ++offset)
        for (size_t length = 0; length + offset <= bytes.size(); ++length)
        {
            const auto* p = reinterpret_cast<const Bytef*>(bytes.data() + offset);
            ASSERT_EQ(GetCRC32(bytes.data() + offset, length), DWORD(crc32(0, p, uInt(length)))) << length;
        }
}
