// The monster table from files of the writer, and module nonplayer from the scripts.
#include "characters/AbstractCharacterManager.h"
#include "features/nonplayer/NonPlayerModule.h"
#include "features/nonplayer/PythonNonPlayer.h"
#include "tests/foundation/PythonFixture.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"
#include "tools/mobproto/MobProto.h"

#include <map>

namespace
{
// Turns a text list into the bytes of a table file: ParseRecords fills the records and
// WriteMobProto packs them. The options let a test bend one part of the file, such as the count,
// tag, key or tail, while the records stay right. Both steps use EXPECT, so a failure is reported
// with its error text and the caller still gets whatever bytes there are.
std::vector<BYTE> MobProto(const char* c_szList, const mobproto::SOptions& c_rOptions = {})
{
    std::vector<TMobTable> records;
    std::vector<BYTE> file;
    std::string error;
    EXPECT_TRUE(mobproto::ParseRecords(c_szList, &records, &error)) << error;
    EXPECT_TRUE(mobproto::WriteMobProto(records, c_rOptions, &file, &error)) << error;
    return file;
}

// Fields left out of a line take defaults that tests rely on: the second record names no color,
// and its color is expected to read 0.
constexpr const char* c_szTwoRecords =
    "vnum=101 locale_name=\"Wild Dog\" type=0 rank=4 level=5 on_click=1 color=0xFF00FF00\n"
    "vnum=20300 locale_name=\"Merchant\" type=1 on_click=2 level=30\n";

// Each test gets a fresh table and a fresh log capture. The log is declared before the table, so
// it outlives it and can still take lines written while the table is destroyed.
class NonPlayerTest : public ::testing::Test
{
protected:
    testsupport::TempDir m_dir;
    std::unique_ptr<testsupport::SyserrCapture> m_log = std::make_unique<testsupport::SyserrCapture>();
    CPythonNonPlayer m_nonPlayer;
};

TEST_F(NonPlayerTest, RecordsFromTheWriter)
{
    ASSERT_TRUE(m_nonPlayer.ReadNonPlayerData("mob_proto", MobProto(c_szTwoRecords)));
    EXPECT_EQ(m_nonPlayer.GetMonsterName(101), "Wild Dog");
    EXPECT_EQ(m_nonPlayer.GetMonsterName(20300), "Merchant");
    EXPECT_EQ(m_nonPlayer.GetMonsterName(7), "");
    EXPECT_EQ(m_nonPlayer.GetMonsterLevel(101), 5);
    EXPECT_EQ(m_nonPlayer.GetEventType(20300), CPythonNonPlayer::ON_CLICK_EVENT_SHOP);
    EXPECT_EQ(m_nonPlayer.GetEventType(7), CPythonNonPlayer::ON_CLICK_EVENT_NONE);
    EXPECT_EQ(m_nonPlayer.GetMonsterColor(101), 0xFF00FF00u);
    EXPECT_EQ(m_nonPlayer.GetMonsterColor(20300), 0u);
    // Starts at a value neither record has, so the 1 read below must have been written by the
    // call.
    BYTE bType = 9;
    EXPECT_TRUE(m_nonPlayer.GetInstanceType(20300, &bType));
    EXPECT_EQ(bType, 1);
    EXPECT_FALSE(m_nonPlayer.GetInstanceType(7, &bType));
    ASSERT_NE(m_nonPlayer.GetTable(101), nullptr);
    // The list gives rank=4, which is the number module nonplayer exports as BOSS.
    EXPECT_EQ(m_nonPlayer.GetTable(101)->GetRank(), CPythonNonPlayer::MOB_RANK_BOSS);
    // The character layer reaches the same table through its interface.
    const IMonsterTable* pkTable = IMonsterTable::InstancePtr();
    // The cast gives the address of the interface part of the object, which is what InstancePtr
    // returns. No test code registers the table, so constructing it is enough to make it the
    // instance.
    ASSERT_EQ(pkTable, static_cast<const IMonsterTable*>(&m_nonPlayer));
    const char* c_szName = nullptr;
    EXPECT_TRUE(pkTable->GetName(101, &c_szName));
    EXPECT_STREQ(c_szName, "Wild Dog");
    EXPECT_EQ(pkTable->GetMonsterLevel(101), 5);
    EXPECT_EQ(pkTable->GetMonsterColor(101), 0xFF00FF00u);
    // After Destroy a lookup acts as for an unknown vnum: no table, and level 0 instead of an
    // error.
    m_nonPlayer.Destroy();
    EXPECT_EQ(m_nonPlayer.GetTable(101), nullptr);
    EXPECT_EQ(m_nonPlayer.GetMonsterLevel(101), 0);
}

TEST_F(NonPlayerTest, ALaterRecordOfAVnumSetsOnlyItsLevel)
{
    ASSERT_TRUE(m_nonPlayer.ReadNonPlayerData(
        "mob_proto", MobProto("vnum=101 locale_name=First level=5\nvnum=101 locale_name=Second level=7\n")));
    // The name stays that of the first record while the level moves from 5 to 7, so a repeated
    // vnum neither replaces the whole record nor is skipped.
    EXPECT_EQ(m_nonPlayer.GetMonsterName(101), "First");
    EXPECT_EQ(m_nonPlayer.GetMonsterLevel(101), 7);
}

TEST_F(NonPlayerTest, TheCountAndTheDataBoundTheRecords)
{
    // The file holds two records but its count says 1, so reading stops after vnum 101.
    ASSERT_TRUE(m_nonPlayer.ReadNonPlayerData("mob_proto", MobProto(c_szTwoRecords, {.count = 1})));
    EXPECT_NE(m_nonPlayer.GetTable(101), nullptr);
    EXPECT_EQ(m_nonPlayer.GetTable(20300), nullptr);
    // Now the count claims 1000 records and the data ends after two. The load still succeeds with
    // the records that are there.
    ASSERT_TRUE(m_nonPlayer.ReadNonPlayerData("mob_proto", MobProto(c_szTwoRecords, {.count = 1000})));
    EXPECT_NE(m_nonPlayer.GetTable(20300), nullptr);
}

TEST_F(NonPlayerTest, RefusedFilesKeepTheTables)
{
    // Loaded first as the state to protect: every refused load below must leave this single record
    // as it is.
    ASSERT_TRUE(m_nonPlayer.ReadNonPlayerData("mob_proto", MobProto("vnum=5 locale_name=Kept level=3\n")));

    // With the tail shortened by one, 509 is left, an odd number that cannot be two records of
    // equal size.
    EXPECT_FALSE(m_nonPlayer.ReadNonPlayerData("mob_proto", MobProto(c_szTwoRecords, {.uDropTail = 1})));
    EXPECT_TRUE(m_log->Has("CPythonNonPlayer::LoadNonPlayerData: invalid size 509 check data format."));
    // The message carries the name passed in, so this case uses its own name to tell its log line
    // from others.
    EXPECT_FALSE(m_nonPlayer.ReadNonPlayerData("bad_proto", MobProto(c_szTwoRecords, {.tag = "TIPX"})));
    EXPECT_TRUE(m_log->Has("CPythonNonPlayer::LoadNonPlayerData: invalid Mob proto type bad_proto"));
    // A file written under another key is refused too; only the result is checked here, not a log
    // line.
    EXPECT_FALSE(m_nonPlayer.ReadNonPlayerData("mob_proto",
                                               MobProto(c_szTwoRecords, {.key = std::array<DWORD, 4>{1, 2, 3, 4}})));

    const std::vector<BYTE> file = MobProto(c_szTwoRecords);
    // Tries every proper prefix, from no bytes at all to one byte short. The full size is left out
    // because that file would load.
    for (size_t uSize = 0; uSize < file.size(); ++uSize)
        EXPECT_FALSE(m_nonPlayer.ReadNonPlayerData("mob_proto", std::span(file).first(uSize))) << uSize;

    EXPECT_EQ(m_nonPlayer.GetMonsterName(5), "Kept");
    EXPECT_EQ(m_nonPlayer.GetMonsterLevel(5), 3);
    // Vnum 101 was in each refused file, so finding it here would mean that a load had stored
    // records before it was refused.
    EXPECT_EQ(m_nonPlayer.GetTable(101), nullptr);
    EXPECT_EQ(m_nonPlayer.GetMonsterLevel(101), 0);
}

TEST(MobProtoList, RefusedLinesNameTheLineAndTheReason)
{
    // Each case sits just past a limit: 256 is one more than the level's 255, and the name has 25
    // letters where 24 fit. The first case fails on its second line, which shows that lines are
    // counted from 1.
    const std::pair<const char*, const char*> c_cases[] = {
        {"vnum=1\nsize=3\n", "line 2: unknown field 'size'"},
        {"level=256\n", "line 1: field 'level' takes a number from 0 to 255"},
        {"vnum=-1\n", "line 1: field 'vnum' takes a number"},
        {"locale_name=\"ABCDEFGHIJKLMNOPQRSTUVWXY\"\n", "line 1: a name is at most 24 bytes"},
    };
    for (const auto& [c_szText, c_szError] : c_cases)
    {
        std::vector<TMobTable> records;
        std::string error;
        EXPECT_FALSE(mobproto::ParseRecords(c_szText, &records, &error)) << c_szText;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test and the error may go on after the expected words.
        EXPECT_EQ(error.rfind(c_szError, 0), 0u) << error;
    }
}

// Characters by VID, each with a race.
class CFakeCharacterManager : public IAbstractCharacterManager
{
public:
    void Destroy() override { races.clear(); }
    // Has no instances to give, so the lookups by VID must work through GetVirtualNumber alone.
    CInstanceBase* GetInstancePtr(DWORD) override { return nullptr; }
    // For an unknown VID the output is left untouched and only the result tells the caller.
    bool GetVirtualNumber(DWORD dwVID, DWORD* pdwVirtualNumber) override
    {
        auto it = races.find(dwVID);
        if (it == races.end())
            return false;
        *pdwVirtualNumber = it->second;
        return true;
    }
    std::map<DWORD, DWORD> races;
};

class NonPlayerModuleTest : public testsupport::PythonTest
{
protected:
    void SetUp() override
    {
        // Registration lasts for the whole process, so only the first test does it. It comes
        // before the base SetUp, and the import follows once the launcher can run lines.
        if (!python::IsModuleRegistered("nonplayer"))
            initnonplayer();
        PythonTest::SetUp();
        ASSERT_TRUE(launcher.RunLine("import nonplayer"));
        ASSERT_TRUE(nonPlayer.ReadNonPlayerData("mob_proto", MobProto(c_szTwoRecords)));
    }
    void TearDown() override { PythonTest::TearDown(); }

