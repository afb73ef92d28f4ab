// The status receivers on the real local player: point changes for the main character and for others, the skill
// level tables and their two range slots, the skill group, affects and the numbered special effects.
#include "characters/AbstractCharacterManager.h"
#include "characters/instance/InstanceBase.h"
#include "characters/player/PythonPlayer.h"
#include "tests/characters/FakeCharacterLayers.h"
#include "tests/protocol/ProtocolFixture.h"
#include "tests/support/WireBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using testsupport::Bytes;
using testsupport::PutLE32;

constexpr uint8_t c_byStatusPing = 44;
constexpr DWORD c_dwStatusMainVID = 100;
constexpr DWORD c_dwOtherVID = 200;

using chartest::CFakeCharacterManager;

Bytes PointChange(DWORD dwVID, uint8_t byType, int32_t iAmount, int32_t iValue)
{
    Bytes packet(17, 0);
    packet[0] = 17;
    PutLE32(&packet, 4, dwVID);
    packet[8] = byType;
    PutLE32(&packet, 9, uint32_t(iAmount));
    PutLE32(&packet, 13, uint32_t(iValue));
    return packet;
}

class GameStatusTest : public testsupport::ProtocolTest
{
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        RecordGameWindow();
        m_player = std::make_unique<CPythonPlayer>();
        for (DWORD dwVID : {c_dwStatusMainVID, c_dwOtherVID})
        {
            CInstanceBase* pkInst = CInstanceBase::New();
            pkInst->SetVirtualID(dwVID);
            kChrMgr.instances[dwVID] = pkInst;
        }
        kChrMgr.pkMain = kChrMgr.instances[c_dwStatusMainVID];
        stream->SetGamePhase();
        ClearCalls();
    }
    void TearDown() override
    {
        kChrMgr.DeleteInstances();
        CInstanceBase::DestroyPool();
        m_player.reset();
        ProtocolTest::TearDown();
    }

    CFakeCharacterManager kChrMgr;
    std::unique_ptr<CPythonPlayer> m_player;
};

TEST_F(GameStatusTest, EachPacketIsTakenWholeThenAPingGivesOnePong)
{
    struct SCase
    {
        uint8_t header;
        size_t size;
    };
    // Bodies of ping bytes: a receiver that reads short or long leaves or eats pings.
    const SCase c_akCases[] = {{17, 17}, {72, 256}, {76, 1531}, {112, 2}, {126, 22}, {127, 6}, {114, 6}, {208, 133}};
    for (const SCase& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(int(c_rkCase.header));
        Bytes bytes(c_rkCase.size, c_byStatusPing);
        bytes[0] = c_rkCase.header;
        ExpectReadExactly(bytes);
    }
}

TEST_F(GameStatusTest, GoldPickedByTheMainCharacterSetsTheGoldAndTellsTheWindow)
{
    Receive(PointChange(c_dwStatusMainVID, 11, 500, 1500));
    EXPECT_EQ(m_player->GetStatus(11), 1500);
    EXPECT_NE(Calls().find("('game', 'OnPickMoney', 500)"), std::string::npos) << Calls();

    // Another character's change shows only its effect.
    ClearCalls();
    Receive(PointChange(c_dwOtherVID, 11, 500, 9000));
    EXPECT_EQ(m_player->GetStatus(11), 1500);
    EXPECT_EQ(Calls().find("OnPickMoney"), std::string::npos) << Calls();

    // A loss is stored but is no pick.
    ClearCalls();
    Receive(PointChange(c_dwStatusMainVID, 11, -200, 1300));
    EXPECT_EQ(m_player->GetStatus(11), 1300);
    EXPECT_EQ(Calls().find("OnPickMoney"), std::string::npos) << Calls();
}

TEST_F(GameStatusTest, MallPointZeroAlsoClearsItsExpiry)
{
    m_player->SetStatus(128, 1);
    m_player->SetStatus(129, 777);
    Receive(PointChange(c_dwStatusMainVID, 128, 0, 5));
    EXPECT_EQ(m_player->GetStatus(129), 777);
    Receive(PointChange(c_dwStatusMainVID, 128, 0, 0));
    EXPECT_EQ(m_player->GetStatus(128), 0);
    EXPECT_EQ(m_player->GetStatus(129), 0);
}

