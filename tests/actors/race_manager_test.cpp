/*
 * Checks how race data is found, loaded, kept and dropped, and how a motion list fills a race.
 * Scripts are written to disk, a race is requested from CRaceManager, and the outcome is read from
 * the returned CRaceData and from the captured log, which shows the folders tried and their order.
 * Motion lists are also loaded straight into a CRaceData, without the manager. Names and source
 * names have to be registered before the request that needs them, since a race is looked up on its
 * first request and then kept until Destroy.
 */
#include "actors/motion/RaceMotionData.h"
#include "actors/race/RaceManager.h"
#include "actors/race/RaceMotionList.h"
#include "foundation/pack/VeskPackManager.h"
#include "tests/actors/ActorScriptFixture.h"

#include <sstream>
#include <vector>

namespace
{
// Adds the pack manager and a race manager to the script fixture, with readers that turn an absent
// motion into a plain value, so a test can compare results without handling null pointers.
class RaceManagerTest : public ActorScriptFixture
{
protected:
    // The old capture is destroyed before the new one is built. Assigning alone would construct
    // the new capture first and delete the old one afterwards, so both would exist at once.
    RaceManagerTest()
    {
        // The informational lines too, for the trace of CreateRace.
        m_log.reset();
        m_log = std::make_unique<testsupport::SyserrCapture>(true);
    }

    // The motion's file name repeats the path of its own script, so "fx/wait.tsa" yields
    // "fx/wait.tsa.gr2". A test can then tell from the loaded motion which script it came from.
    static void WriteMotion(const std::string& name)
    {
        WriteText(name, "MotionFileName \"" + name + ".gr2\"\nMotionDuration 1\n");
    }

