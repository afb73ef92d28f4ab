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

// Tables for eight bytes a step: kSlices[k][b] is the CRC of byte b followed by k zero bytes.
constexpr std::array<std::array<DWORD, 256>, 8> MakeSlices()
{
    std::array<std::array<DWORD, 256>, 8> slices{};
    slices[0] = MakeTable();
    for (int k = 1; k < 8; ++k)
        for (int b = 0; b < 256; ++b)
            slices[k][b] = (slices[k - 1][b] >> 8) ^ slices[0][slices[k - 1][b] & 0xFF];
    return slices;
}

constexpr auto kSlices = MakeSlices();

// Below this zlib's set-up costs more than its speed gains: names and other short keys go eight bytes a step here.
constexpr size_t c_shortLength = 256;

DWORD ShortCRC32(const BYTE* p, size_t length)
{
    DWORD crc = 0xFFFFFFFFu;
    for (; length >= 8; p += 8, length -= 8)
    {
        const DWORD lo = crc ^ (DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24);
        crc = kSlices[7][lo & 0xFF] ^ kSlices[6][(lo >> 8) & 0xFF] ^ kSlices[5][(lo >> 16) & 0xFF] ^
              kSlices[4][lo >> 24] ^ kSlices[3][p[4]] ^ kSlices[2][p[5]] ^ kSlices[1][p[6]] ^ kSlices[0][p[7]];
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
