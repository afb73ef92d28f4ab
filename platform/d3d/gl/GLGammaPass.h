#pragma once
// The gamma ramp of a full-screen device, applied where a display would apply it: between the back buffer and the
// screen. The back buffer keeps the colours drawn (a read of it shows them without the ramp); the frame presented is
// a copy drawn through the ramp.
#include "platform/d3d/D3D8Types.h"

#include <epoxy/gl.h>

namespace platform::d3d::gl
{
// Whether a ramp leaves every 8-bit value as it is, as a frame buffer of 8 bits a channel shows it.
bool IsIdentityRamp(const D3DGAMMARAMP& ramp);

class CGLGammaPass
{
public:
    CGLGammaPass() = default;
    ~CGLGammaPass();
    CGLGammaPass(const CGLGammaPass&) = delete;
    CGLGammaPass& operator=(const CGLGammaPass&) = delete;

    void SetRamp(const D3DGAMMARAMP& ramp);
    // Draws the frame of `source` (width x height) through the ramp; the framebuffer holding the result, or `source`
    // itself when the pass cannot be made (logged once). Leaves the bindings and raster states changed.
    GLuint Apply(GLuint source, UINT width, UINT height);

private:
    bool Prepare(UINT width, UINT height);
    void Release();

    D3DGAMMARAMP m_ramp{};
    bool m_bRampChanged = true;
    bool m_bBroken = false;
    GLuint m_program = 0;
    GLuint m_vertexArray = 0;
    GLuint m_rampTexture = 0;
    // The back buffer's copy, sampled by the pass, and the pass's result.
    GLuint m_frameTexture = 0;
    GLuint m_frameFramebuffer = 0;
    GLuint m_output = 0;
    GLuint m_outputFramebuffer = 0;
    UINT m_width = 0;
    UINT m_height = 0;
};
} // namespace platform::d3d::gl
