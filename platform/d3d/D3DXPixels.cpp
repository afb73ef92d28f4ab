/*
 * Converts between surface bytes in the Direct3D formats and SArgbImage, a picture held as
 * A8R8G8B8 words, and crops, colour-keys and resizes pictures in that form. Going through the one
 * common form means that a format needs one decoder and one encoder, not a converter for each
 * pair. CanDecodeFormat and CanEncodeFormat guard the two ends, so a format added to them also
 * needs its case in DecodePixel and EncodeRow; without it pixels would decode to 0 and rows would
 * stay unwritten. The functions keep no state between calls.
 */
#include "platform/d3d/D3DXPixels.h"

#include "platform/d3d/D3DFormat.h"
#include "platform/d3d/D3DX8Tex.h"

#include <algorithm>
#include <cstring>

namespace platform::d3d
{
namespace
{
// The channels must already be within 0 to 255; a larger one would spill into its neighbour.
DWORD Argb(DWORD a, DWORD r, DWORD g, DWORD b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Widens an n-bit channel to 8 bits by repeating its high bits.
DWORD Expand(DWORD value, int bits)
{
    switch (bits)
    {
    case 1:
        return value ? 255 : 0;
    // 17 is 0x11, so 0xA becomes 0xAA.
    case 4:
        return value * 17;
    // 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132. A plain shift would stop at 248 and turn
    // white slightly grey.
    case 5:
        return (value << 3) | (value >> 2);
    case 6:
        return (value << 2) | (value >> 4);
    default:
        return value;
    }
}

DWORD Read16(const BYTE* p)
{
    return DWORD(p[0]) | (DWORD(p[1]) << 8);
}

DWORD Read32(const BYTE* p)
{
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}

void Write16(BYTE* p, DWORD v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}

DWORD From565(DWORD c)
{
    return Argb(255, Expand((c >> 11) & 31, 5), Expand((c >> 5) & 63, 6), Expand(c & 31, 5));
}

DWORD Channel(DWORD argb, int shift)
{
    return (argb >> shift) & 0xff;
}

// Weighted mean of two colours, rounded down, with alpha set to opaque. The weights must add up to
// d: 255 and 0 with weights 2 and 1 over 3 give 170.
DWORD Mix(DWORD c0, DWORD c1, DWORD w0, DWORD w1, DWORD d)
{
    DWORD out = 0xff000000;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((Channel(c0, shift) * w0 + Channel(c1, shift) * w1) / d) << shift;
    return out;
}

// The colour half of every block format: two 5:6:5 end points and sixteen 2-bit indices.
void DecodeColorBlock(const BYTE* p, bool bDxt1, DWORD adwPixels[16])
{
    const DWORD c0 = Read16(p);
    const DWORD c1 = Read16(p + 2);
    DWORD palette[4] = {From565(c0), From565(c1), 0, 0};
    // In DXT1 the order of the end points, compared as raw 16-bit words, picks the mode: first one
    // larger means four opaque colours, otherwise three and a transparent one. The other formats
    // carry alpha separately and use four colours whatever the order.
    if (!bDxt1 || c0 > c1)
    {
        palette[2] = Mix(palette[0], palette[1], 2, 1, 3);
        palette[3] = Mix(palette[0], palette[1], 1, 2, 3);
    }
    else
    {
        palette[2] = Mix(palette[0], palette[1], 1, 1, 2);
        palette[3] = 0; // transparent black
    }
    // Pixels run row by row from the lowest bits, so pixel 5, the second of the second row, takes
    // bits 10 and 11.
    const DWORD indices = Read32(p + 4);
    for (int i = 0; i < 16; ++i)
        adwPixels[i] = palette[(indices >> (2 * i)) & 3];
}

void SetAlpha(DWORD& pixel, DWORD a)
{
    pixel = (pixel & 0x00ffffff) | (a << 24);
}

// Divides the colours by alpha, rounding to nearest: 64 at alpha 128 becomes (64 * 255 + 64) / 128
// = 128. Alpha 0 is left alone because it cannot be divided by, and 255 because nothing would
// change. A colour above its alpha would come out over 255 and is clamped.
DWORD Unpremultiply(DWORD pixel)
{
    const DWORD a = pixel >> 24;
    if (a == 0 || a == 255)
        return pixel;
    DWORD out = pixel & 0xff000000;
    for (int shift = 0; shift < 24; shift += 8)
        out |= std::min<DWORD>(255, (Channel(pixel, shift) * 255 + a / 2) / a) << shift;
    return out;
}

// DXT1 blocks are the colour half alone; the others put eight bytes of alpha in front of it.
UINT BlockBytes(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 ? 8 : 16;
}

// Formats without alpha come out opaque, whatever their unused bits hold, so a later copy into a
// format with alpha does not turn them transparent.
DWORD DecodePixel(const BYTE* p, D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
        return Read32(p);
    case D3DFMT_X8R8G8B8:
        return Read32(p) | 0xff000000;
    case D3DFMT_R8G8B8:
        // The bytes lie in memory as blue, green, red.
        return Argb(255, p[2], p[1], p[0]);
    case D3DFMT_R5G6B5:
        return From565(Read16(p));
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    {
        const DWORD c = Read16(p);
        const DWORD a = format == D3DFMT_X1R5G5B5 ? 255 : Expand(c >> 15, 1);
        return Argb(a, Expand((c >> 10) & 31, 5), Expand((c >> 5) & 31, 5), Expand(c & 31, 5));
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    {
        const DWORD c = Read16(p);
        const DWORD a = format == D3DFMT_X4R4G4B4 ? 255 : Expand(c >> 12, 4);
        return Argb(a, Expand((c >> 8) & 15, 4), Expand((c >> 4) & 15, 4), Expand(c & 15, 4));
    }
    // An alpha-only pixel has no colour and decodes as black.
    case D3DFMT_A8:
        return Argb(p[0], 0, 0, 0);
    case D3DFMT_L8:
        return Argb(255, p[0], p[0], p[0]);
    case D3DFMT_A8L8:
        return Argb(p[1], p[0], p[0], p[0]);
    default:
        return 0;
    }
}

// The weights add up to 256, so white stays 255 and the shift can replace a division; 128 rounds
// to nearest. Pure red gives (255 * 77 + 128) >> 8 = 77.
DWORD Luminance(DWORD argb)
{
    return (Channel(argb, 16) * 77 + Channel(argb, 8) * 150 + Channel(argb, 0) * 29 + 128) >> 8;
}

// Widths of the alpha, red, green and blue fields of a 16-bit format, from the top bit down.
struct SBits16
{
    int a;
    int r;
    int g;
    int b;
};

// Keeps the high bits of each channel; xBits are set in every pixel (the unused bits of X formats).
void Pack16Row(const DWORD* pSrc, UINT count, SBits16 bits, DWORD xBits, BYTE* p)
{
    for (UINT i = 0; i < count; ++i)
    {
        // With 5:6:5, 0xffff8040 becomes 31 << 11 | 32 << 5 | 8 = 0xfc08. Dropping the low bits
        // exactly undoes Expand, so decoding a 16-bit pixel and packing it into the same format
        // loses nothing.
        const DWORD c = pSrc[i];
        const DWORD a = bits.a ? (Channel(c, 24) >> (8 - bits.a)) << (bits.r + bits.g + bits.b) : 0;
        Write16(p + i * 2, xBits | a | ((Channel(c, 16) >> (8 - bits.r)) << (bits.g + bits.b)) |
                               ((Channel(c, 8) >> (8 - bits.g)) << bits.b) | (Channel(c, 0) >> (8 - bits.b)));
    }
}

void EncodeRow(const DWORD* pSrc, UINT count, D3DFORMAT format, BYTE* p)
{
    switch (format)
    {
    // An A8R8G8B8 word already has the surface's byte order on a little-endian machine, so the row
    // is copied whole.
    case D3DFMT_A8R8G8B8:
        std::memcpy(p, pSrc, size_t(count) * 4);
        return;
    case D3DFMT_X8R8G8B8:
        for (UINT i = 0; i < count; ++i)
        {
            const DWORD c = pSrc[i] | 0xff000000;
            std::memcpy(p + i * 4, &c, 4);
        }
        return;
    case D3DFMT_R8G8B8:
        for (UINT i = 0; i < count; ++i)
        {
            p[i * 3 + 0] = BYTE(pSrc[i]);
            p[i * 3 + 1] = BYTE(pSrc[i] >> 8);
            p[i * 3 + 2] = BYTE(pSrc[i] >> 16);
        }
        return;
    case D3DFMT_R5G6B5:
        Pack16Row(pSrc, count, {0, 5, 6, 5}, 0, p);
        return;
    case D3DFMT_X1R5G5B5:
        Pack16Row(pSrc, count, {0, 5, 5, 5}, 0x8000, p);
        return;
    case D3DFMT_A1R5G5B5:
        Pack16Row(pSrc, count, {1, 5, 5, 5}, 0, p);
        return;
    case D3DFMT_X4R4G4B4:
        Pack16Row(pSrc, count, {0, 4, 4, 4}, 0xf000, p);
        return;
    case D3DFMT_A4R4G4B4:
        Pack16Row(pSrc, count, {4, 4, 4, 4}, 0, p);
        return;
    case D3DFMT_A8:
        for (UINT i = 0; i < count; ++i)
            p[i] = BYTE(pSrc[i] >> 24);
        return;
    case D3DFMT_L8:
        for (UINT i = 0; i < count; ++i)
            p[i] = BYTE(Luminance(pSrc[i]));
        return;
    case D3DFMT_A8L8:
        for (UINT i = 0; i < count; ++i)
        {
            p[i * 2] = BYTE(Luminance(pSrc[i]));
            p[i * 2 + 1] = BYTE(pSrc[i] >> 24);
        }
        return;
    default:
        return;
    }
}

// Each channel (a + b + c + d + 2) / 4, two channels at a time: a sum of four bytes needs only ten bits of its
// sixteen.
DWORD Average4(DWORD a, DWORD b, DWORD c, DWORD d)
{
    constexpr DWORD c_dwLow = 0x00ff00ff;
    const DWORD even = (a & c_dwLow) + (b & c_dwLow) + (c & c_dwLow) + (d & c_dwLow) + 0x00020002;
    const DWORD odd =
        ((a >> 8) & c_dwLow) + ((b >> 8) & c_dwLow) + ((c >> 8) & c_dwLow) + ((d >> 8) & c_dwLow) + 0x00020002;
    // The shift pushes the low bits of each upper channel into the gap below it; the mask clears
    // them before the two halves are joined.
    return ((even >> 2) & c_dwLow) | (((odd >> 2) & c_dwLow) << 8);
}

// Expects out to be sized already, each side half the source's rounded down but at least 1. In a
// source one row high both row pointers land on row 0, so the row is averaged with itself.
void HalveImage(const SArgbImage& image, SArgbImage& out)
{
    for (UINT y = 0; y < out.height; ++y)
    {
        const DWORD* pRow0 = image.pixels.data() + size_t(std::min(y * 2, image.height - 1)) * image.width;
        const DWORD* pRow1 = image.pixels.data() + size_t(std::min(y * 2 + 1, image.height - 1)) * image.width;
        DWORD* pOut = out.pixels.data() + size_t(y) * out.width;
        // Pairs inside the row first; a last column of an odd width pairs with itself.
        const UINT pairs = std::min(out.width, image.width / 2);
        for (UINT x = 0; x < pairs; ++x)
            pOut[x] = Average4(pRow0[x * 2], pRow0[x * 2 + 1], pRow1[x * 2], pRow1[x * 2 + 1]);
        // With out sized as above, this loop runs only for a source one pixel wide, where x0 and
        // x1 both come to 0.
        for (UINT x = pairs; x < out.width; ++x)
        {
            const UINT x0 = std::min(x * 2, image.width - 1);
            const UINT x1 = std::min(x * 2 + 1, image.width - 1);
            pOut[x] = Average4(pRow0[x0], pRow0[x1], pRow1[x0], pRow1[x1]);
        }
    }
}

// Blends all four channels, alpha included, from a at t = 0 to b at t = 1. Adding 0.5 before the
// cut rounds to nearest: 10 and 20 at 0.25 give 12.5, which becomes 13.
DWORD Lerp(DWORD a, DWORD b, float t)
{
    DWORD out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float v = float(Channel(a, shift)) + (float(Channel(b, shift)) - float(Channel(a, shift))) * t;
        out |= DWORD(std::clamp(v + 0.5f, 0.0f, 255.0f)) << shift;
    }
    return out;
}

// Source coordinate of a destination pixel centre, and the two neighbours to blend.
struct SSample
{
    UINT i0;
    UINT i1;
    float t;
};

std::vector<SSample> LinearSamples(UINT srcSize, UINT dstSize)
{
    std::vector<SSample> samples(dstSize);
    const float scale = float(srcSize) / float(dstSize);
    for (UINT i = 0; i < dstSize; ++i)
    {
        const float s = std::clamp((float(i) + 0.5f) * scale - 0.5f, 0.0f, float(srcSize - 1));
        const UINT i0 = UINT(s);
        samples[i] = {i0, std::min(i0 + 1, srcSize - 1), s - float(i0)};
    }
    return samples;
}
} // namespace

bool CanDecodeFormat(D3DFORMAT format)
{
    if (IsBlockCompressed(format))
        return true;
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_A8L8:
        return true;
    default:
        return false;
    }
}

