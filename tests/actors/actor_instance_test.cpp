/*
 * Drives single actors through motions, death, speed changes, links, fades, shakes and pushes, and
 * reads the resulting state back from their getters. Two clocks matter. The platform clock is
 * replaced by a number in the fixture and moves only when a test changes it, while motions and
 * fades run on the model's local time, which the tests set by hand. Motions need race data, so the
 * fixture registers a small race first and gives it to the actors it makes. What the actors report
 * upwards is caught by a recording handler, and what they log by a capture.
 */
#include "actors/actor/ActorInstance.h"
#include "actors/motion/RaceMotionData.h"
#include "actors/race/RaceManager.h"
#include "foundation/base/Random.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/timer/Timer.h"
#include "platform/Clock.h"
#include "tests/actors/ActorScriptFixture.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr DWORD c_dwInstanceRace = 1;

// Records what the actor tells the layer above.
class CRecordingHandler : public CActorInstance::IEventHandler
{
public:
    // Keeps a copy of the whole state, because the test looks at the reported positions after
    // several updates. Starts and stops are only counted.
    void OnMovingUpdate(const SEventState& c_rkState) override { m_kMoving.push_back(c_rkState); }
    void OnMoveStart(const SEventState&) override { ++m_iMoveStarts; }
    void OnMoveStop(const SEventState&) override { ++m_iMoveStops; }

    std::vector<SEventState> m_kMoving;
    int m_iMoveStarts = 0;
    int m_iMoveStops = 0;
};

// The race, its motions and the replaced clock are ready before a test body runs. Tests that need
// no race build a bare CActorInstance instead of calling MakeActor.
class ActorInstanceTest : public ActorScriptFixture
{
protected:
    ActorInstanceTest()
    {
        // The old capture has to end before the new one begins. A plain assignment would build the
        // new one while the old one still exists.
        m_log.reset();
        m_log = std::make_unique<testsupport::SyserrCapture>(true);
        // A race with one motion per number that the actor starts by itself.
        m_races.CreateRace(c_dwInstanceRace);
        // GetSelectedRaceData gives the race selected last, so the selection has to come before
        // it.
        m_races.SelectRace(c_dwInstanceRace);
        CRaceData* pRace = m_races.GetSelectedRaceData();
        pRace->RegisterMotionMode(MOTION_MODE_GENERAL);
        for (WORD wMotion : {MOTION_WAIT, MOTION_WALK, MOTION_RUN, MOTION_DAMAGE, MOTION_DAMAGE_FLYING, MOTION_DEAD})
        {
            // The same script is written anew for each motion, so all of them last one second and
            // differ only in their number.
            WriteText("motion.tsa", "MotionFileName \"motion.gr2\"\nMotionDuration 1\n");
            pRace->RegisterMotionData(MOTION_MODE_GENERAL, wMotion, "motion.tsa");
        }
        // The function holds a pointer to this fixture, so it must not stay installed longer than
        // the fixture lives.
        platform::SetTimeSource([this] { return m_dwNow; });
    }
    // The destructor body runs before the members are destroyed, so the clock is handed back while
    // m_dwNow still exists.
    ~ActorInstanceTest() override { platform::SetTimeSource({}); }

    // An actor of the race, waiting.
    std::unique_ptr<CActorInstance> MakeActor(DWORD dwType = CActorInstance::TYPE_PC)
    {
        auto pActor = std::make_unique<CActorInstance>();
        EXPECT_TRUE(pActor->SetRace(c_dwInstanceRace));
        pActor->SetActorType(dwType);
        // Stop starts the wait motion, which needs the race data, so the race is set first.
        pActor->Stop();
        return pActor;
    }

    CVeskPackManager m_packs;
    CRaceManager m_races;
    // In milliseconds. It stands still unless a test adds to it, which lets end times be compared
    // exactly.
    DWORD m_dwNow = 1000;
};

// Gives the number as a DWORD, to be compared with motion constants cast to the same type.
DWORD MotionOf(const CActorInstance& c_rActor)
{
    return c_rActor.GetCurrentMotionNumber();
}
} // namespace

