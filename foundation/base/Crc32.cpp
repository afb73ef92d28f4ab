#include "foundation/base/Crc32.h"

#include "foundation/base/Crc32Slices.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <zlib.h>

static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");

namespace
{
constexpr const auto& kTable = crc32slices::c_table[0];

// Below this zlib's set-up costs more than its speed gains: names and other short keys go eight bytes a step here.
constexpr size_t c_shortLength = 256;

DWORD ShortCRC32(const BYTE* p, size_t length)
{
    DWORD crc = 0xFFFFFFFFu;
    for (; length >= 8; p += 8, length -= 8)
    {
        uint64_t w;
        std::memcpy(&w, p, 8);
        crc = crc32slices::UpdateWord(crc, w);
    }
    for (; length > 0; ++p, --length)
        crc = kTable[(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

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
    if (length < c_shortLength)
        return ShortCRC32(p, length);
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
