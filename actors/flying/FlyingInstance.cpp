/*
 * Flies one projectile from launch to its end. Create sets it up along a local forward axis of -y
 * and turns it to the target; Update then steers, moves and tests it frame by frame, and returns
 * false once the flight is over. The tests run in a fixed order: range, target, other actors,
 * background. Flights that end in Update go through EndFlight, which clears m_bAlive. The
 * CFlyingData is kept as a plain pointer, so it must outlive the flight.
 */
#include "actors/flying/FlyingInstance.h"

#include "actors/actor/ActorInstance.h"
#include "actors/flying/FlyingData.h"
#include "actors/flytarget/FlyEventHandler.h"
#include "actors/flytrace/FlyTrace.h"
#include "effects/base/Direction.h"
#include "effects/manager/EffectManager.h"
#include "foundation/base/Pool.h"
#include "foundation/base/Random.h"
#include "foundation/timer/Timer.h"
#include "graphics/collision/CollisionData.h"
#include "graphics/culling/CullingManager.h"
#include "world/map/MapManager.h"

#include <cmath>

namespace
{
CDynamicPool<CFlyingInstance> s_kFlyingInstancePool;

const D3DXQUATERNION c_qIdentity(0.0f, 0.0f, 0.0f, 1.0f);

float CurrentSecond()
{
    // Without a timer both clock helpers return 0, so projectiles do not move and homing does not
    // start.
    const CTimer* pTimer = CTimer::InstancePtr();
    return pTimer ? pTimer->GetCurrentSecond() : 0.0f;
}

float ElapsedSecond()
{
    const CTimer* pTimer = CTimer::InstancePtr();
    return pTimer ? pTimer->GetElapsedSecond() : 0.0f;
}

// product(a, b): the rotation a followed by the rotation b.
D3DXQUATERNION Product(const D3DXQUATERNION& a, const D3DXQUATERNION& b)
{
    D3DXQUATERNION q;
    D3DXQuaternionMultiply(&q, &a, &b);
    return q;
}

// v turned by the unit quaternion q (q v q^-1).
D3DXVECTOR3 Turn(const D3DXQUATERNION& q, const D3DXVECTOR3& v)
{
    // Works out v + 2w(u x v) + 2u x (u x v), which saves building the inverse. A quarter turn
    // about z has u = (0, 0, 0.707) and w = 0.707: for v = (1, 0, 0), t is (0, 1.414, 0), t * w
    // gives (0, 1, 0) and ut gives (-1, 0, 0), so the sum is (0, 1, 0).
    const D3DXVECTOR3 u(q.x, q.y, q.z);
    D3DXVECTOR3 t;
    D3DXVec3Cross(&t, &u, &v);
    t *= 2.0f;
    D3DXVECTOR3 ut;
    D3DXVec3Cross(&ut, &u, &t);
    return v + t * q.w + ut;
}

// The unit vector along v; false for a vector of no length (or not finite), which has no direction.
bool Direction(const D3DXVECTOR3& v, D3DXVECTOR3* pv3Out)
{
    // Written as a negated test so that a NaN length fails too; the division below then never sees
    // a zero or a NaN.
    const float fLength = D3DXVec3Length(&v);
    if (!(fLength > 0.0f) || !std::isfinite(fLength))
        return false;
    *pv3Out = v / fLength;
    return true;
}

D3DXQUATERNION YawPitchRollDegrees(float fYaw, float fPitch, float fRoll)
{
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, D3DXToRadian(fYaw), D3DXToRadian(fPitch), D3DXToRadian(fRoll));
    return q;
}

D3DXMATRIX PlacedRotation(const D3DXQUATERNION& c_rq, const D3DXVECTOR3& c_rv3Position)
{
    D3DXMATRIX mat;
    D3DXMatrixRotationQuaternion(&mat, &c_rq);
    // Direct3D multiplies row vectors, so the translation belongs in the fourth row.
    mat._41 = c_rv3Position.x;
    mat._42 = c_rv3Position.y;
    mat._43 = c_rv3Position.z;
    return mat;
}

