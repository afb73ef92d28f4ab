// Building a terrain's patches from its rasters: terrain vertices, water triangles and bounds.
#include "foundation/log/Debug.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Can be called repeatedly: BuildTerrainPatch returns at once for a patch whose update flag is
// down.
void CTerrain::BuildAllPatches()
{
    for (BYTE y = 0; y < PATCH_YCOUNT; ++y)
        for (BYTE x = 0; x < PATCH_XCOUNT; ++x)
            BuildTerrainPatch(x, y);
}

namespace
{
// How much deeper than a wave's bottom the ground under a deep cell lies (world units).
constexpr float c_fDeepWaterMargin = 5.0f;

// Depth alpha of water of level L over a raw height sample: up to 0.8 of the range deep counts, 0..204.
DWORD WaterAlpha(long lLevel, WORD wHeight, float fDepthRange)
{
    // Works in raw height units, before the height scale. With a range of 400, a depth of 100
    // gives 63 and any depth from 320 up gives 204. A range of 0 ends in NaN, which the last test
    // turns into 0.
    const double dRange = fDepthRange;
    const double d = std::clamp(double(lLevel) - double(wHeight), 0.0, 0.8 * dRange);
    const double a = std::floor(d * 255.0 / dRange);
    return a > 0.0 ? DWORD(std::min(a, 255.0)) : 0;
}
} // namespace

