/*
 * Feeds a client network stream raw server bytes and checks how it moves between phases, answers
 * handshakes and reports a lost connection. The observed results are the phase name, the calls
 * recorded from the script windows, the log lines and the bytes sent back. Tests without a socket
 * put bytes in with Feed and then pump OnProcess or call one receive method directly. The last two
 * connect over the loopback address and pump Process until the outcome shows. Recorded calls pile
 * up within a test, so ClearCalls comes before a step whose calls are checked alone.
 */
#include "foundation/settings/NetValues.h"
#include "foundation/timer/Timer.h"
#include "platform/Clock.h"
#include "protocol/seams/ProtocolSeams.h"
#include "tests/protocol/ProtocolFixture.h"
#include "tools/testpeer/TestPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using testsupport::KeyAgreement;
using testsupport::ProtocolTest;

// One object stands in for three seams. The single DeleteAllInstances override serves both the
// flying and the effect manager, so one loading phase raises deletes by 2 and playerClears by 1.
class CountingLoadingSeams : public IPythonPlayerSeam, public IFlyingManagerSeam, public IEffectManagerSeam
{
public:
    void Clear() override { ++playerClears; }
    void DeleteAllInstances() override { ++deletes; }
    int playerClears = 0;
    int deletes = 0;
};

std::vector<uint8_t> Phase(uint8_t phase)
{
    // A phase packet is two bytes, the header 253 and the phase number: {253, 1} enters the
    // handshake phase.
    return {253, phase};
}

TEST_F(ProtocolTest, PhasePacketsMoveTheStream)
{
    CountingLoadingSeams kLoading;
    PythonPlayerSeam::Install(&kLoading);
    FlyingManagerSeam::Install(&kLoading);
    EffectManagerSeam::Install(&kLoading);

    EXPECT_EQ(stream->GetPhaseName(), "OffLine");
    ASSERT_TRUE(stream->Feed(Phase(1)));
    stream->OnProcess();
    EXPECT_EQ(stream->GetPhaseName(), "HandShake");
    EXPECT_EQ(Calls(), "[('login', 'OnHandShake')]");

    // 0 reports a lost connection and keeps the phase; 9 is read and ignored.
    ClearCalls();
    ASSERT_TRUE(stream->Feed(Phase(0)));
    stream->OnProcess();
    EXPECT_EQ(Calls(), "[('handler', 'SetLoginPhase')]");
    EXPECT_EQ(stream->GetPhaseName(), "HandShake");
    ClearCalls();
    ASSERT_TRUE(stream->Feed(Phase(9)));
    stream->OnProcess();
    EXPECT_EQ(Calls(), "[]");
    EXPECT_EQ(stream->GetPhaseName(), "HandShake");
    // An empty buffer shows that the ignored packet was taken out whole, so its second byte cannot
    // be mistaken for the next header.
    EXPECT_EQ(stream->GetRecvBufferSize(), 0);

    // Select twice: entered twice, the handler asked twice.
    ASSERT_TRUE(stream->Feed(Phase(3)));
    stream->OnProcess();
    ASSERT_TRUE(stream->Feed(Phase(3)));
    stream->OnProcess();
    EXPECT_EQ(stream->GetPhaseName(), "Select");
    EXPECT_EQ(CountLog("## Network - Select Phase ##"), 2);
    EXPECT_EQ(Calls(), "[('handler', 'SetSelectEmpirePhase'), ('handler', 'SetSelectEmpirePhase')]");

    // A header the select phase does not take: one line naming it, only that packet skipped.
    ASSERT_TRUE(stream->Feed(std::vector<uint8_t>(45, 15)));
    ASSERT_TRUE(stream->Feed({44}));
    stream->OnProcess();
    // The 45 bytes of value 15 are one packet. Had the skip been shorter, the leftover 15s would
    // be read as further headers.
    EXPECT_EQ(CountErrors("Phase Select does not handle this header (header: 15, last: 253, 15)"), 1);
    // The lone 44 is answered with 254, which can only happen if the skip ended exactly where the
    // 44 begins.
    stream->OnProcess();
    EXPECT_EQ(stream->Sent(), (std::vector<uint8_t>{254}));

    ClearCalls();
    // With an empire set, the same phase asks the handler for the character screen instead of the
    // empire screen seen above.
    stream->SetEmpireID(2);
    stream->SetSelectPhase();
    EXPECT_EQ(Calls(), "[('handler', 'SetSelectCharacterPhase')]");

    // Loading clears the player, the flying objects and the effects.
    ASSERT_TRUE(stream->Feed(Phase(4)));
    stream->OnProcess();
    EXPECT_EQ(stream->GetPhaseName(), "Loading");
    EXPECT_EQ(kLoading.playerClears, 1);
    EXPECT_EQ(kLoading.deletes, 2);

    // The seams hold the address of a local, so they must let go of it before the test returns.
    PythonPlayerSeam::Install(nullptr);
    FlyingManagerSeam::Install(nullptr);
    EffectManagerSeam::Install(nullptr);
}

