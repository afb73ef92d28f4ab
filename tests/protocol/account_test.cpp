// The account connector, the server-state checker and the whole login against the test server.
#include "foundation/locale/LocaleService.h"
#include "platform/Socket.h"
#include "protocol/account/AccountConnector.h"
#include "protocol/serverstate/ServerStateChecker.h"
#include "protocol/stream/ClientKey.h"
#include "tests/protocol/ProtocolFixture.h"
#include "tests/protocol/TestConnector.h"
#include "tools/testserver/Scenario.h"
#include "tools/testserver/TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace
{
using testserver::CServerConnection;
using testserver::CTestServer;
using testserver::SReceived;

using testsupport::TestConnector;

// Header 151: a pack name and its key.
std::vector<uint8_t> PackKeyPacket()
{
    std::vector<uint8_t> packet(289, 0x11);
    packet[0] = 151;
    std::fill(packet.begin() + 1, packet.begin() + 257, 0);
    std::copy_n("pack", 4, packet.begin() + 1);
    return packet;
}

// Header 7: the login refused, with its status text.
std::vector<uint8_t> LoginFailurePacket(std::string_view status)
{
    std::vector<uint8_t> packet(10, 0);
    packet[0] = 7;
    std::copy_n(status.begin(), std::min<size_t>(status.size(), 8), packet.begin() + 1);
    return packet;
}

// An account server that closes the connection once the client has echoed its handshake.
void CloseAfterTheHandshake(CServerConnection& rkConn)
{
    rkConn.SendPhase(1);
    rkConn.SendHandshake(0x5A17C0DE, 1000000, 0);
    rkConn.SetOnPacket(
        [](CServerConnection& rkConn, const SReceived& c_rkPacket)
        {
            if (c_rkPacket.header == 255)
                rkConn.Close();
        });
}

class AccountTest : public testsupport::ProtocolTest
{
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        connector = std::make_unique<TestConnector>();
        connector->SetHandler(Object("login"));
    }
    void TearDown() override
    {
        connector.reset();
        checker.reset();
        ProtocolTest::TearDown();
    }

    std::unique_ptr<TestConnector> connector;
    std::unique_ptr<CServerStateChecker> checker;
};

TEST_F(AccountTest, TheAuthStateReadsOnlyWholeKnownPackets)
{
    connector->EnterHandshake();
    ASSERT_TRUE(connector->TurnCipherOn());
    connector->SetLoginInfo("user", "01234567890123456789");
    ASSERT_TRUE(connector->Feed({253, 10}));
    connector->Process();
    ASSERT_EQ(connector->GetState(), CAccountConnector::STATE_AUTH);
    ClearCalls();

    // A login failure of which 6 of 10 bytes are here waits for the rest.
    ASSERT_TRUE(connector->Feed({7, 'W', 'R', 'O', 'N', 'G'}));
    connector->Process();
    EXPECT_EQ(connector->GetRecvBufferSize(), 6);
    ASSERT_TRUE(connector->Feed({0, 0, 0, 0}));
    connector->Process();
    EXPECT_EQ(connector->GetRecvBufferSize(), 0);

    // The matrix card prompt in its byte order; then a header of no kind blocks what follows.
    ASSERT_TRUE(connector->Feed({116, 1, 2, 3, 4, 5, 6, 7, 8, 9, 44}));
    connector->Process();
    connector->Process();
    EXPECT_EQ(connector->GetRecvBufferSize(), 2);
    EXPECT_EQ(Calls(), "[('login', 'OnLoginFailure', 'WRONG'), ('login', 'OnMatrixCard', 4, 3, 2, 1, 8, 7, 6, 5)]");

    // A close after a matrix-card answer asks the scripts to exit.
    ClearCalls();
    EXPECT_TRUE(connector->SendChinaMatrixCardPacket("12345678"));
    connector->LoseConnection();
    EXPECT_EQ(Calls(), "[('login', 'OnExit')]");
}