// EncodeRow has a case for each uncompressed format that CanDecodeFormat lists, so one list serves
// both directions.
bool CanEncodeFormat(D3DFORMAT format)
{
    return CanDecodeFormat(format) && !IsBlockCompressed(format);
}

// Answers for some formats that cannot be decoded here too, so a true result does not mean that
// CanDecodeFormat agrees. DXT1 counts because its three-colour mode has a transparent entry.
bool HasAlphaChannel(D3DFORMAT format)
{
    if (IsBlockCompressed(format))
        return true;
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8:
    case D3DFMT_A8L8:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8P8:
    case D3DFMT_A2B10G10R10:
        return true;
    default:
        return false;
    }
}

// Yields the 16 pixels of one block row by row. It reads 8 bytes at p for DXT1 and 16 for the
// other block formats; any other format gives transparent black and reads nothing.
void DecodeDXTBlock(D3DFORMAT format, const BYTE* p, DWORD adwPixels[16])
{
    switch (format)
    {
    case D3DFMT_DXT1:
        DecodeColorBlock(p, true, adwPixels);
        return;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
        // Explicit alpha: four bits a pixel, low half of each byte first. Pixel 5 takes the high
        // half of byte 2, and a value of 8 widens to 136.
        DecodeColorBlock(p + 8, false, adwPixels);
        for (int i = 0; i < 16; ++i)
            SetAlpha(adwPixels[i], Expand((p[i / 2] >> (4 * (i & 1))) & 15, 4));
        break;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
    {
        DecodeColorBlock(p + 8, false, adwPixels);
        const DWORD a0 = p[0];
        const DWORD a1 = p[1];
        DWORD alphas[8] = {a0, a1};
        // The order of the two alphas picks the table. 255 and 0 give six steps between them, from
        // 218 down to 36; 0 and 255 give four steps, 51 to 204, and the last two entries are fixed
        // at 0 and 255.
        if (a0 > a1)
        {
            for (DWORD i = 1; i < 7; ++i)
                alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        }
        else
        {
            for (DWORD i = 1; i < 5; ++i)
                alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
            alphas[6] = 0;
            alphas[7] = 255;
        }
        // The 3-bit indices cross byte borders, pixel 2 using bits 6 to 8, so the six bytes are
        // first joined into one number.
        uint64_t indices = 0;
        for (int i = 0; i < 6; ++i)
            indices |= uint64_t(p[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i)
            SetAlpha(adwPixels[i], alphas[(indices >> (3 * i)) & 7]);
        break;
    }
    default:
        std::fill_n(adwPixels, 16, 0);
        return;
    }
    // DXT2 and DXT4 hold colours already multiplied by alpha. This step has to follow SetAlpha,
    // because Unpremultiply divides by the alpha stored in the pixel.
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT4)
    {
        for (int i = 0; i < 16; ++i)
            adwPixels[i] = Unpremultiply(adwPixels[i]);
    }
}

