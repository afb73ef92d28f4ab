// The OpenGL device off screen against Direct3D 8's documented formulas, computed here from each case's inputs.
#include "platform/d3d/D3DDepthVisibility.h"
#include "platform/d3d/D3DDrawTags.h"
#include "platform/d3d/D3DX8Math.h"
#include "platform/d3d/gl/GLContext.h"
#include "platform/d3d/gl/GLLog.h"
#include "platform/d3d/gl/GLObjects.h"
#include "platform/d3d/gl/GLPassCounter.h"
#include "platform/d3d/gl/GLProgramKey.h"
#include "tests/platform/GLDeviceFixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

namespace
{
using testsupport::GLDeviceTest;
using testsupport::Near;
using testsupport::STLVertex;
using testsupport::TL_FVF;

struct SColor
{
    float r, g, b, a;
};

SColor FromArgb(D3DCOLOR c)
{
    return {float((c >> 16) & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f, float(c & 0xff) / 255.0f,
            float(c >> 24) / 255.0f};
}

DWORD ToRgb(SColor c)
{
    auto channel = [](float v) { return DWORD(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

// 565 to 8 bits per channel by repeating the high bits, as the block formats and 16-bit textures expand.
SColor From565(WORD c)
{
    const DWORD r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return {float((r << 3) | (r >> 2)) / 255.0f, float((g << 2) | (g >> 4)) / 255.0f,
            float((b << 3) | (b >> 2)) / 255.0f, 1.0f};
}

class GLDrawing : public GLDeviceTest
{
protected:
    // Back to every default state, as a reset gives them, then a black clear.
    void Fresh()
    {
        D3DPRESENT_PARAMETERS pp = Parameters();
        ASSERT_EQ(m_device->Reset(&pp), D3D_OK);
        m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        // Alpha from the texture and the vertex together, as the engine sets it for its quads.
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        Clear(0xff000000);
    }

    // A texture of A8R8G8B8 (or another format's) memory, rows top first.
    ComPtr<IDirect3DTexture8> MakeTexture(UINT width, UINT height, D3DFORMAT format, const void* pBits, size_t bytes)
    {
        ComPtr<IDirect3DTexture8> texture;
        EXPECT_EQ(m_device->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, texture.GetAddressOf()),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        std::memcpy(locked.pBits, pBits, bytes);
        texture->UnlockRect(0);
        return texture;
    }

    // Texels as the back buffer shows them: the texture drawn with texel-centred mapping, four pixels a texel.
    void DrawTexture(IDirect3DTexture8* pTexture, UINT width, UINT height)
    {
        m_device->SetTexture(0, pTexture);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        DrawQuad(-0.5f, -0.5f, float(width * 4) - 0.5f, float(height * 4) - 0.5f, 0xffffffff);
    }
    DWORD Texel(UINT x, UINT y) { return Pixel(x * 4 + 2, y * 4 + 2); }
};

TEST_F(GLDrawing, ClearCoverageInterpolationWireframeLinesCullingAndDepth)
{
    // Clear, and a clear of a rectangle.
    Fresh();
    Clear(0xff336699);
    const D3DRECT rect = {10, 20, 30, 40};
    ASSERT_EQ(m_device->Clear(1, &rect, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Pixel(5, 5), 0x336699u);
    EXPECT_EQ(Pixel(10, 20), 0x00ff00u);
    EXPECT_EQ(Pixel(29, 39), 0x00ff00u);
    EXPECT_EQ(Pixel(30, 39), 0x336699u);
    EXPECT_EQ(Pixel(29, 40), 0x336699u);

    // A pre-transformed quad covers the pixels whose centres (whole coordinates) lie inside: [8, 24) both ways.
    Fresh();
    DrawQuad(8, 8, 24, 24, 0xffff0000);
    {
        const std::vector<DWORD> pixels = ReadBackBuffer();
        for (UINT y = 6; y < 27; ++y)
            for (UINT x = 6; x < 27; ++x)
                EXPECT_EQ(pixels[y * SIZE + x], x >= 8 && x < 24 && y >= 8 && y < 24 ? 0xff0000u : 0u) << x << "," << y;
    }

    // Vertex colours interpolate linearly between the vertices, sampled at the pixel centres.
    Fresh();
    {
        const STLVertex quad[4] = {{0, 0, 0.5f, 1, 0xffff0000, 0, 0},
                                   {64, 0, 0.5f, 1, 0xff0000ff, 0, 0},
                                   {0, 64, 0.5f, 1, 0xffff0000, 0, 0},
                                   {64, 64, 0.5f, 1, 0xff0000ff, 0, 0}};
        m_device->SetVertexShader(TL_FVF);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(STLVertex)), D3D_OK);
        for (UINT x : {0u, 16u, 31u, 50u, 63u})
        {
            const float t = float(x) / 64.0f;
            EXPECT_TRUE(Near(Pixel(x, 32), ToRgb({1 - t, 0, t, 1}), 2)) << x << ": " << std::hex << Pixel(x, 32);
        }
    }

    // Wireframe draws the edges only; a line list draws its row.
    Fresh();
    m_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    DrawQuad(8, 8, 40, 40, 0xff00ff00);
    EXPECT_EQ(Pixel(16, 20), 0u); // inside, away from the diagonal edge
    EXPECT_EQ(Pixel(24, 8), 0x00ff00u);
    EXPECT_EQ(Pixel(8, 24), 0x00ff00u);
    m_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    {
        const STLVertex line[2] = {{4, 50, 0.5f, 1, 0xffffffff, 0, 0}, {60, 50, 0.5f, 1, 0xffffffff, 0, 0}};
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(STLVertex)), D3D_OK);
        EXPECT_EQ(Pixel(30, 50), 0xffffffu);
        EXPECT_EQ(Pixel(30, 48), 0u);
        EXPECT_EQ(Pixel(30, 52), 0u);
    }

    // Culling: the quad's first triangle runs clockwise on screen; the reversed strip runs counter-clockwise.
    struct CullCase
    {
        DWORD mode;
        bool bReversed;
        bool bDrawn;
    } cullCases[] = {{D3DCULL_CCW, false, true},
                     {D3DCULL_CCW, true, false},
                     {D3DCULL_CW, false, false},
                     {D3DCULL_CW, true, true},
                     {D3DCULL_NONE, true, true}};
    for (const CullCase& c : cullCases)
    {
        Fresh();
        m_device->SetRenderState(D3DRS_CULLMODE, c.mode);
        const float x0 = c.bReversed ? 40 : 8, x1 = c.bReversed ? 8 : 40;
        DrawQuad(x0, 8, x1, 40, 0xffffffff);
        EXPECT_EQ(Pixel(20, 20), c.bDrawn ? 0xffffffu : 0u) << c.mode << " " << c.bReversed;
    }

    // Depth: the nearer quad stays in front of a later farther one; with depth writes off the later one covers it.
    for (bool bWrite : {true, false})
    {
        Fresh();
        m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        m_device->SetRenderState(D3DRS_ZWRITEENABLE, bWrite);
        DrawQuad(8, 8, 40, 40, 0xffff0000, 0.3f);
        DrawQuad(24, 24, 56, 56, 0xff00ff00, 0.7f);
        EXPECT_EQ(Pixel(30, 30), bWrite ? 0xff0000u : 0x00ff00u) << bWrite;
        EXPECT_EQ(Pixel(50, 50), 0x00ff00u);
        EXPECT_EQ(Pixel(12, 12), 0xff0000u);
    }
}

TEST_F(GLDrawing, TexturesFiltersFormatsAndStageOperations)
{
    // Point filtering: each pixel shows the texel under its centre.
    const DWORD texels[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};
    Fresh();
    ComPtr<IDirect3DTexture8> quad = MakeTexture(2, 2, D3DFMT_A8R8G8B8, texels, sizeof(texels));
    DrawTexture(quad.Get(), 2, 2);
    EXPECT_EQ(Texel(0, 0), 0xff0000u);
    EXPECT_EQ(Texel(1, 0), 0x00ff00u);
    EXPECT_EQ(Texel(0, 1), 0x0000ffu);
    EXPECT_EQ(Texel(1, 1), 0xffffffu);

    // Linear filtering between a black and a white texel, clamped at the edges: the weight is the distance from
    // the first texel's centre, u * width - 0.5.
    Fresh();
    const DWORD ramp[2] = {0xff000000, 0xffffffff};
    ComPtr<IDirect3DTexture8> line = MakeTexture(2, 1, D3DFMT_A8R8G8B8, ramp, sizeof(ramp));
    m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    m_device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    m_device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    m_device->SetTexture(0, line.Get());
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    DrawQuad(7.5f, 7.5f, 23.5f, 23.5f, 0xffffffff);
    for (UINT x : {8u, 12u, 16u, 20u, 23u})
    {
        const float u = (float(x) - 7.5f) / 16.0f;
        const float w = std::clamp(u * 2.0f - 0.5f, 0.0f, 1.0f);
        EXPECT_TRUE(Near(Pixel(x, 12), ToRgb({w, w, w, 1}), 3)) << x << ": " << std::hex << Pixel(x, 12);
    }

    // Formats: 16-bit texels widen by repeating their high bits; the block formats decode by their formulas.
    {
        Fresh();
        const WORD r565[4] = {0xf800, 0x07e0, 0x001f, 0x8410};
        ComPtr<IDirect3DTexture8> t = MakeTexture(2, 2, D3DFMT_R5G6B5, r565, sizeof(r565));
        DrawTexture(t.Get(), 2, 2);
        for (UINT i = 0; i < 4; ++i)
            EXPECT_TRUE(Near(Texel(i % 2, i / 2), ToRgb(From565(r565[i])), 1)) << "565 texel " << i;
    }
    {
        Fresh();
        const WORD a4[4] = {0xff00, 0xf0f0, 0xf00f, 0xf842};
        ComPtr<IDirect3DTexture8> t = MakeTexture(2, 2, D3DFMT_A4R4G4B4, a4, sizeof(a4));
        DrawTexture(t.Get(), 2, 2);
        for (UINT i = 0; i < 4; ++i)
        {
            const auto n = [&](int shift) { return float((a4[i] >> shift) & 15) / 15.0f; };
            EXPECT_TRUE(Near(Texel(i % 2, i / 2), ToRgb({n(8), n(4), n(0), 1}), 1)) << "4444 texel " << i;
        }
    }
    // One 4x4 block: colour endpoints red and blue, rows using the indices 0, 1, 2, 3.
    const WORD c0 = 0xf800, c1 = 0x001f;
    const BYTE colorBlock[8] = {BYTE(c0), BYTE(c0 >> 8), BYTE(c1), BYTE(c1 >> 8), 0x00, 0x55, 0xaa, 0xff};
    const SColor e0 = From565(c0), e1 = From565(c1);
    auto lerp = [](SColor a, SColor b, float t) {
        return SColor{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
    };
    const SColor rowColor[4] = {e0, e1, lerp(e0, e1, 1.0f / 3.0f), lerp(e0, e1, 2.0f / 3.0f)};
    struct BlockCase
    {
        D3DFORMAT format;
        std::vector<BYTE> alpha; // the alpha half of the block, before the colour half
        float rowAlpha[4];
    } blockCases[] = {
        {D3DFMT_DXT1, {}, {1, 1, 1, 1}},
        // Explicit 4-bit alpha: rows 0, 5, 10, 15.
        {D3DFMT_DXT3, {0x00, 0x00, 0x55, 0x55, 0xaa, 0xaa, 0xff, 0xff}, {0, 5.0f / 15, 10.0f / 15, 1}},
        // Interpolated alpha, a0 = 255 > a1 = 0: rows with the codes 0, 1, 2, 7 ((8 - i) a0 + (i - 1) a1) / 7 for i
        // >= 2.
        {D3DFMT_DXT5, {255, 0, 0x00, 0x90, 0x24, 0x92, 0xff, 0xff}, {1, 0, 6.0f / 7, 1.0f / 7}},
    };
    for (const BlockCase& c : blockCases)
    {
        Fresh();
        std::vector<BYTE> block = c.alpha;
        block.insert(block.end(), colorBlock, colorBlock + 8);
        ComPtr<IDirect3DTexture8> t = MakeTexture(4, 4, c.format, block.data(), block.size());
        // Alpha shows as the blend of white over black.
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        DrawTexture(t.Get(), 4, 4);
        for (UINT row = 0; row < 4; ++row)
        {
            const SColor color = rowColor[row];
            const float a = c.rowAlpha[row];
            EXPECT_TRUE(Near(Texel(1, row), ToRgb({color.r * a, color.g * a, color.b * a, 1}), 2))
                << c.format << " row " << row << ": " << std::hex << Texel(1, row);
        }
    }

    // Stage operations on a texture colour T, the diffuse colour D and the texture factor F.
    const D3DCOLOR T = 0x80c04020, D = 0x40608040, F = 0xc0206080;
    const SColor t = FromArgb(T), d = FromArgb(D), f = FromArgb(F);
    ComPtr<IDirect3DTexture8> solid = MakeTexture(1, 1, D3DFMT_A8R8G8B8, &T, sizeof(T));
    struct OpCase
    {
        const char* what;
        DWORD op, arg1, arg2;
        std::function<float(SColor, SColor)> formula; // per channel on the two argument colours
        SColor a1, a2;
    } opCases[] = {
        {"select", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](SColor x, SColor) { return x.r; }, t, d},
        {"select 2", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](SColor, SColor y) { return y.r; }, t, d},
        {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](SColor x, SColor y) { return x.r * y.r; }, t, d},
        {"modulate 2x", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         [](SColor x, SColor y) { return 2 * x.r * y.r; }, t, d},
        {"add", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](SColor x, SColor y) { return x.r + y.r; }, t, d},
        {"add signed", D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         [](SColor x, SColor y) { return x.r + y.r - 0.5f; }, t, d},
        {"subtract", D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, [](SColor x, SColor y) { return x.r - y.r; }, t, d},
        {"texture factor", D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_DIFFUSE, [](SColor x, SColor y) { return x.r * y.r; },
         f, d},
        {"blend texture alpha", D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         [t](SColor x, SColor y) { return x.r * t.a + y.r * (1 - t.a); }, t, d},
        {"modulate inverse alpha, add colour", D3DTOP_MODULATEINVALPHA_ADDCOLOR, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         [](SColor x, SColor y) { return (1 - x.a) * y.r + x.r; }, t, d},
        {"complement", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE,
         [](SColor x, SColor) { return 1 - x.r; }, t, d},
        {"alpha replicate", D3DTOP_SELECTARG1, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, D3DTA_TEXTURE,
         [](SColor x, SColor) { return x.a; }, d, t},
    };
    for (const OpCase& c : opCases)
    {
        Fresh();
        m_device->SetRenderState(D3DRS_TEXTUREFACTOR, F);
        m_device->SetTexture(0, solid.Get());
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        DrawQuad(0, 0, 16, 16, D);
        // The formula per channel: run it on each channel moved into the red place.
        auto channel = [&](auto pick)
        {
            const SColor x{pick(c.a1), 0, 0, c.a1.a}, y{pick(c.a2), 0, 0, c.a2.a};
            return std::clamp(c.formula(x, y), 0.0f, 1.0f);
        };
        const SColor expected{channel([](SColor k) { return k.r; }), channel([](SColor k) { return k.g; }),
                              channel([](SColor k) { return k.b; }), 1};
        EXPECT_TRUE(Near(Pixel(8, 8), ToRgb(expected), 2)) << c.what << ": " << std::hex << Pixel(8, 8);
    }
}

