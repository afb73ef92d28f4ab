#include "graphics/camera/CameraManager.h"
#include "platform/d3d/D3DBackend.h"
#include "platform/d3d/D3DDepthVisibility.h"
#include "tests/world/WorldFixture.h"
#include "world/sky/LensFlare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using testsupport::MakeTga;

// The camera path of the game copies the world transform for projecting points; the tests set it directly.
struct ProjectionProbe : CGraphicBase
{
    static void SetWorld(const D3DXMATRIX& c_rMatrix) { ms_matWorld = c_rMatrix; }
};

// Looking along +y from the origin.
const D3DXVECTOR3 c_v3Eye(0, 0, 0), c_v3Target(0, 100, 0);

class LensFlareTest : public worldtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        Start(800, 600);
    }
    // The sprites hold images of the resource manager, which goes first.
    void TearDown() override
    {
        m_pFlare.reset();
        WorldFixture::TearDown();
    }
    void Start(int iWidth, int iHeight)
    {
        m_device.Destroy();
        CreateWindowed(iWidth, iHeight);
        CGraphicBase::SetPerspective(60.0f, float(iWidth) / float(iHeight), 10.0f, 1e9f);
        CGraphicBase::SetEyeCamera(c_v3Eye.x, c_v3Eye.y, c_v3Eye.z, c_v3Target.x, c_v3Target.y, c_v3Target.z, 0, 0, 1);
        ProjectionProbe::SetWorld(CGraphicBase::GetIdentityMatrix());
        testsupport::DdsHeader header;
        header.width = header.height = 1;
        for (const char* c_szName : {"flare1.dds", "flare2.dds", "flare3.dds", "flare4.dds", "flare6.dds"})
            Write(std::string("env/") + c_szName, testsupport::MakeDds(header, {0xff, 0xff, 0xff, 0xff}));
        Write("env/main.tga", MakeTga(1, 1, {0xffffffff}));
    }
    // The light that puts the sun on the given pixel.
    static D3DXVECTOR3 LightTowards(float fx, float fy)
    {
        const D3DXVECTOR3 v3Screen(fx, fy, 0.5f);
        D3DXVECTOR3 v3World;
        D3DXVec3Unproject(&v3World, &v3Screen, &CGraphicBase::GetViewport(), &CGraphicBase::GetProjectionMatrix(),
                          CGraphicBase::GetViewMatrix(), &CGraphicBase::GetIdentityMatrix());
        D3DXVECTOR3 v3Direction = v3World - c_v3Eye;
        D3DXVec3Normalize(&v3Direction, &v3Direction);
        // P = target - L x 1e8 lies on the ray through that pixel at distance 1e8.
        return (c_v3Target - c_v3Eye) * 1e-8f - v3Direction;
    }
    // Settings as the environment hands them over, the sprites built from "env".
    void Settle(float fMaxBrightness, bool bEnabled = true)
    {
        const float c_afColor[4] = {1.0f, 0.5f, 0.25f, 0.1f};
        m_flare.SetFlareSettings(bEnabled, true, fMaxBrightness, c_afColor);
        m_flare.Initialize("env");
        m_flare.SetMainFlare("env/main.tga", 0.2f);
    }
    std::vector<const platform::d3d::SD3DCall*> Sprites() { return Recorder().Find("DrawPrimitiveUP"); }
    static D3DXVECTOR2 Centre(const platform::d3d::SD3DCall* c_pDraw)
    {
        const SPDTVertex v0 = c_pDraw->DataAs<SPDTVertex>(0);
        const SPDTVertex v3 = c_pDraw->DataAs<SPDTVertex>(3 * sizeof(SPDTVertex));
        return {(v0.position.x + v3.position.x) / 2.0f, (v0.position.y + v3.position.y) / 2.0f};
    }

    CCameraManager m_cameras;
    std::unique_ptr<CLensFlare> m_pFlare = std::make_unique<CLensFlare>();
    CLensFlare& m_flare = *m_pFlare;
};

