// Hits: whether an attacker's open attack event or its swinging weapon touches a victim, and what a hit does to
// both: hit stop, knock-back, a short time without hits, the hit effect and the victim's reaction.
#include "actors/actor/ActorInstance.h"
#include "actors/actor/ActorSphereAccess.h"

#include "actors/motion/MotionEventData.h"
#include "actors/motion/RaceMotionData.h"
#include "effects/manager/EffectManager.h"
#include "foundation/log/Debug.h"
#include "foundation/timer/Timer.h"
#include "world/math/GameUtil.h"

#include <cmath>
#include <cstdint>

namespace
{
// Radius of the sphere that sweeps along the weapon in __ProcessWeaponHit; a larger value makes
// every swing reach wider.
constexpr float c_fAttackSphereRadius = 20.0f;
// The ranges are distances between the two actors' positions. At or beyond them the hit tests
// return before any sphere is looked at, so a sphere that reaches farther than its range never
// hits.
constexpr float c_fWeaponRange = 300.0f;
constexpr float c_fHugeRaceWeaponRange = 500.0f;
constexpr float c_fAttackEventRange = 1000.0f;
// Stands in for the limit of an attack event whose own hit limit is 0.
constexpr int c_iDefaultHitLimitCount = 16;
// Distinct hit data of one swing that may hit one victim.
constexpr int c_iMaxSwingHitDataCount = 16;
constexpr DWORD c_dwHitShakeMilliseconds = 100;
constexpr float c_fBuildingHitEffectOffset = 30.0f;
// How long the owner's blows push a character after the server named the owner.
constexpr float c_fOwnerPushTime = 3.0f;
constexpr float c_fReactionBlendTime = 0.1f;

// Clock of m_fInvisibleTime. The attack windows and hit data times run on GetLocalTime() instead,
// so values of the two clocks must not be compared with each other.
float FrameSecond()
{
    const CTimer* pTimer = CTimer::InstancePtr();
    return pTimer ? pTimer->GetCurrentSecond() : 0.0f;
}

// Without a timer this gives 0, which shrinks the slice in __ProcessWeaponHit to the single
// instant of the current motion time.
float FrameElapsedSecond()
{
    const CTimer* pTimer = CTimer::InstancePtr();
    return pTimer ? pTimer->GetElapsedSecond() : 0.0f;
}

// A point of the weapon in the model, turned about z by the degrees and placed at the position.
D3DXVECTOR3 PlaceWeaponPoint(const D3DXVECTOR3& c_rv3Point, float fRotation, const D3DXVECTOR3& c_rv3Position)
{
    // At 90 degrees the cosine is 0 and the sine 1, so a weapon point (100, 0) lands at (0, 100)
    // from the position. The height is only shifted, not turned.
    const float fRadian = D3DXToRadian(fRotation);
    const float fCos = std::cos(fRadian);
    const float fSin = std::sin(fRadian);
    return D3DXVECTOR3(c_rv3Point.x * fCos - c_rv3Point.y * fSin + c_rv3Position.x,
                       c_rv3Point.x * fSin + c_rv3Point.y * fCos + c_rv3Position.y, c_rv3Point.z + c_rv3Position.z);
}

D3DXVECTOR3 Midpoint(const D3DXVECTOR3& c_rv3A, const D3DXVECTOR3& c_rv3B)
{
    return (c_rv3A + c_rv3B) * 0.5f;
}

// More entries than the limit; a negative limit admits none.
bool IsOverLimit(size_t uCount, int iLimit)
{
    // Both sides are widened to a signed type: compared directly, a limit of -1 would turn into a
    // huge unsigned number and admit everybody.
    return int64_t(uCount) > int64_t(iLimit);
}
} // namespace

// Tries the open attack event first and the weapon only when the event did not hit, so one call
// lands at most one blow on the victim. The result tells whether a blow landed.
bool CActorInstance::ProcessAttackOn(CActorInstance* pkVictim)
{
    if (!pkVictim || pkVictim == this)
        return false;
    // m_fInvisibleTime belongs to the victim, not to the pair: a hit that set it shields the
    // victim from other attackers too until that moment.
    if (pkVictim->IsDead() || FrameSecond() < pkVictim->m_fInvisibleTime)
        return false;
    if (__ProcessAttackInstanceHit(pkVictim))
        return true;
    return __ProcessWeaponHit(pkVictim);
}

