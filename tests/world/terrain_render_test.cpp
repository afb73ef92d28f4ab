#include "foundation/timer/Timer.h"
#include "platform/Clock.h"
#include "platform/d3d/D3DBackend.h"
#include "tests/support/BackBufferPixels.h"
#include "tests/world/TerrainFixture.h"
#include "world/environment/EnvironmentData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace
{
using platform::d3d::SD3DCall;

// The camera path of the game copies the world transform for projecting points; the tests set it directly.
struct ProjectionProbe : CGraphicBase
{
    static void SetWorld(const D3DXMATRIX& c_rMatrix) { ms_matWorld = c_rMatrix; }
};

// A draw as the device saw it, with the states that shaped it.
struct SDraw
{
    std::string name;
    DWORD primitiveType, primitiveCount;
    DWORD vertexShader;
    const void* pTexture0;
    const void* pTexture1;
    DWORD colorArg1, textureFactor, fogEnable, srcBlend;
};

class TerrainRenderTest : public worldtest::TerrainFixture
{
protected:
    void SetUp() override
    {
        TerrainFixture::SetUp();
        CMapOutdoor::ResetWaveState();
    }
    void TearDown() override
    {
        platform::SetTimeSource({});
        TerrainFixture::TearDown();
    }

    // Flat ground of entry 1 with an entry-2 strip far south, water everywhere; the map around the viewer on patch
    // (2, 2).
    worldtest::CMapOutdoorProbe& Scene(bool bSoftware = false, int32_t lWaterLevel = 1200)
    {
        CTerrainPatch::SOFTWARE_TRANSFORM_PATCH_ENABLE = bSoftware;
        m_terrain->Clear(); // patches keep only the data of the mode they were built in
        m_terrain->SetCoordinate(0, 0);
        m_terrain->SetHeightScale(1.0f);
        LoadHeights([](int, int) { return uint16_t(1000); });
        LoadTiles([](int j, int) { return uint8_t(j > 250 ? 2 : 1); });
        Write("water.wtr", worldtest::WaterFile(0, {lWaterLevel}));
        EXPECT_TRUE(m_terrain->LoadWaterMap("water.wtr"));
        worldtest::CMapOutdoorProbe& map = MakeMap(2, 2);
        map.m_v3Player = D3DXVECTOR3(8000.0f, -8000.0f, 0.0f);
        return map;
    }

    std::vector<SDraw> Draws() const
    {
        std::vector<SDraw> draws;
        std::map<DWORD, DWORD> renderStates;
        std::map<DWORD, DWORD> stage0;
        const void* textures[2] = {};
        for (const SD3DCall& c : platform::d3d::HeadlessMachine().recorder.Calls())
        {
            if (c.Name() == "SetRenderState")
                renderStates[c.Arg(0)] = c.Arg(1);
            else if (c.Name() == "SetTextureStageState" && c.Arg(0) == 0)
                stage0[c.Arg(1)] = c.Arg(2);
            else if (c.Name() == "SetTexture" && c.Arg(0) < 2)
                textures[c.Arg(0)] = c.pObject;
            else if ((c.Name() == "DrawIndexedPrimitive" || c.Name() == "DrawPrimitive") && c.hr == D3D_OK)
                draws.push_back({std::string(c.Name()), c.Arg(0), c.Name() == "DrawPrimitive" ? c.Arg(2) : c.Arg(4),
                                 c.vertexShader, textures[0], textures[1], stage0[D3DTSS_COLORARG1],
                                 renderStates[D3DRS_TEXTUREFACTOR], renderStates[D3DRS_FOGENABLE],
                                 renderStates[D3DRS_SRCBLEND]});
        }
        return draws;
    }

    // The states the passes save, set to values none of them uses.
    void SetOddStates()
    {
        STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        STATEMANAGER.SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        STATEMANAGER.SetRenderState(D3DRS_ALPHAREF, 0x42);
        STATEMANAGER.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
        STATEMANAGER.SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678);
        STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, TRUE);
        STATEMANAGER.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        STATEMANAGER.SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, 1, 2, 3);
        for (DWORD dwStage = 0; dwStage < 8; ++dwStage)
        {
            STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_TEXCOORDINDEX, 1);
            STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
            STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_COLORARG0, D3DTA_SPECULAR);
            STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_RESULTARG, D3DTA_TEMP);
            STATEMANAGER.SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + dwStage), &m);
            if (dwStage < 2)
                continue;
            STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_COLOROP, D3DTOP_ADD);
            STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR);
            STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_MIPFILTER, D3DTEXF_NONE);
        }
        STATEMANAGER.SetVertexShader(D3DFVF_XYZ);
        STATEMANAGER.SetTexture(0, nullptr);
        STATEMANAGER.SetTexture(1, nullptr);
    }
    // Odd states first, so that every state a pass sets reaches the recorder.
    void Render(bool bWater = false)
    {
        SetOddStates();
        Recorder().Clear();
        if (bWater)
            m_map->RenderWater();
        else
            m_map->RenderTerrain();
    }
    void ExpectOddStates()
    {
        EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
        EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_ALPHATESTENABLE), DWORD(FALSE));
        EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_ALPHAREF), 0x42u);
        EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_ALPHAFUNC), DWORD(D3DCMP_LESS));
        EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_TEXTUREFACTOR), 0x12345678u);
        EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_FOGENABLE), DWORD(TRUE));
        EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_ZWRITEENABLE), DWORD(TRUE));
        EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
        EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING), DWORD(FALSE));
        for (DWORD dwStage = 0; dwStage < 8; ++dwStage)
        {
            EXPECT_EQ(STATEMANAGER.GetTextureStageState(dwStage, D3DTSS_TEXCOORDINDEX), 1u) << dwStage;
            EXPECT_EQ(STATEMANAGER.GetTextureStageState(dwStage, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_COUNT3));
            EXPECT_EQ(STATEMANAGER.GetTextureStageState(dwStage, D3DTSS_COLORARG0), DWORD(D3DTA_SPECULAR)) << dwStage;
            EXPECT_EQ(STATEMANAGER.GetTextureStageState(dwStage, D3DTSS_RESULTARG), DWORD(D3DTA_TEMP)) << dwStage;
            D3DMATRIX m{};
            STATEMANAGER.GetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + dwStage), &m);
            EXPECT_EQ(m._41, 1.0f) << dwStage;
            EXPECT_EQ(m._43, 3.0f) << dwStage;
            if (dwStage < 2)
                continue;
            EXPECT_EQ(STATEMANAGER.GetTextureStageState(dwStage, D3DTSS_COLOROP), DWORD(D3DTOP_ADD)) << dwStage;
            EXPECT_EQ(STATEMANAGER.GetTextureStageState(dwStage, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_MIRROR));
            EXPECT_EQ(STATEMANAGER.GetTextureStageState(dwStage, D3DTSS_MIPFILTER), DWORD(D3DTEXF_NONE));
        }
    }

    size_t CountFrom(float fDistance) const
    {
        size_t n = 0;
        for (const auto& [d, i] : m_map->GetRenderList())
            n += d >= fDistance;
        return n;
    }
};

