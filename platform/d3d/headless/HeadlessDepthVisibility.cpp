/*
 * Answers depth visibility queries in two steps: QueryDepthVisibility has a hook store the answer,
 * and ReadDepthVisibility copies it out once m_bDepthAnswered is set, leaving the caller's vector
 * alone until then.
 */
#include "platform/d3d/headless/HeadlessCall.h"
#include "platform/d3d/headless/HeadlessDevice.h"

namespace platform::d3d
{
HRESULT CHeadlessDevice::QueryDepthVisibility(std::span<const SDepthSample> samples)
{
    HEADLESS_CALL("QueryDepthVisibility", DWORD(samples.size()));
    if (samples.empty())
        return call.Return(D3DERR_INVALIDCALL);
    OnQueryDepthVisibility(samples);
    return call.Return(D3D_OK);
}

bool CHeadlessDevice::ReadDepthVisibility(std::vector<BYTE>* pVisible, bool bWait)
{
    OnFinishDepthVisibility(bWait);
    if (!m_bDepthAnswered)
        return false;
    *pVisible = m_depthVisible;
    return true;
}

// This version compares no depths: it reports each sample visible, and the answer is ready at
// once.
void CHeadlessDevice::OnQueryDepthVisibility(std::span<const SDepthSample> samples)
{
    AnswerDepthVisibility(samples.size());
}

void CHeadlessDevice::AnswerDepthVisibility(size_t count)
{
    m_depthVisible.assign(count, BYTE(1));
    m_bDepthAnswered = true;
}
} // namespace platform::d3d
