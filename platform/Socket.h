#pragma once
// Sockets in the shapes the engine calls, mapped onto non-blocking POSIX sockets. Would-block (EAGAIN, EWOULDBLOCK,
// EINPROGRESS) reads back as WSAEWOULDBLOCK; sends never raise SIGPIPE.
#include "platform/Types.h"

#include <cstddef>
#include <netinet/in.h>

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;
inline constexpr int WSAEWOULDBLOCK = 10035;

struct WSADATA
{
    WORD wVersion;
    WORD wHighVersion;
};

// Nothing to start on this platform; 0 unless a test makes it fail.
int WSAStartup(WORD wVersionRequested, WSADATA* lpWSAData);
int WSACleanup();
// The error of the last failed socket call: WSAEWOULDBLOCK for would-block, else the errno value.
int WSAGetLastError();
int closesocket(SOCKET s);

namespace platform
{
// A TCP socket (AF_INET, stream), close-on-exec. INVALID_SOCKET on failure.
SOCKET OpenTcpSocket();
bool SetNonBlocking(SOCKET s);
// Starts connecting: 0 when connected at once, else SOCKET_ERROR (WSAGetLastError tells would-block apart).
int ConnectSocket(SOCKET s, const sockaddr_in& addr);
// Readiness with a zero timeout; false when the query fails. An error or hang-up counts as both.
bool PollSocket(SOCKET s, bool* pReadable, bool* pWritable);
// The pending error of the socket (SO_ERROR), 0 when none. A finished connect is a success only with 0.
int GetSocketError(SOCKET s);
// Bytes taken or received, or SOCKET_ERROR; recv returns 0 when the peer closed.
int SendSocket(SOCKET s, const void* pData, int iLength);
int RecvSocket(SOCKET s, void* pData, int iLength);
// A dotted address (strict: a malformed one fails) when c_bNumeric, else the first IPv4 address of the name.
bool ResolveIPv4(const char* c_szHost, bool c_bNumeric, in_addr* pAddr);

// Fault injection for tests.
namespace sockettest
{
enum class ECall
{
    Startup,
    Open,
    Connect,
    Poll,
    Send,
    Recv,
    Resolve,
};
// The next call of that kind fails with the errno value (Resolve and Startup ignore it).
void FailNext(ECall call, int iErrno);
// Each send takes at most this many bytes; 0 lifts the limit.
void SetSendLimit(size_t limit);
// Names (not dotted addresses) fail to resolve without asking the resolver.
void SetOffline(bool isOffline);
void Reset();
} // namespace sockettest
} // namespace platform
