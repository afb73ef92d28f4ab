#include "ui/graphic/ScreenShotPixels.h"

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

namespace
{
BYTE Expand5(UINT c)
{
    return BYTE((c << 3) | (c >> 2));
}

// Green of R5G6B5 keeps the old shift of two on the low part as well.
BYTE Expand6(UINT c)
{
    return BYTE((c << 2) | (c >> 2));
}

template <UINT BytesPerPixel>
void ConvertRowBGR(const BYTE* pSource, UINT uWidth, BYTE* pDest)
{
    for (UINT x = 0; x < uWidth; ++x, pSource += BytesPerPixel, pDest += 3)
    {
        pDest[0] = pSource[2];
        pDest[1] = pSource[1];
        pDest[2] = pSource[0];
    }
}

DWORD ReadDword(const BYTE* p)
{
    DWORD dw;
    std::memcpy(&dw, p, sizeof(dw));
    return dw;
}

// Red, green, blue in the memory order of their bytes, in the low 24 bits, from a little-endian X8R8G8B8 pixel.
DWORD SwizzleXRGB(DWORD dwPixel)
{
    return __builtin_bswap32(dwPixel) >> 8;
}

// Four pixels at a time into three words; the rest one by one.
void ConvertRowXRGB(const BYTE* pSource, UINT uWidth, BYTE* pDest)
{
    UINT x = 0;
    for (; x + 4 <= uWidth; x += 4, pSource += 16, pDest += 12)
    {
        const DWORD w0 = SwizzleXRGB(ReadDword(pSource));
        const DWORD w1 = SwizzleXRGB(ReadDword(pSource + 4));
        const DWORD w2 = SwizzleXRGB(ReadDword(pSource + 8));
        const DWORD w3 = SwizzleXRGB(ReadDword(pSource + 12));
        // Built in registers and stored whole: two small stores read back as one would stall forwarding.
        const uint64_t uLow = uint64_t(w0) | (uint64_t(w1) << 24) | (uint64_t(w2) << 48);
        const DWORD dwHigh = (w2 >> 16) | (w3 << 8);
        std::memcpy(pDest, &uLow, sizeof(uLow));
        std::memcpy(pDest + 8, &dwHigh, sizeof(dwHigh));
    }
    ConvertRowBGR<4>(pSource, uWidth - x, pDest);
}

WORD ReadWord(const BYTE* p)
{
    return WORD(p[0] | (p[1] << 8));
}

// Sixteen-bit pixels: red from bit RedShift, green of GreenBits bits from bit 5, blue in the low five bits.
template <UINT RedShift, UINT GreenBits>
void ConvertRow16(const BYTE* pSource, UINT uWidth, BYTE* pDest)
{
    for (UINT x = 0; x < uWidth; ++x, pSource += 2, pDest += 3)
    {
        const WORD wPixel = ReadWord(pSource);
        const UINT uGreen = (wPixel >> 5) & ((1u << GreenBits) - 1);
        pDest[0] = Expand5((wPixel >> RedShift) & 0x1f);
        pDest[1] = GreenBits == 6 ? Expand6(uGreen) : Expand5(uGreen);
        pDest[2] = Expand5(wPixel & 0x1f);
    }
}

using RowConverter = void (*)(const BYTE*, UINT, BYTE*);

RowConverter FindRowConverter(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_R8G8B8:
        return ConvertRowBGR<3>;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return ConvertRowXRGB;
    case D3DFMT_R5G6B5:
        return ConvertRow16<11, 6>;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return ConvertRow16<10, 5>;
    default:
        return nullptr;
    }
}
} // namespace

bool IsScreenShotFormatRefused(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_A4R4G4B4:
    case D3DFMT_R3G3B2:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A2B10G10R10:
        return true;
    default:
        return false;
    }
}

void ConvertScreenShotRow(D3DFORMAT format, const BYTE* pSource, UINT uWidth, BYTE* pDest)
{
    if (const RowConverter fnConvert = FindRowConverter(format))
        fnConvert(pSource, uWidth, pDest);
    else
        std::memset(pDest, 0, size_t(uWidth) * 3);
}

void ConvertScreenShotPixels(D3DFORMAT format, const BYTE* pSource, INT iPitch, UINT uWidth, UINT uHeight, BYTE* pDest)
{
    const size_t uRowBytes = size_t(uWidth) * 3;
    const RowConverter fnConvert = FindRowConverter(format);
    if (!fnConvert)
    {
        std::memset(pDest, 0, uRowBytes * uHeight);
        return;
    }
    for (UINT y = 0; y < uHeight; ++y, pSource += iPitch, pDest += uRowBytes)
        fnConvert(pSource, uWidth, pDest);
}