TEST_F(GLDrawing, BlendingAndAlphaTest)
{
    const D3DCOLOR destination = 0xff336699, source = 0x40cc9933;
    const SColor dst = FromArgb(destination), src = FromArgb(source);
    struct BlendCase
    {
        const char* what;
        DWORD sourceBlend, destinationBlend;
        SColor expected;
    } blendCases[] = {
        {"source alpha, inverse source alpha",
         D3DBLEND_SRCALPHA,
         D3DBLEND_INVSRCALPHA,
         {src.r * src.a + dst.r * (1 - src.a), src.g * src.a + dst.g * (1 - src.a), src.b * src.a + dst.b * (1 - src.a),
          1}},
        {"additive", D3DBLEND_ONE, D3DBLEND_ONE, {src.r + dst.r, src.g + dst.g, src.b + dst.b, 1}},
        {"additive by source alpha",
         D3DBLEND_SRCALPHA,
         D3DBLEND_ONE,
         {src.r * src.a + dst.r, src.g * src.a + dst.g, src.b * src.a + dst.b, 1}},
    };
    for (const BlendCase& c : blendCases)
    {
        Fresh();
        Clear(destination);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_device->SetRenderState(D3DRS_SRCBLEND, c.sourceBlend);
        m_device->SetRenderState(D3DRS_DESTBLEND, c.destinationBlend);
        DrawQuad(0, 0, 16, 16, source);
        EXPECT_TRUE(Near(Pixel(8, 8), ToRgb(c.expected), 2)) << c.what << ": " << std::hex << Pixel(8, 8);
    }

    // The 8-bit alpha against the reference 0x80.
    struct TestCase
    {
        DWORD func;
        bool bDrawn[3]; // alpha 0x7f, 0x80, 0x81
    } testCases[] = {{D3DCMP_GREATER, {false, false, true}},
                     {D3DCMP_LESSEQUAL, {true, true, false}},
                     {D3DCMP_EQUAL, {false, true, false}}};
    for (const TestCase& c : testCases)
    {
        Fresh();
        m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        m_device->SetRenderState(D3DRS_ALPHAREF, 0x80);
        m_device->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        for (UINT i = 0; i < 3; ++i)
            DrawQuad(float(i * 16), 0, float(i * 16 + 16), 16, ((0x7fu + i) << 24) | 0xffffff);
        for (UINT i = 0; i < 3; ++i)
            EXPECT_EQ(Pixel(i * 16 + 8, 8), c.bDrawn[i] ? 0xffffffu : 0u) << c.func << " alpha " << 0x7f + i;
    }
}

