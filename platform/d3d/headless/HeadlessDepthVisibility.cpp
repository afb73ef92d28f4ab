#include "platform/d3d/headless/HeadlessCall.h"
#include "platform/d3d/headless/HeadlessDevice.h"

#include <algorithm>

namespace platform::d3d
{
HRESULT CHeadlessDevice::QueryDepthVisibility(std::span<const SDepthSample> samples, std::span<BYTE> visible)
{
    HEADLESS_CALL("QueryDepthVisibility", DWORD(samples.size()));
    if (samples.size() != visible.size())
        return call.Return(D3DERR_INVALIDCALL);
    std::fill(visible.begin(), visible.end(), BYTE(1));
    OnQueryDepthVisibility(samples, visible);
    return call.Return(D3D_OK);
}
} // namespace platform::d3d
