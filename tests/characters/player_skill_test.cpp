// The local player's skill use: the checks and their refusals in order, the SP test, toggles, cool time and
// casting speed, targeting, range and reservation, the extra targets of area skills, guild and special skills, and
// the slot marks that follow the affects.
#include "tests/characters/PlayerInputFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using playertest::PlayerInputFixture;

// The expected texts tell the two apart: packets carry the skill, as in "UseSkill 40 0", while the
// window's events carry the slot, as in "RunUseSkillEvent(5, 10.0)".
constexpr DWORD c_dwSlot = 5;
constexpr DWORD c_dwSkill = 40;

// Puts skill 40 at level 1 into slot 5 and gives the player 100 HP and 100 SP, so a test changes
// just the one condition it is about. Packets() and Calls() hand over what has gathered and start
// again empty; a bare call to either drops earlier traffic before the part that matters.
class PlayerSkillTest : public PlayerInputFixture
{
public:
    void SetUp() override
    {
        PlayerInputFixture::SetUp();
        m_player->SetPoint(CPythonPlayer::POINT_SP, 100);
        m_player->SetPoint(CPythonPlayer::POINT_HP, 100);
        // At casting speed 100 the cool time stays at its unscaled 10 seconds, the figure the
        // other tests step past.
        m_player->SetPoint(CPythonPlayer::POINT_CASTING_SPEED, 100);
        m_player->MapSkill(c_dwSlot, c_dwSkill, 1);
    }

    // A self-standing skill without a motion: usable anywhere, no target.
    SPlayerSkillProperties& Plain(DWORD dwSkill = c_dwSkill)
    {
        // The reference points into the table, so flags set through it count for the next click.
        // It must be taken again after skills.clear().
        SPlayerSkillProperties& rkProps = m_skillTable.skills[dwSkill].kProperties;
        // Wipes the flags an earlier call left. The SP cost and the target count lie outside
        // kProperties and survive.
        rkProps = {};
        rkProps.byType = 1;
        rkProps.canUse = true;
        // Without a motion no CharacterState packet comes before UseSkill, unlike the guild skill
        // further down.
        rkProps.dwNoMotion = 1;
        return rkProps;
    }
    // An attack skill on the target, reaching the table's range.
    SPlayerSkillProperties& Targeted(DWORD dwRange)
    {
        SPlayerSkillProperties& rkProps = Plain();
        rkProps.isAttack = true;
        rkProps.needTarget = true;
        rkProps.dwTargetRange = dwRange;
        return rkProps;
    }
};

TEST_F(PlayerSkillTest, AnActiveToggleIsSwitchedOffWithVIDZeroAndNothingElse)
{
    SPlayerSkillProperties& rkProps = Plain();
    rkProps.isToggle = true;
    rkProps.isStanding = true;
    m_player->Skill(c_dwSlot).bActive = 1;

    // False although a packet goes out: switching a toggle off does not count as using it.
    EXPECT_FALSE(m_player->ClickSkillSlot(c_dwSlot));
    EXPECT_EQ(Packets(), "UseSkill 40 0");
    EXPECT_EQ(Calls(), "");
    EXPECT_FALSE(m_player->IsSkillCoolTime(c_dwSlot)) << "no cool time";

    // Off, the same click uses it: the packet, then the cool time starts.
    m_player->Skill(c_dwSlot).bActive = 0;
    EXPECT_TRUE(m_player->ClickSkillSlot(c_dwSlot));
    EXPECT_EQ(Packets(), "UseSkill 40 0");
    EXPECT_EQ(Calls(), "RunUseSkillEvent(5, 10.0)");
    EXPECT_TRUE(m_player->IsSkillCoolTime(c_dwSlot));
}

TEST_F(PlayerSkillTest, CastingSpeedScalesTheCoolTime)
{
    Plain();
    struct SCase
    {
        // Up to speed 100 the expected times fit 10 * (200 - speed) / 100: speed 50 gives 15 and
        // speed 0 gives 20. Above it they fit 10 * 100 / speed: 200 gives 5. The hugely negative
        // speed follows the first rule, 200 + 2000000000 = 2000000200 hundredths of 10 seconds.
        long lCastingSpeed;
        float fCoolTime;
    } cases[] = {{100, 10.0f}, {50, 15.0f}, {200, 5.0f}, {0, 20.0f}, {-2000000000, 2000000200.0f * 0.1f}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.lCastingSpeed);
        m_player->SetPoint(CPythonPlayer::POINT_CASTING_SPEED, c.lCastingSpeed);
        // Ends the previous case's cool time, which would refuse the click, and makes sure the
        // value read afterwards was set by this one.
        m_player->Skill(c_dwSlot).fCoolTime = 0.0f;
        ASSERT_TRUE(m_player->ClickSkillSlot(c_dwSlot));
        EXPECT_FLOAT_EQ(m_player->Skill(c_dwSlot).fCoolTime, c.fCoolTime);
    }
}

