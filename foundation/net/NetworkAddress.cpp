/*
 * Holds one IPv4 endpoint: Set checks the port, resolves the host and stores both in network
 * order, and the getters convert back.
 */
#include "foundation/net/NetworkAddress.h"

#include <arpa/inet.h>

CNetworkAddress::CNetworkAddress()
{
    Clear();
}

void CNetworkAddress::Clear()
{
    m_sockAddrIn = sockaddr_in{};
    // Set writes only address and port, so the family has to come from here.
    m_sockAddrIn.sin_family = AF_INET;
}

bool CNetworkAddress::Set(const char* c_szHost, int port)
{
    if (!c_szHost || port < 0 || port > 0xFFFF)
        return false;
    const bool isNumeric = c_szHost[0] >= '0' && c_szHost[0] <= '9';
    in_addr addr{};
    if (!platform::ResolveIPv4(c_szHost, isNumeric, &addr))
        return false;
    m_sockAddrIn.sin_addr = addr;
    m_sockAddrIn.sin_port = htons(uint16_t(port));
    return true;
}

uint32_t CNetworkAddress::GetIP() const
{
    return ntohl(m_sockAddrIn.sin_addr.s_addr);
}

uint16_t CNetworkAddress::GetPort() const
{
    return ntohs(m_sockAddrIn.sin_port);
}