TEST_F(AccountTest, TheLoginIsCutAndGoesOnlyUnderTheCipher)
{
    connector->SetLoginInfo("user", "01234567890123456789");
    connector->EnterHandshake();
    ASSERT_TRUE(connector->Feed({253, 10}));
    connector->Process();
    EXPECT_EQ(connector->GetState(), CAccountConnector::STATE_OFFLINE);
    EXPECT_TRUE(connector->GetPendingSendData().empty());
    EXPECT_EQ(syserr.Text().find("0123"), std::string::npos);

    // With the cipher: name, password cut to 16 and a zero, the key words (0 in the home locale).
    connector->SetLoginInfo("user", "01234567890123456789");
    connector->EnterHandshake();
    ASSERT_TRUE(connector->TurnCipherOn());
    ASSERT_TRUE(connector->Feed({253, 10}));
    connector->Process();
    const auto sent = connector->GetPendingSendData();
    ASSERT_EQ(sent.size(), 65u);
    EXPECT_EQ(sent[0], 111);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[1])), "user");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[32])), "0123456789012345");
    EXPECT_EQ(sent[48], 0);
    EXPECT_EQ(std::vector<uint8_t>(sent.begin() + 49, sent.end()), std::vector<uint8_t>(16, 0));
}

TEST_F(AccountTest, ARefusedLoginKeyDisconnectsWithoutAGameConnection)
{
    connector->EnterHandshake();
    ASSERT_TRUE(connector->TurnCipherOn());
    ASSERT_TRUE(connector->Feed({253, 10}));
    connector->Process();
    ClearCalls();
    ASSERT_TRUE(connector->Feed({150, 1, 2, 3, 4, 0}));
    connector->Process();
    EXPECT_EQ(Calls(), "[('login', 'OnLoginFailure', 'BESAMEKEY')]");
    EXPECT_EQ(connector->GetState(), CAccountConnector::STATE_OFFLINE);
    EXPECT_EQ(stream->GetLoginKey(), 0u);
}

TEST_F(AccountTest, AFailedStepTellsTheHandlerOnce)
{
    struct SCase
    {
        const char* c_szName;
        std::vector<uint8_t> bytes;
    };
    const SCase cases[] = {
        {"too much public data", testsupport::KeyAgreement(64, 257, 0x5A)},
        {"public data that does not validate", testsupport::KeyAgreement(128, 256, 0)},
        {"the login asked for before the cipher", {253, 10}},
        {"a pack key block shorter than its head", {152, 2, 0}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.c_szName);
        ClearCalls();
        connector->EnterHandshake();
        ASSERT_TRUE(connector->Feed(c.bytes));
        connector->Process();
        connector->Process();
        EXPECT_EQ(connector->GetState(), CAccountConnector::STATE_OFFLINE);
        EXPECT_EQ(Calls(), "[('login', 'OnConnectFailure')]");
    }

    // An answer the scripts give before the cipher ends a login under way, and only that.
    ClearCalls();
    EXPECT_FALSE(connector->SendChinaMatrixCardPacket("12345678"));
    EXPECT_EQ(Calls(), "[]");
    connector->EnterHandshake();
    EXPECT_FALSE(connector->SendNEWQeltPasspodAnswerPacket("1234"));
    EXPECT_FALSE(connector->SendBraskMatrixCardPacket("1234"));
    EXPECT_EQ(connector->GetState(), CAccountConnector::STATE_OFFLINE);
    EXPECT_EQ(Calls(), "[('login', 'OnConnectFailure')]");
}

TEST_F(AccountTest, AServerClosingMidLoginIsHeardOnce)
{
    // What came before the close (read in one frame), and what the handler has heard once the close is taken in.
    struct SCase
    {
        const char* c_szName;
        bool isAuth;
        std::vector<uint8_t> bytes;
        const char* c_szCalls;
    };
    std::vector<uint8_t> keyThenAnswer = PackKeyPacket();
    keyThenAnswer.insert(keyThenAnswer.end(), {150, 1, 2, 3, 4, 0});
    const SCase cases[] = {
        {"the handshake", false, {}, "[('login', 'OnConnectFailure')]"},
        {"the login sent, no answer", true, {}, "[('login', 'OnConnectFailure')]"},
        {"a refusal heard", true, {7, 'W', 'R', 'O', 'N', 'G', 0, 0, 0, 0}, "[('login', 'OnLoginFailure', 'WRONG')]"},
        {"the login ended", true, {150, 1, 2, 3, 4, 0}, "[('login', 'OnLoginFailure', 'BESAMEKEY')]"},
        // Left unread behind the pack key: read before the close is.
        {"an answer still queued", true, keyThenAnswer, "[('login', 'OnLoginFailure', 'BESAMEKEY')]"},
        {"a queued packet that fails its step", true, {44, 44, 152, 2, 0}, "[('login', 'OnConnectFailure')]"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.c_szName);
        connector.reset();
        connector = std::make_unique<TestConnector>();
        connector->SetHandler(Object("login"));
        connector->EnterHandshake();
        if (c.isAuth)
        {
            ASSERT_TRUE(connector->TurnCipherOn());
            ASSERT_TRUE(connector->Feed({253, 10}));
            connector->Process();
            ASSERT_EQ(connector->GetState(), CAccountConnector::STATE_AUTH);
        }
        ClearCalls();
        ASSERT_TRUE(connector->Feed(c.bytes));
        connector->Process();
        connector->LoseConnection();
        EXPECT_EQ(connector->GetState(), CAccountConnector::STATE_OFFLINE);
        EXPECT_EQ(Calls(), c.c_szCalls);
    }
}

