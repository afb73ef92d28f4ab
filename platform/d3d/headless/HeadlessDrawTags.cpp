/*
 * Switches draw tags on and reads them back, leaving storage to a backend that overrides
 * KeepsDrawTags and OnReadDrawTags.
 */
#include "platform/d3d/headless/HeadlessDevice.h"

namespace platform::d3d
{
bool CHeadlessDevice::EnableDrawTags(bool bOn)
{
    // Switching off succeeds on every device.
    if (bOn && !KeepsDrawTags())
        return false;
    m_bDrawTags = bOn;
    return true;
}

void CHeadlessDevice::SetDrawTag(BYTE byTag)
{
    m_byDrawTag = byTag;
}

bool CHeadlessDevice::ReadDrawTags(std::vector<BYTE>* pTags, UINT* puWidth, UINT* puHeight)
{
    return m_bDrawTags && OnReadDrawTags(pTags, puWidth, puHeight);
}
} // namespace platform::d3d