TEST_F(TerrainRenderTest, EverySavedStateIsRestoredOnBothPaths)
{
    for (bool bSoftware : {false, true})
    {
        worldtest::CMapOutdoorProbe& map = Scene(bSoftware);
        map.SetDrawShadow(true);
        map.SetDrawCharacterShadow(true);
        map.SetDrawWireFrame(true);
        SetOddStates();
        LookDownAt(8000.0f, 8000.0f, 20000.0f);
        map.RenderTerrain();
        EXPECT_FALSE(map.GetRenderList().empty()) << bSoftware;
        map.RenderWater();
        ExpectOddStates();

        // Looking up at the sky: nothing visible, nothing drawn, all the same restored.
        m_cameras.GetCurrentCamera()->SetViewParams({8000, -8000, 5000}, {8000, -8000, 90000}, {0, 1, 0});
        CGraphicBase::ApplyMatrices();
        Recorder().Clear();
        map.RenderTerrain();
        EXPECT_TRUE(map.GetRenderList().empty());
        map.RenderWater();
        EXPECT_EQ(Recorder().Count("DrawIndexedPrimitive") + Recorder().Count("DrawPrimitive"), 0u);
        ExpectOddStates();
    }
}

TEST_F(TerrainRenderTest, LayersThenShadowUpToTheDrawLimit)
{
    // Two texture stages: a layer a draw.
    worldtest::DeviceProbe::SetTextureStages(2);
    worldtest::CMapOutdoorProbe& map = Scene();
    map.SetDrawShadow(true);
    LookDownAt(8000.0f, 8000.0f, 3000.0f); // only a few patches around the viewer, none flat
    Render();
    ASSERT_FALSE(map.GetRenderList().empty());
    EXPECT_LT(map.GetRenderList().back().first, 11600.0f);

    int iPatches = 0, iSplats = 0;
    float fRatio = 0.0f;
    EXPECT_EQ(map.GetRenderingStats(&iPatches, &iSplats, &fRatio), (std::vector<int>{1}));
    EXPECT_EQ(iPatches, int(map.GetRenderList().size()));
    EXPECT_EQ(iSplats, 2 * iPatches); // entry 1 and the shadow
    EXPECT_FLOAT_EQ(fRatio, 4.0f);
    const std::vector<SDraw> draws = Draws();
    ASSERT_EQ(draws.size(), size_t(iSplats));
    EXPECT_EQ(draws[0].pTexture1, m_terrain->GetSplatTexture(1));
    EXPECT_EQ(draws[1].srcBlend, DWORD(D3DBLEND_ZERO)); // the multiplied shadow
    EXPECT_EQ(draws[0].primitiveCount, 572u);

    map.SetSplatLimit(1);
    Render();
    EXPECT_EQ(Draws().size(), 2u); // the first layer, then its shadow, then nothing
    EXPECT_EQ(map.GetRenderingStats(&iPatches, &iSplats, &fRatio).size(), 1u);
    EXPECT_EQ(iPatches, 1);

    // A texture set of one entry draws only the shadow layer, or nothing without it.
    map.SetSplatLimit(50000);
    UseTextureSet(1);
    map.RenderTerrain();
    map.GetRenderingStats(&iPatches, &iSplats, &fRatio);
    EXPECT_EQ(iSplats, iPatches);
    map.SetDrawShadow(false);
    map.RenderTerrain();
    map.GetRenderingStats(&iPatches, &iSplats, &fRatio);
    EXPECT_EQ(iSplats, 0);
    EXPECT_FLOAT_EQ(fRatio, 0.0f);
}

