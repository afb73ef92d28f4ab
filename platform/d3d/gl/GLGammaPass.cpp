/*
 * Redraws a finished frame through a 256-entry colour lookup and hands back the framebuffer that
 * holds the result. SetRamp only stores the ramp; Apply has Prepare bring the program, ramp
 * texture and size-dependent images up to date, copies the source into a texture, then draws one
 * triangle that looks up each pixel. The GL objects are made on first use, so a context must be
 * current for Apply and for the destructor. If preparation fails once, Apply returns its source
 * from then on.
 */
#include "platform/d3d/gl/GLGammaPass.h"

#include "platform/d3d/gl/GLContext.h"
#include "platform/d3d/gl/GLLog.h"
#include "platform/d3d/gl/GLPrograms.h"

#include <array>

namespace platform::d3d::gl
{
namespace
{
// One triangle over the whole target; each pixel looks its channels up in the ramp (a 256 x 1 texture).
constexpr const char* c_szVertex = R"(#version 330 core
void main()
{
    vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// Scaling by 255 and adding 0.5 before truncation recovers the stored byte despite float error, so
// a channel of 128/255 reads texel 128. Alpha bypasses the ramp.
constexpr const char* c_szFragment = R"(#version 330 core
uniform sampler2D u_frame;
uniform sampler2D u_ramp;
out vec4 o_color;
void main()
{
    vec4 c = texelFetch(u_frame, ivec2(gl_FragCoord.xy), 0);
    ivec3 i = ivec3(c.rgb * 255.0 + 0.5);
    o_color = vec4(texelFetch(u_ramp, ivec2(i.r, 0), 0).r, texelFetch(u_ramp, ivec2(i.g, 0), 0).g,
                   texelFetch(u_ramp, ivec2(i.b, 0), 0).b, c.a);
}
)";

// The 8-bit value a ramp entry gives in a frame buffer of 8 bits a channel.
int EightBit(WORD entry)
{
    // Rounds to nearest instead of taking the high byte. Entry 0x8080 (32896) gives 8421247 /
    // 65535 = 128, while 0xff00 gives 254, so a ramp of i * 256 is not an identity ramp but i *
    // 257 is.
    return (int(entry) * 255 + 32767) / 65535;
}

GLuint NewTexture(GLint internal, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pData)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, type, pData);
    // Only level 0 has storage, so sampling is limited to it and the filters use no mipmaps. The
    // texture stays bound to the active unit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}
} // namespace

bool IsIdentityRamp(const D3DGAMMARAMP& ramp)
{
    for (int i = 0; i < 256; ++i)
        if (EightBit(ramp.red[i]) != i || EightBit(ramp.green[i]) != i || EightBit(ramp.blue[i]) != i)
            return false;
    return true;
}

// Once the driver has ended no GL call may be made, so the names are simply dropped.
CGLGammaPass::~CGLGammaPass()
{
    if (HasDriverEnded())
        return;
    Release();
    if (m_program)
        glDeleteProgram(m_program);
    if (m_vertexArray)
        glDeleteVertexArrays(1, &m_vertexArray);
    if (m_rampTexture)
        glDeleteTextures(1, &m_rampTexture);
}

void CGLGammaPass::SetRamp(const D3DGAMMARAMP& ramp)
{
    m_ramp = ramp;
    // The upload waits for the next Prepare, so setting a ramp needs no current context.
    m_bRampChanged = true;
}

// Frees only what depends on the frame size; the program, vertex array and ramp texture survive a
// resize. Zeroing the size makes the next Prepare build the images again.
void CGLGammaPass::Release()
{
    if (m_frameFramebuffer)
        glDeleteFramebuffers(1, &m_frameFramebuffer);
    if (m_outputFramebuffer)
        glDeleteFramebuffers(1, &m_outputFramebuffer);
    if (m_frameTexture)
        glDeleteTextures(1, &m_frameTexture);
    if (m_output)
        glDeleteRenderbuffers(1, &m_output);
    m_frameFramebuffer = m_outputFramebuffer = m_frameTexture = m_output = 0;
    m_width = m_height = 0;
}

// Brings everything Apply needs up to date in three steps: the program once, the ramp texture when
// the ramp changed, the images when the size changed. False means the pass cannot run.
bool CGLGammaPass::Prepare(UINT width, UINT height)
{
    if (!m_program)
    {
        m_program = LinkProgram(c_szVertex, c_szFragment);
        if (!m_program)
            return false;
        glUseProgram(m_program);
        glUniform1i(glGetUniformLocation(m_program, "u_frame"), 0);
        glUniform1i(glGetUniformLocation(m_program, "u_ramp"), 1);
        // The triangle needs no vertex data, but a core context draws only with a vertex array bound.
        glGenVertexArrays(1, &m_vertexArray);
    }
    if (m_bRampChanged)
    {
        std::array<WORD, 256 * 4> texels{};
        for (size_t i = 0; i < 256; ++i)
        {
            texels[i * 4] = m_ramp.red[i];
            texels[i * 4 + 1] = m_ramp.green[i];
            texels[i * 4 + 2] = m_ramp.blue[i];
            texels[i * 4 + 3] = 0xffff;
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (!m_rampTexture)
        {
            m_rampTexture = NewTexture(GL_RGBA16, 256, 1, GL_RGBA, GL_UNSIGNED_SHORT, texels.data());
        }
        else
        {
            glBindTexture(GL_TEXTURE_2D, m_rampTexture);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_SHORT, texels.data());
        }
        m_bRampChanged = false;
    }
    // The size is stored only after both framebuffers proved complete, so a match means they are
    // usable.
    if (m_width == width && m_height == height)
        return true;
    Release();
    m_frameTexture = NewTexture(GL_RGBA8, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &m_frameFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_frameTexture, 0);
    // Checked now because the status call looks at the bound framebuffer, and the output one is
    // bound next.
    const bool bFrame = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glGenRenderbuffers(1, &m_output);
    glBindRenderbuffer(GL_RENDERBUFFER, m_output);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(width), GLsizei(height));
    glGenFramebuffers(1, &m_outputFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_outputFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_output);
    if (!bFrame || glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        Release();
        return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

GLuint CGLGammaPass::Apply(GLuint source, UINT width, UINT height)
{
    if (m_bBroken || !source || width == 0 || height == 0)
        return source;
    if (!Prepare(width, height))
    {
        m_bBroken = true;
        LogOnce("no gamma ramp pass (frames are shown without the ramp)");
        return source;
    }
    const GLint w = GLint(width), h = GLint(height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_frameFramebuffer);
    // A scissor left on by a draw would clip both the copy and the triangle, and a leftover colour
    // mask would drop channels from the triangle.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The shader can sample only a texture, hence the copy. Both rectangles have the same size, so
    // no pixel is filtered.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);

    glBindFramebuffer(GL_FRAMEBUFFER, m_outputFramebuffer);
    glViewport(0, 0, w, h);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glUseProgram(m_program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_frameTexture);
    // A bound sampler object overrides the texture's own parameters; unbinding it restores the
    // nearest filters set in NewTexture.
    glBindSampler(0, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_rampTexture);
    glBindSampler(1, 0);
    glBindVertexArray(m_vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glActiveTexture(GL_TEXTURE0);
    return m_outputFramebuffer;
}
} // namespace platform::d3d::gl