TEST_F(AccountTest, ServerStateAnswers)
{
    checker = std::make_unique<CServerStateChecker>();
    Exec("class Channels:\n"
         "    def NotifyChannelState(self, index, state): calls.append((index, state))\n"
         "channels = Channels()\n");
    checker->Create(Object("channels"));
    checker->Request(); // empty list: nothing
    EXPECT_FALSE(checker->IsOnline());

    CTestServer server(testserver::ERole::Channel);
    ASSERT_TRUE(server.Listen());
    struct SCase
    {
        std::vector<uint8_t> answer;
        const char* c_szCalls;
    };
    const uint16_t port = server.GetPort();
    const std::vector<SCase> cases = {
        {testserver::MakeChannelStateAnswer(2, {{port, 3}, {13099, 1}}), "[(1, 3)]"},
        {{7}, "[]"},                                             // not 210: dropped, list kept
        {testserver::MakeChannelStateAnswer(-1, {}), "[]"},      // empties
        {testserver::MakeChannelStateAnswer(1 << 30, {}), "[]"}, // could never fit: ends, nothing allocated
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(i);
        ClearCalls();
        checker->Initialize();
        checker->AddChannel(1, "127.0.0.1", port);
        checker->AddChannel(2, "127.0.0.1", 13002);
        checker->AddChannel(3, "127.0.0.1", port); // same port: only the first is told
        checker->Request();
        const size_t before = server.GetConnectionCount();
        ASSERT_TRUE(testserver::PumpUntil(
            [&]
            {
                checker->Update();
                server.Pump();
            },
            [&] { return server.GetConnectionCount() > before && server.GetConnection(before).Count(206) == 1; }));
        // The answer in three pieces reads as one.
        const auto& answer = cases[i].answer;
        const size_t third = answer.size() / 3;
        server.GetConnection(before).Send(std::span(answer).subspan(0, third));
        for (int n = 0; n < 5; ++n)
            checker->Update(), server.Pump();
        server.GetConnection(before).Send(std::span(answer).subspan(third, third));
        for (int n = 0; n < 5; ++n)
            checker->Update(), server.Pump();
        server.GetConnection(before).Send(std::span(answer).subspan(2 * third));
        testserver::PumpUntil(
            [&]
            {
                checker->Update();
                server.Pump();
            },
            [&] { return checker->GetChannels().empty() || answer.size() == 1; }, 2);
        EXPECT_EQ(Calls(), cases[i].c_szCalls);
        EXPECT_EQ(checker->GetChannels().empty(), answer.size() != 1);
    }

    // An address that cannot be resolved: state 0 for every channel.
    ClearCalls();
    checker->Initialize();
    checker->AddChannel(4, "no.such.host.invalid", 1);
    checker->AddChannel(5, "no.such.host.invalid", 2);
    checker->Request();
    EXPECT_EQ(Calls(), "[(4, 0), (5, 0)]");
}

