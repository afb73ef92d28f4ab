// The actor's motion queue on the model's clock: node start times, what ended motions turn into, the fainted and
// the dead stand-up, the wait variants, loop sections and pending fly targets, frame counting, and the attack
// queries the motion start asks.
#include "actors/actor/ActorInstance.h"
#include "actors/flytarget/FlyEventHandler.h"
#include "actors/motion/RaceMotionData.h"
#include "foundation/base/Random.h"
#include "foundation/timer/Timer.h"
#include "tests/actors/MotionFixture.h"

#include <limits>
#include <string>
#include <vector>

namespace
{
// Opens the actor's motion and target state to the tests.
struct QueueProbe : CActorInstance
{
    using CActorInstance::m_dwcurComboIndex;
    using CActorInstance::m_HitDataMap;
    using CActorInstance::m_kBackupFlyTarget;
    using CActorInstance::m_kFlyTarget;
    using CActorInstance::m_kQue_kFlyTarget;
};

// Counts the calls that announce a fly target, so a test can tell a start that asks for one from a
// start that does not.
class CFlyRecorder : public IFlyEventHandler
{
public:
    void OnSetFlyTarget() override { ++m_iSetTargets; }
    int m_iSetTargets = 0;
};

// Gives the queue tests an actor whose motion time starts at a known 0, and a way to fix the next
// random draw where a motion has several variants.
class MotionQueueTest : public MotionFixture
{
protected:
    // An actor of the race, waiting from local time 0.
    std::unique_ptr<QueueProbe> MakeActor()
    {
        auto pActor = std::make_unique<QueueProbe>();
        EXPECT_TRUE(pActor->SetRace(c_dwRace));
        // The local time is set before Stop, so that the wait begins at 0 and the start times in
        // the tests can be worked out by hand.
        pActor->SetLocalTime(0.0f);
        pActor->Stop();
        return pActor;
    }

    // Seeds the generator so that its next draw modulo 100 is the value.
    static void SeedForDraw(DWORD dwDraw)
    {
        // Tries seeds upwards until the first draw gives the wanted remainder. The value must be
        // below 100, since no remainder modulo 100 reaches it otherwise and the search would not
        // end.
        for (int32_t lSeed = 1;; ++lSeed)
        {
            SetRandomSeed(lSeed);
            if (GetRandom() % 100 == dwDraw)
            {
                // The trial used up one draw, so the same seed is set again to make the next
                // caller get it.
                SetRandomSeed(lSeed);
                return;
            }
        }
    }
};

// Returns the motion of the current node, the one playing now, and not one still waiting in the
// queue.
DWORD QueuedMotionOf(const CActorInstance& c_rActor)
{
    return c_rActor.GetCurrentMotionNumber();
}

// Three loop sections over the same span, 0.2 to 0.6 s, which differ in their count: two, none and
// one. Without a count the node gets -1 and loops without end.
const char* const c_szLoop2 = "Group LoopData\n{\nMotionLoopCount 2\nLoopStartTime 0.2\nLoopEndTime 0.6\n}\n";
const char* const c_szEndlessLoop = "Group LoopData\n{\nLoopStartTime 0.2\nLoopEndTime 0.6\n}\n";
const char* const c_szOnceLoop = "Group LoopData\n{\nMotionLoopCount 1\nLoopStartTime 0.2\nLoopEndTime 0.6\n}\n";
// The input times are what makes a motion chainable: a motion with them keeps the combo index when
// it starts.
const char* const c_szComboInput = "Group ComboInputData\n{\nPreInputTime 0.1\nDirectInputTime 0.2\n"
                                   "InputLimitTime 0.3\n}\n";
// A warp at 0.1 s. It needs a target, so intercepting a motion with this event tells the fly
// handler to set one.
const char* const c_szWarpEvent = "Group MotionEventData\n{\nMotionEventDataCount 1\n"
                                  "Group Event00\n{\nMotionEventType 9\nStartingTime 0.1\n}\n}\n";
} // namespace

