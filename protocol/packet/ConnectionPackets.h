#pragma once
// The records every connection opens with: handshake and time sync, key agreement, pack key blocks.
#include "protocol/packet/PacketHeaders.h"
#include "protocol/packet/WireFields.h"

#include <array>
#include <cstddef>
#include <span>

// Header 255 from the server and echoed back; 252 carries the same record as the client's time-sync answer.
struct SPacketHandshake
{
    static constexpr size_t c_size = 13;

    BYTE bHeader = HEADER_GC_HANDSHAKE;
    DWORD dwHandshake = 0;
    DWORD dwTime = 0;
    int32_t lDelta = 0;

    void Read(std::span<const BYTE, c_size> bytes)
    {
        bHeader = bytes[0];
        dwHandshake = LoadLE32(&bytes[1]);
        dwTime = LoadLE32(&bytes[5]);
        lDelta = int32_t(LoadLE32(&bytes[9]));
    }
    std::array<BYTE, c_size> Write() const
    {
        std::array<BYTE, c_size> bytes{};
        bytes[0] = bHeader;
        StoreLE32(&bytes[1], dwHandshake);
        StoreLE32(&bytes[5], dwTime);
        StoreLE32(&bytes[9], DWORD(lDelta));
        return bytes;
    }
};

// Header 251, both directions.
struct SPacketKeyAgreement
{
    static constexpr size_t c_size = 261;
    static constexpr size_t c_dataSize = 256;

    BYTE bHeader = HEADER_GC_KEY_AGREEMENT;
    WORD wAgreedLength = 0;
    WORD wDataLength = 0;
    std::array<BYTE, c_dataSize> data{};

    void Read(std::span<const BYTE, c_size> bytes)
    {
        bHeader = bytes[0];
        wAgreedLength = LoadLE16(&bytes[1]);
        wDataLength = LoadLE16(&bytes[3]);
        std::copy(bytes.begin() + 5, bytes.end(), data.begin());
    }
    std::array<BYTE, c_size> Write() const
    {
        std::array<BYTE, c_size> bytes{};
        bytes[0] = bHeader;
        StoreLE16(&bytes[1], wAgreedLength);
        StoreLE16(&bytes[3], wDataLength);
        std::copy(data.begin(), data.end(), bytes.begin() + 5);
        return bytes;
    }
};

inline constexpr size_t c_keyAgreementCompletedSize = 4;
inline constexpr size_t c_phasePacketSize = 2;
// Headers 152 and 153: header, 16-bit total length, 32-bit data length, then the data.
inline constexpr size_t c_hybridCryptHeadSize = 7;
