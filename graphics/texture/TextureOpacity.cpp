/*
 * Walks the levels of a texture and stops at the first that is not fully opaque or cannot be read.
 * Levels in a format without alpha pass without being locked.
 */
#include "graphics/texture/TextureOpacity.h"

#include "platform/d3d/D3DXPixels.h"

#include <algorithm>

bool IsOpaqueTexture(IDirect3DTexture8* pTexture)
{
    if (!pTexture)
        return false;
    platform::d3d::SArgbImage image;
    for (DWORD dwLevel = 0; dwLevel < pTexture->GetLevelCount(); ++dwLevel)
    {
        D3DSURFACE_DESC desc{};
        if (FAILED(pTexture->GetLevelDesc(dwLevel, &desc)))
            return false;
        if (!platform::d3d::HasAlphaChannel(desc.Format))
            continue;
        D3DLOCKED_RECT locked{};
        if (FAILED(pTexture->LockRect(dwLevel, &locked, nullptr, D3DLOCK_READONLY)))
            return false;
        // The pixels are decoded into a separate image before the unlock, as the locked pointer is
        // valid only until then.
        const bool isDecoded = platform::d3d::DecodeSurface(static_cast<const BYTE*>(locked.pBits), UINT(locked.Pitch),
                                                            desc.Format, desc.Width, desc.Height, &image);
        pTexture->UnlockRect(dwLevel);
        if (!isDecoded ||
            !std::all_of(image.pixels.begin(), image.pixels.end(), [](DWORD dw) { return dw >> 24 == 0xFF; }))
            return false;
    }
    return true;
}