TEST_F(MotionQueueTest, QueuedNodesStartWhereTheOneBeforeEndsLessTheBlend)
{
    AddMotion(MOTION_WAIT, 2.0f);
    AddMotion(MOTION_DAMAGE, 1.0f);
    AddMotion(MOTION_STAND_UP, 0.8f);
    AddMotion(MOTION_DEAD, 1.0f);
    auto pActor = MakeActor();
    // A start away from 0 shows that node times are absolute local times and not offsets into the
    // queue.
    pActor->SetLocalTime(5.0f);

    // Behind a loop the first node starts at once, the next 1.0 - 0.2 later.
    ASSERT_TRUE(pActor->PushOnceMotion(MOTION_DAMAGE, 0.2f));
    ASSERT_TRUE(pActor->PushOnceMotion(MOTION_STAND_UP, 0.2f));
    ASSERT_EQ(pActor->GetMotionQueue().size(), 2u);
    EXPECT_FLOAT_EQ(pActor->GetMotionQueue()[0].fStartTime, 5.0f);
    // The second node starts at 5.0 + 1.0 - 0.2 = 5.8, worked out when it is pushed and before the
    // first one has begun.
    EXPECT_FLOAT_EQ(pActor->GetMotionQueue()[1].fStartTime, 5.8f);
    EXPECT_FLOAT_EQ(pActor->GetMotionQueue()[1].fDuration, 0.8f);
    EXPECT_EQ(pActor->GetMotionQueue()[1].iMotionType, DWORD(CActorInstance::MOTION_LOOP_ONCE));

    UpdateAt(*pActor, 5.0f);
    EXPECT_EQ(QueuedMotionOf(*pActor), DWORD(MOTION_DAMAGE));
    EXPECT_FLOAT_EQ(pActor->GetCurrentMotionNode().fStartTime, 5.0f);
    EXPECT_FLOAT_EQ(pActor->GetCurrentMotionNode().fEndTime, 6.0f);
    // Just before 5.8 the first motion still plays, although the blend has already been taken off
    // its length.
    UpdateAt(*pActor, 5.79f);
    EXPECT_EQ(QueuedMotionOf(*pActor), DWORD(MOTION_DAMAGE));
    // The node starts at its own time, however late the frame comes.
    UpdateAt(*pActor, 5.85f);
    EXPECT_EQ(QueuedMotionOf(*pActor), DWORD(MOTION_STAND_UP));
    EXPECT_FLOAT_EQ(pActor->GetCurrentMotionNode().fStartTime, 5.8f);
    // The end counts from the node's own start, 5.8 + 0.8 = 6.6, and not from the update at 5.85.
    // The frame count is 0.8 s at 60 frames, or 48.
    EXPECT_FLOAT_EQ(pActor->GetCurrentMotionNode().fEndTime, 6.6f);
    EXPECT_EQ(pActor->GetCurrentMotionNode().dwFrameCount, 48u);
    EXPECT_EQ(pActor->GetCurrentMotionNode().uSkill, 0u);

    // Behind a once-motion a node overlaps its end by the blend.
    ASSERT_TRUE(pActor->PushLoopMotion(MOTION_WAIT, 0.5f, 2.0f));
    EXPECT_FLOAT_EQ(pActor->GetMotionQueue().back().fStartTime, 6.1f);
    EXPECT_EQ(pActor->GetMotionQueue().back().iMotionType, DWORD(CActorInstance::MOTION_LOOP_LOOP));
    UpdateAt(*pActor, 6.15f);
    EXPECT_EQ(QueuedMotionOf(*pActor), DWORD(MOTION_WAIT));
    EXPECT_FLOAT_EQ(pActor->GetCurrentMotionNode().fEndTime, 7.1f);

    // A number the race lacks is refused; one without a model motion is traced and not queued.
    EXPECT_FALSE(pActor->PushOnceMotion(MOTION_RUN));
    WriteText("nomodel.tsa", "MotionFileName \"nomodel.gr2\"\nMotionDuration 1\n");
    // Registered by hand from a script whose model motion does not exist, so the race knows the
    // number but has nothing to play for it.
    m_pRace->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_RUN, "nomodel.tsa");
    // The call reports success although nothing is queued, so its result does not tell whether a
    // node was added; the queue size and the log do.
    EXPECT_TRUE(pActor->PushOnceMotion(MOTION_RUN));
    EXPECT_EQ(pActor->GetMotionQueueSize(), 0u);
    EXPECT_NE(m_log->LogText().find(" Error - Not found want to using motion : 3"), std::string::npos);

    // A refused start drops the node and keeps the current motion.
    pActor->Die();
    // Pushing to a dead actor is accepted. The refusal comes when the node is due, and it must
    // still leave the queue, or it would be tried again on each update.
    ASSERT_TRUE(pActor->PushLoopMotion(MOTION_WAIT, 0.1f));
    UpdateAt(*pActor, 100.0f);
    EXPECT_EQ(QueuedMotionOf(*pActor), DWORD(MOTION_DEAD));
    EXPECT_EQ(pActor->GetMotionQueueSize(), 0u);
}