TEST_F(PlayerSkillTest, CoolTimeRefusesUntilOverOrSwitchedOff)
{
    Plain();
    ASSERT_TRUE(m_player->ClickSkillSlot(c_dwSlot));
    Calls();
    // Nine of the ten seconds have passed, so the second click is still refused.
    Step(9000);
    EXPECT_FALSE(m_player->ClickSkillSlot(c_dwSlot));
    EXPECT_EQ(Calls(), "OnCannotUseSkill(1, 'WAIT_COOLTIME')");
    m_player->ToggleCoolTime();
    EXPECT_FALSE(m_player->IsSkillCoolTime(c_dwSlot));
    EXPECT_TRUE(m_player->ClickSkillSlot(c_dwSlot));
    m_player->ToggleCoolTime();
    // Ten seconds after the use made while the check was switched off; the boundary itself already
    // counts as over.
    Step(10000);
    EXPECT_FALSE(m_player->IsSkillCoolTime(c_dwSlot));
}

TEST_F(PlayerSkillTest, UsabilityChecksRefuseWithTheirReasons)
{
    struct SCase
    {
        const char* c_szReason;
        // A plain function pointer, so the lambdas capture nothing and are handed the test and the
        // properties to change.
        void (*fnSetUp)(PlayerSkillTest&, SPlayerSkillProperties&);
    } cases[] = {
        {"HAVE_TO_RIDE", [](PlayerSkillTest&, SPlayerSkillProperties& p) { p.isHorse = true; }},
        {"NEED_EMPTY_BOTTLE", [](PlayerSkillTest&, SPlayerSkillProperties& p) { p.needEmptyBottle = true; }},
        {"NEED_POISON_BOTTLE", [](PlayerSkillTest&, SPlayerSkillProperties& p) { p.needPoisonBottle = true; }},
        {"NOT_YET_LEARN", [](PlayerSkillTest& t, SPlayerSkillProperties&) { t.m_player->Skill(c_dwSlot).iLevel = 0; }},
        {"NOT_ENOUGH_HP",
         [](PlayerSkillTest& t, SPlayerSkillProperties& p)
         {
             p.useHP = true;
             // One more than the 100 HP the player has; with useHP set the cost is held against HP
             // and the refusal names HP.
             t.m_skillTable.skills[c_dwSkill].iNeedSP = 101;
         }},
        {"NOT_ENOUGH_SP",
         [](PlayerSkillTest& t, SPlayerSkillProperties&) { t.m_skillTable.skills[c_dwSkill].iNeedSP = 101; }},
        {"NOT_ENOUGH_SP",
         [](PlayerSkillTest& t, SPlayerSkillProperties& p)
         {
             p.canUseIfNotEnough = true; // short only at 0 SP
             t.m_player->SetPoint(CPythonPlayer::POINT_SP, 0);
         }},
        {"",
         [](PlayerSkillTest& t, SPlayerSkillProperties& p)
         {
             p.canUseIfNotEnough = true;
             // Five times the SP at hand, yet usable: with canUseIfNotEnough some SP left is
             // enough.
             t.m_skillTable.skills[c_dwSkill].iNeedSP = 500;
         }},
        {"", [](PlayerSkillTest& t, SPlayerSkillProperties&) { t.m_skillTable.skills[c_dwSkill].iNeedSP = -1; }},
        {"",
         [](PlayerSkillTest& t, SPlayerSkillProperties& p)
         {
             p.needEmptyBottle = true;
             t.m_player->SetInventoryItem(3, 27995);
         }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.c_szReason);
        // Every row starts from the same usable skill. Clearing the table drops the SP cost a row
        // set, which Plain() would keep; the lines below restore the level, the SP and the empty
        // cell 3 that other rows change.
        m_skillTable.skills.clear();
        m_player->MapSkill(c_dwSlot, c_dwSkill, 1);
        m_player->SetPoint(CPythonPlayer::POINT_SP, 100);
        m_player->SetInventoryItem(3, 0);
        SPlayerSkillProperties& rkProps = Plain();
        // Has to follow Plain(), which would wipe the flags the row sets.
        c.fnSetUp(*this, rkProps);
        // Outlasts the 10 seconds a successful row before this one started, so WAIT_COOLTIME
        // cannot hide the reason under test.
        Step(20000);
        const bool isUsed = m_player->ClickSkillSlot(c_dwSlot);
        // Kept in a variable because reading empties the list, and both branches need the text.
        const std::string strCalls = Calls();
        if (*c.c_szReason)
        {
            EXPECT_FALSE(isUsed);
            EXPECT_EQ(strCalls, std::string("OnCannotUseSkill(1, '") + c.c_szReason + "')");
            EXPECT_EQ(Packets(), "");
        }
        else
        {
            EXPECT_TRUE(isUsed) << strCalls;
            EXPECT_EQ(Packets(), "UseSkill 40 0");
        }
    }

    // Without the level limit a skill not yet learnt is used.
    m_player->ToggleLevelLimit();
    m_skillTable.skills.clear();
    Plain();
    // Level 0 was refused as NOT_YET_LEARN in the table above.
    m_player->MapSkill(c_dwSlot, c_dwSkill, 0);
    Step(20000);
    EXPECT_TRUE(m_player->ClickSkillSlot(c_dwSlot));
}

