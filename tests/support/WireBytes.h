#pragma once
// Packet bytes for protocol tests: little-endian fields, zero-padded text fields and their concatenation.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport
{
using Bytes = std::vector<uint8_t>;

inline Bytes LE16(uint16_t v)
{
    return {uint8_t(v), uint8_t(v >> 8)};
}

inline Bytes LE32(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// Writes a field over bytes already there.
inline void PutLE16(Bytes* pBytes, size_t offset, uint16_t v)
{
    (*pBytes)[offset] = uint8_t(v);
    (*pBytes)[offset + 1] = uint8_t(v >> 8);
}

inline void PutLE32(Bytes* pBytes, size_t offset, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        (*pBytes)[offset + i] = uint8_t(v >> (8 * i));
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& c_rPart : parts)
        out.insert(out.end(), c_rPart.begin(), c_rPart.end());
    return out;
}

// A text in a field of that size, zero-padded; not terminated when it fills the field.
inline Bytes Field(const std::string& c_rText, size_t uSize)
{
    Bytes out(uSize, 0);
    std::copy_n(c_rText.begin(), std::min(c_rText.size(), uSize), out.begin());
    return out;
}
} // namespace testsupport
