/*
 * Exercises CGuildMarkManager from the guild table down to the page files on disk. Registered
 * marks decide which pages LoadMarkImages reads or creates; compressed blocks then change a loaded
 * page in memory, and SavePage writes it out. A page is 512 by 512 pixels and holds 80 blocks of
 * 64 by 48, eight to a row, each covering 4 by 4 marks of 16 by 12. That makes 1,280 marks a page
 * and 6,400 over the five pages.
 */
#include "foundation/guildmark/GuildMarkManager.h"
#include "tests/support/GuildMarkFiles.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/SyserrCapture.h"
#include "tools/testserver/MarkScenario.h"

#include <array>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace
{
using testserver::CompressMarkBlock;
using testserver::MarkCrc;
using testsupport::FilledBlock;
using testsupport::STgaFile;

class GuildMarkTest : public ::testing::Test
{
protected:
    // Runs once dir and syserr are constructed, so the manager's files and messages fall within
    // their lifetime. TearDown destroys the manager before either of them.
    void SetUp() override { manager = std::make_unique<CGuildMarkManager>(); }
    void TearDown() override { manager.reset(); }

    std::array<DWORD, 80> CRCs(DWORD dwPage)
    {
        // Zeroed because a failed call only records a test failure: the array is still returned.
        std::array<DWORD, 80> adwCRC{};
        EXPECT_TRUE(manager->GetBlockCRCList(dwPage, adwCRC.data()));
        return adwCRC;
    }
    bool SaveBlock(DWORD dwPage, DWORD dwBlock, const std::vector<uint8_t>& c_rData)
    {
        return manager->SaveBlockFromCompressedData(dwPage, dwBlock, c_rData.data(), DWORD(c_rData.size()));
    }

    testsupport::TempDir dir;
    testsupport::SyserrCapture syserr;
    std::unique_ptr<CGuildMarkManager> manager;
};

TEST_F(GuildMarkTest, PageNamesPrefixesAndTheGuildTable)
{
    EXPECT_TRUE(std::filesystem::is_directory("mark"));
    std::string strPath;
    EXPECT_TRUE(manager->GetPageFileName(0, strPath));
    EXPECT_EQ(strPath, "mark/_0.tga");
    ASSERT_TRUE(manager->SetMarkPathPrefix("10"));
    EXPECT_TRUE(manager->GetPageFileName(4, strPath));
    EXPECT_EQ(strPath, "mark/10_4.tga");
    // A marker value shows that a refused page leaves the caller's string alone. Pages run from 0
    // to 4.
    strPath = "kept";
    EXPECT_FALSE(manager->GetPageFileName(5, strPath));
    EXPECT_EQ(strPath, "kept");

    // Parent steps with either kind of slash and a drive-style colon are refused, and the prefix
    // set before, "10", stays in force.
    for (const char* c_szPrefix : {"../x", "a/../../b", "a\\..\\..\\b", "c:x", ".."})
        EXPECT_FALSE(manager->SetMarkPathPrefix(c_szPrefix)) << c_szPrefix;
    EXPECT_EQ(manager->GetMarkPathPrefix(), "10");
    EXPECT_TRUE(syserr.Has("SetMarkPathPrefix - refused prefix ../x"));
    // A folder inside "mark", as the client's scripts may name it.
    ASSERT_TRUE(manager->SetMarkPathPrefix("server7/marks"));
    EXPECT_TRUE(manager->GetPageFileName(1, strPath));
    EXPECT_EQ(strPath, "mark/server7/marks_1.tga");
    // A name that would not fit is refused rather than cut: "mark/" + 52 + "_0.tga" is 63, one more is 64.
    ASSERT_TRUE(manager->SetMarkPathPrefix(std::string(52, 'p').c_str()));
    EXPECT_TRUE(manager->GetPageFileName(0, strPath));
    // The prefix itself is still accepted at this length; the limit applies when the page name is
    // built.
    ASSERT_TRUE(manager->SetMarkPathPrefix(std::string(53, 'p').c_str()));
    EXPECT_FALSE(manager->GetPageFileName(0, strPath));

    // 6399 is the last mark of the last page: 5 * 1280 - 1.
    EXPECT_TRUE(manager->AddMarkIDByGuildID(7, 6399));
    EXPECT_FALSE(manager->AddMarkIDByGuildID(8, 6400));
    // A second mark for the same guild reports success but does not replace the first, so the
    // lookup below still gives 6399.
    EXPECT_TRUE(manager->AddMarkIDByGuildID(7, 3));
    EXPECT_EQ(manager->GetMarkIDByGuildID(7), 6399u);
    // All bits set is the answer for a guild without a mark, here because its only registration
    // was refused.
    EXPECT_EQ(manager->GetMarkIDByGuildID(8), 0xFFFFFFFFu);
}

TEST_F(GuildMarkTest, AMissingPageIsMadeBlankAndOnlyPagesWithMarksLoad)
{
    ASSERT_TRUE(manager->AddMarkIDByGuildID(1, 5));    // page 0
    ASSERT_TRUE(manager->AddMarkIDByGuildID(2, 2600)); // page 2
    std::array<DWORD, 80> adwCRC{};
    // Registering a mark does not load its page, so there is no image to read CRCs from until
    // LoadMarkImages has run.
    EXPECT_FALSE(manager->GetBlockCRCList(0, adwCRC.data()));
    EXPECT_TRUE(syserr.Has("invalid idx 0"));

    manager->LoadMarkImages();
    // Page 1 lies between the two used pages but has no mark, so it gets neither an image nor a
    // file.
    EXPECT_EQ(manager->GetImageCount(), 2u);
    EXPECT_FALSE(std::filesystem::exists("mark/_1.tga"));
    const STgaFile kFile("mark/_2.tga");
    ASSERT_TRUE(kFile.IsTrueColour32());
    EXPECT_EQ(kFile.Width(), 512);
    EXPECT_EQ(kFile.Height(), 512);
    const DWORD dwZeroCRC = MarkCrc(std::vector<uint8_t>(testsupport::c_markBlockSize));
    for (DWORD dwCRC : CRCs(2))
        EXPECT_EQ(dwCRC, dwZeroCRC);
    EXPECT_FALSE(manager->GetBlockCRCList(1, adwCRC.data()));
}

TEST_F(GuildMarkTest, AReceivedBlockLandsInItsPlaceAndSurvivesTheFile)
{
    // Mark 1,281 is page 1, cell 1: x 16 to 31, y 0 to 11 of block 0.
    ASSERT_TRUE(manager->AddMarkIDByGuildID(42, 1281));
    manager->LoadMarkImages();
    std::vector<uint8_t> pixels(testsupport::c_markBlockSize);
    // Fills one mark of the block. A row is 64 pixels of 4 bytes, and the bytes 0x11, 0x22, 0x33,
    // 0x44 read back as the little-endian value 0x44332211.
    for (int y = 0; y < 12; ++y)
        for (int x = 16; x < 32; ++x)
            for (int k = 0; k < 4; ++k)
                pixels[(y * 64 + x) * 4 + k] = uint8_t(0x11 * (k + 1));
    ASSERT_TRUE(SaveBlock(1, 0, CompressMarkBlock(pixels)));
    // The last block sits at x 448, y 432.
    ASSERT_TRUE(SaveBlock(1, 79, CompressMarkBlock(FilledBlock(0xFF0000FF))));
    EXPECT_EQ(CRCs(1)[0], MarkCrc(pixels));
    manager->SavePage(1);

    const STgaFile kFile("mark/_1.tga");
    ASSERT_TRUE(kFile.IsTrueColour32());
    EXPECT_EQ(kFile.Pixel(16, 0), 0x44332211u);
    EXPECT_EQ(kFile.Pixel(31, 11), 0x44332211u);
    // The pixels just left, right and below the mark, and the page's first one, show that nothing
    // spilled over.
    for (auto [x, y] : {std::pair{15, 0}, {32, 0}, {16, 12}, {0, 0}})
        EXPECT_EQ(kFile.Pixel(x, y), 0u) << x << "," << y;
    EXPECT_EQ(kFile.Pixel(448, 432), 0xFF0000FFu);
    EXPECT_EQ(kFile.Pixel(511, 479), 0xFF0000FFu);
    EXPECT_EQ(kFile.Pixel(447, 432), 0u);
    EXPECT_EQ(kFile.Pixel(511, 480), 0u);

    // Another run finds the same blocks in the file.
    manager.reset();
    // The first manager is gone, so the blocks can only come from the file. The guild table is not
    // stored with them: the mark has to be registered again before its page loads.
    manager = std::make_unique<CGuildMarkManager>();
    ASSERT_TRUE(manager->AddMarkIDByGuildID(42, 1281));
    manager->LoadMarkImages();
    EXPECT_EQ(CRCs(1)[0], MarkCrc(pixels));
    EXPECT_EQ(CRCs(1)[79], MarkCrc(FilledBlock(0xFF0000FF)));
    EXPECT_EQ(syserr.Text(), "");
}

TEST_F(GuildMarkTest, BadBlocksLeaveThePageUnchanged)
{
    ASSERT_TRUE(manager->AddMarkIDByGuildID(1, 0));
    manager->LoadMarkImages();
    const auto adwBefore = CRCs(0);

    // A full block is 64 * 48 * 4 = 12288 bytes, so this one unpacks cleanly but is one byte
    // short.
    const std::vector<uint8_t> short12287 = CompressMarkBlock(std::vector<uint8_t>(12287, 9));
    EXPECT_FALSE(SaveBlock(0, 3, short12287));
    EXPECT_TRUE(syserr.Has("CGuildMarkImage::CopyBlockFromCompressedData: image corrupted, decompressed size = 12287"));
    std::vector<uint8_t> garbage(40, 0xEE);
    EXPECT_FALSE(SaveBlock(0, 3, garbage));
    EXPECT_TRUE(syserr.Has("CGuildMarkImage::CopyBlockFromCompressedData: cannot decompress, compressed size = 40"));
    // More than one block's worth is no block either.
    EXPECT_FALSE(SaveBlock(0, 3, CompressMarkBlock(std::vector<uint8_t>(12289, 9))));
    // Block 80 and page 5 are each one past the last valid index.
    EXPECT_FALSE(SaveBlock(0, 80, CompressMarkBlock(FilledBlock(1))));
    EXPECT_FALSE(SaveBlock(5, 0, CompressMarkBlock(FilledBlock(1))));
    EXPECT_EQ(CRCs(0), adwBefore);
    manager->SavePage(0);
    // Block 3 starts at x 192 in the top row; a blank pixel there shows that the refused data did
    // not reach the saved file either.
    EXPECT_EQ(STgaFile("mark/_0.tga").Pixel(3 * 64, 0), 0u);
}

TEST_F(GuildMarkTest, APageFileOfAnotherSizeIsNotUsed)
{
    const testsupport::Bytes tga = testsupport::MakeTga(256, 512, std::vector<uint32_t>(256 * 512, 0xFF00FF00));
    std::ofstream("mark/_0.tga", std::ios::binary).write(reinterpret_cast<const char*>(tga.data()), long(tga.size()));
    ASSERT_TRUE(manager->AddMarkIDByGuildID(1, 0));
    manager->LoadMarkImages();
    EXPECT_TRUE(syserr.Has("CGuildMarkImage: mark/_0.tga width must be 512"));
    // The page still counts as an image although its file was refused. Saving a block to it or
    // writing it out must fail, so the file on disk keeps its size.
    EXPECT_EQ(manager->GetImageCount(), 1u);
    EXPECT_FALSE(SaveBlock(0, 0, CompressMarkBlock(FilledBlock(1))));
    manager->SavePage(0);
    EXPECT_TRUE(syserr.Has("mark/_0.tga Save failed"));
    EXPECT_EQ(testsupport::ReadFile("mark/_0.tga").size(), tga.size());
}
} // namespace
