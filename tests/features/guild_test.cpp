// The player's guild, as the guild receiver writes it and module guild reads it.
#include "features/guild/GuildModule.h"
#include "features/guild/PythonGuild.h"
#include "foundation/guildmark/GuildMarkManager.h"
#include "foundation/locale/LocaleService.h"
#include "tests/features/FakePlayer.h"
#include "tests/foundation/PythonFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace
{
using SMember = CPythonGuild::SGuildMemberData;

// Fills a member as the tests need it. The job is fixed at 2, so a test that registers another job
// can see whether it was taken.
SMember Member(DWORD dwPID, const char* c_szName, BYTE byGrade, BYTE byLevel = 10, DWORD dwOffer = 0)
{
    SMember kMember;
    kMember.dwPID = dwPID;
    kMember.strName = c_szName;
    kMember.byGrade = byGrade;
    kMember.byJob = 2;
    kMember.byLevel = byLevel;
    kMember.dwOffer = dwOffer;
    return kMember;
}

// Writes the members in index order as "a:1 b:2", so one comparison checks both order and grades.
// An empty guild gives an empty string.
std::string Order(const CPythonGuild& c_rGuild)
{
    std::string order;
    for (DWORD i = 0; i < c_rGuild.GetMemberCount(); ++i)
    {
        const SMember* pData = nullptr;
        EXPECT_TRUE(c_rGuild.GetMemberDataByIndex(i, &pData));
        order += (order.empty() ? "" : " ") + pData->strName + ":" + std::to_string(pData->byGrade);
    }
    return order;
}

TEST(PythonGuild, MembersStaySortedByGradeAndKeepTheirFirstName)
{
    CPythonGuild guild;
    // Registered out of order on purpose: grades 3, 1 and 2 must come out as 1, 2 and 3.
    guild.RegisterMember(Member(30, "c", 3, 30, 300));
    guild.RegisterMember(Member(10, "a", 1, 10, 100));
    guild.RegisterMember(Member(20, "b", 2, 21, 200));
    EXPECT_EQ(Order(guild), "a:1 b:2 c:3");
    EXPECT_EQ(guild.GetGuildMemberLevelSummary(), 61);
    // 61 levels over 3 members, rounded down to 20.
    EXPECT_EQ(guild.GetGuildMemberLevelAverage(), 20);
    EXPECT_EQ(guild.GetGuildExperienceSummary(), 600);

    // Registered again: moves to its new grade, keeps its name and job, takes level, flag and offer.
    SMember kAgain = Member(10, "renamed", 4, 12, 150);
    // A job other than the first one, to show that registering again leaves the job alone.
    kAgain.byJob = 7;
    kAgain.byGeneralFlag = 1;
    guild.RegisterMember(kAgain);
    EXPECT_EQ(Order(guild), "b:2 c:3 a:4");
    const SMember* pData = nullptr;
    ASSERT_TRUE(guild.GetMemberDataByPID(10, &pData));
    EXPECT_EQ(pData->strName, "a");
    EXPECT_EQ(pData->byJob, 2);
    EXPECT_EQ(pData->byLevel, 12);
    EXPECT_EQ(pData->byGeneralFlag, 1);
    // The old offer of 100 is replaced by 150 and not added to: 300 + 150 + 200.
    EXPECT_EQ(guild.GetGuildExperienceSummary(), 650);
    // The refused name must not find the member either.
    EXPECT_FALSE(guild.GetMemberDataByName("renamed", &pData));

    // A grade change alone does not reorder; removal keeps the others' order.
    guild.ChangeMemberGrade(30, 1);
    // c now has grade 1 but stays behind b with grade 2. The order is put right at a later
    // registration, as the next test shows.
    EXPECT_EQ(Order(guild), "b:2 c:1 a:4");
    guild.RemoveMember(20);
    EXPECT_EQ(Order(guild), "c:1 a:4");
    // 30 for c and the renewed 12 for a; the level of b left with its member.
    EXPECT_EQ(guild.GetGuildMemberLevelSummary(), 42);
    // An unknown PID changes nothing.
    guild.RemoveMember(99);
    EXPECT_EQ(guild.GetMemberCount(), 2u);

    guild.RemoveMember(30);
    guild.RemoveMember(10);
    EXPECT_EQ(guild.GetMemberCount(), 0u);
    EXPECT_EQ(guild.GetGuildMemberLevelSummary(), 0);
    // With no members the average is 0 and does not divide by the count.
    EXPECT_EQ(guild.GetGuildMemberLevelAverage(), 0);
    EXPECT_EQ(guild.GetGuildExperienceSummary(), 0);
}

// Members join at the place of their grade; members of one grade may stand in any order.
TEST(PythonGuild, MembersJoinOneByOneAtTheirGradesPlace)
{
    CPythonGuild guild;
    // Compares each grade with the one before and allows equal ones. It returns nothing because
    // ASSERT_TRUE needs a void function.
    auto expectSorted = [&guild](const char* c_szWhen)
    {
        int iLastGrade = 0;
        for (DWORD i = 0; i < guild.GetMemberCount(); ++i)
        {
            const SMember* pData = nullptr;
            ASSERT_TRUE(guild.GetMemberDataByIndex(i, &pData));
            EXPECT_GE(int(pData->byGrade), iLastGrade) << c_szWhen << ", at " << i;
            iLastGrade = pData->byGrade;
        }
    };
    int iLevels = 0;
    for (DWORD i = 0; i < 60; ++i)
    {
        // The step of 7 shares no factor with 9, so every nine members take all the grades 1 to 9
        // in a mixed order: 1, 8, 6 and so on. This tries places at the front, middle and end.
        guild.RegisterMember(Member(100 + i, ("m" + std::to_string(i)).c_str(), BYTE(1 + (i * 7) % 9), BYTE(i % 50)));
        // The levels run from 0 to 49 and then from 0 to 9, in total 1225 + 45 = 1270.
        iLevels += int(i % 50);
        expectSorted("joining");
    }
    EXPECT_EQ(guild.GetMemberCount(), 60u);
    EXPECT_EQ(guild.GetGuildMemberLevelSummary(), iLevels);

    // Grades changed by registering again: up, down, to the ends; the others stay.
    for (const auto& [dwPID, byGrade] : {std::pair<DWORD, BYTE>{100, 9}, {159, 1}, {130, 5}, {131, 0}, {101, 200}})
    {
        // The PIDs lie within 100 to 159, so each call meets a member already there. Grades 0 and
        // 200 lie outside those used when joining and force a move to either end.
        SMember kAgain = Member(dwPID, "again", byGrade, 1);
        guild.RegisterMember(kAgain);
        expectSorted("registered again");
        const SMember* pData = nullptr;
        ASSERT_TRUE(guild.GetMemberDataByPID(dwPID, &pData));
        EXPECT_EQ(pData->byGrade, byGrade);
        // The name given on joining has to survive here as well.
        EXPECT_NE(pData->strName, "again");
    }
    EXPECT_EQ(guild.GetMemberCount(), 60u);

    // Grade changes that left the order alone are sorted out at the next registration.
    guild.ChangeMemberGrade(140, 0);
    guild.ChangeMemberGrade(141, 255);
    // Grade 3 belongs between the two misplaced members, so the newcomer finds its place only if
    // the whole list is sorted again.
    guild.RegisterMember(Member(500, "late", 3));
    expectSorted("after grade changes");
    const SMember* pFirst = nullptr;
    ASSERT_TRUE(guild.GetMemberDataByIndex(0, &pFirst));
    EXPECT_EQ(pFirst->byGrade, 0);

    // Destroy forgets the sums with the members.
    guild.Destroy();
    // The new member's own 7 and 9 must be the whole sum; anything left from the sixty members
    // before would show.
    guild.RegisterMember(Member(1, "a", 1, 7, 9));
    EXPECT_EQ(guild.GetGuildMemberLevelSummary(), 7);
    EXPECT_EQ(guild.GetGuildExperienceSummary(), 9);
}

// Each offer alone is already larger than an int can hold. Their sum cut to 32 bits would read as
// -2, so the result must stop at INT_MAX.
TEST(PythonGuild, OfferSumSaturatesInsteadOfWrapping)
{
    CPythonGuild guild;
    guild.RegisterMember(Member(1, "a", 1, 1, 0xFFFFFFFFu));
    guild.RegisterMember(Member(2, "b", 1, 1, 0xFFFFFFFFu));
    EXPECT_EQ(guild.GetGuildExperienceSummary(), INT_MAX);
}

TEST(PythonGuild, EnemySlotsGradesNamesAndDestroy)
{
    CPythonGuild guild;
    // Constructing the guild is enough to make it the instance that others find.
    EXPECT_EQ(IAbstractGuild::InstancePtr(), &guild);
    EXPECT_FALSE(guild.HasEnemyGuild());
    // The second 11 and the 0 take no slot. Six slots are then full with 11 to 16, so 17 finds no
    // room.
    for (DWORD dwID : {11u, 12u, 11u, 0u, 13u, 14u, 15u, 16u, 17u})
        guild.RegisterEnemyGuild(dwID);
    std::string slots;
    // The bound is inclusive to read one index past the last slot, which must answer 0.
    for (DWORD i = 0; i <= CPythonGuild::ENEMY_GUILD_SLOT_MAX_COUNT; ++i)
        slots += std::to_string(guild.GetEnemyGuildID(i)) + " ";
    EXPECT_EQ(slots, "11 12 13 14 15 16 0 ");
    guild.UnregisterEnemyGuild(12);
    // 17 goes into the first free slot, the one 12 left, and the others stay where they are.
    guild.RegisterEnemyGuild(17);
    EXPECT_EQ(guild.GetEnemyGuildID(1), 17u);
    EXPECT_TRUE(guild.HasEnemyGuild());

    guild.SetGradeData(1, {CPythonGuild::AUTH_NOTICE, "leader"});
    guild.ChangeGradeName(1, "chief");
    guild.ChangeGradeAuthority(1, CPythonGuild::AUTH_SKILL);
    // Grade 2 was never set. Renaming it must not create it, as the failed lookup below shows.
    guild.ChangeGradeName(2, "ghost");
    const CPythonGuild::SGuildGradeData* pGrade = nullptr;
    ASSERT_TRUE(guild.GetGradeDataPtr(1, &pGrade));
    EXPECT_EQ(pGrade->strName, "chief");
    EXPECT_EQ(pGrade->byAuthorityFlag, CPythonGuild::AUTH_SKILL);
    EXPECT_FALSE(guild.GetGradeDataPtr(2, &pGrade));
    // 257 cut to a byte would be 1, a grade that exists, so this fails only if the whole number is
    // checked.
    EXPECT_FALSE(guild.GetGradeDataPtr(257, &pGrade));

    guild.RegisterGuildName(5, "first");
    // The first name registered for a guild stays.
    guild.RegisterGuildName(5, "second");
    // A failed lookup must leave the caller's string as it was.
    std::string name = "kept";
    EXPECT_FALSE(guild.GetGuildName(6, &name));
    EXPECT_EQ(name, "kept");
    ASSERT_TRUE(guild.GetGuildName(5, &name));
    EXPECT_EQ(name, "first");

    // A comment with empty text is not kept, which is why only the one with ID 2 is found at the
    // end.
    guild.RegisterComment(1, "w", "");
    guild.RegisterComment(2, "w", "hello");
    guild.EnableGuild();
    // Gives the guild a value that Destroy has to clear, like the members, grades, names and
    // enemies above.
    guild.GetGuildInfo().dwGuildID = 9;
    guild.RegisterMember(Member(1, "a", 1));
    guild.Destroy();
    EXPECT_FALSE(guild.IsGuildEnable());
    EXPECT_EQ(guild.GetGuildInfo().dwGuildID, 0u);
    EXPECT_EQ(guild.GetMemberCount(), 0u);
    EXPECT_FALSE(guild.HasEnemyGuild());
    EXPECT_FALSE(guild.GetGradeDataPtr(1, &pGrade));
    EXPECT_FALSE(guild.GetGuildName(5, &name));
    // The board comments outlive the guild until the next clear.
    ASSERT_EQ(guild.GetGuildBoardCommentVector().size(), 1u);
    EXPECT_EQ(guild.GetGuildBoardCommentVector()[0].dwCommentID, 2u);
    guild.ClearComment();
    EXPECT_TRUE(guild.GetGuildBoardCommentVector().empty());
}

// The main player's name decides which member counts as the player. It is public so that a test
// can switch to another member halfway.
class NamedPlayer : public testsupport::CFakePlayer
{
public:
    const char* GetName() override { return strName.c_str(); }
    std::string strName = "me";
};

class GuildModuleTest : public testsupport::PythonTest
{
protected:
    void SetUp() override
    {
        // The module is registered once and shared by the tests after it, so it is added only when
        // absent.
        if (!python::IsModuleRegistered("guild"))
            initguild();
        PythonTest::SetUp();
        // The import comes after the base SetUp because it needs the launcher running.
        ASSERT_TRUE(launcher.RunLine("import guild"));
    }
    void TearDown() override
    {
        // The skill index map is cleared by Destroy, so it must not pass from one test to the
        // next. The call needs the interpreter, hence its place before the base TearDown.
        ASSERT_TRUE(launcher.RunLine("guild.Destroy()"));
        // Undoes the locale that the experience test forces.
        locale_service::Reset();
        PythonTest::TearDown();
    }

    // The module's functions take no guild argument: they find this object through its shared
    // instance, so a test can write here and read through Python.
    CPythonGuild guild;
    NamedPlayer player;
};

TEST_F(GuildModuleTest, RowsAndConstants)
{
    // Pins the number of functions the module offers. Adding or removing one means changing this
    // number.
    EXPECT_EQ(EvalLong("len([n for n, v in guild.__dict__.items() if callable(v)])"), 34);
    EXPECT_EQ(EvalText("repr(sorted((n, v) for n, v in guild.__dict__.items() if n.isupper()))"),
              "[('AUTH_ADD_MEMBER', 1), ('AUTH_NOTICE', 4), ('AUTH_REMOVE_MEMBER', 2), ('AUTH_SKILL', 8), "
              "('ENEMY_GUILD_SLOT_MAX_COUNT', 6)]");
}

TEST_F(GuildModuleTest, ExperienceNeededByEdition)
{
    CPythonGuild::SGuildInfo& rInfo = guild.GetGuildInfo();
    rInfo.dwCurrentExperience = 1000;
    rInfo.dwGuildLevel = 20;
    // At level 20 both numbers are 0, even though the guild holds 1000 experience.
    EXPECT_EQ(EvalText("repr(guild.GetGuildExperience())"), "(0, 0)");
    rInfo.dwGuildLevel = 5;
    ASSERT_TRUE(LocaleService_IsQUILLAR());
    // The second number is what is still missing: level 5 needs 235000 here, and 94000 under the
    // locale set below.
    EXPECT_EQ(EvalText("repr(guild.GetGuildExperience())"), "(1000, 234000)");
    ASSERT_TRUE(LocaleService_ForceSetLocale("germany", "locale/germany"));
    EXPECT_EQ(EvalText("repr(guild.GetGuildExperience())"), "(1000, 93000)");
    // More than the level needs: the rest goes negative, never wraps.
    rInfo.dwCurrentExperience = 100000;
    EXPECT_EQ(EvalText("repr(guild.GetGuildExperience())"), "(100000, -6000)");
}

TEST_F(GuildModuleTest, MarksByGuildAndPage)
{
    // No mark manager exists yet, so the answers are -1 and an empty name.
    EXPECT_EQ(EvalLong("guild.GuildIDToMarkID(7)"), -1);
    EXPECT_EQ(EvalText("guild.GetMarkImageFilenameByMarkID(1300)"), "");
    CGuildMarkManager marks;
    ASSERT_TRUE(marks.SetMarkPathPrefix("10"));
    ASSERT_TRUE(marks.AddMarkIDByGuildID(7, 1300));
    EXPECT_EQ(EvalLong("guild.GuildIDToMarkID(7)"), 1300);
    EXPECT_EQ(EvalLong("guild.GuildIDToMarkID(8)"), -1);
    // Mark 1300 is number 20 on page 1, since a page holds 1280 marks. The page number ends up in
    // the file name, 10_1.
    EXPECT_EQ(EvalLong("guild.GetMarkIndexByMarkID(1300)"), 20);
    EXPECT_EQ(EvalText("guild.GetMarkImageFilenameByMarkID(1300)"), "mark/10_1.tga");
    // 6400 would be the start of page 5, which is past the last page, so there is no file name.
    EXPECT_EQ(EvalText("guild.GetMarkImageFilenameByMarkID(6400)"), "");
    EXPECT_EQ(EvalText("guild.GetMarkImageFilenameByMarkID(-1)"), "");
}

TEST_F(GuildModuleTest, MainPlayerAuthorityNeedsEveryBit)
{
    guild.SetGradeData(1, {CPythonGuild::AUTH_NOTICE, "leader"});
    EXPECT_EQ(EvalLong("guild.MainPlayerHasAuthority(guild.AUTH_NOTICE)"), 0); // not a member yet
    // The module matches the player by name: this member is called "me", as the player is.
    guild.RegisterMember(Member(1, "me", 1));
    guild.RegisterMember(Member(2, "other", 2));
    EXPECT_TRUE(guild.IsMainPlayer(1));
    EXPECT_FALSE(guild.IsMainPlayer(2));
    EXPECT_EQ(EvalLong("guild.MainPlayerHasAuthority(guild.AUTH_NOTICE)"), 1);
    // The grade holds only one of the two bits asked for, and a partial match is not enough.
    EXPECT_EQ(EvalLong("guild.MainPlayerHasAuthority(guild.AUTH_NOTICE | guild.AUTH_SKILL)"), 0);
    guild.ChangeGradeAuthority(1, CPythonGuild::AUTH_NOTICE | CPythonGuild::AUTH_SKILL | CPythonGuild::AUTH_ADD_MEMBER);
    EXPECT_EQ(EvalLong("guild.MainPlayerHasAuthority(guild.AUTH_NOTICE | guild.AUTH_SKILL)"), 1);
    player.strName = "other"; // grade 2 is not registered
    // Asking for no bits at all still fails, because the member's grade has no data.
    EXPECT_EQ(EvalLong("guild.MainPlayerHasAuthority(0)"), 0);
}

TEST_F(GuildModuleTest, SkillIndexMap)
{
    CPythonGuild::SGuildSkillData& rSkill = guild.GetGuildSkillDataPtr();
    rSkill.bySkillLevel[3] = 7;
    rSkill.bySkillLevel[11] = 9;
    rSkill.bySkillPoint = 4;
    rSkill.wGuildPoint = 300;
    rSkill.wMaxGuildPoint = 900;
    ExpectNone({"guild.SetSkillIndex(1, 15)", "guild.SetSkillIndex(2, 3)", "guild.SetSkillIndex(2, 11)",
                "guild.SetSkillIndex(3, -1)"});
    // Slot 1 points to 15, which has no level entry, and slot 4 was never set: both give 0. Slot 2
    // gives 7, the level of skill 3, because the second setting to 11 is ignored.
    EXPECT_EQ(EvalText("repr([guild.GetSkillLevel(s) for s in (1, 2, 3, 4)])"), "[0, 7, 0, 0]");
    EXPECT_EQ(EvalLong("guild.GetSkillMaxLevelNew(2)"), 7);
    EXPECT_EQ(EvalText("repr([guild.GetSkillIndex(s) for s in (1, 2, 4)])"), "[15, 3, 0]");
    // This reader takes the skill number directly. 11 is the last valid one, and the numbers on
    // either side of the range give 0.
    EXPECT_EQ(EvalText("repr([guild.GetGuildSkillLevel(s) for s in (-1, 3, 11, 12)])"), "[0, 7, 9, 0]");
    EXPECT_EQ(EvalText("repr((guild.GetGuildSkillPoint(), guild.GetDragonPowerPoint()))"), "(4, (300, 900))");
    ExpectNone({"guild.Destroy()"});
    // The map is emptied together with the guild.
    EXPECT_EQ(EvalLong("guild.GetSkillIndex(2)"), 0);
    EXPECT_EQ(EvalText("repr(guild.GetDragonPowerPoint())"), "(0, 0)");
}

TEST_F(GuildModuleTest, ReadersAndTheirAnswersForAbsentEntries)
{
    CPythonGuild::SGuildInfo& rInfo = guild.GetGuildInfo();
    // Copies twelve letters without a terminator; the reader must give back exactly these twelve.
    std::memcpy(rInfo.szGuildName, "TwelveLetter", 12);
    rInfo.dwMasterPID = 2;
    rInfo.dwCurrentMemberCount = 2;
    rInfo.dwMaxMemberCount = 32;
    guild.RegisterMember(Member(1, "me", 1, 20, 5));
    SMember kMaster = Member(2, "boss", 2, 40, 6);
    kMaster.byGeneralFlag = 1;
    guild.RegisterMember(kMaster);
    guild.SetGradeData(1, {3, "chief"});
    guild.RegisterComment(8, "me", "hi");
    guild.RegisterGuildName(44, "foes");
    // Guild 44 has a registered name and 45 has none, so the enemy slots show both answers.
    guild.RegisterEnemyGuild(44);
    guild.RegisterEnemyGuild(45);

    // Each row is a Python expression and the repr it must give. Absent entries have fixed answers
    // instead of errors: a PID of -1, '?' for a grade, 'Noname' for a name. An unnamed enemy slot
    // is empty. The sums are 20 + 40 levels, 30 on average, and 5 + 6 offered.
    const std::pair<const char*, const char*> c_cases[] = {
        {"guild.GetGuildName()", "'TwelveLetter'"},
        {"guild.GetGuildName(44)", "'foes'"},
        {"guild.GetGuildName(45)", "'Noname'"},
        {"guild.GetGuildMasterName()", "'boss'"},
        {"[guild.GetEnemyGuildName(s) for s in (-1, 0, 1, 2, 6)]", "['', 'foes', '', '', '']"},
        {"guild.GetGuildMemberCount()", "(2, 32)"},
        {"guild.GetMemberData(1)", "(2, 'boss', 2, 2, 40, 6, 1)"},
        {"guild.GetMemberData(2)", "(-1, '', 0, 0, 0, 0, 0)"},
        {"guild.GetMemberData(-1)", "(-1, '', 0, 0, 0, 0, 0)"},
        {"[guild.MemberIndexToPID(p) for p in (0, 1, 2, -1)]", "[1, 2, -1, -1]"},
        {"[guild.IsMember(p) for p in (1, 2, -1)]", "[1, 0, 0]"},
        {"[guild.IsMemberByName(n) for n in ('boss', 'Boss')]", "[1, 0]"},
        {"guild.GetGradeData(1)", "('chief', 3)"},
        {"[guild.GetGradeData(g) for g in (2, 257, -1)]", "[('?', 0), ('?', 0), ('?', 0)]"},
        {"guild.GetGradeName(3)", "'?'"},
        {"guild.GetGuildBoardCommentData(0)", "(8, 'me', 'hi')"},
        {"[guild.GetGuildBoardCommentData(p) for p in (1, -1)]", "[(0, 'Noname', 'Noname'), (0, 'Noname', 'Noname')]"},
        {"(guild.GetGuildMemberLevelSummary(), guild.GetGuildMemberLevelAverage(), guild.GetGuildExperienceSummary())",
         "(60, 30, 11)"},
        {"guild.GetMemberData('x')", "None"},
    };
    for (const auto& [c_szCall, c_szExpected] : c_cases)
        EXPECT_EQ(EvalText(("repr(" + std::string(c_szCall) + ")").c_str()), c_szExpected) << c_szCall;

    // No member has PID 9, so the master's name falls back as well.
    rInfo.dwMasterPID = 9;
    EXPECT_EQ(EvalText("guild.GetGuildMasterName()"), "Noname");
}
} // namespace
