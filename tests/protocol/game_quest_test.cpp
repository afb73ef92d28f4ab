// Quest and dialogue packets on the real quest list and event manager: the dialogue script, the quest information
// with its flag-selected fields, the timed question, and the two quest requests of module net.
#include "features/event/EventSet.h"
#include "features/event/PythonEventManager.h"
#include "features/quest/PythonQuest.h"
#include "foundation/python/PythonModules.h"
#include "protocol/module/NetModule.h"
#include "tests/protocol/ProtocolFixture.h"
#include "tests/support/WireBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using testsupport::Bytes;
using testsupport::Cat;
using testsupport::Field;
using testsupport::PutLE16;
using testsupport::PutLE32;

constexpr uint8_t c_byQuestPing = 44;

void PutText(Bytes* pBytes, const std::string& c_rText)
{
    pBytes->insert(pBytes->end(), c_rText.begin(), c_rText.end());
}

// Header 81 with the body as given; its length field counts the whole.
Bytes QuestInfo(uint16_t wIndex, uint8_t byFlags, const Bytes& c_rBody)
{
    Bytes packet{81, 0, 0, 0, 0, byFlags};
    PutLE16(&packet, 3, wIndex);
    packet.insert(packet.end(), c_rBody.begin(), c_rBody.end());
    PutLE16(&packet, 1, uint32_t(packet.size()));
    return packet;
}

Bytes Value(int32_t iValue)
{
    return testsupport::LE32(uint32_t(iValue));
}

Bytes Script(uint8_t bySkin, const std::string& c_rText)
{
    Bytes packet{45, 0, 0, bySkin, 0, 0};
    PutText(&packet, c_rText);
    PutLE16(&packet, 1, uint32_t(packet.size()));
    return packet;
}

class GameQuestTest : public testsupport::ProtocolTest
{
protected:
    void SetUp() override
    {
        RegisterNetModule();
        ProtocolTest::SetUp();
        RecordGameWindow();
        stream->SetGamePhase();
        stream->OnProcess(); // the first frame's refresh step
        ClearCalls();
    }
    void TearDown() override
    {
        m_events.Destroy();
        ProtocolTest::TearDown();
    }
    const CPythonQuest::SQuestInstance* Quest(DWORD dwPosition) const
    {
        const CPythonQuest::SQuestInstance* pInstance = nullptr;
        return m_quest.GetQuestInstancePtr(dwPosition, &pInstance) ? pInstance : nullptr;
    }

    CPythonQuest m_quest;
    CPythonEventManager m_events;
};

TEST_F(GameQuestTest, EachPacketIsTakenWholeThenAPingGivesOnePong)
{
    const Bytes c_akPackets[] = {
        Script(0, ""),
        Script(1, "[ENTER]hello[DONE]"),
        QuestInfo(1, 0, {}),
        QuestInfo(2, 0, Bytes(9, c_byQuestPing)),     // extra bytes after the selected fields
        QuestInfo(3, 0x7F, Bytes(10, c_byQuestPing)), // selects more than the packet holds
        QuestInfo(4, 0x01, {}),                       // its begin byte is missing
        Cat({Bytes{46}, Bytes(73, c_byQuestPing)}),
    };
    for (const Bytes& c_rPacket : c_akPackets)
    {
        SCOPED_TRACE(int(c_rPacket[0]));
        ExpectReadExactly(c_rPacket);
    }
    // The quests whose fields reach past their packet were left alone, and said so.
    EXPECT_FALSE(m_quest.IsQuest(3));
    EXPECT_FALSE(m_quest.IsQuest(4));
    EXPECT_EQ(CountErrors("RecvQuestInfoPacket - quest 3 selects fields"), 1) << syserr.Text();
}