TEST_F(ProtocolTest, StartGameAsksForTheGamePhaseOnce)
{
    // StartGame only leaves a request behind. Two requests before the next OnProcess merge into
    // one SetGamePhase, and the second OnProcess finds nothing left to do.
    stream->StartGame();
    stream->StartGame();
    EXPECT_EQ(Calls(), "[]");
    EXPECT_TRUE(stream->OnProcess());
    EXPECT_TRUE(stream->OnProcess());
    EXPECT_EQ(Calls(), "[('handler', 'SetGamePhase')]");
}

TEST_F(ProtocolTest, ScriptObjects)
{
    // Clearing with another object keeps the entry; with the same one it empties it.
    stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_SELECT, Object("login"));
    stream->ClearPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_SELECT, Object("other"));
    EXPECT_TRUE(stream->IsPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_SELECT, Object("login")));
    stream->ClearPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_SELECT, Object("login"));
    EXPECT_FALSE(stream->IsPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_SELECT, Object("login")));
    // 7 is no usable window index: setting it is ignored and asking for it gives false.
    stream->SetPhaseWindow(7, Object("login"));
    EXPECT_FALSE(stream->IsPhaseWindow(7, Object("login")));

    // A phase window the scripts dropped is skipped; the handler is kept alive by the stream.
    Exec("import gc\n"
         "w = Recorder('dropped')\n");
    stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_LOGIN, Object("w"));
    stream->SetHandler(Object("other"));
    Exec("del w\n"
         "other = None\n"
         "gc.collect()\n");
    // A living login window would get OnHandShake here. Its absence from the list shows that the
    // stream holds no reference to a phase window, while 'other' survives with its script name
    // gone.
    stream->SetHandShakePhase();
    stream->StartGame();
    stream->OnProcess();
    EXPECT_EQ(Calls(), "[('other', 'SetGamePhase')]");

    // A value not yet received, an unknown name and a null name all read as 0.
    EXPECT_EQ(stream->GetBettingGuildWarValue("observer_count"), 0);
    EXPECT_EQ(stream->GetBettingGuildWarValue("Betting_Money"), 0);
    EXPECT_EQ(stream->GetBettingGuildWarValue("BETTING_MONEY_X"), 0);
    EXPECT_EQ(stream->GetBettingGuildWarValue(nullptr), 0);
}

