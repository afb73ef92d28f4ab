#pragma once
// One 64 x 48 block of a guild mark page, kept compressed with LZO1X-999 together with the CRC-32 of its pixels, so
// that the mark server can be told which blocks we already have.
#include "platform/Types.h"

#include <array>
#include <cstddef>
#include <span>

struct SGuildMarkBlock
{
    static constexpr UINT WIDTH = 64;
    static constexpr UINT HEIGHT = 48;
    static constexpr UINT SIZE = WIDTH * HEIGHT * 4;
    // LZO1X's worst case for SIZE input bytes is MAX_COMP_SIZE; the buffer has one byte more.
    static constexpr UINT MAX_COMP_SIZE = SIZE + SIZE / 16 + 64 + 3;
    static constexpr UINT BUFFER_SIZE = MAX_COMP_SIZE + 1;
    static_assert(MAX_COMP_SIZE == 13123);

    // The block's SIZE bytes of B, G, R, A pixels, rows from the top.
    void Compress(const BYTE* c_pbPixels);
    // Takes compressed bytes that are known to decompress to pixels with that CRC; a size above MAX_COMP_SIZE is
    // ignored.
    void CopyFrom(const BYTE* c_pbCompBuf, DWORD dwCompSize, DWORD dwCRC);

    std::span<const BYTE> GetCompressed() const { return {m_abCompBuf.data(), m_sizeCompBuf}; }
    DWORD GetCRC() const { return m_crc; }

    std::array<BYTE, BUFFER_SIZE> m_abCompBuf{};
    DWORD m_sizeCompBuf = 0;
    DWORD m_crc = 0;
};
