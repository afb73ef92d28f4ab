#pragma once
// Pixels between surface formats and plain A8R8G8B8 pictures: decoding (the block formats DXT1 to DXT5 included),
// encoding, colour keys and scaling. The work behind the D3DX texture helpers.
#include "platform/d3d/D3D8Types.h"

#include <vector>

namespace platform::d3d
{
// A8R8G8B8 pixels, row by row without padding.
struct SArgbImage
{
    UINT width = 0;
    UINT height = 0;
    std::vector<DWORD> pixels;

    void Resize(UINT w, UINT h)
    {
        width = w;
        height = h;
        pixels.assign(size_t(w) * h, 0);
    }
    DWORD At(UINT x, UINT y) const { return pixels[size_t(y) * width + x]; }
};

bool CanDecodeFormat(D3DFORMAT format);
bool CanEncodeFormat(D3DFORMAT format);
bool HasAlphaChannel(D3DFORMAT format);

// The 16 pixels of one 4x4 block, row by row. DXT2 and DXT4 come back with their colours divided by alpha again.
void DecodeDXTBlock(D3DFORMAT format, const BYTE* pBlock, DWORD adwPixels[16]);

// A whole surface of width x height pixels whose rows (of pixels, or of blocks) are pitch bytes apart.
bool DecodeSurface(const BYTE* pBits, UINT pitch, D3DFORMAT format, UINT width, UINT height, SArgbImage* pImage);
bool EncodeSurface(const SArgbImage& image, D3DFORMAT format, BYTE* pBits, UINT pitch);

// The rectangle [left, right) x [top, bottom) of the picture; the caller keeps it inside.
SArgbImage CropImage(const SArgbImage& image, const RECT& rect);
// Pixels equal to the key become transparent black; a key of 0 does nothing.
void ApplyColorKey(SArgbImage& image, D3DCOLOR key);
// A picture of the new size. D3DX_FILTER_NONE crops or borders with transparent black, POINT takes the nearest pixel,
// every other filter averages 2x2 when halving and interpolates linearly otherwise.
SArgbImage ResampleImage(const SArgbImage& image, UINT width, UINT height, DWORD filter);
} // namespace platform::d3d
