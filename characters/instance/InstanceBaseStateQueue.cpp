// The server's movement states: queued with a smoothed network delay, applied when due, and the walk that takes a
// character to a state's position before its action.
#include "characters/instance/InstanceBase.h"
#include "foundation/log/Debug.h"
#include "foundation/timer/Timer.h"
#include "world/math/GameUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// A state this close acts in place; farther, the character walks there first.
constexpr float c_fWaitInPlaceDistance = 1.0f;
// Used for skills and attacks, and exactly 50 already means walking.
constexpr float c_fActInPlaceDistance = 50.0f;
// Here the limit itself still acts in place: an emotion at exactly 100 plays at once.
constexpr float c_fEmotionInPlaceDistance = 100.0f;
// Running past the destination by more than this restarts the walk from where the character stands.
constexpr float c_fOverrunDistance = 100.0f;
// Fixed, because a local state has no network delay to smooth.
constexpr DWORD c_dwLocalStateDelay = 100;
// The state's argument is added to this to get the motion: argument 2 plays motion 35.
constexpr WORD c_wMobSkillMotionBase = 33;

// Leaves out the height, so slopes do not change when a walk counts as finished.
float Distance2D(const TPixelPosition& c_rkA, const TPixelPosition& c_rkB)
{
    const float fx = c_rkA.x - c_rkB.x;
    const float fy = c_rkA.y - c_rkB.y;
    return std::sqrt(fx * fx + fy * fy);
}

