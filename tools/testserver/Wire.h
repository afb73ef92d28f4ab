#pragma once
// Values and little-endian helpers the test server's sessions and scenarios share.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testserver
{
constexpr uint8_t kPhaseGame = 5;
// The client's move and chat headers.
constexpr uint8_t kMove = 7;
constexpr uint8_t kChat = 3;
// Chat types.
constexpr uint8_t kChatTalking = 0, kChatInfo = 1, kChatShout = 6;
// The demo characters' empire, and how far beside the main character the demo drops its item.
constexpr uint8_t kEmpire = 1;
constexpr int32_t kDropOffset = 80;

inline void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// 0 past the end.
inline uint32_t U32(const std::vector<uint8_t>& c_rBytes, size_t at)
{
    if (at + 4 > c_rBytes.size())
        return 0;
    return uint32_t(c_rBytes[at]) | uint32_t(c_rBytes[at + 1]) << 8 | uint32_t(c_rBytes[at + 2]) << 16 |
           uint32_t(c_rBytes[at + 3]) << 24;
}
} // namespace testserver
