// The depth test of points against the scene drawn so far (the lens flare's sun): the depth surface over the samples'
// rectangle is copied into a buffer of the driver's, with a fence behind it, and read once the fence has passed. A
// read into the program's memory would wait for the whole scene to be drawn, every frame the sun shows.
#include "platform/d3d/gl/GLContext.h"
#include "platform/d3d/gl/GLDevice.h"
#include "platform/d3d/gl/GLObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::d3d::gl
{
namespace
{
// How long a waiting read (tests) gives the driver, in nanoseconds.
constexpr GLuint64 c_waitNanoseconds = 10'000'000'000ull;
} // namespace

CGLDevice::~CGLDevice()
{
    if (HasDriverEnded())
        return;
    if (m_depthRead.fence)
        glDeleteSync(m_depthRead.fence);
    if (m_depthRead.buffer)
        glDeleteBuffers(1, &m_depthRead.buffer);
}

void CGLDevice::OnQueryDepthVisibility(std::span<const SDepthSample> samples)
{
    OnFinishDepthVisibility(false);
    if (m_depthRead.fence)
        return;
    if (!m_depthStencil || !BindTarget())
    {
        AnswerDepthVisibility(samples.size());
        return;
    }
    const D3DSURFACE_DESC& c_rkTarget = m_renderTarget->Desc();
    const D3DSURFACE_DESC& c_rkDepth = m_depthStencil->Desc();
    SDepthRead& r = m_depthRead;
    r.width = long(std::min(c_rkTarget.Width, c_rkDepth.Width));
    r.height = long(std::min(c_rkTarget.Height, c_rkDepth.Height));
    r.samples.assign(samples.begin(), samples.end());
    long lRight = -1, lBottom = -1;
    r.left = r.width;
    r.top = r.height;
    for (const SDepthSample& c_rkSample : samples)
    {
        long lx = 0, ly = 0;
        if (!r.Inside(c_rkSample, &lx, &ly))
            continue;
        r.left = std::min(r.left, lx);
        r.top = std::min(r.top, ly);
        lRight = std::max(lRight, lx);
        lBottom = std::max(lBottom, ly);
    }
    // Nothing drawn can hide what lies off the target: no read needed.
    if (lRight < r.left || lBottom < r.top)
    {
        AnswerDepthVisibility(samples.size());
        return;
    }

    // Rows are stored top first, so a pixel's row is its y.
    r.columns = lRight - r.left + 1;
    r.rows = lBottom - r.top + 1;
    if (!r.buffer)
        glGenBuffers(1, &r.buffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, r.buffer);
    glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(r.columns * r.rows * long(sizeof(float))), nullptr, GL_STREAM_READ);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_context->Objects().boundFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(GLint(r.left), GLint(r.top), GLsizei(r.columns), GLsizei(r.rows), GL_DEPTH_COMPONENT, GL_FLOAT,
                 nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    r.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!r.fence)
        AnswerDepthVisibility(samples.size());
}

void CGLDevice::OnFinishDepthVisibility(bool bWait)
{
    SDepthRead& r = m_depthRead;
    if (!r.fence)
        return;
    const GLenum status = glClientWaitSync(r.fence, GL_SYNC_FLUSH_COMMANDS_BIT, bWait ? c_waitNanoseconds : 0);
    if (status == GL_TIMEOUT_EXPIRED)
        return;
    glDeleteSync(r.fence);
    r.fence = nullptr;
    AnswerDepthVisibility(r.samples.size());
    if (status == GL_WAIT_FAILED)
        return;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, r.buffer);
    const auto* pDepth = static_cast<const float*>(glMapBufferRange(
        GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(r.columns * r.rows * long(sizeof(float))), GL_MAP_READ_BIT));
    if (pDepth)
    {
        for (size_t i = 0; i < r.samples.size(); ++i)
        {
            long lx = 0, ly = 0;
            if (!r.Inside(r.samples[i], &lx, &ly) || lx < r.left || ly < r.top || lx >= r.left + r.columns ||
                ly >= r.top + r.rows)
                continue;
            const float z = std::isfinite(r.samples[i].z) ? std::clamp(r.samples[i].z, 0.0f, 1.0f) : 1.0f;
            m_depthVisible[i] = z <= pDepth[(ly - r.top) * r.columns + (lx - r.left)] ? 1 : 0;
        }
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

bool CGLDevice::SDepthRead::Inside(const SDepthSample& c_rkSample, long* plx, long* ply) const
{
    if (!std::isfinite(c_rkSample.x) || !std::isfinite(c_rkSample.y))
        return false;
    const double x = std::floor(c_rkSample.x), y = std::floor(c_rkSample.y);
    if (x < 0.0 || y < 0.0 || x >= double(width) || y >= double(height))
        return false;
    *plx = long(x);
    *ply = long(y);
    return true;
}
} // namespace platform::d3d::gl
