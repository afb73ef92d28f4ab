// Skill targeting (the victims in front, around, the nearest one), signed angles and the actor's fly targets.
#include "characters/AbstractCharacterManager.h"
#include "characters/instance/InstanceBase.h"
#include "foundation/base/Random.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace
{
constexpr float c_fRadToDeg = 180.0f / std::numbers::pi_v<float>;
// Angles are kept in degrees here and turned into radians only for the sine and cosine.
constexpr float c_fDegToRad = std::numbers::pi_v<float> / 180.0f;
// Farther than this, the cone of the front searches keeps its narrowest width.
constexpr float c_fConeDistanceLimit = 1000.0f;

// Whether the direction to a candidate at the distance lies within the cone around the rotation. The cone narrows
// with the distance; it does not wrap at +-180.
bool IsInCone(float fSignedRotation, float fSignedDegree, float fDistance, float fBase, float fNarrowing)
{
    // With base 50 and narrowing 0.04 the tolerance is 30 degrees at distance 500, and 10 from
    // 1000 on. Base 40 with 0.02 ends at 20.
    const float fTolerance = fBase - fNarrowing * std::min(fDistance, c_fConeDistanceLimit);
    return fSignedDegree >= fSignedRotation - fTolerance && fSignedDegree <= fSignedRotation + fTolerance;
}
} // namespace

// Shared by the three searches: visits the live instances, keeps those that can be attacked and
// pass the caller's test, and appends them nearest first. The vector is not cleared, and without a
// character manager it stays as it was.
template <typename FAccept>
void CInstanceBase::__CollectVictims(FAccept fnAccept, std::vector<CInstanceBase*>* pkVct_pkInstVictim)
{
    IAbstractCharacterManager* pkManager = IAbstractCharacterManager::InstancePtr();
    if (!pkManager)
        return;
    std::vector<std::pair<float, CInstanceBase*>> kVct_kCandidate;
    pkManager->VisitLiveInstances(
        [&](CInstanceBase& rkInstOther)
        {
            // Checked before the distance and the caller's test, so those need not think of the
            // searcher itself or of characters it may not attack.
            if (&rkInstOther == this || !CanAttackInstance(rkInstOther))
                return true;
            const float fDistance = GetDistanceToInstance(rkInstOther);
            if (fnAccept(rkInstOther, fDistance))
                kVct_kCandidate.emplace_back(fDistance, &rkInstOther);
            return true;
        });
    // Compares distances alone; being stable, it leaves equally distant candidates in the order
    // they were visited.
    std::stable_sort(kVct_kCandidate.begin(), kVct_kCandidate.end(),
                     [](const auto& c_rA, const auto& c_rB) { return c_rA.first < c_rB.first; });
    for (const auto& [fDistance, pkInst] : kVct_kCandidate)
        pkVct_pkInstVictim->push_back(pkInst);
}

// Takes the first of the sorted victims. If there is none it returns false and leaves the caller's
// pointer untouched, so the result must be checked before use.
bool CInstanceBase::FindNearestVictimInFront(float fRange, CInstanceBase** ppkInstVictim)
{
    const float fRotation = GetSignedRotation();
    std::vector<CInstanceBase*> kVct_pkInstVictim;
    __CollectVictims(
        [&](CInstanceBase& rkInstOther, float fDistance) {
            return fDistance <= fRange &&
                   IsInCone(fRotation, GetSignedDegreeToInstance(rkInstOther), fDistance, 50.0f, 0.04f);
        },
        &kVct_pkInstVictim);
    if (kVct_pkInstVictim.empty())
        return false;
    *ppkInstVictim = kVct_pkInstVictim.front();
    return true;
}

// The range is tested against the actors' hit spheres, while the distance between the positions
// only sets the width of the cone.
bool CInstanceBase::FindVictimsInFront(float fRange, std::vector<CInstanceBase*>* pkVct_pkInstVictim)
{
    const float fRotation = GetSignedRotation();
    // The vector may already hold victims, so success means that this call added some, not that
    // the vector is filled.
    const size_t uBefore = pkVct_pkInstVictim->size();
    __CollectVictims(
        [&](CInstanceBase& rkInstOther, float fDistance)
        {
            return m_GraphicThingInstance.IsWithinHitSphereRange(*rkInstOther.GetActorInstancePtr(), fRange) &&
                   IsInCone(fRotation, GetSignedDegreeToInstance(rkInstOther), fDistance, 40.0f, 0.02f);
        },
        pkVct_pkInstVictim);
    return pkVct_pkInstVictim->size() > uBefore;
}

