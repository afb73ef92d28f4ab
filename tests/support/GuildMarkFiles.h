#pragma once
// Guild mark pages as the tests see them: blocks of one colour, and pixels read straight out of the TGA files. The
// blocks are compressed and checked by the test server's mark role (tools/testserver/MarkScenario.h).
#include "tests/support/TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{
inline constexpr size_t c_markBlockSize = 64 * 48 * 4;

// A block of one B, G, R, A colour.
inline std::vector<uint8_t> FilledBlock(uint32_t dwBGRA)
{
    std::vector<uint8_t> block(c_markBlockSize);
    for (size_t i = 0; i < block.size(); i += 4)
        for (size_t k = 0; k < 4; ++k)
            block[i + k] = uint8_t(dwBGRA >> (8 * k));
    return block;
}

// An uncompressed 32-bit TGA: its size and a pixel (B, G, R, A as one value) by coordinates from the top left.
struct STgaFile
{
    explicit STgaFile(const std::filesystem::path& c_rPath) : bytes(ReadFile(c_rPath)) {}
    bool IsTrueColour32() const
    {
        return bytes.size() >= 18 && bytes[2] == 2 && uint8_t(bytes[16]) == 32 &&
               bytes.size() >= 18 + size_t(uint8_t(bytes[0])) + size_t(Width()) * Height() * 4;
    }
    int Width() const { return uint8_t(bytes[12]) | uint8_t(bytes[13]) << 8; }
    int Height() const { return uint8_t(bytes[14]) | uint8_t(bytes[15]) << 8; }
    uint32_t Pixel(int x, int y) const
    {
        const bool isTopDown = (uint8_t(bytes[17]) & 0x20) != 0;
        const int row = isTopDown ? y : Height() - 1 - y;
        const size_t at = 18 + size_t(uint8_t(bytes[0])) + (size_t(row) * Width() + x) * 4;
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    }
    std::string bytes;
};
} // namespace testsupport