// For block formats pitch is the distance between rows of blocks, not rows of pixels. An
// unsupported format returns false before pImage is touched.
bool DecodeSurface(const BYTE* pBits, UINT pitch, D3DFORMAT format, UINT width, UINT height, SArgbImage* pImage)
{
    if (!CanDecodeFormat(format))
        return false;
    pImage->Resize(width, height);
    if (IsBlockCompressed(format))
    {
        const UINT blockBytes = BlockBytes(format);
        for (UINT by = 0; by < (height + 3) / 4; ++by)
        {
            for (UINT bx = 0; bx < (width + 3) / 4; ++bx)
            {
                DWORD block[16];
                DecodeDXTBlock(format, pBits + size_t(by) * pitch + size_t(bx) * blockBytes, block);
                // Blocks at the right and bottom edges may reach past the picture, and the surplus
                // is dropped: a width of 6 takes two blocks, and the second supplies only columns
                // 4 and 5.
                for (UINT y = 0; y < 4 && by * 4 + y < height; ++y)
                {
                    for (UINT x = 0; x < 4 && bx * 4 + x < width; ++x)
                        pImage->pixels[size_t(by * 4 + y) * width + bx * 4 + x] = block[y * 4 + x];
                }
            }
        }
        return true;
    }
    const UINT bytes = BitsPerPixel(format) / 8;
    for (UINT y = 0; y < height; ++y)
    {
        const BYTE* pRow = pBits + size_t(y) * pitch;
        DWORD* pOut = pImage->pixels.data() + size_t(y) * width;
        for (UINT x = 0; x < width; ++x)
            pOut[x] = DecodePixel(pRow + size_t(x) * bytes, format);
    }
    return true;
}