// Reads the height, normal and water rasters, the height scale and the terrain's coordinates, so
// all of them must be in place first. Ground and water vertices are gathered in local arrays in
// one pass and copied to their buffers at the end.
void CTerrain::BuildTerrainPatch(BYTE byPatchNumX, BYTE byPatchNumY)
{
    CTerrainPatch* pPatch = GetTerrainPatchPtr(byPatchNumX, byPatchNumY);
    if (!pPatch || !pPatch->NeedUpdate())
        return;
    pPatch->Clear();

    constexpr float c_fPatchSize = float(CTerrainPatch::PATCH_WORLD_SIZE);
    const float fDepthRange = m_pOwnerOutdoorMap ? m_pOwnerOutdoorMap->GetWaterDepthRange() : 400.0f;
    // World position of the patch corner: terrain 2, patch 3 gives 51200 + 9600 = 60800.
    const float fX0 = float(m_wX) * float(TERRAIN_XSIZE) + float(byPatchNumX) * c_fPatchSize;
    const float fY0 = float(m_wY) * float(TERRAIN_YSIZE) + float(byPatchNumY) * c_fPatchSize;
    // The y bounds are kept positive while the vertices below use negated y: a patch with bounds
    // 3200 to 6400 has its vertices at -3200 to -6400.
    pPatch->m_minX = fX0;
    pPatch->m_maxX = fX0 + c_fPatchSize;
    pPatch->m_minY = fY0;
    pPatch->m_maxY = fY0 + c_fPatchSize;

    std::array<HardwareTransformPatch_SSourceVertex, CTerrainPatch::PATCH_VERTEX_COUNT> vertices;
    std::vector<SWaterVertex> water;
    float fMinZ = 0.0f, fMaxZ = 0.0f;
    bool bFirst = true;

    for (int j = 0; j < CTerrainPatch::PATCH_VERTEX_STRIDE; ++j)
        for (int i = 0; i < CTerrainPatch::PATCH_VERTEX_STRIDE; ++i)
        {
            // Neighbours share their edge samples: i = 16 in patch 0 and i = 0 in patch 1 both
            // give u = 16, so the patches meet without a gap. The highest index is 128, the last
            // of the 129 normals.
            const int u = byPatchNumX * CTerrainPatch::PATCH_XSIZE + i;
            const int v = byPatchNumY * CTerrainPatch::PATCH_YSIZE + j;
            HardwareTransformPatch_SSourceVertex& rVertex =
                vertices[size_t(j) * CTerrainPatch::PATCH_VERTEX_STRIDE + i];
            const float fX = fX0 + float(CTerrainPatch::CELL_SIZE * i);
            const float fY = -(fY0 + float(CTerrainPatch::CELL_SIZE * j));
            const float fZ = ScaledHeight(u, v);
            rVertex.kPosition = D3DXVECTOR3(fX, fY, fZ);
            // Three bytes per normal, scaled by about 1/127; the x component changes sign on the
            // way.
            const char* pc = &m_acNormalMap[size_t(v * NORMALMAP_XSIZE + u) * 3];
            rVertex.kNormal =
                D3DXVECTOR3(-float(pc[0]) * 0.007874f, float(pc[1]) * 0.007874f, float(pc[2]) * 0.007874f);
            // The first vertex seeds both bounds; otherwise the starting 0 would stay in the range
            // of ground lying wholly above it. Water does not count towards them.
            if (bFirst || fZ < fMinZ)
                fMinZ = fZ;
            if (bFirst || fZ > fMaxZ)
                fMaxZ = fZ;
            bFirst = false;

            // There is one cell fewer than vertices each way, so the 17th row and column start no
            // cell here. This also keeps u + 1 and v + 1 at 128 or below.
            if (u >= WATERMAP_XSIZE || v >= WATERMAP_YSIZE || i >= CTerrainPatch::PATCH_XSIZE ||
                j >= CTerrainPatch::PATCH_YSIZE)
                continue;
            const BYTE byId = m_abyWaterMap[size_t(v) * WATERMAP_XSIZE + u];
            if (byId == 0xFF)
                continue;
            const long lLevel = m_lWaterHeight[byId];
            if (lLevel == -1)
                continue;
            const DWORD a00 = WaterAlpha(lLevel, GetHeightMapValue(u, v), fDepthRange);
            const DWORD a01 = WaterAlpha(lLevel, GetHeightMapValue(u, v + 1), fDepthRange);
            const DWORD a10 = WaterAlpha(lLevel, GetHeightMapValue(u + 1, v), fDepthRange);
            const DWORD a11 = WaterAlpha(lLevel, GetHeightMapValue(u + 1, v + 1), fDepthRange);
            // No quad where no corner is deep enough for an alpha of at least 1; a single such
            // corner is enough to keep the whole cell.
            if (!(a00 | a01 | a10 | a11))
                continue;
            const float fZw = float(lLevel) * m_fHeightScale;
            const auto Colour = [](DWORD a) { return a << 24 | 0xFFFFFF; };
            // Deep: the ground lies below the surface at the bottom of a wave, where shallows sink under it.
            const float fLowest = fZw - float(CMapOutdoor::c_iWaveDeepest) - c_fDeepWaterMargin;
            // The corner stored has the smaller y, hence fY - 200: y falls as the row number
            // grows.
            if (ScaledHeight(u, v) < fLowest && ScaledHeight(u, v + 1) < fLowest && ScaledHeight(u + 1, v) < fLowest &&
                ScaledHeight(u + 1, v + 1) < fLowest)
                pPatch->m_kDeepWaterCells.emplace_back(fX, fY - 200.0f, fZw);
            // Two triangles with the same winding share the diagonal from a10 to a01. Without an
            // index buffer a cell takes six vertices, so a patch has at most 256 x 6 = 1536.
            water.push_back({fX, fY, fZw, Colour(a00)});
            water.push_back({fX, fY - 200.0f, fZw, Colour(a01)});
            water.push_back({fX + 200.0f, fY, fZw, Colour(a10)});
            water.push_back({fX + 200.0f, fY, fZw, Colour(a10)});
            water.push_back({fX, fY - 200.0f, fZw, Colour(a01)});
            water.push_back({fX + 200.0f, fY - 200.0f, fZw, Colour(a11)});
        }

    pPatch->m_bWaterExist = !water.empty();
    pPatch->m_minZ = fMinZ;
    pPatch->m_maxZ = fMaxZ;

    if (CTerrainPatch::SOFTWARE_TRANSFORM_PATCH_ENABLE)
    {
        // White is a placeholder until UpdateSoftwareLighting runs; Clear left the version at 0,
        // so any other version recolours the vertices.
        pPatch->m_pkSTSrcVertices =
            std::make_unique<SoftwareTransformPatch_SSourceVertex[]>(CTerrainPatch::PATCH_VERTEX_COUNT);
        for (size_t k = 0; k < vertices.size(); ++k)
            pPatch->m_pkSTSrcVertices[k] = {vertices[k].kPosition, vertices[k].kNormal, 0xFFFFFFFF};
    }
    else
    {
        // Managed buffers are restored by Direct3D after a device reset, so the patch need not be
        // rebuilt for that.
        CGraphicVertexBuffer& rVB = pPatch->m_kHT_VB;
        void* pvData = nullptr;
        if (rVB.Create(CTerrainPatch::PATCH_VERTEX_COUNT, CTerrainPatch::c_dwTerrainFVF, D3DUSAGE_WRITEONLY,
                       D3DPOOL_MANAGED) &&
            rVB.Lock(&pvData))
        {
            std::memcpy(pvData, vertices.data(), sizeof(vertices));
            rVB.Unlock();
        }
        else
        {
            rVB.Destroy();
        }
    }

    if (!water.empty())
    {
        CGraphicVertexBuffer& rVB = pPatch->m_WaterVertexBuffer;
        void* pvData = nullptr;
        if (rVB.Create(int(water.size()), CTerrainPatch::c_dwWaterFVF, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED) &&
            rVB.Lock(&pvData))
        {
            std::memcpy(pvData, water.data(), water.size() * sizeof(SWaterVertex));
            rVB.Unlock();
            // Set only once the copy has succeeded. If the buffer fails, m_bWaterExist is still
            // true but the face count stays 0.
            pPatch->m_dwWaterPriCount = DWORD(water.size() / 3);
        }
        else
        {
            rVB.Destroy();
        }
    }

    // From here on the patch is passed by until Clear or NeedUpdate(true) raises the flag, so a
    // change to the rasters, scale or coordinates needs one of them to show.
    pPatch->m_bNeedUpdate = false;
}
