// The locale tables the application loads: which missing table stops the load and what stays loaded.
#include "foundation/locale/LocaleService.h"
#include "tests/app/ApplicationFixture.h"
#include "tools/itemproto/ItemProto.h"
#include "tools/mobproto/MobProto.h"

#include <filesystem>
#include <fstream>

namespace
{
// Builds one item (11200) and one monster (101) as table bytes in memory. Each test writes to
// "loc" just the files it wants present, so a file it leaves out is the missing table under test.
class LocaleDataTest : public testsupport::ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        std::filesystem::create_directory("loc");
        std::vector<SItemTable> items;
        std::vector<TMobTable> mobs;
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on half-made
        // tables.
        ASSERT_TRUE(itemproto::ParseRecords("vnum=11200 locale_name=Sword\n", &items, &error)) << error;
        ASSERT_TRUE(itemproto::WriteItemProto(items, {}, &m_itemProto, &error)) << error;
        ASSERT_TRUE(mobproto::ParseRecords("vnum=101 locale_name=Dog level=3\n", &mobs, &error)) << error;
        ASSERT_TRUE(mobproto::WriteMobProto(mobs, {}, &m_mobProto, &error)) << error;
    }

    static void Write(const char* c_szName, const std::vector<BYTE>& c_rBytes)
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the load reads it. Binary mode keeps the bytes as given.
        std::ofstream(c_szName, std::ios::binary)
            .write(reinterpret_cast<const char*>(c_rBytes.data()), std::streamsize(c_rBytes.size()));
    }

    static void WriteText(const char* c_szName, const std::string& c_rText)
    {
        std::ofstream(c_szName, std::ios::binary) << c_rText;
    }

    std::vector<BYTE> m_itemProto;
    std::vector<BYTE> m_mobProto;
};

TEST_F(LocaleDataTest, AMissingItemListAloneStillLoads)
{
    Write("loc/item_proto", m_itemProto);
    Write("loc/mob_proto", m_mobProto);
    WriteText("loc/SkillDesc.txt", "5\tsupport\tAid\r\n");
    // The table has to exist, but it needs no entries: one line starting with # is enough for the
    // load to succeed.
    WriteText("loc/SkillTable.txt", "# none\r\n");
    ASSERT_TRUE(m_app->LoadLocaleData("loc"));
    // The missing item list is reported although the load returned true.
    EXPECT_TRUE(syserr.Has("LoadLocaleData - LoadItemList(loc/item_list.txt) Error"));
    CItemData* pItemData = nullptr;
    EXPECT_TRUE(CItemManager::Instance().GetItemDataPointer(11200, &pItemData));
    EXPECT_EQ(CPythonNonPlayer::Instance().GetMonsterName(101), "Dog");
    EXPECT_EQ(CPythonNonPlayer::Instance().GetMonsterLevel(101), 3);
    CPythonSkill::SSkillData* pSkill = nullptr;
    ASSERT_TRUE(CPythonSkill::Instance().GetSkillData(5, &pSkill));
    EXPECT_EQ(pSkill->name, "Aid");

    // The skill tables are the last that stop the load.
    std::filesystem::remove("loc/SkillTable.txt");
    // The other files are unchanged since the successful load, so this one removal decides the
    // result.
    EXPECT_FALSE(m_app->LoadLocaleData("loc"));
    EXPECT_TRUE(syserr.Has("LoadLocaleData - RegisterSkillTable(loc/SkillTable.txt) Error"));
}

TEST_F(LocaleDataTest, AMissingTableStopsTheLoadAndKeepsWhatCameBefore)
{
    Write("loc/mob_proto", m_mobProto);
    EXPECT_FALSE(m_app->LoadLocaleData("loc"));
    EXPECT_TRUE(syserr.Has("LoadLocaleData - LoadItemProto(loc/item_proto) Error"));
    // The monster table is on disk, but the load stopped at the item table before reaching it.
    EXPECT_EQ(CPythonNonPlayer::Instance().GetTable(101), nullptr);

    std::filesystem::remove("loc/mob_proto");
    Write("loc/item_proto", m_itemProto);
    EXPECT_FALSE(m_app->LoadLocaleData("loc"));
    EXPECT_TRUE(syserr.Has("LoadLocaleData - LoadMobProto(loc/mob_proto) Error"));
    CItemData* pItemData = nullptr;
    // The item table was read before the monster table failed, and the failed load does not take
    // it back.
    EXPECT_TRUE(CItemManager::Instance().GetItemDataPointer(11200, &pItemData));
}

TEST_F(LocaleDataTest, TheInsultListAndTheHomeLocalesConvertTablesJoinTheLoad)
{
    OpenLogFile(true);
    Write("loc/item_proto", m_itemProto);
    Write("loc/mob_proto", m_mobProto);
    WriteText("loc/SkillDesc.txt", "5\tsupport\tAid\r\n");
    WriteText("loc/SkillTable.txt", "# none\r\n");
    WriteText("loc/insult.txt", "darn\r\n");
    // One table of 4752 bytes and one a byte shorter, with no file for the third. The first is
    // accepted, the other two are reported, and the load still succeeds.
    Write("loc/lang1.cvt", std::vector<BYTE>(4752, 'x'));
    Write("loc/lang2.cvt", std::vector<BYTE>(4751, 'x'));
    ASSERT_TRUE(m_app->LoadLocaleData("loc"));
    EXPECT_TRUE(m_app->GetNetworkStream().IsInsultIn("so darn"));
    EXPECT_FALSE(syserr.Has("LoadConvertTable(1,"));
    EXPECT_TRUE(syserr.Has("LoadLocaleData - CPythonNetworkStream::LoadConvertTable(2, loc/lang2.cvt) FAILURE"));
    EXPECT_TRUE(syserr.Has("LoadLocaleData - CPythonNetworkStream::LoadConvertTable(3, loc/lang3.cvt) FAILURE"));

    // Another locale loads no convert table; a missing insult list is only noted, and the words stay.
    std::filesystem::remove("loc/insult.txt");
    ASSERT_TRUE(LocaleService_ForceSetLocale("germany", "locale/germany"));
    const bool c_isLoaded = m_app->LoadLocaleData("loc");
    // The result is kept and the locale put back before the checks, so the forced locale does not
    // reach later tests.
    locale_service::Reset();
    EXPECT_TRUE(c_isLoaded);
    EXPECT_NE(syserr.LogText().find("CPythonApplication - CPythonNetworkStream::LoadInsultList(loc/insult.txt)"),
              std::string::npos);
    // The line of empire 3 stays the one of the first load.
    const std::string c_strErrors = syserr.Text();
    const std::string c_strLine = "LoadConvertTable(3, loc/lang3.cvt) FAILURE";
    // The first and last match are at the same place only if the line occurs once. Both searches
    // would also agree on no match, but the check after the first load already looks for the line.
    EXPECT_EQ(c_strErrors.find(c_strLine), c_strErrors.rfind(c_strLine));
    EXPECT_TRUE(m_app->GetNetworkStream().IsInsultIn("so darn"));
}
} // namespace
