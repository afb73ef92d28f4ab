#include "platform/d3d/D3DDepthVisibility.h"

#include "platform/d3d/headless/HeadlessDevice.h"

#include <algorithm>

namespace platform::d3d
{
bool QueryDepthVisibility(IDirect3DDevice8* pDevice, std::span<const SDepthSample> samples, std::span<BYTE> visible)
{
    if (!pDevice || samples.size() != visible.size())
        return false;
    std::fill(visible.begin(), visible.end(), BYTE(1));
    if (auto* pHeadless = dynamic_cast<CHeadlessDevice*>(pDevice))
        pHeadless->QueryDepthVisibility(samples, visible);
    return true;
}
} // namespace platform::d3d
