// Framing: whether one whole packet is buffered, by the main packet header table, and the reads of that packet.
#include "foundation/log/Debug.h"
#include "protocol/packet/MainPacketHeaderMap.h"
#include "protocol/packet/PacketHeaders.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <algorithm>
#include <array>

namespace
{
// The smallest total length a length-field packet may carry: its head. The pack key blocks are listed at 11 bytes
// but carry a 7-byte head and may be empty.
int GetMinimumDynamicSize(int header, const CNetworkPacketHeaderMap::TPacketType& c_rkType)
{
    if (header == HEADER_GC_HYBRIDCRYPT_KEYS || header == HEADER_GC_HYBRIDCRYPT_SDB)
        return int(c_hybridCryptHeadSize);
    return c_rkType.iPacketSize;
}

// The header table by header byte: framing looks up every packet, so a tree walk per packet is too dear.
struct SHeaderTable
{
    SHeaderTable()
    {
        const CMainPacketHeaderMap c_kMap;
        for (int header = 0; header < 256; ++header)
            isKnown[size_t(header)] = c_kMap.Get(header, &types[size_t(header)]);
    }
    bool Get(BYTE header, CNetworkPacketHeaderMap::TPacketType* pType) const
    {
        if (!isKnown[header])
            return false;
        *pType = types[header];
        return true;
    }

    std::array<CNetworkPacketHeaderMap::TPacketType, 256> types{};
    std::array<bool, 256> isKnown{};
};
} // namespace

bool CPythonNetworkStream::CheckPacket(TPacketHeader* pRetHeader)
{
    static const SHeaderTable s_kPacketHeaderMap;

    *pRetHeader = 0;
    TPacketHeader header = 0;
    if (!CNetworkStream::Peek(1, &header))
        return false;
    while (header == 0)
    {
        SkipRecvData(1);
        if (!CNetworkStream::Peek(1, &header))
            return false;
    }

    CNetworkPacketHeaderMap::TPacketType kType;
    if (!s_kPacketHeaderMap.Get(header, &kType))
    {
        // The stream is out of step from here on: the connection ends, the program goes on (a hostile server must not
        // be able to close it).
        TraceError("Unknown packet header: %d, last: %d %d", header, ms_iPreviousHeader, ms_iLastHeader);
        __DropAsLost();
        return false;
    }

    int iPacketSize = kType.iPacketSize;
    if (kType.isDynamicSizePacket)
    {
        BYTE abHead[3];
        if (!CNetworkStream::Peek(sizeof(abHead), abHead))
            return false;
        iPacketSize = LoadLE16(&abHead[1]);
        // Such a length can never be framed: waiting would stall and reading would run into the next packet.
        if (iPacketSize < GetMinimumDynamicSize(header, kType) || iPacketSize > GetRecvBufferCapacity())
        {
            TraceError("CPythonNetworkStream::CheckPacket - Bad dynamic packet size: header %d packet size: %d", header,
                       iPacketSize);
            __DropAsLost();
            return false;
        }
        if (!HasEnoughRecvData(iPacketSize))
        {
            Tracef("CPythonNetworkStream::CheckPacket - Not enough dynamic packet size: header %d packet size: %d\n",
                   header, iPacketSize);
            return false;
        }
    }
    else if (!HasEnoughRecvData(iPacketSize))
    {
        return false;
    }

    ms_iPreviousHeader = ms_iLastHeader;
    ms_iLastHeader = header;
    *pRetHeader = header;
    m_iPacketRemaining = iPacketSize;
    return true;
}

bool CPythonNetworkStream::Recv(int size, void* pvDst)
{
    if (size < 0 || size > m_iPacketRemaining || !CNetworkStream::Recv(size, pvDst))
        return false;
    m_iPacketRemaining -= size;
    return true;
}

bool CPythonNetworkStream::Peek(int size, void* pvDst) const
{
    return size >= 0 && size <= m_iPacketRemaining && CNetworkStream::Peek(size, pvDst);
}

CPythonNetworkStream::CPacketScope::~CPacketScope()
{
    CPythonNetworkStream& s = m_rkStream;
    if (s.m_iPacketRemaining > 0)
        s.SkipRecvData(std::min(s.m_iPacketRemaining, s.GetRecvBufferSize()));
    s.__ForgetPacket();
}

void CPythonNetworkStream::__ClearRecvBuffer()
{
    ClearRecvBuffer();
    __ForgetPacket();
}

void CPythonNetworkStream::__DropAsLost()
{
    __ClearRecvBuffer();
    m_isLost = true;
}
