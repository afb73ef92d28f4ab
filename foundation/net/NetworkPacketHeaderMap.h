#pragma once
// Packet sizes by header byte, for the framing of the protocol streams.
#include <map>

class CNetworkPacketHeaderMap
{
public:
    struct TPacketType
    {
        int iPacketSize = 0;              // the whole packet, header included
        bool isDynamicSizePacket = false; // a 16-bit length follows the header
    };

    virtual ~CNetworkPacketHeaderMap() = default;

    void Set(int header, const TPacketType& packetType) { m_headerMap[header] = packetType; }
    bool Get(int header, TPacketType* pPacketType) const
    {
        const auto it = m_headerMap.find(header);
        if (it == m_headerMap.end())
            return false;
        *pPacketType = it->second;
        return true;
    }

protected:
    std::map<int, TPacketType> m_headerMap;
};