class LoginEndToEndTest : public AccountTest
{
protected:
    // The login window's scripts log in again with module net.
    static void SetUpTestSuite() { RegisterNetModule(); }
    void SetUp() override
    {
        AccountTest::SetUp();
        client_key::Reset();
        ASSERT_TRUE(account.Listen());
        ASSERT_TRUE(game.Listen());
        Exec("select = Recorder('select')\n"
             "load = Recorder('load')\n");
        stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_SELECT, Object("select"));
        stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_LOAD, Object("load"));
        stream->SetPacketSequenceMode(true);
    }
    // A test's failed check leaves no fault armed for the next.
    void TearDown() override
    {
        platform::sockettest::Reset();
        AccountTest::TearDown();
    }
    void Pump()
    {
        connector->Process();
        stream->Process();
        account.Pump();
        game.Pump();
    }
    bool PumpUntil(const std::function<bool()>& fnDone)
    {
        return testserver::PumpUntil([this] { Pump(); }, fnDone);
    }
    // Starts a login and runs frames until the account server's connection of that index has closed and the client
    // took the close in, then five more.
    bool LogInUntilClosed(size_t uConnection)
    {
        if (!connector->Connect("127.0.0.1", game.GetPort(), "127.0.0.1", account.GetPort()) ||
            !PumpUntil(
                [&]
                {
                    return account.GetConnectionCount() == uConnection + 1 &&
                           account.GetConnection(uConnection).IsClosed() && !connector->IsOnline();
                }))
            return false;
        for (int n = 0; n < 5; ++n)
            Pump();
        return true;
    }

    // The login window's handler: it tries again with net.ConnectToAccountServer from the handler that tells it a
    // login failed, as a script would (from a refusal only when retrying.atOnce), at the addresses it is given and
    // then at the test server's; it notes how deep the script's stack is each time a connect failed.
    void UseRetryingHandler()
    {
        Exec(("import net, sys\n"
              "class Retrying(Recorder):\n"
              "    atOnce = True\n"
              "    addresses = []\n"
              "    depths = []\n"
              "    def Retry(self):\n"
              "        address = self.addresses.pop(0) if self.addresses else '127.0.0.1'\n"
              "        net.SetLoginInfo('user', 'pw')\n"
              "        net.ConnectToAccountServer('127.0.0.1', " +
              std::to_string(game.GetPort()) + ", address, " + std::to_string(account.GetPort()) +
              ")\n"
              "    def OnConnectFailure(self):\n"
              "        calls.append((self.name, 'OnConnectFailure'))\n"
              "        frame, depth = sys._getframe(), 0\n"
              "        while frame:\n"
              "            frame, depth = frame.f_back, depth + 1\n"
              "        self.depths.append(depth)\n"
              "        self.Retry()\n"
              "    def OnLoginFailure(self, status):\n"
              "        calls.append((self.name, 'OnLoginFailure', status))\n"
              "        if self.atOnce:\n"
              "            self.Retry()\n"
              "retrying = Retrying('login')\n")
                 .c_str());
        connector->SetHandler(Object("retrying"));
        testserver::SGameScenario kGame;
        kGame.wGamePort = game.GetPort();
        game.SetOnAccept([kGame](CServerConnection& rkConn) { testserver::PlayGameLogin(rkConn, kGame); });
    }
    bool PumpUntilSelect()
    {
        return PumpUntil([&] { return Calls().find("SetSelectEmpirePhase") != std::string::npos; });
    }

    CTestServer account{testserver::ERole::Account};
    CTestServer game{testserver::ERole::Game};
};

// What the scripts hear of a login that plays through once the account server accepted it.
constexpr const char* c_szLoginPlayedThrough =
    "('login', 'OnHandShake'), ('login', 'OnLoginStart'), ('select', 'Refresh'), ('handler', 'SetSelectEmpirePhase')";

