// What a skill record computes from its formulas and the player's points, and the affect texts.
#include "features/skill/PythonSkill.h"
#include "foundation/locale/FeatureSwitches.h"
#include "tests/features/FakePlayer.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace
{
class SkillValueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_data.name = "Slash";
        m_player.status = {{1, 30}, {29, 100}, {30, 140}, {204, 150}};
    }

    testsupport::TempDir m_dir;
    testsupport::SyserrCapture m_log;
    testsupport::CFakePlayer m_player;
    CPythonSkill::SSkillData m_data;
};

TEST_F(SkillValueTest, FormulasBindTheLevelAndThePlayersPoints)
{
    // An unset formula gives 0 and logs no Strange Formula entry.
    EXPECT_EQ(m_data.GetSkillCoolTime(5.0f), 0u);
    m_data.coolTimeFormula = "k * 10 + SkillPoint";
    EXPECT_EQ(m_data.GetSkillCoolTime(0.5f), 5u);
    m_data.needSPFormula = "ar * 10 - lv * 2";
    // With lv 30 from entry 1 and ar 1.5, which fits 150 / 100 from entry 204, this is 15 - 60 =
    // -45. The negative result is returned as it is.
    EXPECT_EQ(m_data.GetNeedSP(0.0f), -45);
    m_data.durationFormula = "JeungJiX + 3";
    EXPECT_EQ(m_data.GetDuration(1.0f), 3u);
    m_data.targetCountFormula = "-5";
    EXPECT_EQ(m_data.GetTargetCount(1.0f), 0u);
    m_data.continuationSPFormula = "Mystery + 1";
    EXPECT_EQ(m_data.GetSkillContinuationSP(1.0f), 1u);
    EXPECT_EQ(m_data.GetSkillContinuationSP(1.0f), 1u);
    // find equals rfind when the message occurs once or not at all, so the next check is needed
    // too. The second call must not log the name again.
    EXPECT_EQ(m_log.Text().find("Unknown variable [Mystery]"), m_log.Text().rfind("Unknown variable [Mystery]"));
    EXPECT_TRUE(m_log.Has("Unknown variable [Mystery]"));
    EXPECT_FALSE(m_log.Has("JeungJiX"));
    EXPECT_FALSE(m_log.Has("Strange Formula"));
}

TEST_F(SkillValueTest, AffectDescriptions)
{
    m_data.affects = {{"Attack %.0f to %.0f", "-3.2", "12.7"},
                      {"Speed %.2f%%", "k + 0.25", ""},
                      {"Hostile %s %n %d%d%d %999f", "1", "2"}};
    // Sign and fraction go before printing: -3.2 gives 3, and 12.7 gives 12 where %.0f alone would
    // round to 13.
    EXPECT_EQ(m_data.GetAffectDescription(1.0f, 0), "Attack 3 to 12");
    EXPECT_EQ(m_data.GetAffectDescription(1.0f, 1), "Speed 1.25%");
    EXPECT_TRUE(m_log.Has("skillGetAffect - Strange Formula [Slash]"));
    // These conversions do not fit the float values, so the text comes back unformatted; printf
    // would take the arguments of %s and %n for pointers.
    EXPECT_EQ(m_data.GetAffectDescription(1.0f, 2), "Hostile %s %n %d%d%d %999f");
    EXPECT_EQ(m_data.GetAffectDescription(1.0f, 3), std::nullopt);
}

TEST_F(SkillValueTest, Properties)
{
    m_data.attributeFlags = (1u << 2) | (1u << 3) | (1u << 17); // WEAPON_LIMITATION, MELEE_ATTACK, PASSIVE
    m_data.needWeaponFlags = (1u << 2);                         // BOW
    m_data.range = 900;
    EXPECT_TRUE(m_data.IsNeedBow());
    EXPECT_TRUE(m_data.CanUseWeaponType(2));
    EXPECT_FALSE(m_data.CanUseWeaponType(0));
    // Bit 40 does not exist in a 32-bit mask, and shifting that far is undefined in C++.
    EXPECT_FALSE(m_data.CanUseWeaponType(40));
    EXPECT_FALSE(m_data.CanUseSkill());
    // A melee attack ignores range.
    EXPECT_EQ(m_data.GetTargetRange(), 170u);
    m_data.attributeFlags = 0;
    // The mask still names the bow alone, but without the limitation flag it is not consulted.
    EXPECT_TRUE(m_data.CanUseWeaponType(0));
    EXPECT_EQ(m_data.GetTargetRange(), 900u);

    m_data.motionIndex = 100;
    m_data.grades[2].motionIndex = 150;
    EXPECT_EQ(m_data.GetSkillMotionIndex(2), 100);
    GameFeatureSwitches().isSkillEffectUpgradeEnable = true;
    EXPECT_EQ(m_data.GetSkillMotionIndex(2), 150);
    EXPECT_EQ(m_data.GetSkillMotionIndex(-1), 100);
    // The switches are global, so one left on would reach later tests.
    GameFeatureSwitches().isSkillEffectUpgradeEnable = false;
}
} // namespace
