// Weapon trails: sampling from the weapon's bones while the actor stands above the ground, ageing and dropping,
// the pool, and the strip: its span, its fading tip edge, its draw and the states it leaves as they were.
#include "actors/trace/WeaponTrace.h"
#include "foundation/timer/Timer.h"
#include "graphics/state/StateManager.h"
#include "models/thing/GraphicThingInstance.h"
#include "tests/models/LODFixture.h"

#include <cmath>
#include <vector>

namespace
{
using namespace modeltest;

// Samples laid down by hand, as a frame of any length could leave them.
struct TraceProbe : CWeaponTrace
{
    void Lay(const std::vector<float>& ages)
    {
        for (size_t i = 0; i < ages.size(); ++i)
        {
            const float x = float(i) * 10.0f;
            m_BaseTimePointList.push_back({ages[i], {x, 0.0f, 100.0f}});
            m_TipTimePointList.push_back({ages[i], {x, 0.0f, 150.0f}});
        }
    }
};

class WeaponTraceTest : public LODFixture
{
protected:
    void SetUp() override
    {
        LODFixture::SetUp();
        platform::SetTimeSource([this] { return m_dwNow; });
        m_timer = std::make_unique<CTimer>();
        m_pThing = CGraphicThingInstance::New();
        m_pBody = LoadThing("character/body.gr2", Figure({6}));
        m_pSword = LoadThing("character/sword.gr2", Weapon());
        ASSERT_TRUE(m_pBody && m_pSword);
        m_pThing->ReserveModelThing(2);
        m_pThing->RegisterModelThing(0, m_pBody);
        m_pThing->RegisterModelThing(1, m_pSword);
        m_pThing->ReserveModelInstance(2);
        ASSERT_TRUE(m_pThing->SetModelInstance(0, 0, 0));
        ASSERT_TRUE(m_pThing->SetModelInstance(1, 1, 0));
        m_pThing->AttachModelInstance(0, "hand", 1);
    }
    void TearDown() override
    {
        CWeaponTrace::DestroySystem();
        CGraphicThingInstance::Delete(m_pThing);
        CGraphicThingInstance::DestroySystem();
        m_timer.reset();
        platform::SetTimeSource({});
        LODFixture::TearDown();
    }

    void Frame(CWeaponTrace& rTrace, DWORD dwMilliseconds = 17)
    {
        m_dwNow += dwMilliseconds;
        rTrace.Update(1.0f);
    }
    // The strip of one render, empty when nothing was drawn.
    std::vector<SPDTVertex> Strip(CWeaponTrace& rTrace)
    {
        Recorder().Clear();
        rTrace.Render();
        const auto draws = Recorder().Find("DrawPrimitiveUP");
        if (draws.empty())
            return {};
        EXPECT_EQ(draws.size(), 1u);
        std::vector<SPDTVertex> vertices(draws[0]->data.size() / sizeof(SPDTVertex));
        for (size_t i = 0; i < vertices.size(); ++i)
            vertices[i] = draws[0]->DataAs<SPDTVertex>(i * sizeof(SPDTVertex));
        EXPECT_EQ(draws[0]->Arg(0), DWORD(D3DPT_TRIANGLESTRIP));
        EXPECT_EQ(draws[0]->Arg(1), DWORD(vertices.size() - 2));
        EXPECT_EQ(draws[0]->vertexShader, c_dwPDTVertexFVF);
        return vertices;
    }
    static DWORD Alpha(const SPDTVertex& c_rVertex) { return c_rVertex.diffuse >> 24; }

    DWORD m_dwNow = 5000;
    std::unique_ptr<CTimer> m_timer;
    CGraphicThingInstance* m_pThing = nullptr;
    CGraphicThing* m_pBody = nullptr;
    CGraphicThing* m_pSword = nullptr;
    TraceProbe m_probe;
};
} // namespace

TEST_F(WeaponTraceTest, CreateMeasuresTheFarthestCornerFromTheGrip)
{
    CWeaponTrace* pTrace = CWeaponTrace::New();
    ASSERT_TRUE(pTrace->Create(m_pThing, 1, nullptr));
    // The blade's box reaches 30 above its grip, wherever the hand holds it.
    EXPECT_NEAR(pTrace->GetLength(), 30.0f, 1e-3f);
    CWeaponTrace::Delete(pTrace);

    // A part that does not exist has no bounds.
    CWeaponTrace* pOther = CWeaponTrace::New();
    EXPECT_FALSE(pOther->Create(m_pThing, 3, nullptr));
    EXPECT_FALSE(pOther->Create(nullptr, 1, nullptr));
    CWeaponTrace::Delete(pOther);
    EXPECT_EQ(CWeaponTrace::GetPoolCapacity(), 1u); // the second took the first back from the pool
}

TEST_F(WeaponTraceTest, SamplesTheTurnedWeaponOnlyAboveTheGround)
{
    CWeaponTrace* pTrace = CWeaponTrace::New();
    ASSERT_TRUE(pTrace->Create(m_pThing, 1, nullptr));
    pTrace->StartSampling();

    // At height 0 nothing is ever taken.
    pTrace->SetPosition(100.0f, 200.0f, 0.0f);
    for (int i = 0; i < 5; ++i)
        Frame(*pTrace);
    EXPECT_TRUE(pTrace->GetTipSamples().empty());
    EXPECT_TRUE(Strip(*pTrace).empty());

    // Turned a quarter: the hand at (0, 5, 10) of the actor lies at (-5, 0, 10); the tip is the length above it.
    pTrace->SetPosition(100.0f, 200.0f, 1.0f);
    pTrace->SetRotation(90.0f);
    Frame(*pTrace);
    ASSERT_EQ(pTrace->GetBaseSamples().size(), 1u);
    const D3DXVECTOR3 base = pTrace->GetBaseSamples().front().v3Position;
    const D3DXVECTOR3 tip = pTrace->GetTipSamples().front().v3Position;
    EXPECT_NEAR(base.x, 95.0f, 1e-3f);
    EXPECT_NEAR(base.y, 200.0f, 1e-3f);
    EXPECT_NEAR(base.z, 11.0f, 1e-3f);
    EXPECT_NEAR(tip.z - base.z, pTrace->GetLength(), 1e-3f);

    // One tip sample draws nothing.
    EXPECT_TRUE(Strip(*pTrace).empty());
    CWeaponTrace::Delete(pTrace);
}

