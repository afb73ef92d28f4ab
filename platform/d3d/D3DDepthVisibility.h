#pragma once
// Whether points would show in front of what has been drawn: a test of points against the current depth surface,
// which the lens flare asks about the sun. Direct3D 8 has no such query; this one is ours. A device that keeps no
// depth (the headless one) answers visible.
#include "platform/d3d/D3D8.h"

#include <span>

namespace platform::d3d
{
// A point of the current render target in pixels (x right, y down) and the depth it would have (0 near, 1 far).
struct SDepthSample
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 1.0f;
};

// visible[i] := 1 when sample i would pass a less-or-equal depth test against the depth drawn so far (or lies outside
// the render target, or the device cannot tell), 0 when something drawn hides it. False, writing nothing, when the
// sizes differ or there is no device.
bool QueryDepthVisibility(IDirect3DDevice8* pDevice, std::span<const SDepthSample> samples, std::span<BYTE> visible);
} // namespace platform::d3d
