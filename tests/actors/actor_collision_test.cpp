// The spheres on an actor's bones (hit spheres placed at each transform, body spheres reaching along the pending
// move, the projectile test against them), the rotation blend and the motion's own displacement.
#include "actors/actor/ActorInstance.h"
#include "actors/actor/ActorSphereAccess.h"
#include "actors/race/RaceDataRecords.h"
#include "foundation/timer/Timer.h"
#include "tests/models/LODFixture.h"
#include "tests/support/SyserrCapture.h"

#include <cmath>
#include <deque>
#include <memory>
#include <type_traits>

namespace
{
using namespace modeltest;

struct ActorProbe : CActorInstance
{
    using CActorInstance::m_BodyPointInstanceList;
    using CActorInstance::m_DefendingPointInstanceList;
    using CActorInstance::m_kCurMotNode;
    void DropPart(size_t i) { m_LODControllerVector[i].reset(); }
};

void ExpectAt(const D3DXVECTOR3& c_rv3, float x, float y, float z)
{
    EXPECT_NEAR(c_rv3.x, x, 1e-3f);
    EXPECT_NEAR(c_rv3.y, y, 1e-3f);
    EXPECT_NEAR(c_rv3.z, z, 1e-3f);
}

class ActorCollisionTest : public LODFixture
{
protected:
    void SetUp() override
    {
        LODFixture::SetUp();
        platform::SetTimeSource([this] { return m_dwNow; });
        m_timer = std::make_unique<CTimer>();
        m_dwNow += 1; // the timer reads a clock of 0 as not started
        m_timer->Advance();
        m_cameras = std::make_unique<CCameraManager>();
        SModelFile walk = Figure({});
        walk.animations = {{"walk", 1.0f, true, {{"root", {{0, {0, 0, 0}}, {1, {0, 100, 0}}}, {}}}}};
        m_pBody = LoadThing("character/body.gr2", Figure({6}));
        m_pWalk = LoadThing("character/walk.gr2", walk);
        ASSERT_TRUE(m_pBody && m_pWalk);
    }
    void TearDown() override
    {
        m_cameras.reset();
        m_timer.reset();
        platform::SetTimeSource({});
        LODFixture::TearDown();
    }

    // One posed body part; the hand bone lies at (0, 5, 10) of the model.
    void Build(CActorInstance& rActor, const D3DXVECTOR3& c_rv3World)
    {
        rActor.ReserveModelThing(1);
        rActor.RegisterModelThing(0, m_pBody);
        rActor.ReserveModelInstance(1);
        ASSERT_TRUE(rActor.SetModelInstance(0, 0, 0));
        rActor.SetPixelPosition(D3DXVECTOR3(c_rv3World.x, -c_rv3World.y, c_rv3World.z));
        rActor.Transform();
        rActor.Deform();
    }

    // A group of spheres from the collision data, on the hand or on the model's origin.
    CActorInstance::SCollisionPointInstance& AddGroup(CActorInstance::TCollisionPointInstanceList& rList,
                                                      const NRaceData::SCollisionData& c_rData, bool isOnHand,
                                                      DWORD dwModelIndex = 0)
    {
        rList.reserve(8); // the tests hold on to the groups they add
        CActorInstance::SCollisionPointInstance& rInstance = rList.emplace_back();
        rInstance.c_pCollisionData = &c_rData;
        rInstance.dwModelIndex = dwModelIndex;
        rInstance.isAttached = isOnHand;
        rInstance.dwBoneIndex = 2;
        // The list holds its spheres or points at them; the test keeps them in either case.
        const auto add = [this](auto& rSpheres, const SDynamicSphere& c_rSphere)
        {
            using TEntry = typename std::remove_reference_t<decltype(rSpheres)>::value_type;
            if constexpr (std::is_pointer_v<TEntry>)
                rSpheres.push_back(&m_spheres.emplace_back(c_rSphere));
            else
                rSpheres.push_back(c_rSphere);
        };
        for (const CSphereCollisionInstance& c_rSphere : c_rData.SphereDataVector)
        {
            SDynamicSphere sphere;
            sphere.fRadius = c_rSphere.GetAttribute().fRadius;
            add(rInstance.SphereInstanceVector, sphere);
        }
        return rInstance;
    }
    static const SDynamicSphere& Sphere(const CActorInstance::SCollisionPointInstance& c_rInstance, size_t i = 0)
    {
        return *actorspheres::SphereOf(c_rInstance.SphereInstanceVector[i]);
    }
    static NRaceData::SCollisionData Data(std::initializer_list<std::pair<D3DXVECTOR3, float>> spheres)
    {
        NRaceData::SCollisionData data;
        for (const auto& [v3Centre, fRadius] : spheres)
        {
            CSphereCollisionInstance& rSphere = data.SphereDataVector.emplace_back();
            rSphere.GetAttribute().v3Position = v3Centre;
            rSphere.GetAttribute().fRadius = fRadius;
        }
        return data;
    }
    // The spheres live in the test: the lists let go of them before the actor goes.
    static void Release(ActorProbe& rActor)
    {
        rActor.m_BodyPointInstanceList.clear();
        rActor.m_DefendingPointInstanceList.clear();
    }
    void Frame(DWORD dwMilliseconds, CActorInstance& rActor)
    {
        m_dwNow += dwMilliseconds;
        m_timer->Advance();
        rActor.UpdateTime();
    }

