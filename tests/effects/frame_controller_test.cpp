#include "effects/base/Direction.h"
#include "effects/mesh/FrameController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The frames shown after each update, -1 once the controller stopped.
std::vector<int> Play(CFrameController& c, float fElapsed, int iUpdates)
{
    std::vector<int> frames;
    for (int i = 0; i < iUpdates; ++i)
    {
        c.Update(fElapsed);
        frames.push_back(c.isActive() ? int(c.GetCurrentFrame()) : -1);
    }
    return frames;
}

CFrameController Controller(float fDelay, DWORD dwFrames, BOOL bLoop, int iLoops)
{
    CFrameController c;
    c.Clear();
    c.SetMaxFrame(dwFrames);
    c.SetFrameTime(fDelay);
    c.SetLoopFlag(bLoop);
    c.SetLoopCount(iLoops);
    return c;
}

TEST(FrameController, StepsAndStopsWithoutLoop)
{
    CFrameController c = Controller(0.25f, 3, 0, 0);
    c.Update(0.375f);
    EXPECT_EQ(c.GetCurrentFrame(), 1u);
    c.Update(0.375f);
    EXPECT_EQ(c.GetCurrentFrame(), 2u);
    EXPECT_EQ(c.GetLeftTime(), 0.0f); // exactly 0 does not step
    EXPECT_TRUE(c.isActive());
    c.Update(0.375f);
    EXPECT_FALSE(c.isActive());
    EXPECT_EQ(c.GetCurrentFrame(), 0u);
}

TEST(FrameController, LoopCounts)
{
    CFrameController twice = Controller(1.0f, 2, 1, 2);
    // The first update only uses up the first delay.
    EXPECT_EQ(Play(twice, 1.0f, 6), (std::vector<int>{0, 1, 0, 1, -1, -1}));
    CFrameController endless = Controller(1.0f, 2, 1, 0);
    EXPECT_EQ(Play(endless, 1.0f, 7), (std::vector<int>{0, 1, 0, 1, 0, 1, 0}));
}

TEST(FrameController, OneUpdateStepsAtMostTwentyFrames)
{
    CFrameController c = Controller(0.01f, 1000, 0, 0);
    c.Update(5.0f);
    EXPECT_EQ(c.GetCurrentFrame(), 20u);
    EXPECT_LT(c.GetLeftTime(), 0.0f);
}

TEST(FrameController, StartFrameAndEightBitFrames)
{
    CFrameController texture = Controller(0.1f, 4, 1, 0);
    texture.SetStartFrame(3);
    for (DWORD dwMeshFrame : {0u, 1u, 2u})
        EXPECT_FALSE(texture.isActive(dwMeshFrame));
    EXPECT_TRUE(texture.isActive(3));

    CFrameController mesh = Controller(1.0f, 300, 0, 0);
    for (int i = 0; i < 257; ++i) // the first update only uses up the first delay
        mesh.Update(1.0f);
    EXPECT_TRUE(mesh.isActive());
    EXPECT_EQ(mesh.GetCurrentFrame(), 0u); // frame 256 addresses frame 0
}

TEST(QuaternionFromTwoDirections, EqualOppositeAndNearlyOpposite)
{
    D3DXQUATERNION q;
    const D3DXVECTOR3 a(0, -1, 0);
    QuaternionFromTwoDirections(&q, &a, &a);
    EXPECT_EQ(q, D3DXQUATERNION(0, 0, 0, 1));
    const D3DXVECTOR3 b(0, 1, 0);
    QuaternionFromTwoDirections(&q, &a, &b);
    EXPECT_EQ(q, D3DXQUATERNION(0, 0, 1, 0));
    // The dot product rounds to -1 but the vectors differ: still half a turn, never a NaN.
    D3DXVECTOR3 c(1e-5f, 1, 0);
    D3DXVec3Normalize(&c, &c);
    QuaternionFromTwoDirections(&q, &a, &c);
    EXPECT_EQ(q, D3DXQUATERNION(0, 0, 1, 0));

    // A quarter turn about z takes -y onto +x.
    const D3DXVECTOR3 x(1, 0, 0);
    QuaternionFromTwoDirections(&q, &a, &x);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    D3DXVECTOR3 turned;
    D3DXVec3TransformNormal(&turned, &a, &m);
    EXPECT_NEAR(turned.x, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 0.0f, 1e-6f);
}
} // namespace
