/*
 * Derives the six planes of the view volume from the combined matrix, and a bounding sphere from
 * the camera values.
 */
#include "graphics/culling/Frustum.h"

#include <cmath>

namespace
{
D3DXPLANE Column(const D3DXMATRIX& m, int k)
{
    return {m.m[0][k], m.m[1][k], m.m[2][k], m.m[3][k]};
}

D3DXPLANE Sum(const D3DXPLANE& p, const D3DXPLANE& q, float fSign)
{
    return {p.a + fSign * q.a, p.b + fSign * q.b, p.c + fSign * q.c, p.d + fSign * q.d};
}
} // namespace

void Frustum::BuildViewFrustum(const D3DXMATRIX& mat, float fNear, float fFar, float fFov, float fAspect,
                               const D3DXVECTOR3& c_v3Eye, const D3DXVECTOR3& c_v3Look)
{
    // The sphere about the middle of the volume that reaches its far corners.
    const float fLength = fFar - fNear;
    // The field of view is the full vertical angle in degrees, hence the conversion to radians and
    // the half.
    const float fHalfHeight = fFar * std::tan(fFov * 0.0174533f * 0.5f);
    const D3DXVECTOR3 v3FarCorner(fHalfHeight * fAspect, fHalfHeight, fLength * 0.5f);
    m_fRadius = D3DXVec3Length(&v3FarCorner);
    m_v3Center = c_v3Eye + c_v3Look * (fNear + fLength * 0.5f);
    m_bUsingSphere = true;

    const D3DXPLANE c1 = Column(mat, 0), c2 = Column(mat, 1), c3 = Column(mat, 2), c4 = Column(mat, 3);
    // Each plane is one clip-space limit, such as 0 <= z for near and z <= w for far, with its
    // positive side facing inwards.
    const D3DXPLANE planes[6] = {
        c3, Sum(c4, c3, -1.0f), Sum(c4, c1, 1.0f), Sum(c4, c1, -1.0f), Sum(c4, c2, 1.0f), Sum(c4, c2, -1.0f)};
    // Unit normals make plane distances comparable with a sphere's radius.
    for (int i = 0; i < 6; ++i)
        D3DXPlaneNormalize(&m_plane[i], &planes[i]);
}
