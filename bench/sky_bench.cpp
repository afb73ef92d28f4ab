// The sky's update while a colour transition runs (300 bands on each side face, the top, the bottom and the cloud:
// 4,812 corners), against a bare loop that blends and packs as many colours into an array.
#include "platform/Clock.h"
#include "world/sky/SkyBox.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr BYTE c_byUpper = 200, c_byLower = 100;
// One tick passes per iteration, so the transition would need a billion iterations to end, and
// every measured update falls inside it.
constexpr DWORD c_dwLongTransition = 1000000000;

void BM_SkyUpdateDuringTransition(benchmark::State& state)
{
    DWORD dwTick = 0;
    // The source refers to the local dwTick, so it has to be replaced before this function
    // returns.
    platform::SetTimeSource([&dwTick] { return dwTick; });
    CSkyBox sky;
    sky.SetRenderMode(CSkyObject::SKY_RENDER_MODE_DIFFUSE);
    sky.SetGradientLevel(c_byUpper, c_byLower);
    sky.Refresh();
    // One entry per band, 200 + 100 = 300, matching the gradient levels set above.
    TGradientColorVector start(c_byUpper + c_byLower), end(c_byUpper + c_byLower);
    for (size_t i = 0; i < start.size(); ++i)
    {
        start[i] = {{0.1f, 0.2f, 0.3f, 1.0f}, {0.2f, 0.3f, 0.4f, 1.0f}};
        end[i] = {{0.9f, 0.8f, 0.7f, 1.0f}, {0.6f, 0.5f, 0.4f, 1.0f}};
    }
    sky.SetSkyColor(start, end, c_dwLongTransition);
    sky.SetCloudColor({1, 1, 1, 1}, {0, 0, 0, 1}, c_dwLongTransition);
    sky.StartTransition();
    for (auto _ : state)
    {
        // Moves the clock before the update, so that no two updates see the same time.
        ++dwTick;
        sky.Update();
    }
    // Four side faces of 300 bands plus top, bottom and cloud make 1,203 quads, and four corners
    // each give 4,812.
    state.counters["corners"] = double(((c_byUpper + c_byLower) * 4 + 3) * 4);
    // Drops the lambda before the dwTick it refers to goes out of scope.
    platform::SetTimeSource({});
}
BENCHMARK(BM_SkyUpdateDuringTransition);

struct SPlainTransition
{
    float start[4];
    float end[4];
};

void BM_PlainColorBlend(benchmark::State& state)
{
    const size_t c_uCount = size_t(((c_byUpper + c_byLower) * 4 + 3) * 4);
    std::vector<SPlainTransition> transitions(c_uCount, {{0.1f, 0.2f, 0.3f, 1.0f}, {0.9f, 0.8f, 0.7f, 1.0f}});
    std::vector<DWORD> colors(c_uCount);
    DWORD dwTick = 0;
    for (auto _ : state)
    {
        ++dwTick;
        const float t = float(dwTick) / float(c_dwLongTransition);
        for (size_t i = 0; i < c_uCount; ++i)
        {
            const SPlainTransition& c_r = transitions[i];
            DWORD dwColor = 0;
            // Shifts the channels in one after another, so the first ends in the top byte. Near t
            // = 0 the channels are 25, 51, 76 and 255, which pack to 0x19334CFF. The fraction is
            // cut off, and the mask would wrap rather than clamp a value above 255, but these
            // colours stay between 0.1 and 1.
            for (int c = 0; c < 4; ++c)
                dwColor =
                    dwColor << 8 | (DWORD(int64_t((c_r.start[c] + (c_r.end[c] - c_r.start[c]) * t) * 255.0f)) & 0xff);
            colors[i] = dwColor;
        }
        benchmark::DoNotOptimize(colors.data());
    }
}
BENCHMARK(BM_PlainColorBlend);
} // namespace
