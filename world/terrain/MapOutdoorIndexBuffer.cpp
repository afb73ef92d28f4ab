// The three level-of-detail index lists every patch shares. Blocks on the patch's border keep every border vertex,
// so patches of any two levels meet without cracks.
#include "foundation/log/Debug.h"
#include "graphics/state/StateManager.h"
#include "world/map/MapOutdoor.h"

#include <cstring>
#include <vector>

namespace
{
constexpr int c_iStride = CTerrainPatch::PATCH_VERTEX_STRIDE;
constexpr int c_iIndexBufferSize = 1024;

using TIndices = std::vector<WORD>;

// Appends a triangle wound like the inner blocks (clockwise on the screen with rows going down).
void AddTriangle(TIndices& rIndices, int a, int b, int c)
{
    const int ax = a % c_iStride, ay = a / c_iStride;
    const int cross = (b % c_iStride - ax) * (c / c_iStride - ay) - (b / c_iStride - ay) * (c % c_iStride - ax);
    rIndices.push_back(WORD(a));
    rIndices.push_back(WORD(cross < 0 ? b : c));
    rIndices.push_back(WORD(cross < 0 ? c : b));
}

// The four sides of a block that lie on the patch's border.
struct SBorder
{
    bool top, left, right, bottom;
    bool Any() const { return top || left || right || bottom; }
};

// A square block of n cells at q: two triangles inside the patch; on the border a fan around its centre through
// its corners, with the middle of every border side inserted (only for n = 2).
void AddLevel1Block(TIndices& rIndices, int q, SBorder border)
{
    if (!border.Any())
    {
        AddTriangle(rIndices, q, q + 2 * c_iStride, q + 2);
        AddTriangle(rIndices, q + 2 * c_iStride, q + 2 * c_iStride + 2, q + 2);
        return;
    }
    const int c = q + c_iStride + 1;
    std::vector<int> ring;
    ring.push_back(q);
    if (border.top)
        ring.push_back(q + 1);
    ring.push_back(q + 2);
    if (border.right)
        ring.push_back(q + c_iStride + 2);
    ring.push_back(q + 2 * c_iStride + 2);
    if (border.bottom)
        ring.push_back(q + 2 * c_iStride + 1);
    ring.push_back(q + 2 * c_iStride);
    if (border.left)
        ring.push_back(q + c_iStride);
    for (size_t k = 0; k < ring.size(); ++k)
        AddTriangle(rIndices, ring[k], c, ring[(k + 1) % ring.size()]);
}

void AddLevel2Block(TIndices& rIndices, int q, SBorder border)
{
    const int n = 4 * c_iStride;
    if (!border.Any())
    {
        AddTriangle(rIndices, q, q + n, q + 4);
        AddTriangle(rIndices, q + n, q + n + 4, q + 4);
        return;
    }
    // The 2 x 2 sub-blocks that touch the border become level-1 blocks with their border sides split.
    bool abSub[2][2] = {};
    for (int sy = 0; sy < 2; ++sy)
        for (int sx = 0; sx < 2; ++sx)
        {
            const SBorder sub{border.top && sy == 0, border.left && sx == 0, border.right && sx == 1,
                              border.bottom && sy == 1};
            const bool isCorner = (border.top || border.bottom) && (border.left || border.right);
            if (sub.Any() || isCorner)
            {
                AddLevel1Block(rIndices, q + sy * 2 * c_iStride + sx * 2, sub);
                abSub[sy][sx] = true;
            }
        }
    if (abSub[0][0] && abSub[0][1] && abSub[1][0] && abSub[1][1])
        return;
    // The inner half: three coarse triangles around the centre.
    const int c = q + 2 * c_iStride + 2;
    int path[4];
    if (border.top)
        path[0] = q + 2 * c_iStride, path[1] = q + n, path[2] = q + n + 4, path[3] = q + 2 * c_iStride + 4;
    else if (border.bottom)
        path[0] = q + 2 * c_iStride, path[1] = q, path[2] = q + 4, path[3] = q + 2 * c_iStride + 4;
    else if (border.left)
        path[0] = q + 2, path[1] = q + 4, path[2] = q + n + 4, path[3] = q + n + 2;
    else
        path[0] = q + 2, path[1] = q, path[2] = q + n, path[3] = q + n + 2;
    for (int k = 0; k < 3; ++k)
        AddTriangle(rIndices, path[k], path[k + 1], c);
}

TIndices MakeLevel0()
{
    TIndices indices;
    int v = 0;
    for (int r = 0; r < CTerrainPatch::PATCH_YSIZE; ++r)
    {
        if (r > 0)
        {
            indices.push_back(WORD(v + c_iStride)); // a degenerate pair turns the strip
            indices.push_back(WORD(v + c_iStride));
            v += c_iStride;
        }
        if (r % 2 == 0)
        {
            indices.push_back(WORD(v));
            indices.push_back(WORD(v + c_iStride));
            for (int k = 0; k < CTerrainPatch::PATCH_XSIZE; ++k, ++v)
            {
                indices.push_back(WORD(v + 1));
                indices.push_back(WORD(v + c_iStride + 1));
            }
        }
        else
        {
            indices.push_back(WORD(v + c_iStride));
            indices.push_back(WORD(v));
            for (int k = 0; k < CTerrainPatch::PATCH_XSIZE; ++k, --v)
            {
                indices.push_back(WORD(v + c_iStride - 1));
                indices.push_back(WORD(v - 1));
            }
        }
    }
    return indices;
}

TIndices MakeLevel(int iBlockCells)
{
    TIndices indices;
    const int iBlocks = CTerrainPatch::PATCH_XSIZE / iBlockCells;
    for (int by = 0; by < iBlocks; ++by)
        for (int bx = 0; bx < iBlocks; ++bx)
        {
            const int q = by * iBlockCells * c_iStride + bx * iBlockCells;
            const SBorder border{by == 0, bx == 0, bx == iBlocks - 1, by == iBlocks - 1};
            if (iBlockCells == 2)
                AddLevel1Block(indices, q, border);
            else
                AddLevel2Block(indices, q, border);
        }
    return indices;
}
} // namespace

