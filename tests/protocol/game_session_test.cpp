// The recorded game sessions the fuzz seeds come from: every record frames whole by the client's own size table, and
// the checked-in seeds are what the recorder writes now.
#include "protocol/packet/MainPacketHeaderMap.h"
#include "tests/support/RepoPath.h"
#include "tools/testserver/GameSession.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace
{
using testserver::TPacket;

// Looks up each record's first byte in the table and holds the record's length against the entry
// found. A failed ASSERT returns from this helper only, so the rest of that vector goes unchecked
// while the calling test carries on with the next session.
void ExpectFramedWhole(const CMainPacketHeaderMap& c_rkMap, const std::vector<TPacket>& c_rkPackets)
{
    for (const TPacket& c_rkPacket : c_rkPackets)
    {
        ASSERT_FALSE(c_rkPacket.empty());
        CNetworkPacketHeaderMap::TPacketType kType;
        ASSERT_TRUE(c_rkMap.Get(c_rkPacket[0], &kType)) << int(c_rkPacket[0]);
        if (kType.isDynamicSizePacket)
        {
            ASSERT_GE(c_rkPacket.size(), size_t(kType.iPacketSize)) << int(c_rkPacket[0]);
            // For dynamic packets the table size is only a lower bound; bytes 1 and 2 carry the
            // whole length, header included, low byte first. A record with 0x2C, 0x01 there must
            // be 300 bytes long.
            EXPECT_EQ(size_t(c_rkPacket[1] | c_rkPacket[2] << 8), c_rkPacket.size()) << int(c_rkPacket[0]);
        }
        else
        {
            EXPECT_EQ(c_rkPacket.size(), size_t(kType.iPacketSize)) << int(c_rkPacket[0]);
        }
    }
}

TEST(GameSessionTest, EveryRecordFramesWholeByTheClientTable)
{
    const CMainPacketHeaderMap kMap;
    ExpectFramedWhole(kMap, testserver::MakeGameSessionOpening());
    for (const testserver::SGameSession& c_rkSession : testserver::MakeGameSessions())
    {
        SCOPED_TRACE(c_rkSession.strName);
        ExpectFramedWhole(kMap, c_rkSession.packets);
    }
}

TEST(GameSessionTest, CheckedInSeedsAreWhatTheRecorderWrites)
{
    for (const testserver::SGameSession& c_rkSession : testserver::MakeGameSessions())
    {
        // Binary mode matters: newline translation on some platforms would change the bytes and
        // fail the comparison.
        std::ifstream file(testsupport::RepoPath("fuzz/corpus/game_session") / c_rkSession.strName, std::ios::binary);
        ASSERT_TRUE(file) << c_rkSession.strName;
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        EXPECT_EQ(bytes, testserver::Concatenate(c_rkSession.packets))
            << c_rkSession.strName << ": run sessionrecorder fuzz/corpus/game_session";
    }
}
} // namespace
