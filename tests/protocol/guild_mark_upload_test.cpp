// Mark and symbol uploads against the test server's mark role, through the game stream's operations.
#include "tests/protocol/GuildMarkFixture.h"
#include "tests/support/PictureFiles.h"

#include <fstream>
#include <gtest/gtest.h>

namespace
{
using testserver::CServerConnection;
using testsupport::GuildMarkTest;

// The stream is a temporary, so the file is flushed and closed when the statement ends and an
// upload on the next line can read it whole. Binary mode keeps Windows from writing a 0x0A byte as
// two, which would shift the pixels.
void WriteFile(const char* c_szName, const std::vector<uint8_t>& c_rBytes)
{
    std::ofstream(c_szName, std::ios::binary)
        .write(reinterpret_cast<const char*>(c_rBytes.data()), long(c_rBytes.size()));
}

// A grey 64 x 128 TGA padded with trailing bytes to the file size asked for.
std::vector<uint8_t> SymbolFile(size_t size)
{
    // The 18 header bytes and 64 * 128 grey pixels make 8210 bytes, so a size below that would cut
    // into the picture.
    std::vector<uint8_t> file(18 + 64 * 128, 0x40);
    std::fill(file.begin(), file.begin() + 18, 0);
    // Type 3 is an uncompressed grey picture, and 0x20 places the first row at the top.
    file[2] = 3;
    file[12] = 64;
    file[14] = 128;
    file[16] = 8;
    file[17] = 0x20;
    // For 20000 this appends 11790 bytes that differ from the pixels, so an upload that stopped at
    // the end of the picture would fail the comparison.
    file.resize(size, 0x99);
    return file;
}

// Pixel 1 is 0xFF010305 and pixel 2 is 0xFF02060A, so a shifted pixel or swapped channels would
// show. The OR keeps alpha at 0xFF whatever the index.
std::vector<uint32_t> Gradient(uint32_t width, uint32_t height)
{
    std::vector<uint32_t> argb(size_t(width) * height);
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = 0xFF000000u | uint32_t(i * 0x010305);
    return argb;
}

TEST_F(GuildMarkTest, AMarkGoesAsOneUploadUnderTheCipher)
{
    testserver::SMarkScenario kScenario;
    Play(kScenario);
    const std::vector<uint32_t> argb = Gradient(16, 12);
    WriteFile("mark.tga", testsupport::MakeTga(16, 12, argb));

    markStream->SetGuildID(42);
    // The code does not mean that the upload failed: the packet still goes out, and the same call
    // returns ERROR_NONE once a mark id is registered for guild 42 at the end of the test.
    EXPECT_EQ(markStream->UploadMark("mark.tga"), UINT(CPythonNetworkStream::ERROR_MARK_CHECK_NEED_RECONNECT));
    // The upload started the mark download as well.
    EXPECT_EQ(downloader->GetJob(), CGuildMarkDownloader::JOB_MARK);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            // The upload and the download use a connection each and either may be accepted first,
            // so the 102 packets are summed over both. The count is tested first because
            // connection 1 may not exist yet.
            return server.GetConnectionCount() == 2 &&
                   server.GetConnection(0).Count(102) + server.GetConnection(1).Count(102) == 1;
        }));
    CServerConnection& rkConn = server.GetConnection(0).Count(102) ? server.GetConnection(0) : server.GetConnection(1);
    std::vector<uint8_t> headers;
    for (const auto& c_rkPacket : rkConn.GetReceived())
        headers.push_back(c_rkPacket.header);
    EXPECT_EQ(headers, (std::vector<uint8_t>{100, 251, 102}));
    const std::vector<uint8_t>& c_rUpload = rkConn.Last(102)->bytes;
    // One header byte, a four-byte guild id and 16 * 12 * 4 = 768 bytes of pixels give 773. Pixel
    // i starts at 5 + 4 * i, so the last one, 191, fills bytes 769 to 772.
    ASSERT_EQ(c_rUpload.size(), 773u);
    EXPECT_EQ(LoadLE32(&c_rUpload[1]), 42u);
    for (size_t i = 0; i < argb.size(); ++i)
        ASSERT_EQ(LoadLE32(&c_rUpload[5 + 4 * i]), argb[i]) << i;
    EXPECT_EQ(rkConn.GetUnframedCount(), 0u);
    // It stays connected until the server closes.
    EXPECT_EQ(uploader->GetState(), CGuildMarkUploader::STATE_LOGIN);

    manager->AddMarkIDByGuildID(42, 3);
    EXPECT_EQ(markStream->UploadMark("mark.tga"), UINT(CPythonNetworkStream::ERROR_NONE));
}

