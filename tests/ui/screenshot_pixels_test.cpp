/*
 * Checks the two free helpers behind screenshots without needing a device. The converter reads
 * rows of back buffer pixels, a pitch apart, and writes tightly packed red, green, blue bytes; the
 * tests feed it small hand-made buffers for each format. The name helper turns a prefix and a time
 * into a file name.
 */
#include "ui/graphic/ScreenShotName.h"
#include "ui/graphic/ScreenShotPixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(ScreenShotPixelsTest, X8R8G8B8TakesBytesTwoOneZero)
{
    // Two rows of two pixels, pitch 12 (four padding bytes a row).
    const std::vector<BYTE> source = {0x30, 0x20, 0x10, 0xff, 0x03, 0x02, 0x01, 0x00, 9, 9, 9, 9,
                                      0xcc, 0xbb, 0xaa, 0x00, 0x00, 0x00, 0xff, 0x00, 9, 9, 9, 9};
    // The 0x55 filler shows up in the comparison if an output byte is not written.
    std::vector<BYTE> rgb(12, 0x55);
    // Source rows start 12 bytes apart although only 8 hold pixels; stepping by width would pull
    // the nines into the second row.
    ConvertScreenShotPixels(D3DFMT_X8R8G8B8, source.data(), 12, 2, 2, rgb.data());
    EXPECT_EQ(rgb, (std::vector<BYTE>{0x10, 0x20, 0x30, 0x01, 0x02, 0x03, 0xaa, 0xbb, 0xcc, 0xff, 0x00, 0x00}));
}

TEST(ScreenShotPixelsTest, WideRowsOfFourBytePixels)
{
    // Seven pixels a row: four through the word path, three one by one.
    const UINT c_uWidth = 7;
    for (D3DFORMAT eFormat : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8})
    {
        std::vector<BYTE> source(c_uWidth * 4 * 2);
        // The pattern gives all 56 source bytes different values, so a swapped channel or a
        // shifted pixel cannot pass by chance.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = BYTE(i * 37 + 11);
        std::vector<BYTE> rgb(c_uWidth * 3 * 2);
        ConvertScreenShotPixels(eFormat, source.data(), c_uWidth * 4, c_uWidth, 2, rgb.data());
        for (size_t p = 0; p < c_uWidth * 2; ++p)
        {
            EXPECT_EQ(rgb[p * 3 + 0], source[p * 4 + 2]) << p;
            EXPECT_EQ(rgb[p * 3 + 1], source[p * 4 + 1]) << p;
            EXPECT_EQ(rgb[p * 3 + 2], source[p * 4 + 0]) << p;
        }
    }
}

TEST(ScreenShotPixelsTest, R8G8B8)
{
    const std::vector<BYTE> source = {0x03, 0x02, 0x01, 0x06, 0x05, 0x04};
    std::vector<BYTE> rgb(6);
    ConvertScreenShotPixels(D3DFMT_R8G8B8, source.data(), 6, 2, 1, rgb.data());
    EXPECT_EQ(rgb, (std::vector<BYTE>{1, 2, 3, 4, 5, 6}));
}

TEST(ScreenShotPixelsTest, R5G6B5ExpandsEachChannel)
{
    // White, pure red, pure green, pure blue, and r=1 g=1 b=1.
    const WORD c_awPixels[] = {0xffff, 0xf800, 0x07e0, 0x001f, (1 << 11) | (1 << 5) | 1};
    std::vector<BYTE> source;
    for (WORD w : c_awPixels)
    {
        // Low byte first, as 16-bit pixels lie in memory.
        source.push_back(BYTE(w));
        source.push_back(BYTE(w >> 8));
    }
    std::vector<BYTE> rgb(15);
    ConvertScreenShotPixels(D3DFMT_R5G6B5, source.data(), INT(source.size()), 5, 1, rgb.data());
    // Green of 63 is (63 << 2) | (63 >> 2) = 0xff in eight bits; green of 1 is 4.
    EXPECT_EQ(rgb, (std::vector<BYTE>{0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 8, 4, 8}));
}

TEST(ScreenShotPixelsTest, X1R5G5B5)
{
    // The last pixel has the top bit set, which must not leak into red: 0x801f is pure blue.
    const WORD c_awPixels[] = {0x7c00, 0x03e0, 0x801f};
    std::vector<BYTE> source;
    for (WORD w : c_awPixels)
    {
        source.push_back(BYTE(w));
        source.push_back(BYTE(w >> 8));
    }
    std::vector<BYTE> rgb(9);
    ConvertScreenShotPixels(D3DFMT_A1R5G5B5, source.data(), 6, 3, 1, rgb.data());
    EXPECT_EQ(rgb, (std::vector<BYTE>{0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff}));
}

TEST(ScreenShotPixelsTest, OtherFormatsAreZeroFilledAndSomeRefused)
{
    const std::vector<BYTE> source(8, 0x7f);
    std::vector<BYTE> rgb(12, 0x55);
    // A8 has no colour channels, so the output is cleared to black. It is still not a refused
    // format, as the list below shows; refusal is a separate question.
    ConvertScreenShotPixels(D3DFMT_A8, source.data(), 4, 4, 1, rgb.data());
    EXPECT_EQ(rgb, std::vector<BYTE>(12, 0));

    for (D3DFORMAT f : {D3DFMT_A4R4G4B4, D3DFMT_R3G3B2, D3DFMT_A8R3G3B2, D3DFMT_X4R4G4B4, D3DFMT_A2B10G10R10})
        EXPECT_TRUE(IsScreenShotFormatRefused(f)) << f;
    for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A8})
        EXPECT_FALSE(IsScreenShotFormatRefused(f)) << f;
}

TEST(ScreenShotNameTest, MonthDayAndTime)
{
    SYSTEMTIME st{};
    st.wYear = 2024;
    st.wMonth = 2;
    st.wDay = 3;
    st.wHour = 9;
    st.wMinute = 5;
    st.wSecond = 7;
    // The year is set but does not appear in the name.
    EXPECT_EQ(FormatScreenShotName("", st), "0203_090507.jpg");
    EXPECT_EQ(FormatScreenShotName("shots/x_", st), "shots/x_0203_090507.jpg");
}
} // namespace
