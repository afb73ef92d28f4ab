// The quest list, driven the way the quest-info receiver drives it, and module quest over it.
#include "features/quest/PythonQuest.h"
#include "features/quest/QuestModule.h"
#include "foundation/python/ScriptHandles.h"
#include "foundation/timer/Timer.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/ResourceManager.h"
#include "platform/Clock.h"
#include "tests/foundation/PythonFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace
{
// The optional fields of one quest-info packet.
struct SQuestInfo
{
    DWORD dwIndex = 0;
    // Holds three states: absent means an update, zero an end, and anything else a begin.
    std::optional<BYTE> begin;
    // Absent and empty differ only in the type: an update skips both, and a begin stores an empty
    // string for both.
    std::optional<std::string> title, clockName, counterName, iconFileName;
    std::optional<int> clockValue, counterValue;
};

// The receiver's three ways: begin, end, update.
void Receive(CPythonQuest& rQuest, const SQuestInfo& c_rInfo)
{
    // A begin builds a whole instance, so missing fields become empty or 0 and nothing is carried
    // over from a quest held under the same index. The start time is not filled in here; the list
    // stamps it.
    if (c_rInfo.begin && *c_rInfo.begin)
    {
        CPythonQuest::SQuestInstance kInstance;
        kInstance.index = c_rInfo.dwIndex;
        kInstance.title = c_rInfo.title.value_or("");
        kInstance.clockName = c_rInfo.clockName.value_or("");
        kInstance.clockValue = c_rInfo.clockValue.value_or(0);
        kInstance.counterName = c_rInfo.counterName.value_or("");
        kInstance.counterValue = c_rInfo.counterValue.value_or(0);
        kInstance.iconFileName = c_rInfo.iconFileName.value_or("");
        rQuest.RegisterQuestInstance(kInstance);
        return;
    }
    if (c_rInfo.begin)
    {
        // Ending an index that is not held is allowed and changes nothing.
        rQuest.DeleteQuestInstance(c_rInfo.dwIndex);
        return;
    }
    // The quest has to exist before the setters below run, as they address it by index.
    if (!rQuest.IsQuest(c_rInfo.dwIndex))
        rQuest.MakeQuest(c_rInfo.dwIndex);
    if (c_rInfo.title && !c_rInfo.title->empty())
        rQuest.SetQuestTitle(c_rInfo.dwIndex, *c_rInfo.title);
    if (c_rInfo.clockName && !c_rInfo.clockName->empty())
        rQuest.SetQuestClockName(c_rInfo.dwIndex, *c_rInfo.clockName);
    if (c_rInfo.counterName && !c_rInfo.counterName->empty())
        rQuest.SetQuestCounterName(c_rInfo.dwIndex, *c_rInfo.counterName);
    if (c_rInfo.iconFileName && !c_rInfo.iconFileName->empty())
        rQuest.SetQuestIconFileName(c_rInfo.dwIndex, *c_rInfo.iconFileName);
    // Unlike the strings, a number is applied whenever present, even when it is 0.
    if (c_rInfo.clockValue)
        rQuest.SetQuestClockValue(c_rInfo.dwIndex, *c_rInfo.clockValue);
    if (c_rInfo.counterValue)
        rQuest.SetQuestCounterValue(c_rInfo.dwIndex, *c_rInfo.counterValue);
}

class QuestTest : public testsupport::PythonTest
{
protected:
    QuestTest()
    {
        // The game clock runs on an injected millisecond source, starting at 0.
        platform::SetTimeSource([this] { return m_dwNow; });
        // Made after the source is installed, so the timer takes its start from m_dwNow and not
        // from the real clock.
        m_pTimer = std::make_unique<CTimer>();
    }
    // The source holds a pointer to this fixture, so it is removed before the members go away.
    ~QuestTest() override { platform::SetTimeSource({}); }

    void SetUp() override
    {
        if (!python::IsModuleRegistered("quest"))
            initquest();
        PythonTest::SetUp();
        ASSERT_TRUE(launcher.RunLine("import quest"));
        // Gives the resource manager a way to make an image object for names ending in tga, which
        // the icon lookups need.
        resources.RegisterResourceCreator("tga", [](const char* c_szName)
                                          { return std::make_unique<CGraphicImage>(c_szName); });
    }

    // Sets an absolute time, not a step, so a test can also move the clock back.
    void At(DWORD dwMilliseconds) { m_dwNow = dwMilliseconds; }
    // Writes each quest as index:title@start with a space after it, in list order. The start is in
    // seconds, so a begin at 5000 ms shows as @5.
    std::string Quests()
    {
        std::string list;
        for (DWORD i = 0; i < quest.GetQuestCount(); ++i)
        {
            const CPythonQuest::SQuestInstance* pInstance = nullptr;
            EXPECT_TRUE(quest.GetQuestInstancePtr(i, &pInstance));
            list += std::to_string(pInstance->index) + ":" + pInstance->title + "@" +
                    std::to_string(pInstance->startTime) + " ";
        }
        return list;
    }
    std::string IconOf(int iPosition)
    {
        // The second item of the quest data is a script handle to the icon. It is resolved back to
        // the image so that tests can compare file names; "none" means that the handle leads to no
        // image.
        const DWORD dwHandle = DWORD(EvalLong(("quest.GetQuestData(" + std::to_string(iPosition) + ")[1]").c_str()));
        const CGraphicImage* pImage = python::ResolveScriptHandle<CGraphicImage>(dwHandle);
        return pImage ? pImage->GetFileNameString() : "none";
    }

    DWORD m_dwNow = 0;
    std::unique_ptr<CTimer> m_pTimer;
    CResourceManager resources;
    // Declared after the resources, so it is destroyed first and can let go of its icons while the
    // manager still exists.
    CPythonQuest quest;
};

TEST_F(QuestTest, BeginEndAndUpdate)
{
    At(5000);
    Receive(quest, {.dwIndex = 1, .begin = 1, .title = "first"});
    Receive(quest, {.dwIndex = 2, .begin = 1, .title = "second", .counterName = "wolves", .counterValue = 3});
    At(9000);
    // A begin for a held index replaces it at the end, its clock restarted.
    Receive(quest, {.dwIndex = 1, .begin = 1, .title = "again"});
    EXPECT_EQ(Quests(), "2:second@5 1:again@9 ");

    // An update for a new index makes it first; an empty title keeps the held one.
    Receive(quest, {.dwIndex = 3, .clockValue = 60});
    Receive(quest, {.dwIndex = 2, .title = "", .counterValue = 4});
    EXPECT_EQ(Quests(), "2:second@5 1:again@9 3:@9 ");
    // The slice takes items 0 and 2, the title and the counter name. Item 1 is an icon handle
    // whose value is not fixed.
    EXPECT_EQ(EvalText("repr(quest.GetQuestData(0)[::2])"), "('second', 'wolves')");
    EXPECT_EQ(EvalLong("quest.GetQuestData(0)[3]"), 4);
    EXPECT_EQ(EvalText("repr([quest.GetQuestIndex(p) for p in range(quest.GetQuestCount())])"), "[2, 1, 3]");

    Receive(quest, {.dwIndex = 1, .begin = 0});
    // Index 7 was never held, so only the end for index 1 shows in the list.
    Receive(quest, {.dwIndex = 7, .begin = 0});
    EXPECT_EQ(Quests(), "2:second@5 3:@9 ");
    ExpectNone({"quest.Clear()"});
    EXPECT_EQ(EvalLong("quest.GetQuestCount()"), 0);
    EXPECT_EQ(EvalLong("quest.QUEST_MAX_NUM"), 5);
}

TEST_F(QuestTest, RemainingClockTime)
{
    At(1000000);
    Receive(quest, {.dwIndex = 1, .begin = 1, .clockName = "left", .clockValue = 60});
    Receive(quest, {.dwIndex = 2, .begin = 1, .clockValue = -1});
    Receive(quest, {.dwIndex = 3, .begin = 1, .clockValue = 2147483647});
    At(1030400);
    // 60 - (1030 - 1000) = 30; the extra 400 ms do not count as a second.
    EXPECT_EQ(EvalText("repr(quest.GetQuestLastTime(0))"), "('left', 30)");
    // A clock value of -1 reads as 0 at any time, not as -1 - 30.
    EXPECT_EQ(EvalLong("quest.GetQuestLastTime(1)[1]"), 0);
    At(1075000);
    // 75 seconds have gone by, so 60 - 75 = -15: an expired clock goes on below zero.
    EXPECT_EQ(EvalLong("quest.GetQuestLastTime(0)[1]"), -15);
    // Set at second 1000, read at second 0 (a restarted clock): the sum passes 2^31 and clamps.
    At(0);
    EXPECT_EQ(EvalLong("quest.GetQuestLastTime(2)[1]"), 2147483647);

    // Setting the clock value restarts it.
    At(2000000);
    // Takes the quest's index, 1, while the script call below takes its position, 0. The clock
    // restarts at second 2000, so 10 - 4 = 6 remain.
    quest.SetQuestClockValue(1, 10);
    At(2004000);
    EXPECT_EQ(EvalLong("quest.GetQuestLastTime(0)[1]"), 6);
}

TEST_F(QuestTest, PositionsAndArgumentErrors)
{
    Receive(quest, {.dwIndex = 4, .begin = 1});
    // The quest has index 4 but position 0, so position 1 is just past the end.
    for (const char* c_szCall : {"quest.GetQuestData(1)", "quest.GetQuestIndex(1)", "quest.GetQuestLastTime(-1)"})
    {
        SCOPED_TRACE(c_szCall);
        python::PyObjectPtr result(
            PyRun_String(c_szCall, Py_eval_input, launcher.GetMainDictionary(), launcher.GetMainDictionary()));
        ASSERT_FALSE(result);
        ASSERT_TRUE(PyErr_ExceptionMatches(PyExc_RuntimeError));
        // The error stays set in the interpreter until cleared and would disturb the next call.
        PyErr_Clear();
    }
    ASSERT_TRUE(launcher.RunLine("try:\n    quest.GetQuestData(1)\nexcept RuntimeError as e:\n    msg = str(e)\n"
                                 "try:\n    quest.GetQuestIndex('0')\nexcept TypeError:\n    bad = 1\n"));
    // The number in the message is the position that was asked for. A string argument is a
    // different error, TypeError.
    EXPECT_EQ(EvalText("msg"), "Failed to find quest by index 1");
    EXPECT_EQ(EvalLong("bad"), 1);
}

TEST_F(QuestTest, IconsUnderTheQuestIconFolderOnly)
{
    Receive(quest, {.dwIndex = 1, .begin = 1, .iconFileName = "wolf.tga"});
    Receive(quest, {.dwIndex = 2, .begin = 1});
    Receive(quest, {.dwIndex = 3, .begin = 1, .iconFileName = "../../x.tga"});
    Receive(quest, {.dwIndex = 4, .begin = 1, .iconFileName = "c:/x.tga"});
    // The resource manager keeps names normalised.
    EXPECT_EQ(IconOf(0), R"(d:\quor work\ui\game\quest\questicon\wolf.tga)");
    // No name, a name that climbs out of the folder and a name with a drive all end at the same
    // default icon, so a quest always has something to show.
    for (int iPosition : {1, 2, 3})
        EXPECT_EQ(IconOf(iPosition), R"(season1\icon\scroll_open.tga)") << iPosition;
    // A refused name leaves a log line that quotes it as received.
    EXPECT_NE(ErrorLog().find("\"../../x.tga\" leaves the icon folder"), std::string::npos);
}
} // namespace
