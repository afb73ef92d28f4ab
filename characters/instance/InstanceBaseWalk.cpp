// Walking (to a point, in a direction), run and walk modes, the two-person emotion, fishing and skill motions.
#include "characters/AbstractCharacterManager.h"
#include "characters/AbstractPlayer.h"
#include "characters/instance/InstanceBase.h"
#include "foundation/timer/Timer.h"
#include "world/background/PythonBackground.h"

#include <cmath>

namespace
{
// Affects that leave a trail while walking: the state effect each attaches.
struct SWalkAffectEffect
{
    // Compared with the character's affects through IsAffect in StartWalking.
    UINT uAffect;
    // Attached by StartWalking and detached by __DetachWalkEffects, so an entry added here is
    // handled by both.
    UINT eEffect;
};
// The order is a priority: StartWalking stops at the first affect that is set, so a character with
// both 17 and 24 gets effect 44 alone.
constexpr SWalkAffectEffect c_akWalkAffectEffect[] = {{17, 44}, {24, 51}};

// MoveInDirection puts its destination this far ahead of the current position and computes it anew
// on each call.
constexpr float c_fDirectionWalkDistance = 300.0f;
constexpr float c_fEmotionMeetingDistance = 100.0f;
// The emotion state is applied this long after it is made (plus the local state's own 100 ms).
constexpr DWORD c_dwEmotionDelay = 500;
// Shared by StartFishing and FindWaterDirection. The two must use one distance, or a direction
// found over water could be thrown onto land.
constexpr float c_fFishingDistance = 600.0f;
constexpr int c_iWaterSearchStep = 10;
// Degrees to either side. With a step of 10 the offsets run 0, 10, 20 up to 180, which covers the
// whole circle.
constexpr int c_iWaterSearchMax = 180;

// Ignores null and characters other than the local one, so PlayDualEmotion can call it for both
// partners without asking which of them is the player.
void NotifyEmotionEnd(CInstanceBase* pkInst)
{
    if (pkInst && pkInst->IsMainInstance())
        if (IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr())
            pkPlayer->EndEmotionProcess();
}
} // namespace

// Returns true when the order is taken, even if it leads to no walk, and false when the
// character's state refuses it. A refused order leaves source, destination and m_isGoing as they
// were.
bool CInstanceBase::MoveToDestPixelPosition(const TPixelPosition& c_rkPPosDst)
{
    // A copy, so the whole method works from one starting point whatever the setters below change.
    const TPixelPosition kPPosCur = GetPixelPositionRef();
    const float fDstRot = GetDegreeFromPosition(kPPosCur, c_rkPPosDst);

    if (IsDeadOrPushing())
        return false;
    // Stands before the IsActing test, which could otherwise refuse the order. During this skill
    // only the heading changes; no destination is stored.
    if (m_GraphicThingInstance.IsUsingSkill137())
    {
        SetAdvancingRotation(fDstRot);
        return true;
    }
    if (IsActing())
        return false;

    // An exact comparison of x and y; a difference in z alone does not count as a way to go.
    if (kPPosCur.x == c_rkPPosDst.x && kPPosCur.y == c_rkPPosDst.y)
    {
        EndWalkingIfNotWaiting();
        return true;
    }

    SetSourcePixelPosition(kPPosCur);
    SetDestinationPixelPosition(c_rkPPosDst);
    // The height starts from where the character stands, not from the z of the requested point.
    SetDestinationHeight(kPPosCur.z);
    m_fDstRot = fDstRot;
    // Marks a walk towards a chosen point; MoveInDirection clears it for a walk that only has a
    // heading.
    m_isGoing = true;
    // A new order during a walk changes the destination but does not set the loop motion again.
    if (!IsWalking())
        StartWalking();
    SetAdvancingRotationFromPosition(kPPosCur, c_rkPPosDst);
    return true;
}

// Reads the target's position once, so a target that moves on is not followed. A refused move is
// not reported to the caller.
void CInstanceBase::MoveToInstance(CInstanceBase* pkInstance)
{
    if (pkInstance)
        MoveToDestPixelPosition(pkInstance->GetPixelPositionRef());
}

