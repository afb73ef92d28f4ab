#pragma once
// Header bytes of the game protocol: GC from the server to the client, CG from the client to the server.
#include "platform/Types.h"

enum EPacketHeaderGC : BYTE
{
    HEADER_GC_SELECT_IGNORED = 17, // 17 bytes the select phase reads and ignores
    HEADER_GC_PING = 44,
    HEADER_GC_HYBRIDCRYPT_KEYS = 152,
    HEADER_GC_HYBRIDCRYPT_SDB = 153,
    HEADER_GC_KEY_AGREEMENT_COMPLETED = 250,
    HEADER_GC_KEY_AGREEMENT = 251,
    HEADER_GC_TIME_SYNC = 252,
    HEADER_GC_PHASE = 253,
    HEADER_GC_HANDSHAKE_BLOCK = 254, // 7 bytes the handshake phase reads and ignores
    HEADER_GC_HANDSHAKE = 255,
};

enum EPacketHeaderCG : BYTE
{
    HEADER_CG_KEY_AGREEMENT = 251,
    HEADER_CG_TIME_SYNC = 252,
    HEADER_CG_PONG = 254,
    HEADER_CG_HANDSHAKE = 255,
};

// The phase numbers of header 253.
enum EPhase : BYTE
{
    PHASE_CLOSE = 0,
    PHASE_HANDSHAKE = 1,
    PHASE_LOGIN = 2,
    PHASE_SELECT = 3,
    PHASE_LOADING = 4,
    PHASE_GAME = 5,
    PHASE_AUTH = 10,
};
