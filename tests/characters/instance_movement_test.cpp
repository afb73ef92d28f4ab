// Character movement: the server state queue (delay smoothing, due tests across the clock's wrap, the size cap,
// acting in place or after a walk, the closed queue), arrival, the restart past the destination, turning, the angle
// conventions, walking in a direction, the two-person emotion, fishing directions and skill states.
#include "characters/AbstractPlayer.h"
#include "foundation/timer/Timer.h"
#include "platform/Clock.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/features/FakePlayer.h"
#include "world/math/GameUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using chartest::CharacterFixture;
using chartest::TInstancePtr;

// The remainder matters for the two-person emotion: each side's motion number is a _WITH_WARRIOR
// base plus the other character's race mod 4. 101 and 102 give different offsets, 1 and 2, so a
// mix-up of the two races would show.
constexpr DWORD c_dwMovementRace = 101; // race mod 4 = 1
constexpr DWORD c_dwPartnerRace = 102;  // race mod 4 = 2
constexpr BYTE c_bMovementEnemy = CInstanceBase::INSTANCE_TYPE_ENEMY;
// Frame server time in milliseconds that SetUp installs for each test. A state stamped with it on
// a fresh instance has no measured delay and is due at once.
constexpr DWORD c_dwNow = 1000000;
constexpr float c_fX = 12800.0f;
constexpr float c_fY = 12800.0f;
// 86,400,000 ms, far below half of the 32-bit range (about 2,147 million), so a stamp this far
// ahead still counts as the future when times are compared by their wrapped difference.
constexpr DWORD c_dwDay = 24u * 60u * 60u * 1000u;

// Counts the player's emotion mode calls.
class CEmotionPlayer : public testsupport::CFakePlayer
{
public:
    void StartEmotionProcess() override { ++iStarted; }
    void EndEmotionProcess() override { ++iEnded; }
    int iStarted = 0;
    int iEnded = 0;
};

// Fixture for the tests below. It builds two races that share one motion list, freezes the clock,
// and gives helpers that set this frame's step by hand, so a test can drive ProcessMovement or
// Transform without playing a real animation.
class InstanceMovementTest : public CharacterFixture
{
public:
    void SetUp() override
    {
        CharacterFixture::SetUp();
        // Both races get the same list because either one may play the hit or the hurt side of the
        // slap. The assassin and sura variants are the ones reached by the offsets 1 and 2 of the
        // two test races.
        const std::vector<WORD> motions = {MOTION_WAIT,
                                           MOTION_WALK,
                                           MOTION_RUN,
                                           MOTION_DEAD,
                                           MOTION_COMBO_ATTACK_1,
                                           MOTION_SPECIAL_1,
                                           MOTION_FISHING_THROW,
                                           MOTION_FISHING_WAIT,
                                           WORD(MOTION_SKILL + 1),
                                           MOTION_SLAP_HIT_WITH_ASSASSIN,
                                           MOTION_SLAP_HIT_WITH_SURA,
                                           MOTION_SLAP_HURT_WITH_ASSASSIN,
                                           MOTION_SLAP_HURT_WITH_SURA};
        MakeRace(c_dwMovementRace, motions);
        MakeRace(c_dwPartnerRace, motions);
        SetFrameServerTime(c_dwNow);
    }

    void TearDown() override
    {
        CharacterFixture::TearDown();
        // Resets the source after the base teardown, so the fixed clock installed by
        // SetFrameServerTime does not leak into later tests.
        platform::SetTimeSource({});
    }

    // The frame's server time (and the server time) from now on.
    static void SetFrameServerTime(DWORD dwTime)
    {
        // The order counts: the constant source comes first, so the timer starts and the frame is
        // stamped at the same 5000 ms. With no time elapsed between the calls, the frame's server
        // time equals dwTime exactly, which the assertion confirms. A failed ASSERT leaves just
        // this helper; the calling test goes on.
        platform::SetTimeSource([] { return 5000u; });
        StartRunningTimer();
        UpdateFrameMSec();
        SetServerTime(dwTime);
        ASSERT_EQ(GetFrameServerTime(), dwTime);
    }

    TInstancePtr Make(DWORD dwVID, float fx = c_fX, float fy = c_fY, DWORD dwRace = c_dwMovementRace,
                      bool isMain = false)
    {
        // The record takes whole LONG coordinates, so a fractional position is truncated here. A
        // test that needs the fraction has to call SetPixelPosition afterwards.
        CInstanceBase::SCreateData kData = Record(c_bMovementEnemy, dwRace, dwVID, LONG(fx), LONG(fy));
        kData.m_isMain = isMain;
        TInstancePtr pkInst = Create(kData);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one. On failure the caller receives an empty pointer.
        EXPECT_TRUE(pkInst);
        return pkInst;
    }

    // This frame's pending move, in pixel coordinates.
    static void SetPixelMovement(CInstanceBase& rkInst, float fdx, float fdy)
    {
        // The stored vector has y pointing the other way from pixel coordinates, hence the
        // negation: a pixel step of (-120, 40) is written as (-120, -40). The reference comes from
        // the actor, and for a mounted rider the write ends up on the horse.
        rkInst.GetActorInstancePtr()->GetMovementVectorRef() = D3DXVECTOR3(fdx, -fdy, 0.0f);
    }

    static TPixelPosition Pos(CInstanceBase& rkInst)
    {
        TPixelPosition kPos;
        rkInst.GetPixelPosition(&kPos);
        return kPos;
    }

    static DWORD Motion(const CInstanceBase& c_rkInst) { return c_rkInst.GetActorInstance().GetCurrentMotionNumber(); }
};