    DWORD m_dwNow = 1000;
    std::unique_ptr<CTimer> m_timer;
    std::unique_ptr<CCameraManager> m_cameras;
    CGraphicThing* m_pBody = nullptr;
    CGraphicThing* m_pWalk = nullptr;
    std::deque<SDynamicSphere> m_spheres;
};
} // namespace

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
    ExpectAt(Sphere(rOnHand).v3LastPosition, 0, 0, 0);
    ExpectAt(Sphere(rOnOrigin).v3Position, 101, 202, 3);
    ExpectAt(Sphere(rOnOrigin, 1).v3Position, 100, 200, 0);
    EXPECT_EQ(Sphere(rOnOrigin, 1).fRadius, 7.0f);
    ExpectAt(Sphere(rNoPart).v3Position, 0, 0, 0);

    // The last position is where the sphere was; turned a quarter, the hand lies at (-5, 0, 10).
    actor.AddMovement(10, 0, 0);
    actor.SetRotation(90.0f);
    actor.UpdateRotation();
    actor.Transform();
    ExpectAt(Sphere(rOnHand).v3LastPosition, 100, 205, 10);
    ExpectAt(Sphere(rOnHand).v3Position, 105, 200, 10);
    Release(actor);
}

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
    mount.AddMovement(0, -4, 0);
    rider.UpdateAdvancingPointInstance();
    ExpectAt(Sphere(rBody).v3Position, 100, 201, 10);
    ExpectAt(Sphere(rMountBody).v3LastPosition, 100, 200, 0);
    ExpectAt(Sphere(rMountBody).v3Position, 100, 196, 0);
    ASSERT_TRUE(rider.SetLinkedInstance(nullptr));

    // Groups on parts that are not there are skipped with a note; a part without a model silently.
    const auto before = Sphere(rBody).v3Position;
    rBody.dwModelIndex = 5;
    rider.UpdateAdvancingPointInstance();
    EXPECT_TRUE(log.Has("CActorInstance::UpdateAdvancingPointInstance - rInstance.dwModelIndex=5 >= "
                        "m_LODControllerVector.size()=1"));
    rBody.dwModelIndex = 0;
    rider.DropPart(0);
    rider.UpdateAdvancingPointInstance();
    EXPECT_TRUE(
        log.Has("CActorInstance::UpdateAdvancingPointInstance - m_LODControllerVector[rInstance.dwModelIndex=0] "
                "is NULL"));
    rider.ReserveModelInstance(1);
    rider.UpdateAdvancingPointInstance();
    ExpectAt(Sphere(rBody).v3Position, before.x, before.y, before.z);
    Release(rider);
    Release(mount);
}

TEST_F(ActorCollisionTest, ProjectilesMeetOnlyTheBodySpheres)
{
    ActorProbe actor;
    Build(actor, {100, 200, 0});
    SDynamicSphere arrow;
    arrow.fRadius = 5.0f;
    arrow.v3LastPosition = arrow.v3Position = D3DXVECTOR3(100, 218, 10);
    EXPECT_FALSE(actor.TestCollisionWithDynamicSphere(arrow)) << "no spheres";

    const auto hand = Data({{{0, 0, 0}, 10.0f}});
    AddGroup(actor.m_DefendingPointInstanceList, hand, true);
    actor.Transform();
    EXPECT_FALSE(actor.TestCollisionWithDynamicSphere(arrow)) << "a hit sphere is no body";

    AddGroup(actor.m_BodyPointInstanceList, hand, true);
    actor.UpdateAdvancingPointInstance();
    EXPECT_TRUE(actor.TestCollisionWithDynamicSphere(arrow)) << "13 apart, radii 15";
    arrow.v3LastPosition = arrow.v3Position = D3DXVECTOR3(100, 225, 10);
    EXPECT_FALSE(actor.TestCollisionWithDynamicSphere(arrow)) << "20 apart";
    Release(actor);
}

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
        actor.UpdateRotation();
        EXPECT_NEAR(actor.GetRotation(), s.fRotation, 1e-3f) << s.fTime;
        EXPECT_NEAR(mount.GetRotation(), s.fRotation, 1e-3f) << s.fTime;
        EXPECT_NEAR(actor.GetRoll(), s.fRotation, 1e-3f) << "the model turns with it";
    }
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
    actor.SetLocalTime(1.0f);
    actor.UpdateRotation();
    EXPECT_EQ(actor.GetRotation(), 90.0f);
}

TEST_F(ActorCollisionTest, LookingTurnsTowardsThePointInAThirdOfASecond)
{
    CActorInstance actor, other;
    actor.SetPixelPosition(D3DXVECTOR3(10.0f, -10.0f, 0.0f));
    struct SCase
    {
        float fx, fy, fRotation;
    };
    for (const SCase& c : {SCase{10, -90, 0}, SCase{110, 10, 90}, SCase{10, 110, 180}, SCase{-90, 10, 270}})
    {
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
    actor.SetLocalTime(0.15f);
    actor.UpdateRotation();
    EXPECT_NEAR(actor.GetRotation(), 15.0f, 1e-3f);
    actor.SetLocalTime(0.3f);
    actor.UpdateRotation();
    EXPECT_EQ(actor.GetRotation(), 30.0f);
}

TEST_F(ActorCollisionTest, RootMotionMovesAlongTheAdvancingRotationExceptWhileWaiting)
{
    ActorProbe actor;
    Build(actor, {0, 0, 0});
    const DWORD dwRun = MakeMotionKey(MOTION_MODE_GENERAL, MOTION_RUN);
    actor.RegisterMotionThing(dwRun, m_pWalk);
    ASSERT_TRUE(actor.SetMotion(dwRun));
    Frame(500, actor);
    Frame(0, actor);
    const float fStep = 100.0f * actor.GetAverageElapsedTime();
    ASSERT_GT(fStep, 1.0f);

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
