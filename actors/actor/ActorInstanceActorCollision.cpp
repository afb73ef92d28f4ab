// An actor's pending move against other actors and objects: whether it runs into them, how it is pushed out of them
// or blocked, the same along a knock-back, and the hit spheres' picking and reach tests.
#include "actors/actor/ActorInstance.h"
#include "actors/actor/ActorSphereAccess.h"
#include "graphics/collision/CollisionInstance.h"
#include "graphics/screen/Screen.h"
#include "world/math/GameUtil.h"

namespace
{
// Actors farther apart than this are never tested against each other.
constexpr float c_fActorTestRangeSq = 800.0f * 800.0f;
// While a pending move is corrected it is kept at most this long.
constexpr float c_fMaxCorrectedMovement = 5.0f;
constexpr int c_iPushSweepSteps = 50;

const D3DXVECTOR3 c_v3Zero(0.0f, 0.0f, 0.0f);

float SquaredDistance2D(const D3DXVECTOR3& c_rv3A, const D3DXVECTOR3& c_rv3B)
{
    const float dx = c_rv3A.x - c_rv3B.x, dy = c_rv3A.y - c_rv3B.y;
    return dx * dx + dy * dy;
}

// Whether the sphere's move does not lead away from the other sphere.
bool MovesInto(const SDynamicSphere& c_rSphere, const SDynamicSphere& c_rOther)
{
    return SquaredDistance2D(c_rSphere.v3LastPosition, c_rOther.v3Position) >=
           SquaredDistance2D(c_rSphere.v3Position, c_rOther.v3Position);
}

// The first sphere of the list that the sphere meets, in list order; null when it meets none.
const SDynamicSphere* FirstMet(const SDynamicSphere& c_rSphere,
                               const CActorInstance::TCollisionPointInstanceList& c_rList)
{
    for (const CActorInstance::SCollisionPointInstance& c_rGroup : c_rList)
        for (const SDynamicSphere* c_pOther : c_rGroup.SphereInstanceVector)
            if (c_pOther && CheckCollisionSweptSphere(c_rSphere, *c_pOther))
                return c_pOther;
    return nullptr;
}

// A zero vector stays zero: only a vector longer than the limit is scaled.
void ClampLength(D3DXVECTOR3& rv3, float fMaxLength)
{
    const float fLength = D3DXVec3Length(&rv3);
    if (fLength > fMaxLength)
        rv3 *= fMaxLength / fLength;
}

// The push joins the movement and the sphere; when it makes the movement too long, the movement is cut back and the
// sphere goes where the cut movement takes it.
void ApplyPushOut(const D3DXVECTOR3& c_rv3Push, D3DXVECTOR3& rv3Movement, SDynamicSphere& rSphere)
{
    rv3Movement += c_rv3Push;
    rSphere.v3Position += c_rv3Push;
    if (c_rv3Push == c_v3Zero || D3DXVec3Length(&rv3Movement) <= c_fMaxCorrectedMovement)
        return;
    ClampLength(rv3Movement, c_fMaxCorrectedMovement);
    rSphere.v3Position = rSphere.v3LastPosition + rv3Movement;
}

CActorInstance& ChainEnd(CActorInstance& rActor)
{
    CActorInstance* pEnd = &rActor;
    while (CActorInstance* pNext = pEnd->GetLinkedInstance())
        pEnd = pNext;
    return *pEnd;
}
} // namespace

D3DXVECTOR3& CActorInstance::GetMovementVectorRef()
{
    return ChainEnd(*this).m_v3Movement;
}

void CActorInstance::BlockMovement()
{
    (m_pkHorse ? m_pkHorse->m_v3Movement : m_v3Movement) = c_v3Zero;
}

bool CActorInstance::TestActorCollision(const CGraphicObjectInstance& c_rVictim)
{
    if (static_cast<const CGraphicObjectInstance*>(this) == &c_rVictim)
        return false;
    if (m_pkHorse)
        return m_pkHorse->TestActorCollision(c_rVictim);
    if (IsSkipCollision() || m_v3Movement == c_v3Zero)
        return false;
    return actorspheres::AnySphere(m_BodyPointInstanceList, [&c_rVictim](const SDynamicSphere& c_rSphere)
                                   { return c_rVictim.MovementCollisionTest(c_rSphere); });
}

bool CActorInstance::AvoidActorCollision(const CGraphicObjectInstance& c_rVictim)
{
    if (!TestActorCollision(c_rVictim))
        return false;
    CActorInstance& rEnd = ChainEnd(*this);
    D3DXVECTOR3& rv3Movement = rEnd.m_v3Movement;
    if (rv3Movement == c_v3Zero)
        return true;
    ClampLength(rv3Movement, c_fMaxCorrectedMovement);
    for (SCollisionPointInstance& rGroup : rEnd.m_BodyPointInstanceList)
        for (SDynamicSphere* pSphere : rGroup.SphereInstanceVector)
            if (pSphere)
                ApplyPushOut(c_rVictim.GetPushOutVector(*pSphere), rv3Movement, *pSphere);
    return true;
}

