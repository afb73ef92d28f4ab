#include "foundation/base/Crc32.h"

#include <array>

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
    const auto* p = reinterpret_cast<const BYTE*>(c_pbBuffer);
    DWORD crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = Step(crc, p[i]);
    return crc ^ 0xFFFFFFFFu;
}

DWORD GetCaseCRC32(const char* c_pbBuffer, size_t length)
{
    const auto* p = reinterpret_cast<const BYTE*>(c_pbBuffer);
    DWORD crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = Step(crc, Upper(p[i]));
    return crc ^ 0xFFFFFFFFu;
}