// Sphere-tree callback: the first actor, neither the owner nor the target (tested as such), that the projectile's
// moving sphere meets.
struct FCheckAnotherMonsterDuringFlying
{
    const IActorInstance* pOwner;
    const IFlyTargetableObject* pTarget;
    SDynamicSphere kSphere;
    IActorInstance* pFound = nullptr;

    void operator()(CGraphicObjectInstance* pObject)
    {
        // Once an actor is found the later objects are skipped, so the result is the first one in
        // the order of the tree, not the nearest.
        if (pFound || !pObject || pObject->GetType() != CActorInstance::Type())
            return;
        IActorInstance* pActor = static_cast<IActorInstance*>(pObject);
        // The target is known by another interface than the actor, and the two base pointers of
        // one object can differ. The cast brings both to the same type before they are compared.
        if (pActor == pOwner || (pTarget && dynamic_cast<const IFlyTargetableObject*>(pActor) == pTarget))
            return;
        if (pActor->TestCollisionWithDynamicSphere(kSphere))
            pFound = pActor;
    }
};

// Sphere-tree callback: whether an object of the background (anything but an actor) meets the moving sphere.
struct FCheckBackgroundDuringFlying
{
    SDynamicSphere kSphere;
    bool bHit = false;

    void operator()(CGraphicObjectInstance* pObject)
    {
        if (bHit || !pObject || pObject->GetType() == CActorInstance::Type())
            return;
        if (pObject->CollisionTest(kSphere))
            bHit = true;
    }
};

// Ray queries of the projectile's testers are never cut by length.
constexpr float c_fNoRayLimit = -1.0f;
} // namespace

CFlyingInstance* CFlyingInstance::New()
{
    return s_kFlyingInstancePool.Alloc();
}

void CFlyingInstance::Delete(CFlyingInstance* pInstance)
{
    if (!pInstance)
        return;
    // Must come before Free: it gives back the effect instances and trails that this object holds.
    pInstance->Destroy();
    s_kFlyingInstancePool.Free(pInstance);
}

void CFlyingInstance::DestroySystem()
{
    s_kFlyingInstancePool.Destroy();
}

size_t CFlyingInstance::GetPoolCapacity()
{
    return s_kFlyingInstancePool.GetCapacity();
}

CFlyingInstance::CFlyingInstance() = default;

CFlyingInstance::~CFlyingInstance()
{
    // Also runs for an instance already cleared by Delete; the effect list is empty then, so
    // nothing is released twice.
    Destroy();
}

void CFlyingInstance::Destroy()
{
    m_FlyTarget.Clear();
    CEffectManager* pEffectManager = CEffectManager::InstancePtr();
    // The list holds the sole record here of the effect indices and trails, so both are released
    // before it is cleared.
    for (const TAttachEffectInstance& c_rEffect : m_vecAttachEffectInstance)
    {
        if (pEffectManager)
            pEffectManager->DestroyEffectInstance(c_rEffect.dwEffectInstanceIndex);
        CFlyTrace::Delete(c_rEffect.pFlyTrace);
    }
    m_vecAttachEffectInstance.clear();
    m_HittedObjectSet.clear();

    m_dwID = 0;
    m_pData = nullptr;
    m_qRot = c_qIdentity;
    m_fStartTime = 0.0f;
    m_bAlive = false;
    m_bTargetNotify = false;
    m_iPierceCount = 0;
    m_dwSkillIndex = 0;
    m_v3Position = m_v3Velocity = m_v3LocalVelocity = m_v3Accel = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_fRemainRange = 0.0f;
    m_qAttachRot = c_qIdentity;
    m_pHandler = nullptr;
    m_pOwner = nullptr;
    m_bTargetHitted = false;
}