TEST_F(GameStatusTest, SkillLevelsFillTheTwoRangeSlotsWithTheLastLevelledSkill)
{
    Bytes packet(1531, 0);
    packet[0] = 76;
    for (const size_t c_uSkill : {size_t(113), size_t(118)})
    {
        packet[1 + 6 * c_uSkill] = 1;     // grade
        packet[1 + 6 * c_uSkill + 1] = 5; // level
    }
    m_player->SetSkill(7, 112);
    m_player->SetSkill(8, 119);
    Receive(packet);
    EXPECT_EQ(m_player->GetSkillIndex(7), 113u);
    EXPECT_EQ(m_player->GetSkillIndex(8), 118u);

    // No level in a range empties its slot.
    packet[1 + 6 * 118 + 1] = 0;
    Receive(packet);
    EXPECT_EQ(m_player->GetSkillIndex(7), 113u);
    EXPECT_EQ(m_player->GetSkillIndex(8), 0u);
}

TEST_F(GameStatusTest, SkillGroupChangesByPacketOrLocally)
{
    Receive({112, 2});
    EXPECT_EQ(stream->GetMainActorSkillGroup(), 2u);
    // The packet flags the character window for the next refresh step.
    EXPECT_NE(Calls().find("('game', 'RefreshCharacter')"), std::string::npos) << Calls();
    ClearCalls();
    stream->SetSkillGroupFake(1);
    EXPECT_EQ(stream->GetMainActorSkillGroup(), 1u);
    EXPECT_EQ(Calls(), "[('game', 'RefreshCharacter')]");
}

TEST_F(GameStatusTest, AffectsReachTheWindowAndTheMallAffectSetsItsExpiry)
{
    Bytes add(22, 0);
    add[0] = 126;
    PutLE32(&add, 1, 500);
    add[5] = 128;
    PutLE32(&add, 6, uint32_t(-3));
    PutLE32(&add, 14, 3600);
    Receive(add);
    // No application in the test: the global time stamp counts as 0.
    EXPECT_EQ(m_player->GetStatus(129), 3600);
    EXPECT_NE(Calls().find("('game', 'BINARY_NEW_AddAffect', 500, 128, -3, 3600)"), std::string::npos) << Calls();

    ClearCalls();
    Receive({127, 0xF4, 0x01, 0, 0, 128});
    EXPECT_EQ(Calls(), "[('game', 'BINARY_NEW_RemoveAffect', 500, 128)]");
}

TEST_F(GameStatusTest, UnknownSpecialEffectNumbersAreLoggedAndIgnored)
{
    for (const uint8_t c_byNumber : {uint8_t(0), uint8_t(30), uint8_t(255)})
    {
        SCOPED_TRACE(int(c_byNumber));
        Receive({114, c_byNumber, 100, 0, 0, 0});
        EXPECT_EQ(CountErrors(std::to_string(c_byNumber) + " is not a special effect number. TPacketGCSpecialEffect"),
                  1);
    }
    // Known numbers, on the main character, another one and nobody: shown or skipped, never an error.
    for (const uint8_t c_byVID : {uint8_t(100), uint8_t(200), uint8_t(50)})
        for (uint8_t byNumber = 1; byNumber <= 29; ++byNumber)
            Receive({114, byNumber, c_byVID, 0, 0, 0});
    EXPECT_EQ(CountErrors("TPacketGCSpecialEffect"), 3);
}
} // namespace

TEST_F(GameStatusTest, AllPointsReachTheLocalPlayer)
{
    Bytes packet(1 + 4 * 255, 0);
    packet[0] = 16;
    packet[1 + 4 * 11] = 0x2a; // gold 42
    packet[1 + 4 * 1] = 7;     // level 7
    Receive(packet);
    EXPECT_EQ(m_player->GetStatus(11), 42);
    EXPECT_EQ(m_player->GetStatus(1), 7);
}