TEST_F(ProtocolTest, TimeSyncAnswersWithASequenceByteAndSetsTheClock)
{
    DWORD dwNow = 5000;
    // The clock reads dwNow by reference, so adding to the variable later moves time for the
    // stream.
    platform::SetTimeSource([&] { return dwNow; });
    stream->SetPacketSequenceMode(true);

    // time 2,000,000, delta 100
    ASSERT_TRUE(stream->Feed({255, 9, 0, 0, 0, 0x80, 0x84, 0x1E, 0, 100, 0, 0, 0}));
    CPythonNetworkStream::TPacketHeader header;
    ASSERT_TRUE(stream->CheckPacket(&header));
    EXPECT_TRUE(stream->RecvHandshakePacket());
    const std::vector<uint8_t> sent = stream->Sent();
    // One header byte, three four-byte fields and the sequence byte make 14. The time goes out low
    // byte first: 0x001E8548 is 2,000,200, that is 2,000,000 + 2 x 100.
    ASSERT_EQ(sent.size(), 14u);
    // 252, the identifier, time + 2 x delta, delta 0, then the first byte of the sequence table.
    EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 13),
              (std::vector<uint8_t>{252, 9, 0, 0, 0, 0x48, 0x85, 0x1E, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sent[13], chosen::GetPacketSequenceTable()[0]);
    // The stored server time takes the delta once, 2,000,000 + 100, unlike the reply, which takes
    // it twice.
    EXPECT_EQ(stream->GetServerTimeSync().m_dwChangeServerTime, 2000100u);

    // Server time runs on from the handshake by the local clock: 2,000,100 + 250 gives 2,000,350.
    dwNow += 250;
    ASSERT_TRUE(stream->Feed({252}));
    ASSERT_TRUE(stream->CheckPacket(&header));
    EXPECT_TRUE(stream->RecvHandshakeOKPacket());
    EXPECT_EQ(GetServerTime(), 2000350u);
    EXPECT_EQ(CountLog("HANDSHAKE OK RECV 2000100 250"), 1);
    // The time source refers to dwNow and must be removed before that local goes away.
    platform::SetTimeSource({});
}

TEST_F(ProtocolTest, TheEchoRestartsTheFrameTimer)
{
    CTimer kTimer;
    kTimer.UseFixedStepTime();
    kTimer.Advance();
    kTimer.Advance();
    // The timer has to be off zero first, or the zero after the handshake would prove nothing.
    ASSERT_NE(kTimer.GetCurrentMillisecond(), 0u);
    stream->SetHandShakePhase();
    ASSERT_TRUE(stream->Feed({255, 1, 0, 0, 0, 0xF4, 1, 0, 0, 0xF6, 0xFF, 0xFF, 0xFF})); // time 500, delta -10
    stream->OnProcess();
    EXPECT_EQ(kTimer.GetCurrentMillisecond(), 0u);
    EXPECT_EQ(CountLog("HANDSHAKE RECV 500 -10"), 1);
    // The delta is signed: 500 + 2 x (-10) = 480.
    EXPECT_EQ(CountLog("HANDSHAKE SEND 480"), 1);
}

TEST_F(ProtocolTest, APackKeyBlockIsReadWhole)
{
    stream->SetHandShakePhase();
    // Length 7: nothing to hand over. A data length that disagrees: read, logged, nothing handed over.
    ASSERT_TRUE(stream->Feed({152, 7, 0, 0, 0, 0, 0, 153, 10, 0, 9, 0, 0, 0, 1, 2, 3, 44}));
    for (int i = 0; i < 3; ++i)
        stream->OnProcess();
    // The reply to the trailing 44 shows that both blocks were consumed to their last byte.
    EXPECT_EQ(stream->Sent(), (std::vector<uint8_t>{254}));
    // The 153 packet gives its full length as 10. Header, length and data length take 7 of those,
    // which leaves 3 bytes against the 9 it claims.
    EXPECT_EQ(CountErrors("data length 9, packet holds 3"), 1);
    EXPECT_EQ(CountErrors("does not handle"), 0);
}

