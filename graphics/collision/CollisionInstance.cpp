/*
 * Turns collision records into placed shapes and tests a moving sphere against them.
 * BuildCollisionInstance picks the class by record type and fills its data in world space.
 * CollisionTest then reports contact, MovementCollisionTest reports contact that matters for the
 * current step, and GetPushOutVector returns a correction for the sphere's position. Sphere and
 * cylinder share a sideways push, the plane works back along the movement, and the boxes return no
 * push. The tests read both the present and the last position, so the caller must keep the two up
 * to date.
 */
#include "graphics/collision/CollisionInstance.h"

#include <cmath>

namespace
{
// Below this the movement runs along the plane and cannot be traced back to it.
constexpr float c_fPlaneMovementTerm = 0.0001f;
// Below this radius the cylinder's movement test takes no sub-steps.
constexpr float c_fSubStepRadius = 0.0001f;

using collision::Dot;

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 v;
    D3DXVec3Cross(&v, &a, &b);
    return v;
}

D3DXVECTOR3 Unit(const D3DXVECTOR3& a)
{
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, &a);
    return v;
}

D3DXVECTOR3 TransformCoord(const D3DXVECTOR3& v, const D3DXMATRIX& m)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

float HorizontalDistanceSq(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Clamps without assuming lo <= hi: a box placed by a turning matrix may have its corners swapped.
float ClampInto(float f, float fLow, float fHigh)
{
    if (f < fLow)
        return fLow;
    if (f > fHigh)
        return fHigh;
    return f;
}

// The push-out shared by the sphere and the cylinder: sideways to the horizontal movement, out of the combined
// radius. toCenter is P - C, with the z difference already dropped for the cylinder.
D3DXVECTOR3 SidewaysPushOut(const SDynamicSphere& s, const D3DXVECTOR3& toCenter, float fRadius)
{
    const float fReach = s.fRadius + fRadius;
    const float fDistanceSq = Dot(toCenter, toCenter);
    if (fDistanceSq >= fReach * fReach)
        return {0.0f, 0.0f, 0.0f};
    const float dx = s.v3Position.x - s.v3LastPosition.x, dy = s.v3Position.y - s.v3LastPosition.y;
    // The horizontal normal of the movement, as long as the movement itself: a step of (3, 4)
    // gives (4, -3). A sphere that did not move gets a zero vector here and so no push.
    const D3DXVECTOR3 n(dy, -dx, 0.0f);
    const float q = Dot(toCenter, n);
    const float g = q * q - 4.0f * (fReach * fReach - fDistanceSq);
    // The overlap makes the subtracted term positive, so a small q, as when the sphere heads
    // straight for the centre, ends here without a push.
    if (g <= 0.0f)
        return {0.0f, 0.0f, 0.0f};
    const float fRoot = std::sqrt(g);
    const float t1 = (q - fRoot) * 0.5f, t2 = (q + fRoot) * 0.5f;
    // Both roots have the sign of q, so the push goes to the side of the centre where the sphere
    // already is, and the smaller root is the shorter one. With reach 5, distance 4 and q = 10, g
    // is 100 - 36 = 64, the roots are 1 and 9, and the result is half of n.
    const float t = std::fabs(t2) >= std::fabs(t1) ? t1 : t2;
    return n * (t * 0.5f);
}

void BuildPlane(TPlaneData& data, const SStaticCollisionRecord& r, const D3DXMATRIX& w)
{
    D3DXMATRIX matRotation, matTranslation;
    D3DXMatrixRotationQuaternion(&matRotation, &r.quatRotation);
    D3DXMatrixTranslation(&matTranslation, r.v3Position.x, r.v3Position.y, r.v3Position.z);
    // Applied from left to right: the quad turns about its own centre, moves to the record's
    // position and is then placed by w. Another order would swing it around the origin.
    const D3DXMATRIX m = matRotation * matTranslation * w;

    data.v3Position = TransformCoord(r.v3Position, w);
    const float a = r.fDimensions[0] * 0.5f, b = r.fDimensions[1] * 0.5f;
    // Corners 0 and 3 are opposite each other, and 1 and 2 are neighbours of both. The edge
    // vectors below and CollisionTest depend on this order.
    const D3DXVECTOR3 corners[4] = {{-a, -b, 0.0f}, {a, -b, 0.0f}, {-a, b, 0.0f}, {a, b, 0.0f}};
    for (int i = 0; i < 4; ++i)
        data.v3QuadPosition[i] = TransformCoord(corners[i], m);

    const D3DXVECTOR3* c = data.v3QuadPosition;
    const D3DXVECTOR3 u = Unit(c[1] - c[0]), v = Unit(c[2] - c[0]);
    const D3DXVECTOR3 w1 = Unit(c[1] - c[3]), w2 = Unit(c[2] - c[3]);
    data.v3Normal = Unit(Cross(u, v));
    const D3DXVECTOR3& n = data.v3Normal;
    // Each vector lies in the plane and points inward from one edge. With u along x and v along y
    // they are +y, +x, -x and -y. The first two belong to the edges meeting at corner 0, the last
    // two to those meeting at corner 3.
    data.v3InsideVector[0] = Cross(n, u);
    data.v3InsideVector[1] = Cross(v, n);
    data.v3InsideVector[2] = Cross(w1, n);
    data.v3InsideVector[3] = Cross(n, w2);
}
} // namespace