TEST_F(PlayerSkillTest, BrokenSPFormulaAsksForAReinstall)
{
    Plain();
    // For a skill that is no toggle a cost of 0 is taken as broken data: the chat gets the notice
    // and the click is refused as too little SP. A cost of -1, in the table above, passes.
    m_skillTable.skills[c_dwSkill].iNeedSP = 0;
    EXPECT_FALSE(m_player->ClickSkillSlot(c_dwSlot));
    ASSERT_EQ(m_chat.lines.size(), 1u);
    EXPECT_EQ(m_chat.lines[0], "1 !!! Find strange game data. Please reinstall tesra2.");
    EXPECT_EQ(Calls(), "OnCannotUseSkill(1, 'NOT_ENOUGH_SP')");

    // A toggle may cost nothing; skill 131 is never short.
    m_chat.lines.clear();
    // Plain() leaves the cost at 0, so the toggle really is tried with a free skill.
    Plain().isToggle = true;
    EXPECT_TRUE(m_player->ClickSkillSlot(c_dwSlot));
    // A slot of its own, so the cool time just started on slot 5 does not matter.
    m_player->MapSkill(6, CPythonPlayer::SKILL_INDEX_SUMMON, 1);
    Plain(CPythonPlayer::SKILL_INDEX_SUMMON);
    m_skillTable.skills[CPythonPlayer::SKILL_INDEX_SUMMON].iNeedSP = 0;
    EXPECT_TRUE(m_player->ClickSkillSlot(6));
    EXPECT_TRUE(m_chat.lines.empty());
}

TEST_F(PlayerSkillTest, JustOutOfRangeReservesWithoutSendingSaveForCharges)
{
    Targeted(500);
    // The reserved range is 10 short of the table's, 500 - 10 = 490. A monster 500 away is
    // therefore still out of reach for the retry and one at 480 is within it.
    Monster(20, c_lX + 500, c_lY);
    m_player->SetTarget(20, TRUE);
    // Drops what choosing the target sent.
    Packets();

    // False means not used yet; the wish is kept as the pending action with its target and range.
    EXPECT_FALSE(m_player->ClickSkillSlot(c_dwSlot));
    EXPECT_EQ(Packets(), "");
    EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_USE_SKILL));
    EXPECT_EQ(m_player->ReservedVID(), 20u);
    EXPECT_EQ(m_player->ReservedRange(), 490u);

    // The input step walks on; once within the range it uses the skill and the action ends.
    m_player->__ProcessInput();
    EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_USE_SKILL));
    Monster(20, c_lX + 480, c_lY);
    m_player->__ProcessInput();
    EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_NONE));
    EXPECT_EQ(m_sender.Count("UseSkill"), 1u);
    Packets();

    // A charge goes at once, and is still reserved; the retry does not send it twice.
    Step(20000);
    Targeted(500).isCharge = true;
    Monster(20, c_lX + 500, c_lY);
    // Still false, though the packet has gone: for a charge the result does not tell whether
    // something was sent.
    EXPECT_FALSE(m_player->ClickSkillSlot(c_dwSlot));
    EXPECT_EQ(Packets(), "UseSkill 40 0");
    EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_USE_SKILL));
    m_player->__ProcessInput();
    // The packets were emptied above, so this counts the retry alone.
    EXPECT_EQ(m_sender.Count("UseSkill"), 0u);
}