TEST_F(ActorInstanceTest, FreshActorIsAWaitingPlayerWithoutRace)
{
    CActorInstance actor;
    EXPECT_EQ(actor.GetActorType(), 6u);
    EXPECT_TRUE(actor.IsPC());
    EXPECT_EQ(actor.GetMotionMode(), MOTION_MODE_GENERAL);
    EXPECT_EQ(actor.GetMoveSpeed(), 1.0f);
    EXPECT_EQ(actor.GetAttackSpeed(), 1.0f);
    EXPECT_EQ(actor.GetWeaponLengthScale(), 1.0f);
    EXPECT_EQ(actor.GetDiffuseColor(), 0xFFFFFFFFu);
    EXPECT_EQ(actor.GetTargetEffectInstance(), 0xFFFFFFFFu);
    EXPECT_EQ(actor.GetRace(), 0u);
    EXPECT_EQ(actor.GetRaceDataPointer(), nullptr);
    EXPECT_EQ(actor.GetAddColor(), D3DXCOLOR(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(actor.GetEventHandler(), nullptr);

    // The type id is no actor type word, and an actor answers no height query.
    EXPECT_EQ(actor.GetType(), 0x29A76C24u);
    EXPECT_NE(actor.GetType(), CGraphicThingInstance::Type());
    float fHeight = 7.0f;
    EXPECT_FALSE(actor.OnGetObjectHeight(0.0f, 0.0f, &fHeight));
    // Both calls must give the same empty handler. The actor itself still reports none, as the
    // null above shows.
    EXPECT_EQ(CActorInstance::IEventHandler::GetEmptyPtr(), CActorInstance::IEventHandler::GetEmptyPtr());

    // Without race data nothing plays, with a log.
    EXPECT_FALSE(actor.SetLoopMotion(MOTION_WAIT, 0.1f, 1.0f));
    EXPECT_TRUE(m_log->Has("CActorInstance::SetLoopMotion(dwMotion=1, fBlendTime=0.100000, fSpeedRatio=1.000000)"));
    EXPECT_FALSE(actor.InterceptOnceMotion(MOTION_DEAD));
    // The call passes no blend time, so the logged 0.1 is the default.
    EXPECT_TRUE(m_log->Has("CActorInstance::InterceptMotion(iMotionType=1, wMotion=11, fBlendTime=0.100000) - "
                           "m_pkCurRaceData=NULL"));
    // An unknown race is refused and leaves the race data pointer null.
    EXPECT_FALSE(actor.SetRace(99));
    EXPECT_EQ(actor.GetRaceDataPointer(), nullptr);
}

// The cases mark the edges of the rule. Type 6 keeps the sword mode with race 7 and loses it from
// race 8; type 7 loses it even with race 0; type 0 keeps it with race 8. The race number thus
// matters only together with the type.
TEST_F(ActorInstanceTest, PolymorphedActorsStayInTheGeneralMode)
{
    struct SCase
    {
        DWORD dwType;
        DWORD dwRace;
        WORD wExpectedMode;
    };
    for (const SCase& c : {SCase{6, 8, MOTION_MODE_GENERAL}, SCase{6, 7, MOTION_MODE_TWOHAND_SWORD},
                           SCase{7, 0, MOTION_MODE_GENERAL}, SCase{0, 8, MOTION_MODE_TWOHAND_SWORD}})
    {
        CActorInstance actor;
        // SetRace finds only races that exist, so each number is created first.
        m_races.CreateRace(c.dwRace);
        actor.SetRace(c.dwRace);
        actor.SetActorType(c.dwType);
        actor.SetMotionMode(MOTION_MODE_TWOHAND_SWORD);
        EXPECT_EQ(actor.GetMotionMode(), c.wExpectedMode) << "type " << c.dwType << " race " << c.dwRace;
    }
}

TEST_F(ActorInstanceTest, DeathPlaysTheDeadMotionOnce)
{
    auto pActor = MakeActor();
    pActor->SetMainActor();
    ASSERT_TRUE(pActor->InterceptLoopMotion(MOTION_RUN));
    pActor->SetRotation(45.0f);
    pActor->Die();
    EXPECT_TRUE(pActor->IsDead());
    EXPECT_EQ(MotionOf(*pActor), DWORD(MOTION_DEAD));
    // The advancing rotation was not set by the test; the 45 comes from the rotation the actor had
    // when it died.
    EXPECT_EQ(pActor->GetAdvancingRotation(), 45.0f);
    EXPECT_EQ(pActor->GetCurrentMotionNode().iMotionType, DWORD(CActorInstance::MOTION_LOOP_ONCE));

    // A second death restarts nothing; the dead refuse to wait but can still be thrown.
    pActor->SetLocalTime(2.0f);
    pActor->Die();
    EXPECT_EQ(pActor->GetCurrentMotionNode().fStartTime, 0.0f);
    EXPECT_FALSE(pActor->InterceptLoopMotion(MOTION_WAIT));
    EXPECT_TRUE(pActor->InterceptOnceMotion(MOTION_DAMAGE_FLYING));

    // Thrown when dying: only type 2 still plays the dead motion.
    for (DWORD dwType : {DWORD(CActorInstance::TYPE_2), DWORD(CActorInstance::TYPE_ENEMY)})
    {
        // Both actors count as dead afterwards. The difference is the motion: type 2 goes over to
        // the dead motion, while the enemy keeps the flying one it was thrown with.
        auto pThrown = MakeActor(dwType);
        ASSERT_TRUE(pThrown->InterceptOnceMotion(MOTION_DAMAGE_FLYING));
        pThrown->Die();
        EXPECT_TRUE(pThrown->IsDead());
        EXPECT_EQ(MotionOf(*pThrown), dwType == 2 ? DWORD(MOTION_DEAD) : DWORD(MOTION_DAMAGE_FLYING))
            << "type " << dwType;
    }
}

// The flags are first set through their own calls, so each check after Revive sees a real change
// and not a default.
TEST_F(ActorInstanceTest, ReviveClearsEveryStateFlag)
{
    auto pActor = MakeActor();
    pActor->SetMainActor();
    pActor->SetPushImmune(true);
    pActor->SetFaint(true);
    pActor->SetStun(true);
    pActor->SetWalkMode();
    pActor->EnableSkipCollision();
    pActor->WillBeDead();
    pActor->Die();
    EXPECT_FALSE(pActor->CanAct());

    pActor->Revive();
    EXPECT_FALSE(pActor->IsDead());
    EXPECT_FALSE(pActor->IsWillBeDead());
    EXPECT_FALSE(pActor->IsFaint());
    EXPECT_FALSE(pActor->IsStun());
    EXPECT_FALSE(pActor->IsWalking());
    // The main actor mark is cleared as well, so a revived main actor has to be marked again.
    EXPECT_FALSE(pActor->IsMainActor());
    EXPECT_FALSE(pActor->IsPushImmune());
    EXPECT_FALSE(pActor->IsSkipCollision());
    EXPECT_TRUE(pActor->CanAct());
}

TEST_F(ActorInstanceTest, MovementSpeedsModesAndStun)
{
    auto pActor = MakeActor();
    ASSERT_TRUE(pActor->SetLoopMotion(MOTION_RUN, 0.15f, 1.0f));
    // The run began at 0. Moving the clock to 3 makes a restart visible in the start time.
    pActor->SetLocalTime(3.0f);

    // The stored speed changes nothing, not even the motion.
    pActor->SetMoveSpeed(1.0f);
    EXPECT_EQ(pActor->GetCurrentMotionNode().fStartTime, 0.0f);
    // A new speed restarts the run with it.
    pActor->SetMoveSpeed(2.0f);
    EXPECT_EQ(MotionOf(*pActor), DWORD(MOTION_RUN));
    EXPECT_EQ(pActor->GetCurrentMotionNode().fStartTime, 3.0f);
    EXPECT_EQ(pActor->GetCurrentMotionNode().fSpeedRatio, 2.0f);

    // Changing the mode while moving swaps the loop at once; the actor need not stop and start
    // again.
    pActor->SetWalkMode();
    EXPECT_EQ(MotionOf(*pActor), DWORD(MOTION_WALK));
    pActor->SetRunMode();
    EXPECT_EQ(MotionOf(*pActor), DWORD(MOTION_RUN));

    // Clearing the stun still stops the actor.
    pActor->SetStun(false);
    EXPECT_FALSE(pActor->IsStun());
    // The stop takes hold within the call: the current motion is already the wait and nothing is
    // left in the queue.
    EXPECT_EQ(MotionOf(*pActor), DWORD(MOTION_WAIT));
    EXPECT_EQ(pActor->GetCurrentMotionNode().fEndTime, 0.0f);
    EXPECT_EQ(pActor->GetMotionQueueSize(), 0u);
}

// A damage motion would break off the run. An actor that is not the main one refuses it while
// moving, and the main actor takes it. One handler serves both actors, so its counts are sums.
TEST_F(ActorInstanceTest, AMovingActorOfAnotherPlayerIgnoresDamage)
{
    CRecordingHandler handler;
    auto pOther = MakeActor();
    pOther->SetEventHandler(&handler);
    ASSERT_TRUE(pOther->InterceptLoopMotion(MOTION_RUN));
    EXPECT_EQ(handler.m_iMoveStarts, 1);
    EXPECT_FALSE(pOther->InterceptOnceMotion(MOTION_DAMAGE));
    EXPECT_EQ(MotionOf(*pOther), DWORD(MOTION_RUN));

    auto pMain = MakeActor();
    pMain->SetEventHandler(&handler);
    pMain->SetMainActor();
    ASSERT_TRUE(pMain->InterceptLoopMotion(MOTION_RUN));
    EXPECT_TRUE(pMain->InterceptOnceMotion(MOTION_DAMAGE));
    EXPECT_EQ(MotionOf(*pMain), DWORD(MOTION_DAMAGE));
    // The one stop belongs to the main actor. The refused damage of the other actor must not have
    // reported a stop.
    EXPECT_EQ(handler.m_iMoveStops, 1);
}

// The count is duration divided by speed, at 60 frames a second: 1 / 0.5 * 60 = 120. Speeds of
// zero or below and NaN on either side give 0. 1e30 / 1e-30 is beyond what a float or a DWORD can
// hold and gives the largest DWORD, since converting such a value directly is undefined in C++.
TEST_F(ActorInstanceTest, FrameCountsOfOddSpeedsAreDefined)
{
    const float c_fNaN = std::numeric_limits<float>::quiet_NaN();
    struct SCase
    {
        float fDuration, fSpeed;
        DWORD dwFrames;
    };
    for (const SCase& c : {SCase{1.0f, 1.0f, 60}, SCase{1.0f, 0.5f, 120}, SCase{1.0f, 0.0f, 0}, SCase{1.0f, -1.0f, 0},
                           SCase{1.0f, c_fNaN, 0}, SCase{c_fNaN, 1.0f, 0}, SCase{1e30f, 1e-30f, 0xFFFFFFFF}})
        EXPECT_EQ(CActorInstance::ComputeFrameCount(c.fDuration, c.fSpeed), c.dwFrames)
            << c.fDuration << " at " << c.fSpeed;

    // A motion intercepted at speed 0 never ends.
    auto pActor = MakeActor();
    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_DAMAGE, 0.1f, 0, 0.0f));
    // A frame count of 0 does not mean that the motion is over at once; the infinite end time is
    // what keeps it playing.
    EXPECT_EQ(pActor->GetCurrentMotionNode().dwFrameCount, 0u);
    EXPECT_TRUE(std::isinf(pActor->GetCurrentMotionNode().fEndTime));
}

