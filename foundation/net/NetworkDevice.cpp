/*
 * Pairs a successful WSAStartup with one WSACleanup: m_isWSA remembers it, so Create may be
 * repeated and a second Destroy does nothing.
 */
#include "foundation/net/NetworkDevice.h"

#include "platform/Socket.h"

CNetworkDevice::~CNetworkDevice()
{
    Destroy();
}

bool CNetworkDevice::Create()
{
    Destroy();
    WSADATA wsaData;
    if (WSAStartup(0x0101, &wsaData) != 0)
        return false;
    m_isWSA = true;
    return true;
}

void CNetworkDevice::Destroy()
{
    if (m_isWSA)
    {
        WSACleanup();
        m_isWSA = false;
    }
}
