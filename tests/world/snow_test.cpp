/*
 * Steps a CSnowEnvironment through frames of chosen length and checks how flakes are born, fall,
 * die and are drawn. Each Update moves the living flakes, removes the dead and, while the snow is
 * enabled, adds up to ten new ones below a limit of 3,000. Render turns them into camera-facing
 * quads in a single indexed draw, which the tests read from the recorder. The camera direction,
 * the centre position and the static update clock all shape the result, so the fixture sets them
 * before each test.
 */
#include "foundation/base/Random.h"
#include "foundation/timer/Timer.h"
#include "graphics/camera/CameraManager.h"
#include "tests/world/WorldFixture.h"
#include "world/snow/SnowEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class SnowTest : public worldtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        CreateWindowed();
        // A fixed seed gives every run the same flakes.
        SetRandomSeed(11);
        m_timer.UseFixedStepTime();
        m_timer.ResetCurrentTime();
        // The clock is static and outlives any one environment, so time left from an earlier test
        // would otherwise leak into this one.
        CSnowEnvironment::ResetUpdateClock();
        // Looking along +x from the player.
        m_cameras.GetCurrentCamera()->SetViewParams({0, 0, 100}, {100, 0, 100}, {0, 0, 1});
        m_snow = std::make_unique<CSnowEnvironment>();
        // Comes before SetCenterPosition because a snow that is off ignores a new centre.
        m_snow->Enable();
        m_snow->SetCenterPosition({1000, 2000, 50});
    }
    void TearDown() override
    {
        m_snow.reset();
        WorldFixture::TearDown();
    }
    // One frame of the given length.
    void Step(DWORD ms)
    {
        // The timer moves first, so that this Update already sees the elapsed time. A step of 0
        // still gives birth to flakes.
        m_timer.Adjust(ms);
        m_snow->Update();
    }

    CTimer m_timer;
    CCameraManager m_cameras;
    std::unique_ptr<CSnowEnvironment> m_snow;
};

TEST_F(SnowTest, FlakesAreBornAheadAndFall)
{
    Step(0);
    ASSERT_EQ(m_snow->GetParticles().size(), 10u);
    for (const CSnowParticle* c_pFlake : m_snow->GetParticles())
    {
        const float dx = c_pFlake->m_v3Position.x - 4500.0f; // 3,500 ahead along x
        const float dy = c_pFlake->m_v3Position.y - 2000.0f;
        // The flakes start within 7,000 of a point ahead of the player; the extra 0.5 allows for
        // float rounding.
        EXPECT_LE(std::sqrt(dx * dx + dy * dy), 7000.5f);
        // 1,500 to 2,000 above the player's height of 50.
        EXPECT_GE(c_pFlake->m_v3Position.z, 1550.0f);
        EXPECT_LE(c_pFlake->m_v3Position.z, 2050.0f);
        EXPECT_LE(c_pFlake->m_v3Velocity.z, -50.0f);
        EXPECT_GE(c_pFlake->m_v3Velocity.z, -200.0f);
        EXPECT_GE(c_pFlake->m_fHalfWidth, 2.0f);
        EXPECT_LE(c_pFlake->m_fHalfWidth, 7.0f);
    }
    const float fz = m_snow->GetParticles()[0]->m_v3Position.z;
    const float fv = m_snow->GetParticles()[0]->m_v3Velocity.z;
    Step(1000);
    // One second at the flake's own speed moves it by exactly that speed.
    EXPECT_NEAR(m_snow->GetParticles()[0]->m_v3Position.z, fz + fv, 0.01f);
    EXPECT_EQ(m_snow->GetParticles().size(), 20u);
}

// Ten births a frame up to 3,000, with the remaining room worked out anew after each birth.
TEST_F(SnowTest, TheLimitIsRecomputedAfterEachBirth)
{
    for (int i = 0; i < 299; ++i)
        Step(0);
    EXPECT_EQ(m_snow->GetParticles().size(), 2990u);
    // 2,990 live leave room for 10. Births count up while the room counts down: 0 < 10, 1 < 9, on
    // to 4 < 6, and 5 < 5 stops after five.
    Step(0);
    EXPECT_EQ(m_snow->GetParticles().size(), 2995u); // 5 left: 5 may be born, yet the bound shrinks with each
    for (int i = 0; i < 10; ++i)
        Step(0);
    // The same rule adds 3, then 1, then 1: 2,998, 2,999, 3,000, where it stays.
    EXPECT_EQ(m_snow->GetParticles().size(), 3000u);

    // Five flakes die: 2,995 live take 3 more.
    for (size_t i = 0; i < 5; ++i)
        m_snow->GetParticles()[i]->m_v3Position.z = -1000000.0f;
    // The dead are removed before the births of the same Update, so these start from 2,995.
    Step(0);
    EXPECT_EQ(m_snow->GetParticles().size(), 2998u);
}

