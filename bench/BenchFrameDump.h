#pragma once
// The back buffer as a binary PPM, for comparing a benchmark's frame before and after a change to the drawing: set
// VESK_BENCH_FRAME_DIR and each benchmark that dumps writes "<dir>/<name>.ppm".
#include "graphics/base/GraphicBase.h"
#include "platform/d3d/ComPtr.h"
#include "ui/graphic/ScreenShotPixels.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline void DumpBenchFrame(const char* c_szName)
{
    const char* c_szDir = std::getenv("VESK_BENCH_FRAME_DIR");
    IDirect3DDevice8* pDevice = CGraphicBase::GetD3DDevice();
    if (!c_szDir || !pDevice)
        return;
    ComPtr<IDirect3DSurface8> surface;
    if (FAILED(pDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, surface.GetAddressOf())) || !surface)
        return;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (FAILED(surface->GetDesc(&desc)) || FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return;
    std::vector<BYTE> pixels(size_t(desc.Width) * desc.Height * 3);
    ConvertScreenShotPixels(desc.Format, static_cast<const BYTE*>(locked.pBits), locked.Pitch, desc.Width, desc.Height,
                            pixels.data());
    surface->UnlockRect();
    const std::string path = std::string(c_szDir) + "/" + c_szName + ".ppm";
    if (std::FILE* pFile = std::fopen(path.c_str(), "wb"))
    {
        std::fprintf(pFile, "P6\n%u %u\n255\n", desc.Width, desc.Height);
        std::fwrite(pixels.data(), 1, pixels.size(), pFile);
        std::fclose(pFile);
    }
}