// pBits must have room for image.height rows at the given pitch. Only the pixels of each row are
// written; padding up to the pitch keeps its old bytes.
bool EncodeSurface(const SArgbImage& image, D3DFORMAT format, BYTE* pBits, UINT pitch)
{
    if (!CanEncodeFormat(format))
        return false;
    for (UINT y = 0; y < image.height; ++y)
        EncodeRow(image.pixels.data() + size_t(y) * image.width, image.width, format, pBits + size_t(y) * pitch);
    return true;
}

// The rectangle must lie inside the image with its edges in order. Nothing is clipped, and a
// negative width or height would turn into a huge unsigned size.
SArgbImage CropImage(const SArgbImage& image, const RECT& rect)
{
    SArgbImage out;
    out.Resize(UINT(rect.right - rect.left), UINT(rect.bottom - rect.top));
    for (UINT y = 0; y < out.height; ++y)
    {
        const DWORD* pSrc = image.pixels.data() + size_t(rect.top + LONG(y)) * image.width + rect.left;
        std::copy_n(pSrc, out.width, out.pixels.data() + size_t(y) * out.width);
    }
    return out;
}

// A key of 0 means no keying. The comparison takes in alpha, so to key out black from a format
// without alpha, which decodes as opaque, the key must be 0xff000000.
void ApplyColorKey(SArgbImage& image, D3DCOLOR key)
{
    if (key == 0)
        return;
    for (DWORD& pixel : image.pixels)
    {
        if (pixel == key)
            pixel = 0;
    }
}

