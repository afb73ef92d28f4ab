#pragma once
// The header of a DDS file and where its levels lie. Only DXT1, DXT3 and DXT5 files are taken; the rest go to the
// D3DX loader. The bytes stay the caller's.
#include "platform/Types.h"

#include <array>
#include <cstddef>

class CDXTCImage
{
public:
    enum EFormat
    {
        FORMAT_UNCOMPRESSED,
        FORMAT_DXT1,
        FORMAT_DXT2,
        FORMAT_DXT3,
        FORMAT_DXT4,
        FORMAT_DXT5,
        FORMAT_OTHER,
    };
    static constexpr size_t c_uHeaderSize = 128;
    static constexpr int c_iMaxLevels = 12;
    static constexpr DWORD DDSD_PITCH = 0x8;
    static constexpr DWORD DDSD_MIPMAPCOUNT = 0x20000;
    static constexpr DWORD c_dwMaxSide = 0x10000;

    // True only for a DXT1, DXT3 or DXT5 file of at least the header's size. The levels are located but not
    // checked against the file here: IsComplete does that.
    bool LoadHeaderFromMemory(const BYTE* c_pbMap, size_t uSize);
    // Every level lies inside the file.
    bool IsComplete() const;
    // Copies one level's rows of blocks into rows pitch bytes apart; false, copying nothing, for a level that is not
    // there or not inside the file.
    bool Copy(int nLevel, BYTE* pbDest, size_t uDestPitch) const;

    int GetFormat() const { return m_nFormat; }
    DWORD GetWidth() const { return m_dwWidth; }
    DWORD GetHeight() const { return m_dwHeight; }
    DWORD GetLinearSize() const { return m_dwLinearSize; }
    DWORD GetFlags() const { return m_dwFlags; }
    int GetMipLevelCount() const { return m_nMipLevels; }
    // Bytes of a block: 8 for DXT1, 16 for DXT3 and DXT5.
    size_t GetBlockBytes() const { return m_nFormat == FORMAT_DXT1 ? 8 : 16; }
    DWORD GetLevelWidth(int nLevel) const;
    DWORD GetLevelHeight(int nLevel) const;
    // Blocks across and down a level (at least 1 each).
    size_t GetLevelBlockColumns(int nLevel) const;
    size_t GetLevelBlockRows(int nLevel) const;
    uint64_t GetLevelSize(int nLevel) const;
    size_t GetLevelOffset(int nLevel) const { return m_levelOffsets[size_t(nLevel)]; }

private:
    const BYTE* m_pbData = nullptr;
    size_t m_uDataSize = 0;
    int m_nFormat = FORMAT_UNCOMPRESSED;
    DWORD m_dwWidth = 0;
    DWORD m_dwHeight = 0;
    DWORD m_dwLinearSize = 0;
    DWORD m_dwFlags = 0;
    int m_nMipLevels = 0;
    std::array<uint64_t, c_iMaxLevels> m_levelOffsets{};
};
