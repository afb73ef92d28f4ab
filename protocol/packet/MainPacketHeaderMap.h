#pragma once
// The size of every packet the game server may send, by header: the table the game stream frames packets with.
#include "foundation/net/NetworkPacketHeaderMap.h"

#include <cstddef>

class CMainPacketHeaderMap : public CNetworkPacketHeaderMap
{
public:
    CMainPacketHeaderMap();

    // The number of registered headers.
    std::size_t GetCount() const { return m_headerMap.size(); }
};