// The smoothed delay: 70 % of the old one and 30 % of this state's age, in 64 bits so that no clock overflows it,
// kept within the 32-bit range it is stored in.
LONG SmoothDelay(LONG nAverageDelay, DWORD dwFrameServerTime, DWORD dwCmdTime)
{
    // Subtracting unsigned and then reading the result as signed keeps the age right when the
    // clock wraps: server time 5 against a stamp of 0xFFFFFFFB gives 10. A state stamped ahead of
    // the server time has a negative age.
    const int64_t nAge = int32_t(dwFrameServerTime - dwCmdTime);
    // An average of 100 and an age of 200 give (7000 + 6000) / 100 = 130. The division drops the
    // fraction.
    const int64_t nDelay = (int64_t(nAverageDelay) * 70 + nAge * 30) / 100;
    return LONG(std::clamp<int64_t>(nDelay, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The skill is packed into the same value as the flag, so callers test this before they switch on
// the function and strip the flag to get the skill number.
bool IsSkillFunc(UINT eFunc)
{
    return (eFunc & CInstanceBase::FUNC_SKILL) != 0;
}
} // namespace

// Queues a server state for ProcessStateQueue, due at its stamp plus the smoothed delay. With an
// average of 100, a state stamped 5000 that arrives at 5200 moves the average to 130 and is due at
// 5130, so it runs at the next processing.
void CInstanceBase::PushTCPState(DWORD dwCmdTime, const TPixelPosition& c_rkPPosDst, float fDstRot, UINT eFunc,
                                 UINT uArg)
{
    // Turned away before the average is touched, so the main instance's delay stays as it was.
    if (IsMainInstance())
    {
        TraceError("CInstanceBase::PushTCPState \xC7\xC3\xB7\xB9\xC0\xCC\xBE\xEE \xC0\xDA\xBD\xC5\xBF\xA1\xB0\xD4 "
                   "\xC0\xCC\xB5\xBF\xC6\xD0\xC5\xB6\xC0\xBA \xBF\xC0\xB8\xE9 \xBE\xC8\xB5\xC8\xB4\xD9!");
        return;
    }

    m_nAverageNetworkDelay = SmoothDelay(m_nAverageNetworkDelay, GetFrameServerTime(), dwCmdTime);

    SCommand kCmd;
    // A negative delay also works: the unsigned sum wraps, so -20 makes the state due 20 before
    // its stamp.
    kCmd.m_dwChkTime = dwCmdTime + DWORD(m_nAverageNetworkDelay);
    kCmd.m_dwCmdTime = dwCmdTime;
    kCmd.m_kPPosDst = c_rkPPosDst;
    kCmd.m_fDstRot = fDstRot;
    kCmd.m_eFunc = eFunc;
    kCmd.m_uArg = uArg;
    __PushState(kCmd);
}

// Queues an emotion with its partner, for the main instance too, which PushTCPState would refuse.
// It shares the queue with the server's states and waits its turn among them.
void CInstanceBase::PushLocalState(DWORD dwCmdTime, const TPixelPosition& c_rkPPosDst, float fDstRot, UINT uArg,
                                   UINT uTargetVID)
{
    SCommand kCmd;
    kCmd.m_dwChkTime = dwCmdTime + c_dwLocalStateDelay;
    kCmd.m_dwCmdTime = dwCmdTime;
    kCmd.m_kPPosDst = c_rkPPosDst;
    kCmd.m_fDstRot = fDstRot;
    kCmd.m_eFunc = FUNC_EMOTION;
    kCmd.m_uArg = uArg;
    kCmd.m_uTargetVID = uTargetVID;
    __PushState(kCmd);
}

// A state stamped far ahead halts the queue behind it; the cap keeps what piles up behind it bounded.
void CInstanceBase::__PushState(const SCommand& c_rkCmd)
{
    // Once the queue has run empty, the next overflow is logged again. Until then one line is
    // enough, however many states are dropped.
    if (m_kQue_kCmdNew.empty())
        m_isStateQueueOverflowLogged = false;
    if (m_kQue_kCmdNew.size() >= STATE_QUEUE_MAX)
    {
        if (!m_isStateQueueOverflowLogged)
        {
            TraceError("CInstanceBase::__PushState - vid=%u state queue full (%zu), dropping the oldest states",
                       GetVirtualID(), m_kQue_kCmdNew.size());
            m_isStateQueueOverflowLogged = true;
        }
        // The oldest state goes, so the newest position is kept and the size never passes
        // STATE_QUEUE_MAX.
        m_kQue_kCmdNew.pop_front();
    }
    m_kQue_kCmdNew.push_back(c_rkCmd);
}

// Compares through the signed difference, so it survives a clock wrap: 0xFFFFFFF0 against a server
// time of 0x10 gives -32, which is due. This holds while the two times are less than half the
// 32-bit range apart.
bool CInstanceBase::__IsDue(DWORD dwChkTime, DWORD dwServerTime)
{
    return int32_t(dwChkTime - dwServerTime) <= 0;
}

// Death and knock-down block every state; a running skill blocks only if it cannot be cancelled.
bool CInstanceBase::__CanProcessNetworkStatePacket() const
{
    const CActorInstance& c_rkActor = m_GraphicThingInstance;
    if (c_rkActor.IsDead() || c_rkActor.IsKnockDown())
        return false;
    return !c_rkActor.IsUsingSkill() || c_rkActor.CanCancelSkill();
}

// A kiss emotion closes the queue to everything. With the states switched off, emotions still
// pass.
bool CInstanceBase::__IsStateQueueClosedFor(UINT eFunc) const
{
    if (m_GraphicThingInstance.IsKissEmotion())
        return true;
    return !m_bEnableTCPState && eFunc != FUNC_EMOTION;
}

// Applies due states strictly in queue order. A front state that is not due yet also holds back
// later ones, even if their time has come.
void CInstanceBase::ProcessStateQueue()
{
    const DWORD dwServerTime = GetFrameServerTime();
    while (!m_kQue_kCmdNew.empty())
    {
        if (!__IsDue(m_kQue_kCmdNew.front().m_dwChkTime, dwServerTime))
            break;

        // Copied, because pop_front destroys the element and the state is still needed. It leaves
        // the queue before the checks below, so a state they refuse is used up, while the ones
        // behind it wait for the next call.
        const SCommand kCmd = m_kQue_kCmdNew.front();
        m_kQue_kCmdNew.pop_front();

        if (!__CanProcessNetworkStatePacket())
        {
            Tracenf(
                "vid=%d \xBF\xF2\xC1\xF7\xC0\xCF \xBC\xF6 \xBE\xF8\xB4\xC2 \xBB\xF3\xC5\xC2\xB6\xF3 \xBD\xBA\xC5\xB5 "
                "IsDead=%d, IsKnockDown=%d",
                int(GetVirtualID()), int(m_GraphicThingInstance.IsDead()), int(m_GraphicThingInstance.IsKnockDown()));
            break;
        }
        if (__IsStateQueueClosedFor(kCmd.m_eFunc))
            break;

        __ApplyState(kCmd);
    }
}

// Starts the walk and stores what __ArriveAtDestination needs to finish the state: rotation,
// function and argument.
void CInstanceBase::__WalkToState(const SCommand& c_rkCmd)
{
    // The walk is measured from here, so the source has to be the present position and not the
    // start of an earlier walk.
    SetSourcePixelPosition(GetPixelPositionRef());
    SetDestinationPixelPosition(c_rkCmd.m_kPPosDst);
    __EnableSkipCollision();
    m_fDstRot = c_rkCmd.m_fDstRot;
    m_isGoing = true;
    m_eFunc = c_rkCmd.m_eFunc;
    // Only these functions read the argument on arrival; for the others the old value stays.
    if (c_rkCmd.m_eFunc == FUNC_COMBO || c_rkCmd.m_eFunc == FUNC_MOB_SKILL || IsSkillFunc(c_rkCmd.m_eFunc))
        m_uArg = c_rkCmd.m_uArg;
    // A character already walking keeps its motion and merely gets a new destination.
    if (!IsWalking())
        StartWalking();
}

// True means the character now stands at the state's position and the caller may act. False means
// a walk has begun, and the caller must return: the action follows from __ArriveAtDestination.
bool CInstanceBase::__StandForAction(const SCommand& c_rkCmd, float fDistance)
{
    if (fDistance >= c_fActInPlaceDistance)
    {
        __WalkToState(c_rkCmd);
        return false;
    }
    m_isGoing = false;
    if (IsWalking())
        EndWalking();
    SetPixelPositionOnGround(c_rkCmd.m_kPPosDst.x, c_rkCmd.m_kPPosDst.y);
    return true;
}

void CInstanceBase::__StartMobSkillMotion(UINT uArg)
{
    m_GraphicThingInstance.InterceptOnceMotion(c_wMobSkillMotionBase + uArg, 0.1f, 0, 1.0f);
}

// Runs a state that is due, either on the spot or by walking to its position first. Each function
// has its own distance limit, and its delayed half is in __ArriveAtDestination, so the two must be
// changed together.
void CInstanceBase::__ApplyState(const SCommand& c_rkCmd)
{
    const TPixelPosition& c_rkDst = c_rkCmd.m_kPPosDst;
    const float fDistance = Distance2D(c_rkDst, GetPixelPositionRef());
    const UINT eFunc = c_rkCmd.m_eFunc;

    if (IsSkillFunc(eFunc))
    {
        if (!__StandForAction(c_rkCmd, fDistance))
            return;
        SetAdvancingRotation(c_rkCmd.m_fDstRot);
        SetRotation(c_rkCmd.m_fDstRot);
        // The low four bits of the argument are passed as a number, and whether it exceeds 15 as a
        // flag: 0x13 gives 3 and true, 0x0F gives 15 and false.
        NEW_UseSkill(0, eFunc & ~UINT(FUNC_SKILL), c_rkCmd.m_uArg & 0x0F, c_rkCmd.m_uArg > 0x0F);
        return;
    }

    switch (eFunc)
    {
    case FUNC_WAIT:
        if (fDistance > c_fWaitInPlaceDistance)
        {
            __WalkToState(c_rkCmd);
            return;
        }
        m_isGoing = false;
        EndWalkingIfNotWaiting();
        SetPixelPositionOnGround(c_rkDst.x, c_rkDst.y);
        SetAdvancingRotation(c_rkCmd.m_fDstRot);
        SetRotation(c_rkCmd.m_fDstRot);
        return;

    // Walks whatever the distance, even a tiny one.
    case FUNC_MOVE:
        __WalkToState(c_rkCmd);
        return;

    case FUNC_ATTACK:
    case FUNC_COMBO:
    case FUNC_MOB_SKILL:
        if (!__StandForAction(c_rkCmd, fDistance))
            return;
        // Through the instance's attacks, which end the walk unless the character waits.
        if (eFunc == FUNC_ATTACK)
        {
            BlendRotation(c_rkCmd.m_fDstRot, 0.1f);
            NormalAttack(c_rkCmd.m_fDstRot);
        }
        else if (eFunc == FUNC_COMBO)
        {
            ComboAttack(c_rkCmd.m_fDstRot, c_rkCmd.m_uArg);
        }
        else
        {
            BlendRotation(c_rkCmd.m_fDstRot, 0.1f);
            __StartMobSkillMotion(c_rkCmd.m_uArg);
        }
        return;

    case FUNC_EMOTION:
        // Does not go through __WalkToState, which keeps neither the partner nor the place and
        // whose collision switch refuses the main instance.
        if (fDistance > c_fEmotionInPlaceDistance)
        {
            SetSourcePixelPosition(GetPixelPositionRef());
            SetDestinationPixelPosition(c_rkDst);
            // Only the local player's own walk to its partner may pass through others.
            if (IsMainInstance())
                m_GraphicThingInstance.EnableSkipCollision();
            m_fDstRot = c_rkCmd.m_fDstRot;
            m_isGoing = true;
            m_eFunc = FUNC_EMOTION;
            m_uArg = c_rkCmd.m_uArg;
            m_uTargetVID = c_rkCmd.m_uTargetVID;
            m_kPPosFunc = c_rkDst;
            if (!IsWalking())
                StartWalking();
            return;
        }
        PlayDualEmotion(c_rkCmd.m_uArg, c_rkCmd.m_uTargetVID, c_rkDst);
        return;

    default:
        return;
    }
}

// Decides once per call whether the walk has reached its destination, then handles turning and
// dust. All lengths are measured from the walk's source, not from the present position.
void CInstanceBase::ProcessMovement()
{
    CActorInstance& rkActor = m_GraphicThingInstance;
    // Copied, since the position may be changed below while the old one is still needed.
    const TPixelPosition kPPosCur = GetPixelPositionRef();
    const D3DXVECTOR3& c_rv3Movement = rkActor.GetMovementVectorRef();
    // The movement vector's y runs opposite to that of pixel positions, hence the minus.
    const TPixelPosition kPPosNext(kPPosCur.x + c_rv3Movement.x, kPPosCur.y - c_rv3Movement.y,
                                   kPPosCur.z + c_rv3Movement.z);
    const TPixelPosition kPPosSrc = GetMovementSourceRef();
    const TPixelPosition kPPosDst = GetDestinationPixelPositionRef();

    const float fCurLen = Distance2D(kPPosCur, kPPosSrc);
    const float fNextLen = Distance2D(kPPosNext, kPPosSrc);
    const float fDstLen = Distance2D(kPPosDst, kPPosSrc);
    // Negative once the character has gone farther from the source than the destination lies.
    const float fRemainLen = fDstLen - fCurLen;

    if (m_isGoing && IsWalking())
    {
        SetAdvancingRotationFromPosition(kPPosSrc, kPPosDst);
        // The main instance stops only after covering the whole length, without looking ahead to
        // the next step.
        if (IsMainInstance())
        {
            if (fRemainLen <= 0.0f)
            {
                if (IsWalking())
                    EndWalking();
                m_isGoing = false;
                ResetMovement();
                // Cleared before playing, so that the emotion is not started again by a later
                // arrival.
                if (m_eFunc == FUNC_EMOTION)
                {
                    m_eFunc = 0;
                    PlayDualEmotion(m_uArg, m_uTargetVID, m_kPPosFunc);
                }
                return;
            }
        }
        else if (fRemainLen < -c_fOverrunDistance)
        {
            // With the destination at 500 and the character at 610, 110 past exceeds the limit, so
            // the walk back is measured from 610.
            SetSourcePixelPosition(kPPosCur);
            SetAdvancingRotationFromPosition(kPPosCur, kPPosDst);
            // On arrival FUNC_MOVE would let the character keep walking; 0 leads to the default
            // case, which stops it at the destination.
            if (m_eFunc == FUNC_MOVE)
                m_eFunc = 0;
        }
        else if (fDstLen >= fCurLen && fNextLen >= fDstLen)
        {
            // Called when the next step would reach or pass the destination: at 490 of 500 with a
            // next position of 505, the character arrives now instead of overshooting.
            __ArriveAtDestination();
        }
    }

    if (!IsWalking() && !rkActor.IsUsingSkill137())
        return;
    __ProcessTurning();
    __ProcessDust();
}

// The common end of a walk: stopped at the destination on the ground.
void CInstanceBase::__StopAtDestination()
{
    __DisableSkipCollision();
    m_isGoing = false;
    ResetMovement();
    const TPixelPosition& c_rkDst = GetDestinationPixelPositionRef();
    SetPixelPositionOnGround(c_rkDst.x, c_rkDst.y);
}

// The second half of __ApplyState for other characters: performs what __WalkToState or the emotion
// case stored.
void CInstanceBase::__ArriveAtDestination()
{
    CActorInstance& rkActor = m_GraphicThingInstance;
    // A dead or knocked-down character drops the stored action and is not moved to the
    // destination.
    if (rkActor.IsDead() || rkActor.IsKnockDown())
    {
        __DisableSkipCollision();
        m_isGoing = false;
        return;
    }

    const UINT eFunc = m_eFunc;
    if (IsSkillFunc(eFunc))
    {
        SetAdvancingRotation(m_fDstRot);
        BlendRotation(m_fDstRot, 0.1f);
        NEW_UseSkill(0, eFunc & ~UINT(FUNC_SKILL), m_uArg & 0x0F, m_uArg > 0x0F);
        return;
    }

    switch (eFunc)
    {
    // The walk goes on, so that a following move joins without a stop. If none comes, the overrun
    // check in ProcessMovement turns the character back.
    case FUNC_MOVE:
        return;

    case FUNC_ATTACK:
    case FUNC_COMBO:
    case FUNC_MOB_SKILL:
        if (IsWalking())
            EndWalking();
        __StopAtDestination();
        if (eFunc == FUNC_COMBO)
        {
            ComboAttack(m_fDstRot, m_uArg);
            return;
        }
        SetAdvancingRotation(m_fDstRot);
        SetRotation(m_fDstRot);
        if (eFunc == FUNC_ATTACK)
            NormalAttack(m_fDstRot);
        else
            __StartMobSkillMotion(m_uArg);
        return;

    case FUNC_EMOTION:
        m_isGoing = false;
        m_eFunc = 0;
        __DisableSkipCollision();
        ResetMovement();
        PlayDualEmotion(m_uArg, m_uTargetVID, m_kPPosFunc);
        return;

    // Waiting ends here, and so does a move that overran and had its function cleared.
    default:
        __StopAtDestination();
        SetAdvancingRotation(m_fDstRot);
        BlendRotation(m_fDstRot, 0.1f);
        EndWalkingIfNotWaiting();
        return;
    }
}

// Turns the character step by step towards its advancing rotation, and stops for good once
// m_eRotDir says there is nothing left to turn.
void CInstanceBase::__ProcessTurning()
{
    if (m_eRotDir == DEGREE_DIRECTION_SAME)
        return;

    CActorInstance& rkActor = m_GraphicThingInstance;
    const float fRot = rkActor.GetRotation();
    const float fAdvRot = rkActor.GetAdvancingRotation();
    // Elapsed time times turning speed, in degrees. From 350 a step of 20 to the left gives 370,
    // wrapped to 10; from 10 to the right it gives 350.
    const float fStep = rkActor.GetElapsedTime() * m_fRotSpd;

    float fNewRot = fRot;
    if (::GetRotatingDirection(fRot, fAdvRot) == DEGREE_DIRECTION_LEFT)
        fNewRot = std::fmod(fRot + fStep, 360.0f);
    else
        fNewRot = std::fmod(fRot - fStep + 360.0f, 360.0f);
    // A step longer than a full turn (a long frame) stays within 0 to 360 as well.
    if (fNewRot < 0.0f)
        fNewRot += 360.0f;

    // If the direction to the goal is no longer the one the turn began with, this step reached or
    // passed it. The rotation is then set exactly, which keeps the character from swinging back
    // and forth.
    if (UINT(::GetRotatingDirection(fNewRot, fAdvRot)) != m_eRotDir)
    {
        m_eRotDir = DEGREE_DIRECTION_SAME;
        SetRotation(fAdvRot);
    }
    else
    {
        SetRotation(fNewRot);
    }
}

void CInstanceBase::__ProcessDust()
{
    if (!IsNearMainInstance())
        return;
    const TPixelPosition& c_rkCur = GetPixelPositionRef();
    // Measured from where the last dust appeared. That point moves only when new dust is attached,
    // so the spacing depends on the way covered and not on the frame rate.
    const float fDistance = Distance2D(c_rkCur, m_kPPosDust);
    if (IsMountingHorse())
    {
        if (fDistance > ms_fHorseDustGap)
        {
            m_kPPosDust = c_rkCur;
            AttachEffect(EFFECT_HORSE_DUST);
        }
    }
    else if (fDistance > ms_fDustGap)
    {
        m_kPPosDust = c_rkCur;
        AttachEffect(EFFECT_DUST);
    }
}

// Refuses the main instance with a logged error. The emotion walk in __ApplyState therefore
// switches the actor directly.
void CInstanceBase::__EnableSkipCollision()
{
    if (IsMainInstance())
    {
        TraceError(
            "CInstanceBase::__EnableSkipCollision - \xC0\xDA\xBD\xC5\xC0\xBA "
            "\xC3\xE6\xB5\xB9\xB0\xCB\xBB\xE7\xBD\xBA\xC5\xB5\xC0\xCC \xB5\xC7\xB8\xE9 \xBE\xC8\xB5\xC8\xB4\xD9!!");
        return;
    }
    m_GraphicThingInstance.EnableSkipCollision();
}

void CInstanceBase::__DisableSkipCollision()
{
    m_GraphicThingInstance.DisableSkipCollision();
}
