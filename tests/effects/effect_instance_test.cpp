#include "effects/light/LightInstance.h"
#include "effects/particle/ParticleSystemInstance.h"
#include "graphics/state/StateManager.h"
#include "platform/sound/SoundRuntime.h"
#include "sound/data/SoundData.h"
#include "sound/manager/SoundManager.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/TdeWriter.h"
#include "tools/soundmaker/SoundMaker.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
const D3DXVECTOR3 c_v3Zero(0, 0, 0);

class EffectInstanceTest : public EffectFixture
{
protected:
    // Registers the script and creates one instance of it at the origin.
    DWORD Create(const std::string& c_rName, const std::string& c_rScript)
    {
        WriteData(c_rName, c_rScript);
        DWORD dwKey = 0;
        EXPECT_TRUE(m_effects.RegisterEffectWithCRC(c_rName.c_str(), &dwKey));
        return m_effects.CreateEffect(dwKey, c_v3Zero, c_v3Zero);
    }
    // One frame: the clock moves on, then the manager updates.
    void Frame(float fSeconds)
    {
        Step(fSeconds);
        m_effects.Update();
    }
    const CLight* Light(DWORD dwIndex)
    {
        const CEffectInstance* pInstance = m_effects.GetInstance(dwIndex);
        return pInstance ? m_lights.GetLight(pInstance->GetLights()[0]->GetLightID()) : nullptr;
    }
};

TEST_F(EffectInstanceTest, TheFirstElapsedTimeCountsFromBinding)
{
    WritePicture("fx/a.tga");
    Step(3.0f); // the clock runs before the effect exists
    const DWORD dwIndex = Create("fx/a.tse", ParticleScript("a.tga"));
    Frame(0.5f);
    const CParticleSystemInstance* pSystem = m_effects.GetInstance(dwIndex)->GetParticleSystems()[0];
    EXPECT_FLOAT_EQ(pSystem->GetLocalTime(), 0.5f);
    EXPECT_EQ(pSystem->GetParticleCount(), 5);
}

// The scene lists an effect by the particles it draws: sparks flown behind the eye or past the far plane leave the
// others listed (the camera looks along +y from y -1000, far plane at 10,000; the others stay at the origin).
TEST_F(EffectInstanceTest, SceneBoxLeavesOutParticlesBeyondTheDepthRange)
{
    WritePicture("fx/a.tga");
    const DWORD dwIndex = Create("fx/a.tse", ParticleScript("a.tga"));
    Frame(0.5f);
    const CParticleSystemInstance* pSystem = m_effects.GetInstance(dwIndex)->GetParticleSystems()[0];
    const std::vector<CParticleInstance*>& c_rParticles = pSystem->GetParticles(0);
    ASSERT_EQ(c_rParticles.size(), 5u);
    CGraphicBase::SetPositionCamera(0, 0, 0, 1000.0f, 0.0f, 0.0f); // the same view, as the game sets it each frame
    auto listed = [&]()
    {
        TSceneThings kThings;
        m_effects.ListSceneThings(kThings);
        return kThings;
    };
    const TSceneThings kAll = listed();
    ASSERT_EQ(kAll.size(), 1u);
    const SSceneThing& c_rAll = kAll[0];
    EXPECT_LT(c_rAll.fLeft, 400.0f);
    EXPECT_GT(c_rAll.fRight, 400.0f);
    EXPECT_LT(c_rAll.fRight - c_rAll.fLeft, 40.0f);

    const std::vector<D3DXVECTOR3> kAway = {{0, -5000, 0}, {300, -1200, 50}, {0, 20000, 0}, {-50000, 15000, 0}};
    for (size_t i = 0; i < kAway.size(); ++i)
        c_rParticles[i]->m_v3Position = kAway[i];
    const TSceneThings kOne = listed();
    ASSERT_EQ(kOne.size(), 1u) << "one spark still in view";
    EXPECT_FLOAT_EQ(kOne[0].fLeft, c_rAll.fLeft);
    EXPECT_FLOAT_EQ(kOne[0].fTop, c_rAll.fTop);
    EXPECT_FLOAT_EQ(kOne[0].fRight, c_rAll.fRight);
    EXPECT_FLOAT_EQ(kOne[0].fBottom, c_rAll.fBottom);
    EXPECT_FLOAT_EQ(kOne[0].fDepth, c_rAll.fDepth);

    c_rParticles[4]->m_v3Position = D3DXVECTOR3(0, -3000, 0);
    EXPECT_TRUE(listed().empty()) << "none in view";
}

