// The guild packets on the real guild and friend list: every sub-header framed by its length, the member list's
// remembered names, the own removal, counted records past the packet, wars, and the guild requests with the comment
// throttle and their net rows.
#include "characters/instance/InstanceBase.h"
#include "features/guild/PythonGuild.h"
#include "features/messenger/PythonMessenger.h"
#include "platform/Clock.h"
#include "protocol/module/NetModule.h"
#include "tests/features/FakePlayer.h"
#include "tests/protocol/ProtocolFixture.h"
#include "tests/support/WireBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
using testsupport::Bytes;
using testsupport::Cat;
using testsupport::Field;
using testsupport::LE16;
using testsupport::LE32;

// Feeds hand-built guild packets to a network stream in the game phase and checks what they leave
// in the guild, the friend list, the account slots, the recorded window calls and the log.
// GuildPacket and Member build the bytes, and the fixture's Receive moves the clock before passing
// them on. The opposite direction runs through SentBy, which returns the bytes that a request or a
// script line wrote. The tests share one clock, dwNow, which also drives the comment throttle, so
// a test that sets it decides what the stream sends.
constexpr uint8_t c_byGuildPing = 44;
constexpr uint8_t c_guild = 75;
constexpr const char* c_szMainName = "Hero";

// Frames a body as header, 16-bit length, sub-header and body. The length counts the whole packet,
// so a body of one PID gives 4 + 4 = 8.
Bytes GuildPacket(uint8_t bySubHeader, const Bytes& c_rBody)
{
    return Cat({{c_guild}, LE16(uint16_t(4 + c_rBody.size())), {bySubHeader}, c_rBody});
}

// One member record: PID, grade, general flag, job, level, offer, then the name when given.
Bytes Member(uint32_t dwPID, uint8_t byLevel, const char* c_szName)
{
    // A record takes 13 bytes without a name and 38 with one. The flag byte before the name tells
    // the reader which of the two it has, so a null name must leave out the field as well as clear
    // the flag.
    return Cat({LE32(dwPID),
                {2, 0, 1, byLevel},
                LE32(100),
                {uint8_t(c_szName ? 1 : 0)},
                c_szName ? Field(c_szName, 25) : Bytes{}});
}

class NamedPlayer : public testsupport::CFakePlayer
{
public:
    const char* GetName() override { return c_szMainName; }
};

// Makes the account refresh callable from a test. The cast in the removal test is valid because
// SetUp puts an object of this type into stream.
class GuildStream : public testsupport::TestStream
{
public:
    using CPythonNetworkStream::__RefreshAccountGuild;
};

class GameGuildTest : public testsupport::ProtocolTest
{
protected:
    void SetUp() override
    {
        // Has to come before the script line below that imports net.
        RegisterNetModule();
        // Every packet arrives a refresh interval after the last: its window refreshes run in its own frame.
        platform::SetTimeSource([this] { return dwNow; });
        ProtocolTest::SetUp();
        Exec("import net\n"
             "game = Recorder('game')\n");
        // Destroys the base fixture's stream before its replacement is built; a plain assignment
        // would have both alive for a moment.
        stream.reset();
        stream = std::make_unique<GuildStream>();
        stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, Object("game"));
        stream->SetGamePhase();
        stream->OnProcess(); // serves the game phase's first refresh
        // Drops the calls of that first refresh, so a test's record starts empty.
        ClearCalls();
    }
    void TearDown() override
    {
        // The time source captured this fixture, so it is replaced before the fixture goes away.
        platform::SetTimeSource({});
        // The war keys are reached through static functions and do not belong to the fixture: the
        // pair 3 and 4 of the war test would otherwise still be set when the next test starts.
        CInstanceBase::ClearPVPKeySystem();
        ProtocolTest::TearDown();
    }
    // Hides the base function of the same name, so a test that feeds a packet through here also
    // moves dwNow. Tests that need an exact time set dwNow themselves.
    void Receive(const Bytes& c_rPacket)
    {
        dwNow += CPythonNetworkStream::c_dwRefreshInterval;
        ProtocolTest::Receive(c_rPacket);
    }
    // Searches for a substring of the whole record: a bare function name matches whatever its
    // arguments are, while the full tuple text checks them too.
    bool Called(const std::string& c_rCall) { return Calls().find(c_rCall) != std::string::npos; }
    std::string MemberName(DWORD dwPID) const
    {
        const CPythonGuild::SGuildMemberData* pData = nullptr;
        return guild.GetMemberDataByPID(dwPID, &pData) ? pData->strName : "<none>";
    }
    Bytes SentByScript(const char* c_szCode)
    {
        return SentBy([&] { Exec(c_szCode); });
    }

    // Milliseconds read by the time source. Being a DWORD it wraps at 2^32, which the throttle
    // test makes use of.
    DWORD dwNow = 1000;
    NamedPlayer kPlayer;
    CPythonGuild guild;
    CPythonMessenger messenger;
};