TEST_F(LensFlareTest, BrightnessFallsFromTheCentreToTheCorners)
{
    Settle(0.8f);
    m_flare.Compute(LightTowards(400.0f, 300.0f));
    EXPECT_TRUE(m_flare.IsSunInFront());
    EXPECT_NEAR(m_flare.GetSunPosition()[0], 400.0f, 0.01f);
    EXPECT_NEAR(m_flare.GetNormalizedSunPosition()[1], 0.5f, 1e-4f);
    EXPECT_NEAR(m_flare.GetBrightness(), 0.8f, 1e-4f);

    Settle(1.0f);
    m_flare.Compute(LightTowards(0.0f, 0.0f));
    EXPECT_TRUE(m_flare.IsSunInFront());
    EXPECT_NEAR(m_flare.GetBrightness(), 1.0f - std::sqrt(0.5f), 1e-3f);
    // Off the screen the brightness stays at 0.
    m_flare.Compute(LightTowards(-900.0f, 300.0f));
    EXPECT_EQ(m_flare.GetBrightness(), 0.0f);
}

TEST_F(LensFlareTest, SunBehindTheCameraOrFlareOffDrawsNothing)
{
    Settle(1.0f);
    m_flare.Compute({0, 1, 0}); // the light comes from behind the camera
    EXPECT_FALSE(m_flare.IsSunInFront());
    Recorder().Clear();
    m_flare.DrawBeforeFlare();
    m_flare.ApplyOcclusion();
    m_flare.DrawAfterFlare();
    EXPECT_EQ(Recorder().Count("DrawPrimitiveUP") + Recorder().Count("DrawPrimitive"), 0u);
    TSceneThings kNone;
    m_flare.ListSceneThings({0, 1, 0}, kNone);
    EXPECT_TRUE(kNone.empty());

    CLensFlare off;
    const float c_afColor[3] = {1, 1, 1};
    off.SetFlareSettings(false, true, 1.0f, c_afColor);
    off.Initialize("env");
    off.SetMainFlare("env/main.tga", 0.2f);
    off.Compute(LightTowards(400.0f, 300.0f));
    EXPECT_TRUE(off.GetFlare().GetElements().empty());
    Recorder().Clear();
    off.DrawBeforeFlare();
    off.DrawAfterFlare();
    EXPECT_EQ(Recorder().Count("DrawPrimitiveUP") + Recorder().Count("DrawPrimitive"), 0u);
}

TEST_F(LensFlareTest, InitializingTwiceKeepsEightElements)
{
    Settle(1.0f);
    Settle(1.0f);
    const auto& c_rElements = m_flare.GetFlare().GetElements();
    ASSERT_EQ(c_rElements.size(), 8u);
    EXPECT_FALSE(c_rElements[7]->m_Image.IsEmpty());
    EXPECT_EQ(c_rElements[7]->m_fHalfSize, 250.0f);
}