// A spark by the eye whose quad the near plane cuts is boxed by the part beyond the plane, never the whole screen; each
// spark's own box follows the effect's on its line. The camera looks down at the origin from above y -1000: the
// sparks' quads lie flat, so the near plane (100 along the view) crosses one whose middle lies on it.
TEST_F(EffectInstanceTest, SceneBoxOfASparkTheNearPlaneCutsIsThePartBeyondIt)
{
    WritePicture("fx/a.tga");
    std::string strScript = ParticleScript("a.tga");
    strScript.replace(strScript.find("BillboardType 0"), 15, "BillboardType 3");
    const DWORD dwIndex = Create("fx/a.tse", strScript);
    Frame(0.5f);
    const std::vector<CParticleInstance*>& c_rParticles =
        m_effects.GetInstance(dwIndex)->GetParticleSystems()[0]->GetParticles(0);
    ASSERT_EQ(c_rParticles.size(), 5u);
    // The projection as the game sets it each frame, then this view.
    CGraphicBase::SetPositionCamera(0, 0, 0, 1000.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 v3Eye(0, -1000, 500);
    m_cameras.GetCurrentCamera()->SetViewParams(v3Eye, c_v3Zero, D3DXVECTOR3(0, 0, 1));
    CGraphicBase::SetEyeCamera(v3Eye.x, v3Eye.y, v3Eye.z, 0, 0, 0, 0, 0, 1);
    D3DXVECTOR3 v3View = -v3Eye;
    D3DXVec3Normalize(&v3View, &v3View);
    auto listed = [&]()
    {
        TSceneThings kThings;
        m_effects.ListSceneThings(kThings);
        return kThings;
    };
    for (CParticleInstance* pParticle : c_rParticles)
        pParticle->m_v3Position = v3Eye + v3View * 100.0f;
    const TSceneThings kCut = listed();
    ASSERT_EQ(kCut.size(), 1u);
    // The quad's far half lies beyond the plane: from the screen's middle up, as wide as the quad.
    EXPECT_NEAR(kCut[0].fBottom, 300.0f, 1.0f);
    EXPECT_GT(kCut[0].fTop, 230.0f);
    EXPECT_LT(kCut[0].fTop, 280.0f);
    EXPECT_LT(kCut[0].fLeft, 400.0f);
    EXPECT_GT(kCut[0].fRight, 400.0f);
    EXPECT_LT(kCut[0].fRight - kCut[0].fLeft, 300.0f) << "the quad's width, not the screen's";
    EXPECT_LT(kCut[0].fDepth, 0.01f) << "at the near plane";
    int aiQuad[4] = {};
    ASSERT_EQ(
        std::sscanf(kCut[0].strMore.c_str(), " quads %d %d %d %d", &aiQuad[0], &aiQuad[1], &aiQuad[2], &aiQuad[3]), 4)
        << kCut[0].strMore;
    EXPECT_NEAR(aiQuad[3], 300, 1);
    EXPECT_NEAR(aiQuad[2] - aiQuad[0], kCut[0].fRight - kCut[0].fLeft, 2.0f);

    // Four sparks wholly before the plane are not drawn; the fifth, farther, is boxed alone.
    c_rParticles[4]->m_v3Position = v3View * 200.0f;
    for (size_t i = 0; i < 4; ++i)
        c_rParticles[i]->m_v3Position = v3Eye + v3View * 80.0f;
    const TSceneThings kFar = listed();
    ASSERT_EQ(kFar.size(), 1u);
    EXPECT_LT(kFar[0].fTop, 300.0f);
    EXPECT_GT(kFar[0].fBottom, 300.0f);
    EXPECT_LT(kFar[0].fRight - kFar[0].fLeft, 40.0f);
    EXPECT_EQ(std::count(kFar[0].strMore.begin(), kFar[0].strMore.end(), ' '), 5) << kFar[0].strMore;
}

// A bolt without sparks is listed by what it draws and lights: its mesh's box round the triangles it draws, its light's
// round the ball the light reaches, each after its key on the effect's line, the effect's box round both. The camera
// looks along +y from y -1000, 1119.6 pixels to a unit at a unit's distance.
TEST_F(EffectInstanceTest, SceneLineListsTheMeshesAndTheLightsOfAnEffect)
{
    WritePicture("fx/a.tga");
    testsupport::STdeMesh kMesh;
    kMesh.strTexture = "fx/a.tga";
    kMesh.frames.assign(2, testsupport::QuadFrame());
    for (testsupport::STdeFrame& rFrame : kMesh.frames)
        rFrame.positions = {0, 0, 0, 100, 0, 0, 100, 0, 100, 0, 0, 100}; // upright, facing the camera
    WriteBytes("fx/bolt.tde", testsupport::CTdeWriter().Write(true, {kMesh}));
    const DWORD dwIndex = Create(
        "fx/bolt.tse", "Group mesh\n{\n\tMeshFileName \"bolt.tde\"\n\tMeshAnimationLoopEnable 1\n"
                       "\tMeshAnimationFrameDelay 0.1\n\tMeshElementCount 1\n\tGroup element\n\t{\n"
                       "\t\tBillboardType 0\n\t\tBlendingEnable 1\n\t\tBlendingSrcType 2\n\t\tBlendingDestType 2\n"
                       "\t\tTextureAnimationLoopEnable 1\n\t\tTextureAnimationFrameDelay 0.1\n"
                       "\t\tColorFactor 1 1 1 1\n\t\tTimeEventAlpha 0 1\n"
                       "\t}\n}\n" +
                           LightGroup("\tDuration 10\n\tTimeEventRange 0 0.5\n"));
    Frame(0.05f);
    Frame(0.05f);
    CGraphicBase::SetPositionCamera(0, 0, 0, 1000.0f, 0.0f, 0.0f);
    TSceneThings kThings;
    m_effects.ListSceneThings(kThings);
    ASSERT_EQ(kThings.size(), 1u);
    int aiMesh[4] = {}, aiLight[4] = {}, aiReach[4] = {};
    ASSERT_EQ(std::sscanf(kThings[0].strMore.c_str(), " quads meshes %d %d %d %d lights %d %d %d %d reach %d %d %d %d",
                          &aiMesh[0], &aiMesh[1], &aiMesh[2], &aiMesh[3], &aiLight[0], &aiLight[1], &aiLight[2],
                          &aiLight[3], &aiReach[0], &aiReach[1], &aiReach[2], &aiReach[3]),
              12)
        << kThings[0].strMore;
    // The light at the effect's place, the origin, reaching 150.
    EXPECT_EQ(std::vector<int>(aiReach, aiReach + 4), (std::vector<int>{0, 0, 0, 150}));
    // The quad, 100 wide and tall at 1000, stands on the screen's middle.
    EXPECT_NEAR(aiMesh[2] - aiMesh[0], 112, 3);
    EXPECT_NEAR(aiMesh[3], 300, 1);
    EXPECT_NEAR(aiMesh[1], 188, 2);
    EXPECT_TRUE(std::abs(aiMesh[0] - 400) <= 1 || std::abs(aiMesh[2] - 400) <= 1) << aiMesh[0] << " " << aiMesh[2];
    // The light's reach of 150 at the origin: its cube's near face at 850 is 198 pixels each way of the middle.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(aiLight[i], (i % 2 ? 300 : 400) + (i < 2 ? -198 : 198), 2) << i;
    EXPECT_NEAR(kThings[0].fLeft, aiLight[0], 1.0f);
    EXPECT_NEAR(kThings[0].fBottom, aiLight[3], 1.0f);

    // The eye 60 before the quad, nearer than the near plane: the mesh is not drawn, the light reaches everywhere.
    const D3DXVECTOR3 v3Eye(50, -60, 50);
    m_cameras.GetCurrentCamera()->SetViewParams(v3Eye, D3DXVECTOR3(50, 0, 50), D3DXVECTOR3(0, 0, 1));
    CGraphicBase::SetEyeCamera(v3Eye.x, v3Eye.y, v3Eye.z, 50, 0, 50, 0, 0, 1);
    kThings.clear();
    m_effects.ListSceneThings(kThings);
    ASSERT_EQ(kThings.size(), 1u);
    EXPECT_EQ(kThings[0].strMore, " quads lights 0 0 800 600 reach 0 0 0 150");
    EXPECT_EQ(dwIndex, std::stoul(kThings[0].strName));
}

TEST_F(EffectInstanceTest, RenderPutsBackTheStatesItSaved)
{
    WritePicture("fx/a.tga");
    const DWORD dwIndex = Create("fx/a.tse", ParticleScript("a.tga"));
    Frame(0.5f);
    CStateManager& r = CStateManager::Instance();
    const std::pair<D3DRENDERSTATETYPE, DWORD> c_aStates[] = {
        {D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_ALPHATESTENABLE, TRUE},   {D3DRS_CULLMODE, D3DCULL_CW},   {D3DRS_ZWRITEENABLE, TRUE},
    };
    for (auto [eState, dwValue] : c_aStates)
        r.SetRenderState(eState, dwValue);
    r.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    r.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);

    Recorder().Clear();
    ASSERT_TRUE(m_effects.GetInstance(dwIndex)->Render());
    EXPECT_EQ(Recorder().Count("DrawPrimitiveUP"), 5u);
    for (auto [eState, dwValue] : c_aStates)
        EXPECT_EQ(r.GetRenderState(eState), dwValue) << eState;
    EXPECT_EQ(r.GetTextureStageState(0, D3DTSS_MINFILTER), DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(r.GetTextureStageState(0, D3DTSS_MAGFILTER), DWORD(D3DTEXF_LINEAR));
    // The particle element's own blend and colour operation stay as it left them.
    EXPECT_EQ(r.GetTextureStageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));

    m_effects.HideEffect();
    Recorder().Clear();
    EXPECT_FALSE(m_effects.GetInstance(dwIndex)->Render());
    EXPECT_EQ(Recorder().Count("DrawPrimitiveUP"), 0u);
}

