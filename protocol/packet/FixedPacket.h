#pragma once
// The reader of the short connections (account, guild marks): a packet of a fixed size is read when the next byte is
// its header and all of it is buffered; anything else waits where it is.
#include "foundation/net/NetworkStream.h"
#include "platform/Types.h"

inline bool IsFixedPacketReady(const CNetworkStream& c_rkStream, BYTE header, int size)
{
    BYTE bNext;
    return c_rkStream.Peek(1, &bNext) && bNext == header && c_rkStream.HasEnoughRecvData(size);
}