// Expects a cleared instance: effects are appended to the list, and m_bTargetHitted and the set of
// hit actors are not reset here. The handler, owner, skill index and ID are not set here either,
// so the caller has to supply them.
void CFlyingInstance::Create(const CFlyingData* c_pData, const D3DXVECTOR3& c_rv3StartPosition,
                             const CFlyTarget& c_rTarget, bool isNeedNotify)
{
    m_FlyTarget = c_rTarget;
    m_bTargetNotify = isNeedNotify;
    m_pData = c_pData;
    m_qRot = c_qIdentity;
    m_v3Position = c_rv3StartPosition;
    m_bAlive = true;
    m_fStartTime = CurrentSecond();
    // Without data the instance is dead from the start, and the first Update returns false.
    if (!c_pData)
    {
        m_bAlive = false;
        return;
    }

    m_qRot = YawPitchRollDegrees(c_pData->m_fRollAngle - 90.0f, 0.0f, c_pData->m_fConeAngle);
    if (c_pData->m_bSpreading)
    {
        // The mean of two random angles favours small tilts: 40 and -20 give 10 degrees, and 60
        // needs both at their limit. The tilt about z comes first, then a free turn about the
        // flight axis, which spreads the shots in a cone around it.
        const float a = GetRandomFloat(-60.0f, 60.0f);
        const float b = GetRandomFloat(-60.0f, 60.0f);
        const float c = GetRandomFloat(0.0f, 360.0f);
        const D3DXVECTOR3 v3AxisZ(0.0f, 0.0f, 1.0f);
        const D3DXVECTOR3 v3AxisY(0.0f, -1.0f, 0.0f);
        D3DXQUATERNION qz, qy;
        D3DXQuaternionRotationAxis(&qz, &v3AxisZ, D3DXToRadian((a + b) / 2.0f));
        D3DXQuaternionRotationAxis(&qy, &v3AxisY, D3DXToRadian(c));
        m_qRot = Product(Product(qz, qy), m_qRot);
    }

    // The speed points along -y, the same forward axis that __SetTargetDirection turns from; the
    // two must stay in step. The local copy remains unturned.
    m_v3LocalVelocity = m_v3Velocity = D3DXVECTOR3(0.0f, -c_pData->m_fInitVel, 0.0f);
    m_v3Accel = c_pData->m_v3Accel;
    m_fRemainRange = c_pData->m_fRange;
    m_qAttachRot = c_qIdentity;

    if (CEffectManager* pEffectManager = CEffectManager::InstancePtr())
    {
        for (size_t i = 0; i < c_pData->m_AttachDataVector.size(); ++i)
        {
            const CFlyingData::TFlyingAttachData& c_rAttach = c_pData->m_AttachDataVector[i];
            // Other types are skipped, so positions in the two lists can differ. The index i is
            // stored with the effect to find its attach data again.
            if (c_rAttach.iType != CFlyingData::FLY_ATTACH_TYPE_EFFECT)
                continue;
            const DWORD dwIndex = pEffectManager->GetEmptyIndex();
            pEffectManager->CreateEffectInstance(dwIndex, CEffectManager::GetEffectKey(c_rAttach.strFilename.c_str()));
            CFlyTrace* pTrace = nullptr;
            if (c_rAttach.bHasTail)
            {
                pTrace = CFlyTrace::New();
                pTrace->Create(c_rAttach);
            }
            m_vecAttachEffectInstance.push_back({int(i), dwIndex, pTrace});
        }
    }
    // Places the new effects at the start point. An elapsed time of 0 adds no spin.
    __UpdateAttachedEffects(0.0f);
    m_iPierceCount = c_pData->m_iPierceCount;

    D3DXVECTOR3 v3Target = m_FlyTarget.GetFlyTargetPosition();
    // Raises just the aim of the launch by 50; the hit tests in Update still use the target's own
    // position.
    if (c_pData->m_bMaintainParallel)
        v3Target.z += 50.0f;
    __SetTargetDirection(v3Target);
}