TEST_F(EffectInstanceTest, SoundsPlayOnTheirFramesOneFramePerSoundUpdate)
{
    soundrt::ResetForTests();
    CSoundData::InstallPackFileCallbacks();
    const auto tone =
        soundmaker::MakeWav(soundmaker::EFormat::Pcm16, 8000, 1, soundmaker::MakeSine(8000, 1, 0.5f, 440.0f, 0.5f));
    for (const char* c_szName : {"a.wav", "b.wav", "c.wav"})
        WriteBytes(c_szName, tone);
    WriteData("sound/fx/s.tss", "sounddatacount 3\nsounddata00 0 a.wav\nsounddata01 0 b.wav\n"
                                "sounddata02 0.05 c.wav\n");
    {
        CSoundManager sound;
        ASSERT_TRUE(sound.Create());
        WriteData("quor work/fx/s.tse", LightGroup(""));
        DWORD dwKey = 0;
        ASSERT_TRUE(m_effects.RegisterEffectWithCRC("d:/quor work/fx/s.tse", &dwKey));
        m_effects.CreateEffect(dwKey, c_v3Zero, c_v3Zero);
        auto starts = []
        {
            const auto calls = soundrt::TakeCalls();
            return std::count_if(calls.begin(), calls.end(),
                                 [](const std::string& c) { return c.rfind("AIL_start_3D_sample", 0) == 0; });
        };
        starts();
        m_effects.UpdateSound(); // frame 0: both
        EXPECT_EQ(starts(), 2);
        m_effects.UpdateSound();
        m_effects.UpdateSound();
        EXPECT_EQ(starts(), 0);
        m_effects.UpdateSound(); // frame 3 = 0.05 s
        EXPECT_EQ(starts(), 1);
        m_effects.UpdateSound();
        EXPECT_EQ(starts(), 0);
        m_effects.Destroy();
        sound.Destroy();
    }
    soundrt::ResetForTests();
}

