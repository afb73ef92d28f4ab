// Module skill, from the scripts.
#include "features/skill/PythonSkill.h"
#include "features/skill/SkillModule.h"
#include "foundation/python/ScriptHandles.h"
#include "graphics/image/GraphicImage.h"
#include "tests/features/FakePlayer.h"
#include "tests/foundation/PythonFixture.h"

#include <fstream>
#include <iterator>

namespace
{
// Drives module skill with script calls against two records prepared in SetUp. The records come
// from description text and are then completed in place through the pointer GetSkillData returns,
// so the calls see icons, limits and requirements without loading files for them. Tests read the
// answers as text or numbers, or compare the message of the script error. Level checks also depend
// on the fake player's status values, which a test sets before asking.
class SkillModuleTest : public testsupport::PythonTest
{
protected:
    void SetUp() override
    {
        if (!python::IsModuleRegistered("skill"))
            initskill();
        PythonTest::SetUp();
        ASSERT_TRUE(launcher.RunLine("import skill"));
        // Counting columns from 0, skill 1 has its affect text in 17 and the two formulas in 18
        // and 19, while skill 2 ends after its name.
        const std::string desc =
            "1\tWARRIOR\tCut\tCut M\tCut G\tCuts.\tc1\t\t\t\tTOGGLE\t\t\t\t\t\t\tAtk %.0f-%.0f\t5.7\t-9.2\r\n"
            "2\tactive\tGuard\r\n";
        ASSERT_TRUE(skill.ReadSkillDesc({reinterpret_cast<const BYTE*>(desc.data()), desc.size()}));
        CPythonSkill::SSkillData* pData = nullptr;
        ASSERT_TRUE(skill.GetSkillData(1, &pData));
        pData->maxLevel = 10;
        // The records point at images the fixture owns, so the icon calls can be checked by
        // address.
        for (size_t g = 0; g < 3; ++g)
            pData->grades[g].iconImage = &images[g];
        // Status 1 must reach 20 before skill 1 can go up a level.
        pData->requireStats = {{1, 20}};
        ASSERT_TRUE(skill.GetSkillData(2, &pData));
        pData->attributeFlags = 1u << 18; // CANNOT_LEVEL_UP
        pData->hasRequirement = 1;
        pData->requiredSkillName = "Cut";
        pData->requiredSkillLevel = 5;
    }

