#pragma once
// Reads little-endian fields forward through a block from outside and never past its end.
#include "foundation/lzo/WordIO.h"

#include <cstddef>
#include <cstdint>
#include <span>

class CPackByteReader
{
public:
    explicit CPackByteReader(std::span<const BYTE> bytes) : m_bytes(bytes) {}

    size_t Left() const { return m_bytes.size() - m_pos; }
    size_t Position() const { return m_pos; }
    const BYTE* Current() const { return m_bytes.data() + m_pos; }

    bool ReadDword(DWORD* pValue)
    {
        if (Left() < 4)
            return false;
        *pValue = LoadLE32(Current());
        m_pos += 4;
        return true;
    }
    bool ReadByte(BYTE* pValue)
    {
        if (Left() < 1)
            return false;
        *pValue = m_bytes[m_pos++];
        return true;
    }
    // False, staying put, when fewer than count bytes are left.
    bool Skip(uint64_t count)
    {
        if (count > Left())
            return false;
        m_pos += size_t(count);
        return true;
    }

private:
    std::span<const BYTE> m_bytes;
    size_t m_pos = 0;
};