void CFlyingInstance::__SetTargetDirection(const D3DXVECTOR3& c_rv3TargetPosition)
{
    // Aimed at its own start point the projectile keeps its launch rotation.
    D3DXVECTOR3 v3Direction;
    if (Direction(c_rv3TargetPosition - m_v3Position, &v3Direction))
    {
        // The aim is applied after the launch rotation, so the spread and cone angles remain as an
        // offset from the line to the target.
        const D3DXVECTOR3 v3Forward(0.0f, -1.0f, 0.0f);
        D3DXQUATERNION qAim;
        QuaternionFromTwoDirections(&qAim, &v3Forward, &v3Direction);
        m_qRot = Product(m_qRot, qAim);
    }
    // Both are turned from their local values, not from the current ones, so an earlier rotation
    // is not applied twice.
    m_v3Velocity = Turn(m_qRot, m_v3LocalVelocity);
    m_v3Accel = Turn(m_qRot, m_pData->m_v3Accel);
}

void CFlyingInstance::__UpdateAttachedEffects(float fElapsed)
{
    const D3DXVECTOR3& c_rv3AngVel = m_pData->m_v3AngVel;
    // The spin builds up from call to call, in degrees per second: 360 about z with 0.05 seconds
    // adds 18 degrees. Yaw takes y and pitch takes x, so the components are not passed in x, y, z
    // order.
    m_qAttachRot = Product(m_qAttachRot, YawPitchRollDegrees(fElapsed * c_rv3AngVel.y, fElapsed * c_rv3AngVel.x,
                                                             fElapsed * c_rv3AngVel.z));
    if (m_vecAttachEffectInstance.empty())
        return;
    CEffectManager* pEffectManager = CEffectManager::InstancePtr();
    if (!pEffectManager)
        return;
    // The spin comes before the flight rotation, so it turns about the projectile's own axes and
    // follows when the flight bends.
    const D3DXQUATERNION qTurned = Product(m_qAttachRot, m_qRot);
    const float t = CurrentSecond() - m_fStartTime;

    for (const TAttachEffectInstance& c_rEffect : m_vecAttachEffectInstance)
    {
        const CFlyingData::TFlyingAttachData& c_rAttach = m_pData->m_AttachDataVector[size_t(c_rEffect.iAttachIndex)];
        // A period of 0 (the key missing) leaves the effect on the flight line instead of dividing by it.
        const bool bPeriod = c_rAttach.fPeriod != 0.0f;
        float r = 0.0f;
        // The distance from the flight line: fixed for 2, swinging for 3, rising and fading for 4.
        // With amplitude 10 and period 2, type 3 is at 10 after 0.5 seconds; type 4 peaks after 2
        // seconds at 10 / e, about 3.68.
        switch (c_rAttach.iFlyType)
        {
        case 2:
            r = c_rAttach.fDistance;
            break;
        case 3:
            r = bPeriod ? c_rAttach.fAmplitude * std::sin(2.0f * D3DX_PI * t / c_rAttach.fPeriod) : 0.0f;
            break;
        case 4:
            if (bPeriod)
            {
                const float u = t / c_rAttach.fPeriod;
                r = c_rAttach.fAmplitude * u * std::exp(-u);
            }
            break;
        default:
            break;
        }

        D3DXMATRIX mat;
        if (c_rAttach.iFlyType >= 2 && c_rAttach.iFlyType <= 4)
        {
            const float fRoll = D3DXToRadian(c_rAttach.fRoll);
            // Before the turn, a roll of 0 gives (0, -r, 0) and a roll of 90 gives (-r, 0, 0).
            const D3DXVECTOR3 v3Offset(-std::sin(fRoll) * r, -std::cos(fRoll) * r, 0.0f);
            mat = PlacedRotation(qTurned, m_v3Position + Turn(qTurned, v3Offset));
        }
        else
            mat = PlacedRotation(m_qRot, m_v3Position);

        // The matrix goes to the selected effect instance, so the selection has to come first.
        pEffectManager->SelectEffectInstance(c_rEffect.dwEffectInstanceIndex);
        pEffectManager->SetEffectInstanceGlobalMatrix(mat);
        // The trail follows the placed effect, not the projectile's centre, so it also draws the
        // swing or the orbit.
        if (c_rEffect.pFlyTrace)
            c_rEffect.pFlyTrace->Update(D3DXVECTOR3(mat._41, mat._42, mat._43));
    }
}