TEST_F(GameGuildTest, EverySubHeaderIsTakenByItsLengthThenAPingGivesOnePong)
{
    // The body each sub-header reads at least; 4 and 21 are not handled. Bodies of ping bytes make every count and
    // name-follows flag 44, past what the packet holds.
    const std::vector<std::pair<uint8_t, size_t>> c_akBodies = {
        {0, 4},  {1, 4},   {2, 13}, {3, 1},   {4, 0},   {5, 4},   {6, 10}, {7, 2},  {8, 35},  {9, 1},  {10, 5},
        {11, 5}, {12, 17}, {13, 5}, {14, 16}, {15, 10}, {16, 16}, {17, 8}, {18, 8}, {19, 12}, {20, 4}, {21, 0},
    };
    for (const auto& [bySubHeader, uSize] : c_akBodies)
    {
        // Short (ignored whole), minimal, and with extra bytes.
        for (const size_t c_uBody : {uSize == 0 ? 0 : uSize - 1, uSize, uSize + 7})
        {
            // Sub-header 8 with its 35 bytes gives bodies of 34, 35 and 42, so packet lengths of
            // 38, 39 and 46. Where the minimum is 0 the first two runs are the same.
            SCOPED_TRACE(testing::Message() << "sub-header " << int(bySubHeader) << ", body " << c_uBody);
            // Each body byte is a ping header, so a reader that stopped before the framed length
            // would go on to dispatch the rest as pings.
            ExpectReadExactly(GuildPacket(bySubHeader, Bytes(c_uBody, c_byGuildPing)));
        }
    }
    // The request for a guild name.
    const size_t c_uPongsBefore = Pongs();
    // Two packets in one feed: 82 is a lone header byte and the ping follows it. If 82 took a body
    // byte, the ping would be swallowed and no pong counted.
    Receive({82, c_byGuildPing});
    EXPECT_EQ(Pongs() - c_uPongsBefore, 1u);
    EXPECT_TRUE(Called("('game', 'AskGuildName')")) << Calls();
}

TEST_F(GameGuildTest, MemberListKeepsTheKnownNameWhenNoneFollowsAndStopsAtTheLastWholeRecord)
{
    Receive(GuildPacket(2, Cat({Member(1, 10, c_szMainName), Member(5, 20, "Alice")})));
    // The guild keeps first names itself: the friend list shows which name the receiver took.
    messenger.RemoveAllGuildMember();
    ClearCalls();
    // PID 5 again without a name, PID 9 unknown without one, then a record cut short.
    Bytes cut = Member(7, 1, "Cut");
    // Leaves 37 of the record's 38 bytes, the number the error message below reports.
    cut.pop_back();
    // The records take 13, 13 and 37 bytes, so the reader has to choose its step from each
    // record's name flag and cannot divide the body by one size.
    Receive(GuildPacket(2, Cat({Member(5, 33, nullptr), Member(9, 1, nullptr), cut})));

    const CPythonGuild::SGuildMemberData* pData = nullptr;
    ASSERT_TRUE(guild.GetMemberDataByPID(5, &pData));
    EXPECT_EQ(pData->strName, "Alice");
    EXPECT_EQ(pData->byLevel, 33);
    // PID 9 is registered although no name is known for it, while the cut record of PID 7 leaves
    // no member behind.
    EXPECT_EQ(MemberName(9), "");
    EXPECT_EQ(MemberName(7), "<none>");
    // PIDs 1, 5 and 9: a second list updates and adds members, it does not replace those of the
    // first, for PID 1 came only there.
    EXPECT_EQ(guild.GetMemberCount(), 3u);
    EXPECT_EQ(CountErrors("sub-header 2 ends in 37 bytes"), 1);

    // Friends: the other members by name, never the player nor a nameless one.
    std::vector<std::string> names;
    for (const auto& [c_rName, byState] : messenger.GetGuildMemberStates())
        names.push_back(c_rName);
    // PID 1 carries the name that NamedPlayer returns, so it is the player and stays out.
    EXPECT_EQ(names, std::vector<std::string>{"Alice"});
    EXPECT_TRUE(Called("('game', 'RefreshTargetBoardByName', 'Alice')")) << Calls();

    // Logins reach the friend list by the known name; the player's own and unknown PIDs change nothing.
    Receive(GuildPacket(0, LE32(5)));
    // The state is 1 after a login, sub-header 0, and 0 after a logout, sub-header 1.
    EXPECT_EQ(messenger.GetGuildMemberStates().at("Alice"), 1);
    Receive(GuildPacket(1, LE32(5)));
    EXPECT_EQ(messenger.GetGuildMemberStates().at("Alice"), 0);
    Receive(GuildPacket(0, LE32(1)));
    Receive(GuildPacket(0, LE32(77)));
    // Neither PID 1, the player, nor PID 77, which no list named, has added an entry.
    EXPECT_EQ(messenger.GetGuildMemberStates().size(), 1u);

    for (const char* c_szRefresh :
         {"RefreshGuildInfoPage", "RefreshGuildMemberPage", "RefreshMessenger", "RefreshCharacter"})
        EXPECT_TRUE(Called(std::string("('game', '") + c_szRefresh + "')")) << c_szRefresh << Calls();
}