SArgbImage ResampleImage(const SArgbImage& image, UINT width, UINT height, DWORD filter)
{
    // Equal sizes return a copy before the filter is looked at.
    if (width == image.width && height == image.height)
        return image;
    SArgbImage out;
    out.Resize(width, height);
    if (width == 0 || height == 0 || image.width == 0 || image.height == 0)
        return out;

    // The low 16 bits name the filter; the mirror and dither flags above them are dropped and have
    // no effect here.
    const DWORD kind = filter == D3DX_DEFAULT ? D3DX_FILTER_TRIANGLE : (filter & 0xffff);
    if (kind == D3DX_FILTER_NONE)
    {
        for (UINT y = 0; y < std::min(height, image.height); ++y)
            std::copy_n(image.pixels.data() + size_t(y) * image.width, std::min(width, image.width),
                        out.pixels.data() + size_t(y) * width);
        return out;
    }
    if (kind == D3DX_FILTER_POINT)
    {
        for (UINT y = 0; y < height; ++y)
        {
            // Rounds down to the nearest earlier source row, so 2 rows stretched to 4 are picked
            // as 0, 0, 1, 1. The product is taken in 64 bits so that it cannot wrap, and the
            // result stays below image.height.
            const UINT sy = UINT(uint64_t(y) * image.height / height);
            for (UINT x = 0; x < width; ++x)
                out.pixels[size_t(y) * width + x] = image.At(UINT(uint64_t(x) * image.width / width), sy);
        }
        return out;
    }
    // The usual step from one mip level to the next. For even sides the bilinear positions would
    // fall midway between two pixels on each axis, so averaging four pixels in integers gives the
    // same picture, but for rounding, with less work.
    if (width == std::max(1u, image.width / 2) && height == std::max(1u, image.height / 2))
    {
        HalveImage(image, out);
        return out;
    }
    // Linear, triangle and box filters all end up here as a bilinear blend of four source pixels.
    const std::vector<SSample> xs = LinearSamples(image.width, width);
    const std::vector<SSample> ys = LinearSamples(image.height, height);
    for (UINT y = 0; y < height; ++y)
    {
        const SSample& sy = ys[y];
        for (UINT x = 0; x < width; ++x)
        {
            const SSample& sx = xs[x];
            // Blends along the two rows first, then between them. Each Lerp rounds to whole bytes,
            // so the result can differ slightly from one blend of all four.
            const DWORD top = Lerp(image.At(sx.i0, sy.i0), image.At(sx.i1, sy.i0), sx.t);
            const DWORD bottom = Lerp(image.At(sx.i0, sy.i1), image.At(sx.i1, sy.i1), sx.t);
            out.pixels[size_t(y) * width + x] = Lerp(top, bottom, sy.t);
        }
    }
    return out;
}
} // namespace platform::d3d