CBaseCollisionInstance* CBaseCollisionInstance::BuildCollisionInstance(const SStaticCollisionRecord& r,
                                                                       const D3DXMATRIX& w)
{
    const D3DXVECTOR3 v3Dimensions(r.fDimensions[0], r.fDimensions[1], r.fDimensions[2]);
    switch (r.dwType)
    {
    case COLLISION_TYPE_PLANE:
    {
        CPlaneCollisionInstance* pkInstance = CPlaneCollisionInstance::New();
        BuildPlane(pkInstance->GetAttribute(), r, w);
        return pkInstance;
    }
    case COLLISION_TYPE_SPHERE:
    {
        CSphereCollisionInstance* pkInstance = CSphereCollisionInstance::New();
        pkInstance->GetAttribute().v3Position = TransformCoord(r.v3Position, w);
        // The radius is taken as recorded, so a scale in w moves the centre without resizing the
        // sphere.
        pkInstance->GetAttribute().fRadius = r.fDimensions[0];
        return pkInstance;
    }
    case COLLISION_TYPE_CYLINDER:
    {
        CCylinderCollisionInstance* pkInstance = CCylinderCollisionInstance::New();
        TCylinderData& data = pkInstance->GetAttribute();
        // This is the bottom of the axis, not its middle: TouchesSegment runs the height up from
        // here along world z, so a tilt in w does not tilt the cylinder.
        data.v3Position = TransformCoord(r.v3Position, w);
        data.fRadius = r.fDimensions[0];
        data.fHeight = r.fDimensions[1];
        return pkInstance;
    }
    case COLLISION_TYPE_AABB:
    {
        CAABBCollisionInstance* pkInstance = CAABBCollisionInstance::New();
        // The record holds the centre and half sizes: a centre x of 10 with a half size of 1 spans
        // 9 to 11 before w is applied.
        pkInstance->GetAttribute().v3Min = TransformCoord(r.v3Position - v3Dimensions, w);
        pkInstance->GetAttribute().v3Max = TransformCoord(r.v3Position + v3Dimensions, w);
        return pkInstance;
    }
    case COLLISION_TYPE_OBB:
    {
        COBBCollisionInstance* pkInstance = COBBCollisionInstance::New();
        TOBBData& data = pkInstance->GetAttribute();
        // The placed centre; the sizes are not scaled by the placement.
        const D3DXVECTOR3 k =
            (TransformCoord(r.v3Position - v3Dimensions, w) + TransformCoord(r.v3Position + v3Dimensions, w)) * 0.5f;
        data.v3Min = k - v3Dimensions;
        data.v3Max = k + v3Dimensions;
        data.matRot = w;
        // The centre already contains the translation, and CollisionTest applies this matrix to
        // offsets from the centre. Setting _44 to 1 keeps the divide in TransformCoord from
        // changing the result.
        data.matRot._41 = data.matRot._42 = data.matRot._43 = 0.0f;
        data.matRot._44 = 1.0f;
        return pkInstance;
    }
    default:
        // COLLISION_TYPE_BOX ends here as well as an unknown type, so callers must be ready for
        // null.
        return nullptr;
    }
}

