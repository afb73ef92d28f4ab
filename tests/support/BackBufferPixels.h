#pragma once
// The device's back buffer read back, row by row, as A8R8G8B8 values: what a pixel test compares.
#include "platform/d3d/ComPtr.h"
#include "platform/d3d/D3D8.h"

#include <cstring>
#include <vector>

namespace testsupport
{
// Empty when the back buffer cannot be read.
inline std::vector<DWORD> BackBufferPixels(IDirect3DDevice8* pDevice)
{
    std::vector<DWORD> pixels;
    ComPtr<IDirect3DSurface8> surface;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (pDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, surface.GetAddressOf()) != D3D_OK ||
        surface->GetDesc(&desc) != D3D_OK || surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
        return pixels;
    pixels.resize(size_t(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(&pixels[size_t(y) * desc.Width], static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch,
                    desc.Width * 4);
    surface->UnlockRect();
    return pixels;
}
} // namespace testsupport
