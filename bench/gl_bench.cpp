// The OpenGL device off screen (llvmpipe where there is no graphics card) against bare OpenGL on the same context:
// a login-screen frame of textured quads, 1,000 draws over 50 textures with 10 state sets against one, and texture
// creation with upload.
#include "platform/d3d/ComPtr.h"
#include "platform/d3d/D3DBackend.h"
#include "platform/d3d/gl/GLYardstick.h"
#include "platform/d3d/headless/HeadlessMachine.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
using platform::d3d::gl::CBareGL;

// The field order has to match c_fvf: four position floats, a packed colour, then one texture
// coordinate pair, 28 bytes in all. Quad passes this size as the stride, so a new field needs a
// matching flag in c_fvf.
struct STLVertex
{
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
// XYZRHW marks positions as already in screen space, so the device applies no world, view or
// projection transform to them.
constexpr DWORD c_fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Rows lie one after another without padding, so row y starts at pixels[y * width]. The bare side
// takes the block whole; CDevice::Texture copies it row by row.
struct STexture
{
    UINT width, height;
    std::vector<DWORD> pixels;
};

STexture Picture(UINT width, UINT height, DWORD seed)
{
    STexture t{width, height, std::vector<DWORD>(size_t(width) * height)};
    // The product wraps in 32 bits and scatters the colours from texel to texel. Alpha stays at
    // 0x80, so blending has an effect; texel 0 with seed 1 becomes 0x80000001.
    for (UINT i = 0; i < t.pixels.size(); ++i)
        t.pixels[i] = 0x80000000u | ((i * 2654435761u + seed) & 0xffffff);
    return t;
}

// The login screen as quads: background, the panel's translucent bar, two fields, two buttons, 24 glyphs from a
// font page (texture indices: 0 background, 1 field, 2 button, 3 font).
std::vector<CBareGL::SQuad> LoginQuads()
{
    // Fields are left, top, right, bottom, texture index, colour and blend flag. Depth testing is
    // off in the device's frame, so list order is paint order: the background must come first and
    // the glyphs last.
    std::vector<CBareGL::SQuad> quads = {
        {0, 0, 800, 600, 0, 0xffffffff, false},    {250, 200, 550, 410, CBareGL::NO_TEXTURE, 0xaa000000, true},
        {300, 265, 500, 289, 1, 0xffffffff, true}, {300, 310, 500, 334, 1, 0xffffffff, true},
        {275, 360, 395, 388, 2, 0xffffffff, true}, {405, 360, 525, 388, 2, 0xffffffff, true}};
    for (int i = 0; i < 24; ++i)
    {
        // Twelve glyphs to a row, 10 pixels apart, with rows 40 apart: glyph 13 lands at x 280, y
        // 255.
        const float x = 270.0f + float(i % 12) * 10.0f, y = 215.0f + float(i / 12) * 40.0f;
        quads.push_back({x, y, x + 9, y + 14, 3, 0xffffd980, true});
    }
    return quads;
}

std::vector<STexture> LoginTextures()
{
    // The position in this list is the texture index used by LoginQuads, so the order must not
    // change. The second and third sizes equal the field and button quads (200x24 and 120x28),
    // which are therefore drawn at one texel per pixel, while the background is stretched.
    return {Picture(128, 96, 1), Picture(200, 24, 2), Picture(120, 28, 3), Picture(256, 256, 4)};
}

// Owns an off-screen Direct3D 8 device and wraps the few calls the benchmarks share. Construction
// does not report failure itself: the device pointer stays null, so callers test the object before
// using any other member.
class CDevice
{
public:
    explicit CDevice(UINT width, UINT height)
    {
        platform::d3d::HeadlessMachine().Reset();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Offscreen);
        m_d3d.Attach(Direct3DCreate8(D3D_SDK_VERSION));
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = width;
        pp.BackBufferHeight = height;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        if (m_d3d)
            m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                m_device.GetAddressOf());
        // The backend choice is made by a free function and outlives this constructor, so headless
        // is selected again whether or not a device was made. The selection only has to be off
        // screen while the device is being created.
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Headless);
    }

    IDirect3DDevice8* operator->() const { return m_device.Get(); }
    explicit operator bool() const { return bool(m_device); }

    // Makes a single-level managed texture and fills it through a lock; the device must exist.
    ComPtr<IDirect3DTexture8> Texture(const STexture& t)
    {
        ComPtr<IDirect3DTexture8> texture;
        m_device->CreateTexture(t.width, t.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.GetAddressOf());
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        // The locked pitch may be larger than width * 4, so each row is copied to its own offset
        // instead of the image in one piece.
        for (UINT y = 0; y < t.height; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + size_t(y) * locked.Pitch, &t.pixels[size_t(y) * t.width],
                        t.width * 4);
        texture->UnlockRect(0);
        return texture;
    }

    void Quad(float x0, float y0, float x1, float y1, D3DCOLOR color)
    {
        // Direct3D 8 puts pixel centres on whole coordinates, so the half-pixel shift lines texels
        // up with pixels: edges 300 and 500 become 299.5 and 499.5 and cover pixels 300 to 499.
        // The corners go top left, top right, bottom left, bottom right, as a strip needs.
        const STLVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, 0.5f, 1, color, 0, 0},
                                {x1 - 0.5f, y0 - 0.5f, 0.5f, 1, color, 1, 0},
                                {x0 - 0.5f, y1 - 0.5f, 0.5f, 1, color, 0, 1},
                                {x1 - 0.5f, y1 - 0.5f, 0.5f, 1, color, 1, 1}};
        m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(STLVertex));
    }

    // The engine's interface states: pre-transformed, unlit, texture times diffuse in colour and alpha.
    void InterfaceStates()
    {
        // In Direct3D 8 a vertex format code passed here selects fixed-function processing with
        // that layout. Quad relies on it having been set.
        m_device->SetVertexShader(c_fvf);
        m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_device->SetRenderState(D3DRS_ZENABLE, FALSE);
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // Stage 0 already multiplies colour by default, but takes alpha from the texture alone, so
        // only the alpha operation needs setting. Blending is not enabled here; the frames that
        // need it switch it per quad.
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    }