// Each push blends the delay as 70 % of the old value plus 30 % of the new age, cut towards zero.
// An age of 100 ms on a zero delay gives 30; a stamp 1000 ms ahead gives -300; 72,000,000 ms gives
// 21,600,000. Ages are wrapped 32-bit differences read as signed, so they hold across the clock's
// wrap.
TEST_F(InstanceMovementTest, DelaySmoothingAndDueTestsStayDefinedForAnyClock)
{
    struct SCase
    {
        const char* szName;
        DWORD dwFirstStamp; // 0: the delay starts at 0
        DWORD dwFrame;
        DWORD dwStamp;
        LONG nDelay;
        bool isDue;
    } cases[] = {
        {"100 ms old", 0, c_dwNow, c_dwNow - 100, 30, true},
        {"from the future", 0, c_dwNow, c_dwNow + 1000, -300, false},
        {"20 hours old", 0, c_dwNow, c_dwNow - 72000000u, 21600000, true},
        {"20 hours ahead", 0, c_dwNow, c_dwNow + 72000000u, -21600000, false},
        // A 40-million delay, then a fresh stamp: 70 % of it is 28 million.
        {"40 million delay", c_dwNow - 133333334u, c_dwNow, c_dwNow, 28000000, false},
        // The frame just after the clock wrapped, the stamp just before: 48 ms old.
        {"clock crossing 2^32", 0, 0x20, 0xFFFFFFF0u, 14, true},
        // The apply time just after the wrap is later than a frame just before it.
        {"apply time crossing 2^32", 0, 0xFFFFFFF0u, 0x30, -19, false},
    };
    DWORD dwVID = 1;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.szName);
        SetFrameServerTime(c.dwFrame);
        TInstancePtr pkInst = Make(dwVID++);
        if (c.dwFirstStamp)
        {
            // Primes the average: 133,333,334 ms of age at 30 % gives 40,000,000. Clearing the
            // queue removes this state but leaves the delay, so the size checks below see the
            // second push alone.
            pkInst->PushTCPState(c.dwFirstStamp, Pos(*pkInst), 0.0f, CInstanceBase::FUNC_WAIT, 0);
            pkInst->ClearStateQueue();
        }
        pkInst->PushTCPState(c.dwStamp, Pos(*pkInst), 45.0f, CInstanceBase::FUNC_WAIT, 0);
        EXPECT_EQ(pkInst->GetAverageNetworkDelay(), c.nDelay);
        // The apply time is the stamp plus the signed delay, added modulo 2^32. In the last case
        // 0x30 is 48 and the delay -19, giving 29, which lies 45 ms after the frame at 0xFFFFFFF0
        // and so is not due.
        EXPECT_EQ(pkInst->GetStateQueue().front().m_dwChkTime, c.dwStamp + DWORD(c.nDelay));
        pkInst->ProcessStateQueue();
        EXPECT_EQ(pkInst->GetStateQueueSize(), c.isDue ? 0u : 1u);
        // The wait is aimed at the character's own position, so a due state acts in place and its
        // rotation shows at once. An unchanged 0 proves that the state was left waiting.
        EXPECT_FLOAT_EQ(pkInst->GetRotation(), c.isDue ? 45.0f : 0.0f);
    }
}

// The refusal happens in the push itself: the queue is already empty although ProcessStateQueue
// has not run. The stamp and target would otherwise make an ordinary due move.
TEST_F(InstanceMovementTest, MainInstanceRefusesServerStates)
{
    TInstancePtr pkMain = Make(1, c_fX, c_fY, c_dwMovementRace, true);
    ASSERT_TRUE(pkMain->IsMainInstance());
    pkMain->PushTCPState(c_dwNow, TPixelPosition(c_fX + 500.0f, c_fY, 0.0f), 0.0f, CInstanceBase::FUNC_MOVE, 0);
    EXPECT_EQ(pkMain->GetStateQueueSize(), 0u);
    EXPECT_TRUE(Logged("CInstanceBase::PushTCPState \xC7\xC3\xB7\xB9\xC0\xCC\xBE\xEE"));
}

TEST_F(InstanceMovementTest, TwoDueMovesApplyInOneFrameAndTheSecondDestinationWins)
{
    TInstancePtr pkInst = Make(1);
    const TPixelPosition kFirst(c_fX + 300.0f, c_fY, 0.0f);
    const TPixelPosition kSecond(c_fX, c_fY + 400.0f, 0.0f);
    // Stamps 10 and 5 ms old add a delay of just a few milliseconds, so both apply times are
    // before the frame and a single ProcessStateQueue call takes both.
    pkInst->PushTCPState(c_dwNow - 10, kFirst, 0.0f, CInstanceBase::FUNC_MOVE, 0);
    pkInst->PushTCPState(c_dwNow - 5, kSecond, 0.0f, CInstanceBase::FUNC_MOVE, 0);
    pkInst->ProcessStateQueue();

    EXPECT_EQ(pkInst->GetStateQueueSize(), 0u);
    EXPECT_TRUE(pkInst->IsGoing());
    EXPECT_TRUE(pkInst->IsWalking());
    EXPECT_EQ(pkInst->GetDestinationPixelPositionRef(), kSecond);
    // The function stays pending during the walk and is acted on at arrival; collision is skipped
    // meanwhile.
    EXPECT_EQ(pkInst->GetPendingFunction(), UINT(CInstanceBase::FUNC_MOVE));
    EXPECT_TRUE(pkInst->GetActorInstance().IsSkipCollision());
}

