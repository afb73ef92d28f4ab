// The dialogue engine typing a 2,000-letter script at letter speed 0 in one frame, against what it cannot avoid: a
// bare loop that sets the same growing text letter by letter in a text instance and lays it out once, as a frame's
// render would. The ratio of the two is the engine's own cost (tokenising, command look-ups, the pools).
#include "features/event/PythonEventManager.h"
#include "foundation/codepage/CodePage.h"
#include "foundation/timer/Timer.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/font/DefaultFont.h"
#include "graphics/text/GraphicTextInstance.h"
#include "platform/Clock.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "platform/gdi/FixedMetricsRasterizer.h"
#include "tests/support/SingleFontSource.h"

#include <benchmark/benchmark.h>
#include <string>

namespace
{
constexpr int c_iLetters = 2000;

struct SWorld
{
    SWorld()
    {
        platform::gdi::SetFontRasterizer(&rasterizer);
        platform::d3d::HeadlessMachine().Reset();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        device.Create(nullptr, 800, 600, true);
        SetDefaultCodePage(1252);
        font.AddReference();
        default_font::Reset();
        platform::SetTimeSource([this] { return dwNow; });
        StartRunningTimer();
    }
    ~SWorld()
    {
        default_font::Reset();
        font.Release();
        device.Destroy();
        platform::SetTimeSource({});
        platform::gdi::SetFontRasterizer(nullptr);
        platform::d3d::HeadlessMachine().Reset();
    }
    DWORD dwNow = 1000;
    platform::gdi::CFixedMetricsRasterizer rasterizer;
    CGraphicDevice device;
    CGraphicText font{"bench:12.fnt"};
    testsupport::CSingleFontSource fontSource{font};
};

std::string Letters()
{
    std::string text;
    for (int i = 0; i < c_iLetters; ++i)
        text += char('a' + i % 26);
    return text;
}

void BM_EventSetTypes2000Letters(benchmark::State& state)
{
    SWorld world;
    CTimer timer;
    CPythonEventManager events;
    const std::string script = "[DELAY value;0]" + Letters();
    for (auto _ : state)
    {
        const int iIndex = events.RegisterEventSetFromString(script);
        events.SetRestrictedCount(iIndex, c_iLetters + 1);
        // One frame for DELAY, one for the letters, both seen by the render.
        for (int iFrame = 0; iFrame < 2; ++iFrame)
        {
            world.dwNow += 16;
            timer.Advance();
            events.UpdateEventSet(iIndex, 0, 0);
        }
        events.RenderEventSet(iIndex);
        benchmark::DoNotOptimize(events.GetEventSetPtr(iIndex));
        events.ClearEventSet(iIndex);
    }
}

// The yardstick: the same growing text set letter by letter, laid out and drawn once.
void BM_TextInstanceGrowing2000Letters(benchmark::State& state)
{
    SWorld world;
    const std::string letters = Letters();
    CGraphicTextInstance instance;
    for (auto _ : state)
    {
        instance.SetTextPointer(&world.font);
        std::string text;
        for (char c : letters)
        {
            text += c;
            instance.SetValueString(text);
        }
        instance.Update();
        instance.Render();
        benchmark::DoNotOptimize(instance.GetGlyphs().data());
        instance.Destroy();
    }
}
} // namespace

BENCHMARK(BM_EventSetTypes2000Letters);
BENCHMARK(BM_TextInstanceGrowing2000Letters);
