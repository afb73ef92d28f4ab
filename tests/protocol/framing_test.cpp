/*
 * Feeds raw bytes to the network stream and checks how they are cut into packets. The header map
 * supplies each header's size and whether a length field follows; CheckPacket uses it to report
 * the next whole packet without consuming it, and OnProcess then handles that packet. Incomplete
 * packets wait for more bytes, while unknown headers and impossible lengths clear the buffer and
 * end the connection. Pings placed behind the bytes under test act as probes, because reading one
 * leaves a 254 in Sent().
 */
#include "platform/window/Window.h"
#include "protocol/packet/MainPacketHeaderMap.h"
#include "tests/protocol/ProtocolFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using testsupport::ProtocolTest;

// A length-field packet of the header with that total length, filled to the given size.
std::vector<uint8_t> Dynamic(uint8_t header, uint16_t totalLength, size_t bufferedSize)
{
    // The buffered size may be smaller than the announced length, which is how a partly received
    // packet is made. It must be at least 1 for the header, and the length is written only when
    // all three bytes fit.
    std::vector<uint8_t> bytes(bufferedSize, 0x11);
    bytes[0] = header;
    if (bufferedSize >= 3)
    {
        bytes[1] = uint8_t(totalLength);
        bytes[2] = uint8_t(totalLength >> 8);
    }
    return bytes;
}

// PM_REMOVE takes the message out of the queue, so a call also clears a quit left from earlier; a
// second call reports only a new one.
bool IsQuitPosted()
{
    MSG msg{};
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && msg.message == WM_QUIT;
}

TEST(MainPacketHeaderMapTest, RegistersTheTableWithTheHandshake)
{
    const CMainPacketHeaderMap kMap;
    EXPECT_EQ(kMap.GetCount(), 115u);

    std::set<int> dynamic;
    for (int header = 0; header < 256; ++header)
    {
        CNetworkPacketHeaderMap::TPacketType kType;
        // kType is read only after Get succeeded, as nothing fills it for an unregistered header.
        if (kMap.Get(header, &kType) && kType.isDynamicSizePacket)
            dynamic.insert(header);
    }
    EXPECT_EQ(dynamic, (std::set<int>{4, 5, 34, 38, 40, 45, 74, 75, 81, 110, 115, 130, 152, 153}));

    struct SRow
    {
        int header, size;
        bool isDynamic;
    };
    for (const SRow& c_rkRow : {SRow{1, 35, false}, SRow{16, 1021, false}, SRow{44, 1, false}, SRow{76, 1531, false},
                                SRow{152, 11, true}, SRow{251, 261, false}, SRow{254, 7, false}, SRow{255, 13, false}})
    {
        CNetworkPacketHeaderMap::TPacketType kType;
        ASSERT_TRUE(kMap.Get(c_rkRow.header, &kType)) << c_rkRow.header;
        EXPECT_EQ(kType.iPacketSize, c_rkRow.size) << c_rkRow.header;
        EXPECT_EQ(kType.isDynamicSizePacket, c_rkRow.isDynamic) << c_rkRow.header;
    }
    CNetworkPacketHeaderMap::TPacketType kType;
    // Gaps in the table, 0 among them: the stream treats a zero byte as padding, not as a packet.
    for (int header : {0, 12, 23, 149, 249})
        EXPECT_FALSE(kMap.Get(header, &kType)) << header;
}

TEST_F(ProtocolTest, ZeroBytesBetweenPacketsAreDropped)
{
    // Starts at a nonzero value so that the 0 expected below must have been written by
    // CheckPacket.
    CPythonNetworkStream::TPacketHeader header = 1;
    ASSERT_TRUE(stream->Feed({0, 0, 0}));
    EXPECT_FALSE(stream->CheckPacket(&header));
    EXPECT_EQ(header, 0);
    EXPECT_EQ(stream->GetRecvBufferSize(), 0);

    ASSERT_TRUE(stream->Feed({0, 0, 44}));
    EXPECT_TRUE(stream->CheckPacket(&header));
    EXPECT_EQ(header, 44);
    // The two zeros are gone but the ping is still buffered, since CheckPacket only looks at a
    // packet.
    EXPECT_EQ(stream->GetRecvBufferSize(), 1);
}