void CBaseCollisionInstance::DestroySystem()
{
    // One call for each class that BuildCollisionInstance can create; a new shape class needs its
    // own line here.
    CSphereCollisionInstance::DestroyPool();
    CCylinderCollisionInstance::DestroyPool();
    CAABBCollisionInstance::DestroyPool();
    COBBCollisionInstance::DestroyPool();
    CPlaneCollisionInstance::DestroyPool();
}

// Sphere.

bool CSphereCollisionInstance::CollisionTest(const SDynamicSphere& s) const
{
    const float fReach = s.fRadius + m_attribute.fRadius;
    // Measures from the whole path of the step, so a fast sphere cannot jump over the shape. Radii
    // 1 and 2 hit below a squared distance of 9; exact contact is not a hit.
    return PointToSegmentDistance(s.v3LastPosition, s.v3Position, m_attribute.v3Position) < fReach * fReach;
}

bool CSphereCollisionInstance::MovementCollisionTest(const SDynamicSphere& s) const
{
    if (!CollisionTest(s))
        return false;
    // Contact counts only when the step brought the sphere nearer horizontally, so one that
    // already overlaps can still move away.
    return HorizontalDistanceSq(m_attribute.v3Position, s.v3LastPosition) >
           HorizontalDistanceSq(m_attribute.v3Position, s.v3Position);
}

D3DXVECTOR3 CSphereCollisionInstance::GetPushOutVector(const SDynamicSphere& s) const
{
    return SidewaysPushOut(s, s.v3Position - m_attribute.v3Position, m_attribute.fRadius);
}

// Cylinder.

bool CCylinderCollisionInstance::TouchesSegment(const D3DXVECTOR3& c_rv3Last, const D3DXVECTOR3& c_rv3Position,
                                                float fRadius) const
{
    const TCylinderData& d = m_attribute;
    // The two height checks look at the present position only. For a base at 0, height 10 and
    // radius 1, a sphere at z = 11.5 is out, while one at 10.5 goes on to the distance test.
    if (d.v3Position.z > c_rv3Position.z + fRadius)
        return false;
    if (c_rv3Position.z - fRadius > d.v3Position.z + d.fHeight)
        return false;
    const D3DXVECTOR3 v3Top(d.v3Position.x, d.v3Position.y, d.v3Position.z + d.fHeight);
    D3DXVECTOR3 v3OnAxis, v3OnMove;
    ClosestPointsOfSegments(d.v3Position, v3Top, c_rv3Last, c_rv3Position, &v3OnAxis, &v3OnMove);
    // The gap runs between the cylinder's axis and the path of the step, so both radii together
    // are the limit. Exact contact is a hit here.
    const D3DXVECTOR3 v3Gap = v3OnAxis - v3OnMove;
    const float fReach = d.fRadius + fRadius;
    return Dot(v3Gap, v3Gap) <= fReach * fReach;
}

bool CCylinderCollisionInstance::CollisionTest(const SDynamicSphere& s) const
{
    return TouchesSegment(s.v3LastPosition, s.v3Position, s.fRadius);
}