void CMapOutdoor::SetIndexBuffer()
{
    const TIndices levels[3] = {MakeLevel0(), MakeLevel(2), MakeLevel(4)};
    for (int i = 0; i < 3; ++i)
    {
        CGraphicIndexBuffer& rBuffer = m_IndexBuffer[i];
        if (!rBuffer.Create(c_iIndexBufferSize, D3DFMT_INDEX16))
            TraceError("CMapOutdoor::SetIndexBuffer() IndexBuffer Create Error");
        void* pvData = nullptr;
        if (rBuffer.Lock(&pvData) && pvData)
        {
            std::memcpy(pvData, levels[i].data(), levels[i].size() * sizeof(WORD));
            rBuffer.Unlock();
        }
        else
        {
            TraceError("CMapOutdoor::SetIndexBuffer() IndexBuffer Unlock Error");
        }
        m_wNumIndices[i] = WORD(levels[i].size());
    }
}

void CMapOutdoor::SetPatchDrawVars(BYTE byLevel, DWORD* pdwPrimitiveCount, D3DPRIMITIVETYPE* pePrimitiveType)
{
    if (byLevel > 2)
        byLevel = 2;
    if (byLevel == 0)
    {
        *pdwPrimitiveCount = m_wNumIndices[0] >= 2 ? DWORD(m_wNumIndices[0] - 2) : 0;
        *pePrimitiveType = D3DPT_TRIANGLESTRIP;
    }
    else
    {
        *pdwPrimitiveCount = m_wNumIndices[byLevel] / 3;
        *pePrimitiveType = D3DPT_TRIANGLELIST;
    }
    STATEMANAGER.SetIndices(m_IndexBuffer[byLevel].GetD3DIndexBuffer(), 0);
}
