/*
 * Times saving the back buffer of a headless 1920x1080 device as a JPEG file, from
 * SaveScreenShot's reading of the picture to the written file. CShotDevice paints a fixed picture
 * into the back buffer once, and the benchmark then saves it again and again to one temporary
 * path, which it removes at the end. The device has to be ready before the loop starts.
 */
#include "graphics/device/GraphicDevice.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "ui/graphic/PythonGraphic.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace
{
constexpr int c_width = 1920, c_height = 1080, c_quality = 85;

// Red and green are slow ramps that stay within a byte, at most 1919 / 8 = 239 and 1079 / 5 = 215,
// while blue wraps: at (100, 100) it is 2000 & 0xff = 208.
BYTE Red(int x, int y)
{
    return BYTE(x / 8);
}
BYTE Green(int x, int y)
{
    return BYTE(y / 5);
}
BYTE Blue(int x, int y)
{
    return BYTE((x * 7 + y * 13) & 0xff);
}

std::string OutputPath(const char* c_szName)
{
    return (std::filesystem::temp_directory_path() / c_szName).string();
}

// A 1920x1080 X8R8G8B8 back buffer holding the picture of the JPEG writer's benchmarks, so BM_LibjpegStdio (the
// library compressing the same RGB rows straight into a file) is the yardstick of BM_ScreenShotX8R8G8B8.
class CShotDevice
{
public:
    CShotDevice()
    {
        platform::d3d::HeadlessMachine().Reset();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        // Create returns a set of bits, so success is tested with a mask rather than by equality.
        m_bReady = m_device.Create(nullptr, c_width, c_height, true) & CGraphicDevice::CREATE_OK;
        IDirect3DSurface8* pSurface = nullptr;
        if (!m_bReady || FAILED(CGraphicBase::GetD3DDevice()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &pSurface)))
            return;
        D3DLOCKED_RECT locked{};
        pSurface->LockRect(&locked, nullptr, 0);
        for (int y = 0; y < c_height; ++y)
        {
            // Each row starts from the pitch, which may be larger than 1920 * 4.
            BYTE* p = static_cast<BYTE*>(locked.pBits) + size_t(y) * locked.Pitch;
            for (int x = 0; x < c_width; ++x, p += 4)
            {
                // An X8R8G8B8 word lies in memory as blue, green, red and an unused byte.
                p[0] = Blue(x, y);
                p[1] = Green(x, y);
                p[2] = Red(x, y);
                p[3] = 0;
            }
        }
        pSurface->UnlockRect();
        // GetBackBuffer added a reference, which has to be given back before the device is
        // destroyed.
        pSurface->Release();
    }
    ~CShotDevice()
    {
        m_device.Destroy();
        platform::d3d::HeadlessMachine().Reset();
    }
    bool IsReady() const { return m_bReady; }

private:
    CGraphicDevice m_device;
    bool m_bReady = false;
};

void BM_ScreenShotX8R8G8B8(benchmark::State& state)
{
    CShotDevice device;
    // Declared after the device, so it is destroyed first.
    CPythonGraphic graphic;
    if (!device.IsReady())
    {
        state.SkipWithError("no device");
        return;
    }
    const std::string path = OutputPath("vesk-bench-shot.jpg");
    for (auto _ : state)
        benchmark::DoNotOptimize(graphic.SaveScreenShot(path.c_str()));
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK(BM_ScreenShotX8R8G8B8)->Unit(benchmark::kMillisecond);
