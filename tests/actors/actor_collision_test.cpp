// The spheres on an actor's bones (hit spheres placed at each transform, body spheres reaching along the pending
// move, the projectile test against them), the rotation blend and the motion's own displacement.
#include "tests/actors/ActorSphereFixture.h"
#include "tests/support/SyserrCapture.h"

namespace
{
using namespace actortest;
using ActorCollisionTest = ActorSphereFixture;
} // namespace

// Two hit groups sit on the one model, the first bound to the hand bone and the second to the
// actor's origin. A third names part 3, which the actor does not have, so its sphere keeps its
// zero position through a transform.
TEST_F(ActorCollisionTest, HitSpheresFollowTheirBoneAtEachTransform)
{
    ActorProbe actor;
    Build(actor, {100, 200, 0});
    const auto hand = Data({{{0, 0, 0}, 10.0f}});
    const auto origin = Data({{{1, 2, 3}, 5.0f}, {{0, 0, 0}, 7.0f}});
    auto& rOnHand = AddGroup(actor.m_DefendingPointInstanceList, hand, true);
    auto& rOnOrigin = AddGroup(actor.m_DefendingPointInstanceList, origin, false);
    auto& rNoPart = AddGroup(actor.m_DefendingPointInstanceList, hand, true, 3);

    actor.Transform();
    ExpectAt(Sphere(rOnHand).v3Position, 100, 205, 10);
    // Nothing had been placed before the first transform, so the last position is still the zero
    // start value.
    ExpectAt(Sphere(rOnHand).v3LastPosition, 0, 0, 0);
    // Offsets inside a group add to the place it follows: (100, 200, 0) plus (1, 2, 3).
    ExpectAt(Sphere(rOnOrigin).v3Position, 101, 202, 3);
    ExpectAt(Sphere(rOnOrigin, 1).v3Position, 100, 200, 0);
    EXPECT_EQ(Sphere(rOnOrigin, 1).fRadius, 7.0f);
    ExpectAt(Sphere(rNoPart).v3Position, 0, 0, 0);

    // The last position is where the sphere was; turned a quarter, the hand lies at (-5, 0, 10).
    actor.AddMovement(10, 0, 0);
    actor.SetRotation(90.0f);
    // The new angle has to reach the model before the transform, or the bones would be placed with
    // the old one.
    actor.UpdateRotation();
    actor.Transform();
    ExpectAt(Sphere(rOnHand).v3LastPosition, 100, 205, 10);
    // The move brings the actor to x 110 and the turned hand takes 5 off: 105. In y the hand adds
    // nothing any more, which leaves 200.
    ExpectAt(Sphere(rOnHand).v3Position, 105, 200, 10);
    Release(actor);
}

// UpdateAdvancingPointInstance lays a body sphere from the bone's present place to that place plus
// the pending move. No transform runs here, so the actors stay put and the same start is measured
// again after each change.
TEST_F(ActorCollisionTest, BodySpheresSpanThePendingMoveOfTheMount)
{
    testsupport::SyserrCapture log(true);
    ActorProbe rider, mount;
    Build(rider, {100, 200, 0});
    Build(mount, {100, 200, 0});
    const auto hand = Data({{{0, 0, 0}, 10.0f}});
    auto& rBody = AddGroup(rider.m_BodyPointInstanceList, hand, true);
    auto& rMountBody = AddGroup(mount.m_BodyPointInstanceList, hand, false);

    rider.AddMovement(3, 0, 0);
    rider.UpdateAdvancingPointInstance();
    ExpectAt(Sphere(rBody).v3LastPosition, 100, 205, 10);
    ExpectAt(Sphere(rBody).v3Position, 103, 205, 10);

    // Riding, the mount's move counts, and the mount's spheres are placed first.
    ASSERT_TRUE(rider.SetLinkedInstance(&mount));
    // The rider still has its own pending (3, 0, 0), yet x stays 100: the mount's move replaces it
    // and is not added. Only y changes, 205 - 4 = 201.
    mount.AddMovement(0, -4, 0);
    rider.UpdateAdvancingPointInstance();
    ExpectAt(Sphere(rBody).v3Position, 100, 201, 10);
    ExpectAt(Sphere(rMountBody).v3LastPosition, 100, 200, 0);
    ExpectAt(Sphere(rMountBody).v3Position, 100, 196, 0);
    ASSERT_TRUE(rider.SetLinkedInstance(nullptr));

    // Groups on parts that are not there are skipped with a note; a part without a model silently.
    const auto before = Sphere(rBody).v3Position;
    // With one part loaded, 0 is the only valid index. The index is checked on every update, so a
    // group may hold a bad one without harm to the others.
    rBody.dwModelIndex = 5;
    rider.UpdateAdvancingPointInstance();
    EXPECT_TRUE(log.Has("CActorInstance::UpdateAdvancingPointInstance - rInstance.dwModelIndex=5 >= "
                        "m_LODControllerVector.size()=1"));
    rBody.dwModelIndex = 0;
    // This leaves the slot in place but empties it, which is a different case from an index past
    // the end and has its own log text.
    rider.DropPart(0);
    rider.UpdateAdvancingPointInstance();
    EXPECT_TRUE(
        log.Has("CActorInstance::UpdateAdvancingPointInstance - m_LODControllerVector[rInstance.dwModelIndex=0] "
                "is NULL"));
    rider.ReserveModelInstance(1);
    rider.UpdateAdvancingPointInstance();
    // The link is gone, so a group that was not skipped would now use the rider's own move and
    // land at (103, 205, 10). Finding (100, 201, 10) unchanged shows that none of the three
    // updates touched the sphere.
    ExpectAt(Sphere(rBody).v3Position, before.x, before.y, before.z);
    Release(rider);
    Release(mount);
}

