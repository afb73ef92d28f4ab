// 2,000 glyphs of one glyph page through a text instance on the OpenGL device off screen, against one bare OpenGL
// draw of the same 2,000 textured quads: --benchmark_filter='BM_TextGlyphsGL|BM_BareGlyphQuadsGL'.
#include "foundation/codepage/CodePage.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/state/StateManager.h"
#include "graphics/text/GraphicTextInstance.h"
#include "platform/d3d/ComPtr.h"
#include "platform/d3d/D3DBackend.h"
#include "platform/d3d/gl/GLYardstick.h"
#include "platform/d3d/headless/HeadlessMachine.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
using platform::d3d::gl::CBareGL;

// Both benchmarks take their origin and wrap width from these constants, so changing one moves the
// text and its yardstick together.
constexpr float c_fLeft = 4.0f;
constexpr float c_fTop = 4.0f;
constexpr float c_fLimitWidth = 790.0f;

// Printable characters that all fit on the first glyph page, repeated to the count.
std::string Glyphs(int64_t iCount)
{
    std::string text;
    // Codes run from '!' (33) to 'z' (122), with no space among them. As 7 and 90 share no factor,
    // all 90 characters appear before the sequence repeats.
    for (int64_t i = 0; i < iCount; ++i)
        text += char('!' + (i * 7) % 90);
    return text;
}

// Holds the off-screen graphics device for the length of one benchmark. The backend is switched to
// off screen only around Create, then to headless; the destructor destroys the device before
// resetting the headless machine.
struct SGLDevice
{
    SGLDevice()
    {
        platform::d3d::HeadlessMachine().Reset();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Offscreen);
        device.Create(nullptr, 800, 600, true);
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Headless);
        SetDefaultCodePage(1252);
    }
    ~SGLDevice()
    {
        device.Destroy();
        platform::d3d::HeadlessMachine().Reset();
    }
    // The destructor tears down shared state, so a copy would do that twice.
    SGLDevice(const SGLDevice&) = delete;
    SGLDevice& operator=(const SGLDevice&) = delete;
    // Create's outcome is judged by what it leaves behind: both the Direct3D device and the state
    // manager must exist, since the benchmark uses both.
    bool IsReady() const { return CGraphicBase::GetD3DDevice() && CStateManager::InstancePtr(); }
    CGraphicDevice device;
};

// The interface's states: screen pixels, no depth, blending on.
void InterfaceStates()
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    STATEMANAGER.SetTransform(D3DTS_VIEW, &identity);
    STATEMANAGER.SetTransform(D3DTS_WORLD, &identity);
    CGraphicBase::SetOrtho2D(800.0f, 600.0f, 400.0f);
    STATEMANAGER.SetRenderState(D3DRS_ZENABLE, FALSE);
    STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    STATEMANAGER.SetRenderState(D3DRS_LIGHTING, FALSE);
    STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Point filtering without mip levels keeps neighbouring texels on the glyph page from blending
    // into each other.
    STATEMANAGER.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
}

// Pixels of the back buffer that are not black.
int LitPixels(IDirect3DDevice8* pDevice)
{
    ComPtr<IDirect3DSurface8> surface;
    D3DLOCKED_RECT locked{};
    // A failure counts as zero lit pixels, which the caller then treats as glyphs not drawn.
    if (FAILED(pDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, surface.GetAddressOf())) ||
        FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return 0;
    int iLit = 0;
    for (int y = 0; y < 600; ++y)
    {
        // Rows are stepped by the pitch in bytes, which may exceed 800 * 4. The loops assume an
        // 800x600 buffer of 32-bit pixels, the size SGLDevice creates.
        const auto* pRow = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < 800; ++x)
            iLit += (pRow[x] & 0xffffff) != 0;
    }
    surface->UnlockRect();
    return iLit;
}

