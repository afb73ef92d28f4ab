// The skill records from SkillDesc.txt, SkillTable.txt and per-skill files.
#include "features/skill/AffectFormat.h"
#include "features/skill/PythonSkill.h"
#include "foundation/locale/LocaleService.h"
#include "foundation/pack/VeskPackManager.h"
#include "tests/features/SkillLines.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
using skilltest::Bytes;
using skilltest::Line;

// Feeds description lines, the skill table and per-skill files into CPythonSkill and checks the
// stored records. Description lines and per-skill files create records, while table rows only
// update existing ones, so the descriptions must be read first. The captured log shows how bad
// input was met: a line may be dropped, partly used or stop the whole file. The last tests call
// the text helpers directly, without the fixture.
class SkillTableTest : public ::testing::Test
{
protected:
    // A missing record fails the test but does not end it, so a shared empty record is returned
    // instead of dereferencing null.
    CPythonSkill::SSkillData& Data(DWORD dwIndex)
    {
        CPythonSkill::SSkillData* pData = nullptr;
        EXPECT_TRUE(m_skill.GetSkillData(dwIndex, &pData)) << dwIndex;
        static CPythonSkill::SSkillData s_none;
        return pData ? *pData : s_none;
    }

    testsupport::TempDir m_dir;
    testsupport::SyserrCapture m_log{true};
    CVeskPackManager m_packs;
    CPythonSkill m_skill;
};

TEST_F(SkillTableTest, SkillDescLines)
{
    // A line's trailing empty fields are not fields: the last column written is never empty.
    const std::string text = Line({"3", "wizard", "Odd"}) + // unknown type
                             Line({"4", "WARRIOR", "Slash", "", "Slash II", "Cuts.", "c1", "", "c3", "x",
                                   "ATTACK_SKILL|\"TOGGLE\"|FOO", "SWORD|DOUBLE_SWORD", "slash", "", "3"}) +
                             Line({"5",  "support", "Aid", "",  "",  "", "",  "",  "",   "", "", "",  "aid", "100", "3",
                                   "tc", "ml",      "d1",  "a", "b", "", "x", "y", "d3", "", "", "7", "",    "end"});
    ASSERT_TRUE(m_skill.ReadSkillDesc(Bytes(text)));

    // An unknown type ends the line there: the record exists with its defaults and no name, and
    // the following lines are still read.
    EXPECT_EQ(Data(3).type, CPythonSkill::SKILL_TYPE_ACTIVE);
    EXPECT_EQ(Data(3).name, "");
    EXPECT_EQ(Data(3).maxLevel, 20);
    EXPECT_TRUE(m_log.Has("CPythonSkill::RegisterSkillDesc(dwSkillIndex=3, strType=wizard).STRANGE_SKILL_TYPE"));

    const CPythonSkill::SSkillData& c_rSlash = Data(4);
    EXPECT_EQ(c_rSlash.grades[1].name, "Slash");
    EXPECT_EQ(c_rSlash.grades[2].name, "Slash II");
    EXPECT_EQ(c_rSlash.description, "Cuts.");
    // Conditions come from columns 6 to 8 and empty ones are skipped, so the x in column 9 is not
    // among them.
    EXPECT_EQ(c_rSlash.conditions, (std::vector<std::string>{"c1", "c3"}));
    // The quotes round TOGGLE are dropped, and the unknown FOO sets no bit but is logged.
    EXPECT_EQ(c_rSlash.attributeFlags, (1u << 14) | (1u << 1));
    EXPECT_TRUE(m_log.Has("CPythonSkill::RegisterSkillDesc(dwSkillIndex=4) - Strange Skill Attribute(FOO)"));
    EXPECT_EQ(c_rSlash.needWeaponFlags, (1u << 0) | (1u << 1));
    // Column 13 is there but empty, which means no motion.
    EXPECT_TRUE(c_rSlash.noMotion);

    const CPythonSkill::SSkillData& c_rAid = Data(5);
    EXPECT_EQ(c_rAid.type, CPythonSkill::SKILL_TYPE_SUPPORT);
    EXPECT_FALSE(c_rAid.noMotion);
    EXPECT_EQ(c_rAid.motionIndex, 100);
    // The grade count is 3 and each grade adds 25: 100, 125, 150. The fourth lies past the count
    // and keeps the plain 100.
    const WORD c_awMotions[] = {100, 125, 150, 100};
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(c_rAid.grades[g].motionIndex, c_awMotions[g]) << g;
    EXPECT_EQ(c_rAid.targetCountFormula, "tc");
    EXPECT_EQ(c_rAid.motionLoopCountFormula, "ml");
    // Affects are read in threes from column 17. The second has formulas x and y but no
    // description, so it is skipped and d3 moves up to index 1.
    ASSERT_EQ(c_rAid.affects.size(), 2u);
    EXPECT_EQ(c_rAid.affects[0].minFormula, "a");
    EXPECT_EQ(c_rAid.affects[1].description, "d3");
    EXPECT_EQ(c_rAid.affects[1].maxFormula, "");
    EXPECT_EQ(c_rAid.levelLimit, 7);
    EXPECT_EQ(c_rAid.maxLevel, 7);

    // A second line of an index updates its record; without column 13 it sets motion 0 and leaves noMotion.
    ASSERT_TRUE(
        m_skill.ReadSkillDesc(Bytes(Line({"5", "active", "Aid", "", "", "", "", "", "", "", "", "", "aid"}) +
                                    Line({"4", "active", "Slash", "", "", "", "", "", "", "", "", "", "slash"}))));
    EXPECT_FALSE(Data(5).noMotion);
    EXPECT_EQ(Data(5).motionIndex, 0);
    EXPECT_EQ(Data(5).affects.size(), 2u);
    EXPECT_TRUE(Data(4).noMotion);
    // The empty grade column replaces "Slash II" with the skill's name.
    EXPECT_EQ(Data(4).grades[2].name, "Slash");
}