// Depth-only clears keep the stencil, whether it holds one value everywhere or what draws wrote into it.
TEST_F(GLDrawing, DepthOnlyClearsKeepTheStencil)
{
    const auto DrawWhereStencilIs = [&](DWORD value)
    {
        Clear(0xff000000);
        m_device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        m_device->SetRenderState(D3DRS_STENCILREF, value);
        m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        DrawQuad(0, 0, 32, 32, 0xffffffff);
        m_device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    };
    const auto ClearDepth = [&] { ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK); };

    // One value everywhere.
    Fresh();
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 5), D3D_OK);
    ClearDepth();
    DrawWhereStencilIs(5);
    EXPECT_EQ(Pixel(4, 4), 0xffffffu);
    EXPECT_EQ(Pixel(28, 28), 0xffffffu);

    // A rectangle cleared to another value.
    const D3DRECT rect = {0, 0, 16, 32};
    ASSERT_EQ(m_device->Clear(1, &rect, D3DCLEAR_STENCIL, 0, 1.0f, 7), D3D_OK);
    ClearDepth();
    DrawWhereStencilIs(5);
    EXPECT_EQ(Pixel(4, 4), 0u);
    EXPECT_EQ(Pixel(28, 28), 0xffffffu);

    // A draw that writes the stencil in the top half.
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 5), D3D_OK);
    m_device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    m_device->SetRenderState(D3DRS_STENCILREF, 9);
    m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    DrawQuad(0, 0, 32, 16, 0xff000000);
    m_device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    ClearDepth();
    DrawWhereStencilIs(9);
    EXPECT_EQ(Pixel(4, 4), 0xffffffu);
    EXPECT_EQ(Pixel(28, 28), 0u);
}

struct SLitVertex
{
    float x, y, z;
    float nx, ny, nz;
};

struct SColorVertex
{
    float x, y, z;
    D3DCOLOR diffuse;
};

TEST_F(GLDrawing, LightsAndFog)
{
    // A quad at z = 0.5 facing the camera (normal -z), under identity transforms; lights on the z axis.
    const SLitVertex quad[4] = {{-0.5f, 0.5f, 0.5f, 0, 0, -1},
                                {0.5f, 0.5f, 0.5f, 0, 0, -1},
                                {-0.5f, -0.5f, 0.5f, 0, 0, -1},
                                {0.5f, -0.5f, 0.5f, 0, 0, -1}};
    D3DMATERIAL8 material{};
    material.Diffuse = {0.6f, 0.5f, 0.4f, 1.0f};
    material.Ambient = {0.3f, 0.2f, 0.1f, 1.0f};
    material.Emissive = {0.05f, 0.1f, 0.0f, 1.0f};
    const D3DCOLOR globalAmbient = 0xff202020;
    const SColor g = FromArgb(globalAmbient);

    D3DLIGHT8 directional{};
    directional.Type = D3DLIGHT_DIRECTIONAL;
    directional.Diffuse = {0.8f, 0.9f, 1.0f, 1.0f};
    directional.Ambient = {0.1f, 0.1f, 0.2f, 1.0f};
    directional.Direction = {0.0f, 0.0f, 1.0f};
    D3DLIGHT8 point = directional;
    point.Type = D3DLIGHT_POINT;
    point.Position = {0.0f, 0.0f, -1.5f};
    point.Range = 10.0f;
    point.Attenuation0 = 0.5f;
    point.Attenuation1 = 0.25f;

    struct LightCase
    {
        const char* what;
        D3DLIGHT8 light;
        float nDotL, attenuation; // the same at every vertex
    } lightCases[] = {
        {"directional", directional, 1.0f, 1.0f},
        // Each corner is sqrt(0.5^2 + 0.5^2 + 2^2) from the light, 2 of it along the normal.
        {"point", point, 2.0f / std::sqrt(4.5f), 1.0f / (0.5f + 0.25f * std::sqrt(4.5f))},
    };
    for (const LightCase& c : lightCases)
    {
        Fresh();
        m_device->SetRenderState(D3DRS_LIGHTING, TRUE);
        m_device->SetRenderState(D3DRS_AMBIENT, globalAmbient);
        m_device->SetMaterial(&material);
        m_device->SetLight(0, &c.light);
        m_device->LightEnable(0, TRUE);
        m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SLitVertex)), D3D_OK);
        // Emissive + ambient x (global ambient + attenuated light ambient) + diffuse x attenuated light diffuse x N.L
        auto channel = [&](float e, float a, float d, float ga, float la, float ld)
        { return e + a * (ga + c.attenuation * la) + d * c.attenuation * ld * c.nDotL; };
        const SColor expected{channel(material.Emissive.r, material.Ambient.r, material.Diffuse.r, g.r,
                                      c.light.Ambient.r, c.light.Diffuse.r),
                              channel(material.Emissive.g, material.Ambient.g, material.Diffuse.g, g.g,
                                      c.light.Ambient.g, c.light.Diffuse.g),
                              channel(material.Emissive.b, material.Ambient.b, material.Diffuse.b, g.b,
                                      c.light.Ambient.b, c.light.Diffuse.b),
                              1};
        EXPECT_TRUE(Near(Pixel(32, 32), ToRgb(expected), 2)) << c.what << ": " << std::hex << Pixel(32, 32);
        EXPECT_EQ(Pixel(4, 4), 0u) << c.what;
    }

    // Fog of a red quad towards the fog colour at three depths, by vertex and by table (an affine projection takes
    // the depth value, here equal to z).
    const D3DCOLOR fogColor = 0xff3366ff;
    const SColor fc = FromArgb(fogColor);
    struct FogCase
    {
        const char* what;
        D3DRENDERSTATETYPE state;
        DWORD mode;
        std::function<float(float)> factor;
    } fogCases[] = {
        {"vertex linear", D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR, [](float z) { return (1.0f - z) / (1.0f - 0.0f); }},
        {"vertex exp", D3DRS_FOGVERTEXMODE, D3DFOG_EXP, [](float z) { return std::exp(-z * 2.0f); }},
        {"table linear", D3DRS_FOGTABLEMODE, D3DFOG_LINEAR, [](float z) { return (1.0f - z) / (1.0f - 0.0f); }},
        {"table exp", D3DRS_FOGTABLEMODE, D3DFOG_EXP, [](float z) { return std::exp(-z * 2.0f); }},
    };
    for (const FogCase& c : fogCases)
    {
        Fresh();
        m_device->SetRenderState(D3DRS_FOGENABLE, TRUE);
        m_device->SetRenderState(D3DRS_FOGCOLOR, fogColor);
        m_device->SetRenderState(D3DRS_FOGSTART, platform::d3d::FloatBits(0.0f));
        m_device->SetRenderState(D3DRS_FOGEND, platform::d3d::FloatBits(1.0f));
        m_device->SetRenderState(D3DRS_FOGDENSITY, platform::d3d::FloatBits(2.0f));
        m_device->SetRenderState(c.state, c.mode);
        m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        const float depths[3] = {0.2f, 0.5f, 0.8f};
        for (int i = 0; i < 3; ++i)
        {
            const float x0 = -1.0f + float(i) * 0.5f, x1 = x0 + 0.5f, z = depths[i];
            const SColorVertex strip[4] = {{x0, 0.5f, z, 0xffff0000},
                                           {x1, 0.5f, z, 0xffff0000},
                                           {x0, -0.5f, z, 0xffff0000},
                                           {x1, -0.5f, z, 0xffff0000}};
            ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(SColorVertex)), D3D_OK);
        }
        for (int i = 0; i < 3; ++i)
        {
            const float f = std::clamp(c.factor(depths[i]), 0.0f, 1.0f);
            const SColor expected{f * 1.0f + (1 - f) * fc.r, (1 - f) * fc.g, (1 - f) * fc.b, 1};
            const UINT x = UINT(8 + i * 16);
            EXPECT_TRUE(Near(Pixel(x, 32), ToRgb(expected), 3))
                << c.what << " at " << depths[i] << ": " << std::hex << Pixel(x, 32);
        }
    }
}

