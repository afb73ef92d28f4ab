/*
 * Reads the header of a DDS file in memory, works out where each mip level starts, and copies
 * levels out row by row. LoadHeaderFromMemory must succeed first, since the size and copy methods
 * use the format, sides and offsets it stores. It keeps a pointer to the caller's bytes, which
 * must therefore outlive any call to Copy.
 */
#include "graphics/image/DXTCImage.h"

#include <algorithm>
#include <cstring>

namespace
{
DWORD ReadDword(const BYTE* p)
{
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}

int FormatOfFourCC(DWORD dwFourCC)
{
    if (dwFourCC == 0)
        return CDXTCImage::FORMAT_UNCOMPRESSED;
    for (int i = 1; i <= 5; ++i)
    {
        // Builds the code with its first letter in the lowest byte, matching ReadDword; i = 3
        // gives "DXT3" and returns 3, which equals FORMAT_DXT3.
        const DWORD dwDxt = DWORD('D') | (DWORD('X') << 8) | (DWORD('T') << 16) | (DWORD('0' + i) << 24);
        if (dwFourCC == dwDxt)
            return i;
    }
    return CDXTCImage::FORMAT_OTHER;
}
} // namespace

bool CDXTCImage::LoadHeaderFromMemory(const BYTE* c_pbMap, size_t uSize)
{
    m_pbData = nullptr;
    m_uDataSize = 0;
    m_nMipLevels = 0;
    if (!c_pbMap || uSize < c_uHeaderSize)
        return false;

    // Offsets from the start of the file; the header proper starts after the 4-byte magic.
    m_dwFlags = ReadDword(c_pbMap + 8);
    m_dwHeight = ReadDword(c_pbMap + 12);
    m_dwWidth = ReadDword(c_pbMap + 16);
    m_dwLinearSize = ReadDword(c_pbMap + 20);
    const DWORD dwMipMapCount = ReadDword(c_pbMap + 28);
    m_nFormat = FormatOfFourCC(ReadDword(c_pbMap + 84));
    if (m_nFormat != FORMAT_DXT1 && m_nFormat != FORMAT_DXT3 && m_nFormat != FORMAT_DXT5)
        return false;

    m_pbData = c_pbMap;
    m_uDataSize = uSize;
    // A side no texture can have: recognised, but no level is located, so the load fails.
    if (m_dwWidth > c_dwMaxSide || m_dwHeight > c_dwMaxSide)
        return true;
    // A count of 0 becomes 1, and the upper bound keeps the loop below inside m_levelOffsets.
    m_nMipLevels = int(std::clamp<DWORD>(dwMipMapCount, 1, c_iMaxLevels));
    if (!(m_dwFlags & DDSD_MIPMAPCOUNT) || (m_dwFlags & DDSD_PITCH))
        m_nMipLevels = 1;
    // Levels lie back to back after the header. The sum is 64-bit because a 65536 x 65536 level
    // with 16-byte blocks takes 2^32 bytes.
    uint64_t uOffset = c_uHeaderSize;
    for (int i = 0; i < m_nMipLevels; ++i)
    {
        m_levelOffsets[size_t(i)] = uOffset;
        uOffset += GetLevelSize(i);
    }
    return true;
}

DWORD CDXTCImage::GetLevelWidth(int nLevel) const
{
    // Shifting a 32-bit value by 32 or more is undefined, hence the test; small levels stop at one
    // pixel.
    return std::max<DWORD>(1, nLevel >= 32 ? 0 : m_dwWidth >> nLevel);
}

DWORD CDXTCImage::GetLevelHeight(int nLevel) const
{
    return std::max<DWORD>(1, nLevel >= 32 ? 0 : m_dwHeight >> nLevel);
}

size_t CDXTCImage::GetLevelBlockColumns(int nLevel) const
{
    // Rounds up to whole blocks of 4 pixels: a width of 10 gives (10 + 3) / 4 = 3 columns.
    return std::max<size_t>(1, (size_t(GetLevelWidth(nLevel)) + 3) / 4);
}

size_t CDXTCImage::GetLevelBlockRows(int nLevel) const
{
    return std::max<size_t>(1, (size_t(GetLevelHeight(nLevel)) + 3) / 4);
}

uint64_t CDXTCImage::GetLevelSize(int nLevel) const
{
    return uint64_t(GetLevelBlockColumns(nLevel)) * GetLevelBlockRows(nLevel) * GetBlockBytes();
}

bool CDXTCImage::IsComplete() const
{
    if (!m_pbData || m_nMipLevels == 0)
        return false;
    const int nLast = m_nMipLevels - 1;
    // Offsets only grow, so if the last level ends inside the file the earlier ones do too.
    return m_levelOffsets[size_t(nLast)] + GetLevelSize(nLast) <= m_uDataSize;
}

bool CDXTCImage::Copy(int nLevel, BYTE* pbDest, size_t uDestPitch) const
{
    if (!m_pbData || !pbDest || nLevel < 0 || nLevel >= m_nMipLevels)
        return false;
    const uint64_t uOffset = m_levelOffsets[size_t(nLevel)];
    if (uOffset + GetLevelSize(nLevel) > m_uDataSize)
        return false;
    const size_t uRowBytes = GetLevelBlockColumns(nLevel) * GetBlockBytes();
    // A narrower pitch would make each copied row overwrite the end of the one before.
    if (uDestPitch < uRowBytes)
        return false;
    const BYTE* pbSource = m_pbData + uOffset;
    for (size_t uRow = 0; uRow < GetLevelBlockRows(nLevel); ++uRow)
        std::memcpy(pbDest + uRow * uDestPitch, pbSource + uRow * uRowBytes, uRowBytes);
    return true;
}