TEST_F(PlayerSkillTest, AFanOfThreeSendsTheEnemyInItAndOneRandomPoint)
{
    Targeted(1000).fanRange = true;
    // The target itself is one of the three, which leaves two extras: monster 21, standing in line
    // behind it, and a random point to fill the last place.
    m_skillTable.skills[c_dwSkill].dwTargetCount = 3;
    Monster(20, c_lX, c_lY + 300);
    Monster(21, c_lX, c_lY + 600);
    m_player->SetTarget(20, TRUE);
    Packets();

    ASSERT_TRUE(m_player->ClickSkillSlot(c_dwSlot));
    // Read from the sender directly, as the float arguments are checked too. The extra targets
    // have to go out before the use they belong to.
    ASSERT_EQ(m_sender.calls.size(), 3u) << Packets();
    EXPECT_EQ(m_sender.calls[0].strName, "SkillFlyTargeting");
    EXPECT_EQ(m_sender.calls[0].alArgs[0], 21);
    EXPECT_EQ(m_sender.calls[1].strName, "SkillFlyTargeting");
    // VID 0 marks a bare point instead of a character.
    EXPECT_EQ(m_sender.calls[1].alArgs[0], 0);
    // The random point flies 8000 units past the target, y negated for the packet.
    const std::vector<float>& c_rafPoint = m_sender.calls[1].afArgs;
    EXPECT_NEAR(std::hypot(c_rafPoint[0] - float(c_lX), -c_rafPoint[1] - float(c_lY)), 8000.0f, 1.0f);
    // 8000 * cos(10 degrees) is about 7878, so 7800 leaves a little slack.
    EXPECT_GT(-c_rafPoint[1], float(c_lY) + 7800.0f) << "beyond the target, within 10 degrees";
    EXPECT_EQ(m_sender.calls[2].strName, "UseSkill");
    EXPECT_EQ(m_sender.calls[2].alArgs[1], 20);
}

TEST_F(PlayerSkillTest, TargetingRefusesAndRedirects)
{
    // No target at all.
    Targeted(500);
    EXPECT_FALSE(m_player->ClickSkillSlot(c_dwSlot));
    EXPECT_EQ(Calls(), "OnCannotUseSkill(1, 'NEED_TARGET')");
    // The same missing target, but a skill for corpses gives its own reason.
    Targeted(500).needCorpse = true;
    EXPECT_FALSE(m_player->ClickSkillSlot(c_dwSlot));
    EXPECT_EQ(Calls(), "OnCannotUseSkill(1, 'ONLY_FOR_CORPSE')");

    // An alliance skill usable on oneself, aimed at an enemy, goes to the player with the alert note.
    SPlayerSkillProperties& rkAlly = Targeted(500);
    rkAlly.isAttack = false;
    rkAlly.onlyForAlliance = true;
    rkAlly.canUseForMe = true;
    Monster(20, c_lX + 100, c_lY);
    m_player->SetTarget(20, TRUE);
    Packets();
    EXPECT_TRUE(m_player->ClickSkillSlot(c_dwSlot));
    // VID 1 in place of the chosen 20: the use was turned to the player.
    EXPECT_EQ(Packets(), "UseSkill 40 1");
    EXPECT_TRUE(m_log->LogText().find(" [ALERT]") != std::string::npos);
    Calls();

    // Not usable on oneself: refused.
    Step(20000);
    rkAlly.canUseForMe = false;
    EXPECT_FALSE(m_player->ClickSkillSlot(c_dwSlot));
    EXPECT_EQ(Calls(), "OnCannotUseSkill(1, 'ONLY_FOR_ALLIANCE')");
}

TEST_F(PlayerSkillTest, PrivateShopSwallowsTheUse)
{
    Plain();
    m_player->SetShopOpen(true);
    // True with nothing sent and no cool time: the click counts as handled while the shop is open.
    EXPECT_TRUE(m_player->ClickSkillSlot(c_dwSlot));
    EXPECT_EQ(Packets(), "");
    EXPECT_FALSE(m_player->IsSkillCoolTime(c_dwSlot));
}

