#pragma once
// The packets of the guild mark server's connection beside those every connection shares (handshake, ping, phase,
// key agreement).
#include "foundation/net/NetworkStream.h"
#include "protocol/packet/PacketHeaders.h"
#include "protocol/packet/WireFields.h"

#include <array>

enum EMarkPacketHeaderGC : BYTE
{
    HEADER_GC_MARK_BLOCK = 100,
    HEADER_GC_MARK_DIFF_DATA = 101,
    HEADER_GC_MARK_IDXLIST = 102,
    HEADER_GC_SYMBOL_DATA = 133,
};

enum EMarkPacketHeaderCG : BYTE
{
    HEADER_CG_MARK_LOGIN = 100,
    HEADER_CG_MARK_CRCLIST = 101,
    HEADER_CG_MARK_UPLOAD = 102,
    HEADER_CG_MARK_IDXLIST = 104,
    HEADER_CG_GUILD_SYMBOL_UPLOAD = 112,
    HEADER_CG_SYMBOL_CRC = 113,
};

// The phase in which the mark server takes requests.
inline constexpr BYTE c_markServerRequestPhase = PHASE_LOGIN;

// The head of 102 (total length u32, count u16), of 100 (total length u32, page, block count u32) and of 133 and
// 112 (total length u16, guild id u32).
inline constexpr size_t c_markIndexListHeadSize = 7;
inline constexpr size_t c_markBlockHeadSize = 10;
inline constexpr size_t c_symbolHeadSize = 7;

// The handshake (buffered whole) is answered with the login pair, unciphered, before the key agreement.
inline bool RecvMarkHandshake(CNetworkStream& rkStream, DWORD dwHandle, DWORD dwRandomKey)
{
    std::array<BYTE, 13> abHandshake;
    if (!rkStream.Recv(int(abHandshake.size()), abHandshake.data()))
        return false;
    std::array<BYTE, 9> abLogin{HEADER_CG_MARK_LOGIN};
    StoreLE32(&abLogin[1], dwHandle);
    StoreLE32(&abLogin[5], dwRandomKey);
    return rkStream.Send(int(abLogin.size()), abLogin.data());
}
