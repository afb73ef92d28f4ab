// The actor packets: monster adds at once, player adds waiting for their additional information, the refusals of
// that information, the move rotation, the sync elements and the removal's shop-sign call.
#include "characters/instance/InstanceBase.h"
#include "characters/network/NetworkActorManager.h"
#include "features/nonplayer/PythonNonPlayer.h"
#include "tests/features/FakePlayer.h"
#include "tests/protocol/ProtocolFixture.h"
#include "tests/support/SyserrCapture.h"
#include "tools/mobproto/MobProto.h"
#include "world/background/PythonBackground.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// A one-byte packet that the stream answers with a pong, so a stray byte read as a packet shows up
// in Sent().
constexpr uint8_t c_ping = 44;

// Writes the low byte first: 1234 (0x04D2) becomes D2 04 00 00. The buffer is not grown, so it
// must already reach uOffset + 3.
void Put32(Bytes& rBytes, size_t uOffset, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        rBytes[uOffset + size_t(i)] = uint8_t(v >> (8 * i));
}

void Put16(Bytes& rBytes, size_t uOffset, uint16_t v)
{
    rBytes[uOffset] = uint8_t(v);
    rBytes[uOffset + 1] = uint8_t(v >> 8);
}

// Builds the 35 bytes registered for header 1; every offset not written here stays zero. In these
// tests bType 0 creates the actor at once, while 6 and 1 leave it waiting for an
// AdditionalInfoPacket with the same vid.
Bytes AddPacket(uint32_t dwVID, uint8_t bType, uint16_t wRace, int32_t lX = 100, int32_t lY = 200)
{
    Bytes packet(35, 0);
    packet[0] = 1;
    Put32(packet, 1, dwVID);
    Put32(packet, 9, uint32_t(lX));
    Put32(packet, 13, uint32_t(lY));
    packet[21] = bType;
    Put16(packet, 22, wRace);
    return packet;
}

// The name is copied without its terminator; the zero fill supplies it. A name that reaches offset
// 45 would be partly overwritten by the level.
Bytes AdditionalInfoPacket(uint32_t dwVID, const char* c_szName, uint32_t dwLevel = 0)
{
    Bytes packet(56, 0);
    packet[0] = 136;
    Put32(packet, 1, dwVID);
    std::memcpy(&packet[5], c_szName, std::strlen(c_szName));
    Put32(packet, 45, dwLevel);
    return packet;
}

// Fills in as many whole 12-byte elements as fit behind the 3-byte head, with vids counting up
// from 10 and the position 500, 600. A length of 27 gives two elements and no rest; 10 gives none
// and seven ping bytes. wLength must be at least 3, or the unsigned subtraction below wraps.
Bytes SyncPacket(uint16_t wLength)
{
    Bytes packet(wLength, 0);
    packet[0] = 5;
    Put16(packet, 1, wLength);
    for (size_t i = 0; 3 + (i + 1) * 12 <= wLength; ++i)
    {
        Put32(packet, 3 + i * 12, uint32_t(10 + i));
        Put32(packet, 3 + i * 12 + 4, 500);
        Put32(packet, 3 + i * 12 + 8, 600);
    }
    // Bytes after the last element are ping headers: they must not be dispatched.
    for (size_t i = 3 + (wLength - 3u) / 12 * 12; i < wLength; ++i)
        packet[i] = c_ping;
    return packet;
}

// The vid and the instance are set separately, so a test can announce the main actor's vid while
// its instance does not exist yet.
class CMainPlayer : public testsupport::CFakePlayer
{
public:
    DWORD dwMainVID = 0;
    CInstanceBase* pkMain = nullptr;
    // Vid 0 never matches, so with the default dwMainVID no actor counts as the main one.
    bool IsMainCharacterIndex(DWORD dwVID) override { return dwVID != 0 && dwVID == dwMainVID; }
    CInstanceBase* GetMainCharacterPtr() override { return pkMain; }
};

// A background on a named map, with no map data loaded.
class CNamedBackground : public CPythonBackground
{
public:
    explicit CNamedBackground(const char* c_szMapName) { m_strMapName = c_szMapName; }
};

