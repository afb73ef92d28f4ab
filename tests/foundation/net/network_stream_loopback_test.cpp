/*
 * Runs the client stream against a peer on the loopback interface, mostly with the key agreement
 * done and ciphering on. The fixture starts listening before each test; the test then hands the
 * peer's side to Serve, connects, and pumps the client until the expected bytes have passed. Both
 * ends must switch ciphering at the same byte, since one byte too many or too few in a key stream
 * garbles what follows. The other tests connect without a handshake and check address order and
 * buffer resizing.
 */
#include "foundation/settings/NetValues.h"
#include "platform/Socket.h"
#include "tests/support/NetClient.h"
#include "tests/support/RandomBytes.h"
#include "tools/testpeer/TestPeer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
using testsupport::NetClient;
using testsupport::RandomBytes;

class NetworkStreamLoopback : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Listen()); }
    // Lifts the send limit that a test may have set, so it does not slow the next one.
    void TearDown() override { platform::sockettest::Reset(); }

    // Connects the client and pumps until the handshake has switched its cipher on.
    void ConnectAndAgree(NetClient& client)
    {
        // A failed ASSERT in here leaves this helper but not the calling test, which goes on with
        // its next line.
        ASSERT_TRUE(client.ConnectToHost("127.0.0.1", m_server.GetPort()));
        // The second half of the condition stops the wait when the connect failed or the link
        // dropped; the check after it then fails at once.
        ASSERT_TRUE(client.PumpUntil(
            [&] { return client.IsSecurityMode() || (!client.IsOnline() && !client.events.empty()); }));
        ASSERT_TRUE(client.IsSecurityMode());
    }

    // The peer agrees keys, switches ciphering on and expects exactly these bytes from the client.
    void ServeExpecting(Bytes expected)
    {
        // The callback runs after this helper has returned, so it owns its copy of the expected
        // bytes.
        m_server.Serve(
            [expected = std::move(expected)](testpeer::Connection& c)
            {
                Bytes got;
                if (!c.RunKeyAgreement() || !c.SendAgreementDone())
                    return false;
                // Comes after the agreement-done packet and before the first Read, because the
                // client enciphers what it flushes from then on.
                c.StartDeciphering();
                return c.Read(expected.size(), &got) && got == expected;
            });
    }

    // Pumps until size bytes arrived, then takes them.
    Bytes Take(NetClient& client, int size)
    {
        Bytes out(static_cast<size_t>(size));
        // EXPECT, because the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(client.PumpUntil([&] { return client.HasEnoughRecvData(size); }));
        EXPECT_TRUE(client.Recv(size, out.data()));
        return out;
    }

    // Callbacks may capture a test's locals by reference, so a test has to call Wait before those
    // locals go out of scope.
    testpeer::Server m_server;
};

// Handshake, then 1 MiB each way in random chunk sizes; with and without ciphered bytes in the same write as the
// agreement-done packet.
class NetworkStreamEcho : public NetworkStreamLoopback, public ::testing::WithParamInterface<bool>
{
};

TEST_P(NetworkStreamEcho, MegabyteEchoesExactlyInRandomChunks)
{
    const bool withGreeting = GetParam();
    const Bytes greeting = RandomBytes(777, 1);
    const Bytes payload = RandomBytes(1 << 20, 2);

    m_server.Serve(
        [&](testpeer::Connection& c)
        {
            // With a greeting, plain and ciphered bytes can reach the client in one read. It has
            // to take the agreement-done packet as plain text and decipher from the very next
            // byte.
            if (!c.RunKeyAgreement() || !c.SendAgreementDone(withGreeting ? greeting : Bytes{}))
                return false;
            c.StartDeciphering();
            std::mt19937 rng(3);
            for (size_t done = 0; done < payload.size();)
            {
                const size_t n = std::min<size_t>(payload.size() - done, 1 + rng() % 20000);
                if (!c.Echo(n))
                    return false;
                done += n;
            }
            return c.WaitForClose();
        });

    // Each buffer is 64 KiB, a sixteenth of the payload, so sending and receiving have to take
    // turns.
    NetClient client(1 << 16, 1 << 16);
    ConnectAndAgree(client);
    if (withGreeting)
    {
        // Taken first, or its 777 bytes would stand at the front of the echoed data.
        EXPECT_EQ(Take(client, int(greeting.size())), greeting);
    }

    std::mt19937 rng(4);
    Bytes echoed;
    size_t sent = 0;
    // The condition does the transfer itself: each call queues at most one chunk of 1 to 9000
    // bytes and takes at most 12000.
    ASSERT_TRUE(client.PumpUntil(
        [&]
        {
            const int chunk = int(std::min<size_t>(payload.size() - sent, 1 + rng() % 9000));
            // A full send buffer refuses the chunk whole. sent then stays put, and the next call
            // tries the same bytes with a new random size.
            if (chunk > 0 && client.Send(chunk, payload.data() + sent))
                sent += size_t(chunk);
            // Limited to what has arrived, so it can be 0, and echoed then keeps its length.
            const int take = std::min(client.GetRecvBufferSize(), int(1 + rng() % 12000));
            const size_t at = echoed.size();
            echoed.resize(at + size_t(take));
            client.Recv(take, echoed.data() + at);
            return echoed.size() == payload.size();
        }))
        << sent << " sent, " << echoed.size() << " echoed";
    // EXPECT_TRUE on the comparison keeps a failure from printing a megabyte of bytes.
    EXPECT_TRUE(echoed == payload);
    EXPECT_EQ(client.events, (std::vector<std::string>{"connect", "key_agreement"}));
    client.Disconnect();
    EXPECT_TRUE(m_server.Wait());
}