// Refuses and turns under the same conditions, in the same order, as MoveToDestPixelPosition, but
// takes a heading and makes up its own destination.
bool CInstanceBase::MoveInDirection(float fRotation)
{
    if (IsDeadOrPushing())
        return false;
    if (m_GraphicThingInstance.IsUsingSkill137())
    {
        SetAdvancingRotation(fRotation);
        return true;
    }
    if (IsActing())
        return false;

    m_isGoing = false;
    SetAdvancingRotation(fRotation);
    if (!IsWalking())
        StartWalking();

    const TPixelPosition kPPosCur = GetPixelPositionRef();
    TPixelPosition kPPosDst = GetPointInDirection(kPPosCur.x, kPPosCur.y, c_fDirectionWalkDistance, fRotation);
    // GetPointInDirection is given only x and y, so the height is carried over from the current
    // position.
    kPPosDst.z = kPPosCur.z;
    SetSourcePixelPosition(kPPosCur);
    SetDestinationPixelPosition(kPPosDst);
    return true;
}

void CInstanceBase::StartWalking()
{
    CActorInstance& rkActor = m_GraphicThingInstance;
    // Callers test the instance's own IsWalking first; the actor's IsWalking asked here only
    // decides between the walk and the run motion.
    rkActor.SetLoopMotion(rkActor.IsWalking() ? MOTION_WALK : MOTION_RUN, 0.15f, rkActor.GetMoveSpeed());
    for (const SWalkAffectEffect& c_rkEntry : c_akWalkAffectEffect)
    {
        if (IsAffect(c_rkEntry.uAffect))
        {
            AttachStateEffect(c_rkEntry.eEffect);
            break;
        }
    }
}

void CInstanceBase::__DetachWalkEffects()
{
    // Both, whatever the affects are now: one may have ended while walking.
    for (const SWalkAffectEffect& c_rkEntry : c_akWalkAffectEffect)
        DetachStateEffect(c_rkEntry.eEffect);
}

void CInstanceBase::SetRunMode()
{
    m_GraphicThingInstance.SetRunMode();
}

void CInstanceBase::SetWalkMode()
{
    m_GraphicThingInstance.SetWalkMode();
}

bool CInstanceBase::PushOnceMotion(DWORD dwMotion, float fBlendTime, float fSpeed)
{
    return m_GraphicThingInstance.PushOnceMotion(dwMotion, fBlendTime, fSpeed);
}

bool CInstanceBase::PushLoopMotion(DWORD dwMotion, float fBlendTime, float fSpeed)
{
    return m_GraphicThingInstance.PushLoopMotion(dwMotion, fBlendTime, fSpeed);
}

void CInstanceBase::SetLoopMotion(DWORD dwMotion, float fBlendTime, float fSpeed)
{
    m_GraphicThingInstance.SetLoopMotion(dwMotion, fBlendTime, fSpeed);
}

void CInstanceBase::SetMotionMode(WORD wMotionMode)
{
    m_GraphicThingInstance.SetMotionMode(wMotionMode);
}

void CInstanceBase::ActEmotion(DWORD dwMotion)
{
    PushOnceMotion(dwMotion, 0.1f, 1.0f);
}

// Prepares the emotion: both partners stand waiting, and a local state is queued that carries the
// meeting point, both motions and the partner's id, the same values PlayDualEmotion takes.
void CInstanceBase::ActDualEmotion(CInstanceBase& rkDstInst, WORD wDstMotion, WORD wMotion)
{
    if (!IsWaiting())
        SetLoopMotion(MOTION_WAIT, 0.05f, 1.0f);
    if (!rkDstInst.IsWaiting())
        rkDstInst.SetLoopMotion(MOTION_WAIT, 0.05f, 1.0f);

    // The meeting point lies on the partner's line towards this character; standing on the partner, it is there.
    const TPixelPosition& c_rkDst = rkDstInst.GetPixelPositionRef();
    const TPixelPosition& c_rkCur = GetPixelPositionRef();
    TPixelPosition kMeeting = c_rkDst;
    const float fdx = c_rkCur.x - c_rkDst.x;
    const float fdy = c_rkCur.y - c_rkDst.y;
    const float fLength = std::sqrt(fdx * fdx + fdy * fdy);
    // Zero length would divide by zero, and squares that overflow give an infinite length. In both
    // cases the meeting point stays on the partner.
    if (fLength > 0.0f && std::isfinite(fLength))
    {
        // With the partner at (0, 0) and this character at (300, 400) the length is 500, so the
        // meeting point is (60, 80), 100 units from the partner.
        kMeeting.x += fdx / fLength * c_fEmotionMeetingDistance;
        kMeeting.y += fdy / fLength * c_fEmotionMeetingDistance;
    }

    // This character's motion goes in the high 16 bits and the partner's in the low ones: motions
    // 2 and 3 give 0x00020003. PlayDualEmotion unpacks the same layout.
    const UINT uArg = (UINT(wMotion) << 16) | UINT(wDstMotion);
    PushLocalState(GetServerTime() + c_dwEmotionDelay, kMeeting, 0.0f, uArg, rkDstInst.GetVirtualID());

    // Switched off for both partners here and on again in PlayDualEmotion, so the two methods must
    // stay paired.
    m_bEnableTCPState = false;
    rkDstInst.m_bEnableTCPState = false;

    if (IsMainInstance() || rkDstInst.IsMainInstance())
        if (IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr())
            pkPlayer->StartEmotionProcess();
}

