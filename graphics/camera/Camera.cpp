/*
 * Orbits an eye around a target and rebuilds the view matrices, angles and collision rays through
 * UpdateViewMatrix whenever eye, target or up changes. Drag and SetPendingZoom only record a
 * pending change; Process applies rotation, then distance, then terrain collision, and halves what
 * is pending, so a motion runs on for some frames after the input. While the camera is locked, the
 * calls that move it or handle a drag return without doing so.
 */
#include "graphics/camera/Camera.h"

#include "graphics/camera/BackgroundTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float c_fRadianToDegree = 57.2958f;
constexpr float c_fDegreeToRadian = 0.0174533f;
constexpr float c_fPitchLimit = 80.0f;
constexpr float c_fNearestDistance = 200.0f;

float s_fMaxDistance = 2500.0f;

// Halves a pending change; what drops below 1 stops.
float Decay(float fPending)
{
    // A pending 5 becomes 2.5, then 1.25, then 0, because 0.625 is under 1.
    fPending *= 0.5f;
    return std::fabs(fPending) < 1.0f ? 0.0f : fPending;
}
} // namespace

void SetCameraMaxDistance(float fMax)
{
    s_fMaxDistance = fMax;
}

float GetCameraMaxDistance()
{
    return s_fMaxDistance;
}