// Each state either acts where the character stands or walks there first and acts on arrival.
TEST_F(InstanceMovementTest, StatesActInPlaceOrAfterAWalk)
{
    // The distances sit on both sides of the limits. A wait acts in place at 0.5 and walks at 1.5,
    // while attacks, specials and skills act in place at 49 and walk from 50 on, 50 included.
    struct SCase
    {
        const char* szName;
        UINT eFunc;
        UINT uArg;
        float fDistance;
        bool isWalkFirst;
        DWORD dwMotionAfter; // the motion once acted (in place or on arrival)
    } cases[] = {
        {"wait 0.5 away", CInstanceBase::FUNC_WAIT, 0, 0.5f, false, MOTION_WAIT},
        {"wait 1.5 away", CInstanceBase::FUNC_WAIT, 0, 1.5f, true, MOTION_WAIT},
        {"combo 49 away", CInstanceBase::FUNC_COMBO, MOTION_COMBO_ATTACK_1, 49.0f, false, MOTION_COMBO_ATTACK_1},
        {"combo 50 away", CInstanceBase::FUNC_COMBO, MOTION_COMBO_ATTACK_1, 50.0f, true, MOTION_COMBO_ATTACK_1},
        {"special 49 away", CInstanceBase::FUNC_MOB_SKILL, 0, 49.0f, false, MOTION_SPECIAL_1},
        {"special 50 away", CInstanceBase::FUNC_MOB_SKILL, 0, 50.0f, true, MOTION_SPECIAL_1},
        {"skill 49 away", CInstanceBase::FUNC_SKILL + 1, 0x03, 49.0f, false, MOTION_SKILL + 1},
        {"skill 50 away", CInstanceBase::FUNC_SKILL + 1, 0x03, 50.0f, true, MOTION_SKILL + 1},
        {"unknown function in place", 6, 0, 0.0f, false, MOTION_WAIT},
    };
    DWORD dwVID = 1;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.szName);
        TInstancePtr pkInst = Make(dwVID++);
        const TPixelPosition kDst(c_fX + c.fDistance, c_fY, 0.0f);
        pkInst->PushTCPState(c_dwNow, kDst, 90.0f, c.eFunc, c.uArg);
        pkInst->ProcessStateQueue();
        ASSERT_EQ(pkInst->GetStateQueueSize(), 0u);
        // Going with a destination is what separates the two paths: the state has left the queue
        // in both cases, but after a walk-first state its action is still pending.
        EXPECT_EQ(pkInst->IsGoing(), c.isWalkFirst);
        if (c.isWalkFirst)
        {
            EXPECT_EQ(Motion(*pkInst), DWORD(MOTION_RUN));
            EXPECT_EQ(pkInst->GetDestinationPixelPositionRef(), kDst);
            // This frame's step reaches the destination.
            SetPixelMovement(*pkInst, c.fDistance + 1.0f, 0.0f);
            pkInst->ProcessMovement();
        }
        EXPECT_EQ(Motion(*pkInst), c.dwMotionAfter);
        // A skill starts where the walk has taken the character; every other action stands at the position.
        const bool isSkill = c.eFunc > CInstanceBase::FUNC_SKILL;
        // The walk to a state's destination turns collision skipping on. A skill begun on arrival
        // leaves it on, while the other actions end with it off.
        EXPECT_EQ(pkInst->GetActorInstance().IsSkipCollision(), isSkill && c.isWalkFirst);
        // ProcessMovement weighs the pending step against the remaining distance but does not add
        // it to the position. So the skill 50 away is still at 12800 when it starts, while the
        // combo 50 away is placed at 12850. Function 6 has distance 0, so both values agree there.
        const float fPlaced = c.eFunc == 6 || (isSkill && c.isWalkFirst) ? c_fX : kDst.x;
        EXPECT_FLOAT_EQ(Pos(*pkInst).x, fPlaced);
        EXPECT_FLOAT_EQ(Pos(*pkInst).y, c_fY);
        if (c.eFunc == CInstanceBase::FUNC_WAIT || c.eFunc == CInstanceBase::FUNC_MOB_SKILL)
            EXPECT_FALSE(pkInst->IsGoing());
        // The argument's low four bits are the loop count: 0x03 gives 3.
        if (c.eFunc == CInstanceBase::FUNC_SKILL + 1)
            EXPECT_EQ(pkInst->GetActorInstance().GetCurrentMotionNode().iLoopCount, 3);
    }
}

// An attack state applied where the character stands goes through the instance's attack, which ends what the
// character was doing unless it waits: the motions it had queued go.
TEST_F(InstanceMovementTest, AnAttackStateInPlaceEndsTheQueuedMotionsOfABusyCharacter)
{
    TInstancePtr pkInst = Make(1);
    CActorInstance& rkActor = *pkInst->GetActorInstancePtr();
    // The intercepting motion becomes the current one and does not stay in the queue, so the
    // pushed wait motion is the single queued entry.
    ASSERT_TRUE(rkActor.InterceptOnceMotion(MOTION_FISHING_THROW, 0.0f, 0, 1.0f));
    ASSERT_TRUE(rkActor.PushOnceMotion(MOTION_FISHING_WAIT));
    ASSERT_FALSE(pkInst->IsWaiting());
    // These preconditions give the test its meaning: with an idle character or an empty queue, the
    // final size of 0 would hold without the attack having ended anything.
    ASSERT_EQ(rkActor.GetMotionQueueSize(), 1u);

    pkInst->PushTCPState(c_dwNow, Pos(*pkInst), 90.0f, CInstanceBase::FUNC_COMBO, MOTION_COMBO_ATTACK_1);
    pkInst->ProcessStateQueue();
    EXPECT_EQ(Motion(*pkInst), DWORD(MOTION_COMBO_ATTACK_1));
    EXPECT_EQ(rkActor.GetMotionQueueSize(), 0u);
}

TEST_F(InstanceMovementTest, MoveStateKeepsWalkingPastTheDestinationAndRestartsBeyond100)
{
    TInstancePtr pkInst = Make(1);
    const TPixelPosition kDst(c_fX + 300.0f, c_fY, 0.0f);
    pkInst->PushTCPState(c_dwNow, kDst, 0.0f, CInstanceBase::FUNC_MOVE, 0);
    pkInst->ProcessStateQueue();

    // Arrival of a move does nothing: the character keeps walking.
    SetPixelMovement(*pkInst, 301.0f, 0.0f);
    // The step of 301 covers the remaining 300, so this counts as an arrival, and the pending
    // function is still the move.
    pkInst->ProcessMovement();
    EXPECT_TRUE(pkInst->IsGoing());
    EXPECT_TRUE(pkInst->IsWalking());

    // 150 past the destination: the walk starts again from here, back towards it.
    pkInst->SetPixelPosition(TPixelPosition(c_fX + 450.0f, c_fY, 0.0f));
    // With a zero step, the position alone has to trigger the restart: 150 from the destination is
    // beyond the limit of 100.
    SetPixelMovement(*pkInst, 0.0f, 0.0f);
    pkInst->ProcessMovement();
    EXPECT_EQ(pkInst->GetMovementSourceRef(), TPixelPosition(c_fX + 450.0f, c_fY, 0.0f));
    EXPECT_EQ(pkInst->GetDestinationPixelPositionRef(), kDst);
    // The destination now lies towards smaller x, which is 270 degrees.
    EXPECT_FLOAT_EQ(pkInst->GetAdvancingRotation(), 270.0f);
    // The restart drops the move function. That is why the next arrival stops the character, where
    // the first one let it walk on.
    EXPECT_EQ(pkInst->GetPendingFunction(), 0u);
    EXPECT_TRUE(pkInst->IsGoing());

    // Reaching it now stops there.
    SetPixelMovement(*pkInst, -151.0f, 0.0f);
    pkInst->ProcessMovement();
    EXPECT_FALSE(pkInst->IsGoing());
    EXPECT_FALSE(pkInst->IsWalking());
    // The position is set to the destination itself and is not the sum of the steps: 13250 - 151
    // would be 13099, but x ends at 13100.
    EXPECT_FLOAT_EQ(Pos(*pkInst).x, kDst.x);
}