// An attack event's spheres hit each victim once, up to its hit limit.
bool CActorInstance::__ProcessAttackInstanceHit(CActorInstance* pkVictim)
{
    // Squared distances are compared, which saves the square root; the limit is squared to match.
    if (GetSquaredDistance(m_v3Pos, pkVictim->m_v3Pos) >= c_fAttackEventRange * c_fAttackEventRange)
        return false;
    const float fNow = GetLocalTime();
    // Set by __ProcessAttackEvent and not cleared when the window runs out, so the end time has to
    // be tested along with the pointer.
    const NMotionEvent::SMotionEventDataAttack* c_pEvent = m_kSplashArea.pcAttackEvent;
    if (!c_pEvent || m_kSplashArea.fEndTime <= fNow)
        return false;
    // Only the presence of the entry counts, not the time stored in it. A victim becomes open to
    // these spheres again when the next attack event clears the map.
    if (m_kSplashArea.VictimNextHitTime.count(pkVictim))
        return false;

    // Filled only by the sphere pair that meets, so it may be read only after isMet was found
    // true.
    D3DXVECTOR3 v3HitPosition;
    const bool isMet =
        actorspheres::AnySphere(pkVictim->m_DefendingPointInstanceList,
                                [&](const SDynamicSphere& c_rVictimSphere)
                                {
                                    for (const SDynamicSphere& c_rAttackSphere : m_kSplashArea.SphereVector)
                                        if (CheckCollisionSweptSphere(c_rVictimSphere, c_rAttackSphere))
                                        {
                                            v3HitPosition =
                                                Midpoint(c_rVictimSphere.v3Position, c_rAttackSphere.v3Position);
                                            return true;
                                        }
                                    return false;
                                });
    if (!isMet)
        return false;

    const NRaceData::SAttackingData& c_rData = c_pEvent->AttackData;
    // The entry is made before the count, so the victim itself is included: with a limit of 16 the
    // 16th victim is hit and the 17th is refused.
    m_kSplashArea.VictimNextHitTime[pkVictim] = fNow + c_rData.fInvisibleTime;
    const int iLimit = c_rData.iHitLimitCount != 0 ? c_rData.iHitLimitCount : c_iDefaultHitLimitCount;
    // The victim beyond the limit is remembered, so the event never hits it.
    if (IsOverLimit(m_kSplashArea.VictimNextHitTime.size(), iLimit))
        return false;

    // ProcessSucceedingAttacking takes the push direction from this position, so it must be stored
    // before that call.
    m_v3AttackPixelPosition = GetPixelPosition();
    ProcessSucceedingAttacking(c_rData, pkVictim, v3HitPosition, m_kSplashArea.uSkill,
                               m_kSplashArea.isEnableSendPacket);
    return true;
}

