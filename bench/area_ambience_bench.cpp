// An area's ambient sounds around a listener that stays out of range (200 looping sounds, every frame), against a
// bare loop over as many positions that computes the same distances and range tests.
#include "world/area/Area.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int c_iSounds = 200;

// The area's ambient sound list filled directly: the per-frame cost is the update, not the loading.
struct SAreaProbe : CArea
{
    void Fill(std::vector<SAmbienceInstance>& rInstances)
    {
        for (SAmbienceInstance& rInstance : rInstances)
            AddAmbience(&rInstance);
    }
};

std::vector<CArea::SAmbienceInstance> Sounds()
{
    std::vector<CArea::SAmbienceInstance> sounds(c_iSounds);
    for (int i = 0; i < c_iSounds; ++i)
    {
        sounds[size_t(i)].fx = float(i) * 100.0f;
        sounds[size_t(i)].dwRange = 50;
        sounds[size_t(i)].Updater = &CArea::SAmbienceInstance::UpdateLoop;
    }
    return sounds;
}

void BM_AreaUpdateAroundAmbience200(benchmark::State& state)
{
    auto sounds = Sounds();
    SAreaProbe area;
    area.Fill(sounds);
    float f = 0;
    for (auto _ : state)
    {
        f += 1.0f;
        area.UpdateAroundAmbience(f, -1000.0f, 0.0f);
    }
}
BENCHMARK(BM_AreaUpdateAroundAmbience200);

void BM_BareDistanceLoop200(benchmark::State& state)
{
    const auto sounds = Sounds();
    float f = 0;
    for (auto _ : state)
    {
        f += 1.0f;
        int iInRange = 0;
        for (const CArea::SAmbienceInstance& c_r : sounds)
        {
            const float dx = c_r.fx - f, dy = c_r.fy + 1000.0f, dz = c_r.fz;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            iInRange += DWORD(d) < c_r.dwRange;
        }
        benchmark::DoNotOptimize(iInRange);
    }
}
BENCHMARK(BM_BareDistanceLoop200);
} // namespace
