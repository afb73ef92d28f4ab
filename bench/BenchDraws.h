#pragma once
// The draw calls of one frame, counted by the device's call recorder (headless or OpenGL alike).
#include "platform/d3d/headless/HeadlessMachine.h"

#include <utility>

// The draw calls the frame makes and the vertices they read.
template <typename F>
std::pair<double, double> DrawsOfFrame(F&& frame)
{
    auto& recorder = platform::d3d::HeadlessMachine().recorder;
    recorder.Clear();
    recorder.SetKeeping(true);
    frame();
    double draws = 0, vertices = 0;
    for (const auto& c_rCall : recorder.Calls())
        if (c_rCall.Name().starts_with("Draw"))
            ++draws, vertices += c_rCall.VertexCount();
    recorder.SetKeeping(false);
    recorder.Clear();
    return {draws, vertices};
}
