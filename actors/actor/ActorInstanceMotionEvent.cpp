// What a motion does at its frames: effects, screen waving, attack windows, sounds, projectiles, hiding, showing and
// warping the actor, effects at the target; then the motion's own sounds of the frame.
#include "actors/actor/ActorInstance.h"

#include "actors/background/Background.h"
#include "actors/events/GameEventManager.h"
#include "actors/flying/FlyingManager.h"
#include "actors/flytarget/FlyEventHandler.h"
#include "actors/motion/RaceMotionData.h"
#include "effects/manager/EffectManager.h"
#include "foundation/base/Saturate.h"
#include "foundation/log/Debug.h"
#include "graphics/collision/CollisionInstance.h"
#include "sound/manager/SoundManager.h"

#include <cmath>

namespace
{
// Distance kept between the landing place of a warp and its target.
constexpr float c_fWarpDistanceBeforeTarget = 270.0f;
const D3DXVECTOR3 c_v3NoRotation(0.0f, 0.0f, 0.0f);

// The record as its own kind, or null when its type names another kind.
template <typename T>
const T* AsEvent(const NMotionEvent::SMotionEventData& c_rData, int iType)
{
    // The type number and the real class must both agree. A record whose number does not fit its
    // class yields null, which the handlers treat as nothing to do.
    return c_rData.iType == iType ? dynamic_cast<const T*>(&c_rData) : nullptr;
}

// Direct3D matrices apply from left to right, so a translation written on the left is an offset in
// the space of the matrix that follows it.
D3DXMATRIX Translation(const D3DXVECTOR3& c_rv3Position)
{
    D3DXMATRIX mat;
    D3DXMatrixTranslation(&mat, c_rv3Position.x, c_rv3Position.y, c_rv3Position.z);
    return mat;
}
} // namespace

void CActorInstance::__ProcessMotionEvents(DWORD dwFrame)
{
    // Keeps the motion the loop began with, so a change of m_pkCurRaceMotionData by a handler can
    // be noticed.
    const CRaceMotionData* c_pMotionData = m_pkCurRaceMotionData;
    if (!c_pMotionData)
        return;
    for (const auto& c_rpData : c_pMotionData->m_MotionEventDataVector)
    {
        // A handler that starts another motion ends the events of this one.
        if (m_pkCurRaceMotionData != c_pMotionData)
            return;
        if (c_rpData)
            __ProcessMotionEvent(dwFrame, *c_rpData);
    }
}

void CActorInstance::__ProcessMotionEvent(DWORD dwFrame, const NMotionEvent::SMotionEventData& c_rData)
{
    // Events fire on the exact frame only. A caller that skips a frame number loses the events of
    // that frame, and one that passes a number twice plays them twice.
    if (c_rData.dwFrame != dwFrame)
        return;

    switch (c_rData.iType)
    {
    case NMotionEvent::MOTION_EVENT_TYPE_EFFECT:
        __ProcessEffectEvent(c_rData);
        break;
    case NMotionEvent::MOTION_EVENT_TYPE_SCREEN_WAVING:
        __ProcessScreenWavingEvent(c_rData);
        break;
    case NMotionEvent::MOTION_EVENT_TYPE_ATTACK:
        __ProcessAttackEvent(c_rData);
        break;
    case NMotionEvent::MOTION_EVENT_TYPE_SOUND:
        __ProcessSoundEvent(c_rData);
        break;
    case NMotionEvent::MOTION_EVENT_TYPE_FLY:
        __ProcessFlyEvent(c_rData);
        break;
    case NMotionEvent::MOTION_EVENT_TYPE_CHARACTER_SHOW:
        __ShowEvent();
        break;
    case NMotionEvent::MOTION_EVENT_TYPE_CHARACTER_HIDE:
        __HideEvent();
        break;
    case NMotionEvent::MOTION_EVENT_TYPE_WARP:
        __ProcessWarpEvent(c_rData);
        break;
    case NMotionEvent::MOTION_EVENT_TYPE_EFFECT_TO_TARGET:
        __ProcessEffectToTargetEvent(c_rData);
        break;
    // Other event types do nothing here and are no error.
    default:
        break;
    }
}

void CActorInstance::__PlayFrameSounds(int iSoundFlag)
{
    CSoundManager* pSoundManager = CSoundManager::InstancePtr();
    if (!pSoundManager || !m_pkCurRaceMotionData)
        return;
    // The frame is read from the current motion node and not handed in, so the node must already
    // stand at the frame whose sounds are due.
    pSoundManager->PlayFrameSounds(m_v3Pos.x, m_v3Pos.y, m_v3Pos.z, m_kCurMotNode.dwcurFrame,
                                   *m_pkCurRaceMotionData->GetSoundInstanceVectorPointer(), iSoundFlag == 0);
}

