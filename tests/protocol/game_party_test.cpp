// The party packets on the real local player: invitations, member records and their links, the target board on a
// role change, the own unlink, and the requests with their script rows.
#include "tests/protocol/GamePacketFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using testsupport::Cat;
using testsupport::LE32;
using testsupport::PutLE32;

// Builders lay out incoming party packets byte by byte: the header at offset 0, the member id or
// VID in bytes 1 to 4, the rest after it. Tests feed them to Receive, then check the player's
// member records through Member and the script calls through Calls.
class GamePartyTest : public testsupport::GamePacketTest
{
protected:
    // Bytes the caller does not set stay zero. The size must be at least 5 to hold the header and
    // the four-byte id.
    static Bytes PidPacket(uint8_t header, uint32_t dwPID, size_t size)
    {
        Bytes packet(size, 0);
        packet[0] = header;
        PutLE32(&packet, 1, dwPID);
        return packet;
    }
    // The name field runs from offset 5 to 30, so a name may have at most 25 characters; a longer
    // one would be copied past the end of the packet.
    static Bytes Add(uint32_t dwPID, const std::string& c_rName)
    {
        Bytes packet = PidPacket(78, dwPID, 30);
        std::copy(c_rName.begin(), c_rName.end(), packet.begin() + 5);
        return packet;
    }
    static Bytes Link(uint8_t header, uint32_t dwPID, uint32_t dwVID)
    {
        Bytes packet = PidPacket(header, dwPID, 9);
        PutLE32(&packet, 5, dwVID);
        return packet;
    }
    // The last affect word goes in low byte first: 0x0102 is stored as 02 at offset 19 and 01 at
    // offset 20. Offsets 7 to 18 stay zero.
    static Bytes Update(uint32_t dwPID, uint8_t byState, uint8_t byHP, uint16_t wAffect6)
    {
        Bytes packet = PidPacket(79, dwPID, 21);
        packet[5] = byState;
        packet[6] = byHP;
        packet[19] = uint8_t(wAffect6);
        packet[20] = uint8_t(wAffect6 >> 8);
        return packet;
    }
    // Gives null when the player has no such member, so a test can check absence as well as
    // contents.
    CPythonPlayer::SPartyMemberInfo* Member(DWORD dwPID)
    {
        CPythonPlayer::SPartyMemberInfo* pkMember = nullptr;
        return player->GetPartyMemberPtr(dwPID, &pkMember) ? pkMember : nullptr;
    }
};

TEST_F(GamePartyTest, EachPacketIsReadExactlyThenAPingGivesOnePong)
{
    for (const auto& [c_byHeader, c_uSize] :
         std::vector<std::pair<uint8_t, size_t>>{{77, 5}, {78, 30}, {79, 21}, {80, 5}, {83, 2}, {91, 9}, {92, 9}})
    {
        SCOPED_TRACE(int(c_byHeader));
        // Filling the body with ping headers makes a short read visible: a leftover byte would be
        // taken for another ping.
        Bytes packet(c_uSize, c_ping);
        packet[0] = c_byHeader;
        ExpectReadExactly(packet);
    }
}

TEST_F(GamePartyTest, AnInvitationFromALeaderOutOfSightIsOnlyLogged)
{
    Receive(PidPacket(77, 999, 5));
    EXPECT_EQ(CountErrors(" CPythonNetworkStream::RecvPartyInvite - Failed to find leader instance [999]"), 1);
    EXPECT_EQ(Calls(), "[]");

    Receive(PidPacket(77, c_dwOtherVID, 5));
    EXPECT_EQ(Calls(), "[('game', 'RecvPartyInviteQuestion', 200, 'Other')]");
    EXPECT_EQ(CountLog(" >> RecvPartyInvite : 200, Other"), 1);
}

TEST_F(GamePartyTest, MemberRecordsFollowAddLinkUpdateAndRemove)
{
    Receive(Add(5, std::string(25, 'B')));
    // ASSERT ends the test here, because the checks below dereference the pointer.
    ASSERT_NE(Member(5), nullptr);
    // A name that fills its field ends there.
    EXPECT_EQ(Member(5)->strName, std::string(25, 'B'));
    // The link must come before the updates: it supplies the VID 200 that the target board refresh
    // is called with.
    Receive(Link(91, 5, c_dwOtherVID));
    EXPECT_EQ(Member(5)->dwVID, c_dwOtherVID);
    EXPECT_EQ(Calls(),
              "[('game', 'AddPartyMember', 5, '" + std::string(25, 'B') + "'), ('game', 'LinkPartyMember', 5, 200)]");

    // Only the HP changes: the window hears of it, the target board does not.
    ClearCalls();
    Receive(Update(5, 0, 40, 0x0102));
    EXPECT_EQ(Member(5)->byHPPercentage, 40);
    EXPECT_EQ(Member(5)->sAffects[6], 0x0102);
    EXPECT_EQ(Calls(), "[('game', 'UpdatePartyMemberInfo', 5)]");
    // A role change does refresh it.
    ClearCalls();
    // HP stays at 40 while the state goes from 0 to 1, so the extra call comes from the state.
    Receive(Update(5, 1, 40, 0));
    EXPECT_EQ(Member(5)->byState, 1);
    EXPECT_EQ(Calls(), "[('game', 'UpdatePartyMemberInfo', 5), ('game', 'RefreshTargetBoardByVID', 200)]");

    // An update for no member changes nothing and calls nothing.
    ClearCalls();
    Receive(Update(6, 1, 10, 0));
    EXPECT_EQ(Member(6), nullptr);
    EXPECT_EQ(Calls(), "[]");

    // Removal is the window's to carry out.
    Receive(PidPacket(80, 5, 5));
    // The packet only raises the script call; the record is still in the player afterwards.
    EXPECT_NE(Member(5), nullptr);
    Receive({83, 2});
    EXPECT_EQ(Calls(), "[('game', 'RemovePartyMember', 5), ('game', 'ChangePartyParameter', 2)]");
}

