/*
 * Checks how the client stream reports failed connects and dropped connections, and how it behaves
 * when its buffers are full. NetClient records its callbacks as strings in events, and the tests
 * compare that list, so a missing, doubled or misplaced callback shows up. PumpUntil and Process
 * drive the client, while a callback given to Serve plays the peer. Socket errors are armed with
 * FailNext just before the call they should hit, and time for the connect deadline comes from the
 * fixture. The last tests need no peer and cover buffer limits, address parsing, the packet header
 * map and device start-up.
 */
#include "foundation/net/NetworkAddress.h"
#include "foundation/net/NetworkDevice.h"
#include "foundation/net/NetworkPacketHeaderMap.h"
#include "foundation/settings/NetValues.h"
#include "platform/Clock.h"
#include "platform/Socket.h"
#include "tests/support/NetClient.h"
#include "tools/testpeer/TestPeer.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
using Bytes = std::vector<uint8_t>;
using Events = std::vector<std::string>;
using platform::sockettest::ECall;
using testsupport::NetClient;

class NetworkStreamFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The connect deadline runs on a clock that only the test moves.
        platform::SetSystemSecondsSource([this] { return m_now; });
    }
    // The clock source captures this fixture, so it has to be taken out before the fixture is
    // destroyed. Reset drops faults that were armed but not reached.
    void TearDown() override
    {
        platform::sockettest::Reset();
        platform::SetSystemSecondsSource({});
    }

    int64_t m_now = 1000;
};

// Every way a connect can fail ends in exactly one OnConnectFailure, as soon as the failure is known.
struct ConnectFailure
{
    // Becomes part of the test's name, where googletest accepts letters, digits and underscores.
    const char* name;
    const char* host; // nullptr: 127.0.0.1 at a port that refuses
    // The socket call that fails with ENETUNREACH; empty where the address or the peer is enough
    // to cause the failure.
    std::optional<ECall> fault;
    // What ConnectToHost returns. It is true just for the refused port, where the connect starts
    // and the refusal is learned later, while pumping. The failure event is expected in both
    // cases.
    bool connectReturns;
};

class ConnectFailures : public NetworkStreamFaults, public ::testing::WithParamInterface<ConnectFailure>
{
};

TEST_P(ConnectFailures, ReportExactlyOneFailure)
{
    const ConnectFailure& c = GetParam();
    if (c.fault)
        platform::sockettest::FailNext(*c.fault, ENETUNREACH);
    NetClient client;
    const uint16_t port = testpeer::Server::FindRefusingPort();
    EXPECT_EQ(client.ConnectToHost(c.host ? c.host : "127.0.0.1", port), c.connectReturns);
    // Reported at once: the deadline clock never moves here.
    ASSERT_TRUE(client.PumpUntil([&] { return !client.events.empty(); }));
    // A second report would come in a later frame, so keep polling before comparing the list.
    for (int i = 0; i < 20; ++i)
        client.Process();
    EXPECT_EQ(client.events, Events{"failure"});
    EXPECT_FALSE(client.IsOnline());
}

