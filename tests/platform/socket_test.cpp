/*
 * Checks the socket wrappers on connected AF_UNIX stream pairs, so no network or port is needed. A
 * failed call returns SOCKET_ERROR and leaves its reason in WSAGetLastError. Injected faults and
 * the send limit belong to no single socket, so the test that sets them also resets them.
 */
#include "platform/Socket.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
TEST(Socket, SendToAClosedPeerFailsWithoutSigpipe)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    close(fds[1]);
    const char c = 'x';
    EXPECT_EQ(platform::SendSocket(fds[0], &c, 1), SOCKET_ERROR); // a signal would end the test program
    EXPECT_EQ(WSAGetLastError(), EPIPE);
    closesocket(fds[0]);
}

TEST(Socket, WouldBlockReadsBackAsWsaewouldblock)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // Without this the read below would block forever: the peer is open but sends nothing.
    ASSERT_TRUE(platform::SetNonBlocking(fds[0]));
    char c;
    EXPECT_EQ(platform::RecvSocket(fds[0], &c, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    // Both start opposite to the expected result, so a poll that leaves them alone fails the test.
    bool readable = true, writable = false;
    ASSERT_TRUE(platform::PollSocket(fds[0], &readable, &writable));
    EXPECT_FALSE(readable);
    EXPECT_TRUE(writable);
    closesocket(fds[0]);
    closesocket(fds[1]);
}

TEST(Socket, InjectedFaultsFailOnceAndSendLimitCapsEachSend)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const char data[10] = {};
    platform::sockettest::FailNext(platform::sockettest::ECall::Send, ECONNRESET);
    EXPECT_EQ(platform::SendSocket(fds[0], data, 10), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), ECONNRESET);
    // The fault was used up by the failed send. A capped send still succeeds: it returns 3 of 10,
    // and the caller must send the rest.
    platform::sockettest::SetSendLimit(3);
    EXPECT_EQ(platform::SendSocket(fds[0], data, 10), 3);
    platform::sockettest::Reset();
    EXPECT_EQ(platform::SendSocket(fds[0], data, 10), 10);
    closesocket(fds[0]);
    closesocket(fds[1]);
}

TEST(Socket, DottedAddressesMustBeWellFormed)
{
    in_addr addr{};
    EXPECT_TRUE(platform::ResolveIPv4("10.1.2.3", true, &addr));
    EXPECT_EQ(ntohl(addr.s_addr), 0x0A010203u);
    // The short and overlong forms must fail too, and the last entry is a valid address with one
    // character too many.
    for (const char* bad : {"", "10.1.2", "10.1.2.3.4", "10.1.2.300", " 10.1.2.3", "255.255.255.255x"})
        EXPECT_FALSE(platform::ResolveIPv4(bad, true, &addr)) << bad;
}
} // namespace
