// The map's window of patch proxies around the viewer, the quadtree over it and the view frustum its culling uses.
#include "foundation/log/Debug.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"

#include <algorithm>
#include <cmath>

// Sizes the square proxy window from the view radius and fills the shared index buffers. The
// quadtree is left alone, so BuildQuadTree must run afterwards: its nodes number proxies by
// m_wPatchCount.
void CMapOutdoor::CreatePatchIndexBuffers()
{
    DestroyPatchIndexBuffers();
    const int iRadius = std::clamp(m_lViewRadius, 0, c_iMaxViewRadius);
    // Two more than the whole patches that fit, because a window that is not aligned cuts into a
    // patch at either end. With 16-cell patches and a radius of 40 this gives 80 / 16 + 2 = 7 per
    // side.
    m_wPatchCount = WORD(iRadius * 2 / CTerrainPatch::PATCH_XSIZE + 2);
    m_PatchProxies.assign(size_t(m_wPatchCount) * m_wPatchCount, CTerrainPatchProxy());
    m_wPatchVertexCount = CTerrainPatch::PATCH_VERTEX_COUNT;
    m_wPatchFaceCount = CTerrainPatch::PATCH_XSIZE * CTerrainPatch::PATCH_YSIZE * 6;
    m_wTerrainVertexStride = sizeof(HardwareTransformPatch_SSourceVertex);
    m_wPatchCellCount = CTerrainPatch::PATCH_XSIZE;
    SetIndexBuffer();
}

void CMapOutdoor::DestroyPatchIndexBuffers()
{
    m_PatchProxies.clear();
    m_wPatchCount = 0;
    for (int i = 0; i < 3; ++i)
    {
        m_IndexBuffer[i].Destroy();
        m_wNumIndices[i] = 0;
    }
    m_PatchVector.clear();
}

namespace
{
std::unique_ptr<CTerrainQuadtreeNode> NewNode(long x0, long y0, long x1, long y1, long lPatchCount)
{
    // Both ends of a range are inclusive, so x1 = x0 - 1 means empty and yields no node.
    if (x1 - x0 + 1 <= 0 || y1 - y0 + 1 <= 0)
        return nullptr;
    auto pNode = std::make_unique<CTerrainQuadtreeNode>();
    pNode->x0 = x0;
    pNode->y0 = y0;
    pNode->x1 = x1;
    pNode->y1 = y1;
    pNode->Size = std::max(x1 - x0 + 1, y1 - y0 + 1);
    pNode->PatchNum = x0 + y0 * lPatchCount;
    return pNode;
}

void SubDivideNode(CTerrainQuadtreeNode* pNode, long lPatchCount)
{
    // An odd side gives its extra patch to the east and south: a 7 x 7 root splits at 3 into 3 x
    // 3, 4 x 3, 3 x 4 and 4 x 4. A node 2 wide and 1 high has no southern children. Recursion
    // stops at single patches.
    const long half = pNode->Size / 2;
    const long x0 = pNode->x0, y0 = pNode->y0, x1 = pNode->x1, y1 = pNode->y1;
    pNode->NW_Node = NewNode(x0, y0, x0 + half - 1, y0 + half - 1, lPatchCount);
    pNode->NE_Node = NewNode(x0 + half, y0, x1, y0 + half - 1, lPatchCount);
    pNode->SW_Node = NewNode(x0, y0 + half, x0 + half - 1, y1, lPatchCount);
    pNode->SE_Node = NewNode(x0 + half, y0 + half, x1, y1, lPatchCount);
    for (CTerrainQuadtreeNode* pChild :
         {pNode->NW_Node.get(), pNode->NE_Node.get(), pNode->SW_Node.get(), pNode->SE_Node.get()})
        if (pChild && pChild->Size > 1)
            SubDivideNode(pChild, lPatchCount);
}
} // namespace

void CMapOutdoor::BuildQuadTree()
{
    DestroyQuadTree();
    if (m_wPatchCount == 0)
    {
        TraceError("MapOutdoor::BuildQuadTree : m_wPatchCount is zero, you must call ConvertPatchSplat before call "
                   "this method.");
        return;
    }
    m_pRootNode = NewNode(0, 0, m_wPatchCount - 1, m_wPatchCount - 1, m_wPatchCount);
    if (!m_pRootNode)
    {
        TraceError("CMapOutdoor::BuildQuadTree() RootNode is NULL");
        return;
    }
    if (m_pRootNode->Size > 1)
        SubDivideNode(m_pRootNode.get(), m_wPatchCount);
}