TEST_F(MotionQueueTest, AnEndedOnceMotionWaitsUnlessItHolds)
{
    AddMotion(MOTION_WAIT, 2.0f);
    // Of these six only MOTION_DAMAGE gives way to the wait at its end; the others hold their last
    // pose.
    for (WORD wMotion : {MOTION_DAMAGE, MOTION_DAMAGE_FLYING, MOTION_DAMAGE_FLYING_BACK, MOTION_DEAD,
                         MOTION_INTRO_SELECTED, MOTION_INTRO_NOT_SELECTED})
        AddMotion(wMotion, 1.0f);

    for (WORD wMotion : {MOTION_DAMAGE, MOTION_DAMAGE_FLYING, MOTION_DAMAGE_FLYING_BACK, MOTION_DEAD,
                         MOTION_INTRO_SELECTED, MOTION_INTRO_NOT_SELECTED})
    {
        SCOPED_TRACE(wMotion);
        auto pActor = MakeActor();
        ASSERT_TRUE(pActor->InterceptOnceMotion(wMotion));
        // The end itself still belongs to the motion: at exactly 1.0 nothing changes, and the
        // first update past it decides.
        UpdateAt(*pActor, 1.0f);
        EXPECT_EQ(QueuedMotionOf(*pActor), DWORD(wMotion));
        UpdateAt(*pActor, 1.01f);
        if (wMotion == MOTION_DAMAGE)
        {
            EXPECT_EQ(QueuedMotionOf(*pActor), DWORD(MOTION_WAIT));
            EXPECT_EQ(pActor->GetCurrentMotionNode().iMotionType, DWORD(CActorInstance::MOTION_LOOP_LOOP));
            // The wait starts at the update that noticed the end, not at the end itself: 1.01 +
            // 2.0 = 3.01.
            EXPECT_FLOAT_EQ(pActor->GetCurrentMotionNode().fEndTime, 3.01f);
            continue;
        }
        // A hold waits three seconds at a time.
        EXPECT_EQ(QueuedMotionOf(*pActor), DWORD(wMotion));
        // A hold counts from the old end, so late updates do not add up: 1.0 + 3 = 4.0, and after
        // the update at 4.01 it is 7.0.
        EXPECT_FLOAT_EQ(pActor->GetCurrentMotionNode().fEndTime, 4.0f);
        UpdateAt(*pActor, 4.01f);
        EXPECT_EQ(QueuedMotionOf(*pActor), DWORD(wMotion));
        EXPECT_FLOAT_EQ(pActor->GetCurrentMotionNode().fEndTime, 7.0f);
    }

    // The dead keep their motion and its end.
    auto pDead = MakeActor();
    pDead->Die();
    UpdateAt(*pDead, 20.0f);
    EXPECT_EQ(QueuedMotionOf(*pDead), DWORD(MOTION_DEAD));
    // The update at 20.0 is far past the end, yet the end time is still 1.0: for the dead no hold
    // is renewed and no wait begins.
    EXPECT_FLOAT_EQ(pDead->GetCurrentMotionNode().fEndTime, 1.0f);
}