// Like FindVictimsInFront but without the cone, so the rotation does not matter.
bool CInstanceBase::FindVictimsInRange(float fRange, std::vector<CInstanceBase*>* pkVct_pkInstVictim)
{
    const size_t uBefore = pkVct_pkInstVictim->size();
    __CollectVictims(
        [&](CInstanceBase& rkInstOther, float)
        { return m_GraphicThingInstance.IsWithinHitSphereRange(*rkInstOther.GetActorInstancePtr(), fRange); },
        pkVct_pkInstVictim);
    return pkVct_pkInstVictim->size() > uBefore;
}

// Picks a direction within 10 degrees either side of the other character and goes
// RANDOM_POINT_DISTANCE along it, counted from this character and not from the other.
void CInstanceBase::GetRandomPointBeyond(CInstanceBase& rkInstOther, TPixelPosition* pkPPosDst)
{
    const float fDegree = GetSignedDegreeToInstance(rkInstOther);
    const float fRadian = GetRandomFloat(fDegree - 10.0f, fDegree + 10.0f) * c_fDegToRad;
    const TPixelPosition& c_rkPPos = GetPixelPositionRef();
    const float fDistance = float(RANDOM_POINT_DISTANCE);
    // Sine goes to x and cosine to y because angles here start at the y axis: 0 degrees points
    // along +y and 90 along +x.
    pkPPosDst->x = c_rkPPos.x + fDistance * std::sin(fRadian);
    pkPPosDst->y = c_rkPPos.y + fDistance * std::cos(fRadian);
    pkPPosDst->z = GetBackgroundHeight(c_rkPPos.x, c_rkPPos.y);
}

// The arc cosine gives 0 to 180 degrees from the +y axis, and the sign of x picks the side: (1, 0)
// is 90, (-1, 0) is -90 and (0, -1) is 180.
float CInstanceBase::GetSignedDegreeFromDirection(float fx, float fy)
{
    const float fLength = std::sqrt(fx * fx + fy * fy);
    // Two equal positions have no direction and give 0. The negated comparison also catches a
    // length that is not a number, which a plain "<= 0" would let through.
    if (!(fLength > 0.0f) || !std::isfinite(fLength))
        return 0.0f;
    // Rounding can push the quotient just past 1, where the arc cosine has no value; the clamp
    // prevents that.
    const float fDegree = std::acos(std::clamp(fy / fLength, -1.0f, 1.0f)) * c_fRadToDeg;
    return fx < 0.0f ? -fDegree : fDegree;
}

// Corrects by one turn at most, into the range above -180 up to and including 180: 270 becomes -90
// and -180 becomes 180. An input of 900 would still be 540 afterwards.
float CInstanceBase::NormalizeDegree180(float fDegree)
{
    if (fDegree > 180.0f)
        return fDegree - 360.0f;
    if (fDegree <= -180.0f)
        return fDegree + 360.0f;
    return fDegree;
}

// The direction of the position as seen from this character, regardless of its own rotation and of
// any height difference.
float CInstanceBase::GetSignedDegreeToPosition(const TPixelPosition& c_rkPPosDst)
{
    const TPixelPosition& c_rkPPos = GetPixelPositionRef();
    return GetSignedDegreeFromDirection(c_rkPPosDst.x - c_rkPPos.x, c_rkPPosDst.y - c_rkPPos.y);
}

float CInstanceBase::GetSignedDegreeToInstance(CInstanceBase& rkInstDst)
{
    return GetSignedDegreeToPosition(rkInstDst.GetPixelPositionRef());
}

// The target is built from the other's actor, not from a fixed point as in AddFlyTargetPosition.
void CInstanceBase::SetFlyTargetInstance(CInstanceBase& rkInstDst)
{
    m_GraphicThingInstance.SetFlyTarget(CFlyTarget(rkInstDst.GetActorInstancePtr()));
}

void CInstanceBase::AddFlyTargetInstance(CInstanceBase& rkInstDst)
{
    m_GraphicThingInstance.AddFlyTarget(CFlyTarget(rkInstDst.GetActorInstancePtr()));
}

void CInstanceBase::AddFlyTargetPosition(const TPixelPosition& c_rkPPosDst)
{
    // Projectiles fly in scene coordinates.
    m_GraphicThingInstance.AddFlyTarget(CFlyTarget(D3DXVECTOR3(c_rkPPosDst.x, -c_rkPPosDst.y, c_rkPPosDst.z)));
}

void CInstanceBase::ClearFlyTarget()
{
    m_GraphicThingInstance.ClearFlyTarget();
}

bool CInstanceBase::IsFlyTargetObject() const
{
    return m_GraphicThingInstance.IsFlyTargetObject();
}
