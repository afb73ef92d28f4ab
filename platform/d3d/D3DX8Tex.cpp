/*
 * Creates textures adjusted to the device's limits, fills them from pictures in memory, and copies
 * between surfaces of different sizes and formats. Pixel work goes through an ARGB image: source
 * data is decoded into one, colour-keyed, resampled, and encoded in the format of the target.
 * D3DXCreateTexture may change the requested size, level count and format, so the picture loader
 * reads the description of the finished texture before writing its levels.
 */
#include "platform/d3d/D3DX8Tex.h"

#include "platform/d3d/ComPtr.h"
#include "platform/d3d/D3DFormat.h"
#include "platform/d3d/D3DXPicture.h"
#include "platform/d3d/D3DXPixels.h"

#include <algorithm>
#include <span>

namespace
{
// Rounds up: 300 becomes 512, a power of two stays, and 0 gives 1. The second condition stops at
// the top bit, since another shift would make p zero and the loop endless.
UINT NextPowerOfTwo(UINT v)
{
    UINT p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

// Counts levels until the longer side has shrunk to 1: 256 x 64 gives 9, from 256 down to 1.
UINT FullChain(UINT width, UINT height)
{
    UINT levels = 1;
    while ((std::max(width, height) >> levels) > 0)
        ++levels;
    return levels;
}

// Asks about plain texture use under the current display format. A failed query counts as
// unsupported.
bool CanSample(IDirect3DDevice8* pDevice, D3DFORMAT format)
{
    ComPtr<IDirect3D8> d3d;
    D3DDEVICE_CREATION_PARAMETERS creation{};
    D3DDISPLAYMODE mode{};
    if (FAILED(pDevice->GetDirect3D(d3d.GetAddressOf())) || FAILED(pDevice->GetCreationParameters(&creation)) ||
        FAILED(pDevice->GetDisplayMode(&mode)))
        return false;
    return SUCCEEDED(
        d3d->CheckDeviceFormat(creation.AdapterOrdinal, creation.DeviceType, mode.Format, 0, D3DRTYPE_TEXTURE, format));
}

// The format itself when the device samples it, else the first of a list of near ones that it does.
D3DFORMAT ChooseFormat(IDirect3DDevice8* pDevice, D3DFORMAT format, D3DPOOL pool)
{
    // Scratch resources are not bound by the device's format support, so their format is kept.
    if (pool == D3DPOOL_SCRATCH || CanSample(pDevice, format))
        return format;
    static constexpr D3DFORMAT c_opaque[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5};
    static constexpr D3DFORMAT c_alpha[] = {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5};
    // The list depends on whether the requested format has alpha, so that a substitute does not
    // drop it.
    const std::span<const D3DFORMAT> candidates = platform::d3d::HasAlphaChannel(format)
                                                      ? std::span<const D3DFORMAT>(c_alpha)
                                                      : std::span<const D3DFORMAT>(c_opaque);
    for (D3DFORMAT candidate : candidates)
    {
        if (candidate != format && CanSample(pDevice, candidate))
            return candidate;
    }
    // With no usable substitute the request goes through unchanged and texture creation reports
    // the outcome.
    return format;
}

// The format a colour key needs: the same bits with room for alpha.
D3DFORMAT WithAlpha(D3DFORMAT format)
{
    // The 16-bit formats stay 16-bit, though D3DFMT_R5G6B5 gives up one bit of green. Formats not
    // listed keep their own alpha or widen to D3DFMT_A8R8G8B8.
    switch (format)
    {
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
        return D3DFMT_A1R5G5B5;
    case D3DFMT_X4R4G4B4:
        return D3DFMT_A4R4G4B4;
    case D3DFMT_L8:
        return D3DFMT_A8L8;
    default:
        return platform::d3d::HasAlphaChannel(format) ? format : D3DFMT_A8R8G8B8;
    }
}

// The image must already have the level's dimensions; the loader resamples before calling.
HRESULT WriteLevel(IDirect3DTexture8* pTexture, UINT level, const platform::d3d::SArgbImage& image)
{
    D3DSURFACE_DESC desc{};
    HRESULT hr = pTexture->GetLevelDesc(level, &desc);
    if (FAILED(hr))
        return hr;
    D3DLOCKED_RECT locked{};
    hr = pTexture->LockRect(level, &locked, nullptr, 0);
    if (FAILED(hr))
        return hr;
    const bool bOk = EncodeSurface(image, desc.Format, static_cast<BYTE*>(locked.pBits), UINT(locked.Pitch));
    // Unlocks before looking at the encoder's result, so a failed encode does not leave the level
    // locked.
    pTexture->UnlockRect(level);
    return bOk ? D3D_OK : D3DERR_INVALIDCALL;
}

// Decodes the entire surface and crops afterwards, so the rectangle need not line up with the
// blocks of a compressed format. It must have passed RectInside.
HRESULT ReadSurface(IDirect3DSurface8* pSurface, const RECT& rect, platform::d3d::SArgbImage* pImage)
{
    D3DSURFACE_DESC desc{};
    HRESULT hr = pSurface->GetDesc(&desc);
    if (FAILED(hr))
        return hr;
    D3DLOCKED_RECT locked{};
    hr = pSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr))
        return hr;
    platform::d3d::SArgbImage whole;
    const bool bOk = DecodeSurface(static_cast<const BYTE*>(locked.pBits), UINT(locked.Pitch), desc.Format, desc.Width,
                                   desc.Height, &whole);
    pSurface->UnlockRect();
    if (!bOk)
        return D3DERR_INVALIDCALL;
    *pImage = CropImage(whole, rect);
    return D3D_OK;
}