TEST_F(MotionQueueTest, AFaintedStandUpWaitsAndADeadOneIsDropped)
{
    AddMotion(MOTION_WAIT, 2.0f);
    AddMotion(MOTION_DAMAGE_FLYING, 1.0f);
    AddMotion(MOTION_STAND_UP, 1.0f);
    // The stand-up is due at 1.0 - 0.25 = 0.75 and the wait behind it at 0.75 + 1.0 - 0.25 = 1.5.
    // Both cases below start from this queue.
    auto KnockDown = [this]
    {
        auto pActor = MakeActor();
        EXPECT_TRUE(pActor->InterceptOnceMotion(MOTION_DAMAGE_FLYING));
        EXPECT_TRUE(pActor->PushOnceMotion(MOTION_STAND_UP, 0.25f));
        EXPECT_TRUE(pActor->PushLoopMotion(MOTION_WAIT, 0.25f));
        return pActor;
    };

    auto pFaint = KnockDown();
    pFaint->SetFaint(true);
    // Each time the stand-up comes due it is put off by one second, and the wait moves with it:
    // from 0.75 and 1.5 to 1.75 and 2.5, then to 2.75 and 3.5. Their distance stays 0.75.
    for (float fDue : {0.75f, 1.75f, 2.75f})
    {
        // A moment before it is due the front node must be unchanged, so the delay happens at the
        // due time and not on each update.
        UpdateAt(*pFaint, fDue - 0.01f);
        ASSERT_FLOAT_EQ(pFaint->GetMotionQueue().front().fStartTime, fDue);
        UpdateAt(*pFaint, fDue);
        EXPECT_EQ(QueuedMotionOf(*pFaint), DWORD(MOTION_DAMAGE_FLYING));
        ASSERT_EQ(pFaint->GetMotionQueueSize(), 2u);
        EXPECT_FLOAT_EQ(pFaint->GetMotionQueue()[0].fStartTime, fDue + 1.0f);
        EXPECT_FLOAT_EQ(pFaint->GetMotionQueue()[1].fStartTime, fDue + 1.75f);
    }
    // Waking up does not start the stand-up at once. It keeps the time of the last delay, 2.75 +
    // 1.0 = 3.75.
    pFaint->SetFaint(false);
    UpdateAt(*pFaint, 3.75f);
    EXPECT_EQ(QueuedMotionOf(*pFaint), DWORD(MOTION_STAND_UP));
    EXPECT_FLOAT_EQ(pFaint->GetCurrentMotionNode().fStartTime, 3.75f);

    auto pDead = KnockDown();
    // Dying in the air keeps the flying motion, so the body stays down as it fell.
    pDead->Die();
    EXPECT_EQ(QueuedMotionOf(*pDead), DWORD(MOTION_DAMAGE_FLYING));
    UpdateAt(*pDead, 0.75f);
    EXPECT_EQ(QueuedMotionOf(*pDead), DWORD(MOTION_DAMAGE_FLYING));
    // When the stand-up comes due it goes, and the wait behind it goes too. A wait left in the
    // queue would put the dead actor back on its feet.
    EXPECT_EQ(pDead->GetMotionQueueSize(), 0u);
    EXPECT_EQ(pDead->GetCurrentMotionNode().iMotionType, DWORD(CActorInstance::MOTION_LOOP_NONE));
    // The current node now has no loop type, so even long after its end it is neither renewed nor
    // turned into a wait.
    UpdateAt(*pDead, 10.0f);
    EXPECT_EQ(QueuedMotionOf(*pDead), DWORD(MOTION_DAMAGE_FLYING));
}

