// Queries, small setters, life and death, movement, pixel positions, the linked instance and the notifications the
// layer above triggers.
#include "actors/actor/ActorInstance.h"

#include "actors/motion/RaceMotionData.h"
#include "foundation/log/Debug.h"

#include <cmath>

namespace
{
// Decides what an actor may do from its motion number, motion type and life flags, and applies the
// changes of state that follow. The Can queries build on the Is queries, which test the motion
// number against ranges with both ends included, so the order of the motion enumeration matters.
// Position and rotation setters serve the linked actor first, and pixel positions differ from the
// stored position by the sign of y. Pushes add to the movement vector that root motion also feeds,
// and notifications reach the event handler with position and advancing rotation where needed.
bool InRange(DWORD dwValue, DWORD dwMin, DWORD dwMax)
{
    return dwValue >= dwMin && dwValue <= dwMax;
}

// Compares exactly, so even a tiny leftover movement counts as moving.
bool IsZero(const D3DXVECTOR3& c_rv3)
{
    return c_rv3.x == 0.0f && c_rv3.y == 0.0f && c_rv3.z == 0.0f;
}

constexpr float c_fMaxMovingUpdateDistance = 1000.0f;
} // namespace

bool CActorInstance::IsPoly() const
{
    // For a player type the race number decides: 7 is not poly, 8 is.
    return m_eActorType == TYPE_POLY || (m_eActorType == TYPE_PC && m_eRace > 7);
}

bool CActorInstance::IsBowMode() const
{
    return m_wcurMotionMode == MOTION_MODE_BOW || m_wcurMotionMode == MOTION_MODE_HORSE_BOW;
}

bool CActorInstance::IsHandMode() const
{
    return m_wcurMotionMode == MOTION_MODE_GENERAL || m_wcurMotionMode == MOTION_MODE_HORSE;
}

DWORD CActorInstance::__GetMotionType() const
{
    // Without motion data the answer is MOTION_TYPE_NONE, so callers can compare types with no
    // null check.
    return m_pkCurRaceMotionData ? DWORD(m_pkCurRaceMotionData->m_eType) : DWORD(MOTION_TYPE_NONE);
}

bool CActorInstance::IsInHitReaction() const
{
    // A push still in progress counts as a reaction even when the motion itself has already
    // changed.
    if (m_PhysicsObject.IsMoving())
        return true;
    const DWORD dwType = __GetMotionType();
    return dwType == MOTION_TYPE_DAMAGE || dwType == MOTION_TYPE_DAMAGE_FLYING || dwType == MOTION_TYPE_DEAD;
}

bool CActorInstance::IsUsingSkill() const
{
    const DWORD dwMotion = GetCurrentMotionNumber();
    // MOTION_SKILL_LAST lies outside its range, while MOTION_SPECIAL_LAST belongs to its own.
    return InRange(dwMotion, MOTION_SKILL, MOTION_SKILL_LAST - 1) ||
           InRange(dwMotion, MOTION_SPECIAL_1, MOTION_SPECIAL_LAST);
}

bool CActorInstance::IsActing() const
{
    const DWORD dwMotion = GetCurrentMotionNumber();
    if (InRange(dwMotion, MOTION_NORMAL_ATTACK, MOTION_COMBO_ATTACK_8) ||
        InRange(dwMotion, MOTION_FISHING_THROW, MOTION_FISHING_FAIL) ||
        InRange(dwMotion, MOTION_SPECIAL_1, MOTION_SPECIAL_LAST) ||
        InRange(dwMotion, MOTION_CLAP, MOTION_SLAP_HURT_WITH_SHAMAN) ||
        InRange(dwMotion, MOTION_DANCE_1, MOTION_DANCE_6) || InRange(dwMotion, MOTION_CONGRATULATION, MOTION_JOY))
        return true;
    // Special motions have already answered true above, so being cancellable frees only the
    // ordinary skill motions here.
    return IsUsingSkill() && !CanCancelSkill();
}

bool CActorInstance::IsFishing() const
{
    const DWORD dwMotion = GetCurrentMotionNumber();
    return m_pkCurRaceMotionData && (dwMotion == MOTION_FISHING_WAIT || dwMotion == MOTION_FISHING_REACT);
}

