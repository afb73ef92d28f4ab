// The guild mark download against the test server's mark role, and hostile mark server packets fed directly.
#include "foundation/locale/GuildSymbol.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/ResourceManager.h"
#include "platform/Socket.h"
#include "tests/protocol/GuildMarkFixture.h"
#include "tests/support/GuildMarkFiles.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace
{
using testserver::CServerConnection;
using testserver::MarkCrc;
using testsupport::FilledBlock;
using testsupport::GuildMarkTest;

// An image resource that only counts its loads.
class CountingImage : public CResource
{
public:
    explicit CountingImage(const char* c_szFileName) : CResource(c_szFileName) {}
    // Counts each load, also a failing one, and reports an empty file as a failure.
    bool OnLoad(int iSize, const void*) override
    {
        ++loads;
        lastSize = iSize;
        return iSize > 0;
    }
    int loads = 0;
    int lastSize = 0;

protected:
    void OnClear() override {}
    bool OnIsEmpty() const override { return loads == 0; }
    // Passes itself off as a graphic image, so that code asking for that type accepts it in place
    // of a real texture.
    bool OnIsType(TType type) const override { return type == CGraphicImage::Type(); }
};

// A page request is the header, the page number and 80 checksums of 4 bytes, so checksum i starts
// at 2 + 4 * i.
std::vector<uint32_t> CRCsOf(const testserver::SReceived& c_rkRequest)
{
    std::vector<uint32_t> adwCRC(80);
    for (size_t i = 0; i < adwCRC.size(); ++i)
        adwCRC[i] = LoadLE32(&c_rkRequest.bytes[2 + 4 * i]);
    return adwCRC;
}

TEST_F(GuildMarkTest, TheMarkDownloadFetchesOnlyDifferingBlocksOfLoadedPages)
{
    // Marks on pages 0 and 2, none on page 1: the request for page 1 finds no page and ends the download.
    testserver::SMarkScenario kScenario;
    kScenario.marks = {{1, 5}, {2, 2600}};
    // Blocks are keyed by page and number. The one on page 2 is never fetched, as the download
    // ends at page 1 before reaching it.
    kScenario.blocks[{0, 0}] = FilledBlock(0xFF0000FF);
    kScenario.blocks[{0, 9}] = FilledBlock(0x80FF0000);
    kScenario.blocks[{2, 3}] = FilledBlock(0xFF00FF00);
    Play(kScenario);

    CResourceManager resourceManager;
    resourceManager.RegisterResourceCreator("tga", [](const char* c_szName)
                                            { return std::make_unique<CountingImage>(c_szName); });
    // Taken before the download, so that the resource exists when the page is saved. The cast
    // holds because the creator above makes nothing else for this extension.
    auto* pHeld = static_cast<CountingImage*>(resourceManager.GetResourcePointer("mark/_0.tga"));
    ASSERT_NE(pHeld, nullptr);

    ASSERT_TRUE(downloader->Connect(address, 0x11223344, 0xAABBCCDD));
    ASSERT_TRUE(PumpUntil([&] { return refreshes == 1 && !downloader->IsOnline(); }));
    EXPECT_EQ(downloader->GetState(), CGuildMarkDownloader::STATE_OFFLINE);
    CServerConnection& rkConn = server.GetConnection(0);
    std::vector<uint8_t> headers;
    for (const auto& c_rkPacket : rkConn.GetReceived())
        headers.push_back(c_rkPacket.header);
    // A single 101 goes out, for page 0; the missing page 1 ends the run before a second request.
    EXPECT_EQ(headers, (std::vector<uint8_t>{100, 251, 104, 101}));
    // The login pair travels before the agreement, unciphered.
    EXPECT_EQ(rkConn.Last(100)->bytes, (std::vector<uint8_t>{100, 0x44, 0x33, 0x22, 0x11, 0xDD, 0xCC, 0xBB, 0xAA}));
    EXPECT_EQ(rkConn.Last(101)->bytes[1], 0);
    const uint32_t dwZeroCRC = MarkCrc(std::vector<uint8_t>(testserver::c_markBlockBytes));
    // On the first run the client has only blank blocks, so all 80 checksums are that of a zeroed
    // block.
    EXPECT_EQ(CRCsOf(*rkConn.Last(101)), std::vector<uint32_t>(80, dwZeroCRC));
    EXPECT_EQ(rkConn.GetUnframedCount(), 0u);

    const testsupport::STgaFile kPage0("mark/_0.tga");
    ASSERT_TRUE(kPage0.IsTrueColour32());
    // This pixel and the next are opposite corners of block 0, which is 64 wide and 48 high.
    EXPECT_EQ(kPage0.Pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(kPage0.Pixel(63, 47), 0xFF0000FFu);
    EXPECT_EQ(kPage0.Pixel(64, 48), 0x80FF0000u); // block 9: second row, second column
    EXPECT_EQ(kPage0.Pixel(128, 48), 0u);
    // Block 3 of the top row starts at x = 3 * 64 = 192. It is still blank, which shows that page
    // 2 was saved without its block.
    EXPECT_EQ(testsupport::STgaFile("mark/_2.tga").Pixel(192, 0), 0u);
    // Two blocks arrived for the page, but the held image was reloaded once, from the finished
    // file.
    EXPECT_EQ(pHeld->loads, 1);
    EXPECT_EQ(pHeld->lastSize, int(std::filesystem::file_size("mark/_0.tga")));
    EXPECT_TRUE(syserr.Has("invalid idx 1"));

    // Another run sends what it has and is sent nothing: nothing is saved or reloaded.
    const auto savedAt = std::filesystem::last_write_time("mark/_0.tga");
    ASSERT_TRUE(downloader->Connect(address, 1, 2));
    ASSERT_TRUE(PumpUntil([&] { return refreshes == 2 && !downloader->IsOnline(); }));
    CServerConnection& rkSecond = server.GetConnection(1);
    ASSERT_EQ(rkSecond.Count(101), 1);
    // Blocks 0 and 9 now carry the checksums of what the first run stored. They equal the
    // server's, so no block comes back.
    std::vector<uint32_t> adwExpected(80, dwZeroCRC);
    adwExpected[0] = MarkCrc(FilledBlock(0xFF0000FF));
    adwExpected[9] = MarkCrc(FilledBlock(0x80FF0000));
    EXPECT_EQ(CRCsOf(*rkSecond.Last(101)), adwExpected);
    EXPECT_EQ(std::filesystem::last_write_time("mark/_0.tga"), savedAt);
    EXPECT_EQ(pHeld->loads, 1);
    resourceManager.__DestroyResourceMap();
}

TEST_F(GuildMarkTest, TheSymbolJobSendsEachGuildsFileCrcAndWritesWhatComes)
{
    const std::vector<uint8_t> kept = {1, 2, 3, 4, 5};
    std::filesystem::create_directories("mark/10");
    // Guild 8 already has on disk exactly what the server holds. The file name is the guild ID
    // padded to three digits.
    std::ofstream("mark/10/008.jpg", std::ios::binary).write(reinterpret_cast<const char*>(kept.data()), 5);
    testserver::SMarkScenario kScenario;
    kScenario.symbols[7] = std::vector<uint8_t>(3000, 0x5A);
    kScenario.symbols[8] = kept;
    Play(kScenario);

    markStream->__DownloadSymbol({7, 8});
    EXPECT_EQ(downloader->GetJob(), CGuildMarkDownloader::JOB_SYMBOL);
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 1 && server.GetConnection(0).Count(113) == 2; }));
    CServerConnection& rkConn = server.GetConnection(0);
    const auto& c_rkReceived = rkConn.GetReceived();
    ASSERT_GE(c_rkReceived.size(), 4u);
    // The login and the agreement come first, so the requests start at index 2. A guild without a
    // file asks with checksum 0 and size 0.
    EXPECT_EQ(c_rkReceived[2].bytes, (std::vector<uint8_t>{113, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    std::vector<uint8_t> eighth(13, 0);
    eighth[0] = 113;
    eighth[1] = 8;
    // After the header and the guild ID come the checksum at 5 and the size at 9, here 5 bytes.
    StoreLE32(&eighth[5], MarkCrc(kept));
    eighth[9] = 5;
    EXPECT_EQ(c_rkReceived[3].bytes, eighth);

    // An empty symbol is an empty file.
    rkConn.Send(testserver::MakeSymbolData(9, {}));
    // Waiting for this file covers guild 7 too: its symbol was sent earlier on the same
    // connection, and packets arrive in order.
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists("mark/10/009.jpg"); }));
    EXPECT_EQ(testsupport::ReadFile("mark/10/007.jpg"), std::string(3000, 0x5A));
    EXPECT_EQ(std::filesystem::file_size("mark/10/009.jpg"), 0u);
    EXPECT_EQ(testsupport::ReadFile("mark/10/008.jpg").size(), 5u);
    EXPECT_TRUE(downloader->IsOnline());
}