TEST_F(MotionQueueTest, AWaitLoopDrawsItsVariantAgainAtEachEnd)
{
    // The weights add up to 100: draws 0 to 29 take the first variant, 30 to 59 the second and 60
    // to 99 the third. Their lengths differ, so the end time confirms the choice.
    AddMotion(MOTION_WAIT, 1.0f, "", 30);
    AddMotion(MOTION_WAIT, 1.5f, "", 30);
    AddMotion(MOTION_WAIT, 2.0f, "", 40);
    auto pActor = MakeActor();

    // A wait set as a plain loop has no end: the next update queues a proper one.
    SeedForDraw(65);
    pActor->SetLocalTime(1.0f);
    pActor->UpdateMotion();
    EXPECT_EQ(GetMotionKeyVariant(pActor->GetCurrentMotionNode().dwMotionKey), 2);
    EXPECT_FLOAT_EQ(pActor->GetCurrentMotionNode().fStartTime, 1.0f);
    EXPECT_FLOAT_EQ(pActor->GetCurrentMotionNode().fEndTime, 3.0f);

    UpdateAt(*pActor, 2.9f);
    EXPECT_FLOAT_EQ(pActor->GetCurrentMotionNode().fStartTime, 1.0f);
    // 59 is the last value of the second span, so a border off by one would pick variant 2 here.
    SeedForDraw(59);
    UpdateAt(*pActor, 3.05f);
    EXPECT_EQ(GetMotionKeyVariant(pActor->GetCurrentMotionNode().dwMotionKey), 1);
    // The new wait starts at the time of the update and not at the old end, hence 3.05 + 1.5 =
    // 4.55.
    EXPECT_FLOAT_EQ(pActor->GetCurrentMotionNode().fStartTime, 3.05f);
    EXPECT_FLOAT_EQ(pActor->GetCurrentMotionNode().fEndTime, 4.55f);
    // The node for the next round is queued and taken up within the same update, so nothing is
    // left waiting.
    EXPECT_EQ(pActor->GetMotionQueueSize(), 0u);
}

TEST_F(MotionQueueTest, LoopSectionsRepeatAsOftenAsTheScriptSays)
{
    AddMotion(MOTION_WAIT, 2.0f);
    AddMotion(MOTION_SPECIAL_1, 1.0f, c_szLoop2);
    AddMotion(MOTION_FISHING_WAIT, 1.0f, c_szEndlessLoop);

    // Two loops: one jump back to the loop start, then the motion runs out into wait.
    auto pActor = MakeActor();
    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1));
    EXPECT_EQ(pActor->GetCurrentMotionNode().iLoopCount, 2);
    // The loop end itself does not jump yet; only a time past 0.6 does.
    UpdateAt(*pActor, 0.6f);
    EXPECT_EQ(pActor->GetLocalTime(), 0.6f);
    UpdateAt(*pActor, 0.65f);
    // The jump goes to exactly 0.2 and drops the 0.05 s of overshoot. The frame counter is set to
    // match, 0.2 * 60 = 12, so that the events of the section line up again.
    EXPECT_FLOAT_EQ(pActor->GetLocalTime(), 0.2f);
    EXPECT_EQ(pActor->GetCurrentMotionNode().dwcurFrame, 12u);
    EXPECT_EQ(pActor->GetCurrentMotionNode().iLoopCount, 1);
    // With the count down to 1 the loop end is passed without a jump, and the motion plays on to
    // its own end at 1.0.
    UpdateAt(*pActor, 0.9f);
    EXPECT_EQ(pActor->GetLocalTime(), 0.9f);
    UpdateAt(*pActor, 1.05f);
    EXPECT_EQ(QueuedMotionOf(*pActor), DWORD(MOTION_WAIT));

    // Without a count the loop never ends.
    auto pEndless = MakeActor();
    ASSERT_TRUE(pEndless->InterceptOnceMotion(MOTION_FISHING_WAIT));
    EXPECT_EQ(pEndless->GetCurrentMotionNode().iLoopCount, -1);
    for (int i = 0; i < 5; ++i)
    {
        // 1.5 lies past the loop end and also past the motion's end. The loop is looked at first,
        // so the motion returns to 0.2 and does not run out; the count stays at -1.
        UpdateAt(*pEndless, 1.5f);
        EXPECT_FLOAT_EQ(pEndless->GetLocalTime(), 0.2f);
    }
    EXPECT_EQ(QueuedMotionOf(*pEndless), DWORD(MOTION_FISHING_WAIT));
    EXPECT_EQ(pEndless->GetCurrentMotionNode().iLoopCount, -1);
}

