#pragma once
// Little-endian writers the map files share.
#include <cstdint>
#include <string>
#include <vector>

namespace mapmaker
{
using TBytes = std::vector<uint8_t>;

inline void Put16(TBytes& rBytes, uint32_t v)
{
    rBytes.push_back(uint8_t(v));
    rBytes.push_back(uint8_t(v >> 8));
}

inline void Put32(TBytes& rBytes, uint32_t v)
{
    Put16(rBytes, v & 0xFFFF);
    Put16(rBytes, v >> 16);
}

inline TBytes Text(const std::string& c_rText)
{
    return {c_rText.begin(), c_rText.end()};
}
} // namespace mapmaker
