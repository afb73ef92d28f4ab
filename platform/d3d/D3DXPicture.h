#pragma once
// Picture files in memory: BMP, TGA, JPEG, PNG and DDS. The header is screened here (kind, size, format, and for
// the formats that allow it, whether the file holds all its pixels) before the image library decodes it.
#include "platform/d3d/D3DX8Tex.h"
#include "platform/d3d/D3DXPixels.h"

namespace platform::d3d
{
// Sides longer than this are refused before anything is allocated.
constexpr UINT c_uMaxPictureSide = 8192;

struct SPicture
{
    D3DXIMAGE_INFO info{};
    SArgbImage image;
};

// The file's kind, size, format and level count; D3DXERR_INVALIDDATA for a file that is not a readable picture.
HRESULT ReadPictureInfo(const BYTE* pData, UINT size, D3DXIMAGE_INFO* pInfo);
// The same, then the top level decoded to A8R8G8B8.
HRESULT DecodePicture(const BYTE* pData, UINT size, SPicture* pPicture);
} // namespace platform::d3d