TEST_F(ProtocolTest, ARefusedKeyAgreementDropsTheConnectionAndIsLogged)
{
    struct SCase
    {
        std::vector<uint8_t> packet;
        const char* c_szError;
    };
    // The first case fails on size, 257 against a limit of 256. The second sits exactly on the
    // limit, passes that check and fails validation instead.
    for (const SCase& c_rkCase : {SCase{KeyAgreement(64, 257, 0x5A), "public data length 257 exceeds 256"},
                                  SCase{KeyAgreement(128, 256, 0), "length 256) does not validate"}})
    {
        SCOPED_TRACE(c_rkCase.c_szError);
        stream->SetHandShakePhase();
        std::vector<uint8_t> bytes = c_rkCase.packet;
        // If anything after the refused packet were still handled, this 44 would produce a 254.
        // The refusal must empty the buffer and send nothing.
        bytes.push_back(44);
        ASSERT_TRUE(stream->Feed(bytes));
        EXPECT_FALSE(stream->OnProcess());
        EXPECT_EQ(stream->GetRecvBufferSize(), 0);
        EXPECT_EQ(CountErrors(c_rkCase.c_szError), 1);
        EXPECT_TRUE(stream->Sent().empty());
        EXPECT_FALSE(stream->IsSecurityMode());
    }
}

TEST_F(ProtocolTest, AServerWhoseKeyAgreementIsRefusedIsHeardOfOnceAsADisconnect)
{
    // The handshake phase, a handshake, then public data longer than any.
    std::vector<uint8_t> bytes = Phase(1);
    bytes.push_back(255);
    // Twelve zero bytes fill the handshake's identifier, time and delta.
    bytes.resize(bytes.size() + 12, 0);
    const std::vector<uint8_t> c_abRefused = KeyAgreement(0xFFFF, 0xFFFF, 0);
    bytes.insert(bytes.end(), c_abRefused.begin(), c_abRefused.end());

    testpeer::Server server;
    ASSERT_TRUE(server.Listen());
    // The server finishes only once the client closes, so the wait below succeeds only if the
    // stream itself drops the connection.
    server.Serve([&](testpeer::Connection& c) { return c.WriteRaw(bytes) && c.WaitForClose(); });
    ASSERT_TRUE(stream->ConnectToHost("127.0.0.1", server.GetPort()));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!server.IsDone() && std::chrono::steady_clock::now() < end)
    {
        stream->Process();
        std::this_thread::yield();
    }
    ASSERT_TRUE(server.Wait()) << "the client never closed the connection";
    // Extra passes give a second disconnect report the chance to appear; the list must still hold
    // a single SetLoginPhase.
    for (int i = 0; i < 5; ++i)
        stream->Process();
    EXPECT_EQ(Calls(), "[('login', 'OnHandShake'), ('handler', 'SetLoginPhase')]");
    EXPECT_FALSE(stream->IsOnline());
}

TEST_F(ProtocolTest, AFailedConnectTellsTheLoginWindowOrTheHandlerInDirectEnter)
{
    const uint16_t port = testpeer::Server::FindRefusingPort();
    ASSERT_TRUE(stream->ConnectToHost("127.0.0.1", port));
    // A refusal may take several passes to arrive, so the loop pumps until the first recorded
    // call, at most 200 times.
    for (int i = 0; i < 200 && Calls() == "[]"; ++i)
        stream->Process();
    EXPECT_EQ(Calls(), "[('login', 'OnConnectFailure')]");

    ClearCalls();
    // Slot 2 gets the same refusing port, so the connection fails as before and only the receiver
    // of the news differs.
    SSimplePlayer kSlot;
    kSlot.lAddr = 0x0100007F; // 127.0.0.1
    kSlot.wPort = port;
    stream->SetSimplePlayer(2, kSlot);
    stream->DirectEnter(4); // ignored
    EXPECT_FALSE(stream->IsDirectEnterMode());
    stream->DirectEnter(2);
    EXPECT_TRUE(stream->IsDirectEnterMode());
    for (int i = 0; i < 200 && Calls() == "[]"; ++i)
        stream->Process();
    EXPECT_EQ(Calls(), "[('handler', 'SetLoginPhase')]");
}
} // namespace