    CPythonNonPlayer nonPlayer;
};

TEST_F(NonPlayerModuleTest, RowsAndConstants)
{
    // The function names are compared unsorted, so the order in which the module holds them is
    // part of the expectation.
    EXPECT_EQ(EvalText("repr([n for n, v in nonplayer.__dict__.items() if callable(v)])"),
              "['GetEventType', 'GetEventTypeByVID', 'GetLevelByVID', 'GetGradeByVID', 'GetMonsterName', "
              "'LoadNonPlayerData']");
    // Sorting by value and then name makes this independent of dict order. Two groups of constants
    // share the values 0 to 4, hence the pairs.
    EXPECT_EQ(EvalText("repr(sorted((v, n) for n, v in nonplayer.__dict__.items() if n.isupper()))"),
              "[(0, 'ON_CLICK_EVENT_NONE'), (0, 'PAWN'), (1, 'ON_CLICK_EVENT_BATTLE'), (1, 'S_PAWN'), "
              "(2, 'KNIGHT'), (2, 'ON_CLICK_EVENT_SHOP'), (3, 'ON_CLICK_EVENT_TALK'), (3, 'S_KNIGHT'), (4, 'BOSS'), "
              "(4, 'ON_CLICK_EVENT_VEHICLE'), (5, 'KING')]");
}

TEST_F(NonPlayerModuleTest, LookupsByVnumAndByCharacter)
{
    EXPECT_EQ(EvalLong("nonplayer.GetEventType(101)"), 1);
    EXPECT_EQ(EvalText("nonplayer.GetMonsterName(20300)"), "Merchant");
    EXPECT_EQ(EvalText("nonplayer.GetMonsterName(7)"), "");
    // An argument of the wrong type gives None here, not an exception, and differs from the empty
    // name of an unknown vnum.
    EXPECT_EQ(EvalText("repr(nonplayer.GetMonsterName('x'))"), "None");

    // Without a character manager, and for a VID without a character or a race without a record.
    EXPECT_EQ(EvalLong("nonplayer.GetLevelByVID(1)"), -1);
    // Constructing the fake is what makes it the manager the module finds: the same call gives -1
    // above and 5 below.
    CFakeCharacterManager characters;
    // The second race is 65536 + 20300 = 85836, which cut to 16 bits is 20300, the Merchant with
    // on_click=2. Race 7 is a character without a record.
    characters.races = {{1, 101}, {2, 0x10000 + 20300}, {3, 7}};
    EXPECT_EQ(EvalLong("nonplayer.GetLevelByVID(1)"), 5);
    EXPECT_EQ(EvalLong("nonplayer.GetGradeByVID(1)"), 4);
    EXPECT_EQ(EvalLong("nonplayer.GetEventTypeByVID(2)"), 2); // the race as 16 bits
    EXPECT_EQ(EvalLong("nonplayer.GetLevelByVID(3)"), -1);
    EXPECT_EQ(EvalLong("nonplayer.GetGradeByVID(9)"), -1);
    // A failed event lookup gives 0, ON_CLICK_EVENT_NONE, where level and grade give -1.
    EXPECT_EQ(EvalLong("nonplayer.GetEventTypeByVID(9)"), 0);
}
} // namespace