TEST_F(SkillTableTest, AGradeCountAboveFourStopsTheFile)
{
    const std::string text =
        Line({"6", "active", "Big", "", "", "", "", "", "", "", "", "", "", "1", "5"}) + Line({"7", "active", "Never"});
    EXPECT_FALSE(m_skill.ReadSkillDesc(Bytes(text)));
    EXPECT_TRUE(m_log.Has("Big[5] \xB0\xA1"));
    CPythonSkill::SSkillData* pData = nullptr;
    // Skill 7 comes after the line with count 5, where reading stopped, so it has no record.
    EXPECT_FALSE(m_skill.GetSkillData(7, &pData));
}

TEST_F(SkillTableTest, SkillTablePointFormulas)
{
    std::string desc;
    for (const char* c_szIndex : {"1", "2", "34", "40"})
        desc += Line({c_szIndex, "active", "S", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "d", "m", "x"});
    ASSERT_TRUE(m_skill.ReadSkillDesc(Bytes(desc)));

    const auto Row = [](const char* c_szIndex, const char* c_szPoint, size_t uWidth = 27)
    {
        std::vector<std::string> fields(uWidth);
        fields[0] = c_szIndex;
        fields[4] = "30";
        fields[7] = c_szPoint;
        fields[8] = "sp";
        fields[9] = "";
        fields[11] = "cool";
        fields[25] = "150";
        // The last field must hold something, since trailing empty fields are not counted and the
        // row would come out narrower than uWidth.
        if (fields.back().empty())
            fields.back() = "z";
        std::string line;
        for (size_t i = 0; i < fields.size(); ++i)
            line += (i ? "\t" : "") + fields[i];
        return line + "\r\n";
    };
    const std::string table = Row("1", "number(atk, atk*2)") + Row("2", "number(atk, atk*2)") +
                              Row("34", "number(atk, atk*2)") + Row("40", "100 + lv") + Row("2", "x", 26) +
                              Row("2", "x", 28) + Row("99", "x");
    // The QUILLAR edition (the default locale) keeps the affect formulas.
    ASSERT_TRUE(LocaleService_IsQUILLAR());
    m_skill.ReadSkillTable("SkillTable.txt", Bytes(table));
    EXPECT_EQ(Data(2).affects[0].minFormula, "m");

    ASSERT_TRUE(LocaleService_ForceSetLocale("germany", "locale/germany"));
    ASSERT_FALSE(LocaleService_IsQUILLAR());
    m_skill.ReadSkillTable("SkillTable.txt", Bytes(table));
    // The locale is shared by the process, so it goes back to the default right after the read.
    locale_service::Reset();

    // To make two formulas from one, number becomes min or max, and atk becomes minatk or maxatk.
    EXPECT_EQ(Data(2).affects[0].minFormula, "min(minatk, minatk*2)");
    EXPECT_EQ(Data(2).affects[0].maxFormula, "max(maxatk, maxatk*2)");
    // Skill 1 gets "* 3" appended to both formulas; 34, given the same input, keeps its m.
    EXPECT_EQ(Data(1).affects[0].minFormula, "min(minatk, minatk*2)* 3");
    EXPECT_EQ(Data(1).affects[0].maxFormula, "max(maxatk, maxatk*2)* 3");
    EXPECT_EQ(Data(34).affects[0].minFormula, "m");
    // A formula without atk goes whole into the minimum, and the old maximum x is emptied.
    EXPECT_EQ(Data(40).affects[0].minFormula, "100 + lv");
    EXPECT_EQ(Data(40).affects[0].maxFormula, "");
    EXPECT_EQ(Data(2).needSPFormula, "sp");
    EXPECT_EQ(Data(2).coolTimeFormula, "cool");
    EXPECT_EQ(Data(2).range, 150);
    EXPECT_EQ(Data(2).maxLevel, 30);
    const std::string c_log = m_log.LogText();
    EXPECT_NE(c_log.find("RegisterSkillTable(SkillTable.txt) - Strange Token Count [Line:4 / TokenCount:26]"),
              std::string::npos);
    EXPECT_NE(c_log.find("[Line:5 / TokenCount:28]"), std::string::npos);
    EXPECT_NE(c_log.find("NOT EXIST SkillDesc [Vnum:99 Line:6]"), std::string::npos);
}

