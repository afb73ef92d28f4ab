/*
 * Intersects rays with a sphere in three stages, each adding a condition to the one before: on the
 * line, not behind the origin, within a length. The direction must have unit length, and the
 * output is written only on success.
 */
#include "graphics/culling/Sphere.h"

#include <cmath>

bool Sphere::RayIntersection(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Dir, D3DXVECTOR3* pv3Hit) const
{
    const D3DXVECTOR3 v = m_v3Center - c_rv3Origin;
    const float fDistanceSq = D3DXVec3Dot(&v, &v);
    // From inside, the far side is reached by looking back along the reversed ray.
    const D3DXVECTOR3 u = m_fRadius2 > fDistanceSq ? -c_rv3Dir : c_rv3Dir;
    const float e = D3DXVec3Dot(&u, &v);
    // The bracket is the squared distance from the centre to the ray's line, so h is the squared
    // half chord. A line that merely grazes the sphere counts as a miss.
    const float h = m_fRadius2 - (fDistanceSq - e * e);
    if (h <= 0.0f)
        return false;
    *pv3Hit = c_rv3Origin + u * (e - std::sqrt(h));
    return true;
}

bool Sphere::RayIntersectionInFront(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Dir,
                                    D3DXVECTOR3* pv3Hit) const
{
    D3DXVECTOR3 v3Hit;
    if (!RayIntersection(c_rv3Origin, c_rv3Dir, &v3Hit))
        return false;
    const D3DXVECTOR3 v3Offset = v3Hit - c_rv3Origin;
    // The first stage also accepts a sphere wholly behind the origin, which is rejected here.
    if (D3DXVec3Dot(&v3Offset, &c_rv3Dir) < 0.0f)
        return false;
    *pv3Hit = v3Hit;
    return true;
}

bool Sphere::RayIntersectionInRange(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Dir, float fLength,
                                    D3DXVECTOR3* pv3Hit) const
{
    D3DXVECTOR3 v3Hit;
    if (!RayIntersectionInFront(c_rv3Origin, c_rv3Dir, &v3Hit))
        return false;
    const D3DXVECTOR3 v3Offset = v3Hit - c_rv3Origin;
    if (D3DXVec3Dot(&v3Offset, &v3Offset) > fLength * fLength)
        return false;
    *pv3Hit = v3Hit;
    return true;
}