TEST_F(GuildMarkTest, ASymbolListLongerThanTheSendBufferGoesOutWhole)
{
    // 200 requests of 13 bytes overflow the 1,024-byte send buffer; each send taking 100 bytes at most keeps it full.
    testserver::SMarkScenario kScenario;
    std::vector<DWORD> adwGuildID;
    for (DWORD dwGuildID = 1; dwGuildID <= 200; ++dwGuildID)
    {
        adwGuildID.push_back(dwGuildID);
        kScenario.symbols[dwGuildID] = std::vector<uint8_t>(20, uint8_t(dwGuildID));
    }
    Play(kScenario);
    platform::sockettest::SetSendLimit(100);
    // A scope guard: the deleter lifts the limit however the test ends, also after a failed
    // ASSERT. The pointer is never used; it only has to be non-null, or the deleter would not run.
    const std::unique_ptr<void, void (*)(void*)> kLimitLifted(this, [](void*) { platform::sockettest::Reset(); });

    markStream->__DownloadSymbol(adwGuildID);
    // Guild 200 is the last one asked for, so its file marks the end of the whole exchange.
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists("mark/10/200.jpg"); }));
    CServerConnection& rkConn = server.GetConnection(0);
    std::vector<DWORD> adwAsked;
    for (const auto& c_rkPacket : rkConn.GetReceived())
        if (c_rkPacket.header == 113)
            adwAsked.push_back(LoadLE32(&c_rkPacket.bytes[1]));
    // Equal lists mean that no request was lost, doubled or moved while the 2,600 bytes waited for
    // room.
    EXPECT_EQ(adwAsked, adwGuildID);
    EXPECT_EQ(testsupport::ReadFile("mark/10/079.jpg"), std::string(20, char(79)));
    EXPECT_TRUE(downloader->IsOnline());
}