// The arrow hits when the distance between the centres is below the sum of the radii, here 5 + 10.
// The hand sphere lies at (100, 205, 10), so the distances below are plain differences in y.
TEST_F(ActorCollisionTest, ProjectilesMeetOnlyTheBodySpheres)
{
    ActorProbe actor;
    Build(actor, {100, 200, 0});
    SDynamicSphere arrow;
    arrow.fRadius = 5.0f;
    // Both ends are the same point, so the arrow stands still and no sweep along its path can
    // affect the result.
    arrow.v3LastPosition = arrow.v3Position = D3DXVECTOR3(100, 218, 10);
    EXPECT_FALSE(actor.TestCollisionWithDynamicSphere(arrow)) << "no spheres";

    const auto hand = Data({{{0, 0, 0}, 10.0f}});
    AddGroup(actor.m_DefendingPointInstanceList, hand, true);
    // This puts the hit sphere well within the arrow's reach, so the miss that follows comes from
    // the list it is in, not from its place.
    actor.Transform();
    EXPECT_FALSE(actor.TestCollisionWithDynamicSphere(arrow)) << "a hit sphere is no body";

    AddGroup(actor.m_BodyPointInstanceList, hand, true);
    // Body spheres get their place from this call. With no move pending, both of their ends fall
    // on the hand.
    actor.UpdateAdvancingPointInstance();
    EXPECT_TRUE(actor.TestCollisionWithDynamicSphere(arrow)) << "13 apart, radii 15";
    arrow.v3LastPosition = arrow.v3Position = D3DXVECTOR3(100, 225, 10);
    EXPECT_FALSE(actor.TestCollisionWithDynamicSphere(arrow)) << "20 apart";
    Release(actor);
}

// From 350 to 10 the short way is 20 degrees up through 360, not 340 down. While the blend runs
// the angle may therefore pass 360: a quarter of the time gives 355, half gives 360, and the end
// gives the target as it was passed in, 10 and not 370.
TEST_F(ActorCollisionTest, RotationBlendsTheShorterWayOnTheModelClock)
{
    CActorInstance actor, mount;
    actor.SetRotation(350.0f);
    ASSERT_TRUE(actor.SetLinkedInstance(&mount));
    actor.BlendRotation(10.0f, 1.0f);
    EXPECT_EQ(actor.GetTargetRotation(), 10.0f);
    EXPECT_EQ(mount.GetTargetRotation(), 10.0f);
    struct SStep
    {
        float fTime, fRotation;
    };
    for (const SStep& s : {SStep{0.25f, 355.0f}, SStep{0.5f, 360.0f}, SStep{1.0f, 10.0f}, SStep{2.0f, 10.0f}})
    {
        actor.SetLocalTime(s.fTime);
        mount.SetLocalTime(s.fTime);
        // The mount's own UpdateRotation is never called, so its angle advances through the
        // rider's call.
        actor.UpdateRotation();
        EXPECT_NEAR(actor.GetRotation(), s.fRotation, 1e-3f) << s.fTime;
        EXPECT_NEAR(mount.GetRotation(), s.fRotation, 1e-3f) << s.fTime;
        EXPECT_NEAR(actor.GetRoll(), s.fRotation, 1e-3f) << "the model turns with it";
    }
    // This is the value from the step at 0.5, the last one inside the blend. The steps at and
    // after the end leave the advancing rotation alone.
    EXPECT_NEAR(actor.GetAdvancingRotation(), 360.0f, 1e-3f) << "followed while blending";
    ASSERT_TRUE(actor.SetLinkedInstance(nullptr));

    // Tilted, the model takes all three angles.
    actor.SetXYRotation(15.0f, 25.0f);
    actor.UpdateRotation();
    EXPECT_EQ(actor.GetYaw(), 15.0f);
    EXPECT_EQ(actor.GetPitch(), 25.0f);
    EXPECT_EQ(actor.GetRoll(), 10.0f);

    // A blend of no length, with the clock set back before it, ends at once.
    actor.SetLocalTime(5.0f);
    actor.BlendRotation(90.0f, 0.0f);
    // The clock now reads 4 seconds before the blend began. Waiting for the clock to reach the end
    // time would hold the old angle, and dividing by the zero length would give no usable one.
    actor.SetLocalTime(1.0f);
    actor.UpdateRotation();
    EXPECT_EQ(actor.GetRotation(), 90.0f);
}

