#pragma once
// Whether points would show in front of what has been drawn: a test of points against the current depth surface,
// which the lens flare asks about the sun. Direct3D 8 has no such query; this one is ours. The answer is read later
// than the question, so the frame never waits for the device to finish drawing it. A device that keeps no depth (the
// headless one) answers at once, every point visible.
#include "platform/d3d/D3D8.h"

#include <span>
#include <vector>

namespace platform::d3d
{
// A point of the current render target in pixels (x right, y down) and the depth it would have (0 near, 1 far).
struct SDepthSample
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 1.0f;
};

// Asks about the points against the depth drawn so far. While an earlier question is still being answered this one
// is dropped: the earlier answer comes first. False when there is no device or no sample.
bool QueryDepthVisibility(IDirect3DDevice8* pDevice, std::span<const SDepthSample> samples);

// The answer to the latest question the device has finished, one entry per point of that question: 1 when the point
// passes a less-or-equal depth test against the depth drawn (or lies outside the render target, or the device cannot
// tell), 0 when something drawn hides it. False, leaving *pVisible alone, while no question has been answered. Never
// waits unless bWait, which waits for the question under way (for tests).
bool ReadDepthVisibility(IDirect3DDevice8* pDevice, std::vector<BYTE>* pVisible, bool bWait = false);
} // namespace platform::d3d