// A null rectangle means the whole surface. Right and bottom are exclusive, so they may equal the
// size, while empty or inverted rectangles are refused. On a false result the output holds the
// full area, not the request.
bool RectInside(const RECT* pRect, const D3DSURFACE_DESC& desc, RECT* pOut)
{
    *pOut = {0, 0, LONG(desc.Width), LONG(desc.Height)};
    if (!pRect)
        return true;
    if (pRect->left < 0 || pRect->top < 0 || pRect->left >= pRect->right || pRect->top >= pRect->bottom ||
        pRect->right > LONG(desc.Width) || pRect->bottom > LONG(desc.Height))
        return false;
    *pOut = *pRect;
    return true;
}
} // namespace

HRESULT D3DXCreateTexture(IDirect3DDevice8* pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                          D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture)
{
    if (!pDevice || !ppTexture)
        return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    D3DCAPS8 caps{};
    HRESULT hr = pDevice->GetDeviceCaps(&caps);
    if (FAILED(hr))
        return hr;
    UINT width = (Width == 0 || Width == D3DX_DEFAULT) ? 256 : Width;
    UINT height = (Height == 0 || Height == D3DX_DEFAULT) ? 256 : Height;
    if (caps.TextureCaps & D3DPTEXTURECAPS_POW2)
    {
        width = NextPowerOfTwo(width);
        height = NextPowerOfTwo(height);
    }
    // Squaring follows the rounding, so the larger side is already a power of two, and the limits
    // come last. A 300 x 100 request goes to 512 x 128, then 512 x 512, and to 256 x 256 if both
    // limits are 256.
    if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY)
        width = height = std::max(width, height);
    if (caps.MaxTextureWidth)
        width = std::min<UINT>(width, caps.MaxTextureWidth);
    if (caps.MaxTextureHeight)
        height = std::min<UINT>(height, caps.MaxTextureHeight);
    // The chain is measured on the adjusted size: a 512 x 512 texture has 10 levels, so a request
    // for 12 gets 10.
    const UINT chain = FullChain(width, height);
    const UINT levels = (MipLevels == 0 || MipLevels == D3DX_DEFAULT) ? chain : std::min(MipLevels, chain);
    return pDevice->CreateTexture(width, height, levels, Usage, ChooseFormat(pDevice, Format, Pool), Pool, ppTexture);
}

