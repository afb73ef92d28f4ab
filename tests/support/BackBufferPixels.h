#pragma once
// The device's back buffer read back, for tests that check what a draw put on the screen.
#include "platform/d3d/ComPtr.h"
#include "platform/d3d/D3D8.h"

#include <cstring>
#include <vector>

namespace testsupport
{
// The pixels row by row as A8R8G8B8 values, and the width; empty when the buffer cannot be read.
inline std::vector<DWORD> BackBufferPixels(IDirect3DDevice8* pDevice, UINT* puWidth = nullptr)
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
    if (puWidth)
        *puWidth = desc.Width;
    return pixels;
}
} // namespace testsupport
