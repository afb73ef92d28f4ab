#include "foundation/base/Crc32.h"

#include <gtest/gtest.h>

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
