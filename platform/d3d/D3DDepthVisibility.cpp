/*
 * Forwards depth questions and their answers to a device that is, or derives from,
 * CHeadlessDevice; for any other device, or null, the cast yields null and both calls return
 * false.
 */
#include "platform/d3d/D3DDepthVisibility.h"

#include "platform/d3d/headless/HeadlessDevice.h"

namespace platform::d3d
{
bool QueryDepthVisibility(IDirect3DDevice8* pDevice, std::span<const SDepthSample> samples)
{
    auto* pHeadless = dynamic_cast<CHeadlessDevice*>(pDevice);
    return pHeadless && SUCCEEDED(pHeadless->QueryDepthVisibility(samples));
}

bool ReadDepthVisibility(IDirect3DDevice8* pDevice, std::vector<BYTE>* pVisible, bool bWait)
{
    auto* pHeadless = dynamic_cast<CHeadlessDevice*>(pDevice);
    return pHeadless && pVisible && pHeadless->ReadDepthVisibility(pVisible, bWait);
}
} // namespace platform::d3d