bool CActorInstance::IsKissEmotion() const
{
    return InRange(GetCurrentMotionNumber(), MOTION_KISS_WITH_WARRIOR, MOTION_FRENCH_KISS_WITH_SHAMAN);
}

bool CActorInstance::IsMovingByVector() const
{
    // Movement of the directly linked actor counts too, since a rider's own vector can be zero
    // while the mount carries it.
    return !IsZero(m_v3Movement) || (m_pkHorse && !IsZero(m_pkHorse->m_v3Movement));
}

bool CActorInstance::CanCancelSkill() const
{
    return m_pkCurRaceMotionData && m_pkCurRaceMotionData->m_bCancelEnableSkill;
}

bool CActorInstance::CanAct() const
{
    return !IsDead() && !IsWillBeDead() && !IsFaint() && !IsStun();
}

bool CActorInstance::CanAttack() const
{
    // Unlike CanMove, this does not ask IsActing, so a normal attack in progress does not forbid
    // the next one.
    return CanAct() && !(IsUsingSkill() && !CanCancelSkill());
}

bool CActorInstance::CanMove() const
{
    return CanAct() && !IsActing();
}

bool CActorInstance::CanFish() const
{
    // Relies on the enumeration keeping the idle and moving motions together from MOTION_WAIT to
    // MOTION_RUN.
    return CanAct() && !IsUsingSkill() && InRange(GetCurrentMotionNumber(), MOTION_WAIT, MOTION_RUN);
}

bool CActorInstance::CanUseSkill() const
{
    return CanAct() && (!IsUsingSkill() || CanCancelSkill());
}

void CActorInstance::SetXYRotation(float fx, float fy)
{
    m_fXRotation = fx;
    m_fYRotation = fy;
}

void CActorInstance::SetOwner(DWORD dwOwnerVID)
{
    m_dwOwnerVID = dwOwnerVID;
    // Taken from the actor's local clock, so it may only be compared with times from that same
    // clock.
    m_fOwnerBaseTime = GetLocalTime();
}

void CActorInstance::SetMotionMode(WORD wMotionMode)
{
    // Poly is tested at the time of the call; a later change of type or race leaves the stored
    // mode as it is.
    m_wcurMotionMode = IsPoly() ? WORD(MOTION_MODE_GENERAL) : wMotionMode;
}

void CActorInstance::Die()
{
    if (m_isDead)
        return;
    if (__GetMotionType() == MOTION_TYPE_MOVE)
        Stop(0.15f);
    m_fAdvancingRotation = m_fcurRotation;

    // Read again because Stop may have replaced the motion. A flying or dead motion already shows
    // the fall and is left to play, except for actors of type 2, which take MOTION_DEAD
    // regardless.
    const DWORD dwType = __GetMotionType();
    if (IsActorType2() || (dwType != MOTION_TYPE_DAMAGE_FLYING && dwType != MOTION_TYPE_DEAD))
        InterceptOnceMotion(MOTION_DEAD, 0.1f, 0, 1.0f);
    m_isDead = TRUE;
}

void CActorInstance::DieEnd()
{
    Die();
    // Runs even when Die returned early, so an actor already dying jumps to its final pose.
    SetAllMotionsAtEnd();
}

void CActorInstance::Revive()
{
    // The walking, main and push immunity flags are cleared along with the life flags, so a caller
    // that needs them must set them again afterwards.
    m_isStun = m_isFaint = m_isDead = m_isWillBeDead = m_isWalking = m_isMain = m_isPushImmune = FALSE;
    m_canSkipCollision = 0;
}

void CActorInstance::Stop(float fBlendingTime)
{
    // Queued motions go first, or they would follow the wait motion started below.
    m_MotionQueue.clear();
    m_kCurMotNode.dwcurFrame = 0;
    m_kCurMotNode.dwFrameCount = 0;
    m_kCurMotNode.iLoopCount = 0;
    SetLoopMotion(MOTION_WAIT, fBlendingTime, 1.0f);
}

void CActorInstance::__Move()
{
    SetLoopMotion(m_isWalking ? MOTION_WALK : MOTION_RUN, 0.15f, m_fMovSpd);
}