HRESULT D3DXGetImageInfoFromFileInMemory(const void* pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo)
{
    return platform::d3d::ReadPictureInfo(static_cast<const BYTE*>(pSrcData), SrcDataSize, pSrcInfo);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* pDevice, const void* pSrcData, UINT SrcDataSize,
                                            UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                            D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                            D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                            IDirect3DTexture8** ppTexture)
{
    if (!pDevice || !pSrcData || !ppTexture)
        return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    platform::d3d::SPicture picture;
    HRESULT hr = DecodePicture(static_cast<const BYTE*>(pSrcData), SrcDataSize, &picture);
    if (FAILED(hr))
        return hr;
    // Keying comes before resampling, because filtering would blend key-coloured pixels with their
    // neighbours and they would no longer match.
    ApplyColorKey(picture.image, ColorKey);

    D3DFORMAT format = Format;
    // Only an unspecified format is derived from the picture. An explicit one is passed on as
    // given, even when a colour key is used.
    if (format == D3DFMT_UNKNOWN)
    {
        format = picture.info.Format;
        if (platform::d3d::IsBlockCompressed(format) || !platform::d3d::CanEncodeFormat(format))
            format = D3DFMT_A8R8G8B8;
        if (ColorKey != 0)
            format = WithAlpha(format);
    }
    // Resolved here because D3DXCreateTexture would turn a default size into 256 instead of the
    // picture's own.
    const UINT width = (Width == 0 || Width == D3DX_DEFAULT) ? picture.info.Width : Width;
    const UINT height = (Height == 0 || Height == D3DX_DEFAULT) ? picture.info.Height : Height;
    ComPtr<IDirect3DTexture8> texture;
    hr = D3DXCreateTexture(pDevice, width, height, MipLevels, Usage, format, Pool, texture.GetAddressOf());
    if (FAILED(hr))
        return hr;

    // Size and format may differ from the request: a 300 x 200 picture becomes 512 x 256 on a
    // device limited to powers of two and is then resampled.
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    if (!platform::d3d::CanEncodeFormat(desc.Format))
        return D3DERR_INVALIDCALL;
    // The picture itself is the first level when the sizes agree; each further level is made from the one before.
    platform::d3d::SArgbImage level;
    const platform::d3d::SArgbImage* pLevel = &picture.image;
    if (desc.Width != picture.image.width || desc.Height != picture.image.height)
    {
        level = ResampleImage(picture.image, desc.Width, desc.Height, Filter);
        pLevel = &level;
    }
    const UINT levels = texture->GetLevelCount();
    for (UINT i = 0; i < levels; ++i)
    {
        if (i > 0)
        {
            texture->GetLevelDesc(i, &desc);
            // From the second pass on, pLevel may point at level itself; the new image is complete
            // before the assignment replaces the old one.
            level = ResampleImage(*pLevel, desc.Width, desc.Height, MipFilter);
            pLevel = &level;
        }
        hr = WriteLevel(texture.Get(), i, *pLevel);
        if (FAILED(hr))
            return hr;
    }
    // The picture information is stored only after every level is written. On earlier failures the
    // texture output stays null and the holder releases the partly filled texture.
    if (pSrcInfo)
        *pSrcInfo = picture.info;
    *ppTexture = texture.Detach();
    return D3D_OK;
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface8* pDestSurface, const PALETTEENTRY* pDestPalette,
                                   const RECT* pDestRect, IDirect3DSurface8* pSrcSurface,
                                   const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect, DWORD Filter,
                                   D3DCOLOR ColorKey)
{
    if (!pDestSurface || !pSrcSurface)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC srcDesc{};
    D3DSURFACE_DESC dstDesc{};
    if (FAILED(pSrcSurface->GetDesc(&srcDesc)) || FAILED(pDestSurface->GetDesc(&dstDesc)))
        return D3DERR_INVALIDCALL;
    RECT srcRect;
    RECT dstRect;
    // The destination format must be decodable as well as encodable, since a partial update reads
    // the existing pixels back. This is required even when the whole surface is replaced.
    if (!RectInside(pSrcRect, srcDesc, &srcRect) || !RectInside(pDestRect, dstDesc, &dstRect) ||
        !platform::d3d::CanDecodeFormat(srcDesc.Format) || !platform::d3d::CanDecodeFormat(dstDesc.Format) ||
        !platform::d3d::CanEncodeFormat(dstDesc.Format))
        return D3DERR_INVALIDCALL;

    platform::d3d::SArgbImage source;
    // The source is unlocked again before the destination is locked, so the two locks do not
    // overlap if both pointers name one surface.
    HRESULT hr = ReadSurface(pSrcSurface, srcRect, &source);
    if (FAILED(hr))
        return hr;
    ApplyColorKey(source, ColorKey);
    const platform::d3d::SArgbImage scaled =
        ResampleImage(source, UINT(dstRect.right - dstRect.left), UINT(dstRect.bottom - dstRect.top), Filter);

    D3DLOCKED_RECT locked{};
    hr = pDestSurface->LockRect(&locked, nullptr, 0);
    if (FAILED(hr))
        return hr;
    BYTE* pBits = static_cast<BYTE*>(locked.pBits);
    // The rectangle lies inside the surface, so equal sizes mean it covers everything and the old
    // contents need not be read.
    if (scaled.width == dstDesc.Width && scaled.height == dstDesc.Height)
    {
        EncodeSurface(scaled, dstDesc.Format, pBits, UINT(locked.Pitch));
    }
    else
    {
        // Only the destination rectangle changes: read the rest back and write the whole surface.
        platform::d3d::SArgbImage whole;
        DecodeSurface(pBits, UINT(locked.Pitch), dstDesc.Format, dstDesc.Width, dstDesc.Height, &whole);
        // Each scaled row lands at (top + y) * width + left: with left 10 and top 20 in a surface
        // 64 wide, row 0 starts at pixel 1290.
        for (UINT y = 0; y < scaled.height; ++y)
            std::copy_n(scaled.pixels.data() + size_t(y) * scaled.width, scaled.width,
                        whole.pixels.data() + size_t(dstRect.top + LONG(y)) * whole.width + dstRect.left);
        EncodeSurface(whole, dstDesc.Format, pBits, UINT(locked.Pitch));
    }
    pDestSurface->UnlockRect();
    return D3D_OK;
}
