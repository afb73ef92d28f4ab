#pragma once
// CRC-32 eight bytes a step from a word in a register, for callers that already hold the bytes as words.
#include "platform/Types.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace crc32slices
{
// Tables for eight bytes a step: c_table[k][b] is the CRC of byte b followed by k zero bytes.
constexpr std::array<std::array<DWORD, 256>, 8> MakeTables()
{
    std::array<std::array<DWORD, 256>, 8> slices{};
    for (DWORD i = 0; i < 256; ++i)
    {
        DWORD c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        slices[0][i] = c;
    }
    for (int k = 1; k < 8; ++k)
        for (int b = 0; b < 256; ++b)
            slices[k][b] = (slices[k - 1][b] >> 8) ^ slices[0][slices[k - 1][b] & 0xFF];
    return slices;
}

inline constexpr auto c_table = MakeTables();

// The running CRC (all-ones start, not yet inverted) after the low n bytes of w, first byte lowest; n at most 8.
// The n look-ups do not wait on each other.
inline DWORD Update(DWORD crc, uint64_t w, size_t n)
{
    const uint64_t x = w ^ crc;
    DWORD next = n < 4 ? crc >> (8 * n) : 0;
    for (size_t j = 0; j < n; ++j)
        next ^= c_table[n - 1 - j][(x >> (8 * j)) & 0xFF];
    return next;
}

// The same for all eight bytes.
inline DWORD UpdateWord(DWORD crc, uint64_t w)
{
    const uint64_t x = w ^ crc;
    return c_table[7][x & 0xFF] ^ c_table[6][(x >> 8) & 0xFF] ^ c_table[5][(x >> 16) & 0xFF] ^
           c_table[4][(x >> 24) & 0xFF] ^ c_table[3][(x >> 32) & 0xFF] ^ c_table[2][(x >> 40) & 0xFF] ^
           c_table[1][(x >> 48) & 0xFF] ^ c_table[0][x >> 56];
}
} // namespace crc32slices
