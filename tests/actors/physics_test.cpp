// Knock-back physics: the ease-out glide, the friction slide cut short by blocked ground, and the glide of a push or a
// position blend.
#include "actors/objects/ObjectManager.h"
#include "actors/physics/EaseOutInterpolation.h"
#include "actors/physics/PhysicsObject.h"
#include "tests/actors/BlockedGround.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

// The start speed is twice the distance over the time, 2 * 10 / 2 = 10, and the acceleration takes
// it to zero in that time, -10 / 2 = -5.
TEST(EaseOutInterpolationTest, GlidesToTheEndSlowingDown)
{
    CEaseOutInterpolation glide;
    EXPECT_FALSE(glide.IsRunning());
    ASSERT_TRUE(glide.Start(0.0f, 10.0f, 2.0f));
    EXPECT_FLOAT_EQ(glide.GetSpeed(), 10.0f);
    EXPECT_FLOAT_EQ(glide.GetAcceleration(), -5.0f);
    EXPECT_EQ(glide.GetChange(), 0.0f);

    float fPrevious = 0.0f, fLastChange = 1e9f;
    // Fifteen steps of 0.125 s use 1.875 s of the 2 s. The step is exact in binary, so the
    // sixteenth update spends the time with no rounding left over.
    for (int i = 0; i < 15; ++i)
    {
        glide.Update(0.125f);
        EXPECT_GT(glide.GetValue(), fPrevious);
        EXPECT_LT(glide.GetChange(), fLastChange); // slowing down
        fLastChange = glide.GetChange();
        fPrevious = glide.GetValue();
    }
    EXPECT_TRUE(glide.IsRunning());
    // Each update lowers the speed by 0.625 before it moves: 0.125 * (9.375 + 8.75 + ... + 0.625)
    // = 9.375.
    EXPECT_FLOAT_EQ(fPrevious, 9.375f); // the last running update stops short of the end

    // The update that spends the time changes nothing and leaves the value at 0.
    glide.Update(0.125f);
    EXPECT_FALSE(glide.IsRunning());
    EXPECT_EQ(glide.GetChange(), 0.0f);
    EXPECT_EQ(glide.GetValue(), 0.0f);
}

TEST(EaseOutInterpolationTest, TinyDurationsBecomeAHundredthOfASecond)
{
    for (float fDuration : {0.0f, 1e-8f, -1e-8f})
    {
        CEaseOutInterpolation glide;
        glide.Start(2.0f, 4.0f, fDuration);
        EXPECT_FLOAT_EQ(glide.GetRemainingTime(), 0.01f);
        EXPECT_TRUE(std::isfinite(glide.GetSpeed()) && std::isfinite(glide.GetAcceleration()));
        // The distance is 2, so the speed is 2 * 2 / 0.01 = 400. A duration of 0 used as it stands
        // would divide by zero.
        EXPECT_FLOAT_EQ(glide.GetSpeed(), 400.0f);
    }
}

namespace
{
using actortest::Ground;

struct Objects : IObjectManager
{
    void AdjustCollisionWithOtherObjects(CActorInstance* pInstance) override { adjusted.push_back(pInstance); }
    std::vector<CActorInstance*> adjusted;
};

// No object lives at this address. It only works as long as the physics passes the owner on
// without reading through it.
CActorInstance* const c_pOwner = reinterpret_cast<CActorInstance*>(0x1000);
} // namespace

TEST(PhysicsObjectTest, PushSlidesUntilFrictionStopsItThenGlides)
{
    Objects objects;
    CPhysicsObject physics;
    physics.SetActorInstance(c_pOwner);
    physics.SetDirection({1.0f, 0.0f, 0.0f});
    physics.Push({100.0f, 0.0f, 0.0f}, 3.0f);

    EXPECT_NEAR(physics.GetPushOffset().x, 13.5f, 1e-4f); // 2.7 + 2.4 + ... + 0.3
    EXPECT_EQ(physics.GetPushOffset().y, 0.0f);
    EXPECT_EQ(physics.GetVelocity().x, 0.0f);
    EXPECT_EQ(objects.adjusted, std::vector<CActorInstance*>{c_pOwner});

    // Gliding over 2 s along x; the update that spends the time adds nothing, so the glide ends short.
    float fMoved = 0.0f;
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_TRUE(physics.IsMoving()) << i;
        physics.Update(0.125f);
        fMoved += physics.GetStepX();
        EXPECT_EQ(physics.GetStepY(), 0.0f);
    }
    EXPECT_FALSE(physics.IsMoving());
    // The updates cover 15/16 of the offset, as in the glide test above: 13.5 * 0.9375 = 12.65625.
    EXPECT_NEAR(fMoved, 12.65625f, 1e-3f);
}

TEST(PhysicsObjectTest, SlideIntoBlockedGroundLeavesTheVictim)
{
    Objects objects;
    // The slide would visit 102.7, 105.1 and 107.2. Ground blocked from 102 stops it at the first
    // question, ground blocked from 107 at the third, and either way the whole push is dropped,
    // not shortened.
    for (const auto& [fBlockedFrom, iAsked] : {std::pair{102.0f, 1}, std::pair{107.0f, 3}})
    {
        Ground ground;
        ground.fBlockedFrom = fBlockedFrom;
        CPhysicsObject physics;
        physics.SetActorInstance(c_pOwner);
        physics.SetDirection({1.0f, 0.0f, 0.0f});
        physics.Push({100.0f, 0.0f, 0.0f}, 3.0f);
        EXPECT_EQ(int(ground.asked.size()), iAsked);
        EXPECT_NEAR(ground.asked.front(), 102.7f, 1e-4f);
        EXPECT_FALSE(physics.IsMoving());
        EXPECT_EQ(physics.GetPushOffset().x, 0.0f);
    }
    EXPECT_TRUE(objects.adjusted.empty());
}

TEST(PhysicsObjectTest, PositionBlendGlidesBothAxesAndWithoutOwnerAsksNobody)
{
    Objects objects;
    CPhysicsObject physics;
    physics.SetPushTarget({4.0f, -2.0f, 9.0f}, 0.0f); // 0 s glides over 0.01 s
    EXPECT_FLOAT_EQ(physics.GetXChannel().GetRemainingTime(), 0.01f);
    physics.Update(0.005f);
    EXPECT_GT(physics.GetStepX(), 0.0f);
    EXPECT_LT(physics.GetStepY(), 0.0f);
    // 0.005 s was half of the shortest glide, so another 0.01 s is more than enough to end it.
    physics.Update(0.01f);
    EXPECT_FALSE(physics.IsMoving());

    physics.SetDirection({0.0f, 1.0f, 0.0f});
    // A manager exists here, but no owner was set, so there is nobody to hand to it.
    physics.Push({0.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_TRUE(objects.adjusted.empty());
}