void CInstanceBase::PlayDualEmotion(UINT uArg, UINT uTargetVID, const TPixelPosition& c_rkPPos)
{
    if (IsWalking())
        EndWalkingWithoutBlend();
    // Restored before the partner is looked up, so this character gets the flag back even when the
    // partner no longer exists.
    m_bEnableTCPState = true;
    SetPixelPositionOnGround(c_rkPPos.x, c_rkPPos.y);

    IAbstractCharacterManager* pkManager = IAbstractCharacterManager::InstancePtr();
    // Found by id instead of a kept pointer, because the partner may have been deleted since the
    // emotion was queued.
    CInstanceBase* pkDstInst = pkManager ? pkManager->GetInstancePtr(uTargetVID) : nullptr;
    // A character that targets itself is treated as having no partner; otherwise the second motion
    // would be started over the first.
    if (pkDstInst == this)
        pkDstInst = nullptr;
    if (pkDstInst)
    {
        pkDstInst->m_bEnableTCPState = true;
        if (pkDstInst->IsWalking())
            pkDstInst->EndWalkingWithoutBlend();

        LookAt(pkDstInst);
        // The partner's race picks one of four consecutive motions: with race 5 the remainder is
        // 1, so the motion after the base one is played.
        m_GraphicThingInstance.InterceptOnceMotion((uArg >> 16) + pkDstInst->GetRace() % 4, 0.1f, 0, 1.0f);
        // LookAt has set the target rotation; writing it to the rotation and the advancing
        // rotation makes all three agree.
        const float fRot = m_GraphicThingInstance.GetTargetRotation();
        SetRotation(fRot);
        SetAdvancingRotation(fRot);

        pkDstInst->LookAt(this);
        // Mirrors the step above: the low 16 bits hold the partner's base motion, and this
        // character's race picks the variant.
        pkDstInst->m_GraphicThingInstance.InterceptOnceMotion((uArg & 0xFFFF) + GetRace() % 4, 0.1f, 0, 1.0f);
        const float fDstRot = pkDstInst->m_GraphicThingInstance.GetTargetRotation();
        pkDstInst->SetRotation(fDstRot);
        pkDstInst->SetAdvancingRotation(fDstRot);
        NotifyEmotionEnd(pkDstInst);
    }
    // The local player leaves its emotion mode even when the partner is gone.
    NotifyEmotionEnd(this);
}

// Turns the character, works out where the throw lands, hands that point to the actor and then
// queues the motions.
void CInstanceBase::StartFishing(float frot)
{
    BlendRotation(frot, 0.1f);

    const TPixelPosition& c_rkCur = GetPixelPositionRef();
    // Uses the target rotation set by the blend above, since the current rotation is still on its
    // way there for 0.1 seconds.
    TPixelPosition kPPosFishing =
        GetPointInDirection(c_rkCur.x, c_rkCur.y, c_fFishingDistance, m_GraphicThingInstance.GetTargetRotation());
    long lWaterHeight = 0;
    CPythonBackground* pkBG = CPythonBackground::InstancePtr();
    // Without a background, or where it reports no water height, the point takes the character's
    // own height.
    if (pkBG && pkBG->GetWaterHeight(long(kPPosFishing.x), long(kPPosFishing.y), &lWaterHeight))
        kPPosFishing.z = float(lWaterHeight);
    else
        kPPosFishing.z = c_rkCur.z;

    CActorInstance::IEventHandler::SEventState kState;
    // The event position has y negated against pixel coordinates.
    kState.v3Position = TPixelPosition(kPPosFishing.x, -kPPosFishing.y, kPPosFishing.z);
    m_GraphicThingInstance.SetSyncState(kState);

    PushOnceMotion(MOTION_FISHING_THROW, 0.1f, 1.0f);
    PushLoopMotion(MOTION_FISHING_WAIT, 0.1f, 1.0f);
}

