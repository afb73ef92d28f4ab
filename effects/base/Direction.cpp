/*
 * Builds the rotation between two directions from their dot and cross products, without
 * trigonometric calls, and multiplies quaternions.
 */
#include "effects/base/Direction.h"

#include <cmath>

void QuaternionFromTwoDirections(D3DXQUATERNION* pOut, const D3DXVECTOR3* c_pv3From, const D3DXVECTOR3* c_pv3To)
{
    const D3DXVECTOR3& a = *c_pv3From;
    const D3DXVECTOR3& b = *c_pv3To;
    if (a == b)
    {
        *pOut = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    // For unit vectors this is the square of twice the half angle's cosine. At a right angle it is
    // 2, so s is about 1.414 and w about 0.707.
    const float fTwice = (D3DXVec3Dot(&a, &b) + 1.0f) * 2.0f;
    // Negating the test also catches NaN, which a plain "<= 0" would let through to the root.
    if (a == -b || !(fTwice > 0.0f))
    {
        *pOut = D3DXQUATERNION(0.0f, 0.0f, 1.0f, 0.0f);
        return;
    }
    const float s = std::sqrt(fTwice);
    D3DXVECTOR3 v3Axis;
    D3DXVec3Cross(&v3Axis, &a, &b);
    *pOut = D3DXQUATERNION(v3Axis.x / s, v3Axis.y / s, v3Axis.z / s, s / 2.0f);
}

D3DXQUATERNION HamiltonProduct(const D3DXQUATERNION& a, const D3DXQUATERNION& b)
{
    return D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