TEST_F(GLDrawing, ResetKeepsManagedTexturesAndBuffersRefill)
{
    Fresh();
    const DWORD red = 0xffff0000;
    ComPtr<IDirect3DTexture8> texture = MakeTexture(1, 1, D3DFMT_A8R8G8B8, &red, sizeof(red));
    ComPtr<IDirect3DVertexBuffer8> vb;
    ASSERT_EQ(m_device->CreateVertexBuffer(4 * sizeof(STLVertex), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, TL_FVF,
                                           D3DPOOL_MANAGED, vb.GetAddressOf()),
              D3D_OK);
    ComPtr<IDirect3DIndexBuffer8> ib;
    ASSERT_EQ(m_device->CreateIndexBuffer(6 * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                          ib.GetAddressOf()),
              D3D_OK);
    auto fill = [&](float x0)
    {
        BYTE* p = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
        const STLVertex quad[4] = {{x0, 0, 0.5f, 1, 0xffffffff, 0, 0},
                                   {x0 + 16, 0, 0.5f, 1, 0xffffffff, 1, 0},
                                   {x0, 16, 0.5f, 1, 0xffffffff, 0, 1},
                                   {x0 + 16, 16, 0.5f, 1, 0xffffffff, 1, 1}};
        std::memcpy(p, quad, sizeof(quad));
        vb->Unlock();
    };
    fill(0);
    BYTE* p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    const WORD indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(p, indices, sizeof(indices));
    ib->Unlock();

    auto draw = [&]
    {
        m_device->SetTexture(0, texture.Get());
        m_device->SetVertexShader(TL_FVF);
        m_device->SetStreamSource(0, vb.Get(), sizeof(STLVertex));
        m_device->SetIndices(ib.Get(), 0);
        ASSERT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    };
    draw();
    EXPECT_EQ(Pixel(8, 8), 0xff0000u);

    Fresh();
    EXPECT_EQ(Pixel(8, 8), 0u);
    draw();
    EXPECT_EQ(Pixel(8, 8), 0xff0000u);
    // The buffer written again after the reset draws its new contents.
    Fresh();
    fill(32);
    draw();
    EXPECT_EQ(Pixel(8, 8), 0u);
    EXPECT_EQ(Pixel(40, 8), 0xff0000u);

    // An index past the vertices is refused by the backend instead of reaching the driver.
    Fresh();
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    const WORD wild[6] = {0, 1, 2, 2, 1, 60000};
    std::memcpy(p, wild, sizeof(wild));
    ib->Unlock();
    draw();
    EXPECT_EQ(Pixel(40, 8), 0u);
}

// Draws of one scene from one dynamic buffer rewritten between them: a discard gives fresh storage, a no-overwrite
// lock writes beside what pending draws read, a plain lock waits for them; each draw shows what it was given.
TEST_F(GLDrawing, DynamicBuffersDrawWhatEachDrawWasGiven)
{
    Fresh();
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->SetVertexShader(TL_FVF);
    ComPtr<IDirect3DVertexBuffer8> vb;
    ASSERT_EQ(m_device->CreateVertexBuffer(8 * sizeof(STLVertex), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, TL_FVF,
                                           D3DPOOL_DEFAULT, vb.GetAddressOf()),
              D3D_OK);
    ComPtr<IDirect3DIndexBuffer8> ib;
    ASSERT_EQ(m_device->CreateIndexBuffer(6 * sizeof(WORD), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DFMT_INDEX16,
                                          D3DPOOL_DEFAULT, ib.GetAddressOf()),
              D3D_OK);
    m_device->SetStreamSource(0, vb.Get(), sizeof(STLVertex));
    m_device->SetIndices(ib.Get(), 0);
    auto writeQuad = [&](UINT slot, float x0, D3DCOLOR color, DWORD flags)
    {
        BYTE* p = nullptr;
        ASSERT_EQ(vb->Lock(slot * 4 * sizeof(STLVertex), 4 * sizeof(STLVertex), &p, flags), D3D_OK);
        const STLVertex quad[4] = {{x0, 0, 0.5f, 1, color, 0, 0},
                                   {x0 + 8, 0, 0.5f, 1, color, 1, 0},
                                   {x0, 8, 0.5f, 1, color, 0, 1},
                                   {x0 + 8, 8, 0.5f, 1, color, 1, 1}};
        std::memcpy(p, quad, sizeof(quad));
        vb->Unlock();
    };
    auto writeIndices = [&](WORD first, DWORD flags)
    {
        BYTE* p = nullptr;
        ASSERT_EQ(ib->Lock(0, 0, &p, flags), D3D_OK);
        const WORD indices[6] = {first,           WORD(first + 1), WORD(first + 2),
                                 WORD(first + 2), WORD(first + 1), WORD(first + 3)};
        std::memcpy(p, indices, sizeof(indices));
        ib->Unlock();
    };
    struct SStep
    {
        UINT slot;
        float x;
        D3DCOLOR color;
        DWORD vertexFlags, indexFlags;
    };
    const SStep steps[] = {
        {0, 0, 0xffff0000, D3DLOCK_DISCARD, D3DLOCK_DISCARD},
        {1, 8, 0xff00ff00, D3DLOCK_NOOVERWRITE, D3DLOCK_DISCARD},
        {0, 16, 0xff0000ff, D3DLOCK_DISCARD, D3DLOCK_DISCARD},
        {1, 24, 0xffffff00, D3DLOCK_NOOVERWRITE, 0},
        {0, 32, 0xffffffff, 0, 0},
        {0, 40, 0xff00ffff, D3DLOCK_DISCARD, D3DLOCK_DISCARD},
    };
    m_device->BeginScene();
    for (const SStep& step : steps)
    {
        writeQuad(step.slot, step.x, step.color, step.vertexFlags);
        writeIndices(WORD(step.slot * 4), step.indexFlags);
        ASSERT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 8, 0, 2), D3D_OK);
    }
    m_device->EndScene();
    for (const SStep& step : steps)
        EXPECT_EQ(Pixel(UINT(step.x) + 4, 4), step.color & 0xffffff) << "the quad at " << step.x;
}