TEST_F(InstanceMovementTest, StatesThatCannotBeTakenAreDropped)
{
    // A closed queue (a two-person emotion pending) drops a move.
    TInstancePtr pkInst = Make(1);
    TInstancePtr pkPartner = Make(2, c_fX + 200.0f, c_fY, c_dwPartnerRace);
    // Starting the emotion closes the partner's queue as well as the initiator's, until the
    // emotion's state has been applied.
    pkInst->ActDualEmotion(*pkPartner, MOTION_SLAP_HURT_WITH_WARRIOR, MOTION_SLAP_HIT_WITH_WARRIOR);
    ASSERT_FALSE(pkPartner->IsStateQueueOpen());
    // Stamped with the current frame time, this move would be due at once on an open queue, so its
    // loss can be put down to the closed queue and not to timing.
    pkPartner->PushTCPState(c_dwNow, TPixelPosition(c_fX + 900.0f, c_fY, 0.0f), 0.0f, CInstanceBase::FUNC_MOVE, 0);
    pkPartner->ProcessStateQueue();
    EXPECT_EQ(pkPartner->GetStateQueueSize(), 0u);
    EXPECT_FALSE(pkPartner->IsGoing());

    // A dead character drops what arrives, with an informational line.
    TInstancePtr pkDead = Make(3);
    pkDead->GetActorInstancePtr()->Die();
    pkDead->PushTCPState(c_dwNow, TPixelPosition(c_fX + 900.0f, c_fY, 0.0f), 0.0f, CInstanceBase::FUNC_MOVE, 0);
    pkDead->ProcessStateQueue();
    EXPECT_EQ(pkDead->GetStateQueueSize(), 0u);
    EXPECT_FALSE(pkDead->IsGoing());
    // The trailing space in the pattern keeps a longer number such as 30 from matching.
    EXPECT_NE(m_log->LogText().find("vid=3 "), std::string::npos);
    EXPECT_NE(m_log->LogText().find("IsDead=1, IsKnockDown=0"), std::string::npos);
}

TEST_F(InstanceMovementTest, DualEmotionMeetsThePartnerAndPlaysBothMotions)
{
    // Declared before the instances, so it is destroyed after them and outlives whatever they
    // still do while being torn down.
    CEmotionPlayer kPlayer;
    TInstancePtr pkInst = Make(1, c_fX, c_fY, c_dwMovementRace, true);
    TInstancePtr pkPartner = Make(2, c_fX + 200.0f, c_fY, c_dwPartnerRace);
    pkInst->ActDualEmotion(*pkPartner, MOTION_SLAP_HURT_WITH_WARRIOR, MOTION_SLAP_HIT_WITH_WARRIOR);
    EXPECT_EQ(kPlayer.iStarted, 1);
    EXPECT_FALSE(pkInst->IsStateQueueOpen());
    ASSERT_EQ(pkInst->GetStateQueueSize(), 1u);
    // A reference into the queue's front element. It is valid until ProcessStateQueue takes that
    // state, so these checks have to stay before the frame that applies it.
    const CInstanceBase::SCommand& c_rkCmd = pkInst->GetStateQueue().front();
    EXPECT_EQ(c_rkCmd.m_dwChkTime, c_dwNow + 600);
    // One argument carries both motions: the initiator's in the high 16 bits and the partner's in
    // the low 16. The parameters of ActDualEmotion come in the opposite order, partner's motion
    // first.
    EXPECT_EQ(c_rkCmd.m_uArg, (UINT(MOTION_SLAP_HIT_WITH_WARRIOR) << 16) | MOTION_SLAP_HURT_WITH_WARRIOR);
    EXPECT_EQ(c_rkCmd.m_uTargetVID, 2u);
    // The meeting point is halfway between the two: 12800 and 13000 give 12900.
    EXPECT_EQ(c_rkCmd.m_kPPosDst, TPixelPosition(c_fX + 100.0f, c_fY, 0.0f));

    // Not due until 600 ms from now; then the state is taken although the queue is closed.
    pkInst->ProcessStateQueue();
    EXPECT_EQ(pkInst->GetStateQueueSize(), 1u);
    SetFrameServerTime(c_dwNow + 600);
    pkInst->ProcessStateQueue();
    EXPECT_EQ(pkInst->GetStateQueueSize(), 0u);

    // Applying the emotion opens both queues again; if either stayed closed, that character would
    // go on dropping its server states.
    EXPECT_TRUE(pkInst->IsStateQueueOpen());
    EXPECT_TRUE(pkPartner->IsStateQueueOpen());
    EXPECT_FLOAT_EQ(Pos(*pkInst).x, c_fX + 100.0f);
    // Each motion is picked by the other character's race: the initiator plays the hit base plus
    // 102 % 4 = 2, the partner the hurt base plus 101 % 4 = 1.
    EXPECT_EQ(Motion(*pkInst), DWORD(MOTION_SLAP_HIT_WITH_WARRIOR + c_dwPartnerRace % 4));
    EXPECT_EQ(Motion(*pkPartner), DWORD(MOTION_SLAP_HURT_WITH_WARRIOR + c_dwMovementRace % 4));
    // They end face to face: the partner is towards larger x from the initiator, which is 90
    // degrees, and the partner looks back at 270.
    EXPECT_FLOAT_EQ(pkInst->GetRotation(), 90.0f);
    EXPECT_FLOAT_EQ(pkPartner->GetRotation(), 270.0f);
    EXPECT_EQ(kPlayer.iEnded, 1);
}

TEST_F(InstanceMovementTest, DualEmotionOnOnePlaceAndWithoutPartnerStaysDefined)
{
    CEmotionPlayer kPlayer;
    TInstancePtr pkInst = Make(1, c_fX, c_fY, c_dwMovementRace, true);
    // The same position as the initiator, so there is no direction between the two and the
    // midpoint has to come out as that very point.
    TInstancePtr pkPartner = Make(2, c_fX, c_fY, c_dwPartnerRace);
    pkInst->ActDualEmotion(*pkPartner, MOTION_SLAP_HURT_WITH_WARRIOR, MOTION_SLAP_HIT_WITH_WARRIOR);
    const TPixelPosition& c_rkMeeting = pkInst->GetStateQueue().front().m_kPPosDst;
    EXPECT_EQ(c_rkMeeting, TPixelPosition(c_fX, c_fY, 0.0f));

    // The partner is gone when the state comes due: the player still leaves its emotion mode.
    m_characters.instances.erase(2);
    // The erased entry held a plain pointer, so the partner object itself still exists; what fails
    // is finding it by its number. The queue must open and the emotion mode must end even so, or
    // the player would stay locked in it.
    SetFrameServerTime(c_dwNow + 600);
    pkInst->ProcessStateQueue();
    EXPECT_TRUE(pkInst->IsStateQueueOpen());
    EXPECT_EQ(kPlayer.iEnded, 1);
}