    // Declared before skill, so the images are destroyed after the records that point at them.
    CGraphicImage images[3] = {CGraphicImage("g0.sub"), CGraphicImage("g1.sub"), CGraphicImage("g2.sub")};
    testsupport::CFakePlayer player;
    CPythonSkill skill;
};

TEST_F(SkillModuleTest, RowsAndConstants)
{
    EXPECT_EQ(EvalLong("len([n for n, v in skill.__dict__.items() if callable(v)])"), 40);
    EXPECT_EQ(EvalText("repr([n for n, v in skill.__dict__.items() if callable(v)][:6])"),
              "['SetPathName', 'RegisterSkill', 'LoadSkillData', 'ClearSkillData', 'TEST', 'GetSkillName']");
    EXPECT_EQ(EvalText("repr(sorted((n, v) for n, v in skill.__dict__.items() if n.startswith('SKILL_')))"),
              "[('SKILL_EFFECT_COUNT', 4), ('SKILL_GRADEGAP', 25), ('SKILL_GRADE_COUNT', 3), "
              "('SKILL_GRADE_STEP_COUNT', 20), ('SKILL_TYPE_ACTIVE', 1), ('SKILL_TYPE_GUILD', 3), "
              "('SKILL_TYPE_HORSE', 4), ('SKILL_TYPE_MAX_NUM', 5), ('SKILL_TYPE_NONE', 0), ('SKILL_TYPE_SUPPORT', 2)]");
}

TEST_F(SkillModuleTest, MissingSkillsAndBadArguments)
{
    // Messages are compared whole, down to the leading space and uneven punctuation, so a
    // rewording shows up here.
    const std::pair<const char*, const char*> c_cases[] = {
        {"skill.GetSkillName(9)", "skill.GetSkillName - Failed to find skill by 9"},
        {"skill.GetSkillConditionDescription(9, 0)",
         "skill.GetSkillConditionDescription() - Failed to find skill by 9"},
        {"skill.GetSkillNeedSP(9, 1.0)", "skill.GetSkillNeedSP Failed to find skill by 9"},
        {"skill.GetGradeData(1, 3)", "Strange grade index [3]"},
        {"skill.GetNewAffectData(1, -1, 1.0)", " skill.GetNewAffectData - Strange AffectIndex -1"},
        {"skill.RegisterSkill(5, 'none.txt')", "skill.RegisterSkill - Failed to find skill data file : 5, none.txt"},
    };
    for (const auto& [c_szCall, c_szError] : c_cases)
        EXPECT_EQ(Error(c_szCall), c_szError) << c_szCall;
    EXPECT_NE(Error("skill.GetSkillName('x')"), "no error");
    // The icon getters answer an empty name or 0 for a missing skill and raise nothing.
    EXPECT_EQ(EvalText("skill.GetIconName(9)"), "");
    EXPECT_EQ(EvalLong("skill.GetIconImage(9)"), 0);
}

TEST_F(SkillModuleTest, NamesTextsAndIcons)
{
    EXPECT_EQ(EvalText("skill.GetSkillName(1)"), "Cut");
    EXPECT_EQ(EvalText("skill.GetSkillName(1, 1)"), "Cut M");
    // A grade outside the named ones, above or below, falls back to the skill's own name.
    EXPECT_EQ(EvalText("skill.GetSkillName(1, 3)"), "Cut");
    EXPECT_EQ(EvalText("skill.GetSkillName(1, -5)"), "Cut");
    // The fraction is cut and the sign dropped before formatting: 5.7 gives 5, where %.0f alone
    // would round to 6, and -9.2 gives 9.
    EXPECT_EQ(EvalText("skill.GetSkillAffectDescription(1, 0, 1.0)"), "Atk 5-9");
    EXPECT_EQ(EvalText("repr(skill.GetSkillAffectDescription(1, 1, 1.0))"), "None");
    EXPECT_EQ(EvalText("repr(skill.GetSkillConditionDescription(1, -1))"), "None");
    EXPECT_EQ(EvalLong("skill.IsToggleSkill(1)"), 1);

    // Grades are clamped to 0..2, so 7 gives the last image and -1 the first. Asking again for the
    // same image returns the same handle.
    const DWORD dwTop = DWORD(EvalLong("skill.GetIconImageNew(1, 7)"));
    EXPECT_EQ(python::ResolveScriptHandle<CGraphicImage>(dwTop), &images[2]);
    EXPECT_EQ(DWORD(EvalLong("skill.GetIconImageNew(1, 2)")), dwTop);
    EXPECT_EQ(python::ResolveScriptHandle<CGraphicImage>(DWORD(EvalLong("skill.GetIconImageNew(1, -1)"))), &images[0]);
    EXPECT_EQ(EvalLong("skill.GetIconInstance(1)"), 0); // no single icon
    const long lInstance = EvalLong("skill.GetIconInstanceNew(1, 1)");
    ASSERT_NE(lInstance, 0);
    ASSERT_TRUE(launcher.RunLine(("skill.DeleteIconInstance(" + std::to_string(lInstance) + ")").c_str()));
    // The first delete ends the handle, so a second one must raise an error.
    EXPECT_NE(Error(("skill.DeleteIconInstance(" + std::to_string(lInstance) + ")").c_str()), "no error");
}

TEST_F(SkillModuleTest, LevelUpAndRequirements)
{
    player.status[1] = 25;
    EXPECT_EQ(EvalLong("skill.CanLevelUpSkill(1, 9)"), 1);
    EXPECT_EQ(EvalLong("skill.CanLevelUpSkill(1, 10)"), 0); // at maxLevel
    player.status[1] = 19;
    EXPECT_EQ(EvalLong("skill.CanLevelUpSkill(1, 1)"), 0); // the level requirement
    EXPECT_EQ(EvalLong("skill.GetNeedCharacterLevel(1)"), 20);
    EXPECT_EQ(EvalLong("skill.CanLevelUpSkill(2, 0)"), 0); // CANNOT_LEVEL_UP
    EXPECT_EQ(EvalText("repr(skill.GetSkillRequirementData(2))"), "('Cut', 5)");
    // A skill without a requirement still answers a pair.
    EXPECT_EQ(EvalText("repr(skill.GetSkillRequirementData(1))"), "('', 0)");
    EXPECT_EQ(EvalLong("skill.IsSkillRequirement(2)"), 0); // not held by the player
    EXPECT_EQ(EvalLong("skill.CheckRequirementSueccess(2)"), 1);
}

TEST_F(SkillModuleTest, TestDumpFile)
{
    ASSERT_TRUE(launcher.RunLine("skill.TEST()"));
    // Binary mode keeps the \r\n endings, which the comparison includes.
    std::ifstream in("test.txt", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text, "Cut\t\t\tCuts.\tc1\t\t\t\tTOGGLE\t\t\t0\t\tAtk %.0f-%.0f\t5.7\t-9.2\t\t\t\t\t\t\r\n"
                    "Guard\t\t\t\t\t\t\t\tCANNOT_LEVEL_UP\t\t\t0\t\t\t\t\t\t\t\t\t\t\r\n");
}
} // namespace