// Draws of one scene from buffers of one format: each shows its own buffer's quad, after another buffer, after a draw
// from memory, and after its buffer was released and a new one made (whose driver name may be the old one's).
TEST_F(GLDrawing, DrawsOfOneFormatReadTheirOwnBuffer)
{
    Fresh();
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->SetVertexShader(TL_FVF);
    auto quad = [](float x0, D3DCOLOR color)
    {
        return std::array<STLVertex, 4>{{{x0, 0, 0.5f, 1, color, 0, 0},
                                         {x0 + 8, 0, 0.5f, 1, color, 1, 0},
                                         {x0, 8, 0.5f, 1, color, 0, 1},
                                         {x0 + 8, 8, 0.5f, 1, color, 1, 1}}};
    };
    auto buffer = [&](float x0, D3DCOLOR color)
    {
        ComPtr<IDirect3DVertexBuffer8> vb;
        EXPECT_EQ(m_device->CreateVertexBuffer(4 * sizeof(STLVertex), D3DUSAGE_WRITEONLY, TL_FVF, D3DPOOL_MANAGED,
                                               vb.GetAddressOf()),
                  D3D_OK);
        BYTE* p = nullptr;
        if (vb && vb->Lock(0, 0, &p, 0) == D3D_OK)
        {
            std::memcpy(p, quad(x0, color).data(), 4 * sizeof(STLVertex));
            vb->Unlock();
        }
        return vb;
    };
    auto draw = [&](const ComPtr<IDirect3DVertexBuffer8>& vb)
    {
        m_device->SetStreamSource(0, vb.Get(), sizeof(STLVertex));
        ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    };
    ComPtr<IDirect3DVertexBuffer8> red = buffer(0, 0xffff0000), green = buffer(8, 0xff00ff00);
    m_device->BeginScene();
    draw(red);
    draw(green);
    const auto blue = quad(16, 0xff0000ff);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, blue.data(), sizeof(STLVertex)), D3D_OK);
    draw(red);
    // Red was drawn last; with the stream moved on, it goes with its last reference, and the device remembers no
    // layout of its name (a driver may give the name to the next buffer).
    auto& objects = platform::d3d::gl::AcquireContext(platform::d3d::gl::EGLTarget::Offscreen)->Objects();
    ASSERT_TRUE(objects.vertexLayout);
    const GLuint redName = objects.vertexLayout->buffer;
    m_device->SetStreamSource(0, green.Get(), sizeof(STLVertex));
    red = nullptr;
    EXPECT_FALSE(objects.vertexLayout && objects.vertexLayout->buffer == redName);
    draw(buffer(24, 0xffffff00));
    m_device->EndScene();
    EXPECT_EQ(Pixel(4, 4), 0xff0000u);
    EXPECT_EQ(Pixel(12, 4), 0x00ff00u);
    EXPECT_EQ(Pixel(20, 4), 0x0000ffu);
    EXPECT_EQ(Pixel(28, 4), 0xffff00u);
}

// A texture written between draws of one frame (a font page taking new glyphs): each draw shows the pixels it was
// given, and a level left alone keeps its pixels when another level changes.
TEST_F(GLDrawing, TextureWrittenBetweenDrawsShowsEachDrawItsPixels)
{
    Fresh();
    ComPtr<IDirect3DTexture8> texture;
    ASSERT_EQ(m_device->CreateTexture(2, 2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.GetAddressOf()), D3D_OK);
    auto fill = [&](UINT level, D3DCOLOR color)
    {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        const UINT size = 2 >> level;
        for (UINT y = 0; y < size; ++y)
            for (UINT x = 0; x < size; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = color;
        texture->UnlockRect(level);
    };
    fill(0, 0xffff0000);
    fill(1, 0xffffffff);
    m_device->SetTexture(0, texture.Get());
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    m_device->BeginScene();
    DrawQuad(0, 0, 8, 8, 0xffffffff);
    fill(0, 0xff00ff00);
    DrawQuad(8, 0, 16, 8, 0xffffffff);
    fill(1, 0xff000000);
    DrawQuad(16, 0, 24, 8, 0xffffffff);
    m_device->EndScene();
    EXPECT_EQ(Pixel(4, 4), 0xff0000u);
    EXPECT_EQ(Pixel(12, 4), 0x00ff00u);
    EXPECT_EQ(Pixel(20, 4), 0x00ff00u);
}

struct SFullVertex
{
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR diffuse, specular;
    float u0, v0, w0;
    float u1, v1;
};

// Every texture operation in colour and alpha on two stages, with every fog mode, coordinate generation, texture
// transform, material source and shading: each program generated for them compiles and draws.
TEST_F(GLDrawing, EveryGeneratedProgramCompiles)
{
    Fresh();
    const DWORD white = 0xffffffff;
    ComPtr<IDirect3DTexture8> texture = MakeTexture(1, 1, D3DFMT_A8R8G8B8, &white, sizeof(white));
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2 |
                      D3DFVF_TEXCOORDSIZE3(0) | D3DFVF_TEXCOORDSIZE2(1);
    const SFullVertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0xff808080, 0x40404040, 0, 0, 1, 0, 0},
                                 {1, 1, 0.5f, 0, 0, -1, 0xff808080, 0x40404040, 1, 0, 1, 1, 0},
                                 {-1, -1, 0.5f, 0, 0, -1, 0xff808080, 0x40404040, 0, 1, 1, 0, 1},
                                 {1, -1, 0.5f, 0, 0, -1, 0xff808080, 0x40404040, 1, 1, 1, 1, 1}};
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_SPOT;
    light.Diffuse = light.Specular = {1, 1, 1, 1};
    light.Position = {0, 0, -2};
    light.Direction = {0, 0, 1};
    light.Range = 100;
    light.Attenuation0 = 1;
    light.Theta = 0.5f;
    light.Phi = 1.0f;
    light.Falloff = 1;
    D3DMATERIAL8 material{};
    material.Diffuse = material.Specular = {1, 1, 1, 1};
    material.Power = 8;
    for (DWORD op = D3DTOP_SELECTARG1; op <= D3DTOP_LERP; ++op)
    {
        const DWORD i = op - D3DTOP_SELECTARG1;
        m_device->SetVertexShader(fvf);
        m_device->SetRenderState(D3DRS_LIGHTING, i % 2);
        m_device->SetLight(0, &light);
        m_device->LightEnable(0, TRUE);
        m_device->SetMaterial(&material);
        m_device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, i % 3);
        m_device->SetRenderState(D3DRS_SPECULARENABLE, i % 2);
        m_device->SetRenderState(D3DRS_LOCALVIEWER, i % 3 == 0);
        m_device->SetRenderState(D3DRS_NORMALIZENORMALS, i % 4 == 0);
        m_device->SetRenderState(D3DRS_SHADEMODE, i % 5 == 0 ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
        m_device->SetRenderState(D3DRS_FOGENABLE, TRUE);
        m_device->SetRenderState(D3DRS_FOGVERTEXMODE, i % 4);
        m_device->SetRenderState(D3DRS_FOGTABLEMODE, i % 7 < 4 ? D3DFOG_NONE : i % 7 - 3);
        m_device->SetRenderState(D3DRS_RANGEFOGENABLE, i % 2);
        m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NEVER + i % 8);
        for (DWORD stage = 0; stage < 2; ++stage)
        {
            const DWORD stageOp = stage == 0 ? op : D3DTOP_SELECTARG1 + (i + 7) % 25;
            m_device->SetTexture(stage, texture.Get());
            m_device->SetTextureStageState(stage, D3DTSS_COLOROP, stageOp);
            m_device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1 + (i + 13 * stage + 3) % 25);
            m_device->SetTextureStageState(stage, D3DTSS_COLORARG0, D3DTA_TEMP);
            m_device->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE | (i % 3 << 4));
            m_device->SetTextureStageState(stage, D3DTSS_COLORARG2, (i + stage) % 6);
            m_device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, (i + 2) % 6);
            m_device->SetTextureStageState(stage, D3DTSS_RESULTARG, stage == 0 && i % 2 ? D3DTA_TEMP : D3DTA_CURRENT);
            m_device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage | ((i % 4) << 16));
            m_device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS,
                                           i % 5 | (i % 3 == 0 ? D3DTTFF_PROJECTED : 0));
        }
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SFullVertex)), D3D_OK);
    }
    ReadBackBuffer();
    EXPECT_FALSE(platform::d3d::gl::WasLogged("a generated"));
}
} // namespace

