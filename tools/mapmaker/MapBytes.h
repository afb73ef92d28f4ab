#pragma once
// Little-endian writers and the text helpers the map files share.
#include <cstdint>
#include <cstdio>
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

inline std::string Format(const char* c_szFormat, auto... args)
{
    char szBuf[512];
    std::snprintf(szBuf, sizeof(szBuf), c_szFormat, args...);
    return szBuf;
}

// A property file: its head, its CRC and its body.
inline std::string PropertyText(uint32_t dwCRC, const std::string& c_rBody)
{
    return "QPRT\r\n" + Format("%u\r\n", dwCRC) + c_rBody;
}
} // namespace mapmaker