TEST_F(GuildMarkTest, SelectingStartsTheMarkDownloadAtMostEveryThreeMinutes)
{
    // Feeds the phase packet that enters the select phase, the moment at which a mark download may
    // start.
    const auto Select = [this]
    {
        ASSERT_TRUE(markStream->Feed({253, 3}));
        markStream->OnProcess();
    };
    Select();
    EXPECT_EQ(downloader->GetJob(), CGuildMarkDownloader::JOB_MARK);
    // Clears the job, so that the next check shows whether selecting started a new one.
    downloader->Disconnect();
    EXPECT_EQ(downloader->GetJob(), CGuildMarkDownloader::JOB_NONE);
    // One millisecond short of 3 * 60 * 1000 = 180000, so no download starts.
    dwNow += 179999;
    Select();
    EXPECT_EQ(downloader->GetJob(), CGuildMarkDownloader::JOB_NONE);
    // Exactly three minutes after the first start is enough. The refused attempt did not restart
    // the interval, or this one would be refused too.
    dwNow += 1;
    Select();
    EXPECT_EQ(downloader->GetJob(), CGuildMarkDownloader::JOB_MARK);
    EXPECT_EQ(markStream->GetPhaseName(), "Select");
}

std::vector<uint8_t> Concat(std::vector<uint8_t> head, const std::vector<uint8_t>& c_rTail)
{
    head.insert(head.end(), c_rTail.begin(), c_rTail.end());
    return head;
}

