// An actor's pending move against other actors and objects (the range, the move-away rule, the push-out with its
// 5-unit limit, blocking kinds, the knock-back sweep), the hit spheres' picking and reach, and the server's position
// corrections.
#include "actors/motion/RaceMotionData.h"
#include "actors/race/RaceManager.h"
#include "foundation/pack/VeskPackManager.h"
#include "graphics/collision/CollisionData.h"
#include "graphics/resource/ResourceManager.h"
#include "models/thing/GraphicThing.h"
#include "tests/actors/ActorScriptFixture.h"
#include "tests/actors/ActorSphereFixture.h"
#include "tests/actors/BlockedGround.h"
#include "tests/actors/MotionFile.h"
#include "tests/support/SphereObject.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace
{
using namespace actortest;

class ActorMovementTest : public ActorSphereFixture
{
protected:
    // An actor at the world position with one body sphere and one hit sphere on its origin.
    void Place(ActorProbe& rActor, const D3DXVECTOR3& c_rv3World)
    {
        Build(rActor, c_rv3World);
        AddGroup(rActor.m_BodyPointInstanceList, m_body, false);
        AddGroup(rActor.m_DefendingPointInstanceList, m_hit, false);
        rActor.UpdateAdvancingPointInstance();
        // Twice, so that the hit spheres were where they are.
        rActor.Transform();
        rActor.Transform();
    }
    // Moves the actor's pending move to the vector and spans its body spheres along it.
    static void Move(ActorProbe& rActor, const D3DXVECTOR3& c_rv3Movement)
    {
        // The move has to be set first. The spheres are spanned along whatever move is pending at
        // that moment, so the reverse order would test the previous one.
        rActor.SetMovement(c_rv3Movement);
        rActor.UpdateAdvancingPointInstance();
    }
    // Gives the sphere itself and not a copy, so a test can enlarge it in place. Place must have
    // run before, since front() on an empty list is undefined.
    static SDynamicSphere& Body(ActorProbe& rActor)
    {
        return *actorspheres::SphereOf(rActor.m_BodyPointInstanceList.front().SphereInstanceVector[0]);
    }
    static SDynamicSphere& Hit(ActorProbe& rActor)
    {
        return *actorspheres::SphereOf(rActor.m_DefendingPointInstanceList.front().SphereInstanceVector[0]);
    }

    // Radii of 20 and 30 tell the two kinds apart: at a gap between 40 and 60 the hit spheres of
    // two actors touch while their body spheres do not.
    const NRaceData::SCollisionData m_body = Data({{{0, 0, 0}, 20.0f}});
    const NRaceData::SCollisionData m_hit = Data({{{0, 0, 0}, 30.0f}});
    // Waiting or attacking actors test their hit spheres.
    CRaceMotionData m_wait;
};

float Length(const D3DXVECTOR3& c_rv3)
{
    return D3DXVec3Length(&c_rv3);
}
} // namespace

// The limit is inclusive: 800 still collides and 801 does not. A dead target is refused by both
// checks even at 100.
TEST_F(ActorMovementTest, ActorsMoreThan800ApartAreNeverTested)
{
    struct SCase
    {
        float fGap;
        bool isDead;
        bool isExpected;
    };
    for (const SCase& c : {SCase{800, false, true}, SCase{801, false, false}, SCase{100, true, false}})
    {
        SCOPED_TRACE(c.fGap);
        ActorProbe mover, other;
        Place(mover, {0, 0, 0});
        Place(other, {c.fGap, 0, 0});
        // Spheres large enough to meet at any gap.
        Body(mover).fRadius = Body(other).fRadius = 1000.0f;
        if (c.isDead)
            other.Die();
        Move(mover, {5, 0, 0});
        EXPECT_EQ(mover.TestActorCollisionOnMove(other), c.isExpected);
        EXPECT_EQ(mover.TestPhysicsCollisionWithActor(other), c.isExpected);
        Release(mover);
        Release(other);
    }

    // The knock-back is tested from where the push will take the actor.
    ActorProbe mover, other;
    Place(mover, {0, 0, 0});
    Place(other, {900, 0, 0});
    Body(mover).fRadius = Body(other).fRadius = 1000.0f;
    EXPECT_FALSE(mover.TestPhysicsCollisionWithActor(other));
    // While the actor stands still, 900 is beyond the limit. A push of 150 leaves 900 - 150 = 750,
    // which is within it.
    mover.BlendPositionTo(D3DXVECTOR3(150, 0, 0), 1.0f);
    EXPECT_TRUE(mover.TestPhysicsCollisionWithActor(other));
    Release(mover);
    Release(other);
}

