/*
 * Each maker builds a zero-filled byte vector, writes header fields at fixed offsets through Put16
 * and Put32, then adds the pixels or payload, so a field left unwritten reads as zero. MakeDxtDds
 * fills a DdsHeader and a payload and hands both to MakeDds. Callers must pass width * height
 * pixels, and 24 or 32 for bits.
 */
#pragma once
// Small picture files built in memory: BMP, TGA and DDS, from A8R8G8B8 pixels or raw level bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport
{
using Bytes = std::vector<uint8_t>;

// Stores the low 16 bits of v, low byte first: 0x1234 becomes 34 12. The vector must already reach
// at + 2, since nothing here grows it.
inline void Put16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

inline void Put32(Bytes& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xffff);
    Put16(b, at + 2, v >> 16);
}

// Bottom-up rows of 24 or 32 bits (32 bits: alpha kept, bit-field header with an alpha mask).
inline Bytes MakeBmp(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, int bits = 24)
{
    // 56 is the 40-byte info header plus four 4-byte channel masks, so 32-bit pixels start at
    // offset 70.
    const uint32_t header = bits == 32 ? 56 : 40;
    const uint32_t offBits = 14 + header;
    // BMP rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes, and (72 +
    // 31) / 32 * 4 gives 12.
    const uint32_t rowBytes = (width * uint32_t(bits) + 31) / 32 * 4;
    Bytes b(offBits + rowBytes * height, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, offBits);
    Put32(b, 14, header);
    Put32(b, 18, width);
    Put32(b, 22, height);
    Put16(b, 26, 1);
    Put16(b, 28, uint32_t(bits));
    if (bits == 32)
    {
        // Compression 3 is BI_BITFIELDS, which makes readers take the channel masks from offset 54
        // on.
        Put32(b, 30, 3);
        Put32(b, 54, 0x00ff0000);
        Put32(b, 58, 0x0000ff00);
        Put32(b, 62, 0x000000ff);
        Put32(b, 66, 0xff000000);
    }
    for (uint32_t y = 0; y < height; ++y)
    {
        uint8_t* row = b.data() + offBits + (height - 1 - y) * rowBytes;
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t c = argb[y * width + x];
            uint8_t* p = row + x * uint32_t(bits / 8);
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
            if (bits == 32)
                p[3] = uint8_t(c >> 24);
        }
    }
    return b;
}

// Uncompressed true-colour Targa, top row first.
inline Bytes MakeTga(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, int bits = 32)
{
    Bytes b(18 + size_t(width) * height * uint32_t(bits / 8), 0);
    b[2] = 2;
    Put16(b, 12, width);
    Put16(b, 14, height);
    b[16] = uint8_t(bits);
    // Bit 0x20 puts the origin at the top, so rows need no flipping; the low bits give the number
    // of alpha bits.
    b[17] = uint8_t(0x20 | (bits == 32 ? 8 : 0));
    for (size_t i = 0; i < argb.size(); ++i)
    {
        uint8_t* p = b.data() + 18 + i * uint32_t(bits / 8);
        p[0] = uint8_t(argb[i]);
        p[1] = uint8_t(argb[i] >> 8);
        p[2] = uint8_t(argb[i] >> 16);
        if (bits == 32)
            p[3] = uint8_t(argb[i] >> 24);
    }
    return b;
}

// The first character lands in the lowest byte, so Put32 writes the code in reading order. The
// array type admits four characters and their terminator.
constexpr uint32_t FourCC(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) | (uint32_t(uint8_t(s[2])) << 16) |
           (uint32_t(uint8_t(s[3])) << 24);
}

struct DdsHeader
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t flags = 0x1007; // caps, height, width, pixel format
    uint32_t mipCount = 0;
    uint32_t linearSize = 0;
    uint32_t fourCC = 0;
    // For a file without a FourCC: 32-bit A8R8G8B8.
    uint32_t pfFlags = 0;
    uint32_t bitCount = 0;
};

// A header followed by the given bytes.
inline Bytes MakeDds(const DdsHeader& h, const Bytes& payload)
{
    Bytes b(128, 0);
    std::memcpy(b.data(), "DDS ", 4);
    Put32(b, 4, 124);
    Put32(b, 8, h.flags);
    Put32(b, 12, h.height);
    Put32(b, 16, h.width);
    Put32(b, 20, h.linearSize);
    Put32(b, 28, h.mipCount);
    Put32(b, 76, 32);
    if (h.fourCC)
    {
        Put32(b, 80, 0x4);
        Put32(b, 84, h.fourCC);
    }
    else
    {
        // 0x41 combines the RGB flag 0x40 with the alpha flag 0x1; a zero field in DdsHeader
        // selects the default.
        Put32(b, 80, h.pfFlags ? h.pfFlags : 0x41);
        Put32(b, 88, h.bitCount ? h.bitCount : 32);
        Put32(b, 92, 0x00ff0000);
        Put32(b, 96, 0x0000ff00);
        Put32(b, 100, 0x000000ff);
        Put32(b, 104, 0xff000000);
    }
    Put32(b, 108, 0x1000);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// A block-compressed file whose levels repeat one block; levels 0 means a single level without the count flag.
inline Bytes MakeDxtDds(const char (&fourCC)[5], uint32_t width, uint32_t height, uint32_t levels, const Bytes& block)
{
    DdsHeader h;
    h.width = width;
    h.height = height;
    h.fourCC = FourCC(fourCC);
    if (levels)
    {
        h.flags |= 0x20000;
        h.mipCount = levels;
    }
    Bytes payload;
    for (uint32_t i = 0; i < (levels ? levels : 1); ++i)
    {
        const uint32_t w = width >> i ? width >> i : 1;
        const uint32_t hh = height >> i ? height >> i : 1;
        // Partial 4x4 blocks count as whole ones: 8x8 with 4 levels takes 4 + 1 + 1 + 1 = 7
        // blocks.
        const uint32_t blocks = ((w + 3) / 4 ? (w + 3) / 4 : 1) * ((hh + 3) / 4 ? (hh + 3) / 4 : 1);
        for (uint32_t k = 0; k < blocks; ++k)
            payload.insert(payload.end(), block.begin(), block.end());
        // The header's linear size covers the top level only, so it is taken before smaller levels
        // are appended.
        if (i == 0)
            h.linearSize = uint32_t(payload.size());
    }
    return MakeDds(h, payload);
}
} // namespace testsupport