// States an operation does not read, left behind by earlier draws, make no program of their own: each new program
// costs the driver a compile at its first draw.
TEST(GLProgramKey, ArgumentsTheOperationsDoNotReadAreDropped)
{
    using platform::d3d::gl::SStageKey;
    struct SCase
    {
        uint8_t colorOp, alphaOp;
        std::array<uint8_t, 3> colorKept, alphaKept; // the arguments 1, 2, 3 (D3DTA_*) that stay
    };
    const SCase cases[] = {
        {D3DTOP_MODULATE, D3DTOP_SELECTARG1, {0, 2, 3}, {0, 2, 0}},
        {D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, {0, 0, 3}, {0, 0, 3}},
        {D3DTOP_LERP, D3DTOP_MULTIPLYADD, {1, 2, 3}, {1, 2, 3}},
        {D3DTOP_BUMPENVMAP, D3DTOP_ADD, {0, 0, 0}, {0, 2, 3}},
        // The dot product writes alpha too; a disabled alpha operation keeps the alpha that came in.
        {D3DTOP_DOTPRODUCT3, D3DTOP_MODULATE, {0, 2, 3}, {0, 0, 0}},
        {D3DTOP_ADD, D3DTOP_DISABLE, {0, 2, 3}, {0, 0, 0}},
    };
    for (const SCase& c : cases)
    {
        SStageKey stage{};
        stage.colorOp = c.colorOp;
        stage.alphaOp = c.alphaOp;
        for (int i = 0; i < 3; ++i)
            stage.colorArg[i] = stage.alphaArg[i] = uint8_t(i + 1);
        platform::d3d::gl::DropUnusedArguments(stage);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(stage.colorArg[i], c.colorKept[size_t(i)]) << int(c.colorOp) << " colour argument " << i;
            EXPECT_EQ(stage.alphaArg[i], c.alphaKept[size_t(i)]) << int(c.alphaOp) << " alpha argument " << i;
        }
    }
}

namespace
{
struct SModelVertex
{
    float x, y, z;
    float nx, ny, nz;
    float u0, v0;
    float u1, v1;
};
} // namespace

// A declaration without a program (as the models' meshes use) draws as the vertex format it spells out; one that
// spells out no vertex format, or comes with a program, is skipped rather than drawn wrongly.
TEST_F(GLDrawing, DeclarationsDrawAsTheirVertexFormat)
{
    const DWORD redGreen[2] = {0xffff0000, 0xff00ff00};
    // Set 0 points at the red texel, set 1 at the green one.
    const SModelVertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0.25f, 0.5f, 0.75f, 0.5f},
                                  {1, 1, 0.5f, 0, 0, -1, 0.25f, 0.5f, 0.75f, 0.5f},
                                  {-1, -1, 0.5f, 0, 0, -1, 0.25f, 0.5f, 0.75f, 0.5f},
                                  {1, -1, 0.5f, 0, 0, -1, 0.25f, 0.5f, 0.75f, 0.5f}};
    const DWORD position = D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3);
    const DWORD normal = D3DVSD_REG(D3DVSDE_NORMAL, D3DVSDT_FLOAT3);
    const DWORD set0 = D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT2);
    const DWORD set1 = D3DVSD_REG(D3DVSDE_TEXCOORD1, D3DVSDT_FLOAT2);
    const DWORD program[] = {D3DVS_VERSION(1, 1), 0x0000ffff};
    struct Case
    {
        const char* what;
        std::vector<DWORD> declaration;
        bool bProgram;
        DWORD texCoordIndex;
        DWORD expected;
    } cases[] = {
        {"position, normal, two sets; set 1", {D3DVSD_STREAM(0), position, normal, set0, set1}, false, 1, 0x00ff00},
        {"position, normal, one set", {D3DVSD_STREAM(0), position, normal, set0}, false, 0, 0xff0000},
        {"registers out of order", {D3DVSD_STREAM(0), position, set0, normal}, false, 0, 0},
        {"blend weights", {D3DVSD_STREAM(0), position, D3DVSD_REG(D3DVSDE_BLENDWEIGHT, D3DVSDT_FLOAT3)}, false, 0, 0},
        {"second stream", {D3DVSD_STREAM(0), position, normal, D3DVSD_STREAM(1), set0}, false, 0, 0},
        {"with a program", {D3DVSD_STREAM(0), position, normal, set0}, true, 0, 0},
    };
    for (Case& c : cases)
    {
        Fresh();
        ComPtr<IDirect3DTexture8> texture = MakeTexture(2, 1, D3DFMT_A8R8G8B8, redGreen, sizeof(redGreen));
        c.declaration.push_back(D3DVSD_END());
        DWORD shader = 0;
        ASSERT_EQ(m_device->CreateVertexShader(c.declaration.data(), c.bProgram ? program : nullptr, &shader, 0),
                  D3D_OK)
            << c.what;
        m_device->SetTexture(0, texture.Get());
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, c.texCoordIndex);
        m_device->SetVertexShader(shader);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SModelVertex)), D3D_OK) << c.what;
        EXPECT_EQ(Pixel(32, 32), c.expected) << c.what;
        m_device->SetVertexShader(D3DFVF_XYZ);
        m_device->DeleteVertexShader(shader);
    }
}

// Coordinates from the camera-space position through the texture matrix (as the terrain and the minimap's filter
// take theirs): the screen's corners pick the texture's corners.
TEST_F(GLDrawing, CameraSpaceCoordinatesThroughTheTextureMatrix)
{
    Fresh();
    const DWORD texels[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};
    ComPtr<IDirect3DTexture8> texture = MakeTexture(2, 2, D3DFMT_A8R8G8B8, texels, sizeof(texels));
    // The world and view moves cancel out in camera space; the texture matrix maps -1..1 to 0..1 (v down).
    D3DXMATRIX view, world, coordinates;
    D3DXMatrixTranslation(&view, 0.5f, 0.25f, 0.0f);
    D3DXMatrixTranslation(&world, -0.5f, -0.25f, 0.0f);
    D3DXMatrixIdentity(&coordinates);
    coordinates._11 = 0.5f;
    coordinates._22 = -0.5f;
    coordinates._41 = 0.5f;
    coordinates._42 = 0.5f;
    m_device->SetTransform(D3DTS_VIEW, &view);
    m_device->SetTransform(D3DTS_WORLD, &world);
    m_device->SetTransform(D3DTS_TEXTURE0, &coordinates);
    m_device->SetTexture(0, texture.Get());
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    m_device->SetVertexShader(D3DFVF_XYZ);
    const float quad[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(quad[0])), D3D_OK);
    EXPECT_EQ(Pixel(8, 8), 0xff0000u);
    EXPECT_EQ(Pixel(56, 8), 0x00ff00u);
    EXPECT_EQ(Pixel(8, 56), 0x0000ffu);
    EXPECT_EQ(Pixel(56, 56), 0xffffffu);
}

