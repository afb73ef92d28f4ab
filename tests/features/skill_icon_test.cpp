// Skill icons from image files: the folders and names the skill tables give, loaded through the resource manager.
#include "features/skill/IconHandles.h"
#include "features/skill/PythonSkill.h"
#include "foundation/locale/LocaleService.h"
#include "foundation/python/ScriptHandles.h"
#include "graphics/image/GraphicImageInstance.h"
#include "tests/features/SkillLines.h"
#include "tests/graphics/ImageFixture.h"

#include <fstream>

using skilltest::Bytes;
using skilltest::Line;

namespace
{
class SkillIconTest : public ImageFixture
{
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
    }

    // A sheet under the client's interface folder and 2x2 sub-images of it, each at its own place on the sheet.
    void Icons(const std::string& c_rFolder, std::initializer_list<std::string> names)
    {
        const std::string strFolder = "quor work/ui/" + c_rFolder + "/";
        Write(strFolder + "sheet.tga", testsupport::MakeTga(16, 2, std::vector<uint32_t>(32, 0xff3080c0)));
        int iLeft = 0;
        for (const std::string& c_rName : names)
        {
            WriteText(strFolder + c_rName + ".sub", "title subimage\nversion 2.0\nimage sheet.tga\nleft " +
                                                        std::to_string(iLeft) + "\ntop 0\nright " +
                                                        std::to_string(iLeft + 2) + "\nbottom 2\n");
            iLeft += 2;
        }
    }

    // What the icon shows once something references it: its file, "<empty>" when that did not load, "<none>".
    static std::string Shown(CGraphicImage* pImage)
    {
        if (!pImage)
            return "<none>";
        pImage->AddReference();
        const std::string strShown = pImage->IsEmpty() || pImage->GetWidth() != 2 ? "<empty>" : pImage->GetFileName();
        pImage->Release();
        return strShown;
    }

    const CPythonSkill::SSkillData& Data(DWORD dwIndex)
    {
        CPythonSkill::SSkillData* pData = nullptr;
        EXPECT_TRUE(m_skill.GetSkillData(dwIndex, &pData)) << dwIndex;
        static const CPythonSkill::SSkillData s_none;
        return pData ? *pData : s_none;
    }

    CPythonSkill m_skill;
};

const std::string c_strUI = "d:\\quor work\\ui\\";
} // namespace

TEST_F(SkillIconTest, SkillDescIconsComeFromTheFolderOfTheSkillsGroup)
{
    Icons("skill/warrior", {"slash_01", "slash_02", "slash_03"});
    Icons("skill/passive", {"calm_01", "calm_02", "calm_03"});
    Icons("skill/common/support", {"aid", "ride_01", "ride_02", "ride_03"});
    Icons("skill/common/horse", {"gallop"});
    const auto Desc = [](const char* c_szIndex, const char* c_szGroup, const char* c_szIcon) {
        return Line({c_szIndex, c_szGroup, "Name", "", "", "", "", "", "", "", "", "", c_szIcon});
    };
    ASSERT_TRUE(m_skill.ReadSkillDesc(Bytes(Desc("1", "WARRIOR", "slash") + Desc("2", "PASSIVE", "calm") +
                                            Desc("3", "SUPPORT", "aid") + Desc("130", "SUPPORT", "ride") +
                                            Desc("131", "HORSE", "gallop") + Desc("4", "WARRIOR", "lost"))));

    const struct
    {
        DWORD index;
        const char* single; // the skill's own icon
        const char* grades[3];
    } cases[] = {
        // Active skills (the job groups and "passive") have an icon per grade and no single one.
        {1, "<none>", {"skill\\warrior\\slash_01.sub", "skill\\warrior\\slash_02.sub", "skill\\warrior\\slash_03.sub"}},
        {2, "<none>", {"skill\\passive\\calm_01.sub", "skill\\passive\\calm_02.sub", "skill\\passive\\calm_03.sub"}},
        // Others show one icon at every grade.
        {3, "skill\\common\\support\\aid.sub", {"=", "=", "="}},
        {131, "skill\\common\\horse\\gallop.sub", {"=", "=", "="}},
        // Skill 130 is a support skill with grade icons.
        {130,
         "<none>",
         {"skill\\common\\support\\ride_01.sub", "skill\\common\\support\\ride_02.sub",
          "skill\\common\\support\\ride_03.sub"}},
        // A named icon without its file gives an image that stays empty.
        {4, "<none>", {"<empty>", "<empty>", "<empty>"}},
    };
    const auto Expected = [](const char* c_szName) { return c_szName[0] == '<' ? c_szName : c_strUI + c_szName; };
    for (const auto& c : cases)
    {
        const CPythonSkill::SSkillData& c_rData = Data(c.index);
        EXPECT_EQ(Shown(c_rData.iconImage), Expected(c.single)) << c.index;
        for (int g = 0; g < CPythonSkill::SKILL_GRADE_STEP_COUNT; ++g)
        {
            if (c.grades[g][0] == '=')
                EXPECT_EQ(c_rData.grades[g].iconImage, c_rData.iconImage) << c.index << " grade " << g;
            else
                EXPECT_EQ(Shown(c_rData.grades[g].iconImage), Expected(c.grades[g])) << c.index << " grade " << g;
        }
    }

    // Shown through an icon instance, the image is loaded and drawn at its size.
    const DWORD dwInstance = NewIconInstanceHandle(Data(1).grades[1].iconImage);
    CGraphicImageInstance* pInstance = python::ResolveScriptHandle<CGraphicImageInstance>(dwInstance);
    ASSERT_NE(pInstance, nullptr);
    EXPECT_FALSE(pInstance->IsEmpty());
    EXPECT_EQ(pInstance->GetWidth(), 2);
    EXPECT_EQ(pInstance->GetGraphicImagePointer(), Data(1).grades[1].iconImage);
    python::ReleaseScriptHandle(dwInstance);
    CGraphicImageInstance::Delete(pInstance);
}

TEST_F(SkillIconTest, PerSkillFilesNameTheirIconsUnderTheInterfaceFolder)
{
    Icons("icon", {"fire", "fire_a", "fire_b", "fire_c"});
    std::ofstream("fire.txt") << "type\tACTIVE\nname\tFire\niconfilename\ticon/fire.sub\n"
                              << std::to_string(LocaleService_GetCodePage())
                              << "gradedata\tg1\ticon/fire_a.sub\tg2\ticon/fire_b.sub\tg3\ticon/missing.sub\n";
    ASSERT_TRUE(m_skill.RegisterSkill(20, "fire.txt"));
    const CPythonSkill::SSkillData& c_rFire = Data(20);
    EXPECT_EQ(Shown(c_rFire.iconImage), c_strUI + "icon\\fire.sub");
    EXPECT_EQ(Shown(c_rFire.grades[0].iconImage), c_strUI + "icon\\fire_a.sub");
    EXPECT_EQ(Shown(c_rFire.grades[1].iconImage), c_strUI + "icon\\fire_b.sub");
    EXPECT_EQ(Shown(c_rFire.grades[2].iconImage), "<empty>");
}