// Gives the bone relative to the actor; callers that need a place in the world multiply by
// GetTransform(). Null means that the body has no such bone or no matrix for it.
const D3DXMATRIX* CActorInstance::__GetBodyBoneMatrix(const std::string& c_rstrBoneName) const
{
    int iBone = 0;
    if (!FindBoneIndex(PART_BODY, c_rstrBoneName.c_str(), &iBone))
        return nullptr;
    const D3DXMATRIX* c_pmatBone = nullptr;
    if (!GetBoneMatrix(PART_BODY, iBone, &c_pmatBone))
        return nullptr;
    return c_pmatBone;
}

// Chooses among three ways to place the effect: left in the world, put once at a bone, or attached
// to the body so that it belongs to the actor. The independent flag wins over the attaching ones.
void CActorInstance::__ProcessEffectEvent(const NMotionEvent::SMotionEventData& c_rData)
{
    const auto* c_pEffect =
        AsEvent<NMotionEvent::SMotionEventDataEffect>(c_rData, NMotionEvent::MOTION_EVENT_TYPE_EFFECT);
    CEffectManager* pManager = CEffectManager::InstancePtr();
    if (!c_pEffect || !pManager)
        return;

    if (c_pEffect->isIndependent)
    {
        // Made once where the actor stands and left there.
        const DWORD dwIndex = pManager->CreateEffect(c_pEffect->dwEffectIndex, c_v3NoRotation, c_v3NoRotation);
        // The offset stands left of the actor's transform, so it is turned together with the
        // actor.
        const D3DXMATRIX matGlobal = Translation(c_pEffect->v3EffectPosition) * *GetTransform();
        // The matrix goes to the selected instance, so selecting has to come first, and a failed
        // selection must skip the matrix or it could reach another effect.
        if (pManager->SelectEffectInstance(dwIndex))
            pManager->SetEffectInstanceGlobalMatrix(matGlobal);
        return;
    }

    if (c_pEffect->isAttaching && !c_pEffect->isFollowing)
    {
        // Placed at the bone once; it does not follow.
        const D3DXMATRIX* c_pmatBone = __GetBodyBoneMatrix(c_pEffect->strAttachingBoneName);
        // Without the bone there is no place for the effect, so none is created.
        if (!c_pmatBone)
            return;
        // Read from left to right: the offset in the bone's space, the bone in the actor's space,
        // the actor in the world. Another order would swing the offset around the wrong origin.
        const D3DXMATRIX matGlobal = Translation(c_pEffect->v3EffectPosition) * *c_pmatBone * *GetTransform();
        const DWORD dwIndex =
            pManager->CreateEffect(c_pEffect->dwEffectIndex, c_pEffect->v3EffectPosition, c_v3NoRotation);
        if (pManager->SelectEffectInstance(dwIndex))
            pManager->SetEffectInstanceGlobalMatrix(matGlobal);
        return;
    }

    // A null name asks for attachment to the body part without naming a bone.
    const char* c_szBoneName = c_pEffect->isAttaching ? c_pEffect->strAttachingBoneName.c_str() : nullptr;
    AttachEffectByID(PART_BODY, c_szBoneName, c_pEffect->dwEffectIndex, &c_pEffect->v3EffectPosition);
}

void CActorInstance::__ProcessScreenWavingEvent(const NMotionEvent::SMotionEventData& c_rData)
{
    const auto* c_pWaving =
        AsEvent<NMotionEvent::SMotionEventDataScreenWaving>(c_rData, NMotionEvent::MOTION_EVENT_TYPE_SCREEN_WAVING);
    CGameEventManager* pManager = CGameEventManager::InstancePtr();
    if (c_pWaving && pManager)
        pManager->ProcessEventScreenWaving(this, c_pWaving);
}