// A pre-transformed vertex stands for the clip-space point it was divided from: a floor reaching behind the eye (a
// vertex with rhw below 0) covers what the device's own transform of it does, cut off at the near plane.
TEST_F(GLDrawing, PreTransformedVerticesBehindTheEyeAreClippedAsTheDeviceClipsItsOwn)
{
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovRH(&projection, D3DX_PI / 2.0f, 1.0f, 0.1f, 100.0f);
    // One below the eye, from 4 ahead to 2 behind.
    const D3DXVECTOR3 ground[3] = {{-2.0f, -1.0f, -4.0f}, {2.0f, -1.0f, -4.0f}, {0.0f, -1.0f, 2.0f}};
    std::vector<DWORD> pictures[2];
    for (bool bPreTransformed : {false, true})
    {
        Fresh();
        if (bPreTransformed)
        {
            STLVertex vertices[3];
            for (int i = 0; i < 3; ++i)
            {
                D3DXVECTOR4 c;
                D3DXVec3Transform(&c, &ground[i], &projection);
                const float rhw = 1.0f / c.w;
                vertices[i] = {(c.x * rhw + 1.0f) * float(SIZE) / 2.0f,
                               (1.0f - c.y * rhw) * float(SIZE) / 2.0f,
                               c.z * rhw,
                               rhw,
                               0xffffffff,
                               0.0f,
                               0.0f};
            }
            ASSERT_LT(vertices[2].rhw, 0.0f);
            m_device->SetVertexShader(TL_FVF);
            ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, sizeof(STLVertex)), D3D_OK);
        }
        else
        {
            m_device->SetTransform(D3DTS_PROJECTION, &projection);
            SColorVertex vertices[3];
            for (int i = 0; i < 3; ++i)
                vertices[i] = {ground[i].x, ground[i].y, ground[i].z, 0xffffffff};
            m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
            ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, sizeof(SColorVertex)), D3D_OK);
        }
        pictures[bPreTransformed] = ReadBackBuffer();
    }
    size_t uFloor = 0, uOther = 0;
    for (size_t i = 0; i < pictures[0].size(); ++i)
    {
        uFloor += pictures[0][i] != 0;
        uOther += pictures[0][i] != pictures[1][i];
    }
    // The lower half of the screen, up to the floor's far edge; at most a pixel of its edges rounds the other way.
    EXPECT_GT(uFloor, size_t(SIZE * SIZE / 4));
    EXPECT_LE(uOther, size_t(SIZE));
}

// Points against the depth drawn: hidden behind the quad at depth 0.5, visible nearer than it, beside it, and
// outside the target (nothing drawn can hide what lies off it).
TEST_F(GLDrawing, DepthVisibilityTestsPointsAgainstTheDepthDrawn)
{
    Fresh();
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    DrawQuad(0.0f, 0.0f, 32.0f, 64.0f, 0xff00ff00, 0.5f);
    const std::vector<platform::d3d::SDepthSample> samples = {
        {10.0f, 10.0f, 1.0f}, {10.0f, 10.0f, 0.4f},   {31.5f, 63.5f, 0.6f},        {40.0f, 10.0f, 1.0f},
        {-5.0f, 10.0f, 1.0f}, {100.0f, 100.0f, 1.0f}, {std::nanf(""), 10.0f, 1.0f}};
    std::vector<BYTE> visible;
    EXPECT_FALSE(platform::d3d::ReadDepthVisibility(m_device.Get(), &visible)) << "nothing asked yet";
    ASSERT_TRUE(platform::d3d::QueryDepthVisibility(m_device.Get(), samples));
    ASSERT_TRUE(platform::d3d::ReadDepthVisibility(m_device.Get(), &visible, true));
    EXPECT_EQ(visible, (std::vector<BYTE>{0, 1, 0, 1, 1, 1, 1}));
    EXPECT_FALSE(platform::d3d::QueryDepthVisibility(m_device.Get(), {}));

    // The answer is the depth when asked: what is drawn afterwards does not change it, and it stays the latest
    // answer until the next question is answered.
    DrawQuad(32.0f, 0.0f, 64.0f, 64.0f, 0xff00ff00, 0.5f);
    ASSERT_TRUE(platform::d3d::ReadDepthVisibility(m_device.Get(), &visible, true));
    EXPECT_EQ(visible, (std::vector<BYTE>{0, 1, 0, 1, 1, 1, 1}));
    ASSERT_TRUE(platform::d3d::QueryDepthVisibility(m_device.Get(), std::span(samples).subspan(3, 1)));
    ASSERT_TRUE(platform::d3d::ReadDepthVisibility(m_device.Get(), &visible, true));
    EXPECT_EQ(visible, (std::vector<BYTE>{0}));
    m_device->EndScene();
}

// The benchmarks' figures per pass: each pass's draws' fragments, summed over the times a pass begins. A driver may
// count whole blocks a triangle touches, so a quad counts between its pixels and twice them; the full-screen quads
// outside every pass would put each pass far past that.
TEST_F(GLDrawing, PassCounterCountsTheFragmentsOfEachPass)
{
    Fresh();
    const auto pCounter = platform::d3d::gl::CPassCounter::Create(3);
    ASSERT_TRUE(pCounter);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    DrawQuad(0.0f, 0.0f, 64.0f, 64.0f, 0xff0000ff); // before counting: no pass's
    pCounter->Switch(0);
    DrawQuad(8.0f, 8.0f, 24.0f, 24.0f, 0xffff0000);
    pCounter->Switch(2);
    DrawQuad(32.0f, 0.0f, 64.0f, 16.0f, 0xff00ff00);
    pCounter->Switch(0);
    DrawQuad(40.0f, 40.0f, 48.0f, 48.0f, 0xffff0000);
    pCounter->Stop();
    DrawQuad(0.0f, 0.0f, 64.0f, 64.0f, 0xff0000ff);
    m_device->EndScene();
    const auto figures = pCounter->Take();
    ASSERT_EQ(figures.size(), 3u);
    const auto between = [](uint64_t fragments, uint64_t pixels)
    { return fragments >= pixels && fragments <= 2 * pixels; };
    EXPECT_PRED2(between, figures[0].fragments, 16u * 16u + 8u * 8u);
    EXPECT_EQ(figures[0].runs, 2u);
    EXPECT_GT(figures[0].wallMs, 0.0);
    EXPECT_EQ(figures[1].fragments, 0u);
    EXPECT_EQ(figures[1].runs, 0u);
    EXPECT_PRED2(between, figures[2].fragments, 32u * 16u);
    EXPECT_EQ(pCounter->Take()[0].fragments, 0u) << "taken: the sums start again";
}