TEST_F(WeaponTraceTest, SamplesAgeAndDieWithinTheMaximumAge)
{
    CWeaponTrace* pTrace = CWeaponTrace::New();
    ASSERT_TRUE(pTrace->Create(m_pThing, 1, nullptr));
    pTrace->SetPosition(0.0f, 0.0f, 10.0f);
    pTrace->StartSampling();
    for (int i = 0; i < 30; ++i)
        Frame(*pTrace);
    // 17 ms frames: the sample of 187 ms goes, the one of 170 ms stays.
    EXPECT_EQ(pTrace->GetTipSamples().size(), 11u);
    EXPECT_EQ(pTrace->GetBaseSamples().size(), 11u);
    EXPECT_LE(pTrace->GetTipSamples().back().fAge, CWeaponTrace::c_fMaxAge);
    EXPECT_FALSE(Strip(*pTrace).empty());

    pTrace->StopSampling();
    Frame(*pTrace, 100);
    EXPECT_EQ(pTrace->GetTipSamples().size(), 5u);
    Frame(*pTrace, 100);
    EXPECT_TRUE(pTrace->GetTipSamples().empty());
    EXPECT_TRUE(Strip(*pTrace).empty());
    CWeaponTrace::Delete(pTrace);
}

TEST_F(WeaponTraceTest, StripSpansTheOldestSampleUpToTheMaximumAge)
{
    const float fStep = CWeaponTrace::c_fSamplingStep / CWeaponTrace::c_fMaxAge;
    struct SCase
    {
        std::vector<float> ages;
        float fLastU;
    };
    for (const SCase& c_rCase : {SCase{{0.0f, 0.05f, 0.1f}, 0.1f / 0.18f}, SCase{{0.0f, 0.1f, 0.25f}, 1.0f}})
    {
        TraceProbe probe;
        probe.Lay(c_rCase.ages);
        const std::vector<SPDTVertex> strip = Strip(probe);
        ASSERT_GE(strip.size(), 4u);
        // Tip and base in turn, at the same steps.
        for (size_t k = 0; k + 1 < strip.size(); k += 2)
        {
            EXPECT_FLOAT_EQ(strip[k].texCoord.y, 0.0f);
            EXPECT_FLOAT_EQ(strip[k + 1].texCoord.y, 1.0f);
            EXPECT_FLOAT_EQ(strip[k].texCoord.x, strip[k + 1].texCoord.x);
        }
        EXPECT_NEAR(strip.back().texCoord.x, c_rCase.fLastU, fStep);
        EXPECT_LE(strip.back().texCoord.x, c_rCase.fLastU + 1e-6f);
    }
}

TEST_F(WeaponTraceTest, TipEdgeFadesWithAgeAndTheBaseEdgeIsClear)
{
    m_probe.Lay({0.0f, 0.05f, 0.1f, 0.15f});
    const std::vector<SPDTVertex> strip = Strip(m_probe);
    ASSERT_GE(strip.size(), 62u); // 0.09 s is step 30
    EXPECT_EQ(Alpha(strip[0]), 77u);
    EXPECT_GT(Alpha(strip[2 * 29]), 0u);
    EXPECT_EQ(Alpha(strip[2 * 30]), 0u);
    for (size_t k = 0; k < strip.size(); ++k)
    {
        EXPECT_EQ(strip[k].diffuse & 0xFFFFFF, CWeaponTrace::c_dwColor);
        if (k % 2 == 1)
            EXPECT_EQ(Alpha(strip[k]), 0u) << k;
    }
    // The curve passes through the samples: at 0.05 s the tip is at the second one.
    EXPECT_NEAR(strip[2 * 16].position.x, 9.6f, 1e-3f); // 0.048 s on a straight, even path
    EXPECT_FLOAT_EQ(strip[0].position.z, 150.0f);
    EXPECT_FLOAT_EQ(strip[1].position.z, 100.0f);
}

TEST_F(WeaponTraceTest, SamplesOfEqualAgeGiveFiniteVertices)
{
    for (const std::vector<float>& ages : {std::vector<float>{0.0f, 0.0f, 0.05f, 0.05f, 0.1f},
                                           std::vector<float>{0.0f, 0.0f}, std::vector<float>{0.02f, 0.02f, 0.02f}})
    {
        TraceProbe probe;
        probe.Lay(ages);
        for (const SPDTVertex& c_rVertex : Strip(probe))
            EXPECT_TRUE(std::isfinite(c_rVertex.position.x) && std::isfinite(c_rVertex.position.y) &&
                        std::isfinite(c_rVertex.position.z));
    }
}

TEST_F(WeaponTraceTest, RenderLeavesTheStatesAsTheyWere)
{
    STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    STATEMANAGER.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_probe.Lay({0.0f, 0.05f, 0.1f});
    m_probe.UseTexture();
    ASSERT_FALSE(Strip(m_probe).empty());
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_ZWRITEENABLE), DWORD(TRUE));
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_LIGHTING), DWORD(TRUE));
}