TEST_F(GuildMarkTest, MarkFilesThatDoNotFitAreRefused)
{
    // Both sides are too large here, yet the width error is expected below, so the width has to be
    // judged before the height.
    WriteFile("wide.tga", testsupport::MakeTga(32, 24, Gradient(32, 24)));
    WriteFile("tall.tga", testsupport::MakeTga(16, 13, Gradient(16, 13)));
    WriteFile("broken.tga", {1, 2, 3});

    markStream->SetGuildID(9);
    struct SCase
    {
        const char* c_szFile;
        UINT uError;
    };
    for (const SCase& c_rkCase : {SCase{"tall.tga", CPythonNetworkStream::ERROR_MARK_HEIGHT},
                                  SCase{"broken.tga", CPythonNetworkStream::ERROR_LOAD_MARK},
                                  SCase{"missing.tga", CPythonNetworkStream::ERROR_LOAD_MARK},
                                  SCase{"wide.tga", CPythonNetworkStream::ERROR_MARK_WIDTH}})
        EXPECT_EQ(markStream->UploadMark(c_rkCase.c_szFile), c_rkCase.uError) << c_rkCase.c_szFile;
    EXPECT_EQ(downloader->GetJob(), CGuildMarkDownloader::JOB_NONE);

    // The last connection was started all the same; at phase 2 it has nothing to send and resets.
    testserver::SMarkScenario kScenario;
    Play(kScenario);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            // The count is tested first because the index count - 1 would wrap around while there
            // is no connection.
            return server.GetConnectionCount() >= 1 &&
                   server.GetConnection(server.GetConnectionCount() - 1).IsCiphering() &&
                   uploader->GetState() == CGuildMarkUploader::STATE_OFFLINE;
        }));
    // The extra rounds give a late mark packet time to arrive before its absence is checked.
    for (int i = 0; i < 20; ++i)
        Pump();
    for (size_t i = 0; i < server.GetConnectionCount(); ++i)
        EXPECT_EQ(server.GetConnection(i).Count(102), 0);
}

TEST_F(GuildMarkTest, ASymbolGoesWholeAndTheUploaderIsIdle)
{
    testserver::SMarkScenario kScenario;
    Play(kScenario);
    const std::vector<uint8_t> file = SymbolFile(20000);
    WriteFile("symbol.tga", file);

    markStream->SetGuildID(77);
    EXPECT_EQ(markStream->UploadSymbol("symbol.tga"), UINT(CPythonNetworkStream::ERROR_NONE));
    EXPECT_EQ(uploader->GetSymbolSize(), 20000u);
    EXPECT_EQ(downloader->GetJob(), CGuildMarkDownloader::JOB_NONE);
    // Offline is awaited only once the connection ciphers, so an offline state from before that
    // cannot end the wait early.
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 1 && server.GetConnection(0).IsCiphering(); }));
    ASSERT_TRUE(PumpUntil([&] { return uploader->GetState() == CGuildMarkUploader::STATE_OFFLINE; }));
    // The upload left in the same step, not at the next poll.
    EXPECT_LT(uploader->GetPendingSendData().size(), 20007u);
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnection(0).Count(112) == 1; }));
    const std::vector<uint8_t>& c_rUpload = server.GetConnection(0).Last(112)->bytes;
    // One header byte, a 16-bit length that counts the whole packet and a four-byte guild id come
    // to 7 bytes, and the file follows with its padding.
    ASSERT_EQ(c_rUpload.size(), 20007u);
    EXPECT_EQ(LoadLE16(&c_rUpload[1]), 20007u);
    EXPECT_EQ(LoadLE32(&c_rUpload[3]), 77u);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), c_rUpload.begin() + 7));
    EXPECT_EQ(uploader->GetSymbolSize(), 0u);

    // One byte more than the 16-bit length can count is refused before anything is sent.
    WriteFile("large.tga", SymbolFile(65529));
    EXPECT_EQ(markStream->UploadSymbol("large.tga"), UINT(CPythonNetworkStream::ERROR_LOAD_MARK));
    EXPECT_TRUE(syserr.Has("the symbol file large.tga is larger than 65528 bytes"));
    // With the 7 bytes ahead of it this file makes 65535, the largest 16-bit length; 65529 would
    // make 65536.
    WriteFile("limit.tga", SymbolFile(65528));
    EXPECT_EQ(markStream->UploadSymbol("limit.tga"), UINT(CPythonNetworkStream::ERROR_NONE));
    WriteFile("small.tga", testsupport::MakeTga(32, 128, Gradient(32, 128)));
    EXPECT_EQ(markStream->UploadSymbol("small.tga"), UINT(CPythonNetworkStream::ERROR_MARK_WIDTH));
}

TEST_F(GuildMarkTest, AnUploadWithoutAGuildConnectsNothing)
{
    // The picture itself is a valid mark, which leaves the unset guild as the reason for the
    // refusal.
    WriteFile("mark.tga", testsupport::MakeTga(16, 12, Gradient(16, 12)));
    EXPECT_EQ(markStream->UploadMark("mark.tga"), UINT(CPythonNetworkStream::ERROR_MARK_UPLOAD_NEED_RECONNECT));
    for (int i = 0; i < 5; ++i)
        Pump();
    EXPECT_EQ(server.GetConnectionCount(), 0u);
    EXPECT_FALSE(uploader->IsMarkLoaded());
    EXPECT_EQ(downloader->GetJob(), CGuildMarkDownloader::JOB_NONE);
}
} // namespace
