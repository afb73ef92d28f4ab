#pragma once
// What every device of the context shares: programs, samplers, framebuffers for pairs of surfaces, the vertex array,
// the streaming buffers of the UP draws and the uniform buffer.
#include "platform/d3d/gl/GLPrograms.h"

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace platform::d3d::gl
{
struct SSamplerKey
{
    // D3DTSS_ADDRESSU/V, MAG/MIN/MIPFILTER, MAXMIPLEVEL, MAXANISOTROPY, MIPMAPLODBIAS, BORDERCOLOR
    std::array<DWORD, 9> values;
    bool operator<(const SSamplerKey& other) const { return values < other.values; }
};

class CGLObjects
{
public:
    CGLObjects();
    ~CGLObjects();
    CGLObjects(const CGLObjects&) = delete;
    CGLObjects& operator=(const CGLObjects&) = delete;

    GLuint Sampler(const SSamplerKey& key, bool bAnisotropy, bool bMirrorOnce);
    // The framebuffer of a colour image and an optional depth image (ids of SGLImage); 0 when incomplete.
    GLuint Framebuffer(uint64_t colorId, GLuint colorName, GLuint colorLevel, bool bColorIsTexture, uint64_t depthId,
                       GLuint depthName);
    void ForgetImage(uint64_t id);

    CGLPrograms programs;
    GLuint vertexArray = 0;
    GLuint streamVertices = 0;
    GLuint streamIndices = 0;
    GLuint uniforms = 0;
    // The uniform values last uploaded, to skip uploads of the same values.
    std::vector<BYTE> lastUniforms;
    // The raster states last set; emptied when something else touched them (clears, presents).
    std::vector<BYTE> lastRaster;
    uint32_t enabledAttributes = 0;
    // What the vertex array's attribute pointers were last set for: a draw from the same buffer in the same format sets
    // none again. Forgotten with the buffer, whose name a new one may take.
    struct SVertexLayout
    {
        GLuint buffer;
        DWORD fvf;
        UINT stride;
        bool operator==(const SVertexLayout&) const = default;
    };
    std::optional<SVertexLayout> vertexLayout;
    void ForgetBuffer(GLuint name)
    {
        if (vertexLayout && vertexLayout->buffer == name)
            vertexLayout.reset();
    }
    // Bindings last made by the devices; Forget() when something else may have changed them. Redundant calls are
    // not free: a software rasteriser derives its state again after each.
    GLuint boundFramebuffer = ~0u;
    GLuint usedProgram = ~0u;
    std::array<float, 6> viewport{-1, -1, -1, -1, -1, -1};
    void Forget()
    {
        lastRaster.clear();
        lastUniforms.clear();
        enabledAttributes = 0;
        vertexLayout.reset();
        boundFramebuffer = usedProgram = ~0u;
        viewport.fill(-1);
    }

private:
    std::map<SSamplerKey, GLuint> m_samplers;
    std::map<std::pair<uint64_t, uint64_t>, GLuint> m_framebuffers;
};
} // namespace platform::d3d::gl
