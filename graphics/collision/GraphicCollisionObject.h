#pragma once
// Ray tests against a triangle, a transformed triangle mesh and a box, for picking.
#include "graphics/base/GraphicBase.h"
#include "platform/d3d/D3DX8Math.h"

class CGraphicCollisionObject : public CGraphicBase
{
public:
    enum
    {
        MESH_VERTEX_MAX = 1024,
    };

    CGraphicCollisionObject() = default;
    virtual ~CGraphicCollisionObject() = default;

    // Hits on either face count, and so do hits behind the origin. Out: the hit point's x and y, and the distance
    // along the ray in units of the direction's length.
    static bool IntersectTriangle(const D3DXVECTOR3& c_v3Origin, const D3DXVECTOR3& c_v3Direction,
                                  const D3DXVECTOR3& c_v3A, const D3DXVECTOR3& c_v3B, const D3DXVECTOR3& c_v3C,
                                  float* pfx, float* pfy, float* pft);
    // The first triangle of the list that the ray hits, after each vertex is moved by the matrix. At most
    // MESH_VERTEX_MAX vertices; triangles naming a vertex past the count are skipped.
    static bool IntersectMesh(const D3DXMATRIX* c_pmatWorld, const void* c_pVertices, DWORD dwStride,
                              DWORD dwVertexCount, const WORD* c_pIndices, DWORD dwIndexCount,
                              const D3DXVECTOR3& c_v3Origin, const D3DXVECTOR3& c_v3Direction, float* pfx, float* pfy,
                              float* pft);
    static bool IntersectCube(const D3DXMATRIX* c_pmatWorld, float fMinX, float fMinY, float fMinZ, float fMaxX,
                              float fMaxY, float fMaxZ, const D3DXVECTOR3& c_v3Origin, const D3DXVECTOR3& c_v3Direction,
                              float* pfx, float* pfy, float* pft);
};