INSTANTIATE_TEST_SUITE_P(, NetworkStreamEcho, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "GreetingInTheSameWrite" : "AgreementDoneAlone"; });

TEST_F(NetworkStreamLoopback, PartialSendsAreEncipheredOnce)
{
    const Bytes payload = RandomBytes(5000, 5);
    ServeExpecting(payload);
    NetClient client;
    ConnectAndAgree(client);

    // Set after the handshake, which thus goes out unhindered. At 7 bytes per send, 5000 bytes
    // take 715 sends. If the unsent rest were enciphered again on a later flush, the peer would
    // read other bytes.
    platform::sockettest::SetSendLimit(7); // every flush leaves the rest for the next frame
    ASSERT_TRUE(client.Send(int(payload.size()), payload.data()));
    EXPECT_TRUE(client.PumpUntil([&] { return m_server.IsDone(); }));
    EXPECT_TRUE(m_server.Wait());
}

TEST_F(NetworkStreamLoopback, BytesQueuedBeforeAgreementDoneButFlushedAfterAreEnciphered)
{
    const Bytes early = RandomBytes(300, 6);
    const Bytes later = RandomBytes(40, 7);
    Bytes all = early;
    all.insert(all.end(), later.begin(), later.end());
    ServeExpecting(all);

    NetClient client;
    // Queues 300 bytes while the cipher is still off. The peer expects these and the 40 sent later
    // as one ciphered stream of 340, so enciphering has to depend on when bytes are flushed, not
    // on when they are queued.
    client.beforeSecurityMode = [&](NetClient& c) { EXPECT_TRUE(c.Send(int(early.size()), early.data())); };
    ConnectAndAgree(client);
    ASSERT_TRUE(client.Send(int(later.size()), later.data()));
    EXPECT_TRUE(client.PumpUntil([&] { return m_server.IsDone(); }));
    EXPECT_TRUE(m_server.Wait());
}

TEST_F(NetworkStreamLoopback, ConnectToIPTakesTheFirstByteFromTheLowestBits)
{
    m_server.Serve([](testpeer::Connection&) { return true; });
    NetClient client;
    // From the lowest byte up, 0x0100007F reads 7F 00 00 01, which is 127.0.0.1.
    ASSERT_TRUE(client.ConnectToIP(0x0100007Fu, m_server.GetPort()));
    ASSERT_TRUE(client.PumpUntil([&] { return !client.events.empty(); }));
    EXPECT_EQ(client.events, std::vector<std::string>{"connect"});
    EXPECT_TRUE(m_server.Wait());
}

TEST_F(NetworkStreamLoopback, SmallerRecvBufferSizeKeepsTheLargerBuffer)
{
    const Bytes data = RandomBytes(3000, 8);
    m_server.Serve([&](testpeer::Connection& c) { return c.WriteRaw(data) && c.WaitForClose(); });
    NetClient client(4096);
    client.answersKeyAgreement = false;
    // Take waits until 3000 bytes are in the buffer together, which could not happen if this call
    // had shrunk it to 1024.
    client.SetRecvBufferSize(1024);
    ASSERT_TRUE(client.ConnectToHost("127.0.0.1", m_server.GetPort()));
    EXPECT_EQ(Take(client, int(data.size())), data);
    client.Disconnect();
    EXPECT_TRUE(m_server.Wait());
}

TEST_F(NetworkStreamLoopback, GrowingBuffersKeepsPendingBytes)
{
    const Bytes down = RandomBytes(700, 9);
    const Bytes up = RandomBytes(900, 10);
    m_server.Serve(
        [&](testpeer::Connection& c)
        {
            Bytes got;
            return c.WriteRaw(down) && c.Read(up.size(), &got) && got == up;
        });
    NetClient client(1024, 1024);
    client.answersKeyAgreement = false;
    ASSERT_TRUE(client.ConnectToHost("127.0.0.1", m_server.GetPort()));
    ASSERT_TRUE(client.PumpUntil([&] { return client.HasEnoughRecvData(int(down.size())); }));
    // Moves the read position off the start, so growing the buffer has to keep the 600 unread
    // bytes and not return the skipped ones.
    ASSERT_TRUE(client.SkipRecvData(100));

    ASSERT_TRUE(client.Send(int(up.size()), up.data()));
    // No Process has run since Send, so the 900 bytes are still queued when both buffers are
    // replaced.
    client.SetRecvBufferSize(8192);
    client.SetSendBufferSize(8192);
    Bytes rest(down.size() - 100);
    ASSERT_TRUE(client.Recv(int(rest.size()), rest.data()));
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), down.begin() + 100));
    EXPECT_TRUE(client.PumpUntil([&] { return m_server.IsDone(); }));
    EXPECT_TRUE(m_server.Wait());
}
} // namespace