// With tagging on, each pixel of the back buffer keeps the tag of the draw that gave it its colour: not of a draw the
// alpha test or the depth test turned away, nor of one that only adds light or multiplies; a clear leaves it untagged.
TEST_F(GLDrawing, DrawTagsNameTheDrawThatGaveEachPixelItsColour)
{
    using platform::d3d::c_byUntagged;
    Fresh();
    std::vector<BYTE> tags;
    UINT uWidth = 0, uHeight = 0;
    EXPECT_FALSE(platform::d3d::ReadDrawTags(m_device.Get(), &tags, &uWidth, &uHeight)) << "off: nothing to read";
    ASSERT_TRUE(platform::d3d::EnableDrawTags(m_device.Get(), true));
    Clear(0xff000000);
    const auto Tag = [&](UINT x, UINT y)
    {
        EXPECT_TRUE(platform::d3d::ReadDrawTags(m_device.Get(), &tags, &uWidth, &uHeight));
        EXPECT_EQ(uWidth, SIZE);
        EXPECT_EQ(uHeight, SIZE);
        return tags.size() == size_t(SIZE) * SIZE ? int(tags[y * SIZE + x]) : -1;
    };
    EXPECT_EQ(Tag(4, 4), c_byUntagged);

    // The top left quarter drawn by 1: the tags' rows run top first, as the picture's.
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    platform::d3d::SetDrawTag(m_device.Get(), 1);
    DrawQuad(0.0f, 0.0f, 32.0f, 32.0f, 0xff808080, 0.5f);
    EXPECT_EQ(Tag(4, 4), 1);
    EXPECT_EQ(Tag(4, 40), c_byUntagged);

    // Behind what is drawn, or cut away by the alpha test: no tag. In front, with alpha that passes: 2.
    platform::d3d::SetDrawTag(m_device.Get(), 2);
    DrawQuad(0.0f, 0.0f, 8.0f, 8.0f, 0xffffffff, 0.9f);
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    m_device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    DrawQuad(8.0f, 0.0f, 16.0f, 8.0f, 0x40ffffff, 0.1f);
    DrawQuad(16.0f, 0.0f, 24.0f, 8.0f, 0xc0ffffff, 0.1f);
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    EXPECT_EQ(Tag(4, 4), 1);
    EXPECT_EQ(Tag(12, 4), 1);
    EXPECT_EQ(Tag(20, 4), 2);

    // Light added or a colour multiplied leaves the pixel to the draw below; plain alpha blending takes it where the
    // draw is mostly opaque, and leaves it under a see-through one.
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    const struct
    {
        DWORD source, destination;
        D3DCOLOR color;
        int tag;
    } blends[] = {{D3DBLEND_ONE, D3DBLEND_ONE, 0xff404040, 1},
                  {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0xff404040, 1},
                  {D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0xff404040, 1},
                  {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x10404040, 1},
                  {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xc0404040, 3}};
    for (const auto& c : blends)
    {
        m_device->SetRenderState(D3DRS_SRCBLEND, c.source);
        m_device->SetRenderState(D3DRS_DESTBLEND, c.destination);
        platform::d3d::SetDrawTag(m_device.Get(), 3);
        const SColor before = FromArgb(Pixel(4, 20)), src = FromArgb(c.color);
        DrawQuad(0.0f, 16.0f, 8.0f, 24.0f, c.color);
        EXPECT_EQ(Tag(4, 20), c.tag) << c.source << " " << c.destination << " " << std::hex << c.color;
        // The tag pass changes no colour: the draw blended as it would without tags.
        if (c.destination == D3DBLEND_INVSRCALPHA)
            EXPECT_TRUE(Near(Pixel(4, 20),
                             ToRgb({src.r * src.a + before.r * (1 - src.a), src.g * src.a + before.g * (1 - src.a),
                                    src.b * src.a + before.b * (1 - src.a), 1}),
                             2))
                << std::hex << Pixel(4, 20);
    }
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Nothing written to the colour: no tag.
    m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    platform::d3d::SetDrawTag(m_device.Get(), 4);
    DrawQuad(0.0f, 24.0f, 8.0f, 32.0f, 0xffffffff);
    m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xf);
    EXPECT_EQ(Tag(4, 28), 1);

    // A new picture: untagged again. Off: nothing more is read.
    Clear(0xff000000);
    EXPECT_EQ(Tag(4, 4), c_byUntagged);
    ASSERT_TRUE(platform::d3d::EnableDrawTags(m_device.Get(), false));
    EXPECT_FALSE(platform::d3d::ReadDrawTags(m_device.Get(), &tags, &uWidth, &uHeight));
}

namespace
{
// What the screen shows after the last present: off screen, the framebuffer the context was handed.
DWORD Presented(UINT x, UINT y)
{
    const auto context = platform::d3d::gl::AcquireContext(platform::d3d::gl::EGLTarget::Offscreen);
    if (!context)
        return 0xdeadbeef;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, context->PresentedFramebuffer());
    DWORD pixel = 0;
    glReadPixels(GLint(x), GLint(y), 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &pixel);
    return pixel & 0xffffff;
}

GLuint PresentedFramebuffer()
{
    const auto context = platform::d3d::gl::AcquireContext(platform::d3d::gl::EGLTarget::Offscreen);
    return context ? context->PresentedFramebuffer() : 0;
}
} // namespace

// A full-screen device's gamma ramp changes what the screen shows, each channel by its own table, while the back
// buffer (what a screenshot reads) keeps the colours drawn. A window shows the frame as drawn; so does an identity
// ramp, which presents the back buffer itself with no pass of its own.
TEST_F(GLDrawing, FullScreenGammaRampShowsOnScreenAndNotInTheBackBuffer)
{
    platform::d3d::HeadlessMachine().adapters[0].modes.push_back({SIZE, SIZE, 60, D3DFMT_X8R8G8B8});
    D3DPRESENT_PARAMETERS pp = Parameters();
    pp.Windowed = FALSE;
    auto reset = [&]
    {
        ASSERT_EQ(m_device->Reset(&pp), D3D_OK);
        m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    };
    reset();
    auto draw = [&]
    {
        Clear(0xff204080);
        ASSERT_EQ(m_device->BeginScene(), D3D_OK);
        DrawQuad(32.0f, 0.0f, 64.0f, 64.0f, 0xffff8000);
        m_device->EndScene();
        ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    };
    draw();
    const GLuint backBufferItself = PresentedFramebuffer();
    EXPECT_EQ(Presented(8, 8), 0x204080u);

    // Red turned round, green doubled (saturating), blue as it is.
    D3DGAMMARAMP ramp{};
    for (WORD i = 0; i < 256; ++i)
    {
        ramp.red[i] = WORD((255 - i) * 257);
        ramp.green[i] = WORD(std::min(65535, i * 2 * 257));
        ramp.blue[i] = WORD(i * 257);
    }
    m_device->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
    draw();
    EXPECT_EQ(Presented(8, 8), 0xdf8080u);
    EXPECT_EQ(Presented(40, 60), 0x00ff00u);
    EXPECT_EQ(Pixel(8, 8), 0x204080u);
    EXPECT_EQ(Pixel(40, 60), 0xff8000u);

    D3DGAMMARAMP identity{};
    for (WORD i = 0; i < 256; ++i)
        identity.red[i] = identity.green[i] = identity.blue[i] = WORD(i * 257);
    m_device->SetGammaRamp(D3DSGR_NO_CALIBRATION, &identity);
    draw();
    EXPECT_EQ(PresentedFramebuffer(), backBufferItself);
    EXPECT_EQ(Presented(40, 60), 0xff8000u);

    // A reset brings the identity ramp back.
    m_device->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
    reset();
    draw();
    EXPECT_EQ(Presented(8, 8), 0x204080u);

    pp = Parameters();
    reset();
    m_device->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
    draw();
    EXPECT_EQ(Presented(8, 8), 0x204080u) << "in a window";
}

namespace
{
size_t ThreadCount()
{
    return size_t(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}
} // namespace

// The driver's threads and its display end with the last device, so nothing of it still runs when the process exits;
// the next device starts the driver again.
TEST(GLContextLifetime, TheDriverEndsWithTheLastDeviceAndStartsAgain)
{
    const size_t threadsBefore = ThreadCount();
    for (int round = 0; round < 2; ++round)
    {
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Offscreen);
        {
            ComPtr<IDirect3D8> d3d;
            d3d.Attach(Direct3DCreate8(D3D_SDK_VERSION));
            ASSERT_TRUE(d3d);
            ComPtr<IDirect3DDevice8> device;
            D3DPRESENT_PARAMETERS pp = testsupport::LockableWindowedParameters(64, 64);
            ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                        device.GetAddressOf()),
                      D3D_OK);
            EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff336699, 1.0f, 0), D3D_OK);
            EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        }
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Headless);
        platform::d3d::HeadlessMachine().Reset();
        EXPECT_EQ(ThreadCount(), threadsBefore) << "round " << round;
    }
}
