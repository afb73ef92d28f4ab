// The depth test of points against the scene drawn so far (the lens flare's sun): one read of the depth surface over
// the samples' rectangle, then a less-or-equal test per sample.
#include "platform/d3d/gl/GLDevice.h"
#include "platform/d3d/gl/GLObjects.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::d3d::gl
{
void CGLDevice::OnQueryDepthVisibility(std::span<const SDepthSample> samples, std::span<BYTE> visible)
{
    if (!m_depthStencil || !BindTarget())
        return;
    const D3DSURFACE_DESC& c_rkTarget = m_renderTarget->Desc();
    const D3DSURFACE_DESC& c_rkDepth = m_depthStencil->Desc();
    const long lWidth = long(std::min(c_rkTarget.Width, c_rkDepth.Width));
    const long lHeight = long(std::min(c_rkTarget.Height, c_rkDepth.Height));
    // A sample outside the target cannot be hidden by anything drawn: it stays visible.
    auto Inside = [&](const SDepthSample& c_rkSample, long* plx, long* ply)
    {
        if (!std::isfinite(c_rkSample.x) || !std::isfinite(c_rkSample.y))
            return false;
        const double x = std::floor(c_rkSample.x), y = std::floor(c_rkSample.y);
        if (x < 0.0 || y < 0.0 || x >= double(lWidth) || y >= double(lHeight))
            return false;
        *plx = long(x);
        *ply = long(y);
        return true;
    };
    long lLeft = lWidth, lTop = lHeight, lRight = -1, lBottom = -1;
    for (const SDepthSample& c_rkSample : samples)
    {
        long lx = 0, ly = 0;
        if (!Inside(c_rkSample, &lx, &ly))
            continue;
        lLeft = std::min(lLeft, lx);
        lTop = std::min(lTop, ly);
        lRight = std::max(lRight, lx);
        lBottom = std::max(lBottom, ly);
    }
    if (lRight < lLeft || lBottom < lTop)
        return;

    // Rows are stored top first, so a pixel's row is its y.
    const long lColumns = lRight - lLeft + 1, lRows = lBottom - lTop + 1;
    std::vector<float> depth(size_t(lColumns * lRows), 1.0f);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_context->Objects().boundFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(GLint(lLeft), GLint(lTop), GLsizei(lColumns), GLsizei(lRows), GL_DEPTH_COMPONENT, GL_FLOAT,
                 depth.data());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        long lx = 0, ly = 0;
        if (!Inside(samples[i], &lx, &ly))
            continue;
        const float z = std::isfinite(samples[i].z) ? std::clamp(samples[i].z, 0.0f, 1.0f) : 1.0f;
        visible[i] = z <= depth[size_t((ly - lTop) * lColumns + (lx - lLeft))] ? 1 : 0;
    }
}
} // namespace platform::d3d::gl