TEST_F(LoginEndToEndTest, FromTheAccountLoginToTheGamePhase)
{
    account.SetOnAccept([](CServerConnection& rkConn) { testserver::PlayAccountLogin(rkConn); });
    testserver::SGameScenario kGame;
    kGame.wGamePort = game.GetPort();
    game.SetOnAccept(
        [kGame](CServerConnection& rkConn)
        {
            rkConn.SetSequenceCheck(true);
            testserver::PlayGameLogin(rkConn, kGame);
        });

    connector->SetLoginInfo("user", "01234567890123456789");
    stream->SetLoginInfo("user", "01234567890123456789");
    ASSERT_TRUE(connector->Connect("127.0.0.1", game.GetPort(), "127.0.0.1", account.GetPort()));

    ASSERT_TRUE(PumpUntil([&] { return stream->GetPhaseName() == "Select"; }));
    CServerConnection& rkAccount = account.GetConnection(0);
    ASSERT_EQ(rkAccount.Count(111), 1);
    EXPECT_EQ(connector->GetState(), CAccountConnector::STATE_OFFLINE);
    EXPECT_EQ(stream->GetLoginKey(), 0x1234ABCDu);

    CServerConnection& rkGame = game.GetConnection(0);
    ASSERT_EQ(rkGame.Count(109), 1);
    EXPECT_EQ(rkGame.Count(1), 0);
    const std::vector<uint8_t>& c_rLogin = rkGame.Last(109)->bytes;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&c_rLogin[1])), "user");
    EXPECT_EQ(c_rLogin[32] | c_rLogin[33] << 8 | c_rLogin[34] << 16 | c_rLogin[35] << 24, 0x1234ABCD);
    EXPECT_STREQ(stream->GetAccountCharacterSlotDataString(0, CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_NAME),
                 "Vesk");

    ASSERT_TRUE(stream->SendSelectCharacterPacket(0));
    ASSERT_TRUE(PumpUntil([&] { return rkGame.Count(253) == 1; })); // the client report
    EXPECT_EQ(stream->GetMainActorVID(), 900001u);
    ASSERT_TRUE(stream->SendEnterGamePacket());
    ASSERT_TRUE(PumpUntil([&] { return stream->GetPhaseName() == "Game"; }));

    EXPECT_EQ(Calls(), "[('login', 'OnHandShake'), ('login', 'OnLoginStart'), ('select', 'Refresh'), "
                       "('handler', 'SetSelectEmpirePhase'), ('load', 'LoadData', 1000, 2000)]");
    for (const auto& c_rkPacket : rkGame.GetReceived())
        EXPECT_TRUE(c_rkPacket.isSequenceValid) << int(c_rkPacket.header);
    EXPECT_EQ(rkGame.GetUnframedCount(), 0u);
    EXPECT_EQ(rkAccount.GetUnframedCount(), 0u);
    EXPECT_EQ(syserr.Text().find("0123456789"), std::string::npos);
}

TEST_F(LoginEndToEndTest, AServerClosingMidLoginEndsTheWait)
{
    const std::function<void(CServerConnection&)> closers[] = {
        // In the handshake: once the client has echoed it.
        CloseAfterTheHandshake,
        // Once the login has come: the answer queued for it never leaves.
        [](CServerConnection& rkConn)
        {
            testserver::SAccountScenario kAccount;
            kAccount.fnOnPacket = [](CServerConnection& rkConn, const SReceived& c_rkPacket)
            {
                if (c_rkPacket.header == 111)
                    rkConn.Close();
            };
            testserver::PlayAccountLogin(rkConn, kAccount);
        },
    };
    connector->SetLoginInfo("user", "pw");
    for (size_t i = 0; i < std::size(closers); ++i)
    {
        SCOPED_TRACE(i);
        ClearCalls();
        account.SetOnAccept(closers[i]);
        ASSERT_TRUE(LogInUntilClosed(i));
        EXPECT_EQ(Calls(), "[('login', 'OnConnectFailure')]");
        EXPECT_EQ(connector->GetState(), CAccountConnector::STATE_OFFLINE);
        EXPECT_EQ(game.GetConnectionCount(), 0u);
    }
}

TEST_F(LoginEndToEndTest, AnAnswerBeforeTheServersCloseIsOnlyASuccess)
{
    testserver::SGameScenario kGame;
    kGame.wGamePort = game.GetPort();
    game.SetOnAccept([kGame](CServerConnection& rkConn) { testserver::PlayGameLogin(rkConn, kGame); });
    // The answer alone, and the answer behind a pack key, which leaves it unread until the close has come too.
    const std::vector<uint8_t> beforeAnswers[] = {{}, PackKeyPacket()};
    for (size_t i = 0; i < std::size(beforeAnswers); ++i)
    {
        SCOPED_TRACE(i);
        ClearCalls();
        stream->Disconnect();
        testserver::SAccountScenario kAccount;
        kAccount.beforeAnswer = beforeAnswers[i];
        kAccount.isClosedAfterAnswer = true;
        account.SetOnAccept([kAccount](CServerConnection& rkConn) { testserver::PlayAccountLogin(rkConn, kAccount); });
        connector->SetLoginInfo("user", "pw");
        stream->SetLoginInfo("user", "pw");
        ASSERT_TRUE(connector->Connect("127.0.0.1", game.GetPort(), "127.0.0.1", account.GetPort()));
        ASSERT_TRUE(PumpUntil(
            [&]
            {
                return game.GetConnectionCount() == i + 1 && game.GetConnection(i).Count(109) == 1 &&
                       stream->GetPhaseName() == "Select";
            }));
        for (int n = 0; n < 5; ++n)
            Pump();
        EXPECT_TRUE(account.GetConnection(i).IsClosed());
        EXPECT_EQ(connector->GetState(), CAccountConnector::STATE_OFFLINE);
        EXPECT_EQ(stream->GetLoginKey(), 0x1234ABCDu);
        EXPECT_EQ(Calls(), "[('login', 'OnHandShake'), ('login', 'OnLoginStart'), ('select', 'Refresh'), "
                           "('handler', 'SetSelectEmpirePhase')]");
    }
}

