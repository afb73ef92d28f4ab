/*
 * Checks how a DDS file in memory is read as block-compressed levels. The tests build files with
 * helper makers, pass them to LoadHeaderFromMemory, then ask the image for its format, level
 * count, sizes and offsets. A readable header and complete data are separate answers: a truncated
 * file still loads, but IsComplete is false and Copy refuses the level that is cut short.
 */
#include "graphics/image/DXTCImage.h"
#include "tests/support/PictureFiles.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
TEST(DXTCImage, LevelsOfADxt1FileFollowEachOther)
{
    const Bytes file = MakeDxtDds("DXT1", 256, 256, 9, Bytes(8, 0x11));
    CDXTCImage image;
    ASSERT_TRUE(image.LoadHeaderFromMemory(file.data(), file.size()));
    EXPECT_TRUE(image.IsComplete());
    EXPECT_EQ(image.GetFormat(), CDXTCImage::FORMAT_DXT1);
    ASSERT_EQ(image.GetMipLevelCount(), 9);
    // Sizes count 4 x 4 blocks of 8 bytes: 256 / 4 = 64 blocks a side. A side under 4 pixels still
    // takes one whole block.
    EXPECT_EQ(image.GetLevelSize(0), 64u * 64 * 8);
    EXPECT_EQ(image.GetLevelSize(7), 8u); // 2 x 2
    EXPECT_EQ(image.GetLevelSize(8), 8u); // 1 x 1
    EXPECT_EQ(image.GetLevelOffset(8) + 8, file.size());
    Bytes block(8);
    EXPECT_TRUE(image.Copy(8, block.data(), 8));
    EXPECT_EQ(block, Bytes(8, 0x11));
}

TEST(DXTCImage, OnlyDxt1Dxt3AndDxt5AreTaken)
{
    struct Case
    {
        char fourCC[5];
        bool taken;
        int format;
    };
    const Case cases[] = {{"DXT1", true, 1},  {"DXT2", false, 2}, {"DXT3", true, 3},
                          {"DXT4", false, 4}, {"DXT5", true, 5},  {"ATI2", false, 6}};
    for (const Case& c : cases)
    {
        const Bytes file = MakeDxtDds(c.fourCC, 8, 8, 0, Bytes(16, 0));
        CDXTCImage image;
        EXPECT_EQ(image.LoadHeaderFromMemory(file.data(), file.size()), c.taken) << c.fourCC;
        // The format is filled in even when the load is refused, so DXT2 reports 2 after a false
        // return.
        EXPECT_EQ(image.GetFormat(), c.format) << c.fourCC;
    }
    DdsHeader plain;
    plain.width = plain.height = 4;
    const Bytes uncompressed = MakeDds(plain, Bytes(64, 0));
    CDXTCImage image;
    EXPECT_FALSE(image.LoadHeaderFromMemory(uncompressed.data(), uncompressed.size()));
    EXPECT_EQ(image.GetFormat(), CDXTCImage::FORMAT_UNCOMPRESSED);
    // Shorter than a header: not read at all.
    EXPECT_FALSE(image.LoadHeaderFromMemory(uncompressed.data(), 127));
}

TEST(DXTCImage, LevelCountFollowsTheFlags)
{
    struct Case
    {
        DWORD flags;
        DWORD mipCount;
        int levels;
    };
    const Case cases[] = {
        {0x21007, 5, 5},  // count given
        {0x01007, 5, 1},  // count flag clear
        {0x2100f, 5, 1},  // pitch flag set
        {0x21007, 0, 1},  // 0 counts as 1
        {0x21007, 20, 12} // at most 12
    };
    for (const Case& c : cases)
    {
        DdsHeader h;
        h.width = h.height = 4096;
        h.fourCC = FourCC("DXT1");
        h.flags = c.flags;
        h.mipCount = c.mipCount;
        const Bytes file = MakeDds(h, {});
        CDXTCImage image;
        // No pixel data follows the header, so the count comes from the header alone. A side of
        // 4096 has 13 levels down to 1 x 1, so the last case meets the limit of 12 before the
        // chain ends.
        ASSERT_TRUE(image.LoadHeaderFromMemory(file.data(), file.size()));
        EXPECT_EQ(image.GetMipLevelCount(), c.levels) << c.flags << " " << c.mipCount;
    }
}

TEST(DXTCImage, ShortOrLyingFilesCopyNothing)
{
    // Levels of 16, 8 and 4 pixels take 16 + 4 + 1 blocks of 16 bytes, so the dropped byte leaves
    // level 2 with 15 bytes.
    Bytes file = MakeDxtDds("DXT5", 16, 16, 3, Bytes(16, 0x22));
    file.pop_back();
    CDXTCImage image;
    ASSERT_TRUE(image.LoadHeaderFromMemory(file.data(), file.size()));
    EXPECT_FALSE(image.IsComplete());
    Bytes dest(16, 0);
    EXPECT_FALSE(image.Copy(2, dest.data(), 16));
    EXPECT_EQ(dest, Bytes(16, 0));
    EXPECT_FALSE(image.Copy(3, dest.data(), 16));
    EXPECT_FALSE(image.Copy(-1, dest.data(), 16));

    // A side of 2^31 pixels with a few bytes behind it.
    Bytes huge = MakeDxtDds("DXT1", 4, 4, 1, Bytes(8, 0));
    Put32(huge, 16, 0x80000000u);
    ASSERT_TRUE(image.LoadHeaderFromMemory(huge.data(), huge.size()));
    EXPECT_FALSE(image.IsComplete());
    EXPECT_FALSE(image.Copy(0, dest.data(), 16));
}
} // namespace
