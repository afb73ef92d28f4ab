/*
 * Hands tagging requests to a device that is, or derives from, CHeadlessDevice; for null or
 * another device the cast yields null, so the bool calls return false and SetDrawTag does nothing.
 */
#include "platform/d3d/D3DDrawTags.h"

#include "platform/d3d/headless/HeadlessDevice.h"

namespace platform::d3d
{
bool EnableDrawTags(IDirect3DDevice8* pDevice, bool bOn)
{
    auto* pHeadless = dynamic_cast<CHeadlessDevice*>(pDevice);
    return pHeadless && pHeadless->EnableDrawTags(bOn);
}

void SetDrawTag(IDirect3DDevice8* pDevice, BYTE byTag)
{
    if (auto* pHeadless = dynamic_cast<CHeadlessDevice*>(pDevice))
        pHeadless->SetDrawTag(byTag);
}

bool ReadDrawTags(IDirect3DDevice8* pDevice, std::vector<BYTE>* pTags, UINT* puWidth, UINT* puHeight)
{
    auto* pHeadless = dynamic_cast<CHeadlessDevice*>(pDevice);
    // The device is asked only when all three outputs are given.
    return pHeadless && pTags && puWidth && puHeight && pHeadless->ReadDrawTags(pTags, puWidth, puHeight);
}
} // namespace platform::d3d