bool CCylinderCollisionInstance::MovementCollisionTest(const SDynamicSphere& s) const
{
    if (CollisionTest(s) && HorizontalDistanceSq(m_attribute.v3Position, s.v3LastPosition) >
                                HorizontalDistanceSq(m_attribute.v3Position, s.v3Position))
        return true;

    // Also keeps the step count below from dividing by a radius near zero.
    if (s.fRadius <= c_fSubStepRadius)
        return false;
    const D3DXVECTOR3 v3Move = s.v3Position - s.v3LastPosition;
    const float fLength = D3DXVec3Length(&v3Move);
    // A step shorter than the sphere's diameter is left to the test above.
    if (fLength < 2.0f * s.fRadius)
        return false;

    // A long step could jump past the cylinder: test the sphere at points no more than half its radius apart.
    const int iSteps = int(2.0f * fLength / s.fRadius);
    // The length is at least twice the radius here, so there are at least 4 steps and no division
    // by zero. Length 10 with radius 2 gives 10 steps of 1. The count is cut to a whole number, so
    // length 4.9 gives 4 steps of 1.225.
    const D3DXVECTOR3 v3Step = v3Move / float(iSteps);
    for (int k = 1; k <= iSteps; ++k)
    {
        // The last point is the exact end, free of the rounding in the multiplied step.
        const D3DXVECTOR3 v3At = k == iSteps ? s.v3Position : s.v3LastPosition + v3Step * float(k);
        // Passing the same point twice makes the path a point, a case ClosestPointsOfSegments
        // handles. The height checks now apply at this point instead of at the end of the step.
        if (TouchesSegment(v3At, v3At, s.fRadius))
            return true;
    }
    return false;
}

D3DXVECTOR3 CCylinderCollisionInstance::GetPushOutVector(const SDynamicSphere& s) const
{
    D3DXVECTOR3 v3ToCenter = s.v3Position - m_attribute.v3Position;
    // The axis is vertical, so height must not count as distance from it.
    v3ToCenter.z = 0.0f;
    return SidewaysPushOut(s, v3ToCenter, m_attribute.fRadius);
}

// Axis-aligned box.

namespace
{
D3DXVECTOR3 ClampIntoBox(const D3DXVECTOR3& p, const D3DXVECTOR3& m, const D3DXVECTOR3& M)
{
    return {ClampInto(p.x, m.x, M.x), ClampInto(p.y, m.y, M.y), ClampInto(p.z, m.z, M.z)};
}

bool StrictlyInside(const D3DXVECTOR3& q, const D3DXVECTOR3& m, const D3DXVECTOR3& M)
{
    return q.x > m.x && q.x < M.x && q.y > m.y && q.y < M.y && q.z > m.z && q.z < M.z;
}

// Within the radius of the box in the horizontal plane; height is not considered.
bool HorizontallyNear(const D3DXVECTOR3& q, const D3DXVECTOR3& p, float fRadius)
{
    return HorizontalDistanceSq(q, p) <= fRadius * fRadius;
}
} // namespace

bool CAABBCollisionInstance::CollisionTest(const SDynamicSphere& s) const
{
    // Looks at the two ends of the step, not at the path between them.
    for (const D3DXVECTOR3* pv3 : {&s.v3Position, &s.v3LastPosition})
    {
        // The nearest point of the box, or the point itself when it is inside. For a box from 0 to
        // 4 in x and y, (5, 2) has (4, 2) as its nearest point, so a radius of 1 touches at
        // whatever height.
        const D3DXVECTOR3 q = ClampIntoBox(*pv3, m_attribute.v3Min, m_attribute.v3Max);
        if (StrictlyInside(q, m_attribute.v3Min, m_attribute.v3Max) || HorizontallyNear(q, *pv3, s.fRadius))
            return true;
    }
    return false;
}

bool CAABBCollisionInstance::MovementCollisionTest(const SDynamicSphere& s) const
{
    for (const D3DXVECTOR3* pv3 : {&s.v3Position, &s.v3LastPosition})
        if (HorizontallyNear(ClampIntoBox(*pv3, m_attribute.v3Min, m_attribute.v3Max), *pv3, s.fRadius))
            return true;
    return false;
}

D3DXVECTOR3 CAABBCollisionInstance::GetPushOutVector(const SDynamicSphere&) const
{
    return {0.0f, 0.0f, 0.0f};
}

// Oriented box.

