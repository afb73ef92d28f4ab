#pragma once
// Per pass of the game's frame on the OpenGL device: its time, each pass finished before the next, and the fragments
// it shades, as counters "<pass>_ms", "<pass>_cpu_ms" and "<pass>_kfrags" (thousands), the least of a few frames. A
// frame drawn outside the game's passes counts as "other"; passes the frame never enters are left out.
#include "graphics/state/FramePass.h"
#include "platform/d3d/gl/GLPassCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class CBenchPassCounter final : public IFramePassCounter
{
public:
    explicit CBenchPassCounter(platform::d3d::gl::CPassCounter& rCounter) : m_rCounter(rCounter)
    {
        SetFramePassCounter(this);
    }
    ~CBenchPassCounter() override { SetFramePassCounter(nullptr); }
    CBenchPassCounter(const CBenchPassCounter&) = delete;
    CBenchPassCounter& operator=(const CBenchPassCounter&) = delete;

    void OnFramePass(EFramePass ePass) override { m_rCounter.Switch(size_t(ePass)); }

private:
    platform::d3d::gl::CPassCounter& m_rCounter;
};

// Counts iFrames frames of frame() (which starts outside every mark) and sets the least figures per pass.
template <typename F>
void CountFramePasses(benchmark::State& state, F&& frame, int iFrames = 3)
{
    using platform::d3d::gl::CPassCounter;
    auto pCounter = CPassCounter::Create(c_uFramePassCount);
    if (!pCounter)
        return;
    std::vector<CPassCounter::SFigures> least;
    {
        CBenchPassCounter kHook(*pCounter);
        for (int i = 0; i < iFrames; ++i)
        {
            pCounter->Switch(size_t(EFramePass::Other));
            frame();
            pCounter->Stop();
            const std::vector<CPassCounter::SFigures> figures = pCounter->Take();
            if (least.empty())
            {
                least = figures;
                continue;
            }
            for (size_t p = 0; p < figures.size(); ++p)
            {
                least[p].wallMs = std::min(least[p].wallMs, figures[p].wallMs);
                least[p].cpuMs = std::min(least[p].cpuMs, figures[p].cpuMs);
                least[p].fragments = std::min(least[p].fragments, figures[p].fragments);
                least[p].runs = std::max(least[p].runs, figures[p].runs);
            }
        }
    }
    for (size_t p = 0; p < least.size(); ++p)
    {
        if (least[p].runs == 0)
            continue;
        const std::string name = GetFramePassName(EFramePass(p));
        state.counters[name + "_ms"] = least[p].wallMs;
        state.counters[name + "_cpu_ms"] = least[p].cpuMs;
        state.counters[name + "_kfrags"] = double(least[p].fragments) / 1000.0;
    }
}

// The fragments one frame of frame() (which starts outside every mark) shades in all its passes; -1 when they cannot
// be counted (no context).
template <typename F>
int64_t FrameFragments(F&& frame)
{
    using platform::d3d::gl::CPassCounter;
    auto pCounter = CPassCounter::Create(c_uFramePassCount);
    if (!pCounter)
        return -1;
    CBenchPassCounter kHook(*pCounter);
    pCounter->Switch(size_t(EFramePass::Other));
    frame();
    pCounter->Stop();
    uint64_t uFragments = 0;
    for (const CPassCounter::SFigures& c_rFigures : pCounter->Take())
        uFragments += c_rFigures.fragments;
    return int64_t(uFragments);
}
