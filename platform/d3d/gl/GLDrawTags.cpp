// Draw tags on the OpenGL device (platform/d3d/D3DDrawTags.h): each tagged draw replaces the stencil where its
// fragments pass the depth test (fragments the alpha test discards write nothing), and the tags are read back as the
// stencil of the back buffer's framebuffer.
#include "platform/d3d/gl/GLDevice.h"
#include "platform/d3d/gl/GLObjects.h"
#include "platform/d3d/gl/GLResources.h"

#include <algorithm>

namespace platform::d3d::gl
{
bool CGLDevice::IsDrawingToBackBuffer() const
{
    return !m_backBuffers.empty() && m_renderTarget.Get() == m_backBuffers.front().Get();
}

bool CGLDevice::TagsDraw() const
{
    const auto& rs = m_renderStates;
    if (!m_bDrawTags || !m_depthStencil || !IsDrawingToBackBuffer())
        return false;
    if (m_bTagPass)
        return true;
    return !rs[D3DRS_ALPHABLENDENABLE] &&
           (rs[D3DRS_COLORWRITEENABLE] &
            (D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE));
}

bool CGLDevice::TagsBlendedDraw() const
{
    const auto& rs = m_renderStates;
    if (!m_bDrawTags || !m_depthStencil || !IsDrawingToBackBuffer() || !rs[D3DRS_ALPHABLENDENABLE] ||
        !(rs[D3DRS_COLORWRITEENABLE] &
          (D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE)))
        return false;
    // Plain alpha blending replaces what is there as far as the draw is opaque; adding light or multiplying by a
    // colour (a glow, a shadow laid over the ground) leaves the pixel to the draw below.
    const DWORD source = rs[D3DRS_SRCBLEND], destination = rs[D3DRS_DESTBLEND];
    if (source == D3DBLEND_BOTHSRCALPHA)
        return true;
    return (source == D3DBLEND_ONE || source == D3DBLEND_SRCALPHA) &&
           (destination == D3DBLEND_ZERO || destination == D3DBLEND_INVSRCALPHA);
}

bool CGLDevice::OnReadDrawTags(std::vector<BYTE>* pTags, UINT* puWidth, UINT* puHeight)
{
    if (!m_depthStencil || m_backBuffers.empty())
        return false;
    CHeadlessSurface& back = *m_backBuffers.front().Get();
    const GLuint framebuffer = ImageOf(m_context, back)->Framebuffer(ImageOf(m_context, *m_depthStencil.Get()));
    if (!framebuffer)
        return false;
    const UINT uWidth = std::min(back.Desc().Width, m_depthStencil->Desc().Width);
    const UINT uHeight = std::min(back.Desc().Height, m_depthStencil->Desc().Height);
    std::vector<BYTE> tags(size_t(uWidth) * uHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows are stored top first, so the framebuffer's first row is the picture's top.
    glReadPixels(0, 0, GLsizei(uWidth), GLsizei(uHeight), GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, tags.data());
    // The read binding goes back to what the draws use (an unknown one is bound again before the next draw).
    const GLuint bound = m_context->Objects().boundFramebuffer;
    if (bound != ~0u)
        glBindFramebuffer(GL_READ_FRAMEBUFFER, bound);
    *pTags = std::move(tags);
    *puWidth = uWidth;
    *puHeight = uHeight;
    return true;
}
} // namespace platform::d3d::gl