TEST_F(PlayerSkillTest, GuildSkillsNeedAWarWhenTheySaySo)
{
    SPlayerSkillProperties& rkProps = Plain();
    rkProps.byType = CPythonPlayer::SKILL_TYPE_GUILD;
    rkProps.onlyForGuildWar = true;
    EXPECT_FALSE(m_player->ClickSkillSlot(c_dwSlot));
    EXPECT_EQ(Calls(), "OnCannotUseSkill(1, 'ONLY_FOR_GUILD_WAR')");

    m_guild.hasEnemy = true;
    EXPECT_TRUE(m_player->ClickSkillSlot(c_dwSlot));
    // Guild skills always start their motion; the actor reports it as skill motion 1.
    EXPECT_EQ(Packets(), "CharacterState 129 1|GuildUseSkill 40 0");
    // Refused by the cool time the click above started; both ways of using the skill share it.
    EXPECT_FALSE(m_player->UseGuildSkill(c_dwSlot));
    EXPECT_EQ(Calls(), "RunUseSkillEvent(5, 10.0)|OnCannotUseSkill(1, 'WAIT_COOLTIME')");
    EXPECT_FALSE(m_player->UseGuildSkill(CPythonPlayer::SKILL_MAX_NUM));
}

TEST_F(PlayerSkillTest, ComboAndFishingAreHandledApart)
{
    m_player->MapSkill(7, CPythonPlayer::SKILL_INDEX_COMBO, 0);
    Plain(CPythonPlayer::SKILL_INDEX_COMBO);
    // The combo slot reports the click as handled even when it refuses, so the reason has to be
    // read from the event.
    EXPECT_TRUE(m_player->ClickSkillSlot(7));
    EXPECT_EQ(Calls(), "OnCannotUseSkill(1, 'NOT_YET_LEARN')");
    m_player->Skill(7).iLevel = 3;
    EXPECT_TRUE(m_player->ClickSkillSlot(7));
    EXPECT_EQ(Packets(), "UseSkill 122 0");

    // For the combo skill the active state comes from this flag and not from an affect.
    m_player->SetComboSkillFlag(TRUE);
    EXPECT_TRUE(m_player->IsSkillActive(7));
    m_player->SetComboSkillFlag(FALSE);
    EXPECT_FALSE(m_player->IsSkillActive(7));

    m_player->MapSkill(8, CPythonPlayer::SKILL_INDEX_FISHING, 1);
    Plain(CPythonPlayer::SKILL_INDEX_FISHING);
    Calls();
    EXPECT_TRUE(m_player->ClickSkillSlot(8));
    EXPECT_EQ(Calls(), "OnCannotUseSkill(1, 'EQUIP_FISHING_ROD')");
}

TEST_F(PlayerSkillTest, ToggleSlotsFollowTheirAffects)
{
    m_player->MapSkill(9, 3, 1); // affect 14 is skill 3
    Plain(3).isToggle = true;
    m_player->SetAffect(14);
    EXPECT_TRUE(m_player->IsSkillActive(9));
    m_player->ResetAffect(14);
    EXPECT_FALSE(m_player->IsSkillActive(9));
    m_player->SetAffect(99); // no skill
    m_player->ClearAffects();
    // The affect is told before the slot it marks. Affect 99 marks no slot, and clearing adds no
    // second deactivation since slot 9 is already off.
    EXPECT_EQ(Calls(), "SetAffect(14,)|ActivateSkillSlot(9,)|ResetAffect(14,)|DeactivateSkillSlot(9,)|SetAffect(99,)|"
                       "ClearAffects()");
}

TEST_F(PlayerSkillTest, RightButtonSkillModeOnlyChoosesTheSkill)
{
    Targeted(500);
    m_player->SetMouseFunc(CPythonPlayer::MBT_RIGHT, CPythonPlayer::MBF_SKILL);
    // Succeeds without a target, because the skill is merely chosen here; range and target matter
    // at the press.
    EXPECT_TRUE(m_player->ClickSkillSlot(c_dwSlot));
    EXPECT_EQ(m_player->GetCurrentSkillSlot(), int(c_dwSlot));
    EXPECT_EQ(Calls(), "ChangeCurrentSkill(5,)");
    EXPECT_EQ(Packets(), "");

    // The right press then targets what is under the cursor and uses it.
    Monster(20, c_lX + 100, c_lY);
    m_player->hasPickedActor = true;
    m_player->dwPickedActor = 20;
    m_player->SetMouseState(CPythonPlayer::MBT_RIGHT, CPythonPlayer::MBS_PRESS);
    // The target goes out first, so the use that names it comes after it.
    EXPECT_EQ(Packets(), "Target 20|UseSkill 40 20");
}
} // namespace