bool CFlyingInstance::Update(CMapManager* pWorldMap)
{
    if (!m_bAlive || !m_pData)
        return false;
    const CFlyingData& c_rData = *m_pData;
    const float fElapsed = ElapsedSecond();

    // Homing needs an object as target; a projectile sent to a fixed position keeps its course.
    if (c_rData.m_bIsHoming && CurrentSecond() > m_fStartTime + c_rData.m_fHomingStartTime && m_FlyTarget.IsObject())
    {
        const D3DXVECTOR3 v3Target = m_FlyTarget.GetFlyTargetPosition();
        D3DXVECTOR3 d, v;
        // Standing on the target point, or not moving, there is no direction to turn to.
        if (Direction(v3Target - m_v3Position, &d) && Direction(m_v3Velocity, &v))
        {
            const D3DXVECTOR3 v3Gap = d - v;
            // For unit vectors a squared gap of 0.001 is an angle of about 1.8 degrees. Below that
            // the course counts as right and is left alone.
            if (D3DXVec3LengthSq(&v3Gap) >= 0.001f)
            {
                D3DXQUATERNION q;
                QuaternionFromTwoDirections(&q, &v, &d);
                const float m = c_rData.m_fHomingMaxAngle;
                if (m <= 180.0f)
                {
                    // The w of a rotation is the cosine of half its angle, while c is the cosine
                    // of the whole m. The limit therefore holds the half angle: m = 3 allows up to
                    // 6 degrees in one Update, whatever the frame time.
                    const float c = std::cos(D3DXToRadian(m));
                    const float s = std::sin(D3DXToRadian(m));
                    // Close to -1 the axis part is almost zero and scaling it would divide by
                    // nearly nothing, so the z axis is used instead.
                    if (q.w <= -0.9999f)
                        q = D3DXQUATERNION(0.0f, 0.0f, s, c);
                    else if (q.w <= c && q.w <= 0.9999f)
                    {
                        // Keeps the axis and shortens the turn. For a needed turn of 90 degrees
                        // and m = 3, w is 0.707 and the scale 0.0523 / 0.707 = 0.074; the axis
                        // part gets length s, and with c as w the quaternion is a unit one again.
                        const float fScale = s / std::sqrt(1.0f - q.w * q.w);
                        q = D3DXQUATERNION(q.x * fScale, q.y * fScale, q.z * fScale, c);
                    }
                    m_v3Velocity = Turn(q, m_v3Velocity);
                    m_v3Accel = Turn(q, m_v3Accel);
                    m_qRot = Product(m_qRot, q);
                }
                else
                {
                    // Above 180 there is no limit, and the whole turn is made at once.
                    m_v3Velocity = Turn(q, m_v3Velocity);
                    m_v3Accel = Turn(q, m_v3Accel);
                    m_qRot = Product(q, m_qRot);
                }
            }
        }
    }

    // Kept for the tests below, which check the path of this frame and not just its end point.
    const D3DXVECTOR3 v3LastPosition = m_v3Position;
    m_v3Velocity += m_v3Accel * fElapsed;
    // Gravity is added to z, which points up, so a negative value pulls down: -100 over 0.05
    // seconds changes the z speed by -5.
    m_v3Velocity.z += c_rData.m_fGravity * fElapsed;
    const D3DXVECTOR3 v3Step = m_v3Velocity * fElapsed;
    const float fStepLength = D3DXVec3Length(&v3Step);
    // The search is centred on the last position, so twice the step covers the new position with
    // room to spare: a step of 10 searches 20.
    const float fTestRadius = fStepLength * 2.0f;
    // Counts the length of the path, not the distance from the start. Steps of 50 bring a range of
    // 500 to 0 after ten, and the eleventh ends the flight.
    m_fRemainRange -= fStepLength;
    m_v3Position += v3Step;

    __UpdateAttachedEffects(fElapsed);

    // Tested before the hits, so a target reached in the same step no longer counts. The flight
    // ends without the bomb effect.
    if (m_fRemainRange < 0.0f)
    {
        if (m_pHandler)
            m_pHandler->OnRangeExhausted();
        EndFlight(false);
        return false;
    }

    if (m_FlyTarget.IsObject())
    {
        // The distance is taken from the whole segment of this frame; with a step of 100 and a
        // bomb range of 10, a test of the end point alone could jump over the target. The flag
        // lets a piercing projectile hit its target once.
        if (!m_bTargetHitted && PointToSegmentDistance(v3LastPosition, m_v3Position,
                                                       m_FlyTarget.GetFlyTargetPosition()) < c_rData.m_fBombRange)
        {
            m_bTargetHitted = true;
            if (m_bTargetNotify)
                if (IFlyTargetableObject* pTarget = m_FlyTarget.GetFlyTarget())
                    pTarget->OnShootDamage();
            // Members are still used after this call, so a handler must not delete the projectile
            // from inside it.
            if (m_pHandler)
                m_pHandler->OnHitTarget(m_dwSkillIndex);
            return __Pierce();
        }
    }
    else if (m_FlyTarget.IsPosition())
    {
        if (PointToSegmentDistance(v3LastPosition, m_v3Position, m_FlyTarget.GetFlyTargetPosition()) <
            c_rData.m_fBombRange)
        {
            // Reaching a fixed position ends the flight whatever pierce count is left.
            EndFlight(true);
            return false;
        }
    }

    if (c_rData.m_bHitOnAnotherMonster)
    {
        IActorInstance* pActor = __FindActorHit(v3LastPosition, fTestRadius);
        // The insert fails for an actor hit earlier, so one that the projectile is still passing
        // through is not hit again in the next frames. The check then goes on to the background.
        if (pActor && m_HittedObjectSet.insert(pActor).second)
        {
            if (m_pHandler)
                m_pHandler->OnHitOtherActor(m_dwSkillIndex, pActor->GetVirtualID());
            return __Pierce();
        }
    }

    if (!c_rData.m_bHitOnBackground)
        return true;
    if (!__IsBackgroundHit(pWorldMap, v3LastPosition, fTestRadius))
        return true;
    if (m_pHandler)
        m_pHandler->OnHitBackground();
    // The background stops the projectile even with pierces left.
    EndFlight(true);
    return false;
}

