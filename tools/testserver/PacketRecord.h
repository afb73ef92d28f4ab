#pragma once
// How the test server writes a record: little-endian fields and fixed text fields appended in order.
#include "tools/testserver/GamePackets.h"

#include <algorithm>
#include <bit>
#include <string>

namespace testserver::record
{
// Appends little-endian fields and fixed text fields to one record.
class CRecord
{
public:
    explicit CRecord(uint8_t header) { m_bytes.push_back(header); }

    CRecord& U8(uint8_t v)
    {
        m_bytes.push_back(v);
        return *this;
    }
    CRecord& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    CRecord& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    CRecord& I32(int32_t v) { return U32(uint32_t(v)); }
    CRecord& Float(float f) { return U32(std::bit_cast<uint32_t>(f)); }
    // The text cut to leave room for its terminator, zero-padded to the field.
    CRecord& Text(const std::string& c_rText, size_t size)
    {
        const size_t length = std::min(c_rText.size(), size - 1);
        m_bytes.insert(m_bytes.end(), c_rText.begin(), c_rText.begin() + long(length));
        m_bytes.insert(m_bytes.end(), size - length, 0);
        return *this;
    }
    // The bytes as they are, with no terminator.
    CRecord& Bytes(const std::string& c_rText)
    {
        m_bytes.insert(m_bytes.end(), c_rText.begin(), c_rText.end());
        return *this;
    }
    CRecord& Position(uint8_t byWindow, uint16_t wCell) { return U8(byWindow).U16(wCell); }
    CRecord& Sockets(const SItemRecord& c_rkItem)
    {
        for (uint32_t dwSocket : c_rkItem.adwSockets)
            U32(dwSocket);
        return *this;
    }
    CRecord& Attributes(const SItemRecord& c_rkItem)
    {
        for (const auto& [byType, sValue] : c_rkItem.aAttributes)
            U8(byType).U16(uint16_t(sValue));
        return *this;
    }
    // A dynamic record: the 16-bit total length after the header.
    CRecord& LengthSlot() { return U16(0); }
    TPacket Dynamic()
    {
        m_bytes[1] = uint8_t(m_bytes.size());
        m_bytes[2] = uint8_t(m_bytes.size() >> 8);
        return std::move(m_bytes);
    }
    TPacket Done() { return std::move(m_bytes); }

private:
    TPacket m_bytes;
};

// Item with flags: the layout of 21, 85 and 128.
inline TPacket ItemWithFlags(uint8_t header, uint8_t byWindow, uint16_t wCell, const SItemRecord& c_rkItem,
                             uint8_t byHighlight)
{
    return CRecord(header)
        .Position(byWindow, wCell)
        .U32(c_rkItem.dwVnum)
        .U8(c_rkItem.byCount)
        .U32(c_rkItem.dwFlags)
        .U32(c_rkItem.dwAntiFlags)
        .U8(byHighlight)
        .Sockets(c_rkItem)
        .Attributes(c_rkItem)
        .Done();
}

inline TPacket VIDOnly(uint8_t header, uint32_t dwVID)
{
    return CRecord(header).U32(dwVID).Done();
}
} // namespace testserver::record