// Overlap alone does not decide. A sideways move of 6 from a gap of 38 ends about 38.5 apart,
// still under the reach of 40, and yet it is let through; standing still at 38 collides. Moving 6
// towards a target at 45 ends at 39 and collides.
TEST_F(ActorMovementTest, OnlyAMoveThatDoesNotLeadAwayCollides)
{
    struct SCase
    {
        const char* name;
        float fGap;
        D3DXVECTOR3 v3Movement;
        bool isWaiting;
        bool isExpected;
    };
    // Body spheres reach 20 + 20, hit spheres 30 + 30.
    const SCase cases[] = {
        {"towards", 45, {6, 0, 0}, false, true},
        {"touching, away", 38, {-6, 0, 0}, false, false},
        {"touching, sideways", 38, {0, 6, 0}, false, false},
        {"touching, standing", 38, {0, 0, 0}, false, true},
        {"standing apart", 50, {0, 0, 0}, false, false},
        {"waiting, hit spheres touch", 50, {0, 0, 0}, true, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ActorProbe mover, other;
        Place(mover, {0, 0, 0});
        Place(other, {c.fGap, 0, 0});
        if (c.isWaiting)
        {
            m_wait.SetName(MOTION_WAIT);
            mover.m_pkCurRaceMotionData = &m_wait;
        }
        Move(mover, c.v3Movement);
        EXPECT_EQ(mover.TestActorCollisionOnMove(other), c.isExpected);
        mover.m_pkCurRaceMotionData = nullptr;
        Release(mover);
        Release(other);
    }
}

// The push is not a pending move, so the check itself has to carry the spheres along it. A push of
// 30 brings the centres from 60 to 30 apart, inside the reach of 40; a push of -30 takes them to
// 90.
TEST_F(ActorMovementTest, KnockBackSweepMeetsWhatLiesAlongThePushAndPutsTheSpheresBack)
{
    struct SCase
    {
        float fPushX;
        bool isExpected;
    };
    // The other stands 60 away, beyond the body spheres' reach of 40.
    for (const SCase& c : {SCase{30, true}, SCase{-30, false}, SCase{0, false}})
    {
        SCOPED_TRACE(c.fPushX);
        ActorProbe mover, other;
        Place(mover, {0, 0, 0});
        Place(other, {60, 0, 0});
        if (c.fPushX != 0.0f)
            mover.BlendPositionTo(D3DXVECTOR3(c.fPushX, 0, 0), 1.0f);
        // A copy by value: Body returns a reference to the live sphere, and comparing that with
        // itself would hide a sweep that left the sphere displaced.
        const SDynamicSphere c_kBefore = Body(mover);
        EXPECT_EQ(mover.TestPhysicsCollisionWithActor(other), c.isExpected);
        EXPECT_EQ(Body(mover).v3Position, c_kBefore.v3Position);
        EXPECT_EQ(Body(mover).v3LastPosition, c_kBefore.v3LastPosition);
        Release(mover);
        Release(other);
    }
}

// At (30, 10) the other actor is about 31.6 away, less than the reach of 40, so the spheres
// overlap before the move begins. The type of the other actor then decides whether the move is
// dropped whole or bent aside.
TEST_F(ActorMovementTest, StaticKindsBlockAndOthersPushOutWithinFiveUnits)
{
    for (DWORD dwType :
         {CActorInstance::TYPE_2, CActorInstance::TYPE_4, CActorInstance::TYPE_BUILDING, CActorInstance::TYPE_OBJECT})
    {
        ActorProbe walker, building;
        Place(walker, {0, 0, 0});
        Place(building, {30, 10, 0});
        building.SetActorType(dwType);
        Move(walker, {8, 0, 0});
        walker.__AdjustCollisionMovement(&building);
        EXPECT_EQ(walker.GetMovementVector(), D3DXVECTOR3(0, 0, 0)) << "type " << dwType;
        Release(walker);
        Release(building);
    }

    // Another character pushes sideways; a group without spheres is passed over.
    const NRaceData::SCollisionData none;
    ActorProbe walker, other;
    Place(walker, {0, 0, 0});
    Build(other, {30, 10, 0});
    // The empty group stands first, so the walk over the groups has to get past it to reach the
    // one with a sphere.
    AddGroup(other.m_BodyPointInstanceList, none, false);
    AddGroup(other.m_BodyPointInstanceList, m_body, false);
    other.UpdateAdvancingPointInstance();
    other.SetActorType(CActorInstance::TYPE_ENEMY);
    Move(walker, {8, 0, 0});
    walker.__AdjustCollisionMovement(&other);
    const D3DXVECTOR3 v3Movement = walker.GetMovementVector();
    EXPECT_LT(v3Movement.y, -1.0f) << "away from the other's side";
    EXPECT_LE(Length(v3Movement), 5.0f + 1e-4f);
    // The walker stands at the origin, so its sphere must end exactly at the adjusted move. A
    // sphere left at the end of the old move would give later checks a stale position.
    ExpectAt(Body(walker).v3Position, v3Movement.x, v3Movement.y, v3Movement.z);

    // A long move is cut to 5 even without a touch; a zero move stays zero.
    for (const D3DXVECTOR3& c_rv3 : {D3DXVECTOR3(0, -40, 30), D3DXVECTOR3(0, 0, 0)})
    {
        // The vector (0, -40, 30) has length 50 and is cut to 5. The zero move is left alone
        // although the spheres overlap at 31.6, so an actor at rest is not pushed.
        Move(walker, c_rv3);
        walker.__AdjustCollisionMovement(&other);
        EXPECT_NEAR(Length(walker.GetMovementVector()), std::min(Length(c_rv3), 5.0f), 1e-4f);
    }
    Release(walker);
    Release(other);
}

TEST_F(ActorMovementTest, ObjectsPushThePendingMoveOutOfThemselves)
{
    testsupport::CSphereObject rock;
    SStaticCollisionRecord record;
    record.dwType = COLLISION_TYPE_SPHERE;
    record.v3Position = D3DXVECTOR3(30, 10, 0);
    record.fDimensions[0] = 20.0f;
    rock.AddCollision(record, &m_identity);

    ActorProbe walker;
    Place(walker, {0, 0, 0});
    EXPECT_FALSE(walker.TestActorCollision(rock)) << "not moving";
    EXPECT_FALSE(walker.AvoidActorCollision(rock));
    Move(walker, {8, 0, 0});
    EXPECT_FALSE(walker.TestActorCollision(walker)) << "never itself";
    walker.EnableSkipCollision();
    EXPECT_FALSE(walker.TestActorCollision(rock));
    walker.DisableSkipCollision();
    ASSERT_TRUE(walker.TestActorCollision(rock));

    EXPECT_TRUE(walker.AvoidActorCollision(rock));
    const D3DXVECTOR3 v3Movement = walker.GetMovementVector();
    EXPECT_LT(v3Movement.y, -1.0f);
    EXPECT_LE(Length(v3Movement), 5.0f + 1e-4f);
    ExpectAt(Body(walker).v3Position, v3Movement.x, v3Movement.y, v3Movement.z);

    // Riding, the mount's spheres and move answer for the rider.
    ActorProbe rider;
    // The rider gets no spheres of its own, so a hit below can come only from the mount.
    Build(rider, {0, 0, 0});
    ASSERT_TRUE(rider.SetLinkedInstance(&walker));
    Move(walker, {8, 0, 0});
    EXPECT_TRUE(rider.TestActorCollision(rock));
    EXPECT_TRUE(rider.AvoidActorCollision(rock));
    EXPECT_EQ(rider.GetMovementVector(), D3DXVECTOR3(0, 0, 0));
    EXPECT_LE(Length(walker.GetMovementVector()), 5.0f + 1e-4f);
    // The two accessors differ while riding: the reference leads to the mount's move, but
    // GetMovementVector gives the rider's own, which stayed zero.
    EXPECT_EQ(&rider.GetMovementVectorRef(), &walker.GetMovementVectorRef());

    // AddMovement writes to the rider itself while BlockMovement clears the mount's move, so a
    // rider can still hold a move of its own after blocking.
    rider.AddMovement(1, 0, 0);
    rider.BlockMovement();
    EXPECT_EQ(walker.GetMovementVector(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(rider.GetMovementVector(), D3DXVECTOR3(1, 0, 0));
    ASSERT_TRUE(rider.SetLinkedInstance(nullptr));
    Release(walker);
    rock.ClearCollision();
}

TEST_F(ActorMovementTest, PickingLineAndReachUseTheHitSpheres)
{
    ActorProbe actor, other;
    Place(actor, {0, 0, 0});
    Place(other, {0, 100, 0});

    // Looking along +y at the height of the spheres' centres: the whole line counts, behind the eye too.
    CGraphicBase::SetPerspective(40.0f, 800.0f / 600.0f, 100.0f, 20000.0f);
    // The line runs parallel to the y axis at x = fEyeX, so fEyeX is its distance from the
    // sphere's centre: 29 lies inside the radius of 30 and 31 outside.
    struct SCase
    {
        float fEyeX, fEyeY;
        bool isExpected;
    };
    for (const SCase& c :
         {SCase{0, -1000, true}, SCase{0, 1000, true}, SCase{29, -1000, true}, SCase{31, -1000, false}})
    {
        CGraphicBase::SetEyeCamera(c.fEyeX, c.fEyeY, 0, c.fEyeX, c.fEyeY + 1000, 0, 0, 0, 1);
        CScreen::SetCursorPosition(400, 300, 800, 600);
        EXPECT_EQ(actor.TestRayWithHitSpheres(), c.isExpected) << c.fEyeX << " " << c.fEyeY;
    }
    // The sizes are reversed here: the line at 29, which hit before, now passes through a huge
    // body sphere and misses the hit sphere shrunk to nothing.
    Hit(actor).fRadius = 0.0f;
    Body(actor).fRadius = 1000.0f;
    CGraphicBase::SetEyeCamera(29, -1000, 0, 29, 0, 0, 0, 0, 1);
    CScreen::SetCursorPosition(400, 300, 800, 600);
    EXPECT_FALSE(actor.TestRayWithHitSpheres()) << "body spheres are not picked";

    // The other's hit sphere (radius 30) lies 100 away: within reach when 30 + range exceeds that.
    for (const auto& [fRange, isExpected] : {std::pair{69.0f, false}, std::pair{70.0f, false}, std::pair{71.0f, true}})
        EXPECT_EQ(actor.IsWithinHitSphereRange(other, fRange), isExpected) << fRange;
    EXPECT_FALSE(other.IsWithinHitSphereRange(ActorProbe(), 1e6f)) << "no hit spheres";
    Release(actor);
    Release(other);
}

namespace
{
constexpr DWORD c_dwMovementRace = 1;

// The server's corrections need a race that can fall, stand up and use a skill.
class ActorSyncTest : public ActorScriptFixture
{
protected:
    // The order counts: the race is selected before its data are fetched, the mode is registered
    // before the motions filed under it, and the gr2 creator and both files are in place before a
    // motion names them.
    ActorSyncTest()
    {
        m_races.CreateRace(c_dwMovementRace);
        m_races.SelectRace(c_dwMovementRace);
        CRaceData* pRace = m_races.GetSelectedRaceData();
        pRace->RegisterMotionMode(MOTION_MODE_GENERAL);
        m_resources.RegisterResourceCreator("gr2", [](const char* c_szName)
                                            { return std::make_unique<CGraphicThing>(c_szName); });
        WriteText("motion.gr2", MotionFile(1.0f));
        WriteText("motion.tsa", "MotionFileName \"motion.gr2\"\nMotionDuration 1\n");
        for (DWORD dwMotion : {MOTION_WAIT, MOTION_DAMAGE_FLYING, MOTION_STAND_UP, MOTION_SKILL})
            pRace->RegisterMotionData(MOTION_MODE_GENERAL, WORD(dwMotion), "motion.tsa");
    }

    struct SyncProbe : CActorInstance
    {
        using CActorInstance::m_PhysicsObject;
    };

    // A waiting actor at pixel (100, 200).
    void Prepare(SyncProbe& rActor)
    {
        // A failed ASSERT ends this helper and not the test that called it, so the test would go
        // on with an actor that has no race.
        ASSERT_TRUE(rActor.SetRace(c_dwMovementRace));
        rActor.Stop();
        rActor.SetPixelPosition(D3DXVECTOR3(100, 200, 7));
    }

    // Members are destroyed in reverse order: the races go first, while the resources and packs
    // behind their motions still exist.
    CVeskPackManager m_packs;
    CResourceManager m_resources;
    CRaceManager m_races;
};

std::vector<DWORD> QueuedMotions(const CActorInstance& c_rActor)
{
    std::vector<DWORD> motions;
    for (const CActorInstance::SReservingMotionNode& c_rNode : c_rActor.GetMotionQueue())
        motions.push_back(GetMotionKeyNumber(c_rNode.dwMotionKey));
    return motions;
}
} // namespace

// Distance is measured from x = 100, so 251 is 151 away and knocks the actor down, while 250 is
// 150 away and just glides. A skill in progress is kept, and no standing up is queued behind it.
TEST_F(ActorSyncTest, AJumpOnFreeGroundGlidesInASecondAndFarJumpsKnockDown)
{
    struct SCase
    {
        const char* name;
        long lx;
        bool isUsingSkill;
        DWORD dwMotion;
        std::vector<DWORD> queued;
    };
    const SCase cases[] = {
        {"151 away", 251, false, MOTION_DAMAGE_FLYING, {MOTION_STAND_UP}},
        {"150 away", 250, false, MOTION_WAIT, {}},
        {"151 away using a skill", 251, true, MOTION_SKILL, {}},
        {"the far end of the map", std::numeric_limits<int32_t>::max(), false, MOTION_DAMAGE_FLYING, {MOTION_STAND_UP}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ground ground;
        ground.fBlockedFrom = std::numeric_limits<float>::infinity();
        SyncProbe actor;
        Prepare(actor);
        if (c.isUsingSkill)
            ASSERT_TRUE(actor.InterceptOnceMotion(MOTION_SKILL));
        actor.SyncPixelPosition(c.lx, 200);

        // The current position is tested first, the target never.
        ASSERT_EQ(ground.asked.size(), 100u);
        // The way is sampled in 100 equal steps starting at the actor. For 251 a step is 1.51, so
        // the last sample lies at 100 + 99 * 1.51 = 249.49, short of the target.
        EXPECT_EQ(ground.asked.front(), 100.0f);
        EXPECT_LT(ground.asked.back(), float(c.lx));
        const D3DXVECTOR3 v3Pushed = actor.GetPushedPixelPositionRef();
        EXPECT_FLOAT_EQ(v3Pushed.x, float(c.lx));
        EXPECT_EQ(v3Pushed.y, 200.0f);
        // The glide takes one second whatever the distance, so a farther correction moves the
        // actor faster and not longer.
        EXPECT_FLOAT_EQ(actor.m_PhysicsObject.GetXChannel().GetRemainingTime(), 1.0f);
        EXPECT_EQ(actor.GetCurrentMotionNumber(), c.dwMotion);
        EXPECT_EQ(QueuedMotions(actor), c.queued);
    }
}

TEST_F(ActorSyncTest, BlockedGroundImmunityOrNoWorldLeaveTheActorWhereItIs)
{
    struct SCase
    {
        const char* name;
        bool hasWorld;
        float fBlockedFrom;
        bool isPushImmune;
        size_t uAsked;
        bool isGliding;
    };
    // With steps of 1.51 from 100, step 53 lies at 180.03. It is the first at or beyond 180 and
    // the 54th asked, which gives the count of 54. A block at 251 goes unseen because the last
    // sample is at 249.49.
    const SCase cases[] = {
        {"standing on a blocked cell", true, 100.0f, false, 1, false},
        {"blocked half way", true, 180.0f, false, 54, false},
        {"only the target blocked", true, 251.0f, false, 100, true},
        {"push immune", true, 1e9f, true, 0, false},
        {"no physics world", false, 1e9f, false, 0, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::optional<Ground> ground;
        if (c.hasWorld)
            ground.emplace().fBlockedFrom = c.fBlockedFrom;
        SyncProbe actor;
        Prepare(actor);
        actor.SetPushImmune(c.isPushImmune);
        // A running push is cancelled by a blocked way.
        actor.BlendPositionTo(D3DXVECTOR3(130, -200, 0), 2.0f);
        actor.SyncPixelPosition(251, 200);

        EXPECT_EQ(ground ? ground->asked.size() : 0u, c.uAsked);
        // The position is unchanged even in the gliding case, since no update runs here to advance
        // the glide. Pixel y 200 reads as -200 because the two spaces have opposite y axes.
        EXPECT_EQ(actor.GetActorPosition(), D3DXVECTOR3(100, -200, 7));
        // Just a way that was examined and found blocked ends the push. With immunity or without a
        // world nothing is examined, so the push started above keeps running.
        const bool isBlocked = c.hasWorld && !c.isPushImmune && !c.isGliding;
        EXPECT_EQ(actor.IsPushing(), !isBlocked);
        if (c.isGliding)
            EXPECT_EQ(actor.GetPushedPixelPositionRef(), D3DXVECTOR3(251, 200, 7));
        EXPECT_EQ(actor.GetCurrentMotionNumber(), c.isGliding ? DWORD(MOTION_DAMAGE_FLYING) : DWORD(MOTION_WAIT));
    }
}