TEST_F(ActorInstanceTest, PartIndexOutOfRangeLogsAndGivesZero)
{
    CActorInstance actor;
    // 5 is the last valid index and gives 0 without a log, as no part is set. The log has to be
    // checked before the next call, because index 6 also gives 0 and only the log tells the two
    // apart.
    EXPECT_EQ(actor.GetPartIndex(5), 0u);
    EXPECT_FALSE(m_log->Has("CActorInstance::GetPartIndex"));
    EXPECT_EQ(actor.GetPartIndex(6), 0u);
    EXPECT_TRUE(m_log->Has("CActorInstance::GetPartIndex(dwPartIndex=6/CRaceData::PART_MAX_NUM=6)"));
}

// A link makes one actor follow another, and links can form a chain. Linking copies the place and
// both rotations to the linked actor, and later setters pass down. A cycle would make that passing
// endless, so SetLinkedInstance walks the chain first.
TEST_F(ActorInstanceTest, LinkedInstancesShareThePlaceAndNeverLoop)
{
    CActorInstance rider, mount, third;
    rider.SetPixelPosition(D3DXVECTOR3(100.0f, 200.0f, 5.0f));
    rider.SetRotation(90.0f);
    rider.SetAdvancingRotation(80.0f);
    ASSERT_TRUE(rider.SetLinkedInstance(&mount));
    EXPECT_EQ(mount.GetPixelPosition(), D3DXVECTOR3(100.0f, 200.0f, 5.0f));
    // The actor position has the sign of y turned against the pixel position.
    EXPECT_EQ(mount.GetActorPosition(), D3DXVECTOR3(100.0f, -200.0f, 5.0f));
    EXPECT_EQ(mount.GetRotation(), 90.0f);
    EXPECT_EQ(mount.GetAdvancingRotation(), 80.0f);

    // Setters pass on down the chain.
    rider.SetRotation(10.0f);
    EXPECT_EQ(mount.GetRotation(), 10.0f);

    // Two-actor and three-actor cycles and the actor itself are refused.
    EXPECT_FALSE(mount.SetLinkedInstance(&rider));
    EXPECT_TRUE(m_log->Has("CActorInstance::SetLinkedInstance - the linked chain leads back to this actor"));
    ASSERT_TRUE(mount.SetLinkedInstance(&third));
    // The chain is now rider, mount, third. Linking the third back to the rider would close it
    // over three actors, which a look at the direct neighbour alone would miss.
    EXPECT_FALSE(third.SetLinkedInstance(&rider));
    EXPECT_FALSE(third.SetLinkedInstance(&third));
    // A refused link changes nothing: the third still has none and the mount keeps the one it had.
    EXPECT_EQ(third.GetLinkedInstance(), nullptr);
    EXPECT_EQ(mount.GetLinkedInstance(), &third);

    // Transforming the rider moves it to where its mount stands.
    third.SetPixelPosition(D3DXVECTOR3(7.0f, 8.0f, 9.0f));
    rider.Transform();
    EXPECT_EQ(rider.GetActorPosition(), D3DXVECTOR3(7.0f, -8.0f, 9.0f));
    EXPECT_TRUE(rider.SetLinkedInstance(nullptr));
}