TEST_F(GamePartyTest, UnlinkingTheOwnVIDUnlinksEveryMember)
{
    player->AppendPartyMember(1, "Self");
    player->AppendPartyMember(5, "Buddy");
    player->LinkPartyMember(1, c_dwMainVID);
    player->LinkPartyMember(5, c_dwOtherVID);
    // The other member goes first, giving a call for that id alone. The player's own VID then
    // yields one call for the whole party instead of one for id 1.
    Receive(Link(92, 5, c_dwOtherVID));
    Receive(Link(92, 1, c_dwMainVID));
    EXPECT_EQ(Member(5)->dwVID, 0u);
    EXPECT_EQ(Member(1)->dwVID, 0u);
    EXPECT_EQ(Calls(), "[('game', 'UnlinkPartyMember', 5), ('game', 'UnlinkAllPartyMember')]");
}

TEST_F(GamePartyTest, RequestsFromTheScriptRowsLeaveEvenWhileTheMainCharacterCannotAct)
{
    kChrMgr.pkMain = nullptr;
    // Numbers leave low byte first, so 0x01020304 is sent as 04 03 02 01. Outgoing headers are
    // numbered apart from incoming ones: 78 here carries the party parameter, while a received 78
    // adds a member.
    const std::vector<std::pair<const char*, Bytes>> c_akCases = {
        {"net.SendPartyInvitePacket(0x01020304)", Cat({{72}, LE32(0x01020304)})},
        {"net.SendPartyInviteAnswerPacket(7, 1)", Cat({{73}, LE32(7), {1}})},
        {"net.SendPartyRemovePacket(5)", Cat({{74}, LE32(5)})},
        {"net.SendPartySetStatePacket(5, 1, 1)", Cat({{75}, LE32(5), {1, 1}})},
        {"net.SendPartyUseSkillPacket(3, 200)", Cat({{76, 3}, LE32(200)})},
        {"net.SendPartyParameterPacket(2)", {78, 2}},
    };
    for (const auto& [c_szCall, c_rExpected] : c_akCases)
    {
        SCOPED_TRACE(c_szCall);
        // Before C++20 a lambda cannot capture a structured binding, so the call text is copied to
        // a plain variable.
        const char* c_szCode = c_szCall;
        EXPECT_EQ(SentBy([&] { Exec(c_szCode); }), c_rExpected);
    }
    EXPECT_EQ(CountLog(" << SendPartySetStatePacket : 5, 1, 1"), 1);
    EXPECT_EQ(CountLog(" << SendPartyUseSkillPacket : 3, 200"), 1);

    std::string error;
    // With the third argument missing, the script call must fail before anything is sent.
    EXPECT_TRUE(SentBy([&] { error = Error("net.SendPartySetStatePacket(5, 1)"); }).empty());
    EXPECT_NE(error, "no error");
}

TEST_F(GamePartyTest, LeavingSendsTheOwnMemberIdOnlyWhenThereIsOne)
{
    EXPECT_TRUE(SentBy([&] { Exec("net.SendPartyExitPacket()"); }).empty());

    // Members out of sight carry VID 0: without a main character none of them is taken for the player.
    player->AppendPartyMember(5, "Buddy");
    // Index 0 equals the VID of the unlinked Buddy, so a bare comparison of VIDs would pick member
    // 5 and send its id.
    player->SetMainCharacterIndex(0);
    EXPECT_TRUE(SentBy([&] { Exec("net.SendPartyExitPacket()"); }).empty());

    player->SetMainCharacterIndex(c_dwMainVID);
    player->AppendPartyMember(9, "Main");
    player->LinkPartyMember(9, c_dwMainVID);
    // Leaving uses the same header 74 as removing a member, with the player's own member id 9
    // rather than the VID.
    EXPECT_EQ(SentBy([&] { Exec("net.SendPartyExitPacket()"); }), Cat({{74}, LE32(9)}));
}
} // namespace