TEST_F(InstanceMovementTest, FarAheadStatesAreDroppedByTheCapWithOneLogLine)
{
    TInstancePtr pkInst = Make(1);
    // 200 pushes exceed the cap, and none of these states is due, so they pile up. The
    // ProcessStateQueue call that follows leaves the queue full.
    for (int i = 0; i < 200; ++i)
        pkInst->PushTCPState(c_dwNow + c_dwDay, TPixelPosition(c_fX + 1000.0f, c_fY, 0.0f), 0.0f,
                             CInstanceBase::FUNC_MOVE, 0);
    EXPECT_EQ(pkInst->GetStateQueueSize(), CInstanceBase::STATE_QUEUE_MAX);
    pkInst->ProcessStateQueue();
    EXPECT_EQ(pkInst->GetStateQueueSize(), CInstanceBase::STATE_QUEUE_MAX);

    // These 128 moves are due. Each push into the full queue keeps the new state and gives up an
    // older one, so by the end the day-ahead states have been pushed out.
    for (int i = 0; i < 128; ++i)
        pkInst->PushTCPState(c_dwNow, TPixelPosition(c_fX + float(i), c_fY + 500.0f, 0.0f), 0.0f,
                             CInstanceBase::FUNC_MOVE, 0);
    const std::string c_strLine = "state queue full";
    // Both rounds of overflow together produce one line: the message is not repeated while the
    // queue has not been emptied in between.
    EXPECT_EQ(worldtest::CountOf(Log(), c_strLine), 1u);
    pkInst->ProcessStateQueue();
    // An empty queue shows that no day-ahead state was left at the front to block the due ones.
    // The last push has i = 127, so its destination wins.
    EXPECT_EQ(pkInst->GetStateQueueSize(), 0u);
    EXPECT_EQ(pkInst->GetDestinationPixelPositionRef(), TPixelPosition(c_fX + 127.0f, c_fY + 500.0f, 0.0f));

    // Emptied, the queue logs its next overflow again.
    for (size_t i = 0; i <= CInstanceBase::STATE_QUEUE_MAX; ++i)
        pkInst->PushTCPState(c_dwNow + c_dwDay, TPixelPosition(c_fX, c_fY, 0.0f), 0.0f, CInstanceBase::FUNC_MOVE, 0);
    // The loop pushed one state more than the cap, so a single overflow is enough to bring the
    // second line.
    EXPECT_EQ(worldtest::CountOf(Log(), c_strLine), 2u);
}

TEST_F(InstanceMovementTest, TurningRunsTheShortWayAtTheSpeedOfTheTurn)
{
    TInstancePtr pkInst = Make(1);
    // Small turns of 20 and 30 degrees run at 500, wide ones of 90 and 70 at the base speed of
    // 1200. Left means a growing rotation: 350 to 10 is 20 degrees up through 0, not 340 down. 10
    // to -60 is 70 degrees to the right, ending at 300.
    struct SCase
    {
        float fFrom;
        float fTo;
        float fSpeed;
        UINT eDir;
    } cases[] = {
        {350.0f, 10.0f, 500.0f, DEGREE_DIRECTION_LEFT},
        {0.0f, 30.0f, 500.0f, DEGREE_DIRECTION_LEFT},
        {0.0f, 90.0f, 1200.0f, DEGREE_DIRECTION_LEFT},
        {10.0f, -60.0f, 1200.0f, DEGREE_DIRECTION_RIGHT}, // the target brought to 300
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fFrom << " to " << c.fTo);
        pkInst->SetRotation(c.fFrom);
        pkInst->SetAdvancingRotation(c.fTo);
        EXPECT_FLOAT_EQ(pkInst->GetRotatingSpeed(), c.fSpeed);
        EXPECT_EQ(pkInst->GetRotatingDirection(), c.eDir);
    }
    // A lowered base speed governs the 90-degree turn. It is put back to 1200 afterwards because
    // the same instance is used for the stepped turn below.
    pkInst->SetBaseRotatingSpeed(300.0f);
    pkInst->SetRotation(0.0f);
    pkInst->SetAdvancingRotation(90.0f);
    EXPECT_FLOAT_EQ(pkInst->GetRotatingSpeed(), 300.0f);
    pkInst->SetBaseRotatingSpeed(1200.0f);

    // 350 to 10 goes through 0 and stops exactly at 10.
    CTimer kTimer;
    kTimer.UseFixedStepTime();
    pkInst->StartWalking();
    pkInst->SetRotation(350.0f);
    pkInst->SetAdvancingRotation(10.0f);
    std::vector<float> afRotations;
    // The limit of 20 steps turns a rotation that never finishes into a failed check instead of an
    // endless loop. Direction 0 marks a finished turn.
    for (int i = 0; i < 20 && pkInst->GetRotatingDirection() != 0; ++i)
    {
        // The timer has to advance before the actor reads its time, and ProcessMovement turns by
        // that elapsed time. In another order a step would use the previous frame's time.
        kTimer.Advance();
        pkInst->GetActorInstancePtr()->UpdateTime();
        pkInst->ProcessMovement();
        afRotations.push_back(pkInst->GetRotation());
    }
    ASSERT_GE(afRotations.size(), 2u);
    EXPECT_EQ(pkInst->GetRotatingDirection(), 0u);
    EXPECT_FLOAT_EQ(afRotations.back(), 10.0f);
    bool isPastZero = false;
    for (float fRot : afRotations)
    {
        // 360 itself is excluded, so each value must already be brought back into the range from 0
        // up to 360 when the turn crosses zero.
        EXPECT_TRUE((fRot > 350.0f && fRot < 360.0f) || (fRot >= 0.0f && fRot <= 10.0f)) << fRot;
        isPastZero |= fRot <= 10.0f;
    }
    EXPECT_TRUE(isPastZero);
    // The first step must be partway. Together with the minimum of two steps, this rules out a
    // jump straight to 10.
    EXPECT_GT(afRotations.front(), 350.0f);
}