TEST_F(ActorCollisionTest, LookingTurnsTowardsThePointInAThirdOfASecond)
{
    CActorInstance actor, other;
    // LookAtPosition counts y the other way round from SetPixelPosition, so for the cases below
    // the actor stands at (10, 10) and each point is 100 units away along one axis.
    actor.SetPixelPosition(D3DXVECTOR3(10.0f, -10.0f, 0.0f));
    struct SCase
    {
        float fx, fy, fRotation;
    };
    for (const SCase& c : {SCase{10, -90, 0}, SCase{110, 10, 90}, SCase{10, 110, 180}, SCase{-90, 10, 270}})
    {
        // Starting again from 45, which is none of the expected angles, keeps a target left by the
        // previous call from passing.
        actor.SetRotation(45.0f);
        actor.LookAtPosition(c.fx, c.fy);
        EXPECT_FLOAT_EQ(actor.GetTargetRotation(), c.fRotation);
        other.SetPixelPosition(D3DXVECTOR3(c.fx, -c.fy, 0.0f));
        actor.SetRotation(45.0f);
        actor.LookAt(&other);
        EXPECT_FLOAT_EQ(actor.GetTargetRotation(), c.fRotation);
    }
    actor.SetRotation(0.0f);
    actor.RotateTo(30.0f);
    // Half of the 0.3 second turn gives half of the 30 degrees.
    actor.SetLocalTime(0.15f);
    actor.UpdateRotation();
    EXPECT_NEAR(actor.GetRotation(), 15.0f, 1e-3f);
    actor.SetLocalTime(0.3f);
    actor.UpdateRotation();
    EXPECT_EQ(actor.GetRotation(), 30.0f);
}

// UpdateModelRotation turns the motion's own displacement by the advancing rotation and adds it to
// the movement vector, unless the current motion is the wait.
TEST_F(ActorCollisionTest, RootMotionMovesAlongTheAdvancingRotationExceptWhileWaiting)
{
    ActorProbe actor;
    Build(actor, {0, 0, 0});
    const DWORD dwRun = MakeMotionKey(MOTION_MODE_GENERAL, MOTION_RUN);
    actor.RegisterMotionThing(dwRun, m_pWalk);
    ASSERT_TRUE(actor.SetMotion(dwRun));
    Frame(500, actor);
    Frame(0, actor);
    // The walk covers 100 units a second, and the step is scaled by the averaged elapsed time
    // rather than the last frame's. The check below makes sure it is large enough to stand out
    // from the tolerance.
    const float fStep = 100.0f * actor.GetAverageElapsedTime();
    ASSERT_GT(fStep, 1.0f);

    // Only the key in the node is changed; the model goes on playing the walk. The zero movement
    // is thus due to the key and not to a motion that stands still.
    actor.m_kCurMotNode.dwMotionKey = MakeMotionKey(MOTION_MODE_GENERAL, MOTION_WAIT);
    actor.UpdateModelRotation();
    ExpectAt(actor.GetMovementVector(), 0, 0, 0);

    // The walk moves +y in the model; advancing at 90 turns that to -x.
    actor.m_kCurMotNode.dwMotionKey = dwRun;
    actor.SetAdvancingRotation(90.0f);
    actor.UpdateModelRotation();
    EXPECT_NEAR(actor.GetMovementVector().x, -fStep, 1e-2f);
    EXPECT_NEAR(actor.GetMovementVector().y, 0.0f, 1e-2f);
}
