// Drawing a 180-cell grid slot window whose every slot holds an item with a count and a running cool time, against
// the headless device taking the same number of draws straight from a vertex array: what the slot window adds on
// top of the device's own cost.
#include "bench/BenchInterpreter.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/state/StateManager.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "ui/graphic/PythonGraphic.h"
#include "ui/slot/GridSlotWindow.h"
#include "ui/window/WindowManager.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr DWORD c_dwColumns = 10;
constexpr DWORD c_dwRows = 18;

struct SSlotScene
{
    SSlotScene()
    {
        BenchLauncher();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        if (!CGraphicBase::GetD3DDevice())
        {
            pDevice = std::make_unique<CGraphicDevice>();
            pDevice->Create(nullptr, 800, 600, true);
        }
        if (!CPythonGraphic::InstancePtr())
            pGraphic = std::make_unique<CPythonGraphic>();
        if (!UI::CWindowManager::InstancePtr())
            pManager = std::make_unique<UI::CWindowManager>();

        window.ArrangeSlot(0, c_dwColumns, c_dwRows, 32, 32, 0, 0);
        for (int32_t i = 0; i < int32_t(c_dwColumns * c_dwRows); ++i)
        {
            window.SetSlot(i, 1000 + i, 1, 1, nullptr, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
            window.SetSlotCount(i, i + 1);
            // Long enough never to run out, at every stage of the sweep.
            window.SetSlotCoolTime(i, 1.0e6f, float(i) * 5.0e3f);
        }
        window.SetPosition(100, 50);
        window.Show();

        platform::d3d::CD3DRecorder& rRecorder = platform::d3d::HeadlessMachine().recorder;
        const size_t uBefore = rRecorder.Total();
        window.Render();
        uCallsPerFrame = rRecorder.Total() - uBefore;
    }

    std::unique_ptr<CGraphicDevice> pDevice;
    std::unique_ptr<CPythonGraphic> pGraphic;
    std::unique_ptr<UI::CWindowManager> pManager;
    UI::CGridSlotWindow window{nullptr};
    size_t uCallsPerFrame = 0;
};

SSlotScene& SlotScene()
{
    static SSlotScene s_scene;
    return s_scene;
}

void BM_SlotWindowRender180(benchmark::State& state)
{
    SSlotScene& scene = SlotScene();
    for (auto _ : state)
        scene.window.Render();
    state.counters["device_calls"] = double(scene.uCallsPerFrame);
}
BENCHMARK(BM_SlotWindowRender180)->Unit(benchmark::kMicrosecond);

// The yardstick: as many device calls per frame, each a fan of 6 vertices drawn from memory.
void BM_DeviceDrawsOfOneSlotFrame(benchmark::State& state)
{
    SSlotScene& scene = SlotScene();
    SPDTVertex aVertices[6] = {};
    IDirect3DDevice8* pDevice = CGraphicBase::GetD3DDevice();
    for (auto _ : state)
        for (size_t i = 0; i < scene.uCallsPerFrame; ++i)
            pDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 4, aVertices, sizeof(SPDTVertex));
    state.counters["device_calls"] = double(scene.uCallsPerFrame);
}
BENCHMARK(BM_DeviceDrawsOfOneSlotFrame)->Unit(benchmark::kMicrosecond);
} // namespace