TEST_F(GameGuildTest, OwnRemovalDeletesTheGuildAndGivesTheSlotsGuildZero)
{
    SSimplePlayer kSlot;
    // Copies the four letters of c_szMainName; the count must change with that name.
    std::copy_n(c_szMainName, 4, kSlot.szName.begin());
    stream->SetSimplePlayer(2, kSlot);
    static_cast<GuildStream&>(*stream).__RefreshAccountGuild(7);
    // Slot 2 has to hold a guild other than 0 first, or the check for 0 at the end would prove
    // nothing.
    ASSERT_EQ(stream->GetAccountCharacterSlotDataInteger(2, CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_GUILD_ID), 7u);
    // Fields in order: 2 members of at most 10, guild 7, master PID 1, no experience, level 1, the
    // name, no money, no land.
    Receive(GuildPacket(8, Cat({LE16(2), LE16(10), LE32(7), LE32(1), LE32(0), {1}, Field("Guild", 13), LE32(0), {0}})));
    Receive(GuildPacket(2, Cat({Member(1, 10, c_szMainName), Member(2, 20, "Bob"), Member(3, 20, "Cid")})));
    ASSERT_TRUE(guild.IsGuildEnable());

    // Another member leaves: only that member goes.
    ClearCalls();
    // PID 2 is Bob, not the player, so the same sub-header that deletes the guild below must take
    // the path for a single member here.
    Receive(GuildPacket(5, LE32(2)));
    EXPECT_EQ(MemberName(2), "<none>");
    EXPECT_FALSE(messenger.GetGuildMemberStates().contains("Bob"));
    EXPECT_TRUE(messenger.GetGuildMemberStates().contains("Cid"));
    EXPECT_TRUE(guild.IsGuildEnable());
    EXPECT_FALSE(Called("DeleteGuild"));

    // PID 1 has the player's name from the list above, which turns this removal into the end of
    // the guild: members, friend list entries and guild ID all go.
    Receive(GuildPacket(5, LE32(1)));
    EXPECT_FALSE(guild.IsGuildEnable());
    EXPECT_EQ(guild.GetMemberCount(), 0u);
    EXPECT_TRUE(messenger.GetGuildMemberStates().empty());
    EXPECT_TRUE(Called("('game', 'DeleteGuild')")) << Calls();
    EXPECT_EQ(stream->GetGuildID(), 0u);
    // The slot held 7 before; the removal has to reach the account data as well as the guild
    // object.
    EXPECT_EQ(stream->GetAccountCharacterSlotDataInteger(2, CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_GUILD_ID), 0u);
    EXPECT_EQ(CountLog(" <Remove> 1"), 1);
}