void CMapOutdoor::DestroyQuadTree()
{
    m_pRootNode.reset();
}

void CMapOutdoor::AssignPatchProxies(int iPatchNumX, int iPatchNumY)
{
    // Everything is released first, so proxies the new window does not reach cannot keep patches
    // from the previous position.
    for (CTerrainPatchProxy& rProxy : m_PatchProxies)
    {
        rProxy.SetUsed(false);
        rProxy.SetTerrainPatch(nullptr);
    }

    const int r = m_lViewRadius;
    // The window runs from centre - r up to, but not including, centre + r, and is cut at
    // multiples of 16. A centre of 50 with r = 20 gives four columns: 30-32, 32-48, 48-64 and
    // 64-70.
    const int iRows = (iPatchNumY + r - 1) / 16 - (iPatchNumY - r) / 16 + 1;
    const int iColumns = (iPatchNumX + r - 1) / 16 - (iPatchNumX - r) / 16 + 1;
    int y0 = iPatchNumY - r;
    for (int i = 0; i < iRows; ++i)
    {
        const int y1 = std::min((y0 / 16 + 1) * 16, iPatchNumY + r);
        int x0 = iPatchNumX - r;
        for (int j = 0; j < iColumns; ++j)
        {
            const int x1 = std::min((x0 / 16 + 1) * 16, iPatchNumX + r);
            if (j < m_wPatchCount && i < m_wPatchCount)
                AssignPatchProxy(j + i * m_wPatchCount, x0, y0, x1, y1);
            x0 = x1;
        }
        y0 = y1;
    }
    // The node spheres are computed from the proxies' patches, so they are stale until this runs
    // after the assignment.
    UpdateQuadTreeBounds(m_pRootNode.get());
}

void CMapOutdoor::AssignPatchProxy(int iPatchNum, int x0, int y0, int x1, int y1)
{
    if (iPatchNum < 0 || size_t(iPatchNum) >= m_PatchProxies.size())
        return;
    // Slots form a 3 x 3 grid of terrains, 128 cells a side, with the centre one at slot 4. A
    // piece wholly outside the centre is shifted into its neighbour's own coordinates: x -32 to
    // -16, y 0 to 16 becomes x0 = 96 in slot 3, patch 6.
    int iRow = 1, iColumn = 1;
    if (y0 < 0 && y1 <= 0)
    {
        iRow = 0;
        y0 += 128;
    }
    else if (y0 >= 128 && y1 > 128)
    {
        iRow = 2;
        y0 -= 128;
    }
    if (x0 < 0 && x1 <= 0)
    {
        iColumn = 0;
        x0 += 128;
    }
    else if (x0 >= 128 && x1 > 128)
    {
        iColumn = 2;
        x0 -= 128;
    }
    CTerrainPatchProxy& rProxy = m_PatchProxies[size_t(iPatchNum)];
    const BYTE bySlot = BYTE(iRow * 3 + iColumn);
    rProxy.SetTerrainNum(bySlot);

    CTerrain* pTerrain = m_pTerrain[bySlot];
    const int px = x0 / 16, py = y0 / 16;
    // The proxy keeps its terrain number here but stays unused, so the bounds pass skips it.
    if (!pTerrain || px < 0 || py < 0)
        return;
    // Clamped before narrowing, since a plain BYTE cast would wrap 256 to patch 0.
    if (CTerrainPatch* pPatch = pTerrain->GetTerrainPatchPtr(BYTE(std::min(px, 255)), BYTE(std::min(py, 255))))
    {
        rProxy.SetTerrainPatch(pPatch);
        rProxy.SetPatchNum(short(py * 8 + px));
        rProxy.SetUsed(true);
    }
}