TEST_F(InstanceMovementTest, DirectionsAndAngles)
{
    TInstancePtr pkInst = Make(1);
    struct SDirCase
    {
        UINT eDir;
        float fDegree;
    } dirs[] = {{CInstanceBase::DIR_NORTH, 180.0f},
                {CInstanceBase::DIR_EAST, 90.0f},
                {CInstanceBase::DIR_SOUTH, 0.0f},
                {CInstanceBase::DIR_NORTHWEST, 225.0f},
                {8, 0.0f},
                {9, 0.0f}};
    for (const SDirCase& c : dirs)
    {
        SCOPED_TRACE(c.eDir);
        // A starting value that matches none of the expected ones. Without it, the cases that
        // expect 0 could pass with SetDirection doing nothing.
        pkInst->SetRotation(123.0f);
        pkInst->SetDirection(c.eDir);
        EXPECT_FLOAT_EQ(pkInst->GetRotation(), c.fDegree);
        // Rotation and target rotation are both set, so the character faces the new way at once
        // and no turn is left to run. The out-of-range values 8 and 9 give 0.
        EXPECT_FLOAT_EQ(pkInst->GetAdvancingRotation(), c.fDegree);
    }

    // Zero degrees points towards larger y and 90 towards larger x. Points closer than 1 unit,
    // such as (0.5, 0) or the same point, have no usable direction and give 0.
    struct SAngleCase
    {
        float fdx;
        float fdy;
        float fDegree;
    } angles[] = {{0.0f, 100.0f, 0.0f}, {100.0f, 0.0f, 90.0f}, {0.0f, -100.0f, 180.0f}, {-100.0f, 0.0f, 270.0f},
                  {0.0f, 0.0f, 0.0f},   {0.5f, 0.0f, 0.0f},    {100.0f, 100.0f, 45.0f}};
    const TPixelPosition kFrom(500.0f, 700.0f, 0.0f);
    for (const SAngleCase& c : angles)
    {
        SCOPED_TRACE(testing::Message() << c.fdx << ", " << c.fdy);
        const float fDegree =
            CInstanceBase::GetDegreeFromPosition(kFrom, TPixelPosition(kFrom.x + c.fdx, kFrom.y + c.fdy, 0.0f));
        EXPECT_FALSE(std::isnan(fDegree));
        EXPECT_NEAR(fDegree, c.fDegree, 1e-3f);
        // The short cases are left out because their answer of 0 is a fallback: walking 0.5 at 0
        // degrees would change y, not x. For (100, 0), length 100 at 90 degrees leads from (500,
        // 700) back to (600, 700).
        if (c.fdx * c.fdx + c.fdy * c.fdy >= 1.0f)
        {
            // The point in that direction lies the other way round.
            const float fLength = std::sqrt(c.fdx * c.fdx + c.fdy * c.fdy);
            const TPixelPosition kPoint = CInstanceBase::GetPointInDirection(kFrom.x, kFrom.y, fLength, c.fDegree);
            EXPECT_NEAR(kPoint.x, kFrom.x + c.fdx, 1e-2f);
            EXPECT_NEAR(kPoint.y, kFrom.y + c.fdy, 1e-2f);
        }
    }
}

TEST_F(InstanceMovementTest, WalkingToAPointAndInADirection)
{
    TInstancePtr pkInst = Make(1);
    const TPixelPosition kStart = Pos(*pkInst);

    EXPECT_TRUE(pkInst->MoveInDirection(90.0f));
    // A walk in a direction places its destination 300 ahead, here x = 13100, but does not count
    // as going to a point. Walking and going are separate states, and a caller has to ask for the
    // right one.
    EXPECT_FALSE(pkInst->IsGoing());
    EXPECT_TRUE(pkInst->IsWalking());
    EXPECT_FLOAT_EQ(pkInst->GetDestinationPixelPositionRef().x, kStart.x + 300.0f);
    EXPECT_NEAR(pkInst->GetDestinationPixelPositionRef().y, kStart.y, 1e-3f);

    const TPixelPosition kDst(kStart.x, kStart.y - 200.0f, 0.0f);
    EXPECT_TRUE(pkInst->MoveToDestPixelPosition(kDst));
    EXPECT_TRUE(pkInst->IsGoing());
    EXPECT_FLOAT_EQ(pkInst->GetAdvancingRotation(), 180.0f);
    // The height comes from the character and not from the requested point; without a map both are
    // the same here.
    EXPECT_FLOAT_EQ(pkInst->GetDestinationPixelPositionRef().z, kStart.z);

    // Standing on the point stops the walk.
    EXPECT_TRUE(pkInst->MoveToDestPixelPosition(kStart));
    EXPECT_FALSE(pkInst->IsWalking());

    pkInst->GetActorInstancePtr()->Die();
    EXPECT_FALSE(pkInst->MoveToDestPixelPosition(kDst));
    EXPECT_FALSE(pkInst->MoveInDirection(0.0f));
}

TEST_F(InstanceMovementTest, SkillStateStartsTheMotionOnlyWhenTheCharacterCanAct)
{
    TInstancePtr pkInst = Make(1);
    // A moving skill: argument above 15, loop count in the low four bits.
    pkInst->PushTCPState(c_dwNow, Pos(*pkInst), 30.0f, CInstanceBase::FUNC_SKILL + 1, 0x12);
    pkInst->ProcessStateQueue();
    EXPECT_EQ(Motion(*pkInst), DWORD(MOTION_SKILL + 1));
    // 0x12 is 18, which is above 15 and so moving; its low four bits give the loop count 2.
    EXPECT_EQ(pkInst->GetActorInstance().GetCurrentMotionNode().iLoopCount, 2);
    // The state was aimed at the character's own position, so this is not a walk towards it: the
    // moving skill itself sets the character going.
    EXPECT_TRUE(pkInst->IsGoing());

    TInstancePtr pkDead = Make(2);
    pkDead->GetActorInstancePtr()->Die();
    EXPECT_FALSE(pkDead->NEW_UseSkill(0, 1, 0, false));
}