void CActorInstance::__AdjustCollisionMovement(const CActorInstance* pkOther)
{
    if (!pkOther)
        return;
    CActorInstance& rEnd = ChainEnd(*this);
    if (rEnd.IsAttacking())
        return;

    // Buildings and the like never give way.
    switch (pkOther->GetActorType())
    {
    case TYPE_2:
    case TYPE_4:
    case TYPE_BUILDING:
    case TYPE_OBJECT:
        BlockMovement();
        return;
    default:
        break;
    }

    D3DXVECTOR3& rv3Movement = rEnd.m_v3Movement;
    ClampLength(rv3Movement, c_fMaxCorrectedMovement);
    for (SCollisionPointInstance& rGroup : rEnd.m_BodyPointInstanceList)
        for (SDynamicSphere* pSphere : rGroup.SphereInstanceVector)
        {
            if (!pSphere)
                continue;
            for (const SCollisionPointInstance& c_rOtherGroup : pkOther->m_BodyPointInstanceList)
            {
                // A group may come without spheres; it has nothing to push with.
                if (c_rOtherGroup.SphereInstanceVector.empty() || !c_rOtherGroup.SphereInstanceVector[0])
                    continue;
                const SDynamicSphere& c_rFirst = *c_rOtherGroup.SphereInstanceVector[0];
                CSphereCollisionInstance kSphere;
                kSphere.GetAttribute().v3Position = c_rFirst.v3Position;
                kSphere.GetAttribute().fRadius = c_rFirst.fRadius;
                ApplyPushOut(kSphere.GetPushOutVector(*pSphere), rv3Movement, *pSphere);
            }
        }
}

const CActorInstance::TCollisionPointInstanceList& CActorInstance::__GetMoveTestSpheres(bool isHitSpheres) const
{
    return isHitSpheres ? m_DefendingPointInstanceList : m_BodyPointInstanceList;
}

bool CActorInstance::__IsTestingHitSpheres() const
{
    return m_pkCurRaceMotionData && (IsWaiting() || IsAttacking());
}

bool CActorInstance::TestActorCollisionOnMove(const CActorInstance& c_rOther) const
{
    // Asked for many pairs each frame: the distance is worked out here rather than called for.
    const D3DXVECTOR3 v3Gap = m_v3Pos - c_rOther.m_v3Pos;
    if (c_rOther.m_isDead || v3Gap.x * v3Gap.x + v3Gap.y * v3Gap.y + v3Gap.z * v3Gap.z > c_fActorTestRangeSq)
        return false;

    const bool isHitSpheres = __IsTestingHitSpheres();
    const TCollisionPointInstanceList& c_rTheirs = c_rOther.__GetMoveTestSpheres(isHitSpheres);
    for (const SCollisionPointInstance& c_rGroup : __GetMoveTestSpheres(isHitSpheres))
        for (const SDynamicSphere* c_pSphere : c_rGroup.SphereInstanceVector)
            if (const SDynamicSphere* c_pMet = c_pSphere ? FirstMet(*c_pSphere, c_rTheirs) : nullptr)
                return MovesInto(*c_pSphere, *c_pMet);
    return false;
}

bool CActorInstance::TestPhysicsCollisionWithActor(const CActorInstance& c_rOther)
{
    if (c_rOther.IsDead())
        return false;
    const D3DXVECTOR3 v3Offset = m_PhysicsObject.IsMoving() ? m_PhysicsObject.GetPushOffset() : c_v3Zero;
    if (GetSquaredDistance(m_v3Pos + v3Offset, c_rOther.m_v3Pos) > c_fActorTestRangeSq)
        return false;

    // Each sphere sweeps along the push from where it is, and is put back afterwards.
    const bool isHitSpheres = __IsTestingHitSpheres();
    const TCollisionPointInstanceList& c_rTheirs = c_rOther.__GetMoveTestSpheres(isHitSpheres);
    for (const SCollisionPointInstance& c_rGroup : __GetMoveTestSpheres(isHitSpheres))
        for (SDynamicSphere* pSphere : c_rGroup.SphereInstanceVector)
        {
            if (!pSphere)
                continue;
            const SDynamicSphere c_kPlaced = *pSphere;
            pSphere->v3LastPosition = c_kPlaced.v3Position;
            const SDynamicSphere* c_pMet = nullptr;
            for (int j = 1; j <= c_iPushSweepSteps && !c_pMet; ++j)
            {
                pSphere->v3Position = c_kPlaced.v3Position + v3Offset * (float(j) / float(c_iPushSweepSteps));
                c_pMet = FirstMet(*pSphere, c_rTheirs);
            }
            const bool isMovingInto = c_pMet && MovesInto(*pSphere, *c_pMet);
            *pSphere = c_kPlaced;
            if (c_pMet)
                return isMovingInto;
        }
    return false;
}

bool CActorInstance::TestRayWithHitSpheres() const
{
    const CRay& c_rRay = CScreen::GetRay();
    const D3DXVECTOR3& c_rv3Origin = c_rRay.GetStartPoint();
    const D3DXVECTOR3& c_rv3Direction = c_rRay.GetDirection();
    // The whole line counts, behind the origin too.
    return actorspheres::AnySphere(m_DefendingPointInstanceList,
                                   [&](const SDynamicSphere& c_rSphere)
                                   {
                                       const D3DXVECTOR3 v = c_rv3Origin - c_rSphere.v3Position;
                                       const float b = D3DXVec3Dot(&c_rv3Direction, &v);
                                       const float c = D3DXVec3Dot(&v, &v) - c_rSphere.fRadius * c_rSphere.fRadius;
                                       return b * b - c >= 0.0f;
                                   });
}

bool CActorInstance::IsWithinHitSphereRange(const CActorInstance& c_rOther, float fRange) const
{
    return actorspheres::AnySphere(c_rOther.m_DefendingPointInstanceList,
                                   [&](const SDynamicSphere& c_rSphere)
                                   {
                                       const D3DXVECTOR3 v3Gap = c_rSphere.v3Position - m_v3Pos;
                                       return c_rSphere.fRadius + fRange > D3DXVec3Length(&v3Gap);
                                   });
}