TEST_F(ProtocolTest, ADynamicPacketFramesOnceWhole)
{
    CPythonNetworkStream::TPacketHeader header = 0;
    const std::vector<uint8_t> packet = Dynamic(4, 600, 600);

    // With the header alone the length is still unknown, so the check fails without a log entry.
    ASSERT_TRUE(stream->Feed({packet[0]}));
    EXPECT_FALSE(stream->CheckPacket(&header));
    EXPECT_EQ(CountLog("Not enough dynamic packet size"), 0);

    // Now 599 of 600 bytes are buffered: the length is readable, and the one missing byte is
    // logged as a wait, not as an error.
    ASSERT_TRUE(stream->Feed(std::vector<uint8_t>(packet.begin() + 1, packet.end() - 1)));
    EXPECT_FALSE(stream->CheckPacket(&header));
    EXPECT_EQ(CountLog("CPythonNetworkStream::CheckPacket - Not enough dynamic packet size: header 4 packet size: 600"),
              1);

    ASSERT_TRUE(stream->Feed({packet.back()}));
    EXPECT_TRUE(stream->CheckPacket(&header));
    EXPECT_EQ(header, 4);
    EXPECT_EQ(stream->GetRecvBufferSize(), 600);
    EXPECT_EQ(syserr.Text(), "");
}

TEST_F(ProtocolTest, AnUnknownHeaderClearsTheBufferAndDropsTheConnectionNotTheProgram)
{
    // Clears any quit message already queued, so the later checks see only what this test causes.
    IsQuitPosted();
    stream->SetHandShakePhase();
    CPythonNetworkStream::TPacketHeader header = 0;
    ASSERT_TRUE(stream->Feed({44}));
    ASSERT_TRUE(stream->CheckPacket(&header));
    // The checked ping has to be removed by hand, or it would stay in front of the bytes fed next.
    // Its header remains the last one, 44.
    stream->SkipRecvData(1);

    ASSERT_TRUE(stream->Feed({12, 44, 44}));
    EXPECT_FALSE(stream->CheckPacket(&header));
    EXPECT_EQ(stream->GetRecvBufferSize(), 0);
    EXPECT_EQ(CountErrors("Unknown packet header: 12, last:"), 1);
    EXPECT_EQ(CPythonNetworkStream::GetLastHeader(), 44);
    EXPECT_FALSE(IsQuitPosted());

    // The step that met it ends the connection; the pings behind it are never read.
    ASSERT_TRUE(stream->Feed({12, 44, 44}));
    EXPECT_FALSE(stream->OnProcess());
    EXPECT_TRUE(stream->Sent().empty());
    EXPECT_FALSE(IsQuitPosted());
}

TEST_F(ProtocolTest, ALengthThatCanNeverFrameDropsTheConnection)
{
    stream->SetHandShakePhase();
    struct SCase
    {
        uint8_t header;
        uint16_t length;
    };
    // Below the head (0, 2, head - 1, 152's 6) or with a ping behind that must not be read as part of it.
    for (const SCase& c_rkCase : {SCase{4, 0}, SCase{4, 2}, SCase{4, 8}, SCase{152, 6}, SCase{153, 0}})
    {
        SCOPED_TRACE(int(c_rkCase.length));
        // Three bytes of head and six pings make nine bytes. For header 4 that is a full head, so
        // a length of 8 is refused although enough bytes are there.
        std::vector<uint8_t> bytes = Dynamic(c_rkCase.header, c_rkCase.length, 3);
        bytes.insert(bytes.end(), {44, 44, 44, 44, 44, 44});
        ASSERT_TRUE(stream->Feed(bytes));
        EXPECT_FALSE(stream->OnProcess());
        EXPECT_EQ(stream->GetRecvBufferSize(), 0);
        EXPECT_TRUE(stream->Sent().empty());
    }
    // The count runs over the whole test: one error for each of the five cases.
    EXPECT_EQ(CountErrors("CPythonNetworkStream::CheckPacket - Bad dynamic packet size"), 5);
    // The next step starts afresh.
    ASSERT_TRUE(stream->Feed({44}));
    EXPECT_TRUE(stream->OnProcess());
    EXPECT_EQ(stream->Sent(), (std::vector<uint8_t>{254}));
}