TEST_F(LoginEndToEndTest, ALoginRetriedAtOnceFromItsFailureHandlerPlaysThrough)
{
    UseRetryingHandler();
    // How the first connection fails, and what the handler hears of it. The refusal waits behind a pack key, so it
    // is read when the close is taken in.
    testserver::SAccountScenario kRefusedAndClosed;
    kRefusedAndClosed.beforeAnswer = PackKeyPacket();
    kRefusedAndClosed.answer = LoginFailurePacket("WRONG");
    kRefusedAndClosed.isClosedAfterAnswer = true;
    // The login key refused in a frame's step, the server leaving its connection open.
    testserver::SAccountScenario kKeyRefused;
    kKeyRefused.isAccepted = false;
    // Refused, then answered again, the connection left open: the person tries again from the refusal's dialog.
    testserver::SAccountScenario kRefusedThenAccepted;
    kRefusedThenAccepted.beforeAnswer = LoginFailurePacket("WRONG");
    kRefusedThenAccepted.answer = {150, 0xCD, 0xAB, 0x34, 0x12, 1};
    struct SCase
    {
        const char* c_szName;
        std::function<void(CServerConnection&)> fnFirst;
        const char* c_szFailure;
        bool isRetriedAtOnce = true;
    };
    const auto play = [](const testserver::SAccountScenario& c_rkScenario)
    { return [c_rkScenario](CServerConnection& rkConn) { testserver::PlayAccountLogin(rkConn, c_rkScenario); }; };
    const SCase cases[] = {
        {"closed after the handshake", CloseAfterTheHandshake, "('login', 'OnConnectFailure')"},
        {"refused and closed", play(kRefusedAndClosed), "('login', 'OnLoginFailure', 'WRONG')"},
        {"the login key refused, the connection left open", play(kKeyRefused),
         "('login', 'OnLoginFailure', 'BESAMEKEY')"},
        {"refused, answered again and left open", play(kRefusedThenAccepted), "('login', 'OnLoginFailure', 'WRONG')",
         false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const SCase& c = cases[i];
        SCOPED_TRACE(c.c_szName);
        ClearCalls();
        stream->Disconnect();
        Exec(c.isRetriedAtOnce ? "retrying.atOnce = True" : "retrying.atOnce = False");
        // Each round's first account connection fails; the next one plays the whole login.
        const size_t c_uFirst = account.GetConnectionCount();
        account.SetOnAccept(
            [this, c_uFirst, fnFirst = c.fnFirst](CServerConnection& rkConn)
            {
                if (account.GetConnectionCount() == c_uFirst + 1)
                    fnFirst(rkConn);
                else
                    testserver::PlayAccountLogin(rkConn);
            });
        connector->SetLoginInfo("user", "pw");
        stream->SetLoginInfo("user", "pw");
        if (c.isRetriedAtOnce)
            ASSERT_TRUE(connector->Connect("127.0.0.1", game.GetPort(), "127.0.0.1", account.GetPort()));
        else
        {
            // The ignored answer ends the login as any answer does: the client closes the connection.
            ASSERT_TRUE(LogInUntilClosed(c_uFirst));
            EXPECT_EQ(Calls(), "[" + std::string(c.c_szFailure) + "]");
            EXPECT_EQ(game.GetConnectionCount(), i);
            Exec("retrying.Retry()");
        }
        ASSERT_TRUE(PumpUntilSelect());
        EXPECT_TRUE(account.GetConnection(c_uFirst).IsClosed());
        ASSERT_EQ(game.GetConnectionCount(), i + 1);
        ASSERT_EQ(account.GetConnectionCount(), c_uFirst + 2);
        EXPECT_EQ(account.GetConnection(c_uFirst + 1).Count(111), 1);
        EXPECT_EQ(stream->GetLoginKey(), 0x1234ABCDu);
        EXPECT_EQ(connector->GetState(), CAccountConnector::STATE_OFFLINE);
        EXPECT_EQ(Calls(), "[" + std::string(c.c_szFailure) + ", " + c_szLoginPlayedThrough + "]");
    }
}

TEST_F(LoginEndToEndTest, AConnectThatFailsInTheCallIsToldFromTheNextFrame)
{
    UseRetryingHandler();
    account.SetOnAccept([](CServerConnection& rkConn) { testserver::PlayAccountLogin(rkConn); });
    // How the connects fail inside the call, and how many fail before the handler reaches the test server.
    struct SCase
    {
        const char* c_szName;
        std::function<void()> fnFail;
        const char* c_szAddress;
        int iFailures;
    };
    const SCase cases[] = {
        {"a name that does not resolve", [] { platform::sockettest::SetOffline(true); }, "no.such.host.invalid", 50},
        {"no socket", [] { platform::sockettest::FailNext(platform::sockettest::ECall::Open, EMFILE); }, "127.0.0.1",
         1},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const SCase& c = cases[i];
        SCOPED_TRACE(c.c_szName);
        ClearCalls();
        stream->Disconnect();
        Exec(("retrying.depths = []\n"
              "retrying.addresses = ['" +
              std::string(c.c_szAddress) + "'] * " + std::to_string(c.iFailures - 1) + "\n")
                 .c_str());
        c.fnFail();
        connector->SetLoginInfo("user", "pw");
        stream->SetLoginInfo("user", "pw");
        EXPECT_FALSE(connector->Connect("127.0.0.1", game.GetPort(), c.c_szAddress, account.GetPort()));
        EXPECT_EQ(Calls(), "[]");
        // Each retry runs from a frame of its own, never inside the one before.
        ASSERT_TRUE(PumpUntilSelect());
        EXPECT_EQ(EvalLong("len(retrying.depths)"), c.iFailures);
        EXPECT_EQ(EvalLong("len(set(retrying.depths))"), 1) << EvalText("repr(retrying.depths)");
        EXPECT_EQ(EvalLong("calls.count(('login', 'OnConnectFailure'))"), c.iFailures);
        EXPECT_EQ(account.GetConnectionCount(), i + 1);
        EXPECT_EQ(game.GetConnectionCount(), i + 1);
        platform::sockettest::Reset();
    }
}

TEST_F(LoginEndToEndTest, ALoginRetriedFromTheGameConnectionsFailurePlaysThrough)
{
    // The login window hears from the game stream too that its connect failed, and logs in again from there.
    UseRetryingHandler();
    stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_LOGIN, Object("retrying"));
    platform::sockettest::SetOffline(true);
    // The login accepted in a frame's step, and accepted as the server's close is taken in (the answer waits behind
    // a pack key until the close has come).
    testserver::SAccountScenario kClosedAfterAnswer;
    kClosedAfterAnswer.beforeAnswer = PackKeyPacket();
    kClosedAfterAnswer.isClosedAfterAnswer = true;
    const testserver::SAccountScenario scenarios[] = {{}, kClosedAfterAnswer};
    for (size_t i = 0; i < std::size(scenarios); ++i)
    {
        SCOPED_TRACE(i);
        ClearCalls();
        stream->Disconnect();
        const size_t c_uFirst = account.GetConnectionCount();
        account.SetOnAccept([kAccount = scenarios[i]](CServerConnection& rkConn)
                            { testserver::PlayAccountLogin(rkConn, kAccount); });
        connector->SetLoginInfo("user", "pw");
        stream->SetLoginInfo("user", "pw");
        // The game server's name does not resolve; the retry names the test server.
        ASSERT_TRUE(connector->Connect("no.such.host.invalid", game.GetPort(), "127.0.0.1", account.GetPort()));
        ASSERT_TRUE(PumpUntilSelect()) << Calls();
        ASSERT_EQ(account.GetConnectionCount(), c_uFirst + 2);
        EXPECT_EQ(account.GetConnection(c_uFirst + 1).Count(111), 1);
        EXPECT_EQ(game.GetConnectionCount(), i + 1);
        EXPECT_EQ(Calls(), "[('login', 'OnConnectFailure'), " + std::string(c_szLoginPlayedThrough) + "]");
    }
}

