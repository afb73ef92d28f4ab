/*
 * Measures what a frame's worth of state setting costs when it goes through CStateManager, and
 * when the same list goes straight to the headless device. Both runs replay one prepared list with
 * the same switch, so the dispatch cost is in both times. The headless machine is shared by the
 * whole process: SDevice resets it on the way in and out, and the calls of a run are the
 * difference between two readings of its recorder's total.
 */
#include "graphics/state/StateManager.h"
#include "platform/d3d/headless/HeadlessMachine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using platform::d3d::HeadlessMachine;

// One set of a frame: render state, texture-stage state, vertex shader or stream 0.
struct SSet
{
    enum EKind
    {
        RENDER_STATE,
        STAGE_STATE,
        VERTEX_SHADER,
        STREAM,
    } eKind;
    // Names the state for the first two kinds; the replay loops ignore it for the other two.
    DWORD dwType;
    // For STREAM this is the stride, not a state value.
    DWORD dwValue;
};

// Draw after draw sets the states it needs; only every tenth set changes a value.
std::vector<SSet> FrameSets()
{
    std::vector<SSet> sets;
    for (DWORD i = 0; i < 1000; ++i)
    {
        // The flag is 1 at i = 10, 30, 50 up to 990: 10 / 10 is odd, 20 / 10 is even. These i
        // leave 2 when divided by 4, so they set the vertex shader to 0x112, and the next such
        // set, as at i = 14, returns to 0x142. That makes 50 changes there and 50 back per frame.
        const DWORD dwChange = (i % 10 == 0) ? (i / 10) & 1 : 0;
        switch (i % 4)
        {
        case 0:
            sets.push_back({SSet::RENDER_STATE, D3DRS_ALPHABLENDENABLE, dwChange});
            break;
        case 1:
            sets.push_back({SSet::STAGE_STATE, D3DTSS_COLOROP, dwChange ? D3DTOP_ADD : D3DTOP_MODULATE});
            break;
        case 2:
            sets.push_back({SSet::VERTEX_SHADER, 0, dwChange ? 0x112u : 0x142u});
            break;
        default:
            sets.push_back({SSet::STREAM, 0, dwChange ? 32u : 24u});
            break;
        }
    }
    return sets;
}

struct SDevice
{
    SDevice()
    {
        HeadlessMachine().Reset();
        HeadlessMachine().recorder.SetKeeping(false);
        d3d.Attach(Direct3DCreate8(D3D_SDK_VERSION));
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, device.GetAddressOf());
        // 960 bytes divide evenly by both strides in the list: 40 vertices of 24 bytes or 30 of
        // 32.
        device->CreateVertexBuffer(960, D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_MANAGED, vb.GetAddressOf());
    }
    // The body runs before the members go, so Reset happens while vb, device and d3d are still
    // held; they are then released in that order.
    ~SDevice() { HeadlessMachine().Reset(); }

    ComPtr<IDirect3D8> d3d;
    ComPtr<IDirect3DDevice8> device;
    ComPtr<IDirect3DVertexBuffer8> vb;
};

void ReportCounters(benchmark::State& state, size_t uSets, size_t uDeviceCalls)
{
    const double iterations = double(state.iterations());
    state.counters["sets_per_frame"] = double(uSets);
    state.counters["device_calls_per_frame"] = double(uDeviceCalls) / iterations;
    // A rate divides by the elapsed time and the inversion turns it over: 2,000,000 sets in one
    // second come out as 0.5 microseconds per set.
    state.counters["time_per_set"] =
        benchmark::Counter(double(uSets) * iterations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StateManagerFrame(benchmark::State& state)
{
    SDevice d;
    CStateManager stateManager(d.device.Get());
    const auto sets = FrameSets();
    // Read after the state manager is built, so device calls made by its constructor stay out of
    // the count.
    const size_t uBefore = HeadlessMachine().recorder.Total();
    for (auto _ : state)
    {
        for (const SSet& s : sets)
        {
            switch (s.eKind)
            {
            case SSet::RENDER_STATE:
                stateManager.SetRenderState(D3DRENDERSTATETYPE(s.dwType), s.dwValue);
                break;
            case SSet::STAGE_STATE:
                stateManager.SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(s.dwType), s.dwValue);
                break;
            case SSet::VERTEX_SHADER:
                stateManager.SetVertexShader(s.dwValue);
                break;
            case SSet::STREAM:
                stateManager.SetStreamSource(0, d.vb.Get(), s.dwValue);
                break;
            }
        }
    }
    ReportCounters(state, sets.size(), HeadlessMachine().recorder.Total() - uBefore);
}

// The yardstick: the same sets sent straight to the headless device, with no cache in between.
void BM_DeviceDirectFrame(benchmark::State& state)
{
    SDevice d;
    const auto sets = FrameSets();
    const size_t uBefore = HeadlessMachine().recorder.Total();
    for (auto _ : state)
    {
        for (const SSet& s : sets)
        {
            switch (s.eKind)
            {
            case SSet::RENDER_STATE:
                d.device->SetRenderState(D3DRENDERSTATETYPE(s.dwType), s.dwValue);
                break;
            case SSet::STAGE_STATE:
                d.device->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(s.dwType), s.dwValue);
                break;
            case SSet::VERTEX_SHADER:
                d.device->SetVertexShader(s.dwValue);
                break;
            case SSet::STREAM:
                d.device->SetStreamSource(0, d.vb.Get(), s.dwValue);
                break;
            }
        }
    }
    ReportCounters(state, sets.size(), HeadlessMachine().recorder.Total() - uBefore);
}
} // namespace

BENCHMARK(BM_StateManagerFrame);
BENCHMARK(BM_DeviceDirectFrame);