// The weapon's path in this frame's slice of the swing against the victim's hit spheres, one hit data at a time.
bool CActorInstance::__ProcessWeaponHit(CActorInstance* pkVictim)
{
    // The range depends on the victim: a huge race may be struck from farther away, since its
    // position can be far from the sphere that is touched.
    const float fRange = pkVictim->IsHugeRace() ? c_fHugeRaceWeaponRange : c_fWeaponRange;
    if (GetSquaredDistance(m_v3Pos, pkVictim->m_v3Pos) >= fRange * fRange)
        return false;
    if (!m_pkCurRaceMotionData || !m_pkCurRaceMotionData->isAttackingMotion())
        return false;

    const NRaceData::SMotionAttackData& c_rData = *m_pkCurRaceMotionData->GetMotionAttackDataPointer();
    const bool isSwing = c_rData.iMotionType == 1 || c_rData.iMotionType == 2;
    const float fNow = GetLocalTime();
    const float fMotionTime = __GetMotionElapsedTime();
    // The slice covers the motion time that passed in this frame, both ends included. At motion
    // time 0.50 with 0.02 elapsed, weapon positions stored from 0.48 to 0.50 are tested.
    const float fSliceStart = fMotionTime - FrameElapsedSecond();

    for (DWORD dwHitData = 0; dwHitData < c_rData.HitDataContainer.size(); ++dwHitData)
    {
        if (const auto itVictim = m_HitDataMap.find(pkVictim); itVictim != m_HitDataMap.end())
        {
            const auto itTime = itVictim->second.NextHitTimes.find(dwHitData);
            // For motion type 2 a hit data that has struck this victim is spent for as long as its
            // entry stays in m_HitDataMap. For the other types it is skipped only until its stored
            // time has come.
            if (itTime != itVictim->second.NextHitTimes.end() && (c_rData.iMotionType == 2 || itTime->second > fNow))
                continue;
        }

        const NRaceData::THitTimePositionMap& c_rPositions = c_rData.HitDataContainer[dwHitData].mapHitPosition;
        for (auto it = c_rPositions.lower_bound(fSliceStart); it != c_rPositions.end() && it->first <= fMotionTime;
             ++it)
        {
            // Under each time the far point first, the near point second.
            D3DXVECTOR3 v3Far = it->second.first;
            const D3DXVECTOR3& c_rv3Near = it->second.second;
            // Lengthens the weapon from the near point outward, in the plane only. With the near
            // point at 20, the far point at 120 and a scale of 1.5, the far point moves to 170.
            v3Far.x = c_rv3Near.x + (v3Far.x - c_rv3Near.x) * m_fWeaponLengthScale;
            v3Far.y = c_rv3Near.y + (v3Far.y - c_rv3Near.y) * m_fWeaponLengthScale;

            SDynamicSphere kWeapon;
            // The sphere's current and last positions are the far and the near point of the same
            // moment, so the sweep runs along the weapon and not along its path between two
            // frames.
            kWeapon.v3Position = PlaceWeaponPoint(v3Far, m_fcurRotation, m_v3Pos);
            kWeapon.v3LastPosition = PlaceWeaponPoint(c_rv3Near, m_fcurRotation, m_v3Pos);
            kWeapon.fRadius = c_fAttackSphereRadius;

            const SDynamicSphere* c_pHitSphere = nullptr;
            actorspheres::AnySphere(pkVictim->m_DefendingPointInstanceList,
                                    [&](const SDynamicSphere& c_rSphere)
                                    {
                                        if (!CheckCollisionSweptSphere2D(kWeapon, c_rSphere))
                                            return false;
                                        // Points into the victim's own sphere list, so it is good
                                        // only while that list stays unchanged; it is used below,
                                        // before the victim reacts.
                                        c_pHitSphere = &c_rSphere;
                                        return true;
                                    });
            if (!c_pHitSphere)
                continue;

            // A hit data that hit before keeps the time it was first given.
            auto [itVictim, isNewVictim] = m_HitDataMap.try_emplace(pkVictim);
            std::map<DWORD, float>& rTimes = itVictim->second.NextHitTimes;
            rTimes.try_emplace(dwHitData, fNow + c_rData.fInvisibleTime);
            if (!isNewVictim && IsOverLimit(rTimes.size(), isSwing ? c_iMaxSwingHitDataCount : c_rData.iHitLimitCount))
                return false;

            // For a huge race the centre may lie far from the blow, so the touched sphere is used
            // in its place.
            const D3DXVECTOR3 v3HitPosition = pkVictim->IsHugeRace() ? Midpoint(m_v3Pos, c_pHitSphere->v3Position)
                                                                     : Midpoint(m_v3Pos, pkVictim->m_v3Pos);
            ProcessSucceedingAttacking(c_rData, pkVictim, v3HitPosition, m_kCurMotNode.uSkill, TRUE);
            return true;
        }
    }
    return false;
}