TEST_F(SnowTest, AfterDisablingTheLastFlakesFallAndAllStops)
{
    Step(0);
    m_snow->Disable();
    Step(1000);
    EXPECT_EQ(m_snow->GetParticles().size(), 10u);
    // Flakes die 500 below the player; at 50 to 200 a second from 1,500 to 2,000 above that takes a while.
    for (int i = 0; i < 60 && !m_snow->GetParticles().empty(); ++i)
        Step(1000);
    // The longest fall is 2,500, from 2,050 to -450; at 50 a second that takes 50 steps, within
    // the 60 allowed.
    EXPECT_TRUE(m_snow->GetParticles().empty());
    // Dead flakes went back to the pool for reuse.
    EXPECT_EQ(CSnowParticle::GetPoolSize(), 10u);

    m_snow->SetCenterPosition({1, 2, 3});
    EXPECT_FLOAT_EQ(m_snow->GetCenterPosition().x, 1000.0f);
    Recorder().Clear();
    m_snow->Render();
    Step(1000);
    EXPECT_EQ(Recorder().Calls().size(), 0u);
}

TEST_F(SnowTest, OneDrawOfAllFlakes)
{
    // Two frames make 20 flakes, hence 80 vertices and 40 triangles below.
    Step(0);
    Step(0);
    Recorder().Clear();
    m_snow->Render();
    ASSERT_EQ(Recorder().Count("DrawIndexedPrimitive"), 1u);
    const auto& c_rCalls = Recorder().Calls();
    const auto it = std::find_if(c_rCalls.begin(), c_rCalls.end(),
                                 [](const auto& c) { return c.Name() == "DrawIndexedPrimitive"; });
    EXPECT_EQ(it->Arg(0), DWORD(D3DPT_TRIANGLELIST));
    EXPECT_EQ(it->Arg(2), 80u); // vertices
    EXPECT_EQ(it->Arg(4), 40u); // triangles
    EXPECT_EQ(it->stride, 20u);
    EXPECT_EQ(it->vertexShader, DWORD(D3DFVF_XYZ | D3DFVF_TEX1));
    ASSERT_GE(it->indices.size(), 12u);
    const WORD* c_pwIndices = reinterpret_cast<const WORD*>(it->indices.data());
    // Two triangles share the edge between corners 1 and 2.
    const WORD awFirstQuad[6] = {0, 2, 1, 2, 3, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c_pwIndices[i], awFirstQuad[i]);

    // The corners face the camera: cross and up offsets around the flake.
    const CSnowParticle* c_pFlake = m_snow->GetParticles()[0];
    const SParticleVertex v0 = it->DataAs<SParticleVertex>(0);
    // Corner 3 starts at byte 3 x 20 = 60.
    const SParticleVertex v3 = it->DataAs<SParticleVertex>(60);
    // The camera looks level, so its up direction is z and the half width shows fully in the
    // height.
    EXPECT_NEAR(v0.v3Pos.z, c_pFlake->m_v3Position.z - c_pFlake->m_fHalfWidth, 0.01f);
    EXPECT_NEAR(v3.v3Pos.z, c_pFlake->m_v3Position.z + c_pFlake->m_fHalfWidth, 0.01f);
    EXPECT_EQ(v3.u, 1.0f);
    EXPECT_EQ(v3.v, 1.0f);
}

TEST_F(SnowTest, FailedBuffersLeaveTheSnowOnAndDrawingNothing)
{
    m_snow.reset();
    // Makes the creation of the vertex buffer fail for the environment made next; the flakes live
    // on without it.
    Faults().Inject("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    CSnowEnvironment snow;
    snow.Enable();
    EXPECT_TRUE(snow.IsEnable());
    snow.Update();
    EXPECT_EQ(snow.GetParticles().size(), 10u);
    Recorder().Clear();
    snow.Render();
    EXPECT_EQ(Recorder().Count("DrawIndexedPrimitive"), 0u);
}
} // namespace
