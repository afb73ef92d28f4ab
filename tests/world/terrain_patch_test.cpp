/*
 * Builds terrain patches, their index lists and the quadtree above them from small synthetic maps,
 * and checks the numbers that come out. Heights and water are loaded first, BuildTerrainPatch then
 * turns a patch of 16 x 16 cells into vertices, bounds and water, and the map probe supplies index
 * buffers, proxies and tree nodes. World y is negated in the vertices but not in the bounds, which
 * runs through many of the expected values. A static flag selects hardware or software vertices
 * and has to be set before a patch is built.
 */
#include "tests/world/TerrainFixture.h"
#include "world/environment/EnvironmentData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>

namespace
{
class TerrainPatchTest : public worldtest::TerrainFixture
{
protected:
    // Loads even ground at 1,000 under a single water level, so that every cell has the same depth
    // and one vertex stands for the patch.
    void LoadFlatWithWater(int32_t lLevel)
    {
        LoadHeights([](int, int) { return uint16_t(1000); });
        Write("water.wtr", worldtest::WaterFile(0, {lLevel}));
        ASSERT_TRUE(m_terrain->LoadWaterMap("water.wtr"));
    }
    // Copies the first uCount indices out while the buffer is locked; uCount must not exceed what
    // the buffer holds. The lock is checked with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    static std::vector<WORD> Indices(CGraphicIndexBuffer& rBuffer, size_t uCount)
    {
        std::vector<WORD> out(uCount);
        void* pv = nullptr;
        EXPECT_TRUE(rBuffer.Lock(&pv));
        std::memcpy(out.data(), pv, uCount * sizeof(WORD));
        rBuffer.Unlock();
        return out;
    }
};

TEST_F(TerrainPatchTest, VerticesCarryNegatedYAndBoundsDoNot)
{
    // Each grid point has a height of its own sum x + y, so a shifted row or column shows in the z
    // values.
    LoadHeights([](int x, int y) { return uint16_t(100 + x + y); });
    m_terrain->SetCoordinate(1, 2);
    m_terrain->BuildTerrainPatch(3, 4);
    CTerrainPatch* pPatch = m_terrain->GetTerrainPatchPtr(3, 4);
    EXPECT_FALSE(pPatch->NeedUpdate());
    // Terrain coordinate 1 adds 25,600 and patch 3 adds 3 x 3,200 = 9,600.
    EXPECT_FLOAT_EQ(pPatch->GetMinX(), 25600.0f + 9600.0f);
    EXPECT_FLOAT_EQ(pPatch->GetMaxX(), 25600.0f + 12800.0f);
    EXPECT_FLOAT_EQ(pPatch->GetMinY(), 51200.0f + 12800.0f);
    EXPECT_FLOAT_EQ(pPatch->GetMaxY(), 51200.0f + 16000.0f);
    // Patch (3, 4) covers grid points 48 to 64 in x and 64 to 80 in y, so its lowest and highest
    // points are opposite corners.
    EXPECT_FLOAT_EQ(pPatch->GetMinZ(), 100.0f + 48 + 64);
    EXPECT_FLOAT_EQ(pPatch->GetMaxZ(), 100.0f + 64 + 80);

    CGraphicVertexBuffer* pVB = pPatch->HardwareTransformPatch_GetVertexBufferPtr();
    // 17 x 17 = 289 vertices of 24 bytes.
    EXPECT_EQ(pVB->GetBufferSize(), 6936u);
    const auto vertices = Contents<HardwareTransformPatch_SSourceVertex>(pVB);
    // With 17 vertices a row, number 18 is column 1 of row 1: one cell of 200 along both axes.
    EXPECT_FLOAT_EQ(vertices[18].kPosition.x, 25600.0f + 9600.0f + 200.0f);
    EXPECT_FLOAT_EQ(vertices[18].kPosition.y, -(51200.0f + 12800.0f + 200.0f));
    EXPECT_FLOAT_EQ(vertices[18].kPosition.z, 100.0f + 49 + 65);
    // Patches run from 0 to 7, so 8 is out of range and yields null.
    EXPECT_EQ(m_terrain->GetTerrainPatchPtr(8, 0), nullptr);

    // Built only while the flag asks for it.
    pPatch->Clear();
    CTerrainPatch::SOFTWARE_TRANSFORM_PATCH_ENABLE = true;
    m_terrain->BuildTerrainPatch(3, 4);
    // A build fills one kind of vertices: with the flag on, the hardware buffer stays empty.
    EXPECT_TRUE(pPatch->HardwareTransformPatch_GetVertexBufferPtr()->IsEmpty());
    ASSERT_NE(pPatch->SoftwareTransformPatch_GetTerrainVertexDataPtr(), nullptr);
    EXPECT_EQ(pPatch->SoftwareTransformPatch_GetTerrainVertexDataPtr()[18].dwDiffuse, 0xFFFFFFFFu);
}

TEST_F(TerrainPatchTest, WaterAlphaGrowsWithDepthUpToTheClamp)
{
    // One water level with the results expected over ground at 1,000.
    struct SCase
    {
        int32_t lLevel;
        bool bWater;
        // Depth x 204 / 320, cut to a whole number: 200 deep gives 127.5, so 127, and 21 deep
        // gives 13.39, so 13.
        DWORD dwAlpha;
        // Level 1021 is still 21 - 15 = 6 above the ground at the wave's lowest and counts as
        // deep; level 1020 is down to 5 and does not.
        bool bDeep;
    };
    // Ground at 1,000: 400 deep clamps to 320 (alpha 204); 1 deep is alpha 0 (no water); below ground none. Water
    // the wave's bottom (15 down) brings within 5 of the ground shows at times only: not deep.
    for (const SCase& c : {SCase{1400, true, 204, true}, SCase{1200, true, 127, true}, SCase{1021, true, 13, true},
                           SCase{1020, true, 12, false}, SCase{1010, true, 6, false}, SCase{1001, false, 0, false},
                           SCase{500, false, 0, false}})
    {
        m_terrain->Clear(); // every patch needs a build again
        m_terrain->SetCoordinate(0, 0);
        m_terrain->SetHeightScale(1.0f);
        LoadFlatWithWater(c.lLevel);
        m_terrain->BuildTerrainPatch(0, 0);
        CTerrainPatch* pPatch = m_terrain->GetTerrainPatchPtr(0, 0);
        EXPECT_EQ(pPatch->IsWaterExist(), c.bWater) << c.lLevel;
        // On even ground either all 256 cells are deep or none is.
        EXPECT_EQ(pPatch->GetDeepWaterCells().size(), c.bDeep ? 16u * 16u : 0u) << c.lLevel;
        if (!c.bWater)
        {
            EXPECT_EQ(pPatch->GetWaterFaceCount(), 0u);
            // A dry patch has no water vertices to look at.
            continue;
        }
        EXPECT_EQ(pPatch->GetWaterFaceCount(), 16u * 16u * 2u);
        const auto water = Contents<SWaterVertex>(pPatch->GetWaterVertexBufferPointer());
        // The shift binds tighter than the or, so alpha lands in the top byte above white.
        EXPECT_EQ(water[0].dwDiffuse, c.dwAlpha << 24 | 0xFFFFFF);
        EXPECT_FLOAT_EQ(water[0].z, float(c.lLevel));
        // Water vertices negate y as the ground does; one cell is 200 wide.
        EXPECT_FLOAT_EQ(water[1].y, -200.0f);
        EXPECT_FLOAT_EQ(water[5].x, 200.0f);
    }
}

// Patch 7 is the last on both axes. A cell starting on its final row or column of points would
// need neighbours beyond the grid.
TEST_F(TerrainPatchTest, TheLastColumnStartsNoWaterCell)
{
    LoadFlatWithWater(1400);
    m_terrain->BuildTerrainPatch(7, 7); // grid points 112..128: cells 112..127 only
    EXPECT_EQ(m_terrain->GetTerrainPatchPtr(7, 7)->GetWaterFaceCount(), 16u * 16u * 2u);
}

TEST_F(TerrainPatchTest, SoftwareLightingSaturatesAndFollowsTheVersion)
{
    // Set before the build, so that the patch gets the software vertices that the lighting writes
    // to.
    CTerrainPatch::SOFTWARE_TRANSFORM_PATCH_ENABLE = true;
    // A slope along x tilts the normals, which makes the diffuse part depend on the normal instead
    // of being a plain full value.
    LoadHeights([](int x, int) { return uint16_t(1000 + 100 * x); });
    m_terrain->BuildTerrainPatch(0, 0);
    CTerrainPatch* pPatch = m_terrain->GetTerrainPatchPtr(0, 0);

    SEnvironmentData env;
    Environment_Init(env); // material ambient and emissive 0.8, light ambient 0.5: 306 before saturation
    D3DLIGHT8 light = env.DirLights[ENV_DIRLIGHT_BACKGROUND];
    light.Direction = {0.0f, 0.0f, -1.0f};
    // Version 1 is new to the patch, so the light is computed. 0.8 x 0.5 + 0.8 = 1.2, beyond full,
    // must stop at white and not wrap.
    pPatch->UpdateSoftwareLighting(1, light, env.Material);
    SoftwareTransformPatch_SSourceVertex* pVertices = pPatch->SoftwareTransformPatch_GetTerrainVertexDataPtr();
    for (int i = 0; i < CTerrainPatch::PATCH_VERTEX_COUNT; ++i)
        ASSERT_EQ(pVertices[i].dwDiffuse, 0xFFFFFFFFu) << i;

    // A dim light: 0.1 ambient x 0.5 material gives 12; the diffuse part follows |n . l|.
    D3DMATERIAL8 material{};
    material.Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Ambient = {0.1f, 0.1f, 0.1f, 1.0f};
    light.Diffuse = {0.5f, 0.0f, 0.0f, 1.0f};
    light.Direction = {0.0f, 0.0f, 1.0f}; // from below: lit alike
    // Passing version 1 again leaves the white in place even though light and material differ; a
    // caller must raise the version for a change to show.
    pPatch->UpdateSoftwareLighting(1, light, material);
    EXPECT_EQ(pVertices[0].dwDiffuse, 0xFFFFFFFFu); // the same version does not recompute
    pPatch->UpdateSoftwareLighting(2, light, material);
    const float nz = pVertices[0].kNormal.z;
    // Repeats the integer arithmetic: 127 is 0.5 x 255 cut off, and the normal's z, which equals
    // |n . l| for this light, is scaled to 24 bits, multiplied and divided back. Floats alone
    // could differ by one.
    const DWORD red = 12 + DWORD(127ull * uint64_t(double(nz) * 16777215.0) / 16777216ull);
    // The light has red diffuse alone, so green and blue stay at the ambient 12.
    EXPECT_EQ(pVertices[0].dwDiffuse, 0xFF000000u | red << 16 | 12u << 8 | 12u);
}

// Level 0 is one strip over the full grid; levels 1 and 2 are triangle lists with fewer triangles.
TEST_F(TerrainPatchTest, IndexListsOfThreeLevels)
{
    worldtest::CMapOutdoorProbe& map = MakeMap();
    // 16 rows of 34 indices and 15 joins of 2: 544 + 30 = 574.
    EXPECT_EQ(map.GetNumIndices(0), 574u);
    EXPECT_EQ(map.GetNumIndices(1), 648u);
    EXPECT_EQ(map.GetNumIndices(2), 552u);

    const std::vector<WORD> strip = Indices(map.GetIndexBuffer(0), 574);
    EXPECT_EQ(std::vector<WORD>(strip.begin(), strip.begin() + 4), (std::vector<WORD>{0, 17, 1, 18}));
    // Row 0 ends with 16, 33. The two extra 33s make triangles without area, and row 1 then runs
    // back from the right with 50, 33, 49, 32.
    EXPECT_EQ(std::vector<WORD>(strip.begin() + 32, strip.begin() + 40),
              (std::vector<WORD>{16, 33, 33, 33, 50, 33, 49, 32}));
    EXPECT_EQ(std::set<WORD>(strip.begin(), strip.end()).size(), 289u);
    EXPECT_EQ(*std::max_element(strip.begin(), strip.end()), 288);

    std::set<WORD> border;
    // Points in the first or last column or row of the 17 x 17 grid, 4 x 16 = 64 of them.
    for (WORD v = 0; v < 289; ++v)
        if (v % 17 == 0 || v % 17 == 16 || v / 17 == 0 || v / 17 == 16)
            border.insert(v);
    ASSERT_EQ(border.size(), 64u);
    for (BYTE byLevel : {1, 2})
    {
        const std::vector<WORD> list = Indices(map.GetIndexBuffer(byLevel), map.GetNumIndices(byLevel));
        // Every triangle wound alike and none overlapping: the areas add up to the 256 cells exactly.
        int iTwiceArea = 0;
        for (size_t t = 0; t < list.size(); t += 3)
        {
            const int ax = list[t] % 17, ay = list[t] / 17;
            // Twice the signed area of the triangle in cells. A negative value for each means one
            // winding throughout, so the areas cannot cancel out in the sum.
            const int cross =
                (list[t + 1] % 17 - ax) * (list[t + 2] / 17 - ay) - (list[t + 1] / 17 - ay) * (list[t + 2] % 17 - ax);
            ASSERT_LT(cross, 0) << int(byLevel) << " triangle " << t / 3;
            iTwiceArea -= cross;
        }
        EXPECT_EQ(iTwiceArea, 2 * 256) << int(byLevel);
        std::set<WORD> used(list.begin(), list.end());
        // The coarser levels keep every border point, so that patches of different levels meet
        // without cracks.
        for (WORD v : border)
            EXPECT_TRUE(used.count(v)) << int(byLevel) << " border vertex " << v;
    }

    DWORD dwCount = 0;
    D3DPRIMITIVETYPE eType = D3DPT_POINTLIST;
    map.SetPatchDrawVars(0, &dwCount, &eType);
    // A strip of 574 indices makes 572 triangles, counting the empty ones at the joins; a list
    // makes 552 / 3 = 184.
    EXPECT_EQ(dwCount, 572u);
    EXPECT_EQ(eType, D3DPT_TRIANGLESTRIP);
    map.SetPatchDrawVars(2, &dwCount, &eType);
    EXPECT_EQ(dwCount, 184u);
    EXPECT_EQ(eType, D3DPT_TRIANGLELIST);
}

TEST_F(TerrainPatchTest, QuadtreeSplitsOddSidesUnequally)
{
    worldtest::CMapOutdoorProbe map;
    map.SetViewRadius(24); // 24 x 2 / 16 + 2 = 5 patches a side
    // Sets the patch count that BuildQuadTree needs, as the end of this test shows.
    map.CreatePatchIndexBuffers();
    map.BuildQuadTree();
    ASSERT_EQ(map.GetPatchCount(), 5u);
    const CTerrainQuadtreeNode* pRoot = map.GetRootNode();
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->Size, 5);
    // Side 5 splits into 2 and 3, the smaller part north and west. The north-east child therefore
    // covers columns 2 to 4 of rows 0 and 1.
    EXPECT_EQ(pRoot->NW_Node->Size, 2);
    EXPECT_EQ(pRoot->SE_Node->Size, 3);
    EXPECT_EQ(pRoot->NE_Node->x0, 2);
    EXPECT_EQ(pRoot->NE_Node->x1, 4);
    EXPECT_EQ(pRoot->NE_Node->y1, 1);
    // Leaves name their proxy; every proxy cell has exactly one leaf.
    std::vector<int> leaves(25, 0);
    // Visits the tree from the root; a std::function, because a lambda cannot name itself. Uneven
    // splits can leave a child null, which ends that branch.
    std::function<void(const CTerrainQuadtreeNode*)> Walk = [&](const CTerrainQuadtreeNode* p)
    {
        if (!p)
            return;
        if (p->Size == 1)
        {
            ++leaves[size_t(p->PatchNum)];
            EXPECT_EQ(p->PatchNum, p->x0 + p->y0 * 5);
            return;
        }
        for (const auto* c : {p->NW_Node.get(), p->NE_Node.get(), p->SW_Node.get(), p->SE_Node.get()})
            Walk(c);
    };
    Walk(pRoot);
    EXPECT_EQ(leaves, std::vector<int>(25, 1));