TEST_F(LoginEndToEndTest, AGameConnectThatFailsInTheCallIsToldFromTheNextFrame)
{
    // A login window that connects again at once each time it hears a connect failed, a few times.
    UseRetryingHandler();
    Exec(("class Reconnecting(Retrying):\n"
          "    depths = []\n"
          "    def Retry(self):\n"
          "        if len(self.depths) < 5:\n"
          "            net.ConnectTCP('no.such.host.invalid', " +
          std::to_string(game.GetPort()) +
          ")\n"
          "reconnecting = Reconnecting('login')\n")
             .c_str());
    stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_LOGIN, Object("reconnecting"));
    platform::sockettest::SetOffline(true);
    Exec("reconnecting.Retry()");
    EXPECT_EQ(Calls(), "[]");
    // One word a frame, each from the frame itself.
    for (int i = 1; i <= 5; ++i)
    {
        Pump();
        EXPECT_EQ(EvalLong("len(reconnecting.depths)"), i);
    }
    Pump();
    EXPECT_EQ(EvalLong("len(reconnecting.depths)"), 5);
    EXPECT_EQ(EvalLong("len(set(reconnecting.depths))"), 1) << EvalText("repr(reconnecting.depths)");
}

TEST_F(LoginEndToEndTest, OnlyTheFirstAnswerToALoginCounts)
{
    // The server refuses the login, answers it once more and closes: the scripts heard the refusal, and that stands.
    testserver::SGameScenario kGame;
    kGame.wGamePort = game.GetPort();
    game.SetOnAccept([kGame](CServerConnection& rkConn) { testserver::PlayGameLogin(rkConn, kGame); });
    struct SCase
    {
        const char* c_szName;
        std::vector<uint8_t> second;
    };
    const SCase cases[] = {
        {"a second refusal", LoginFailurePacket("AGAIN")},
        {"a success after the refusal", {150, 0xCD, 0xAB, 0x34, 0x12, 1}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].c_szName);
        ClearCalls();
        testserver::SAccountScenario kAccount;
        kAccount.beforeAnswer = LoginFailurePacket("WRONG");
        kAccount.answer = cases[i].second;
        kAccount.isClosedAfterAnswer = true;
        account.SetOnAccept([kAccount](CServerConnection& rkConn) { testserver::PlayAccountLogin(rkConn, kAccount); });
        connector->SetLoginInfo("user", "pw");
        stream->SetLoginInfo("user", "pw");
        ASSERT_TRUE(LogInUntilClosed(i));
        EXPECT_EQ(Calls(), "[('login', 'OnLoginFailure', 'WRONG')]");
        EXPECT_EQ(connector->GetState(), CAccountConnector::STATE_OFFLINE);
        EXPECT_EQ(stream->GetLoginKey(), 0u);
        EXPECT_EQ(game.GetConnectionCount(), 0u);
    }
    EXPECT_EQ(CountErrors("a later answer"), 2);
}

