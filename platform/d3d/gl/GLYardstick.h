#pragma once
// Bare OpenGL on the backend's context: one fixed program drawing textured quads into a framebuffer of its own. The
// yardstick the backend's benchmarks are measured against; its interface has no OpenGL types.
#include "platform/Types.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace platform::d3d::gl
{
class CBareGL
{
public:
    struct SQuad
    {
        float x0, y0, x1, y1;
        // An index of AddTexture, or NO_TEXTURE.
        UINT texture;
        DWORD color;
        bool bBlend;
        // The texture's part the quad shows.
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    };
    static constexpr UINT NO_TEXTURE = ~0u;

    // Null when no off-screen context can be made.
    static std::unique_ptr<CBareGL> Create(UINT width, UINT height);
    virtual ~CBareGL() = default;

    // A8R8G8B8 pixels, rows top first.
    virtual UINT AddTexture(UINT width, UINT height, const DWORD* pArgb) = 0;
    // Each quad one draw: its vertices streamed, its texture bound, blending set.
    virtual void DrawQuads(const std::vector<SQuad>& quads) = 0;
    // All quads in one draw with one texture and blending: their vertices streamed at once, two indexed triangles
    // each.
    virtual void DrawQuadBatch(const std::vector<SQuad>& quads, UINT texture) = 0;
    // Clears colour and depth and hands the frame to the driver: a frame with nothing drawn.
    virtual void ClearAndPresent() = 0;
    // Creates a texture, uploads its one level (A8R8G8B8, or DXT1 blocks), samples it in one small draw, deletes it.
    virtual void UploadTexture(UINT width, UINT height, bool bDxt1, const void* pBits, size_t bytes) = 0;
};

// Waits until the context has drawn everything it was given.
void FinishRendering();
} // namespace platform::d3d::gl