TEST_F(MotionQueueTest, ALoopingShotTakesOnePendingTargetPerLoop)
{
    AddMotion(MOTION_WAIT, 2.0f);
    // With a count of one the section does not repeat by itself, so the jumps below come from the
    // pending targets.
    AddMotion(MOTION_SPECIAL_1, 1.0f, c_szOnceLoop);
    auto pActor = MakeActor();
    QueueProbe first, second, third;
    // The targets store the interface pointer, so an actor has to be converted to that base before
    // the addresses can be compared.
    auto Target = [](QueueProbe& rActor) { return static_cast<IFlyTargetableObject*>(&rActor); };
    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1));
    pActor->m_kFlyTarget = CFlyTarget(&first);
    pActor->m_kQue_kFlyTarget.emplace_back(&second);
    pActor->m_kQue_kFlyTarget.emplace_back(&third);

    UpdateAt(*pActor, 0.5f);
    // While the motion runs, its first target is kept in reserve, before any pending one replaces
    // it.
    EXPECT_EQ(pActor->m_kBackupFlyTarget.GetFlyTarget(), Target(first));
    EXPECT_EQ(pActor->m_kFlyTarget.GetFlyTarget(), Target(first));
    // Passing 0.6 with targets pending takes the front one from the queue and jumps back to 0.2,
    // which fires the section's events again for the new target.
    UpdateAt(*pActor, 0.7f);
    EXPECT_EQ(pActor->m_kFlyTarget.GetFlyTarget(), Target(second));
    EXPECT_FLOAT_EQ(pActor->GetLocalTime(), 0.2f);
    UpdateAt(*pActor, 0.7f);
    EXPECT_EQ(pActor->m_kFlyTarget.GetFlyTarget(), Target(third));
    EXPECT_TRUE(pActor->m_kQue_kFlyTarget.empty());
    EXPECT_EQ(pActor->m_kBackupFlyTarget.GetFlyTarget(), Target(first));

    // When the motion ends the reserved target comes back.
    UpdateAt(*pActor, 1.05f);
    EXPECT_EQ(pActor->m_kFlyTarget.GetFlyTarget(), Target(first));
    EXPECT_FALSE(pActor->m_kBackupFlyTarget.IsValidTarget());
    EXPECT_EQ(QueuedMotionOf(*pActor), DWORD(MOTION_WAIT));
}

TEST_F(MotionQueueTest, FramesAdvanceOnePerUpdateOrWithTheClockWhenSwinging)
{
    AddMotion(MOTION_WAIT, 0.05f);
    AddMotion(MOTION_NORMAL_ATTACK, 1.0f, c_szSwing);
    auto pActor = MakeActor();

    // A loop counts one frame per update and starts again at its frame count (3 frames).
    ASSERT_TRUE(pActor->InterceptLoopMotion(MOTION_WAIT));
    std::vector<DWORD> frames;
    // The counter goes up after each update and returns to 0 on reaching three, so a frame number
    // of 3 is never seen.
    for (int i = 0; i < 4; ++i)
    {
        pActor->UpdateMotionEventsOnly();
        frames.push_back(pActor->GetCurrentMotionNode().dwcurFrame);
    }
    EXPECT_EQ(frames, (std::vector<DWORD>{1, 2, 0, 1}));
    // A mount's frames follow the motion its rider started for it.
    auto pMount = MakeActor();
    ASSERT_TRUE(pActor->SetLinkedInstance(pMount.get()));
    // Starting the rider's motion also starts the mount's and sets its frame back to 0. From there
    // each counts by its own updates.
    ASSERT_TRUE(pActor->InterceptLoopMotion(MOTION_WAIT));
    EXPECT_EQ(pMount->GetCurrentMotionNode().dwFrameCount, 3u);
    EXPECT_EQ(pMount->GetCurrentMotionNode().dwcurFrame, 0u);
    pMount->UpdateMotionEventsOnly();
    pMount->UpdateMotionEventsOnly();
    EXPECT_EQ(pMount->GetCurrentMotionNode().dwcurFrame, 2u);
    // The link is cut so that the motions started further down no longer reach the mount.
    ASSERT_TRUE(pActor->SetLinkedInstance(nullptr));

    // Counting frames alone never ends the motion or starts the queue.
    pActor->SetLocalTime(1.0f);
    pActor->UpdateMotionEventsOnly();
    EXPECT_FLOAT_EQ(pActor->GetCurrentMotionNode().fEndTime, 0.05f);

    // A swing catches up with its motion time: at double speed 0.25 s are 30 frames, whatever the updates.
    pActor->SetLocalTime(0.0f);
    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_NORMAL_ATTACK, 0.1f, 0, 2.0f));
    EXPECT_TRUE(pActor->IsAttacking());
    EXPECT_EQ(pActor->IsInAttack(), TRUE);
    UpdateAt(*pActor, 0.0f);
    EXPECT_EQ(pActor->GetCurrentMotionNode().dwcurFrame, 0u);
    // The frames follow from the time passed: 0.25 * 2.0 * 60 = 30, all counted in one update. A
    // second update at the same time adds nothing.
    UpdateAt(*pActor, 0.25f);
    EXPECT_EQ(pActor->GetCurrentMotionNode().dwcurFrame, 30u);
    UpdateAt(*pActor, 0.25f);
    EXPECT_EQ(pActor->GetCurrentMotionNode().dwcurFrame, 30u);

    // A swing at speed 0 or NaN counts nothing instead of an undefined frame.
    for (float fSpeed : {0.0f, std::numeric_limits<float>::quiet_NaN(), -1.0f})
    {
        pActor->SetLocalTime(0.0f);
        ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_NORMAL_ATTACK, 0.1f, 0, fSpeed));
        // Half a second would be 30 frames at normal speed. With none of these speeds does the
        // counter move from 0.
        UpdateAt(*pActor, 0.5f);
        EXPECT_EQ(pActor->GetCurrentMotionNode().dwcurFrame, 0u) << fSpeed;
    }
}