// The handler gets the destination itself when it is near, and otherwise a point 1000 units along
// the way to it. The actor does not move between the two updates, so both are measured from (100,
// 100).
TEST_F(ActorInstanceTest, MovingUpdateReportsAtMostAThousandUnitsAhead)
{
    CRecordingHandler handler;
    CActorInstance actor;
    actor.SetEventHandler(&handler);
    actor.SetPixelPosition(D3DXVECTOR3(100.0f, 100.0f, 0.0f));

    actor.SetDestinationPixelPosition(D3DXVECTOR3(600.0f, 100.0f, 0.0f));
    actor.__OnMovingUpdate();
    // 5000 units away in y, so the report is cut to 100 + 1000 = 1100, with x unchanged.
    actor.SetDestinationPixelPosition(D3DXVECTOR3(100.0f, 5100.0f, 0.0f));
    actor.__OnMovingUpdate();
    ASSERT_EQ(handler.m_kMoving.size(), 2u);
    EXPECT_EQ(handler.m_kMoving[0].v3Position, D3DXVECTOR3(600.0f, 100.0f, 0.0f));
    EXPECT_NEAR(handler.m_kMoving[1].v3Position.x, 100.0f, 1e-3f);
    EXPECT_NEAR(handler.m_kMoving[1].v3Position.y, 1100.0f, 1e-2f);

    // Without a handler the notification goes nowhere.
    CActorInstance lone;
    lone.__OnMovingUpdate();
    lone.__OnWaitingUpdate();
}

