/*
 * Maps Winsock-style calls onto POSIX TCP sockets and lets tests make them fail. A caller opens a
 * socket, sets it non-blocking, starts the connect, polls until it is writable and then checks
 * GetSocketError before sending or receiving. Failures travel through errno, which WSAGetLastError
 * translates, so it must be read before another call changes errno. The calls named in ECall
 * consult the shared Faults record.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Resolve has to stay the last ECall value, since it sizes the table: 6 + 1 = 7 slots.
constexpr size_t kCallCount = size_t(platform::sockettest::ECall::Resolve) + 1;

struct Faults
{
    std::array<int, kCallCount> failNext{}; // errno to fail with, 0 for none
    size_t sendLimit = 0;
    bool isOffline = false;
};

Faults& GetFaults()
{
    static Faults faults;
    return faults;
}

// True when a test asked this call to fail; errno is set.
bool Injected(platform::sockettest::ECall call)
{
    int& err = GetFaults().failNext[size_t(call)];
    if (err == 0)
        return false;
    errno = err;
    err = 0;
    return true;
}
} // namespace

int WSAStartup(WORD wVersionRequested, WSADATA* lpWSAData)
{
    if (Injected(platform::sockettest::ECall::Startup))
        return SOCKET_ERROR;
    if (lpWSAData)
    {
        lpWSAData->wVersion = wVersionRequested;
        lpWSAData->wHighVersion = 0x0202;
    }
    return 0;
}

int WSACleanup()
{
    return 0;
}

int WSAGetLastError()
{
    const int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK || err == EINPROGRESS)
        return WSAEWOULDBLOCK;
    return err;
}

int closesocket(SOCKET s)
{
    return close(s);
}

namespace platform
{
SOCKET OpenTcpSocket()
{
    if (Injected(sockettest::ECall::Open))
        return INVALID_SOCKET;
    return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

bool SetNonBlocking(SOCKET s)
{
    // F_SETFL replaces the whole flag set, so the present flags are read and kept.
    const int flags = fcntl(s, F_GETFL, 0);
    return flags >= 0 && fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}

int ConnectSocket(SOCKET s, const sockaddr_in& addr)
{
    if (Injected(sockettest::ECall::Connect))
        return SOCKET_ERROR;
    // On a non-blocking socket this normally fails with EINPROGRESS, which WSAGetLastError reports
    // as WSAEWOULDBLOCK: the connect is under way, not lost.
    return connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0 ? 0 : SOCKET_ERROR;
}

bool PollSocket(SOCKET s, bool* pReadable, bool* pWritable)
{
    if (Injected(sockettest::ECall::Poll))
        return false;
    pollfd pfd{s, POLLIN | POLLOUT, 0};
    int n;
    do
        n = poll(&pfd, 1, 0);
    while (n < 0 && errno == EINTR);
    // poll reports a closed descriptor through POLLNVAL with a count of 1, not as an error, hence
    // the separate test. The outputs stay untouched on false.
    if (n < 0 || (pfd.revents & POLLNVAL))
        return false;
    const bool failed = (pfd.revents & (POLLERR | POLLHUP)) != 0;
    *pReadable = failed || (pfd.revents & POLLIN);
    *pWritable = failed || (pfd.revents & POLLOUT);
    return true;
}

int GetSocketError(SOCKET s)
{
    int err = 0;
    socklen_t len = sizeof(err);
    // Reading SO_ERROR also clears it, so a second call can return 0 after a failure.
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return errno;
    return err;
}

int SendSocket(SOCKET s, const void* pData, int iLength)
{
    if (Injected(sockettest::ECall::Send) || iLength < 0)
        return SOCKET_ERROR;
    size_t len = size_t(iLength);
    // With a limit of 10, a 100-byte send takes at most 10 and the caller must send the rest.
    if (const size_t limit = GetFaults().sendLimit; limit && len > limit)
        len = limit;
    ssize_t n;
    do
        n = send(s, pData, len, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n < 0 ? SOCKET_ERROR : int(n);
}

int RecvSocket(SOCKET s, void* pData, int iLength)
{
    if (Injected(sockettest::ECall::Recv) || iLength < 0)
        return SOCKET_ERROR;
    ssize_t n;
    do
        n = recv(s, pData, size_t(iLength), 0);
    while (n < 0 && errno == EINTR);
    return n < 0 ? SOCKET_ERROR : int(n);
}

bool ResolveIPv4(const char* c_szHost, bool c_bNumeric, in_addr* pAddr)
{
    if (!c_szHost || Injected(sockettest::ECall::Resolve))
        return false;
    if (c_bNumeric)
        return inet_pton(AF_INET, c_szHost, pAddr) == 1;
    // Placed after the numeric case so that dotted addresses still resolve offline.
    if (GetFaults().isOffline)
        return false;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(c_szHost, nullptr, &hints, &result) != 0 || !result)
        return false;
    *pAddr = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
    freeaddrinfo(result);
    return true;
}

namespace sockettest
{
void FailNext(ECall call, int iErrno)
{
    // 0 means no fault in the table, so EIO stands in for it.
    GetFaults().failNext[size_t(call)] = iErrno ? iErrno : EIO;
}

void SetSendLimit(size_t limit)
{
    GetFaults().sendLimit = limit;
}

void SetOffline(bool isOffline)
{
    GetFaults().isOffline = isOffline;
}

void Reset()
{
    GetFaults() = Faults{};
}
} // namespace sockettest
} // namespace platform