    // This takes the patch count back to zero, so the next build leaves no root and logs the
    // reason.
    map.DestroyPatchIndexBuffers();
    map.BuildQuadTree();
    EXPECT_EQ(map.GetRootNode(), nullptr);
    EXPECT_TRUE(Logged("MapOutdoor::BuildQuadTree : m_wPatchCount is zero, you must call ConvertPatchSplat before "
                       "call this method."));
}

TEST_F(TerrainPatchTest, ProxiesFollowTheViewerAcrossSlots)
{
    LoadHeights([](int, int) { return uint16_t(1000); });
    worldtest::CMapOutdoorProbe& map = MakeMap(0, 0); // the viewer on the terrain's first patch
    ASSERT_EQ(map.GetPatchCount(), 18u);
    // The window starts 128 cells (8 patches) west and north: those proxies look into empty slot 0.
    const CTerrainPatchProxy* pCorner = map.GetPatchProxy(0);
    EXPECT_EQ(pCorner->GetTerrainNum(), 0);
    EXPECT_FALSE(pCorner->isUsed());
    // Proxies are numbered by row, 18 to a row: 8 across and 8 down is the patch under the viewer.
    const CTerrainPatchProxy* pFirst = map.GetPatchProxy(8 + 8 * 18);
    EXPECT_EQ(pFirst->GetTerrainNum(), 4);
    EXPECT_TRUE(pFirst->isUsed());
    EXPECT_EQ(pFirst->GetPatchNum(), 0);
    EXPECT_EQ(pFirst->GetTerrainPatchPtr(), m_terrain->GetTerrainPatchPtr(0, 0));
    // One column and two rows further on is patch (1, 2) of the terrain, number 2 x 8 + 1 = 17.
    EXPECT_EQ(map.GetPatchProxy(9 + 10 * 18)->GetPatchNum(), 2 * 8 + 1);

    // The root's box holds every used patch (the whole terrain at height 1,000) and, its own proxy being unused, the
    // origin.
    const CTerrainQuadtreeNode* pRoot = map.GetRootNode();
    EXPECT_FLOAT_EQ(pRoot->center.x, 12800.0f);
    EXPECT_FLOAT_EQ(pRoot->center.y, 12800.0f);
    EXPECT_FLOAT_EQ(pRoot->center.z, 500.0f);
    // Half the diagonal of a box of 25,600 x 25,600 x 1,000; the height counts from 0 because the
    // origin is included.
    EXPECT_NEAR(pRoot->radius, std::sqrt(2.0f * 25600.0f * 25600.0f + 1000.0f * 1000.0f) / 2.0f, 1.0f);
}
} // namespace