TEST_F(LensFlareTest, SpritesLieOnTheLineThroughTheCentreInScaledColours)
{
    Settle(1.0f);
    m_flare.Compute(LightTowards(200.0f, 100.0f));
    const float c_fBrightness = m_flare.GetBrightness();
    Recorder().Clear();
    m_flare.DrawAfterFlare();
    const auto c_sprites = Sprites();
    ASSERT_EQ(c_sprites.size(), 8u);
    // Element 1 (position -0.5) half way from the sun's whole pixel to the centre, element 7 (position 1) mirrored
    // through it.
    const float fx = std::trunc(m_flare.GetSunPosition()[0]), fy = std::trunc(m_flare.GetSunPosition()[1]);
    EXPECT_NEAR(fx, 200.0f, 1.0f);
    EXPECT_FLOAT_EQ(Centre(c_sprites[1]).x, (fx + 400.0f) / 2.0f);
    EXPECT_FLOAT_EQ(Centre(c_sprites[1]).y, (fy + 300.0f) / 2.0f);
    EXPECT_FLOAT_EQ(Centre(c_sprites[7]).x, 800.0f - fx);
    EXPECT_FLOAT_EQ(Centre(c_sprites[7]).y, 600.0f - fy);
    const SPDTVertex v = c_sprites[7]->DataAs<SPDTVertex>(0);
    EXPECT_FLOAT_EQ(v.position.x, 800.0f - fx - 250.0f);
    // Element 7 is (1, 0.6, 0.3, 0.4) x B, rounded.
    auto channel = [&](float f) { return DWORD(f * c_fBrightness * 255.0f + 0.5f); };
    EXPECT_EQ(v.diffuse, channel(0.4f) << 24 | channel(1.0f) << 16 | channel(0.6f) << 8 | channel(0.3f));
    // The picture checks' record: an effect a sprite, round where it was drawn, cut to the screen.
    TSceneThings kThings;
    m_flare.ListSceneThings(LightTowards(200.0f, 100.0f), kThings);
    ASSERT_EQ(kThings.size(), c_sprites.size());
    for (size_t i = 0; i < kThings.size(); ++i)
    {
        EXPECT_EQ(kThings[i].strKind, "effect");
        const D3DXVECTOR2 v2Drawn = Centre(c_sprites[i]);
        EXPECT_LT(kThings[i].fLeft, v2Drawn.x);
        EXPECT_GT(kThings[i].fRight, v2Drawn.x);
        EXPECT_LT(kThings[i].fTop, v2Drawn.y);
        EXPECT_GT(kThings[i].fBottom, v2Drawn.y);
    }
    EXPECT_FLOAT_EQ(kThings[7].fLeft, 800.0f - fx - 250.0f);
    EXPECT_FLOAT_EQ(kThings[7].fRight, 800.0f);

    // A brightness above 1 clamps each channel: element 4 is (0.3, 0.5, 1, 0.6) x 3.
    Settle(3.0f);
    m_flare.Compute(LightTowards(400.0f, 300.0f));
    Recorder().Clear();
    m_flare.DrawAfterFlare();
    EXPECT_EQ(Sprites().at(4)->DataAs<SPDTVertex>(0).diffuse, 0xffe6ffffu);
    EXPECT_EQ(Sprites().at(4)->stride, 24u);
}

// The record places the sprites where the game's view puts the sun, whatever the drawing made of it: drawn with a
// field of view of 60 degrees, the record follows the game's own, 60 or 45 degrees.
TEST_F(LensFlareTest, TheRecordedSpritesAreWhereTheGamesViewPutsTheSun)
{
    Settle(1.0f);
    const D3DXVECTOR3 v3Light = LightTowards(200.0f, 100.0f);
    m_flare.Compute(v3Light);
    Recorder().Clear();
    m_flare.DrawAfterFlare();
    const auto c_sprites = Sprites();
    ASSERT_EQ(c_sprites.size(), 8u);
    const CCamera& c_rCamera = *CCameraManager::Instance().GetCurrentCamera();
    for (const float c_fFieldOfView : {60.0f, 45.0f})
    {
        const SSceneView kView = MakeSceneView(c_rCamera, c_fFieldOfView, 800.0f / 600.0f, 10.0f, 1e9f, 800, 600);
        const CSceneViewScope kScope(kView);
        const D3DXVECTOR3 v3Sun = ProjectScenePoint(c_v3Target - v3Light * 1e8f);
        TSceneThings kThings;
        m_flare.ListSceneThings(v3Light, kThings);
        ASSERT_EQ(kThings.size(), 8u) << c_fFieldOfView;
        // Element 1 (position -0.5, half size 32) half way from the sun's whole pixel to the centre.
        const float fx = std::trunc(v3Sun.x), fy = std::trunc(v3Sun.y);
        EXPECT_FLOAT_EQ(kThings[1].fLeft, (fx + 400.0f) / 2.0f - 32.0f) << c_fFieldOfView;
        EXPECT_FLOAT_EQ(kThings[1].fTop, (fy + 300.0f) / 2.0f - 32.0f) << c_fFieldOfView;
        const D3DXVECTOR2 v2Drawn = Centre(c_sprites[1]);
        const bool bAtTheDrawn = kThings[1].fLeft + 32.0f == v2Drawn.x && kThings[1].fTop + 32.0f == v2Drawn.y;
        EXPECT_EQ(bAtTheDrawn, c_fFieldOfView == 60.0f) << v2Drawn.x << " " << v2Drawn.y;
    }
    // Without the sun ahead of the game's eye nothing is listed.
    TSceneThings kNone;
    m_flare.ListSceneThings(-v3Light, kNone);
    EXPECT_TRUE(kNone.empty());
}