bool COBBCollisionInstance::CollisionTest(const SDynamicSphere& s) const
{
    const TOBBData& d = m_attribute;
    // The turn below is about the box centre, so the centre is taken off before it and added back
    // after it.
    const D3DXVECTOR3 k = (d.v3Min + d.v3Max) * 0.5f;
    for (const D3DXVECTOR3* pv3 : {&s.v3Position, &s.v3LastPosition})
    {
        const D3DXVECTOR3 p = TransformCoord(*pv3 - k, d.matRot) + k;
        // The z value passes through unclamped because the distance test is horizontal; the height
        // of the box plays no part.
        const D3DXVECTOR3 q(ClampInto(p.x, d.v3Min.x, d.v3Max.x), ClampInto(p.y, d.v3Min.y, d.v3Max.y), p.z);
        if (HorizontallyNear(q, p, s.fRadius))
            return true;
    }
    return false;
}

bool COBBCollisionInstance::MovementCollisionTest(const SDynamicSphere& s) const
{
    // As with the other box, contact alone decides, whichever way the sphere moves.
    return CollisionTest(s);
}

D3DXVECTOR3 COBBCollisionInstance::GetPushOutVector(const SDynamicSphere&) const
{
    return {0.0f, 0.0f, 0.0f};
}

// Plane.

bool CPlaneCollisionInstance::CollisionTest(const SDynamicSphere& s) const
{
    const TPlaneData& d = m_attribute;
    const float R = s.fRadius;
    const float dP = Dot(d.v3Normal, s.v3Position - d.v3Position);
    const float dL = Dot(d.v3Normal, s.v3LastPosition - d.v3Position);
    // Opposite signs mean the step went through the plane, which counts even when both ends are
    // farther off than the radius: 5 before and -5 now is a crossing for radius 1. Without a
    // crossing, the present distance must be within the radius.
    const bool bCrosses = (dP > 0.0f && dL < 0.0f) || (dP < 0.0f && dL > 0.0f);
    if (!bCrosses && (dP < -R || dP > R))
        return false;

    const D3DXVECTOR3 v3FromC0 = s.v3Position - d.v3QuadPosition[0];
    const D3DXVECTOR3 v3FromC3 = s.v3Position - d.v3QuadPosition[3];
    // Distances inward from the four edges at the present position. Allowing down to -R widens the
    // quad by the radius on each side, so a sphere overlapping an edge still hits.
    return Dot(d.v3InsideVector[0], v3FromC0) > -R && Dot(d.v3InsideVector[1], v3FromC0) > -R &&
           Dot(d.v3InsideVector[2], v3FromC3) > -R && Dot(d.v3InsideVector[3], v3FromC3) > -R;
}

bool CPlaneCollisionInstance::MovementCollisionTest(const SDynamicSphere& s) const
{
    if (!CollisionTest(s))
        return false;
    const float dP = Dot(m_attribute.v3Normal, s.v3Position - m_attribute.v3Position);
    const float dL = Dot(m_attribute.v3Normal, s.v3LastPosition - m_attribute.v3Position);
    // Only a step that ends nearer to the plane than it began counts, so a sphere can move off a
    // plane it touches.
    return std::fabs(dL) > std::fabs(dP);
}

D3DXVECTOR3 CPlaneCollisionInstance::GetPushOutVector(const SDynamicSphere& s) const
{
    const D3DXVECTOR3& n = m_attribute.v3Normal;
    const D3DXVECTOR3 v = s.v3Position - s.v3LastPosition;
    const float b = Dot(n, v);
    // A movement along the plane has almost no part towards it, and the division by b would give a
    // huge push.
    if (b >= -c_fPlaneMovementTerm && b <= c_fPlaneMovementTerm)
        return {0.0f, 0.0f, 0.0f};
    const float dP = Dot(n, s.v3Position - m_attribute.v3Position);
    // The share of the movement that leads to the plane. With dP = -2 and b = -4 it is -0.5, half
    // a step back. It is positive when the sphere has not reached the plane yet. A negative b
    // means it came from the side the normal points to, so the radius is then added along the
    // normal.
    const float u = -dP / b;
    // Back along the movement to the plane, then the radius off it on the side the sphere came from.
    return b >= 0.0f ? v * u - n * s.fRadius : v * u + n * s.fRadius;
}