void CActorInstance::SetMoveSpeed(float fMovSpd)
{
    // An unchanged speed must not restart the motion, which would make the steps jump.
    if (m_fMovSpd == fMovSpd)
        return;
    m_fMovSpd = fMovSpd;
    if (__GetMotionType() == MOTION_TYPE_MOVE)
    {
        // The speed is handed over when a motion starts, so a moving actor is stopped and set
        // going again to pick up the new value.
        Stop(0.15f);
        __Move();
    }
}

void CActorInstance::SetRunMode()
{
    m_isWalking = FALSE;
    if (GetCurrentMotionNumber() == MOTION_WALK)
        SetLoopMotion(MOTION_RUN, 0.15f, m_fMovSpd);
}

void CActorInstance::SetWalkMode()
{
    m_isWalking = TRUE;
    if (GetCurrentMotionNumber() == MOTION_RUN)
        SetLoopMotion(MOTION_WALK, 0.15f, m_fMovSpd);
}

void CActorInstance::SetStun(bool isStun)
{
    m_isStun = isStun;
    // Also runs when the stun is lifted, so either way the actor ends up in the wait motion.
    Stop(0.15f);
}

void CActorInstance::AddMovement(float fx, float fy, float fz)
{
    m_v3Movement += D3DXVECTOR3(fx, fy, fz);
}

void CActorInstance::SetPixelPosition(const D3DXVECTOR3& c_rv3PixelPosition)
{
    if (m_pkHorse)
        m_pkHorse->SetPixelPosition(c_rv3PixelPosition);
    // Pixel positions have y the other way round: (100, 200, 5) is stored as (100, -200, 5).
    const D3DXVECTOR3 c_v3Position(c_rv3PixelPosition.x, -c_rv3PixelPosition.y, c_rv3PixelPosition.z);
    // Compared before m_v3Pos is overwritten, so the tree is moved only when the place really
    // changes.
    if (c_v3Position != m_v3Pos)
        __MoveTree(c_v3Position);
    m_v3Pos = c_v3Position;
    m_bNeedUpdateCollision = TRUE;
}

const D3DXVECTOR3& CActorInstance::GetPixelPosition()
{
    // The returned reference points at this member and is rewritten by the next call; copy it to
    // keep an older position.
    m_v3PixelPosition = D3DXVECTOR3(m_v3Pos.x, -m_v3Pos.y, m_v3Pos.z);
    return m_v3PixelPosition;
}

void CActorInstance::GetPixelPosition(D3DXVECTOR3* pv3PixelPosition)
{
    *pv3PixelPosition = GetPixelPosition();
}

const D3DXVECTOR3& CActorInstance::GetPushedPixelPositionRef()
{
    D3DXVECTOR3 v3Pushed = m_v3Pos;
    // The offset is added before y is negated because it is in the stored coordinates, not in
    // pixel ones.
    if (m_PhysicsObject.IsMoving())
        v3Pushed += m_PhysicsObject.GetPushOffset();
    m_v3PushedPixelPosition = D3DXVECTOR3(v3Pushed.x, -v3Pushed.y, v3Pushed.z);
    return m_v3PushedPixelPosition;
}

void CActorInstance::SetRotation(float fRotation)
{
    if (m_pkHorse)
        m_pkHorse->SetRotation(fRotation);
    // The blend's ends are set as well, since UpdateRotation falls back to m_rotEnd and would
    // otherwise undo the new angle. Zero times end a running blend.
    m_fcurRotation = m_rotBegin = m_rotEnd = fRotation;
    m_rotBlendTime = m_rotBeginTime = m_rotEndTime = 0.0f;
    m_bNeedUpdateCollision = TRUE;
}

void CActorInstance::SetAdvancingRotation(float fRotation)
{
    if (m_pkHorse)
        m_pkHorse->SetAdvancingRotation(fRotation);
    m_fAdvancingRotation = fRotation;
}

bool CActorInstance::__LeadsBackTo(const CActorInstance* pkInstance) const
{
    // Walking at most as many steps as there can be distinct actors would loop on a cycle that does not pass
    // through this actor, so remember where the walk has been.
    std::vector<const CActorInstance*> visited;
    // Starts at this actor itself, so an attempt to link an actor to itself is found as well.
    for (const CActorInstance* p = this; p; p = p->m_pkHorse)
    {
        if (p == pkInstance)
            return true;
        for (const CActorInstance* pVisited : visited)
            if (pVisited == p)
                return false;
        visited.push_back(p);
    }
    return false;
}