    // The error lines written while the function ran.
    template <typename F>
    std::vector<std::string> ErrorsOf(F&& f)
    {
        // The log keeps growing through a test, so its length before the call marks where the new
        // lines begin.
        const size_t uBefore = m_log->Text().size();
        f();
        std::vector<std::string> lines;
        std::istringstream in(m_log->Text().substr(uBefore));
        for (std::string line; std::getline(in, line);)
        {
            // getline splits at '\n' and leaves the '\r' of a CRLF ending, which would defeat the
            // ends_with checks.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    // Zero stands for a motion that was never registered as well as for an empty list.
    static size_t VariantCount(CRaceData* pRace, WORD wMotion)
    {
        const CRaceData::TMotionVector* pMotions = nullptr;
        return pRace->GetMotionVectorPointer(MOTION_MODE_GENERAL, wMotion, &pMotions) ? pMotions->size() : 0;
    }

    // 0xFF marks a missing motion or variant. No list here uses a weight of 255, so it cannot be
    // mistaken for a real one.
    static BYTE Weight(CRaceData* pRace, WORD wMotion, size_t uVariant = 0)
    {
        const CRaceData::TMotionVector* pMotions = nullptr;
        if (!pRace->GetMotionVectorPointer(MOTION_MODE_GENERAL, wMotion, &pMotions) || uVariant >= pMotions->size())
            return 0xFF;
        return (*pMotions)[uVariant].byPercentage;
    }

    // Reads variant 0, the first one registered. The mode is asked for first, and a missing mode
    // or motion gives an empty string before pData is used.
    static std::string MotionFile(CRaceData* pRace, WORD wMotion)
    {
        CRaceData::SMotionModeData* pMode = nullptr;
        CRaceMotionData* pData = nullptr;
        if (!pRace->GetMotionModeDataPointer(MOTION_MODE_GENERAL, &pMode) ||
            !pRace->GetMotionDataPointer(MOTION_MODE_GENERAL, wMotion, 0, &pData))
            return {};
        return pData->GetMotionFileName();
    }

    // Declared ahead of m_races, so it is constructed first and still exists while the race
    // manager is destroyed.
    CVeskPackManager m_packs; // disk first, under the test's folder
    CRaceManager m_races;
};

// The folder of a "LOAD TSMFILE" line.
std::string FolderOf(const std::string& line)
{
    // For "TSMFILE[d:/quor work/npc2/beast/beast.tsm]" the result is "npc2". A line without this
    // prefix gives "?", which matches no expected folder.
    const std::string c_strRoot = "TSMFILE[d:/quor work/";
    const size_t uStart = line.find(c_strRoot);
    if (uStart == std::string::npos)
        return "?";
    const size_t uFolder = uStart + c_strRoot.size();
    return line.substr(uFolder, line.find('/', uFolder) - uFolder);
}
} // namespace

// No script exists for "beast" at first, so a request runs through all five folders and logs one
// line for each. Those lines give the search order for the race number.
TEST_F(RaceManagerTest, FolderOrderByRaceNumber)
{
    using TOrder = std::vector<std::string>;
    const TOrder c_kGuild{"guild", "npc", "npc2", "monster", "monster2"};
    const TOrder c_kNpc{"npc", "npc2", "monster", "monster2", "guild"};
    const TOrder c_kNpc2{"npc2", "npc", "monster", "monster2", "guild"};
    const TOrder c_kMonster2{"monster2", "monster", "npc", "npc2", "guild"};
    const TOrder c_kMonster{"monster", "monster2", "npc", "npc2", "guild"};
    // Neighbouring numbers pin the borders: 9000 starts with monster and 9001 with npc, while 8508
    // starts with monster between 8507 and 8510, which start with monster2. Zero and the largest
    // DWORD cover both ends of the range.
    const std::pair<DWORD, const TOrder*> c_aCases[] = {
        {8507, &c_kMonster2}, {8510, &c_kMonster2}, {8508, &c_kMonster}, {1500, &c_kMonster2},
        {2001, &c_kMonster2}, {1399, &c_kMonster},  {1701, &c_kMonster}, {9000, &c_kMonster},
        {9001, &c_kNpc},      {14000, &c_kGuild},   {14999, &c_kGuild},  {20043, &c_kGuild},
        {30000, &c_kNpc2},    {30001, &c_kNpc2},    {0, &c_kMonster},    {0xFFFFFFFF, &c_kNpc2},
    };
    for (const auto& [c_dwRace, pOrder] : c_aCases)
    {
        // A plain local can be captured by the lambda under any standard, whereas structured
        // bindings could not be captured before C++20.
        const DWORD dwRace = c_dwRace;
        SCOPED_TRACE(dwRace);
        m_races.RegisterRaceName(dwRace, "beast");
        CRaceData* pRace = nullptr;
        const std::vector<std::string> lines =
            ErrorsOf([&] { EXPECT_FALSE(m_races.GetRaceDataPointer(dwRace, &pRace)); });
        // Five folder attempts and the closing line of GetRaceDataPointer. The loop and the checks
        // below index up to lines[5], so a different count has to stop the test here.
        ASSERT_EQ(lines.size(), 6u);
        TOrder folders;
        for (size_t i = 0; i < 5; ++i)
        {
            folders.push_back(FolderOf(lines[i]));
            EXPECT_NE(lines[i].find("CRaceManager::RegisterRacePath : RACE[" + std::to_string(dwRace) + "]"),
                      std::string::npos);
            // The fifth folder is the last one, so its line must not announce another path.
            EXPECT_EQ(lines[i].ends_with("ERROR. Will Find Another Path."), i < 4) << lines[i];
        }
        EXPECT_EQ(folders, *pOrder);
        EXPECT_TRUE(lines[0].find("/beast/beast.tsm]") != std::string::npos) << lines[0];
        EXPECT_TRUE(lines[5].ends_with("CRaceManager::GetRaceDataPointer: cannot load data by dwRaceIndex " +
                                       std::to_string(dwRace)));
    }

    // Nothing was filed: once the third folder holds the script the next request loads from there.
    WriteText("quor work/npc/beast/beast.tsm", "BaseModelFileName \"beast.gr2\"\n");
    CRaceData* pRace = nullptr;
    // Race 8507 tries monster2, monster and then npc. The first two still fail with one line each,
    // and the third succeeds silently, hence two lines.
    const std::vector<std::string> lines = ErrorsOf([&] { ASSERT_TRUE(m_races.GetRaceDataPointer(8507, &pRace)); });
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(pRace->GetRace(), 8507u);
    EXPECT_STREQ(pRace->GetBaseModelFileName(), "beast.gr2");
    // A race without its motion list has its shapes and no motion mode.
    CRaceData::TMotionModeDataIterator it;
    EXPECT_FALSE(pRace->CreateMotionModeIterator(it));
    CRaceData* pAgain = nullptr;
    // The second request writes no error and returns the same object. A new search would log the
    // two failing folders again.
    EXPECT_TRUE(ErrorsOf([&] { ASSERT_TRUE(m_races.GetRaceDataPointer(8507, &pAgain)); }).empty());
    EXPECT_EQ(pAgain, pRace);
}

TEST_F(RaceManagerTest, FolderRacesAndSourceNames)
{
    // '#': the folder's "shape.tsm", and always its "motlist.txt" even when the shape script names another list.
    m_races.RegisterRaceName(7, "#fx/");
    WriteText("fx/shape.tsm", "MotionListFileName \"other.txt\"\n");
    WriteText("fx/motlist.txt", "m WAIT wait.tsa 10\n");
    WriteText("fx/other.txt", "m RUN run.tsa 10\n");
    WriteMotion("fx/wait.tsa");
    WriteMotion("fx/run.tsa");
    // The two lists name different motions: WAIT is only in motlist.txt and RUN only in other.txt.
    // A RUN count of zero therefore proves that the list named by the script was not read.
    CRaceData* pRace = nullptr;
    ASSERT_TRUE(m_races.GetRaceDataPointer(7, &pRace));
    EXPECT_EQ(MotionFile(pRace, MOTION_WAIT), "fx/wait.tsa.gr2");
    EXPECT_EQ(VariantCount(pRace, MOTION_RUN), 0u);

    // A filed source name gives the subfolder; the script keeps the race name, the list comes from the script.
    m_races.RegisterRaceName(101, "wolf");
    // The first registration wins for names and for source names alike. Only wolf.tsm under
    // "animals" exists, so a race renamed to "bear" or moved to "ignored" would not load.
    m_races.RegisterRaceName(101, "bear");
    m_races.RegisterRaceSrcName("wolf", "animals");
    m_races.RegisterRaceSrcName("wolf", "ignored");
    WriteText("quor work/monster/animals/wolf.tsm", "MotionListFileName \"list.txt\"\n");
    WriteText("quor work/monster/animals/list.txt", "m RUN run.tsa 10\n");
    WriteMotion("quor work/monster/animals/run.tsa");
    ASSERT_TRUE(m_races.GetRaceDataPointer(101, &pRace));
    EXPECT_EQ(MotionFile(pRace, MOTION_RUN), "quor work/monster/animals/run.tsa.gr2");

    // A folder whose script fails.
    m_races.RegisterRaceName(8, "#broken/");
    EXPECT_FALSE(m_races.GetRaceDataPointer(8, &pRace));
    EXPECT_TRUE(m_log->Has("CRaceManager::RegisterRacePath(race=8).LoadRaceData(broken/shape.tsm)"));
    // An empty name and a number without any name both give null from RegisterRacePath.
    m_races.RegisterRaceName(9, "");
    EXPECT_EQ(m_races.RegisterRacePath(9), nullptr);
    EXPECT_EQ(m_races.RegisterRacePath(10), nullptr);
}

TEST_F(RaceManagerTest, MotionListLines)
{
    // 150 + 1 + 145 + 4 makes 300 characters. The length is split over a folder and a file, so
    // neither part passes the 255 characters that file systems commonly allow for one name.
    const std::string c_strLongName = std::string(150, 'd') + "/" + std::string(145, 'f') + ".tsa";
    ASSERT_EQ(c_strLongName.size(), 300u);
    // Scripts are written for the refused lines too, so X, WAITXYZ and WALK cannot be left out
    // merely because their file is missing.
    const char* const c_aszMotions[] = {"wait.tsa", "wait1.tsa", "x.tsa", "w.tsa", "damage.tsa", "run.tsa", "walk.tsa"};
    for (const char* c_szMotion : c_aszMotions)
        WriteMotion(std::string("race/") + c_szMotion);
    WriteMotion("race/" + c_strLongName);
    WriteText("race/motlist.txt", "m WAIT3 wait.tsa 40\r\n"
                                  "m WAIT12 wait1.tsa 30\r\n"
                                  "m X x.tsa 10\r\n"
                                  "m WAITXYZ w.tsa 10\r\n"
                                  "\tm\tFRONT_DAMAGE damage.tsa 20\r\n"
                                  "m RUN run.tsa\r\n"
                                  "m WALK\r\n"
                                  "\r\n"
                                  "m SPECIAL3 " +
                                      c_strLongName + " 5\n");

    // Delete is the deleter, so the race goes back the way New handed it out even when an ASSERT
    // leaves the test early.
    const std::unique_ptr<CRaceData, void (*)(CRaceData*)> pRace(CRaceData::New(), CRaceData::Delete);
    // Neither the mode nor the normal attack without the file.
    EXPECT_FALSE(LoadRaceMotionList(pRace.get(), "race/", "race/missing.txt"));
    CRaceData::TMotionModeDataIterator it;
    EXPECT_FALSE(pRace->CreateMotionModeIterator(it));
    WORD wAttack = 0;
    EXPECT_FALSE(pRace->GetNormalAttackIndex(MOTION_MODE_GENERAL, &wAttack));

    // The same race is used again after the failed load. The general mode and its normal attack
    // appear only now, although no line of the list names an attack.
    ASSERT_TRUE(LoadRaceMotionList(pRace.get(), "race/", "race/motlist.txt"));
    ASSERT_TRUE(pRace->GetNormalAttackIndex(MOTION_MODE_GENERAL, &wAttack));
    EXPECT_EQ(wAttack, MOTION_NORMAL_ATTACK);

    ASSERT_EQ(VariantCount(pRace.get(), MOTION_WAIT), 2u);
    EXPECT_EQ(MotionFile(pRace.get(), MOTION_WAIT), "race/wait.tsa.gr2");
    // WAIT3 and WAIT12 become two variants of one motion in the order of their lines. The digits
    // do not choose the variant, and the weights 40 and 30 stay with their own lines.
    EXPECT_EQ(Weight(pRace.get(), MOTION_WAIT, 0), 40);
    EXPECT_EQ(Weight(pRace.get(), MOTION_WAIT, 1), 30);
    EXPECT_EQ(VariantCount(pRace.get(), MOTION_DAMAGE), 1u);
    EXPECT_EQ(Weight(pRace.get(), MOTION_RUN), 20); // three fields: the weight before
    EXPECT_EQ(VariantCount(pRace.get(), MOTION_WALK), 0u);
    // The digit is added to the first special motion, so SPECIAL3 is MOTION_SPECIAL_1 + 3 and not
    // the third one.
    EXPECT_EQ(MotionFile(pRace.get(), MOTION_SPECIAL_1 + 3), "race/" + c_strLongName + ".gr2");
    // No SPAWN: the damage motion doubles as it, with the last line's weight.
    EXPECT_EQ(MotionFile(pRace.get(), MOTION_SPAWN), "race/damage.tsa.gr2");
    EXPECT_EQ(Weight(pRace.get(), MOTION_SPAWN), 5);

    // With a SPAWN line the damage motion is not registered twice.
    WriteText("race/spawn.txt", "m FRONT_DAMAGE damage.tsa 20\nm SPAWN wait.tsa 1\n");
    // A fresh race is needed, since the first one already holds a SPAWN motion taken from its
    // damage line.
    const std::unique_ptr<CRaceData, void (*)(CRaceData*)> pSpawn(CRaceData::New(), CRaceData::Delete);
    ASSERT_TRUE(LoadRaceMotionList(pSpawn.get(), "race/", "race/spawn.txt"));
    EXPECT_EQ(VariantCount(pSpawn.get(), MOTION_SPAWN), 1u);
    EXPECT_EQ(MotionFile(pSpawn.get(), MOTION_SPAWN), "race/wait.tsa.gr2");
}

// A trailing number is dropped for some names and added for others. WAIT12 is still MOTION_WAIT,
// but COMBO_ATTACK2 is two past MOTION_COMBO_ATTACK_1, and SPECIAL5 is 33 + 5 = 38. Letters after
// a known name, lower case and an empty name are refused; -1 marks these cases.
TEST_F(RaceManagerTest, MotionListNames)
{
    const std::pair<const char*, int> c_aCases[] = {
        {"SPAWN", MOTION_SPAWN},
        {"WAIT3", MOTION_WAIT},
        {"WAIT12", MOTION_WAIT},
        {"FRONT_DEAD2", MOTION_DEAD},
        {"COMBO_ATTACK", MOTION_COMBO_ATTACK_1},
        {"COMBO_ATTACK2", MOTION_COMBO_ATTACK_3},
        {"BACK_KNOCKDOWN1", MOTION_DAMAGE_FLYING_BACK},
        {"SPECIAL", 33},
        {"SPECIAL5", 38},
        {"SKILL1", 171},
        {"SKILL5", 175},
        {"X", -1},
        {"WAITXYZ", -1},
        {"", -1},
        {"wait", -1},
    };
    for (const auto& [c_szName, iMotion] : c_aCases)
    {
        // Starts at zero for each case, so a value found for the previous name cannot satisfy this
        // one.
        WORD wMotion = 0;
        EXPECT_EQ(FindRaceMotionListName(c_szName, &wMotion), iMotion >= 0) << c_szName;
        if (iMotion >= 0)
            EXPECT_EQ(wMotion, iMotion) << c_szName;
    }
}

TEST_F(RaceManagerTest, CreateSelectAndDestroy)
{
    // Race 5 has no registered name. It exists only through CreateRace, which matters after
    // Destroy below.
    m_races.CreateRace(5);
    EXPECT_TRUE(m_log->LogText().find("CRaceManager::CreateRace(dwRaceIndex=5)") != std::string::npos);
    m_races.CreateRace(5);
    EXPECT_TRUE(m_log->Has("RaceManager::CreateRace : Race 5 already created"));

    EXPECT_EQ(m_races.GetSelectedRaceData(), nullptr);
    m_races.SelectRace(5);
    CRaceData* pSelected = m_races.GetSelectedRaceData();
    ASSERT_NE(pSelected, nullptr);
    EXPECT_EQ(pSelected->GetRace(), 5u);
    // Race 6 was never created, so selecting it leaves the earlier selection in place.
    m_races.SelectRace(6);
    EXPECT_EQ(m_races.GetSelectedRaceData(), pSelected);
    CRaceData* pRace = nullptr;
    ASSERT_TRUE(m_races.GetRaceDataPointer(5, &pRace));
    EXPECT_EQ(pRace, pSelected);

    // The races go, the names stay.
    m_races.RegisterRaceName(7, "#fx/");
    WriteText("fx/shape.tsm", "BaseModelFileName \"a.gr2\"\n");
    // Race 5 cannot be loaded again without a name, so its request fails afterwards. Race 7 was
    // registered but not yet requested, and it still loads because its name outlives the call.
    m_races.Destroy();
    EXPECT_EQ(m_races.GetSelectedRaceData(), nullptr);
    EXPECT_FALSE(m_races.GetRaceDataPointer(5, &pRace));
    EXPECT_TRUE(m_races.GetRaceDataPointer(7, &pRace));

    // The path is put in front of a name as it stands, so it needs its own closing slash. A name
    // beginning with "./" is returned unchanged, and an empty one gives the bare path.
    m_races.SetPathName("d:/quor work/pc/");
    EXPECT_STREQ(m_races.GetFullPathFileName("warrior/wait.tsa"), "d:/quor work/pc/warrior/wait.tsa");
    EXPECT_STREQ(m_races.GetFullPathFileName("./local.tsa"), "./local.tsa");
    EXPECT_STREQ(m_races.GetFullPathFileName(""), "d:/quor work/pc/");
}