class ActorPacketsTest : public testsupport::ProtocolTest
{
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        RecordGameWindow();
        stream->SetGamePhase();
        // Drops whatever the setup steps recorded, so a test compares only the calls its own
        // packets cause.
        ClearCalls();
    }

    // Every buffered packet is handled.
    void Receive(const Bytes& c_rBytes)
    {
        ASSERT_TRUE(stream->Feed(c_rBytes));
        // The bound turns a packet that is never consumed into a failed size check below instead
        // of an endless loop.
        for (int i = 0; i < 100 && stream->GetRecvBufferSize() > 0; ++i)
            stream->OnProcess();
        EXPECT_EQ(stream->GetRecvBufferSize(), 0);
    }
    // The game window's calls of one method; the batched refreshes come and go with the clock.
    std::string CallsOf(const std::string& c_rMethod)
    {
        // Each recorded call is a tuple of window, method and arguments, so c[1] is the method
        // name. The repr text lets a test compare count, order and arguments in one string.
        return EvalText(("repr([c for c in calls if c[1] == '" + c_rMethod + "'])").c_str());
    }
    // Null when no such actor exists. Tests look the actor up again after each Receive, since a
    // packet may remove or replace it.
    const SNetworkActorData* Actor(DWORD dwVID) { return stream->GetNetworkActorManager().FindActor(dwVID); }

    CMainPlayer kPlayer;
};

TEST_F(ActorPacketsTest, AMonsterIsAddedAtOnceAndNamedFromTheMonsterTable)
{
    std::vector<TMobTable> records;
    Bytes file;
    std::string error;
    ASSERT_TRUE(mobproto::ParseRecords("vnum=101 locale_name=\"Wild Dog\" type=0 level=5\n", &records, &error));
    ASSERT_TRUE(mobproto::WriteMobProto(records, {}, &file, &error)) << error;
    CPythonNonPlayer kNonPlayer;
    // The table has to be filled before the add arrives: the packet carries only race 101, and no
    // second packet follows to bring the name.
    ASSERT_TRUE(kNonPlayer.ReadNonPlayerData("mob_proto", file));

    Receive(AddPacket(7, 0, 101, 1234, 5678));
    const SNetworkActorData* pkActor = Actor(7);
    ASSERT_NE(pkActor, nullptr);
    EXPECT_EQ(pkActor->m_stName, "Wild Dog");
    EXPECT_EQ(pkActor->m_dwRace, 101u);
    EXPECT_EQ(pkActor->m_lCurX, 1234);
    EXPECT_EQ(pkActor->m_lCurY, 5678);
}

TEST_F(ActorPacketsTest, APlayerOrNpcWaitsForItsAdditionalInformation)
{
    for (uint8_t bType : {uint8_t(6), uint8_t(1)})
    {
        // Gives vids 26 and 21, so the actor left by the first pass cannot satisfy the checks of
        // the second.
        const DWORD dwVID = 20u + bType;
        Receive(AddPacket(dwVID, bType, 2));
        EXPECT_EQ(Actor(dwVID), nullptr) << int(bType);
        Receive(AdditionalInfoPacket(dwVID, "Hero", 42));
        const SNetworkActorData* pkActor = Actor(dwVID);
        ASSERT_NE(pkActor, nullptr) << int(bType);
        EXPECT_EQ(pkActor->m_stName, "Hero");
        EXPECT_EQ(pkActor->m_dwLevel, 42u);
    }
}

TEST_F(ActorPacketsTest, InformationForAnotherVidIsLoggedAndASkippedRaceIsIgnored)
{
    testsupport::SyserrCapture kLog;
    Receive(AddPacket(1, 6, 2));
    Receive(AddPacket(2, 6, 2));
    // Vid 2 was the last to be added, so information for vid 1 no longer matches the waiting
    // actor. It creates neither of them, and the error names the vid and race.
    Receive(AdditionalInfoPacket(1, "First"));
    EXPECT_EQ(Actor(1), nullptr);
    EXPECT_EQ(Actor(2), nullptr);
    EXPECT_TRUE(kLog.Has("TPacketGCCharacterAdditionalInfo name=First vid=1 race=2 Error"));

    // The log already holds the mismatch error, so the skipped race is checked against this
    // snapshot rather than against an empty log.
    const std::string c_strBefore = kLog.Text();
    Receive(AddPacket(3, 1, 20038));
    Receive(AdditionalInfoPacket(3, "Skipped"));
    EXPECT_EQ(Actor(3), nullptr);
    EXPECT_EQ(kLog.Text(), c_strBefore);
}

TEST_F(ActorPacketsTest, MoveRotationIsInUnitsOfFiveDegrees)
{
    // The actor must exist before the move, which addresses it by vid.
    Receive(AddPacket(7, 0, 101));
    Bytes move(24, 0);
    move[0] = 3;
    // 72 * 5 = 360 degrees; the full turn is kept as 360 and not folded to 0.
    move[3] = 72;
    Put32(move, 4, 7);
    Put32(move, 8, 300);
    Put32(move, 12, 400);
    Put32(move, 20, 1000);
    Receive(move);
    ASSERT_NE(Actor(7), nullptr);
    EXPECT_FLOAT_EQ(Actor(7)->m_fRot, 360.0f);
    EXPECT_EQ(Actor(7)->m_lDstX, 300);
    EXPECT_EQ(Actor(7)->m_lDstY, 400);
}