// Water only at rotation - 20: that direction is the answer, negative too, and not normalised.
TEST_F(InstanceMovementTest, FindWaterDirectionSearchesBothSidesOfTheRotation)
{
    // Points 600 away land in the middle of 100-unit attribute cells.
    const TPixelPosition kWaterA(9050.0f, 9050.0f, 0.0f);
    // The two water cells lie 7000 apart on each axis, so a search with a reach of 600 around one
    // cannot hit the other.
    const TPixelPosition kWaterB(16050.0f, 16050.0f, 0.0f);
    worldtest::WriteMapmakerMap(
        c_szMapName, 1, 1,
        [&](mapmaker::TFileMap& files)
        {
            // The environment file is also stored under a second path, so that the lookup works
            // with either prefix when the map is loaded.
            files[std::string("quor work/environment/") + c_szMapName + ".tsenv"] =
                files[std::string("environment/") + c_szMapName + ".tsenv"];
            for (auto& [name, bytes] : files)
            {
                // The size test comes first because name.size() - 8 is unsigned and would wrap to
                // a huge offset for a shorter name.
                if (name.size() < 8 || name.compare(name.size() - 8, 8, "attr.atr") != 0)
                    continue;
                bytes.assign({0x4A, 0x0A, 0x00, 0x01, 0x00, 0x01});
                bytes.resize(6 + 256 * 256, 0);
                // After 6 header bytes follow 256 by 256 cells of one byte, row by row, 100 units
                // each. Water A at 9050 falls in row and column 90, byte 6 + 90 * 256 + 90 =
                // 23136; B at 16050 falls in 160, byte 41126.
                for (const TPixelPosition& c_rkWater : {kWaterA, kWaterB})
                    bytes[6 + size_t(c_rkWater.y / 100.0f) * 256 + size_t(c_rkWater.x / 100.0f)] = 0x02;
            }
        });
    m_background->Create();
    ASSERT_TRUE(m_background->LoadMap(c_szMapName, 12800.0f, 12800.0f, 0.0f));
    // Checks the prepared map itself, so that a failed search below cannot be blamed on missing
    // water.
    ASSERT_TRUE(CInstanceBase::IsWaterAtPosition(kWaterA));

    struct SCase
    {
        float fRotation;
        const TPixelPosition& c_rkWater;
    } cases[] = {{100.0f, kWaterA}, {10.0f, kWaterB}};
    DWORD dwVID = 1;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.fRotation);
        // The negative distance steps back from the water along the wanted direction. For rotation
        // 100 that is 80 degrees, so the start is about (8459.1, 8945.8) and the water lies 600
        // ahead at 80.
        const TPixelPosition kFrom =
            CInstanceBase::GetPointInDirection(c.c_rkWater.x, c.c_rkWater.y, -600.0f, c.fRotation - 20.0f);
        TInstancePtr pkInst = Make(dwVID++, kFrom.x, kFrom.y);
        // Make cut the start to whole units; this puts the exact fractions back.
        pkInst->SetPixelPosition(TPixelPosition(kFrom.x, kFrom.y, 0.0f));
        pkInst->SetRotation(c.fRotation);
        float fFound = 0.0f;
        ASSERT_TRUE(pkInst->FindWaterDirection(&fFound));
        EXPECT_FLOAT_EQ(fFound, c.fRotation - 20.0f);
    }

    TInstancePtr pkDry = Make(dwVID, 3000.0f, 3000.0f);
    float fFound = 0.0f;
    EXPECT_FALSE(pkDry->FindWaterDirection(&fFound));
}
TEST_F(InstanceMovementTest, AWalkerStandsOnTheGroundWhereItsStepTakesIt)
{
    LoadMap();
    TInstancePtr pkWalker = Make(1, 3000.0f, 3000.0f);
    TInstancePtr pkStanding = Make(2, 5000.0f, 5000.0f);
    // Both high above the ground, as a walk downhill left a character before.
    for (CInstanceBase* pkInst : {pkWalker.get(), pkStanding.get()})
        pkInst->SetPixelPosition(TPixelPosition(Pos(*pkInst).x, Pos(*pkInst).y, 9000.0f));
    ASSERT_TRUE(pkWalker->MoveInDirection(90.0f));
    // The step deliberately differs from the heading of 90 degrees: Transform has to follow the
    // pending step to (3120, 2960), and the ground height is looked up there.
    SetPixelMovement(*pkWalker, 120.0f, -40.0f);
    pkWalker->Transform();
    pkStanding->Transform();
    EXPECT_FLOAT_EQ(Pos(*pkWalker).x, 3120.0f);
    EXPECT_FLOAT_EQ(Pos(*pkWalker).z, CInstanceBase::GetBackgroundHeight(3120.0f, 2960.0f));
    EXPECT_FLOAT_EQ(Pos(*pkStanding).z, 9000.0f) << "only a step moves a character onto the ground";
}