IActorInstance* CFlyingInstance::__FindActorHit(const D3DXVECTOR3& c_rv3LastPosition, float fRadius) const
{
    CCullingManager* pCulling = CCullingManager::InstancePtr();
    if (!pCulling)
        return nullptr;
    // The sphere of radius 10 sweeps from the last position to the current one. The fRadius
    // argument just limits which objects of the tree are looked at.
    FCheckAnotherMonsterDuringFlying kCheck{
        m_pOwner, m_FlyTarget.GetFlyTarget(), {m_v3Position, c_rv3LastPosition, 10.0f}};
    RangeTester<FCheckAnotherMonsterDuringFlying> kTester(&kCheck, c_fNoRayLimit);
    pCulling->GetFactory()->RangeTest(c_rv3LastPosition, fRadius, &kTester);
    return kCheck.pFound;
}

// First checks whether the projectile is under the terrain, then whether a sphere of radius 1
// meets an object on the way. The map counts y in the opposite sense, hence the negated y in the
// height query.
bool CFlyingInstance::__IsBackgroundHit(CMapManager* pWorldMap, const D3DXVECTOR3& c_rv3LastPosition,
                                        float fRadius) const
{
    // Without a map there is no terrain to go under (its height would read 0 everywhere).
    if (pWorldMap && pWorldMap->IsMapCreated() &&
        pWorldMap->GetTerrainHeight(m_v3Position.x, -m_v3Position.y) > m_v3Position.z)
        return true;
    CCullingManager* pCulling = CCullingManager::InstancePtr();
    if (!pCulling)
        return false;
    FCheckBackgroundDuringFlying kCheck{{m_v3Position, c_rv3LastPosition, 1.0f}};
    RangeTester<FCheckBackgroundDuringFlying> kTester(&kCheck, c_fNoRayLimit);
    pCulling->GetFactory()->RangeTest(c_rv3LastPosition, fRadius, &kTester);
    return kCheck.bHit;
}