// Applies one landed blow in a fixed order: the attacker's hit stop, the push, the victim's shield
// time and hit stop, the effect, the reaction and last the report to the event handler. Both hit
// tests end here; the skill number arrives as uAttackType.
void CActorInstance::ProcessSucceedingAttacking(const NRaceData::SAttackingData& c_rAttackingData,
                                                CActorInstance* pkVictim, const D3DXVECTOR3& c_rv3HitPosition,
                                                UINT uAttackType, BOOL isSendPacket)
{
    // Hitting type 0 ends the blow here without effect, reaction or report, though the hit tests
    // have already recorded the victim and still return true.
    if (!pkVictim || c_rAttackingData.iHittingType == 0)
        return;

    SetDelayTime(c_rAttackingData.fStiffenTime);

    if (pkVictim->__CanBePushedBy(*this) && c_rAttackingData.fExternalForce > 0.0f)
    {
        // The blow pushes away from where the attacker stood when it attacked; standing on the victim, it cannot.
        D3DXVECTOR3 v3Direction(pkVictim->m_v3Pos.x - m_v3AttackPixelPosition.x,
                                pkVictim->m_v3Pos.y + m_v3AttackPixelPosition.y, 0.0f);
        if (v3Direction.x != 0.0f || v3Direction.y != 0.0f)
        {
            D3DXVec3Normalize(&v3Direction, &v3Direction);
            pkVictim->m_PhysicsObject.SetDirection(v3Direction);
            pkVictim->m_PhysicsObject.Push(pkVictim->m_v3Pos, c_rAttackingData.fExternalForce);
        }
    }

    // Blows with a skill number of 0 from actors other than the main one leave the victim's shield
    // time as it was.
    if (uAttackType != 0 || IsMainActor())
        pkVictim->m_fInvisibleTime = FrameSecond() + c_rAttackingData.fInvisibleTime;

    pkVictim->SetDelayTime(c_rAttackingData.fStiffenTime);

    __CreateHitEffect(*pkVictim, pkVictim->IsHugeRace() ? c_rv3HitPosition : pkVictim->m_v3Pos);

    // The order of the cases matters. A building shows no reaction and must not reach the error at
    // the end, and a push-immune victim gets the damage reaction even from a knock-down blow of
    // type 1.
    if (pkVictim->IsBuilding())
    {
    }
    else if (pkVictim->IsActorType2() || pkVictim->IsActorType4())
        pkVictim->__ReactStiffen();
    else if (c_rAttackingData.iHittingType == 2 || pkVictim->IsPushImmune())
        pkVictim->__ReactDamage(*this);
    else if (c_rAttackingData.iHittingType == 1)
        pkVictim->__ReactKnockDown(*this);
    else
        TraceError("ProcessSucceedingAttacking: Unknown AttackingData.iHittingType %d", c_rAttackingData.iHittingType);

    __GetEventHandler()->OnHitVictim(uAttackType, pkVictim, isSendPacket);
}

// The server names which attacker's blows push a character; one about to die goes flying from any blow.
bool CActorInstance::__CanBePushedBy(const CActorInstance& c_rAttacker) const
{
    // Tested before the death check, so these kinds are not pushed even by a blow that kills them.
    if (IsBuilding() || IsActorType4() || IsActorType2() || IsNPC() || IsHugeRace())
        return false;
    if (IsWillBeDead())
        return true;
    return c_rAttacker.GetVirtualID() == m_dwOwnerVID && GetLocalTime() - m_fOwnerBaseTime <= c_fOwnerPushTime;
}

// Cosine of the angle between the two headings: 1 when both face the same way, which means a blow
// from behind, and -1 when they face each other. With headings 0 and 60 it is 0.5. Callers count 0
// and above as a blow in the back.
float CActorInstance::__GetFacingValue(const CActorInstance& c_rAttacker) const
{
    const float fAttacker = D3DXToRadian(c_rAttacker.m_fcurRotation);
    const float fVictim = D3DXToRadian(m_fcurRotation);
    return std::cos(fAttacker) * std::cos(fVictim) + std::sin(fAttacker) * std::sin(fVictim);
}

