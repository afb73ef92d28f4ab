/*
 * Works out how many bytes a surface format takes and fills runs of pixels with one colour or
 * depth value. The size functions build on each other: SurfaceBytes multiplies RowPitch by
 * RowCount, and both treat block formats in units of 4x4 blocks. The two writers pack the value
 * once for the format, then repeat it; the caller provides room for count pixels.
 */
#include "platform/d3d/D3DFormat.h"

#include <algorithm>
#include <cstring>

namespace platform::d3d
{
bool IsBlockCompressed(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return true;
    default:
        return false;
    }
}

bool IsDepthFormat(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D16:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
        return true;
    default:
        return false;
    }
}

UINT BitsPerPixel(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_R8G8B8:
        return 24;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_G16R16:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_V16U16:
    case D3DFMT_W11V11U10:
    case D3DFMT_A2W10V10U10:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_INDEX32:
        return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8P8:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
    case D3DFMT_UYVY:
    case D3DFMT_YUY2:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_D16:
    case D3DFMT_INDEX16:
        return 16;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
        return 8;
    case D3DFMT_DXT1:
        return 4;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return 8;
    default:
        return 0;
    }
}

UINT RowPitch(D3DFORMAT format, UINT width)
{
    // Block formats need their own path, as DXT1's 4 bits would divide to 0 bytes below. Widths
    // round up to whole blocks, at least one: a DXT1 row 5 wide is (5 + 3) / 4 = 2 blocks of 8
    // bytes, so 16.
    if (IsBlockCompressed(format))
        return std::max(1u, (width + 3) / 4) * (format == D3DFMT_DXT1 ? 8u : 16u);
    return width * (BitsPerPixel(format) / 8);
}

UINT RowCount(D3DFORMAT format, UINT height)
{
    return IsBlockCompressed(format) ? std::max(1u, (height + 3) / 4) : height;
}

uint64_t SurfaceBytes(D3DFORMAT format, UINT width, UINT height)
{
    // Widened before multiplying, so the product of the two 32-bit values cannot wrap.
    return uint64_t(RowPitch(format, width)) * RowCount(format, height);
}

namespace
{
template <typename T>
void Repeat(BYTE* p, UINT count, T value)
{
    // memcpy lets p have any alignment, which a write through a T pointer would not.
    for (UINT i = 0; i < count; ++i)
        std::memcpy(p + i * sizeof(T), &value, sizeof(T));
}

DWORD Channel(D3DCOLOR color, int shift, int bits)
{
    // Keeps the top bits of an 8-bit channel, cutting off the rest instead of rounding: 0xff in 5
    // bits gives 255 >> 3 = 31, and 7 gives 0.
    return ((color >> shift) & 0xff) >> (8 - bits);
}
} // namespace

bool WriteColor(BYTE* p, D3DFORMAT format, UINT count, D3DCOLOR color)
{
    const DWORD a = color >> 24;
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        Repeat<DWORD>(p, count, color);
        return true;
    case D3DFMT_R8G8B8:
        for (UINT i = 0; i < count; ++i)
        {
            // Three bytes have no integer type to repeat, so they go out singly, blue first, in
            // the order the low bytes of a little-endian D3DCOLOR have.
            p[i * 3 + 0] = BYTE(color);
            p[i * 3 + 1] = BYTE(color >> 8);
            p[i * 3 + 2] = BYTE(color >> 16);
        }
        return true;
    case D3DFMT_R5G6B5:
        // Pure red, 0xffff0000, becomes 31 << 11 = 0xf800.
        Repeat<WORD>(p, count,
                     WORD((Channel(color, 16, 5) << 11) | (Channel(color, 8, 6) << 5) | Channel(color, 0, 5)));
        return true;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        // The single alpha bit is set from alpha 128 upwards; the X format gets it too, in its
        // unused bit.
        Repeat<WORD>(p, count,
                     WORD(((a >> 7) << 15) | (Channel(color, 16, 5) << 10) | (Channel(color, 8, 5) << 5) |
                          Channel(color, 0, 5)));
        return true;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        Repeat<WORD>(
            p, count,
            WORD(((a >> 4) << 12) | (Channel(color, 16, 4) << 8) | (Channel(color, 8, 4) << 4) | Channel(color, 0, 4)));
        return true;
    case D3DFMT_A8:
        Repeat<BYTE>(p, count, BYTE(a));
        return true;
    default:
        return false;
    }
}

bool WriteDepth(BYTE* p, D3DFORMAT format, UINT count, float z, DWORD stencil)
{
    // Clamping keeps the scaled value within the target integer. Double is needed because a float
    // cannot hold the 24-bit steps plus a half, nor the 32-bit maximum, exactly.
    const double depth = std::clamp(double(z), 0.0, 1.0);
    switch (format)
    {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        // Adding 0.5 rounds to nearest: a depth of 0.5 gives 32767.5 + 0.5 = 32768.
        Repeat<WORD>(p, count, WORD(depth * 65535.0 + 0.5));
        return true;
    case D3DFMT_D15S1:
        Repeat<WORD>(p, count, WORD((DWORD(depth * 32767.0 + 0.5) << 1) | (stencil & 1)));
        return true;
    case D3DFMT_D32:
        Repeat<DWORD>(p, count, DWORD(depth * 4294967295.0 + 0.5));
        return true;
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
        // Depth fills the upper 24 bits and the stencil the low byte: depth 1 with stencil 5 gives
        // 0xffffff05.
        Repeat<DWORD>(p, count, (DWORD(depth * 16777215.0 + 0.5) << 8) | (stencil & 0xff));
        return true;
    default:
        return false;
    }
}
} // namespace platform::d3d