bool CFlyingInstance::__Pierce()
{
    // A count of 2 lets the projectile pass through two hits, with the bomb effect at both; the
    // third ends the flight.
    if (m_iPierceCount > 0)
    {
        --m_iPierceCount;
        __Bomb();
        return true;
    }
    EndFlight(true);
    return false;
}

void CFlyingInstance::__Bomb()
{
    if (!m_pData || m_pData->m_dwBombEffectID == 0)
        return;
    CEffectManager* pEffectManager = CEffectManager::InstancePtr();
    if (!pEffectManager)
        return;
    // The index is not kept in the attached list, so Destroy does not remove the explosion along
    // with the projectile.
    const DWORD dwIndex = pEffectManager->GetEmptyIndex();
    pEffectManager->CreateEffectInstance(dwIndex, m_pData->m_dwBombEffectID);
    pEffectManager->SelectEffectInstance(dwIndex);
    pEffectManager->SetEffectInstanceGlobalMatrix(PlacedRotation(c_qIdentity, m_v3Position));
}

void CFlyingInstance::EndFlight(bool bBomb)
{
    // A second call does nothing, so the bomb effect is not created twice for one end.
    if (!m_bAlive)
        return;
    m_bAlive = false;
    if (bBomb)
        __Bomb();
}

void CFlyingInstance::Render()
{
    if (!m_bAlive)
        return;
    // Draws the trails alone; the attached effects are instances of the effect manager and are not
    // drawn here.
    for (const TAttachEffectInstance& c_rEffect : m_vecAttachEffectInstance)
        if (c_rEffect.pFlyTrace)
            c_rEffect.pFlyTrace->Render();
}

// Lists one entry for each trail that has strips: a box joined from them, with the single strips
// as detail. Trails of one projectile share its name.
void CFlyingInstance::ListSceneThings(TSceneThings& rThings) const
{
    if (!m_bAlive)
        return;
    std::vector<SSceneThing> kStrips;
    for (const TAttachEffectInstance& c_rEffect : m_vecAttachEffectInstance)
    {
        if (!c_rEffect.pFlyTrace)
            continue;
        // The vector is reused for the next trail, so strips of the one before must go first.
        kStrips.clear();
        c_rEffect.pFlyTrace->ListSceneBoxes(&kStrips);
        SSceneThing kThing;
        kThing.strKind = "effect";
        kThing.strName = "trail " + std::to_string(m_dwID);
        bool bAny = false;
        for (const SSceneThing& c_rStrip : kStrips)
            JoinSceneBox(c_rStrip, &bAny, &kThing);
        // A trail without strips has no box to show and is left out.
        if (!bAny)
            continue;
        AppendSceneBoxes("strips", kStrips, &kThing.strMore);
        rThings.push_back(std::move(kThing));
    }
}