TEST_F(ProtocolTest, AnUnhandledPacketIsSkippedAlone)
{
    stream->SetHandShakePhase();
    // The 45 bytes are one whole packet of header 15. The one byte left after the first step shows
    // that exactly this packet was skipped and the ping behind it kept for the next step.
    std::vector<uint8_t> bytes(45, 0x22);
    bytes[0] = 15;
    bytes.push_back(44);
    ASSERT_TRUE(stream->Feed(bytes));

    EXPECT_TRUE(stream->OnProcess());
    EXPECT_EQ(CountErrors("Phase HandShake does not handle this header (header: 15, last:"), 1);
    EXPECT_EQ(stream->GetRecvBufferSize(), 1);

    EXPECT_TRUE(stream->OnProcess());
    EXPECT_EQ(stream->Sent(), (std::vector<uint8_t>{254}));
    EXPECT_EQ(CountErrors("does not handle"), 1);
}

TEST_F(ProtocolTest, TheOpeningFedOneByteAFrameAnswersAsWhole)
{
    // Phase 1, a handshake, a 254 block, a ping, an empty pack key block and a ping: every answer and callback
    // comes out the same whether the bytes arrive at once or one per frame.
    const std::vector<uint8_t> opening = {253, 1, 255, 1, 0, 0, 0,  0x40, 0x42, 0x0F, 0, 40, 0, 0, 0, 254,
                                          1,   2, 3,   4, 5, 6, 44, 152,  7,    0,    0, 0,  0, 0, 44};
    ASSERT_TRUE(stream->Feed(opening));
    // More steps than the six packets need; the surplus ones find an empty buffer.
    for (int i = 0; i < 12; ++i)
        stream->OnProcess();
    const std::vector<uint8_t> sentAtOnce = stream->Sent();
    const std::string callsAtOnce = Calls();

    ClearCalls();
    // Destroys the old stream before the new one is built; the assignment alone would let both
    // exist for a moment. The new stream starts with nothing sent and needs its handler and login
    // window set again.
    stream.reset();
    stream = std::make_unique<testsupport::TestStream>();
    stream->SetHandler(Object("handler"));
    stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_LOGIN, Object("login"));
    for (uint8_t byte : opening)
    {
        ASSERT_TRUE(stream->Feed({byte}));
        stream->OnProcess();
    }
    // Extra frames for packets still buffered after the last byte.
    for (int i = 0; i < 4; ++i)
        stream->OnProcess();

    EXPECT_EQ(stream->Sent(), sentAtOnce);
    EXPECT_EQ(Calls(), callsAtOnce);
    EXPECT_EQ(callsAtOnce, "[('login', 'OnHandShake')]");
    // The echo (13 bytes, time 1,000,080) and two pongs.
    ASSERT_EQ(sentAtOnce.size(), 15u);
    EXPECT_EQ(sentAtOnce[0], 255);
    EXPECT_EQ(sentAtOnce[13], 254);
    EXPECT_EQ(sentAtOnce[14], 254);
    EXPECT_EQ(stream->GetRecvBufferSize(), 0);
    EXPECT_EQ(syserr.Text(), "");
}
} // namespace
