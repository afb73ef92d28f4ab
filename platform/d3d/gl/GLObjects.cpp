/*
 * Creates and caches the GL objects that devices on one context share. Samplers are keyed by
 * Direct3D stage values and framebuffers by a pair of image ids, so repeated requests cost a map
 * lookup. Samplers stay until destruction, while a framebuffer goes when either of its images is
 * forgotten. Work that disturbs the framebuffer binding marks the remembered one unknown, so that
 * users bind again.
 */
#include "platform/d3d/gl/GLObjects.h"

#include "platform/d3d/D3D8Types.h"
#include "platform/d3d/gl/GLContext.h"
#include "platform/d3d/gl/GLLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::d3d::gl
{
namespace
{
GLint Address(DWORD mode, bool bMirrorOnce)
{
    switch (mode)
    {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
        // Without the mirror-once mode, plain mirroring is the nearest match: the two agree
        // between -1 and 1 and differ beyond.
        return bMirrorOnce ? GL_MIRROR_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT;
    case D3DTADDRESS_WRAP:
        return GL_REPEAT;
    default:
        LogOnce("texture address mode " + std::to_string(mode));
        return GL_REPEAT;
    }
}
} // namespace

CGLObjects::CGLObjects()
{
    glGenVertexArrays(1, &vertexArray);
    // The vertex array is left bound, and the uniform buffer stays at binding point 0.
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &streamVertices);
    glGenBuffers(1, &streamIndices);
    glGenBuffers(1, &uniforms);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, uniforms);
    // Flat shading takes the first vertex's colours, as Direct3D does.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
}

CGLObjects::~CGLObjects()
{
    if (HasDriverEnded())
        return;
    for (auto& [key, sampler] : m_samplers)
        glDeleteSamplers(1, &sampler);
    for (auto& [key, framebuffer] : m_framebuffers)
        glDeleteFramebuffers(1, &framebuffer);
    glDeleteBuffers(1, &streamVertices);
    glDeleteBuffers(1, &streamIndices);
    glDeleteBuffers(1, &uniforms);
    glDeleteVertexArrays(1, &vertexArray);
}

// Returns the cached sampler or builds one from the nine values. The two flags are not part of the
// key, so they must stay the same for a context: a hit ignores them.
GLuint CGLObjects::Sampler(const SSamplerKey& key, bool bAnisotropy, bool bMirrorOnce)
{
    auto it = m_samplers.find(key);
    if (it != m_samplers.end())
        return it->second;
    const auto& v = key.values;
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, Address(v[0], bMirrorOnce));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, Address(v[1], bMirrorOnce));
    const DWORD mag = v[2], min = v[3], mip = v[4];
    // Anisotropic ranks above linear in the enumeration, so it counts as linear here and below.
    const bool bLinearMag = mag >= D3DTEXF_LINEAR, bLinearMin = min >= D3DTEXF_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, bLinearMag ? GL_LINEAR : GL_NEAREST);
    // With no mip filter this plain filter stands and only the base level is read. Linear min with
    // point mip gives GL_LINEAR_MIPMAP_NEAREST.
    GLint minFilter = bLinearMin ? GL_LINEAR : GL_NEAREST;
    if (mip == D3DTEXF_POINT)
        minFilter = bLinearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (mip >= D3DTEXF_LINEAR)
        minFilter = bLinearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    // The Direct3D value names the most detailed level allowed, which is a lower LOD bound: 2
    // keeps levels 0 and 1 out.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(std::min<DWORD>(v[5], 16)));
    if (bAnisotropy && (mag == D3DTEXF_ANISOTROPIC || min == D3DTEXF_ANISOTROPIC))
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(std::clamp<DWORD>(v[6], 1, 16)));
    float bias;
    // The DWORD carries the bits of a float, so 0xbf800000 means -1.0. Converting the number
    // instead would give a huge bias; NaN and infinity become 0.
    std::memcpy(&bias, &v[7], sizeof(bias));
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, std::isfinite(bias) ? std::clamp(bias, -16.0f, 16.0f) : 0.0f);
    // The colour is packed as ARGB and GL wants RGBA: 0x80ff0000 becomes red 1, green 0, blue 0,
    // alpha about 0.5.
    const DWORD border = v[8];
    const float color[4] = {float((border >> 16) & 0xff) / 255.0f, float((border >> 8) & 0xff) / 255.0f,
                            float(border & 0xff) / 255.0f, float(border >> 24) / 255.0f};
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, color);
    m_samplers.emplace(key, sampler);
    return sampler;
}

// The ids alone form the key, so an id must always stand for the same GL name and level until
// ForgetImage drops it.
GLuint CGLObjects::Framebuffer(uint64_t colorId, GLuint colorName, GLuint colorLevel, bool bColorIsTexture,
                               uint64_t depthId, GLuint depthName)
{
    const auto key = std::pair(colorId, depthId);
    auto it = m_framebuffers.find(key);
    if (it != m_framebuffers.end())
        return it->second;
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The new framebuffer is now bound behind the devices' backs, so the remembered binding no
    // longer holds.
    boundFramebuffer = ~0u;
    if (bColorIsTexture)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorName, GLint(colorLevel));
    else
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorName);
    if (depthName)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthName);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        LogOnce("a render target and depth surface that do not make a framebuffer");
        glDeleteFramebuffers(1, &framebuffer);
        framebuffer = 0;
    }
    // A failed pair is stored as 0 too, so it is not built and checked again on every draw.
    m_framebuffers.emplace(key, framebuffer);
    return framebuffer;
}

// Drops each framebuffer that uses the image, as colour or as depth. Stored zeros go as well,
// which lets a failed pair be tried again.
void CGLObjects::ForgetImage(uint64_t id)
{
    for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();)
    {
        if (it->first.first == id || it->first.second == id)
        {
            if (it->second)
                glDeleteFramebuffers(1, &it->second);
            // A deleted framebuffer's name comes back for the next one; the binding is unknown now.
            boundFramebuffer = ~0u;
            it = m_framebuffers.erase(it);
        }
        else
        {
            ++it;
        }
    }
}
} // namespace platform::d3d::gl
