// Snow with 3,000 flakes, one update and one draw a frame on the headless device, against a bare loop that moves
// 3,000 plain records and writes their 12,000 vertices into an array.
#include "foundation/timer/Timer.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/device/GraphicDevice.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "world/snow/SnowEnvironment.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Members are built in this order and destroyed in reverse, so the snow is made after the timer,
// cameras and device and goes before them.
struct SSnowBench
{
    CTimer timer;
    CCameraManager cameras;
    CGraphicDevice device;
    CSnowEnvironment snow;

    SSnowBench()
    {
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        device.Create(nullptr, 800, 600, true);
        // Time then moves only when the benchmark calls Adjust, which makes the run independent of
        // the machine's clock.
        timer.UseFixedStepTime();
        cameras.GetCurrentCamera()->SetViewParams({0, 0, 100}, {100, 0, 100}, {0, 0, 1});
        snow.Enable();
        snow.SetCenterPosition({0, 0, 0});
        // No time passes while filling, so no flake dies before all 3,000 live.
        for (int i = 0; i < 400; ++i)
            snow.Update();
    }
};

void BM_SnowUpdateAndRender(benchmark::State& state)
{
    SSnowBench bench;
    for (auto _ : state)
    {
        // Advanced before the update, so that the flakes have time to move in each frame.
        bench.timer.Adjust(1);
        bench.snow.Update();
        bench.snow.Render();
    }
    // Reports how many flakes are alive at the end, which shows whether the load really was 3,000.
    state.counters["flakes"] = double(bench.snow.GetParticles().size());
}
BENCHMARK(BM_SnowUpdateAndRender);

struct SPlainFlake
{
    float position[3];
    float velocity;
    float phase;
    float period;
    float halfSize;
};

// Moves each record and writes its four corners straight away, without a camera, a device or any
// replacing of fallen flakes. Heights simply keep sinking by 100 * 0.001 = 0.1 per iteration,
// which does not change the work done.
void BM_PlainFlakeLoop(benchmark::State& state)
{
    std::vector<SPlainFlake> flakes(3000);
    // The remainders spread the start values: flake 100 begins at (100, 23, 1800) with phase 0.7.
    for (size_t i = 0; i < flakes.size(); ++i)
        flakes[i] = {{float(i), float(i % 77), 1800.0f}, -100.0f, 0.1f * float(i % 31), 3.0f, 4.0f};
    std::vector<SParticleVertex> vertices(12000);
    const float dt = 0.001f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < flakes.size(); ++i)
        {
            SPlainFlake& f = flakes[i];
            f.position[2] += f.velocity * dt;
            // Sways by the phase as it was before this step; the phase is moved on afterwards.
            const float s = std::sin(f.phase);
            f.position[0] += s * 0.1f;
            f.phase += f.period * dt;
            const D3DXVECTOR3 p(f.position[0], f.position[1], f.position[2]);
            // Fixed half axes along y and z, where a real view would turn them towards the camera.
            // A half size of 4 gives an 8x8 square.
            const D3DXVECTOR3 c(0, f.halfSize, 0);
            const D3DXVECTOR3 u(0, 0, f.halfSize);
            // Flake i owns vertices 4i to 4i + 3, so 3,000 flakes fill the 12,000 entries exactly.
            vertices[i * 4] = {p - c - u, 0, 0};
            vertices[i * 4 + 1] = {p + c - u, 1, 0};
            vertices[i * 4 + 2] = {p - c + u, 0, 1};
            vertices[i * 4 + 3] = {p + c + u, 1, 1};
        }
        benchmark::DoNotOptimize(vertices.data());
    }
}
BENCHMARK(BM_PlainFlakeLoop);
} // namespace
