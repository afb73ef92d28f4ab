#pragma once
// An IPv4 socket address; address and port are kept in network byte order.
#include "platform/Socket.h"

#include <cstdint>

class CNetworkAddress
{
public:
    CNetworkAddress();

    void Clear();
    // A host that starts with a digit must be a well-formed dotted address; any other is resolved by name and its
    // first IPv4 address taken. False leaves address and port unchanged.
    bool Set(const char* c_szHost, int port);

    // Host byte order.
    uint32_t GetIP() const;
    uint16_t GetPort() const;
    const sockaddr_in& GetSockAddr() const { return m_sockAddrIn; }

private:
    sockaddr_in m_sockAddrIn;
};