private:
    ComPtr<IDirect3D8> m_d3d;
    ComPtr<IDirect3DDevice8> m_device;
};

void BM_GLDeviceLoginFrame(benchmark::State& state)
{
    CDevice device(800, 600);
    if (!device)
        return state.SkipWithError("no OpenGL context");
    std::vector<ComPtr<IDirect3DTexture8>> textures;
    for (const STexture& t : LoginTextures())
        textures.push_back(device.Texture(t));
    const std::vector<CBareGL::SQuad> quads = LoginQuads();
    device.InterfaceStates();
    auto frame = [&]
    {
        device->BeginScene();
        for (const CBareGL::SQuad& q : quads)
        {
            // The bounds check keeps NO_TEXTURE from indexing the vector; such a quad is drawn
            // with no texture bound.
            device->SetTexture(0, q.texture < textures.size() ? textures[q.texture].Get() : nullptr);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, q.bBlend);
            device.Quad(q.x0, q.y0, q.x1, q.y1, q.color);
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        // The bare benchmark ends its frame with the same call, so both timings stop at the same
        // point.
        platform::d3d::gl::FinishRendering();
    };
    // One frame runs untimed, so that first-use work stays out of the measurement.
    frame();
    for (auto _ : state)
        frame();
}
BENCHMARK(BM_GLDeviceLoginFrame)->Unit(benchmark::kMicrosecond);

void BM_BareGLLoginFrame(benchmark::State& state)
{
    auto bare = CBareGL::Create(800, 600);
    if (!bare)
        return state.SkipWithError("no OpenGL context");
    // The quads carry fixed indices 0 to 3, so the textures are added in the order LoginTextures
    // gives them.
    for (const STexture& t : LoginTextures())
        bare->AddTexture(t.width, t.height, t.pixels.data());
    const std::vector<CBareGL::SQuad> quads = LoginQuads();
    bare->DrawQuads(quads);
    platform::d3d::gl::FinishRendering();
    for (auto _ : state)
    {
        bare->DrawQuads(quads);
        platform::d3d::gl::FinishRendering();
    }
}
BENCHMARK(BM_BareGLLoginFrame)->Unit(benchmark::kMicrosecond);

