// Placing and turning a character: positions, rotations, the advancing rotation with its turning speed, directions
// and the angle conventions between pixel positions.
#include "characters/AbstractCharacterManager.h"
#include "characters/instance/InstanceBase.h"
#include "world/math/GameUtil.h"

#include <array>
#include <cmath>

// Places and turns a character by passing positions and angles to its graphic instance, while the
// turn speed and turn direction are kept here. Angles are in degrees, and pixel y is negated when
// an angle is worked out from two positions. Numbered directions become degrees through a table
// before they take the same path.
float CInstanceBase::ms_fDustGap = 0.0f;
float CInstanceBase::ms_fHorseDustGap = 0.0f;

namespace
{
// A turn wider than this runs at the base speed, a narrower one at 5/12 of it.
constexpr float c_fWideTurnDegrees = 45.0f;
// Dust shows only this close to the local player's character, as shadows do.
constexpr float c_fNearMainDistance = 2500.0f;

// Indexed by direction: each step turns back by 45 degrees, so direction 0 is 180, direction 4 is
// 0 and direction 5 wraps round to 315.
constexpr std::array<float, CInstanceBase::DIR_MAX_NUM> c_afDirectionDegree = {180.0f, 135.0f, 90.0f,  45.0f,
                                                                               0.0f,   315.0f, 270.0f, 225.0f};

constexpr float c_fRadianPerDegree = 0.017453292f;
} // namespace

void CInstanceBase::SetPixelPosition(const TPixelPosition& c_rPixelPosition)
{
    m_GraphicThingInstance.SetPixelPosition(c_rPixelPosition);
}

void CInstanceBase::SetPixelPositionOnGround(float fx, float fy)
{
    SetPixelPosition(TPixelPosition(fx, fy, GetBackgroundHeight(fx, fy)));
}

void CInstanceBase::SyncPixelPosition(long lx, long ly)
{
    m_GraphicThingInstance.SyncPixelPosition(lx, ly);
}

void CInstanceBase::SetRotation(float fRotation)
{
    m_GraphicThingInstance.SetRotation(fRotation);
}

void CInstanceBase::BlendRotation(float fRotation, float fBlendTime)
{
    m_GraphicThingInstance.BlendRotation(fRotation, fBlendTime);
}

void CInstanceBase::SetAdvancingRotation(float fRotation)
{
    const float fCurRot = GetRotation();
    // The width is measured before the target is wrapped below. With a base speed of 300, a turn
    // of 90 degrees runs at 300 and one of 45 or less at 300 * 5 / 12 = 125.
    m_fRotSpd =
        GetDegreeDifference(fCurRot, fRotation) > c_fWideTurnDegrees ? m_fMaxRotSpd : m_fMaxRotSpd * 5.0f / 12.0f;

    // One correction is made, so 370 becomes 10 and -90 becomes 270; the caller must pass an angle
    // less than one full turn outside the range of 0 to 360.
    if (fRotation >= 360.0f)
        fRotation -= 360.0f;
    else if (fRotation < 0.0f)
        fRotation += 360.0f;

    m_GraphicThingInstance.SetAdvancingRotation(fRotation);
    m_eRotDir = UINT(::GetRotatingDirection(fCurRot, fRotation));
}

void CInstanceBase::SetAdvancingRotationFromPosition(const TPixelPosition& c_rkPPosSrc,
                                                     const TPixelPosition& c_rkPPosDst)
{
    const float fDstRot = GetDegreeFromPosition(c_rkPPosSrc, c_rkPPosDst);
    m_GraphicThingInstance.SetAdvancingRotation(fDstRot);
    // Unlike SetAdvancingRotation, this leaves m_fRotSpd as it was, so the turn keeps the speed
    // set earlier.
    m_eRotDir = UINT(::GetRotatingDirection(GetRotation(), fDstRot));
}

float CInstanceBase::GetAdvancingRotation() const
{
    return m_GraphicThingInstance.GetAdvancingRotation();
}

void CInstanceBase::SetDirection(UINT eDir)
{
    const float fDegree = GetDegreeFromDirection(eDir);
    SetRotation(fDegree);
    SetAdvancingRotation(fDegree);
}

void CInstanceBase::LookAt(CInstanceBase* pkInstance)
{
    if (pkInstance)
        m_GraphicThingInstance.LookAt(&pkInstance->m_GraphicThingInstance);
}

void CInstanceBase::LookAtPosition(const TPixelPosition& c_rkPPos)
{
    m_GraphicThingInstance.LookAtPosition(c_rkPPos.x, -c_rkPPos.y);
}

void CInstanceBase::LookAtFlyTarget()
{
    m_GraphicThingInstance.LookAtFlyTarget();
}

void CInstanceBase::ResetMovement()
{
    m_GraphicThingInstance.BlockMovement();
}

bool CInstanceBase::IsNearMainInstance()
{
    CInstanceBase* pkMain = __GetMainInstancePtr();
    if (!pkMain)
        return false;
    if (pkMain == this)
        return true;
    const TPixelPosition& c_rkMain = pkMain->GetPixelPositionRef();
    const TPixelPosition& c_rkCur = GetPixelPositionRef();
    const float fx = c_rkMain.x - c_rkCur.x;
    const float fy = c_rkMain.y - c_rkCur.y;
    // Squares are compared, which spares the root; height plays no part, and a distance of exactly
    // 2500 no longer counts as near.
    return fx * fx + fy * fy < c_fNearMainDistance * c_fNearMainDistance;
}

float CInstanceBase::GetDegreeFromPosition(const TPixelPosition& c_rkPPosSrc, const TPixelPosition& c_rkPPosDst)
{
    // World coordinates: pixel y negated. The shared helper floors the components and answers 0 for a null vector.
    const float fDegree = ::GetDegreeFromPosition(c_rkPPosDst.x - c_rkPPosSrc.x, -(c_rkPPosDst.y - c_rkPPosSrc.y));
    return fDegree >= 360.0f ? fDegree - 360.0f : fDegree;
}

TPixelPosition CInstanceBase::GetPointInDirection(float fx, float fy, float fDistance, float fRotation)
{
    const float fRadian = fRotation * c_fRadianPerDegree;
    // Rotation 0 points along +y and 90 along +x: from (100, 100), a distance of 50 at 90 degrees
    // gives about (150, 100). The height is 0, not that of the ground.
    return TPixelPosition(fx + fDistance * std::sin(fRadian), fy + fDistance * std::cos(fRadian), 0.0f);
}

float CInstanceBase::GetDegreeFromDirection(UINT eDir)
{
    // An unknown direction answers 0 degrees, the same as direction 4.
    return eDir < c_afDirectionDegree.size() ? c_afDirectionDegree[eDir] : 0.0f;
}
