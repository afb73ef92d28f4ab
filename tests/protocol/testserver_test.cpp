// The game stream against the test server on 127.0.0.1, both pumped in the test's loop.
#include "foundation/timer/Timer.h"
#include "platform/Clock.h"
#include "platform/Socket.h"
#include "tests/protocol/ProtocolFixture.h"
#include "tools/testserver/Scenario.h"
#include "tools/testserver/TestServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using testserver::CServerConnection;
using testserver::CTestServer;

class TestServerTest : public testsupport::ProtocolTest
{
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        ASSERT_TRUE(server.Listen());
        platform::SetTimeSource([this] { return dwNow; });
    }
    void TearDown() override
    {
        platform::SetTimeSource({});
        ProtocolTest::TearDown();
    }

    void Pump()
    {
        stream->Process();
        server.Pump();
    }
    bool PumpUntil(const std::function<bool()>& fnDone)
    {
        return testserver::PumpUntil([this] { Pump(); }, fnDone);
    }

    // Connects and waits until the server holds the connection and the client is online.
    CServerConnection& Connect()
    {
        EXPECT_TRUE(stream->ConnectToHost("127.0.0.1", server.GetPort()));
        EXPECT_TRUE(PumpUntil([this] { return server.GetConnectionCount() == 1 && stream->IsOnline(); }));
        return server.GetConnection(0);
    }

    CTestServer server;
    DWORD dwNow = 100000;
};

TEST_F(TestServerTest, HandshakeKeyAgreementAndPing)
{
    stream->SetPacketSequenceMode(true);
    CServerConnection& rkConn = Connect();
    rkConn.SetSequenceCheck(true);

    rkConn.SendPhase(1);
    rkConn.SendHandshake(0xABCD, 1000000, 40);
    ASSERT_TRUE(PumpUntil([&] { return rkConn.Count(255) == 1; }));
    EXPECT_EQ(Calls(), "[('login', 'OnHandShake')]");
    EXPECT_EQ(GetServerTime(), 1000040u);
    const std::vector<uint8_t> echo = rkConn.Last(255)->bytes;
    EXPECT_EQ(echo, (std::vector<uint8_t>{255, 0xCD, 0xAB, 0, 0, 0x90, 0x42, 0x0F, 0, 0, 0, 0, 0})); // 1,000,080

    // Before the cipher the pong carries no sequence byte.
    rkConn.SendKeyAgreement();
    rkConn.SendPing();
    ASSERT_TRUE(PumpUntil([&] { return rkConn.IsAgreed() && rkConn.Count(254) == 1; }));
    EXPECT_FALSE(rkConn.Last(254)->hasSequence);

    // A 254 block and an empty pack key block are consumed; after 250 every pong is followed by the sequence.
    rkConn.SendKeyAgreementCompleted();
    rkConn.Send(std::vector<uint8_t>{254, 1, 2, 3, 4, 5, 6});
    rkConn.Send(std::vector<uint8_t>{152, 7, 0, 0, 0, 0, 0});
    rkConn.SendPing();
    rkConn.SendPing();
    ASSERT_TRUE(PumpUntil([&] { return rkConn.Count(254) == 3; }));
    EXPECT_TRUE(stream->IsSecurityMode());
    for (const auto& c_rkPacket : rkConn.GetReceived())
    {
        if (c_rkPacket.header != 254 || !c_rkPacket.hasSequence)
            continue;
        EXPECT_TRUE(c_rkPacket.isSequenceValid);
    }
    EXPECT_TRUE(rkConn.Last(254)->hasSequence);
    EXPECT_EQ(rkConn.GetUnframedCount(), 0u);
    EXPECT_EQ(stream->GetLastGamePingTime(), GetRunningMSec());
    EXPECT_EQ(syserr.Text(), "");
}

