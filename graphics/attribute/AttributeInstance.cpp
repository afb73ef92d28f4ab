/*
 * Keeps a placed object's height meshes in world space and answers height and ray queries on them.
 * SetObjectPointer takes a reference on the shared data, and UpdateTransform must follow it,
 * because the queries read only the transformed copies and find nothing until those exist. The
 * copies do not follow the matrix by themselves, so a moved object needs another UpdateTransform.
 * Clear undoes both steps and runs on rebinding, on return to the pool and on destruction.
 */
#include "graphics/attribute/AttributeInstance.h"

#include "foundation/log/Debug.h"
#include "graphics/collision/Triangle2D.h"

#include <algorithm>

CDynamicPool<CAttributeInstance> CAttributeInstance::ms_kPool;

CAttributeInstance::CAttributeInstance()
{
    D3DXMatrixIdentity(&m_matGlobal);
}

CAttributeInstance::~CAttributeInstance()
{
    Clear();
}

CAttributeInstance* CAttributeInstance::New()
{
    return ms_kPool.Alloc();
}

void CAttributeInstance::Delete(CAttributeInstance* pInstance)
{
    if (!pInstance)
        return;
    // Its reference goes now: a pooled instance must not keep a resource loaded, nor touch it after the resources
    // are gone at shutdown.
    pInstance->Clear();
    ms_kPool.Free(pInstance);
}

void CAttributeInstance::DestroySystem()
{
    ms_kPool.Destroy();
}

void CAttributeInstance::Clear()
{
    m_fRadius = 0.0f;
    D3DXMatrixIdentity(&m_matGlobal);
    m_v3HeightDataVector.clear();
    if (m_pData)
    {
        // The member is emptied before the release, so the instance holds no pointer to data that
        // this release may destroy.
        CAttributeData* pData = m_pData;
        m_pData = nullptr;
        pData->Release();
    }
}

void CAttributeInstance::SetObjectPointer(CAttributeData* pData)
{
    Clear();
    m_pData = pData;
    if (m_pData)
        m_pData->AddReference();
}

void CAttributeInstance::UpdateTransform(const D3DXMATRIX* c_pmatGlobal)
{
    // Without data nothing is touched: the matrix, radius and meshes keep their earlier values.
    if (!m_pData)
    {
        TraceError("CAttributeInstance::UpdateTransform - no attribute data");
        return;
    }
    m_matGlobal = *c_pmatGlobal;
    m_fRadius = m_pData->GetMaximizeRadius();

    const DWORD dwCount = m_pData->GetHeightDataCount();
    // Both vector levels are resized and fully overwritten, so repeated calls reuse their storage
    // and leave no triangles of an earlier transform.
    m_v3HeightDataVector.resize(dwCount);
    for (DWORD i = 0; i < dwCount; ++i)
    {
        const SHeightData* pHeightData = nullptr;
        m_pData->GetHeightDataPointer(i, &pHeightData);
        const std::vector<D3DXVECTOR3>& c_rLocal = pHeightData->v3VertexVector;
        std::vector<D3DXVECTOR3>& rWorld = m_v3HeightDataVector[i];
        rWorld.resize(c_rLocal.size());
        for (size_t j = 0; j < c_rLocal.size(); ++j)
            D3DXVec3TransformCoord(&rWorld[j], &c_rLocal[j], &m_matGlobal);
    }
}

bool CAttributeInstance::IsInHeight(float fx, float fy) const
{
    // Squared lengths are compared to save the root, and the rim counts as inside: with radius 60,
    // an offset of (36, 48) gives 1296 + 2304 = 3600 and passes.
    const float dx = fx - m_matGlobal._41, dy = fy - m_matGlobal._42;
    return dx * dx + dy * dy <= m_fRadius * m_fRadius;
}