// Mounted, the step is the horse's root motion: the horse stands on the ground where it takes them, the rider on it,
// and the frame reports the rider as moving.
TEST_F(InstanceMovementTest, AMountedWalkerReportsAMoveAndStandsWithItsHorseOnTheGroundWhereTheStepTakesThem)
{
    constexpr DWORD c_dwHorseRace = 20101;
    LoadMap();
    MakeRace(c_dwHorseRace, {MOTION_WAIT, MOTION_WALK, MOTION_RUN});
    // The rider's run on horseback.
    CRaceData* pkRace = nullptr;
    ASSERT_TRUE(m_races->GetRaceDataPointer(c_dwMovementRace, &pkRace));
    // The horse mode has to exist on the race before a motion can be registered under it.
    pkRace->RegisterMotionMode(MOTION_MODE_HORSE);
    ASSERT_NE(pkRace->RegisterMotionData(
                  MOTION_MODE_HORSE, MOTION_RUN,
                  ("race" + std::to_string(c_dwMovementRace) + "_" + std::to_string(MOTION_RUN) + ".tsa").c_str()),
              nullptr);
    TInstancePtr pkRider = Make(1, 3000.0f, 3000.0f);
    pkRider->MountHorse(c_dwHorseRace);
    CActorInstance* pkHorse = pkRider->GetActorInstance().GetLinkedInstance();
    ASSERT_NE(pkHorse, nullptr);
    const float fStartZ = CInstanceBase::GetBackgroundHeight(3000.0f, 3000.0f);
    const float fEndZ = CInstanceBase::GetBackgroundHeight(2880.0f, 3040.0f);
    // A drop of more than 10 makes a height kept from the start clearly different from the height
    // at the end; on flat ground the test would prove nothing.
    ASSERT_GT(fStartZ - fEndZ, 10.0f) << "a step downhill";
    pkRider->SetPixelPosition(TPixelPosition(3000.0f, 3000.0f, fStartZ));

    // Starts the mounted walk. The heading of 200 does not decide where the pair ends up; the step
    // set next does.
    ASSERT_TRUE(pkRider->MoveInDirection(200.0f));
    ASSERT_TRUE(pkRider->IsWalking());
    SetPixelMovement(*pkRider, -120.0f, 40.0f);
    // SetPixelMovement was called on the rider, yet its own vector is still zero: the write was
    // passed to the horse. A rider with a step of its own would be moved twice.
    ASSERT_EQ(pkRider->GetActorInstance().GetMovementVector(), D3DXVECTOR3(0, 0, 0)) << "the horse carries the step";
    // The frame's report is the horse's: a rider on the move is moving, not waiting.
    struct SReports : CActorInstance::IEventHandler
    {
        int iMoving = 0, iWaiting = 0;
        void OnMovingUpdate(const SEventState&) override { ++iMoving; }
        void OnWaitingUpdate(const SEventState&) override { ++iWaiting; }
    } kReports;
    pkRider->SetEventHandler(&kReports);
    pkRider->Transform();
    // The handler is a local that is destroyed before the rider, so it has to be detached, or the
    // actor would keep a pointer to a dead object.
    pkRider->SetEventHandler(nullptr);
    EXPECT_EQ(kReports.iMoving, 1);
    EXPECT_EQ(kReports.iWaiting, 0);
    const D3DXVECTOR3& c_rv3Horse = pkHorse->GetPixelPosition();
    EXPECT_FLOAT_EQ(c_rv3Horse.x, 2880.0f);
    EXPECT_FLOAT_EQ(c_rv3Horse.y, 3040.0f);
    EXPECT_FLOAT_EQ(c_rv3Horse.z, fEndZ);
    EXPECT_EQ(Pos(*pkRider), c_rv3Horse) << "the rider sits where the horse stands";
}

// Opens the dust position to the test.
class CDustProbe : public CInstanceBase
{
public:
    using CInstanceBase::m_kPPosDust;
};

TEST_F(InstanceMovementTest, DustFollowsTheWalkerNearTheMainInstanceByTheGap)
{
    TInstancePtr pkMain = Make(1, c_fX, c_fY, c_dwMovementRace, true);
    CDustProbe kNear;
    CDustProbe kFar;
    // The probes are plain locals and do not come from the fixture's Create, so the test enters
    // them by hand and has to call Destroy on them at the end.
    m_characters.instances[2] = &kNear;
    m_characters.instances[3] = &kFar;
    ASSERT_TRUE(kNear.Create(Record(c_bMovementEnemy, c_dwMovementRace, 2, LONG(c_fX), LONG(c_fY))));
    ASSERT_TRUE(kFar.Create(Record(c_bMovementEnemy, c_dwMovementRace, 3, LONG(c_fX + 3000.0f), LONG(c_fY))));
    CInstanceBase::SetDustGap(50.0f);
    // The horse gap is much smaller on purpose: if a walker on foot used it, the second step of 40
    // would exceed 10 and the dust would move to 12880.
    CInstanceBase::SetHorseDustGap(10.0f);

    // With a gap of 50, the first step moves the dust from 0 to 12840. At 12880 the walker is 40
    // away and the dust stays; at 12895 it is 55 away and the dust catches up.
    struct SCase
    {
        float fx;
        float fDustX; // the dust position afterwards
    } cases[] = {{c_fX + 40.0f, c_fX + 40.0f}, {c_fX + 80.0f, c_fX + 40.0f}, {c_fX + 95.0f, c_fX + 95.0f}};
    // The first step leaves (0, 0), far behind.
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.fx);
        for (CDustProbe* pkProbe : {&kNear, &kFar})
        {
            if (!pkProbe->IsWalking())
                pkProbe->StartWalking();
            pkProbe->SetPixelPosition(TPixelPosition(pkProbe == &kFar ? c.fx + 3000.0f : c.fx, c_fY, 0.0f));
            // A zero step, so nothing but the position just set can decide whether the dust moves.
            SetPixelMovement(*pkProbe, 0.0f, 0.0f);
            pkProbe->ProcessMovement();
        }
        EXPECT_FLOAT_EQ(kNear.m_kPPosDust.x, c.fDustX);
        // The far probe makes the same steps 3000 away from the main instance, and its dust
        // position stays at its initial 0.
        EXPECT_FLOAT_EQ(kFar.m_kPPosDust.x, 0.0f);
    }
    kNear.Destroy();
    kFar.Destroy();
    // The gaps are static and shared by all instances, so they are put back to 0 for the tests
    // that follow.
    CInstanceBase::SetDustGap(0.0f);
    CInstanceBase::SetHorseDustGap(0.0f);
}

TEST_F(InstanceMovementTest, FishingThrowsTo600AheadAndWaits)
{
    TInstancePtr pkInst = Make(1);
    // No map is loaded here, so a height of 35 can come from nowhere but the character, which
    // makes the check on the float's z meaningful.
    pkInst->SetPixelPosition(TPixelPosition(c_fX, c_fY, 35.0f));
    pkInst->StartFishing(90.0f);
    // Without water the float stays at the character's own height; the actor keeps it in world coordinates.
    const D3DXVECTOR3& c_rv3Float = pkInst->GetActorInstance().GetFishingPosition();
    EXPECT_NEAR(c_rv3Float.x, c_fX + 600.0f, 1e-2f);
    EXPECT_NEAR(c_rv3Float.y, -c_fY, 1e-2f);
    EXPECT_FLOAT_EQ(c_rv3Float.z, 35.0f);
    const auto& c_rkQueue = pkInst->GetActorInstance().GetMotionQueue();
    // Both motions are still queued because no motion update has run since StartFishing. The throw
    // comes first and the wait behind it loops, so the character holds the waiting pose once the
    // throw has ended.
    ASSERT_EQ(c_rkQueue.size(), 2u);
    EXPECT_EQ(GetMotionKeyNumber(c_rkQueue[0].dwMotionKey), DWORD(MOTION_FISHING_THROW));
    EXPECT_EQ(c_rkQueue[1].iMotionType, DWORD(CActorInstance::MOTION_LOOP_LOOP));
    EXPECT_EQ(GetMotionKeyNumber(c_rkQueue[1].dwMotionKey), DWORD(MOTION_FISHING_WAIT));
}

} // namespace