TEST_F(MotionQueueTest, StartingASwingClearsItsVictimsAndAnUnchainableMotionEndsTheCombo)
{
    AddMotion(MOTION_WAIT, 1.0f);
    AddMotion(MOTION_NORMAL_ATTACK, 1.0f, c_szSwing);
    AddMotion(MOTION_COMBO_ATTACK_1, 1.0f, std::string(c_szSwing) + c_szComboInput);
    AddMotion(MOTION_SPECIAL_1, 1.0f, c_szWarpEvent);
    auto pActor = MakeActor();
    EXPECT_FALSE(pActor->IsAttacking());

    QueueProbe victim;
    // A victim with a pending hit time stands for the hits of an earlier swing. The map is keyed
    // by the actor's address, so a bare actor is enough.
    pActor->m_HitDataMap[&victim].NextHitTimes[0] = 5.0f;
    pActor->m_dwcurComboIndex = 2;
    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_COMBO_ATTACK_1));
    // A new swing must be able to hit the same victims again, so its start empties the map. The
    // combo index survives because this motion has input times.
    EXPECT_TRUE(pActor->m_HitDataMap.empty());
    EXPECT_EQ(pActor->m_dwcurComboIndex, 2u);

    pActor->m_HitDataMap[&victim].NextHitTimes[0] = 5.0f;
    // This motion is no swing, so the victims stay, and it has no input times, so the combo index
    // falls back to 0.
    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1));
    EXPECT_EQ(pActor->m_HitDataMap.size(), 1u);
    EXPECT_EQ(pActor->m_dwcurComboIndex, 0u);

    // Only an intercepted motion with a target event tells the fly handler.
    CFlyRecorder recorder;
    pActor->SetFlyEventHandler(&recorder);
    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_NORMAL_ATTACK));
    EXPECT_EQ(recorder.m_iSetTargets, 0);
    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1));
    EXPECT_EQ(recorder.m_iSetTargets, 1);
    // The same motion from the queue starts without asking for a target, so the count stays at 1.
    ASSERT_TRUE(pActor->PushOnceMotion(MOTION_SPECIAL_1));
    UpdateAt(*pActor, 1.0f);
    EXPECT_EQ(recorder.m_iSetTargets, 1);
}