TEST_F(EffectInstanceTest, LightEndsTheEffectWhenItsClockReachesTheDuration)
{
    // Particles that are gone by 0.4 s beside a light of 1 s.
    WritePicture("fx/a.tga");
    const DWORD dwIndex =
        Create("fx/a.tse", ParticleScript("a.tga", 10.0f, 0.1f, 0.25f) + LightGroup("\tDuration 1\n"));
    int iUpdates = 0;
    while (m_effects.IsAliveEffect(dwIndex) && iUpdates < 20)
    {
        Frame(0.25f);
        ++iUpdates;
    }
    // One update to start, then four of 0.25 s.
    EXPECT_EQ(iUpdates, 5);
    EXPECT_EQ(m_effects.GetInstanceCount(), 0u);
}

TEST_F(EffectInstanceTest, LightLoops)
{
    const DWORD dwThrice = Create("fx/a.tse", LightGroup("\tDuration 1\n\tLoopFlag 1\n\tLoopCount 3\n"));
    const DWORD dwEndless = Create("fx/b.tse", LightGroup("\tDuration 1\n\tLoopFlag 1\n\tLoopCount 0\n"));
    int iUpdates = 0;
    while (m_effects.IsAliveEffect(dwThrice) && iUpdates < 50)
    {
        Frame(0.5f);
        ++iUpdates;
    }
    EXPECT_EQ(iUpdates, 7); // one to start, then three durations of two updates
    for (int i = 0; i < 40; ++i)
        Frame(0.5f);
    EXPECT_TRUE(m_effects.IsAliveEffect(dwEndless));
    EXPECT_NE(Light(dwEndless), nullptr);
}