TEST_F(GameGuildTest, CountedRecordsStopWhereThePacketEnds)
{
    // Three grades counted, two in the packet.
    Receive(GuildPacket(3, Cat({{3}, {1}, Field("Leader", 9), {15}, {2}, Field("EightChr", 9), {1}})));
    const CPythonGuild::SGuildGradeData* pGrade = nullptr;
    // A grade record takes 1 + 9 + 1 = 11 bytes. The body has 22 after its count byte, so two
    // records are read although the count says 3.
    ASSERT_TRUE(guild.GetGradeDataPtr(2, &pGrade));
    EXPECT_EQ(pGrade->strName, "EightChr");
    EXPECT_EQ(pGrade->byAuthorityFlag, 1);
    // The counted but absent third record must not leave an empty grade behind.
    EXPECT_FALSE(guild.GetGradeDataPtr(3, &pGrade));
    EXPECT_EQ(CountErrors("sub-header 3 counts 3 records, the packet holds 2"), 1);

    // The board is replaced; two comments counted, one whole in the packet.
    guild.RegisterComment(99, "old", "old");
    // One comment is 4 + 25 + 51 = 80 bytes, and its text fills the field with no terminator.
    const Bytes c_abComment = Cat({LE32(4), Field("Alice", 25), Field(std::string(51, 'x'), 51)});
    // After the count of 2 come 80 and then 79 bytes: the second comment is one byte short and is
    // dropped.
    Receive(GuildPacket(9, Cat({{2}, c_abComment, Bytes(c_abComment.begin(), c_abComment.end() - 1)})));
    // A size of 1 also shows that comment 99, registered by hand above, was cleared.
    ASSERT_EQ(guild.GetGuildBoardCommentVector().size(), 1u);
    EXPECT_EQ(guild.GetGuildBoardCommentVector()[0].dwCommentID, 4u);
    EXPECT_EQ(guild.GetGuildBoardCommentVector()[0].strComment, std::string(51, 'x'));
}

TEST_F(GameGuildTest, GradeMemberAndExperienceChangesReachTheGuild)
{
    // Sub-headers 6 and 7 below change a grade that exists, so grade 2 is set up first, with
    // values that differ from the later ones.
    Receive(GuildPacket(3, Cat({{1}, {2}, Field("Old", 9), {1}})));
    Receive(GuildPacket(2, Member(5, 20, "Alice")));
    ClearCalls();

    // A name filling its 9 bytes keeps them all.
    Receive(GuildPacket(6, Cat({{2}, Field("NineChars", 9)})));
    Receive(GuildPacket(7, {2, 12}));
    const CPythonGuild::SGuildGradeData* pGrade = nullptr;
    ASSERT_TRUE(guild.GetGradeDataPtr(2, &pGrade));
    EXPECT_EQ(pGrade->strName, "NineChars");
    EXPECT_EQ(pGrade->byAuthorityFlag, 12);
    // One call for the name and one for the authority; those of the two setup packets were cleared
    // above.
    EXPECT_EQ(Count(Calls(), "('game', 'RefreshGuildGrade')"), 2) << Calls();

    Receive(GuildPacket(11, Cat({LE32(5), {4}})));
    Receive(GuildPacket(13, Cat({LE32(5), {1}})));
    const CPythonGuild::SGuildMemberData* pData = nullptr;
    ASSERT_TRUE(guild.GetMemberDataByPID(5, &pData));
    EXPECT_EQ(pData->byGrade, 4);
    EXPECT_EQ(pData->byGeneralFlag, 1);

    // 70000 does not fit into 16 bits, so a reader that took only half of the experience field
    // would show 4464.
    Receive(GuildPacket(10, Cat({{6}, LE32(70000)})));
    EXPECT_EQ(guild.GetGuildInfo().dwGuildLevel, 6u);
    EXPECT_EQ(guild.GetGuildInfo().dwCurrentExperience, 70000u);
    EXPECT_EQ(CountLog(" <ChangeEXP> 6, 70000"), 1);
}