TEST_F(SkillTableTest, PerSkillFiles)
{
    const std::string strCodePage = std::to_string(LocaleService_GetCodePage());
    std::ofstream("fire.txt") << "type\tACTIVE\n"
                              << strCodePage << "name\t\"Local Fire\"\nname\tFire\n"
                              << "iconfilename\ticon/fire.sub\n"
                              << "affectdata\tA\t1\t2\tB\t3\n"
                              << strCodePage << "gradedata\tg1\ti1.sub\tg2\ti2.sub\n"
                              << "maxlevel\t30\nmotionindex\t7\nattribute\tTOGGLE\tBAD\n";
    ASSERT_TRUE(m_skill.RegisterSkill(20, "fire.txt"));
    const CPythonSkill::SSkillData& c_rFire = Data(20);
    // The line with the code page in front wins over the plain name, even though the plain one
    // comes later.
    EXPECT_EQ(c_rFire.name, "Local Fire");
    EXPECT_EQ(c_rFire.iconFileName, "d:/quor work/ui/icon/fire.sub");
    // Five values make one full set of three; the incomplete second set is dropped.
    ASSERT_EQ(c_rFire.affects.size(), 1u);
    EXPECT_EQ(c_rFire.affects[0].maxFormula, "2");
    EXPECT_EQ(c_rFire.grades[0].name, "g1");
    EXPECT_EQ(c_rFire.grades[1].name, "g2");
    EXPECT_EQ(c_rFire.grades[2].name, "");
    EXPECT_TRUE(m_log.Has("RegisterSkill(dwSkillIndex=20, c_szFileName=fire.txt) - Strange Grade Data Count"));
    EXPECT_TRUE(m_log.Has("Strange Skill Attribute - CPythonSkill::RegisterSkill(dwSkillIndex=20"));
    EXPECT_EQ(c_rFire.maxLevel, 30);
    EXPECT_EQ(c_rFire.motionIndex, 7);

    std::ofstream("other.txt") << "type\tSUPPORT\nname\tOther\niconfilename\tx\n";
    EXPECT_TRUE(m_skill.RegisterSkill(20, "other.txt"));
    // Registering an index again returns true but keeps the first record.
    EXPECT_EQ(Data(20).name, "Local Fire");

    // iconfilename is required: without it the call returns false and leaves no record.
    std::ofstream("noicon.txt") << "type\tSUPPORT\nname\tOther\n";
    EXPECT_FALSE(m_skill.RegisterSkill(21, "noicon.txt"));
    EXPECT_FALSE(m_skill.RegisterSkill(22, "missing.txt"));
    CPythonSkill::SSkillData* pData = nullptr;
    EXPECT_FALSE(m_skill.GetSkillData(21, &pData));
    EXPECT_TRUE(m_log.Has("c_szFileName=noicon.txt) - Failed to find [iconfilename]"));
    EXPECT_TRUE(m_log.Has("c_szFileName=missing.txt) - Failed to find file"));
}

