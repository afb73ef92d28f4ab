#include "foundation/base/Crc32.h"

#include <algorithm>
#include <array>
#include <zlib.h>

namespace
{
constexpr std::array<DWORD, 256> MakeTable()
{
    std::array<DWORD, 256> table{};
    for (DWORD i = 0; i < 256; ++i)
    {
        DWORD c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<DWORD, 256> kTable = MakeTable();

inline DWORD Step(DWORD crc, BYTE b)
{
    return kTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

inline BYTE Upper(BYTE b)
{
    return (b >= 'a' && b <= 'z') ? BYTE(b - 'a' + 'A') : b;
}
} // namespace

DWORD GetCRC32(const char* c_pbBuffer, size_t length)
{
    // zlib's CRC is the same CRC-32, many times faster than a byte at a time; its length is 32 bits.
    const auto* p = reinterpret_cast<const Bytef*>(c_pbBuffer);
    uLong crc = crc32(0, nullptr, 0);
    while (length > 0)
    {
        const uInt chunk = uInt(std::min<size_t>(length, 1u << 30));
        crc = crc32(crc, p, chunk);
        p += chunk;
        length -= chunk;
    }
    return DWORD(crc);
}

DWORD GetCaseCRC32(const char* c_pbBuffer, size_t length)
{
    const auto* p = reinterpret_cast<const BYTE*>(c_pbBuffer);
    DWORD crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = Step(crc, Upper(p[i]));
    return crc ^ 0xFFFFFFFFu;
}