CCamera::CCamera()
{
    SetViewParams(D3DXVECTOR3(0.0f, 0.0f, 1.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
}

void CCamera::SetViewParams(const D3DXVECTOR3& v3Eye, const D3DXVECTOR3& v3Target, const D3DXVECTOR3& v3Up)
{
    if (m_isLock)
        return;
    m_v3Eye = v3Eye;
    m_v3Target = v3Target;
    m_v3Up = v3Up;
    UpdateViewMatrix();
}

void CCamera::SetEye(const D3DXVECTOR3& v3Eye)
{
    if (m_isLock)
        return;
    m_v3Eye = v3Eye;
    UpdateViewMatrix();
}

void CCamera::SetTarget(const D3DXVECTOR3& v3Target)
{
    if (m_isLock)
        return;
    m_v3Target = v3Target;
    UpdateViewMatrix();
}

void CCamera::SetUp(const D3DXVECTOR3& v3Up)
{
    if (m_isLock)
        return;
    m_v3Up = v3Up;
    UpdateViewMatrix();
}

void CCamera::Move(const D3DXVECTOR3& v3Displacement)
{
    if (m_isLock)
        return;
    m_v3Eye += v3Displacement;
    m_v3Target += v3Displacement;
    UpdateViewMatrix();
}

void CCamera::MoveFront(float fDistance)
{
    // The height part of the view is dropped, so the move stays level however steep the view is.
    D3DXVECTOR3 v3Front(m_v3View.x, m_v3View.y, 0.0f);
    D3DXVec3Normalize(&v3Front, &v3Front);
    Move(v3Front * fDistance);
}

void CCamera::MoveAlongCross(float fDistance)
{
    Move(m_v3Cross * fDistance);
}

void CCamera::MoveVertical(float fDistance)
{
    Move(D3DXVECTOR3(0.0f, 0.0f, fDistance));
}

void CCamera::RotateEyeAroundTarget(float fPitchDegree, float fRollDegree)
{
    if (m_isLock)
        return;
    // Cuts the change to what is left before the limit: at pitch 70 a change of 20 becomes 10.
    // Near 90 the view would line up with the z axis used as up below, and their cross product
    // would vanish.
    if (m_fPitch + fPitchDegree > c_fPitchLimit)
        fPitchDegree = c_fPitchLimit - m_fPitch;
    else if (m_fPitch + fPitchDegree < -c_fPitchLimit)
        fPitchDegree = -c_fPitchLimit - m_fPitch;

    D3DXMATRIX matPitch, matRoll;
    // Pitch comes first because m_v3Cross is the sideways axis of the present heading; the turn
    // about z then changes that heading.
    D3DXMatrixRotationAxis(&matPitch, &m_v3Cross, fPitchDegree * c_fDegreeToRadian);
    D3DXMatrixRotationZ(&matRoll, -fRollDegree * c_fDegreeToRadian);
    const D3DXMATRIX matRotation = matPitch * matRoll;

    const D3DXVECTOR3 v3Offset = m_v3Eye - m_v3Target;
    D3DXVECTOR3 v3Turned;
    D3DXVec3TransformCoord(&v3Turned, &v3Offset, &matRotation);
    m_v3Eye = m_v3Target + v3Turned;
    // Rebuilds the view for the eye written just above. The plain z axis is enough, as
    // UpdateViewMatrix makes it perpendicular to the view.
    SetUp(D3DXVECTOR3(0.0f, 0.0f, 1.0f));

    // The stored roll runs ahead of the view by this change until the next rebuild; the application reads it so.
    m_fRoll += fRollDegree;
    if (m_fRoll > 360.0f)
        m_fRoll -= 360.0f;
    else if (m_fRoll < -360.0f)
        m_fRoll += 360.0f;
}

void CCamera::Zoom(float fRatio)
{
    if (m_isLock || fRatio == 1.0f)
        return;
    // Scales the offset from the target, which stays in place: 0.5 halves the distance.
    m_v3Eye = m_v3Target + (m_v3Eye - m_v3Target) * fRatio;
    UpdateViewMatrix();
}

void CCamera::SetDistance(float fDistance)
{
    // An eye on its target has no direction to zoom along.
    if (m_fDistance == 0.0f)
        return;
    Zoom(fDistance / m_fDistance);
}

void CCamera::SetPendingZoom(int iWheel)
{
    if (m_isLock)
        return;
    // Replaces what was pending. A positive value brings the eye nearer: 120 at speed 0.3 gives
    // 36, which Process takes off as 36, 18, 9, 4.5, 2.25 and 1.125 while the distance stays in
    // range.
    m_fPendingDistance = float(iWheel) * m_fSpeed;
}

void CCamera::BeginDrag(int iMouseX, int iMouseY)
{
    if (m_isLock)
        return;
    m_iDragStartX = iMouseX;
    m_iDragStartY = iMouseY;
    m_isDragging = true;
    m_fAccumulatedVertical = m_fAccumulatedHorizontal = 0.0f;
}

bool CCamera::Drag(int iMouseX, int iMouseY, POINT* lpReturnPoint)
{
    if (m_isLock)
        return false;
    // Without BeginDrag the start just follows the cursor, so the first real drag step does not
    // jump.
    if (!m_isDragging)
    {
        m_iDragStartX = iMouseX;
        m_iDragStartY = iMouseY;
        lpReturnPoint->x = iMouseX;
        lpReturnPoint->y = iMouseY;
        return false;
    }
    float fVertical = float(iMouseY - m_iDragStartY) * m_fSpeed;
    const float fHorizontal = float(iMouseX - m_iDragStartX) * m_fSpeed;
    // Summed before the terrain limit below, so a drag held back by the ground still counts in
    // EndDrag.
    m_fAccumulatedVertical += fVertical;
    m_fAccumulatedHorizontal += fHorizontal;
    // Resting on the terrain the view may only tilt down, which lifts the eye.
    if (m_iCollisionState == CAMERA_STATE_CANTGODOWN)
        fVertical = std::max(0.0f, fVertical);
    // Overwrites the rest of the last step instead of adding to it.
    m_fPendingRoll = fHorizontal;
    m_fPendingPitch = fVertical;
    lpReturnPoint->x = m_iDragStartX;
    lpReturnPoint->y = m_iDragStartY;
    return true;
}

bool CCamera::EndDrag()
{
    if (m_isLock)
        return false;
    m_isDragging = false;
    // Length of the net motion, so moves back and forth cancel out. At speed 0.3 a net 3 pixels
    // give 0.9 and return false; 4 give 1.2 and return true.
    const float fLength = std::sqrt(m_fAccumulatedVertical * m_fAccumulatedVertical +
                                    m_fAccumulatedHorizontal * m_fAccumulatedHorizontal);
    m_fAccumulatedVertical = m_fAccumulatedHorizontal = 0.0f;
    return fLength >= 1.0f;
}

void CCamera::Process()
{
    RotateEyeAroundTarget(m_fPendingPitch, m_fPendingRoll);
    // The maximum is applied first, so the nearest distance wins if the maximum is set below it.
    // With nothing pending and the distance in range the ratio is 1 and Zoom leaves the view
    // alone.
    SetDistance(std::max(c_fNearestDistance, std::min(s_fMaxDistance, m_fDistance - m_fPendingDistance)));
    if (m_bProcessTerrainCollision)
        ProcessTerrainCollision();

    m_fPendingRoll = Decay(m_fPendingRoll);
    m_fPendingDistance = Decay(m_fPendingDistance);
    m_fPendingPitch = Decay(m_fPendingPitch);

    // 150 at the nearest distance, 100 at the farthest. A maximum at or under the nearest leaves no range to
    // spread over, so the target stays at 100.
    if (s_fMaxDistance > c_fNearestDistance)
        m_fTargetHeight = (s_fMaxDistance - m_fDistance) * 50.0f / (s_fMaxDistance - c_fNearestDistance) + 100.0f;
    else
        m_fTargetHeight = 100.0f;
}

void CCamera::ProcessTerrainCollision()
{
    const float fClearance = 2.0f * m_fTerrainCollisionRadius;
    D3DXVECTOR3 v3Point;
    // This ray ends one radius under the eye, so a hit means that ground lies between the target
    // and the eye or close beneath the eye.
    if (GetTerrainPickingPointWithRay(m_kTargetRay, &v3Point))
    {
        m_iCollisionState = CAMERA_STATE_CANTGODOWN;
        const D3DXVECTOR3 v3Below = m_v3Eye - m_v3Up * fClearance;
        const float fHeight = GetTerrainHeight(std::floor(v3Below.x), std::floor(v3Below.y));
        // Ground at 500 with an upright up vector and the default radius of 50 asks for an eye at
        // 600. The eye is raised to that height but not lowered to it.
        const float fEyeZ = fHeight + fClearance * m_v3Up.z;
        if (fEyeZ > m_v3Eye.z)
            SetEye(D3DXVECTOR3(m_v3Eye.x, m_v3Eye.y, fEyeZ));
    }
    else
    {
        m_iCollisionState = CAMERA_STATE_NORMAL;
    }

    // A SetEye above has rebuilt the rays, so this test already starts from the lifted eye.
    if (GetTerrainPickingPointWithRay(m_kGroundRay, &v3Point))
    {
        m_iCollisionState = CAMERA_STATE_CANTGODOWN;
        const D3DXVECTOR3 v3ToGround = m_v3Eye - v3Point;
        // With a clearance of 100, an eye 60 from the ground point is put 100 from it along up.
        if (D3DXVec3Length(&v3ToGround) < fClearance)
            SetEye(v3Point + m_v3Up * fClearance);
    }
    else
    {
        m_iCollisionState = CAMERA_STATE_NORMAL;
    }
}

void CCamera::UpdateViewMatrix()
{
    m_v3View = m_v3Target - m_v3Eye;
    // Needs only the horizontal direction, which it normalizes itself, so it can run before the
    // view is normalized. The distance must be taken before that, as the length is 1 afterwards.
    CalculateRoll();
    m_fDistance = D3DXVec3Length(&m_v3View);
    D3DXVec3Normalize(&m_v3View, &m_v3View);

    // Cross is built from the given up, then up again from view and cross. That makes the three
    // perpendicular even when the given up was only roughly right; an up parallel to the view
    // gives no usable cross.
    D3DXVec3Cross(&m_v3Cross, &m_v3Up, &m_v3View);
    D3DXVec3Normalize(&m_v3Cross, &m_v3Cross);
    D3DXVec3Cross(&m_v3Up, &m_v3View, &m_v3Cross);
    D3DXVec3Normalize(&m_v3Up, &m_v3Up);

    // The tilt of up away from z: 0 for a level view, 60 when up.z is 0.5. The clamp keeps
    // rounding from taking acos out of its domain. The angle has no sign of its own, so a view
    // that points upward makes it negative.
    m_fPitch = std::acos(std::clamp(m_v3Up.z, -1.0f, 1.0f)) * c_fRadianToDegree;
    if (m_v3View.z > 0.0f)
        m_fPitch = -m_fPitch;

    D3DXMatrixLookAtRH(&m_matView, &m_v3Eye, &m_v3Target, &m_v3Up);
    D3DXMatrixInverse(&m_matInverseView, nullptr, &m_matView);
    m_matBillboard = m_matInverseView;
    // Without the translation the matrix only turns a quad towards the camera and does not move it
    // to the eye.
    m_matBillboard._41 = m_matBillboard._42 = m_matBillboard._43 = 0.0f;

    m_kTargetRay.SetFromPoints(m_v3Target, m_v3Eye - m_v3Up * m_fTerrainCollisionRadius);
    m_kGroundRay.SetFromDirection(m_v3Eye, -m_v3Up, 2.0f * m_fTerrainCollisionRadius);
}

void CCamera::CalculateRoll()
{
    D3DXVECTOR2 v2View(m_v3View.x, m_v3View.y);
    D3DXVec2Normalize(&v2View, &v2View);
    // Measured from the y axis: a view along +y gives 0, along +x 90 and along -x -90, the sign
    // coming from x.
    m_fRoll = std::acos(std::clamp(v2View.y, -1.0f, 1.0f)) * c_fRadianToDegree;
    if (v2View.x < 0.0f)
        m_fRoll = -m_fRoll;
}
