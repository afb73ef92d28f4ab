#pragma once
// The OpenGL device: the headless device keeps the states, checks every call and records it; this class turns the
// checked draws, clears and presents into OpenGL, with the fixed-function pipeline emulated by generated programs.
#include "platform/d3d/gl/GLContext.h"
#include "platform/d3d/gl/GLGammaPass.h"
#include "platform/d3d/gl/GLProgramKey.h"
#include "platform/d3d/headless/HeadlessDevice.h"

#include <memory>
#include <vector>

namespace platform::d3d::gl
{
class CGLDevice final : public CHeadlessDevice
{
public:
    CGLDevice(std::shared_ptr<CGLContext> context, IDirect3D8* pD3D, UINT adapter, D3DDEVTYPE type, HWND hFocusWindow,
              DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& pp, const D3DCAPS8& caps);

    void SetGammaRamp(DWORD Flags, const D3DGAMMARAMP* pRamp) override;

protected:
    void OnDraw(const SDrawRequest& request) override;
    void OnClear(const std::vector<RECT>& areas, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    void OnPresent(const RECT* pSourceRect, const RECT* pDestRect) override;
    void OnTextureCreated(CHeadlessTexture& texture) override;
    void OnReset() override;
    void OnQueryDepthVisibility(std::span<const SDepthSample> samples) override;
    void OnFinishDepthVisibility(bool bWait) override;
    bool KeepsDrawTags() const override { return true; }
    bool OnReadDrawTags(std::vector<BYTE>* pTags, UINT* puWidth, UINT* puHeight) override;

private:
    ~CGLDevice() override;

    // Binds the render target and depth surface; false when they make no framebuffer.
    bool BindTarget();
    bool BuildKey(DWORD fvf, SProgramKey& key) const;
    void UploadUniforms(const SProgramKey& key);
    // Sets the raster stages; true when the draw uses the stencil (its own test, or a draw tag).
    bool ApplyRasterState();
    // The draw with the current states; false when it could not be made.
    bool DrawWithStates(const SDrawRequest& request, DWORD fvf, UINT vertexSize);
    // Whether the draw about to be made writes its tag: tagging on, into the back buffer, with no blending (or the
    // tag pass of a blended draw) and some colour written.
    bool TagsDraw() const;
    // Whether a draw just made blends the way that replaces colours (plain alpha blending) and so takes a tag pass.
    bool TagsBlendedDraw() const;
    bool IsDrawingToBackBuffer() const;
    // A blended draw's tag goes where its alpha is above this.
    static constexpr DWORD c_dwTagAlpha = 0x7f;
    bool m_bTagPass = false;
    void BindTextures(const SProgramKey& key);
    // Binds the vertex data and sets the attribute pointers; false (logged) when the draw would read past the data.
    bool BindVertices(const SDrawRequest& request, DWORD fvf, UINT vertexSize);

    std::shared_ptr<CGLContext> m_context;

    // The depth read under way for a visibility question: the samples, the rectangle read (in pixels of a target of
    // width x height), the buffer it goes to and the fence behind it (none while no read is under way).
    struct SDepthRead
    {
        std::vector<SDepthSample> samples;
        long width = 0, height = 0;
        long left = 0, top = 0, columns = 0, rows = 0;
        GLuint buffer = 0;
        GLsync fence = nullptr;
        // The sample's pixel when it lies on the target.
        bool Inside(const SDepthSample& c_rkSample, long* plx, long* ply) const;
    };
    SDepthRead m_depthRead;
    // Only while the ramp changes what a full-screen frame shows; declared after the context, so it goes first.
    std::unique_ptr<CGLGammaPass> m_gammaPass;
};
} // namespace platform::d3d::gl