TEST(SkillText, SplitFieldListAndReplaceAll)
{
    // Empty items vanish, quotes protect the bar, and an item whose quote is not closed is
    // dropped.
    const std::pair<const char*, std::vector<std::string>> c_cases[] = {
        {"A|B||C", {"A", "B", "C"}},
        {"\"A|B\"|C", {"A|B", "C"}},
        {"A|\"open", {"A"}},
        {"", {}},
    };
    for (const auto& [c_szText, c_expected] : c_cases)
    {
        std::vector<std::string> items;
        CPythonSkill::SplitFieldList(c_szText, &items);
        EXPECT_EQ(items, c_expected) << c_szText;
    }
    // The replacement itself contains atk, so the search must go on after the inserted text. Plain
    // substrings match too, so matk becomes mminatk.
    std::string text = "atkatk+matk";
    ReplaceAllInString(&text, "atk", "minatk");
    EXPECT_EQ(text, "minatkminatk+mminatk");
}

TEST(SkillText, TestDumpLine)
{
    CPythonSkill::SSkillData data;
    data.name = "N";
    data.description = "D";
    data.conditions = {"c"};
    data.attributeFlags = (1u << 1) | (1u << 14); // TOGGLE, ATTACK_SKILL
    data.needWeaponFlags = 1u << 1;               // DAGGER and DOUBLE_SWORD share the bit
    data.iconFileName = "d:/ui/skill/slash.sub";
    data.motionIndex = 3;
    data.motionIndexForMe = 1;
    data.affects = {{"a", "b", "c"}};
    // The icon is written as its bare file name, and a weapon bit shared by two names is written
    // with both.
    EXPECT_EQ(CPythonSkill::TestLine(data),
              "N\t\t\tD\tc\t\t\t\tATTACK_SKILL|TOGGLE\tDAGGER|DOUBLE_SWORD\tslash\t3\t\ta\tb\tc\t\t\t\t\t\t");
    data.iconFileName = "d:/ui/ab";
    EXPECT_NE(CPythonSkill::TestLine(data).find("\tDAGGER|DOUBLE_SWORD\t\t3\t"), std::string::npos);
}
} // namespace

namespace
{
TEST(AffectText, OnlyFloatingConversionsTakeTheValues)
{
    // The two values, 12.7 and -3.2, go to the floating conversions in order. Other conversions, a
    // width or precision of 999 and a third %f stay as written.
    const std::pair<const char*, const char*> c_cases[] = {
        {"Attack +%.0f%%", "Attack +13%"},
        {"%.1f to %.1f", "12.7 to -3.2"},
        {"%-6.2f|", "12.70 |"},
        {"%s %n %d%d%d", "%s %n %d%d%d"},
        {"%999f and %.999f", "%999f and %.999f"},
        {"%f %f %f", "12.700000 -3.200000 %f"},
        {"100%", "100%"},
        {"%", "%"},
    };
    for (const auto& [c_szFormat, c_szText] : c_cases)
        EXPECT_EQ(FormatAffectText(c_szFormat, 12.7, -3.2), c_szText) << c_szFormat;
    EXPECT_EQ(FormatAffectText(std::string(300, 'x') + "%.0f", 1.0, 2.0), std::string(300, 'x') + "1");
}
} // namespace