void CMapOutdoor::UpdateQuadTreeBounds(CTerrainQuadtreeNode* pNode)
{
    if (!pNode)
        return;
    float fMinX = 0, fMaxX = 0, fMinY = 0, fMaxY = 0, fMinZ = 0, fMaxZ = 0;
    const auto Bounds = [this](long lIndex) -> const CTerrainPatch*
    {
        if (lIndex < 0 || size_t(lIndex) >= m_PatchProxies.size() || !m_PatchProxies[size_t(lIndex)].isUsed())
            return nullptr;
        return m_PatchProxies[size_t(lIndex)].GetTerrainPatchPtr();
    };
    // Seeds the box with the node's first patch. If that proxy is unused the box starts at the
    // origin and only widens, so the sphere may be larger than the used patches need but still
    // encloses them.
    if (const CTerrainPatch* pPatch = Bounds(pNode->PatchNum))
    {
        fMinX = pPatch->GetMinX(), fMaxX = pPatch->GetMaxX(), fMinY = pPatch->GetMinY();
        fMaxY = pPatch->GetMaxY(), fMinZ = pPatch->GetMinZ(), fMaxZ = pPatch->GetMaxZ();
    }
    // Each node scans its own patches instead of merging its children, so parents can be finished
    // before the recursion below.
    for (long y = pNode->y0; y <= pNode->y1; ++y)
        for (long x = pNode->x0; x <= pNode->x1; ++x)
            if (const CTerrainPatch* pPatch = Bounds(x + y * m_wPatchCount))
            {
                fMinX = std::min(fMinX, pPatch->GetMinX());
                fMaxX = std::max(fMaxX, pPatch->GetMaxX());
                fMinY = std::min(fMinY, pPatch->GetMinY());
                fMaxY = std::max(fMaxY, pPatch->GetMaxY());
                fMinZ = std::min(fMinZ, pPatch->GetMinZ());
                fMaxZ = std::max(fMaxZ, pPatch->GetMaxZ());
            }
    pNode->center = D3DXVECTOR3((fMinX + fMaxX) * 0.5f, (fMinY + fMaxY) * 0.5f, (fMinZ + fMaxZ) * 0.5f);
    const float dx = fMaxX - fMinX, dy = fMaxY - fMinY, dz = fMaxZ - fMinZ;
    // Half the box diagonal, so the sphere reaches the corners: a 200 x 200 x 100 box has a
    // diagonal of 300 and a radius of 150.
    pNode->radius = std::sqrt(dx * dx + dy * dy + dz * dz) * 0.5f;

    UpdateQuadTreeBounds(pNode->NW_Node.get());
    UpdateQuadTreeBounds(pNode->NE_Node.get());
    UpdateQuadTreeBounds(pNode->SW_Node.get());
    UpdateQuadTreeBounds(pNode->SE_Node.get());
}

void CMapOutdoor::BuildViewFrustum(const D3DXMATRIX& c_rkMat)
{
    const auto Column = [&c_rkMat](int j)
    { return D3DXPLANE(c_rkMat(0, j), c_rkMat(1, j), c_rkMat(2, j), c_rkMat(3, j)); };
    const auto Add = [](const D3DXPLANE& a, const D3DXPLANE& b, float s)
    { return D3DXPLANE(a.a + s * b.a, a.b + s * b.b, a.c + s * b.c, a.d + s * b.d); };
    const D3DXPLANE c0 = Column(0), c1 = Column(1), c2 = Column(2), c3 = Column(3);
    // Points are row vectors, so clip x, y, z and w are dot products with columns 0 to 3. Each
    // plane restates one clip limit as a value that is not negative inside: z >= 0, z <= w, then
    // -w <= x <= w and -w <= y <= w.
    m_plane[0] = c2;
    m_plane[1] = Add(c3, c2, -1.0f);
    m_plane[2] = Add(c3, c0, 1.0f);
    m_plane[3] = Add(c3, c0, -1.0f);
    m_plane[4] = Add(c3, c1, 1.0f);
    m_plane[5] = Add(c3, c1, -1.0f);
    for (D3DXPLANE& rPlane : m_plane)
    {
        // Unit normals make a plane's value at a point a true distance, which can be compared with
        // a node's radius. A plane with a zero normal is left as it is, avoiding a division by
        // zero.
        const float fLength = std::sqrt(rPlane.a * rPlane.a + rPlane.b * rPlane.b + rPlane.c * rPlane.c);
        if (fLength > 0.0f)
            rPlane = D3DXPLANE(rPlane.a / fLength, rPlane.b / fLength, rPlane.c / fLength, rPlane.d / fLength);
    }
}