TEST_F(EffectInstanceTest, LightRangeFollowsItsTable)
{
    const DWORD dwHalf = Create("fx/a.tse", LightGroup("\tTimeEventRange 0 0.5\n"));
    const DWORD dwNegative = Create("fx/b.tse", LightGroup("\tTimeEventRange 0 -1\n"));
    Frame(0.1f);
    Frame(0.1f);
    ASSERT_NE(Light(dwHalf), nullptr);
    EXPECT_EQ(Light(dwHalf)->GetLightRecord().Range, 150.0f);
    EXPECT_EQ(Light(dwNegative)->GetLightRecord().Range, 0.0f);
}

TEST_F(EffectInstanceTest, LightExistsAtBindingAndFollowsTheMatrixFromTheSecondUpdate)
{
    const DWORD dwIndex =
        Create("fx/a.tse", "Group light\n{\n\tStartTime 2\n\tTimeEventPosition 0 MOVING_TYPE_DIRECT 0 0 10\n" +
                               LightGroup("").substr(std::string("Group light\n{\n").size()));
    const CLight* pLight = Light(dwIndex);
    ASSERT_NE(pLight, nullptr);
    D3DXMATRIX mat;
    D3DXMatrixTranslation(&mat, 100, 0, 0);
    m_effects.SelectEffectInstance(dwIndex);
    m_effects.SetEffectInstanceGlobalMatrix(mat);
    EXPECT_EQ(pLight->GetLightRecord().Position.z, 10.0f); // untransformed
    EXPECT_EQ(pLight->GetLightRecord().Position.x, 0.0f);
    Frame(0.1f);
    EXPECT_EQ(pLight->GetLightRecord().Position.x, 0.0f);
    Frame(0.1f);
    EXPECT_EQ(pLight->GetLightRecord().Position.x, 100.0f);
    EXPECT_EQ(pLight->GetLightRecord().Position.z, 10.0f);

    // Deactivated, the light is gone at the next update, and with it the effect.
    const DWORD dwLight = m_effects.GetInstance(dwIndex)->GetLights()[0]->GetLightID();
    m_effects.DeactivateEffectInstance(dwIndex);
    Frame(0.1f);
    EXPECT_EQ(m_lights.GetLight(dwLight), nullptr);
    EXPECT_FALSE(m_effects.IsAliveEffect(dwIndex));
}
} // namespace