// 1,000 small quads cycling over 50 textures; with state.range(0) state sets that each need their own program.
void BM_GLDeviceThousandDraws(benchmark::State& state)
{
    CDevice device(256, 256);
    if (!device)
        return state.SkipWithError("no OpenGL context");
    std::vector<ComPtr<IDirect3DTexture8>> textures;
    for (DWORD i = 0; i < 50; ++i)
        textures.push_back(device.Texture(Picture(16, 16, i)));
    device.InterfaceStates();
    // Must lie between 1 and 10: it is the divisor below, and its remainder indexes the ten
    // entries of ops.
    const int sets = int(state.range(0));
    const DWORD ops[10] = {D3DTOP_MODULATE,   D3DTOP_SELECTARG1,       D3DTOP_ADD,        D3DTOP_MODULATE2X,
                           D3DTOP_SUBTRACT,   D3DTOP_ADDSIGNED,        D3DTOP_MODULATE4X, D3DTOP_ADDSMOOTH,
                           D3DTOP_SELECTARG2, D3DTOP_BLENDTEXTUREALPHA};
    auto frame = [&]
    {
        device->BeginScene();
        for (int i = 0; i < 1000; ++i)
        {
            // With one set each draw uses set 0: modulate, no blending, no alpha test. With ten,
            // the state changes on every draw; draw 7 gets ADDSMOOTH with both blending and alpha
            // test on. The texture changes on every draw in either case.
            const int set = i % sets;
            device->SetTexture(0, textures[size_t(i % 50)].Get());
            device->SetTextureStageState(0, D3DTSS_COLOROP, ops[set]);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, set & 1);
            device->SetRenderState(D3DRS_ALPHATESTENABLE, set >= 5);
            // The remainder keeps the 16-pixel quads inside the 256x256 target: draw 35 lands at x
            // 5, y 215.
            const float x = float((i * 7) % 240), y = float((i * 13) % 240);
            device.Quad(x, y, x + 16, y + 16, 0xffc08040);
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        platform::d3d::gl::FinishRendering();
    };
    // The programs of the state sets are compiled once, before the timing.
    frame();
    for (auto _ : state)
        frame();
}
BENCHMARK(BM_GLDeviceThousandDraws)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// A 256x256 texture made, filled, drawn once and released; state.range(0) is 1 for DXT1, 0 for A8R8G8B8.
void BM_GLDeviceTextureUpload(benchmark::State& state)
{
    CDevice device(64, 64);
    if (!device)
        return state.SkipWithError("no OpenGL context");
    const bool bDxt1 = state.range(0) != 0;
    // DXT1 stores 4 bits per pixel, so the image takes 32,768 bytes against 262,144 for A8R8G8B8.
    const std::vector<BYTE> bits(bDxt1 ? 256 * 256 / 2 : 256 * 256 * 4, 0x5a);
    device.InterfaceStates();
    for (auto _ : state)
    {
        ComPtr<IDirect3DTexture8> texture;
        device->CreateTexture(256, 256, 1, 0, bDxt1 ? D3DFMT_DXT1 : D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                              texture.GetAddressOf());
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        // One copy of the whole image counts on a pitch without padding: 1,024 bytes per row for
        // A8R8G8B8, or 512 per row of 4x4 blocks for DXT1.
        std::memcpy(locked.pBits, bits.data(), bits.size());
        texture->UnlockRect(0);
        // A managed texture reaches video memory when it is first used, so the small draw makes
        // the upload part of the timed work.
        device->SetTexture(0, texture.Get());
        device.Quad(0, 0, 1, 1, 0xffffffff);
        // The device holds a reference to a bound texture. Unbinding drops it, so the texture
        // really goes away when the ComPtr leaves scope at the end of the iteration.
        device->SetTexture(0, nullptr);
        platform::d3d::gl::FinishRendering();
    }
}
BENCHMARK(BM_GLDeviceTextureUpload)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_BareGLTextureUpload(benchmark::State& state)
{
    auto bare = CBareGL::Create(64, 64);
    if (!bare)
        return state.SkipWithError("no OpenGL context");
    const bool bDxt1 = state.range(0) != 0;
    const std::vector<BYTE> bits(bDxt1 ? 256 * 256 / 2 : 256 * 256 * 4, 0x5a);
    for (auto _ : state)
    {
        // The source bytes and both formats equal those of the device benchmark, so the two
        // results can be compared argument by argument.
        bare->UploadTexture(256, 256, bDxt1, bits.data(), bits.size());
        platform::d3d::gl::FinishRendering();
    }
}
BENCHMARK(BM_BareGLTextureUpload)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
} // namespace