TEST_F(GuildMarkTest, HostileMarkServerPacketsFailOrAreIgnored)
{
    const std::vector<uint8_t> kBlock = testserver::CompressMarkBlock(FilledBlock(0xFF112233));
    std::vector<uint8_t> kPastEnd = testserver::MakeMarkBlocks(0, {{1, kBlock}});
    // The length field and the packet both shrink by one byte, so the packet is complete by its
    // own length while its block claims one byte more than is there.
    StoreLE32(&kPastEnd[1], DWORD(kPastEnd.size() - 1));
    kPastEnd.pop_back();
    std::vector<uint8_t> kPairsPastEnd = testserver::MakeMarkIndexList({{1, 2}, {3, 4}});
    // The length stays 15, a 7-byte head and two pairs of 4; three pairs would need 19.
    kPairsPastEnd[5] = 3;
    // Block 2 is too large, and the good block 3 behind it shows that the rest of the batch is
    // still read.
    const std::vector<uint8_t> kOversized =
        testserver::MakeMarkBlocks(0, {{2, std::vector<uint8_t>(13124, 7)}, {3, kBlock}});

    // A null c_szLine means that no particular log line is checked for the case.
    struct SCase
    {
        const char* c_szName;
        std::vector<uint8_t> packet;
        bool isFailed;
        const char* c_szLine;
    };
    const std::vector<SCase> cases = {
        {"index list of length 2^32 - 1", {102, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, true, "bad length 4294967295"},
        {"index list of length 3", {102, 3, 0, 0, 0, 0, 0}, true, "bad length 3"},
        {"blocks longer than the buffer", {100, 0x01, 0x00, 0x0A, 0x00, 0, 1, 0, 0, 0}, true, "bad length 655361"},
        {"index pairs past the length", kPairsPastEnd, true, "3 pairs do not fit length 15"},
        {"a block past the length", kPastEnd, true, "block 0 of 1 passes the packet's end"},
        {"symbol of length 5", {133, 5, 0, 1, 0, 0, 0}, true, "bad length 5"},
        {"an unknown header", {77}, true, "unknown header 77"},
        {"page 9", testserver::MakeMarkBlocks(9, {{0, kBlock}}), false, nullptr},
        {"block number 80", testserver::MakeMarkBlocks(0, {{80, kBlock}}), false, nullptr},
        {"an oversized block among good ones", kOversized, false, "RecvMarkBlock: data corrupted"},
    };
    for (const SCase& c_rkCase : cases)
    {
        SCOPED_TRACE(c_rkCase.c_szName);
        // Puts the downloader into its connected state without a server, so each case starts from
        // the same point.
        downloader->EnterConnected();
        // A trailing ping shows what was consumed: it is answered only when the packet was read exactly.
        ASSERT_TRUE(downloader->Feed(Concat(c_rkCase.packet, {44})));
        downloader->Process();
        if (c_rkCase.isFailed)
        {
            EXPECT_EQ(downloader->GetState(), CGuildMarkDownloader::STATE_OFFLINE);
        }
        else
        {
            // The batch is read whole and the download goes on (or ends when no page is left).
            EXPECT_NE(downloader->GetState(), CGuildMarkDownloader::STATE_OFFLINE);
            // The one byte left is the ping, so the packet was consumed to its exact end.
            EXPECT_EQ(downloader->GetRecvBufferSize(), 1);
        }
        if (c_rkCase.c_szLine)
            EXPECT_TRUE(syserr.Has(c_rkCase.c_szLine)) << syserr.Text();
        // This second step handles the ping where the packet was accepted; then buffer and
        // connection are cleared for the next case.
        downloader->Process();
        downloader->ClearRecvBuffer();
        downloader->Disconnect();
    }
    std::array<DWORD, 80> adwCRC{};
    ASSERT_TRUE(manager->GetBlockCRCList(0, adwCRC.data()));
    // Block 3 came from the batch with the oversized block. Block 1 below was only in the cut
    // packet, so it is still blank.
    EXPECT_EQ(adwCRC[3], MarkCrc(FilledBlock(0xFF112233)));
    EXPECT_EQ(adwCRC[1], MarkCrc(std::vector<uint8_t>(testserver::c_markBlockBytes)));
    EXPECT_FALSE(std::filesystem::exists("mark/_9.tga"));
}
} // namespace