TEST_F(LensFlareTest, MainFlareIsASquareOnScreenAtTheSun)
{
    Settle(1.0f);
    m_flare.Compute(LightTowards(200.0f, 150.0f));
    Recorder().Clear();
    m_flare.DrawBeforeFlare();
    const auto c_sprites = Sprites();
    ASSERT_EQ(c_sprites.size(), 1u);
    const SPDTVertex v1 = c_sprites[0]->DataAs<SPDTVertex>(sizeof(SPDTVertex));
    EXPECT_FLOAT_EQ(v1.position.x, -0.2f);
    EXPECT_FLOAT_EQ(v1.position.y, 0.2f * 800.0f / 600.0f);
    EXPECT_EQ(v1.diffuse, 0xffffffffu);
    EXPECT_EQ(v1.texCoord.y, 1.0f);
    D3DXMATRIX matWorld;
    STATEMANAGER.GetTransform(D3DTS_WORLD, &matWorld);
    EXPECT_NEAR(matWorld._41, 0.25f, 1e-4f);
    EXPECT_NEAR(matWorld._42, 0.25f, 1e-4f);
}

TEST_F(LensFlareTest, DifferingSamplesDimTheFlare)
{
    Settle(1.0f);
    m_flare.Compute(LightTowards(400.0f, 300.0f));
    const float c_fBrightness = m_flare.GetBrightness();
    m_flare.ApplyOcclusion();
    EXPECT_EQ(m_flare.GetBrightness(), c_fBrightness);
    m_flare.GetCurrentSamples().fill(0.0f);
    m_flare.ApplyOcclusion();
    EXPECT_NEAR(m_flare.GetBrightness(), 0.15f * c_fBrightness, 1e-5f);
}

// The whitening covers the whole screen, not a fixed 1,024 x 1,024 rectangle, which on a larger screen would leave a
// strip unwhitened.
TEST_F(LensFlareTest, WhiteningCoversTheWholeScreenNotAFixed1024Square)
{
    Start(1280, 1024);
    Settle(2.0f); // B = 2 whitens with alpha 1
    m_flare.Compute(LightTowards(640.0f, 512.0f));
    Recorder().Clear();
    m_flare.DrawAfterFlare();
    const auto* c_pBar = Recorder().Last("DrawPrimitive");
    ASSERT_NE(c_pBar, nullptr);
    float fMaxX = 0.0f, fMaxY = 0.0f;
    for (UINT i = 0; i < c_pBar->VertexCount(); ++i)
    {
        const SPDTVertex v = c_pBar->DataAs<SPDTVertex>(i * sizeof(SPDTVertex));
        fMaxX = std::max(fMaxX, v.position.x);
        fMaxY = std::max(fMaxY, v.position.y);
        // The brightness colour (r, g, b) with alpha B = 1.
        EXPECT_EQ(v.diffuse, 0xffff7f3fu);
    }
    EXPECT_EQ(fMaxX, 1280.0f);
    EXPECT_EQ(fMaxY, 1024.0f);
}

