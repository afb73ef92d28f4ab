#pragma once
// Sizes of surface formats, and pixel and depth values written in a given format.
#include "platform/d3d/D3D8Types.h"

#include <cstdint>

namespace platform::d3d
{
bool IsBlockCompressed(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
// 0 for a format with no known size. DXT1 counts 4 bits, the other block formats 8.
UINT BitsPerPixel(D3DFORMAT format);
// Bytes of one row of pixels, or of one row of 4x4 blocks for the block formats.
UINT RowPitch(D3DFORMAT format, UINT width);
// Rows of pixels, or of blocks.
UINT RowCount(D3DFORMAT format, UINT height);
uint64_t SurfaceBytes(D3DFORMAT format, UINT width, UINT height);
// Writes `count` pixels of the colour; false (nothing written) for a format it cannot encode.
bool WriteColor(BYTE* p, D3DFORMAT format, UINT count, D3DCOLOR color);
// Writes `count` depth-stencil values; false for a format that is not a depth format.
bool WriteDepth(BYTE* p, D3DFORMAT format, UINT count, float z, DWORD stencil);
} // namespace platform::d3d