TEST_F(GameGuildTest, InformationSkillsMoneyAndInvitationReadTheirFields)
{
    // A name filling its 13 bytes keeps 12 characters.
    Receive(GuildPacket(
        8, Cat({LE16(3), LE16(32), LE32(700), LE32(11), LE32(5000), {4}, Field("ABCDEFGHIJKLM", 13), LE32(900), {1}})));
    // The numbers in the packet are all different, so two fields read in the wrong order would
    // show up below.
    const CPythonGuild::SGuildInfo& c_rkInfo = guild.GetGuildInfo();
    EXPECT_EQ(c_rkInfo.dwGuildID, 700u);
    EXPECT_STREQ(c_rkInfo.szGuildName, "ABCDEFGHIJKL");
    EXPECT_EQ(c_rkInfo.dwMasterPID, 11u);
    EXPECT_EQ(c_rkInfo.dwGuildLevel, 4u);
    EXPECT_EQ(c_rkInfo.dwCurrentExperience, 5000u);
    EXPECT_EQ(c_rkInfo.dwCurrentMemberCount, 3u);
    EXPECT_EQ(c_rkInfo.dwMaxMemberCount, 32u);
    EXPECT_EQ(c_rkInfo.dwGuildMoney, 900u);
    EXPECT_EQ(c_rkInfo.dwHasLand, 1u);

    // The packet carries the new total, not a difference: 900 becomes 1234, not 2134.
    Receive(GuildPacket(20, LE32(1234)));
    EXPECT_EQ(guild.GetGuildInfo().dwGuildMoney, 1234u);

    Receive(GuildPacket(12, Cat({{7}, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, LE16(300), LE16(400)})));
    const CPythonGuild::SGuildSkillData& c_rkSkill = guild.GetGuildSkillDataPtr();
    EXPECT_EQ(c_rkSkill.bySkillPoint, 7);
    // Index 11 is the last of the twelve level bytes, so the block is known to be read to its end
    // and the two points behind it start at the right place.
    EXPECT_EQ(c_rkSkill.bySkillLevel[11], 12);
    EXPECT_EQ(c_rkSkill.wGuildPoint, 300);
    EXPECT_EQ(c_rkSkill.wMaxGuildPoint, 400);
    EXPECT_EQ(CountLog(" <SkillInfo> 7 / 300, 400"), 1);

    // A 12-character guild name fills its field without a terminator.
    Receive(GuildPacket(14, Cat({LE32(55), Field("TwelveLetter", 12)})));
    EXPECT_TRUE(Called("('game', 'RecvGuildInviteQuestion', 55, 'TwelveLetter')")) << Calls();

    // The points are signed: -5 travels as 0xFFFFFFFB and must reach the script as -5, not as
    // 4294967291.
    Receive(GuildPacket(19, Cat({LE32(1), LE32(2), LE32(uint32_t(-5))})));
    EXPECT_TRUE(Called("('game', 'BINARY_GuildWar_OnRecvPoint', 1, 2, -5)")) << Calls();
}

TEST_F(GameGuildTest, WarStatesAndWarLists)
{
    struct SCase
    {
        uint8_t byState;
        const char* c_szCall; // null: nothing happens
        // Whether guild 20 is the enemy once this packet has been handled.
        bool isEnemy;
    };
    // The order matters, as each case starts from the state the one before left. State 2 comes
    // once before the start and once during the war, to show that it neither sets nor clears the
    // enemy.
    const SCase c_akCases[] = {
        {1, "('game', 'BINARY_GuildWar_OnSendDeclare', 20)", false},
        {3, "('game', 'BINARY_GuildWar_OnRecvDeclare', 20, 4)", false},
        {2, nullptr, false},
        {6, "('game', 'BINARY_GuildWar_OnStart', 10, 20)", true},
        {2, nullptr, true},
        {7, "('game', 'BINARY_GuildWar_OnEnd', 10, 20)", false},
    };
    for (const SCase& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(int(c_rkCase.byState));
        ClearCalls();
        Receive(GuildPacket(15, Cat({LE32(10), LE32(20), {4, c_rkCase.byState}})));
        // Compares the whole record, so an additional call fails the case too.
        if (c_rkCase.c_szCall)
            EXPECT_EQ(Calls(), std::string("[") + c_rkCase.c_szCall + "]");
        else
            EXPECT_EQ(Calls(), "[]");
        EXPECT_EQ(guild.GetEnemyGuildID(0), c_rkCase.isEnemy ? 20u : 0u);
    }

    // Pairs of whole records only; the end list removes its pairs.
    Receive(GuildPacket(17, Cat({LE32(1), LE32(2), LE32(3), LE32(4), {9, 9, 9}})));
    // The body holds 16 bytes for two pairs and 3 more that make no pair and are left out.
    EXPECT_TRUE(CInstanceBase::FindGVGKey(1, 2));
    EXPECT_TRUE(CInstanceBase::FindGVGKey(3, 4));
    EXPECT_EQ(CountLog(" >> GulidWarList [3 vs 4]"), 1);
    Receive(GuildPacket(18, Cat({LE32(1), LE32(2)})));
    EXPECT_FALSE(CInstanceBase::FindGVGKey(1, 2));
    EXPECT_TRUE(CInstanceBase::FindGVGKey(3, 4));

    // One record is 4 + 12 = 16 bytes. The ID 9 behind it has no name field, so it must not be
    // registered.
    Receive(GuildPacket(16, Cat({LE32(8), Field("Named", 12), LE32(9)})));
    std::string strName;
    EXPECT_TRUE(guild.GetGuildName(8, &strName));
    EXPECT_EQ(strName, "Named");
    EXPECT_FALSE(guild.GetGuildName(9, &strName));
}