// The samples are taken around the sun from the device; the headless device keeps no depth and answers visible, so
// the flare keeps its brightness. Without the sun in front nothing is asked.
TEST_F(LensFlareTest, HeadlessSamplesAreAllVisibleAndLeaveTheBrightness)
{
    Settle(1.0f);
    m_flare.Compute(LightTowards(400.0f, 300.0f));
    const float c_fBrightness = m_flare.GetBrightness();
    m_flare.GetCurrentSamples().fill(0.0f);
    Recorder().Clear();
    m_flare.SampleVisibility();
    const auto* c_pQuery = Recorder().Last("QueryDepthVisibility");
    ASSERT_NE(c_pQuery, nullptr);
    EXPECT_EQ(c_pQuery->Arg(0), DWORD(CLensFlare::c_iSampleCount));
    m_flare.ApplyOcclusion();
    EXPECT_EQ(m_flare.GetBrightness(), c_fBrightness);

    m_flare.Compute(-LightTowards(400.0f, 300.0f));
    ASSERT_FALSE(m_flare.IsSunInFront());
    Recorder().Clear();
    m_flare.SampleVisibility();
    EXPECT_EQ(Recorder().Count("QueryDepthVisibility"), 0u);
}

// On the OpenGL device the samples test the sun against the depth drawn: scenery over the sun dims the flare to 15 %,
// over half the samples part of the way, and a clear sky not at all.
class LensFlareGLTest : public LensFlareTest
{
protected:
    void SetUp() override
    {
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Offscreen);
        LensFlareTest::SetUp();
    }
    void TearDown() override
    {
        LensFlareTest::TearDown();
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Headless);
    }
    // The scene: cleared to the far plane, then a quad at half depth over [x0, x1) x [y0, y1).
    static void DrawScenery(float x0, float y0, float x1, float y1)
    {
        struct SVertex
        {
            float x, y, z, rhw;
            D3DCOLOR diffuse;
        };
        IDirect3DDevice8* pDevice = CGraphicBase::GetD3DDevice();
        ASSERT_EQ(pDevice->BeginScene(), D3D_OK);
        pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        if (x1 > x0)
        {
            const SVertex quad[4] = {{x0, y0, 0.5f, 1.0f, 0xff00ff00},
                                     {x1, y0, 0.5f, 1.0f, 0xff00ff00},
                                     {x0, y1, 0.5f, 1.0f, 0xff00ff00},
                                     {x1, y1, 0.5f, 1.0f, 0xff00ff00}};
            pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            pDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
            pDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
            pDevice->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
            EXPECT_EQ(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex)), D3D_OK);
        }
    }
    // One frame of the scene; the flare's brightness after its occlusion over its brightness before.
    float Frame(float x0, float y0, float x1, float y1)
    {
        DrawScenery(x0, y0, x1, y1);
        Settle(1.0f);
        m_flare.Compute(LightTowards(400.0f, 300.0f));
        const float c_fBrightness = m_flare.GetBrightness();
        m_flare.SampleVisibility();
        m_flare.ApplyOcclusion();
        CGraphicBase::GetD3DDevice()->EndScene();
        return m_flare.GetBrightness() / c_fBrightness;
    }
    // The answer comes a frame or more later: a frame of the scene, the device given time to answer it, and the same
    // scene again, whose frame reads that answer (or its own, the same).
    float DimmedShare(float x0, float y0, float x1, float y1)
    {
        Frame(x0, y0, x1, y1);
        std::vector<BYTE> visible;
        EXPECT_TRUE(platform::d3d::ReadDepthVisibility(CGraphicBase::GetD3DDevice(), &visible, true));
        return Frame(x0, y0, x1, y1);
    }
};

TEST_F(LensFlareGLTest, SceneryOverTheSunDimsTheFlare)
{
    EXPECT_FLOAT_EQ(DimmedShare(0, 0, 0, 0), 1.0f);
    EXPECT_NEAR(DimmedShare(300, 200, 500, 400), 0.15f, 1e-5f);
    // The grid's columns right of the sun's own: 7 of 15.
    EXPECT_NEAR(DimmedShare(401, 200, 500, 400), 1.0f - 0.85f * std::sqrt(7.0f / 15.0f), 1e-5f);
    // Scenery away from the sun hides nothing.
    EXPECT_FLOAT_EQ(DimmedShare(0, 0, 100, 100), 1.0f);
}

} // namespace