// The resolve fault decides the host-name case, which therefore does not depend on a name server.
// The two bad addresses need no fault, since ConnectToHost turns them down itself.
INSTANTIATE_TEST_SUITE_P(, ConnectFailures,
                         ::testing::Values(ConnectFailure{"RefusedPort", nullptr, std::nullopt, true},
                                           ConnectFailure{"UnresolvableHost", "peer.test", ECall::Resolve, false},
                                           ConnectFailure{"MalformedDottedAddress", "127.0.0", std::nullopt, false},
                                           ConnectFailure{"AddressOutOfRange", "256.0.0.1", std::nullopt, false},
                                           ConnectFailure{"SocketCannotOpen", nullptr, ECall::Open, false},
                                           ConnectFailure{"ConnectFailsAtOnce", nullptr, ECall::Connect, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetworkStreamFaults, ConnectThatNeitherSucceedsNorFailsEndsAtTheFirstPollAfterTheDeadline)
{
    // A listener whose accept queue is full drops further connection requests without an answer.
    testpeer::Server server;
    ASSERT_TRUE(server.Listen(0));
    // Takes the one place in the queue of a listener with backlog 0. The connect below blocks
    // until it is established, so the queue is full before the client starts, and the socket stays
    // open to the end to keep it full.
    const int filler = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(server.GetPort());
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);

    NetClient client;
    ASSERT_TRUE(client.ConnectToHost("127.0.0.1", server.GetPort(), 3));
    // The connect starts at 1000 with a limit of 3 seconds, so the deadline is 1003. That second
    // itself still counts as waiting, and 1004 is the first one past it. Fifty polls at each time
    // show that the clock decides, not the number of polls.
    for (int64_t now : {1000, 1002, 1003})
    {
        m_now = now;
        for (int i = 0; i < 50; ++i)
            client.Process();
        EXPECT_TRUE(client.events.empty()) << "at " << now;
    }
    m_now = 1004;
    client.Process();
    EXPECT_EQ(client.events, Events{"failure"});
    close(filler);
}

// Every way a live connection drops calls OnRemoteDisconnect while still online, then clears the stream.
struct Drop
{
    const char* name;
    size_t peerSends; // bytes of a 10-byte packet
    bool peerCloses;
    std::optional<ECall> fault; // from the start
    // Makes the client's onProcess return false once the whole 10-byte packet is there.
    bool processFails;
};

class Drops : public NetworkStreamFaults, public ::testing::WithParamInterface<Drop>
{
};

TEST_P(Drops, CallRemoteDisconnectThenClear)
{
    const Drop& d = GetParam();
    testpeer::Server server;
    ASSERT_TRUE(server.Listen());
    server.Serve(
        [&](testpeer::Connection& c)
        {
            if (!c.WriteRaw(Bytes(d.peerSends, 0x42)))
                return false;
            if (d.peerCloses)
            {
                c.Close();
                return true;
            }
            // Where the peer does not close, it waits for the client to do so; otherwise the drop
            // could come from the peer's side instead of the fault under test.
            return c.WaitForClose();
        });

    NetClient client;
    // This peer sends raw bytes and runs no handshake.
    client.answersKeyAgreement = false;
    client.onProcess = [&](NetClient& c) { return !(d.processFails && c.HasEnoughRecvData(10)); };
    ASSERT_TRUE(client.ConnectToHost("127.0.0.1", server.GetPort()));
    // The faults are armed after ConnectToHost, so they hit the traffic and not the connect. For
    // the send case the queued byte is also what makes the client call send at all.
    if (d.fault)
    {
        // A byte queued while connecting stays for the first flush.
        const uint8_t b = 1;
        ASSERT_TRUE(client.Send(1, &b));
        platform::sockettest::FailNext(*d.fault, ECONNRESET);
    }
    // The first event is "connect", so the drop is the second.
    ASSERT_TRUE(client.PumpUntil([&] { return client.events.size() > 1; }));
    EXPECT_EQ(client.events, (Events{"connect", "remote_disconnect"}));
    EXPECT_TRUE(client.wasOnlineAtRemoteDisconnect);
    EXPECT_FALSE(client.IsOnline());
    EXPECT_EQ(client.GetRecvBufferSize(), 0) << "unread bytes are dropped";
    EXPECT_TRUE(server.Wait());
}

INSTANTIATE_TEST_SUITE_P(, Drops,
                         ::testing::Values(Drop{"PeerClosesMidPacket", 5, true, std::nullopt, false},
                                           Drop{"SendError", 0, false, ECall::Send, false},
                                           Drop{"RecvError", 10, false, ECall::Recv, false},
                                           Drop{"OnProcessFails", 10, false, std::nullopt, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetworkStreamFaults, FullReceiveBufferWaitsUntilTheProtocolReads)
{
    Bytes data(3000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    testpeer::Server server;
    ASSERT_TRUE(server.Listen());
    server.Serve([&](testpeer::Connection& c) { return c.WriteRaw(data) && c.WaitForClose(); });

    // The buffer holds 1024 of the 3000 bytes; the other 1976 have to wait in the connection.
    NetClient client(1024);
    client.answersKeyAgreement = false;
    ASSERT_TRUE(client.ConnectToHost("127.0.0.1", server.GetPort()));
    ASSERT_TRUE(client.PumpUntil([&] { return client.GetRecvBufferSize() == 1024; }));
    // With no room left, a receive of length 0 would return 0, the same value as for a closed
    // peer. These frames check that a full buffer neither overflows nor drops the connection.
    for (int i = 0; i < 20; ++i)
        client.Process();
    EXPECT_EQ(client.GetRecvBufferSize(), 1024);
    EXPECT_TRUE(client.IsOnline());

    Bytes got(data.size());
    for (size_t at = 0; at < data.size();)
    {
        // The reads are 700 bytes four times, then 200. Each has to fit the 1024-byte buffer, or
        // HasEnoughRecvData could not become true, and each one makes room for bytes still
        // waiting.
        const int n = std::min<int>(int(data.size() - at), 700);
        ASSERT_TRUE(client.PumpUntil([&] { return client.HasEnoughRecvData(n); }));
        ASSERT_TRUE(client.Recv(n, got.data() + at));
        at += size_t(n);
    }
    EXPECT_EQ(got, data);
    // Ends the peer's WaitForClose, which Wait below depends on.
    client.Disconnect();
    EXPECT_TRUE(server.Wait());
}

TEST_F(NetworkStreamFaults, SequenceBytesWrapAfterTheWholeTableAndAdvanceOnARefusedAppend)
{
    const auto table = chosen::GetPacketSequenceTable();
    // If these two were equal, the last check could not tell whether byte 1 had been skipped.
    ASSERT_NE(table[1], table[2]);
    // Set in the peer's callback and read in the client's pump loop.
    std::atomic<bool> hasWholeTable{false};
    Bytes first, last;
    testpeer::Server server;
    ASSERT_TRUE(server.Listen());
    server.Serve(
        [&](testpeer::Connection& c)
        {
            if (!c.Read(table.size() + 1, &first))
                return false;
            hasWholeTable = true;
            return c.Read(1, &last);
        });

    // One byte of the send buffer stays unused, so table size + 2 leaves room for exactly table
    // size + 1 sequence bytes.
    NetClient client(1024, int(table.size()) + 2);
    client.answersKeyAgreement = false;
    EXPECT_TRUE(client.SendSequence()) << "sequencing is off: nothing is appended";
    client.SetPacketSequenceMode(true);
    ASSERT_TRUE(client.ConnectToHost("127.0.0.1", server.GetPort()));
    ASSERT_TRUE(client.PumpUntil([&] { return client.IsOnline(); }));
    // No Process runs between these calls, so nothing is flushed and the buffer fills up. The run
    // is one longer than the table, so its last byte is table[0] again.
    for (size_t i = 0; i <= table.size(); ++i)
        ASSERT_TRUE(client.SendSequence()) << i;
    EXPECT_FALSE(client.SendSequence()) << "the send buffer is full; table byte 1 is spent anyway";
    // Once the peer has read these bytes, the client's buffer has room again and the next append
    // sends table[2].
    ASSERT_TRUE(client.PumpUntil([&] { return hasWholeTable.load(); }));
    EXPECT_TRUE(client.SendSequence());
    ASSERT_TRUE(client.PumpUntil([&] { return server.IsDone(); }));
    ASSERT_TRUE(server.Wait());

    ASSERT_EQ(first.size(), table.size() + 1);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), first.begin()));
    EXPECT_EQ(first.back(), table[0]);
    EXPECT_EQ(last, Bytes{table[2]});
}

TEST(NetworkStreamBuffers, SendNeedsOneSpareByte)
{
    NetClient client(1024, 2048);
    const Bytes data(2048, 1);
    // A 2048-byte buffer takes at most 2047 bytes. The refused call queues nothing, so the 2047 on
    // the next line still fit, and after that not even one more does.
    EXPECT_FALSE(client.Send(2048, data.data()));
    EXPECT_TRUE(client.Send(2047, data.data()));
    EXPECT_FALSE(client.Send(1, data.data()));
    EXPECT_FALSE(client.Send(-1, data.data()));

    // Nothing was received, so asking for one byte fails, while asking for zero is met by an empty
    // buffer.
    Bytes out(4);
    EXPECT_FALSE(client.Peek(1, out.data()));
    EXPECT_FALSE(client.Recv(-1, out.data()));
    EXPECT_FALSE(client.SkipRecvData(1));
    EXPECT_TRUE(client.HasEnoughRecvData(0));
}

TEST(NetworkStreamBuffers, AgreementDoneWithoutAgreedKeysLeavesCipheringOff)
{
    NetClient client;
    // No key agreement has run on this client, so there is no key to switch to.
    client.ActivateSecurityMode();
    EXPECT_FALSE(client.IsSecurityMode());
}

TEST(NetworkAddress, DottedAddressesAreStrictAndFailuresChangeNothing)
{
    CNetworkAddress addr;
    // GetIP and GetPort use host order, with 127 in the top byte; the socket address holds the
    // port in network order, as bytes 12 34.
    ASSERT_TRUE(addr.Set("127.0.0.1", 0x1234));
    EXPECT_EQ(addr.GetIP(), 0x7F000001u);
    EXPECT_EQ(addr.GetPort(), 0x1234);
    EXPECT_EQ(addr.GetSockAddr().sin_port, htons(0x1234));
    // Looser parsers such as inet_aton take "127.0.0" and "0x7f.0.0.1". Here they must fail, and
    // the address and port set above must stay.
    for (const char* bad : {"127.0.0", "127.0.0.256", "1.2.3.4x", "255.255.255.255.1", "0x7f.0.0.1"})
    {
        EXPECT_FALSE(addr.Set(bad, 80)) << bad;
        EXPECT_EQ(addr.GetIP(), 0x7F000001u);
        EXPECT_EQ(addr.GetPort(), 0x1234);
    }
    // Cut to 16 bits, 70000 would become port 4464 and pass unnoticed.
    EXPECT_FALSE(addr.Set("127.0.0.1", 70000));
    ASSERT_TRUE(addr.Set("localhost", 80));
    // Just the top byte is compared, as any 127.x.x.x address is loopback.
    EXPECT_EQ(addr.GetIP() >> 24, 127u);
}

TEST(NetworkPacketHeaderMap, SetReplacesAndGetMissesUnknownHeaders)
{
    CNetworkPacketHeaderMap map;
    CNetworkPacketHeaderMap::TPacketType type;
    EXPECT_FALSE(map.Get(251, &type));
    map.Set(251, {261, false});
    // The second Set replaces both the size and the flag stored by the first.
    map.Set(251, {3, true});
    ASSERT_TRUE(map.Get(251, &type));
    EXPECT_EQ(type.iPacketSize, 3);
    EXPECT_TRUE(type.isDynamicSizePacket);
}

TEST(NetworkDevice, CreateFailsWhenTheSocketLibraryDoesNotStart)
{
    CNetworkDevice device;
    // The fault is used up by one call, so the second Create on the same object shows that a
    // failed start can be tried again.
    platform::sockettest::FailNext(ECall::Startup, 0);
    EXPECT_FALSE(device.Create());
    EXPECT_TRUE(device.Create());
    device.Destroy();
}
} // namespace
