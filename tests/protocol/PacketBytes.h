#pragma once
// Server packets built field by field for the game-phase tests.
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testsupport
{
using Bytes = std::vector<uint8_t>;

inline Bytes LE32(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// The header byte, then the parts in order.
inline Bytes Packet(uint8_t header, std::initializer_list<Bytes> parts)
{
    Bytes out{header};
    for (const Bytes& c_rPart : parts)
        out.insert(out.end(), c_rPart.begin(), c_rPart.end());
    return out;
}
} // namespace testsupport
