// The test server's soak against the real stream over 127.0.0.1, with the character manager, the local player,
// ground items and the dialogue engine behind it, pumped in the test's own loop on an injected clock. Small scripts
// play the soak's player: slot 0 into the game, a new login after every disconnect.
#include "features/event/EventModule.h"
#include "protocol/module/NetModule.h"
#include "tests/protocol/RealGameFixture.h"
#include "tools/testserver/Soak.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr DWORD c_dwMainVID = 900001;
constexpr LONG c_lX = 12800;
constexpr LONG c_lY = 12800;

// The scripts' side: the handler and phase windows of a player who logs in again whenever a connection ends.
constexpr const char* c_szSoakScripts = R"(
import event
import net

class Handler:
    def __init__(self):
        self.disconnects = 0
        self.games = 0
    def SetLoginPhase(self):
        self.disconnects += 1
    def SetSelectEmpirePhase(self):
        net.SendSelectCharacterPacket(0)
    def SetSelectCharacterPhase(self):
        net.SendSelectCharacterPacket(0)
    def SetLoadingPhase(self):
        pass
    def SetGamePhase(self):
        self.games += 1

class Sink:
    def __getattr__(self, name):
        if name.startswith('__'):
            raise AttributeError(name)
        return lambda *args: None

class LoadWindow(Sink):
    def LoadData(self, x, y):
        net.SendEnterGamePacket()
        net.StartGame()

class GameWindow(Sink):
    def OpenQuestWindow(self, skin, index):
        event.ClearEventSet(index)

handler = Handler()
loadWindow = LoadWindow()
gameWindow = GameWindow()
sink = Sink()
)";

class SoakTest : public protocoltest::CRealGameFixture
{
public:
    void SetUp() override
    {
        CRealGameFixture::SetUp();
        LoadMap();
        MakeBodyRace(0, {MOTION_WAIT, MOTION_WALK, MOTION_RUN, MOTION_DEAD, MOTION_DAMAGE});
        MakeBodyRace(101, {MOTION_WAIT, MOTION_WALK, MOTION_RUN, MOTION_DEAD, MOTION_DAMAGE});

        if (!python::IsModuleRegistered("net"))
            initnet();
        if (!python::IsModuleRegistered("event"))
            initevent();
        ASSERT_TRUE(m_launcher.Create("vesk.python"));
        python::InitializeModules();
        ASSERT_TRUE(m_launcher.RunLine(c_szSoakScripts));
        python::PyObjectPtr poHandler(m_eval.Eval("handler"));
        python::PyObjectPtr poLoad(m_eval.Eval("loadWindow"));
        python::PyObjectPtr poGame(m_eval.Eval("gameWindow"));
        python::PyObjectPtr poSink(m_eval.Eval("sink"));
        CreateGameClasses(poGame.get());
        m_stream->SetHandler(poHandler.get());
        m_stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_LOGIN, poSink.get());
        m_stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_SELECT, poSink.get());
        m_stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_LOAD, poLoad.get());
        ASSERT_TRUE(m_server.Listen());
    }

    testserver::SGameScenario Scenario() const { return MainCharacterScenario(c_dwMainVID, c_lX, c_lY); }

    void Connect()
    {
        m_stream->SetLoginInfo("soak", "soak");
        ASSERT_TRUE(m_stream->ConnectToHost("127.0.0.1", m_server.GetPort()));
    }

    // One 50 ms frame: the server's step, the stream, the characters; a disconnect the scripts heard of is answered
    // by a new login.
    void Frame(testserver::CSoakServer& rkSoak)
    {
        m_dwNow += 50;
        m_timer->Advance();
        m_app.fElapsed = 0.05f;
        rkSoak.Step();
        m_stream->Process();
        m_characterManager->Update();
        m_player->Update();
        const int iDisconnects = int(m_eval.EvalLong("handler.disconnects"));
        if (iDisconnects > m_iDisconnectsSeen)
        {
            m_iDisconnectsSeen = iDisconnects;
            Connect();
        }
    }

    int m_iDisconnectsSeen = 0;
};

TEST_F(SoakTest, ThousandsOfMixedRecordsLeaveEveryPingAnsweredAndEveryDisconnectHeardOnce)
{
    testserver::CSoakServer kSoak(m_server, 59, Scenario());
    kSoak.SetDisconnectEvery(40, 120);
    Connect();
    const testserver::SSoakStatistics& c_rkStatistics = kSoak.GetStatistics();
    for (int i = 0; i < 200000 && c_rkStatistics.iRecords < 3000; ++i)
        Frame(kSoak);
    // The last disconnect reaches the scripts within a few frames.
    for (int i = 0; i < 100 && m_eval.EvalLong("handler.disconnects") != c_rkStatistics.iDisconnects; ++i)
        Frame(kSoak);

    EXPECT_GE(c_rkStatistics.iRecords, 3000);
    EXPECT_GE(c_rkStatistics.iHostile, 300);
    EXPECT_EQ(c_rkStatistics.iPingsUnanswered, 0);
    EXPECT_EQ(c_rkStatistics.iDropsMissed, 0);
    EXPECT_GE(c_rkStatistics.iDisconnects, 3);
    EXPECT_GT(c_rkStatistics.iDisconnects, c_rkStatistics.iServerDrops); // the client dropped some itself
    EXPECT_EQ(m_eval.EvalLong("handler.disconnects"), c_rkStatistics.iDisconnects);
    // Every disconnect was followed by a new login into the game.
    EXPECT_GE(m_eval.EvalLong("handler.games"), c_rkStatistics.iDisconnects);
    EXPECT_GE(c_rkStatistics.iConnections, c_rkStatistics.iDisconnects);
}

TEST(SoakTrafficTest, ASeedReplaysItsTrafficAndAnotherSeedDoesNot)
{
    auto traffic = [](uint32_t dwSeed)
    {
        testserver::CSoakTraffic kTraffic(dwSeed, c_dwMainVID, c_lX, c_lY);
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 200; ++i)
            for (const testserver::SSoakRecord& c_rkRecord : kTraffic.Next())
                bytes.insert(bytes.end(), c_rkRecord.bytes.begin(), c_rkRecord.bytes.end());
        return bytes;
    };
    EXPECT_EQ(traffic(59), traffic(59));
    EXPECT_NE(traffic(59), traffic(60));
}
} // namespace