TEST_F(GameGuildTest, EachRequestWritesItsRecord)
{
    struct SCase
    {
        const char* c_szName;
        std::function<bool(CPythonNetworkStream&)> fnSend;
        // The bytes on the wire, from header 80 or 81 to the last field. Numbers have their lowest
        // byte first: 0x01020304 is written as 4, 3, 2, 1.
        Bytes expected;
    };
    // The two name cases hand over one character more than fits: a field of 9 bytes keeps 8
    // characters and one of 13 keeps 12, so the last byte stays a terminator.
    const SCase c_akCases[] = {
        {"AddMember", [](auto& s) { return s.SendGuildAddMemberPacket(0x01020304); }, {80, 0, 4, 3, 2, 1}},
        {"RemoveMember", [](auto& s) { return s.SendGuildRemoveMemberPacket(9); }, Cat({{80, 1}, LE32(9)})},
        {"GradeName", [](auto& s) { return s.SendGuildChangeGradeNamePacket(3, "NineChars"); },
         Cat({{80, 2, 3}, Field("NineChar", 9)})},
        {"GradeAuthority", [](auto& s) { return s.SendGuildChangeGradeAuthorityPacket(3, 15); }, {80, 3, 3, 15}},
        {"Offer", [](auto& s) { return s.SendGuildOfferPacket(500); }, Cat({{80, 4}, LE32(500)})},
        {"PostComment", [](auto& s) { return s.SendGuildPostCommentPacket("hi"); }, {80, 5, 3, 'h', 'i', 0}},
        {"DeleteComment", [](auto& s) { return s.SendGuildDeleteCommentPacket(6); }, Cat({{80, 6}, LE32(6)})},
        {"MemberGrade", [](auto& s) { return s.SendGuildChangeMemberGradePacket(9, 2); }, Cat({{80, 8}, LE32(9), {2}})},
        {"UseSkill", [](auto& s) { return s.SendGuildUseSkillPacket(151, 77); }, Cat({{80, 9}, LE32(151), LE32(77)})},
        {"GeneralFlag", [](auto& s) { return s.SendGuildChangeMemberGeneralFlagPacket(9, 1); },
         Cat({{80, 10}, LE32(9), {1}})},
        {"InviteAnswer", [](auto& s) { return s.SendGuildInviteAnswerPacket(55, 1); }, Cat({{80, 11}, LE32(55), {1}})},
        {"ChargeGSP", [](auto& s) { return s.SendGuildChargeGSPPacket(10); }, Cat({{80, 12}, LE32(10)})},
        {"Deposit", [](auto& s) { return s.SendGuildDepositMoneyPacket(11); }, Cat({{80, 13}, LE32(11)})},
        {"Withdraw", [](auto& s) { return s.SendGuildWithdrawMoneyPacket(12); }, Cat({{80, 14}, LE32(12)})},
        {"AnswerMakeGuild", [](auto& s) { return s.SendAnswerMakeGuildPacket("ThirteenChars"); },
         Cat({{81}, Field("ThirteenChar", 13)})},
    };
    for (const SCase& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(c_rkCase.c_szName);
        bool isOK = false;
        // SentBy returns the bytes, so the result of the request itself comes out through isOK.
        EXPECT_EQ(SentBy([&] { isOK = c_rkCase.fnSend(*stream); }), c_rkCase.expected);
        EXPECT_TRUE(isOK);
    }
    EXPECT_EQ(CountLog(" SendGuildChangeGradeNamePacket 3, NineChar"), 1);

    // The length byte counts the terminator: 254 characters fit, 255 cannot be described.
    const std::string c_strLongest(254, 'a');
    Bytes sent = SentBy([&] { EXPECT_TRUE(stream->SendGuildPostCommentPacket(c_strLongest.c_str())); });
    // Header, sub-header and length byte, then 254 characters and the terminator.
    ASSERT_EQ(sent.size(), 3u + 255u);
    EXPECT_EQ(sent[2], 255);
    const std::string c_strTooLong(255, 'a');
    // With its terminator the text would need 256, more than the length byte can hold, so the
    // request returns false and writes nothing, not even its header.
    EXPECT_TRUE(SentBy([&] { EXPECT_FALSE(stream->SendGuildPostCommentPacket(c_strTooLong.c_str())); }).empty());
    EXPECT_EQ(CountErrors("comment too long: 255 characters"), 1);
}