void CActorInstance::__CreateHitEffect(const CActorInstance& c_rVictim, const D3DXVECTOR3& c_rv3Position) const
{
    CEffectManager* pEffectManager = CEffectManager::InstancePtr();
    if (m_dwBattleHitEffectID == 0 || !pEffectManager)
        return;

    if (!c_rVictim.IsBuilding() && !c_rVictim.IsActorType4())
    {
        // Turns the effect along the line from attacker to hit: a hit straight along +y gives 0
        // degrees, one along +x gives -90.
        const float fRotation = D3DXToDegree(std::atan2(m_v3Pos.x - c_rv3Position.x, c_rv3Position.y - m_v3Pos.y));
        pEffectManager->CreateEffect(m_dwBattleHitEffectID, c_rv3Position, D3DXVECTOR3(0.0f, 0.0f, fRotation));
        return;
    }

    // On a wall the effect shows just in front of the attacker; without a direction, at the attacker.
    D3DXVECTOR3 v3Position = m_v3Pos;
    const D3DXVECTOR3 v3Direction = c_rv3Position - m_v3Pos;
    const float fLength = D3DXVec3Length(&v3Direction);
    // Guards the division. At a length of 120 the direction is scaled by 0.25, which leaves the
    // effect 30 from the attacker.
    if (fLength > 0.0f)
        v3Position += v3Direction * (c_fBuildingHitEffectOffset / fLength);
    pEffectManager->CreateEffect(m_dwBattleHitEffectID, v3Position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

// A reaction the race lacks does not play, and is no error.
bool CActorInstance::__PlayReactionMotion(WORD wMotion)
{
    // The key itself is not used; the lookup only tells whether the race has this motion in the
    // current mode.
    DWORD dwMotionKey = 0;
    if (!m_pkCurRaceData || !m_pkCurRaceData->GetMotionKey(m_wcurMotionMode, wMotion, &dwMotionKey))
        return false;
    return InterceptOnceMotion(wMotion, c_fReactionBlendTime, 0, 1.0f);
}

void CActorInstance::__ReactStiffen()
{
    if (IsWillBeDead())
    {
        Die();
        return;
    }
    Stiffen(c_dwHitShakeMilliseconds);
}

void CActorInstance::__ReactDamage(const CActorInstance& c_rAttacker)
{
    if (IsKnockDown())
        return;
    if (IsWillBeDead())
    {
        Die();
        return;
    }
    Stiffen(c_dwHitShakeMilliseconds);
    // An actor in the middle of an action only shakes; its motion is not interrupted.
    if (IsActing())
        return;

    // The back motion is tried only for a blow from behind. If the race lacks it, the front motion
    // below takes its place.
    bool isStarted = __GetFacingValue(c_rAttacker) >= 0.0f && __PlayReactionMotion(MOTION_DAMAGE_BACK);
    if (!isStarted)
        isStarted = __PlayReactionMotion(MOTION_DAMAGE);
    // Queued only behind a reaction that started; otherwise the running motion is left alone.
    if (isStarted)
        PushLoopMotion(MOTION_WAIT, c_fReactionBlendTime, 1.0f);
}

void CActorInstance::__ReactKnockDown(const CActorInstance& c_rAttacker)
{
    if (IsKnockDown() || __GetMotionType() == MOTION_TYPE_STAND_UP)
        return;
    Stiffen(c_dwHitShakeMilliseconds);
    if (IsUsingSkill())
        return;

    // Remembers which flying motion started, so that the matching stand-up follows; MOTION_NONE
    // means that neither did.
    DWORD dwStandUp = MOTION_NONE;
    if (__GetFacingValue(c_rAttacker) >= 0.0f && __PlayReactionMotion(MOTION_DAMAGE_FLYING_BACK))
        dwStandUp = MOTION_STAND_UP_BACK;
    else if (__PlayReactionMotion(MOTION_DAMAGE_FLYING))
        dwStandUp = MOTION_STAND_UP;

    // It stays down.
    if (IsWillBeDead())
    {
        // The return skips the queue below, so no stand-up follows the flying motion.
        m_isDead = TRUE;
        return;
    }
    if (dwStandUp == MOTION_NONE)
        return;
    // The order of the queue is the order of play: standing up first, then waiting in a loop.
    PushOnceMotion(dwStandUp, c_fReactionBlendTime, 1.0f);
    PushLoopMotion(MOTION_WAIT, c_fReactionBlendTime, 1.0f);
}

// No attacker is passed in, so the side of the blow is unknown and the front motion is used. Death
// is settled before anything else.
void CActorInstance::OnShootDamage()
{
    if (IsWillBeDead())
    {
        Die();
        return;
    }
    Stiffen(c_dwHitShakeMilliseconds);
    if (IsActing() || IsKnockDown() || __GetMotionType() == MOTION_TYPE_STAND_UP)
        return;
    if (__PlayReactionMotion(MOTION_DAMAGE))
        PushLoopMotion(MOTION_WAIT, c_fReactionBlendTime, 1.0f);
}
