#include "graphics/device/BadDriverList.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(BadDriverList, LinesAreMatchedByExactNameAndBothVersionHalves)
{
    struct Case
    {
        const char* text;
        bool listed;
    } cases[] = {
        {"nv4_disp.dll 6000e 1b3f\n", true},
        {"other.dll 1 2\nnv4_disp.dll 0x6000E 0x1B3F", true},
        {"  nv4_disp.dll\t6000e   1b3f  trailing words\r\n", true},
        {"NV4_DISP.DLL 6000e 1b3f\n", false},
        {"nv4_disp.dll 6000e 1b40\n", false},
        {"nv4_disp.dll 6000e\n1b3f\n", false},
        {"nv4_disp.dll\n", false},
        {"", false},
        {"\n\n\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBadDriverListedInText(c.text, "nv4_disp.dll", 0x6000e, 0x1b3f), c.listed) << c.text;
}

TEST(BadDriverList, LongLinesAreReadInPieces)
{
    // A line longer than 254 characters is read in pieces; a listing that starts a piece still counts.
    const std::string listing = "nv4_disp.dll 6000e 1b3f";
    EXPECT_TRUE(IsBadDriverListedInText(std::string(254, 'x') + listing + "\n", "nv4_disp.dll", 0x6000e, 0x1b3f));
    EXPECT_FALSE(
        IsBadDriverListedInText(std::string(250, 'x') + " " + listing + "\n", "nv4_disp.dll", 0x6000e, 0x1b3f));
    // A name longer than any buffer is cut and never matches.
    const std::string longName(600, 'n');
    EXPECT_FALSE(IsBadDriverListedInText(longName + " 1 2\n", longName, 1, 2));
    EXPECT_FALSE(IsBadDriverListedInFile("no-such-file.txt", "nv4_disp.dll", 0x6000e, 0x1b3f));
}
} // namespace