// Entries 1 and 2 in stripes across every patch, both shadows on, looking down from 3,000 up: the nearest patches lie
// before fog near - 3,200 (1,800 without environment), the rest in the fog.
class TerrainOnePassTest : public TerrainRenderTest
{
protected:
    // Call after any UseTextureSet: the tiles make the alpha textures of the set's entries.
    worldtest::CMapOutdoorProbe& StripedScene()
    {
        worldtest::CMapOutdoorProbe& map = Scene();
        LoadTiles([](int j, int) { return uint8_t(j % 8 < 4 ? 1 : 2); });
        map.SetDrawShadow(true);
        map.SetDrawCharacterShadow(true);
        LookDownAt(8000.0f, 8000.0f, 3000.0f);
        map.SetTexCoordMatrices();
        map.UpdateShadowMatrices();
        return map;
    }

    struct SStats
    {
        int iPatches = 0, iSplats = 0;
        float fRatio = 0.0f;
        std::vector<int> entries;
        bool operator==(const SStats&) const = default;
    };
    SStats Stats() const
    {
        SStats stats;
        stats.entries = m_map->GetRenderingStats(&stats.iPatches, &stats.iSplats, &stats.fRatio);
        return stats;
    }

    // The stage states and textures as the first draw saw them.
    struct SFirstDraw
    {
        std::map<std::pair<DWORD, DWORD>, DWORD> stages;
        std::map<DWORD, const void*> textures;
        std::map<DWORD, DWORD> renderStates;
        // Unset in the frame: the value before it.
        DWORD Stage(DWORD dwStage, D3DTEXTURESTAGESTATETYPE eType, DWORD dwBefore = ~0u) const
        {
            const auto it = stages.find({dwStage, DWORD(eType)});
            return it == stages.end() ? dwBefore : it->second;
        }
    };
    SFirstDraw FirstDraw() const
    {
        SFirstDraw draw;
        for (const SD3DCall& c : platform::d3d::HeadlessMachine().recorder.Calls())
        {
            if (c.Name() == "SetTextureStageState")
                draw.stages[{c.Arg(0), c.Arg(1)}] = c.Arg(2);
            else if (c.Name() == "SetTexture")
                draw.textures[c.Arg(0)] = c.pObject;
            else if (c.Name() == "SetRenderState")
                draw.renderStates[c.Arg(0)] = c.Arg(1);
            else if (c.Name() == "DrawIndexedPrimitive")
                break;
        }
        return draw;
    }
};

