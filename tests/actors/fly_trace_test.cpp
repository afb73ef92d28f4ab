// Fly traces: ageing points, the widths by age and shape, the strips in depth order, and what draws nothing.
#include "actors/flytrace/FlyTrace.h"
#include "graphics/state/StateManager.h"
#include "tests/effects/EffectFixture.h"

#include <vector>

namespace
{
class FlyTraceTest : public EffectFixture
{
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        m_timer->UseFixedStepTime();
        m_pTrace = CFlyTrace::New();
    }
    void TearDown() override
    {
        CFlyTrace::Delete(m_pTrace);
        CFlyTrace::DestroySystem();
        EffectFixture::TearDown();
    }

    void Create(float fLength, bool bRect = false, float fSize = 10.0f)
    {
        CFlyingData::TFlyingAttachData data;
        data.dwTailColor = 0x80FF0000;
        data.fTailLength = fLength;
        data.fTailSize = fSize;
        data.bRectShape = bRect;
        m_pTrace->Create(data);
    }
    // Adds the point, then moves the clock on by frames.
    void Point(float x, float y, float z, int iFrames = 1)
    {
        m_pTrace->Update(D3DXVECTOR3(x, y, z));
        for (int i = 0; i < iFrames; ++i)
            m_timer->Advance();
    }
    // The strips of one render (six vertices each), in drawing order.
    std::vector<std::vector<SPDTVertex>> Strips()
    {
        Recorder().Clear();
        m_pTrace->Render();
        std::vector<std::vector<SPDTVertex>> strips;
        for (const auto* pDraw : Recorder().Find("DrawPrimitiveUP"))
        {
            EXPECT_EQ(pDraw->Arg(0), DWORD(D3DPT_TRIANGLESTRIP));
            EXPECT_EQ(pDraw->Arg(1), 4u);
            std::vector<SPDTVertex>& rStrip = strips.emplace_back(pDraw->data.size() / sizeof(SPDTVertex));
            for (size_t i = 0; i < rStrip.size(); ++i)
                rStrip[i] = pDraw->DataAs<SPDTVertex>(i * sizeof(SPDTVertex));
        }
        return strips;
    }
    // Half the distance between the two side vertices at the newer (0) or older (1) end.
    static float HalfWidth(const std::vector<SPDTVertex>& c_rStrip, int iEnd)
    {
        const D3DXVECTOR3 d = c_rStrip[size_t(2 + iEnd * 2)].position - c_rStrip[size_t(1 + iEnd * 2)].position;
        return D3DXVec3Length(&d) / 2.0f;
    }

    CFlyTrace* m_pTrace = nullptr;
};
} // namespace

TEST_F(FlyTraceTest, PointsAgeOutAfterTheLength)
{
    Create(0.5f);
    Point(0, 0, 0, 30);            // then 0.495 s pass
    EXPECT_TRUE(Strips().empty()); // one point draws nothing
    Point(10, 0, 0, 1);            // the first point is still young enough
    EXPECT_EQ(m_pTrace->GetPoints().size(), 2u);
    Point(20, 0, 0, 0); // now it is older than half a second and goes at this update
    ASSERT_EQ(m_pTrace->GetPoints().size(), 2u);
    EXPECT_EQ(m_pTrace->GetPoints().back().v3Position.x, 10.0f);
    EXPECT_EQ(m_pTrace->GetPoints().front().v3Position.x, 20.0f);
}

TEST_F(FlyTraceTest, WidthsNarrowWithAgeUnlessShapeRect)
{
    for (const bool bRect : {false, true})
    {
        m_pTrace->Destroy();
        Create(1.0f, bRect);
        const float fStart = m_timer->GetCurrentSecond();
        Point(0, 0, 0, 30);
        // The older point is now exactly as old as the length.
        Create(m_timer->GetCurrentSecond() - fStart, bRect);
        Point(100, 0, 0, 0);
        const auto strips = Strips();
        ASSERT_EQ(strips.size(), 1u) << bRect;
        EXPECT_NEAR(HalfWidth(strips[0], 0), 10.0f, 1e-3f);
        EXPECT_NEAR(HalfWidth(strips[0], 1), bRect ? 10.0f : 0.0f, 1e-3f);
        for (const SPDTVertex& c_rVertex : strips[0])
            EXPECT_EQ(c_rVertex.diffuse, 0x80FF0000u);
    }
}

TEST_F(FlyTraceTest, StripsComeNearestFirstAndStatesAreRestored)
{
    Create(5.0f);
    // The camera looks along +y from y = -1000: the later points lie farther away.
    Point(0, -200, 0);
    Point(0, -100, 50);
    Point(50, 300, 0);
    Point(-50, 600, 50);
    STATEMANAGER.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const auto strips = Strips();
    ASSERT_EQ(strips.size(), 3u);
    // Sorted by the depth of each strip's newer point: the newest (farthest) segment comes last.
    auto NewerY = [](const std::vector<SPDTVertex>& c_rStrip)
    { return (c_rStrip[1].position.y + c_rStrip[2].position.y) / 2.0f; };
    EXPECT_NEAR(NewerY(strips[0]), -100.0f, 1e-3f);
    EXPECT_NEAR(NewerY(strips[1]), 300.0f, 1e-3f);
    EXPECT_NEAR(NewerY(strips[2]), 600.0f, 1e-3f);
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
}

TEST_F(FlyTraceTest, NothingDrawsWithoutLengthCameraOrVisibleFrame)
{
    Create(0.0f);
    Point(0, 0, 0);
    Point(100, 0, 0);
    EXPECT_TRUE(Strips().empty()); // length 0

    m_pTrace->Destroy();
    Create(5.0f);
    Point(0, 0, 0);
    Point(0, 0, 0);   // no length
    Point(0, 100, 0); // along the view
    EXPECT_TRUE(Strips().empty());

    Point(100, 100, 0);
    EXPECT_EQ(Strips().size(), 1u);
    m_cameras.SetCurrentCamera(250); // none
    EXPECT_TRUE(Strips().empty());
}