TEST_F(GameGuildTest, CommentRefreshesLeaveAtMostOncePerSecond)
{
    size_t uSent = 0;
    // The first call sends though the clock is still below one interval.
    for (const DWORD dwTime : {100u, 500u, 1099u, 1200u})
    {
        // Sends at 100. At 500 and 1099 only 400 and 999 ms have passed; at 1200 it is 1100 ms, so
        // the second one leaves.
        dwNow = dwTime;
        // A throttled request still returns true; only the missing bytes show that it was held
        // back.
        const Bytes c_abSent = SentBy([&] { EXPECT_TRUE(stream->SendGuildRefreshCommentPacket(0)); });
        if (!c_abSent.empty())
        {
            EXPECT_EQ(c_abSent, (Bytes{80, 7}));
            ++uSent;
        }
    }
    EXPECT_EQ(uSent, 2u);

    // Across the clock's wrap the difference still counts.
    dwNow = 0xFFFFFF00u;
    // Sends, being far past the last one at 1200, and sets the start for the wrap. The argument is
    // not part of the two bytes written.
    EXPECT_EQ(SentBy([&] { stream->SendGuildRefreshCommentPacket(1); }).size(), 2u);
    dwNow = 0x100u;
    // 0x100 - 0xFFFFFF00 is 0x200 in 32 bits, so 512 ms have passed, which is too early.
    EXPECT_TRUE(SentBy([&] { stream->SendGuildRefreshCommentPacket(1); }).empty());
    dwNow = 0x400u;
    // 0x400 gives 0x500, or 1280 ms. This works as long as the difference is taken unsigned;
    // comparing the two times directly would see the clock go backwards.
    EXPECT_EQ(SentBy([&] { stream->SendGuildRefreshCommentPacket(1); }).size(), 2u);
}

TEST_F(GameGuildTest, NetRows)
{
    // The script names a member, the packet carries a PID: the row looks the name up in the guild,
    // so Bob has to be registered with PID 42 first.
    guild.RegisterMember({.dwPID = 42, .strName = "Bob"});
    EXPECT_EQ(SentByScript("net.SendGuildRemoveMemberPacket('Bob')"), Cat({{80, 1}, LE32(42)}));
    // An unknown name has no PID to send, so the row logs an error and writes nothing.
    EXPECT_TRUE(SentByScript("net.SendGuildRemoveMemberPacket('Nobody')").empty());
    EXPECT_EQ(CountErrors("netSendGuildRemoveMemberPacket(szKey=Nobody)"), 1);

    EXPECT_EQ(SentByScript("net.SendGuildChangeMemberGeneralPacket(42, 1)"), Cat({{80, 10}, LE32(42), {1}}));
    EXPECT_EQ(SentByScript("net.SendGuildRefreshCommentsPacket(0)"), (Bytes{80, 7}));
    EXPECT_EQ(SentByScript("net.SendGuildChangeGradeNamePacket(2, 'Chief')"), Cat({{80, 2, 2}, Field("Chief", 9)}));
    EXPECT_EQ(SentByScript("net.SendAnswerMakeGuildPacket('Wolves')"), Cat({{81}, Field("Wolves", 13)}));
    EXPECT_EQ(SentByScript("net.SendGuildUseSkillPacket(151, 7)"), Cat({{80, 9}, LE32(151), LE32(7)}));

    // Wrong arguments raise and send nothing.
    for (const char* c_szCall : {"net.SendGuildOfferPacket()", "net.SendGuildPostCommentPacket(5)",
                                 "net.SendGuildInviteAnswerPacket(1)", "net.SendGuildRemoveMemberPacket(3)"})
    {
        SCOPED_TRACE(c_szCall);
        // Covers missing arguments and wrong types, such as a number where the removal wants a
        // name. The outer check makes sure no part of a packet was written before the error.
        EXPECT_TRUE(SentBy([&] { EXPECT_NE(Error(c_szCall), "no error"); }).empty());
    }
}
} // namespace