TEST_F(ActorInstanceTest, AlphaFadeRunsOnTheModelClock)
{
    CActorInstance actor;
    actor.SetAlphaValue(1.0f);
    actor.BlendAlphaValue(0.0f, 2.0f);
    // A quarter of the 2 seconds has passed, so a quarter of the alpha is gone: 0.75.
    actor.SetLocalTime(0.5f);
    actor.OnUpdate();
    EXPECT_EQ(actor.GetRenderMode(), DWORD(CActorInstance::RENDER_MODE_BLEND));
    EXPECT_FLOAT_EQ(actor.GetAlphaValue(), 0.75f);
    // Past the end the alpha is exactly the target and does not run on below zero. The blend mode
    // stays, because only an alpha of full strength can be drawn without it.
    actor.SetLocalTime(3.0f);
    actor.OnUpdate();
    EXPECT_EQ(actor.GetAlphaValue(), 0.0f);
    EXPECT_EQ(actor.GetRenderMode(), DWORD(CActorInstance::RENDER_MODE_BLEND));
    EXPECT_FALSE(actor.IsAlphaBlending());

    // Fading in to full blends on the way and then restores the render mode it had.
    CActorInstance fresh;
    // A fresh actor's alpha is 0, so half of the second gives 0.5.
    fresh.BlendAlphaValue(1.0f, 1.0f);
    fresh.SetLocalTime(0.5f);
    fresh.OnUpdate();
    EXPECT_EQ(fresh.GetRenderMode(), DWORD(CActorInstance::RENDER_MODE_BLEND));
    EXPECT_FLOAT_EQ(fresh.GetAlphaValue(), 0.5f);
    // The clock is exactly at the end here, and that already counts as finished.
    fresh.SetLocalTime(1.0f);
    fresh.OnUpdate();
    EXPECT_EQ(fresh.GetAlphaValue(), 1.0f);
    EXPECT_EQ(fresh.GetRenderMode(), DWORD(CActorInstance::RENDER_MODE_NORMAL));
}

