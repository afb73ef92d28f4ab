/*
 * Does the segment geometry behind the collision shapes. Short and nearly parallel segments take
 * branches of their own, because the general solution would divide by a value near zero. Distances
 * come back squared and must be compared with squared radii.
 */
#include "graphics/collision/CollisionData.h"

namespace
{
// Below this squared length a segment is a point.
constexpr float c_fPointSegmentLengthSq = 0.01f;
// Below this the two segments are taken as parallel.
constexpr float c_fParallelTerm = 0.1f;

float Clamp01(float f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

using collision::Dot;
} // namespace

UINT GetCollisionDimensionCount(DWORD dwType)
{
    switch (dwType)
    {
    case COLLISION_TYPE_SPHERE:
        return 1;
    case COLLISION_TYPE_PLANE:
    case COLLISION_TYPE_CYLINDER:
        return 2;
    case COLLISION_TYPE_BOX:
    case COLLISION_TYPE_AABB:
    case COLLISION_TYPE_OBB:
        return 3;
    default:
        return 0;
    }
}

void ClosestPointsOfSegments(const D3DXVECTOR3& a0, const D3DXVECTOR3& a1, const D3DXVECTOR3& b0, const D3DXVECTOR3& b1,
                             D3DXVECTOR3* pv3OnA, D3DXVECTOR3* pv3OnB)
{
    const D3DXVECTOR3 da = a1 - a0, db = b1 - b0;
    const float F = Dot(da, da), I = Dot(db, db);
    const bool bPointA = F < c_fPointSegmentLengthSq, bPointB = I < c_fPointSegmentLengthSq;

    if (bPointA && bPointB)
    {
        *pv3OnA = a0;
        *pv3OnB = b0;
        return;
    }
    if (bPointA)
    {
        *pv3OnA = a0;
        *pv3OnB = b0 + db * Clamp01(Dot(a0 - b0, db) / I);
        return;
    }
    if (bPointB)
    {
        *pv3OnB = b0;
        *pv3OnA = a0 + da * Clamp01(Dot(b0 - a0, da) / F);
        return;
    }

    const D3DXVECTOR3 w = b0 - a0;
    const float wa = Dot(w, da), wb = Dot(w, db), D = Dot(da, db);
    // Falls to 0 as the segments become parallel. Perpendicular ones of lengths 2 and 3 give 4 * 9
    // - 0 = 36.
    const float K = F * I - D * D;

    // For A from x = 0 to 10 and B beside it from 4 to 20, s0 is 0.4 and s1 is clamped to 1, so
    // the point on A is at x = 7.
    if (K < c_fParallelTerm && K > -c_fParallelTerm)
    {
        // The middle of the overlap, as seen from the first segment.
        const float s0 = Clamp01(wa / F), s1 = Clamp01(Dot(b1 - a0, da) / F);
        *pv3OnA = a0 + da * ((s0 + s1) * 0.5f);
        *pv3OnB = b0 + db * Clamp01(Dot(*pv3OnA - b0, db) / I);
        return;
    }

    // Solves for the two endless lines, so either value may fall outside 0 to 1 and is then
    // corrected below.
    float tb = (wa * D - wb * F) / K;
    float ta = (wa + tb * D) / F;
    *pv3OnA = a0 + da * ta;
    *pv3OnB = b0 + db * tb;

    if (ta < 0.0f || ta > 1.0f)
    {
        ta = Clamp01(ta);
        *pv3OnA = a0 + da * ta;
        // The point on A has moved to an end, so its partner is found again by projecting it onto
        // B.
        tb = Clamp01(Dot(*pv3OnA - b0, db) / I);
        *pv3OnB = b0 + db * tb;
    }
    else if (tb < 0.0f || tb > 1.0f)
    {
        tb = Clamp01(tb);
        *pv3OnB = b0 + db * tb;
        ta = Clamp01(Dot(*pv3OnB - a0, da) / F);
        *pv3OnA = a0 + da * ta;
    }
}

float PointToSegmentDistance(const D3DXVECTOR3& c_rv3Start, const D3DXVECTOR3& c_rv3End, const D3DXVECTOR3& c_rv3Point)
{
    const D3DXVECTOR3 s = c_rv3End - c_rv3Start, v = c_rv3Point - c_rv3Start;
    // The projection is left multiplied by the squared length, so the end checks need no division.
    // A segment of no length gives 0 and returns before the division below.
    const float t = Dot(v, s);
    if (t <= 0.0f)
        return Dot(v, v);
    const float fLengthSq = Dot(s, s);
    if (t >= fLengthSq)
    {
        const D3DXVECTOR3 e = c_rv3Point - c_rv3End;
        return Dot(e, e);
    }
    D3DXVECTOR3 c;
    D3DXVec3Cross(&c, &v, &s);
    // Squared area over squared base gives the squared height: s = (4, 0, 0) and v = (2, 3, 0)
    // give 144 / 16 = 9.
    return Dot(c, c) / fLengthSq;
}