TEST_F(TestServerTest, TimeSyncInTheSelectPhase)
{
    stream->SetPacketSequenceMode(true);
    server.SetOnAccept([](CServerConnection& rkConn) { testserver::PlayOpening(rkConn); });
    CServerConnection& rkConn = Connect();
    ASSERT_TRUE(PumpUntil([&] { return stream->GetPhaseName() == "Login"; }));
    rkConn.SetSequenceCheck(true);

    rkConn.SendPhase(3);
    rkConn.SendHandshake(7, 3000000, -20);
    ASSERT_TRUE(PumpUntil([&] { return rkConn.Count(252) == 1; }));
    const testserver::SReceived& c_rkSync = *rkConn.Last(252);
    EXPECT_EQ(c_rkSync.bytes, (std::vector<uint8_t>{252, 7, 0, 0, 0, 0x98, 0xC6, 0x2D, 0, 0, 0, 0, 0})); // 2,999,960
    EXPECT_TRUE(c_rkSync.hasSequence);
    EXPECT_TRUE(c_rkSync.isSequenceValid);

    dwNow += 1234;
    rkConn.Send(std::vector<uint8_t>{252});
    rkConn.SendPing();
    ASSERT_TRUE(PumpUntil([&] { return rkConn.Count(254) == 1; }));
    EXPECT_EQ(GetServerTime(), 2999980u + 1234u);
    EXPECT_EQ(syserr.Text(), "");
}

// What the server checks of the client by default: a login before the cipher and a handshake answer nobody asked for
// are refused. The scenario never sees them, the refusal is recorded and the connection ends.
TEST_F(TestServerTest, ALoginBeforeTheCipherIsRefused)
{
    int iSeen = 0;
    server.SetOnAccept(
        [&iSeen](CServerConnection& rkConn)
        { rkConn.SetOnPacket([&iSeen](CServerConnection&, const testserver::SReceived&) { ++iSeen; }); });
    const struct
    {
        std::vector<uint8_t> packet;
        const char* c_szRefusal;
    } c_akCases[] = {
        {std::vector<uint8_t>(49, 0), "login or credential before the cipher (header 1)"},
        {std::vector<uint8_t>(13, 0), "handshake answer without a handshake (header 255)"},
    };
    std::vector<std::string> expected;
    for (size_t i = 0; i < std::size(c_akCases); ++i)
    {
        std::vector<uint8_t> packet = c_akCases[i].packet;
        packet[0] = packet.size() == 49 ? 1 : 255;
        ASSERT_TRUE(stream->ConnectToHost("127.0.0.1", server.GetPort()));
        ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == i + 1 && stream->IsOnline(); }));
        CServerConnection& rkConn = server.GetConnection(i);
        ASSERT_TRUE(stream->Send(int(packet.size()), packet.data()));
        ASSERT_TRUE(PumpUntil([&] { return rkConn.IsClosed() && !stream->IsOnline(); }));
        expected.push_back(c_akCases[i].c_szRefusal);
        EXPECT_EQ(server.GetRefusals(), expected);
        ASSERT_NE(rkConn.Last(packet[0]), nullptr);
        EXPECT_TRUE(rkConn.Last(packet[0])->isRefused);
    }
    EXPECT_EQ(iSeen, 0);
}

TEST_F(TestServerTest, ALengthThatCanNeverFrameEndsTheConnection)
{
    CServerConnection& rkConn = Connect();
    rkConn.SendPhase(1);
    rkConn.Send(std::vector<uint8_t>{4, 2, 0, 44});
    ASSERT_TRUE(PumpUntil([&] { return !stream->IsOnline(); }));
    EXPECT_EQ(Calls(), "[('login', 'OnHandShake'), ('handler', 'SetLoginPhase')]");
    EXPECT_EQ(CountErrors("Bad dynamic packet size: header 4 packet size: 2"), 1);
    EXPECT_EQ(rkConn.Count(254), 0);
}

// What the stream tells the scripts of its connects and of their end, to script objects that connect again through
// module net from what they hear.
class GameStreamWordsTest : public TestServerTest
{
protected:
    static void SetUpTestSuite() { RegisterNetModule(); }
    void SetUp() override
    {
        TestServerTest::SetUp();
        // Every connection opens with the handshake phase, which the client answers with its echo.
        server.SetOnAccept(
            [](CServerConnection& rkConn)
            {
                rkConn.SendPhase(1);
                rkConn.SendHandshake(0x5A17C0DE, 1000000, 0);
            });
        Exec(("import net\n"
              "port = " +
              std::to_string(server.GetPort()) + "\n")
                 .c_str());
    }
    void TearDown() override
    {
        platform::sockettest::Reset();
        TestServerTest::TearDown();
    }

    // The server's connection of that index came and answered the handshake: the client kept it.
    bool Works(size_t uConnection)
    {
        return PumpUntil(
            [&]
            {
                return server.GetConnectionCount() > uConnection && server.GetConnection(uConnection).Count(255) == 1 &&
                       stream->IsOnline();
            });
    }
};