TEST_F(ActorInstanceTest, ShakeJittersUntilItsEnd)
{
    // A fixed seed makes the jitter the same in every run.
    SetRandomSeed(1234);
    CActorInstance actor;
    actor.SetPixelPosition(D3DXVECTOR3(50.0f, 60.0f, 70.0f));
    actor.Stiffen(100);
    // The end is a time on the platform clock, not on the model's. That clock stands still here,
    // so the sum is exact.
    EXPECT_EQ(actor.GetShakeEndTime(), GetRunningMSec() + 100);

    bool isMoved = false;
    for (int i = 0; i < 8; ++i)
    {
        actor.Transform();
        const D3DXMATRIX& c_rmat = *actor.GetTransform();
        // What remains after taking off the actor's place is the jitter. The matrix holds y as
        // -60, hence the plus. Each offset is measured from the same place, so jitter that piled
        // up from one transform to the next would soon break the limit.
        const D3DXVECTOR3 v3Offset(c_rmat._41 - 50.0f, c_rmat._42 + 60.0f, c_rmat._43 - 70.0f);
        for (float f : {v3Offset.x, v3Offset.y, v3Offset.z})
        {
            EXPECT_LE(std::fabs(f), 9.0f);
            // A single offset may happen to be 0, so one that differs anywhere in the eight rounds
            // is enough.
            isMoved |= f != 0.0f;
        }
    }
    EXPECT_TRUE(isMoved);

    // The clock now equals the end time, and the shake is over at that moment. The end time goes
    // back to 0 and the model stands exactly at its place again.
    m_dwNow += 100;
    actor.Transform();
    EXPECT_EQ(actor.GetShakeEndTime(), 0u);
    EXPECT_EQ(actor.GetTransform()->_41, 50.0f);
    EXPECT_EQ(actor.GetTransform()->_42, -60.0f);
}