// The waiting loop is pushed second so that it follows the stop motion. CatchFishSuccess and
// CatchFishFail end fishing in the same way.
void CInstanceBase::StopFishing()
{
    m_GraphicThingInstance.InterceptOnceMotion(MOTION_FISHING_STOP, 0.1f, 0, 1.0f);
    PushLoopMotion(MOTION_WAIT, 0.1f, 1.0f);
}

// Goes back to the fishing loop, not to MOTION_WAIT, because fishing continues after the reaction.
void CInstanceBase::ReactFishing()
{
    PushOnceMotion(MOTION_FISHING_REACT, 0.1f, 1.0f);
    PushLoopMotion(MOTION_FISHING_WAIT, 0.1f, 1.0f);
}

void CInstanceBase::CatchFishSuccess()
{
    m_GraphicThingInstance.InterceptOnceMotion(MOTION_FISHING_CATCH, 0.1f, 0, 1.0f);
    PushLoopMotion(MOTION_WAIT, 0.1f, 1.0f);
}

void CInstanceBase::CatchFishFail()
{
    m_GraphicThingInstance.InterceptOnceMotion(MOTION_FISHING_FAIL, 0.1f, 0, 1.0f);
    PushLoopMotion(MOTION_WAIT, 0.1f, 1.0f);
}

// Finds the water direction nearest to the current facing. On false *pfRotation is left untouched;
// on true it may lie outside 0 to 360, as nothing wraps it.
bool CInstanceBase::FindWaterDirection(float* pfRotation)
{
    const TPixelPosition& c_rkCur = GetPixelPositionRef();
    const float fRot = GetRotation();
    for (int iAngle = 0; iAngle <= c_iWaterSearchMax; iAngle += c_iWaterSearchStep)
    {
        // Tries the positive side first, so it wins a tie. Facing 45.5 with water only from 65.5
        // on, the tests go 45.5 (twice), 55.5, 35.5, 65.5, and the result is 65.
        for (const float fSign : {1.0f, -1.0f})
        {
            const float fDirection = fRot + fSign * float(iAngle);
            if (IsWaterAtPosition(GetPointInDirection(c_rkCur.x, c_rkCur.y, c_fFishingDistance, fDirection)))
            {
                // Truncated as an integer would be, without the conversion's limits.
                *pfRotation = std::trunc(fDirection);
                return true;
            }
        }
    }
    return false;
}

// Unlike the move methods it does not test IsActing, so a skill can start over another action.
bool CInstanceBase::NEW_UseSkill(UINT uSkill, UINT uMot, UINT uMotLoopCount, bool isMovingSkill)
{
    CActorInstance& rkActor = m_GraphicThingInstance;
    if (rkActor.IsDead() || rkActor.IsWillBeDead() || rkActor.IsKnockDown())
        return false;

    // A moving skill keeps or starts the walk; any other ends it first, so that the skill motion
    // does not play over a walk.
    if (isMovingSkill)
    {
        if (!IsWalking())
            StartWalking();
        m_isGoing = true;
    }
    else
    {
        EndWalking();
        m_isGoing = false;
    }

    // The character advances towards where it is turning, not where it faces at this moment.
    SetAdvancingRotation(rkActor.GetTargetRotation());
    rkActor.InterceptOnceMotion(MOTION_SKILL + uMot, 0.1f, uSkill, 1.0f);
    rkActor.__OnSkillStart(uMot, uMotLoopCount, isMovingSkill);
    // Zero means no count was given, and the call is skipped.
    if (uMotLoopCount)
        rkActor.SetMotionLoopCount(int(uMotLoopCount));
    return true;
}