TEST_F(TerrainOnePassTest, LayersAndShadowsShareADrawWithTheStatisticsOfALayerADraw)
{
    worldtest::CMapOutdoorProbe& map = StripedScene();
    for (int iLimit : {50000, 1, 4})
    {
        map.SetSplatLimit(iLimit);
        worldtest::DeviceProbe::SetTextureStages(2);
        Render();
        const SStats one = Stats();
        const size_t uOneByOne = Draws().size();
        worldtest::DeviceProbe::SetTextureStages(8);
        Render();
        EXPECT_EQ(Stats(), one) << iLimit;
        if (iLimit == 50000)
        {
            // Near patches: one draw; in the fog, the layers in one and the shadow in another.
            const size_t uPatches = size_t(one.iPatches), uNear = uPatches - CountFrom(1800.0f);
            ASSERT_GT(uNear, 0u);
            ASSERT_LT(uNear, uPatches);
            EXPECT_EQ(uOneByOne, 3 * uPatches);
            EXPECT_EQ(Draws().size(), uNear + 2 * (uPatches - uNear));
            EXPECT_FLOAT_EQ(one.fRatio, 9.0f);
        }
    }

    // The nearest patch: entry 1's ground, entry 2's ground into the temporary register, blended over by entry 2's
    // alpha, then the static and character shadows multiplied in, lit; nothing to blend with or test against.
    map.SetSplatLimit(50000);
    Render();
    const SFirstDraw draw = FirstDraw();
    CTextureSet& rSet = *CTerrainImpl::GetTextureSet();
    EXPECT_EQ(draw.textures.at(0), rSet.GetTexture(1).pd3dTexture);
    EXPECT_EQ(draw.textures.at(1), rSet.GetTexture(2).pd3dTexture);
    EXPECT_EQ(draw.Stage(0, D3DTSS_RESULTARG), DWORD(D3DTA_CURRENT));
    EXPECT_EQ(draw.Stage(1, D3DTSS_RESULTARG, D3DTA_TEMP), DWORD(D3DTA_TEMP)); // the odd state already
    EXPECT_EQ(draw.textures.at(2), m_terrain->GetSplatTexture(2));
    EXPECT_EQ(draw.Stage(2, D3DTSS_COLOROP), DWORD(D3DTOP_LERP));
    EXPECT_EQ(draw.Stage(2, D3DTSS_COLORARG0), DWORD(D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE));
    EXPECT_EQ(draw.Stage(2, D3DTSS_COLORARG1), DWORD(D3DTA_TEMP));
    EXPECT_EQ(draw.Stage(2, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(draw.Stage(3, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(draw.Stage(4, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(draw.Stage(5, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(draw.renderStates.at(D3DRS_LIGHTING), DWORD(TRUE));
    EXPECT_EQ(draw.renderStates.at(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(draw.renderStates.at(D3DRS_ALPHATESTENABLE), DWORD(FALSE));
    ExpectOddStates();
}

TEST_F(TerrainOnePassTest, WhatKeepsALayerADraw)
{
    worldtest::CMapOutdoorProbe& map = StripedScene();
    const auto DrawsPerPatch = [&]
    {
        Render();
        return double(Draws().size()) / double(Stats().iPatches);
    };
    // A first layer whose ground lets what lies under it through.
    Write("ground/clear.tga", testsupport::MakeTga(4, 4, std::vector<uint32_t>(16, 0xFE336699)));
    UseTextureSet(3, {"ground/clear.tga", "ground/a.tga"});
    EXPECT_FALSE(CTerrainImpl::GetTextureSet()->GetTexture(1).bOpaque);
    EXPECT_TRUE(CTerrainImpl::GetTextureSet()->GetTexture(2).bOpaque);
    EXPECT_EQ(DrawsPerPatch(), 3.0);
    // A device without the temporary register.
    UseTextureSet(3);
    EXPECT_LT(DrawsPerPatch(), 3.0);
    worldtest::DeviceProbe::SetTempRegister(false);
    EXPECT_EQ(DrawsPerPatch(), 3.0);
    worldtest::DeviceProbe::SetTempRegister(true);
    // Too few stages for both layers and both shadows: the layers share a draw, the shadows have their own.
    worldtest::DeviceProbe::SetTextureStages(4);
    EXPECT_EQ(DrawsPerPatch(), 2.0);
    // A material whose alpha the shadow draw's alpha test stops: the layers without it, and no shadow drawn.
    worldtest::DeviceProbe::SetTextureStages(8);
    D3DMATERIAL8 material{};
    material.Diffuse.a = 0.0f;
    STATEMANAGER.SetMaterial(&material);
    EXPECT_EQ(DrawsPerPatch(), 2.0);
    material.Diffuse.a = 1.0f;
    STATEMANAGER.SetMaterial(&material);
    EXPECT_LT(DrawsPerPatch(), 2.0);
    (void)map;
}

// The character shadow multiplies only patches that can reach into its texture's inside; past it the clamped
// texture's white rim would multiply by one.
TEST_F(TerrainOnePassTest, CharacterShadowStageOnlyNearItsSquare)
{
    StripedScene();
    worldtest::DeviceProbe::SetTextureStages(2);
    Render();
    std::map<DWORD, DWORD> stage1, renderStates;
    std::vector<DWORD> shadowOps;
    for (const SD3DCall& c : platform::d3d::HeadlessMachine().recorder.Calls())
    {
        if (c.Name() == "SetTextureStageState" && c.Arg(0) == 1)
            stage1[c.Arg(1)] = c.Arg(2);
        else if (c.Name() == "SetRenderState")
            renderStates[c.Arg(0)] = c.Arg(1);
        else if (c.Name() == "DrawIndexedPrimitive" && renderStates[D3DRS_SRCBLEND] == D3DBLEND_ZERO)
            shadowOps.push_back(stage1[D3DTSS_COLOROP]);
    }
    // Nearest first: the patch under the camera's target multiplies, the farthest lies wholly past the square.
    ASSERT_EQ(shadowOps.size(), size_t(Stats().iPatches));
    EXPECT_EQ(shadowOps.front(), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(shadowOps.back(), DWORD(D3DTOP_DISABLE));
    const auto iNear = std::count(shadowOps.begin(), shadowOps.end(), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(iNear + std::count(shadowOps.begin(), shadowOps.end(), DWORD(D3DTOP_DISABLE)),
              ptrdiff_t(shadowOps.size()));
    EXPECT_LT(iNear, ptrdiff_t(shadowOps.size()) / 2);
    ExpectOddStates();
}

// A fixture's tests on the OpenGL device, off screen, with the pixels a frame of the terrain gives.
template <class TBase>
class TerrainOnGL : public TBase
{
protected:
    void SetUp() override
    {
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Offscreen);
        TBase::SetUp();
    }
    void TearDown() override
    {
        TBase::TearDown();
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Headless);
    }
    std::vector<DWORD> DrawnPixels()
    {
        IDirect3DDevice8* pDevice = CGraphicBase::GetD3DDevice();
        STATEMANAGER.BeginScene();
        pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        this->m_map->RenderTerrain();
        STATEMANAGER.EndScene();
        return testsupport::BackBufferPixels(pDevice);
    }
};

// On the OpenGL device one draw of the layers and shadows gives the pixels of a layer a draw, up to the rounding of the
// frame buffer between those draws.
using TerrainOnePassGLTest = TerrainOnGL<TerrainOnePassTest>;

TEST_F(TerrainOnePassGLTest, OneDrawGivesThePixelsOfALayerADraw)
{
    Write("ground/b.tga", testsupport::MakeTga(4, 4, std::vector<uint32_t>(16, 0xFFCC8844)));
    UseTextureSet(3, {"ground/a.tga", "ground/b.tga"});
    StripedScene();
    // Lit grey, so the shadow draw's multiplication shows.
    STATEMANAGER.SetRenderState(D3DRS_AMBIENT, 0xFFB0B0B0);
    worldtest::DeviceProbe::SetTextureStages(2);
    const std::vector<DWORD> one = DrawnPixels();
    worldtest::DeviceProbe::SetTextureStages(8);
    const std::vector<DWORD> shared = DrawnPixels();
    ASSERT_EQ(one.size(), shared.size());
    ASSERT_FALSE(one.empty());
    int iMost = 0;
    size_t uGround = 0;
    std::map<DWORD, size_t> colours;
    for (size_t i = 0; i < one.size(); ++i)
    {
        for (int iShift : {0, 8, 16})
            iMost = std::max(iMost, std::abs(int((one[i] >> iShift) & 0xFF) - int((shared[i] >> iShift) & 0xFF)));
        uGround += (one[i] & 0xFFFFFF) != 0;
        ++colours[one[i] & 0xFFFFFF];
    }
    // A blend result is rounded to 8 bits after each draw of a layer a draw, only once in the shared draw.
    EXPECT_LE(iMost, 2);
    EXPECT_GT(uGround, one.size() / 2);
    EXPECT_GE(colours.size(), 3u); // both grounds and their blends
}

// The ground one colour, both shadows off and the fog far beyond the map: the two paths give the same picture, from
// high above and from an eye low over the ground, where the patch under it reaches behind it (a vertex there taken as
// in front of the eye stretches its triangles across the screen).
using TerrainPathsGLTest = TerrainOnGL<TerrainRenderTest>;

TEST_F(TerrainPathsGLTest, TheSoftwarePathDrawsTheGroundWhereTheDevicePathDoes)
{
    SEnvironmentData env;
    Environment_Init(env);
    env.m_fFogNearDistance = 150000.0f;
    env.m_fFogFarDistance = 200000.0f;
    struct SView
    {
        D3DXVECTOR3 v3Eye, v3Target;
    };
    for (const SView& v :
         {SView{{8000, -8000, 9000}, {8000, -8100, 1000}}, SView{{8000, -9400, 1200}, {8000, -12000, 1000}},
          SView{{7000, -9000, 1150}, {9000, -8000, 1100}}})
    {
        std::vector<DWORD> pictures[2];
        for (bool bSoftware : {false, true})
        {
            worldtest::CMapOutdoorProbe& map = Scene(bSoftware);
            map.mc_pEnvironmentData = &env;
            map.SetDrawShadow(false);
            map.SetDrawCharacterShadow(false);
            CGraphicBase::SetPerspective(60.0f, 4.0f / 3.0f, 100.0f, 200000.0f);
            m_cameras.GetCurrentCamera()->SetViewParams(v.v3Eye, v.v3Target, {0, 0, 1});
            CGraphicBase::ApplyMatrices();
            pictures[bSoftware] = DrawnPixels();
            map.mc_pEnvironmentData = nullptr;
        }
        ASSERT_EQ(pictures[0].size(), pictures[1].size());
        ASSERT_FALSE(pictures[0].empty());
        size_t uGround = 0, uOther = 0;
        for (size_t i = 0; i < pictures[0].size(); ++i)
        {
            uGround += (pictures[0][i] & 0xFFFFFF) != 0;
            int iMost = 0;
            for (int iShift : {0, 8, 16})
                iMost = std::max(
                    iMost, std::abs(int((pictures[0][i] >> iShift) & 0xFF) - int((pictures[1][i] >> iShift) & 0xFF)));
            uOther += iMost > 2;
        }
        EXPECT_GT(uGround, pictures[0].size() / 4) << v.v3Eye.z;
        // Their edges may round the other way, no more than a row of the screen.
        EXPECT_LE(uOther, 800u) << v.v3Eye.z;
    }
}

TEST_F(TerrainRenderTest, LevelOfDetailStepsOncePerPatch)
{
    worldtest::CMapOutdoorProbe& map = Scene();
    const float h = map.GetHalfVisibleDistance(), t = map.GetVisibleDistance();
    ASSERT_EQ(h, 12800.0f);
    ASSERT_EQ(t, 19200.0f);
    struct SStep
    {
        float fDistance;
        BYTE byLevel;
    };
    for (const auto& steps : {std::vector<SStep>{{h - 1, 0}, {h, 1}, {t - 1, 1}, {t, 2}},
                              std::vector<SStep>{{100, 0}, {t + 100, 1}, {t + 101, 2}}})
    {
        BYTE byLevel = 0;
        DWORD dwCount = 0;
        D3DPRIMITIVETYPE eType = D3DPT_TRIANGLESTRIP;
        map.SetPatchDrawVars(0, &dwCount, &eType);
        for (const SStep& s : steps)
        {
            map.UpdateLevelOfDetail(s.fDistance, &byLevel, &dwCount, &eType);
            EXPECT_EQ(byLevel, s.byLevel) << s.fDistance;
            EXPECT_EQ(dwCount, s.byLevel == 0 ? 572u : s.byLevel == 1 ? 216u : 184u) << s.fDistance;
        }
    }
}

TEST_F(TerrainRenderTest, FarPatchesAreFlatInTheFogColour)
{
    // The hardware path: beyond fog far + 1,600 (11,600 without environment) flat and white.
    worldtest::CMapOutdoorProbe& map = Scene();
    LookDownAt(8000.0f, 8000.0f);
    Render();
    const size_t uFar = CountFrom(11600.0f);
    ASSERT_GT(uFar, 0u);
    size_t uFlat = 0;
    for (const SDraw& d : Draws())
        if (d.colorArg1 == D3DTA_TFACTOR)
        {
            ++uFlat;
            EXPECT_EQ(d.textureFactor, 0xFFFFFFFFu);
            EXPECT_EQ(d.pTexture0, nullptr);
        }
    EXPECT_EQ(uFlat, uFar);

    // With an environment its fog colour and distances count.
    SEnvironmentData env;
    Environment_Init(env);
    env.m_fFogNearDistance = 2000.0f;
    env.m_fFogFarDistance = 4000.0f;
    env.FogColor = D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f);
    map.mc_pEnvironmentData = &env;
    Render();
    uFlat = 0;
    for (const SDraw& d : Draws())
        if (d.colorArg1 == D3DTA_TFACTOR)
        {
            ++uFlat;
            EXPECT_EQ(d.textureFactor, 0xFFFF0000u);
        }
    EXPECT_EQ(uFlat, CountFrom(5600.0f));
    map.mc_pEnvironmentData = nullptr;
}

TEST_F(TerrainRenderTest, SoftwarePathFogPatchesNeedAHardwareVertexShader)
{
    Scene(true);
    LookDownAt(8000.0f, 8000.0f);
    for (bool bShader : {true, false})
    {
        worldtest::DeviceProbe::SetVertexShaderVersion(bShader ? D3DVS_VERSION(1, 1) : D3DVS_VERSION(1, 0));
        Render();
        size_t uFog = 0, uSplat = 0;
        for (const SDraw& d : Draws())
        {
            if (d.vertexShader == D3DFVF_XYZRHW)
            {
                ++uFog;
                EXPECT_EQ(d.textureFactor, 0xFFFFFFFFu);
                EXPECT_EQ(d.primitiveCount, 184u); // level 2
            }
            else
            {
                ++uSplat;
                EXPECT_EQ(d.vertexShader, DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2));
            }
        }
        EXPECT_EQ(uFog, bShader ? CountFrom(10800.0f) : 0u) << bShader;
        EXPECT_GT(CountFrom(10800.0f), 0u);
        EXPECT_GT(uSplat, 0u);
    }
}

TEST_F(TerrainRenderTest, SoftwareFogAlphaAndRing)
{
    worldtest::CMapOutdoorProbe& map = Scene(true);
    SEnvironmentData env;
    Environment_Init(env);
    env.m_fFogNearDistance = 3000.0f;
    env.m_fFogFarDistance = 3000.0f; // no depth range: the factor is not a number
    map.mc_pEnvironmentData = &env;
    LookDownAt(8000.0f, 8000.0f, 20000.0f);
    Render();
    // Every patch up to fog far + 800 is fogged; the factor, infinite or not a number, gives alpha 0 or 255.
    size_t uFogged = 0;
    for (const SD3DCall* c : Recorder().Find("DrawIndexedPrimitive"))
        if (c->stride == 40)
            for (UINT v = 0; v < c->VertexCount(); ++v)
            {
                const DWORD dwDiffuse = c->DataAs<DWORD>(v * 40 + 16);
                ASSERT_EQ(dwDiffuse, c->DataAs<DWORD>(v * 40 + 20));
                ASSERT_TRUE(dwDiffuse >> 24 == 0 || dwDiffuse >> 24 == 255) << std::hex << dwDiffuse;
                ++uFogged;
            }
    EXPECT_GT(uFogged, 0u);
    map.mc_pEnvironmentData = nullptr;
}

TEST_F(TerrainRenderTest, SoftwareCharacterShadowIsCentredOnTheCameraTarget)
{
    // The light looks at the camera's target, which the shadow texture's middle shows: here a vertex of the patch
    // under the viewer (its ninth row and column), the first patch drawn.
    worldtest::CMapOutdoorProbe& map = Scene(true);
    map.SetDrawShadow(true);
    map.SetDrawCharacterShadow(true);
    CGraphicBase::SetPerspective(60.0f, 4.0f / 3.0f, 100.0f, 200000.0f);
    m_cameras.GetCurrentCamera()->SetViewParams({8000, -7900, 3000}, {8000, -8000, 1000}, {0, 0, 1});
    CGraphicBase::ApplyMatrices();
    map.SetTexCoordMatrices();
    map.UpdateShadowMatrices();
    Render();
    DWORD dwSrcBlend = 0;
    const SD3DCall* pShadow = nullptr;
    for (const SD3DCall& c : Recorder().Calls())
    {
        if (c.Name() == "SetRenderState" && c.Arg(0) == D3DRS_SRCBLEND)
            dwSrcBlend = c.Arg(1);
        else if (c.Name() == "DrawIndexedPrimitive" && dwSrcBlend == D3DBLEND_ZERO)
        {
            pShadow = &c;
            break;
        }
    }
    ASSERT_NE(pShadow, nullptr);
    ASSERT_EQ(pShadow->stride, 40u);
    ASSERT_EQ(pShadow->VertexCount(), UINT(CTerrainPatch::PATCH_VERTEX_COUNT));
    constexpr size_t c_uTarget = 8 * CTerrainPatch::PATCH_VERTEX_STRIDE + 8;
    EXPECT_NEAR(pShadow->DataAs<float>(c_uTarget * 40 + 32), 0.5f, 1e-3f);
    EXPECT_NEAR(pShadow->DataAs<float>(c_uTarget * 40 + 36), 0.5f, 1e-3f);
}

TEST_F(TerrainRenderTest, WaterFramesWaveAndDistance)
{
    for (int i = 1; i <= 30; ++i)
    {
        char szName[64];
        std::snprintf(szName, sizeof(szName), "quor Work/special/water/%02d.dds", i); // the drive is dropped
        Write(szName, testsupport::MakeTga(4, 4, std::vector<uint32_t>(16, 0xFF000000u | uint32_t(i))));
    }
    worldtest::CMapOutdoorProbe& map = Scene();
    map.LoadWaterTexture();
    LookDownAt(8000.0f, 8000.0f);
    map.RenderTerrain();
    ASSERT_FALSE(map.GetRenderList().empty());

    CTimer timer;
    timer.UseFixedStepTime();
    timer.ResetCurrentTime();
    DWORD dwNow = 0;
    platform::SetTimeSource([&dwNow] { return dwNow; });
    StartRunningTimer();
    const auto FrameTexture = [&](DWORD dwMs)
    {
        dwNow = dwMs;
        Render(true);
        const SD3DCall* c = Recorder().Find("SetTexture").empty() ? nullptr : Recorder().Find("SetTexture")[0];
        return c ? c->pObject : nullptr;
    };
    const void* pFirst = FrameTexture(0);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(FrameTexture(69), pFirst);
    const void* pSecond = FrameTexture(70);
    EXPECT_NE(pSecond, pFirst);
    EXPECT_EQ(FrameTexture(2100), pFirst);

    // The textured pass ends before the visible distance; beyond it the water is drawn untextured.
    Render(true);
    size_t uTextured = 0, uPlain = 0;
    for (const SDraw& d : Draws())
        (d.pTexture0 ? uTextured : uPlain) += 1;
    EXPECT_EQ(uPlain, CountFrom(map.GetVisibleDistance()));
    EXPECT_EQ(uTextured + uPlain, map.GetRenderList().size());
    EXPECT_EQ(Draws()[0].primitiveCount, 16u * 16u * 2u);

    // A patch exactly at the visible distance is drawn untextured.
    const long lPatch = map.GetRenderList()[0].second;
    map.m_PatchVector = {{map.GetVisibleDistance(), lPatch}};
    Render(true);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].pTexture0, nullptr);

    // The part hidden: nothing at all.
    map.SetVisiblePart(CMapOutdoor::PART_WATER, false);
    Recorder().Clear();
    map.RenderWater();
    EXPECT_EQ(Recorder().Total(), 0u);
}

TEST_F(TerrainRenderTest, TheWaveGlidesBetweenZeroAndFifteenDown)
{
    worldtest::CMapOutdoorProbe& map = Scene();
    LookDownAt(8000.0f, 8000.0f);
    map.RenderTerrain();
    map.m_PatchVector.resize(1);
    CTimer timer;
    timer.UseFixedStepTime();
    timer.ResetCurrentTime();
    const auto Height = [&]
    {
        map.RenderWater();
        D3DMATRIX m{};
        STATEMANAGER.GetTransform(D3DTS_WORLD, &m);
        return m._43;
    };
    EXPECT_EQ(Height(), 0.0f);
    timer.Adjust(300);
    EXPECT_EQ(Height(), 0.0f); // the first wave: 300 ms, nowhere
    timer.Adjust(1);
    EXPECT_EQ(Height(), 0.0f); // a new glide starts here
    for (int i = 0; i < 100; ++i)
    {
        timer.Adjust(100);
        const float f = Height();
        ASSERT_LE(f, 0.0f);
        ASSERT_GE(f, -float(CMapOutdoor::c_iWaveDeepest));
    }
}

TEST_F(TerrainRenderTest, TheSceneListsOnlyWaterNoWaveSinksUnderTheGround)
{
    // Ground at 1,000 everywhere: water 10 deep sinks under it at the bottom of a wave, 200 deep never does.
    for (const int32_t lLevel : {1010, 1200})
    {
        worldtest::CMapOutdoorProbe& map = Scene(false, lLevel);
        LookDownAt(8000.0f, 8000.0f, 3000.0f);
        ProjectionProbe::SetWorld(CGraphicBase::GetIdentityMatrix());
        map.RenderTerrain();
        ASSERT_FALSE(map.GetRenderList().empty());
        Render(true);
        EXPECT_FALSE(Draws().empty()) << lLevel; // the shallows are drawn all the same
        TSceneThings things;
        map.ListSceneThings(things);
        const auto uWater = size_t(
            std::count_if(things.begin(), things.end(), [](const SSceneThing& t) { return t.strKind == "water"; }));
        if (lLevel == 1010)
            EXPECT_EQ(uWater, 0u);
        else
            EXPECT_GT(uWater, 0u);
    }
}
} // namespace

namespace
{
// The fog its environment sets, and the ground a view sees through it, for the scene record beside a screenshot: each
// sample the distance from the eye to the flat ground seen at its pixel, none past the far plane or the map's edge.
TEST_F(TerrainRenderTest, TheSceneFogIsTheEnvironmentsAndItsGroundLiesWhereTheViewSeesIt)
{
    worldtest::CMapOutdoorProbe& map = Scene();
    EXPECT_FALSE(map.GetSceneFog().bEnable); // no environment, no fog
    SEnvironmentData env;
    Environment_Init(env);
    env.bFogEnable = TRUE;
    env.m_fFogNearDistance = 2000.0f;
    env.m_fFogFarDistance = 4000.0f;
    env.FogColor = D3DXCOLOR(1.0f, 0.5f, 0.0f, 1.0f);
    map.mc_pEnvironmentData = &env;
    const SSceneFog kFog = map.GetSceneFog();
    EXPECT_TRUE(kFog.bEnable);
    EXPECT_FALSE(kFog.bDensity);
    EXPECT_EQ(kFog.dwColour, 0xFF8000u);
    EXPECT_EQ(kFog.fStart, 2000.0f);
    EXPECT_EQ(kFog.fEnd, 4000.0f);
    map.mc_pEnvironmentData = nullptr;

    // From 500 over the ground, 8,000 south of the map's north edge, looking north and a little down.
    // The fixture's terrain in the middle slot, as the map loads the one under the viewer.
    map.m_sCenterCoordX = map.m_sCenterCoordY = 0;
    const float fGround = map.GetTerrainHeight(8000.0f, -8000.0f);
    const D3DXVECTOR3 v3Eye(8000.0f, -8000.0f, fGround + 500.0f);
    CCamera& rCamera = *m_cameras.GetCurrentCamera();
    rCamera.SetViewParams(v3Eye, {8000.0f, -7000.0f, fGround + 300.0f}, {0, 0, 1});
    for (const float fFar : {20000.0f, 5000.0f})
    {
        const SSceneView kView = MakeSceneView(rCamera, 30.0f, 4.0f / 3.0f, 100.0f, fFar, 160, 120);
        std::vector<SSceneFogSample> kSamples;
        map.ListSceneFogGround(kView, 2000.0f, &kSamples);
        ASSERT_GT(kSamples.size(), 20u) << fFar;
        const CSceneViewScope kScope(kView);
        float fFarthest = 0.0f;
        for (const SSceneFogSample& s : kSamples)
        {
            ASSERT_EQ(s.x % 8, 4);
            ASSERT_EQ(s.y % 2, 0); // every second row up from the one above the foot
            ASSERT_GE(s.fDistance, 2000.0f);
            fFarthest = std::max(fFarthest, s.fDistance);
            // The ground point that far from the eye seen in the sample's column shows at the sample's row.
            const float fRadius = std::sqrt(s.fDistance * s.fDistance - 500.0f * 500.0f);
            float fBest = 1.0e9f, fRow = 0.0f;
            for (int i = 0; i <= 3600; ++i)
            {
                const float fAngle = 3.14159265f * float(i) / 3600.0f;
                const D3DXVECTOR3 v3At = ProjectScenePoint(
                    D3DXVECTOR3(v3Eye.x + fRadius * std::cos(fAngle), v3Eye.y + fRadius * std::sin(fAngle), fGround));
                if (std::fabs(v3At.x - (float(s.x) + 0.5f)) < fBest)
                    fBest = std::fabs(v3At.x - (float(s.x) + 0.5f)), fRow = v3At.y;
            }
            EXPECT_NEAR(fRow, float(s.y) + 0.5f, 0.5f) << s.x << " " << s.y << " " << s.fDistance;
        }
        // Up to the map's north edge 8,000 off (beyond it nothing is drawn), or the far plane before it.
        EXPECT_GT(fFarthest, std::min(fFar, 8000.0f) * 0.9f) << fFar;
        EXPECT_LT(fFarthest, std::min(fFar * 1.1f, 8000.0f * 1.1f)) << fFar;
    }

    // Where the ground shows: each block's middle pixel and the point of the terrain there, on the ground and shown
    // at that pixel; none above the horizon, and the nearest row of blocks near the eye.
    const SSceneView kView = MakeSceneView(rCamera, 30.0f, 4.0f / 3.0f, 100.0f, 20000.0f, 160, 120);
    std::vector<SSceneGroundPlace> kPlaces;
    map.ListSceneGroundPlaces(kView, &kPlaces);
    ASSERT_GT(kPlaces.size(), 100u);
    const CSceneViewScope kScope(kView);
    bool bFootRow = false;
    for (const SSceneGroundPlace& c_rPlace : kPlaces)
    {
        ASSERT_EQ(c_rPlace.x % 8, 4);
        ASSERT_EQ(c_rPlace.y % 8, 4);
        EXPECT_NEAR(c_rPlace.v3At.z, map.GetTerrainHeight(c_rPlace.v3At.x, c_rPlace.v3At.y), 2.0f);
        const D3DXVECTOR3 v3Shown = ProjectScenePoint(c_rPlace.v3At);
        EXPECT_NEAR(v3Shown.x, float(c_rPlace.x) + 0.5f, 0.5f) << c_rPlace.x << " " << c_rPlace.y;
        EXPECT_NEAR(v3Shown.y, float(c_rPlace.y) + 0.5f, 0.5f) << c_rPlace.x << " " << c_rPlace.y;
        bFootRow = bFootRow || (c_rPlace.y == 116 && std::fabs(c_rPlace.v3At.y - v3Eye.y) < 2000.0f);
    }
    EXPECT_TRUE(bFootRow);
}
} // namespace
