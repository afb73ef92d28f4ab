/*
 * Finds where a ray meets a triangle, a mesh or a box, with all three resting on the triangle
 * test. A box is turned into eight corners and twelve triangles and handed to the mesh test, which
 * moves the vertices by the matrix into one shared static buffer and tries the triangles in list
 * order. The outputs are written only on a hit, so a caller must check the result before reading
 * them.
 */
#include "graphics/collision/GraphicCollisionObject.h"

#include "foundation/log/Debug.h"

#include <array>
#include <cstring>

bool CGraphicCollisionObject::IntersectTriangle(const D3DXVECTOR3& c_v3Origin, const D3DXVECTOR3& c_v3Direction,
                                                const D3DXVECTOR3& c_v3A, const D3DXVECTOR3& c_v3B,
                                                const D3DXVECTOR3& c_v3C, float* pfx, float* pfy, float* pft)
{
    const D3DXVECTOR3 v3Edge1 = c_v3B - c_v3A;
    const D3DXVECTOR3 v3Edge2 = c_v3C - c_v3A;
    D3DXVECTOR3 v3P;
    D3DXVec3Cross(&v3P, &c_v3Direction, &v3Edge2);
    // The determinant's sign tells which face the ray meets. Flipping it together with the origin
    // offset lets one set of range checks serve both faces.
    float fDet = D3DXVec3Dot(&v3Edge1, &v3P);

    D3DXVECTOR3 v3W;
    if (fDet > 0.0f)
        v3W = c_v3Origin - c_v3A;
    else
    {
        fDet = -fDet;
        v3W = c_v3A - c_v3Origin;
    }
    // A ray parallel to the triangle's plane gives a determinant of about zero, which must be
    // turned away before the divisions below.
    if (fDet < 0.0001f)
        return false;

    // fu and fv are still multiplied by the determinant, so they are compared with fDet instead of
    // 1 and divided only once a hit is certain.
    const float fu = D3DXVec3Dot(&v3W, &v3P);
    if (fu < 0.0f || fu > fDet)
        return false;

    D3DXVECTOR3 v3Q;
    D3DXVec3Cross(&v3Q, &v3W, &v3Edge1);
    const float fv = D3DXVec3Dot(&c_v3Direction, &v3Q);
    if (fv < 0.0f || fu + fv > fDet)
        return false;

    *pfx = c_v3A.x + v3Edge1.x * fu / fDet + v3Edge2.x * fv / fDet;
    *pfy = c_v3A.y + v3Edge1.y * fu / fDet + v3Edge2.y * fv / fDet;
    *pft = D3DXVec3Dot(&v3Edge2, &v3Q) / fDet;
    return true;
}

bool CGraphicCollisionObject::IntersectMesh(const D3DXMATRIX* c_pmatWorld, const void* c_pVertices, DWORD dwStride,
                                            DWORD dwVertexCount, const WORD* c_pIndices, DWORD dwIndexCount,
                                            const D3DXVECTOR3& c_v3Origin, const D3DXVECTOR3& c_v3Direction, float* pfx,
                                            float* pfy, float* pft)
{
    // Every call overwrites this buffer, so two calls must not run at the same time.
    static std::array<D3DXVECTOR3, MESH_VERTEX_MAX> s_v3Transformed;

    if (dwVertexCount > MESH_VERTEX_MAX)
    {
        Tracef("The vertex count of mesh which is worked collision detection is too much : %u / %d", dwVertexCount,
               int(MESH_VERTEX_MAX));
        return false;
    }

    const BYTE* pbVertex = static_cast<const BYTE*>(c_pVertices);
    for (DWORD i = 0; i < dwVertexCount; ++i, pbVertex += dwStride)
    {
        D3DXVECTOR3 v3Position;
        // The position must be the first three floats of each vertex; the stride steps over
        // whatever follows them.
        std::memcpy(&v3Position, pbVertex, sizeof(v3Position));
        D3DXVec3TransformCoord(&s_v3Transformed[i], &v3Position, c_pmatWorld);
    }

    // A trailing incomplete triangle is dropped: 7 indices give two triangles.
    for (DWORD i = 0; i + 3 <= dwIndexCount; i += 3)
    {
        const WORD a = c_pIndices[i], b = c_pIndices[i + 1], c = c_pIndices[i + 2];
        if (a >= dwVertexCount || b >= dwVertexCount || c >= dwVertexCount)
            continue;
        // The first hit in index order ends the search, and it need not be the nearest to the
        // origin.
        if (IntersectTriangle(c_v3Origin, c_v3Direction, s_v3Transformed[a], s_v3Transformed[b], s_v3Transformed[c],
                              pfx, pfy, pft))
            return true;
    }
    return false;
}

bool CGraphicCollisionObject::IntersectCube(const D3DXMATRIX* c_pmatWorld, float fMinX, float fMinY, float fMinZ,
                                            float fMaxX, float fMaxY, float fMaxZ, const D3DXVECTOR3& c_v3Origin,
                                            const D3DXVECTOR3& c_v3Direction, float* pfx, float* pfy, float* pft)
{
    // Two triangles for each face, using the corner numbering built below; the first six indices
    // are the minimum z face.
    static const WORD c_awIndices[36] = {0, 1, 2, 1, 3, 2, 2, 0, 6, 0, 4, 6, 0, 1, 4, 1, 5, 4,
                                         1, 3, 5, 3, 7, 5, 3, 2, 7, 2, 6, 7, 4, 5, 6, 5, 7, 6};
    D3DXVECTOR3 v3Corners[8];
    // The bits of k choose the maximum for x, y and z: corner 5 is maximum x, minimum y, maximum
    // z.
    for (int k = 0; k < 8; ++k)
        v3Corners[k] = D3DXVECTOR3(k & 1 ? fMaxX : fMinX, k & 2 ? fMaxY : fMinY, k & 4 ? fMaxZ : fMinZ);
    return IntersectMesh(c_pmatWorld, v3Corners, sizeof(D3DXVECTOR3), 8, c_awIndices, 36, c_v3Origin, c_v3Direction,
                         pfx, pfy, pft);
}