// Opens the attack window that __ProcessAttackInstanceHit tests. There is one window per actor, so
// a new event replaces one that is still running, along with its victims and spheres.
void CActorInstance::__ProcessAttackEvent(const NMotionEvent::SMotionEventData& c_rData)
{
    const auto* c_pAttack =
        AsEvent<NMotionEvent::SMotionEventDataAttack>(c_rData, NMotionEvent::MOTION_EVENT_TYPE_ATTACK);
    if (!c_pAttack)
        return;

    m_kSplashArea.isEnableSendPacket = c_pAttack->isEnableHitProcess;
    // Copied now, because the motion node may have moved on to another motion by the time a victim
    // is hit.
    m_kSplashArea.uSkill = m_kCurMotNode.uSkill;
    m_kSplashArea.dwMotionKey = m_kCurMotNode.dwMotionKey;
    // On the GetLocalTime() clock, which the hit test compares with.
    m_kSplashArea.fEndTime = GetLocalTime() + c_pAttack->fDurationTime;
    // Points at the record inside the motion data and does not copy it, so that data must live at
    // least as long as the window.
    m_kSplashArea.pcAttackEvent = c_pAttack;
    // Forgets the victims of the window before; otherwise they could not be hit by this one and
    // would use up its hit limit.
    m_kSplashArea.VictimNextHitTime.clear();

    // The spheres are placed once in world space: the actor moving on during the window does not move them.
    const float fRadian = D3DXToRadian(630.0f - m_fcurRotation);
    const float fSin = std::sin(fRadian);
    const float fCos = std::cos(fRadian);
    m_kSplashArea.SphereVector.clear();
    for (const CSphereCollisionInstance& c_rSphere : c_pAttack->CollisionData.SphereDataVector)
    {
        const TSphereData& c_rSphereData = c_rSphere.GetAttribute();
        SDynamicSphere kSphere;
        kSphere.v3Position.x = m_v3Pos.x + c_rSphereData.v3Position.x * fSin + c_rSphereData.v3Position.y * fCos;
        kSphere.v3Position.y = m_v3Pos.y + c_rSphereData.v3Position.x * fCos - c_rSphereData.v3Position.y * fSin;
        kSphere.v3Position.z = m_v3Pos.z + c_rSphereData.v3Position.z;
        // Equal positions mean that the sphere sweeps no path of its own; in the swept test only
        // the victim's spheres can bring movement.
        kSphere.v3LastPosition = kSphere.v3Position;
        kSphere.fRadius = c_rSphereData.fRadius;
        m_kSplashArea.SphereVector.push_back(kSphere);
    }
}

void CActorInstance::__ProcessSoundEvent(const NMotionEvent::SMotionEventData& c_rData)
{
    const auto* c_pSound = AsEvent<NMotionEvent::SMotionEventDataSound>(c_rData, NMotionEvent::MOTION_EVENT_TYPE_SOUND);
    if (!c_pSound)
        return;
    // Written before the manager is looked up, so the trace appears even when no sound can play.
    Tracenf("PLAY SOUND: %s", c_pSound->strSoundFileName.c_str());
    if (CSoundManager* pSoundManager = CSoundManager::InstancePtr())
        pSoundManager->PlaySound3D(m_v3Pos.x, m_v3Pos.y, m_v3Pos.z, c_pSound->strSoundFileName.c_str(), 1);
}

void CActorInstance::__ProcessFlyEvent(const NMotionEvent::SMotionEventData& c_rData)
{
    const auto* c_pFly = AsEvent<NMotionEvent::SMotionEventDataFly>(c_rData, NMotionEvent::MOTION_EVENT_TYPE_FLY);
    // Without a valid target nothing is shot, and the handler is not told of a shot either.
    if (!c_pFly || !m_kFlyTarget.IsValidTarget())
        return;

    D3DXVECTOR3 v3Start = m_v3Pos + c_pFly->v3FlyPosition;
    if (c_pFly->isAttaching)
    {
        // The fourth row of the matrix holds the bone's position, and only that is added, without
        // any turn. If the bone is not found, the projectile still starts from the plain offset.
        if (const D3DXMATRIX* c_pmatBone = __GetBodyBoneMatrix(c_pFly->strAttachingBoneName))
            v3Start += D3DXVECTOR3(c_pmatBone->_41, c_pmatBone->_42, c_pmatBone->_43);
    }

    // Read once before the projectile is made, so the projectile and OnShoot carry the same skill.
    const UINT uSkill = m_kCurMotNode.uSkill;
    if (CFlyingManager* pFlyingManager = CFlyingManager::InstancePtr())
    {
        if (CFlyingInstance* pInstance = pFlyingManager->CreateFly(c_pFly->dwFlyIndex, v3Start, m_kFlyTarget, true))
        {
            pInstance->SetEventHandler(m_pFlyEventHandler);
            pInstance->SetOwner(this);
            pInstance->SetSkillIndex(uSkill);
        }
    }
    // Reported even when no projectile was created: the report depends on the valid target and the
    // handler alone.
    if (m_pFlyEventHandler)
        m_pFlyEventHandler->OnShoot(uSkill);
}

// Undoes __HideEvent step by step: flag, render mode and alpha. A change to one of the two needs
// its counterpart in the other.
void CActorInstance::__ShowEvent()
{
    m_isHiding = FALSE;
    RestoreRenderMode();
    SetAlphaValue(1.0f);
}