bool CAttributeInstance::GetHeight(float fx, float fy, float* pfz) const
{
    if (m_v3HeightDataVector.empty())
        return false;
    // Map positions carry the world y negated.
    const float qx = fx, qy = -fy;
    if (!IsInHeight(qx, qy))
        return false;

    bool bFound = false;
    for (const std::vector<D3DXVECTOR3>& c_rMesh : m_v3HeightDataVector)
    {
        for (size_t i = 0; i + 3 <= c_rMesh.size(); i += 3)
        {
            const D3DXVECTOR3& a = c_rMesh[i];
            const D3DXVECTOR3& b = c_rMesh[i + 1];
            const D3DXVECTOR3& c = c_rMesh[i + 2];
            // A cheap box test first: a point left of or right of all three corners cannot be
            // inside, and the next test does the same for y.
            if ((qx < a.x && qx < b.x && qx < c.x) || (qx > a.x && qx > b.x && qx > c.x))
                continue;
            if ((qy < a.y && qy < b.y && qy < c.y) || (qy > a.y && qy > b.y && qy > c.y))
                continue;
            if (!IsInTriangle2D(a.x, a.y, b.x, b.y, c.x, c.y, qx, qy))
                continue;

            const D3DXVECTOR3 e1 = b - a, e2 = c - a;
            D3DXVECTOR3 n;
            D3DXVec3Cross(&n, &e1, &e2);
            D3DXVec3Normalize(&n, &n);
            // A vertical triangle has no single height over a point, and the division below would
            // be by zero.
            if (n.z == 0.0f)
                continue;
            // Solves the plane equation for z. For corners (0,0,0), (10,0,10), (0,10,0) the normal
            // is about (-0.707, 0, 0.707), so at x = 4 the height is 2.828 / 0.707 = 4.
            const float h = (D3DXVec3Dot(&n, &a) - n.x * qx - n.y * qy) / n.z;
            *pfz = std::max(*pfz, h);
            bFound = true;
        }
    }
    return bFound;
}

bool CAttributeInstance::PickRay(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Direction, float* pfx,
                                 float* pfy) const
{
    if (m_v3HeightDataVector.empty())
        return false;

    bool bFound = false;
    float fNearest = 0.0f;
    for (const std::vector<D3DXVECTOR3>& c_rMesh : m_v3HeightDataVector)
    {
        for (size_t i = 0; i + 3 <= c_rMesh.size(); i += 3)
        {
            const D3DXVECTOR3* v = &c_rMesh[i];
            const D3DXVECTOR3 e1 = v[1] - v[0], e2 = v[2] - v[0];
            D3DXVECTOR3 n;
            D3DXVec3Cross(&n, &e1, &e2);
            const float fAlong = D3DXVec3Dot(&c_rv3Direction, &n);
            // Parallel to the triangle (or a triangle without area): no single point to take.
            if (fAlong == 0.0f)
                continue;
            const D3DXVECTOR3 v3ToOrigin = c_rv3Origin - v[0];
            // Ray parameter of the plane hit. From z = 10 straight down onto the plane z = 0 with
            // normal (0,0,1), it is -10 / -1 = 10. A negative value is a hit behind the origin and
            // is kept.
            const float s = -D3DXVec3Dot(&v3ToOrigin, &n) / fAlong;
            const D3DXVECTOR3 h = c_rv3Origin + c_rv3Direction * s;

            bool bInside = true;
            for (int k = 0; k < 3 && bInside; ++k)
            {
                const D3DXVECTOR3 v3Edge = v[(k + 1) % 3] - v[k], v3ToHit = h - v[k];
                D3DXVECTOR3 v3Side;
                D3DXVec3Cross(&v3Side, &v3Edge, &v3ToHit);
                // The hit must lie on the inner side of each edge. The normal comes from the same
                // corner order, so either winding works, and a hit exactly on an edge counts.
                bInside = D3DXVec3Dot(&v3Side, &n) >= 0.0f;
            }
            if (!bInside)
                continue;

            const float dx = h.x - c_rv3Origin.x, dy = h.y - c_rv3Origin.y;
            const float fDistance = dx * dx + dy * dy;
            // On equal distances the earlier triangle stays. Without any hit the outputs are not
            // written.
            if (!bFound || fDistance < fNearest)
            {
                bFound = true;
                fNearest = fDistance;
                *pfx = h.x;
                *pfy = h.y;
            }
        }
    }
    return bFound;
}