void BM_TextGlyphsGL(benchmark::State& state)
{
    // Declared first so that it is destroyed last, after the font and the text instance.
    SGLDevice device;
    if (!device.IsReady())
        return state.SkipWithError("no OpenGL device");
    CGraphicText font("dejavu sans:12.fnt");
    CGraphicTextInstance instance;
    instance.SetTextPointer(&font);
    instance.SetMultiLine(true);
    instance.SetLimitWidth(c_fLimitWidth);
    instance.SetPosition(c_fLeft, c_fTop);
    instance.SetValueString(Glyphs(state.range(0)));
    instance.Update();
    // The yardstick draws one quad per glyph from a single page, so a dropped glyph or a second
    // page would make the comparison unequal.
    if (instance.GetGlyphs().size() != size_t(state.range(0)) || font.GetFontTexturePointer()->GetPageCount() != 1)
        return state.SkipWithError("the glyphs are not all laid out on one page");
    IDirect3DDevice8* pDevice = CGraphicBase::GetD3DDevice();
    InterfaceStates();
    auto frame = [&]
    {
        STATEMANAGER.BeginScene();
        instance.Render();
        STATEMANAGER.EndScene();
        platform::d3d::gl::FinishRendering();
    };
    // This untimed frame does the first-use work and is also the picture LitPixels checks. Frames
    // are not presented, so it is still in the back buffer.
    frame();
    // Every glyph drawn: the frame lights at least their outlines' worth of pixels.
    const int iLit = LitPixels(pDevice);
    state.counters["lit"] = double(iLit);
    // Ten lit pixels per glyph are required, 20,000 for 2,000 glyphs, so a run that draws next to
    // nothing is not reported as fast.
    if (iLit < state.range(0) * 10)
        return state.SkipWithError("the glyphs were not drawn");
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TextGlyphsGL)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The yardstick: the quads a text instance lays out for the same glyphs (cells of 7 by 14 pixels, wrapped at the same
// width), drawn at once from a page of the same size.
void BM_BareGlyphQuadsGL(benchmark::State& state)
{
    auto bare = CBareGL::Create(800, 600);
    if (!bare)
        return state.SkipWithError("no OpenGL context");
    constexpr UINT c_uPage = 512;
    std::vector<DWORD> pixels(size_t(c_uPage) * c_uPage);
    // Bit 8 of the product picks opaque or fully transparent white, giving a page with a mix of
    // both, as glyph coverage has.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (i * 2654435761u) & 0x100 ? 0xffffffffu : 0x00ffffffu;
    const UINT texture = bare->AddTexture(c_uPage, c_uPage, pixels.data());
    std::vector<CBareGL::SQuad> quads;
    float x = c_fLeft, y = c_fTop + 1.0f;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        constexpr float c_fWidth = 7.0f, c_fHeight = 14.0f;
        // Wraps before a cell would pass the limit: 112 cells take 784 pixels and a 113th would
        // need 791, so 2,000 glyphs fill 18 lines.
        if (c_fWidth + x - c_fLeft > c_fLimitWidth)
        {
            x = c_fLeft;
            y += c_fHeight;
        }
        // The page is split into 64 by 32 cells of 8 by 16 texels. Glyph 65 takes column 1 of row
        // 1, so u is 8/512 and v is 16/512.
        const float u = float(i % 64) * 8.0f / c_uPage, v = float(i / 64 % 32) * 16.0f / c_uPage;
        // The last four values are the texture corners; they span 7 by 14 texels, the size of the
        // quad, so texels are not scaled.
        quads.push_back({x - 0.5f, y - 0.5f, x + c_fWidth - 0.5f, y + c_fHeight - 0.5f, texture, 0xffffffff, true, u, v,
                         u + c_fWidth / c_uPage, v + c_fHeight / c_uPage});
        x += c_fWidth;
    }
    // Drawn once before timing, as in the text benchmark. The whole batch shares one texture.
    bare->DrawQuadBatch(quads, texture);
    platform::d3d::gl::FinishRendering();
    for (auto _ : state)
    {
        bare->DrawQuadBatch(quads, texture);
        platform::d3d::gl::FinishRendering();
    }
    // Items are glyphs here as well, so the two rates compare directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_BareGlyphQuadsGL)->Arg(2000)->Unit(benchmark::kMicrosecond);
} // namespace