void CActorInstance::__HideEvent()
{
    m_isHiding = TRUE;
    // The alpha of 0 set next takes effect through blending, so the render mode is switched along
    // with it.
    SetBlendRenderMode();
    SetAlphaValue(0.0f);
}

void CActorInstance::__ProcessWarpEvent(const NMotionEvent::SMotionEventData& c_rData)
{
    if (!AsEvent<NMotionEvent::SMotionEventDataWarp>(c_rData, NMotionEvent::MOTION_EVENT_TYPE_WARP) ||
        !m_kFlyTarget.IsValidTarget())
        return;

    // Land a little short of the target, on the line from the actor to it.
    const D3DXVECTOR3 v3Target = m_kFlyTarget.GetFlyTargetPosition();
    D3DXVECTOR3 v3Direction = v3Target - m_v3Pos;
    // Taken once and tested before the division: a zero or non-finite length would otherwise
    // spread invalid numbers into the actor's position.
    const float fLength = D3DXVec3Length(&v3Direction);
    // A target on the actor's own place gives no direction: the destination is that place.
    v3Direction = fLength > 0.0f && std::isfinite(fLength) ? v3Direction / fLength : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // The distance is measured back from the target. With the actor at 0 and the target at 1000
    // the place is 730; with the target at 100 it is -170, behind the actor.
    const D3DXVECTOR3 v3Destination = v3Target - v3Direction * c_fWarpDistanceBeforeTarget;

    IBackground* pBackground = IBackground::InstancePtr();
    // The map is asked with y negated, the same flip that SetPixelPosition gets below. Converting
    // a float outside the range of int with a plain cast would be undefined.
    const bool isBlocked = pBackground && pBackground->IsAttributeBlock(SaturateCast<int>(double(v3Destination.x)),
                                                                        SaturateCast<int>(-double(v3Destination.y)));
    // A blocked place cancels only the move; the actor still turns to the target and the warp is
    // still reported.
    if (!isBlocked)
        SetPixelPosition(D3DXVECTOR3(v3Destination.x, -v3Destination.y, v3Destination.z));

    // Turned after the move, so that the heading is reckoned from the place where the actor now
    // stands.
    LookAtPosition(v3Target.x, v3Target.y);
    IEventHandler::SEventState kState;
    // Filled after the move and the turn, so that the handler is told of the state they left
    // behind.
    __FillEventState(&kState);
    __GetEventHandler()->OnWarp(kState);
}

void CActorInstance::__ProcessEffectToTargetEvent(const NMotionEvent::SMotionEventData& c_rData)
{
    const auto* c_pEffect = AsEvent<NMotionEvent::SMotionEventDataEffectToTarget>(
        c_rData, NMotionEvent::MOTION_EVENT_TYPE_EFFECT_TO_TARGET);
    CEffectManager* pManager = CEffectManager::InstancePtr();
    if (!c_pEffect || !pManager)
        return;

    // Handled before the target test, because the fishing effect uses m_v3FishingPosition and
    // needs no fly target.
    if (c_pEffect->isFishingEffect)
    {
        // One line in the water at a time; the next motion takes it away.
        if (m_dwTargetEffectInstance != c_dwNoTargetEffect)
            pManager->DeactivateEffectInstance(m_dwTargetEffectInstance);
        // The index is kept so that this instance can be taken away later; overwriting it without
        // the deactivation above would leave the old effect without an owner.
        m_dwTargetEffectInstance =
            pManager->CreateEffect(c_pEffect->dwEffectIndex, m_v3FishingPosition, c_v3NoRotation);
        return;
    }

    if (!m_kFlyTarget.IsValidTarget())
        return;

    if (c_pEffect->isFollowing && m_kFlyTarget.IsObject())
    {
        // A target object that is no actor cannot carry the effect, so the code goes on and places
        // it once at the target's position.
        if (auto* pTargetActor = dynamic_cast<CActorInstance*>(m_kFlyTarget.GetFlyTarget()))
        {
            pTargetActor->AttachEffectByID(PART_BODY, nullptr, c_pEffect->dwEffectIndex, &c_pEffect->v3EffectPosition);
            return;
        }
    }

    // The offset is added along the world's axes; the way the target faces plays no part.
    const D3DXVECTOR3 v3Position = m_kFlyTarget.GetFlyTargetPosition() + c_pEffect->v3EffectPosition;
    pManager->CreateEffect(c_pEffect->dwEffectIndex, v3Position, c_v3NoRotation);
}