TEST_F(MotionQueueTest, AttackQueriesWithoutMotionDataLogAndRefuse)
{
    // The two queries are not public, so a derived actor calls them. It gets no race and no
    // motion, which leaves its current motion data null.
    struct CanProbe : CActorInstance
    {
        bool CanAttackNow() const { return __CanAttack(); }
        bool CanChainNow() const { return __CanNextComboAttack(); }
    } actor;
    EXPECT_FALSE(actor.IsAttacking());
    EXPECT_FALSE(actor.CanAttackNow());
    EXPECT_TRUE(m_log->Has("CActorInstance::__CanAttack() - m_pkCurRaceMotionData==NULL"));
    EXPECT_FALSE(actor.CanChainNow());
    EXPECT_TRUE(m_log->Has("CActorInstance::__CanNextComboAttack() - m_pkCurRaceMotionData==NULL"));

    // An attack event alone makes a motion an attacking one.
    AddMotion(MOTION_WAIT, 1.0f);
    // The motion has no swing data and its event carries no spheres, so the presence of the event
    // is the one thing that can make it count as attacking.
    AddMotion(MOTION_SPECIAL_1, 1.0f,
              "Group MotionEventData\n{\nMotionEventDataCount 1\nGroup Event00\n{\nMotionEventType 4\n"
              "DuringTime 0.1\nHittingType 1\nStiffenTime 0\nInvisibleTime 0\nExternalForce 0\nCollisionType 1\n"
              "SphereDataCount 0\nStartingTime 0.1\n}\n}\n");
    auto pActor = MakeActor();
    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_SPECIAL_1));
    EXPECT_TRUE(pActor->IsAttacking());
}

TEST_F(MotionQueueTest, AProjectileHitShakesAndStaggersUnlessBusy)
{
    AddMotion(MOTION_WAIT, 1.0f);
    AddMotion(MOTION_DAMAGE, 0.5f);
    AddMotion(MOTION_DAMAGE_FLYING, 1.0f);
    AddMotion(MOTION_NORMAL_ATTACK, 1.0f, c_szSwing);
    AddMotion(MOTION_DEAD, 1.0f);

    auto pActor = MakeActor();
    pActor->OnShootDamage();
    EXPECT_EQ(QueuedMotionOf(*pActor), DWORD(MOTION_DAMAGE));
    // The comparison is exact, so the running clock must not move between the hit and this line.
    EXPECT_EQ(pActor->GetShakeEndTime(), GetRunningMSec() + 100);
    ASSERT_EQ(pActor->GetMotionQueueSize(), 1u);
    // The hit starts the stagger at once and queues the wait behind it, overlapping by the blend:
    // 0.5 - 0.1 = 0.4.
    EXPECT_FLOAT_EQ(pActor->GetMotionQueue()[0].fStartTime, 0.4f);
    UpdateAt(*pActor, 0.4f);
    EXPECT_EQ(QueuedMotionOf(*pActor), DWORD(MOTION_WAIT));

    // A swinging or flying actor is shaken but not staggered, since the stagger would cut off the
    // motion it is in. Nothing is queued either.
    for (WORD wBusy : {MOTION_NORMAL_ATTACK, MOTION_DAMAGE_FLYING})
    {
        auto pBusy = MakeActor();
        ASSERT_TRUE(pBusy->InterceptOnceMotion(wBusy));
        pBusy->OnShootDamage();
        EXPECT_EQ(QueuedMotionOf(*pBusy), DWORD(wBusy));
        EXPECT_EQ(pBusy->GetShakeEndTime(), GetRunningMSec() + 100);
        EXPECT_EQ(pBusy->GetMotionQueueSize(), 0u);
    }

    auto pDoomed = MakeActor();
    // An actor marked this way dies at the next projectile hit. Death comes instead of the stagger
    // and the shaking, which is why the shake time stays 0.
    pDoomed->WillBeDead();
    pDoomed->OnShootDamage();
    EXPECT_TRUE(pDoomed->IsDead());
    EXPECT_EQ(QueuedMotionOf(*pDoomed), DWORD(MOTION_DEAD));
    EXPECT_EQ(pDoomed->GetShakeEndTime(), 0u);
}