TEST_F(GameQuestTest, ANewQuestTakesEveryFieldWithTextsEndingInsideTheirFields)
{
    const std::string c_long(40, 'T');
    Receive(QuestInfo(7, 0x7F,
                      Cat({Bytes{1}, Field(c_long, 31), Field("clock", 17), Value(-1), Field("kills", 17), Value(12),
                           Field(c_long, 25)})));
    ASSERT_EQ(m_quest.GetQuestCount(), 1u);
    const CPythonQuest::SQuestInstance* pQuest = Quest(0);
    EXPECT_EQ(pQuest->index, 7u);
    EXPECT_EQ(pQuest->title, std::string(30, 'T'));
    EXPECT_EQ(pQuest->clockName, "clock");
    EXPECT_EQ(pQuest->clockValue, -1);
    EXPECT_EQ(pQuest->counterName, "kills");
    EXPECT_EQ(pQuest->counterValue, 12);
    EXPECT_EQ(pQuest->iconFileName, std::string(24, 'T'));
    EXPECT_EQ(Calls(), "[('game', 'RefreshQuest')]");

    // An update changes only what it selects and names.
    Receive(QuestInfo(7, 0x02 | 0x20, Cat({Field("", 31), Value(13)})));
    EXPECT_EQ(pQuest->title, std::string(30, 'T'));
    EXPECT_EQ(pQuest->counterValue, 13);
    EXPECT_EQ(pQuest->clockName, "clock");
}

TEST_F(GameQuestTest, BeginZeroDeletesAndAClockAloneCreates)
{
    Receive(QuestInfo(5, 0x08, Value(90)));
    ASSERT_TRUE(m_quest.IsQuest(5));
    EXPECT_EQ(Quest(0)->clockValue, 90);
    EXPECT_EQ(Quest(0)->title, "");
    EXPECT_EQ(Quest(0)->counterValue, 0);

    // Ended: nothing past the begin byte is needed or read.
    ClearCalls();
    Receive(QuestInfo(5, 0x01 | 0x02, Bytes{0}));
    EXPECT_FALSE(m_quest.IsQuest(5));
    EXPECT_EQ(Calls(), "[('game', 'RefreshQuest')]");
}

TEST_F(GameQuestTest, ScriptsOpenTheQuestWindowWithTheirSkin)
{
    // An empty script is refused by the event manager: no window, but the packet is handled.
    Receive(Script(3, ""));
    EXPECT_EQ(Calls(), "[]");

    Receive(Script(3, "[ENTER]hello[DONE]"));
    ASSERT_NE(Calls().find("('game', 'OpenQuestWindow', 3, "), std::string::npos) << Calls();
    const int iIndex = int(EvalLong("calls[0][3]"));
    ASSERT_NE(m_events.GetEventSetPtr(iIndex), nullptr);

    // The buffer is reused: a shorter script after a longer one carries nothing of it.
    Receive(Script(0, "[ENTER]" + std::string(300, 'a')));
    ClearCalls();
    Receive(Script(2, "[ENTER]"));
    ASSERT_NE(Calls().find("('game', 'OpenQuestWindow', 2, "), std::string::npos) << Calls();
    const CPythonEventManager::SEventSet* pSet = m_events.GetEventSetPtr(int(EvalLong("calls[0][3]")));
    ASSERT_NE(pSet, nullptr);
    CScriptGroup kCommands = pSet->ScriptGroup;
    CScriptGroup::SCmd kCommand;
    ASSERT_TRUE(kCommands.GetCmd(kCommand));
    EXPECT_EQ(kCommand.name, "ENTER");
    EXPECT_FALSE(kCommands.GetCmd(kCommand));
}

TEST_F(GameQuestTest, TheTimedQuestionReachesTheWindow)
{
    Bytes packet(74, 0);
    packet[0] = 46;
    std::fill_n(packet.begin() + 1, 65, 'q'); // a message filling its field
    PutLE32(&packet, 66, 30);
    PutLE32(&packet, 70, 1234);
    Receive(packet);
    EXPECT_EQ(Calls(), "[('game', 'BINARY_OnQuestConfirm', '" + std::string(65, 'q') + "', 30, 1234)]");
}

TEST_F(GameQuestTest, NetSendsTheAnswerAndTheTextInTheirRecords)
{
    ASSERT_TRUE(launcher.RunLine("import net"));
    ExpectNone({"net.SendQuestConfirmPacket(1, 0x01020304)", "net.SendQuestInputStringPacket('x' * 80)"});
    Bytes expected{31, 1, 4, 3, 2, 1, 30};
    expected.resize(expected.size() + 64, 'x');
    expected.push_back(0);
    EXPECT_EQ(stream->Sent(), expected);
    EXPECT_EQ(CountLog(" SendQuestConfirmPacket : 1, 16909060"), 1);

    EXPECT_EQ(Error("net.SendQuestConfirmPacket(1)"), "bad argument type for built-in operation");
    EXPECT_EQ(Error("net.SendQuestInputStringPacket(3)"), "bad argument type for built-in operation");
}
} // namespace