bool CActorInstance::SetLinkedInstance(CActorInstance* pkInstance)
{
    // With A linked to B, linking B to A walks A, then B, and is refused; the old link stays. A
    // cycle would make the setters that call down the chain recurse without end.
    if (pkInstance && pkInstance->__LeadsBackTo(this))
    {
        TraceError("CActorInstance::SetLinkedInstance - the linked chain leads back to this actor (vid=%u)",
                   m_dwVirtualID);
        return false;
    }
    m_pkHorse = pkInstance;
    if (!m_pkHorse)
        return true;
    // The new linked actor takes over this one's place and angles at once, and passes them on down
    // its own chain.
    m_pkHorse->SetPixelPosition(GetPixelPosition());
    m_pkHorse->SetRotation(m_fcurRotation);
    m_pkHorse->SetAdvancingRotation(m_fAdvancingRotation);
    return true;
}

CActorInstance::IEventHandler* CActorInstance::__GetEventHandler() const
{
    return m_pkEventHandler ? m_pkEventHandler : IEventHandler::GetEmptyPtr();
}

void CActorInstance::__FillEventState(IEventHandler::SEventState* pkState)
{
    pkState->v3Position = GetPixelPosition();
    pkState->fRot = m_fAdvancingRotation;
}

void CActorInstance::__OnWaitingUpdate()
{
    IEventHandler::SEventState kState;
    __FillEventState(&kState);
    __GetEventHandler()->OnWaitingUpdate(kState);
}

void CActorInstance::__OnMovingUpdate()
{
    IEventHandler::SEventState kState;
    __FillEventState(&kState);

    const D3DXVECTOR3 v3Current = kState.v3Position;
    D3DXVECTOR3 v3Delta = m_v3DestinationPixelPosition - v3Current;
    const float fDistance2D = std::sqrt(v3Delta.x * v3Delta.x + v3Delta.y * v3Delta.y);
    // Far destinations are reported as a point 1000 units along the way: from the origin, (3000,
    // 4000, 0) is 5000 away and becomes (600, 800, 0).
    if (fDistance2D > c_fMaxMovingUpdateDistance)
    {
        D3DXVec3Normalize(&v3Delta, &v3Delta);
        kState.v3Position = v3Current + v3Delta * c_fMaxMovingUpdateDistance;
    }
    else
        kState.v3Position = m_v3DestinationPixelPosition;
    __GetEventHandler()->OnMovingUpdate(kState);
}

void CActorInstance::__OnSetAffect(UINT uAffect)
{
    __GetEventHandler()->OnSetAffect(int(uAffect));
}

void CActorInstance::__OnResetAffect(UINT uAffect)
{
    __GetEventHandler()->OnResetAffect(int(uAffect));
}

void CActorInstance::__OnClearAffects()
{
    __GetEventHandler()->OnClearAffects();
}

void CActorInstance::__OnSkillStart(UINT uSkill, UINT uArg, bool isSendPacket)
{
    IEventHandler::SEventState kState;
    __FillEventState(&kState);
    // The packet flag travels inside the argument: 3 arrives as 19 when it is set. Only arguments
    // below 16 keep the two cases apart.
    __GetEventHandler()->OnSkillStart(kState, uSkill, isSendPacket ? uArg + 0x10 : uArg);
}

void CActorInstance::UpdatePhysics()
{
    m_PhysicsObject.Update(GetElapsedTime());
    // The step is read after the update has advanced the push. Height is left alone.
    AddMovement(m_PhysicsObject.GetStepX(), m_PhysicsObject.GetStepY(), 0.0f);
}

void CActorInstance::BlendPositionTo(const D3DXVECTOR3& c_rv3Target, float fBlendTime)
{
    // The target is in stored coordinates, not pixel ones, and is turned into an offset from the
    // present place.
    m_PhysicsObject.SetPushTarget(D3DXVECTOR3(c_rv3Target.x - m_v3Pos.x, c_rv3Target.y - m_v3Pos.y, 0.0f), fBlendTime);
}