TEST_F(ActorPacketsTest, SyncTakesWholeElementsAndSkipsTheRest)
{
    struct SCase
    {
        uint16_t wLength;
        int iSynced;
    };
    for (const SCase& c_rkCase : {SCase{27, 2}, SCase{3, 0}, SCase{10, 0}})
    {
        // Adding both actors again puts them back at x 100. Otherwise the 500 left by the 27-byte
        // case would count as synced in the cases that expect none.
        Receive(AddPacket(10, 0, 101));
        Receive(AddPacket(11, 0, 101));
        // Sent() accumulates over the cases, so each one compares with its own starting size; a
        // pong would make it grow.
        const size_t c_uSentBefore = stream->Sent().size();
        Receive(SyncPacket(c_rkCase.wLength));
        int iSynced = 0;
        for (DWORD dwVID : {10u, 11u})
            iSynced += Actor(dwVID) && Actor(dwVID)->m_lCurX == 500 ? 1 : 0;
        EXPECT_EQ(iSynced, c_rkCase.iSynced) << c_rkCase.wLength;
        // No skipped byte was read as a ping.
        EXPECT_EQ(stream->Sent().size(), c_uSentBefore) << c_rkCase.wLength;
    }
}

TEST_F(ActorPacketsTest, RemovalTakesThePrivateShopSignWithIt)
{
    Receive(AddPacket(7, 0, 101));
    Bytes remove(5, 0);
    remove[0] = 2;
    Put32(remove, 1, 7);
    Receive(remove);
    EXPECT_EQ(Actor(7), nullptr);
    // The window receives the vid of the removed actor, exactly once.
    EXPECT_EQ(CallsOf("BINARY_PrivateShop_Disappear"), "[('game', 'BINARY_PrivateShop_Disappear', 7)]");
}

TEST_F(ActorPacketsTest, TheMainActorShowsTheMapNameWhenCreatedAndOnEachTowerReAdd)
{
    struct SCase
    {
        const char* c_szMapName;
        const char* c_szCalls;
    };
    // Each case makes three adds: one while the main instance is missing, then two with it
    // present. The first map announces its name on all three, the second only on the first.
    const SCase c_akCases[] = {
        {"tesra2_map_deviltower1", "[('game', 'ShowMapName', 'tesra2_map_deviltower1', 100, 200), "
                                   "('game', 'ShowMapName', 'tesra2_map_deviltower1', 100, 200), "
                                   "('game', 'ShowMapName', 'tesra2_map_deviltower1', 100, 200)]"},
        {"tesra2_map_deviltower2", "[('game', 'ShowMapName', 'tesra2_map_deviltower2', 100, 200)]"},
    };
    CInstanceBase* pkMainInstance = CInstanceBase::New();
    kPlayer.dwMainVID = 5;
    for (const SCase& c_rkCase : c_akCases)
    {
        CNamedBackground kBackground(c_rkCase.c_szMapName);
        ClearCalls();
        // Actor 5 is not removed between the cases, so the null pointer is what stands for a main
        // character not yet created.
        kPlayer.pkMain = nullptr;
        Receive(AddPacket(5, 0, 101));
        kPlayer.pkMain = pkMainInstance;
        Receive(AddPacket(5, 0, 101));
        Receive(AddPacket(5, 0, 101));
        EXPECT_EQ(CallsOf("ShowMapName"), c_rkCase.c_szCalls) << c_rkCase.c_szMapName;
    }
    // The fake must let go of the instance before it is deleted, and the pool is destroyed only
    // once the instance has been returned to it.
    kPlayer.pkMain = nullptr;
    CInstanceBase::Delete(pkMainInstance);
    CInstanceBase::DestroyPool();
}

TEST_F(ActorPacketsTest, SkippedRaces)
{
    for (DWORD dwRace : {20025u, 20038u, 20039u})
        EXPECT_TRUE(CPythonNetworkStream::IsSkippedActorRace(dwRace));
    // The direct neighbours 20024, 20037 and 20040 show that single races are matched, not a range
    // around them.
    for (DWORD dwRace : {0u, 20024u, 20037u, 20040u})
        EXPECT_FALSE(CPythonNetworkStream::IsSkippedActorRace(dwRace));
}
} // namespace
