// Fly targets: a point or an object, copies that follow the object, and objects that go away while aimed at.
#include "actors/flytarget/FlyTarget.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
struct Dummy : IFlyTargetableObject
{
    D3DXVECTOR3 GetFlyTargetPosition() override { return v3Aim; }
    void OnShootDamage() override { ++iShot; }
    D3DXVECTOR3 v3Aim{1.0f, 2.0f, 3.0f};
    int iShot = 0;
};

void ExpectAt(CFlyTarget& rTarget, float x, float y, float z)
{
    const D3DXVECTOR3 v3 = rTarget.GetFlyTargetPosition();
    EXPECT_FLOAT_EQ(v3.x, x);
    EXPECT_FLOAT_EQ(v3.y, y);
    EXPECT_FLOAT_EQ(v3.z, z);
}
} // namespace

TEST(FlyTargetTest, KindsOfTarget)
{
    CFlyTarget none;
    EXPECT_FALSE(none.IsValidTarget());
    CFlyTarget point(D3DXVECTOR3(5, 6, 7));
    EXPECT_TRUE(point.IsPosition());
    ExpectAt(point, 5, 6, 7);
    // A null object is no target rather than an object target that cannot be read.
    CFlyTarget nobody(static_cast<IFlyTargetableObject*>(nullptr));
    EXPECT_FALSE(nobody.IsValidTarget());
}

TEST(FlyTargetTest, ObjectTargetFollowsTheObjectAndCopiesJoinItsSet)
{
    Dummy a, b;
    CFlyTarget target(&a);
    EXPECT_TRUE(target.IsObject());
    a.v3Aim = {10, 20, 30};
    ExpectAt(target, 10, 20, 30);

    {
        CFlyTarget copy(target);
        EXPECT_EQ(a.GetFlyTargetCount(), 2u);
        copy = CFlyTarget(&b); // leaves a, joins b
        EXPECT_EQ(a.GetFlyTargetCount(), 1u);
        EXPECT_EQ(b.GetFlyTargetCount(), 1u);
        CFlyTarget& rSame = copy;
        copy = rSame;
        EXPECT_EQ(b.GetFlyTargetCount(), 1u);
    }
    EXPECT_EQ(b.GetFlyTargetCount(), 0u); // the copy left as it died

    target.Clear();
    EXPECT_FALSE(target.IsValidTarget());
    EXPECT_EQ(a.GetFlyTargetCount(), 0u);
}

TEST(FlyTargetTest, ObjectGoingAwayLeavesItsLastPosition)
{
    auto pObject = std::make_unique<Dummy>();
    CFlyTarget cleared(pObject.get()), destroyed(pObject.get());
    pObject->v3Aim = {4, 5, 6};
    ExpectAt(cleared, 4, 5, 6);
    ExpectAt(destroyed, 4, 5, 6);

    pObject->ClearFlyTargets(); // the actor's reset
    EXPECT_TRUE(cleared.IsPosition());
    EXPECT_EQ(cleared.GetFlyTarget(), nullptr);
    pObject->v3Aim = {0, 0, 0};
    ExpectAt(cleared, 4, 5, 6);

    CFlyTarget late(pObject.get());
    pObject.reset(); // destroyed without a reset first: the target must not point at it any more
    EXPECT_TRUE(late.IsPosition());
    EXPECT_EQ(late.GetFlyTarget(), nullptr);
}

TEST(FlyTargetTest, TargetsMovedByAGrowingVectorStayInTheSet)
{
    auto pObject = std::make_unique<Dummy>();
    pObject->v3Aim = {7, 8, 9};
    std::vector<CFlyTarget> targets;
    for (int i = 0; i < 50; ++i) // every reallocation copies the targets and destroys the old ones
    {
        targets.emplace_back(pObject.get());
        targets.back().GetFlyTargetPosition();
    }
    EXPECT_EQ(pObject->GetFlyTargetCount(), 50u);
    targets.erase(targets.begin(), targets.begin() + 10);
    EXPECT_EQ(pObject->GetFlyTargetCount(), 40u);
    pObject.reset(); // every remaining target is told, none dangles
    for (CFlyTarget& rTarget : targets)
    {
        EXPECT_TRUE(rTarget.IsPosition());
        ExpectAt(rTarget, 7, 8, 9);
    }
}