TEST_F(LoginEndToEndTest, NoCredentialsBeforeTheKeyAgreement)
{
    // The servers ask for the login at once, without agreeing keys.
    account.SetOnAccept(
        [](CServerConnection& rkConn)
        {
            rkConn.SendPhase(1);
            rkConn.SendPhase(10);
        });
    game.SetOnAccept(
        [](CServerConnection& rkConn)
        {
            rkConn.SendPhase(1);
            rkConn.SendPhase(2);
        });
    connector->SetLoginInfo("user", "pw");
    ASSERT_TRUE(connector->Connect("127.0.0.1", game.GetPort(), "127.0.0.1", account.GetPort()));
    ASSERT_TRUE(PumpUntil([&] { return account.GetConnectionCount() == 1 && account.GetConnection(0).IsClosed(); }));
    EXPECT_EQ(account.GetConnection(0).Count(111), 0);
    // The login screen hears that this login ends.
    for (int i = 0; i < 5; ++i)
        Pump();
    EXPECT_EQ(Calls(), "[('login', 'OnConnectFailure')]");

    stream->SetLoginInfo("user", "pw");
    ASSERT_TRUE(stream->ConnectToHost("127.0.0.1", game.GetPort()));
    ASSERT_TRUE(PumpUntil([&] { return game.GetConnectionCount() == 1 && game.GetConnection(0).IsClosed(); }));
    EXPECT_EQ(game.GetConnection(0).Count(1), 0);
    EXPECT_EQ(game.GetConnection(0).Count(109), 0);
    EXPECT_NE(Calls().find("('handler', 'SetLoginPhase')"), std::string::npos);
}
} // namespace