TEST_F(GameStreamWordsTest, AHandlerConnectsAgainAtOnceWhenTheConnectionEnds)
{
    Exec("class Reconnecting(Recorder):\n"
         "    def SetLoginPhase(self):\n"
         "        calls.append((self.name, 'SetLoginPhase'))\n"
         "        net.ConnectTCP('127.0.0.1', port)\n"
         "handler = Reconnecting('handler')\n");
    stream->SetHandler(Object("handler"));
    ASSERT_TRUE(stream->ConnectTCP("127.0.0.1", server.GetPort()));
    ASSERT_TRUE(Works(0));

    // The server closes; then it sends a length that can never frame, which the client ends.
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        ClearCalls();
        if (i == 0)
            server.GetConnection(i).Close();
        else
            server.GetConnection(i).Send(std::vector<uint8_t>{4, 2, 0});
        ASSERT_TRUE(Works(i + 1)) << Calls();
        for (int n = 0; n < 5; ++n)
            Pump();
        EXPECT_TRUE(stream->IsOnline());
        EXPECT_EQ(server.GetConnectionCount(), i + 2);
        EXPECT_FALSE(server.GetConnection(i + 1).IsClosed());
        EXPECT_EQ(Calls(), "[('handler', 'SetLoginPhase'), ('login', 'OnHandShake')]");
    }
}

TEST_F(GameStreamWordsTest, AConnectReplacedInTheSameCallIsNotTold)
{
    // A script that tries a second address when the first fails at once.
    platform::sockettest::SetOffline(true);
    Exec("def ConnectTwice(second):\n"
         "    net.ConnectTCP('no.such.host.invalid', port)\n"
         "    net.ConnectTCP(second, port)\n");

    Exec("ConnectTwice('127.0.0.1')");
    ASSERT_TRUE(Works(0));
    for (int n = 0; n < 5; ++n)
        Pump();
    EXPECT_EQ(Calls(), "[('login', 'OnHandShake')]");

    // The second fails too: that one is told, once.
    ClearCalls();
    Exec("ConnectTwice('other.host.invalid')");
    ASSERT_TRUE(PumpUntil([&] { return Calls() != "[]"; }));
    for (int n = 0; n < 5; ++n)
        Pump();
    EXPECT_EQ(Calls(), "[('login', 'OnConnectFailure')]");
    EXPECT_EQ(server.GetConnectionCount(), 1u);
}
// Client packets whose size lies in their own fields: a sub-header, the guild comment's length, the private shop's
// item count. 0 asks for more bytes, -1 can never frame.
TEST(TestServerSizes, GamePhaseSizesReadFromThePacket)
{
    const auto c_kSizes = testserver::GetClientPacketSizes(testserver::ERole::Game);
    std::vector<uint8_t> shop(35);
    shop[0] = 55;
    shop[34] = 2;
    const struct
    {
        std::vector<uint8_t> bytes;
        int iSize;
    } c_akCases[] = {
        {{67}, 0},       {{67, 0}, 6},    {{67, 1}, 26},   {{67, 2}, 26},  {{67, 3}, -1}, // messenger
        {{50, 0}, 2},    {{50, 1}, 4},    {{50, 2}, 3},    {{50, 3}, 4},   {{50, 4}, -1}, // shop
        {{80, 2}, 12},   {{80, 7}, 2},    {{80, 14}, 6},   {{80, 15}, -1},                // guild
        {{80, 5}, 0},    {{80, 5, 6}, 9}, {{80, 5, 0}, 3},                                // comment
        {{55, 1, 2}, 0}, {shop, 61},                                                      // private shop
    };
    for (const auto& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(testing::Message() << int(c_rkCase.bytes[0]) << " of " << c_rkCase.bytes.size());
        const testserver::SPacketSize& c_rkSize = c_kSizes.at(c_rkCase.bytes[0]);
        ASSERT_TRUE(c_rkSize.fnSize);
        EXPECT_EQ(c_rkSize.fnSize(c_rkCase.bytes), c_rkCase.iSize);
    }
    // The login headers keep their sizes beside the game phase's.
    EXPECT_EQ(c_kSizes.at(1).iSize, 49);
    EXPECT_EQ(c_kSizes.at(7).iSize, 16);
    EXPECT_TRUE(c_kSizes.at(8).isDynamic);
}
} // namespace