// The actor object can be used again after Destroy, so nothing of its former life may remain. The
// values set first differ from the reset ones, so a member that was left out would show.
TEST_F(ActorInstanceTest, DestroyReturnsToTheResetState)
{
    auto pActor = MakeActor(CActorInstance::TYPE_ENEMY);
    CRecordingHandler handler;
    pActor->SetEventHandler(&handler);
    pActor->SetVirtualID(77);
    pActor->SetOwner(5);
    pActor->SetAlphaValue(0.5f);
    pActor->SetMoveSpeed(3.0f);
    pActor->Die();
    // The target holds on to the actor and outlives the Destroy call, so the actor has to let it
    // go there.
    CFlyTarget target(pActor.get());
    EXPECT_TRUE(target.IsObject());

    pActor->Destroy();
    EXPECT_EQ(pActor->GetVirtualID(), 0u);
    EXPECT_EQ(pActor->GetOwnerVID(), 0u);
    EXPECT_EQ(pActor->GetActorType(), 6u);
    EXPECT_EQ(pActor->GetRaceDataPointer(), nullptr);
    EXPECT_EQ(pActor->GetEventHandler(), nullptr);
    EXPECT_EQ(pActor->GetMoveSpeed(), 1.0f);
    // The reset alpha is 0, not 1.
    EXPECT_EQ(pActor->GetAlphaValue(), 0.0f);
    EXPECT_FALSE(pActor->IsDead());
    EXPECT_EQ(pActor->GetCurrentMotionNode().dwMotionKey, 0u);
    // The fly target aiming at it falls back to a position.
    EXPECT_FALSE(target.IsObject());
}

// BlendPositionTo does not move the actor by itself. Each frame hands a piece of the way to the
// movement vector, and Transform applies it, so a push runs through the same path as any other
// movement.
TEST_F(ActorInstanceTest, APositionBlendGlidesThroughTheMovementVector)
{
    CTimer timer;
    // Each Advance then adds the same step, however fast the test runs.
    timer.UseFixedStepTime();
    CActorInstance actor;
    actor.SetPixelPosition(D3DXVECTOR3(100.0f, -200.0f, 0.0f));
    EXPECT_FALSE(actor.IsDeadOrPushing());

    // This call takes actor coordinates, while the place above was set in pixel coordinates. The
    // actor stands at (100, 200), so the way is 60 along x and nothing along y.
    actor.BlendPositionTo(D3DXVECTOR3(160.0f, 200.0f, 0.0f), 1.0f);
    EXPECT_TRUE(actor.IsPushing());
    EXPECT_TRUE(actor.IsDeadOrPushing());
    // The pushed position is where the glide ends, in pixel coordinates.
    EXPECT_EQ(actor.GetPushedPixelPositionRef(), D3DXVECTOR3(160.0f, -200.0f, 0.0f));

    float fTravelled = 0.0f;
    // Ninety steps outlast the one second blend, so the last ones also check that nothing is added
    // after its end.
    for (int i = 0; i < 90; ++i)
    {
        timer.Advance();
        actor.OnUpdate();
        actor.UpdatePhysics();
        // Read between UpdatePhysics, which fills the vector, and Transform, which uses it up.
        fTravelled += actor.GetMovementVector().x;
        EXPECT_EQ(actor.GetMovementVector().y, 0.0f);
        actor.Transform();
    }
    EXPECT_FALSE(actor.IsPushing());
    // The ease-out stops a little short of its end, never past it.
    EXPECT_GT(fTravelled, 50.0f);
    EXPECT_LE(fTravelled, 60.0f);
    // The start plus the sum of the pieces gives the final place, so no piece was lost or applied
    // twice.
    EXPECT_NEAR(actor.GetActorPosition().x, 100.0f + fTravelled, 1e-3f);
}
